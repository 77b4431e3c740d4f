/*
 * Checks how a project's frames share one clock when transitions make neighbours overlap. The
 * helpers turn short frame definitions into a project, and the tests ask the timeline functions
 * for spans, overlaps, the frame at a time and a frame's local time. A frame starts where the one
 * before it ends, less the overlap of that one's outgoing transition, so one limited overlap moves
 * each later start. Snapping to the frame grid is checked apart from any project.
 */
#include "animation/timeline.h"

#include <gtest/gtest.h>

using namespace tovasco::model;

namespace {

// The defaults give a frame without a transition, so {800} in a test means 800 ms followed by a
// plain cut.
struct FrameDef {
    double durationMs;
    QString type = "none";
    std::optional<double> transitionMs = std::nullopt;
    std::optional<Easing> easing = std::nullopt;
};

// Each frame is copied into its own shared const object, so tests can compare pointers with
// p.frames to see that a result names the very frame and not an equal one. Ids run f0, f1 and so
// on.
Project project(const std::vector<FrameDef>& defs) {
    Project p;
    int i = 0;
    for (const FrameDef& d : defs) {
        Frame f;
        f.id = QStringLiteral("f%1").arg(i++);
        f.durationMs = d.durationMs;
        f.transitionOut.type = d.type;
        f.transitionOut.durationMs = d.transitionMs;
        f.transitionOut.easing = d.easing;
        p.frames.push_back(std::make_shared<const Frame>(f));
    }
    return p;
}

}  // namespace

TEST(FrameSpans, OverlapsAreLimitedByBothFrames) {
    const Project p = project({{3000, "fade", 500}, {2000, "slide", 2500}, {4000, "fade", 800}});
    const std::vector<FrameSpan> spans = frameSpans(p);
    ASSERT_EQ(spans.size(), 3u);
    struct Expected {
        double start, end, in, out;
    };
    // The slide asks for 2500 ms, but its frame lasts 2000 and the incoming fade already uses 500,
    // so 1500 is left. The third frame therefore starts at 4500 − 1500 = 3000. Its own fade has no
    // frame to run into and counts 0.
    const Expected expected[] = {{0, 3000, 0, 500}, {2500, 4500, 500, 1500}, {3000, 7000, 1500, 0}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(spans[i].index, static_cast<int>(i));
        EXPECT_EQ(spans[i].startMs, expected[i].start) << i;
        EXPECT_EQ(spans[i].endMs, expected[i].end) << i;
        EXPECT_EQ(spans[i].inMs, expected[i].in) << i;
        EXPECT_EQ(spans[i].outMs, expected[i].out) << i;
        EXPECT_EQ(spans[i].frame, p.frames[i]);
    }
    EXPECT_EQ(projectDurationMs(p), 7000);
    EXPECT_EQ(transitionOverlapMs(p, 1), 1500);
    EXPECT_EQ(transitionOverlapMs(p, 7), 0);
    EXPECT_EQ(frameStartMs(p, 2), 3000);
    EXPECT_EQ(frameStartMs(p, -1), 0);
}

TEST(FrameSpans, TransitionsThatOverlapNothing) {
    // "none", zero length, a missing length and the last frame's transition.
    const Project p = project({{1000, "none", 400}, {1000, "fade", 0}, {1000, "fade"}, {1000, "fade", 500}});
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(effectiveTransition(p, i)) << i;
    EXPECT_FALSE(effectiveTransition(p, 9));
    EXPECT_EQ(projectDurationMs(p), 4000);

    // Here the next frame is the limit: 5000 is cut to its 800 ms, so it starts at 1000 − 800 =
    // 200 and ends together with the first.
    const Project longer = project({{1000, "fade", 5000}, {800}, {1000}});
    const std::vector<FrameSpan> spans = frameSpans(longer);
    EXPECT_EQ(spans[0].outMs, 800);
    EXPECT_EQ(spans[1].startMs, 200);
    EXPECT_EQ(spans[1].endMs, 1000);
    EXPECT_EQ(spans[2].startMs, 1000);
}

// A lone frame's fade has nothing to overlap, and times outside the project are held to its ends:
// −50 gives 0 and 9000 gives 3000.
TEST(FrameAtTime, SingleFrameAndEnds) {
    const Project p = project({{3000, "fade", 500}});
    const auto spans = frameSpans(p);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].inMs, 0);
    EXPECT_EQ(spans[0].outMs, 0);
    for (double t : {-50.0, 0.0, 1500.0, 2999.0, 3000.0, 9000.0}) {
        const auto at = frameAtTime(p, t);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->index, 0);
        EXPECT_FALSE(at->transition);
    }
    EXPECT_EQ(frameAtTime(p, -50)->localMs, 0);
    EXPECT_EQ(frameAtTime(p, 9000)->localMs, 3000);
}

TEST(FrameAtTime, AcrossOverlappingTransitions) {
    const Project p = project({{3000, "fade", 500, Easing::preset("linear")},
                               {2000, "slide", 2500, Easing::preset("cubic-in")},
                               {4000}});
    struct Case {
        double t;
        int index;
        double localMs;
        bool transition;
        int toIndex;
        double toLocalMs;
        double progress;
        int display;
    };
    // Progress is eased: at 3750 the slide is (3750 − 3000) / 1500 = 0.5 through, and cubic-in
    // makes that 0.125. The display frame still switches there, so it goes by elapsed time and not
    // by eased progress. At 3000 one overlap ends as the next begins, and the later one wins.
    const Case cases[] = {
        {1000, 0, 1000, false, 0, 0, 0, 0},
        {2500, 0, 2500, true, 1, 0, 0, 0},
        {2700, 0, 2700, true, 1, 200, 0.4, 0},
        {2750, 0, 2750, true, 1, 250, 0.5, 1},
        {2999, 0, 2999, true, 1, 499, 0.998, 1},
        {3000, 1, 500, true, 2, 0, 0, 1},
        {3750, 1, 1250, true, 2, 750, 0.125, 2},
        {4500, 2, 1500, false, 0, 0, 0, 2},
        {7000, 2, 4000, false, 0, 0, 0, 2},
        {8000, 2, 4000, false, 0, 0, 0, 2},
    };
    for (const Case& c : cases) {
        const auto at = frameAtTime(p, c.t);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->index, c.index) << c.t;
        EXPECT_EQ(at->frame, p.frames[static_cast<size_t>(c.index)]) << c.t;
        EXPECT_DOUBLE_EQ(at->localMs, c.localMs) << c.t;
        ASSERT_EQ(at->transition.has_value(), c.transition) << c.t;
        if (c.transition) {
            EXPECT_EQ(at->transition->toIndex, c.toIndex) << c.t;
            EXPECT_EQ(at->transition->to, p.frames[static_cast<size_t>(c.toIndex)]);
            EXPECT_DOUBLE_EQ(at->transition->toLocalMs, c.toLocalMs) << c.t;
            EXPECT_NEAR(at->transition->progress, c.progress, 1e-12) << c.t;
            EXPECT_EQ(at->transition->outgoing, p.frames[static_cast<size_t>(c.index)]->transitionOut);
        }
        EXPECT_EQ(displayFrameIndexAt(p, c.t), c.display) << c.t;
    }
}

TEST(FrameLocalTime, AnyFrameClamped) {
    // The second frame starts at 3000 − 500 = 2500, so 2700 is 200 ms into it.
    const Project p = project({{3000, "fade", 500}, {2000}});
    EXPECT_EQ(frameLocalTimeMs(p, 1, 1000), 0);     // not started yet
    EXPECT_EQ(frameLocalTimeMs(p, 1, 2700), 200);   // inside the overlap
    EXPECT_EQ(frameLocalTimeMs(p, 0, 4000), 3000);  // ended
    EXPECT_EQ(frameLocalTimeMs(p, 1, 9000), 2000);
    EXPECT_EQ(frameLocalTimeMs(p, 5, 100), 0);
}

TEST(Timeline, ProjectWithoutFramesIsEmpty) {
    const Project empty;
    EXPECT_TRUE(frameSpans(empty).empty());
    EXPECT_EQ(projectDurationMs(empty), 0);
    EXPECT_FALSE(frameAtTime(empty, 100));
    EXPECT_FALSE(displayFrameIndexAt(empty, 100));
    EXPECT_EQ(frameLocalTimeMs(empty, 0, 100), 0);
    EXPECT_EQ(frameStartMs(empty, 0), 0);
}

TEST(SnapTime, GridOfThirtyFramesPerSecond) {
    // A time goes to the nearest thirtieth of a second and then to a whole millisecond: 17 is 0.51
    // steps, becomes 1 step and reads 33. Halves round upwards, so 50 (1.5 steps) gives 67 but −50
    // gives −33.
    const std::pair<double, double> cases[] = {{16, 0},       {17, 33},     {50, 67},   {1234, 1233},
                                               {1000, 1000}, {-50, -33},   {0, 0},     {33.34, 33},
                                               {99, 100},    {-16.6, -0}};
    for (auto [in, out] : cases) EXPECT_EQ(snapTimeMs(in), out) << in;
}
