#pragma once
// Listening to an imported sound from the media panel: one sound at a time,
// played once from its start at full level through the audio engine. Without
// an audio device the engine's silent clock runs instead, so an audition
// still starts, ends and stops.

#include "base/signal.h"
#include "document/audio_clips.h"
#include "media/audio_engine.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace tovasco::engine {
class AssetStore;
}

namespace tovasco::ui {

class MediaAudition final : public QObject {
    Q_OBJECT
public:
    using OutputFactory = std::function<std::unique_ptr<engine::AudioBackend>()>;
    // `output` makes where the sound goes, for each engine the audition
    // opens (empty: the system's output).
    explicit MediaAudition(engine::AssetStore& assets, OutputFactory output = {});
    ~MediaAudition() override;

    // Plays the sound, or stops it when it is the one playing. Throws with a
    // sentence for the person when the sound can't be played.
    void toggle(const QString& assetId);
    void stop();
    // The sound being auditioned.
    const std::optional<QString>& assetId() const { return preview_.assetId(); }
    bool isPlaying(const QString& assetId) const { return preview_.assetId() == assetId; }

    // Emitted whenever the auditioned sound changes.
    base::Signal<> changed;

private:
    // What the audition plays through.
    class Output final : public model::AuditionOutput {
    public:
        explicit Output(MediaAudition& owner) : owner_(owner) {}
        void play(const QString& assetId, std::function<void()> onEnded) override { owner_.playSound(assetId, std::move(onEnded)); }
        void stop() override { owner_.stopSound(); }

    private:
        MediaAudition& owner_;
    };
    void playSound(const QString& assetId, std::function<void()> onEnded);
    void stopSound();
    engine::AudioEngine& engine();

    engine::AssetStore& assets_;
    OutputFactory output_factory_;
    std::unique_ptr<engine::AudioEngine> engine_;
    Output output_{*this};
    model::AudioPreview preview_{output_};
    std::optional<engine::AudioEngine::SourceId> source_;
    std::function<void()> onEnded_;
    QTimer endTimer_;
};

}  // namespace tovasco::ui
