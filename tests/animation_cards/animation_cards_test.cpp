// The animation cards in a whole editor: made for a layer's lane items,
// driven by accessible name as a person would, checked on the document.

#include "animation/preset_commands.h"
#include "animation/properties.h"
#include "document/factories.h"
#include "document/layer_tree.h"
#include "features/animation/animation_cards.h"
#include "features/animation/block_card.h"
#include "features/animation/curve_editor.h"
#include "features/animation/easing_picker.h"
#include "features/animation/group_card.h"
#include "features/animation/morph_picker.h"
#include "features/animation/property_icon.h"
#include "features/animation/spring_editor.h"
#include "features/animation/value_editors.h"
#include "features/properties/number_field.h"
#include "features/timeline/timeline_logic.h"
#include "shell/editor_fixture.h"
#include "shell/primitives/button.h"
#include "shell/primitives/select.h"
#include "shell/primitives/slider.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/tooltip.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace tovasco;
using namespace tovasco::ui::animation;
using model::AnimationBlock;
using model::Layer;

namespace {

// Finds the first descendant of that type and name that would be seen if root were shown. Widgets
// in a closed card are passed over, which lets several cards carry the same field names as long as
// one is open. Returns null without recording a failure, so tests use it directly to check that
// something is absent.
template <typename T = QWidget>
T* findNamed(QWidget* root, const QString& name) {
    for (T* w : root->findChildren<T*>())
        if (w->accessibleName() == name && w->isVisibleTo(root)) return w;
    return nullptr;
}

// Moves the mouse to `at` (in the widget's own coordinates) with the left button held.
void moveHeld(QWidget* widget, const QPoint& at) {
    // In a drag Qt reports a move with no changed button and the left one in the held set, and
    // that is how this event is filled in. The global position is derived from the same point so
    // that both agree.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// Hosts the cards in a scroll area of its own while they edit the fixture editor's document. A
// test adds a layer and blocks through the model, calls showCards, drives fields with click,
// choose and type, then reads the result back with layer or blockOf. Each of these input helpers
// ends in settle, so the checks see the widgets after queued work has run.
class AnimationCards : public tovasco::test::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        make();
        host = std::make_unique<QScrollArea>();
        host->setWidgetResizable(true);
        host->resize(320, 1100);
        list = new QWidget;
        listBox = new QVBoxLayout(list);
        listBox->setContentsMargins(8, 8, 8, 8);
        listBox->setSpacing(8);
        // The stretch stays the last item, and showCards inserts before it, so cards are packed at
        // the top instead of being spread over the height.
        listBox->addStretch(1);
        // The scroll area takes ownership of list here, so resetting host also deletes list, its
        // layout and the cards in it.
        host->setWidget(list);
        host->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The cards were built on a reference to the editor, so they are destroyed before the base
        // fixture tears down.
        host.reset();
        settle();
        EditorFixture::TearDown();
    }
    model::ProjectStore& store() { return editor->project(); }
    model::EditorUiStore& ui() { return editor->ui(); }
    // processEvents does not deliver deferred deletions, so they are sent separately. Otherwise a
    // widget dropped with deleteLater would still be found by name, and checks that a field is
    // gone would fail.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Adds the layer through the model's own command and selects it. The returned id is what the
    // other helpers take, since they look the layer up anew after each edit.
    QString addLayer(Layer l) {
        auto added = model::addLayer(store(), ui(), std::move(l));
        model::selectLayers(ui(), {added->id});
        return added->id;
    }
    QString addRect() {
        // Sides of 200 and 100 give a plain 2:1 ratio, which the proportional resize test relies
        // on.
        return addLayer(model::createRectLayer(store().project()->canvas, [](Layer& l) {
            l.width = 200;
            l.height = 100;
        }));
    }
    QString addText(const QString& text = "Make it move") {
        return addLayer(model::createTextLayer(store().project()->canvas, model::TextPreset::Body,
                                               [&](Layer& l) { l.text = text; }));
    }
    // A block of the property on the layer, given its own changes; returns its id.
    QString addBlock(const QString& layerId, const QString& property,
                     const std::function<void(AnimationBlock&)>& adjust = {}) {
        const model::LayerPtr layer = model::findActiveLayer(store(), ui(), layerId);
        // The looked-up property is dereferenced at once, so the name must be one the registry
        // knows. The layer is passed along so that the default block can be made for it.
        AnimationBlock b = model::findAnimatableProperty(property)->defaultBlock(*layer, 0);
        // The common length is set before adjust runs, so a test can still choose its own.
        b.durationMs = 1200;
        // The default argument is an empty function, and calling that would throw.
        if (adjust) adjust(b);
        model::updateLayers(store(), ui(), {layerId}, [&](Layer& l) { l.animations.push_back(b); });
        return b.id;
    }
    // The returned reference lives as long as held keeps the layer, which is until the next call
    // replaces it. blockOf calls this too, so do not keep the reference across other helpers.
    // After an edit, call it again to read the new state.
    const Layer& layer(const QString& id) {
        held = model::findActiveLayer(store(), ui(), id);
        return *held;
    }
    // Returns a copy, so a block taken before an edit can be compared with the one stored
    // afterwards. An unknown id records a failure and yields a default block, and the test carries
    // on from there.
    AnimationBlock blockOf(const QString& layerId, const QString& blockId) {
        for (const AnimationBlock& b : layer(layerId).animations)
            if (b.id == blockId) return b;
        ADD_FAILURE() << "no block " << blockId.toStdString();
        return {};
    }
    // The cards of the layer's lane items, the item `open` opened.
    void showCards(const QString& layerId, const QString& open = {}) {
        // The selection is set before the cards are built, so the card created open and the
        // editor's selected block agree from the start. The id may be that of a block or of a
        // preset group, as lane items can be either.
        if (!open.isEmpty()) ui().setSelectedBlockId(open);
        const model::FramePtr frame = model::getActiveFrame(store(), ui());
        // Adds cards for the layer's whole set of lane items and leaves earlier ones in place. A
        // test that calls this a second time deletes the old cards first.
        for (const ui::AnimationLaneItem& item : ui::animationLaneItems(layer(layerId), frame->durationMs).items) {
            QWidget* card = makeAnimationCard(*editor, layerId, item, item.id == open, list);
            listBox->insertWidget(listBox->count() - 1, card);
        }
        settle();
    }
    // Like findNamed on the list, but a null result is recorded as a failure. The test is not
    // stopped by that, so a caller that needs the widget still asserts on the pointer.
    template <typename T = QWidget>
    T* named(const QString& name) {
        T* w = findNamed<T>(list, name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // The enabled check matters because a disabled button swallows the click, and the test would
    // then fail later on an unchanged document. An ASSERT in a helper leaves just the helper, not
    // the test that called it.
    void click(const QString& name) {
        auto* b = named<QAbstractButton>(name);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled()) << name.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    // Picks by the item's stored data, not by the text shown. setCurrentIndex does not emit
    // activated, the signal Qt keeps for a choice made by the user, so it is emitted by hand.
    void choose(const QString& selectName, const QString& value) {
        auto* select = named<ui::Select>(selectName);
        ASSERT_NE(select, nullptr);
        const int i = select->findData(value);
        ASSERT_GE(i, 0) << value.toStdString();
        select->setCurrentIndex(i);
        Q_EMIT select->activated(i);
        settle();
    }
    // Replaces the whole content, as Ctrl+A selects the old text before the new is typed. The
    // final key commits the value, and Return is the default.
    void type(const QString& name, const QString& text, Qt::Key key = Qt::Key_Return) {
        auto* input = named<QLineEdit>(name);
        ASSERT_NE(input, nullptr);
        input->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input, text);
        QTest::keyClick(input, key);
        settle();
    }
    // Tests take this count after their setup and compare it with the count after the edit, so the
    // steps made by adding layers and blocks do not matter.
    size_t undoSteps() { return store().history().past.size(); }

    std::unique_ptr<QScrollArea> host;
    QWidget* list = nullptr;
    QVBoxLayout* listBox = nullptr;
    model::LayerPtr held;
};

}  // namespace

// ---------------------------------------------------------------- the card shell

TEST_F(AnimationCards, HeaderOpensAndClosesAndShowsTheSpan) {
    const QString id = addRect();
    const QString block = addBlock(id, "opacity", [](AnimationBlock& b) { b.startMs = 0; });
    showCards(id);
    auto* card = named<AnimationCard>("Opacity animation");
    ASSERT_NE(card, nullptr);
    // The header shows start and end in seconds with two decimals: 0 ms and 0 + 1200 ms.
    EXPECT_EQ(card->header()->spanText(), "0.00–1.20s");
    EXPECT_FALSE(card->body()->isVisible());
    QTest::mouseClick(card->header(), Qt::LeftButton);
    settle();
    // Open and closed are not private to the card: opening it selects its block in the editor's UI
    // state, and closing it clears that selection again.
    EXPECT_EQ(ui().state().selectedBlockId, block);
    EXPECT_TRUE(card->body()->isVisible());
    EXPECT_EQ(card->header()->property("expanded").toBool(), true);
    QTest::mouseClick(card->header(), Qt::LeftButton);
    settle();
    EXPECT_EQ(ui().state().selectedBlockId, std::nullopt);
    EXPECT_FALSE(card->body()->isVisible());
}

// Selecting a block elsewhere (the timeline) opens its card and brings it
// into view.
TEST_F(AnimationCards, ASelectedCardScrollsIntoView) {
    // The area is made too short for eight cards, so the last one starts out of view.
    host->resize(320, 300);
    const QString id = addRect();
    QString last;
    for (int i = 0; i < 8; ++i) last = addBlock(id, "opacity", [i](AnimationBlock& b) { b.startMs = i * 100; });
    showCards(id);
    // Starting from the top makes a scroll value above 0 proof that the selection moved the view.
    host->verticalScrollBar()->setValue(0);
    settle();
    ui().setSelectedBlockId(last);
    settle();
    // All eight cards have the same accessible name, so the right one is told apart by being open.
    AnimationCard* card = nullptr;
    for (auto* c : list->findChildren<BlockCard*>())
        if (c->isOpen()) card = c;
    ASSERT_NE(card, nullptr);
    // The card's rectangle in viewport coordinates. A top of at least 0 means its header is not
    // cut off by the upper edge, even if the body runs past the lower one.
    const QRect inView(card->mapTo(host->viewport(), QPoint(0, 0)), card->size());
    EXPECT_GT(host->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(host->viewport()->rect().intersects(inView));
    EXPECT_GE(inView.top(), 0);
}

// A block's header shows its property's icon; a preset group's shows a dot.
TEST_F(AnimationCards, BlockHeadersShowThePropertyIcon) {
    const QString id = addRect();
    addBlock(id, "rotation", [](AnimationBlock& b) { b.startMs = 2000; });
    model::applyPreset(store(), ui(), id, "fade-in", 0);
    showCards(id);
    auto* block = named<AnimationCard>("Rotate animation");
    ASSERT_NE(block, nullptr);
    const auto icons = block->header()->findChildren<PropertyIcon*>();
    // Exactly one icon is expected, so an icon drawn twice would fail as well as none.
    ASSERT_EQ(icons.size(), 1);
    EXPECT_EQ(icons.front()->property(), "rotation");
    EXPECT_TRUE(icons.front()->isVisibleTo(block));
    auto* group = list->findChild<PresetGroupCard*>();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->header()->findChildren<PropertyIcon*>().isEmpty());
}

// The copy is appended after the original and becomes the selected block. The cards are not built
// again in between, so the delete button found afterwards is still the original's, and the block
// left at the end must be the copy.
TEST_F(AnimationCards, DuplicateSelectsTheCopyAndDeleteRemoves) {
    const QString id = addRect();
    const QString block = addBlock(id, "opacity");
    showCards(id, block);
    auto* duplicate = named<ui::Button>("Duplicate opacity animation");
    ASSERT_NE(duplicate, nullptr);
    ASSERT_NE(duplicate->findChild<ui::Tooltip*>(), nullptr);
    EXPECT_EQ(duplicate->findChild<ui::Tooltip*>()->text(), "Duplicate (placed after)");
    auto* remove = named<ui::Button>("Delete opacity animation");
    ASSERT_NE(remove, nullptr);
    ASSERT_NE(remove->findChild<ui::Tooltip*>(), nullptr);
    EXPECT_EQ(remove->findChild<ui::Tooltip*>()->text(), "Delete animation");
    click("Duplicate opacity animation");
    ASSERT_EQ(layer(id).animations.size(), 2u);
    EXPECT_EQ(ui().state().selectedBlockId, layer(id).animations[1].id);
    click("Delete opacity animation");
    ASSERT_EQ(layer(id).animations.size(), 1u);
    EXPECT_NE(layer(id).animations[0].id, block);
}

// Fields take seconds and the document keeps milliseconds. 1.2345 is first rounded to the two
// decimals shown, 1.23, and stored as 1230. The header then ends at 400 + 1230 = 1630 ms, shown as
// 1.63.
TEST_F(AnimationCards, TimingFieldsWriteWholeMilliseconds) {
    const QString id = addRect();
    const QString block = addBlock(id, "opacity");
    showCards(id, block);
    type("Opacity start", "0.4");
    type("Opacity duration", "1.2345");
    EXPECT_EQ(blockOf(id, block).startMs, 400);
    EXPECT_EQ(blockOf(id, block).durationMs, 1230);  // two decimals shown, whole ms stored
    EXPECT_EQ(named<AnimationCard>("Opacity animation")->header()->spanText(), "0.40–1.63s");
}

// ---------------------------------------------------------------- easing

TEST_F(AnimationCards, ChoosingASpringIsOneUndoStep) {
    const QString id = addRect();
    const QString block = addBlock(id, "opacity");
    showCards(id, block);
    // Taken after the block was added, so the difference below counts the easing choice alone.
    const size_t before = undoSteps();
    choose("Opacity easing", "spring:springy");
    // The named choice stands for a plain bounce value. Whole easings are compared, so leftover
    // advanced settings would fail here.
    EXPECT_EQ(blockOf(id, block).easing, model::Easing::spring(0.6));
    EXPECT_EQ(undoSteps(), before + 1);
    auto* select = named<EasingSelect>("Opacity easing");
    EXPECT_EQ(select->valueLabel()->text(), "Springy");
    EXPECT_NE(named("Opacity spring curve"), nullptr);
    // Undo changes the document and not the widgets, so the label going back and the spring curve
    // disappearing show that the card follows the store.
    store().undo();
    settle();
    EXPECT_EQ(blockOf(id, block).easing.type, model::Easing::Type::Preset);
    EXPECT_EQ(select->valueLabel()->text(), "Smooth out");
    EXPECT_EQ(findNamed(list, "Opacity spring curve"), nullptr);
}

// A spring's name depends on its bounce alone, and advanced settings take it away: the label turns
// into plain "Spring" until they are reset. The bounce of 0.6 is kept underneath, which is how the
// reset gets back to "Springy".
TEST_F(AnimationCards, SpringNamesWithAndWithoutAdvancedSettings) {
    const QString id = addRect();
    const QString block = addBlock(id, "opacity", [](AnimationBlock& b) { b.easing = model::Easing::spring(0.6); });
    showCards(id, block);
    auto* select = named<EasingSelect>("Opacity easing");
    EXPECT_EQ(select->valueLabel()->text(), "Springy");
    EXPECT_EQ(select->value(), "spring:springy");
    click("Advanced");
    // Typing one advanced value creates the pair. Stiffness was not typed, so it is filled with
    // the fitted 8.8 rather than left at nothing.
    type("Opacity damping", "0.3");
    const model::Easing e = blockOf(id, block).easing;
    ASSERT_TRUE(e.advanced);
    EXPECT_EQ(e.bounce, 0.6);
    EXPECT_EQ(e.advanced->damping, 0.3);
    EXPECT_NEAR(e.advanced->stiffness, 8.8, 1e-9);  // the fitted speed, rounded as shown
    EXPECT_EQ(select->valueLabel()->text(), "Spring");
    EXPECT_EQ(select->value(), "spring");
    click("Reset to fitted spring (8.8)");
    EXPECT_EQ(blockOf(id, block).easing, model::Easing::spring(0.6));
    EXPECT_EQ(select->valueLabel()->text(), "Springy");
    // The button offers a way back from advanced settings, so it goes away once there are none.
    EXPECT_EQ(findNamed(list, "Reset to fitted spring (8.8)"), nullptr);
}

// The field is in percent, so 30 is stored as a bounce of 0.3. Comparing with a plain spring also
// proves that the damping and stiffness given at the start were dropped, and that is why the
// spring has a name again.
TEST_F(AnimationCards, BounceSliderSetsASpringWithoutAdvancedSettings) {
    const QString id = addRect();
    const QString block = addBlock(id, "opacity", [](AnimationBlock& b) {
        b.easing = model::Easing::spring(0.6);
        b.easing.advanced = model::Easing::SpringAdvanced{0.4, 12};
    });
    showCards(id, block);
    type("Opacity bounce", "30");
    EXPECT_EQ(blockOf(id, block).easing, model::Easing::spring(0.3));
    EXPECT_EQ(named<EasingSelect>("Opacity easing")->valueLabel()->text(), "Gentle spring");
}

// A custom curve begins at the points of the CSS ease keyword instead of at a straight line, so
// the Ease button is checked right away. The checked button follows the stored points, and the CSS
// text is written from them too.
TEST_F(AnimationCards, CustomCurveStartsAtEase) {
    const QString id = addRect();
    const QString block = addBlock(id, "opacity");
    showCards(id, block);
    choose("Opacity easing", "custom");
    EXPECT_EQ(blockOf(id, block).easing, model::Easing::cubicBezier(0.25, 0.1, 0.25, 1));
    EXPECT_EQ(named<EasingSelect>("Opacity easing")->valueLabel()->text(), "Custom curve");
    ASSERT_NE(named("Opacity curve"), nullptr);
    EXPECT_TRUE(named<ui::Button>("Ease")->isChecked());
    EXPECT_FALSE(named<ui::Button>("Ease in")->isChecked());
    auto* card = named<BlockCard>("Opacity animation");
    EXPECT_EQ(card->easingPicker()->curveEditor()->cssText()->text(), "cubic-bezier(0.25, 0.1, 0.25, 1)");
    click("Overshoot");
    // The second value is above 1, so the curve passes its target before it settles. The preset's
    // 1.56 is stored as it stands, although dragging a handle stops at 1.5.
    EXPECT_EQ(blockOf(id, block).easing.points, (std::array<double, 4>{0.34, 1.56, 0.64, 1}));
    EXPECT_TRUE(named<ui::Button>("Overshoot")->isChecked());
    EXPECT_FALSE(named<ui::Button>("Ease")->isChecked());
    EXPECT_EQ(card->easingPicker()->curveEditor()->cssText()->text(), "cubic-bezier(0.34, 1.56, 0.64, 1)");
}

// Points 2 and 3 of the array are the x and y of the second handle. Leaving the plot upwards does
// not end the drag: y is held at 1.5 while x goes on following the mouse. However many moves lie
// between press and release, they make one undo step.
TEST_F(AnimationCards, DraggingAHandleAboveThePlotIsOneStepAtTheTop) {
    const QString id = addRect();
    const QString block = addBlock(id, "opacity", [](AnimationBlock& b) {
        b.easing = model::Easing::cubicBezier(0.25, 0.1, 0.25, 1);
    });
    showCards(id, block);
    auto* handle = named<CurveHandle>("Opacity handle 2");
    auto* plot = named<CurvePlot>("Opacity curve");
    ASSERT_TRUE(handle && plot);
    const size_t before = undoSteps();
    const QPoint centre = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, centre);
    moveHeld(handle, handle->mapFrom(plot, QPoint(60, 100)));
    // The target is given in plot coordinates but the event needs the handle's own. It is
    // converted after the first move because those coordinates shift whenever the handle does.
    const QPoint above = handle->mapFrom(plot, QPoint(120, -60));
    moveHeld(handle, above);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, above);
    settle();
    const auto points = blockOf(id, block).easing.points;
    EXPECT_EQ(points[3], 1.5);
    // Compared exactly, so the mapping from pixels has to land on 0.75 itself.
    EXPECT_EQ(points[2], 0.75);  // (120 − 12) / 144
    EXPECT_EQ(points[0], 0.25);
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_EQ(handle->accessibleDescription(), "0.75, 1.5");
}

// A drag writes to the document while it is still going on, inside a transaction. Escape has to
// close that transaction, put the old points back and leave the history as it was.
TEST_F(AnimationCards, EscapeDuringAHandleDragLeavesNoStep) {
    const QString id = addRect();
    const QString block = addBlock(id, "opacity", [](AnimationBlock& b) {
        b.easing = model::Easing::cubicBezier(0.25, 0.1, 0.25, 1);
    });
    showCards(id, block);
    auto* handle = named<CurveHandle>("Opacity handle 1");
    auto* plot = named<CurvePlot>("Opacity curve");
    const size_t before = undoSteps();
    QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
    const QPoint to = handle->mapFrom(plot, QPoint(150, 20));
    moveHeld(handle, to);
    // Without this check the test would also pass if the drag had done nothing at all.
    EXPECT_NE(blockOf(id, block).easing.points[0], 0.25);
    QTest::keyClick(handle, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(store().inTransaction());
    EXPECT_EQ(undoSteps(), before);
    EXPECT_EQ(blockOf(id, block).easing.points, (std::array<double, 4>{0.25, 0.1, 0.25, 1}));
    EXPECT_EQ(handle->accessibleDescription(), "0.25, 0.1");
}

TEST_F(AnimationCards, ArrowKeysOnAHandleAreOneStepEach) {
    const QString id = addRect();
    const QString block = addBlock(id, "opacity", [](AnimationBlock& b) {
        b.easing = model::Easing::cubicBezier(0.25, -0.5, 0.25, 1);
    });
    showCards(id, block);
    auto* handle = named<CurveHandle>("Opacity handle 1");
    handle->setFocus(Qt::TabFocusReason);
    const size_t before = undoSteps();
    QTest::keyClick(handle, Qt::Key_Down);  // already at the bottom: nothing changes
    settle();
    EXPECT_EQ(undoSteps(), before);
    QTest::keyClick(handle, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(handle, Qt::Key_Right);
    settle();
    EXPECT_EQ(blockOf(id, block).easing.points, (std::array<double, 4>{0.26, -0.4, 0.25, 1}));
    EXPECT_EQ(undoSteps(), before + 2);
}

// ---------------------------------------------------------------- repeat, count, reveal

TEST_F(AnimationCards, YoyoNeedsTwoRepeatsOrForever) {
    const QString id = addRect();
    const QString block = addBlock(id, "rotation");
    showCards(id, block);
    // The same pointer is read after every edit below, so the card has to update this button in
    // place and not build a new one.
    auto* yoyo = named<ui::Button>("Rotate yoyo");
    EXPECT_FALSE(yoyo->isEnabled());
    EXPECT_EQ(yoyo->toolTip(), "Set Repeat to 2 or more to use Yoyo");
    type("Rotate repeat count", "2");
    // The three values are the count, forever and yoyo.
    EXPECT_EQ(blockOf(id, block).repeat, (model::AnimationRepeat{2, false, false}));
    EXPECT_TRUE(yoyo->isEnabled());
    EXPECT_EQ(yoyo->toolTip(), "Play back and forth on each repeat");
    click("Rotate yoyo");
    EXPECT_EQ(blockOf(id, block).repeat, (model::AnimationRepeat{2, false, true}));
    EXPECT_TRUE(yoyo->isChecked());
    // Going back to one play both disables the button and unchecks it, so it does not look active
    // while it has no effect.
    type("Rotate repeat count", "1");
    EXPECT_FALSE(yoyo->isEnabled());
    EXPECT_FALSE(yoyo->isChecked());
    // Forever enables yoyo whatever the count says, and the count field is hidden because it no
    // longer applies.
    choose("Rotate repeat mode", "forever");
    EXPECT_TRUE(blockOf(id, block).repeat->forever);
    EXPECT_TRUE(yoyo->isEnabled());
    EXPECT_EQ(findNamed(list, "Rotate repeat count"), nullptr);
    choose("Rotate repeat mode", "count");
    EXPECT_EQ(blockOf(id, block).repeat->forever, false);
    EXPECT_EQ(blockOf(id, block).repeat->count, 1);
}

// The preview formats one fixed sample with the current choices: without decimals it rounds up to
// 12,346, with two it ends in 68. Choosing a point between thousands turns the decimal mark into a
// comma, so the two cannot be confused.
TEST_F(AnimationCards, CountFormatPreviews) {
    const QString id = addText("0");
    const QString block = addBlock(id, "count");
    showCards(id, block);
    auto* preview = named<QLabel>("Count preview");
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->text(), "Looks like 12,346");
    EXPECT_EQ(named<QLineEdit>("Count prefix")->text(), "");
    EXPECT_EQ(named<ui::Select>("Count decimals")->value(), "0");
    EXPECT_EQ(named<ui::Select>("Count separator")->currentText(), "1,000");
    choose("Count decimals", "2");
    choose("Count separator", ".");
    EXPECT_EQ(preview->text(), "Looks like 12.345,68");
    // The stored format holds just the two choices made so far. There is no prefix key before one
    // is typed, and decimals is a number although the select works with the text "2".
    EXPECT_EQ(*blockOf(id, block).options->format, (model::Json{{"decimals", 2}, {"separator", "."}}));
    type("Count prefix", "$");
    EXPECT_EQ(preview->text(), "Looks like $12.345,68");
}

// This block switches at one moment, so there is nothing to animate between from and to. Both hold
// the same value, and choosing Hide has to write both. The button then offers the opposite, Show.
TEST_F(AnimationCards, InstantHideShowFlips) {
    const QString id = addRect();
    const QString block = addBlock(id, "hideShow", [](AnimationBlock& b) {
        b.from = model::AnimationValue::absolute(true);
        b.to = model::AnimationValue::absolute(true);
        b.startMs = 500;
    });
    showCards(id, block);
    // Reads the first visible label that begins with the arrow, or gives an empty text if there is
    // none. It is called again after the click because the wording changes with the value.
    auto outcome = [&] {
        for (QLabel* l : list->findChildren<QLabel*>())
            if (l->isVisibleTo(list) && l->text().startsWith("→ ")) return l->text();
        return QString();
    };
    EXPECT_EQ(outcome(), "→ Shown");
    click("Hide");
    EXPECT_EQ(blockOf(id, block).to, model::AnimationValue::absolute(false));
    EXPECT_EQ(blockOf(id, block).from, model::AnimationValue::absolute(false));
    ASSERT_NE(named<ui::Button>("Show"), nullptr);
    EXPECT_EQ(outcome(), "→ Hidden");
    type("Hide/Show time", "1.25");
    EXPECT_EQ(blockOf(id, block).startMs, 1250);
}

// Shares the instant layout with Hide/Show, with a time but no easing. It has no state to flip, so
// neither button appears.
TEST_F(AnimationCards, ChangeTextIsAnInstantBlock) {
    const QString id = addText("Before");
    const QString block = addBlock(id, "text", [](AnimationBlock& b) { b.startMs = 300; });
    showCards(id, block);
    bool changes = false;
    for (QLabel* l : list->findChildren<QLabel*>())
        if (l->isVisibleTo(list) && l->text() == "→ Text changes") changes = true;
    EXPECT_TRUE(changes);
    EXPECT_EQ(findNamed(list, "Show"), nullptr);
    EXPECT_EQ(findNamed(list, "Hide"), nullptr);
    EXPECT_EQ(findNamed(list, "Change text easing"), nullptr);
    type("Change text time", "2");
    EXPECT_EQ(blockOf(id, block).startMs, 2000);
}

// The order is checked as well as the words, since it is the order the list shows. "left" is
// selected before anything has been chosen.
TEST_F(AnimationCards, RevealDirectionListsTheRegistryWords) {
    const QString id = addRect();
    const QString block = addBlock(id, "reveal");
    showCards(id, block);
    auto* direction = named<ui::Select>("Reveal direction");
    ASSERT_NE(direction, nullptr);
    QStringList words;
    for (int i = 0; i < direction->count(); ++i) words << direction->itemText(i);
    EXPECT_EQ(words, QStringList({"left", "right", "up", "down", "center", "middle"}));
    EXPECT_EQ(direction->value(), "left");
    choose("Reveal direction", "middle");
    // Both options and the direction inside it are optional, so each is checked before the value
    // is read.
    ASSERT_TRUE(blockOf(id, block).options && blockOf(id, block).options->direction);
    EXPECT_EQ(*blockOf(id, block).options->direction, "middle");
}

// ---------------------------------------------------------------- text split

TEST_F(AnimationCards, WordSplitToLettersKeepsStaggerAndOrderAndDropsTheMask) {
    const QString id = addText("Make it move");
    const QString block = addBlock(id, "opacity", [](AnimationBlock& b) {
        // Every setting differs from what a fresh split would be likely to have, so a value that
        // survives the change below was really carried over.
        model::TextSplit split;
        split.by = "word";
        split.staggerMs = 120;
        split.order = "reverse";
        split.mask = true;
        b.textSplit = split;
    });
    showCards(id, block);
    EXPECT_TRUE(named<ui::Button>("Opacity mask")->isChecked());
    EXPECT_EQ(named<ui::Select>("Opacity order")->value(), "reverse");
    // Stagger and order mean the same for letters as for words and are kept. The mask is removed,
    // not set to false, so the block holds no mask entry at all.
    choose("Opacity animate by", "char");
    const auto split = blockOf(id, block).textSplit;
    ASSERT_TRUE(split);
    EXPECT_EQ(split->by, "char");
    EXPECT_EQ(split->staggerMs, 120);
    EXPECT_EQ(split->order, "reverse");
    EXPECT_EQ(split->mask, std::nullopt);
    EXPECT_FALSE(named<ui::Button>("Opacity mask")->isChecked());
    // The cursor choice belongs to letter splitting and appears with it.
    EXPECT_NE(named("Opacity cursor"), nullptr);
    type("Opacity stagger", "0.05");
    EXPECT_EQ(blockOf(id, block).textSplit->staggerMs, 50);
    // Animating the text as a whole means having no split, so the entire setting is removed and
    // its fields go with it, including the 50 ms stagger just typed.
    choose("Opacity animate by", "whole");
    EXPECT_EQ(blockOf(id, block).textSplit, std::nullopt);
    EXPECT_EQ(findNamed(list, "Opacity stagger"), nullptr);
}

// Mask and cursor are optional parts of the split, and switching either off removes it. Blink is a
// property of the cursor, so its button is disabled as long as there is none.
TEST_F(AnimationCards, LetterSplitCursorAndMask) {
    const QString id = addText("Make it move");
    const QString block = addBlock(id, "opacity", [](AnimationBlock& b) {
        model::TextSplit split;
        split.by = "char";
        split.staggerMs = 40;
        b.textSplit = split;
    });
    showCards(id, block);
    auto* mask = named<ui::Button>("Opacity mask");
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->toolTip(), "Show it only inside its own box while it moves");
    click("Opacity mask");
    EXPECT_EQ(blockOf(id, block).textSplit->mask, std::optional<bool>(true));
    EXPECT_TRUE(named<ui::Button>("Opacity mask")->isChecked());
    click("Opacity mask");
    EXPECT_EQ(blockOf(id, block).textSplit->mask, std::nullopt);  // off removes it

    auto* blink = named<ui::Button>("Opacity cursor blink");
    ASSERT_NE(blink, nullptr);
    EXPECT_FALSE(blink->isEnabled());
    EXPECT_EQ(blink->toolTip(), "Choose a cursor to use Blink");
    click("Underscore");
    ASSERT_TRUE(blockOf(id, block).textSplit->cursor);
    // A newly chosen cursor blinks. The pair is the style and the blink flag.
    EXPECT_EQ(*blockOf(id, block).textSplit->cursor, (model::TypingCursor{"underscore", true}));
    EXPECT_TRUE(blink->isEnabled());
    EXPECT_TRUE(blink->isChecked());
    EXPECT_EQ(blink->toolTip(), "Blink while typing pauses or ends");
    click("Opacity cursor blink");
    EXPECT_EQ(*blockOf(id, block).textSplit->cursor, (model::TypingCursor{"underscore", false}));
    click("Block");  // another style keeps the blink
    EXPECT_EQ(*blockOf(id, block).textSplit->cursor, (model::TypingCursor{"block", false}));
    click("Off");
    EXPECT_EQ(blockOf(id, block).textSplit->cursor, std::nullopt);
    EXPECT_FALSE(blink->isEnabled());
}

// ---------------------------------------------------------------- values

TEST_F(AnimationCards, ChangeByStartsNeutral) {
    const QString id = addRect();
    struct Case {
        const char* property;
        const char* label;
        model::Json start;
    };
    // The neutral change is 1 where the value multiplies and 0 where it is added. Stretch has a
    // factor for each axis, so its start is the array [1, 1].
    const Case cases[] = {{"scale", "To scale", 1}, {"rotation", "To rotation", 0}, {"stretch", "To X", {1, 1}}};
    for (const Case& c : cases) {
        const QString block = addBlock(id, c.property);
        // Cards from the turn before would still hold open fields with the same names. The new set
        // has cards for the earlier blocks too, but those are closed, so findNamed passes over
        // their fields.
        for (QWidget* w : list->findChildren<AnimationCard*>()) delete w;
        showCards(id, block);
        choose("To value type", "offset");
        EXPECT_EQ(blockOf(id, block).to, model::AnimationValue::offset(c.start)) << c.property;
        // What the field is captioned with.
        QString shown;
        // A field's accessible name and its caption are separate: the name finds the field, and
        // the caption tells whether the number multiplies (×) or is added (+).
        for (auto* f : list->findChildren<ui::properties::NumberField*>())
            if (f->isVisibleTo(list) && f->input()->accessibleName() == c.label) shown = f->label();
        EXPECT_EQ(shown, QString(c.property == QString("scale")      ? "×"
                                 : c.property == QString("rotation") ? "+°"
                                                                     : "+Scale X"))
            << c.property;
    }
    // The fields read as changes.
    EXPECT_NE(named<QLineEdit>("To X"), nullptr);
}

// Each property's field, found by its name, stores what it shows and never
// leaves its range: a typed value past an end is held there.
TEST_F(AnimationCards, NumberFieldsStoreInsideTheirRanges) {
    const QString id = addRect();
    struct Case {
        const char* property;
        const char* kind;
        const char* field;
        const char* typed;
        double stored;
    };
    // An added change is limited by the width of the range, not by its ends. For fontWeight that
    // is 900 − 100 = 800, so −1000 is held at −800, whereas the absolute value stops at 900.
    const Case cases[] = {
        {"opacity", "absolute", "To opacity", "150", 1},     // shown as %, stored as 0…1
        {"opacity", "absolute", "To opacity", "40", 0.4},
        {"opacity", "offset", "To opacity", "20", 10},       // a factor of at most 10
        {"scale", "absolute", "To scale", "30", 20},
        {"rotation", "absolute", "To rotation", "12.6", 13}, // whole degrees, unbounded
        {"rotation", "offset", "To rotation", "-400", -400},
        {"brightness", "absolute", "To brightness", "150", 100},
        {"brightness", "offset", "To brightness", "-300", -200},
        {"pixelate", "absolute", "To pixel size", "300", 200},
        {"dissolve", "absolute", "To dissolve", "150", 100},
        {"barrel", "absolute", "To barrel", "-150", -100},
        {"imageBlur", "absolute", "To image blur", "30", 20},
        {"imageBlur", "offset", "To image blur", "-30", -20},
        {"cornerRadius", "absolute", "To corner radius", "-500", 0},  // a leading minus subtracts
        {"blur", "absolute", "To value", "150", 100},
        {"fontWeight", "absolute", "To font weight", "1000", 900},  // 100…900 off a text layer
        {"fontWeight", "offset", "To font weight", "-1000", -800},
    };
    for (const Case& c : cases) {
        // Each case adds another block to the same layer, and just the newest is opened, so the
        // typed text goes to that block's field.
        const QString block = addBlock(id, c.property);
        for (QWidget* w : list->findChildren<AnimationCard*>()) delete w;
        showCards(id, block);
        choose("To value type", c.kind);
        type(c.field, c.typed);
        const model::Json stored = blockOf(id, block).to.value;
        // Several properties store arrays, text or objects, and reading one of those as a double
        // would throw. The kind is therefore checked first.
        ASSERT_TRUE(stored.is_number()) << c.property << " " << c.kind;
        EXPECT_DOUBLE_EQ(stored.get<double>(), c.stored) << c.property << " " << c.kind << " typed " << c.typed;
    }
}

// The colour fields follow the stops by offset; each writes the stop it
// shows, also when the fill keeps its stops out of order.
TEST_F(AnimationCards, GradientColorsWriteTheStopTheyShow) {
    Layer rect = model::createRectLayer(store().project()->canvas);
    rect.fill.type = model::FillType::LinearGradient;
    rect.fill.angle = 90;
    // Red comes first in the list but lies at offset 1, so the list order is the reverse of what
    // the fields show.
    rect.fill.stops = {model::GradientStop{"#ff0000", 1, model::Json::object()},
                       model::GradientStop{"#0000ff", 0, model::Json::object()}};
    const QString id = addLayer(rect);
    const QString block = addBlock(id, "gradient");
    showCards(id, block);
    choose("To value type", "absolute");
    // Colours are compared in lower case, so the test does not depend on how the field writes hex
    // digits.
    auto shown = [&](const QString& name) { return named<QLineEdit>(name)->text().toLower(); };
    EXPECT_EQ(shown("To gradient color 1"), "#0000ff");  // offset 0 first
    EXPECT_EQ(shown("To gradient color 2"), "#ff0000");
    type("To gradient color 1", "#00ff00");
    // The number in a key is the stop's place in the list, not its place along the gradient. The
    // first field shows offset 0, which is list entry 1, so typing there must change c1 and leave
    // the red c0 alone.
    const model::Json value = blockOf(id, block).to.value;
    EXPECT_EQ(QString::fromStdString(value.value("c1", std::string())).toLower(), "#00ff00");
    EXPECT_EQ(QString::fromStdString(value.value("c0", std::string())).toLower(), "#ff0000");
    EXPECT_EQ(shown("To gradient color 1"), "#00ff00");
    type("To gradient angle", "45");
    EXPECT_EQ(blockOf(id, block).to.value.value("angle", 0.0), 45);
}

// The absolute value starts at the layer's own size, [200, 100]. With proportions kept, an X of
// 300 gives Y = 300 × 100 / 200 = 150. Once the box is cleared, Y can be set to 40 without moving
// X.
TEST_F(AnimationCards, ResizeKeepsProportions) {
    const QString id = addRect();
    const QString block = addBlock(id, "resize");
    showCards(id, block);
    choose("To value type", "absolute");
    EXPECT_EQ(blockOf(id, block).to, model::AnimationValue::absolute(model::Json::array({200, 100})));
    EXPECT_TRUE(named<QCheckBox>("Keep proportions")->isChecked());
    type("To X", "300");
    EXPECT_EQ(blockOf(id, block).to, model::AnimationValue::absolute(model::Json::array({300, 150})));
    named<QCheckBox>("Keep proportions")->click();
    type("To Y", "40");
    EXPECT_EQ(blockOf(id, block).to, model::AnimationValue::absolute(model::Json::array({300, 40})));
}

// A shadow is edited as JSON text. Text that parses but has the wrong shape leaves the block
// untouched, shows a reason and puts the stored value back in the area. A good value afterwards is
// stored and clears the reason.
TEST_F(AnimationCards, ATypedShadowOfTheWrongShapeIsRefused) {
    const QString id = addRect();
    const QString block = addBlock(id, "shadow");
    showCards(id, block);
    choose("To value type", "absolute");
    const AnimationBlock before = blockOf(id, block);
    auto* area = named<QPlainTextEdit>("To properties");
    ASSERT_NE(area, nullptr);
    // Return is ordinary input in a multi-line area, so the text is committed by taking the focus
    // away.
    auto typeArea = [&](const QString& text) {
        area->setFocus(Qt::OtherFocusReason);
        area->selectAll();
        QTest::keyClicks(area, text);
        area->clearFocus();
        settle();
    };
    // Valid JSON with the right keys, but blur is text where a number is needed, so it is the
    // shape check that refuses it.
    typeArea(R"({"color": "#112233", "blur": "lots", "offsetX": 0, "offsetY": 4, "opacity": 1})");
    EXPECT_EQ(blockOf(id, block), before);
    const auto values = list->findChildren<AnimationValueEditor*>();
    QString refusal;
    // The messages of all value editors are joined, so the comparison also fails if a second
    // editor reports something.
    for (auto* v : values) refusal += v->refusal();
    EXPECT_EQ(refusal,
              "A shadow needs exactly \"color\" (text) and the numbers \"blur\", \"offsetX\", \"offsetY\" and "
              "\"opacity\", so the value was kept.");
    // The area shows the stored value again.
    EXPECT_EQ(model::Json::parse(area->toPlainText().toStdString()), before.to.value);
    typeArea(R"({"color": "#112233", "blur": 6, "offsetX": 0, "offsetY": 4, "opacity": 1})");
    EXPECT_EQ(blockOf(id, block).to,
              model::AnimationValue::absolute(
                  model::Json{{"color", "#112233"}, {"blur", 6}, {"offsetX", 0}, {"offsetY", 4}, {"opacity", 1}}));
    refusal.clear();
    for (auto* v : values) refusal += v->refusal();
    EXPECT_EQ(refusal, "");
}

TEST_F(AnimationCards, MorphPickerListsTheBasicAndLibraryShapes) {
    const QString id = addLayer(model::createPathLayer(store().project()->canvas,
                                                       model::ShapeDef{"tri", "Tri", "M 0 0 L 100 0 L 100 100 Z"}));
    const QString block = addBlock(id, "morph");
    showCards(id, block);
    choose("To value type", "absolute");
    auto* group = named("To shape");
    ASSERT_NE(group, nullptr);
    // The first five buttons are the basic shapes, circle to star, and the library shapes follow
    // from index 5.
    const auto buttons = group->findChildren<MorphShapeButton*>();
    ASSERT_GT(buttons.size(), 5);
    EXPECT_EQ(buttons[0]->accessibleName(), "Circle");
    EXPECT_EQ(buttons[4]->accessibleName(), "Star");
    QTest::mouseClick(buttons[4], Qt::LeftButton);
    settle();
    // What is stored is the shape's path text, not its name, so the button's own path is the thing
    // to compare with.
    EXPECT_EQ(blockOf(id, block).to.value, buttons[4]->path().toStdString());
    EXPECT_TRUE(buttons[4]->isChecked());
    EXPECT_FALSE(buttons[0]->isChecked());

    // The arrows move through the group and choose: one step each.
    const size_t before = undoSteps();
    buttons[4]->setFocus(Qt::OtherFocusReason);
    // Index 4 ends the first row of five, so Right goes on to index 5 at the start of the next
    // row. Up from there subtracts five and lands on index 0.
    QTest::keyClick(buttons[4], Qt::Key_Right);  // the first library shape
    settle();
    EXPECT_EQ(blockOf(id, block).to.value, buttons[5]->path().toStdString());
    EXPECT_TRUE(buttons[5]->hasFocus());
    QTest::keyClick(buttons[5], Qt::Key_Up);  // a row up: the circle
    settle();
    EXPECT_EQ(blockOf(id, block).to.value, buttons[0]->path().toStdString());
    QTest::keyClick(buttons[0], Qt::Key_Left);  // nothing before the first
    settle();
    EXPECT_EQ(blockOf(id, block).to.value, buttons[0]->path().toStdString());
    EXPECT_TRUE(buttons[0]->isChecked());
    // Right and Up chose a shape each. Left had nowhere to go and must not add a step.
    EXPECT_EQ(undoSteps(), before + 2);
}

// ---------------------------------------------------------------- preset groups

TEST_F(AnimationCards, GroupCardMovesAndRescalesTheGroup) {
    const QString id = addRect();
    const auto blocks = model::applyPreset(store(), ui(), id, "fade-in", 0);
    ASSERT_FALSE(blocks.empty());
    // The blocks made by one preset share this id, and it is also what selects and opens the
    // group's card.
    const QString group = *blocks.front().presetGroupId;
    showCards(id, group);
    auto* card = list->findChild<PresetGroupCard*>();
    ASSERT_NE(card, nullptr);
    // The field names begin with the group's label, so it is taken from the card's own name by
    // cutting off the ending. The test then does not need to know how the preset is titled.
    const QString label = card->accessibleName().chopped(QString(" animation").size());
    type(label + " start", "1");
    EXPECT_EQ(layer(id).animations.front().startMs, 1000);
    const double length = layer(id).animations.front().durationMs;
    // Twice the length, typed in seconds. The field rounds what it shows, hence the tolerance of 1
    // ms. The start must stay where the step before put it.
    type(label + " duration", QString::number(length / 1000 * 2));
    EXPECT_NEAR(layer(id).animations.front().durationMs, length * 2, 1);
    EXPECT_EQ(layer(id).animations.front().startMs, 1000);
    // Easing set on the group has to reach every block in it, so each one is checked.
    choose(label + " easing", "linear");
    for (const AnimationBlock& b : layer(id).animations) EXPECT_EQ(b.easing, model::Easing::preset("linear"));
    EXPECT_NE(named<ui::Button>("1 part"), nullptr);
    // Separating removes the group id from the blocks and keeps the blocks themselves.
    click("Edit " + label.toLower() + " as separate animations");
    EXPECT_EQ(layer(id).animations.front().presetGroupId, std::nullopt);
}

TEST_F(AnimationCards, PresetSettingsRebuildTheGroup) {
    const QString id = addText("Make it move");
    const auto blocks = model::applyPreset(store(), ui(), id, "slide-in", 0);
    ASSERT_FALSE(blocks.empty());
    const QString group = *blocks.front().presetGroupId;
    showCards(id, group);
    auto* card = list->findChild<PresetGroupCard*>();
    ASSERT_NE(card, nullptr);
    const QString label = card->accessibleName().chopped(QString(" animation").size());
    ASSERT_NE(named(label + " direction"), nullptr);
    ASSERT_NE(named<QLineEdit>(label + " distance"), nullptr);
    click("Right");
    // The settings are read from the group's first block, afresh on each call. If there were none,
    // a default set is returned and the comparison fails instead of the read.
    auto settings = [&] { return layer(id).animations.front().presetSettings.value_or(model::PresetSettings{}); };
    EXPECT_EQ(settings().direction, "right");
    // The stored choice pressed again stays chosen.
    click("Right");
    EXPECT_TRUE(named<QAbstractButton>("Right")->isChecked());
    // A text layer splits: words bring the gap and the order, letters the cursor.
    click("Whole");
    EXPECT_EQ(settings().by, "whole");
    EXPECT_EQ(findNamed(list, label + " stagger"), nullptr);
    click("Word");
    EXPECT_EQ(settings().by, "word");
    ASSERT_NE(named(label + " stagger"), nullptr);
    EXPECT_EQ(findNamed(list, label + " cursor"), nullptr);
    click("Letter");
    EXPECT_EQ(settings().by, "char");
    ASSERT_NE(named(label + " cursor"), nullptr);
    // The cursor is kept in the preset's settings here, and choosing one makes its blink button
    // usable.
    click("Bar");
    ASSERT_TRUE(settings().cursor);
    EXPECT_EQ(settings().cursor->style, "bar");
    EXPECT_TRUE(named<QAbstractButton>(label + " cursor blink")->isEnabled());
}

// A group whose preset is not in the catalogue is still timed and eased as
// one, under the word "Preset", without settings.
TEST_F(AnimationCards, UnknownPresetGroupShowsNoSettings) {
    const QString id = addText("Make it move");
    // Two blocks with one group id make a single card with two parts.
    for (const char* property : {"opacity", "position"})
        addBlock(id, property, [](AnimationBlock& b) {
            b.presetGroupId = QStringLiteral("group-1");
            b.presetId = QStringLiteral("no-such-preset");
            b.presetSettings = model::PresetSettings{};
            // A direction is stored on purpose, so the absent direction field below is explained
            // by the unknown preset and not by empty settings.
            b.presetSettings->direction = QStringLiteral("up");
        });
    showCards(id, "group-1");
    auto* card = named<PresetGroupCard>("Preset animation");
    ASSERT_NE(card, nullptr);
    EXPECT_NE(named("Preset start"), nullptr);
    EXPECT_NE(named("Preset easing"), nullptr);
    EXPECT_NE(named("2 parts"), nullptr);
    for (const char* setting : {"Preset direction", "Preset distance", "Preset intensity", "Preset animate by",
                                "Preset mask"})
        EXPECT_EQ(findNamed(list, setting), nullptr) << setting;
    // Timing and easing need nothing from the catalogue, so they still work on each block of the
    // group.
    choose("Preset easing", "spring:wobbly");
    for (const AnimationBlock& b : layer(id).animations) EXPECT_EQ(b.easing.type, model::Easing::Type::Spring);
}

// What the wiggle moves decides the limit of its strength: 1000 for a position, 180 for a
// rotation. The same typed 5000 is therefore stored differently before and after Rotate is chosen,
// while 90 fits and is kept. Speed is rounded to one decimal, 7.26 to 7.3.
TEST_F(AnimationCards, WiggleShakesAndStrength) {
    const QString id = addRect();
    const QString block = addBlock(id, "wiggle");
    showCards(id, block);
    click("Move");
    EXPECT_EQ(blockOf(id, block).options->wiggle->target, "position");
    type("Wiggle speed", "7.26");
    EXPECT_EQ(blockOf(id, block).options->wiggle->speed, 7.3);
    choose("To value type", "absolute");
    type("To strength", "5000");
    EXPECT_EQ(blockOf(id, block).to.value, 1000) << "a position wiggle moves at most 1000 px";
    click("Rotate");
    EXPECT_EQ(blockOf(id, block).options->wiggle->target, "rotation");
    type("To strength", "90");
    EXPECT_EQ(blockOf(id, block).to.value, 90);
    type("To strength", "5000");
    EXPECT_EQ(blockOf(id, block).to.value, 180);
}

// ---------------------------------------------------------------- pictures

TEST_F(AnimationCards, Screenshots) {
    // Writes pictures for people to look at and compares nothing, so it is skipped unless they are
    // asked for.
    if (!tovasco::test_support::screenshotsWanted()) GTEST_SKIP() << "TOVASCO_SCREENSHOTS is not set";
    const QString id = addRect();
    const QString curve = addBlock(id, "opacity", [](AnimationBlock& b) {
        b.easing = model::Easing::cubicBezier(0.34, 1.56, 0.64, 1);
    });
    const QString spring = addBlock(id, "scale", [](AnimationBlock& b) {
        b.startMs = 1200;
        b.easing = model::Easing::spring(0.6);
        b.easing.advanced = model::Easing::SpringAdvanced{0.4, 12};
        b.to = model::AnimationValue::offset(1.2);
    });
    for (const char* theme : {"light", "dark"}) {
        // The theme is applied before the cards are built again, so each picture shows cards made
        // under its own theme.
        ui::applyTheme(theme);
        for (QWidget* w : list->findChildren<AnimationCard*>()) delete w;
        showCards(id, curve);
        tovasco::test_support::saveScreenshot(list, QString("animation-card-curve-") + theme);
        // Selecting the other block opens its card without a rebuild, as in
        // ASelectedCardScrollsIntoView.
        ui().setSelectedBlockId(spring);
        settle();
        click("Advanced");
        tovasco::test_support::saveScreenshot(list, QString("animation-card-spring-") + theme);
    }
    const QString text = addText("Make it move");
    const auto blocks = model::applyPreset(store(), ui(), text, "slide-in", 0);
    ASSERT_FALSE(blocks.empty());
    for (const char* theme : {"light", "dark"}) {
        ui::applyTheme(theme);
        for (QWidget* w : list->findChildren<AnimationCard*>()) delete w;
        showCards(text, *blocks.front().presetGroupId);
        // The button's text counts the blocks, so it is put together from the number the preset
        // returned, with the singular for one.
        click(QString::number(blocks.size()) + (blocks.size() == 1 ? " part" : " parts"));
        tovasco::test_support::saveScreenshot(list, QString("animation-card-group-") + theme);
    }
    ui::applyTheme("dark");
}
