/*
 * Turns stored animation records (easings, repeats, text splits, values, count formats) into the
 * keys, texts and plot points that controls show, and turns a user's choice back into a new
 * record. The functions take their input by value or const reference and return a fresh result, so
 * storing it is the caller's task. The easing part is a round trip: easingChoices lists keys,
 * easingKey finds the key of a stored easing and easingForKey makes an easing from a chosen key.
 * The curve part is another, with curveToPlot and plotToCurve as inverses over the same box
 * constants. Input that can't be used ends as an empty optional, a clamped number or an error
 * sentence.
 */
#include "features/animation/card_logic.h"

#include "animation/easing.h"
#include "animation/interpolation.h"
#include "animation/properties.h"
#include "animation/text_split.h"
#include "base/numbers.h"

#include <QKeySequence>
#include <algorithm>
#include <cmath>

namespace tovasco::ui::animation {

using model::Easing;
using model::Json;

namespace {

QString num(double v) { return base::formatNumberQ(v); }
QString fixed(double v, int digits) { return QString::fromStdString(base::toFixed(v, digits)); }

}  // namespace

// ---------------------------------------------------------------- easing picker

QString easingKey(const Easing& easing) {
    // A cubic bezier reads as "custom" whatever its four numbers are, even when they equal one of
    // curvePresets. A spring is first looked up among the spring presets, so plain "spring" means
    // that no preset matched.
    switch (easing.type) {
    case Easing::Type::CubicBezier: return QStringLiteral("custom");
    case Easing::Type::Spring:
        if (const auto preset = model::findSpringPreset(easing)) return QStringLiteral("spring:") + preset->id;
        return QStringLiteral("spring");
    case Easing::Type::Preset: break;
    }
    return easing.name;
}

QString easingClosedText(const Easing& easing) {
    const QString key = easingKey(easing);
    if (key == u"custom") return QStringLiteral("Custom curve");
    if (key == u"spring") return QStringLiteral("Spring");
    if (key.startsWith(u"spring:")) {
        // The prefix "spring:" is seven characters long, so mid(7) leaves the bare preset id. The
        // prefix, this count and the one in easingForKey must change together.
        const QString id = key.mid(7);
        for (const auto& p : model::springPresets())
            if (p.id == id) return p.label;
        return QStringLiteral("Spring");
    }
    for (const auto& p : model::easingPresets())
        if (p.name == key) return p.label;
    // A name without a preset entry is shown as it stands, so the closed select still has a text.
    return key;
}

std::optional<Easing> easingForKey(const QString& key, const Easing& current) {
    // An empty key is a separator and chooses nothing. A key equal to the current one also ends
    // here: without that check, choosing "custom" again would replace the user's own curve with
    // the default points below.
    if (key.isEmpty() || key == easingKey(current)) return std::nullopt;
    if (key == u"custom") return Easing::cubicBezier(0.25, 0.1, 0.25, 1);
    if (key == u"spring") return model::defaultSpringEasing;
    if (key.startsWith(u"spring:")) {
        const QString id = key.mid(7);
        for (const auto& p : model::springPresets())
            if (p.id == id) return Easing::spring(p.bounce);
        // An unknown spring id gives nothing, which callers see just like an unchanged choice.
        return std::nullopt;
    }
    // The remaining keys are taken as easing names without a lookup in the preset list.
    return Easing::preset(key);
}

std::vector<EasingChoice> easingChoices(bool allowSpring, const Easing& current) {
    std::vector<EasingChoice> out;
    for (const auto& p : model::easingPresets()) out.push_back({p.name, p.label});
    // A block that already has a spring gets the spring entries even where springs aren't offered;
    // otherwise the list would have no entry for the key that easingKey returns.
    if (allowSpring || current.type == Easing::Type::Spring) {
        out.push_back({});
        for (const auto& p : model::springPresets()) out.push_back({QStringLiteral("spring:") + p.id, p.label});
        out.push_back({QStringLiteral("spring"), QStringLiteral("Spring…")});
    }
    out.push_back({});
    out.push_back({QStringLiteral("custom"), QStringLiteral("Custom curve…")});
    return out;
}

// ---------------------------------------------------------------- curve editor

const std::vector<CurvePreset>& curvePresets() {
    // The four numbers are x and y of the first handle, then x and y of the second, the order that
    // withHandle and curveKeyStep index.
    static const std::vector<CurvePreset> presets{
        {QStringLiteral("Ease"), {0.25, 0.1, 0.25, 1}},       {QStringLiteral("Ease in"), {0.42, 0, 1, 1}},
        {QStringLiteral("Ease out"), {0, 0, 0.58, 1}},        {QStringLiteral("Ease in-out"), {0.42, 0, 0.58, 1}},
        {QStringLiteral("Snappy"), {0.2, 0.9, 0.1, 1}},       {QStringLiteral("Overshoot"), {0.34, 1.56, 0.64, 1}},
    };
    return presets;
}

// Plot y grows downwards, so the curve's y is flipped. The visible range of 2 fills the 144 units:
// y 1.5 lands at 12, y 1 at 12 + 0.25 * 144 = 48, y 0 at 120 and y −0.5 at 156.
QPointF curveToPlot(double x, double y) {
    return {kCurveMargin + x * kCurvePlot, kCurveMargin + (1.5 - y) / 2 * kCurvePlot};
}

QPointF clampCurveHandle(double x, double y) {
    // NaN passes through std::clamp unchanged because its comparisons are false, so non-finite
    // input becomes 0 first. An infinite x therefore ends at 0 and not at the nearer limit.
    const double cx = std::clamp(std::isfinite(x) ? x : 0.0, 0.0, 1.0);
    const double cy = std::clamp(std::isfinite(y) ? y : 0.0, -0.5, 1.5);
    // Rounding comes last and can't leave the range, as the limits are whole hundredths
    // themselves.
    return {base::roundToHundredths(cx), base::roundToHundredths(cy)};
}

QPointF plotToCurve(QPointF pointer, double drawnWidth) {
    // Undoes the scaling of the drawn widget. On a plot drawn 336 wide the factor is 0.5, so a
    // pointer at x 168 becomes 84 in the box and (84 − 12) / 144 = 0.5 on the curve. The width's
    // factor serves for y too, so the plot has to be drawn with equal scales. A width of zero or
    // less would divide badly and is read as unscaled.
    const double factor = drawnWidth > 0 ? kCurveBox / drawnWidth : 1;
    const double vx = pointer.x() * factor;
    const double vy = pointer.y() * factor;
    const double x = (vx - kCurveMargin) / kCurvePlot;
    const double y = 1.5 - (vy - kCurveMargin) / kCurvePlot * 2;
    return clampCurveHandle(x, y);
}

CurvePoints withHandle(const CurvePoints& points, int handle, QPointF at) {
    CurvePoints out = points;
    // Handle 2 owns elements 2 and 3; any other number is treated as handle 1 with elements 0 and
    // 1.
    const size_t i = handle == 2 ? 2 : 0;
    out[i] = at.x();
    out[i + 1] = at.y();
    return out;
}

std::optional<CurvePoints> curveKeyStep(const CurvePoints& points, int handle, int key, bool shift) {
    // A step is one hundredth, the grid that clampCurveHandle rounds to, or ten of them with
    // Shift. At a limit an arrow key still returns points: x 1 with Right goes to 1.01 and is
    // clamped back to 1. An empty result therefore means a key that isn't an arrow, not a handle
    // that couldn't move.
    const double step = shift ? 0.1 : 0.01;
    const size_t i = handle == 2 ? 2 : 0;
    double x = points[i], y = points[i + 1];
    switch (key) {
    case Qt::Key_Left: x -= step; break;
    case Qt::Key_Right: x += step; break;
    case Qt::Key_Up: y += step; break;
    case Qt::Key_Down: y -= step; break;
    default: return std::nullopt;
    }
    return withHandle(points, handle, clampCurveHandle(x, y));
}

QString cubicBezierText(const CurvePoints& p) {
    return QStringLiteral("cubic-bezier(%1, %2, %3, %4)").arg(num(p[0]), num(p[1]), num(p[2]), num(p[3]));
}

QString handleValueText(const CurvePoints& p, int handle) {
    const size_t i = handle == 2 ? 2 : 0;
    return num(p[i]) + QStringLiteral(", ") + num(p[i + 1]);
}

// ---------------------------------------------------------------- spring editor

double springPlotY(double value) { return base::roundTo(8 + (1.75 - value) / 2 * 68, 1); }

std::vector<QPointF> springPlotPoints(const Easing& spring) {
    // The easing function is made once and then sampled. With 65 samples, i / 64 runs from exactly
    // 0 to exactly 1, so the divisor must stay one below kSpringSamples. The x values run from 8
    // to 160; sample 32 has t 0.5 and x 84. An eased value of 1 is drawn at y 33.5 and 0 at 67.5,
    // which leaves room above for overshoot.
    const model::EasingFn fn = model::easingFunction(spring);
    std::vector<QPointF> out;
    out.reserve(kSpringSamples);
    for (int i = 0; i < kSpringSamples; ++i) {
        const double t = i / 64.0;
        out.emplace_back(base::roundTo(8 + t * 152, 1), springPlotY(fn(t)));
    }
    return out;
}

QString fittedSpringLabel(double bounce) {
    // The stiffness is derived from the bounce through the damping. Advanced values play no part,
    // so the label shows what a reset would give and not what is set now.
    const double stiffness = model::springStiffnessFromDamping(model::springDampingFromBounce(bounce));
    return QStringLiteral("Reset to fitted spring (") + fixed(stiffness, 1) + QStringLiteral(")");
}

Easing springWithBounce(double bounce) { return Easing::spring(std::clamp(bounce, 0.0, 1.0)); }

Easing springWithAdvanced(const Easing& spring, double damping, double stiffness) {
    // Starts from a clean spring with the same bounce and copies extra over by hand, since
    // Easing::spring knows only the bounce. Damping is held to 0.05–1 and stiffness to 4–80, so a
    // damping of 0 is stored as 0.05.
    Easing out = Easing::spring(spring.bounce);
    out.extra = spring.extra;
    out.advanced = Easing::SpringAdvanced{std::clamp(damping, 0.05, 1.0), std::clamp(stiffness, 4.0, 80.0)};
    return out;
}

// ---------------------------------------------------------------- times and repeat

QString timeSpanText(double startMs, double endMs) {
    // The second argument is the end time and not a length: a block at 400 ms lasting 600 ms has
    // to be passed as 400 and 1000.
    return fixed(startMs / 1000, 2) + QStringLiteral("–") + fixed(endMs / 1000, 2) + QStringLiteral("s");
}

QString partTimeText(double startMs, double endMs) {
    return fixed(startMs / 1000, 2) + QStringLiteral("s – ") + fixed(endMs / 1000, 2) + QStringLiteral("s");
}

// Rounding matters because a decimal such as 1.001 has no exact binary form and its product can
// fall just beside the whole millisecond.
double secondsToMs(double seconds) { return base::roundHalfUp(seconds * 1000); }

bool yoyoUsable(const std::optional<model::AnimationRepeat>& repeat) {
    // Fractions of a repeat don't count: 1.9 is floored to 1 and gives no way back, while 2.5 is
    // enough. No repeat at all means a single run.
    return repeat && (repeat->forever || std::floor(repeat->count) >= 2);
}

QString yoyoTooltip(bool usable) {
    return usable ? QStringLiteral("Play back and forth on each repeat")
                  : QStringLiteral("Set Repeat to 2 or more to use Yoyo");
}

model::AnimationRepeat repeatWithCount(const std::optional<model::AnimationRepeat>& repeat, double count) {
    model::AnimationRepeat out;
    // std::round takes halves away from zero, so 2.5 becomes 3, and the clamp then keeps 1 to 99.
    // The forever flag isn't copied from the old repeat; it stays at the record's default.
    out.count = std::clamp(std::round(count), 1.0, 99.0);
    out.yoyo = repeat ? repeat->yoyo : false;
    return out;
}

model::AnimationRepeat repeatWithMode(const std::optional<model::AnimationRepeat>& repeat, bool forever) {
    model::AnimationRepeat out;
    out.yoyo = repeat ? repeat->yoyo : false;
    out.forever = forever;
    // The count is kept while the repeat is set to forever, so 5 repeats switched to forever and
    // back are 5 again. A count that isn't finite becomes 1, checked before the clamp because NaN
    // would pass through it.
    const double stored = repeat ? std::floor(repeat->count) : 1;
    out.count = std::isfinite(stored) ? std::clamp(stored, 1.0, 99.0) : 1;
    return out;
}

model::AnimationRepeat repeatWithYoyoFlipped(const std::optional<model::AnimationRepeat>& repeat) {
    // Count and forever are kept. Without a repeat the flip is applied to a default record, so the
    // result always holds one. Whether yoyo has an effect is left to yoyoUsable.
    model::AnimationRepeat out = repeat.value_or(model::AnimationRepeat{});
    out.yoyo = !out.yoyo;
    return out;
}

// ---------------------------------------------------------------- text split

const std::vector<SplitChoice>& splitUnitChoices() {
    static const std::vector<SplitChoice> c{{"whole", "Whole layer"},
                                            {"char", "Letter by letter"},
                                            {"word", "Word by word"},
                                            {"line", "Line by line"}};
    return c;
}

const std::vector<SplitChoice>& splitUnitShortChoices() {
    static const std::vector<SplitChoice> c{{"whole", "Whole"}, {"char", "Letter"}, {"word", "Word"}, {"line", "Line"}};
    return c;
}

const std::vector<SplitChoice>& splitOrderChoices() {
    static const std::vector<SplitChoice> c{{"forward", "First to last"},
                                            {"reverse", "Last to first"},
                                            {"center", "From the middle"},
                                            {"random", "Random"}};
    return c;
}

const std::vector<SplitChoice>& cursorStyleChoices() {
    static const std::vector<SplitChoice> c{
        {"off", "Off"}, {"bar", "Bar"}, {"underscore", "Underscore"}, {"block", "Block"}};
    return c;
}

QString directionWord(const QString& direction) {
    static const std::vector<SplitChoice> words{
        {"up", "Up"}, {"down", "Down"}, {"left", "Left"}, {"right", "Right"}, {"center", "Center"}};
    for (const auto& w : words)
        if (w.value == direction) return w.label;
    // A word outside the list is shown with its first letter in upper case, so "in" reads "In".
    if (direction.isEmpty()) return direction;
    return direction.left(1).toUpper() + direction.mid(1);
}

std::optional<model::TextSplit> splitForUnit(const std::optional<model::TextSplit>& current, const QString& unit) {
    if (unit == u"whole" || unit.isEmpty()) return std::nullopt;
    model::TextSplit out;
    out.by = unit;
    // An existing gap wins over the new unit's default: a word split with 80 ms stays at 80 ms
    // when it changes to letters. The default is used just for a layer that had no split.
    out.staggerMs = current ? current->staggerMs : model::defaultStaggerMs(unit);
    out.order = current ? current->order : QStringLiteral("forward");
    // Because other units don't hold the cursor, going from letters to words and back to letters
    // loses it.
    if (unit == u"char" && current) out.cursor = current->cursor;
    return out;
}

// ---------------------------------------------------------------- values

QString valueKindWord(model::ValueKind kind) {
    switch (kind) {
    case model::ValueKind::Base: return QStringLiteral("Design value");
    case model::ValueKind::Current: return QStringLiteral("Where it was");
    case model::ValueKind::Absolute: return QStringLiteral("Exact value");
    case model::ValueKind::Offset: return QStringLiteral("Change by");
    }
    return {};
}

QString valueKindName(model::ValueKind kind) {
    switch (kind) {
    case model::ValueKind::Base: return QStringLiteral("base");
    case model::ValueKind::Current: return QStringLiteral("current");
    case model::ValueKind::Absolute: return QStringLiteral("absolute");
    case model::ValueKind::Offset: return QStringLiteral("offset");
    }
    return {};
}

model::AnimationValue startingValue(const model::Layer& layer, const QString& propertyId, model::ValueKind kind) {
    switch (kind) {
    case model::ValueKind::Base: return model::AnimationValue::base();
    case model::ValueKind::Current: return model::AnimationValue::current();
    case model::ValueKind::Absolute:
        // Copies the layer's base value of the property into the block, so an exact value starts
        // from what the design has and not from zero.
        return model::AnimationValue::absolute(model::propertyValueToJson(model::propertyBaseValue(layer, propertyId)));
    case model::ValueKind::Offset: break;
    }
    // A stretch offset multiplies the design value, so its neutral pair is [1, 1].
    if (propertyId == u"stretch") return model::AnimationValue::offset(Json::array({1, 1}));
    // These properties are made of two numbers, so their offset starts as a pair.
    if (propertyId == u"position" || propertyId == u"skew" || propertyId == u"resize")
        return model::AnimationValue::offset(Json::array({0, 0}));
    if (propertyId == u"scale" || propertyId == u"opacity") return model::AnimationValue::offset(1);
    return model::AnimationValue::offset(0);
}

std::vector<size_t> gradientStopKeys(const model::GradientValue& value) {
    // Each stop marked with its own index as its colour comes back from the
    // listing in the listing's order.
    model::GradientValue marked = value;
    // The index is written as six decimal digits behind "#", so stop 2 becomes "#000002" and
    // mid(1) reads it back as 2 after the listing. Stops stored at offsets 0.8 and 0.2 are listed
    // the other way round and give {1, 0}. This relies on the listing passing the colour text on
    // unchanged.
    for (size_t i = 0; i < marked.c.size(); ++i) marked.c[i] = QStringLiteral("#%1").arg(i, 6, 10, QLatin1Char('0'));
    std::vector<size_t> out;
    for (const model::GradientValueStop& stop : model::gradientValueStops(marked)) out.push_back(stop.color.mid(1).toUInt());
    return out;
}

std::array<double, 2> valuePair(const Json& value) {
    // Missing or non-numeric parts read as 0: [5] gives {5, 0}, ["a", 3] gives {0, 3}, and a null
    // or a text gives {0, 0}.
    if (value.is_number()) return {value.get<double>(), 0};
    if (value.is_array()) {
        std::array<double, 2> out{0, 0};
        for (size_t i = 0; i < 2 && i < value.size(); ++i)
            if (value[i].is_number()) out[i] = value[i].get<double>();
        return out;
    }
    return {0, 0};
}

std::array<double, 2> keepProportions(const std::array<double, 2>& before, int changed, double value) {
    // The ratio is width over height. From {200, 100}, a width of 300 gives {300, 150} and a
    // height of 50 gives {100, 50}. If either side is zero or negative there is no usable ratio,
    // and 1 makes both sides equal. Just the derived side is rounded; the typed one is returned as
    // given.
    const double ratio = before[0] > 0 && before[1] > 0 ? before[0] / before[1] : 1;
    if (changed == 0) return {value, base::roundToHundredths(value / ratio)};
    return {base::roundToHundredths(value * ratio), value};
}

namespace {

// Describes the object that a composite property accepts. The keys drive the check, while noun and
// layout are the start and the end of the error sentence, so a changed key needs a changed layout
// text too.
struct JsonShape {
    const char* noun;
    std::vector<std::pair<const char*, bool>> keys;  // key, is text
    const char* layout;
};

// The shapes are static, so the returned pointer stays valid. Null means that the property has no
// fixed shape.
const JsonShape* shapeOf(const QString& propertyId) {
    static const JsonShape shadow{"A shadow",
                                  {{"color", true}, {"blur", false}, {"offsetX", false}, {"offsetY", false},
                                   {"opacity", false}},
                                  "\"color\" (text) and the numbers \"blur\", \"offsetX\", \"offsetY\" and \"opacity\""};
    static const JsonShape stroke{"A stroke", {{"color", true}, {"width", false}},
                                  "\"color\" (text) and the number \"width\""};
    if (propertyId == u"shadow") return &shadow;
    if (propertyId == u"stroke") return &stroke;
    return nullptr;
}

}  // namespace

std::variant<Json, JsonValueError> parseCompositeValue(const QString& propertyId, const QString& text) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value
    // that can be tested.
    Json parsed = Json::parse(text.toStdString(), nullptr, false);
    if (parsed.is_discarded()) return JsonValueError{QStringLiteral("This isn't valid JSON, so the value was kept.")};
    const JsonShape* shape = shapeOf(propertyId);
    // Without a known shape, whatever parses is accepted.
    if (!shape) return parsed;
    const QString wrong = QString::fromUtf8(shape->noun) + QStringLiteral(" needs exactly ") +
                          QString::fromUtf8(shape->layout) + QStringLiteral(", so the value was kept.");
    // The equal size together with the lookup of each key below means exactly these keys. A stroke
    // with "color", "width" and one more key has size 3 instead of 2 and is refused here.
    if (!parsed.is_object() || parsed.size() != shape->keys.size()) return JsonValueError{wrong};
    for (const auto& [key, isText] : shape->keys) {
        const auto it = parsed.find(key);
        if (it == parsed.end()) return JsonValueError{wrong};
        // The type is tested before get<double>, which would throw on a text. Whole numbers and
        // fractions both pass.
        if (isText ? !it->is_string() : !(it->is_number() && std::isfinite(it->get<double>())))
            return JsonValueError{wrong};
    }
    return parsed;
}

QString compositeValueText(const Json& value) { return QString::fromStdString(value.dump(2)); }

// ---------------------------------------------------------------- count format

QString countPreview(const Json& format) {
    // The sample has five digits before the point and three after it, so both a thousands
    // separator and up to three decimals show.
    return QStringLiteral("Looks like ") + model::formatCount(12345.678, model::countFormatFromJson(format));
}

Json countFormatWith(const std::optional<Json>& stored, const char* key, const Json& value) {
    // Other stored keys are kept as they are, and keys that were never set stay absent and so go
    // on following the defaults. A stored value that isn't an object is replaced by a new one.
    Json out = stored && stored->is_object() ? *stored : Json::object();
    out[key] = value;
    return out;
}

}  // namespace tovasco::ui::animation
