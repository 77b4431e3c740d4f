// What the inspectors compute without widgets: sizes about the pivot,
// scaling in the selection box, glass, extra entries, blend modes, texts.

#include "document/factories.h"
#include "features/properties/properties_logic.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace tovasco;
using namespace tovasco::ui::properties;
using model::Layer;
using model::LayerType;

namespace {

// Sets just the type and the rectangle; the pivot, corners, stroke and font keep the defaults of
// Layer, which the expected numbers below build on.
Layer box(LayerType type, double x, double y, double w, double h) {
    Layer l;
    l.type = type;
    l.x = x;
    l.y = y;
    l.width = w;
    l.height = h;
    return l;
}

}  // namespace

// The new position is the old one plus the lost size times the pivot's share. With the default
// centre, a width from 200 to 300 moves x from 100 to 100 - 100 * 0.5 = 50, and a height growing
// along to 150 moves y to 75.
TEST(InspectorLogic, ResizingKeepsThePivotPointInPlace) {
    struct Case {
        const char* name;
        Layer layer;
        std::optional<double> width, height;
        bool keep;
        model::Rect expected;
    };
    Layer corner = box(LayerType::Rect, 100, 100, 200, 100);
    // The pivot is the bottom left corner: x stays at 100, and y goes from 100 to 0 as the height
    // doubles, so the bottom edge remains at 200.
    corner.pivot = model::Point{0, 1};
    const Case cases[] = {
        {"proportions on", box(LayerType::Rect, 100, 100, 200, 100), 300, {}, true, {50, 75, 300, 150}},
        {"proportions off", box(LayerType::Rect, 100, 100, 200, 100), 300, {}, false, {50, 100, 300, 100}},
        {"height with proportions", box(LayerType::Rect, 0, 0, 200, 100), {}, 50, true, {50, 25, 100, 50}},
        {"bottom left pivot", corner, 400, {}, true, {100, 0, 400, 200}},
        {"icon takes both sides", box(LayerType::Icon, 0, 0, 100, 100), 50, {}, false, {25, 25, 50, 50}},
        {"never below one pixel", box(LayerType::Rect, 0, 0, 10, 10), 0, {}, false, {4.5, 0, 1, 10}},
        {"hundredths", box(LayerType::Rect, 0, 0, 3, 3), 10, {}, true, {-3.5, -3.5, 10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Layer r = resizedLayer(c.layer, c.width, c.height, c.keep);
        EXPECT_EQ((model::Rect{r.x, r.y, r.width, r.height}), c.expected);
    }
    // Text is an exception: despite the kept proportions its height stays at 50. A width set by
    // hand also ends the automatic width, which would otherwise compete with it.
    Layer text = box(LayerType::Text, 0, 0, 200, 50);
    text.autoWidth = true;
    const Layer t = resizedLayer(text, 300, {}, true);
    EXPECT_EQ(t.width, 300);
    EXPECT_EQ(t.height, 50);
    EXPECT_FALSE(t.autoWidth);
}

// Positions scale about the corner of the selection box, not about the layer: x is 100 + (160 -
// 100) * 2 = 220.
TEST(InspectorLogic, ScalingInTheSelectionBox) {
    const model::Rect area{100, 0, 100, 100};
    Layer rect = box(LayerType::Rect, 160, 50, 40, 50);
    rect.cornerRadius = 10;
    rect.corners = std::array<double, 4>{2, 4, 6, 8};
    const Layer r = scaledInBox(rect, area, 2, 1);
    EXPECT_EQ((model::Rect{r.x, r.y, r.width, r.height}), (model::Rect{220, 50, 80, 50}));
    EXPECT_EQ(r.cornerRadius, 10);  // the smaller factor
    // The separate corners follow the same smaller factor as the common radius, here 1, so they
    // stay as they are.
    EXPECT_EQ(r.corners, (std::array<double, 4>{2, 4, 6, 8}));
    const Layer half = scaledInBox(rect, area, 0.5, 0.5);
    EXPECT_EQ(half.cornerRadius, 5);

    Layer text = box(LayerType::Text, 100, 0, 100, 40);
    text.font.size = 20;
    // The font grows by 2, from 20 to 40, and not by the vertical 3.
    const Layer t = scaledInBox(text, area, 2, 3);
    EXPECT_EQ(t.width, 200);
    EXPECT_EQ(t.height, 40);  // text keeps its height
    EXPECT_EQ(t.font.size, 40);

    Layer line = box(LayerType::Line, 100, 0, 100, 10);
    line.stroke.width = 4;
    // With the factors 1 and 2 the stroke goes from 4 to 8, so unlike a corner radius it does not
    // take the smaller one.
    EXPECT_EQ(scaledInBox(line, area, 1, 2).stroke.width, 8);

    std::vector<model::LayerPtr> layers{std::make_shared<const Layer>(box(LayerType::Rect, 100, 0, 40, 30)),
                                        std::make_shared<const Layer>(rect)};
    // The box spans from the first layer's corner at 100, 0 to the second one's far corner at 160
    // + 40 = 200 and 50 + 50 = 100.
    EXPECT_EQ(selectionBox(layers), (model::Rect{100, 0, 100, 100}));
    EXPECT_EQ(selectionBox({}), (model::Rect{}));
}

// The preset overwrites blur, fill and stroke, but adds its rounding only to a rectangle that has
// none yet.
TEST(InspectorLogic, FrostedGlass) {
    Layer card = box(LayerType::Rect, 0, 0, 200, 100);
    applyFrostedGlass(card);
    EXPECT_EQ(card.backdropBlur, 24);
    EXPECT_EQ(card.fill, model::Fill::solid("#ffffff2e"));
    EXPECT_TRUE(card.stroke.enabled);
    EXPECT_EQ(card.stroke.color, "#ffffff66");
    EXPECT_EQ(card.stroke.width, 1.5);
    EXPECT_EQ(card.cornerRadius, 8);

    Layer rounded = box(LayerType::Rect, 0, 0, 200, 100);
    rounded.cornerRadius = 3;
    applyFrostedGlass(rounded);
    EXPECT_EQ(rounded.cornerRadius, 3);
    Layer cornered = box(LayerType::Rect, 0, 0, 200, 100);
    // Separate corners count as a chosen rounding even when all are zero, so the common radius is
    // left at 0.
    cornered.corners = std::array<double, 4>{0, 0, 0, 0};
    applyFrostedGlass(cornered);
    EXPECT_EQ(cornered.cornerRadius, 0);

    Layer picture = box(LayerType::Image, 0, 0, 200, 100);
    // An image keeps its own fill; the glass fill is not applied to it.
    picture.fill = model::Fill::solid("#123456");
    applyFrostedGlass(picture);
    EXPECT_EQ(picture.fill.color, "#123456");
    EXPECT_EQ(picture.cornerRadius, 0);  // only rectangles get the rounding

    // Strength comes in percent and is stored as a share, 40 as 0.4. Strength 0 without a tint
    // creates none.
    EXPECT_EQ(tintWithStrength(std::nullopt, 0), std::nullopt);
    EXPECT_EQ(tintWithStrength(std::nullopt, 40)->color, "#ffffff");
    EXPECT_EQ(tintWithStrength(std::nullopt, 40)->amount, 0.4);
    EXPECT_EQ(tintWithColor(std::nullopt, "#ff0000")->amount, 0.3);
    model::GlassTint some;
    some.amount = 0.6;
    EXPECT_EQ(tintWithColor(some, "#ff0000")->amount, 0.6);
    // An amount of 0 is treated like no tint and is raised to 0.3, since the newly picked colour
    // would otherwise stay invisible. An amount above 0, like the 0.6 before, is kept.
    some.amount = 0;
    EXPECT_EQ(tintWithColor(some, "#ff0000")->amount, 0.3);
}

TEST(InspectorLogic, NewExtraEntries) {
    const struct {
        double main;
        double width;
    } strokes[] = {{4, 12}, {1, 4}, {0, 4}, {10, 30}};
    // An extra stroke is three times as wide as the main one but at least 4: 4 gives 12, while 1
    // would give 3 and is raised to 4.
    for (const auto& s : strokes) EXPECT_EQ(newExtraStroke(s.main).width, s.width) << s.main;
    EXPECT_TRUE(newExtraStroke(1).enabled);
    const model::Fill fill = newExtraFill();
    EXPECT_EQ(fill.type, model::FillType::LinearGradient);
    EXPECT_EQ(fill.angle, 90);
    // Must stop the test on failure, because the next lines index both stops.
    ASSERT_EQ(fill.stops.size(), 2u);
    EXPECT_EQ(fill.stops[0].color, "#ffffff00");
    EXPECT_EQ(fill.stops[1].color, "#ffffff66");
    const model::Shadow shadow = newExtraShadow();
    EXPECT_EQ(shadow.color, "#22d3ee99");
    EXPECT_EQ(shadow.blur, 40);
    EXPECT_EQ(shadow.offsetX, 0);
    EXPECT_EQ(shadow.offsetY, 0);
    EXPECT_TRUE(shadow.enabled);
    for (LayerType t : {LayerType::Rect, LayerType::Ellipse, LayerType::Polygon, LayerType::Star, LayerType::Path})
        EXPECT_TRUE(showsExtraLists(box(t, 0, 0, 1, 1)));
    for (LayerType t : {LayerType::Text, LayerType::Image, LayerType::Line, LayerType::Icon, LayerType::Group})
        EXPECT_FALSE(showsExtraLists(box(t, 0, 0, 1, 1)));
    // Glass follows a different rule from the extra lists: a video shows it although it is no
    // drawn shape.
    EXPECT_TRUE(showsGlass(box(LayerType::Video, 0, 0, 1, 1)));
    EXPECT_FALSE(showsGlass(box(LayerType::Text, 0, 0, 1, 1)));
}

TEST(InspectorLogic, BlendModes) {
    // The groups are flattened into one list so that the comparison fixes the order across groups
    // as well as the values.
    QStringList order;
    for (const auto& g : blendModeGroups())
        for (const auto& [value, label] : g.modes) order << value;
    EXPECT_EQ(order, (QStringList{"normal", "darken", "multiply", "color-burn", "lighten", "screen", "color-dodge",
                                  "overlay", "soft-light", "hard-light", "difference", "exclusion", "hue",
                                  "saturation", "color", "luminosity"}));
    EXPECT_EQ(blendModeGroups().front().name, "");
    // The normal mode is stored as no value at all, and blendModeLabel turns that absence back
    // into "Normal".
    EXPECT_EQ(storedBlendMode("normal"), std::nullopt);
    EXPECT_EQ(storedBlendMode("screen"), std::optional<QString>("screen"));
    EXPECT_EQ(blendModeLabel(std::nullopt), "Normal");
    // The label is derived from the stored value: the hyphen becomes a space and the first letter
    // a capital.
    EXPECT_EQ(blendModeLabel(QString("color-dodge")), "Color dodge");
}

TEST(InspectorLogic, Texts) {
    // The pivot comes in as shares from 0 to 1 and is named in percent.
    EXPECT_EQ(pivotButtonName(0, 0.5), "Pivot 0% 50%");
    EXPECT_EQ(pivotButtonName(1, 1), "Pivot 100% 100%");
    EXPECT_EQ(deleteButtonName(1), "Delete layer");
    EXPECT_EQ(deleteButtonName(4), "Delete 4 layers");
    EXPECT_EQ(selectionHeader(3), "3 layers selected");
    EXPECT_EQ(resizeQuestionTitle(1200, 1080), QStringLiteral("Resize canvas to 1200 × 1080?"));
    const struct {
        double seconds;
        double ms;
    } durations[] = {{2.3, 2300}, {0.1, 100}, {60, 60000}, {1.0005, 1001}};
    // Seconds turn into whole milliseconds: 1.0005 s is 1000.5 ms and becomes 1001.
    for (const auto& d : durations) EXPECT_EQ(frameDurationMsFromSeconds(d.seconds), d.ms) << d.seconds;
}

TEST(InspectorLogic, CameraChoices) {
    model::Frame frame;
    frame.durationMs = 4000;
    EXPECT_EQ(cameraAfterChoice(frame, ""), std::nullopt);
    // A frame without a camera gets a new move with the default strength, spanning the whole frame
    // from 0 to its 4000 ms.
    const auto fresh = cameraAfterChoice(frame, "push-in");
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(fresh->strength, 0.15);
    EXPECT_EQ(fresh->startMs, 0);
    EXPECT_EQ(fresh->durationMs, 4000);
    model::CameraMove kept;
    kept.preset = "zoom-in";
    kept.strength = 0.4;
    kept.startMs = 500;
    kept.durationMs = 1000;
    frame.camera = kept;
    // With a camera already set, only the preset changes. The strength and timing chosen before
    // survive, even though they differ from the defaults of a new move.
    const auto changed = cameraAfterChoice(frame, "pan-up");
    EXPECT_EQ(changed->preset, "pan-up");
    EXPECT_EQ(changed->strength, 0.4);
    EXPECT_EQ(changed->startMs, 500);
    EXPECT_EQ(changed->durationMs, 1000);
}
