/*
 * Drives the right panel with simulated mouse, keyboard and focus events and checks the outcome in
 * the widgets, the editor's UI state and the project. The fixture puts a RightPanel into a plain
 * host widget. A test calls show with a project, then opens a transition or selects an audio clip
 * through the editor's UI state, which decides what the panel displays in place of its tabs.
 * Controls are looked up by name and type, and project values are read afresh after each edit.
 * Tests that need sounds call make and addSound before show, because the sounds live in the
 * editor's asset store.
 */
#include "document/audio_clips.h"
#include "document/frame_commands.h"
#include "features/animation/preset_preview.h"
#include "features/properties/audio_clip_properties.h"
#include "features/properties/properties_panel.h"
#include "features/properties/number_field.h"
#include "features/properties/right_panel.h"
#include "features/properties/transition_picker.h"
#include "features/properties/transition_picker_model.h"
#include "media/asset_store.h"
#include "render/icon_sets.h"
#include "right_panel_support.h"
#include "shell/primitives/primitives.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tovasco::test {
namespace {

// Without ms the duration stays unset rather than getting a default value. The slider test depends
// on that difference, as it expects nullopt back after an undo.
model::FrameTransition transitionOf(QString type, std::optional<double> ms = {}) {
    model::FrameTransition t;
    t.type = std::move(type);
    t.durationMs = ms;
    return t;
}

// Times are in milliseconds and lanes count from zero, so lane 1 appears in the inspector as
// "Audio lane 2".
model::AudioClip clipOf(QString id, QString asset, double lane, double start, double length) {
    model::AudioClip c;
    c.id = std::move(id);
    c.assetId = std::move(asset);
    c.name = "Beat loop";
    c.lane = lane;
    c.startMs = start;
    c.durationMs = length;
    return c;
}

class RightPanelTest : public EditorFixture {
protected:
    void show(const model::ProjectPtr& project, ui::RightPanelTabs tabs = {}) {
        // Keeps an editor that the test has already made, along with the sounds added to it.
        if (!editor) make();
        openProject(*editor, project);
        host = std::make_unique<QWidget>();
        host->resize(320, 980);
        auto* box = new QVBoxLayout(host.get());
        box->setContentsMargins(0, 0, 0, 0);
        // The host owns the panel through Qt's parent relation, so this plain pointer is valid
        // only as long as the host lives.
        panel = new ui::RightPanel(*editor, std::move(tabs), host.get());
        box->addWidget(panel);
        host->show();
        // Lets the pending show and layout events run, so that later clicks, which are aimed by
        // widget size, meet the final geometry.
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The panel works on a reference to the editor, so its widgets go before the base class
        // takes its own things down.
        host.reset();
        EditorFixture::TearDown();
    }
    template <typename T = QWidget>
    T* get(const QString& name) const {
        return find<T>(name, host.get());
    }
    void press(const QString& name) {
        auto* b = get<QAbstractButton>(name);
        // A failed assertion here marks the test as failed but returns only from this helper; the
        // calling test goes on with its next line.
        ASSERT_NE(b, nullptr) << name.toStdString();
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        QCoreApplication::processEvents();
    }
    // Gives null both when the tabs are showing, as current() is then null, and when another view
    // such as the clip inspector is up.
    ui::TransitionPanel* transitionPanel() const { return qobject_cast<ui::TransitionPanel*>(panel->current()); }
    const model::FrameTransition& transitionOfFrame(int index) const {
        // Starts from the current project on each call, so call it again after an edit or undo
        // instead of keeping the reference.
        return editor->project().project()->frames[size_t(index)]->transitionOut;
    }
    void addSound(const QString& id, double ms, bool withBuffer = true) {
        auto asset = std::make_shared<engine::AudioAsset>();
        asset->id = id;
        asset->name = "Beat loop.wav";
        asset->durationMs = ms;
        if (withBuffer) {
            auto buffer = std::make_shared<engine::AudioBuffer>();
            // Fills the buffer with silence. The cast cuts the length to whole sample frames
            // before multiplying by the channels, so no frame is left partial: 10000 ms gives 10
            // times the sample rate, times the channel count.
            buffer->samples.assign(size_t(ms / 1000 * engine::audioSampleRate) * engine::audioChannels, 0.f);
            asset->buffer = buffer;
        }
        editor->assets().addAudio(asset);
    }
    void typeInto(QLineEdit* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->setFocus();
        // Selecting the old text makes the typed text replace it instead of being inserted into
        // it; Return then commits the value.
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> host;
    ui::RightPanel* panel = nullptr;
};

// Only the first frame gets the given transition. The second keeps the default, and the third is
// last, so it has no frame to go to.
model::ProjectPtr threeFrames(model::FrameTransition first = transitionOf("fade")) {
    return projectOf({{"f1", "Intro", 3000, {}, first}, {"f2", "Middle", 3000, {}, {}}, {"f3", "Outro", 3000, {}, {}}});
}

TEST_F(RightPanelTest, TabsFollowTheUiStateAndHoldTheirContent) {
    int made = 0;
    ui::RightPanelTabs tabs;
    tabs.properties = [&](ui::Editor&) {
        ++made;
        auto* w = new QLabel("Inspector content");
        w->setAccessibleName("Inspector content");
        return w;
    };
    // The factory passed in must run exactly once while the panel is built, which the counter
    // shows.
    show(threeFrames(), tabs);
    EXPECT_EQ(made, 1);
    ASSERT_NE(get("Inspector content"), nullptr);
    EXPECT_EQ(panel->tabs()->list()->accessibleName(), "Right panel sections");
    // Checks both directions: a click on a tab writes the UI state, and a change of the state
    // further down moves the tabs.
    QTest::mouseClick(panel->tabs()->trigger("animation"), Qt::LeftButton);
    EXPECT_EQ(editor->ui().state().rightTab, "animation");
    EXPECT_EQ(get("Inspector content"), nullptr);
    editor->ui().setRightTab("properties");
    EXPECT_EQ(panel->tabs()->value(), "properties");
    editor->ui().setRightTab("timeline");
    EXPECT_EQ(panel->tabs()->value(), "properties") << "only the two tab values are taken";
    EXPECT_EQ(panel->accessibleName(), "Right panel");
}

TEST_F(RightPanelTest, ClipInspectorThenTransitionThenTabs) {
    auto project = threeFrames();
    project = model::createProject([&](model::Project& p) {
        // Copies the finished three-frame project over the new one and then adds the clip. The
        // order matters, since the copy replaces the whole clip list.
        p = *project;
        p.audioClips.push_back(clipOf("clip", "snd", 1, 0, 4000));
    });
    show(project);
    EXPECT_NE(panel->findChild<ui::properties::Inspector*>(), nullptr) << "the Properties tab holds the inspector";
    editor->ui().openTransition("f1");
    ASSERT_NE(transitionPanel(), nullptr);
    EXPECT_FALSE(panel->tabs()->isVisible());
    // Selecting a clip while a transition is open puts the clip inspector in front. Going back
    // then leads to the tabs, not to the transition opened earlier.
    editor->ui().selectAudioClip("clip");
    EXPECT_NE(qobject_cast<ui::AudioClipInspector*>(panel->current()), nullptr);
    press("Back to properties");
    EXPECT_EQ(editor->ui().state().selectedAudioClipId, std::nullopt);
    EXPECT_TRUE(panel->tabs()->isVisible());
    EXPECT_EQ(panel->current(), nullptr);

    editor->ui().openTransition("f1");
    ASSERT_NE(transitionPanel(), nullptr);
    press("Back to properties");
    EXPECT_EQ(editor->ui().state().transitionFrameId, std::nullopt);
    EXPECT_TRUE(panel->tabs()->isVisible());
}

TEST_F(RightPanelTest, TheLastFrameOrADeletedNextFrameClosesThePanel) {
    show(threeFrames());
    // The last frame has no next frame to pass to, so the request is dropped at once and the state
    // stays empty.
    editor->ui().openTransition("f3");
    EXPECT_EQ(editor->ui().state().transitionFrameId, std::nullopt);
    EXPECT_EQ(panel->current(), nullptr);

    editor->ui().openTransition("f2");
    ASSERT_NE(transitionPanel(), nullptr);
    // Deleting f3 makes f2 the last frame while its transition is open, so the panel has to close
    // by itself.
    ASSERT_TRUE(model::deleteFrame(editor->project(), editor->ui(), "f3"));
    EXPECT_EQ(editor->ui().state().transitionFrameId, std::nullopt);
    EXPECT_TRUE(panel->tabs()->isVisible());
}

TEST_F(RightPanelTest, HeaderGridAndMoreTransitions) {
    show(threeFrames());
    editor->ui().openTransition("f1");
    bool route = false;
    // Looks through every label in the host but counts only visible ones, so a hidden leftover
    // with the same text can't pass the check.
    for (QLabel* l : host->findChildren<QLabel*>()) route |= l->isVisible() && l->text() == "Intro → Middle";
    EXPECT_TRUE(route);
    ASSERT_NE(get("Transition types"), nullptr);
    // Reads the thumbnails anew on each call because the grid grows when the list is opened: 6
    // names at first, 26 afterwards.
    auto labels = [&] {
        QStringList out;
        for (ui::TransitionThumbnail* t : transitionPanel()->thumbnails()) out << t->accessibleName();
        return out;
    };
    EXPECT_EQ(labels(), QStringList({"None", "Dissolve", "Slide", "Push", "Dip to color", "Zoom"}));
    EXPECT_TRUE(get<QAbstractButton>("Dissolve")->isChecked());
    auto* more = get<QPushButton>("More transitions");
    ASSERT_NE(more, nullptr);
    EXPECT_FALSE(more->property("expanded").toBool());
    press("More transitions");
    EXPECT_EQ(labels().size(), 26);
    EXPECT_TRUE(more->property("expanded").toBool());

    // Choosing one of the others keeps the list open.
    press("Glitch");
    EXPECT_EQ(transitionOfFrame(0).type, "glitch");
    EXPECT_EQ(labels().size(), 26);

    // Another frame starts from its own default: closed for a featured type.
    editor->ui().openTransition("f2");
    EXPECT_FALSE(transitionPanel()->moreOpen());
    // Opening a frame whose type isn't featured starts open.
    editor->ui().openTransition("f1");
    EXPECT_TRUE(transitionPanel()->moreOpen());
}

TEST_F(RightPanelTest, ChoosingTypesDirectionsAndNone) {
    // Starts from "none", so the controls can be seen to appear with the first real type and to
    // vanish again at the end.
    show(threeFrames(transitionOf("none")));
    editor->ui().openTransition("f1");
    engine::TransitionPreview& preview = editor->context().transitionPreview();
    EXPECT_EQ(get("Transition duration"), nullptr) << "no controls for none";
    EXPECT_EQ(get("Transition direction"), nullptr);

    press("Slide");
    EXPECT_EQ(transitionOfFrame(0).type, "slide");
    EXPECT_TRUE(preview.isPlaying());
    ASSERT_NE(get("Transition direction"), nullptr);
    for (const char* name : {"Toward the left", "Toward the right", "Upward", "Downward"})
        EXPECT_NE(get(name), nullptr) << name;
    EXPECT_TRUE(get<QAbstractButton>("Toward the left")->isChecked()) << "defaults to left";
    auto* duration = get<QLineEdit>("Transition duration");
    ASSERT_NE(duration, nullptr);
    // The field shows seconds, so 0.5 stands for 500 ms.
    EXPECT_EQ(duration->text(), "0.5");
    EXPECT_EQ(get("Transition color"), nullptr) << "slide uses no colour";
    auto* easing = get<ui::Select>("Transition easing");
    ASSERT_NE(easing, nullptr);
    EXPECT_EQ(easing->value(), "cubic-in-out");
    // No spring easing may be offered for a transition, whatever the index it might have in the
    // list.
    for (int i = 0; i < easing->count(); ++i) EXPECT_FALSE(easing->itemText(i).contains("Spring"));

    // Choosing Slide has already started the preview. Stopping it here means that the next check
    // proves the direction button starts it too.
    preview.stop();
    press("Upward");
    EXPECT_EQ(transitionOfFrame(0).direction, "up");
    EXPECT_TRUE(preview.isPlaying());

    press("Dip to color");
    EXPECT_EQ(get("Transition direction"), nullptr);
    auto* color = get<QLineEdit>("Transition color");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->text().toLower(), "#0f172a");
    typeInto(color, "#22c55e");
    EXPECT_EQ(transitionOfFrame(0).color, "#22c55e");

    // Going back to "none" has to stop the running preview as well as remove the controls, Replay
    // included.
    press("None");
    EXPECT_EQ(transitionOfFrame(0).type, "none");
    EXPECT_FALSE(preview.isPlaying());
    EXPECT_EQ(get("Transition duration"), nullptr);
    EXPECT_EQ(get("Transition easing"), nullptr);
    EXPECT_EQ(get("Transition direction"), nullptr);
    EXPECT_EQ(get("Replay"), nullptr);
}

TEST_F(RightPanelTest, DurationEasingAndReplay) {
    // Both frames last only 1000 ms, so a longer transition can be stored but not played in full.
    show(projectOf({{"f1", "A", 1000, {}, transitionOf("fade", 500)}, {"f2", "B", 1000, {}, {}}}));
    editor->ui().openTransition("f1");
    engine::TransitionPreview& preview = editor->context().transitionPreview();
    // Stops anything already playing, so the later checks tell whether typing a duration or
    // choosing an easing started the preview.
    preview.stop();
    // Returns the text of the visible note about shortened playback, or an empty string if there
    // is none. At 500 ms the transition fits into the 1000 ms frames, so no note is expected.
    auto note = [&] {
        for (QLabel* l : host->findChildren<QLabel*>())
            if (l->isVisible() && l->text().startsWith("Plays for ")) return l->text();
        return QString();
    };
    EXPECT_EQ(note(), "");
    // The typed 2 s is kept as 2000 ms in the project although the frames allow just 1000 ms; the
    // note alone tells about the shorter playback.
    typeInto(get<QLineEdit>("Transition duration"), "2");
    EXPECT_EQ(transitionOfFrame(0).durationMs, 2000);
    EXPECT_FALSE(preview.isPlaying()) << "the duration doesn't replay";
    EXPECT_EQ(note(), "Plays for 1.00s so it fits inside both frames.");
    // Stored durations end at 5000 ms, so typing 9 s doesn't give 9000.
    typeInto(get<QLineEdit>("Transition duration"), "9");
    EXPECT_EQ(transitionOfFrame(0).durationMs, 5000);

    auto* easing = get<ui::Select>("Transition easing");
    const int linear = easing->findData("linear");
    // Stops the test if the entry is absent. findData would then give -1, and the loop below would
    // keep pressing Up without reaching it.
    ASSERT_GE(linear, 0);
    easing->setFocus();
    // Moves towards the entry one key press at a time, so the choice arrives as keyboard input
    // from a user would.
    while (easing->currentIndex() != linear)
        QTest::keyClick(easing, easing->currentIndex() < linear ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_TRUE(transitionOfFrame(0).easing);
    EXPECT_EQ(transitionOfFrame(0).easing->name, "linear");
    EXPECT_FALSE(preview.isPlaying());
    press("Replay");
    EXPECT_TRUE(preview.isPlaying());

    // With two frames there is nothing else to apply to.
    EXPECT_EQ(get("Apply between all frames"), nullptr);

    // Leaving the panel stops its preview.
    press("Back to properties");
    EXPECT_EQ(editor->ui().state().transitionFrameId, std::nullopt);
    EXPECT_FALSE(preview.isPlaying());
}

TEST_F(RightPanelTest, DurationSliderDragIsOneUndoStep) {
    show(threeFrames());
    editor->ui().openTransition("f1");
    // The slider and the number field share this name, and the requested type tells them apart.
    auto* slider = get<ui::Slider>("Transition duration");
    ASSERT_NE(slider, nullptr);
    const int y = slider->height() / 2;
    // Drags from a quarter to three quarters of the width with a stop between, so the value
    // changes several times during one press.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() / 4, y));
    QTest::mouseMove(slider, QPoint(slider->width() / 2, y));
    QTest::mouseMove(slider, QPoint(slider->width() * 3 / 4, y));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, y));
    EXPECT_GT(*transitionOfFrame(0).durationMs, 3000);
    // A single undo must bring back the unset duration and leave nothing more to undo. If each
    // mouse move made its own step, a value from the middle of the drag would remain.
    editor->project().undo();
    EXPECT_EQ(transitionOfFrame(0).durationMs, std::nullopt);
    EXPECT_FALSE(editor->project().canUndo());
}

TEST_F(RightPanelTest, ApplyBetweenAllFramesCountsTheChangedOnes) {
    // Four frames make three transitions. Applying the first one changes f2 and f3, hence the
    // count of 2, while f4 keeps "none".
    show(projectOf({{"f1", "1", 3000, {}, transitionOf("slide", 800)},
                    {"f2", "2", 3000, {}, {}},
                    {"f3", "3", 3000, {}, {}},
                    {"f4", "4", 3000, {}, {}}}));
    editor->ui().openTransition("f1");
    press("Apply between all frames");
    for (int i = 1; i < 3; ++i) EXPECT_EQ(transitionOfFrame(i).type, "slide");
    EXPECT_EQ(transitionOfFrame(3).type, "none") << "the last frame has nothing to go to";
    ASSERT_FALSE(editor->toasts().toasts().empty());
    EXPECT_EQ(editor->toasts().toasts().back().title, "Applied to 2 more transitions");

    // Only the frames whose transition changed are counted.
    model::TransitionPatch patch;
    // Changes only the duration of f2, from 800 to 1200 ms. The next press therefore has one
    // transition to correct, and the one after that finds all equal and reports 0.
    patch.durationMs = 1200;
    model::setFrameTransition(editor->project(), "f2", patch);
    press("Apply between all frames");
    EXPECT_EQ(editor->toasts().toasts().back().title, "Applied to 1 more transition");
    EXPECT_EQ(transitionOfFrame(1).durationMs, 800);
    press("Apply between all frames");
    EXPECT_EQ(editor->toasts().toasts().back().title, "Applied to 0 more transitions");
}

TEST_F(RightPanelTest, ThumbnailsLoopWhileHoveredAndRestAfter) {
    show(threeFrames());
    editor->ui().openTransition("f1");
    auto* dip = get<ui::TransitionThumbnail>("Dip to color");
    auto* slide = get<ui::TransitionThumbnail>("Slide");
    ASSERT_TRUE(dip && slide);
    // Each type rests at its own point of the transition, 0.3 for the dip and 0.5 for the slide,
    // and has to return to that point when its loop ends.
    EXPECT_EQ(dip->progress(), 0.3);
    EXPECT_EQ(slide->progress(), 0.5);
    EXPECT_FALSE(slide->picture().isNull());
    EXPECT_EQ(slide->picture().size(), QSize(320, 200));
    EXPECT_TRUE(get<ui::TransitionThumbnail>("None")->picture().isNull()) << "none shows its icon";

    // The enter event goes straight to the thumbnail, so the result doesn't depend on where the
    // real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), slide->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(slide, &enter);
    EXPECT_TRUE(slide->isAnimating());
    EXPECT_FALSE(dip->isAnimating()) << "only the hovered one animates";
    // Gives the loop time to advance, since the progress could still be at its resting value right
    // after the event.
    QTest::qWait(120);
    EXPECT_NE(slide->progress(), 0.5);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(slide, &leave);
    EXPECT_FALSE(slide->isAnimating());
    EXPECT_EQ(slide->progress(), 0.5);

    // Focus loops it too, as the pointer does.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(dip, &focusIn);
    EXPECT_TRUE(dip->isAnimating());
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(dip, &focusOut);
    EXPECT_FALSE(dip->isAnimating());
    EXPECT_EQ(dip->progress(), 0.3);

    // This switch isn't tied to one widget or editor, so it is turned off again below; otherwise
    // the later hover checks would find no animation.
    ui::setTransitionThumbnailsReducedMotion(true);
    QApplication::sendEvent(dip, &enter);
    EXPECT_FALSE(dip->isAnimating());
    ui::setTransitionThumbnailsReducedMotion(false);
    QApplication::sendEvent(dip, &leave);

    // The desktop's own setting counts too (the previews of presets ask the same).
    ui::animation::setReducedMotionSource([] { return true; });
    QApplication::sendEvent(dip, &enter);
    EXPECT_FALSE(dip->isAnimating());
    // An empty function takes away the source that answered true. The leave and enter events that
    // follow start a fresh hover, which animates again.
    ui::animation::setReducedMotionSource({});
    QApplication::sendEvent(dip, &leave);
    QApplication::sendEvent(dip, &enter);
    EXPECT_TRUE(dip->isAnimating());
    QApplication::sendEvent(dip, &leave);
}

TEST_F(RightPanelTest, SummaryLineAndLastFrameText) {
    make();
    openProject(*editor, threeFrames(transitionOf("push", 1500)));
    // This host hides the fixture's member of the same name, and the panel isn't built at all.
    // That is why the lookups below pass their parent widget instead of using get.
    auto host = std::make_unique<QWidget>();
    auto* box = new QVBoxLayout(host.get());
    auto* first = new ui::TransitionSummary(*editor, "f1", host.get());
    auto* last = new ui::TransitionSummary(*editor, "f3", host.get());
    box->addWidget(first);
    box->addWidget(last);
    host->show();
    auto texts = [](QWidget* w) {
        QStringList out;
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->isVisible()) out << l->text();
        return out;
    };
    // The 1500 ms are shown as seconds after the type's name. Once the type is "none", the line
    // holds just that word.
    EXPECT_EQ(texts(first), QStringList({"Push · 1.5s"}));
    EXPECT_EQ(texts(last), QStringList({ui::kLastFrameTransitionText}));
    EXPECT_EQ(find<QPushButton>("Edit transition", last), nullptr);
    model::TransitionPatch none;
    none.type = "none";
    model::setFrameTransition(editor->project(), "f1", none);
    EXPECT_EQ(texts(first), QStringList({"None"}));
    // The button is there even for "none", so a frame without a transition can be given one. The
    // last frame has no such button.
    auto* edit = find<QPushButton>("Edit transition", first);
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_EQ(editor->ui().state().transitionFrameId, "f1");
}

// ---------------------------------------------------------------- the clip inspector

TEST_F(RightPanelTest, ClipInspectorShowsTheClipAndEditsIt) {
    // The editor must exist before a sound can be added, and show then keeps using this same one.
    make();
    addSound("snd", 10000);
    show(model::createProject([](model::Project& p) {
        p.audioClips.push_back(clipOf("clip", "snd", 1, 1000, 4000));
        // No sound called "gone" is ever added, so this clip stands for one whose sound has been
        // deleted.
        p.audioClips.push_back(clipOf("other", "gone", 0, 0, 1000));
    }));
    editor->ui().selectAudioClip("clip");
    ASSERT_NE(qobject_cast<ui::AudioClipInspector*>(panel->current()), nullptr);
    auto labels = [&] {
        QStringList out;
        for (QLabel* l : panel->current()->findChildren<QLabel*>())
            if (l->isVisible()) out << l->text();
        return out;
    };
    EXPECT_TRUE(labels().contains("Beat loop"));
    EXPECT_TRUE(labels().contains("Audio lane 2"));
    EXPECT_EQ(get<QLineEdit>("Start")->text(), "1");
    EXPECT_EQ(get<QLineEdit>("Length")->text(), "4");
    EXPECT_EQ(get<QLineEdit>("Volume")->text(), "100");

    // Returns a copy of the clip as it is in the current project, so each check sees the latest
    // edit. The clip must still exist, as the pointer isn't checked.
    auto clip = [&] { return *model::audioClipById(*editor->project().project(), "clip"); };
    // The rows run in order on the same clip, and each starts from what the earlier ones left.
    // Fade out comes after the length has become 3000 ms, so 9 s is cut to 1500; the last row asks
    // for 60 s and gets the sound's 10000 ms.
    struct Edit {
        QString field, typed;
        std::function<double(const model::AudioClip&)> read;
        double want;
    } edits[] = {
        {"Start", "2.5", [](const model::AudioClip& c) { return c.startMs; }, 2500},
        {"Length", "3", [](const model::AudioClip& c) { return c.durationMs; }, 3000},
        {"Volume", "40", [](const model::AudioClip& c) { return c.volume; }, 0.4},
        {"Fade in", "0.5", [](const model::AudioClip& c) { return c.fadeInMs; }, 500},
        // Fades are held to half the length.
        {"Fade out", "9", [](const model::AudioClip& c) { return c.fadeOutMs; }, 1500},
        // Lengths are held to what the sound has left.
        {"Length", "60", [](const model::AudioClip& c) { return c.durationMs; }, 10000},
    };
    for (const Edit& e : edits) {
        typeInto(get<QLineEdit>(e.field), e.typed);
        EXPECT_DOUBLE_EQ(e.read(clip()), e.want) << e.field.toStdString() << " " << e.typed.toStdString();
    }

    auto* mute = get<QPushButton>("Mute clip");
    ASSERT_NE(mute, nullptr);
    EXPECT_EQ(mute->text(), "Mute clip");
    // The button stays the same widget through the edit; its text and checked state change to show
    // that the clip is muted.
    press("Mute clip");
    EXPECT_TRUE(clip().muted);
    EXPECT_EQ(mute->text(), "Muted");
    EXPECT_TRUE(mute->isChecked());

    auto* snap = get<QCheckBox>("Snap timeline drags to beats");
    ASSERT_NE(snap, nullptr);
    EXPECT_TRUE(snap->isChecked());
    // Clicks near the left edge, over the box itself, because a check box reacts only around its
    // box and text, and its centre may lie beyond them.
    QTest::mouseClick(snap, Qt::LeftButton, {}, QPoint(8, snap->height() / 2));
    EXPECT_FALSE(editor->ui().state().snapToBeats);
    EXPECT_NE(get("Detect beats"), nullptr);
    EXPECT_TRUE(get("Detect beats")->isEnabled());

    press("Duplicate");
    ASSERT_EQ(editor->project().project()->audioClips.size(), 3u);
    // The new copy becomes the selected clip, so the Delete that follows removes the copy and
    // leaves the original in place.
    const QString copy = *editor->ui().state().selectedAudioClipId;
    EXPECT_NE(copy, "clip");
    ASSERT_NE(get("Delete"), nullptr);
    press("Delete");
    EXPECT_EQ(model::audioClipById(*editor->project().project(), copy), nullptr);
    EXPECT_EQ(editor->ui().state().selectedAudioClipId, std::nullopt);
    EXPECT_TRUE(panel->tabs()->isVisible());

    // A clip whose sound was deleted says so and can't look for beats.
    editor->ui().selectAudioClip("other");
    EXPECT_TRUE(labels().contains("The sound file was deleted. This clip is silent."));
    EXPECT_FALSE(get("Detect beats")->isEnabled());
}

TEST_F(RightPanelTest, ClipBeatsAndShortClipFades) {
    make();
    addSound("snd", 10000);
    show(model::createProject([](model::Project& p) {
        model::AudioClip c = clipOf("clip", "snd", 0, 0, 4000);
        // The beat at 6000 ms lies past the end of the 4000 ms clip, so the label counts 3 of the
        // 4 beats. The tempo of 119.6 is shown rounded to 120.
        c.beats = std::vector<double>{500, 1000, 1500, 6000};
        c.bpm = 119.6;
        p.audioClips.push_back(c);
        p.audioClips.push_back(clipOf("tiny", "snd", 1, 0, 150));
    }));
    editor->ui().selectAudioClip("clip");
    bool status = false;
    for (QLabel* l : host->findChildren<QLabel*>()) status |= l->isVisible() && l->text() == "120 BPM · 3 beats in this clip";
    EXPECT_TRUE(status);
    ASSERT_NE(get("Detect again"), nullptr);
    press("Clear beats");
    // Clearing removes the list altogether instead of leaving an empty one, and the panel offers
    // the first detection again.
    EXPECT_FALSE(model::audioClipById(*editor->project().project(), "clip")->beats.has_value());
    EXPECT_NE(get("Detect beats"), nullptr);
    EXPECT_EQ(get("Clear beats"), nullptr);

    // A 150 ms clip allows fades of at most 75 ms.
    editor->ui().selectAudioClip("tiny");
    // The typed 1 s would be 1000 ms, far over the limit, so the stored fade ends up at 75.
    typeInto(get<QLineEdit>("Fade in"), "1");
    EXPECT_EQ(model::audioClipById(*editor->project().project(), "tiny")->fadeInMs, 75);
}

// Walks through both views in both themes and saves a picture of each if a folder is set. It
// compares no pixels.
TEST_F(RightPanelTest, Screenshots) {
    // The icons load in the background, so waiting here keeps them from being absent in the
    // pictures.
    engine::loadOutlineIcons().waitForFinished();
    make();
    addSound("snd", 10000);
    auto project = threeFrames(transitionOf("slide", 500));
    project = model::createProject([&](model::Project& p) {
        p = *project;
        model::AudioClip c = clipOf("clip", "snd", 1, 1000, 4000);
        c.beats = std::vector<double>{500, 1000, 1500};
        c.bpm = 120;
        c.fadeInMs = 300;
        p.audioClips.push_back(c);
    });
    show(project);
    // Makes the host taller than usual to give the opened list of transitions more room in the
    // picture.
    host->resize(320, 1320);
    for (const char* theme : {"light", "dark"}) {
        ui::applyTheme(theme);
        editor->ui().openTransition("f1");
        // Presses the button only while the list is closed, since the list may still be open from
        // the first theme when the second one starts.
        if (!transitionPanel()->moreOpen()) press("More transitions");
        QCoreApplication::processEvents();
        saveScreenshot(host.get(), QStringLiteral("transition-picker-%1").arg(theme));
        editor->ui().selectAudioClip("clip");
        QCoreApplication::processEvents();
        saveScreenshot(host.get(), QStringLiteral("audio-clip-inspector-%1").arg(theme));
        // Drops the clip selection, so the next theme starts with no clip inspector in front of
        // the transition.
        editor->ui().selectAudioClip(std::nullopt);
    }
    SUCCEED();
}

}  // namespace
}  // namespace tovasco::test
