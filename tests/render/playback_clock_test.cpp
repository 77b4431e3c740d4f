/*
 * Drives playback clocks by hand and compares their state after each step. A test builds a clock
 * on a ManualFrames scheduler; playing queues a callback there, frame(ms) moves the time on and
 * runs it, and the test reads timeMs, durationMs, scope and playing. Clocks that share one
 * scheduler also share its time and its queue. Further tests put a scope sync, a store binding or
 * a transition preview on top of such a clock, with threeFrames() as the timeline for the sync and
 * the preview. One test uses the timer scheduler in a real event loop instead.
 */
#include "render/playback_clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tovasco::engine;

namespace {

// Display frames on demand: the test decides when the next frame comes.
class ManualFrames : public FrameScheduler {
public:
    // Starts away from zero, so the expected times hold only if a clock counts elapsed time and
    // not the scheduler's own reading.
    double now = 1000;
    int requestFrame(std::function<void(double)> callback) override {
        // Ids start at 1 and are not reused, so 0 is not handed out as an id.
        pending[++next] = std::move(callback);
        return next;
    }
    void cancelFrame(int id) override { pending.erase(id); }
    double nowMs() const override { return now; }
    // Advances the time and runs the frames that were waiting.
    void frame(double ms) {
        now += ms;
        // The queue is taken out before any callback runs. A playing clock asks for its next frame
        // from inside its callback; that request lands in the emptied map and waits for the next
        // frame() call instead of running in this loop.
        auto due = std::move(pending);
        // A moved-from map is valid but its content is unspecified, so it is emptied explicitly.
        pending.clear();
        for (auto& [id, cb] : due) cb(now);
    }
    std::map<int, std::function<void(double)>> pending;
    int next = 0;
};

PlaybackTimeline threeFrames() {
    // Frames of 3000, 3000 and 4000 ms; the first overlaps the second by 500.
    PlaybackTimeline t;
    t.frameCount = 3;
    // Static, because the lambdas below read these arrays without capturing them and are called
    // after this function has returned.
    static const double starts[] = {0, 2500, 5500};
    static const double durations[] = {3000, 3000, 4000};
    static const double outs[] = {500, 0, 0};
    // The last frame's start plus its length: 5500 + 4000.
    t.projectDurationMs = 9500;
    t.frameStartMs = [](int i) { return starts[i]; };
    t.frameDurationMs = [](int i) { return durations[i]; };
    t.frameOutMs = [](int i) { return outs[i]; };
    // Time before or after a frame is held at the frame's ends: 6700 in the third frame gives
    // 1200, and 1000 in the same frame gives 0.
    t.frameLocalTimeMs = [](int i, double ms) { return std::clamp(ms - starts[i], 0.0, durations[i]); };
    // The shown frame changes at 2750, halfway through the overlap from 2500 to 3000.
    t.displayFrameIndexAt = [](double ms) { return ms < 2750 ? 0 : ms < 5500 ? 1 : 2; };
    return t;
}

}  // namespace

TEST(PlaybackClock, StepsLoopsAndStops) {
    ManualFrames frames;
    PlaybackClock clock(frames);
    // The default duration is 3000 and looping is on, so 2990 + 20 = 3010 wraps to 10.
    clock.seek(2990);
    clock.play();
    frames.frame(20);
    EXPECT_DOUBLE_EQ(clock.state().timeMs, 10);
    EXPECT_TRUE(clock.state().playing);

    PlaybackClockInit once;
    once.loop = false;
    // Both clocks use the same scheduler, and the first one is still playing, so each frame() call
    // from here on moves both.
    PlaybackClock single(frames, once);
    single.seek(2990);
    single.play();
    frames.frame(20);
    EXPECT_DOUBLE_EQ(single.state().timeMs, 3000);
    EXPECT_FALSE(single.state().playing);
    // The looping clock still has its own request in the queue, so the restart is checked as one
    // more than this count.
    const size_t waiting = frames.pending.size();
    single.play();  // at the end: starts over
    EXPECT_DOUBLE_EQ(single.state().timeMs, 0);
    EXPECT_EQ(frames.pending.size(), waiting + 1);
}

TEST(PlaybackClock, SlowFramesSkipTimeAndPauseStopsFrames) {
    ManualFrames frames;
    PlaybackClock clock(frames);
    clock.play();
    frames.frame(16);
    frames.frame(250);  // a slow frame advances by its real length
    EXPECT_DOUBLE_EQ(clock.state().timeMs, 266);
    clock.pause();
    EXPECT_TRUE(frames.pending.empty());
    frames.now += 5000;  // time passing while paused is not counted
    clock.play();
    frames.frame(10);
    EXPECT_DOUBLE_EQ(clock.state().timeMs, 276);
}

TEST(PlaybackClock, SeekDurationAndZeroLength) {
    ManualFrames frames;
    PlaybackClock clock(frames);
    clock.seek(-50);
    EXPECT_EQ(clock.state().timeMs, 0);
    clock.seek(99999);
    EXPECT_EQ(clock.state().timeMs, 3000);
    clock.seek(2500);
    // Shortening the duration pulls the current time of 2500 back to the new end.
    clock.setDuration(1000);
    EXPECT_EQ(clock.state().timeMs, 1000);
    clock.setDuration(-5);
    EXPECT_EQ(clock.state().durationMs, 0);

    PlaybackClock empty(frames);
    // With no length there is nothing to wrap into: although looping is on, the first frame leaves
    // the clock stopped at 0.
    empty.setDuration(0);
    empty.play();
    frames.frame(16);
    EXPECT_EQ(empty.state().timeMs, 0);
    EXPECT_FALSE(empty.state().playing);
}

TEST(PlaybackClock, TellsNewAndPreviousState) {
    ManualFrames frames;
    PlaybackClockInit init;
    init.durationMs = 500;
    init.timeMs = 100;
    PlaybackClock clock(frames, init);
    std::vector<std::pair<PlaybackClockState, PlaybackClockState>> seen;
    auto c = clock.changed.connect([&](const PlaybackClockState& now, const PlaybackClockState& before) {
        seen.emplace_back(now, before);
    });
    clock.seek(200);
    clock.seek(200);  // no change, no message
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first.timeMs, 200);
    EXPECT_EQ(seen[0].second.timeMs, 100);
    clock.setScope(PlaybackScope::Project, 4000, 5000);
    EXPECT_EQ(clock.state().timeMs, 4000);
    EXPECT_EQ(clock.state().scope, PlaybackScope::Project);
    // Goes back to the values given in init, 100 and 500, and to frame scope, and not to zero.
    clock.reset();
    EXPECT_EQ(clock.state().timeMs, 100);
    EXPECT_EQ(clock.state().durationMs, 500);
    EXPECT_EQ(clock.state().scope, PlaybackScope::Frame);
    clock.play();
    // Unlike reset(), stop() goes to 0 and not to the initial 100, and it withdraws the waiting
    // frame request.
    clock.stop();
    EXPECT_EQ(clock.state().timeMs, 0);
    EXPECT_TRUE(frames.pending.empty());
}

// In frame scope the time is local, so the frame's start is added (6000 + 1200); in project scope
// it is already project time and the second argument changes nothing.
TEST(PlaybackClock, ProjectTime) {
    PlaybackClockState s;
    s.timeMs = 1200;
    EXPECT_EQ(toProjectTime(s, 6000), 7200);
    s.scope = PlaybackScope::Project;
    EXPECT_EQ(toProjectTime(s, 6000), 1200);
}

TEST(PlaybackScope, FollowsTimelineModeAndActiveFrame) {
    ManualFrames frames;
    PlaybackClock clock(frames);
    std::vector<int> activated;
    PlaybackScopeSync sync(clock, [&](int i) { activated.push_back(i); });
    const PlaybackTimeline timeline = threeFrames();

    // With false the clock covers just the active frame, here the third one with 4000 ms.
    sync.update(timeline, false, 2);
    EXPECT_EQ(clock.state().durationMs, 4000);
    clock.seek(1200);
    clock.play();
    // Keyframes to frames at 1200 ms in the third frame (starting 5500).
    sync.update(timeline, true, 2);
    EXPECT_EQ(clock.state().scope, PlaybackScope::Project);
    EXPECT_EQ(clock.state().timeMs, 6700);
    EXPECT_EQ(clock.state().durationMs, 9500);
    EXPECT_FALSE(clock.state().playing);

    // A paused project clock seeks to a newly active frame it doesn't show.
    sync.update(timeline, true, 0);
    EXPECT_EQ(clock.state().timeMs, 0);
    // Playing into the second frame and stopping makes it active.
    clock.seek(3000);
    clock.play();
    clock.pause();
    // One entry in all: the mode switch and the seeks above reported nothing. Pausing at 3000 did,
    // since that lies between 2750 and 5500, in the second frame.
    ASSERT_EQ(activated.size(), 1u);
    EXPECT_EQ(activated[0], 1);

    // Back to keyframes: local time of the active frame; a new frame stops the clock.
    sync.update(timeline, false, 1);
    EXPECT_EQ(clock.state().scope, PlaybackScope::Frame);
    EXPECT_EQ(clock.state().durationMs, 3000);
    clock.seek(700);
    // The local time of 700 belongs to the second frame, so it is dropped when the third becomes
    // active.
    sync.update(timeline, false, 2);
    EXPECT_EQ(clock.state().timeMs, 0);
    EXPECT_EQ(clock.state().durationMs, 4000);
}

TEST(TransitionPreview, PlaysAroundTheOverlap) {
    ManualFrames frames;
    PlaybackClock main(frames);
    TransitionPreview preview(main, frames);
    PlaybackTimeline timeline = threeFrames();
    timeline.frameStartMs = [](int i) { return i == 0 ? 0.0 : i == 1 ? 4000.0 : 7000.0; };
    // Puts the project's end close behind the second frame's start, so that it bounds the
    // previewed span.
    timeline.projectDurationMs = 4700;

    main.play();
    ASSERT_TRUE(preview.play(timeline, 0));
    EXPECT_FALSE(main.state().playing);
    EXPECT_EQ(preview.clock().state().durationMs, 1000);  // 3700 to the project's end at 4700
    // The preview's own clock runs from 0; time() gives the place in the project, so clock time
    // 100 reads as 3800.
    EXPECT_EQ(preview.time(), 3700.0);
    frames.frame(100);
    EXPECT_EQ(preview.time(), 3800.0);

    main.play();  // the main clock starting stops the preview
    EXPECT_FALSE(preview.isPlaying());
    EXPECT_FALSE(preview.time());

    EXPECT_FALSE(preview.play(timeline, 1));  // no overlap
    EXPECT_FALSE(preview.play(timeline, 2));  // the last frame
    EXPECT_FALSE(preview.isPlaying());
}

TEST(PlaybackClock, TimerSchedulerDrivesFrames) {
    TimerFrameScheduler scheduler;
    PlaybackClockInit init;
    init.durationMs = 50;
    init.loop = false;
    PlaybackClock clock(scheduler, init);
    QEventLoop loop;
    auto c = clock.changed.connect([&](const PlaybackClockState& now, const PlaybackClockState&) {
        if (!now.playing) loop.quit();
    });
    // Ends the wait after five seconds if the clock does not stop, so that the checks below fail
    // instead of the test hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(5000);
    // The listener is connected before this, and the message sent on starting has playing set, so
    // it does not end the loop.
    clock.play();
    loop.exec();
    EXPECT_FALSE(clock.state().playing);
    EXPECT_EQ(clock.state().timeMs, 50);
}

#include "document/factories.h"

TEST(PlaybackScope, BindingFollowsTheStores) {
    using namespace tovasco::model;
    ProjectStore store(createProject([](Project& p) {
        p.frames = {createFrame([](Frame& f) {
                        f.id = "a";
                        f.durationMs = 2000;
                    }),
                    createFrame([](Frame& f) {
                        f.id = "b";
                        f.durationMs = 3000;
                    })};
    }));
    EditorUiStore ui;
    ui.setActiveFrame(QString("b"));
    ManualFrames frames;
    PlaybackClock clock(frames);
    PlaybackScopeBinding binding(clock, store, ui);
    // Creating the binding is enough to set up the clock: frame "b" is active and lasts 3000.
    EXPECT_EQ(clock.state().durationMs, 3000);
    clock.seek(500);
    ui.setTimelineMode("frames");
    EXPECT_EQ(clock.state().scope, PlaybackScope::Project);
    EXPECT_EQ(clock.state().durationMs, 5000);
    // Frame "b" starts after the 2000 ms of "a", so the local 500 becomes 2500.
    EXPECT_EQ(clock.state().timeMs, 2500);
    EXPECT_EQ(playheadProjectTimeMs(clock.state(), *store.project(), 1), 2500);

    // Stopping in the first frame makes it active.
    clock.seek(100);
    clock.play();
    clock.pause();
    // Time 100 lies within the first 2000 ms, which belong to "a"; the binding writes that back to
    // the editor's store.
    EXPECT_EQ(ui.state().activeFrameId, QString("a"));
}
