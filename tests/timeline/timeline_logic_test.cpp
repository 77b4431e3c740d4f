// The timeline's pure rules: snapping, drag limits, ruler, zoom, bars.

#include "features/timeline/timeline_logic.h"

#include "document/factories.h"
#include "support/animation_blocks.h"

#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>

namespace tovasco {
namespace {

using model::AnimationValue;
using test_support::animationBlock;
using ui::AnimationLaneItem;
using ui::DragMode;

// The label repeats the property, so a test that needs a bar called "Fade" passes that as the
// property. The single block covers the whole item, with its length worked out as end − start.
AnimationLaneItem item(const QString& id, const QString& property, double start, double end) {
    AnimationLaneItem i;
    i.id = id;
    i.property = property;
    i.label = property;
    i.startMs = start;
    i.endMs = end;
    i.blocks.push_back(animationBlock(id, property, AnimationValue::base(), AnimationValue::base(), start, end - start));
    return i;
}

TEST(TimelineRuler, StepIsTheFirstWithAtMostEightIntervals) {
    // 800 / 100 is exactly 8 intervals and still fits, while 801 needs the next step, 250. For
    // 300000 even the largest step gives ten intervals, and it is used all the same.
    struct Case {
        double span;
        double step;
    } cases[] = {{2300, 500}, {800, 100}, {801, 250}, {40000, 5000}, {41000, 10000}, {80000, 10000},
                 {81000, 30000}, {300000, 30000}, {2000, 250}};
    for (const Case& c : cases) EXPECT_EQ(ui::rulerStep(c.span), c.step) << c.span;
}

TEST(TimelineRuler, TwoSecondFrameTicksEveryHalfSecond) {
    // The keyframe view shows a 2 s frame over 2.3 s.
    const auto ticks = ui::rulerTicks(2000 * ui::keyframeSpanFactor);
    QStringList labels;
    for (const auto& t : ticks) labels << t.label;
    EXPECT_EQ(labels, (QStringList{"0s", "0.5s", "1s", "1.5s", "2s"}));
    // The last label is centred because 2 s lies inside the 2.3 s span; a tick at the very end of
    // the span is right-aligned, as the 40 s case below shows.
    EXPECT_EQ(ticks.front().align, ui::LabelAlign::Left);
    EXPECT_EQ(ticks.back().align, ui::LabelAlign::Center);
}

TEST(TimelineRuler, LabelsDropTrailingZeros) {
    struct Case {
        double ms, step;
        const char* label;
    } cases[] = {{750, 250, "0.75s"}, {250, 250, "0.25s"}, {500, 250, "0.5s"}, {1000, 250, "1s"},
                 {300, 100, "0.3s"},  {0, 100, "0s"},      {5000, 5000, "5s"},  {30000, 30000, "30s"},
                 {1500, 500, "1.5s"}, {2000, 1000, "2s"}};
    for (const Case& c : cases) EXPECT_EQ(ui::rulerLabel(c.ms, c.step), c.label) << c.ms << " " << c.step;
}

TEST(TimelineRuler, LastTickWithinHalfAMillisecondAndRightAligned) {
    const auto ticks = ui::rulerTicks(40000);
    ASSERT_EQ(ticks.size(), 9u);
    EXPECT_EQ(ticks.back().ms, 40000);
    EXPECT_EQ(ticks.back().align, ui::LabelAlign::Right);
    EXPECT_EQ(ui::rulerTicks(300000).size(), 11u);  // ten 30 s intervals
    // The tick at 3000 lies 0.4 ms past the span of 2999.6 and is still kept.
    EXPECT_EQ(ui::rulerTicks(2999.6).back().ms, 3000);
}

TEST(TimelineZoom, PresetsFromFitAndAtTheEnds) {
    // An empty zoom means fitted, from which one step goes to 400 or 100. A value between presets
    // goes to its neighbours, 300 to 400 or 200. With no preset further out the zoom stays as it
    // is: 20 isn't raised to 50 by zooming out.
    struct Case {
        std::optional<double> zoom;
        std::optional<double> in, out;
    } cases[] = {{std::nullopt, 400, 100}, {800, 800, 400}, {50, 100, 50},
                 {300, 400, 200},          {20, 50, 20},    {2000, 2000, 800}};
    for (const Case& c : cases) {
        EXPECT_EQ(ui::zoomedIn(c.zoom), c.in) << c.zoom.value_or(-1);
        EXPECT_EQ(ui::zoomedOut(c.zoom), c.out) << c.zoom.value_or(-1);
    }
}

TEST(TimelineZoom, WheelScalesTheFittedScale) {
    // Fitted: 1150 px for 2300 ms is 500 px/s.
    EXPECT_NEAR(ui::wheelZoom(std::nullopt, 1150, 2300, 0), 500, 1e-9);
    // With a zoom given the fitted width isn't used, so 0 does here. A negative delta zooms in, by
    // exp(0.002 × 120) = exp(0.24).
    EXPECT_NEAR(ui::wheelZoom(400, 0, 2300, -120), 400 * std::exp(0.24), 1e-9);
    EXPECT_LT(ui::wheelZoom(400, 0, 2300, 120), 400);
    // 2.3 s at 400 px/s is 920 px; the fitted width of 999 counts only without a zoom.
    EXPECT_DOUBLE_EQ(ui::trackWidthPx(2300, 400, 999), 920);
    EXPECT_EQ(ui::trackWidthPx(2300, std::nullopt, 999), 999);
}

TEST(TimelineSnap, NoTargetsSnapsTheFirstCandidateToTheGrid) {
    const auto r = ui::snapToTargets({1020}, {}, 40);
    // 1020 ms is 30.6 steps of the 1/30 s grid, so it goes to step 31 at 1033.33, an offset of
    // 13.33. The grid isn't reported as a target; a last argument of 0 turns it off.
    EXPECT_NEAR(r.offset, 1000.0 / 30 * 31 - 1020, 1e-9);
    EXPECT_FALSE(r.target);
    EXPECT_EQ(ui::snapToTargets({1020}, {}, 40, 0), ui::SnapResult{});
}

TEST(TimelineSnap, ClosestPairWinsAndTiesKeepTheFirst) {
    // The offset is what must be added to the candidate: 1620 + 5 = 1625. A threshold of 0 still
    // accepts an exact hit and reports it, even when the target is 0.
    struct Case {
        std::vector<double> candidates, targets;
        double threshold;
        double offset;
        std::optional<double> target;
    } cases[] = {
        {{1020, 1620}, {1000, 1625}, 40, 5, 1625},   // the second candidate is closer
        {{1020}, {1000, 1040}, 40, -20, 1000},       // equal distances: first target
        {{1000, 2000}, {990, 2010}, 40, -10, 990},   // equal distances: first candidate
        {{1000}, {1008}, 8, 8, 1008},                // at the threshold counts
        {{0}, {0}, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        const auto r = ui::snapToTargets(c.candidates, c.targets, c.threshold);
        EXPECT_DOUBLE_EQ(r.offset, c.offset);
        EXPECT_EQ(r.target, c.target);
    }
}

TEST(TimelineDrag, LimitsComeFromItemsOfTheSameProperty) {
    const auto fade = item("a", "opacity", 1000, 1600);
    const std::vector<AnimationLaneItem> siblings{item("before", "opacity", 0, 800), item("after", "opacity", 2000, 2500),
                                                  item("overlap", "opacity", 1200, 1800), item("other", "scale", 1700, 1900),
                                                  fade};
    // The room runs from the end of "before" at 800 to the start of "after" at 2000. "overlap"
    // already crosses the item and sets no limit, nor does the item itself, which is in the list
    // too.
    const auto limits = ui::blockMoveLimits(fade, siblings);
    EXPECT_EQ(limits.minMs, 800);
    EXPECT_EQ(limits.maxMs, 2000);
    const auto free = ui::blockMoveLimits(fade, {item("other", "scale", 1700, 1900)});
    EXPECT_EQ(free.minMs, 0);
    // With no neighbour of the same property only 0 on the left holds; the right side is open,
    // even past the end of the frame.
    EXPECT_TRUE(std::isinf(free.maxMs));
}

TEST(TimelineDrag, ModesSnapAndClamp) {
    const auto fade = item("a", "opacity", 1000, 1600);
    const std::vector<AnimationLaneItem> siblings{fade, item("next", "opacity", 2000, 2500)};
    // Trims keep at least 50 ms: a start pushed too far stops at 1600 − 50 = 1550, an end pulled
    // too far at 1000 + 50 = 1050. An end pulled to 2600 stops at 2000, where the next item
    // begins.
    struct Case {
        DragMode mode;
        double delta;
        std::vector<double> targets;
        bool snapping;
        double start, end;
        std::optional<double> snappedTo;
    } cases[] = {
        // The end lands 5 ms from the target at 2000: the whole block snaps.
        {DragMode::Move, 395, {2000}, true, 1400, 2000, 2000},
        // Past the next fade-in: stops where it starts.
        {DragMode::Move, 900, {}, false, 1400, 2000, std::nullopt},
        // Nothing near: the start snaps to the grid (1210 → 1200).
        {DragMode::Move, 210, {}, true, 1200, 1800, std::nullopt},
        // Alt: free movement, no grid.
        {DragMode::Move, 210, {}, false, 1210, 1810, std::nullopt},
        {DragMode::Move, -5000, {}, false, 0, 600, std::nullopt},
        // Trimming the start past the end stops 50 ms before it.
        {DragMode::Start, 2000, {}, false, 1550, 1600, std::nullopt},
        {DragMode::Start, -1200, {}, false, 0, 1600, std::nullopt},
        {DragMode::Start, 3, {1000}, true, 1000, 1600, 1000},
        {DragMode::End, 1000, {}, false, 1000, 2000, std::nullopt},
        {DragMode::End, -2000, {}, false, 1000, 1050, std::nullopt},
    };
    for (const Case& c : cases) {
        ui::TimelineDrag drag;
        drag.mode = c.mode;
        // The drag holds pointers to the item and its siblings, so both must outlive the call.
        drag.item = &fade;
        drag.siblings = &siblings;
        drag.deltaMs = c.delta;
        drag.snapTargets = c.targets;
        drag.snapThresholdMs = 8;
        drag.snapping = c.snapping;
        const auto r = ui::dragTimelineItem(drag);
        EXPECT_EQ(r.startMs, c.start) << int(c.mode) << " " << c.delta;
        EXPECT_EQ(r.endMs, c.end) << int(c.mode) << " " << c.delta;
        EXPECT_EQ(r.snappedTo, c.snappedTo) << int(c.mode) << " " << c.delta;
    }
}

TEST(TimelineSnapTargets, KeyframeTargetsAndFrameBeats) {
    // The targets come as frame start, frame end, the given time, the other items' edges, then
    // beats. The edges of "a", 100 and 700, are missing, or a drag would snap to its own starting
    // place.
    const std::vector<AnimationLaneItem> items{item("a", "opacity", 100, 700), item("b", "scale", 900, 1500)};
    EXPECT_EQ(ui::keyframeSnapTargets("a", items, 3000, 1234, {500}),
              (std::vector<double>{0, 3000, 1234, 900, 1500, 500}));

    auto project = model::createProject([](model::Project& p) {
        p.frames = {model::createFrame([](model::Frame& f) { f.id = "f1"; f.durationMs = 2000; }),
                    model::createFrame([](model::Frame& f) { f.id = "f2"; f.durationMs = 2000; })};
        model::AudioClip clip;
        clip.id = "c";
        clip.durationMs = 5000;
        // Frame times count from each frame's start. The beat at 2000 is on the border and belongs
        // to both frames, as 2000 and as 0; 2600 becomes 600 in the second, and 4500 lies past
        // both.
        clip.beats = std::vector<double>{500, 2000, 2600, 4500};
        model::AudioClip muted = clip;
        muted.id = "m";
        muted.lane = 1;
        muted.muted = true;
        muted.beats = std::vector<double>{3000};
        p.audioClips = {clip, muted};
    });
    EXPECT_EQ(ui::frameBeatTimes(*project, "f1"), (std::vector<double>{500, 2000}));
    EXPECT_EQ(ui::frameBeatTimes(*project, "f2"), (std::vector<double>{0, 600}));
    EXPECT_TRUE(ui::frameBeatTimes(*project, "gone").empty());
}

TEST(TimelineLaneItems, GroupsBlocksAndMarkers) {
    model::Layer layer = model::createRectLayer(model::defaultCanvas());
    auto g1 = animationBlock("g1", "opacity", AnimationValue::base(), AnimationValue::base(), 200, 400);
    g1.presetGroupId = "grp";
    g1.presetId = "no-such-preset";
    auto g2 = animationBlock("g2", "scale", AnimationValue::base(), AnimationValue::base(), 100, 800);
    g2.presetGroupId = "grp";
    // The two "grp" blocks stand apart in the list on purpose: they form one item in the place of
    // the first. It spans from the earliest start, 100, to the latest end, 100 + 800 = 900.
    layer.animations = {g1, animationBlock("hide", "hideShow", AnimationValue::base(), AnimationValue::base(), 1500, 0),
                        animationBlock("rot", "rotation", AnimationValue::base(), AnimationValue::base(), 50, 300), g2};
    const auto lanes = ui::animationLaneItems(layer, 3000);
    ASSERT_EQ(lanes.items.size(), 3u);
    EXPECT_EQ(lanes.lanes, 3);
    EXPECT_EQ(lanes.items[0].kind, ui::LaneItemKind::Group);
    // An unknown preset id falls back to this plain label.
    EXPECT_EQ(lanes.items[0].label, "Preset");
    EXPECT_EQ(lanes.items[0].startMs, 100);
    EXPECT_EQ(lanes.items[0].endMs, 900);
    EXPECT_EQ(lanes.items[0].blocks.size(), 2u);
    EXPECT_EQ(lanes.items[1].kind, ui::LaneItemKind::Marker);
    EXPECT_EQ(lanes.items[1].endMs, 1500);
    EXPECT_EQ(lanes.items[2].label, "Rotate");
    EXPECT_EQ(lanes.items[2].lane, 2);
    // A layer without animations still takes one lane.
    EXPECT_EQ(ui::animationLaneItems(model::createRectLayer(model::defaultCanvas()), 3000).lanes, 1);
}

TEST(TimelineBars, RepeatTicksNamesAndTitles) {
    auto repeated = item("r", "rotation", 500, 2300);
    repeated.blocks[0].durationMs = 600;
    repeated.blocks[0].repeat = model::AnimationRepeat{3, false, false};
    // Ticks mark where a new cycle begins: 500 + 600 and 500 + 1200. Neither the start of the bar
    // nor its end at 2300 gets one.
    EXPECT_EQ(ui::repeatTicks(repeated, 3000), (std::vector<double>{1100, 1700}));
    // With the second field true the count of 1 no longer matters: cycles run on to the end of the
    // frame and the last one, from 2900, is cut short.
    repeated.blocks[0].repeat = model::AnimationRepeat{1, true, false};
    repeated.endMs = 3000;
    // ceil((3000 − 500) ÷ 600) = 5 cycles.
    EXPECT_EQ(ui::repeatTicks(repeated, 3000), (std::vector<double>{1100, 1700, 2300, 2900}));

    const auto bar = item("a", "Fade", 250, 1000);
    EXPECT_EQ(ui::animationBarName(bar), "Fade, 0.25s to 1.00s");
    EXPECT_EQ(ui::animationBarTitle(bar, 3000), "Fade. Drag to move, drag edges to trim.");
    EXPECT_EQ(ui::animationBarTitle(bar, 900), "Fade runs past the end of the frame");
}

TEST(TimelinePointer, TimeAtXClampsExceptForUnboundedDrags) {
    EXPECT_EQ(ui::timeAtX(500, 1000, 2300, 2300), 1150);
    EXPECT_EQ(ui::timeAtX(-10, 1000, 2300, 2300), 0);
    EXPECT_EQ(ui::timeAtX(2000, 1000, 2300, 2300), 2300);
    // Without a bound, x past the track keeps the same scale: 2000 / 1000 × 2300 = 4600.
    EXPECT_EQ(ui::timeAtX(2000, 1000, 2300, ui::unboundedMs), 4600);
    // 2300 ms over 1150 px is 2 ms a pixel, so the threshold of 16 ms is 8 px on screen.
    EXPECT_EQ(ui::snapThresholdMs(2300, 1150), 16);
}

}  // namespace
}  // namespace tovasco
