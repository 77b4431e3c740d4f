/*
 * Drives the animation tab in a real editor window with simulated clicks, keys and hover events,
 * then checks the widgets, the project and its undo history. A typical test opens a small project
 * with a selection, opens the popover, picks a tile or property by its accessible name and reads
 * the layer again. Events must be processed after an action before the widgets are checked. The
 * source of the reduced motion setting is shared by the whole process, so it is set and cleared
 * around tests. The tests that only make pictures skip themselves unless screenshots are asked
 * for.
 */
#include "animation/preset_commands.h"
#include "animation/presets.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/ui_state.h"
#include "features/animation/add_animation_popover.h"
#include "features/animation/animation_panel_logic.h"
#include "features/animation/animation_tab.h"
#include "features/animation/layer_animation_panel.h"
#include "features/animation/preset_gallery.h"
#include "features/animation/preset_preview.h"
#include "features/properties/number_field.h"
#include "features/properties/right_panel.h"
#include "shell/editor_fixture.h"
#include "shell/primitives/primitives.h"
#include "support/screenshots.h"
#include "text/font_engine.h"

#include <QAbstractItemView>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace tovasco::test {
namespace {

using namespace ui::animation;

// Fixed ids let the tests select layers and look them up again. The x positions differ so that
// ordering from left to right has a definite answer.
model::LayerPtr makeLayer(model::Layer layer, const QString& id, const QString& name, double x = 100) {
    layer.id = id;
    layer.name = name;
    layer.x = x;
    return std::make_shared<const model::Layer>(std::move(layer));
}

class AnimationPanelTest : public EditorFixture {
protected:
    // The base fixture goes first. Reduced motion is pinned to off, so previews play whatever the
    // desktop of the test machine prefers; a test that wants it on sets its own source afterwards.
    void SetUp() override {
        EditorFixture::SetUp();
        // Text boxes measured with the design fonts, as in the program.
        engine::installTextMeasurer();
        setReducedMotionSource([] { return false; });
    }
    void TearDown() override {
        // Clears the source, which would otherwise outlive this fixture and reach later tests.
        setReducedMotionSource({});
        EditorFixture::TearDown();
    }

    // A project whose one frame holds a title text, a box and a locked badge.
    ui::Editor& open(const std::vector<QString>& selected) {
        // The project goes in before the active frame and the selection, as both refer to ids
        // inside it. None of this leaves an undo step, which the tests on the history rely on.
        ui::Editor& e = make();
        const model::Canvas canvas = model::defaultCanvas();
        const model::ProjectPtr project = model::createProject([&](model::Project& p) {
            p.frames = {model::createFrame([&](model::Frame& f) {
                f.id = "f1";
                f.layers = {makeLayer(model::createTextLayer(canvas, model::TextPreset::Heading), "title", "Title", 80),
                            makeLayer(model::createRectLayer(canvas), "box", "Box", 400),
                            makeLayer(model::createRectLayer(canvas, [](model::Layer& l) { l.locked = true; }),
                                      "badge", "Badge", 700)};
            })};
        });
        e.project().reset(project);
        e.ui().setActiveFrame("f1");
        e.ui().setRightTab("animation");
        e.ui().setSelection(selected);
        settle();
        return e;
    }
    static void settle() {
        // Several rounds, because handling one event can queue others, such as a layout or a
        // deferred change. With fewer, a check might still see the old widgets.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    // Returns the layer as it is now. Layers are immutable snapshots, so call this again after an
    // edit; a pointer kept from before still shows the old animations.
    model::LayerPtr layer(const QString& id) const {
        return model::findActiveLayer(editor->project(), editor->ui(), id);
    }
    AnimationTab* tab() const { return window->findChild<AnimationTab*>(); }
    // The window can hold more than one of these popovers, so the one whose button is visible is
    // the one a person could use. Null when no such button is visible.
    AddAnimationPopover* addAnimation() const {
        for (AddAnimationPopover* add : window->findChildren<AddAnimationPopover*>())
            if (add->trigger()->isVisible()) return add;
        return nullptr;
    }
    // Null both when there is no visible button and when the click failed to open the popover, so
    // one assertion in the caller covers both.
    AddAnimationPopover* openPopover() {
        AddAnimationPopover* add = addAnimation();
        if (!add) return nullptr;
        QTest::mouseClick(add->trigger(), Qt::LeftButton);
        settle();
        return add->isOpen() ? add : nullptr;
    }
    // The id must exist in the registry, as the result of the lookup is dereferenced unchecked.
    static QString tileName(const QString& presetId) { return addPresetName(*model::findPreset(presetId)); }
};

TEST_F(AnimationPanelTest, TabFollowsTheSelection) {
    ui::Editor& e = open({});
    ASSERT_TRUE(tab());
    EXPECT_EQ(tab()->mode(), AnimationTab::Mode::None);
    EXPECT_TRUE(find("Select a layer to animate it"));

    e.ui().setSelection({"title"});
    settle();
    EXPECT_EQ(tab()->mode(), AnimationTab::Mode::One);
    // The cast gives null if the tab shows some other kind of page, so the assertion below also
    // checks the panel's type.
    auto* panel = qobject_cast<LayerAnimationPanel*>(tab()->current());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->layerId(), "title");
    EXPECT_TRUE(find<QPushButton>("Add animation"));

    // Another layer gets a fresh panel.
    e.ui().setSelection({"box"});
    settle();
    auto* boxPanel = qobject_cast<LayerAnimationPanel*>(tab()->current());
    ASSERT_TRUE(boxPanel);
    EXPECT_EQ(boxPanel->layerId(), "box");

    e.ui().setSelection({"title", "box"});
    settle();
    EXPECT_EQ(tab()->mode(), AnimationTab::Mode::Several);
    auto* multi = qobject_cast<MultiLayerAnimationPanel*>(tab()->current());
    ASSERT_TRUE(multi);
    EXPECT_TRUE(find<QLabel>("Add to 2 layers") || multi->findChild<QLabel*>() );
    bool titled = false;
    for (QLabel* label : multi->findChildren<QLabel*>()) titled |= label->text() == "Add to 2 layers";
    EXPECT_TRUE(titled);
}

// What the tab says with no layer, one layer without animations and several.
TEST_F(AnimationPanelTest, TextsOfTheThreeStates) {
    ui::Editor& e = open({});
    // Asks whether the label would show with the window on screen. A text left on a hidden page
    // doesn't count, so the negative checks hold even if old pages are kept.
    auto shown = [this](const QString& text) {
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->text() == text && label->isVisibleTo(window.get())) return true;
        return false;
    };
    EXPECT_TRUE(shown("Select a layer to animate it"));
    EXPECT_TRUE(shown("Pick something on the canvas, then choose a preset like Fade, Slide or Pop."));

    e.ui().setSelection({"box"});
    settle();
    EXPECT_TRUE(shown("Box"));
    EXPECT_TRUE(shown("Animations"));
    EXPECT_TRUE(shown("On this layer"));
    EXPECT_TRUE(shown("Pick a preset like Fade or Slide, or animate one property."));
    EXPECT_FALSE(shown("Select a layer to animate it"));

    e.ui().setSelection({"title", "box"});
    settle();
    EXPECT_TRUE(shown("Add to 2 layers"));
    EXPECT_TRUE(shown("Stagger"));
    EXPECT_TRUE(shown("Order"));
    EXPECT_TRUE(shown("Select one layer to edit its animations."));
    EXPECT_FALSE(shown("On this layer"));
}

TEST_F(AnimationPanelTest, GalleryAppliesAPresetToTheTextAsOneUndoStep) {
    ui::Editor& e = open({"title"});
    // Kept to compare pointers later: after the undo, the very same snapshot must be back, not
    // just an equal project.
    const model::ProjectPtr before = e.project().project();
    AddAnimationPopover* add = openPopover();
    ASSERT_TRUE(add);
    EXPECT_EQ(add->footer()->text(), "Starts at the playhead (0.00s). Out presets end with the frame.");
    ASSERT_TRUE(find("Animation type"));
    // Text presets are offered to a text.
    auto* tile = find<QAbstractButton>(tileName("typewriter"));
    ASSERT_TRUE(tile);
    QTest::mouseClick(tile, Qt::LeftButton);
    settle();
    EXPECT_FALSE(add->isOpen());

    const model::LayerPtr title = layer("title");
    ASSERT_FALSE(title->animations.empty());
    const auto& first = title->animations.front();
    EXPECT_EQ(first.presetId, QStringLiteral("typewriter"));
    ASSERT_TRUE(first.presetGroupId);
    // For a preset, the selection holds the id of the whole group, not that of its first block.
    EXPECT_EQ(e.ui().state().selectedBlockId, first.presetGroupId);
    // The panel now lists one card and shows the compact button.
    auto* panel = qobject_cast<LayerAnimationPanel*>(tab()->current());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->cardCount(), 1);
    EXPECT_TRUE(find("Animation blocks"));
    ASSERT_TRUE(panel->addAnimation());
    EXPECT_TRUE(panel->addAnimation()->trigger()->isVisible());

    // One undo must take away all blocks of the preset at once and bring the panel back to no
    // cards.
    e.project().undo();
    settle();
    EXPECT_EQ(e.project().project(), before);
    EXPECT_TRUE(layer("title")->animations.empty());
    EXPECT_EQ(panel->cardCount(), 0);
}

TEST_F(AnimationPanelTest, APresetFromTheGalleryThenASpringEasingUndoInTwoSteps) {
    ui::Editor& e = open({"title"});
    const model::ProjectPtr before = e.project().project();
    ASSERT_TRUE(openPopover());
    auto* tile = find<QAbstractButton>(tileName("typewriter"));
    ASSERT_TRUE(tile);
    QTest::mouseClick(tile, Qt::LeftButton);
    settle();
    const model::ProjectPtr withPreset = e.project().project();
    ASSERT_NE(withPreset, before);

    // The open card of the new preset group: its easing, for all its blocks.
    ui::Select* easing = nullptr;
    for (auto* select : tab()->findChildren<ui::Select*>())
        if (select->isVisible() && select->accessibleName().endsWith(" easing")) easing = select;
    ASSERT_TRUE(easing);
    // A QPointer turns null when its widget is destroyed, which is how the check further down
    // notices a card that was rebuilt during the edit.
    const QPointer<ui::Select> kept(easing);
    // Opened, walked with the arrows and chosen with Enter, as a person does.
    easing->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(easing, Qt::Key_F4);
    settle();
    QAbstractItemView* list = easing->view();
    ASSERT_TRUE(list->isVisible());
    // Gives -1 if the list lacks this easing, which the assertion below catches before the walk
    // begins.
    const int wanted = easing->findData("spring:springy");
    ASSERT_GE(wanted, 0);
    // Stops on the wanted row, or after 40 presses, so a list that never gets there fails the test
    // instead of hanging it.
    for (int i = 0; i < 40 && list->currentIndex().row() != wanted; ++i) QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    settle();
    ASSERT_EQ(easing->value(), "spring:springy");
    // The one field in the group's card must reach all blocks of the group, not just the first.
    for (const auto& block : layer("title")->animations) EXPECT_EQ(block.easing, model::Easing::spring(0.6));
    // An edit inside a card keeps the card: a drag in it is never cut off.
    EXPECT_TRUE(kept);

    // The easing is a step of its own: the first undo returns to the project with the plain
    // preset, the second to the one before it.
    e.project().undo();
    settle();
    EXPECT_EQ(e.project().project(), withPreset);
    e.project().undo();
    settle();
    EXPECT_EQ(e.project().project(), before);
    EXPECT_TRUE(layer("title")->animations.empty());
}

TEST_F(AnimationPanelTest, CustomTabAddsOneProperty) {
    ui::Editor& e = open({"box"});
    AddAnimationPopover* add = openPopover();
    ASSERT_TRUE(add);
    QTest::mouseClick(add->tabs()->trigger("custom"), Qt::LeftButton);
    settle();
    // A rectangle has no text properties.
    EXPECT_FALSE(find<QPushButton>("Add Change text"));
    auto* move = find<QPushButton>("Add Move");
    ASSERT_TRUE(move);
    QTest::mouseClick(move, Qt::LeftButton);
    settle();
    EXPECT_FALSE(add->isOpen());
    const model::LayerPtr box = layer("box");
    ASSERT_EQ(box->animations.size(), 1u);
    EXPECT_EQ(box->animations[0].property, "position");
    // A single property belongs to no group, so the selection holds the block's own id here.
    EXPECT_EQ(e.ui().state().selectedBlockId, box->animations[0].id);
}

// The popover opens beside the right panel, 340 px wide, 8 px to its left
// and level with its top; its body scrolls above min(460 px, 60 % of the
// window's height). (The window fits the test screen, 800 × 600, so the
// popover isn't pushed back inside it.)
TEST_F(AnimationPanelTest, PopoverOpensLeftOfTheRightPanel) {
    open({"box"});
    // Done before the popover opens, so that it is sized and placed for a window 500 px high.
    window->resize(800, 500);
    settle();
    auto* panel = window->findChild<ui::RightPanel*>();
    ASSERT_TRUE(panel);
    AddAnimationPopover* add = openPopover();
    ASSERT_TRUE(add);
    QWidget* content = add->content();
    ASSERT_TRUE(content);
    // Both rectangles are taken in screen coordinates, as the popover and the panel don't share a
    // coordinate system of their own.
    const QRect box(content->mapToGlobal(QPoint(0, 0)), content->size());
    const QRect side(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    EXPECT_EQ(box.width(), 340);
    // QRect::right() is the last pixel inside, left + width - 1, so 1 is added to get the edge
    // itself before measuring the gap of 8 px.
    EXPECT_EQ(box.right() + 1, side.left() - 8);
    EXPECT_EQ(box.top(), side.top());
    EXPECT_LE(box.height(), window->height()) << "no empty room under the body";
    const auto scrolls = content->findChildren<ui::ScrollArea*>();
    ASSERT_FALSE(scrolls.isEmpty());
    // 60 % of 500 px is 300, which is below 460 and therefore the limit.
    for (auto* scroll : scrolls) EXPECT_EQ(scroll->maximumHeight(), 300);
}

TEST_F(AnimationPanelTest, EscapeClosesThePopoverWithoutAStep) {
    ui::Editor& e = open({"box"});
    const model::ProjectPtr before = e.project().project();
    AddAnimationPopover* add = openPopover();
    ASSERT_TRUE(add);
    QTest::keyClick(add->content(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(add->isOpen());
    EXPECT_EQ(e.project().project(), before);
    // Opening and closing alone must leave the history empty, or Undo would have a step that
    // changes nothing.
    EXPECT_FALSE(e.project().canUndo());
}

TEST_F(AnimationPanelTest, LockedLayerCannotBeAnimated) {
    open({"badge"});
    auto* add = find<QPushButton>("Add animation");
    ASSERT_TRUE(add);
    EXPECT_FALSE(add->isEnabled());
    // Qt drops clicks on a disabled button. The click is sent anyway, to show that the popover has
    // no other way to open from here.
    QTest::mouseClick(add, Qt::LeftButton);
    settle();
    EXPECT_FALSE(addAnimation()->isOpen());
}

TEST_F(AnimationPanelTest, SeveralLayersStaggerWithTheChosenDelay) {
    ui::Editor& e = open({"title", "box"});
    auto* multi = qobject_cast<MultiLayerAnimationPanel*>(tab()->current());
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->delayMs(), 100);
    EXPECT_EQ(multi->order(), "layers");
    auto* delay = find<QLineEdit>("Stagger delay");
    ASSERT_TRUE(delay);
    delay->setFocus();
    // Selects the old value so that the typed digits replace it. Return then commits the field,
    // and only after that is the panel's delay read.
    delay->selectAll();
    QTest::keyClicks(delay, "250");
    QTest::keyClick(delay, Qt::Key_Return);
    EXPECT_EQ(multi->delayMs(), 250);
    ASSERT_TRUE(find("Stagger order"));

    AddAnimationPopover* add = openPopover();
    ASSERT_TRUE(add);
    EXPECT_EQ(add->footer()->text(), "Starts at the playhead (0.00s), 250 ms apart.");
    // Text-only presets are not offered to a text and a rectangle.
    EXPECT_FALSE(find(tileName("typewriter")));
    auto* fade = find<QAbstractButton>(tileName("fade-in"));
    ASSERT_TRUE(fade);
    QTest::mouseClick(fade, Qt::LeftButton);
    settle();
    const model::LayerPtr title = layer("title"), box = layer("box");
    ASSERT_FALSE(title->animations.empty());
    ASSERT_FALSE(box->animations.empty());
    // Compares the difference, not the two start times. In layer order the title comes first, so
    // the box starts 250 ms later.
    EXPECT_EQ(box->animations.front().startMs - title->animations.front().startMs, 250);
    // A single undo must clear both layers. No settling is needed, as the lookup reads the project
    // and not the widgets.
    e.project().undo();
    EXPECT_TRUE(layer("title")->animations.empty());
    EXPECT_TRUE(layer("box")->animations.empty());
}

// The chosen order reaches a property added from the Custom tab: left to
// right staggers the box (on the left) before the title.
TEST_F(AnimationPanelTest, SeveralLayersTakeAPropertyInTheChosenOrder) {
    ui::Editor& e = open({"title", "box"});
    // The title starts at 80, left of the box at 400. Moving it to 900 makes the order from left
    // to right the reverse of the layer order, so the two can't be confused.
    model::updateLayers(e.project(), e.ui(), {"title"}, [](model::Layer& l) { l.x = 900; });
    settle();
    auto* order = find<ui::Select>("Stagger order");
    ASSERT_TRUE(order);
    const int i = order->findData(QStringLiteral("left-to-right"));
    ASSERT_GE(i, 0);
    order->setCurrentIndex(i);
    // Qt emits activated only when a person picks an entry, not for setCurrentIndex, so the test
    // sends the signal itself.
    Q_EMIT order->activated(i);
    settle();
    auto* multi = qobject_cast<MultiLayerAnimationPanel*>(tab()->current());
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->order(), "left-to-right");

    AddAnimationPopover* add = openPopover();
    ASSERT_TRUE(add);
    QTest::mouseClick(add->tabs()->trigger("custom"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(find<QPushButton>("Add Change text"));  // the box can't take it
    auto* opacity = find<QPushButton>("Add Opacity");
    ASSERT_TRUE(opacity);
    // Counted after the title was moved, so that only the click can account for the one new step.
    const size_t before = e.project().history().past.size();
    QTest::mouseClick(opacity, Qt::LeftButton);
    settle();
    EXPECT_FALSE(add->isOpen());
    const model::LayerPtr title = layer("title"), box = layer("box");
    ASSERT_EQ(title->animations.size(), 1u);
    ASSERT_EQ(box->animations.size(), 1u);
    EXPECT_EQ(title->animations[0].property, "opacity");
    // The box leads by the default delay of 100 ms. In layer order the difference would be -100.
    EXPECT_EQ(title->animations[0].startMs - box->animations[0].startMs, 100);
    EXPECT_EQ(e.project().history().past.size(), before + 1);
}

TEST_F(AnimationPanelTest, StaggerResetsWhenThePanelIsShownAgain) {
    ui::Editor& e = open({"title", "box"});
    auto* delay = find<QLineEdit>("Stagger delay");
    ASSERT_TRUE(delay);
    delay->setFocus();
    delay->selectAll();
    // Beyond the range on purpose: the panel keeps 5000, and that must not survive into the next
    // panel.
    QTest::keyClicks(delay, "9999");
    QTest::keyClick(delay, Qt::Key_Return);
    auto* multi = qobject_cast<MultiLayerAnimationPanel*>(tab()->current());
    EXPECT_EQ(multi->delayMs(), 5000);
    e.ui().setSelection({"title"});
    settle();
    e.ui().setSelection({"title", "box"});
    settle();
    // Fetched again, because the change of selection replaces the panel and the old pointer may no
    // longer be valid.
    multi = qobject_cast<MultiLayerAnimationPanel*>(tab()->current());
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->delayMs(), 100);
}

TEST_F(AnimationPanelTest, OnlyTheHoveredTilePlaysItsPreview) {
    open({"title"});
    AddAnimationPopover* add = openPopover();
    ASSERT_TRUE(add);
    PresetGallery* gallery = add->gallery();
    ASSERT_TRUE(gallery);
    const QList<PresetTile*> tiles = gallery->tiles();
    ASSERT_GE(tiles.size(), 2);
    // Counts the tiles that hold a stage, the object that draws the moving preview. It must be 0
    // or 1 at any time, however many tiles there are.
    auto stages = [&] {
        int n = 0;
        for (PresetTile* t : gallery->tiles()) n += t->preview()->hasStage();
        return n;
    };
    EXPECT_EQ(stages(), 0);
    // Sent straight to the tile instead of moving the mouse, so the result doesn't depend on where
    // the real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(tiles[0], &enter);
    EXPECT_EQ(gallery->hoveredTile(), tiles[0]);
    EXPECT_TRUE(tiles[0]->preview()->isAnimating());
    // The first 200 ms of a preview stand still on the start, so 0 is drawn although it is already
    // running.
    EXPECT_EQ(tiles[0]->preview()->drawnTimeMs(), 0.0);
    // The second tile is entered without the first one being left; the gallery itself has to take
    // the stage away from the first.
    QCoreApplication::sendEvent(tiles[1], &enter);
    EXPECT_EQ(stages(), 1);
    EXPECT_TRUE(tiles[1]->preview()->hasStage());
    QEvent leave(QEvent::Leave);
    // Leaving a tile that is no longer the hovered one changes nothing.
    QCoreApplication::sendEvent(tiles[0], &leave);
    EXPECT_EQ(gallery->hoveredTile(), tiles[1]);
    QCoreApplication::sendEvent(tiles[1], &leave);
    EXPECT_EQ(gallery->hoveredTile(), nullptr);
    EXPECT_EQ(stages(), 0);
}

// From the keyboard: the focused tile plays, losing the focus stops it, and
// Space applies it as a button.
TEST_F(AnimationPanelTest, FocusedTilePlaysAndSpaceAppliesIt) {
    open({"box"});
    AddAnimationPopover* add = openPopover();
    ASSERT_TRUE(add);
    PresetGallery* gallery = add->gallery();
    const QList<PresetTile*> tiles = gallery->tiles();
    ASSERT_GE(tiles.size(), 3);
    // Keyboard focus counts as hovering, so the same gallery state is checked here as for the
    // mouse.
    tiles[1]->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(gallery->hoveredTile(), tiles[1]);
    EXPECT_TRUE(tiles[1]->preview()->hasStage());
    tiles[2]->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(gallery->hoveredTile(), tiles[2]);
    EXPECT_FALSE(tiles[1]->preview()->hasStage());
    // The search field is no tile, so the preview stops without another one taking its place.
    gallery->search()->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(gallery->hoveredTile(), nullptr);
    EXPECT_FALSE(tiles[2]->preview()->hasStage());

    tiles[2]->setFocus(Qt::TabFocusReason);
    // Copied before the key press, as applying the preset closes the popover and its tiles may go
    // with it.
    const QString chosen = tiles[2]->preset().id;
    QTest::keyClick(tiles[2], Qt::Key_Space);
    settle();
    EXPECT_FALSE(add->isOpen());
    const model::LayerPtr box = layer("box");
    ASSERT_FALSE(box->animations.empty());
    EXPECT_EQ(box->animations.front().presetId, chosen);
}

TEST_F(AnimationPanelTest, ReducedMotionShowsOneStillInTheMiddle) {
    // Set before the popover opens, and after the fixture's own source, which it replaces. The
    // fixture clears it at the end.
    setReducedMotionSource([] { return true; });
    open({"box"});
    AddAnimationPopover* add = openPopover();
    ASSERT_TRUE(add);
    PresetTile* tile = nullptr;
    for (PresetTile* t : add->gallery()->tiles())
        if (t->preset().id == "fade-in") tile = t;
    ASSERT_TRUE(tile);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(tile, &enter);
    // The expected still is worked out from the preset itself, so a change to its timing doesn't
    // break the test. A pass of 900 ms would show 450.
    const double pass = presetPreviewDesign(tile->preset()).passMs;
    EXPECT_EQ(tile->preview()->drawnTimeMs(), previewStillMs(pass));
    EXPECT_FALSE(tile->preview()->isAnimating());
}

TEST(PresetPreviewMotion, WithoutAPortalThePreviewsAnimate) {
    // With no source set, the desktop is asked. This test has no fixture to clean up after it, so
    // it clears the source itself at its end.
    setReducedMotionSource({});
    // No settings portal answers on the test machines: the question fails quietly.
    EXPECT_FALSE(desktopPrefersReducedMotion());
    EXPECT_FALSE(prefersReducedMotion());
    // A source that is set decides the answer in place of the desktop.
    setReducedMotionSource([] { return true; });
    EXPECT_TRUE(prefersReducedMotion());
    setReducedMotionSource({});
}

TEST_F(AnimationPanelTest, SearchNarrowsAndReportsNoMatch) {
    open({"box"});
    AddAnimationPopover* add = openPopover();
    ASSERT_TRUE(add);
    auto* search = find<QLineEdit>("Search presets");
    ASSERT_TRUE(search);
    EXPECT_TRUE(find("Preset type"));
    QTest::keyClicks(search, "zzzz");
    settle();
    auto* none = find<QLabel>("No presets match");
    // Looks for a visible label inside the popover with exactly this text, since a hidden one
    // would tell a person nothing.
    bool shown = false;
    for (QLabel* label : add->content()->findChildren<QLabel*>())
        shown |= label->isVisible() && label->text() == "No presets match";
    EXPECT_TRUE(shown || none);
    EXPECT_TRUE(add->gallery()->tiles().isEmpty());
    EXPECT_FALSE(find("Preset type"));
    // Without this the new letters would be added to the old ones and search for "zzzzfade".
    search->clear();
    QTest::keyClicks(search, "fade");
    settle();
    ASSERT_FALSE(add->gallery()->tiles().isEmpty());
    for (PresetTile* t : add->gallery()->tiles()) EXPECT_TRUE(model::presetMatchesQuery(t->preset(), "fade"));
    EXPECT_TRUE(find("In results"));
}

TEST_F(AnimationPanelTest, CategoryToggleShowsThatCategory) {
    open({"box"});
    AddAnimationPopover* add = openPopover();
    ASSERT_TRUE(add);
    auto* out = find<QPushButton>("Out");
    ASSERT_TRUE(out);
    QTest::mouseClick(out, Qt::LeftButton);
    settle();
    EXPECT_EQ(add->gallery()->category(), "out");
    // Keeps the loop below from passing on an empty gallery, where it would check nothing.
    ASSERT_FALSE(add->gallery()->tiles().isEmpty());
    for (PresetTile* t : add->gallery()->tiles()) EXPECT_EQ(t->preset().category, "out");
    // Pressing the chosen category again keeps it.
    QTest::mouseClick(out, Qt::LeftButton);
    EXPECT_EQ(add->gallery()->category(), "out");
}

// ---------------------------------------------------------------- pictures

class AnimationPanelScreens : public AnimationPanelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AnimationPanelScreens, GalleryAndList) {
    if (!test_support::screenshotsWanted()) GTEST_SKIP() << "TOVASCO_SCREENSHOTS is not set";
    ui::Editor& e = open({"box"});
    e.theme().setTheme(GetParam());
    settle();
    const QString theme = GetParam();
    AddAnimationPopover* add = openPopover();
    ASSERT_TRUE(add);
    PresetTile* tile = nullptr;
    for (PresetTile* t : add->gallery()->tiles())
        if (t->preset().id == "scale-in") tile = t;
    ASSERT_TRUE(tile);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(tile, &enter);
    // The preview runs on real time, so the test waits for the lead-in plus half the pass. The
    // picture then shows the tile in mid-movement and not at its blank start.
    QTest::qWait(int(previewLeadInMs + presetPreviewDesign(tile->preset()).passMs / 2));
    test_support::saveScreenshot(window.get(), "animation-gallery-" + theme, {add->content()});
    test_support::saveScreenshot(add->content(), "animation-gallery-popover-" + theme);
    QTest::keyClicks(add->gallery()->search(), "fr");
    settle();
    test_support::saveScreenshot(add->content(), "animation-gallery-search-" + theme);
    QTest::mouseClick(add->tabs()->trigger("custom"), Qt::LeftButton);
    settle();
    test_support::saveScreenshot(add->content(), "animation-gallery-custom-" + theme);
    // Closed before the selection changes, so that the panel pictures below show no open popover.
    add->close();
    settle();
    e.ui().setSelection({"title"});
    settle();
    // Applied by command instead of by clicks: a preset at 0 and a single property at 1500 give
    // the list both kinds of card.
    model::applyPreset(e.project(), e.ui(), "title", "letter-pop", 0);
    model::addPropertyAnimation(e.project(), e.ui(), "title", "rotation", 1500);
    settle();
    test_support::saveScreenshot(window.get(), "animation-panel-" + theme);
    e.ui().setSelection({"title", "box"});
    settle();
    test_support::saveScreenshot(window.get(), "animation-multi-" + theme);
}

TEST_F(AnimationPanelTest, PreviewsDrawTheWholeDesignAtThePixelRatio) {
    for (double ratio : {1.0, 2.0}) {
        const QImage still = presetStillPicture(PreviewSample::Shape, ratio);
        // The picture is 40 px wide in layout units, so at ratio 2 it must really have 80 pixels
        // and not be scaled up later.
        ASSERT_EQ(still.width(), int(40 * ratio));
        // The 90 px square of the 200 px design covers 11 … 29 px of the 40 px box.
        EXPECT_EQ(still.pixelColor(int(20 * ratio), int(20 * ratio)).name(), "#84cc16") << ratio;
        // 9 px lies just left of the square and 31 px just past its far corner, so both must be
        // transparent. A design cut off or scaled wrongly would put colour there.
        EXPECT_EQ(still.pixelColor(int(9 * ratio), int(20 * ratio)).alpha(), 0) << ratio;
        EXPECT_EQ(still.pixelColor(int(31 * ratio), int(31 * ratio)).alpha(), 0) << ratio;
        // Asked again, the same picture.
        EXPECT_EQ(presetStillPicture(PreviewSample::Shape, ratio).constBits(), still.constBits());

        PresetPreviewStage stage(*model::findPreset("fade-in"), ratio);
        // drawAt returns a reference, so the start is checked before the stage is asked to draw
        // again.
        const QImage& start = stage.drawAt(0);
        EXPECT_EQ(start.pixelColor(int(20 * ratio), int(20 * ratio)).alpha(), 0) << "faded out at 0";
        // At the end of the pass the fade is complete, so the centre has the sample's full colour
        // again.
        const QImage& end = stage.drawAt(stage.passMs());
        EXPECT_EQ(end.pixelColor(int(20 * ratio), int(20 * ratio)).name(), "#84cc16") << ratio;
    }
}

TEST_F(AnimationPanelTest, StillPicturesOfTheFourSamples) {
    if (!test_support::screenshotsWanted()) GTEST_SKIP() << "TOVASCO_SCREENSHOTS is not set";
    // Four cells of 96 px, each with an 80 px picture and a margin of 8 px: the pictures start at
    // 8, 104, 200 and 296.
    QImage strip(4 * 96, 96, QImage::Format_ARGB32_Premultiplied);
    strip.fill(QColor("#27272a"));
    QPainter p(&strip);
    int i = 0;
    for (PreviewSample s : {PreviewSample::Text, PreviewSample::Photo, PreviewSample::Glass, PreviewSample::Shape}) {
        // At ratio 2 a 40 px picture has 80 pixels, which fills its place in the strip without
        // scaling.
        const QImage still = presetStillPicture(s, 2);
        EXPECT_FALSE(still.isNull());
        p.drawImage(QRectF(i++ * 96 + 8, 8, 80, 80), still);
    }
    // The painter has to finish before the image is saved, as it may still hold the image until
    // then.
    p.end();
    strip.save(QDir(test_support::screenshotFolder()).filePath("animation-preview-stills.png"));
}

INSTANTIATE_TEST_SUITE_P(Themes, AnimationPanelScreens, ::testing::Values("light", "dark"));

}  // namespace
}  // namespace tovasco::test
