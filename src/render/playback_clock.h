#pragma once
// Playback clocks: small stores that hold the current time of a playback and
// advance it with display frames while playing. The editor has a main clock
// (stage, playhead, sound, video), a clock for the preview of one frame
// transition, and preview players make clocks of their own.

#include "base/signal.h"
#include "document/history.h"
#include "document/records.h"
#include "document/ui_state.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tovasco::engine {

enum class PlaybackScope { Frame, Project };

struct PlaybackClockState {
    double timeMs = 0;
    bool playing = false;
    bool loop = true;
    double durationMs = 3000;
    PlaybackScope scope = PlaybackScope::Frame;
    bool operator==(const PlaybackClockState&) const = default;
};

// Fields that replace the defaults of a new clock (and of reset()).
struct PlaybackClockInit {
    std::optional<double> timeMs;
    std::optional<bool> playing;
    std::optional<bool> loop;
    std::optional<double> durationMs;
    std::optional<PlaybackScope> scope;
};

// Where display frames come from: a callback at the next frame with its
// timestamp in ms, its cancellation, and the current time in ms.
class FrameScheduler {
public:
    virtual ~FrameScheduler() = default;
    virtual int requestFrame(std::function<void(double timestampMs)> callback) = 0;
    virtual void cancelFrame(int id) = 0;
    virtual double nowMs() const = 0;
};

// Display frames from a precise timer at about 60 per second, on the thread
// that owns it (it needs that thread's event loop).
class TimerFrameScheduler : public QObject, public FrameScheduler {
public:
    explicit TimerFrameScheduler(QObject* parent = nullptr, int intervalMs = 16);
    int requestFrame(std::function<void(double timestampMs)> callback) override;
    void cancelFrame(int id) override;
    double nowMs() const override;

private:
    void tick();
    QElapsedTimer clock_;
    QTimer timer_;
    int nextId_ = 0;
    std::map<int, std::function<void(double)>> pending_;
};

// The frame scheduler shared by the editor's clocks.
FrameScheduler& defaultFrameScheduler();

class PlaybackClock {
public:
    explicit PlaybackClock(FrameScheduler& scheduler, PlaybackClockInit initial = {});
    ~PlaybackClock();
    PlaybackClock(const PlaybackClock&) = delete;
    PlaybackClock& operator=(const PlaybackClock&) = delete;

    const PlaybackClockState& state() const { return state_; }

    void play();
    void pause();
    void toggle();
    void seek(double ms);
    void setLoop(bool loop);
    void setDuration(double ms);
    void setScope(PlaybackScope scope, double durationMs, double timeMs);
    void stop();
    void reset();
    // Pauses and drops the pending frame request.
    void dispose();

    // Told of every change: the new state, then the previous one.
    base::Signal<const PlaybackClockState&, const PlaybackClockState&> changed;

private:
    void onFrame(double timestampMs);
    void request();
    void cancel();
    void set(const PlaybackClockState& next);
    PlaybackClockState initialState() const;

    FrameScheduler& scheduler_;
    PlaybackClockInit initial_;
    PlaybackClockState state_;
    std::optional<int> pending_;
    double lastTimestamp_ = 0;
};

// What the clocks need from the project time line and the editor's state.
struct PlaybackTimeline {
    int frameCount = 0;
    double projectDurationMs = 0;
    std::function<double(int index)> frameStartMs;
    std::function<double(int index)> frameDurationMs;
    // The overlap of a frame with the next one (its outgoing transition).
    std::function<double(int index)> frameOutMs;
    std::function<double(int index, double projectMs)> frameLocalTimeMs;
    // The frame shown at a project time.
    std::function<int(double projectMs)> displayFrameIndexAt;
};

// The project's time line as the clocks see it (the project is kept alive
// by the returned functions).
PlaybackTimeline playbackTimeline(const model::ProjectPtr& project);

// The clock's time in project time: itself in scope "project", else the
// active frame's start plus the clock's time.
double toProjectTime(const PlaybackClockState& clock, double activeFrameStartMs);

// Keeps the main clock's scope and duration in step with the timeline mode
// and the active frame. The editor calls update() whenever one of them, or
// the project, changes.
class PlaybackScopeSync {
public:
    PlaybackScopeSync(PlaybackClock& clock, std::function<void(int frameIndex)> setActiveFrame);

    // `framesMode`: the timeline shows frames (project scope) rather than
    // one frame's animations.
    void update(const PlaybackTimeline& timeline, bool framesMode, int activeFrameIndex);

private:
    PlaybackClock& clock_;
    std::function<void(int)> setActiveFrame_;
    PlaybackTimeline timeline_;
    std::optional<PlaybackScope> wantedScope_;
    std::optional<double> wantedDuration_;
    std::optional<int> activeFrame_;
    base::Connection connection_;
};

// The playhead in project time: the clock's time in scope "project", else
// the active frame's start plus the clock's time.
double playheadProjectTimeMs(const PlaybackClockState& clock, const model::Project& project, int activeFrameIndex);

// Keeps a clock's scope in step with the document store and the UI state:
// the editor mounts one for its main clock.
class PlaybackScopeBinding {
public:
    PlaybackScopeBinding(PlaybackClock& clock, model::ProjectStore& store, model::EditorUiStore& ui);

private:
    void refresh();
    model::ProjectStore& store_;
    model::EditorUiStore& ui_;
    PlaybackScopeSync sync_;
    base::Connection projectConnection_;
    base::Connection uiConnection_;
};

// The preview of one frame's outgoing transition on the stage.
class TransitionPreview {
public:
    TransitionPreview(PlaybackClock& mainClock, FrameScheduler& scheduler);

    PlaybackClock& clock() { return preview_; }
    // False (and stopped) when the frame has no next frame or no overlap.
    bool play(const PlaybackTimeline& timeline, int frameIndex);
    void stop();
    bool isPlaying() const { return preview_.state().playing; }
    // The project time the stage draws while the preview plays.
    std::optional<double> time() const;

private:
    PlaybackClock& main_;
    PlaybackClock preview_;
    double startMs_ = 0;
    base::Connection mainConnection_;
};

}  // namespace tovasco::engine
