/*
 * Auditions sounds from the asset store on an audio engine created on demand. playSound starts a
 * sound and a timer set from its length; the timer's handler checks the engine's clock before it
 * runs the end callback, and stopSound drops both. toggle and stop go through preview_ and emit
 * changed for listeners.
 */
#include "features/timeline/media_panel_audition.h"

#include "media/asset_store.h"
#include "media/media_files.h"

#include <cmath>

namespace tovasco::ui {

MediaAudition::MediaAudition(engine::AssetStore& assets, OutputFactory output)
    : assets_(assets), output_factory_(std::move(output)) {
    endTimer_.setSingleShot(true);
    QObject::connect(&endTimer_, &QTimer::timeout, this, [this] {
        if (!onEnded_) return;
        // The engine's clock may lag the timer a little: wait for the sound to finish.
        if (engine_ && source_) {
            for (const auto& s : engine_->sources())
                if (s.id == *source_) {
                    // A sound begun at 2.0 s and lasting 1.5 s, with the clock at 3.25 s, has 0.25
                    // s left, so the timer runs 260 ms more.
                    const double left = s.startSeconds + s.durationSeconds - engine_->currentTime();
                    if (left > 0) {
                        endTimer_.start(static_cast<int>(std::ceil(left * 1000)) + 10);
                        return;
                    }
                }
        }
        // Emptied before the call, so a callback that starts another sound keeps the new onEnded_
        // it stores.
        auto ended = std::exchange(onEnded_, {});
        ended();
        changed.emit();
    });
}

MediaAudition::~MediaAudition() {
    onEnded_ = {};
    if (engine_ && source_) engine_->stop(*source_);
}

engine::AudioEngine& MediaAudition::engine() {
    if (!engine_ || engine_->state() == engine::AudioEngine::State::Closed)
        engine_ = std::make_unique<engine::AudioEngine>(output_factory_ ? output_factory_() : nullptr);
    return *engine_;
}

void MediaAudition::toggle(const QString& assetId) {
    const auto before = preview_.assetId();
    try {
        preview_.toggle(assetId);
    } catch (const engine::MediaImportError&) {
        // A failed toggle may still have changed the current asset, which listeners must hear
        // about before the error goes on.
        if (preview_.assetId() != before) changed.emit();
        throw;
    }
    changed.emit();
}

void MediaAudition::stop() {
    if (!preview_.assetId()) return;
    preview_.stop();
    changed.emit();
}

void MediaAudition::playSound(const QString& assetId, std::function<void()> onEnded) {
    const engine::AudioAssetPtr asset = assets_.getAudioAsset(assetId);
    // Checked before any member changes, so a refused asset leaves source, callback and timer
    // untouched.
    if (!asset || !asset->buffer || asset->buffer->frames() == 0)
        throw engine::MediaImportError(QStringLiteral("Audio files can't be played or read here."));
    engine::AudioEngine& audio = engine();
    audio.resume();
    const double duration = asset->buffer->durationSeconds();
    source_ = audio.play(asset->buffer, audio.currentTime(), 0, duration);
    onEnded_ = std::move(onEnded);
    endTimer_.start(static_cast<int>(std::ceil(duration * 1000)) + 10);
}

void MediaAudition::stopSound() {
    // Dropped without being called: a stop is not an end.
    onEnded_ = {};
    endTimer_.stop();
    if (engine_ && source_) engine_->stop(*source_);
    source_.reset();
}

}  // namespace tovasco::ui
