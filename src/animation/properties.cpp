/*
 * Keeps the table of properties that an animation can change on a layer, and the functions that
 * look them up, read and write their values as JSON, and resolve the two ends of a block. A table
 * entry bundles the rules for one property: which layers support it, its base value, how an offset
 * combines with that base, how two values blend, and how the result is written into
 * AnimatedLayerState. Splittable entries also turn a value into a UnitDelta against the base. Data
 * runs from the layer through base, then resolveAnimationValue for from and to, then interpolate,
 * then apply or unit. The table is built once on first use and stays constant, and the index, id
 * list and label list are derived from it.
 */
#include "animation/properties.h"

#include "animation/fill_color.h"
#include "animation/interpolation.h"
#include "base/numbers.h"
#include "document/factories.h"
#include "document/font_catalogue.h"

#include <cmath>
#include <QHash>

namespace tovasco::model {

namespace {

using LT = LayerType;

// ---------------------------------------------------------------- reading values

double num(const PropertyValue& v) {
    // Reads whatever the variant holds as one number without throwing: a point gives its first
    // axis, a bool gives 1 or 0, and text, records or an empty value give 0.
    if (const double* d = std::get_if<double>(&v)) return *d;
    if (const Vec2* p = std::get_if<Vec2>(&v)) return (*p)[0];
    if (const bool* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    return 0;
}

// A plain number becomes the first axis with 0 for the second, so 50 reads as {50, 0}. Values that
// are neither a point nor a number read as {0, 0}.
Vec2 vec(const PropertyValue& v) {
    if (const Vec2* p = std::get_if<Vec2>(&v)) return *p;
    if (const double* d = std::get_if<double>(&v)) return {*d, 0};
    return {0, 0};
}

// Also accepts a MorphValue and takes its path, so colours, texts and path shapes can share this
// reader. Other kinds give an empty string.
QString text(const PropertyValue& v) {
    if (const QString* s = std::get_if<QString>(&v)) return *s;
    if (const MorphValue* m = std::get_if<MorphValue>(&v)) return m->path;
    return {};
}

template <typename T>
T get(const PropertyValue& v) {
    // A value of another kind yields a default-built T, where std::get would throw. The composite
    // mixers and apply functions rely on this when they are handed an unexpected kind.
    if (const T* p = std::get_if<T>(&v)) return *p;
    return T{};
}

// Keeps "not a number" apart from a real 0, so the caller can pick its own fallback. A string such
// as "12" is not converted.
std::optional<double> jsonNumber(const Json& j) {
    if (j.is_number()) return j.get<double>();
    return std::nullopt;
}

// Has three outcomes: a missing key gives the fallback, a number gives itself, and a key that is
// present with another type, null included, gives NaN. Code that uses the result has to expect
// NaN.
double jsonField(const Json& obj, const char* key, double fallback) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (it->is_number()) return it->get<double>();
    return std::nan("");
}

// Unlike jsonField, a key with the wrong type is treated like a missing one and gives the
// fallback.
QString jsonText(const Json& obj, const char* key, const QString& fallback) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return fallback;
    return QString::fromStdString(it->get<std::string>());
}

// The number of an offset value: a number, or the first element of a list.
double offsetNumber(const Json& value) {
    // A list such as [0.5, 2] counts as 0.5. Anything unreadable counts as 0, which leaves the
    // base as it is when the offset is added but gives 0 when it is multiplied.
    if (value.is_number()) return value.get<double>();
    if (value.is_array() && !value.empty() && value[0].is_number()) return value[0].get<double>();
    return 0;
}

// ---------------------------------------------------------------- supports

bool all(const Layer&) { return true; }
bool isText(const Layer& l) { return l.type == LT::Text; }
bool isImageOrVideo(const Layer& l) { return l.type == LT::Image || l.type == LT::Video; }
// Shared by supportsFill and supportsGradient, so a type listed here has exactly one of the two
// properties while its fill is a gradient. A new layer type falls to the default and is refused
// until it is added.
bool takesGradientKinds(const Layer& l) {
    switch (l.type) {
    case LT::Rect:
    case LT::Ellipse:
    case LT::Text:
    case LT::Polygon:
    case LT::Star:
    case LT::Path:
    case LT::Icon: return true;
    default: return false;
    }
}
// A gradient fill turns the plain colour off just for the types that can animate the gradient
// instead. A line still passes, and its colour is then read from the stroke by the base function
// of "fill".
bool supportsFill(const Layer& l) {
    if (isImageOrVideo(l) || l.fill.isMedia()) return false;
    if (takesGradientKinds(l) && l.fill.isGradient()) return false;
    return true;
}
bool supportsGradient(const Layer& l) { return takesGradientKinds(l) && l.fill.isGradient(); }
// The property drives one number for the whole layer, so a layer with corners set is refused even
// when its type fits.
bool supportsCornerRadius(const Layer& l) {
    return (l.type == LT::Rect || l.type == LT::Image || l.type == LT::Video) && !l.corners;
}
bool notTextOrGroup(const Layer& l) { return l.type != LT::Text && l.type != LT::Group; }
bool notGroup(const Layer& l) { return l.type != LT::Group; }
// The type alone is not enough: the weight can be animated just for families that
// isVariableFontFamily accepts, so changing a layer's font can change the answer.
bool supportsFontWeight(const Layer& l) { return l.type == LT::Text && isVariableFontFamily(l.font.family); }
bool supportsDrawOn(const Layer& l) {
    switch (l.type) {
    case LT::Rect:
    case LT::Ellipse:
    case LT::Polygon:
    case LT::Star:
    case LT::Path:
    case LT::Line: return true;
    default: return false;
    }
}
bool supportsGlass(const Layer& l) {
    switch (l.type) {
    case LT::Rect:
    case LT::Ellipse:
    case LT::Polygon:
    case LT::Star:
    case LT::Path:
    case LT::Image:
    case LT::Video: return true;
    default: return false;
    }
}
bool isPath(const Layer& l) { return l.type == LT::Path; }

// ---------------------------------------------------------------- bases

const ImageAdjustments& adjustmentsOf(const Layer& l) {
    // The function returns a reference, so the neutral value must outlive the call. A static
    // object gives layers without adjustments something lasting to refer to.
    static const ImageAdjustments none;
    return l.adjustments ? *l.adjustments : none;
}

PropertyValue zero(const Layer&) { return 0.0; }
PropertyValue hundred(const Layer&) { return 100.0; }

// ---------------------------------------------------------------- offsets

PropertyValue offsetAdd(const PropertyValue& base, const Json& v) { return num(base) + offsetNumber(v); }
// The offset is a factor here, not a distance: a base of 0.8 with an offset of 0.5 gives 0.4, and
// an offset of 1 leaves the base unchanged.
PropertyValue offsetMultiply(const PropertyValue& base, const Json& v) { return num(base) * offsetNumber(v); }
// Per axis; a plain number adds to the first axis only.
PropertyValue offsetAddAxes(const PropertyValue& base, const Json& v) {
    Vec2 b = vec(base);
    if (v.is_array()) {
        // A missing or non-numeric element leaves its axis alone. With a base of {100, 200}, the
        // list [0, 120] gives {100, 320}, while a plain 50 gives {150, 200}.
        if (v.size() > 0 && v[0].is_number()) b[0] += v[0].get<double>();
        if (v.size() > 1 && v[1].is_number()) b[1] += v[1].get<double>();
    } else if (v.is_number()) {
        b[0] += v.get<double>();
    }
    return b;
}
// Per axis; a plain number multiplies both axes.
PropertyValue offsetMultiplyAxes(const PropertyValue& base, const Json& v) {
    Vec2 b = vec(base);
    if (v.is_array()) {
        // As with adding, an unreadable element leaves its axis at the base. A base of {2, 3} with
        // [0.5] gives {1, 3}, while a plain 0.5 gives {1, 1.5}.
        if (v.size() > 0 && v[0].is_number()) b[0] *= v[0].get<double>();
        if (v.size() > 1 && v[1].is_number()) b[1] *= v[1].get<double>();
    } else if (v.is_number()) {
        b[0] *= v.get<double>();
        b[1] *= v.get<double>();
    }
    return b;
}

// ---------------------------------------------------------------- interpolation

PropertyValue lerpNumber(const PropertyValue& a, const PropertyValue& b, double t) { return lerp(num(a), num(b), t); }
PropertyValue lerpPoint(const PropertyValue& a, const PropertyValue& b, double t) {
    const Vec2 pa = vec(a), pb = vec(b);
    return Vec2{lerp(pa[0], pb[0], t), lerp(pa[1], pb[1], t)};
}
PropertyValue mixColor(const PropertyValue& a, const PropertyValue& b, double t) {
    return mixColorsLinear(text(a), text(b), t);
}
// Blends the five fields separately, opacity included, so a shadow can fade in from the
// zero-opacity value that the base function gives for a layer without one.
PropertyValue mixShadow(const PropertyValue& a, const PropertyValue& b, double t) {
    const ShadowValue sa = get<ShadowValue>(a), sb = get<ShadowValue>(b);
    return ShadowValue{mixColorsLinear(sa.color, sb.color, t), lerp(sa.blur, sb.blur, t),
                       lerp(sa.offsetX, sb.offsetX, t), lerp(sa.offsetY, sb.offsetY, t),
                       lerp(sa.opacity, sb.opacity, t)};
}
PropertyValue mixStroke(const PropertyValue& a, const PropertyValue& b, double t) {
    const StrokeValue sa = get<StrokeValue>(a), sb = get<StrokeValue>(b);
    return StrokeValue{mixColorsLinear(sa.color, sb.color, t), lerp(sa.width, sb.width, t)};
}
PropertyValue mixGlass(const PropertyValue& a, const PropertyValue& b, double t) {
    const GlassValue ga = get<GlassValue>(a), gb = get<GlassValue>(b);
    return GlassValue{lerp(ga.blur, gb.blur, t), mixColorsLinear(ga.tint, gb.tint, t),
                      lerp(ga.tintAmount, gb.tintAmount, t)};
}
PropertyValue mixGradient(const PropertyValue& a, const PropertyValue& b, double t) {
    return interpolateGradientValue(get<GradientValue>(a), get<GradientValue>(b), t);
}
PropertyValue mixMorph(const PropertyValue& a, const PropertyValue& b, double t) {
    return morphPathValue(text(a), text(b), t);
}
// Ignores the progress and returns the end value even at t = 0. Toggles and texts therefore have
// no in-between state, and the moment of the switch depends on when this is called.
PropertyValue takeTo(const PropertyValue&, const PropertyValue& b, double) { return b; }

// ---------------------------------------------------------------- limits

double clampTo(double v, double lo, double hi) { return base::clampNumber(v, lo, hi); }
// Clamps before rounding. With whole limits such as -100 and 100 the result cannot leave the
// range: 12.6 becomes 13 and 140 becomes 100.
double wholeSteps(double v, double lo, double hi) { return base::roundHalfUp(clampTo(v, lo, hi)); }

// ---------------------------------------------------------------- units

UnitDelta unitPosition(const PropertyValue& v, const PropertyValue& b) {
    // Units carry the distance from the layer's base, not a position. With a base of {100, 200}, a
    // value of {100, 320} gives dx 0 and dy 120.
    UnitDelta u;
    u.dx = vec(v)[0] - vec(b)[0];
    u.dy = vec(v)[1] - vec(b)[1];
    return u;
}
UnitDelta unitScale(const PropertyValue& v, const PropertyValue& b) {
    UnitDelta u;
    // Expressed as a ratio to the base: a value of 0.4 on a layer scaled to 0.8 gives 0.5. A base
    // of 0 would divide by zero, so the value itself is used then.
    u.scale = num(b) == 0 ? num(v) : num(v) / num(b);
    return u;
}
UnitDelta unitRotation(const PropertyValue& v, const PropertyValue& b) {
    UnitDelta u;
    u.rotation = num(v) - num(b);
    return u;
}
UnitDelta unitOpacity(const PropertyValue& v, const PropertyValue& b) {
    UnitDelta u;
    // The same ratio rule as for scale. On a layer with opacity 0.5, a value of 0.25 gives the
    // unit 0.5, and with a base of 0 the value is passed on directly.
    u.opacity = num(b) == 0 ? num(v) : num(v) / num(b);
    return u;
}
UnitDelta unitFill(const PropertyValue& v, const PropertyValue&) {
    UnitDelta u;
    u.fill = text(v);
    return u;
}
// The base can be ignored because the table gives this property a constant {1, 1}, so the value is
// already a factor. Skew ignores its base for the same reason, with {0, 0} as the constant.
UnitDelta unitStretch(const PropertyValue& v, const PropertyValue&) {
    UnitDelta u;
    u.scaleX = vec(v)[0];
    u.scaleY = vec(v)[1];
    return u;
}
UnitDelta unitSkew(const PropertyValue& v, const PropertyValue&) {
    UnitDelta u;
    u.skewX = vec(v)[0];
    u.skewY = vec(v)[1];
    return u;
}
// Uses the same 0 to 100 limits as the apply function of "scramble", so split and unsplit text
// agree. Change both together; the same holds for unitBlur and "blur".
UnitDelta unitScramble(const PropertyValue& v, const PropertyValue&) {
    UnitDelta u;
    u.scramble = clampTo(num(v), 0, 100);
    return u;
}
UnitDelta unitBlur(const PropertyValue& v, const PropertyValue&) {
    UnitDelta u;
    u.blur = clampTo(num(v), 0, 100);
    return u;
}
UnitDelta unitNone(const PropertyValue&, const PropertyValue&) { return {}; }

// ---------------------------------------------------------------- table

const std::vector<ValueKind> kBaseCurrentOffsetAbsolute{ValueKind::Base, ValueKind::Current, ValueKind::Offset,
                                                        ValueKind::Absolute};
const std::vector<ValueKind> kBaseCurrentAbsoluteOffset{ValueKind::Base, ValueKind::Current, ValueKind::Absolute,
                                                        ValueKind::Offset};
// These lists are filled during static initialisation and copied by buildRegistry, so the table
// must first be requested after this file's own statics exist, not from a static initialiser
// elsewhere. They differ in order as well as content, and the entries keep that order.
const std::vector<ValueKind> kBaseCurrentAbsolute{ValueKind::Base, ValueKind::Current, ValueKind::Absolute};

// Within this namespace the name hides the arithmetic abs, so abs(0) makes an absolute
// AnimationValue. Write std::abs where a magnitude is wanted.
AnimationValue abs(Json v) { return AnimationValue::absolute(std::move(v)); }
AnimationValue off(Json v) { return AnimationValue::offset(std::move(v)); }
AnimationValue baseValue() { return AnimationValue::base(); }

// The order of the entries here is the order seen by callers of animatableProperties,
// animatablePropertyIds and propertyLabels, so moving a block changes those lists.
std::vector<AnimatableProperty> buildRegistry() {
    std::vector<AnimatableProperty> r;
    // Appends an entry with defaults for its kind and returns a reference into the vector. The
    // next add may reallocate and leave that reference dangling, which is why each entry is
    // finished inside its own braces before the next one starts.
    auto add = [&](const char* id, const char* label, const char* group, PropertyKind kind) -> AnimatableProperty& {
        AnimatableProperty p;
        p.id = QString::fromLatin1(id);
        p.label = QString::fromUtf8(label);
        p.group = QString::fromLatin1(group);
        p.kind = kind;
        p.supports = all;
        // The default leaves out Offset. An entry that sets its own offset rule also replaces this
        // list with one that includes Offset, and the two should stay in step.
        p.refKinds = kBaseCurrentAbsolute;
        switch (kind) {
        case PropertyKind::Number: p.interpolate = lerpNumber; break;
        case PropertyKind::Point: p.interpolate = lerpPoint; break;
        case PropertyKind::Color: p.interpolate = mixColor; break;
        case PropertyKind::Toggle:
        case PropertyKind::Text: p.interpolate = takeTo; break;
        case PropertyKind::Shape: p.interpolate = mixMorph; break;
        // Records have no common way to blend, so interpolate stays unset here and a composite
        // entry must supply its own mixer, as shadow, stroke, gradient and glass do.
        case PropertyKind::Composite: break;
        }
        r.push_back(std::move(p));
        return r.back();
    };
    using K = PropertyKind;

    {
        auto& p = add("position", "Move", "Transform", K::Point);
        p.splittable = true;
        p.base = [](const Layer& l) -> PropertyValue { return Vec2{l.x, l.y}; };
        p.offset = offsetAddAxes;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) {
            s.x = vec(v)[0];
            s.y = vec(v)[1];
        };
        p.unit = unitPosition;
        // The offset is added per axis, so by default a layer at y 200 starts at 320 and comes to
        // rest at its own 200.
        p.from = off(Json::array({0, 120}));
        p.to = baseValue();
        p.color = "#38bdf8";
        p.refKinds = kBaseCurrentOffsetAbsolute;
    }
    {
        auto& p = add("scale", "Scale", "Transform", K::Number);
        p.splittable = true;
        p.base = [](const Layer& l) -> PropertyValue { return l.scale; };
        p.offset = offsetMultiply;
        // Blending or a negative offset can give a value below zero, which would mirror the layer.
        // Such values stop at 0.
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.scale = std::max(0.0, num(v)); };
        p.unit = unitScale;
        p.from = off(0.5);
        p.to = baseValue();
        p.color = "#818cf8";
        p.refKinds = kBaseCurrentOffsetAbsolute;
    }
    {
        auto& p = add("rotation", "Rotate", "Transform", K::Number);
        p.splittable = true;
        p.base = [](const Layer& l) -> PropertyValue { return l.rotation; };
        p.offset = offsetAdd;
        // The angle is not wrapped, so a block from 0 to 720 runs through the values between
        // instead of collapsing to no movement.
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.rotation = num(v); };
        p.unit = unitRotation;
        p.from = off(-90);
        p.to = baseValue();
        p.color = "#a78bfa";
        p.refKinds = kBaseCurrentOffsetAbsolute;
    }
    {
        auto& p = add("opacity", "Opacity", "Style", K::Number);
        p.splittable = true;
        p.base = [](const Layer& l) -> PropertyValue { return l.opacity; };
        p.offset = offsetMultiply;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.opacity = clampTo(num(v), 0, 1); };
        p.unit = unitOpacity;
        // Starts at an absolute 0 but ends at the base, so a half-transparent layer fades in to
        // its own opacity and not to 1.
        p.from = abs(0);
        p.to = baseValue();
        p.color = "#f472b6";
        p.refKinds = kBaseCurrentOffsetAbsolute;
    }
    {
        auto& p = add("fill", "Color", "Style", K::Color);
        p.splittable = true;
        p.supports = supportsFill;
        p.base = [](const Layer& l) -> PropertyValue {
            // A line takes its colour from the stroke, so the base must come from there for a
            // blend to start at the colour of the line.
            if (l.type == LT::Line) return l.stroke.color;
            return fillBaseColor(l.fill);
        };
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.fill = text(v); };
        p.unit = unitFill;
        p.from = baseValue();
        p.to = abs("#f43f5e");
        p.color = "#fb7185";
    }
    {
        auto& p = add("cornerRadius", "Corner radius", "Style", K::Number);
        p.supports = supportsCornerRadius;
        p.base = [](const Layer& l) -> PropertyValue { return l.cornerRadius; };
        p.offset = offsetAdd;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.cornerRadius = std::max(0.0, num(v)); };
        p.from = baseValue();
        p.to = abs(32);
        p.color = "#fbbf24";
        p.refKinds = kBaseCurrentOffsetAbsolute;
    }
    {
        auto& p = add("followPath", "Follow path", "Transform", K::Number);
        p.base = zero;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.followPath = num(v); };
        p.from = abs(0);
        p.to = abs(100);
        p.color = "#34d399";
    }
    {
        auto& p = add("stretch", "Stretch", "Transform", K::Point);
        p.splittable = true;
        p.base = [](const Layer&) -> PropertyValue { return Vec2{1, 1}; };
        p.offset = offsetMultiplyAxes;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.stretch = vec(v); };
        p.unit = unitStretch;
        p.from = abs(Json::array({1.3, 0.7}));
        p.to = abs(Json::array({1, 1}));
        p.color = "#22d3ee";
        p.refKinds = kBaseCurrentAbsoluteOffset;
    }
    {
        auto& p = add("skew", "Skew", "Transform", K::Point);
        p.splittable = true;
        p.base = [](const Layer&) -> PropertyValue { return Vec2{0, 0}; };
        p.offset = offsetAddAxes;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) {
            const Vec2 k = vec(v);
            // Limits the axes separately, so {75, -10} is stored as {60, -10}.
            s.skew = Vec2{clampTo(k[0], -60, 60), clampTo(k[1], -60, 60)};
        };
        p.unit = unitSkew;
        // A zero offset equals the base, so a new skew block has equal ends and shows no movement
        // until one of them is edited.
        p.from = off(Json::array({0, 0}));
        p.to = baseValue();
        p.color = "#2dd4bf";
        p.refKinds = kBaseCurrentAbsoluteOffset;
    }
    {
        auto& p = add("resize", "Resize", "Other", K::Point);
        p.supports = notTextOrGroup;
        p.base = [](const Layer& l) -> PropertyValue { return Vec2{l.width, l.height}; };
        p.offset = offsetAddAxes;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.size = vec(v); };
        // Both ends refer to the layer's own size, so a new block changes nothing until an end is
        // edited, and it follows the size if the layer is resized first.
        p.from = baseValue();
        p.to = baseValue();
        p.color = "#60a5fa";
        p.refKinds = kBaseCurrentAbsoluteOffset;
    }
    {
        auto& p = add("shadow", "Shadow", "Style", K::Composite);
        p.supports = notGroup;
        p.base = [](const Layer& l) -> PropertyValue {
            if (l.shadow.enabled) return ShadowValue{l.shadow.color, l.shadow.blur, l.shadow.offsetX, l.shadow.offsetY, 1};
            // A layer without a shadow still needs a value to blend from. Opacity 0 makes it
            // invisible, so halfway to the default end it has blur 8, offsetY 4 and opacity 0.5.
            return ShadowValue{"#000000", 0, 0, 0, 0};
        };
        p.interpolate = mixShadow;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) {
            ShadowValue sv = get<ShadowValue>(v);
            sv.opacity = clampTo(sv.opacity, 0, 1);
            s.shadow = sv;
        };
        p.from = baseValue();
        p.to = abs({{"color", "#000000"}, {"blur", 16}, {"offsetX", 0}, {"offsetY", 8}, {"opacity", 1}});
        p.color = "#a3e635";
    }
    {
        auto& p = add("stroke", "Stroke", "Other", K::Composite);
        p.supports = notGroup;
        p.base = [](const Layer& l) -> PropertyValue {
            // A disabled stroke counts as width 0 but keeps its colour. The stroke can then grow
            // from nothing: halfway to the default end its width is 2.
            return StrokeValue{l.stroke.color, l.stroke.enabled ? l.stroke.width : 0};
        };
        p.interpolate = mixStroke;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.stroke = get<StrokeValue>(v); };
        p.from = baseValue();
        p.to = abs({{"color", "#111827"}, {"width", 4}});
        p.color = "#f97316";
    }
    {
        auto& p = add("gradient", "Gradient", "Style", K::Composite);
        p.supports = supportsGradient;
        p.base = [](const Layer& l) -> PropertyValue { return gradientValueFromFill(l.fill); };
        p.interpolate = mixGradient;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.gradient = get<GradientValue>(v); };
        p.from = baseValue();
        p.to = baseValue();
        p.color = "#e879f9";
    }
    {
        auto& p = add("count", "Count", "Text", K::Number);
        p.supports = isText;
        // Takes the target from the layer's text and uses 100 when no number can be parsed. As the
        // default block runs from 0 to the base, it counts up to the number in the text.
        p.base = [](const Layer& l) -> PropertyValue { return parseCountValue(l.text).value_or(100); };
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.count = num(v); };
        p.from = abs(0);
        p.to = baseValue();
        p.color = "#0ea5e9";
    }
    {
        auto& p = add("hideShow", "Hide/Show", "Other", K::Toggle);
        // Makes defaultBlock use a duration of 0, which fits a value that switches without
        // blending. The text property sets it too.
        p.instant = true;
        p.base = [](const Layer& l) -> PropertyValue { return l.visible; };
        // Uses truthOf instead of num because num would turn a non-empty string into 0 and so hide
        // the layer.
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.visible = truthOf(v); };
        p.from = abs(false);
        p.to = abs(true);
        p.color = "#e879f9";
    }
    {
        auto& p = add("text", "Change text", "Text", K::Text);
        p.instant = true;
        p.supports = isText;
        p.base = [](const Layer& l) -> PropertyValue { return l.text; };
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.text = text(v); };
        p.from = baseValue();
        p.to = abs("Text");
        p.color = "#c084fc";
    }
    {
        auto& p = add("letterSpacing", "Letter spacing", "Text", K::Number);
        p.supports = isText;
        p.base = [](const Layer& l) -> PropertyValue { return l.font.letterSpacing; };
        p.offset = offsetAdd;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.letterSpacing = num(v); };
        p.from = baseValue();
        p.to = abs(4);
        p.color = "#9333ea";
        p.refKinds = kBaseCurrentOffsetAbsolute;
    }
    {
        auto& p = add("brightness", "Brightness", "Image", K::Number);
        p.supports = isImageOrVideo;
        p.base = [](const Layer& l) -> PropertyValue { return adjustmentsOf(l).brightness; };
        p.offset = offsetAdd;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.brightness = wholeSteps(num(v), -100, 100); };
        p.from = abs(-100);
        p.to = baseValue();
        p.color = "#fde047";
        p.refKinds = kBaseCurrentOffsetAbsolute;
    }
    {
        auto& p = add("contrast", "Contrast", "Image", K::Number);
        p.supports = isImageOrVideo;
        p.base = [](const Layer& l) -> PropertyValue { return adjustmentsOf(l).contrast; };
        p.offset = offsetAdd;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.contrast = wholeSteps(num(v), -100, 100); };
        p.from = abs(-50);
        p.to = baseValue();
        p.color = "#a8a29e";
        p.refKinds = kBaseCurrentOffsetAbsolute;
    }
    {
        auto& p = add("saturation", "Saturation", "Image", K::Number);
        p.supports = isImageOrVideo;
        p.base = [](const Layer& l) -> PropertyValue { return adjustmentsOf(l).saturation; };
        p.offset = offsetAdd;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.saturation = wholeSteps(num(v), -100, 100); };
        p.from = abs(-100);
        p.to = baseValue();
        p.color = "#f0abfc";
        p.refKinds = kBaseCurrentOffsetAbsolute;
    }
    {
        auto& p = add("imageBlur", "Image blur", "Image", K::Number);
        p.supports = isImageOrVideo;
        p.base = [](const Layer& l) -> PropertyValue { return adjustmentsOf(l).blur; };
        p.offset = offsetAdd;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) {
            // Doubling before rounding and halving after gives steps of 0.5: 7.3 becomes 14.6,
            // then 15, then 7.5. Clamping to 20 comes first, so the result cannot pass 20.
            s.imageBlur = base::roundHalfUp(clampTo(num(v), 0, 20) * 2) / 2;
        };
        p.from = abs(20);
        p.to = baseValue();
        p.color = "#93c5fd";
        p.refKinds = kBaseCurrentOffsetAbsolute;
    }
    struct Effect {
        const char* id;
        const char* label;
        double from, to;
        const char* color;
        PropertyValue (*base)(const Layer&);
    };
    // Wraps add for numeric effects whose ends are both absolute. It sets no offset rule and no
    // apply, so the caller must fill in apply, and the returned reference is bound by the same
    // lifetime rule as the one from add.
    auto addEffect = [&](const Effect& e) -> AnimatableProperty& {
        auto& p = add(e.id, e.label, "Effects", K::Number);
        p.base = e.base;
        p.from = abs(e.from);
        p.to = abs(e.to);
        p.color = QString::fromLatin1(e.color);
        return p;
    };
    {
        auto& p = addEffect({"pixelate", "Pixelate", 40, 0, "#a3e635", zero});
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.pixelate = clampTo(num(v), 0, 200); };
    }
    {
        auto& p = addEffect({"dissolve", "Dissolve", 100, 0, "#fda4af", zero});
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.dissolve = clampTo(num(v), 0, 100); };
    }
    {
        // Unlike pixelate or dissolve, whose base is 0, this effect has a base of 100, the value
        // at which its default block ends. A block ending at the base therefore ends in the same
        // state.
        auto& p = addEffect({"lumaReveal", "Luma reveal", 0, 100, "#fef08a", hundred});
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.lumaReveal = clampTo(num(v), 0, 100); };
    }
    {
        auto& p = addEffect({"glitch", "Glitch", 100, 0, "#f472b6", zero});
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.glitch = clampTo(num(v), 0, 100); };
    }
    {
        auto& p = addEffect({"barrel", "Barrel", 80, 0, "#c4b5fd", zero});
        // This effect accepts both signs, so the lower limit is -100 where the neighbouring
        // effects stop at 0.
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.barrel = clampTo(num(v), -100, 100); };
    }
    {
        auto& p = add("scramble", "Decode", "Text", K::Number);
        p.splittable = true;
        p.supports = isText;
        p.base = zero;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.scramble = clampTo(num(v), 0, 100); };
        p.unit = unitScramble;
        p.from = abs(100);
        p.to = abs(0);
        p.color = "#22c55e";
    }
    {
        // Applied as noise after the other properties, not through the state.
        auto& p = add("wiggle", "Wiggle", "Transform", K::Number);
        p.splittable = true;
        p.base = zero;
        // No apply is set for this entry, so code that walks the table must test apply before
        // calling it. The unit function returns an empty delta for the same reason.
        p.unit = unitNone;
        // Equal ends keep the blended value at 8 for the whole block, so the strength is steady by
        // default. Different ends would make it grow or fade.
        p.from = abs(8);
        p.to = abs(8);
        p.color = "#facc15";
    }
    {
        auto& p = add("fontWeight", "Font weight", "Text", K::Number);
        p.supports = supportsFontWeight;
        // propertyBaseValue does not ask supports first, so this can run for a layer that is not
        // text. It then answers 400 instead of reading the font.
        p.base = [](const Layer& l) -> PropertyValue { return l.type == LT::Text ? l.font.weight : 400.0; };
        p.offset = offsetAdd;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.fontWeight = base::roundHalfUp(num(v)); };
        p.from = baseValue();
        p.to = abs(900);
        p.color = "#be185d";
        p.refKinds = kBaseCurrentOffsetAbsolute;
    }
    {
        auto& p = add("lineHeight", "Line height", "Text", K::Number);
        p.supports = isText;
        p.base = [](const Layer& l) -> PropertyValue { return l.type == LT::Text ? l.font.lineHeight : 1.0; };
        p.offset = offsetAdd;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.lineHeight = num(v); };
        p.from = baseValue();
        p.to = abs(1.4);
        p.color = "#6d28d9";
        p.refKinds = kBaseCurrentOffsetAbsolute;
    }
    {
        // The lambda captures nothing, so it converts to the plain function pointer that Effect
        // holds. It is used in place of zero because a layer can have a blur of its own, with 0
        // when none is set.
        auto& p = addEffect({"blur", "Layer blur", 20, 0, "#94a3b8",
                             [](const Layer& l) -> PropertyValue { return l.blur.value_or(0); }});
        p.splittable = true;
        p.unit = unitBlur;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.blur = clampTo(num(v), 0, 100); };
    }
    {
        auto& p = addEffect({"drawOn", "Draw on", 0, 100, "#34d399", zero});
        p.supports = supportsDrawOn;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.drawOn = num(v); };
    }
    {
        auto& p = addEffect({"reveal", "Reveal", 0, 100, "#4ade80", zero});
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) { s.reveal = num(v); };
        // These are the choices for the direction option. defaultBlock picks "left" for this
        // property, so that entry must stay in the list.
        p.options = {"left", "right", "up", "down", "center", "middle"};
    }
    {
        auto& p = add("glass", "Glass", "Effects", K::Composite);
        p.supports = supportsGlass;
        p.base = [](const Layer& l) -> PropertyValue {
            // Without a tint the base is white with amount 0, so blending towards a tinted value
            // raises the strength from nothing.
            return GlassValue{l.backdropBlur.value_or(0), l.glassTint ? l.glassTint->color : QStringLiteral("#ffffff"),
                              l.glassTint ? l.glassTint->amount : 0};
        };
        p.interpolate = mixGlass;
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) {
            const GlassValue g = get<GlassValue>(v);
            // Repairs what propertyValueFromJson leaves open: for {"blur": 24} the tint arrives
            // empty and the amount as NaN, and they become white and 0 here. NaN is tested
            // separately because clamping is no dependable way to remove it.
            s.glass = GlassValue{clampTo(g.blur, 0, 100), g.tint.isEmpty() ? QStringLiteral("#ffffff") : g.tint,
                                 std::isnan(g.tintAmount) ? 0 : clampTo(g.tintAmount, 0, 1)};
        };
        p.from = abs({{"blur", 0}, {"tint", "#ffffff"}, {"tintAmount", 0}});
        p.to = abs({{"blur", 24}, {"tint", "#ffffff"}, {"tintAmount", 0.2}});
        p.color = "#7dd3fc";
    }
    {
        auto& p = add("morph", "Morph", "Other", K::Shape);
        p.supports = isPath;
        p.base = [](const Layer& l) -> PropertyValue { return MorphValue{l.path, false}; };
        p.apply = [](AnimatedLayerState& s, const PropertyValue& v) {
            // Stores the whole record when there is one, because reading it through text would
            // keep the path and lose the flag beside it. A plain string gets the flag set to
            // false.
            if (const MorphValue* m = std::get_if<MorphValue>(&v)) {
                s.morph = *m;
            } else {
                s.morph = MorphValue{text(v), false};
            }
        };
        p.from = baseValue();
        // Uses the first of the morph shapes as the default target, so that list must not be
        // empty: front on an empty vector is undefined behaviour.
        p.to = abs(morphShapes().front().path.toStdString());
        p.color = "#f43f5e";
    }
    return r;
}

// Maps ids to positions in the table and is built on the first lookup. It calls
// animatableProperties, so buildRegistry must not look up a property, or the static would be
// initialised recursively. If two entries shared an id, the later one would win.
const QHash<QString, size_t>& registryIndex() {
    static const QHash<QString, size_t> index = [] {
        QHash<QString, size_t> m;
        const auto& props = animatableProperties();
        for (size_t i = 0; i < props.size(); ++i) m.insert(props[i].id, i);
        return m;
    }();
    return index;
}

}  // namespace

// Stricter than num: a point or a bool gives 0 here, not its first axis or 1.
double numberOf(const PropertyValue& value) {
    if (const double* d = std::get_if<double>(&value)) return *d;
    return 0;
}

bool truthOf(const PropertyValue& value) {
    // Numbers are false when 0 or NaN, and strings when empty. Points and records are true
    // whatever they contain, so {0, 0} counts as true, and an unset value is false.
    return std::visit(
        [](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) return false;
            else if constexpr (std::is_same_v<T, bool>) return v;
            else if constexpr (std::is_same_v<T, double>) return v != 0 && !std::isnan(v);
            else if constexpr (std::is_same_v<T, QString>) return !v.isEmpty();
            else return true;
        },
        value);
}

// Holds the group names that buildRegistry passes to add. An entry with a new group name needs
// that name added here as well.
const std::vector<QString>& propertyGroups() {
    static const std::vector<QString> groups = {"Transform", "Style", "Effects", "Image", "Text", "Other"};
    return groups;
}

const std::vector<AnimatableProperty>& animatableProperties() {
    // Built once, on the first call, and constant from then on. Pointers to entries, such as those
    // from findAnimatableProperty, therefore stay valid until the program's statics are destroyed.
    static const std::vector<AnimatableProperty> registry = buildRegistry();
    return registry;
}

const std::vector<QString>& animatablePropertyIds() {
    static const std::vector<QString> ids = [] {
        std::vector<QString> out;
        for (const auto& p : animatableProperties()) out.push_back(p.id);
        return out;
    }();
    return ids;
}

// Uses a vector of pairs and not a map, so the labels keep the order of the table.
const std::vector<std::pair<QString, QString>>& propertyLabels() {
    static const std::vector<std::pair<QString, QString>> labels = [] {
        std::vector<std::pair<QString, QString>> out;
        for (const auto& p : animatableProperties()) out.emplace_back(p.id, p.label);
        return out;
    }();
    return labels;
}

QString propertyLabel(const QString& id) {
    const AnimatableProperty* p = findAnimatableProperty(id);
    // An unknown id is returned as its own label, so a caller always has some text to show.
    return p ? p->label : id;
}

const AnimatableProperty* findAnimatableProperty(const QString& id) {
    const auto& index = registryIndex();
    auto it = index.constFind(id);
    // An unknown id gives nullptr, and the functions below each turn that into their own neutral
    // answer: false, an empty value or the unchanged base.
    if (it == index.constEnd()) return nullptr;
    return &animatableProperties()[it.value()];
}

bool canAnimateProperty(const Layer& layer, const QString& propertyId) {
    const AnimatableProperty* p = findAnimatableProperty(propertyId);
    return p && p->supports(layer);
}

PropertyValue propertyBaseValue(const Layer& layer, const QString& propertyId) {
    const AnimatableProperty* p = findAnimatableProperty(propertyId);
    // An unknown id gives an unset value. For a known id the base is returned without checking
    // supports, so base functions must cope with any layer type.
    if (!p) return {};
    return p->base(layer);
}

// Turns stored JSON into the variant type that matches the property's kind. Most kinds return the
// fallback when the JSON has the wrong type, and resolveAnimationValue passes the layer's base for
// that purpose.
PropertyValue propertyValueFromJson(const AnimatableProperty& property, const Json& value,
                                    const PropertyValue& fallback) {
    switch (property.kind) {
    case PropertyKind::Number:
        if (auto n = jsonNumber(value)) return *n;
        return fallback;
    case PropertyKind::Point:
        // Needs at least two numbers and ignores further elements. A lone number is refused and
        // gives the fallback, although the same number is accepted as an offset.
        if (value.is_array() && value.size() >= 2 && value[0].is_number() && value[1].is_number()) {
            return Vec2{value[0].get<double>(), value[1].get<double>()};
        }
        return fallback;
    case PropertyKind::Color:
    case PropertyKind::Text:
        if (value.is_string()) return QString::fromStdString(value.get<std::string>());
        return fallback;
    case PropertyKind::Shape:
        if (value.is_string()) return MorphValue{QString::fromStdString(value.get<std::string>()), false};
        return fallback;
    case PropertyKind::Toggle:
        // Follows the same truth rules as truthOf and does not use the fallback: null is false,
        // and a list or object is true even when empty.
        if (value.is_boolean()) return value.get<bool>();
        if (value.is_number()) return value.get<double>() != 0 && !std::isnan(value.get<double>());
        if (value.is_string()) return !value.get<std::string>().empty();
        return !value.is_null();
    case PropertyKind::Composite: break;
    }
    if (!value.is_object()) return fallback;
    if (property.id == u"shadow") {
        // Fields missing from the object come from the fallback. With a base of offsetY 4 and
        // opacity 1, {"blur": 10} changes the blur and keeps the rest.
        const ShadowValue b = get<ShadowValue>(fallback);
        return ShadowValue{jsonText(value, "color", b.color), jsonField(value, "blur", b.blur),
                           jsonField(value, "offsetX", b.offsetX), jsonField(value, "offsetY", b.offsetY),
                           jsonField(value, "opacity", b.opacity)};
    }
    if (property.id == u"stroke") {
        const StrokeValue b = get<StrokeValue>(fallback);
        return StrokeValue{jsonText(value, "color", b.color), jsonField(value, "width", b.width)};
    }
    if (property.id == u"glass") {
        // Missing fields are not taken from the fallback here. The empty tint and NaN amount mark
        // them as absent, and the apply function of "glass" replaces them later.
        return GlassValue{jsonField(value, "blur", 0), jsonText(value, "tint", QString()),
                          jsonField(value, "tintAmount", std::nan(""))};
    }
    if (property.id == u"gradient") {
        GradientValue g;
        // Marks numeric fields that the object does not have, so an absent field can be told from
        // a real 0.
        const double nan = GradientValue::missing;
        g.n = jsonField(value, "n", nan);
        g.angle = jsonField(value, "angle", nan);
        g.cx = jsonField(value, "cx", nan);
        g.cy = jsonField(value, "cy", nan);
        g.radius = jsonField(value, "radius", nan);
        // Reads the numbered keys c0 to c5 and o0 to o5. The count of 6 must match the arrays in
        // GradientValue and the loop in propertyValueToJson.
        for (int k = 0; k < 6; ++k) {
            const std::string ck = "c" + std::to_string(k), ok = "o" + std::to_string(k);
            g.c[static_cast<size_t>(k)] = jsonText(value, ck.c_str(), QString());
            g.o[static_cast<size_t>(k)] = jsonField(value, ok.c_str(), nan);
        }
        return g;
    }
    // Reached by a composite property without a branch above. A new composite needs its own
    // branch, or its stored values are ignored in favour of the fallback.
    return fallback;
}

Json propertyValueToJson(const PropertyValue& value) {
    // Writes a value in the form that propertyValueFromJson reads. The flag of a MorphValue is not
    // written, so it comes back as false. The last branch handles gradients, and a new variant
    // type needs its own branch before it.
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) return nullptr;
            else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, bool>) return v;
            else if constexpr (std::is_same_v<T, Vec2>) return Json::array({v[0], v[1]});
            else if constexpr (std::is_same_v<T, QString>) return v.toStdString();
            else if constexpr (std::is_same_v<T, MorphValue>) return v.path.toStdString();
            else if constexpr (std::is_same_v<T, ShadowValue>)
                return Json{{"color", v.color.toStdString()}, {"blur", v.blur}, {"offsetX", v.offsetX},
                            {"offsetY", v.offsetY}, {"opacity", v.opacity}};
            else if constexpr (std::is_same_v<T, StrokeValue>)
                return Json{{"color", v.color.toStdString()}, {"width", v.width}};
            else if constexpr (std::is_same_v<T, GlassValue>)
                return Json{{"blur", v.blur}, {"tint", v.tint.toStdString()}, {"tintAmount", v.tintAmount}};
            else {
                Json out = Json::object();
                auto put = [&](const std::string& key, double d) {
                    // JSON has no way to write NaN or infinity, so such fields are left out. When
                    // read back, an absent key is marked as missing again.
                    if (std::isfinite(d)) out[key] = d;
                };
                put("n", v.n);
                put("angle", v.angle);
                put("cx", v.cx);
                put("cy", v.cy);
                put("radius", v.radius);
                for (size_t k = 0; k < 6; ++k) {
                    if (!v.c[k].isEmpty()) out["c" + std::to_string(k)] = v.c[k].toStdString();
                    put("o" + std::to_string(k), v.o[k]);
                }
                return out;
            }
        },
        value);
}

PropertyValue resolveAnimationValue(const AnimationValue& value, const AnimatableProperty& property,
                                    const PropertyValue& base, const PropertyValue& current) {
    switch (value.kind) {
    case ValueKind::Base: return base;
    case ValueKind::Current: return current;
    // An absolute value of the wrong JSON type resolves to the base, so a damaged block end leaves
    // the layer's own value in place.
    case ValueKind::Absolute: return propertyValueFromJson(property, value.value, base);
    case ValueKind::Offset: break;
    }
    // Offsets count from the layer's base, not from the current value, so stacked blocks do not
    // add up: with a base opacity of 0.8, an offset of 0.5 gives 0.4 whatever current holds.
    if (property.offset) return property.offset(base, value.value);
    // Without a rule of its own, a number property adds the offset; values of
    // the other kinds (colours, records, toggles, texts, shapes) have no offset.
    if (property.kind != PropertyKind::Number) return base;
    // Serves number entries that have no offset function, such as blur: a base of 5 with an offset
    // of 10 resolves to 15.
    const double n = offsetNumber(value.value);
    if (property.id == u"scale" || property.id == u"opacity") return num(base) * n;
    return num(base) + n;
}

PropertyValue resolveAnimationValue(const AnimationValue& value, const QString& propertyId, const PropertyValue& base,
                                    const PropertyValue& current) {
    const AnimatableProperty* p = findAnimatableProperty(propertyId);
    // An unknown property resolves to the base for all value kinds, Current included.
    if (!p) return base;
    return resolveAnimationValue(value, *p, base, current);
}

AnimationBlock AnimatableProperty::defaultBlock(const Layer&, double startMs, const QString& blockId) const {
    AnimationBlock block;
    // An empty id asks for a fresh one. A caller that needs a known id, for example to refer to
    // the block afterwards, passes its own.
    block.id = blockId.isEmpty() ? createId() : blockId;
    block.property = id;
    block.from = from;
    block.to = to;
    block.startMs = startMs;
    block.durationMs = instant ? 0 : 600;
    block.easing = Easing::preset(QStringLiteral("cubic-out"));
    // The table holds from and to but no block options, so the two properties that start with
    // options get them here by id. Other blocks leave options unset.
    if (id == u"reveal") {
        AnimationOptions options;
        options.direction = QStringLiteral("left");
        block.options = options;
    } else if (id == u"wiggle") {
        AnimationOptions options;
        options.wiggle = WiggleOptions{QStringLiteral("rotation"), 3};
        block.options = options;
    }
    return block;
}

}  // namespace tovasco::model
