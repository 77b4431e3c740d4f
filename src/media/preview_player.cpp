/*
 * Plays the whole project on a clock of its own, with sound, and turns the clock's state into
 * texts and key actions. The constructor makes the clock first and the scheduler on top of it, and
 * the destructor ends them in reverse. The texts ask for the current project each time, but the
 * clock gets its length only once, at construction.
 */
#include "media/preview_player.h"

#include "animation/timeline.h"
#include "media/media_files.h"

namespace tovasco::engine {

PreviewPlayer::PreviewPlayer(FrameScheduler& frames, AudioEngine& engine, AudioSchedulerSources sources,
                             PlaybackClock* mainClock)
    : sources_(std::move(sources)) {
    // Keeps two clocks from playing at once. The destructor doesn't start the main clock again.
    if (mainClock) mainClock->pause();
    const model::ProjectPtr project = sources_.project();
    PlaybackClockInit init;
    init.scope = PlaybackScope::Project;
    init.loop = true;
    init.durationMs = project ? model::projectDurationMs(*project) : 0;
    init.timeMs = 0;
    clock_ = std::make_unique<PlaybackClock>(frames, init);
    AudioSchedulerSources own = sources_;
    // This clock already runs in project time, so the caller's conversion is replaced, in the copy
    // only.
    own.toProjectTime = [](const PlaybackClockState& s) { return s.timeMs; };
    scheduler_ = std::make_unique<AudioScheduler>(*clock_, engine, own);
    clock_->play();
}

PreviewPlayer::~PreviewPlayer() {
    scheduler_->dispose();
    clock_->dispose();
}

QString PreviewPlayer::title() const {
    const model::ProjectPtr project = sources_.project();
    if (!project) return {};
    const auto index = model::displayFrameIndexAt(*project, clock_->state().timeMs);
    QString text = project->name;
    if (index && *index >= 0 && *index < static_cast<int>(project->frames.size()))
        text += " · " + project->frames[size_t(*index)]->name;
    return text;
}

QString PreviewPlayer::timeText() const {
    const auto& s = clock_->state();
    return formatTimecode(s.timeMs) + " / " + formatTimecode(s.durationMs);
}

bool PreviewPlayer::offersMute() const {
    const model::ProjectPtr project = sources_.project();
    return project && !project->audioClips.empty();
}

double PreviewPlayer::frameMs() const {
    const model::ProjectPtr project = sources_.project();
    // 25 frames per second give 40 ms; without a project or a positive rate, 30 is used.
    return 1000.0 / (project && project->fps > 0 ? project->fps : 30);
}

bool PreviewPlayer::handleKey(Key key, bool focusInSlider) {
    switch (key) {
        case Key::Escape: closeRequested.emit(); return true;
        case Key::Space: clock_->toggle(); return true;
        case Key::Left:
        case Key::Right:
            // Left unhandled so that the slider can use the arrows itself.
            if (focusInSlider) return false;
            stepPreviewFrame(*clock_, frameMs(), key == Key::Left ? -1 : 1);
            return true;
        case Key::Other: return false;
    }
    return false;
}

}  // namespace tovasco::engine
