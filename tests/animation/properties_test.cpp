/*
 * Checks the registry that describes each animatable layer property. The tests follow a value
 * along its path: the registry says whether a layer supports the property and what its base value
 * is, a stored animation value is resolved against that base or the current value, two resolved
 * values are interpolated, and the result is clamped and written into an AnimatedLayerState or
 * turned into a UnitDelta. The last test builds default animation blocks from the same entries.
 * The tests share no mutable state, since each builds its own layers through the helpers below.
 */
#include "animation/properties.h"

#include "animation/interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace tovasco::model;

namespace {

// The numbers here are part of the expectations further down: BaseValues reads position as {10,
// 20} and resize as {200, 100}. Fields not set here, such as font, shadow and stroke, keep their
// defaults, and some tests depend on that as well.
Layer layerOf(LayerType type) {
    Layer l;
    l.id = "l1";
    l.type = type;
    l.x = 10;
    l.y = 20;
    l.width = 200;
    l.height = 100;
    l.fill = Fill::solid("#336699");
    return l;
}

// The type comes from the caller so that the same two stops can serve linear and radial fills.
Fill gradientFill(FillType type) {
    Fill f;
    f.type = type;
    f.stops = {GradientStop{"#ff0000", 0.8, Json::object()}, GradientStop{"#0000ff", 0.1, Json::object()}};
    return f;
}

// Dereferences the lookup result directly, so the id must be registered. An unknown id yields a
// null pointer, which is why the test for "nope" calls findAnimatableProperty itself.
const AnimatableProperty& prop(const char* id) { return *findAnimatableProperty(id); }

// Leaving out current passes a default-constructed PropertyValue. That is enough for absolute and
// offset values, whose expected results here follow from the stored value and the base alone; a
// test of AnimationValue::current() has to pass it.
PropertyValue resolve(const AnimationValue& v, const char* id, const PropertyValue& base,
                      const PropertyValue& current = {}) {
    return resolveAnimationValue(v, QString::fromLatin1(id), base, current);
}

}  // namespace

TEST(Registry, OrderGroupsAndColumns) {
    const std::vector<QString> expected = {
        "position", "scale",      "rotation",   "opacity",       "fill",       "cornerRadius", "followPath",
        "stretch",  "skew",       "resize",     "shadow",        "stroke",     "gradient",     "count",
        "hideShow", "text",       "letterSpacing", "brightness", "contrast",   "saturation",   "imageBlur",
        "pixelate", "dissolve",   "lumaReveal", "glitch",        "barrel",     "scramble",     "wiggle",
        "fontWeight", "lineHeight", "blur",     "drawOn",        "reveal",     "glass",        "morph"};
    // Vector equality also compares order, so a property added to the registry has to be inserted
    // at the same position in this list, and the count of 35 below raised with it.
    EXPECT_EQ(animatablePropertyIds(), expected);
    ASSERT_EQ(animatableProperties().size(), 35u);
    EXPECT_EQ(propertyGroups(), (std::vector<QString>{"Transform", "Style", "Effects", "Image", "Text", "Other"}));
    for (const AnimatableProperty& p : animatableProperties()) {
        // The iterators come from separate calls, so propertyGroups has to return a reference to
        // one container; iterators of two different copies must not be compared.
        EXPECT_NE(std::find(propertyGroups().begin(), propertyGroups().end(), p.group), propertyGroups().end());
        EXPECT_TRUE(p.color.startsWith('#') && p.color.size() == 7) << p.id.toStdString();
        EXPECT_TRUE(p.supports && p.base && p.interpolate) << p.id.toStdString();
        // A property has a unit function exactly when it is marked splittable. Setting only one of
        // the two in a new entry fails here.
        EXPECT_EQ(p.unit != nullptr, p.splittable) << p.id.toStdString();
        // wiggle is the one entry without an apply function, so code that walks the registry must
        // check the pointer before calling it.
        EXPECT_EQ(p.apply == nullptr, p.id == "wiggle") << p.id.toStdString();
    }
    // Index 26 is zero-based and follows the order checked above: three rows of seven cover 0 to
    // 20, pixelate is 21 and scramble is 26. The label "Decode" also shows that labels cannot be
    // derived from ids.
    EXPECT_EQ(propertyLabels()[26], (std::pair<QString, QString>{"scramble", "Decode"}));
    EXPECT_EQ(propertyLabel("followPath"), "Follow path");
    // An id the registry does not know is returned as its own label, so callers still get some
    // text to show.
    EXPECT_EQ(propertyLabel("sparkle"), "sparkle");
    EXPECT_EQ(prop("hideShow").label, "Hide/Show");
    EXPECT_TRUE(prop("hideShow").instant);
    EXPECT_TRUE(prop("text").instant);
    EXPECT_FALSE(prop("count").instant);
    EXPECT_EQ(prop("morph").color, "#f43f5e");
    EXPECT_EQ(prop("reveal").options.size(), 6u);
    EXPECT_EQ(findAnimatableProperty("nope"), nullptr);

    using VK = ValueKind;
    // The order of the kinds counts, not just the set: lineHeight lists Offset before Absolute,
    // resize the other way round, and glass offers no Offset at all.
    EXPECT_EQ(prop("lineHeight").refKinds, (std::vector<VK>{VK::Base, VK::Current, VK::Offset, VK::Absolute}));
    EXPECT_EQ(prop("resize").refKinds, (std::vector<VK>{VK::Base, VK::Current, VK::Absolute, VK::Offset}));
    EXPECT_EQ(prop("glass").refKinds, (std::vector<VK>{VK::Base, VK::Current, VK::Absolute}));
}

TEST(Registry, WhichLayersEachPropertyAppliesTo) {
    Layer group = layerOf(LayerType::Group);
    group.fill = Fill::solid("#000000");
    Layer line = layerOf(LayerType::Line);
    // A line takes its "fill" colour from the stroke. The layer still has the solid #336699 fill
    // from layerOf, so getting #abcdef as the base proves which of the two is read.
    line.stroke.color = "#abcdef";
    Layer gradientRect = layerOf(LayerType::Rect);
    gradientRect.fill = gradientFill(FillType::LinearGradient);
    Layer gradientGroup = layerOf(LayerType::Group);
    gradientGroup.fill = gradientFill(FillType::RadialGradient);
    Layer imageFilledRect = layerOf(LayerType::Rect);
    imageFilledRect.fill.type = FillType::Image;
    Layer cornered = layerOf(LayerType::Rect);
    // With a separate radius for each corner there is no single number to animate, so cornerRadius
    // is refused even though a plain Rect supports it.
    cornered.corners = std::array<double, 4>{1, 2, 3, 4};

    EXPECT_TRUE(canAnimateProperty(group, "fill"));
    EXPECT_EQ(std::get<QString>(propertyBaseValue(group, "fill")), "#000000");
    EXPECT_TRUE(canAnimateProperty(line, "fill"));
    EXPECT_EQ(std::get<QString>(propertyBaseValue(line, "fill")), "#abcdef");
    EXPECT_FALSE(canAnimateProperty(layerOf(LayerType::Image), "fill"));
    EXPECT_FALSE(canAnimateProperty(layerOf(LayerType::Video), "fill"));
    EXPECT_FALSE(canAnimateProperty(imageFilledRect, "fill"));
    EXPECT_FALSE(canAnimateProperty(gradientRect, "fill"));
    // Groups and shapes treat gradients in opposite ways: a group with a gradient fill still
    // accepts "fill" but refuses "gradient", while a rect with one accepts "gradient" and refuses
    // "fill".
    EXPECT_TRUE(canAnimateProperty(gradientGroup, "fill"));

    EXPECT_TRUE(canAnimateProperty(gradientRect, "gradient"));
    EXPECT_FALSE(canAnimateProperty(gradientGroup, "gradient"));
    EXPECT_FALSE(canAnimateProperty(layerOf(LayerType::Rect), "gradient"));

    EXPECT_TRUE(canAnimateProperty(layerOf(LayerType::Rect), "cornerRadius"));
    EXPECT_TRUE(canAnimateProperty(layerOf(LayerType::Video), "cornerRadius"));
    EXPECT_FALSE(canAnimateProperty(cornered, "cornerRadius"));
    EXPECT_FALSE(canAnimateProperty(layerOf(LayerType::Ellipse), "cornerRadius"));

    EXPECT_FALSE(canAnimateProperty(layerOf(LayerType::Text), "resize"));
    EXPECT_FALSE(canAnimateProperty(group, "resize"));
    EXPECT_FALSE(canAnimateProperty(group, "shadow"));
    EXPECT_TRUE(canAnimateProperty(layerOf(LayerType::Line), "drawOn"));
    EXPECT_FALSE(canAnimateProperty(layerOf(LayerType::Text), "drawOn"));
    EXPECT_TRUE(canAnimateProperty(layerOf(LayerType::Image), "glass"));
    EXPECT_FALSE(canAnimateProperty(layerOf(LayerType::Line), "glass"));
    EXPECT_TRUE(canAnimateProperty(layerOf(LayerType::Path), "morph"));
    EXPECT_FALSE(canAnimateProperty(layerOf(LayerType::Rect), "morph"));
    EXPECT_TRUE(canAnimateProperty(layerOf(LayerType::Image), "brightness"));
    EXPECT_FALSE(canAnimateProperty(layerOf(LayerType::Rect), "brightness"));
    // An unregistered id gives false rather than an error, so ids can be passed in without looking
    // them up first.
    EXPECT_FALSE(canAnimateProperty(layerOf(LayerType::Rect), "unknown"));
}

TEST(Registry, BaseValues) {
    Layer text = layerOf(LayerType::Text);
    text.text = "Sold 1,250 tickets";
    text.font.letterSpacing = 2;
    text.font.lineHeight = 1.2;
    text.font.weight = 700;
    // The base of count is the number found inside the text, with the comma read as a thousands
    // separator: "Sold 1,250 tickets" gives 1250, not 1. Text without digits falls back to 100.
    EXPECT_EQ(std::get<double>(propertyBaseValue(text, "count")), 1250);
    text.text = "No digits";
    EXPECT_EQ(std::get<double>(propertyBaseValue(text, "count")), 100);
    EXPECT_EQ(std::get<double>(propertyBaseValue(text, "letterSpacing")), 2);
    EXPECT_EQ(std::get<double>(propertyBaseValue(text, "fontWeight")), 700);
    // Reading a base value does not require a text layer: a Rect whose font was never touched
    // still gives weight 400 and line height 1.
    EXPECT_EQ(std::get<double>(propertyBaseValue(layerOf(LayerType::Rect), "fontWeight")), 400);
    EXPECT_EQ(std::get<double>(propertyBaseValue(layerOf(LayerType::Rect), "lineHeight")), 1);

    Layer rect = layerOf(LayerType::Rect);
    EXPECT_EQ(std::get<Vec2>(propertyBaseValue(rect, "position")), (Vec2{10, 20}));
    EXPECT_EQ(std::get<Vec2>(propertyBaseValue(rect, "resize")), (Vec2{200, 100}));
    EXPECT_EQ(std::get<Vec2>(propertyBaseValue(rect, "stretch")), (Vec2{1, 1}));
    EXPECT_EQ(std::get<double>(propertyBaseValue(rect, "lumaReveal")), 100);
    // A shadow that is not enabled reads as all zeros, opacity included, so an animation starting
    // from the base begins with nothing visible. Once enabled, the colour comes from the layer and
    // the numbers from its shadow settings.
    EXPECT_EQ(std::get<ShadowValue>(propertyBaseValue(rect, "shadow")), (ShadowValue{"#000000", 0, 0, 0, 0}));
    rect.shadow.enabled = true;
    EXPECT_EQ(std::get<ShadowValue>(propertyBaseValue(rect, "shadow")),
              (ShadowValue{rect.shadow.color, 24, 0, 12, 1}));
    // Unlike the shadow, a disabled stroke keeps its own colour and only its width reads as 0. The
    // stored width of 5 appears once enabled is set, so animating from the base grows the line
    // without a colour change.
    rect.stroke = Stroke{false, "#123456", 5, Json::object()};
    EXPECT_EQ(std::get<StrokeValue>(propertyBaseValue(rect, "stroke")), (StrokeValue{"#123456", 0}));
    rect.stroke.enabled = true;
    EXPECT_EQ(std::get<StrokeValue>(propertyBaseValue(rect, "stroke")), (StrokeValue{"#123456", 5}));
    // With neither backdrop blur nor tint set, glass still has a complete base value: no blur and
    // white at zero opacity.
    EXPECT_EQ(std::get<GlassValue>(propertyBaseValue(rect, "glass")), (GlassValue{0, "#ffffff", 0}));
    rect.backdropBlur = 12;
    rect.glassTint = GlassTint{"#eeeeee", 0.3, Json::object()};
    EXPECT_EQ(std::get<GlassValue>(propertyBaseValue(rect, "glass")), (GlassValue{12, "#eeeeee", 0.3}));
    Layer image = layerOf(LayerType::Image);
    EXPECT_EQ(std::get<double>(propertyBaseValue(image, "brightness")), 0);
    image.adjustments = ImageAdjustments{10, 20, 30, 4, Json::object()};
    EXPECT_EQ(std::get<double>(propertyBaseValue(image, "saturation")), 30);
    EXPECT_EQ(std::get<double>(propertyBaseValue(image, "imageBlur")), 4);
    // An unknown id gives the empty alternative. Calling std::get<double> on it would throw, so
    // callers that accept arbitrary ids must test for std::monostate.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(propertyBaseValue(image, "nope")));
}

TEST(ResolveValue, KindsAndOffsetRules) {
    // base, current, absolute
    EXPECT_EQ(std::get<double>(resolve(AnimationValue::base(), "rotation", 15.0, 40.0)), 15);
    EXPECT_EQ(std::get<double>(resolve(AnimationValue::current(), "rotation", 15.0, 40.0)), 40);
    EXPECT_EQ(std::get<double>(resolve(AnimationValue::absolute(7), "rotation", 15.0, 40.0)), 7);

    // The offset stays in Json because its shape varies between cases: a single number or an array
    // of two.
    struct Case {
        const char* property;
        PropertyValue base;
        Json offset;
        PropertyValue expected;
    };
    // Scale, opacity and stretch multiply the base, the others add to it: 1.5 with offset 2 gives
    // 3 for scale, while 4 with offset 6 gives 10 for cornerRadius. A single number given to a
    // pair applies to x alone for position and skew, so {1, 2} with 5 becomes {6, 2}, but to both
    // axes for stretch, so {1, 2} with 2 becomes {2, 4}. An array given to a number property uses
    // its first element: 1 with [2, 9] becomes 3.
    const Case cases[] = {
        {"position", Vec2{10, 20}, Json::array({0, 120}), Vec2{10, 140}},
        {"position", Vec2{10, 20}, 5, Vec2{15, 20}},
        {"scale", 1.5, 2, 3.0},
        {"opacity", 0.8, 0.5, 0.4},
        {"rotation", 15.0, -90, -75.0},
        {"cornerRadius", 4.0, 6, 10.0},
        {"letterSpacing", 1.0, Json::array({2, 9}), 3.0},
        {"brightness", 10.0, -30, -20.0},
        {"fontWeight", 400.0, 300, 700.0},
        {"lineHeight", 1.2, 0.2, 1.4},
        {"stretch", Vec2{1, 2}, Json::array({2, 3}), Vec2{2, 6}},
        {"stretch", Vec2{1, 2}, 2, Vec2{2, 4}},
        {"skew", Vec2{1, 2}, 5, Vec2{6, 2}},
        {"resize", Vec2{200, 100}, Json::array({-50, 10}), Vec2{150, 110}},
        // Number properties without a rule of their own add the number.
        {"pixelate", 10.0, 5, 15.0},
        {"blur", 3.0, Json::array({4, 1}), 7.0},
        // Colours, records, toggles, texts and shapes have no offset: the base.
        {"fill", QString("#336699"), 0.5, QString("#336699")},
        {"shadow", ShadowValue{"#000000", 2, 0, 0, 1}, 10, ShadowValue{"#000000", 2, 0, 0, 1}},
        {"hideShow", true, 1, true},
        {"text", QString("Hi"), 3, QString("Hi")},
        {"morph", MorphValue{"M0 0 L1 1", false}, 2, MorphValue{"M0 0 L1 1", false}},
    };
    for (const Case& c : cases) {
        // Equality needs the same alternative as well as the same content, so a pair that resolved
        // to a plain number would fail here even if the numbers matched.
        EXPECT_EQ(resolve(AnimationValue::offset(c.offset), c.property, c.base), c.expected) << c.property;
    }
}

TEST(ResolveValue, AbsoluteValuesOfEachKind) {
    EXPECT_EQ(resolve(AnimationValue::absolute(Json::array({3, 4})), "position", Vec2{0, 0}), PropertyValue(Vec2{3, 4}));
    EXPECT_EQ(resolve(AnimationValue::absolute("#ff0000"), "fill", QString("#000000")), PropertyValue(QString("#ff0000")));
    EXPECT_EQ(resolve(AnimationValue::absolute(false), "hideShow", true), PropertyValue(false));
    EXPECT_EQ(resolve(AnimationValue::absolute(Json{{"color", "#111827"}, {"width", 4}}), "stroke",
                      StrokeValue{"#000000", 0}),
              PropertyValue(StrokeValue{"#111827", 4}));
    const PropertyValue shadow = resolve(
        AnimationValue::absolute(Json{{"color", "#000000"}, {"blur", 16}, {"offsetX", 0}, {"offsetY", 8}, {"opacity", 1}}),
        "shadow", ShadowValue{});
    EXPECT_EQ(shadow, PropertyValue(ShadowValue{"#000000", 16, 0, 8, 1}));
    // Gradients are stored as a flat record: n is the number of stops, and c and o with an index
    // hold a stop's colour and offset. Only c0 and o2 are given, so the missing colours become
    // black and the missing offsets 0 and 0.5, which is even spacing for three stops.
    const PropertyValue gradient =
        resolve(AnimationValue::absolute(Json{{"n", 3}, {"c0", "#ff0000"}, {"o2", 0.9}}), "gradient", GradientValue{});
    const auto stops = gradientValueStops(std::get<GradientValue>(gradient));
    // ASSERT stops the test on a wrong count, so the indexing below cannot run past the end.
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_EQ(stops[0], (GradientValueStop{"#ff0000", 0}));
    EXPECT_EQ(stops[1], (GradientValueStop{"#000000", 0.5}));
    EXPECT_EQ(stops[2], (GradientValueStop{"#000000", 0.9}));
    // A stored value of the wrong type reads as the base value.
    EXPECT_EQ(resolve(AnimationValue::absolute("big"), "scale", 2.0), PropertyValue(2.0));
    EXPECT_EQ(resolve(AnimationValue::absolute(5), "fill", QString("#336699")), PropertyValue(QString("#336699")));
    // Unknown property: the base.
    EXPECT_EQ(resolve(AnimationValue::absolute(5), "nope", 1.0), PropertyValue(1.0));
}

TEST(ApplyRules, LimitsOfEachProperty) {
    struct Case {
        const char* property;
        PropertyValue value;
        // Each check reads only the field its property should write, so a case says nothing about
        // the other fields of the state.
        std::function<bool(const AnimatedLayerState&)> check;
    };
    // Limits are enforced when a value is applied, so resolved or interpolated values may lie
    // outside them. Brightness and saturation round to whole numbers, with the half in -12.5 going
    // up to -12; imageBlur rounds to halves, so 3.3 becomes 3.5. Skew is limited to 60 on each
    // axis, and a NaN tint opacity becomes 0. drawOn passes 130 through unclamped, and hideShow
    // accepts numbers and strings as well as booleans.
    const Case cases[] = {
        {"brightness", 37.6, [](const AnimatedLayerState& s) { return s.brightness == 38.0; }},
        {"contrast", -150.0, [](const AnimatedLayerState& s) { return s.contrast == -100.0; }},
        {"saturation", -12.5, [](const AnimatedLayerState& s) { return s.saturation == -12.0; }},
        {"imageBlur", 3.3, [](const AnimatedLayerState& s) { return s.imageBlur == 3.5; }},
        {"imageBlur", 25.0, [](const AnimatedLayerState& s) { return s.imageBlur == 20.0; }},
        {"skew", Vec2{80, -75}, [](const AnimatedLayerState& s) { return s.skew == Vec2{60, -60}; }},
        {"opacity", 1.2, [](const AnimatedLayerState& s) { return s.opacity == 1.0; }},
        {"opacity", -0.2, [](const AnimatedLayerState& s) { return s.opacity == 0.0; }},
        {"scale", -0.5, [](const AnimatedLayerState& s) { return s.scale == 0.0; }},
        {"fontWeight", 612.4, [](const AnimatedLayerState& s) { return s.fontWeight == 612.0; }},
        {"cornerRadius", -3.0, [](const AnimatedLayerState& s) { return s.cornerRadius == 0.0; }},
        {"pixelate", 250.0, [](const AnimatedLayerState& s) { return s.pixelate == 200.0; }},
        {"barrel", -120.0, [](const AnimatedLayerState& s) { return s.barrel == -100.0; }},
        {"dissolve", 120.0, [](const AnimatedLayerState& s) { return s.dissolve == 100.0; }},
        {"blur", -1.0, [](const AnimatedLayerState& s) { return s.blur == 0.0; }},
        {"drawOn", 130.0, [](const AnimatedLayerState& s) { return s.drawOn == 130.0; }},
        {"hideShow", 0.0, [](const AnimatedLayerState& s) { return s.visible == false; }},
        {"hideShow", QString("yes"), [](const AnimatedLayerState& s) { return s.visible == true; }},
        {"position", Vec2{5, 6}, [](const AnimatedLayerState& s) { return s.x == 5 && s.y == 6; }},
        {"resize", Vec2{5, 6}, [](const AnimatedLayerState& s) { return s.size == Vec2{5, 6}; }},
        {"glass", GlassValue{140, "", std::nan("")},
         [](const AnimatedLayerState& s) { return s.glass == GlassValue{100, "#ffffff", 0}; }},
        {"glass", GlassValue{-4, "#000000", 1.5},
         [](const AnimatedLayerState& s) { return s.glass == GlassValue{0, "#000000", 1}; }},
        {"shadow", ShadowValue{"#000000", 4, 1, 2, 1.08},
         [](const AnimatedLayerState& s) { return s.shadow->opacity == 1.0; }},
    };
    for (const Case& c : cases) {
        // A fresh state for each case keeps a field written by an earlier case from satisfying a
        // later check.
        AnimatedLayerState state;
        prop(c.property).apply(state, c.value);
        EXPECT_TRUE(c.check(state)) << c.property;
    }
}

TEST(ApplyRules, InterpolationPerKind) {
    EXPECT_EQ(prop("rotation").interpolate(0.0, 100.0, 0.25), PropertyValue(25.0));
    // Progress may exceed 1, as it does with easings that overshoot, and the result is not
    // clamped: at 1.5, x is 0 + 100 * 1.5 = 150 and y is 10 + 10 * 1.5 = 25.
    EXPECT_EQ(prop("position").interpolate(Vec2{0, 10}, Vec2{100, 20}, 1.5), PropertyValue(Vec2{150, 25}));
    // Colours mix in linear light, not on the encoded channel values. Half way between black and
    // white is therefore #bcbcbc; averaging the channels directly would give about #808080.
    EXPECT_EQ(prop("fill").interpolate(QString("#000000"), QString("#ffffff"), 0.5), PropertyValue(QString("#bcbcbc")));
    // Instant properties have no in-between: they take the target value at once, at progress 0.1
    // here and even at 0 for text below.
    EXPECT_EQ(prop("hideShow").interpolate(false, true, 0.1), PropertyValue(true));
    EXPECT_EQ(prop("text").interpolate(QString("a"), QString("b"), 0), PropertyValue(QString("b")));
    EXPECT_EQ(prop("stroke").interpolate(StrokeValue{"#000000", 0}, StrokeValue{"#000000", 4}, 0.5),
              PropertyValue(StrokeValue{"#000000", 2}));
    EXPECT_EQ(prop("shadow").interpolate(ShadowValue{"#000000", 0, 0, 0, 0}, ShadowValue{"#000000", 16, 0, 8, 1}, 0.5),
              PropertyValue(ShadowValue{"#000000", 8, 0, 4, 0.5}));
    EXPECT_EQ(prop("glass").interpolate(GlassValue{0, "#ffffff", 0}, GlassValue{24, "#ffffff", 0.2}, 0.5),
              PropertyValue(GlassValue{12, "#ffffff", 0.1}));
}

TEST(ApplyRules, UnitDeltas) {
    EXPECT_EQ(prop("position").unit(Vec2{15, 30}, Vec2{10, 20}).dx, 5);
    EXPECT_EQ(prop("position").unit(Vec2{15, 30}, Vec2{10, 20}).dy, 10);
    // Scale is a ratio to the base, 1 / 2 = 0.5, where position and rotation are differences. With
    // a base of 0 there is no ratio, so the next case expects the value itself instead of a
    // division by zero.
    EXPECT_EQ(prop("scale").unit(1.0, 2.0).scale, 0.5);
    EXPECT_EQ(prop("scale").unit(1.5, 0.0).scale, 1.5);
    EXPECT_EQ(prop("opacity").unit(0.3, 0.0).opacity, 0.3);
    EXPECT_EQ(prop("rotation").unit(30.0, 10.0).rotation, 20);
    EXPECT_EQ(prop("stretch").unit(Vec2{1.3, 0.7}, Vec2{1, 1}).scaleY, 0.7);
    EXPECT_EQ(prop("skew").unit(Vec2{4, 5}, Vec2{0, 0}).skewX, 4);
    // The limits hold for deltas too: 140 is cut to 100 for scramble, and a negative blur becomes
    // 0.
    EXPECT_EQ(prop("scramble").unit(140.0, 0.0).scramble, 100);
    EXPECT_EQ(prop("blur").unit(-5.0, 0.0).blur, 0);
    // A colour has no difference to take, so the delta carries the new colour itself.
    EXPECT_EQ(prop("fill").unit(QString("#ff0000"), QString("#000000")).fill, QString("#ff0000"));
    // wiggle counts as splittable and so needs a unit function, but that function contributes
    // nothing and returns an empty delta.
    EXPECT_EQ(prop("wiggle").unit(8.0, 0.0), UnitDelta{});
}

TEST(DefaultBlock, FromRegistryEntry) {
    const Layer rect = layerOf(LayerType::Rect);
    const AnimationBlock position = prop("position").defaultBlock(rect, 500);
    EXPECT_FALSE(position.id.isEmpty());
    // Each call without an id makes a new one, so two blocks built from the same entry can sit on
    // one layer. An id passed by the caller is used unchanged, as the "given" case shows.
    EXPECT_NE(position.id, prop("position").defaultBlock(rect, 500).id);
    EXPECT_EQ(position.property, "position");
    // The default slides in from 120 px below: y starts at 20 + 120 = 140 and ends at the layer's
    // own position, so it suits a layer wherever it stands.
    EXPECT_EQ(position.from, AnimationValue::offset(Json::array({0, 120})));
    EXPECT_EQ(position.to, AnimationValue::base());
    EXPECT_EQ(position.startMs, 500);
    EXPECT_EQ(position.durationMs, 600);
    EXPECT_EQ(position.easing, Easing::preset("cubic-out"));
    EXPECT_FALSE(position.options);

    // hideShow is instant, so its default block has no duration.
    EXPECT_EQ(prop("hideShow").defaultBlock(rect, 0).durationMs, 0);
    EXPECT_EQ(prop("text").defaultBlock(rect, 0, "given").id, "given");
    EXPECT_EQ(prop("reveal").defaultBlock(rect, 0).options->direction, "left");
    const AnimationBlock wiggle = prop("wiggle").defaultBlock(rect, 0);
    // The options name rotation as the property to shake, while the amount, 8, is stored in the
    // block's from value.
    EXPECT_EQ(wiggle.options->wiggle, (WiggleOptions{"rotation", 3}));
    EXPECT_EQ(wiggle.from, AnimationValue::absolute(8));
    // Compared with the first entry of morphShapes rather than a literal path, so changing that
    // list does not break this test.
    EXPECT_EQ(prop("morph").defaultBlock(rect, 0).to.value.get<std::string>(),
              morphShapes().front().path.toStdString());
    EXPECT_EQ(prop("shadow").defaultBlock(rect, 0).to.value["offsetY"], 8);
}
