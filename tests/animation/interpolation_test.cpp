/*
 * Checks the value helpers behind animation: mixing colours, turning fills into gradient values
 * and back, formatting and parsing counted numbers, and morphing one path into another. Inputs are
 * built inline and results compared directly, mostly with exact strings or numbers, so a change in
 * rounding or text layout shows up here. The gradient tests follow a round trip from fill to
 * value, through interpolation, and back to a fill. The morph tests take their shapes from
 * morphShapes() by index, so they depend on the catalogue order that one test pins. Morphing also
 * remembers recent results, a state that outlives single calls.
 */
#include "animation/interpolation.h"

#include "animation/fill_color.h"
#include "document/path_geometry.h"

#include <gtest/gtest.h>

using namespace tovasco::model;

TEST(MixColorsLinear, LinearLightAndAlpha) {
    struct Case {
        const char* a;
        const char* b;
        double t;
        const char* expected;
    };
    // Mixing happens in linear light, so half way from black to white is 0.5 of the light, which
    // encodes to about 0.735 of 255, or bc, and not to 80. Alpha is blended too and is written
    // only when the result is not opaque. A colour that cannot be read counts as black, which is
    // why that row matches the black and white one.
    const Case cases[] = {
        {"#000000", "#ffffff", 0.5, "#bcbcbc"},
        {"#000000", "#ffffff", 0, "#000000"},
        {"#000000", "#ffffff", 1, "#ffffff"},
        {"#ff000000", "#ff0000", 0.5, "#ff000080"},
        {"#ff0000", "#0000ff", 0.5, "#bc00bc"},
        {"#fff", "#000", 0.5, "#bcbcbc"},
        {"not a colour", "#ffffff", 0.5, "#bcbcbc"},
        // An overshooting easing clamps channels and alpha.
        {"#ff000080", "#ff0000", 1.8, "#ff0000"},
        {"#ff000080", "#ff0000", -1.5, "#ff000000"},
        {"#202020", "#ffffff", 1.3, "#ffffff"},
    };
    for (const Case& c : cases) EXPECT_EQ(mixColorsLinear(c.a, c.b, c.t), c.expected) << c.a << " " << c.b << " " << c.t;
    // Two opaque colours never gain alpha digits.
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(mixColorsLinear("#123456", "#abcdef", i / 10.0).size(), 7);
}

TEST(GradientValues, StopsDefaultsAndSorting) {
    GradientValue v;
    // The value holds six colour slots, so a count of 9 is cut to 6. A count that is not a number
    // falls back to two stops instead of reaching an integer conversion.
    v.n = 9;
    EXPECT_EQ(gradientValueStops(v).size(), 6u);
    v.n = std::nan("");
    auto stops = gradientValueStops(v);
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0], (GradientValueStop{"#000000", 0}));
    EXPECT_EQ(stops[1], (GradientValueStop{"#000000", 1}));
    v.n = 3;
    // Slot 1 has no offset and takes its even spacing, 1 / (3 - 1) = 0.5. Slot 0 keeps 0.9 and
    // slot 2 is clamped from 1.7 to 1. Sorting by offset then puts green before red, so stop order
    // can differ from slot order.
    v.c = {"#ff0000", "#00ff00", "#0000ff", "", "", ""};
    v.o[0] = 0.9;
    v.o[2] = 1.7;
    stops = gradientValueStops(v);
    EXPECT_EQ(stops[0], (GradientValueStop{"#00ff00", 0.5}));
    EXPECT_EQ(stops[1], (GradientValueStop{"#ff0000", 0.9}));
    EXPECT_EQ(stops[2], (GradientValueStop{"#0000ff", 1}));
    // With a count of 1 the even spacing i / (n - 1) would divide by zero, so a missing first
    // offset has to come out as plain 0.
    v.n = 1;
    EXPECT_EQ(gradientValueStops(v)[0].offset, 0.9);
    v.o[0] = GradientValue::missing;
    EXPECT_EQ(gradientValueStops(v)[0].offset, 0);
}

TEST(GradientValues, FromFills) {
    Fill linear;
    linear.type = FillType::LinearGradient;
    linear.angle = 45;
    // Eight stops go in with colours ending in 0 to 7. Six survive and slot 5 holds the sixth, so
    // the surplus is dropped from the end and not resampled.
    for (int i = 0; i < 8; ++i) linear.stops.push_back(GradientStop{QStringLiteral("#00000%1").arg(i), i / 7.0, Json::object()});
    GradientValue v = gradientValueFromFill(linear);
    EXPECT_EQ(v.n, 6);
    EXPECT_EQ(v.angle, 45);
    EXPECT_EQ(v.c[5], "#000005");
    EXPECT_EQ(v.cx, 0.5);

    Fill radial;
    radial.type = FillType::RadialGradient;
    radial.center = {0.2, 0.3};
    radial.radius = 0.8;
    // A radial gradient has no use for an angle, so the 90 set here must come out as 0, while
    // centre and radius carry over.
    radial.angle = 90;
    radial.stops = {GradientStop{"#ffffff", 0, Json::object()}, GradientStop{"#000000", 1, Json::object()}};
    v = gradientValueFromFill(radial);
    EXPECT_EQ(v.angle, 0);
    EXPECT_EQ(v.cx, 0.2);
    EXPECT_EQ(v.cy, 0.3);
    EXPECT_EQ(v.radius, 0.8);

    // A fill without stops still has to yield something that can be blended: a solid becomes two
    // equal stops, and an image becomes black to white.
    v = gradientValueFromFill(Fill::solid("#123456"));
    EXPECT_EQ(gradientValueStops(v), (std::vector<GradientValueStop>{{"#123456", 0}, {"#123456", 1}}));
    Fill image;
    image.type = FillType::Image;
    v = gradientValueFromFill(image);
    EXPECT_EQ(gradientValueStops(v), (std::vector<GradientValueStop>{{"#000000", 0}, {"#ffffff", 1}}));
}

TEST(GradientValues, InterpolationResamplesTheShorterList) {
    GradientValue two;
    two.n = 2;
    two.c = {"#000000", "#ffffff", "", "", "", ""};
    two.angle = 0;
    GradientValue four;
    four.n = 4;
    four.c = {"#ff0000", "#00ff00", "#0000ff", "#ffffff", "", ""};
    four.angle = 90;
    four.radius = -2;
    // Even at t = 0 the result has the larger count, four. The two-stop side is sampled at 0, 1/3,
    // 2/3 and 1, and the sampled colours use the same linear mix as mixColorsLinear, so the
    // picture does not jump when the animation starts.
    const GradientValue start = interpolateGradientValue(two, four, 0);
    EXPECT_EQ(start.n, 4);
    const auto stops = gradientValueStops(start);
    EXPECT_DOUBLE_EQ(stops[1].offset, 1.0 / 3);
    EXPECT_DOUBLE_EQ(stops[2].offset, 2.0 / 3);
    EXPECT_EQ(stops[0].color, "#000000");
    EXPECT_EQ(stops[1].color, mixColorsLinear("#000000", "#ffffff", 1.0 / 3));
    EXPECT_EQ(stops[3].color, "#ffffff");
    EXPECT_EQ(start.radius, 0.5);
    // Angle and radius blend as plain numbers: 0 to 90 gives 45, and 0.5 to -2 gives 0.5 - 1.25 =
    // -0.75, which a radius cannot be.
    const GradientValue mid = interpolateGradientValue(two, four, 0.5);
    EXPECT_EQ(mid.angle, 45);
    EXPECT_EQ(mid.radius, 0);  // -0.75 clamped
    EXPECT_EQ(interpolateGradientValue(two, four, 1).c[2], "#0000ff");
    // Same stop counts blend stop by stop.
    EXPECT_EQ(interpolateGradientValue(two, two, 0.3).c[1], "#ffffff");
}

TEST(GradientValues, BackToFillAndShift) {
    GradientValue v;
    v.n = 3;
    v.c = {"#ff0000", "#00ff00", "#0000ff", "", "", ""};
    v.angle = -90;
    // The second argument decides the kind of gradient: a solid template gives a linear fill, a
    // radial one stays radial. Angles are wrapped into one turn, so -90 becomes 270 and 725
    // becomes 725 - 720 = 5.
    Fill linear = fillFromGradientValue(v, Fill::solid("#000000"));
    EXPECT_EQ(linear.type, FillType::LinearGradient);
    EXPECT_EQ(linear.angle, 270);
    ASSERT_EQ(linear.stops.size(), 3u);
    EXPECT_EQ(linear.stops[1].offset, 0.5);
    v.angle = 725;
    EXPECT_EQ(fillFromGradientValue(v, Fill::solid("#000000")).angle, 5);
    Fill radialFill;
    radialFill.type = FillType::RadialGradient;
    v.cx = 0.1;
    v.radius = -1;
    const Fill radial = fillFromGradientValue(v, radialFill);
    EXPECT_EQ(radial.type, FillType::RadialGradient);
    EXPECT_EQ(radial.center.x, 0.1);
    EXPECT_EQ(radial.radius, 0);

    // Colours move one slot on and the last wraps round to the first, while the positions stay
    // put. Slot 1 had no offset of its own, and the shifted value carries the default 0.5
    // explicitly.
    const GradientValue shifted = shiftGradientColors(v);
    EXPECT_EQ(shifted.c[0], "#0000ff");
    EXPECT_EQ(shifted.c[1], "#ff0000");
    EXPECT_EQ(shifted.c[2], "#00ff00");
    EXPECT_EQ(shifted.o[1], 0.5);
    EXPECT_EQ(shifted.angle, v.angle);
}

TEST(FillBaseColor, OneColourPerFill) {
    EXPECT_EQ(fillBaseColor(Fill::solid("#abcdef")), "#abcdef");
    Fill g;
    g.type = FillType::LinearGradient;
    EXPECT_EQ(fillBaseColor(g), "#000000");
    // The first stop in list order wins, not the one with the lowest offset: red at 0.9 is chosen
    // over green at 0.1.
    g.stops = {GradientStop{"#ff0000", 0.9, Json::object()}, GradientStop{"#00ff00", 0.1, Json::object()}};
    EXPECT_EQ(fillBaseColor(g), "#ff0000");
    Fill video;
    video.type = FillType::Video;
    EXPECT_EQ(fillBaseColor(video), "#808080");
}

TEST(Counts, FormatCount) {
    struct Case {
        double value;
        CountFormat format;
        const char* expected;
    };
    // Rounding comes before the sign and the grouping: -0.004 becomes 0.00 without a minus, and
    // 999.5 gains a group as 1,000. Grouping with a dot turns the decimal mark into a comma, so
    // the two never clash. Decimals are capped at 3, as the row asking for 5 shows, and a value or
    // digit count that is not a number acts as 0.
    const Case cases[] = {
        {1234567.891, {"", "", 2, ","}, "1,234,567.89"},
        {1234567.891, {"", "", 2, "."}, "1.234.567,89"},
        {1234567.891, {"", "", 2, ""}, "1234567.89"},
        {-0.004, {"", "", 2, ","}, "0.00"},
        {999.5, {"", "", 0, ","}, "1,000"},
        {-3, {"$", "", 0, ","}, "$-3"},
        {1.23456789, {"", " pts", 5, ","}, "1.235 pts"},
        {std::nan(""), {"", "", 1, ","}, "0.0"},
        {12, {"", "", std::nan(""), ","}, "12"},
        {-1234.5, {"", "%", 1, " "}, "-1 234.5%"},
        {100, {"", "", 0, ","}, "100"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatCount(c.value, c.format), c.expected) << c.value;
    // Keys absent from the JSON keep their defaults, here the empty prefix and the comma. JSON
    // null gives the whole default format.
    const CountFormat merged = countFormatFromJson(Json{{"suffix", "+"}, {"decimals", 1}});
    EXPECT_EQ(merged, (CountFormat{"", "+", 1, ","}));
    EXPECT_EQ(countFormatFromJson(nullptr), defaultCountFormat);
}

TEST(Counts, ParseCountValue) {
    // One separator can mean two things: in "1,234" three digits follow the comma, so it groups
    // thousands, while in "1,5" it marks decimals. With both kinds present the last one is the
    // decimal mark. A minus counts only directly before the digits, so "a - 5" is 5, and a full
    // stop ending a sentence is ignored.
    const std::pair<const char*, double> cases[] = {
        {"1,234", 1234},       {"1.234,56", 1234.56}, {"12.5%", 12.5},    {"3 500 users", 3500},
        {"1,5", 1.5},          {"-40 °C", -40},       {"Year 2024.", 2024}, {"Sold 1,250 tickets", 1250},
        {"a - 5", 5},
    };
    for (auto [text, value] : cases) {
        const auto parsed = parseCountValue(QString::fromUtf8(text));
        ASSERT_TRUE(parsed) << text;
        EXPECT_DOUBLE_EQ(*parsed, value) << text;
    }
    EXPECT_FALSE(parseCountValue("no digits"));
    EXPECT_FALSE(parseCountValue(""));
}

// The morph tests below fetch shapes by index (1 square, 2 triangle, 3 hexagon, 4 star), so
// reordering the catalogue would quietly change what they test.
TEST(MorphShapes, CatalogueInOrder) {
    const auto& shapes = morphShapes();
    ASSERT_EQ(shapes.size(), 5u);
    EXPECT_EQ(shapes[0].id, "circle");
    EXPECT_EQ(shapes[1].path, "M0 0 L100 0 L100 100 L0 100 Z");
    EXPECT_EQ(shapes[2].label, "Triangle");
    EXPECT_EQ(shapes[0].path.left(3), "M50");
    const auto triangle = pathDataToContours(shapes[2].path, Rect{0, 0, 100, 100});
    ASSERT_EQ(triangle.size(), 1u);
    EXPECT_EQ(triangle[0].points.size(), 3u);
    EXPECT_EQ(pathDataToContours(shapes[3].path, Rect{0, 0, 100, 100})[0].points.size(), 6u);
    EXPECT_EQ(pathDataToContours(shapes[4].path, Rect{0, 0, 100, 100})[0].points.size(), 10u);
}

TEST(PathMorph, EndsAndInBetweenShapes) {
    const QString square = morphShapes()[1].path;
    const QString star = morphShapes()[4].path;
    // At or beyond the ends the original string comes back unchanged, not a rebuilt cubic version
    // of it, so a finished morph leaves the path data exactly as it was.
    EXPECT_EQ(morphPath(square, star, 0), square);
    EXPECT_EQ(morphPath(square, star, -0.5), square);
    EXPECT_EQ(morphPath(square, star, 1), star);
    const MorphValue mid = morphPathValue(square, star, 0.5);
    EXPECT_TRUE(mid.morphing);
    EXPECT_TRUE(isMorphPath(mid.path));
    EXPECT_FALSE(isMorphPath(square));
    EXPECT_FALSE(morphPathValue(square, star, 1).morphing);
    // Ten segments (the star's count), closed, all cubic.
    const auto commands = parsePathData(mid.path);
    ASSERT_EQ(commands.size(), 12u);
    EXPECT_EQ(commands.front().command, 'M');
    EXPECT_EQ(commands.back().command, 'Z');
    for (size_t i = 1; i + 1 < commands.size(); ++i) EXPECT_EQ(commands[i].command, 'C');
    // Overshooting progress is used as it is.
    EXPECT_TRUE(morphPathValue(square, star, 0.999).morphing);
}

TEST(PathMorph, IntoItselfKeepsTheGeometry) {
    for (const QString& shape : {morphShapes()[0].path, morphShapes()[1].path, QString("M0 0 Q50 100 100 0 Z")}) {
      const auto original = pathDataToContours(shape, Rect{0, 0, 100, 100});
      for (double t : {0.1, 0.5, 0.9}) {
        const QString m = morphPath(shape, shape, t);
        // Straight sides are written as cubics as well, so the output has no line commands even
        // when both shapes are polygons.
        EXPECT_FALSE(m.contains('L')) << m.toStdString();
        const auto contours = pathDataToContours(m, Rect{0, 0, 100, 100});
        ASSERT_EQ(contours.size(), 1u);
        ASSERT_EQ(contours[0].points.size(), original[0].points.size());
        for (size_t i = 0; i < original[0].points.size(); ++i) {
            EXPECT_NEAR(contours[0].points[i].x, original[0].points[i].x, 1e-9);
            EXPECT_NEAR(contours[0].points[i].y, original[0].points[i].y, 1e-9);
            EXPECT_NEAR(contours[0].points[i].outY, original[0].points[i].outY, 1e-9);
            EXPECT_NEAR(contours[0].points[i].inX, original[0].points[i].inX, 1e-9);
        }
      }
    }
}

TEST(PathMorph, DifferentPointCountsAlignedStart) {
    // A triangle (3 segments) into a square (4): the start point of the result
    // at t = 0+ is the triangle's top and the segment count is 4.
    const QString triangle = morphShapes()[2].path;
    const QString square = morphShapes()[1].path;
    // A tiny progress is needed because at exactly 0 the triangle's own string would be returned
    // and nothing would have been resampled.
    const QString near0 = morphPath(triangle, square, 1e-9);
    const auto commands = parsePathData(near0);
    EXPECT_EQ(commands.size(), 6u);  // M, 4 x C, Z
    EXPECT_NEAR(commands[0].values[0], 50, 1e-6);
    EXPECT_NEAR(commands[0].values[1], 0, 1e-6);
    // Reversed winding of the target is undone: the morph of a square into its
    // reversed copy stays a square throughout.
    const QString reversed = "M0 0 L0 100 L100 100 L100 0 Z";
    const auto halfway = pathDataToContours(morphPath(square, reversed, 0.5), Rect{0, 0, 100, 100});
    ASSERT_EQ(halfway.size(), 1u);
    // Pairing points without undoing the winding would average (100, 0) with (0, 100) and put a
    // corner at (50, 50), collapsing the square half way.
    for (const PathPoint& p : halfway[0].points) {
        EXPECT_TRUE((p.x == 0 || p.x == 100) && (p.y == 0 || p.y == 100)) << p.x << "," << p.y;
    }
}

TEST(PathMorph, OpenPathsAndUnreadableData) {
    const QString open = "M0 0 L100 100";
    const QString closed = morphShapes()[1].path;
    // One open end is enough to make the result open; closing it would draw a side that the open
    // path does not have.
    const QString m = morphPath(open, closed, 0.5);
    EXPECT_FALSE(m.contains('Z'));
    EXPECT_TRUE(m.startsWith("M"));
    // When either path gives no usable contour there is nothing to blend, so the result switches
    // from the first string to the second at 0.5.
    EXPECT_EQ(morphPath("garbage", closed, 0.49), "garbage");
    EXPECT_EQ(morphPath("garbage", closed, 0.5), closed);
    EXPECT_FALSE(morphPathValue("garbage", closed, 0.3).morphing);
    EXPECT_EQ(morphPath("M10 10", closed, 0.2), "M10 10");  // no contour with two points
}

TEST(PathMorph, HugePathsSwitchInsteadOfHanging) {
    QString huge = "M0 0";
    // Ten segments past the limit, so this takes the same switch at the half way point as
    // unreadable data does.
    for (size_t i = 1; i <= kMaxMorphSegments + 10; ++i) huge += QStringLiteral(" L%1 %2").arg(i % 100).arg((i * 7) % 100);
    const QString square = morphShapes()[1].path;
    EXPECT_EQ(morphPath(square, huge, 0.3), square);
    EXPECT_EQ(morphPath(square, huge, 0.7), huge);
}

TEST(PathMorph, RemembersOnlyTheMostRecentResults) {
    const QString square = morphShapes()[1].path;
    const QString hexagon = morphShapes()[3].path;
    const QString first = morphPath(square, hexagon, 0.01);
    EXPECT_TRUE(isMorphPath(first));
    // The 32 further progress values, 0.03 to 0.65, are all different, so each adds a new result
    // and together they push out the first one.
    for (int i = 1; i <= 32; ++i) morphPath(square, hexagon, 0.01 + i * 0.02);
    EXPECT_FALSE(isMorphPath(first));
    // The evaluated value still knows it is an in-between shape.
    EXPECT_TRUE(morphPathValue(square, hexagon, 0.01).morphing);
}
