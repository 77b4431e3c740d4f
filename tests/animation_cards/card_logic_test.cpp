/*
 * Checks the rules behind the animation cards by calling plain functions with literal values and
 * comparing what they return, with no window or store involved. The tests share no state and can
 * run in any order; two of them build their input with the same small helper. Where a rule has
 * many variants, a local table of cases is walked in a loop, and several of those loops stream
 * part of the case so that a failure names its row. Many expectations are exact strings or exact
 * doubles, so a change to wording, rounding or limits shows up here.
 */
#include "features/animation/card_logic.h"

#include "animation/easing.h"
#include "base/numbers.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace tovasco;
using namespace tovasco::ui::animation;
using model::Easing;
using model::Json;

namespace {

// Builds a spring that has a given bounce and also explicit advanced settings. The bounce alone
// would match a preset, so this value tests that the presence of advanced settings is taken into
// account as well.
Easing advancedSpring(double bounce) {
    Easing e = Easing::spring(bounce);
    e.advanced = Easing::SpringAdvanced{0.46, 8.76};
    return e;
}

}  // namespace

// A spring gets a preset key only when its bounce is very near the preset's and it has no advanced
// settings. With springy at 0.6, a bounce of 0.6004 still matches, but 0.602 falls back to the
// general "spring" key, and so does exactly 0.6 with advanced settings.
TEST(EasingPickerKeys, KeysAndClosedTexts) {
    struct Case {
        Easing easing;
        const char* key;
        const char* closed;
    };
    const Case cases[] = {
        {Easing::preset("cubic-out"), "cubic-out", "Smooth out"},
        {Easing::preset("bounce-out"), "bounce-out", "Bounce"},
        {Easing::preset("sine-in"), "sine-in", "sine-in"},  // a curve that isn't offered reads as its name
        {Easing::spring(0.6), "spring:springy", "Springy"},
        {Easing::spring(0.6004), "spring:springy", "Springy"},
        {Easing::spring(0.3), "spring:gentle", "Gentle spring"},
        {Easing::spring(0.85), "spring:wobbly", "Wobbly"},
        {Easing::spring(0.602), "spring", "Spring"},
        {advancedSpring(0.6), "spring", "Spring"},
        {Easing::cubicBezier(0.1, 0.2, 0.3, 0.4), "custom", "Custom curve"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(easingKey(c.easing), QString::fromUtf8(c.key)) << c.key;
        EXPECT_EQ(easingClosedText(c.easing), QString::fromUtf8(c.closed)) << c.key;
    }
}

// The second argument is the easing in force now. The result is the easing to store, or nullopt
// when there is nothing to change, so a caller has to handle the empty case.
TEST(EasingPickerKeys, ChoosingAKeyGivesItsEasing) {
    const Easing named = Easing::preset("linear");
    // Coming from a named easing there are no points to keep, so the custom curve begins at these
    // fixed ones.
    EXPECT_EQ(easingForKey("custom", named), Easing::cubicBezier(0.25, 0.1, 0.25, 1));
    EXPECT_EQ(easingForKey("spring", named), Easing::spring(0.6));
    EXPECT_EQ(easingForKey("spring:wobbly", named), Easing::spring(0.85));
    EXPECT_EQ(easingForKey("back-out", named), Easing::preset("back-out"));
    // The current key changes nothing: a custom curve keeps its points.
    EXPECT_EQ(easingForKey("custom", Easing::cubicBezier(0.1, 0.2, 0.3, 0.4)), std::nullopt);
    EXPECT_EQ(easingForKey("linear", named), std::nullopt);
    // An unknown preset name after the "spring:" prefix also yields nullopt; it doesn't fall back
    // to the default spring.
    EXPECT_EQ(easingForKey("spring:nope", named), std::nullopt);
    // An advanced spring with a preset's bounce is "spring": choosing the preset drops the advanced settings.
    EXPECT_EQ(easingForKey("spring:springy", advancedSpring(0.6)), Easing::spring(0.6));
}

TEST(EasingPickerKeys, OptionsWithAndWithoutSprings) {
    // Joins the choices into one string so that order, wording and group breaks are compared at
    // once. A choice with an empty key is a separator and is shown as a dash.
    auto labels = [](const std::vector<EasingChoice>& choices) {
        QStringList out;
        for (const auto& c : choices) out << (c.key.isEmpty() ? QStringLiteral("—") : c.label);
        return out.join(" | ");
    };
    const QString named =
        "Linear | Gentle out | Gentle in-out | Smooth out | Smooth in | Smooth in-out | Snappy out | "
        "Snappy in-out | Overshoot | Anticipate | Anticipate + overshoot | Elastic | Bounce";
    EXPECT_EQ(labels(easingChoices(true, Easing::preset("linear"))),
              named + " | — | Gentle spring | Springy | Wobbly | Spring… | — | Custom curve…");
    EXPECT_EQ(labels(easingChoices(false, Easing::preset("linear"))), named + " | — | Custom curve…");
    // A spring stays choosable where springs aren't offered but one is set.
    EXPECT_EQ(labels(easingChoices(false, Easing::spring(0.2))),
              named + " | — | Gentle spring | Springy | Wobbly | Spring… | — | Custom curve…");
}

// The plot covers x from 0 to 1 and y from -0.5 to 1.5, and its y axis points down. The four
// points fit x = 12 + 144 * x and y = 120 - 72 * y: a curve y of 1.5 gives 120 - 108 = 12, the top
// edge.
TEST(CurvePlot, MapsTheCurveSpaceOntoThePlot) {
    EXPECT_EQ(curveToPlot(0, 0), QPointF(12, 120));
    EXPECT_EQ(curveToPlot(1, 1), QPointF(156, 48));
    EXPECT_EQ(curveToPlot(0, 1.5), QPointF(12, 12));
    EXPECT_EQ(curveToPlot(1, -0.5), QPointF(156, 156));
}

TEST(CurvePlot, PointerPositionsAreScaledClampedAndRounded) {
    struct Case {
        QPointF pointer;
        double width;
        QPointF expected;
    };
    const Case cases[] = {
        {{156, 48}, 168, {1, 1}},
        {{78, 24}, 84, {1, 1}},       // drawn at half size
        {{100, -40}, 168, {0.61, 1.5}},  // above the plot
        {{-30, 400}, 168, {0, -0.5}},    // left of and below it
        {{500, 84}, 0, {1, 0.5}},        // no width: factor 1
        {{50, 50}, 168, {0.26, 0.97}},
    };
    for (const Case& c : cases) EXPECT_EQ(plotToCurve(c.pointer, c.width), c.expected) << c.pointer.x();
}

// A plain arrow key moves the chosen handle by 0.01, and the last argument raises that to 0.1.
// Handle 1 uses the first two numbers, handle 2 the last two, and the other handle must stay as it
// was.
TEST(CurvePlot, ArrowKeysStepAndStopAtTheEdges) {
    const CurvePoints p{0.5, -0.5, 0.99, 1.5};
    // At the edge the step still returns a value, with the points unchanged. Only a key that isn't
    // an arrow gives nullopt, as the last check shows.
    EXPECT_EQ(*curveKeyStep(p, 1, Qt::Key_Down, false), (CurvePoints{0.5, -0.5, 0.99, 1.5}));
    EXPECT_EQ(*curveKeyStep(p, 1, Qt::Key_Up, true), (CurvePoints{0.5, -0.4, 0.99, 1.5}));
    EXPECT_EQ(*curveKeyStep(p, 1, Qt::Key_Left, false), (CurvePoints{0.49, -0.5, 0.99, 1.5}));
    // 0.99 + 0.1 would be 1.09, so x stops at 1.
    EXPECT_EQ(*curveKeyStep(p, 2, Qt::Key_Right, true), (CurvePoints{0.5, -0.5, 1, 1.5}));
    EXPECT_EQ(*curveKeyStep(p, 2, Qt::Key_Up, false), (CurvePoints{0.5, -0.5, 0.99, 1.5}));
    EXPECT_EQ(*curveKeyStep(p, 2, Qt::Key_Down, false), (CurvePoints{0.5, -0.5, 0.99, 1.49}));
    EXPECT_EQ(curveKeyStep(p, 1, Qt::Key_A, false), std::nullopt);
}

TEST(CurvePlot, TextsOfTheCurve) {
    EXPECT_EQ(cubicBezierText({0.25, 0.1, 0.25, 1}), "cubic-bezier(0.25, 0.1, 0.25, 1)");
    EXPECT_EQ(cubicBezierText({0.34, 1.56, 0.64, 1}), "cubic-bezier(0.34, 1.56, 0.64, 1)");
    EXPECT_EQ(handleValueText({0.34, 1.56, 0.64, 1}, 2), "0.64, 1");
    // A shorter list has to end the test here, because the next line reads index 5.
    ASSERT_EQ(curvePresets().size(), 6u);
    EXPECT_EQ(curvePresets()[5].label, "Overshoot");
}

// The samples are evenly spaced over x from 8 to 160, which is 152 / 64 = 2.375 per step, so index
// 32 lands on 8 + 76 = 84. One unit of v is 34 high, from 67.5 up to 33.5.
TEST(SpringPlot, SixtyFiveSamplesFromRestToTarget) {
    const auto points = springPlotPoints(Easing::spring(0.6));
    ASSERT_EQ(points.size(), 65u);
    EXPECT_EQ(points.front(), QPointF(8, 67.5));  // v = 0
    EXPECT_EQ(points.back(), QPointF(160, 33.5));  // v = 1
    EXPECT_EQ(points[32].x(), 84);
    // A bouncy spring overshoots its target: some sample lies above the v = 1 line.
    double highest = 1e9;
    // Screen y grows downwards, so the highest point of the curve is the smallest y.
    for (const QPointF& p : points) highest = std::min(highest, p.y());
    EXPECT_LT(highest, 33.5);
    // Rounding a second time must change nothing, which shows the y values were already rounded.
    for (const QPointF& p : points) EXPECT_EQ(p.y(), base::roundTo(p.y(), 1));
}

TEST(SpringPlot, FittedSpringNames) {
    EXPECT_EQ(fittedSpringLabel(0.6), "Reset to fitted spring (8.8)");
    EXPECT_EQ(fittedSpringLabel(0.3), "Reset to fitted spring (5.9)");
    EXPECT_EQ(fittedSpringLabel(0.85), "Reset to fitted spring (16.8)");
}

// Advanced settings are limited on the way in: damping 2 becomes 1 and stiffness 100 becomes 80.
// The bounce stays stored beside them, while springWithBounce returns a spring without advanced
// settings.
TEST(SpringPlot, AdvancedSettingsKeepTheBounce) {
    const Easing e = springWithAdvanced(Easing::spring(0.3), 2, 100);
    EXPECT_EQ(e.bounce, 0.3);
    ASSERT_TRUE(e.advanced);
    EXPECT_EQ(e.advanced->damping, 1);
    EXPECT_EQ(e.advanced->stiffness, 80);
    EXPECT_EQ(springWithBounce(0.45), Easing::spring(0.45));
}

// Times go in as milliseconds and come out as seconds with two decimals, rounded rather than cut:
// 1006 ms is 1.006 s and reads 1.01. The two texts differ in the unit after the first time and the
// spaces around the dash.
TEST(CardTimes, SpansAndParts) {
    EXPECT_EQ(timeSpanText(0, 1200), "0.00–1.20s");
    EXPECT_EQ(timeSpanText(333.333, 1006), "0.33–1.01s");
    EXPECT_EQ(partTimeText(400, 1000), "0.40s – 1.00s");
    // 1234.5 ms rounds up to a whole millisecond.
    EXPECT_EQ(secondsToMs(1.2345), 1235);
}

// The repeat's fields are count, forever and yoyo, in that order. A count of 1 has nothing to play
// back unless forever is set, and a missing repeat behaves like a single play.
TEST(RepeatRules, YoyoNeedsTwoOrForever) {
    using R = std::optional<model::AnimationRepeat>;
    EXPECT_FALSE(yoyoUsable(R{}));
    EXPECT_FALSE(yoyoUsable(R{model::AnimationRepeat{1, false, false}}));
    EXPECT_TRUE(yoyoUsable(R{model::AnimationRepeat{2, false, false}}));
    EXPECT_TRUE(yoyoUsable(R{model::AnimationRepeat{1, true, false}}));
    EXPECT_EQ(yoyoTooltip(false), "Set Repeat to 2 or more to use Yoyo");
    EXPECT_EQ(yoyoTooltip(true), "Play back and forth on each repeat");
}

// Each change touches one field and carries the other two over. Turning forever on keeps the count
// of 3, so turning it off again restores the original repeat.
TEST(RepeatRules, ChangesKeepWhatTheyShould) {
    const model::AnimationRepeat three{3, false, true};
    EXPECT_EQ(repeatWithCount(three, 5), (model::AnimationRepeat{5, false, true}));
    // A missing repeat starts from one play with both flags off, and the count is capped at 99.
    EXPECT_EQ(repeatWithCount(std::nullopt, 120), (model::AnimationRepeat{99, false, false}));
    EXPECT_EQ(repeatWithMode(three, true), (model::AnimationRepeat{3, true, true}));
    EXPECT_EQ(repeatWithMode(model::AnimationRepeat{3, true, true}, false), three);
    EXPECT_EQ(repeatWithMode(std::nullopt, false), (model::AnimationRepeat{1, false, false}));
    EXPECT_EQ(repeatWithYoyoFlipped(three), (model::AnimationRepeat{3, false, false}));
    EXPECT_EQ(repeatWithYoyoFlipped(std::nullopt), (model::AnimationRepeat{1, false, true}));
}

// Switching units carries over the settings that still apply and drops those that don't. The
// stagger of 120 ms survives the move from words to letters instead of becoming 40, the default
// for new letter splits.
TEST(TextSplitRules, SwitchingUnits) {
    model::TextSplit word;
    word.by = "word";
    word.staggerMs = 120;
    word.order = "reverse";
    word.mask = true;
    const auto letters = splitForUnit(word, "char");
    ASSERT_TRUE(letters);
    EXPECT_EQ(letters->by, "char");
    EXPECT_EQ(letters->staggerMs, 120);
    EXPECT_EQ(letters->order, "reverse");
    EXPECT_EQ(letters->mask, std::nullopt);

    model::TextSplit chars;
    chars.by = "char";
    chars.cursor = model::TypingCursor{"block", false};
    EXPECT_EQ(splitForUnit(chars, "char")->cursor, chars.cursor);
    // The typing cursor belongs to letter splits, so moving to words removes it.
    EXPECT_EQ(splitForUnit(chars, "word")->cursor, std::nullopt);
    // "whole" means no split at all, so the result is empty even though a split was set.
    EXPECT_EQ(splitForUnit(chars, "whole"), std::nullopt);

    const auto fresh = splitForUnit(std::nullopt, "line");
    EXPECT_EQ(fresh->staggerMs, 180);
    EXPECT_EQ(fresh->order, "forward");
    EXPECT_EQ(splitForUnit(std::nullopt, "char")->staggerMs, 40);
}

// An offset starts at the value that leaves the layer unchanged: 0 where it is added, 1 where it
// multiplies. That is why resize starts at 0, 0 here although the layer measures 200 by 100.
TEST(ValueRules, StartingValuesOfChangeBy) {
    model::Layer layer;
    layer.type = model::LayerType::Rect;
    layer.width = 200;
    layer.height = 100;
    struct Case {
        const char* property;
        Json value;
    };
    const Case cases[] = {
        {"position", Json::array({0, 0})}, {"stretch", Json::array({1, 1})}, {"skew", Json::array({0, 0})},
        {"resize", Json::array({0, 0})},   {"scale", 1},                     {"opacity", 1},
        {"rotation", 0},                   {"blur", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startingValue(layer, c.property, model::ValueKind::Offset), model::AnimationValue::offset(c.value))
            << c.property;
    EXPECT_EQ(startingValue(layer, "opacity", model::ValueKind::Current), model::AnimationValue::current());
    // An absolute value starts from what the layer has now, here its width and height.
    EXPECT_EQ(startingValue(layer, "resize", model::ValueKind::Absolute),
              model::AnimationValue::absolute(Json::array({200, 100})));
}

// The result lists the stops' storage indices in order of offset, so a field shown at position i
// edits the stop at keys[i]. With offsets 1, 0.5, 0 the first field belongs to stop 2.
TEST(ValueRules, GradientFieldsFindTheirStopsKeys) {
    auto value = [](std::vector<double> offsets) {
        model::GradientValue v;
        v.n = double(offsets.size());
        for (size_t i = 0; i < offsets.size(); ++i) {
            v.c[i] = "#ff0000";
            v.o[i] = offsets[i];
        }
        return v;
    };
    EXPECT_EQ(gradientStopKeys(value({0, 0.5, 1})), (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(gradientStopKeys(value({1, 0.5, 0})), (std::vector<size_t>{2, 1, 0}));
    EXPECT_EQ(gradientStopKeys(value({0.3, 0.3, 0})), (std::vector<size_t>{2, 0, 1}));  // ties keep their order
    model::GradientValue spread;  // no offsets stored: spread evenly in their own order
    spread.n = 3;
    EXPECT_EQ(gradientStopKeys(spread), (std::vector<size_t>{0, 1, 2}));
}

TEST(ValueRules, PairsAndProportions) {
    // A single number fills the first slot and leaves the second at 0; a value that is no number
    // gives two zeros.
    EXPECT_EQ(valuePair(Json(12)), (std::array<double, 2>{12, 0}));
    EXPECT_EQ(valuePair(Json::array({3, 4})), (std::array<double, 2>{3, 4}));
    EXPECT_EQ(valuePair(Json("x")), (std::array<double, 2>{0, 0}));
    // The index says which side was typed, and the other follows the old ratio: 300 * 100 / 200 =
    // 150.
    EXPECT_EQ(keepProportions({200, 100}, 0, 300), (std::array<double, 2>{300, 150}));
    EXPECT_EQ(keepProportions({200, 100}, 1, 50), (std::array<double, 2>{100, 50}));
    // A zero side has no ratio to keep, so both sides take the typed number.
    EXPECT_EQ(keepProportions({0, 100}, 0, 30), (std::array<double, 2>{30, 30}));
}

// Typed text is accepted only when it parses, is an object, has exactly the expected keys and
// holds the right type under each one. An extra key is refused just like a missing one, and "8" in
// quotes isn't a number.
TEST(ValueRules, TypedShadowsAndStrokesMustKeepTheirShape) {
    struct Case {
        const char* property;
        const char* text;
        bool kept;
    };
    const Case cases[] = {
        {"shadow", R"({"color":"#000000","blur":8,"offsetX":0,"offsetY":4,"opacity":0.5})", true},
        {"shadow", R"({"color":"#000000","blur":8,"offsetX":0,"offsetY":4})", false},  // a key missing
        {"shadow", R"({"color":"#000000","blur":"8","offsetX":0,"offsetY":4,"opacity":0.5})", false},
        {"shadow", R"({"color":"#000000","blur":8,"offsetX":0,"offsetY":4,"opacity":0.5,"x":1})", false},
        {"shadow", R"([1, 2])", false},
        {"shadow", R"(42)", false},
        {"stroke", R"({"color":"#ff0000","width":3})", true},
        {"stroke", R"({"colour":"#ff0000","width":3})", false},
        {"stroke", R"({"color":1,"width":3})", false},
        {"stroke", R"({"color":"#ff0000","width":3)", false},  // not JSON
    };
    for (const Case& c : cases) {
        const auto result = parseCompositeValue(c.property, c.text);
        EXPECT_EQ(std::holds_alternative<Json>(result), c.kept) << c.text;
    }
    const auto bad = parseCompositeValue("stroke", R"({"width":3})");
    // Text that parses but has the wrong shape gets a message naming the expected keys; text that
    // doesn't parse gets the general JSON message below.
    EXPECT_EQ(std::get<JsonValueError>(bad).message,
              "A stroke needs exactly \"color\" (text) and the number \"width\", so the value was kept.");
    EXPECT_EQ(std::get<JsonValueError>(parseCompositeValue("shadow", "{")).message,
              "This isn't valid JSON, so the value was kept.");
}

// The preview formats one fixed sample number. No decimals gives 12,346, one gives 12 345.7 and
// two give 12.345,68, so the rounding follows the chosen decimals.
TEST(CountFormatRules, PreviewsAndChanges) {
    EXPECT_EQ(countPreview(nullptr), "Looks like 12,346");
    EXPECT_EQ(countPreview(Json::object()), "Looks like 12,346");
    // With a dot between thousands, the decimal mark becomes a comma so the two can't be confused.
    EXPECT_EQ(countPreview(Json{{"decimals", 2}, {"separator", "."}}), "Looks like 12.345,68");
    EXPECT_EQ(countPreview(Json{{"prefix", "$"}, {"separator", " "}, {"decimals", 1}}), "Looks like $12 345.7");
    EXPECT_EQ(countPreview(Json{{"separator", ""}, {"suffix", "%"}}), "Looks like 12346%");
    // Setting one key keeps the others, and without a format a new object is started that holds
    // just that key.
    const Json changed = countFormatWith(Json{{"prefix", "$"}}, "decimals", 2);
    EXPECT_EQ(changed, (Json{{"prefix", "$"}, {"decimals", 2}}));
    EXPECT_EQ(countFormatWith(std::nullopt, "suffix", "%"), (Json{{"suffix", "%"}}));
}
