#pragma once
// Plays the project's sound in step with a playback clock: every audible
// piece is scheduled ahead on the audio engine's clock, and the schedule is
// made again only when the clock jumps back, drifts by more than 60 ms, or
// the sound material changes.

#include "document/records.h"
#include "media/audio_engine.h"
#include "render/playback_clock.h"

#include <functional>
#include <vector>

namespace tovasco::engine {

inline constexpr double audioLeadSeconds = 0.02;
inline constexpr double audioDriftMs = 60;

struct AudioSchedulerSources {
    // The present document.
    std::function<model::ProjectPtr()> project;
    // The project's sound view: its clips plus the sound of its videos.
    std::function<std::vector<model::AudioClip>(const model::Project&)> soundClips;
    // The decoded sound of an asset, or null.
    std::function<AudioBufferPtr(const QString& assetId)> audioSource;
    // A text that changes when the video sound of the project changes.
    std::function<std::string(const model::Project&)> videoSoundKey;
    // Clock time to project time.
    std::function<double(const PlaybackClockState&)> toProjectTime;
};

class AudioScheduler {
public:
    AudioScheduler(PlaybackClock& clock, AudioEngine& engine, AudioSchedulerSources sources);
    ~AudioScheduler();
    AudioScheduler(const AudioScheduler&) = delete;
    AudioScheduler& operator=(const AudioScheduler&) = delete;

    void setMuted(bool muted);
    bool muted() const { return muted_; }
    void dispose();

    // The document changed: a change of the clips, or of the video sound
    // while playing, schedules again.
    void projectChanged(const model::ProjectPtr& next, const model::ProjectPtr& previous);
    // Audio or video assets were added, removed or decoded.
    void assetsChanged();

    bool hasSchedule() const { return scheduled_; }

private:
    void schedule();
    void stopAll();
    void clockChanged(const PlaybackClockState& next, const PlaybackClockState& previous);

    PlaybackClock& clock_;
    AudioEngine& engine_;
    AudioSchedulerSources sources_;
    base::Connection clockConnection_;
    std::vector<AudioEngine::SourceId> playing_;
    bool scheduled_ = false;
    double clockStartMs_ = 0;
    double audioStartSeconds_ = 0;
    bool muted_ = false;
    bool disposed_ = false;
};

// Pauses and moves the clock by whole frames.
void stepPreviewFrame(PlaybackClock& clock, double frameMs, int steps);

}  // namespace tovasco::engine
