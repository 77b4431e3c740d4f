/*
 * Checks rounding, number text, clamping and hashing against fixed tables of inputs and expected
 * results. The rows sit on edges such as exact halves, negative zero and doubles just below a
 * decimal half.
 */
#include "base/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tovasco::base;

// Adding 0.5 and taking the floor would fail two rows: 0.49999999999999994 + 0.5 rounds to 1, and
// 4503599627370497 + 0.5 rounds to an even neighbour.
TEST(Rounding, HalvesGoTowardPositiveInfinity) {
    struct Case {
        double in, out;
    } cases[] = {{2.5, 3},     {-2.5, -2}, {525.5, 526}, {-525.5, -525}, {0.49999999999999994, 0},
                 {1.4999, 1},  {-0.5, 0},  {-0.51, -1},  {1e300, 1e300}, {4503599627370497.0, 4503599627370497.0}};
    for (const auto& c : cases) EXPECT_EQ(roundHalfUp(c.in), c.out) << c.in;
    EXPECT_TRUE(std::isnan(roundHalfUp(std::nan(""))));
}

TEST(Rounding, ToHundredths) {
    struct Case {
        double in, out;
    } cases[] = {{-1.125, -1.12}, {1.125, 1.13}, {0.005, 0.01}, {2.675, 2.68}, {-0.004, 0}, {10, 10}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(roundToHundredths(c.in), c.out) << c.in;
}

// The stored double decides, not its decimal spelling: 1.005 is held slightly below 1.005 and
// gives "1.00", while 0.125 is an exact half and goes up.
TEST(FixedText, RoundsTheExactValueHalfUp) {
    struct Case {
        double in;
        int digits;
        const char* out;
    } cases[] = {{0.125, 2, "0.13"},  {-0.125, 2, "-0.12"}, {1.005, 2, "1.00"}, {2.5, 0, "3"},
                 {-2.5, 0, "-2"},     {-0.4, 0, "0"},       {1234.5678, 1, "1234.6"}, {0, 3, "0.000"},
                 {1e21, 0, "1000000000000000000000"}, {0.1, 20, "0.10000000000000000555"}};
    for (const auto& c : cases) EXPECT_EQ(toFixed(c.in, c.digits), c.out) << c.in;
    EXPECT_EQ(toFixed(std::numeric_limits<double>::infinity(), 2), "Infinity");
}

TEST(NumberText, ShortestRoundTrip) {
    struct Case {
        double in;
        const char* out;
    } cases[] = {{100, "100"},          {0.1, "0.1"},       {-0.0, "0"},           {1.5e-7, "1.5e-7"},
                 {0.000001, "0.000001"}, {1e21, "1e+21"},   {123456789012345680000.0, "123456789012345680000"},
                 {-42.25, "-42.25"},    {1.0 / 3, "0.3333333333333333"}, {5e-324, "5e-324"},
                 {0.1 + 0.2, "0.30000000000000004"}};
    for (const auto& c : cases) EXPECT_EQ(formatNumber(c.in), c.out);
}

TEST(Clamp, HandlesNaNAndBounds) {
    EXPECT_EQ(clampNumber(5, 0, 1), 1);
    EXPECT_EQ(clampNumber(-5, 0, 1), 0);
    // NaN fails every ordered comparison, so a plain min/max chain could let it through; the lower
    // bound is expected instead.
    EXPECT_EQ(clampNumber(std::nan(""), 16, 4096), 16);
}

TEST(Hash, Fnv1aOverUtf16Units) {
    EXPECT_EQ(hashString(QString()), 2166136261u);
    EXPECT_EQ(hashString(QStringLiteral("a")), 0xe40c292cu);  // FNV-1a of one unit 0x61
    // A character outside the basic plane hashes as its two surrogate units.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // U+1F600 less 0x10000 is 0xF600; its upper ten bits give 0xD83D and its lower ten 0xDE00.
    std::u16string units = {0xD83D, 0xDE00};
    EXPECT_EQ(hashString(emoji), hashString(units));
    EXPECT_NE(hashString(QStringLiteral("layer-1")), hashString(QStringLiteral("layer-2")));
}
