// Typed numbers of the inspector's fields: arithmetic, relative edits, units,
// clamping and rounding.

#include "features/properties/number_input.h"

#include <gtest/gtest.h>

using namespace tovasco::ui::properties;

namespace {

struct TypedCase {
    const char* text;
    std::optional<double> expected;  // none: the value stays
};

}  // namespace

// The part after a leading operator is worked out first, so "*2+1" is 10 * (2 + 1) = 30, and "--5"
// is 10 - (-5) = 15. Results are rounded with halves going up: "10/4" turns 2.5 into 3 and "-.5px"
// turns -0.5 into 0. Units ignore case and may follow a space.
TEST(TypedNumbers, ReadAgainstTheValueTen) {
    const NumberBounds bounds;  // no bounds, whole numbers
    const TypedCase cases[] = {
        {"+5", 15},        {"*2", 20},      {"(2+3)*4", 20}, {"-5", 5},         {"-5px", -5},
        {"(-5)", -5},      {"50%", 50},     {"/0", {}},      {"1e3", {}},       {"*2+1", 30},
        {"×3", 30},        {"−4", 6},       {"  7  ", 7},    {"2 * (3 + 4)", 14}, {"(1+2", {}},
        {"abc", {}},       {"", {}},        {"5 5", {}},     {"45°", 45},       {"90deg", 90},
        {"2S", 2},         {"-.5px", 0},   {".5", 1},       {"10/4", 3},       {"- -2", 12},
        {"+", {}},         {"3px4", {}},    {"1/(2-2)", {}}, {"--5", 15},       {"4 PX", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readTypedNumber(c.text, 10, bounds), c.expected);
    }
}

// The two readers share the work: expressions refuse units, and the unit reader refuses a leading
// plus. Neither result is rounded here, as 0.1 - 2.5 shows.
TEST(TypedNumbers, ExpressionAndUnitReadersApart) {
    EXPECT_EQ(evaluateNumberExpression("+5", 10), 15);
    EXPECT_EQ(evaluateNumberExpression("-5px", 10), std::nullopt);
    EXPECT_EQ(parseNumberWithUnit("-5px"), -5);
    EXPECT_EQ(parseNumberWithUnit("+5"), std::nullopt);
    EXPECT_EQ(parseNumberWithUnit("5 em"), std::nullopt);
    EXPECT_EQ(evaluateNumberExpression("-2.5", 0.1), 0.1 - 2.5);
    // A tiny value still takes a relative edit.
    EXPECT_DOUBLE_EQ(*evaluateNumberExpression("*2", 1.5e-7), 3e-7);
    EXPECT_EQ(evaluateNumberExpression("1/3*3", 0), 1);
    // Equal operators group from the left: (2 - 3) - 4 = -5, where grouping from the right would
    // give 3. Likewise 8/2/2 is 2, not 8.
    EXPECT_EQ(evaluateNumberExpression("2-3-4", 0), -5);
    EXPECT_EQ(evaluateNumberExpression("8/2/2", 0), 2);
}

// A half goes towards the larger number, not away from zero, so -2.5 becomes -2.
TEST(TypedNumbers, ClampThenRoundHalvesUp) {
    struct Case {
        double value;
        NumberBounds bounds;
        double expected;
    };
    const Case cases[] = {
        {2.5, {}, 3},
        {-2.5, {}, -2},
        {0.5, {}, 1},
        {1.005, {std::nullopt, std::nullopt, 2}, 1},  // 1.005 is stored below 1.005
        {1.015, {std::nullopt, std::nullopt, 2}, 1.01},  // so is 1.015
        {0.125, {std::nullopt, std::nullopt, 2}, 0.13},
        {12.05, {std::nullopt, std::nullopt, 1}, 12.1},
        {500, {0, 300, 0}, 300},
        {-4, {0, 300, 0}, 0},
        {-0.4, {}, 0},
        {0.04, {0.1, 60, 1}, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(clampAndRound(c.value, c.bounds), c.expected);
    }
    EXPECT_EQ(formatFieldNumber(0.5, 0), "1");
    EXPECT_EQ(formatFieldNumber(1.5, 2), "1.5");
    // A negative number that rounds to zero loses its sign and never shows as "-0".
    EXPECT_EQ(formatFieldNumber(-0.2, 0), "0");
}

// Text with a unit is a valid start, other text gives way to the fallback. The sum is then clamped
// and rounded: 95 + 10 = 105 becomes 100, and "+5" with fallback 3 becomes 4.
TEST(TypedNumbers, ArrowSteps) {
    struct Case {
        const char* typed;
        double fallback;
        double delta;
        NumberBounds bounds;
        double expected;
    };
    const Case cases[] = {
        {"12px", 0, 0.1, {std::nullopt, std::nullopt, 1}, 12.1},
        {"12px", 0, 0.1, {std::nullopt, std::nullopt, 0}, 12},
        {"abc", 7, 1, {}, 8},
        {"", 0, -10, {0, 100, 0}, 0},
        {"95", 0, 10, {0, 100, 0}, 100},
        {"+5", 3, 1, {}, 4},  // an expression is not read by the arrows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(steppedNumber(c.typed, c.fallback, c.delta, c.bounds), c.expected);
    }
}

TEST(TypedNumbers, RelativeEditPerLayer) {
    // Bounds apply to each value on its own: 95 + 10 is cut to 100 while 5 still moves the full
    // ten.
    const auto edit = relativeEdit("+10", {0, 100, 0});
    EXPECT_EQ(edit(5), 15);
    EXPECT_EQ(edit(95), 100);
    // An edit that cannot be computed returns its input, so a bad entry leaves every layer as it
    // was.
    const auto broken = relativeEdit("/0", {});
    EXPECT_EQ(broken(7), 7);
    // Leading spaces are skipped, and the typographic signs × and − count as operators too.
    EXPECT_TRUE(startsWithOperator(" ×2"));
    EXPECT_TRUE(startsWithOperator("−2"));
    EXPECT_FALSE(startsWithOperator("(2)"));
}
