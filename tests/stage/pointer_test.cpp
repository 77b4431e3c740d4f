/*
 * Drives the stage's pointer controller with made-up presses, moves, releases, keys and double
 * clicks, then checks the project store, the UI state and the stage. A drag runs press, moves,
 * release: moving a layer opens a store transaction that the release commits as one undo step,
 * while Escape, blur, a pointer cancel or destroying the controller drops it. Canvas points go
 * through at(), which gives client points for the current viewport. Store, selection and
 * controller carry over within a test, so later checks build on the positions earlier lines left.
 * Both suite names are aliases of one fixture.
 */
#include "stage_fixture.h"

#include "document/arrange.h"

using namespace tovasco;
using test::StageFixture;

namespace {

using Pointer = StageFixture;

// A press turns into a drag only after enough travel. Two client pixels are too few, so the
// release ends a plain click and the document stays as it was.
TEST_F(Pointer, ATwoPixelPressChangesNothing) {
    const QString id = rect(50, 50, 100, 100);
    ui.setSelection({id});
    const auto document = store.project();
    pointer->pointerDown(at(100, 100), Qt::LeftButton, {});
    pointer->pointerMove(at(102, 100), {});
    EXPECT_TRUE(stage.guides().empty());
    pointer->pointerUp(at(102, 100), {});
    EXPECT_EQ(store.project(), document);
    // The node's x is the centre of the box, 50 + 100 / 2 = 100, whereas the layer's x is its left
    // edge, 50.
    EXPECT_EQ(stage.placementNode(id)->attrs.x, 100) << "the node never left";
}

TEST_F(Pointer, AMoveIsOneUndoStepAndEscapeLeavesNone) {
    const QString id = rect(50, 50, 100, 100);
    const size_t before = undoSteps();
    // Alt turns snapping off, so the layer takes the exact pointer offset: 50 + 30 = 80 and 50 +
    // 10 = 60.
    drag(at(100, 100), at(130, 110), Qt::AltModifier);
    EXPECT_DOUBLE_EQ(layer(id)->x, 80);
    EXPECT_DOUBLE_EQ(layer(id)->y, 60);
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_FALSE(store.inTransaction());

    const auto document = store.project();
    pointer->pointerDown(at(100, 100), Qt::LeftButton, {});
    pointer->pointerMove(at(150, 150), {});
    // The node's resting centre is now 80 + 50 = 130. Seeing it elsewhere during the drag proves
    // that the preview moved, so the later check that it is back at 130 means something.
    EXPECT_NE(stage.placementNode(id)->attrs.x, 130);
    EXPECT_TRUE(pointer->keyDown(Qt::Key_Escape, {}));
    EXPECT_FALSE(pointer->gestureActive());
    // Escape ends the gesture while the button is still down, so a release follows it. That late
    // release must not commit anything.
    pointer->pointerUp(at(150, 150), {});
    EXPECT_EQ(store.project(), document);
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_FALSE(store.inTransaction());
    EXPECT_DOUBLE_EQ(stage.placementNode(id)->attrs.x, 130) << "the node is back";
    EXPECT_TRUE(stage.guides().empty());
}

// Each way of losing the pointer runs against the same layer. Because a cancel restores the
// document and the node, the next round can press at the same spot and expect the same centre,
// 100.
TEST_F(Pointer, FocusLossLostGrabAndDetachCancelToo) {
    const QString id = rect(50, 50, 100, 100);
    const auto document = store.project();
    const std::function<void()> cancels[] = {[this] { pointer->blur(); }, [this] { pointer->pointerCancel(); },
                                             [this] {
                                                 // Reset comes first because a plain assignment would
                                                 // build the new controller while the old one was
                                                 // still alive. Destroying the old one in mid-drag is
                                                 // the cancel under test; the new one lets the
                                                 // fixture go on.
                                                 pointer.reset();
                                                 ui::PointerDependencies d;
                                                 d.project = &store;
                                                 d.ui = &ui;
                                                 pointer = std::make_unique<ui::PointerController>(stage, d);
                                             }};
    for (const auto& cancel : cancels) {
        pointer->pointerDown(at(100, 100), Qt::LeftButton, {});
        pointer->pointerMove(at(160, 120), {});
        // Without an open transaction here, the checks after the cancel would pass even if it did
        // nothing.
        ASSERT_TRUE(store.inTransaction());
        cancel();
        EXPECT_FALSE(store.inTransaction());
        EXPECT_EQ(store.project(), document);
        EXPECT_DOUBLE_EQ(stage.placementNode(id)->attrs.x, 100);
    }
}

TEST_F(Pointer, MovesSnapToTheCanvasAndShowGuidesUnlessAltIsHeld) {
    const QString id = rect(47, 100, 100, 100);  // centre 97
    // 100 px right puts the centre at 197, 3 px from the canvas centre 200.
    drag(at(100, 150), at(200, 150));
    EXPECT_DOUBLE_EQ(layer(id)->x, 150);
    pointer->pointerDown(at(200, 150), Qt::LeftButton, {});
    // Three pixels are enough to start the move, and a started move stays one: the next position
    // is only about 1.4 px from the press and still drags and snaps.
    pointer->pointerMove(at(203, 150), {});
    pointer->pointerMove(at(201, 151), {});
    // One pixel right would put the centre at 201; the snap pulls it back to 200, so the guide
    // shows while the horizontal delta is 0.
    EXPECT_EQ(stage.guides().x, std::vector<double>{200});
    EXPECT_DOUBLE_EQ(pointer->moveDelta().x(), 0);
    // Modifiers are read from the current move, not from the press, so Alt can drop the snap
    // halfway. The raw offset of 2 then gives 150 + 2 = 152 on release.
    pointer->pointerMove(at(202, 151), Qt::AltModifier);
    EXPECT_TRUE(stage.guides().empty());
    EXPECT_DOUBLE_EQ(pointer->moveDelta().x(), 2) << "with Alt the layer follows the pointer";
    pointer->pointerUp(at(202, 151), Qt::AltModifier);
    EXPECT_DOUBLE_EQ(layer(id)->x, 152);
}

TEST_F(Pointer, SnapReachIsSixScreenPixels) {
    const QString id = rect(104, 100, 50, 50);
    rect(0, 300, 100, 50);  // its right edge, x 100, is 4 px from the box's left edge
    ui.setViewport({2, 0, 0, false});
    // The pointer goes straight down, yet x is tested for snapping too. At zoom 2 the reach is 6 /
    // 2 = 3 canvas px, so the edge 4 px away doesn't attract and x stays 104.
    drag(at(120, 120), at(120, 122), {}, 1);  // 4 client px down; the reach is 3 canvas px
    EXPECT_DOUBLE_EQ(layer(id)->x, 104);
    EXPECT_DOUBLE_EQ(layer(id)->y, 102);
    ui.setViewport({1, 0, 0, false});
    // At zoom 1 the reach is 6 canvas px, so the same 4 px gap closes and x becomes 100.
    // Vertically nothing is near: 102 + 4 = 106.
    drag(at(120, 120), at(120, 124), {}, 1);
    EXPECT_DOUBLE_EQ(layer(id)->x, 100);
    EXPECT_DOUBLE_EQ(layer(id)->y, 106);
}

TEST_F(Pointer, ClickSelectsShiftTogglesAndEmptyClickClears) {
    const QString a = rect(10, 10, 50, 50);
    const QString b = rect(100, 10, 50, 50);
    const auto click = [this](QPointF p, Qt::KeyboardModifiers m = {}) {
        pointer->pointerDown(p, Qt::LeftButton, m);
        pointer->pointerUp(p, m);
    };
    click(at(20, 20));
    EXPECT_EQ(ui.state().selectedLayerIds, std::vector<QString>{a});
    click(at(110, 20), Qt::ShiftModifier);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(ui.state().selectedLayerIds, (std::vector<QString>{a, b}));
    click(at(20, 20));
    EXPECT_EQ(ui.state().selectedLayerIds, (std::vector<QString>{a, b})) << "a selected layer keeps the selection";
    click(at(300, 300), Qt::ShiftModifier);
    EXPECT_EQ(ui.state().selectedLayerIds, (std::vector<QString>{a, b})) << "Shift-click on empty canvas";
    // Shift on a layer that is already selected takes it out and leaves the others.
    click(at(110, 20), Qt::ShiftModifier);
    EXPECT_EQ(ui.state().selectedLayerIds, std::vector<QString>{a});
    click(at(300, 300));
    EXPECT_TRUE(ui.state().selectedLayerIds.empty());
    // The right button and presses while the project plays do nothing.
    pointer->pointerDown(at(20, 20), Qt::RightButton, {});
    // The selection was emptied just before, so a press that wrongly picked the layer under it
    // would show up here.
    EXPECT_TRUE(ui.state().selectedLayerIds.empty());
    playing = true;
    click(at(20, 20));
    EXPECT_TRUE(ui.state().selectedLayerIds.empty());
}

TEST_F(Pointer, MarqueeSelectsLiveAndEscapeRestoresTheSelection) {
    const QString a = rect(10, 10, 50, 50);
    const QString b = rect(100, 10, 50, 50);
    const QString c = rect(300, 300, 50, 50);
    model::setLayerLocked(store, ui, c, true);
    // This is the selection Escape must bring back; the live marquee replaces it in between.
    ui.setSelection({b});
    pointer->pointerDown(at(5, 200), Qt::LeftButton, {});
    // The marquee covers x 5 to 60 and y 40 to 200, which overlaps only the lower part of the
    // first box (y 10 to 60). Partial overlap is enough to select.
    pointer->pointerMove(at(60, 40), {});  // touches a only
    EXPECT_EQ(ui.state().selectedLayerIds, std::vector<QString>{a});
    EXPECT_TRUE(stage.marquee());
    pointer->pointerMove(at(390, 0), {});  // a and b; c is locked
    EXPECT_EQ(ui.state().selectedLayerIds, (std::vector<QString>{a, b}));
    EXPECT_TRUE(pointer->keyDown(Qt::Key_Escape, {}));
    EXPECT_EQ(ui.state().selectedLayerIds, std::vector<QString>{b});
    EXPECT_FALSE(stage.marquee());

    // Ended before it moved: only a release is a click that clears.
    const std::function<void()> cancels[] = {[this] { EXPECT_TRUE(pointer->keyDown(Qt::Key_Escape, {})); },
                                             [this] { pointer->pointerCancel(); }, [this] { pointer->blur(); }};
    for (const auto& cancel : cancels) {
        pointer->pointerDown(at(5, 200), Qt::LeftButton, {});
        // About 1.4 px of travel is still below the drag distance, so this is a press that would
        // clear the selection if it were released.
        pointer->pointerMove(at(6, 201), {});
        cancel();
        EXPECT_FALSE(pointer->gestureActive());
        EXPECT_EQ(ui.state().selectedLayerIds, std::vector<QString>{b});
    }

    // Additive: the selection at the press, then the hits.
    pointer->pointerDown(at(5, 200), Qt::LeftButton, Qt::ShiftModifier);
    // The second box lies outside this marquee but stays selected, and comes first because the
    // hits are appended to the selection held at the press.
    pointer->pointerMove(at(60, 40), Qt::ShiftModifier);
    pointer->pointerUp(at(60, 40), Qt::ShiftModifier);
    EXPECT_EQ(ui.state().selectedLayerIds, (std::vector<QString>{b, a}));
}

TEST_F(Pointer, ShiftToggleOffStartsNoMove) {
    const QString a = rect(10, 10, 50, 50);
    ui.setSelection({a});
    const auto document = store.project();
    // The press takes the layer out of the selection, so the 60 px that follow have nothing to
    // drag, although the pointer went down on a layer.
    drag(at(20, 20), at(80, 80), Qt::ShiftModifier);
    EXPECT_EQ(store.project(), document);
    EXPECT_TRUE(ui.state().selectedLayerIds.empty());
}

// The child's position is stored in the group's axes, which are turned by 90°. A horizontal
// pointer offset therefore has to be converted first; added as it is, it would move the child
// vertically on the canvas.
TEST_F(Pointer, MovingAChildOfARotatedGroupFollowsThePointer) {
    const QString a = rect(100, 100, 40, 40);
    const QString b = rect(200, 100, 40, 40);
    model::selectLayers(ui, {a, b});
    const QString group = model::groupSelectedLayers(store, ui)->id;
    model::updateLayers(store, ui, {group}, [](model::Layer& l) { l.rotation = 90; });
    model::enterGroup(store, ui, group, a);
    ASSERT_EQ(ui.state().selectedLayerIds, std::vector<QString>{a});
    // Bounds on the canvas are read back instead of worked out by hand, since the group's rotation
    // moves the child away from where it was created.
    const auto before = stage.layerBounds(a);
    ASSERT_TRUE(before);
    const QPointF centre(before->x + before->width / 2, before->y + before->height / 2);
    // Alt keeps snapping from changing the 30 px that are measured below.
    drag(at(centre.x(), centre.y()), at(centre.x() + 30, centre.y()), Qt::AltModifier);
    const auto after = stage.layerBounds(a);
    EXPECT_NEAR(after->x - before->x, 30, 1e-6);
    EXPECT_NEAR(after->y - before->y, 0, 1e-6);
    EXPECT_EQ(ui.state().enteredGroupId, group);
}

TEST_F(Pointer, DoubleClickActsByKind) {
    const QString a = rect(10, 10, 50, 50);
    const QString b = rect(100, 10, 50, 50);
    model::selectLayers(ui, {a, b});
    const QString group = model::groupSelectedLayers(store, ui)->id;
    const QString text = add(model::createTextLayer(store.project()->canvas, model::TextPreset::Body,
                                                    [](model::Layer& l) {
                                                        l.x = 10;
                                                        l.y = 200;
                                                    }));
    const QString image = add(model::createImageLayer(store.project()->canvas, {"pic", "Picture", 100, 100},
                                                      [](model::Layer& l) {
                                                          l.x = 250;
                                                          l.y = 250;
                                                          l.width = 100;
                                                          l.height = 100;
                                                      }));
    const QString path = add(model::createPathLayer(store.project()->canvas, {"blob", "Blob", "M0 0 L100 0 L100 100 L0 100 Z"},
                                                    [](model::Layer& l) {
                                                        l.x = 250;
                                                        l.y = 10;
                                                        l.width = 100;
                                                        l.height = 100;
                                                    }));
    // One double click both enters the group and selects the child under the pointer, not the
    // group.
    pointer->doubleClick(at(20, 20));
    EXPECT_EQ(ui.state().enteredGroupId, group);
    EXPECT_EQ(ui.state().selectedLayerIds, std::vector<QString>{a});

    const auto textBox = stage.layerBounds(text);
    ASSERT_TRUE(textBox);
    // The text's size comes from its layout, so the point is taken from the measured box: 5 px
    // inside the left edge, at half height.
    pointer->doubleClick(at(textBox->x + 5, textBox->y + textBox->height / 2));
    EXPECT_EQ(ui.state().editingTextId, text);

    pointer->doubleClick(at(300, 300));
    EXPECT_EQ(cropRequests, std::vector<QString>{image});

    pointer->doubleClick(at(300, 60));
    EXPECT_EQ(ui.state().editingPathId, path);

    playing = true;
    // The same point asked for a crop a moment ago; the list keeps its entries, so a second
    // request would make its size 2.
    pointer->doubleClick(at(300, 300));
    EXPECT_EQ(cropRequests.size(), 1u) << "nothing while the project plays";
}

TEST_F(Pointer, AltMakesThePivotHandleDraggable) {
    const QString id = rect(10, 10, 50, 50);
    ui.setSelection({id});
    EXPECT_FALSE(stage.pivotHandleInteractive());
    pointer->keyDown(Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(stage.pivotHandleInteractive());
    pointer->keyUp(Qt::Key_Alt, {});
    EXPECT_FALSE(stage.pivotHandleInteractive());
    pointer->keyDown(Qt::Key_Alt, Qt::AltModifier);
    // Once focus is gone the key release may never arrive, so blur has to end the Alt state
    // itself.
    pointer->blur();
    EXPECT_FALSE(stage.pivotHandleInteractive());

    // Over the free handle the cursor is "move"; letting Alt go puts the default back.
    const QPointF handle = stage.artboardToClient(stage.pivotHandlePosition());
    pointer->keyDown(Qt::Key_Alt, Qt::AltModifier);
    pointer->pointerMove(handle, Qt::AltModifier);
    EXPECT_EQ(stage.cursor(), "move");
    // No pointer move follows, so the key release itself must reset the cursor.
    pointer->keyUp(Qt::Key_Alt, {});
    EXPECT_EQ(stage.cursor(), "");
}

TEST_F(Pointer, TransformerResizeAndRotateCommitOneStepEach) {
    const QString id = rect(100, 100, 100, 50);
    ui.setSelection({id});
    const size_t before = undoSteps();
    // Drag the right edge 50 px: twice as wide.
    const QPointF right = *stage.anchorPosition(ui::Anchor::MiddleRight);
    drag(right, right + QPointF(100, 0));
    EXPECT_EQ(undoSteps(), before + 1);
    // The visible width is width times scale, so the check holds whichever of the two the resize
    // changes: 100 + 100 = 200.
    EXPECT_NEAR(layer(id)->width * layer(id)->scale, 200, 0.01);
    EXPECT_NEAR(layer(id)->x, 100, 0.01);

    // Rotate: the rotate anchor taken round to the right of the centre, near 90°.
    const QPointF rotate = *stage.anchorPosition(std::nullopt);
    const auto box = stage.layerBounds(id);
    const QPointF centre = at(box->x + box->width / 2, box->y + box->height / 2);
    // The target lies 120 px right of the centre and 6 px below it. atan(6 / 120) is about 2.9°,
    // so the raw angle is near 92.9° and only snapping makes it exactly 90.
    drag(rotate, centre + QPointF(120, 6));
    EXPECT_EQ(undoSteps(), before + 2);
    EXPECT_NEAR(layer(id)->rotation, 90, 1e-9) << "snapped to 90";
    EXPECT_FALSE(store.inTransaction());

    // Escape during a transform leaves nothing.
    const auto document = store.project();
    const QPointF corner = *stage.anchorPosition(ui::Anchor::BottomRight);
    pointer->pointerDown(corner, Qt::LeftButton, {});
    pointer->pointerMove(corner + QPointF(30, 30), {});
    EXPECT_TRUE(pointer->keyDown(Qt::Key_Escape, {}));
    pointer->pointerUp(corner + QPointF(30, 30), {});
    EXPECT_EQ(store.project(), document);
    EXPECT_FALSE(store.inTransaction());
}

TEST_F(Pointer, ACornerKeepsTheBoxsProportionsAndTheOppositeCorner) {
    const QString id = rect(100, 100, 100, 50);
    ui.setSelection({id});
    // Dragged off the diagonal, the corner follows it: 1.52 times the size.
    const QPointF corner = *stage.anchorPosition(ui::Anchor::BottomRight);
    // Measured from the fixed top left corner, the pointer goes from (100, 50) to (160, 60).
    // Projected on the diagonal that is (160 * 100 + 60 * 50) / (100² + 50²) = 19000 / 12500 =
    // 1.52, hence 152 by 76.
    drag(corner, corner + QPointF(60, 10));
    const auto b = stage.layerBounds(id);
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->x, 100, 0.01);
    EXPECT_NEAR(b->y, 100, 0.01);
    EXPECT_NEAR(b->width, 152, 0.01);
    EXPECT_NEAR(b->height, 76, 0.01);
    // An edge anchor changes one side only.
    const QPointF bottom = *stage.anchorPosition(ui::Anchor::BottomCenter);
    // The 30 px sideways are ignored, and the height becomes 76 + 24 = 100.
    drag(bottom, bottom + QPointF(30, 24));
    const auto c = stage.layerBounds(id);
    EXPECT_NEAR(c->width, 152, 0.01);
    EXPECT_NEAR(c->height, 100, 0.01);
}

}  // namespace

namespace {

using PathKeys = test::StageFixture;

TEST_F(PathKeys, DeleteIsLeftAloneWithoutAPointToRemove) {
    const QString id = rect(100, 100, 40, 40, [](model::Layer& l) {
        model::MotionPath path;
        for (double x : {0.0, 100.0}) {
            model::PathPoint p;
            p.x = x;
            path.points.push_back(p);
        }
        l.motionPath = path;
    });
    const QString other = rect(300, 300, 40, 40);
    ui.setSelection({id});
    // The press aims at the second path point, 100 px right of the layer's x, and outside the
    // layer's own 40 px box. It goes straight to the stage, without the pointer controller.
    ASSERT_TRUE(stage.pointerDown(at(200, 100), {}));
    stage.pointerUp(at(200, 100), {});
    // A point is active, but the path has only two, so the stage doesn't claim the Delete key.
    EXPECT_FALSE(stage.deletesPathPoint(Qt::Key_Delete)) << "two points stay";
    ui.setSelection({other});
    EXPECT_FALSE(stage.activePathPoint()) << "another selection forgets the point";
    EXPECT_FALSE(stage.deletesPathPoint(Qt::Key_Delete));
}

}  // namespace
