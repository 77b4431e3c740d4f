/*
 * Moves a playback clock by hand and checks which sources the audio scheduler leaves in the
 * engine, then does the same for the preview player. The tests seek, play or pause the clock and
 * read engine.sources() straight afterwards, since the scheduler reacts within those calls. Frames
 * come from a manual scheduler and the engine runs on a manual backend, so time stands still
 * between steps and positions can be compared exactly. The player tests check that it pauses the
 * clock it is given and runs one of its own.
 */
#include "document/factories.h"
#include "media/audio_scheduler.h"

#include <gtest/gtest.h>

using namespace tovasco::engine;
using namespace tovasco::model;

namespace {

// Display frames only when the test asks for them.
class ManualFrames : public FrameScheduler {
public:
    // There is one slot for the callback: a new request replaces the one before it, and
    // cancelFrame() clears the slot whatever id it gets. Ids count up from 1.
    int requestFrame(std::function<void(double)> cb) override {
        pending = std::move(cb);
        return ++id;
    }
    void cancelFrame(int) override { pending = nullptr; }
    double nowMs() const override { return now; }
    std::function<void(double)> pending;
    double now = 0;
    int id = 0;
};

// The order of members matters: the clock needs frames, and the scheduler needs the clock and
// engine, so it is declared last and destroyed first. Its callbacks capture this and look up
// project and sound at the time of the call, which lets a test swap the project later.
struct Rig {
    ManualFrames frames;
    PlaybackClock clock{frames, PlaybackClockInit{0.0, false, false, 10000.0, PlaybackScope::Project}};
    AudioEngine engine{makeManualBackend()};
    AudioBufferPtr sound = [] {
        auto b = std::make_shared<AudioBuffer>();
        // Twenty seconds of interleaved stereo, well beyond the 6 s mark of the file where the
        // clip below stops.
        b->samples.assign(static_cast<size_t>(audioSampleRate) * 2 * 20, 0.1f);
        return b;
    }();
    ProjectPtr project = createProject([](Project& p) {
        // The clip fills 5000 to 9000 ms of the timeline and plays 2000 to 6000 ms of the sound.
        AudioClip c;
        c.id = "c";
        c.assetId = "song";
        c.startMs = 5000;
        c.trimStartMs = 2000;
        c.durationMs = 4000;
        p.audioClips = {c};
    });
    AudioScheduler scheduler{clock, engine,
                             AudioSchedulerSources{[this] { return project; },
                                                   {},
                                                   [this](const QString& id) { return id == "song" ? sound : nullptr; },
                                                   {},
                                                   {}}};
};

}  // namespace

TEST(AudioScheduler, ATrimmedClipStartsAtItsPlaceInTheFile) {
    Rig rig;
    rig.clock.seek(6000);
    rig.clock.play();
    auto sources = rig.engine.sources();
    ASSERT_EQ(sources.size(), 1u);
    // At 6000 ms the clip is 1000 ms in, so the file offset is 2000 + 1000 = 3000 ms and 4000 -
    // 1000 = 3000 ms remain. The engine has rendered nothing yet, so the start is just the lead.
    EXPECT_NEAR(sources[0].startSeconds, audioLeadSeconds, 1e-4);
    EXPECT_NEAR(sources[0].offsetSeconds, 3.0, 1e-4);
    EXPECT_NEAR(sources[0].durationSeconds, 3.0, 1e-4);
}

TEST(AudioScheduler, SmallStepsKeepTheScheduleJumpsMakeANewOne) {
    Rig rig;
    rig.clock.seek(6000);
    rig.clock.play();
    const auto first = rig.engine.sources().at(0).id;
    // Going 30 ms forward keeps the source, and the next 100 ms forward replaces it. The step back
    // is again just 30 ms but still replaces it, so direction counts as well as size.
    rig.clock.seek(6030);
    EXPECT_EQ(rig.engine.sources().at(0).id, first);
    rig.clock.seek(6130);
    const auto second = rig.engine.sources().at(0).id;
    EXPECT_NE(second, first);
    rig.clock.seek(6100);  // any step back
    EXPECT_NE(rig.engine.sources().at(0).id, second);
}

TEST(AudioScheduler, PauseMuteAndDispose) {
    Rig rig;
    rig.clock.seek(6000);
    rig.clock.play();
    rig.clock.pause();
    EXPECT_TRUE(rig.engine.sources().empty());
    rig.clock.play();
    EXPECT_EQ(rig.engine.sources().size(), 1u);
    // Muting while the clock plays removes the source instead of silencing it, and unmuting has to
    // schedule it afresh without a new play().
    rig.scheduler.setMuted(true);
    EXPECT_TRUE(rig.engine.sources().empty());
    rig.scheduler.setMuted(false);
    EXPECT_EQ(rig.engine.sources().size(), 1u);
    rig.scheduler.dispose();
    EXPECT_TRUE(rig.engine.sources().empty());
    // The clock is still playing here, so a scheduler that kept listening after dispose() could
    // add a source again.
    rig.clock.seek(100);
    EXPECT_TRUE(rig.engine.sources().empty());
}

TEST(AudioScheduler, ClipChangesReschedule) {
    Rig rig;
    rig.clock.play();  // from 0: the clip lies ahead
    const auto first = rig.engine.sources().at(0);
    EXPECT_NEAR(first.startSeconds, audioLeadSeconds + 5.0, 1e-4);
    // Projects are shared as const snapshots, so the edit is made on a copy and the old one is
    // kept to pass along. rig.project is swapped before projectChanged() because the scheduler's
    // project callback reads that member.
    ProjectPtr before = rig.project;
    rig.project = std::make_shared<const Project>([&] {
        Project p = *before;
        p.audioClips[0].startMs = 7000;
        return p;
    }());
    rig.scheduler.projectChanged(rig.project, before);
    EXPECT_NEAR(rig.engine.sources().at(0).startSeconds, audioLeadSeconds + 7.0, 1e-4);
}

TEST(PreviewPlayer, StepsWholeFrames) {
    ManualFrames frames;
    PlaybackClock clock{frames, PlaybackClockInit{1010.0, true, true, 5000.0, PlaybackScope::Project}};
    // 1010 ms lies within frame 30 (1000 to 1033.3 ms), so one step lands on the start of frame
    // 31. Adding a frame's length to the current time would give 1043.3 ms instead. Stepping also
    // pauses the clock.
    stepPreviewFrame(clock, 1000.0 / 30, 1);
    EXPECT_FALSE(clock.state().playing);
    EXPECT_NEAR(clock.state().timeMs, 31 * 1000.0 / 30, 1e-9);
}

#include "media/preview_player.h"

TEST(PreviewPlayer, OwnLoopingClockTextsAndKeys) {
    ManualFrames frames;
    AudioEngine engine{makeManualBackend()};
    PlaybackClock main{frames, PlaybackClockInit{500.0, true, true, 3000.0, PlaybackScope::Frame}};
    ProjectPtr project = createProject([](Project& p) {
        p.name = "Promo";
        p.frames[0] = std::make_shared<const Frame>([&] {
            Frame f = *p.frames[0];
            f.name = "Intro";
            return f;
        }());
    });
    PreviewPlayer player(frames, engine, AudioSchedulerSources{[&] { return project; }, {}, {}, {}, {}}, &main);
    EXPECT_FALSE(main.state().playing);
    EXPECT_TRUE(player.clock().state().playing);
    EXPECT_TRUE(player.clock().state().loop);
    EXPECT_EQ(player.clock().state().durationMs, 3000);
    EXPECT_EQ(player.title(), "Promo · Intro");
    // Even where no mute control is offered, toggleMute() itself still works, as the end of the
    // test shows.
    EXPECT_FALSE(player.offersMute());
    EXPECT_TRUE(player.handleKey(PreviewPlayer::Key::Space));
    EXPECT_FALSE(player.clock().state().playing);
    // With the second argument true the key is turned down and the time stays put: after both
    // presses the clock is one frame on from 0, not two.
    EXPECT_FALSE(player.handleKey(PreviewPlayer::Key::Right, true));
    EXPECT_TRUE(player.handleKey(PreviewPlayer::Key::Right));
    EXPECT_NEAR(player.clock().state().timeMs, 1000.0 / 30, 1e-9);
    int closes = 0;
    auto conn = player.closeRequested.connect([&] { ++closes; });
    EXPECT_TRUE(player.handleKey(PreviewPlayer::Key::Escape));
    EXPECT_EQ(closes, 1);
    player.toggleMute();
    EXPECT_TRUE(player.muted());
}
