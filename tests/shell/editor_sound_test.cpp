// The editor plays the project's sound with its main clock.
#include "document/history.h"
#include "files/editor_actions.h"
#include "media/audio_engine.h"
#include "media/audio_scheduler.h"
#include "media/media_fixtures.h"
#include "media/media_import.h"
#include "render/playback_clock.h"
#include "shell/editor_fixture.h"

using namespace tovasco;

namespace {
class EditorSound : public test::EditorFixture {};
}  // namespace

TEST_F(EditorSound, PlayingTheProjectPlaysItsClipsAndAFreshStartSilencesThem) {
    // The option is a factory rather than a backend, so each call of the lambda hands over a fresh
    // manual one.
    ui::Editor& e = make("data", [](ui::EditorOptions& o) { o.audioOutput = [] { return engine::makeManualBackend(); }; });
    const auto imported = engine::importFiles({{"song.wav", "", fixtures::makeWav(2), {}}}, e.assets());
    ASSERT_EQ(imported.audio.size(), 1u);
    // The clip points at the imported asset by id, so the import has to come first. It covers 500
    // ms to 2000 ms, which ends with the two-second song.
    e.project().apply([&](model::Project& p) {
        model::AudioClip clip;
        clip.id = "music";
        clip.assetId = imported.audio[0]->id;
        clip.startMs = 500;
        clip.durationMs = 1500;
        p.audioClips = {clip};
    });
    e.playback().play();
    auto sources = e.audio().sources();
    ASSERT_EQ(sources.size(), 1u);
    // Source starts are on the audio clock, so the current time is subtracted first. The clip
    // begins 500 ms into the project, hence 0.5 s plus the scheduling lead, with 10 ms of
    // tolerance for a clock that moves.
    EXPECT_NEAR(sources[0].startSeconds - e.audio().currentTime(), 0.5 + engine::audioLeadSeconds, 0.01);
    e.playback().pause();
    EXPECT_TRUE(e.audio().sources().empty());

    // Playing again puts one source back. Without it the last check would already hold from the
    // pause and prove nothing about the reset.
    e.playback().play();
    EXPECT_EQ(e.audio().sources().size(), 1u);
    // A fresh start (what a new project runs once the question is answered).
    engine::resetEditor(e.context());
    EXPECT_TRUE(e.audio().sources().empty());
}

namespace {
class EditorNotices : public test::EditorFixture {};
}  // namespace

TEST_F(EditorNotices, CommandNoticesShowAsToastsWithTheirAction) {
    ui::Editor& e = make();
    int acted = 0;
    e.context().notices().raise({model::Notice::Kind::Info, "Match the frame to the video?", "The video is 8.0s long.",
                                 "Match", [&] { ++acted; }});
    e.context().notices().raise({model::Notice::Kind::Error, "Couldn't paste", "", "", {}});
    const auto& shown = e.toasts().toasts();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Match the frame to the video?");
    EXPECT_EQ(shown[0].description, QString("The video is 8.0s long."));
    ASSERT_TRUE(shown[0].action);
    EXPECT_EQ(shown[0].action->label, "Match");
    // Running the toast's copy of the action must reach the lambda given to the notice, which
    // raises acted from 0 to 1.
    shown[0].action->run();
    EXPECT_EQ(acted, 1);
    EXPECT_EQ(shown[1].kind, ui::ToastKind::Error);
    // The second notice was raised with an empty description and no action, and the toast must
    // show these as absent optionals, not as empty values.
    EXPECT_FALSE(shown[1].description.has_value());
    EXPECT_FALSE(shown[1].action.has_value());
}
