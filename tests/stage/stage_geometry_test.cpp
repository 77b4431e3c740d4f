/*
 * Checks the pure calculations behind the stage's editing handles, with no stage, store or window.
 * Most tests run a table of inputs through one function and name the failing row. Values go in as
 * plain numbers or model records and come back as new ones, so nothing is shared between tests and
 * no order of calls matters. The numbers sit on both sides of the limits, which makes a shifted
 * threshold show up.
 */
#include "features/stage/stage_geometry.h"

#include "document/factories.h"

#include <gtest/gtest.h>

using namespace tovasco;
using engine::RenderKind;
using ui::Anchor;

namespace {

// Turns anchors into text so that a failure prints names, and keeps their order, which the
// comparison includes.
QStringList names(const std::vector<Anchor>& anchors) {
    QStringList out;
    for (Anchor a : anchors) out << ui::anchorName(a);
    return out;
}

TEST(Anchors, PerKindAndNarrowedOverASelection) {
    const QStringList all{"top-left",     "top-center",    "top-right",   "middle-right",
                          "bottom-right", "bottom-center", "bottom-left", "middle-left"};
    const QStringList six{"top-left", "top-right", "middle-right", "bottom-right", "bottom-left", "middle-left"};
    const QStringList corners{"top-left", "top-right", "bottom-right", "bottom-left"};
    struct Case {
        const char* what;
        std::vector<RenderKind> kinds;
        QStringList anchors;
    };
    // A mixed selection gets the anchors that all its kinds share, in the same clockwise order.
    // Text and rect share six, while a line has just the two sides and a group just the corners,
    // so together they have none.
    const Case cases[] = {
        {"rect", {RenderKind::Rect}, all},
        {"text", {RenderKind::Text}, six},
        {"line", {RenderKind::Line}, {"middle-right", "middle-left"}},
        {"icon", {RenderKind::Icon}, corners},
        {"group", {RenderKind::Group}, corners},
        {"image", {RenderKind::Image}, all},
        {"two rects", {RenderKind::Rect, RenderKind::Rect}, all},
        {"text and rect", {RenderKind::Text, RenderKind::Rect}, six},
        {"line and text", {RenderKind::Line, RenderKind::Text}, {"middle-right", "middle-left"}},
        {"line and group", {RenderKind::Line, RenderKind::Group}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(ui::anchorsForKinds(c.kinds)), c.anchors) << c.what;
}

TEST(PivotDrop, SnapsToHalvesWithinTenPixelsAndClamps) {
    struct Case {
        const char* what;
        QPointF local;
        double w, h;
        bool ellipse;
        double fx, fy;
    };
    // The limit is in pixels, not in fractions: 108 is 8 px from the middle of 200 and snaps to
    // 0.5, while 61 is 11 px from the middle of 100 and stays at 0.61. In a 20 px box every point
    // is within 5 px of an edge or the middle, so a snap cannot be avoided there. Fractions are
    // held between -1 and 2. The ellipse row adds half the size first: (8, -50) becomes (108, 0).
    const Case cases[] = {
        {"8 px off the centre of 200 x 100 snaps", {108, 50}, 200, 100, false, 0.5, 0.5},
        {"the example point on a wide box", {125, 50}, 200, 100, false, 0.625, 0.5},
        {"11 px off the centre stays", {100, 61}, 200, 100, false, 0.5, 0.61},
        {"a small box always snaps", {13, 2}, 20, 20, false, 0.5, 0},
        {"far outside is clamped", {-900, 5000}, 200, 100, false, -1, 2},
        {"an ellipse counts from its centre", {8, -50}, 200, 100, true, 0.5, 0},
        {"zero size counts as one", {0.5, 0}, 0, 0, false, 0.5, 0},
    };
    for (const Case& c : cases) {
        const model::Point p = ui::pivotFromDrop(c.local, c.w, c.h, c.ellipse);
        EXPECT_NEAR(p.x, c.fx, 1e-12) << c.what;
        EXPECT_NEAR(p.y, c.fy, 1e-12) << c.what;
    }
}

TEST(TransformerRules, RotationSnapsEvery45DegreesAndBoxesUnder4PxAreRefused) {
    struct Rot {
        double in, out;
    };
    // The snap reaches 4 degrees to either side, limit included: -4 goes to 0 and 4.1 stays. The
    // result is the nearest multiple and is not wrapped, so 358 becomes 360 rather than 0.
    for (const Rot& r : {Rot{3.9, 0}, Rot{-4, 0}, Rot{4.1, 4.1}, Rot{47, 45}, Rot{132, 135}, Rot{-93, -90},
                         Rot{358, 360}, Rot{22.5, 22.5}})
        EXPECT_DOUBLE_EQ(ui::snapRotation(r.in), r.out) << r.in;
    EXPECT_TRUE(ui::acceptsBox(4, 100));
    // The sign is ignored, since a size can turn negative when a side is dragged past the opposite
    // one. Both sides have to reach 4.
    EXPECT_TRUE(ui::acceptsBox(-4, 4));
    EXPECT_FALSE(ui::acceptsBox(3.9, 100));
    EXPECT_FALSE(ui::acceptsBox(100, -3.9));
}

TEST(GapLabel, WholePixels) {
    EXPECT_EQ(ui::gapLabel(23.6), "24 px");
    EXPECT_EQ(ui::gapLabel(24), "24 px");
    // Exact halves round up.
    EXPECT_EQ(ui::gapLabel(12.5), "13 px");
    EXPECT_EQ(ui::gapLabel(0), "0 px");
}

TEST(TransformEnd, MovesThePivotByTheNodeAndMultipliesScale) {
    model::Layer layer = model::createRectLayer(model::defaultCanvas(), [](model::Layer& l) {
        l.x = 100;
        l.y = 50;
        l.width = 200;
        l.height = 80;
        l.scale = 1.5;
        l.rotation = 10;
        l.pivot = model::Point{0.25, 1};
    });
    // Position, the two scales, then rotation. The position (150, 130) is the layer's pivot on the
    // canvas: 100 + 200 * 0.25 and 50 + 80 * 1.
    const ui::NodePlacement before{150, 130, 1.5, 1.5, 10};
    const ui::NodePlacement after{170, 120, 3, 0.75, 55};
    const model::TransformResult r = ui::transformEndResult(layer, before, after);
    EXPECT_EQ(r.id, layer.id);
    // The node's move of (20, -10) is added to the pivot point, giving (170, 120). The layer's
    // scale is multiplied by after / before: 1.5 * 3 / 1.5 = 3 and 1.5 * 0.75 / 1.5 = 0.75.
    EXPECT_DOUBLE_EQ(r.centerX, 100 + 200 * 0.25 + 20);
    EXPECT_DOUBLE_EQ(r.centerY, 50 + 80 * 1 - 10);
    EXPECT_DOUBLE_EQ(r.scaleX, 3);
    EXPECT_DOUBLE_EQ(r.scaleY, 0.75);
    EXPECT_DOUBLE_EQ(r.rotation, 55);

    // Without a pivot the centre counts; a recorded scale of 0 keeps the layer's.
    layer.pivot.reset();
    // The recorded x scale of 0 would be a division by zero, so x keeps 1.5, while y still becomes
    // 1.5 * 3 / 1.5 = 3. The node does not move, which leaves the plain centre (100 + 100, 50 +
    // 40).
    const model::TransformResult z = ui::transformEndResult(layer, {0, 0, 0, 1.5, 0}, {0, 0, 2, 3, 0});
    EXPECT_DOUBLE_EQ(z.centerX, 200);
    EXPECT_DOUBLE_EQ(z.centerY, 90);
    EXPECT_DOUBLE_EQ(z.scaleX, 1.5);
    EXPECT_DOUBLE_EQ(z.scaleY, 3);
}

// Points 100 apart on the x axis from 0, with all other fields at their defaults.
model::MotionPath straightPath(int points) {
    model::MotionPath path;
    for (int i = 0; i < points; ++i) {
        model::PathPoint p;
        p.x = 100.0 * i;
        path.points.push_back(p);
    }
    return path;
}

TEST(MotionPathEdits, InsertLandsBetweenTheAnchorsOfTheNearestSegment) {
    const model::MotionPath path = straightPath(3);  // 0, 100, 200
    struct Case {
        QPointF at;
        int index;
    };
    // (40, 5) is nearest to the first segment and becomes point 1; 199 is nearest to the second
    // and becomes point 2. A click at -30 lies before the path and still goes in after the first
    // point, which keeps its place at index 0.
    for (const Case& c : {Case{{40, 5}, 1}, Case{{150, -5}, 2}, Case{{199, 0}, 2}, Case{{-30, 0}, 1}}) {
        const model::MotionPath next = ui::insertMotionPathPoint(path, c.at);
        ASSERT_EQ(next.points.size(), 4u);
        EXPECT_DOUBLE_EQ(next.points[size_t(c.index)].x, c.at.x()) << c.at.x();
        // The new point takes the clicked position itself, not its projection on the line, and
        // starts without an outgoing handle.
        EXPECT_DOUBLE_EQ(next.points[size_t(c.index)].y, c.at.y());
        EXPECT_DOUBLE_EQ(next.points[size_t(c.index)].outX, 0);
        EXPECT_DOUBLE_EQ(next.points.back().x, 200) << "never after the last point";
    }
}

TEST(MotionPathEdits, RemovalKeepsTheFirstPointAndTwoPoints) {
    const model::MotionPath three = straightPath(3);
    // Three refusals: the first point, a removal that would leave a single point, and an index
    // past the end.
    EXPECT_FALSE(ui::removeMotionPathPoint(three, 0));
    EXPECT_FALSE(ui::removeMotionPathPoint(straightPath(2), 1));
    EXPECT_FALSE(ui::removeMotionPathPoint(three, 3));
    const auto removed = ui::removeMotionPathPoint(three, 1);
    ASSERT_TRUE(removed);
    ASSERT_EQ(removed->points.size(), 2u);
    EXPECT_DOUBLE_EQ(removed->points[1].x, 200);
}

TEST(MotionPathEdits, HandlesMirrorWithAltAlsoOnTheEnds) {
    const model::MotionPath path = straightPath(2);
    // The flag after the index picks the incoming handle when true and the outgoing one when
    // false; the last flag mirrors the offset to the other side.
    const model::MotionPath plain = ui::setMotionPathHandle(path, 0, false, {10, 20}, false);
    EXPECT_DOUBLE_EQ(plain.points[0].outX, 10);
    EXPECT_DOUBLE_EQ(plain.points[0].inX, 0);
    const model::MotionPath mirrored = ui::setMotionPathHandle(path, 0, false, {10, 20}, true);
    EXPECT_DOUBLE_EQ(mirrored.points[0].inX, -10);
    EXPECT_DOUBLE_EQ(mirrored.points[0].inY, -20);
    // The end point has no segment after it, yet its outgoing handle is still written.
    const model::MotionPath last = ui::setMotionPathHandle(path, 1, true, {-5, 0}, true);
    EXPECT_DOUBLE_EQ(last.points[1].outX, 5);
    // Mirroring y 0 by plain negation gives -0.0, which compares equal to 0, so the sign bit has
    // to be tested.
    EXPECT_FALSE(std::signbit(last.points[1].outY)) << "no negative zero in the file";
}

}  // namespace
