/*
 * Checks how a layer's animation blocks become its visible state at a given time in milliseconds.
 * Most tests build a small layer with rectWith, give it blocks and compare evaluateLayer with
 * values worked out by hand; others call the parts beneath it, such as block ordering, repeat
 * counts, path sampling and wiggle noise. Results must depend only on the layer and the time, so
 * the same frame can be asked for repeatedly, in any order and from several threads. Unless a test
 * sets an easing, the expected values assume linear progress.
 */
#include "animation/evaluate.h"

#include "animation/interpolation.h"

#include <gtest/gtest.h>

#include "support/animation_blocks.h"

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

using namespace tovasco::model;

namespace {

using tovasco::test_support::animationBlock;

// The placement at (100, 50) is the rest position that later expectations build on, for example 50
// + 120 = 170 for an offset start. Opacity, scale and rotation keep their defaults of 1, 1 and 0
// unless a test changes them.
Layer rectWith(std::vector<AnimationBlock> blocks) {
    Layer l;
    l.id = "layer";
    l.type = LayerType::Rect;
    l.x = 100;
    l.y = 50;
    l.width = 200;
    l.height = 80;
    l.animations = std::move(blocks);
    return l;
}

// The count is a double so that fractions and NaN can reach the rules in repeatCount.
AnimationRepeat repeat(double count, bool yoyo) {
    AnimationRepeat r;
    r.count = count;
    r.yoyo = yoyo;
    return r;
}

AnimationRepeat forever() {
    AnimationRepeat r;
    r.forever = true;
    return r;
}

double rotationAt(const Layer& l, double t) { return evaluateLayer(l, t).rotation; }

}  // namespace

TEST(EvaluateLayer, WithoutBlocksGivesTheLayersOwnPlacement) {
    Layer l = rectWith({});
    l.rotation = 12;
    l.scale = 1.5;
    l.opacity = 0.4;
    AnimatedLayerState expected;
    expected.x = 100;
    expected.y = 50;
    expected.rotation = 12;
    expected.scale = 1.5;
    expected.opacity = 0.4;
    // Compares the whole state, so optional fields such as blur or fill must also be empty.
    EXPECT_EQ(evaluateLayer(l, 0), expected);
    // Blocks of unknown or unsupported properties are ignored as well.
    l.animations = {animationBlock("a", "sparkle", AnimationValue::absolute(1), AnimationValue::absolute(2), 0, 500),
                    animationBlock("b", "morph", AnimationValue::base(), AnimationValue::absolute("M0 0 L1 1"), 0, 500)};
    EXPECT_EQ(evaluateLayer(l, 200), expected);
}

// Before its start the block already applies its from value, so the layer is hidden from time 0
// instead of showing at full opacity and then vanishing at 1000. At 1250 it is 250 of 500 ms in,
// giving 0.5, and after the end the to value stays.
TEST(EvaluateLayer, FadeInHoldsItsStartValueBeforeItBegins) {
    const Layer l = rectWith({animationBlock("fade", "opacity", AnimationValue::absolute(0), AnimationValue::base(), 1000, 500)});
    EXPECT_EQ(evaluateLayer(l, 0).opacity, 0);
    EXPECT_EQ(evaluateLayer(l, 999).opacity, 0);
    EXPECT_DOUBLE_EQ(evaluateLayer(l, 1250).opacity, 0.5);
    EXPECT_EQ(evaluateLayer(l, 1500).opacity, 1);
    EXPECT_EQ(evaluateLayer(l, 5000).opacity, 1);
}

// The blocks are listed out of order on purpose; start times decide. At 700 the earlier block is
// still running and wins with 0.7. Once it has ended, the later one counts progress from its own
// start: at 1200 that is 0.7 of the way from 1, the value the first block ended on, to 0.2, which
// makes 0.44.
TEST(EvaluateLayer, OverlappingBlocksHandOver) {
    const Layer l = rectWith({
        animationBlock("b", "opacity", AnimationValue::current(), AnimationValue::absolute(0.2), 500, 1000),
        animationBlock("a", "opacity", AnimationValue::absolute(0), AnimationValue::absolute(1), 0, 1000),
    });
    EXPECT_DOUBLE_EQ(evaluateLayer(l, 700).opacity, 0.7);
    EXPECT_DOUBLE_EQ(evaluateLayer(l, 1200).opacity, 1 + (0.2 - 1) * 0.7);
    EXPECT_DOUBLE_EQ(evaluateLayer(l, 2000).opacity, 0.2);
}

// A target of kind current has nothing to move towards, so the from value holds during the block
// and after it.
TEST(EvaluateLayer, ToOfKindCurrentHoldsTheFromValue) {
    const Layer l = rectWith({animationBlock("a", "rotation", AnimationValue::absolute(30), AnimationValue::current(), 0, 1000)});
    for (double t : {0.0, 400.0, 1000.0, 3000.0}) EXPECT_EQ(rotationAt(l, t), 30) << t;
}

TEST(EvaluateLayer, RepeatAndYoyo) {
    AnimationBlock b = animationBlock("r", "rotation", AnimationValue::absolute(0), AnimationValue::absolute(100), 0, 1000);
    b.repeat = repeat(3, true);
    Layer l = rectWith({b});
    // With yoyo, odd-numbered passes run forwards and even-numbered ones backwards. At 1250 the
    // second pass is a quarter done, so the value is 75. Three passes end on a forward one and
    // rest at 100.
    const std::pair<double, double> odd[] = {{250, 25}, {1250, 75}, {2250, 25}, {3000, 100}, {9000, 100}};
    for (auto [t, v] : odd) EXPECT_DOUBLE_EQ(rotationAt(l, t), v) << t;

    // An even number of yoyo passes finishes backwards, so the resting value is the from value, 0.
    // Without yoyo the second pass starts over, giving 25 at 1250 and 100 at the end.
    l.animations[0].repeat = repeat(2, true);
    EXPECT_DOUBLE_EQ(rotationAt(l, 1250), 75);
    EXPECT_DOUBLE_EQ(rotationAt(l, 2000), 0);
    EXPECT_DOUBLE_EQ(rotationAt(l, 5000), 0);

    l.animations[0].repeat = repeat(2, false);
    EXPECT_DOUBLE_EQ(rotationAt(l, 1250), 25);
    EXPECT_DOUBLE_EQ(rotationAt(l, 2000), 100);
}

TEST(EvaluateLayer, ForeverKeepsThePropertyForTheRestOfTheFrame) {
    AnimationBlock spin = animationBlock("spin", "rotation", AnimationValue::absolute(0), AnimationValue::absolute(360), 0, 1000);
    spin.repeat = forever();
    const AnimationBlock later =
        animationBlock("later", "rotation", AnimationValue::absolute(-50), AnimationValue::absolute(-50), 2000, 500);
    const Layer l = rectWith({spin, later});
    EXPECT_DOUBLE_EQ(rotationAt(l, 250), 90);
    // The later block would give -50 here, but an endless block doesn't hand over. At 100750 the
    // spin is three quarters through a turn, so 0.75 * 360 = 270.
    EXPECT_DOUBLE_EQ(rotationAt(l, 2250), 90);
    EXPECT_DOUBLE_EQ(rotationAt(l, 100750), 270);
    EXPECT_EQ(blockEndMs(spin), kUnbounded);
    // The second argument caps an endless block at the frame's end, but the result can't fall
    // before the block's own start: a start of 4000 with a cap of 3000 gives 4000.
    EXPECT_EQ(blockEndMs(spin, 3000), 3000);
    spin.startMs = 4000;
    EXPECT_EQ(blockEndMs(spin, 3000), 4000);
}

// A pass of zero length can't be repeated or divided into progress, so forever is ignored and the
// block jumps to its to value at the start. A wiggle of this kind has no amplitude from its start
// onwards, even though both its values are 8.
TEST(EvaluateLayer, ForeverBlockOfZeroLengthEndsAtItsStart) {
    AnimationBlock b = animationBlock("z", "rotation", AnimationValue::absolute(10), AnimationValue::absolute(20), 300, 0);
    b.repeat = forever();
    EXPECT_EQ(blockEndMs(b), 300);
    const Layer l = rectWith({b});
    EXPECT_EQ(rotationAt(l, 100), 10);
    EXPECT_EQ(rotationAt(l, 300), 20);
    AnimationBlock w = animationBlock("w", "wiggle", AnimationValue::absolute(8), AnimationValue::absolute(8), 300, 0);
    w.repeat = forever();
    EXPECT_EQ(wiggleAmplitudeAt(rectWith({w}), w, 300), 0);
    EXPECT_EQ(wiggleAmplitudeAt(rectWith({w}), w, 5000), 0);
}

// Counts are rounded down and kept within 1 to 99, so 2.7 gives 2 and 150 gives 99. NaN and values
// below 1 mean a single pass, as does a block with no repeat set.
TEST(EvaluateLayer, RepeatCountRules) {
    AnimationBlock b;
    EXPECT_EQ(repeatCount(b), 1);
    const std::pair<double, double> cases[] = {{2.7, 2}, {0, 1}, {-4, 1}, {150, 99}, {99, 99}, {std::nan(""), 1}};
    for (auto [count, expected] : cases) {
        b.repeat = repeat(count, false);
        EXPECT_EQ(repeatCount(b), expected) << count;
    }
    b.repeat = forever();
    EXPECT_EQ(repeatCount(b), kUnbounded);
}

// With zero duration the switch happens exactly at the start time: 1999 still has the from value
// and 2000 already has the to value.
TEST(EvaluateLayer, InstantHideShow) {
    const Layer l = rectWith({animationBlock("h", "hideShow", AnimationValue::absolute(false), AnimationValue::absolute(true), 2000, 0)});
    EXPECT_EQ(evaluateLayer(l, 0).visible, false);
    EXPECT_EQ(evaluateLayer(l, 1999).visible, false);
    EXPECT_EQ(evaluateLayer(l, 2000).visible, true);
    EXPECT_EQ(evaluateLayer(l, 8000).visible, true);
}

TEST(EvaluateLayer, FieldsPresentOnlyForAnimatedProperties) {
    const Layer l = rectWith({animationBlock("b", "blur", AnimationValue::absolute(20), AnimationValue::absolute(0), 5000, 500)});
    const AnimatedLayerState s = evaluateLayer(l, 0);
    ASSERT_TRUE(s.blur);  // present before the block starts
    EXPECT_EQ(*s.blur, 20);
    EXPECT_FALSE(s.fill);
    EXPECT_FALSE(s.visible);
    EXPECT_FALSE(s.morph);
}

// For scale an offset is a factor: 2 * 1.5 = 3 at the start, then halfway back to the layer's own
// 1.5 is 2.25. For position, offsets are added instead.
TEST(EvaluateProperty, GivenBlocksAndDefault) {
    const AnimationBlock a = animationBlock("a", "scale", AnimationValue::offset(2), AnimationValue::base(), 0, 1000);
    Layer l = rectWith({a});
    l.scale = 1.5;
    EXPECT_DOUBLE_EQ(std::get<double>(evaluateProperty(l, "scale", 0)), 3);
    EXPECT_DOUBLE_EQ(std::get<double>(evaluateProperty(l, "scale", 500)), 2.25);
    // An explicit empty list replaces the layer's own blocks, so the layer's plain scale comes
    // back. A property that doesn't exist yields monostate rather than a number.
    EXPECT_DOUBLE_EQ(std::get<double>(evaluateProperty(l, "scale", 500, {})), 1.5);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(evaluateProperty(l, "nope", 0)));
    // Position offsets move from 120 px below the rest position.
    const Layer slide =
        rectWith({animationBlock("s", "position", AnimationValue::offset(Json::array({0, 120})), AnimationValue::base(), 0, 600)});
    EXPECT_EQ(evaluateLayer(slide, 0).y, 170);
    EXPECT_EQ(evaluateLayer(slide, 600).y, 50);
}

// Blocks sort by start time, then by id, so equal starts have a stable order whatever order they
// were stored in. The active block is the last one started, which makes "c" win the tie at 500.
// Before the first start the earliest block is active, and a block that has ended stays active
// until the next begins.
TEST(EvaluateProperty, SortAndActiveBlock) {
    const std::vector<AnimationBlock> blocks = {
        animationBlock("c", "opacity", AnimationValue::base(), AnimationValue::base(), 500, 100),
        animationBlock("b", "opacity", AnimationValue::base(), AnimationValue::base(), 0, 100),
        animationBlock("a", "opacity", AnimationValue::base(), AnimationValue::base(), 500, 100),
    };
    const auto sorted = sortBlocks(blocks);
    EXPECT_EQ(sorted[0].id, "b");
    EXPECT_EQ(sorted[1].id, "a");
    EXPECT_EQ(sorted[2].id, "c");
    EXPECT_EQ(activeBlockAt(blocks, -10)->id, "b");
    EXPECT_EQ(activeBlockAt(blocks, 200)->id, "b");
    EXPECT_EQ(activeBlockAt(blocks, 500)->id, "c");
    EXPECT_FALSE(activeBlockAt({}, 0));
}

// On a text layer a block with a text split animates the pieces, so applying it to the whole layer
// as well would fade the text twice. Other layer types have no pieces, so there the same block
// acts normally.
TEST(EvaluateLayer, SplitTextBlocksAreLeftToTheTextSplit) {
    AnimationBlock b = animationBlock("t", "opacity", AnimationValue::absolute(0), AnimationValue::base(), 0, 1000);
    b.textSplit = TextSplit{};
    Layer text = rectWith({b});
    text.type = LayerType::Text;
    EXPECT_EQ(evaluateLayer(text, 0).opacity, 1);
    const Layer rect = rectWith({b});
    EXPECT_EQ(evaluateLayer(rect, 0).opacity, 0);
}

// The mask belongs to whichever position block is active, not to the layer. It therefore remains
// after the block ends at 650 and goes away at 2000, when a block without a mask takes over.
TEST(RestMask, ActiveMaskedBlockClipsTheLayer) {
    AnimationBlock in = animationBlock("in", "position", AnimationValue::offset(Json::array({0, 120})), AnimationValue::base(), 0, 650);
    in.options = AnimationOptions{};
    in.options->mask = "rest";
    Layer l = rectWith({in});
    for (double t : {0.0, 300.0, 650.0, 9000.0}) EXPECT_TRUE(isRestMasked(l, t)) << t;
    l.animations.push_back(animationBlock("out", "position", AnimationValue::base(), AnimationValue::offset(10), 2000, 500));
    EXPECT_TRUE(isRestMasked(l, 1999));
    EXPECT_FALSE(isRestMasked(l, 2000));
    EXPECT_FALSE(isRestMasked(rectWith({}), 0));
}

TEST(MotionPath, ArcPresetFollowAndOrient) {
    Layer l = rectWith({animationBlock("f", "followPath", AnimationValue::absolute(0), AnimationValue::absolute(100), 0, 1000)});
    // Without a motion path, following changes nothing.
    EXPECT_EQ(evaluateLayer(l, 500).x, 100);
    l.motionPath = motionPathPreset("arc");
    const AnimatedLayerState mid = evaluateLayer(l, 500);
    // Path points are offsets from the layer's own position. Halfway along, the arc is at (110,
    // -97.5), so the layer is drawn at (210, -47.5).
    EXPECT_NEAR(mid.x, 100 + 110, 1e-6);
    EXPECT_NEAR(mid.y, 50 - 97.5, 1e-6);
    EXPECT_EQ(mid.rotation, 0);
    l.motionPath->autoOrient = true;
    const AnimatedLayerState end = evaluateLayer(l, 1000);
    EXPECT_NEAR(end.x, 100 + 220, 1e-9);
    // Auto-orient turns the layer to the path's direction of travel. The arc leaves and arrives at
    // mirrored slopes, about -52.4 and 52.4 degrees, with y pointing down.
    EXPECT_NEAR(end.rotation, std::atan2(390, 300) * 180 / std::numbers::pi, 1e-9);
    EXPECT_NEAR(evaluateLayer(l, 0).rotation, std::atan2(-390, 300) * 180 / std::numbers::pi, 1e-9);
}

TEST(MotionPath, SamplingAndPresets) {
    const MotionPath wave = motionPathPreset("wave");
    EXPECT_EQ(wave.points.size(), 4u);
    const MotionPathSamples samples = sampleMotionPath(wave, 10);
    // Neighbouring segments share their joint, so three segments of 10 steps give 31 samples, not
    // 33. A request for 1 step is raised to 4 per segment.
    EXPECT_EQ(samples.samples.size(), 1u + 3u * 10u);
    EXPECT_EQ(sampleMotionPath(wave, 1).samples.size(), 1u + 3u * 4u);
    EXPECT_EQ(samples.samples.front().t, 0);
    EXPECT_DOUBLE_EQ(samples.samples.back().t, 1);
    EXPECT_DOUBLE_EQ(samples.samples.back().distance, samples.length);
    // The shared joint belongs to the segment that ends there; the next sample is the first of the
    // following segment. Distances must not decrease, because positions are looked up by distance
    // travelled.
    EXPECT_EQ(samples.samples[10].segment, 0);
    EXPECT_EQ(samples.samples[11].segment, 1);
    for (size_t i = 1; i < samples.samples.size(); ++i) {
        EXPECT_GE(samples.samples[i].distance, samples.samples[i - 1].distance);
    }
    // The three segments are mirror images of each other, so a third of the
    // length is the second point.
    const MotionPathPoint third = motionPathPointAt(sampleMotionPath(wave), 1.0 / 3);
    EXPECT_NEAR(third.x, 130, 1e-6);
    EXPECT_NEAR(third.y, 0, 1e-6);
    EXPECT_TRUE(motionPathPreset("orbit").autoOrient);
    EXPECT_EQ(motionPathPreset("s-curve").points.size(), 3u);
    EXPECT_EQ(motionPathPreset("unknown"), motionPathPreset("arc"));
    // Degenerate paths.
    MotionPath still;
    // Two points in the same place give a path of length 0, where a share of the length can't be
    // turned into a position by division. The lookup must return the origin instead of NaN, and a
    // path without points behaves likewise.
    still.points = {PathPoint{}, PathPoint{}};
    const MotionPathSamples none = sampleMotionPath(still);
    EXPECT_EQ(none.length, 0);
    const MotionPathPoint p = motionPathPointAt(none, 0.5);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(motionPathPointAt(sampleMotionPath(MotionPath{}), 0.5).x, 0);
}

// The stored values fix the noise for a given seed, so a saved wiggle keeps its motion. At whole
// positions the noise equals the hash; between them it blends smoothly. At 0.3 the weight is 0.3^2
// * (3 - 0.6) = 0.216, which takes 0.45198 towards -0.14492 and gives 0.32305.
TEST(Wiggle, NoiseFromSeededHashes) {
    EXPECT_DOUBLE_EQ(wiggleHash("block-1", 0), 0.45197851104940723);
    EXPECT_DOUBLE_EQ(wiggleHash("block-1", 1), -0.14492200388222043);
    EXPECT_DOUBLE_EQ(wiggleHash("block-1:x", 3), -0.5478524792818009);
    EXPECT_DOUBLE_EQ(wiggleNoise("block-1", 0.3), 0.32304799982417565);
    EXPECT_DOUBLE_EQ(wiggleNoise("block-1", 1), wiggleHash("block-1", 1));
    for (int i = 0; i < 200; ++i) {
        const double n = wiggleNoise("seed", i * 0.37);
        EXPECT_GE(n, -1);
        EXPECT_LE(n, 1);
    }
}

// Each option falls back on its own: an unknown target becomes "rotation", a frequency of 100 is
// limited to 30, and NaN becomes 3 without disturbing a valid target.
TEST(Wiggle, OptionsAndOffsets) {
    AnimationBlock b = animationBlock("w", "wiggle", AnimationValue::absolute(8), AnimationValue::absolute(8), 0, 1000);
    EXPECT_EQ(wiggleOptions(b), (WiggleOptions{"rotation", 3}));
    b.options = AnimationOptions{};
    b.options->wiggle = WiggleOptions{"sideways", 100};
    EXPECT_EQ(wiggleOptions(b), (WiggleOptions{"rotation", 30}));
    b.options->wiggle = WiggleOptions{"scale", std::nan("")};
    EXPECT_EQ(wiggleOptions(b), (WiggleOptions{"scale", 3}));

    EXPECT_EQ(wiggleOffset({"position", 3}, 0, 500, "s"), WiggleOffset{});
    // Frequency 2 at 150 ms reads the noise at 2 * 0.15 = 0.3. The two axes use separate seeds,
    // otherwise the layer would only move along a diagonal.
    const WiggleOffset pos = wiggleOffset({"position", 2}, 10, 150, "s");
    EXPECT_DOUBLE_EQ(pos.dx, wiggleNoise("s:x", 0.3) * 10);
    EXPECT_DOUBLE_EQ(pos.dy, wiggleNoise("s:y", 0.3) * 10);
    EXPECT_DOUBLE_EQ(wiggleOffset({"rotation", 2}, 10, 150, "s").rotation, wiggleNoise("s", 0.3) * 10);
    // For scale and opacity the amplitude is a percentage, so 10 becomes 0.1. Opacity only dips
    // below 1, as the noise is first mapped to 0..1, and scale must not turn negative however
    // large the amplitude.
    EXPECT_DOUBLE_EQ(wiggleOffset({"scale", 2}, 10, 150, "s").scale, 1 + wiggleNoise("s", 0.3) * 0.1);
    EXPECT_DOUBLE_EQ(wiggleOffset({"opacity", 2}, 10, 150, "s").opacity, 1 - (wiggleNoise("s", 0.3) + 1) / 2 * 0.1);
    EXPECT_EQ(wiggleOffset({"scale", 2}, 100000, 150, "s").scale >= 0, true);
}

TEST(Wiggle, ShakeMovesThenRestsAndRepeatsExactly) {
    AnimationBlock shake = animationBlock("shake", "wiggle", AnimationValue::absolute(18), AnimationValue::absolute(0), 0, 400);
    shake.options = AnimationOptions{};
    shake.options->wiggle = WiggleOptions{"position", 12};
    const Layer l = rectWith({shake});
    const AnimatedLayerState moving = evaluateLayer(l, 100);
    EXPECT_TRUE(moving.x != 100 || moving.y != 50);
    // The amplitude itself is animated from 18 to 0: a quarter of the way through, 18 * 0.75 =
    // 13.5 remains. It is exactly 0 from 400 on, which is why the rest position can be compared
    // without a tolerance.
    EXPECT_DOUBLE_EQ(wiggleAmplitudeAt(l, shake, 100), 13.5);
    EXPECT_EQ(evaluateLayer(l, 100), moving);
    for (double t : {400.0, 401.0, 3000.0}) {
        const AnimatedLayerState rest = evaluateLayer(l, t);
        EXPECT_EQ(rest.x, 100) << t;
        EXPECT_EQ(rest.y, 50) << t;
    }
    // Another block id moves differently.
    Layer other = l;
    // The block id seeds the noise, so two otherwise equal blocks don't shake in step.
    other.animations[0].id = "shake-2";
    EXPECT_NE(evaluateLayer(other, 100).x, moving.x);
}

// Combines a spring, a morph and a colour change so that concurrent calls go through several kinds
// of evaluation. The reference states are computed on one thread first and are only read
// afterwards. The layer becomes a path because a morph has no effect on a rectangle.
TEST(EvaluateLayer, SameResultsFromManyThreads) {
    AnimationBlock spring = animationBlock("s", "position", AnimationValue::offset(Json::array({0, 120})), AnimationValue::base(), 0, 800);
    spring.easing = Easing::spring(0.77);
    AnimationBlock morph = animationBlock("m", "morph", AnimationValue::base(), AnimationValue::absolute(morphShapes()[4].path.toStdString()), 0, 800);
    AnimationBlock tint = animationBlock("c", "fill", AnimationValue::base(), AnimationValue::absolute("#f43f5e"), 0, 800, "back-out");
    Layer l = rectWith({spring, morph, tint});
    l.type = LayerType::Path;
    l.path = "M0 0 L100 0 L100 100 Z";
    std::vector<AnimatedLayerState> expected;
    for (int i = 0; i < 50; ++i) expected.push_back(evaluateLayer(l, i * 16.0));
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int k = 0; k < 6; ++k) {
        threads.emplace_back([&, k] {
            for (int round = 0; round < 4; ++round) {
                for (int i = 0; i < 50; ++i) {
                    // Since 7 and 50 have no common factor, each round visits all 50 times once,
                    // in scattered order, and k shifts the order so that threads work on different
                    // frames.
                    const int j = (i * 7 + k) % 50;
                    if (!(evaluateLayer(l, j * 16.0) == expected[static_cast<size_t>(j)])) ++mismatches;
                }
            }
        });
    }
    // Every thread must finish before the counter is read and before the layer and reference
    // states they refer to go out of scope.
    for (auto& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_TRUE(expected[25].morph->morphing);
    EXPECT_FALSE(expected[0].morph->morphing);
}

TEST(EvaluateLayer, GradientAndCountBlocks) {
    Layer l = rectWith({});
    l.fill.type = FillType::LinearGradient;
    l.fill.angle = 0;
    l.fill.stops = {GradientStop{"#000000", 0, Json::object()}, GradientStop{"#ffffff", 1, Json::object()}};
    l.animations = {animationBlock("g", "gradient", AnimationValue::base(),
                          AnimationValue::absolute(Json{{"n", 2}, {"angle", 90}, {"c0", "#ffffff"}, {"c1", "#000000"}}),
                          0, 1000)};
    const AnimatedLayerState s = evaluateLayer(l, 500);
    ASSERT_TRUE(s.gradient);
    EXPECT_EQ(s.gradient->angle, 45);
    // Black to white at the halfway point is #bcbcbc rather than a mid grey near #808080, because
    // colours are mixed in linear light: half the light encodes to about 188 in sRGB. The result
    // goes into the gradient field, so fill stays empty.
    EXPECT_EQ(s.gradient->c[0], "#bcbcbc");
    EXPECT_FALSE(s.fill);

    // The base value of a count is the number found in the text, with its thousands separator
    // ignored: "1,250" gives 1250, and halfway is 625.
    Layer text = rectWith({animationBlock("c", "count", AnimationValue::absolute(0), AnimationValue::base(), 0, 1000)});
    text.type = LayerType::Text;
    text.text = "Sold 1,250 tickets";
    EXPECT_EQ(*evaluateLayer(text, 0).count, 0);
    EXPECT_EQ(*evaluateLayer(text, 500).count, 625);
    EXPECT_EQ(*evaluateLayer(text, 1000).count, 1250);
}
