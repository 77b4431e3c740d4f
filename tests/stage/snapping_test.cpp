#include "features/stage/snapping.h"

#include <gtest/gtest.h>

using namespace tovasco;
using model::Rect;
using ui::SnapGap;

namespace {

TEST(SnapTargets, CanvasFirstThenEveryOtherBoxOnBothAxes) {
    const ui::SnapTargets t = ui::snapTargets(400, 200, {Rect{10, 20, 30, 40}});
    EXPECT_EQ(t.x, (std::vector<double>{0, 200, 400, 10, 25, 40}));
    EXPECT_EQ(t.y, (std::vector<double>{0, 100, 200, 20, 40, 60}));
    ASSERT_EQ(t.rects.size(), 1u);  // the canvas is no gap neighbour
    EXPECT_EQ(t.rects[0], (Rect{10, 20, 30, 40}));
}

TEST(SnapToLines, NearestPairWithinReachWinsAndNamesEveryLineItMeets) {
    struct Case {
        const char* what;
        std::vector<double> box, targets;
        double distance;
        double delta;
        std::vector<double> guides;
    };
    const Case cases[] = {
        {"nothing in reach", {100, 150, 200}, {0, 500}, 6, 0, {}},
        {"start meets a target", {103, 153, 203}, {100}, 6, -3, {100}},
        {"the smaller distance wins", {100, 150, 200}, {104, 148}, 6, -2, {148}},
        {"first pair keeps a tie", {100, 150, 200}, {103, 197}, 6, 3, {103}},
        {"exactly at the reach counts", {100, 150, 200}, {206}, 6, 6, {206}},
        {"one move meets close lines", {100, 150, 200}, {98, 148, 147.7, 230}, 6, -2, {98, 148, 147.7}},
        {"duplicate targets once", {10, 20, 30}, {31, 31}, 6, 1, {31}},
    };
    for (const Case& c : cases) {
        const ui::LineSnap r = ui::snapToLines(c.box, c.targets, c.distance);
        EXPECT_DOUBLE_EQ(r.delta, c.delta) << c.what;
        EXPECT_EQ(r.guides, c.guides) << c.what;
    }
}

TEST(SnapToEqualGaps, CentringBetweenTwoNeighboursGivesTwoMarkers) {
    // A at 0..100, B at 300..400: the 100 px box is centred at 150.
    const Rect box{147, 0, 100, 100};
    const ui::GapSnap r = ui::snapToEqualGaps(box, {Rect{0, 0, 100, 100}, Rect{300, 0, 100, 100}}, 6);
    EXPECT_DOUBLE_EQ(r.dx, 3);
    EXPECT_DOUBLE_EQ(r.dy, 0);
    const std::vector<SnapGap> expected{{"x", {100, 50}, {150, 50}, 50}, {"x", {250, 50}, {300, 50}, 50}};
    EXPECT_EQ(r.gaps, expected);
}

TEST(SnapToEqualGaps, SameGapBesideTheNearestNeighbourOnEitherSide) {
    // Two neighbours 20 px apart; the box right of them takes the same gap.
    const std::vector<Rect> rects{Rect{0, 0, 50, 50}, Rect{70, 0, 50, 50}};
    const ui::GapSnap right = ui::snapToEqualGaps(Rect{143, 10, 30, 30}, rects, 6);
    EXPECT_DOUBLE_EQ(right.dx, -3);
    ASSERT_EQ(right.gaps.size(), 1u);
    EXPECT_EQ(right.gaps[0], (SnapGap{"x", {120, 25}, {140, 25}, 20}));

    // Mirrored: the box left of them.
    const std::vector<Rect> mirrored{Rect{200, 0, 50, 50}, Rect{270, 0, 50, 50}};
    const ui::GapSnap left = ui::snapToEqualGaps(Rect{152, 10, 30, 30}, mirrored, 6);
    EXPECT_DOUBLE_EQ(left.dx, -2);
    ASSERT_EQ(left.gaps.size(), 1u);
    EXPECT_EQ(left.gaps[0], (SnapGap{"x", {180, 25}, {200, 25}, 20}));
}

TEST(SnapToEqualGaps, VerticalGapsUseColumnNeighboursAndAxisY) {
    const std::vector<Rect> rects{Rect{0, 0, 100, 40}, Rect{0, 200, 100, 40}};
    const ui::GapSnap r = ui::snapToEqualGaps(Rect{10, 98, 80, 40}, rects, 6);
    EXPECT_DOUBLE_EQ(r.dx, 0);
    EXPECT_DOUBLE_EQ(r.dy, 2);  // centred at 100: gaps of 60 each
    const std::vector<SnapGap> expected{{"y", {50, 40}, {50, 100}, 60}, {"y", {50, 140}, {50, 200}, 60}};
    EXPECT_EQ(r.gaps, expected);
}

TEST(SnapToEqualGaps, NeighboursOutsideTheRowOrOverlappingPairsDoNotCount) {
    // The second rect only touches the box's row at its edge (open intervals).
    EXPECT_TRUE(ui::snapToEqualGaps(Rect{147, 0, 100, 100}, {Rect{0, 0, 100, 100}, Rect{300, 100, 100, 100}}, 6)
                    .gaps.empty());
    // Overlapping neighbours have a negative gap.
    EXPECT_TRUE(ui::snapToEqualGaps(Rect{300, 0, 10, 10}, {Rect{0, 0, 100, 10}, Rect{50, 0, 100, 10}}, 6).gaps.empty());
}

TEST(SnapMove, EqualGapWinsItsAxisOverACloserLine) {
    // Canvas 400 wide; A and B leave a centring place 3 px away, a third
    // layer's left edge is 1 px away from the box's left edge.
    const Rect a{0, 0, 100, 100}, b{300, 0, 100, 100}, c{148, 300, 100, 50};
    const Rect box{147, 10, 100, 80};
    const ui::MoveSnap r = ui::snapMove(box, ui::snapTargets(400, 400, {a, b, c}), 6);
    EXPECT_DOUBLE_EQ(r.dx, 3);
    EXPECT_DOUBLE_EQ(r.dy, 0);  // its centre already lies on A's and B's centre line
    EXPECT_EQ(r.guides.x, std::vector<double>{200});  // the canvas centre meets the box centre
    EXPECT_EQ(r.guides.y, std::vector<double>{50});
    const std::vector<SnapGap> gaps{{"x", {100, 50}, {150, 50}, 50}, {"x", {250, 50}, {300, 50}, 50}};
    EXPECT_EQ(r.gaps, gaps);

    // Without the pair, the line of the third layer takes the axis.
    const ui::MoveSnap line = ui::snapMove(box, ui::snapTargets(400, 400, {c}), 6);
    EXPECT_DOUBLE_EQ(line.dx, 1);
    EXPECT_EQ(line.guides.x, (std::vector<double>{148, 198, 248}));
    EXPECT_TRUE(line.gaps.empty());
}

TEST(SnapMove, ReachFollowsTheZoom) {
    // The box's left edge is 4 px from the canvas edge; its right edge (and
    // centre) are 5 px from the other layer's centre (and left edge).
    const Rect box{4, 300, 100, 100};
    const Rect other{59, 600, 100, 100};
    const ui::SnapTargets targets = ui::snapTargets(1080, 1080, {other});
    struct Case {
        double zoom;
        double dx;
        std::vector<double> guides;
    };
    for (const Case& c : {Case{1, -4, {0}}, Case{2, 0, {}}}) {
        const ui::MoveSnap r = ui::snapMove(box, targets, ui::kSnapScreenDistance / c.zoom);
        EXPECT_DOUBLE_EQ(r.dx, c.dx) << "zoom " << c.zoom;
        EXPECT_EQ(r.guides.x, c.guides) << "zoom " << c.zoom;
    }
}

}  // namespace
