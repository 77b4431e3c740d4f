#include "document/json_io.h"

#include "base/numbers.h"

#include <cmath>
#include <limits>
#include <initializer_list>
#include <string_view>

namespace tovasco::model {

// ---------------------------------------------------------------- text

namespace {

void writeString(std::string& out, const std::string& s) {
    out.push_back('"');
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
}

void writeValue(std::string& out, const Json& v, int indent, int depth) {
    auto newline = [&](int d) {
        if (indent < 0) return;
        out.push_back('\n');
        out.append(static_cast<size_t>(indent * d), ' ');
    };
    switch (v.type()) {
        case Json::value_t::null: out += "null"; break;
        case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
        case Json::value_t::number_integer: out += std::to_string(v.get<std::int64_t>()); break;
        case Json::value_t::number_unsigned: out += std::to_string(v.get<std::uint64_t>()); break;
        case Json::value_t::number_float: {
            const double d = v.get<double>();
            out += std::isfinite(d) ? base::formatNumber(d) : "null";
            break;
        }
        case Json::value_t::string: writeString(out, v.get_ref<const std::string&>()); break;
        case Json::value_t::array: {
            if (v.empty()) {
                out += "[]";
                break;
            }
            out.push_back('[');
            bool first = true;
            for (const auto& item : v) {
                if (!first) out.push_back(',');
                first = false;
                newline(depth + 1);
                writeValue(out, item, indent, depth + 1);
            }
            newline(depth);
            out.push_back(']');
            break;
        }
        case Json::value_t::object: {
            if (v.empty()) {
                out += "{}";
                break;
            }
            out.push_back('{');
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out.push_back(',');
                first = false;
                newline(depth + 1);
                writeString(out, it.key());
                out += indent < 0 ? ":" : ": ";
                writeValue(out, it.value(), indent, depth + 1);
            }
            newline(depth);
            out.push_back('}');
            break;
        }
        default: out += "null"; break;
    }
}

}  // namespace

std::string jsonText(const Json& value, int indent) {
    std::string out;
    writeValue(out, value, indent, 0);
    return out;
}

QString jsonTextQ(const Json& value, int indent) { return QString::fromStdString(jsonText(value, indent)); }

Json parseJson(const std::string& text) { return Json::parse(text); }

QString qstr(const Json& value, const QString& fallback) {
    if (!value.is_string()) return fallback;
    return QString::fromStdString(value.get_ref<const std::string&>());
}

Json jstr(const QString& text) { return Json(text.toStdString()); }

// ---------------------------------------------------------------- reading helpers

namespace {

using Keys = std::initializer_list<std::string_view>;

const Json& field(const Json& j, const char* key) {
    static const Json null;
    if (!j.is_object()) return null;
    auto it = j.find(key);
    return it == j.end() ? null : *it;
}

bool has(const Json& j, const char* key) { return j.is_object() && j.contains(key); }

double num(const Json& j, const char* key, double fallback) {
    const Json& v = field(j, key);
    return v.is_number() ? v.get<double>() : fallback;
}

std::optional<double> optNum(const Json& j, const char* key) {
    const Json& v = field(j, key);
    if (v.is_number()) return v.get<double>();
    return std::nullopt;
}

QString str(const Json& j, const char* key, const QString& fallback = {}) { return qstr(field(j, key), fallback); }

std::optional<QString> optStr(const Json& j, const char* key) {
    const Json& v = field(j, key);
    if (v.is_string()) return qstr(v);
    return std::nullopt;
}

bool boolean(const Json& j, const char* key, bool fallback) {
    const Json& v = field(j, key);
    return v.is_boolean() ? v.get<bool>() : fallback;
}

std::optional<bool> optBool(const Json& j, const char* key) {
    const Json& v = field(j, key);
    if (v.is_boolean()) return v.get<bool>();
    return std::nullopt;
}

Json extraOf(const Json& j, Keys known) {
    Json extra = Json::object();
    if (!j.is_object()) return extra;
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool isKnown = false;
        for (auto k : known)
            if (it.key() == k) {
                isKnown = true;
                break;
            }
        if (!isKnown) extra[it.key()] = it.value();
    }
    return extra;
}

void putExtra(Json& out, const Json& extra) {
    if (!extra.is_object()) return;
    for (auto it = extra.begin(); it != extra.end(); ++it)
        if (!out.contains(it.key())) out[it.key()] = it.value();
}

template <typename T, typename F>
std::vector<T> listOf(const Json& j, const char* key, F&& read) {
    std::vector<T> out;
    const Json& v = field(j, key);
    if (v.is_array())
        for (const auto& item : v) out.push_back(read(item));
    return out;
}

template <typename T>
Json listJson(const std::vector<T>& items) {
    Json a = Json::array();
    for (const auto& item : items) a.push_back(toJson(item));
    return a;
}

}  // namespace

// ---------------------------------------------------------------- enums

const char* fillTypeName(FillType type) {
    switch (type) {
        case FillType::Solid: return "solid";
        case FillType::LinearGradient: return "linear-gradient";
        case FillType::RadialGradient: return "radial-gradient";
        case FillType::Image: return "image";
        case FillType::Video: return "video";
    }
    return "solid";
}

std::optional<FillType> fillTypeFromName(const QString& name) {
    for (FillType t : {FillType::Solid, FillType::LinearGradient, FillType::RadialGradient, FillType::Image,
                       FillType::Video})
        if (name == QLatin1String(fillTypeName(t))) return t;
    return std::nullopt;
}

const char* layerTypeName(LayerType type) {
    switch (type) {
        case LayerType::Rect: return "rect";
        case LayerType::Ellipse: return "ellipse";
        case LayerType::Text: return "text";
        case LayerType::Polygon: return "polygon";
        case LayerType::Star: return "star";
        case LayerType::Path: return "path";
        case LayerType::Line: return "line";
        case LayerType::Icon: return "icon";
        case LayerType::Image: return "image";
        case LayerType::Video: return "video";
        case LayerType::Group: return "group";
    }
    return "rect";
}

std::optional<LayerType> layerTypeFromName(const QString& name) {
    for (int i = 0; i <= static_cast<int>(LayerType::Group); ++i) {
        auto t = static_cast<LayerType>(i);
        if (name == QLatin1String(layerTypeName(t))) return t;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- small records

Json toJson(const Point& v) { return Json{{"x", v.x}, {"y", v.y}}; }
Point pointFromJson(const Json& j, Point fallback) { return Point{num(j, "x", fallback.x), num(j, "y", fallback.y)}; }

Json toJson(const GradientStop& v) {
    Json j{{"color", jstr(v.color)}, {"offset", v.offset}};
    putExtra(j, v.extra);
    return j;
}
GradientStop gradientStopFromJson(const Json& j) {
    return GradientStop{str(j, "color", "#000000"), num(j, "offset", 0), extraOf(j, {"color", "offset"})};
}

Json toJson(const CropRect& v) {
    Json j{{"x", v.x}, {"y", v.y}, {"width", v.width}, {"height", v.height}};
    putExtra(j, v.extra);
    return j;
}
CropRect cropFromJson(const Json& j) {
    return CropRect{num(j, "x", 0), num(j, "y", 0), num(j, "width", 1), num(j, "height", 1),
                    extraOf(j, {"x", "y", "width", "height"})};
}

Json toJson(const ImageAdjustments& v) {
    Json j{{"brightness", v.brightness}, {"contrast", v.contrast}, {"saturation", v.saturation}, {"blur", v.blur}};
    putExtra(j, v.extra);
    return j;
}
ImageAdjustments adjustmentsFromJson(const Json& j) {
    return ImageAdjustments{num(j, "brightness", 0), num(j, "contrast", 0), num(j, "saturation", 0),
                            num(j, "blur", 0), extraOf(j, {"brightness", "contrast", "saturation", "blur"})};
}

Json toJson(const Fill& v) {
    Json j{{"type", fillTypeName(v.type)}};
    switch (v.type) {
        case FillType::Solid: j["color"] = jstr(v.color); break;
        case FillType::LinearGradient:
            j["angle"] = v.angle;
            j["stops"] = listJson(v.stops);
            break;
        case FillType::RadialGradient:
            j["center"] = toJson(v.center);
            j["radius"] = v.radius;
            j["stops"] = listJson(v.stops);
            break;
        case FillType::Image:
        case FillType::Video:
            j["assetId"] = jstr(v.assetId);
            j["fit"] = jstr(v.fit);
            if (v.crop) j["crop"] = toJson(*v.crop);
            if (v.type == FillType::Video) {
                j["trimStartMs"] = v.trimStartMs;
                if (v.trimEndMs) j["trimEndMs"] = *v.trimEndMs;
                j["volume"] = v.volume;
                j["muted"] = v.muted;
                j["loop"] = v.loop;
            }
            if (v.adjustments) j["adjustments"] = toJson(*v.adjustments);
            break;
    }
    putExtra(j, v.extra);
    return j;
}

Fill fillFromJson(const Json& j) {
    Fill f;
    f.type = fillTypeFromName(str(j, "type", "solid")).value_or(FillType::Solid);
    switch (f.type) {
        case FillType::Solid:
            f.color = str(j, "color", "#000000");
            f.extra = extraOf(j, {"type", "color"});
            break;
        case FillType::LinearGradient:
            f.angle = num(j, "angle", 0);
            f.stops = listOf<GradientStop>(j, "stops", gradientStopFromJson);
            f.extra = extraOf(j, {"type", "angle", "stops"});
            break;
        case FillType::RadialGradient:
            f.center = pointFromJson(field(j, "center"), Point{0.5, 0.5});
            f.radius = num(j, "radius", 0.5);
            f.stops = listOf<GradientStop>(j, "stops", gradientStopFromJson);
            f.extra = extraOf(j, {"type", "center", "radius", "stops"});
            break;
        case FillType::Image:
        case FillType::Video:
            f.assetId = str(j, "assetId");
            f.fit = str(j, "fit", "cover");
            if (field(j, "crop").is_object()) f.crop = cropFromJson(field(j, "crop"));
            if (field(j, "adjustments").is_object()) f.adjustments = adjustmentsFromJson(field(j, "adjustments"));
            if (f.type == FillType::Video) {
                f.trimStartMs = num(j, "trimStartMs", 0);
                f.trimEndMs = optNum(j, "trimEndMs");
                f.volume = num(j, "volume", 1);
                f.muted = boolean(j, "muted", false);
                f.loop = boolean(j, "loop", false);
                f.extra = extraOf(j, {"type", "assetId", "fit", "crop", "adjustments", "trimStartMs", "trimEndMs",
                                      "volume", "muted", "loop"});
            } else {
                f.extra = extraOf(j, {"type", "assetId", "fit", "crop", "adjustments"});
            }
            break;
    }
    return f;
}

Json toJson(const Stroke& v) {
    Json j{{"enabled", v.enabled}, {"color", jstr(v.color)}, {"width", v.width}};
    putExtra(j, v.extra);
    return j;
}
Stroke strokeFromJson(const Json& j) {
    return Stroke{boolean(j, "enabled", false), str(j, "color", "#1c1917"), num(j, "width", 4),
                  extraOf(j, {"enabled", "color", "width"})};
}

Json toJson(const Shadow& v) {
    Json j{{"enabled", v.enabled},
           {"color", jstr(v.color)},
           {"blur", v.blur},
           {"offsetX", v.offsetX},
           {"offsetY", v.offsetY}};
    putExtra(j, v.extra);
    return j;
}
Shadow shadowFromJson(const Json& j) {
    return Shadow{boolean(j, "enabled", false), str(j, "color", "#00000040"), num(j, "blur", 24),
                  num(j, "offsetX", 0),           num(j, "offsetY", 12),
                  extraOf(j, {"enabled", "color", "blur", "offsetX", "offsetY"})};
}

Json toJson(const GlassTint& v) {
    Json j{{"color", jstr(v.color)}, {"amount", v.amount}};
    putExtra(j, v.extra);
    return j;
}
GlassTint glassTintFromJson(const Json& j) {
    return GlassTint{str(j, "color", "#ffffff"), num(j, "amount", 0), extraOf(j, {"color", "amount"})};
}

// ---------------------------------------------------------------- animation records

Json toJson(const Easing& v) {
    Json j;
    switch (v.type) {
        case Easing::Type::Preset:
            j = Json{{"type", "preset"}, {"name", jstr(v.name)}};
            break;
        case Easing::Type::Spring:
            j = Json{{"type", "spring"}, {"bounce", v.bounce}};
            if (v.advanced) j["advanced"] = Json{{"damping", v.advanced->damping}, {"stiffness", v.advanced->stiffness}};
            break;
        case Easing::Type::CubicBezier:
            j = Json{{"type", "cubic-bezier"},
                     {"points", Json::array({v.points[0], v.points[1], v.points[2], v.points[3]})}};
            break;
    }
    putExtra(j, v.extra);
    return j;
}

Easing easingFromJson(const Json& j) {
    Easing e;
    const QString type = str(j, "type", "preset");
    if (type == QLatin1String("spring")) {
        e.type = Easing::Type::Spring;
        // Missing values take the spring's own fallbacks.
        e.bounce = num(j, "bounce", 0.6);
        const Json& adv = field(j, "advanced");
        if (adv.is_object()) e.advanced = Easing::SpringAdvanced{num(adv, "damping", 1), num(adv, "stiffness", 6)};
        e.extra = extraOf(j, {"type", "bounce", "advanced"});
    } else if (type == QLatin1String("cubic-bezier")) {
        e.type = Easing::Type::CubicBezier;
        const Json& pts = field(j, "points");
        if (pts.is_array() && pts.size() == 4) {
            for (size_t i = 0; i < 4; ++i) e.points[i] = pts[i].is_number() ? pts[i].get<double>() : 0;
        }
        e.extra = extraOf(j, {"type", "points"});
    } else {
        e.type = Easing::Type::Preset;
        e.name = str(j, "name", "cubic-out");
        e.extra = extraOf(j, {"type", "name"});
    }
    return e;
}

namespace {
const char* valueKindName(ValueKind k) {
    switch (k) {
        case ValueKind::Base: return "base";
        case ValueKind::Current: return "current";
        case ValueKind::Offset: return "offset";
        case ValueKind::Absolute: return "absolute";
    }
    return "base";
}
}  // namespace

Json toJson(const AnimationValue& v) {
    Json j{{"kind", valueKindName(v.kind)}};
    if ((v.kind == ValueKind::Offset || v.kind == ValueKind::Absolute) && !v.value.is_null()) j["value"] = v.value;
    return j;
}

AnimationValue animationValueFromJson(const Json& j) {
    AnimationValue v;
    const QString kind = str(j, "kind", "base");
    if (kind == QLatin1String("current")) v.kind = ValueKind::Current;
    else if (kind == QLatin1String("offset")) v.kind = ValueKind::Offset;
    else if (kind == QLatin1String("absolute")) v.kind = ValueKind::Absolute;
    else v.kind = ValueKind::Base;
    if (has(j, "value")) v.value = field(j, "value");
    return v;
}

Json toJson(const AnimationRepeat& v) {
    Json j;
    if (v.forever) j["count"] = "forever";
    else j["count"] = v.count;
    j["yoyo"] = v.yoyo;
    return j;
}

AnimationRepeat repeatFromJson(const Json& j) {
    AnimationRepeat r;
    const Json& c = field(j, "count");
    if (c.is_string() && c.get<std::string>() == "forever") r.forever = true;
    else r.count = c.is_number() ? c.get<double>() : 1;
    r.yoyo = boolean(j, "yoyo", false);
    return r;
}

Json toJson(const AnimationOptions& v) {
    Json j = Json::object();
    if (v.wiggle) j["wiggle"] = Json{{"target", jstr(v.wiggle->target)}, {"speed", v.wiggle->speed}};
    if (v.direction) j["direction"] = jstr(*v.direction);
    if (v.mask) j["mask"] = jstr(*v.mask);
    if (v.format) j["format"] = *v.format;
    putExtra(j, v.extra);
    return j;
}

AnimationOptions optionsFromJson(const Json& j) {
    AnimationOptions o;
    const Json& w = field(j, "wiggle");
    if (w.is_object()) o.wiggle = WiggleOptions{str(w, "target", "rotation"), num(w, "speed", 3)};
    o.direction = optStr(j, "direction");
    o.mask = optStr(j, "mask");
    if (has(j, "format")) o.format = field(j, "format");
    o.extra = extraOf(j, {"wiggle", "direction", "mask", "format"});
    return o;
}

Json toJson(const TypingCursor& v) { return Json{{"style", jstr(v.style)}, {"blink", v.blink}}; }
TypingCursor cursorFromJson(const Json& j) { return TypingCursor{str(j, "style", "bar"), boolean(j, "blink", true)}; }

Json toJson(const TextSplit& v) {
    Json j{{"by", jstr(v.by)}, {"staggerMs", v.staggerMs}, {"order", jstr(v.order)}};
    if (v.mask) j["mask"] = *v.mask;
    if (v.cursor) j["cursor"] = toJson(*v.cursor);
    putExtra(j, v.extra);
    return j;
}

TextSplit textSplitFromJson(const Json& j) {
    TextSplit s;
    s.by = str(j, "by", "char");
    s.staggerMs = num(j, "staggerMs", 40);
    s.order = str(j, "order", "forward");
    s.mask = optBool(j, "mask");
    if (field(j, "cursor").is_object()) s.cursor = cursorFromJson(field(j, "cursor"));
    s.extra = extraOf(j, {"by", "staggerMs", "order", "mask", "cursor"});
    return s;
}

Json toJson(const PresetSettings& v) {
    Json j = Json::object();
    if (v.intensity) j["intensity"] = *v.intensity;
    if (v.direction) j["direction"] = jstr(*v.direction);
    if (v.distance) j["distance"] = *v.distance;
    if (v.mask) j["mask"] = *v.mask;
    if (v.by) j["by"] = jstr(*v.by);
    if (v.staggerMs) j["staggerMs"] = *v.staggerMs;
    if (v.order) j["order"] = jstr(*v.order);
    if (v.cursor) j["cursor"] = toJson(*v.cursor);
    putExtra(j, v.extra);
    return j;
}

PresetSettings presetSettingsFromJson(const Json& j) {
    PresetSettings s;
    s.intensity = optNum(j, "intensity");
    s.direction = optStr(j, "direction");
    s.distance = optNum(j, "distance");
    s.mask = optBool(j, "mask");
    s.by = optStr(j, "by");
    s.staggerMs = optNum(j, "staggerMs");
    s.order = optStr(j, "order");
    if (field(j, "cursor").is_object()) s.cursor = cursorFromJson(field(j, "cursor"));
    s.extra = extraOf(j, {"intensity", "direction", "distance", "mask", "by", "staggerMs", "order", "cursor"});
    return s;
}

Json toJson(const AnimationBlock& v) {
    Json j{{"id", jstr(v.id)},
           {"property", jstr(v.property)},
           {"from", toJson(v.from)},
           {"to", toJson(v.to)},
           {"startMs", v.startMs},
           {"durationMs", v.durationMs},
           {"easing", toJson(v.easing)}};
    if (v.repeat) j["repeat"] = toJson(*v.repeat);
    if (v.options) j["options"] = toJson(*v.options);
    if (v.textSplit) j["textSplit"] = toJson(*v.textSplit);
    if (v.presetGroupId) j["presetGroupId"] = jstr(*v.presetGroupId);
    if (v.presetId) j["presetId"] = jstr(*v.presetId);
    if (v.presetSettings) j["presetSettings"] = toJson(*v.presetSettings);
    putExtra(j, v.extra);
    return j;
}

AnimationBlock animationBlockFromJson(const Json& j) {
    AnimationBlock b;
    b.id = str(j, "id");
    b.property = str(j, "property");
    b.from = animationValueFromJson(field(j, "from"));
    b.to = animationValueFromJson(field(j, "to"));
    b.startMs = num(j, "startMs", 0);
    b.durationMs = num(j, "durationMs", 0);
    if (field(j, "easing").is_object()) b.easing = easingFromJson(field(j, "easing"));
    if (field(j, "repeat").is_object()) b.repeat = repeatFromJson(field(j, "repeat"));
    if (field(j, "options").is_object()) b.options = optionsFromJson(field(j, "options"));
    if (field(j, "textSplit").is_object()) b.textSplit = textSplitFromJson(field(j, "textSplit"));
    b.presetGroupId = optStr(j, "presetGroupId");
    b.presetId = optStr(j, "presetId");
    if (field(j, "presetSettings").is_object()) b.presetSettings = presetSettingsFromJson(field(j, "presetSettings"));
    b.extra = extraOf(j, {"id", "property", "from", "to", "startMs", "durationMs", "easing", "repeat", "options",
                          "textSplit", "presetGroupId", "presetId", "presetSettings"});
    return b;
}

Json toJson(const PathPoint& v) {
    return Json{{"x", v.x}, {"y", v.y}, {"inX", v.inX}, {"inY", v.inY}, {"outX", v.outX}, {"outY", v.outY}};
}
PathPoint pathPointFromJson(const Json& j) {
    return PathPoint{num(j, "x", 0),  num(j, "y", 0),    num(j, "inX", 0),
                     num(j, "inY", 0), num(j, "outX", 0), num(j, "outY", 0)};
}

Json toJson(const MotionPath& v) {
    Json j{{"points", listJson(v.points)}, {"autoOrient", v.autoOrient}};
    putExtra(j, v.extra);
    return j;
}
MotionPath motionPathFromJson(const Json& j) {
    return MotionPath{listOf<PathPoint>(j, "points", pathPointFromJson), boolean(j, "autoOrient", false),
                      extraOf(j, {"points", "autoOrient"})};
}

Json toJson(const Repeater& v) {
    Json j{{"mode", jstr(v.mode)},
           {"count", v.count},
           {"columns", v.columns},
           {"rows", v.rows},
           {"gapX", v.gapX},
           {"gapY", v.gapY},
           {"radius", v.radius},
           {"rotateCopies", v.rotateCopies},
           {"rotationStep", v.rotationStep},
           {"scaleStep", v.scaleStep},
           {"opacityStep", v.opacityStep},
           {"staggerMs", v.staggerMs},
           {"staggerFrom", jstr(v.staggerFrom)}};
    putExtra(j, v.extra);
    return j;
}

Repeater repeaterFromJson(const Json& j) {
    Repeater r;
    r.mode = str(j, "mode", r.mode);
    r.count = num(j, "count", r.count);
    r.columns = num(j, "columns", r.columns);
    r.rows = num(j, "rows", r.rows);
    r.gapX = num(j, "gapX", r.gapX);
    r.gapY = num(j, "gapY", r.gapY);
    r.radius = num(j, "radius", r.radius);
    r.rotateCopies = boolean(j, "rotateCopies", r.rotateCopies);
    r.rotationStep = num(j, "rotationStep", r.rotationStep);
    r.scaleStep = num(j, "scaleStep", r.scaleStep);
    r.opacityStep = num(j, "opacityStep", r.opacityStep);
    r.staggerMs = num(j, "staggerMs", r.staggerMs);
    r.staggerFrom = str(j, "staggerFrom", r.staggerFrom);
    r.extra = extraOf(j, {"mode", "count", "columns", "rows", "gapX", "gapY", "radius", "rotateCopies",
                          "rotationStep", "scaleStep", "opacityStep", "staggerMs", "staggerFrom"});
    return r;
}

// ---------------------------------------------------------------- text records

Json toJson(const FontSpec& v) {
    Json j{{"family", jstr(v.family)},         {"weight", v.weight},
           {"size", v.size},                   {"lineHeight", v.lineHeight},
           {"letterSpacing", v.letterSpacing}, {"italic", v.italic}};
    putExtra(j, v.extra);
    return j;
}
FontSpec fontSpecFromJson(const Json& j) {
    return FontSpec{str(j, "family", "Inter"),    num(j, "weight", 400),         num(j, "size", 36),
                    num(j, "lineHeight", 1.4),    num(j, "letterSpacing", 0),    boolean(j, "italic", false),
                    extraOf(j, {"family", "weight", "size", "lineHeight", "letterSpacing", "italic"})};
}

Json toJson(const MarkStyle& v) {
    Json j = Json::object();
    if (v.family) j["family"] = jstr(*v.family);
    if (v.weight) j["weight"] = *v.weight;
    if (v.italic) j["italic"] = *v.italic;
    if (v.size) j["size"] = *v.size;
    if (v.underline) j["underline"] = *v.underline;
    if (v.color) j["color"] = jstr(*v.color);
    putExtra(j, v.extra);
    return j;
}
MarkStyle markStyleFromJson(const Json& j) {
    return MarkStyle{optStr(j, "family"),  optNum(j, "weight"),    optBool(j, "italic"),
                     optNum(j, "size"),    optBool(j, "underline"), optStr(j, "color"),
                     extraOf(j, {"family", "weight", "italic", "size", "underline", "color"})};
}

Json toJson(const TextMark& v) {
    Json j{{"from", v.from}, {"to", v.to}, {"style", toJson(v.style)}};
    putExtra(j, v.extra);
    return j;
}
TextMark textMarkFromJson(const Json& j) {
    return TextMark{num(j, "from", 0), num(j, "to", 0), markStyleFromJson(field(j, "style")),
                    extraOf(j, {"from", "to", "style"})};
}

// ---------------------------------------------------------------- components

Json toJson(const ComponentOverride& v) {
    Json j = Json::object();
    if (v.text) j["text"] = jstr(*v.text);
    if (v.assetId) j["assetId"] = jstr(*v.assetId);
    if (v.color) j["color"] = jstr(*v.color);
    return j;
}

Json toJson(const ComponentLink& v) {
    Json j{{"id", jstr(v.id)}, {"main", v.main}};
    if (v.overrides) {
        Json o = Json::object();
        for (const auto& [key, value] : *v.overrides) o[key.toStdString()] = toJson(value);
        j["overrides"] = o;
    }
    putExtra(j, v.extra);
    return j;
}

ComponentLink componentLinkFromJson(const Json& j) {
    ComponentLink c;
    c.id = str(j, "id");
    c.main = boolean(j, "main", false);
    const Json& o = field(j, "overrides");
    if (o.is_object()) {
        std::vector<std::pair<QString, ComponentOverride>> list;
        for (auto it = o.begin(); it != o.end(); ++it) {
            const Json& v = it.value();
            list.emplace_back(QString::fromStdString(it.key()),
                              ComponentOverride{optStr(v, "text"), optStr(v, "assetId"), optStr(v, "color")});
        }
        c.overrides = std::move(list);
    }
    c.extra = extraOf(j, {"id", "main", "overrides"});
    return c;
}

Json toJson(const ComponentEntry& v) {
    Json j{{"id", jstr(v.id)}, {"name", jstr(v.name)}};
    putExtra(j, v.extra);
    return j;
}
ComponentEntry componentEntryFromJson(const Json& j) {
    return ComponentEntry{str(j, "id"), str(j, "name"), extraOf(j, {"id", "name"})};
}

// ---------------------------------------------------------------- layers

namespace {

bool hasCorners(LayerType t) { return t == LayerType::Rect || t == LayerType::Image || t == LayerType::Video; }

Json cornersJson(const std::array<double, 4>& c) { return Json::array({c[0], c[1], c[2], c[3]}); }

std::optional<std::array<double, 4>> cornersFromJson(const Json& j) {
    if (!j.is_array() || j.size() != 4) return std::nullopt;
    std::array<double, 4> c{};
    for (size_t i = 0; i < 4; ++i) {
        if (!j[i].is_number()) return std::nullopt;
        c[i] = j[i].get<double>();
    }
    return c;
}

}  // namespace

Json toJson(const Layer& v) {
    Json j{{"id", jstr(v.id)},
           {"type", layerTypeName(v.type)},
           {"name", jstr(v.name)},
           {"visible", v.visible},
           {"locked", v.locked},
           {"x", v.x},
           {"y", v.y},
           {"width", v.width},
           {"height", v.height},
           {"rotation", v.rotation},
           {"scale", v.scale},
           {"opacity", v.opacity}};
    if (v.flipX) j["flipX"] = *v.flipX;
    if (v.flipY) j["flipY"] = *v.flipY;
    if (v.pivot) j["pivot"] = toJson(*v.pivot);
    if (v.motionPath) j["motionPath"] = toJson(*v.motionPath);
    if (v.blur) j["blur"] = *v.blur;
    if (v.backdropBlur) j["backdropBlur"] = *v.backdropBlur;
    if (v.glassTint) j["glassTint"] = toJson(*v.glassTint);
    if (v.blendMode) j["blendMode"] = jstr(*v.blendMode);
    if (v.repeater) j["repeater"] = toJson(*v.repeater);
    j["animations"] = listJson(v.animations);
    j["fill"] = toJson(v.fill);
    j["stroke"] = toJson(v.stroke);
    j["shadow"] = toJson(v.shadow);
    if (v.extraFills) j["extraFills"] = listJson(*v.extraFills);
    if (v.extraStrokes) j["extraStrokes"] = listJson(*v.extraStrokes);
    if (v.extraShadows) j["extraShadows"] = listJson(*v.extraShadows);

    switch (v.type) {
        case LayerType::Rect:
            j["cornerRadius"] = v.cornerRadius;
            if (v.corners) j["corners"] = cornersJson(*v.corners);
            break;
        case LayerType::Ellipse: break;
        case LayerType::Text:
            j["text"] = jstr(v.text);
            j["font"] = toJson(v.font);
            j["align"] = jstr(v.align);
            j["autoWidth"] = v.autoWidth;
            if (v.marks) j["marks"] = listJson(*v.marks);
            break;
        case LayerType::Polygon: j["sides"] = v.sides; break;
        case LayerType::Star:
            j["points"] = v.points;
            j["innerRatio"] = v.innerRatio;
            break;
        case LayerType::Path:
            j["shapeId"] = jstr(v.shapeId);
            j["path"] = jstr(v.path);
            break;
        case LayerType::Line:
            j["startHead"] = jstr(v.startHead);
            j["endHead"] = jstr(v.endHead);
            if (v.dashed) j["dashed"] = *v.dashed;
            break;
        case LayerType::Icon:
            j["iconName"] = jstr(v.iconName);
            j["iconStrokeWidth"] = v.iconStrokeWidth;
            if (v.iconStyle) j["iconStyle"] = jstr(*v.iconStyle);
            break;
        case LayerType::Image:
        case LayerType::Video:
            j["assetId"] = jstr(v.assetId);
            j["fit"] = jstr(v.fit);
            j["cornerRadius"] = v.cornerRadius;
            if (v.corners) j["corners"] = cornersJson(*v.corners);
            if (v.crop) j["crop"] = toJson(*v.crop);
            if (v.type == LayerType::Image && v.placeholder) j["placeholder"] = *v.placeholder;
            if (v.adjustments) j["adjustments"] = toJson(*v.adjustments);
            if (v.type == LayerType::Video) {
                j["trimStartMs"] = v.trimStartMs;
                if (v.trimEndMs) j["trimEndMs"] = *v.trimEndMs;
                if (v.loop) j["loop"] = *v.loop;
                j["volume"] = v.volume;
                j["muted"] = v.muted;
            }
            break;
        case LayerType::Group: {
            Json kids = Json::array();
            for (const auto& child : v.children) kids.push_back(toJson(*child));
            j["children"] = kids;
            if (v.collapsed) j["collapsed"] = *v.collapsed;
            if (v.mask) j["mask"] = Json{{"invert", v.mask->invert}};
            if (v.component) j["component"] = toJson(*v.component);
            break;
        }
    }
    putExtra(j, v.extra);
    return j;
}

LayerPtr layerFromJson(const Json& j) {
    Layer l;
    l.id = str(j, "id");
    l.type = layerTypeFromName(str(j, "type", "rect")).value_or(LayerType::Rect);
    l.name = str(j, "name");
    l.visible = boolean(j, "visible", true);
    l.locked = boolean(j, "locked", false);
    l.x = num(j, "x", 0);
    l.y = num(j, "y", 0);
    l.width = num(j, "width", 1);
    l.height = num(j, "height", 1);
    l.rotation = num(j, "rotation", 0);
    l.scale = num(j, "scale", 1);
    l.opacity = num(j, "opacity", 1);
    l.flipX = optBool(j, "flipX");
    l.flipY = optBool(j, "flipY");
    if (field(j, "pivot").is_object()) l.pivot = pointFromJson(field(j, "pivot"), Point{0.5, 0.5});
    if (field(j, "motionPath").is_object()) l.motionPath = motionPathFromJson(field(j, "motionPath"));
    l.blur = optNum(j, "blur");
    l.backdropBlur = optNum(j, "backdropBlur");
    if (field(j, "glassTint").is_object()) l.glassTint = glassTintFromJson(field(j, "glassTint"));
    l.blendMode = optStr(j, "blendMode");
    if (field(j, "repeater").is_object()) l.repeater = repeaterFromJson(field(j, "repeater"));
    l.animations = listOf<AnimationBlock>(j, "animations", animationBlockFromJson);
    if (field(j, "fill").is_object()) l.fill = fillFromJson(field(j, "fill"));
    if (field(j, "stroke").is_object()) l.stroke = strokeFromJson(field(j, "stroke"));
    if (field(j, "shadow").is_object()) l.shadow = shadowFromJson(field(j, "shadow"));
    if (field(j, "extraFills").is_array()) l.extraFills = listOf<Fill>(j, "extraFills", fillFromJson);
    if (field(j, "extraStrokes").is_array()) l.extraStrokes = listOf<Stroke>(j, "extraStrokes", strokeFromJson);
    if (field(j, "extraShadows").is_array()) l.extraShadows = listOf<Shadow>(j, "extraShadows", shadowFromJson);

    std::vector<std::string_view> known = {
        "id",         "type",    "name",      "visible",      "locked",     "x",        "y",
        "width",      "height",  "rotation",  "scale",        "opacity",    "flipX",    "flipY",
        "pivot",      "motionPath", "blur",   "backdropBlur", "glassTint",  "blendMode", "repeater",
        "animations", "fill",    "stroke",    "shadow",       "extraFills", "extraStrokes", "extraShadows"};
    auto know = [&](Keys keys) { known.insert(known.end(), keys.begin(), keys.end()); };

    switch (l.type) {
        case LayerType::Rect:
            l.cornerRadius = num(j, "cornerRadius", 0);
            l.corners = cornersFromJson(field(j, "corners"));
            know({"cornerRadius", "corners"});
            break;
        case LayerType::Ellipse: break;
        case LayerType::Text:
            l.text = str(j, "text");
            if (field(j, "font").is_object()) l.font = fontSpecFromJson(field(j, "font"));
            l.align = str(j, "align", "center");
            l.autoWidth = boolean(j, "autoWidth", true);
            if (field(j, "marks").is_array()) l.marks = listOf<TextMark>(j, "marks", textMarkFromJson);
            know({"text", "font", "align", "autoWidth", "marks"});
            break;
        case LayerType::Polygon:
            l.sides = num(j, "sides", 6);
            know({"sides"});
            break;
        case LayerType::Star:
            l.points = num(j, "points", 5);
            l.innerRatio = num(j, "innerRatio", 0.45);
            know({"points", "innerRatio"});
            break;
        case LayerType::Path:
            l.shapeId = str(j, "shapeId");
            l.path = str(j, "path");
            know({"shapeId", "path"});
            break;
        case LayerType::Line:
            l.startHead = str(j, "startHead", "none");
            l.endHead = str(j, "endHead", "none");
            l.dashed = optBool(j, "dashed");
            know({"startHead", "endHead", "dashed"});
            break;
        case LayerType::Icon:
            l.iconName = str(j, "iconName");
            l.iconStrokeWidth = num(j, "iconStrokeWidth", 2);
            l.iconStyle = optStr(j, "iconStyle");
            know({"iconName", "iconStrokeWidth", "iconStyle"});
            break;
        case LayerType::Image:
        case LayerType::Video:
            l.assetId = str(j, "assetId");
            l.fit = str(j, "fit", "cover");
            l.cornerRadius = num(j, "cornerRadius", 0);
            l.corners = cornersFromJson(field(j, "corners"));
            if (field(j, "crop").is_object()) l.crop = cropFromJson(field(j, "crop"));
            if (field(j, "adjustments").is_object()) l.adjustments = adjustmentsFromJson(field(j, "adjustments"));
            know({"assetId", "fit", "cornerRadius", "corners", "crop", "adjustments"});
            if (l.type == LayerType::Image) {
                l.placeholder = optBool(j, "placeholder");
                know({"placeholder"});
            } else {
                l.trimStartMs = num(j, "trimStartMs", 0);
                l.trimEndMs = optNum(j, "trimEndMs");
                l.loop = optBool(j, "loop");
                l.volume = num(j, "volume", 1);
                l.muted = boolean(j, "muted", false);
                know({"trimStartMs", "trimEndMs", "loop", "volume", "muted"});
            }
            break;
        case LayerType::Group: {
            const Json& kids = field(j, "children");
            if (kids.is_array())
                for (const auto& k : kids) l.children.push_back(layerFromJson(k));
            l.collapsed = optBool(j, "collapsed");
            const Json& m = field(j, "mask");
            if (m.is_object()) l.mask = GroupMask{boolean(m, "invert", false)};
            if (field(j, "component").is_object()) l.component = componentLinkFromJson(field(j, "component"));
            know({"children", "collapsed", "mask", "component"});
            break;
        }
    }
    (void)hasCorners;
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool isKnown = false;
            for (auto k : known)
                if (it.key() == k) {
                    isKnown = true;
                    break;
                }
            if (!isKnown) l.extra[it.key()] = it.value();
        }
    }
    return std::make_shared<const Layer>(std::move(l));
}

// ---------------------------------------------------------------- frames and project

Json toJson(const FrameTransition& v) {
    Json j{{"type", jstr(v.type)}};
    if (v.durationMs) j["durationMs"] = *v.durationMs;
    if (v.direction) j["direction"] = jstr(*v.direction);
    if (v.color) j["color"] = jstr(*v.color);
    if (v.easing) j["easing"] = toJson(*v.easing);
    putExtra(j, v.extra);
    return j;
}

FrameTransition transitionFromJson(const Json& j) {
    FrameTransition t;
    t.type = str(j, "type", "none");
    t.durationMs = optNum(j, "durationMs");
    t.direction = optStr(j, "direction");
    t.color = optStr(j, "color");
    if (field(j, "easing").is_object()) t.easing = easingFromJson(field(j, "easing"));
    t.extra = extraOf(j, {"type", "durationMs", "direction", "color", "easing"});
    return t;
}

Json toJson(const CameraMove& v) {
    Json j{{"preset", jstr(v.preset)},
           {"strength", v.strength},
           {"startMs", v.startMs},
           {"durationMs", v.durationMs},
           {"easing", toJson(v.easing)}};
    putExtra(j, v.extra);
    return j;
}

CameraMove cameraFromJson(const Json& j) {
    CameraMove c;
    c.preset = str(j, "preset");
    c.strength = num(j, "strength", c.strength);
    c.startMs = num(j, "startMs", 0);
    c.durationMs = num(j, "durationMs", c.durationMs);
    if (field(j, "easing").is_object()) c.easing = easingFromJson(field(j, "easing"));
    c.extra = extraOf(j, {"preset", "strength", "startMs", "durationMs", "easing"});
    return c;
}

Json toJson(const Frame& v) {
    Json layers = Json::array();
    for (const auto& l : v.layers) layers.push_back(toJson(*l));
    Json j{{"id", jstr(v.id)},
           {"name", jstr(v.name)},
           {"durationMs", v.durationMs},
           {"background", toJson(v.background)},
           {"layers", layers},
           {"transitionOut", toJson(v.transitionOut)}};
    if (v.camera) j["camera"] = toJson(*v.camera);
    putExtra(j, v.extra);
    return j;
}

FramePtr frameFromJson(const Json& j) {
    Frame f;
    f.id = str(j, "id");
    f.name = str(j, "name");
    f.durationMs = num(j, "durationMs", 3000);
    if (field(j, "background").is_object()) f.background = fillFromJson(field(j, "background"));
    const Json& layers = field(j, "layers");
    if (layers.is_array())
        for (const auto& l : layers) f.layers.push_back(layerFromJson(l));
    if (field(j, "transitionOut").is_object()) f.transitionOut = transitionFromJson(field(j, "transitionOut"));
    if (field(j, "camera").is_object()) f.camera = cameraFromJson(field(j, "camera"));
    f.extra = extraOf(j, {"id", "name", "durationMs", "background", "layers", "transitionOut", "camera"});
    return std::make_shared<const Frame>(std::move(f));
}

Json toJson(const Canvas& v) {
    Json j{{"width", v.width}, {"height", v.height}};
    if (v.presetId) j["presetId"] = jstr(*v.presetId);
    putExtra(j, v.extra);
    return j;
}

Canvas canvasFromJson(const Json& j) {
    Canvas c;
    c.width = num(j, "width", 1080);
    c.height = num(j, "height", 1080);
    c.presetId = optStr(j, "presetId");
    c.extra = extraOf(j, {"width", "height", "presetId"});
    return c;
}

Json toJson(const AudioClip& v) {
    Json j{{"id", jstr(v.id)},
           {"assetId", jstr(v.assetId)},
           {"name", jstr(v.name)},
           {"lane", v.lane},
           {"startMs", v.startMs},
           {"trimStartMs", v.trimStartMs},
           {"durationMs", v.durationMs},
           {"volume", v.volume},
           {"fadeInMs", v.fadeInMs},
           {"fadeOutMs", v.fadeOutMs},
           {"muted", v.muted}};
    if (v.beats) {
        Json b = Json::array();
        for (double t : *v.beats) b.push_back(t);
        j["beats"] = b;
    }
    if (v.bpm) j["bpm"] = *v.bpm;
    putExtra(j, v.extra);
    return j;
}

AudioClip audioClipFromJson(const Json& j) {
    AudioClip c;
    c.id = str(j, "id");
    c.assetId = str(j, "assetId");
    c.name = str(j, "name");
    c.lane = num(j, "lane", 0);
    c.startMs = num(j, "startMs", 0);
    c.trimStartMs = num(j, "trimStartMs", 0);
    c.durationMs = num(j, "durationMs", 100);
    c.volume = num(j, "volume", 1);
    c.fadeInMs = num(j, "fadeInMs", 0);
    c.fadeOutMs = num(j, "fadeOutMs", 0);
    c.muted = boolean(j, "muted", false);
    const Json& beats = field(j, "beats");
    if (beats.is_array()) {
        std::vector<double> b;
        for (const auto& t : beats)
            if (t.is_number()) b.push_back(t.get<double>());
        c.beats = std::move(b);
    }
    c.bpm = optNum(j, "bpm");
    c.extra = extraOf(j, {"id", "assetId", "name", "lane", "startMs", "trimStartMs", "durationMs", "volume",
                          "fadeInMs", "fadeOutMs", "muted", "beats", "bpm"});
    return c;
}

Json toJson(const Project& v) {
    Json frames = Json::array();
    for (const auto& f : v.frames) frames.push_back(toJson(*f));
    Json j{{"version", v.version}, {"id", jstr(v.id)},   {"name", jstr(v.name)},          {"canvas", toJson(v.canvas)},
           {"fps", v.fps},         {"frames", frames},   {"audioClips", listJson(v.audioClips)}};
    if (v.components) j["components"] = listJson(*v.components);
    putExtra(j, v.extra);
    return j;
}

ProjectPtr projectFromJson(const Json& j) {
    Project p;
    p.version = num(j, "version", 1);
    p.id = str(j, "id");
    p.name = str(j, "name", "Untitled project");
    if (field(j, "canvas").is_object()) p.canvas = canvasFromJson(field(j, "canvas"));
    p.fps = num(j, "fps", 30);
    const Json& frames = field(j, "frames");
    if (frames.is_array())
        for (const auto& f : frames) p.frames.push_back(frameFromJson(f));
    p.audioClips = listOf<AudioClip>(j, "audioClips", audioClipFromJson);
    if (field(j, "components").is_array())
        p.components = listOf<ComponentEntry>(j, "components", componentEntryFromJson);
    p.extra = extraOf(j, {"version", "id", "name", "canvas", "fps", "frames", "audioClips", "components"});
    return std::make_shared<const Project>(std::move(p));
}

}  // namespace tovasco::model
