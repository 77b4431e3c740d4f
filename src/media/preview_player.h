#pragma once
// The preview player's behaviour: its own looping project clock with sound,
// mute and loop, the texts it shows, and its keys. The window that shows it
// belongs to the interface.

#include "media/audio_scheduler.h"

#include <memory>

namespace tovasco::engine {

class PreviewPlayer {
public:
    enum class Key { Escape, Space, Left, Right, Other };

    // Pauses `mainClock`, makes a clock of its own for the whole project
    // (looping) with a scheduler, and starts playing.
    PreviewPlayer(FrameScheduler& frames, AudioEngine& engine, AudioSchedulerSources sources,
                  PlaybackClock* mainClock = nullptr);
    ~PreviewPlayer();

    PlaybackClock& clock() { return *clock_; }
    bool muted() const { return scheduler_->muted(); }
    void toggleMute() { scheduler_->setMuted(!scheduler_->muted()); }
    void setLoop(bool loop) { clock_->setLoop(loop); }
    void backToStart() { clock_->stop(); }

    // The project's name, " · " and the name of the frame shown now.
    QString title() const;
    // "m:ss.cc / m:ss.cc".
    QString timeText() const;
    // The Mute button is offered only when the project has audio clips.
    bool offersMute() const;
    double frameMs() const;

    // Returns true when the key was handled (and goes no further). Close is
    // asked through `closeRequested`.
    bool handleKey(Key key, bool focusInSlider = false);
    base::Signal<> closeRequested;

private:
    AudioSchedulerSources sources_;
    std::unique_ptr<PlaybackClock> clock_;
    std::unique_ptr<AudioScheduler> scheduler_;
};

}  // namespace tovasco::engine
