/*
 * Turns the project's audio clips into engine sources and keeps them in step with the playback
 * clock. schedule() does all the planning: it drops the old sources, works out the pieces from now
 * to the end and starts them against one common origin. Changes of clock, mute, project or assets
 * either lead back to it or silence everything. After dispose() nothing is scheduled again.
 */
#include "media/audio_scheduler.h"

#include "base/numbers.h"
#include "document/audio_clips.h"

#include <cmath>

namespace tovasco::engine {

AudioScheduler::AudioScheduler(PlaybackClock& clock, AudioEngine& engine, AudioSchedulerSources sources)
    : clock_(clock), engine_(engine), sources_(std::move(sources)) {
    clockConnection_ = clock_.changed.connect(
        [this](const PlaybackClockState& next, const PlaybackClockState& previous) { clockChanged(next, previous); });
    // A clock that is already playing sends no change from paused to playing, so the first
    // schedule is made here.
    if (clock_.state().playing) schedule();
}

AudioScheduler::~AudioScheduler() { dispose(); }

// Stops only the ids started here, leaving other sounds of the engine alone.
void AudioScheduler::stopAll() {
    for (auto id : playing_) engine_.stop(id);
    playing_.clear();
    scheduled_ = false;
}

void AudioScheduler::schedule() {
    stopAll();
    if (disposed_ || muted_ || !clock_.state().playing || engine_.state() == AudioEngine::State::Closed) return;
    const PlaybackClockState& clock = clock_.state();
    model::ProjectPtr project = sources_.project ? sources_.project() : nullptr;
    if (!project) return;
    const double now = sources_.toProjectTime ? sources_.toProjectTime(clock) : clock.timeMs;
    // The remaining clock time is laid onto project time: clock 2000 of 5000 ms at project time
    // 7000 gives 7000 to 10000.
    const double end = now + std::max(0.0, clock.durationMs - clock.timeMs);
    const auto clips = sources_.soundClips ? sources_.soundClips(*project) : project->audioClips;
    const auto pieces = model::audioClipSegments(clips, now, end, [&](const QString& id) {
        return sources_.audioSource && sources_.audioSource(id) != nullptr;
    });
    // Leaving here keeps the engine from being resumed when there is nothing to play.
    if (pieces.empty()) return;
    if (engine_.state() == AudioEngine::State::Suspended) engine_.resume();
    // The lead leaves time to hand over every piece before the first is due; a late start would
    // lose its first frames.
    const double t0 = engine_.currentTime() + audioLeadSeconds;
    for (const auto& piece : pieces) {
        AudioBufferPtr buffer = sources_.audioSource(piece.clip.assetId);
        if (!buffer) continue;
        std::vector<GainPoint> envelope;
        for (const auto& g : model::clipGainEnvelope(piece.clip, piece.fromMs, piece.toMs))
            envelope.push_back({t0 + (g.timeMs - now) / 1000.0, g.gain});
        playing_.push_back(engine_.play(buffer, t0 + (piece.fromMs - now) / 1000.0, piece.offsetMs / 1000.0,
                                        (piece.toMs - piece.fromMs) / 1000.0, std::move(envelope)));
    }
    scheduled_ = true;
    // Clock time is stored, not project time, because clockChanged() compares against the clock.
    clockStartMs_ = clock.timeMs;
    audioStartSeconds_ = t0;
}

void AudioScheduler::clockChanged(const PlaybackClockState& next, const PlaybackClockState& previous) {
    if (disposed_) return;
    if (next.playing != previous.playing) {
        if (next.playing) schedule();
        else stopAll();
        return;
    }
    if (!next.playing || next.timeMs == previous.timeMs) return;
    if (next.timeMs < previous.timeMs) {
        schedule();
        return;
    }
    if (!scheduled_) return;
    // With anchors of 2000 ms and 3.02 s, an engine time of 4.02 s expects 3000 ms: 3050 passes,
    // 3061 schedules again. A forward seek is caught the same way.
    const double expected = clockStartMs_ + (engine_.currentTime() - audioStartSeconds_) * 1000.0;
    if (std::fabs(next.timeMs - expected) > audioDriftMs) schedule();
}

void AudioScheduler::setMuted(bool muted) {
    muted_ = muted;
    if (muted) stopAll();
    else if (clock_.state().playing) schedule();
}

void AudioScheduler::dispose() {
    if (disposed_) return;
    disposed_ = true;
    clockConnection_.reset();
    stopAll();
}

void AudioScheduler::projectChanged(const model::ProjectPtr& next, const model::ProjectPtr& previous) {
    if (disposed_ || !clock_.state().playing || !next) return;
    if (!previous || next->audioClips != previous->audioClips) {
        schedule();
        return;
    }
    // `previous` cannot be null here, and the keys are built only when the frames differ.
    if (next->frames != previous->frames && sources_.videoSoundKey &&
        sources_.videoSoundKey(*next) != sources_.videoSoundKey(*previous))
        schedule();
}

void AudioScheduler::assetsChanged() {
    if (!disposed_ && clock_.state().playing) schedule();
}

void stepPreviewFrame(PlaybackClock& clock, double frameMs, int steps) {
    clock.pause();
    // Rounds to the nearest frame before stepping: 130 ms at 40 ms per frame is frame 3, and one
    // step on gives 160 ms.
    clock.seek((base::roundHalfUp(clock.state().timeMs / frameMs) + steps) * frameMs);
}

}  // namespace tovasco::engine
