/*
 * Follows a path through its forms: text in percent of a box, parsed commands, contours in pixels,
 * and a layer in the project. The parser turns text into absolute commands, pathDataToContours
 * places them in a rectangle, and contoursToPathData writes contours back as text. Shape outlines
 * use the same text form, which is how a rectangle or an ellipse can become an editable path. The
 * last tests run the commands that add, edit and convert path layers through the project and UI
 * stores.
 */
#include "document/path_geometry.h"

#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/ui_state.h"

#include "support/editor_stores.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tovasco::model;

namespace {

// Turns the outcome into text so that a table can compare it. Input that parses gives "no error",
// which matches no expected message, and any other exception type passes through and fails the
// test.
std::string errorOf(const QString& data) {
    try {
        parsePathData(data);
    } catch (const PathDataError& e) {
        return e.what();
    }
    return "no error";
}

std::string letters(const std::vector<PathCommand>& commands) {
    std::string out;
    for (const PathCommand& c : commands) out += c.command;
    return out;
}

// The position (10, 20) is deliberately not the origin, so a calculation that forgets the layer's
// offset gives different numbers.
Layer shape(LayerType type, double w, double h) {
    Layer l;
    l.id = "s";
    l.type = type;
    l.x = 10;
    l.y = 20;
    l.width = w;
    l.height = h;
    return l;
}

}  // namespace

TEST(ParsePathData, CommandsAndRelativeCoordinates) {
    // A command letter holds until the next one, so the second pair after L is another L.
    auto commands = parsePathData("M0 0L100 0 100 100Z");
    EXPECT_EQ(letters(commands), "MLLZ");
    EXPECT_EQ(commands[2].values, (std::vector<double>{100, 100}));

    // Further pairs after a move are lines. Relative values come out absolute, 10 + 5 = 15, so
    // later steps need not track the current point.
    commands = parsePathData("m10 10 5 5");
    EXPECT_EQ(letters(commands), "ML");
    EXPECT_EQ(commands[1].values, (std::vector<double>{15, 15}));

    // All three points of a relative curve count from the point where the curve starts, not from
    // each other: 10 is added to each of 1 to 6. The q then starts at the curve's end, (15, 16).
    commands = parsePathData("M10,10 c1 2 3 4 5 6 q1 1 2 2 z l1 1");
    EXPECT_EQ(letters(commands), "MCQZL");
    EXPECT_EQ(commands[1].values, (std::vector<double>{11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(commands[2].values, (std::vector<double>{16, 17, 17, 18}));
    // After Z the current point is the sub-path start.
    EXPECT_EQ(commands[4].values, (std::vector<double>{11, 11}));

    // Exponents, a missing digit before or after the point, and a plus sign are all valid number
    // forms.
    commands = parsePathData("M1e2 -.5 L5. +3 L-1.5e-1,2");
    EXPECT_EQ(commands[0].values, (std::vector<double>{100, -0.5}));
    EXPECT_EQ(commands[1].values, (std::vector<double>{5, 3}));
    EXPECT_EQ(commands[2].values, (std::vector<double>{-0.15, 2}));
    // Numbers run together where the grammar allows it.
    commands = parsePathData("M0.5.5L-1-2");
    // A second decimal point or a minus sign starts a new number, so no separator is needed there.
    EXPECT_EQ(commands[0].values, (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(commands[1].values, (std::vector<double>{-1, -2}));
}

TEST(ParsePathData, Errors) {
    // Missing numbers are reported with the command's full count. Z takes none, so numbers after
    // it have no command to repeat and fail like numbers at the very start. A stray sign is
    // reported differently at the end of the data than before further commands, and a letter is
    // read as a command, hence "e" for "end".
    const std::pair<const char*, const char*> cases[] = {
        {"M0,0 L10", "Command L needs 2 numbers"},
        {"M0 0 C1 2 3 4 5", "Command C needs 6 numbers"},
        {"M0 L1 1", "Command M needs 2 numbers"},
        {"M0 0 A1 1", "Unsupported path command: A"},
        {"", "Path data is empty"},
        {"  , ", "Path data is empty"},
        {"10 10", "Path data must start with a command"},
        {"M0 0 Z 5 5", "Path data must start with a command"},
        {"M0 0 L10 10#", "Invalid trailing path data"},
        {"M0 0 # L10 10", "Invalid path data near  # "},
        {"M0 0 L10 10 end", "Unsupported path command: e"},
    };
    for (auto [data, message] : cases) EXPECT_EQ(errorOf(data), message) << data;
}

TEST(ScalePathData, PixelsOfTheBox) {
    // Path data is in percent of the box, so x is multiplied by 200 / 100 and y by 50 / 100: the
    // point 50 60 becomes 100 30.
    EXPECT_EQ(scalePathData("M0 0 L100 50 C10 20 30 40 50 60 Z", 200, 50),
              "M0 0 L200 25 C20 10 60 20 100 30 Z");
    EXPECT_EQ(scalePathData("m10 10 5 5", 100, 100, false), "M10 10 L15 15");
    // Cached and uncached calls agree; errors propagate either way.
    EXPECT_EQ(scalePathData("M0 0 L100 50 C10 20 30 40 50 60 Z", 200, 50, false),
              scalePathData("M0 0 L100 50 C10 20 30 40 50 60 Z", 200, 50));
    EXPECT_THROW(scalePathData("bad", 10, 10), PathDataError);
    // 320 different widths go through the cache. The first one, asked for again, must still give 1
    // / 100 = 0.01 and 10 / 100 = 0.1, whether or not its entry is still held.
    for (int i = 0; i < 320; ++i) scalePathData("M0 0 L1 1", i + 1, 10);
    EXPECT_EQ(scalePathData("M0 0 L1 1", 1, 10), "M0 0 L0.01 0.1");
}

TEST(ShapePoints, PolygonAndStarFillTheirBox) {
    // Points are a flat list of x, y pairs, clockwise from the top centre: (45, 0), (90, 60), (0,
    // 60). They are stretched to touch all sides of the box, which a triangle inscribed in an
    // ellipse would not do.
    const auto triangle = polygonPoints(3, 90, 60);
    ASSERT_EQ(triangle.size(), 6u);
    EXPECT_NEAR(triangle[0], 45, 1e-9);
    EXPECT_NEAR(triangle[1], 0, 1e-9);
    EXPECT_NEAR(triangle[3], 60, 1e-9);
    EXPECT_NEAR(triangle[5], 60, 1e-9);
    EXPECT_NEAR(triangle[2], 90, 1e-9);
    EXPECT_NEAR(triangle[4], 0, 1e-9);
    // The number of sides is rounded and held between 3 and 12: 2.4 gives 3, 40 gives 12 and 5.5
    // gives 6, with two values for each point.
    EXPECT_EQ(polygonPoints(2.4, 10, 10).size(), 6u);
    EXPECT_EQ(polygonPoints(40, 10, 10).size(), 24u);
    EXPECT_EQ(polygonPoints(5.5, 10, 10).size(), 12u);

    // Five tips and five inner points make 20 values. Tips on a plain circle of radius 50 would
    // end at 50 + 50 * cos 36° = 90.45, so reaching 100 shows that the star is stretched to its
    // box too.
    const auto star = starPoints(5, 0.45, 100, 100);
    ASSERT_EQ(star.size(), 20u);
    EXPECT_NEAR(star[0], 50, 1e-9);
    EXPECT_NEAR(star[1], 0, 1e-9);
    double maxY = 0;
    for (size_t i = 1; i < star.size(); i += 2) maxY = std::max(maxY, star[i]);
    EXPECT_NEAR(maxY, 100, 1e-9);
    // The number of tips is held between 3 and 20, each adding four values.
    EXPECT_EQ(starPoints(1, 2, 10, 10).size(), 12u);
    EXPECT_EQ(starPoints(30, 0.5, 10, 10).size(), 80u);
}

TEST(Contours, ReadingPathData) {
    // Percentages are scaled to the rectangle and shifted by its origin: 100 across is 10 + 200 =
    // 210, 100 down is 20 + 50 = 70. Z sets the closed flag without adding a point.
    auto contours = pathDataToContours("M0 0 L100 0 L100 100 Z", Rect{10, 20, 200, 50});
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_TRUE(contours[0].closed);
    EXPECT_EQ(contours[0].points, (std::vector<PathPoint>{pathPoint(10, 20), pathPoint(210, 20), pathPoint(210, 70)}));

    // A closed contour whose last point repeats the first loses it; the first
    // takes its in handle.
    contours = pathDataToContours("M0 0 C10 0 20 10 50 50 C60 60 0 10 0 0 Z", Rect{0, 0, 100, 100});
    ASSERT_EQ(contours[0].points.size(), 2u);
    EXPECT_EQ(contours[0].points[0].inX, 0);
    // Handles are stored as offsets from their point. The last control point (0, 10) belongs to
    // the end (0, 0), so it becomes the first point's in handle (0, 10); likewise 20 - 50 = -30
    // below.
    EXPECT_EQ(contours[0].points[0].inY, 10);
    EXPECT_EQ(contours[0].points[0].outX, 10);
    EXPECT_EQ(contours[0].points[1].inX, -30);

    // Q becomes a cubic; drawing without M starts at the box origin.
    contours = pathDataToContours("Q50 0 100 100", Rect{0, 0, 100, 100});
    ASSERT_EQ(contours[0].points.size(), 2u);
    EXPECT_EQ(contours[0].points[0].x, 0);
    EXPECT_NEAR(contours[0].points[0].outX, 100.0 / 3, 1e-12);
    EXPECT_EQ(contours[0].points[0].outY, 0);
    EXPECT_NEAR(contours[0].points[1].inX, -100.0 / 3, 1e-12);
    EXPECT_NEAR(contours[0].points[1].inY, -200.0 / 3, 1e-12);

    // Every M opens a new contour, and a lone M stays as a contour of one point.
    contours = pathDataToContours("M0 0 L10 10 M50 50 M60 60 L70 70", Rect{0, 0, 100, 100});
    EXPECT_EQ(contours.size(), 3u);
    EXPECT_EQ(contours[1].points.size(), 1u);
}

TEST(Contours, WritingBoundsAndFitting) {
    PathContour c;
    c.closed = true;
    // A segment is written as C if a handle at either end is set, otherwise as L. Offsets turn
    // back into absolute control points, 0 + 5 and 10 - 5, and the way back to the start is
    // written out before Z.
    c.points = {pathPoint(0, 0), pathPoint(10, 0, 0, 0, 0, 5), pathPoint(10, 10, 0, -5)};
    EXPECT_EQ(contoursToPathData({c}), "M0 0 L10 0 C10 5 10 5 10 10 L0 0 Z");
    // The callback maps points before they are written, and numbers are rounded to three decimals:
    // 10 / 3 becomes 3.333.
    EXPECT_EQ(contoursToPathData({c}, [](double x, double y) { return Point{x / 3, y}; }),
              "M0 0 L3.333 0 C3.333 5 3.333 5 3.333 10 L0 0 Z");
    EXPECT_EQ(contoursToPathData({PathContour{}}), "");

    PathContour bulge;
    // With both handles 40 up, the curve peaks at 3/4 of that, -30. Bounds taken from the handles
    // would give -40.
    bulge.points = {pathPoint(0, 0, 0, 0, 0, -40), pathPoint(100, 0, 0, -40)};
    const auto bounds = contoursBounds({bulge});
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->x, 0);
    EXPECT_EQ(bounds->width, 100);
    EXPECT_NEAR(bounds->y, -30, 0.1);  // the curve's peak, sampled
    EXPECT_FALSE(contoursBounds({}));

    PathContour flat;
    flat.points = {pathPoint(10, 20), pathPoint(60, 20)};
    const auto fitted = fitContoursToBox({flat});
    ASSERT_TRUE(fitted);
    // A flat path has no height to divide by, so the box gets a height of 1. Across, 10 to 60
    // becomes 0 to 100 on a width of 50.
    EXPECT_EQ(*fitted, (FittedPath{10, 20, 50, 1, "M0 0 L100 0"}));
    EXPECT_FALSE(fitContoursToBox({PathContour{}}));
}

TEST(Contours, RoundTripThroughPathData) {
    const QString data = "M10 20 C30 0 70 0 90 20 L90 80 Q50 100 10 80 Z M40 40 L60 60";
    // In a box of 100 x 100 percentages equal pixels, so the numbers can be compared directly.
    const Rect box{0, 0, 100, 100};
    const auto contours = pathDataToContours(data, box);
    // The Q is written as a C, so the text differs from `data`. What has to hold is that reading
    // and writing it once more changes nothing beyond the rounding to three decimals.
    const QString written = contoursToPathData(contours);
    const auto again = pathDataToContours(written, box);
    ASSERT_EQ(again.size(), contours.size());
    for (size_t i = 0; i < contours.size(); ++i) {
        EXPECT_EQ(again[i].closed, contours[i].closed);
        ASSERT_EQ(again[i].points.size(), contours[i].points.size());
        for (size_t k = 0; k < contours[i].points.size(); ++k) {
            const PathPoint& a = contours[i].points[k];
            const PathPoint& b = again[i].points[k];
            EXPECT_NEAR(a.x, b.x, 1e-3);
            EXPECT_NEAR(a.y, b.y, 1e-3);
            EXPECT_NEAR(a.inX, b.inX, 1e-3);
            EXPECT_NEAR(a.outY, b.outY, 1e-3);
        }
    }
    EXPECT_EQ(contoursToPathData(again), written);
}

TEST(ShapeOutline, ShapesAsPathData) {
    // An outline is in percent, so the sides of a 200 x 100 rectangle both run to 100.
    Layer rect = shape(LayerType::Rect, 200, 100);
    EXPECT_EQ(*shapeOutlinePath(rect), "M0 0 L100 0 L100 100 L0 100 L0 0 Z");
    // A radius beyond half the smaller side makes a stadium.
    rect.cornerRadius = 80;
    // The radius is limited to 100 / 2 = 50. Each rounded corner takes two points, where its arc
    // begins and ends, so there are eight, and the first corner runs from (0, 50) to (50, 0).
    const auto stadium = pathDataToContours(*shapeOutlinePath(rect), Rect{0, 0, 200, 100});
    ASSERT_EQ(stadium[0].points.size(), 8u);
    EXPECT_NEAR(stadium[0].points[0].y, 50, 1e-9);  // top-left corner: down by r = 50
    EXPECT_NEAR(stadium[0].points[1].x, 50, 1e-9);
    EXPECT_NEAR(stadium[0].points[0].outY, -50 * kKappa, 1e-3);
    // Separate corner radii take precedence over cornerRadius, which is still 80 here. One rounded
    // corner gives two points and three square ones a point each: five.
    rect.corners = std::array<double, 4>{0, 10, 0, 0};
    EXPECT_EQ(pathDataToContours(*shapeOutlinePath(rect), Rect{0, 0, 200, 100})[0].points.size(), 5u);

    const auto ellipse = pathDataToContours(*shapeOutlinePath(shape(LayerType::Ellipse, 80, 40)), Rect{0, 0, 80, 40});
    ASSERT_EQ(ellipse[0].points.size(), 4u);
    EXPECT_NEAR(ellipse[0].points[0].x, 40, 1e-9);
    // Four points start at the top centre and go clockwise. The second is the rightmost one, and
    // its handle is kKappa times the vertical radius of 20.
    EXPECT_NEAR(ellipse[0].points[1].outY, kKappa * 20, 1e-3);

    Layer polygon = shape(LayerType::Polygon, 100, 100);
    polygon.sides = 3;
    EXPECT_EQ(pathDataToContours(*shapeOutlinePath(polygon), Rect{0, 0, 100, 100})[0].points.size(), 3u);
    Layer path = shape(LayerType::Path, 10, 10);
    path.path = "M1 1 L2 2";
    EXPECT_EQ(*shapeOutlinePath(path), "M1 1 L2 2");
    // Text has no outline, nor has a shape with a side of zero or less, so callers must check the
    // result before using it.
    EXPECT_FALSE(shapeOutlinePath(shape(LayerType::Text, 10, 10)));
    EXPECT_FALSE(shapeOutlinePath(shape(LayerType::Rect, 0, 10)));
    EXPECT_FALSE(shapeOutlinePath(shape(LayerType::Ellipse, 10, -1)));
}

TEST(PathLayers, ConvertAndWriteBack) {
    Layer rect = shape(LayerType::Rect, 100, 100);
    rect.cornerRadius = 12;
    AnimationBlock radius;
    radius.id = "r";
    radius.property = "cornerRadius";
    AnimationBlock fade;
    fade.id = "f";
    fade.property = "opacity";
    // A path has no corner radius to animate, so that animation goes on conversion while the
    // opacity one is kept. The rounding itself is already part of the outline.
    rect.animations = {radius, fade};
    rect.fill = Fill::solid("#ff0000");
    const auto converted = layerConvertedToPath(rect);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->type, LayerType::Path);
    EXPECT_EQ(converted->shapeId, "pen");
    EXPECT_EQ(converted->path, *shapeOutlinePath(rect));
    EXPECT_EQ(converted->cornerRadius, 0);
    ASSERT_EQ(converted->animations.size(), 1u);
    EXPECT_EQ(converted->animations[0].id, "f");
    EXPECT_EQ(converted->fill, rect.fill);
    EXPECT_FALSE(layerConvertedToPath(shape(LayerType::Text, 10, 10)));
    EXPECT_FALSE(layerConvertedToPath(shape(LayerType::Rect, 0, 10)));

    Layer path = shape(LayerType::Path, 100, 50);
    path.path = "M0 0 L100 100";
    PathContour edited;
    edited.points = {pathPoint(30, 40), pathPoint(130, 90)};
    // An unrotated layer's box is fitted to the new contour: (30, 40) to (130, 90) is 100 x 50, so
    // the data runs from 0 to 100 again and reads back as the same points.
    const Layer refit = pathLayerWithContours(path, {edited}, true);
    EXPECT_EQ(refit.x, 30);
    EXPECT_EQ(refit.y, 40);
    EXPECT_EQ(refit.width, 100);
    EXPECT_EQ(refit.height, 50);
    EXPECT_EQ(refit.path, "M0 0 L100 100");
    EXPECT_EQ(pathLayerContours(refit)[0].points, edited.points);

    // A rotated layer turns about a point of its box, so a new box would shift the drawing. The
    // old box is kept and the data may exceed 100: (130 - 10) / 100 gives 120 and (90 - 20) / 50
    // gives 140.
    path.rotation = 30;
    const Layer kept = pathLayerWithContours(path, {edited}, true);
    EXPECT_EQ(kept.x, 10);
    EXPECT_EQ(kept.width, 100);
    EXPECT_EQ(kept.path, "M20 40 L120 140");
    EXPECT_EQ(kept.shapeId, "pen");
}

namespace {

void openEditorWith(ProjectStore& store, EditorUiStore& ui, LayerList layers) {
    store.reset(createProject([&](Project& p) { p.frames = {createFrame([&](Frame& f) { f.layers = layers; })}; }));
    ui.reset();
}

// The layer is taken by value, so a test can freeze a copy and go on using its own.
LayerPtr frozen(Layer l) { return std::make_shared<const Layer>(std::move(l)); }

}  // namespace

class PathCommands : public tovasco::testing::EditorStoresTest {};

TEST_F(PathCommands, PenPathsOpenAndClosed) {
    openEditorWith(store, ui, {});
    // A single point draws nothing, so no layer is made and the result is null.
    EXPECT_EQ(addPenPath(store, ui, {PathContour{{pathPoint(5, 5)}, false}}), nullptr);

    PathContour stroke;
    stroke.points = {pathPoint(100, 100), pathPoint(300, 200)};
    // The one-point contour is dropped before the box is fitted; otherwise (1, 1) would pull x
    // down from 100 to 1.
    const LayerPtr line = addPenPath(store, ui, {stroke, PathContour{{pathPoint(1, 1)}, false}});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->name, "Line path");
    EXPECT_EQ(line->type, LayerType::Path);
    EXPECT_EQ(line->shapeId, "pen");
    EXPECT_EQ(line->path, "M0 0 L100 100");
    // An open path would show nothing without a stroke, so it gets one of width 6 and a clear
    // fill. A closed path below gets a fill and no stroke.
    EXPECT_EQ(line->fill.color, "#00000000");
    EXPECT_TRUE(line->stroke.enabled);
    EXPECT_EQ(line->stroke.width, 6);
    EXPECT_EQ(line->x, 100);
    EXPECT_EQ(line->width, 200);
    // The end of the list is the top of the drawing, where a new path goes and is selected.
    EXPECT_EQ(getActiveFrame(store, ui)->layers.back()->id, line->id);
    EXPECT_EQ(ui.state().selectedLayerIds, std::vector<QString>{line->id});

    PathContour closed = stroke;
    closed.points.push_back(pathPoint(100, 300));
    closed.closed = true;
    const LayerPtr shapeLayer = addPenPath(store, ui, {closed});
    ASSERT_TRUE(shapeLayer);
    EXPECT_EQ(shapeLayer->name, "Path");
    EXPECT_EQ(shapeLayer->fill.color, "#84cc16");
    EXPECT_FALSE(shapeLayer->stroke.enabled);
}

TEST_F(PathCommands, EditConvertAndPermissions) {
    Layer path = shape(LayerType::Path, 100, 50);
    path.id = "p";
    path.path = "M0 0 L100 100";
    Layer locked = path;
    locked.id = "locked";
    locked.locked = true;
    Layer rect = shape(LayerType::Rect, 100, 100);
    rect.id = "r";
    rect.cornerRadius = 20;
    Layer text = shape(LayerType::Text, 100, 100);
    text.id = "t";
    Layer inner = path;
    inner.id = "inner";
    Layer group = shape(LayerType::Group, 200, 200);
    group.id = "g";
    group.children = {frozen(inner)};
    openEditorWith(store, ui, {frozen(path), frozen(locked), frozen(rect), frozen(text), frozen(group)});

    // Point editing is for unlocked paths. With no group entered, a path inside a group is refused
    // as well.
    EXPECT_TRUE(canEditPathPoints(store, ui, "p"));
    EXPECT_FALSE(canEditPathPoints(store, ui, "locked"));
    EXPECT_FALSE(canEditPathPoints(store, ui, "r"));
    EXPECT_FALSE(canEditPathPoints(store, ui, "inner"));

    PathContour edited;
    edited.points = {pathPoint(30, 40), pathPoint(130, 90)};
    // Writing contours does not depend on canEditPathPoints: the path inside the group is accepted
    // here. A layer that is not a path, or an unknown id, returns false.
    EXPECT_TRUE(setPathLayerContours(store, ui, "inner", {edited}, false));
    EXPECT_FALSE(setPathLayerContours(store, ui, "r", {edited}, true));
    EXPECT_FALSE(setPathLayerContours(store, ui, "missing", {edited}, true));
    EXPECT_TRUE(setPathLayerContours(store, ui, "p", {edited}, true));
    const LayerPtr after = findActiveLayer(store, ui, "p");
    EXPECT_EQ(after->x, 30);
    EXPECT_EQ(after->path, "M0 0 L100 100");
    // One undo takes back the new box and the new data together, so x is 10 again.
    store.undo();
    EXPECT_EQ(findActiveLayer(store, ui, "p")->x, 10);

    // Text has no outline to convert and an unknown id has no layer; both return false.
    EXPECT_FALSE(convertToPath(store, ui, "t"));
    EXPECT_FALSE(convertToPath(store, ui, "missing"));
    EXPECT_TRUE(convertToPath(store, ui, "r"));
    EXPECT_EQ(findActiveLayer(store, ui, "r")->type, LayerType::Path);
    EXPECT_EQ(findActiveLayer(store, ui, "r")->shapeId, "pen");
}
