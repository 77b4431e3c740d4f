/*
 * Checks the easing functions that turn a progress value into an eased one: named curves, cubic
 * Béziers and springs. Most tests build an Easing, turn it into a callable with easingFunction and
 * compare samples with closed formulas or stored values; a few call the lower-level builders
 * directly. Inputs that are out of range, NaN or unknown are covered too, since they must still
 * give a usable curve. The spring cache outlives a single test, so the cache test relies on keys
 * that no other test here creates.
 */
#include "animation/easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace tovasco::model;

namespace {

constexpr double kPi = std::numbers::pi;

double ease(const Easing& e, double p) { return easingFunction(e)(p); }

}  // namespace

// Expected values are written as formulas where possible, so the arithmetic stays visible. For
// instance "bounce-out" at 0.5 falls in its second arc: 7.5625 * (0.5 - 1.5 / 2.75)^2 + 0.75 =
// 0.765625. The in-out curves are sampled on one side of the middle, where the two halves use
// different formulas; "cubic-in-out" is sampled on both.
TEST(NamedCurves, ValuesAtChosenPoints) {
    struct Case {
        const char* name;
        double t;
        double expected;
    };
    const Case cases[] = {
        {"linear", 0.25, 0.25},
        {"sine-in", 0.5, 1 - std::cos(kPi / 4)},
        {"sine-out", 0.5, std::sin(kPi / 4)},
        {"sine-in-out", 0.25, -(std::cos(kPi * 0.25) - 1) / 2},
        {"cubic-in", 0.5, 0.125},
        {"cubic-out", 0.5, 0.875},
        {"cubic-in-out", 0.25, 0.0625},
        {"cubic-in-out", 0.75, 0.9375},
        {"expo-in", 0.5, std::pow(2, -5)},
        {"expo-out", 0.5, 1 - std::pow(2, -5)},
        {"expo-in-out", 0.25, std::pow(2, -5) / 2},
        {"back-out", 0.5, 1.0876975},
        {"back-in", 0.5, 2.70158 * 0.125 - 1.70158 * 0.25},
        {"bounce-out", 0.5, 0.765625},
        {"bounce-out", 0.2, 7.5625 * 0.04},
        {"bounce-out", 0.95, 7.5625 * std::pow(0.95 - 2.625 / 2.75, 2) + 0.984375},
        {"elastic-out", 0.5, std::pow(2, -5) * std::sin((5 - 0.75) * 2 * kPi / 3) + 1},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ease(Easing::preset(c.name), c.t), c.expected, 1e-12) << c.name << " at " << c.t;
    }
    EXPECT_DOUBLE_EQ(ease(Easing::preset("back-out"), 0.5), 1.0876975);
}

TEST(NamedCurves, EveryCurveRunsFromZeroToOne) {
    ASSERT_EQ(easingCurves().size(), 15u);
    for (const NamedCurve& c : easingCurves()) {
        EXPECT_NEAR(c.curve(0), 0, 1e-12) << QString::fromUtf16(c.name).toStdString();
        EXPECT_NEAR(c.curve(1), 1, 1e-12) << QString::fromUtf16(c.name).toStdString();
    }
    // These formulas miss an end when evaluated literally: 1 - 2^-10 is about 0.999, not 1. The
    // ends therefore have to be exact, or a finished animation would rest slightly off its target.
    for (const char* exact : {"expo-in", "expo-out", "expo-in-out", "elastic-out"}) {
        EXPECT_EQ(ease(Easing::preset(exact), 0), 0.0) << exact;
        EXPECT_EQ(ease(Easing::preset(exact), 1), 1.0) << exact;
    }
    EXPECT_GT(ease(Easing::preset("back-out"), 0.5), 1.0);
    EXPECT_LT(ease(Easing::preset("back-in"), 0.2), 0.0);
}

// A name that isn't found must not fail: progress comes back unchanged, compared exactly rather
// than within a tolerance.
TEST(NamedCurves, UnknownOrMissingNameIsLinear) {
    EXPECT_EQ(ease(Easing::preset("no-such-curve"), 0.3), 0.3);
    EXPECT_EQ(ease(Easing::preset(""), 0.7), 0.7);
}

// The preset list is narrower than the curve list, 13 against 15, and omits "sine-in" and
// "expo-in". Checks by index pin the order, and each preset name must resolve to a real curve,
// because a misspelt one would quietly play as linear.
TEST(EasingLists, PresetsAndSprings) {
    ASSERT_EQ(easingPresets().size(), 13u);
    EXPECT_EQ(easingPresets()[1].name, "sine-out");
    EXPECT_EQ(easingPresets()[1].label, "Gentle out");
    EXPECT_EQ(easingPresets()[10].label, "Anticipate + overshoot");
    for (const EasingPreset& p : easingPresets()) {
        EXPECT_NE(p.name, "sine-in");
        EXPECT_NE(p.name, "expo-in");
        EXPECT_NE(namedEasingCurve(p.name), nullptr) << p.name.toStdString();
    }
    ASSERT_EQ(springPresets().size(), 3u);
    EXPECT_EQ(springPresets()[2].id, "wobbly");
    EXPECT_EQ(springPresets()[2].bounce, 0.85);
    EXPECT_EQ(defaultEasing.name, "cubic-out");
    EXPECT_EQ(defaultSpringEasing.bounce, 0.6);
}

TEST(CubicBezier, IdentityEndsAndClampedHandles) {
    const EasingFn identity = easingFunction(Easing::cubicBezier(0, 0, 1, 1));
    for (double p : {0.1, 0.33, 0.5, 0.9}) EXPECT_NEAR(identity(p), p, 1e-6);
    EXPECT_EQ(identity(-0.2), 0.0);
    EXPECT_EQ(identity(1.3), 1.0);

    // Only the x handles are clamped to 0..1: 1.5 becomes 1 while the y value 1.4 stays. With x in
    // that range the curve has one y for each progress value, and y stays free to overshoot.
    const EasingFn clamped = easingFunction(Easing::cubicBezier(1.5, 0.2, 0.3, 1.4));
    const EasingFn direct = cubicBezierEasing(1, 0.2, 0.3, 1.4);
    for (double p : {0.1, 0.5, 0.8}) EXPECT_EQ(clamped(p), direct(p));
}

TEST(CubicBezier, SolvesForXAndOvershoots) {
    // The familiar "ease" timing curve.
    const EasingFn ease = cubicBezierEasing(0.25, 0.1, 0.25, 1);
    // Progress is the curve's x, so the parameter has to be solved for first and y read there. The
    // solution is iterative, hence the looser tolerance.
    EXPECT_NEAR(ease(0.5), 0.8024033877399112, 1e-5);
    const EasingFn overshoot = cubicBezierEasing(0.3, 1.6, 0.6, 1.2);
    double peak = 0;
    for (int i = 1; i < 100; ++i) peak = std::max(peak, overshoot(i / 100.0));
    EXPECT_GT(peak, 1.0);
    // Flat start: Newton stops on a zero slope and bisection finds the answer.
    const EasingFn flat = cubicBezierEasing(0, 0, 0, 1);
    EXPECT_GT(flat(0.01), 0.0);
    EXPECT_LT(flat(0.01), 1.0);
}

// Damping follows 1 - 0.9 * bounce, so 0.6 gives 0.46. Stiffness is ln(1 / (0.02 * sqrt(1 - d^2)))
// / d for damping d, which has no value at d = 1, so bounce 0 has the fixed result 5.83. NaN gives
// the same result as the default bounce 0.6, and 7 is clamped to 1.
TEST(Springs, ParametersFromBounceAndAdvanced) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double bounce;
        double damping;
        double stiffness;
    };
    const Case cases[] = {
        {0.3, 0.73, 5.880313645431759},
        {0.6, 0.46, 8.762821428869417},
        {0.85, 0.235, 16.76777550198288},
        {0, 1, 5.83},
        {1, 0.1, std::log(1 / (0.02 * std::sqrt(1 - 0.01))) / 0.1},
        {nan, 0.46, 8.762821428869417},
        {7, 0.1, std::log(1 / (0.02 * std::sqrt(1 - 0.01))) / 0.1},
    };
    for (const Case& c : cases) {
        const SpringParameters p = springParameters(Easing::spring(c.bounce));
        EXPECT_NEAR(p.damping, c.damping, 1e-12) << c.bounce;
        EXPECT_NEAR(p.stiffness, c.stiffness, 1e-9) << c.bounce;
    }
    // Advanced values replace those derived from bounce. Finite ones are clamped, 2 to 1 and 100
    // to 80, while non-finite ones fall back to 1 and 6; infinity is therefore not treated as a
    // very large stiffness.
    Easing advanced = Easing::spring(0.2);
    advanced.advanced = Easing::SpringAdvanced{2, 100};
    EXPECT_EQ(springParameters(advanced).damping, 1);
    EXPECT_EQ(springParameters(advanced).stiffness, 80);
    advanced.advanced = Easing::SpringAdvanced{nan, std::numeric_limits<double>::infinity()};
    EXPECT_EQ(springParameters(advanced).damping, 1);
    EXPECT_EQ(springParameters(advanced).stiffness, 6);
}

TEST(Springs, CurveShapeAndEnds) {
    const EasingFn critical = easingFunction(Easing::spring(0));
    const EasingFn wobbly = easingFunction(Easing::spring(0.85));
    double criticalMax = 0, wobblyMax = 0;
    bool wobblyCameBack = false;
    for (int i = 0; i <= 1000; ++i) {
        const double p = i / 1000.0;
        criticalMax = std::max(criticalMax, critical(p));
        const double w = wobbly(p);
        // Needs an earlier sample above 1, so the initial rise from 0 doesn't count as coming
        // back.
        if (wobblyMax > 1 && w < 1) wobblyCameBack = true;
        wobblyMax = std::max(wobblyMax, w);
    }
    EXPECT_LE(criticalMax, 1.0);
    EXPECT_GT(wobblyMax, 1.0);
    EXPECT_TRUE(wobblyCameBack);
    // Both ends must be exact for each bounce, since an oscillating curve has only nearly settled
    // at 1. NaN counts as the start, and progress beyond either end holds that end's value.
    for (double b : {0.0, 0.3, 0.6, 0.85, 1.0}) {
        const EasingFn f = easingFunction(Easing::spring(b));
        EXPECT_EQ(f(1), 1.0);
        EXPECT_EQ(f(0), 0.0);
        EXPECT_EQ(f(std::numeric_limits<double>::quiet_NaN()), 0.0);
        EXPECT_EQ(f(-0.5), 0.0);
        EXPECT_EQ(f(2), 1.0);
    }
    // Table values for bounce 0.6, checked against an independent computation.
    const EasingFn springy = easingFunction(Easing::spring(0.6));
    EXPECT_NEAR(springy(0.5), 1.1498524945660955, 1e-12);
    EXPECT_NEAR(springy(0.3), 1.0968580128409833, 1e-12);
}

// Matching allows a small difference in bounce: 0.6004 still finds "springy", 0.602 doesn't. A
// spring with advanced values matches no preset even when its bounce is exactly 0.6, because
// bounce no longer determines its shape.
TEST(Springs, FindPreset) {
    EXPECT_EQ(findSpringPreset(Easing::spring(0.6004))->id, "springy");
    EXPECT_FALSE(findSpringPreset(Easing::spring(0.602)));
    EXPECT_EQ(findSpringPreset(Easing::spring(0.3))->id, "gentle");
    Easing advanced = Easing::spring(0.6);
    advanced.advanced = Easing::SpringAdvanced{0.5, 20};
    EXPECT_FALSE(findSpringPreset(advanced));
    EXPECT_FALSE(findSpringPreset(Easing::preset("linear")));
}

TEST(Springs, CacheDropsTheOldestAndRebuildsIdentically) {
    // Distinct stiffness values the other tests never use.
    auto stiffness = [](int i) { return 40 + i * 0.01; };
    const EasingFn first = springCurve(0.3, stiffness(0));
    std::vector<double> before;
    for (int i = 0; i <= 20; ++i) before.push_back(first(i / 20.0));
    // Together with the first curve this makes 101 distinct keys, one more than the cache holds,
    // so the first is pushed out. Entries left by other tests are older and go before it.
    for (int i = 1; i <= 100; ++i) springCurve(0.3, stiffness(i));
    EXPECT_LE(springCacheSize(), 100u);
    EXPECT_FALSE(springCurveCached(0.3, stiffness(0)));
    EXPECT_TRUE(springCurveCached(0.3, stiffness(100)));
    // The dropped curve still works for whoever holds it, and a rebuild matches.
    const EasingFn rebuilt = springCurve(0.3, stiffness(0));
    for (int i = 0; i <= 20; ++i) {
        EXPECT_EQ(first(i / 20.0), before[static_cast<size_t>(i)]);
        EXPECT_EQ(rebuilt(i / 20.0), before[static_cast<size_t>(i)]);
    }
    // A hit does not renew an entry: the rebuilt curve is now the newest.
    EXPECT_TRUE(springCurveCached(0.3, stiffness(0)));
    // The cache held stiffness 1 to 100 before the rebuild, so inserting number 0 again pushed out
    // number 1.
    EXPECT_FALSE(springCurveCached(0.3, stiffness(1)));
}
