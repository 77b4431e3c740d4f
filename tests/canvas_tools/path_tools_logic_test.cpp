#include "features/stage/path_point_logic.h"
#include "features/stage/pen_tool_logic.h"

#include <gtest/gtest.h>

using namespace tovasco;
using model::pathPoint;
using ui::Contours;
using ui::PointPart;
using ui::PointTarget;

namespace {

void expectPoint(const model::PathPoint& got, const model::PathPoint& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
    EXPECT_NEAR(got.inX, want.inX, 1e-9) << what;
    EXPECT_NEAR(got.inY, want.inY, 1e-9) << what;
    EXPECT_NEAR(got.outX, want.outX, 1e-9) << what;
    EXPECT_NEAR(got.outY, want.outY, 1e-9) << what;
}

Contours open3() { return {model::PathContour{{pathPoint(0, 0), pathPoint(100, 0), pathPoint(100, 100)}, false}}; }

TEST(PointEditorLogic, DoubleClickTurnsCornersIntoCurvesAndBack) {
    // A middle corner: d = (next − previous) / 4.
    Contours c = ui::togglePointCurve(open3(), {0, 1});
    expectPoint(c[0].points[1], pathPoint(100, 0, -25, -25, 25, 25), "middle");
    // The first point of an open contour wraps: previous is the last point.
    c = ui::togglePointCurve(open3(), {0, 0});
    expectPoint(c[0].points[0], pathPoint(0, 0, 0, 25, 0, -25), "first");
    // A curve becomes a corner again.
    c = ui::togglePointCurve(ui::togglePointCurve(open3(), {0, 2}), {0, 2});
    EXPECT_EQ(c, open3());
    // One handle is enough to count as a curve.
    Contours one{model::PathContour{{pathPoint(0, 0), pathPoint(5, 5, 0, 0, 3, 0)}, true}};
    expectPoint(ui::togglePointCurve(one, {0, 1})[0].points[1], pathPoint(5, 5), "one handle");
}

TEST(PointEditorLogic, DraggingHandlesAndAnchors) {
    const Contours curve{model::PathContour{{pathPoint(0, 0), pathPoint(50, 50, -10, 0, 20, 0)}, false}};
    // An anchor takes its handles along.
    expectPoint(ui::dragPointPart(curve, {{0, 1}, PointPart::Anchor}, {60, 70}, false)[0].points[1],
                pathPoint(60, 70, -10, 0, 20, 0), "anchor");
    // The other handle turns to stay opposite and keeps its length.
    expectPoint(ui::dragPointPart(curve, {{0, 1}, PointPart::Out}, {50, 80}, false)[0].points[1],
                pathPoint(50, 50, 0, -10, 0, 30), "smooth");
    // Alt bends one side only.
    expectPoint(ui::dragPointPart(curve, {{0, 1}, PointPart::Out}, {50, 80}, true)[0].points[1],
                pathPoint(50, 50, -10, 0, 0, 30), "one side");
    // An other handle of no length takes this handle's length.
    const Contours half{model::PathContour{{pathPoint(0, 0), pathPoint(50, 50, -10, 0, 0, 0)}, false}};
    expectPoint(ui::dragPointPart(half, {{0, 1}, PointPart::In}, {50, 90}, false)[0].points[1],
                pathPoint(50, 50, 0, 40, 0, -40), "zero other");
}

TEST(PointEditorLogic, DeletingKeepsAtLeastTwoPoints) {
    EXPECT_FALSE(ui::removePathPoint({model::PathContour{{pathPoint(0, 0), pathPoint(1, 1)}, false}}, {0, 0}));
    const auto rest = ui::removePathPoint(open3(), {0, 1});
    ASSERT_TRUE(rest);
    EXPECT_EQ((*rest)[0].points, (std::vector<model::PathPoint>{pathPoint(0, 0), pathPoint(100, 100)}));
    EXPECT_FALSE(ui::removePathPoint(open3(), {0, 3}));
    EXPECT_FALSE(ui::removePathPoint(open3(), {1, 0}));
}

TEST(PointEditorLogic, LayerSpaceMapsBothWays) {
    model::Layer layer;
    layer.x = 100;
    layer.y = 100;
    layer.width = 200;
    layer.height = 100;
    layer.rotation = 90;
    layer.scale = 2;
    layer.flipX = true;
    const ui::LayerSpace s = ui::layerSpaceOf(layer, model::Viewport{0.5, 10, 20, false});
    EXPECT_EQ(s.pivot, QPointF(200, 150));
    EXPECT_EQ(s.sx, -2);
    EXPECT_EQ(s.sy, 2);
    // (210, 150): 10 right of the pivot, flipped and doubled to 20 left,
    // turned a quarter clockwise to 20 up, then zoomed and offset.
    const QPointF screen = s.toScreen({210, 150});
    EXPECT_NEAR(screen.x(), 10 + 200 * 0.5, 1e-9);
    EXPECT_NEAR(screen.y(), 20 + 130 * 0.5, 1e-9);
    const QPointF back = s.fromScreen(screen);
    EXPECT_NEAR(back.x(), 210, 1e-9);
    EXPECT_NEAR(back.y(), 150, 1e-9);
    // Scale 0 counts as 1; no pivot is the centre.
    model::Layer plain;
    plain.scale = 0;
    plain.width = 10;
    plain.height = 20;
    const ui::LayerSpace p = ui::layerSpaceOf(plain, {});
    EXPECT_EQ(p.sx, 1);
    EXPECT_EQ(p.pivot, QPointF(5, 10));
}

TEST(PointEditorLogic, TargetsAnchorsBeforeHandles) {
    const Contours c{model::PathContour{{pathPoint(0, 0, 0, 0, 20, 0), pathPoint(100, 0)}, false}};
    const ui::LayerSpace s;  // zoom 1, no offset
    EXPECT_EQ(ui::pointTargetAt(c, s, {3, -4}), (PointTarget{{0, 0}, PointPart::Anchor}));
    EXPECT_EQ(ui::pointTargetAt(c, s, {21, 1}), (PointTarget{{0, 0}, PointPart::Out}));
    EXPECT_EQ(ui::pointTargetAt(c, s, {99, 2}), (PointTarget{{0, 1}, PointPart::Anchor}));
    EXPECT_FALSE(ui::pointTargetAt(c, s, {50, 0}));
    // A handle of no length is not there.
    EXPECT_FALSE(ui::pointTargetAt(c, s, {-20, 0}));
}

TEST(PenLogic, ClicksDragsAndClosing) {
    ui::PenState pen;
    const double zoom = 2;
    EXPECT_EQ(ui::penHint(pen), "Click to place points, drag to make curves. Esc leaves the pen.");
    EXPECT_EQ(ui::penPress(pen, {10, 10}, {20, 20}, zoom), ui::PenPress::Added);
    // The first point when it is the only one: a second point, not a close.
    ui::penRelease(pen);
    EXPECT_EQ(ui::penPress(pen, {11, 11}, {22, 22}, zoom), ui::PenPress::Added);
    ui::penRelease(pen);
    EXPECT_EQ(pen.points.size(), 2u);
    EXPECT_TRUE(ui::penWouldClose(pen, {13, 10}, zoom));    // 6 screen px
    EXPECT_FALSE(ui::penWouldClose(pen, {15, 10}, zoom));   // 10 screen px
    EXPECT_EQ(ui::penPress(pen, {14, 10}, {28, 20}, zoom), ui::PenPress::Closes);
    EXPECT_EQ(pen.points.size(), 2u);

    // A drag shorter than 3 px leaves a corner; longer makes a smooth point.
    ui::PenState drag;
    ui::penPress(drag, {50, 50}, {100, 100}, 1);
    ui::penMove(drag, {51, 51}, {101.5, 101.5});
    expectPoint(drag.points[0], pathPoint(50, 50), "short drag");
    ui::penMove(drag, {60, 40}, {110, 90});
    expectPoint(drag.points[0], pathPoint(50, 50, -10, 10, 10, -10), "long drag");
    // Once curved, it follows the pointer back near the press.
    ui::penMove(drag, {51, 50}, {101, 100});
    expectPoint(drag.points[0], pathPoint(50, 50, -1, 0, 1, 0), "back");
    ui::penRelease(drag);
    ui::penMove(drag, {70, 70}, {120, 120});
    expectPoint(drag.points[0], pathPoint(50, 50, -1, 0, 1, 0), "after release");
    EXPECT_EQ(drag.hover, QPointF(70, 70));
}

TEST(PenLogic, FinishingAndUndoingPoints) {
    ui::PenState pen;
    ui::penPress(pen, {0, 0}, {}, 1);
    EXPECT_FALSE(ui::penFinish(pen, false));  // one point makes nothing
    EXPECT_TRUE(pen.points.empty());

    for (QPointF p : {QPointF(0, 0), QPointF(100, 0), QPointF(100, 100), QPointF(104, 103)}) {
        ui::penPress(pen, p, p, 1);
        ui::penRelease(pen);
    }
    ui::penDropDoubleClickPoint(pen, 1);  // 5 px from the one before
    EXPECT_EQ(pen.points.size(), 3u);
    ui::penDropDoubleClickPoint(pen, 1);  // far apart: kept
    EXPECT_EQ(pen.points.size(), 3u);
    EXPECT_EQ(ui::penHint(pen),
              QString::fromUtf8("Click the first point to close \u00b7 Enter or double-click to finish a line \u00b7 "
                                "Backspace undoes a point"));
    ui::penRemoveLast(pen);
    const auto contour = ui::penFinish(pen, true);
    ASSERT_TRUE(contour);
    EXPECT_TRUE(contour->closed);
    EXPECT_EQ(contour->points, (std::vector<model::PathPoint>{pathPoint(0, 0), pathPoint(100, 0)}));
    EXPECT_TRUE(pen.points.empty());
}

}  // namespace
