// The full-window preview: its bars, keys and clock, and the editor's clock
// left where it was.
#include "document/factories.h"
#include "document/layer_tree.h"
#include "media/audio_engine.h"
#include "media/media_fixtures.h"
#include "media/media_import.h"
#include "media/preview_player.h"
#include "render/playback_clock.h"
#include "shell/editor_fixture.h"
#include "shell/preview_dialog.h"
#include "shell/primitives/slider.h"
#include "support/screenshots.h"

#include <QLabel>
#include <QTest>

using namespace tovasco;
using namespace tovasco::ui;

namespace {

// Runs the editor's "preview" command and checks the dialog it opens through its buttons, keys,
// labels and clock. The fixture makes a project of two 2 s frames, open() hands a test the visible
// dialog, and clock() reaches the player inside it. Two clocks are in play, the editor's
// e->playback() and the dialog's own, and the first test reads both to show that the preview
// leaves the editor's time alone. Events are processed after opening and after closing, because
// the tests then look for the dialog among the window's children.
class Preview : public test::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        e = &make("data", [](EditorOptions& o) { o.audioOutput = [] { return engine::makeManualBackend(); }; });
        // Two named frames of 2 s with a rectangle each.
        e->project().apply([](model::Project& p) {
            p.name = "Launch";
            p.frames = {model::createFrame([](model::Frame& f) {
                            f.name = "Intro";
                            f.durationMs = 2000;
                            f.background = model::Fill::solid("#1e3a8a");
                        }),
                        model::createFrame([](model::Frame& f) {
                            f.name = "Outro";
                            f.durationMs = 2000;
                            f.background = model::Fill::solid("#7c2d12");
                        })};
        });
        // The frames must be in place first: the rectangle is made from the canvas of the project
        // as it stands now.
        model::addLayer(e->project(), e->ui(), model::createRectLayer(e->project().project()->canvas));
    }
    // Gives null when no dialog is found and also when one exists but is hidden, so a test asserts
    // on the result before using it.
    PreviewDialog* open() {
        e->commands().runCommand("preview");
        QCoreApplication::processEvents();
        auto* dialog = window->findChild<PreviewDialog*>();
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }
    engine::PlaybackClock& clock(PreviewDialog* d) { return d->player().clock(); }
    Editor* e = nullptr;
};

}  // namespace

TEST_F(Preview, OpensOverTheWindowPlayingAndLeavesTheEditorsClockWhereItWas) {
    e->playback().seek(1200);
    // The editor is playing at 1200 ms when the preview opens, so the checks below show that
    // opening stops it without moving its time.
    e->playback().play();
    PreviewDialog* dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(e->playback().state().playing);
    EXPECT_EQ(e->playback().state().timeMs, 1200);
    EXPECT_TRUE(clock(dialog).state().playing);
    EXPECT_EQ(clock(dialog).state().durationMs, 4000);
    EXPECT_EQ(dialog->geometry().size(), window->size());
    EXPECT_EQ(find<QWidget>("Pause", dialog)->isVisible(), true);
    EXPECT_EQ(find<QWidget>("Mute", dialog), nullptr);  // no audio clips
    EXPECT_TRUE(find<QWidget>("Full screen", dialog));

    // The title follows the frame at the time shown (held there, so the
    // time read is the one set).
    clock(dialog).pause();
    // 2500 ms is 500 ms into the second frame, which runs from 2000 to 4000, so the title names
    // Outro.
    clock(dialog).seek(2500);
    QCoreApplication::processEvents();
    EXPECT_EQ(find<QLabel>("Preview title", dialog)->text(), "Launch · Outro");
    EXPECT_EQ(find<QLabel>("Preview time", dialog)->text(), "0:02.50 / 0:04.00");
    test_support::saveScreenshot(dialog, "preview-mid-playback");

    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
    QCoreApplication::processEvents();
    // No child found means the dialog has left the window's object tree, which is more than being
    // hidden.
    EXPECT_EQ(window->findChild<PreviewDialog*>(), nullptr);
    EXPECT_FALSE(e->playback().state().playing);
    EXPECT_EQ(e->playback().state().timeMs, 1200);
}

TEST_F(Preview, KeysPlayStepAndLeaveTheSliderItsArrows) {
    PreviewDialog* dialog = open();
    ASSERT_TRUE(dialog);
    QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    QTest::keyClick(target, Qt::Key_Space);
    EXPECT_FALSE(clock(dialog).state().playing);
    EXPECT_TRUE(find<QWidget>("Play", dialog));
    QTest::keyClick(target, Qt::Key_Space);
    EXPECT_TRUE(clock(dialog).state().playing);

    // 1.010 s at 30 fps: frame 30, one on is frame 31.
    clock(dialog).seek(1010);
    QTest::keyClick(target, Qt::Key_Right);
    EXPECT_FALSE(clock(dialog).state().playing);
    // Steps land on frame edges. Adding a frame's length to 1010 would give 1043.33 ms, while
    // frame 31 starts at 1033.33 ms.
    EXPECT_NEAR(clock(dialog).state().timeMs, 31 * 1000.0 / 30, 1e-9);
    QTest::keyClick(target, Qt::Key_Left);
    EXPECT_NEAR(clock(dialog).state().timeMs, 30 * 1000.0 / 30, 1e-9);

    // In the position slider the arrows move the slider, by one frame.
    auto* slider = find<Slider>("Playback position", dialog);
    ASSERT_TRUE(slider);
    // value(0) gives null for an empty list, so a slider without thumbs fails at the assertion
    // below and not with a crash.
    QWidget* thumb = slider->thumbs().value(0);
    ASSERT_TRUE(thumb);
    thumb->setFocus();
    QTest::keyClick(thumb, Qt::Key_Right);
    // The Left key above left the clock at 1000 ms, so one frame on is 1033.33 ms.
    EXPECT_NEAR(clock(dialog).state().timeMs, 1000 + 1000.0 / 30, 1e-6);
    EXPECT_FALSE(clock(dialog).state().playing);

    // Loop off plays once.
    auto* loop = find<QPushButton>("Loop", dialog);
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->toolTip(), "Looping");
    QTest::mouseClick(loop, Qt::LeftButton);
    EXPECT_FALSE(clock(dialog).state().loop);
    EXPECT_EQ(loop->toolTip(), "Play once");

    QTest::mouseClick(find<QPushButton>("Back to start", dialog), Qt::LeftButton);
    EXPECT_EQ(clock(dialog).state().timeMs, 0);
    QTest::mouseClick(find<QPushButton>("Close preview", dialog), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->findChild<PreviewDialog*>(), nullptr);
}

TEST_F(Preview, MuteIsOfferedOnlyWithAudioClips) {
    const auto imported = engine::importFiles({{"song.wav", "", fixtures::makeWav(2), {}}}, e->assets());
    e->project().apply([&](model::Project& p) {
        model::AudioClip clip;
        clip.id = "music";
        clip.assetId = imported.audio[0]->id;
        clip.durationMs = 2000;
        p.audioClips = {clip};
    });
    PreviewDialog* dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(e->audio().sources().size(), 1u);  // the preview's own sound
    auto* mute = find<QPushButton>("Mute", dialog);
    ASSERT_TRUE(mute);
    QTest::mouseClick(mute, Qt::LeftButton);
    EXPECT_TRUE(dialog->player().muted());
    // Muting takes the source out of the list; it does not stay there at zero volume.
    EXPECT_TRUE(e->audio().sources().empty());
    EXPECT_TRUE(find<QPushButton>("Unmute", dialog));
    EXPECT_TRUE(mute->isChecked());
    dialog->close();
    QCoreApplication::processEvents();
    // The list was already empty from muting, so this shows that closing does not bring a sound
    // back.
    EXPECT_TRUE(e->audio().sources().empty());
}
