/*
 * Checks project JSON against composed rules, then repairs it into the current form from which the
 * records are built. validateProjectJson runs both stages on its own copy. In the first, nested
 * Check functions share one Path that grows and shrinks with the nesting, and the first breach
 * throws a ProjectFileError naming that place. In the second, migrateProjectJson fills in
 * defaults, rewrites colours and drops optional parts that fail stricter rules. The repairs read
 * many fields without testing them, so they depend on the checks having run first.
 */
#include "files/project_schema.h"

#include "base/numbers.h"
#include "document/colors.h"
#include "files/project_json.h"

#include <algorithm>
#include <cmath>

#include <functional>
#include <string>
#include <vector>

namespace tovasco::engine {

// Shared by the check and the migration, so both refuse a newer file with the same words.
const char* const newerVersionSentence = "This project was made with a newer version of Tovasco Motion.";

namespace {

using Path = std::vector<std::string>;

// ---------------------------------------------------------------- breach reports

std::string placeOf(const Path& path) {
    // The root has no parts and is called "project". Otherwise the parts are joined with dots:
    // frames, 0, layers, 2, width reads frames.0.layers.2.width.
    if (path.empty()) return "project";
    std::string out;
    for (const auto& part : path) {
        if (!out.empty()) out += '.';
        out += part;
    }
    return out;
}

// A null pointer and a discarded value both mean that the field is missing.
std::string found(const Json* value) {
    if (!value || value->is_discarded()) return "nothing";
    switch (value->type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value->get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return base::formatNumber(value->get<double>());
    case Json::value_t::string: {
        std::string s = value->get<std::string>();
        // Keeps a long text from filling the message: of 50 bytes the first 40 are shown, followed
        // by dots.
        if (s.size() > 40) s = s.substr(0, 40) + "...";
        return "the text \"" + s + "\"";
    }
    case Json::value_t::array: return "a list of " + std::to_string(value->size());
    case Json::value_t::object: return "an object";
    default: return "something else";
    }
}

// Never returns, so a rule can use the value as the right type after its test. The path must
// already include the offending field when this is called.
[[noreturn]] void breach(const Path& path, const std::string& expected, const Json* value) {
    const std::string text = "This project is damaged: " + placeOf(path) + " expected " + expected + ", found " +
                             found(value) + ".";
    throw ProjectFileError(QString::fromStdString(text));
}

// ---------------------------------------------------------------- rules

// A check of one value; may strip the value in place.
using Check = std::function<void(Json& value, Path& path)>;

// One row of an object's rules. An optional field may be left out, but if it is present it must
// pass its check, and null doesn't count as left out.
struct Field {
    const char* name;
    Check check;  // empty: any value (repaired later)
    bool required = true;
};

// What becomes of keys that have no rule: Carried leaves them in the document, Stripped erases
// them once the known fields have passed.
enum class Extra { Carried, Stripped };

// Throws the JSON library's own error on anything but a number or boolean, so the rules test
// is_number first.
double num(const Json& v) { return v.get<double>(); }

Check isNumber() {
    return [](Json& v, Path& p) {
        if (!v.is_number()) breach(p, "a number", &v);
    };
}
// Both ends are allowed: with 0 and 1 as limits, 0 and 1 pass and 1.01 fails.
Check numberFrom(double lo, double hi) {
    return [lo, hi](Json& v, Path& p) {
        if (!v.is_number() || num(v) < lo || num(v) > hi)
            breach(p, "a number from " + base::formatNumber(lo) + " to " + base::formatNumber(hi), &v);
    };
}
// The bound itself fails, so a width of 0 is refused by numberAbove(0).
Check numberAbove(double lo) {
    return [lo](Json& v, Path& p) {
        if (!v.is_number() || !(num(v) > lo)) breach(p, "a number above " + base::formatNumber(lo), &v);
    };
}
Check numberAtLeast(double lo) {
    return [lo](Json& v, Path& p) {
        if (!v.is_number() || num(v) < lo) breach(p, "a number of at least " + base::formatNumber(lo), &v);
    };
}
// Compares as double, so 30 and 30.0 are the same here.
Check exactly(double value) {
    return [value](Json& v, Path& p) {
        if (!v.is_number() || num(v) != value) breach(p, "exactly " + base::formatNumber(value), &v);
    };
}
Check wholeFrom(double lo, double hi) {
    return [lo, hi](Json& v, Path& p) {
        // Casting to an integer drops the fraction, so 1.5 becomes 1 and differs, while 2.0 stays
        // equal. The range tests come first and keep the cast away from values too large for it.
        if (!v.is_number() || num(v) < lo || num(v) > hi || num(v) != static_cast<double>(static_cast<long long>(num(v))))
            breach(p, "a whole number from " + base::formatNumber(lo) + " to " + base::formatNumber(hi), &v);
    };
}
// Length is counted in bytes. The wording fits a minimum of 1, the largest one used in these
// rules.
Check isText(size_t minLength = 0) {
    return [minLength](Json& v, Path& p) {
        if (!v.is_string() || v.get_ref<const std::string&>().size() < minLength)
            breach(p, minLength ? "text of at least 1 character" : "text", &v);
    };
}
Check isBool() {
    return [](Json& v, Path& p) {
        if (!v.is_boolean()) breach(p, "true or false", &v);
    };
}
Check oneOf(std::vector<std::string> names) {
    return [names = std::move(names)](Json& v, Path& p) {
        if (v.is_string())
            for (const auto& n : names)
                if (v.get_ref<const std::string&>() == n) return;
        // Reached both by values that aren't text and by unknown words; the message lists every
        // accepted name.
        std::string list;
        for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
        breach(p, "one of " + list, &v);
    };
}

// Checks an object field by field and is the base of every record rule. When a rule throws, the
// path isn't unwound, so a path can't be used again after a breach.
void checkObject(Json& v, Path& p, const std::vector<Field>& fields, Extra extra,
                 const std::function<void(Json&, Path&)>& after = {}) {
    if (!v.is_object()) breach(p, "an object", &v);
    // Fields in the order the document holds them, so that the first breach
    // is always the same one; then the missing required ones in rule order.
    std::vector<std::string> unknown;
    for (auto it = v.begin(); it != v.end(); ++it) {
        const Field* rule = nullptr;
        for (const auto& f : fields)
            if (it.key() == f.name) rule = &f;
        if (!rule) {
            // Collected first and erased after the loop, since erasing while iterating would
            // invalidate the iterator.
            unknown.push_back(it.key());
            continue;
        }
        if (!rule->check) continue;
        p.push_back(it.key());
        rule->check(it.value(), p);
        p.pop_back();
    }
    for (const auto& f : fields) {
        if (f.required && !v.contains(f.name)) {
            p.push_back(f.name);
            // A discarded value fails every rule and reads as "nothing".
            Json absent(Json::value_t::discarded);
            // The field's own rule throws here, so a missing width reads "expected a number above
            // 0, found nothing". The breach below serves fields that have no rule.
            if (f.check) f.check(absent, p);
            breach(p, "a value", nullptr);
        }
    }
    if (extra == Extra::Stripped)
        for (const auto& k : unknown) v.erase(k);
    // Runs once the fields have passed, so it can rely on required ones being there with the right
    // type.
    if (after) after(v, p);
}

// Reports a missing required field with its rule's wording.
[[noreturn]] void missing(const Path& p, const std::string& expected) { breach(p, expected, nullptr); }

// The table moves into the returned check, so it lives as long as the check does.
Check objectOf(std::vector<Field> fields, Extra extra) {
    return [fields = std::move(fields), extra](Json& v, Path& p) { checkObject(v, p, fields, extra); };
}

// Builds a list rule; what is the wording for a wrong type as well as for fewer than minCount
// elements. With an empty element check the contents aren't looked at.
Check listOf(Check element, size_t minCount, std::string what) {
    return [element = std::move(element), minCount, what = std::move(what)](Json& v, Path& p) {
        if (!v.is_array() || v.size() < minCount) breach(p, what, &v);
        if (!element) return;
        for (size_t i = 0; i < v.size(); ++i) {
            // The index becomes part of the path, so a fault in the third point is reported under
            // points.2.
            p.push_back(std::to_string(i));
            element(v[i], p);
            p.pop_back();
        }
    };
}

// ---------------------------------------------------------------- records

const std::vector<std::string> kFillTypes{"solid", "linear-gradient", "radial-gradient", "image", "video"};
// A layer type outside this list refuses the whole file, unlike an unknown blend mode.
const std::vector<std::string> kLayerTypes{"rect", "ellipse", "text", "polygon", "star", "path",
                                           "line", "icon", "image", "video", "group"};
// Used by the repairs alone: checkLayer accepts any text as blendMode, and migrateLayer then
// removes a name that isn't listed here.
const std::vector<std::string> kBlendModes{"normal",     "multiply",   "screen",     "overlay",
                                           "darken",     "lighten",    "color-dodge", "color-burn",
                                           "hard-light", "soft-light", "difference", "exclusion",
                                           "hue",        "saturation", "color",      "luminosity"};
// Also for the repairs alone: an unknown preset costs the frame its camera, not the person the
// project.
const std::vector<std::string> kCameraPresets{"zoom-in", "zoom-out", "push-in", "pan-left",
                                              "pan-right", "pan-up", "pan-down"};

// A type that isn't text simply compares unequal, so this can be asked of any object.
bool isGradientType(const Json& fill) {
    const auto t = fill.find("type");
    return t != fill.end() && (*t == "linear-gradient" || *t == "radial-gradient");
}

// Settles only the fill's type and the shape of a gradient's stops. Colours aren't tested, because
// the repairs rewrite them.
void checkFill(Json& v, Path& p) {
    checkObject(v, p, {{"type", oneOf(kFillTypes)}}, Extra::Carried, [](Json& fill, Path& path) {
        // A gradient's colours are repaired stop by stop: it needs its stops.
        if (!isGradientType(fill)) return;
        // Pushed before the stops are looked up, so that a missing list is reported under its own
        // name.
        path.push_back("stops");
        const auto stops = fill.find("stops");
        if (stops == fill.end()) missing(path, "a list of colour stops");
        if (!stops->is_array()) breach(path, "a list of colour stops", &*stops);
        for (size_t i = 0; i < stops->size(); ++i)
            if (!(*stops)[i].is_object()) {
                path.push_back(std::to_string(i));
                breach(path, "an object", &(*stops)[i]);
            }
        path.pop_back();
    });
}

// Declared ahead because layers nest: the field table refers to checkLayer for children, and
// checkLayer uses the table.
void checkLayer(Json& v, Path& p);

// The table is built on the first call and shared by layers at every depth. Building it only
// stores checkLayer and doesn't call it, so the static isn't entered again while it is being set
// up. Rows with an empty check, such as repeater and extraFills, accept any value here and leave
// the judging to migrateLayer.
const std::vector<Field>& layerFields() {
    static const std::vector<Field> fields = [] {
        std::vector<Field> f{
            {"id", isText(1)},
            {"type", oneOf(kLayerTypes)},
            {"name", isText()},
            {"visible", isBool()},
            {"locked", isBool()},
            {"x", isNumber()},
            {"y", isNumber()},
            {"width", numberAbove(0)},
            {"height", numberAbove(0)},
            {"rotation", isNumber()},
            {"scale", numberAbove(0)},
            {"opacity", numberFrom(0, 1)},
            {"animations", listOf({}, 0, "a list")},
            {"fill", checkFill},
            {"stroke", objectOf({{"enabled", isBool()}, {"color", isText()}, {"width", isNumber()}}, Extra::Carried)},
            {"shadow", objectOf({{"enabled", isBool()},
                                 {"color", isText()},
                                 {"blur", isNumber()},
                                 {"offsetX", isNumber()},
                                 {"offsetY", isNumber()},
                                 {"opacity", isNumber(), false}},
                                Extra::Carried)},
            {"flipX", isBool(), false},
            {"flipY", isBool(), false},
            {"pivot", objectOf({{"x", numberFrom(-1, 2)}, {"y", numberFrom(-1, 2)}}, Extra::Stripped), false},
            {"motionPath",
             objectOf({{"points", listOf(objectOf({{"x", isNumber()},
                                                  {"y", isNumber()},
                                                  {"inX", isNumber()},
                                                  {"inY", isNumber()},
                                                  {"outX", isNumber()},
                                                  {"outY", isNumber()}},
                                                 Extra::Stripped),
                                        2, "a list of at least 2 points")},
                       {"autoOrient", isBool()}},
                      Extra::Stripped),
             false},
            {"blur", numberFrom(0, 500), false},
            {"backdropBlur", numberFrom(0, 500), false},
            {"text", isText(), false},
            {"font", objectOf({{"family", isText()},
                               {"weight", isNumber()},
                               {"size", numberAbove(0)},
                               {"lineHeight", numberAbove(0)},
                               {"letterSpacing", isNumber()},
                               {"italic", isBool()}},
                              Extra::Carried),
             false},
            {"align", oneOf({"left", "center", "right"}), false},
            {"marks",
             listOf(objectOf({{"from", isNumber()}, {"to", isNumber()}, {"style", objectOf({}, Extra::Carried)}},
                             Extra::Stripped),
                    0, "a list"),
             false},
            {"corners", listOf(isNumber(), 4, "a list of exactly 4 numbers"), false},
            {"trimStartMs", numberAtLeast(0), false},
            {"trimEndMs", numberAtLeast(0), false},
            {"volume", numberFrom(0, 1), false},
            {"fit", oneOf({"cover", "contain"}), false},
            {"crop", objectOf({{"x", isNumber()}, {"y", isNumber()}, {"width", isNumber()}, {"height", isNumber()}},
                              Extra::Stripped),
             false},
            {"adjustments", objectOf({{"brightness", isNumber()},
                                      {"contrast", isNumber()},
                                      {"saturation", isNumber()},
                                      {"blur", isNumber()}},
                                     Extra::Stripped),
             false},
            {"mask", objectOf({{"invert", isBool()}}, Extra::Stripped), false},
            {"children", listOf(checkLayer, 0, "a list of layers"), false},
            {"blendMode", isText(), false},
            {"repeater", {}, false},
            {"glassTint", {}, false},
            {"iconStyle", {}, false},
            {"extraFills", {}, false},
            {"extraStrokes", {}, false},
            {"extraShadows", {}, false},
            {"component", {}, false},
        };
        // Optional fields that share one rule are added by name. A new plain field of the same
        // kind only needs its name in the fitting list.
        for (const char* name : {"autoWidth", "dashed", "loop", "muted", "placeholder", "collapsed"})
            f.push_back({name, isBool(), false});
        // Any number passes; no range is checked for these.
        for (const char* name : {"cornerRadius", "sides", "points", "innerRatio", "iconStrokeWidth"})
            f.push_back({name, isNumber(), false});
        for (const char* name : {"shapeId", "path", "startHead", "endHead", "iconName", "assetId"})
            f.push_back({name, isText(), false});
        return f;
    }();
    return fields;
}

void checkLayer(Json& v, Path& p) {
    checkObject(v, p, layerFields(), Extra::Carried, [](Json& layer, Path& path) {
        // Records that pass the rules but that the repairs can't work on.
        if (layer.contains("marks") && !layer.contains("text")) {
            // migrateLayer measures a text layer's marks against its text, so marks can't stand
            // without it.
            path.push_back("text");
            missing(path, "text, since the layer has marks");
        }
        if (layer["type"] == "group" && !layer.contains("children")) {
            // migrateLayer walks a group's children without testing for them.
            path.push_back("children");
            missing(path, "a list of layers, since the layer is a group");
        }
    });
}

// The camera has no rule here because migrateProjectJson removes one that doesn't hold up. The
// other fields are required, and a fault in them refuses the file.
void checkFrame(Json& v, Path& p) {
    checkObject(v, p,
                {{"id", isText(1)},
                 {"name", isText()},
                 {"durationMs", numberFrom(100, 60000)},
                 {"background", checkFill},
                 {"layers", listOf(checkLayer, 0, "a list of layers")},
                 {"transitionOut", objectOf({{"type", isText()}}, Extra::Carried)},
                 {"camera", {}, false}},
                Extra::Carried);
}

// lane must be 0, 1 or 2. beats and bpm pass with any value, since the migration sorts or removes
// them.
void checkAudioClip(Json& v, Path& p) {
    checkObject(v, p,
                {{"id", isText()},
                 {"assetId", isText()},
                 {"name", isText()},
                 {"lane", wholeFrom(0, 2)},
                 {"startMs", isNumber()},
                 {"trimStartMs", isNumber()},
                 {"durationMs", numberAbove(0)},
                 {"volume", numberFrom(0, 1)},
                 {"fadeInMs", numberAtLeast(0)},
                 {"fadeOutMs", numberAtLeast(0)},
                 {"muted", isBool()},
                 {"beats", {}, false},
                 {"bpm", {}, false}},
                Extra::Carried);
}

void checkProject(Json& v, Path& p) {
    const Check version = [](Json& value, Path& path) {
        if (!value.is_number()) breach(path, "a number", &value);
        // A newer file isn't damaged, so it gets its own sentence instead of a breach report.
        // Version 3 and anything lower pass, and so does a file with no version.
        if (num(value) > 3) throw ProjectFileError(QString::fromLatin1(newerVersionSentence));
    };
    checkObject(v, p,
                {{"version", version, false},
                 {"id", isText(1)},
                 {"name", isText(1)},
                 {"canvas", objectOf({{"width", numberFrom(16, 4096)},
                                      {"height", numberFrom(16, 4096)},
                                      {"presetId", isText(), false}},
                                     Extra::Carried)},
                 {"fps", exactly(30)},
                 {"frames", listOf(checkFrame, 1, "a list of at least 1 frame")},
                 {"audioClips", listOf(checkAudioClip, 0, "a list of audio clips"), false},
                 {"components", {}, false}},
                Extra::Carried);
}

// ---------------------------------------------------------------- repairs

// Quiet versions of the checks, for fields that are removed when invalid.
bool passes(const Check& check, const Json& value) {
    // Checks may strip keys in place, so they run on a copy and the caller's value stays as it
    // was.
    Json copy = value;
    Path p;
    try {
        check(copy, p);
        return true;
    } catch (const ProjectFileError&) {
        return false;
    }
}

// Unknown keys don't count against the value, and as the test ran on a copy they stay in the
// document.
bool isObjectWith(const Json& v, const std::vector<Field>& fields) {
    return passes(objectOf(fields, Extra::Carried), v);
}

const std::vector<Field>& stopFields() {
    static const std::vector<Field> f{{"color", isText()}, {"offset", numberFrom(0, 1)}};
    return f;
}
// Asks for at least one stop, each with a text colour and an offset from 0 to 1. The wording is
// never shown, because passes swallows the error.
Check stopsRule() { return listOf(objectOf(stopFields(), Extra::Carried), 1, "stops"); }

// Stricter than checkFill, since a bad extra fill can be dropped without losing the project. Image
// and video fills end at the final false, so they aren't kept as extras.
bool validExtraFill(const Json& v) {
    if (!v.is_object()) return false;
    const auto t = v.find("type");
    if (t == v.end()) return false;
    if (*t == "solid") return isObjectWith(v, {{"color", isText()}});
    if (*t == "linear-gradient") return isObjectWith(v, {{"angle", isNumber()}, {"stops", stopsRule()}});
    if (*t == "radial-gradient")
        return isObjectWith(v, {{"center", objectOf({{"x", isNumber()}, {"y", isNumber()}}, Extra::Carried)},
                                {"radius", numberAbove(0)},
                                {"stops", stopsRule()}});
    return false;
}
// The width is limited to 0 to 500 here, while the layer's main stroke accepts any number.
bool validExtraStroke(const Json& v) {
    return isObjectWith(v, {{"enabled", isBool()}, {"color", isText()}, {"width", numberFrom(0, 500)}});
}
bool validExtraShadow(const Json& v) {
    return isObjectWith(v, {{"enabled", isBool()},
                            {"color", isText()},
                            {"blur", numberFrom(0, 500)},
                            {"offsetX", isNumber()},
                            {"offsetY", isNumber()}});
}

// Anything but text becomes an empty string, so a wrong type doesn't throw and parseColor alone
// decides the colour.
QString colorText(const Json& v) { return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString(); }
Json canonicalColor(const Json& v) { return model::formatHex(model::parseColor(colorText(v))).toStdString(); }

// Rewrites the colours of solid and gradient fills in place and leaves other types alone. Callers
// may pass any value: what isn't an object, has no type or has no list of stops is skipped.
void repairFillColors(Json& fill) {
    if (!fill.is_object()) return;
    const auto t = fill.find("type");
    if (t == fill.end()) return;
    if (*t == "solid") {
        // checkFill doesn't ask for a colour, so a missing one is passed on as null and the field
        // is there afterwards in any case.
        fill["color"] = canonicalColor(fill.contains("color") ? fill["color"] : Json());
    } else if (*t == "linear-gradient" || *t == "radial-gradient") {
        auto stops = fill.find("stops");
        if (stops == fill.end() || !stops->is_array()) return;
        for (Json& stop : *stops)
            if (stop.is_object()) stop["color"] = canonicalColor(stop.contains("color") ? stop["color"] : Json());
    }
}

// Keeps the first eight valid entries; removes the field when none is left.
void repairList(Json& layer, const char* key, bool (*valid)(const Json&), bool colours) {
    const auto it = layer.find(key);
    if (it == layer.end()) return;
    Json kept = Json::array();
    if (it->is_array())
        for (const Json& e : *it) {
            // Counts the entries kept, not the entries read: of ten with the first two invalid,
            // the other eight all stay.
            if (kept.size() >= 8) break;
            if (valid(e)) kept.push_back(e);
        }
    // Also reached when the value isn't a list or was empty from the start.
    if (kept.empty()) {
        layer.erase(key);
        return;
    }
    // Only fills use this, and only after the filter, so the entries are known to have the
    // expected shape.
    if (colours)
        for (Json& e : kept) repairFillColors(e);
    *it = std::move(kept);
}

// A missing field stays missing; only a value that is present is tested, and it is kept unchanged
// or removed as a whole.
void removeUnless(Json& object, const char* key, const std::function<bool(const Json&)>& keep) {
    const auto it = object.find(key);
    if (it != object.end() && !keep(*it)) object.erase(it);
}

// Every field is required, so a repeater lacking just one of them is dropped.
bool validRepeater(const Json& v) {
    std::vector<Field> f{{"mode", oneOf({"grid", "linear", "radial"})},
                         {"rotateCopies", isBool()},
                         {"staggerFrom", oneOf({"start", "center"})}};
    for (const char* n : {"count", "columns", "rows", "gapX", "gapY", "radius", "rotationStep", "scaleStep",
                          "opacityStep", "staggerMs"})
        f.push_back({n, isNumber()});
    return isObjectWith(v, f);
}

bool validComponentLink(const Json& v) {
    const Check overrideValue = objectOf(
        {{"text", isText(), false}, {"assetId", isText(), false}, {"color", isText(), false}}, Extra::Carried);
    // The keys of overrides are free, so no field table fits; each value is checked instead. The
    // path isn't extended, as the report is never shown.
    const Check overrides = [overrideValue](Json& o, Path& p) {
        if (!o.is_object()) breach(p, "an object", &o);
        for (auto it = o.begin(); it != o.end(); ++it) overrideValue(it.value(), p);
    };
    return isObjectWith(v, {{"id", isText(1)}, {"main", isBool()}, {"overrides", overrides, false}});
}

// Only the easing's type is checked, so its other keys are carried along.
bool validCamera(const Json& v) {
    return isObjectWith(v, {{"preset", oneOf(kCameraPresets)},
                            {"strength", isNumber()},
                            {"startMs", numberAtLeast(0)},
                            {"durationMs", numberAbove(0)},
                            {"easing", objectOf({{"type", isText()}}, Extra::Carried)}});
}

// Sorted, disjoint marks with no empty style (later marks win key by key).
Json normalizeMarksJson(const Json& marks, qsizetype textLength) {
    // style points into the marks passed in, which therefore must stay unchanged until the styles
    // have been merged.
    struct Mark {
        qsizetype from, to;
        const Json* style;
    };
    std::vector<Mark> list;
    for (const Json& m : marks) {
        const double from = m["from"].get<double>();
        const double to = m["to"].get<double>();
        // Drops empty and reversed ranges.
        if (!(to > from)) continue;
        // Marks are cut to whole positions inside the text: 1.7 to 4.2 becomes 1 to 4, and ends at
        // 3 if the text is only 3 long. A mark from 1.2 to 1.8 shrinks to nothing and is dropped
        // below.
        const qsizetype a = static_cast<qsizetype>(std::max(0.0, std::floor(from)));
        const qsizetype b = static_cast<qsizetype>(std::min(double(textLength), std::floor(to)));
        if (b <= a) continue;
        list.push_back({a, b, &m["style"]});
    }
    // Stable, so of two marks with the same start the one later in the file is applied later and
    // wins.
    std::stable_sort(list.begin(), list.end(), [](const Mark& x, const Mark& y) { return x.from < y.from; });
    qsizetype end = 0;
    for (const auto& m : list) end = std::max(end, m.to);
    // One style per character position up to the last mark's end. With no usable marks this is
    // empty, and so is the result.
    std::vector<Json> styles(static_cast<size_t>(end), Json::object());
    // Lays the marks over each other position by position. With weight on 0 to 4 and italic on 2
    // to 6, positions 0 and 1 get weight, 2 and 3 get both, 4 and 5 get italic, which comes out as
    // three marks.
    for (const auto& m : list)
        for (auto it = m.style->begin(); it != m.style->end(); ++it)
            for (qsizetype c = m.from; c < m.to; ++c) {
                // A null in a later mark takes away what an earlier one set for that key.
                if (it->is_null()) styles[c].erase(it.key());
                else styles[c][it.key()] = *it;
            }
    // Compares key by key because Json keeps insertion order, and two styles with the same entries
    // set in a different order must still join into one mark.
    auto same = [](const Json& x, const Json& y) {
        if (x.size() != y.size()) return false;
        for (auto it = x.begin(); it != x.end(); ++it) {
            const auto o = y.find(it.key());
            if (o == y.end() || *o != *it) return false;
        }
        return true;
    };
    Json out = Json::array();
    qsizetype c = 0;
    while (c < end) {
        // Positions without a style produce no mark and separate the runs around them.
        if (styles[c].empty()) {
            ++c;
            continue;
        }
        // d moves to the first position whose style differs, so to is exclusive and the marks come
        // out sorted and disjoint.
        qsizetype d = c + 1;
        while (d < end && same(styles[d], styles[c])) ++d;
        Json mark = Json::object();
        mark["from"] = c;
        mark["to"] = d;
        mark["style"] = styles[c];
        out.push_back(std::move(mark));
        c = d;
    }
    return out;
}

// Declared ahead because a group's layers go through the same repairs at every depth.
void migrateLayers(Json& layers);

// Repairs one layer in place. It reads type, fill, stroke and shadow without testing them, so the
// layer must have passed checkLayer.
void migrateLayer(Json& layer) {
    // Held as a copy, since adding fields to the ordered object can move its storage.
    const std::string type = layer["type"].get<std::string>();
    if (!layer.contains("flipX")) layer["flipX"] = false;
    if (!layer.contains("flipY")) layer["flipY"] = false;
    removeUnless(layer, "blendMode", [](const Json& v) { return passes(oneOf(kBlendModes), v); });
    removeUnless(layer, "repeater", validRepeater);
    removeUnless(layer, "glassTint",
                 [](const Json& v) { return isObjectWith(v, {{"color", isText()}, {"amount", numberFrom(0, 1)}}); });
    // Only "fill" is worth keeping; any other value is removed from an icon layer.
    if (type == "icon") removeUnless(layer, "iconStyle", [](const Json& v) { return v == "fill"; });
    repairList(layer, "extraFills", validExtraFill, true);
    repairList(layer, "extraStrokes", validExtraStroke, false);
    repairList(layer, "extraShadows", validExtraShadow, false);
    repairFillColors(layer["fill"]);
    Json& stroke = layer["stroke"];
    stroke["color"] = canonicalColor(stroke["color"]);
    // This reference is used only until the colour is written, before the additions below can move
    // the layer's fields.
    Json& shadow = layer["shadow"];
    model::Rgba color = model::parseColor(colorText(shadow["color"]));
    if (const auto opacity = shadow.find("opacity"); opacity != shadow.end()) {
        // The separate opacity is folded into the colour's alpha: 0.5 times 0.5 gives 0.25.
        // Erasing the field keeps a second migration from applying it again.
        color.a *= opacity->get<double>();
        shadow.erase(opacity);
    }
    shadow["color"] = model::formatHex(color).toStdString();
    if (type == "line" && !layer.contains("dashed")) layer["dashed"] = false;
    if (type == "video") {
        // Only missing fields get a default, so values from the file win. trimEndMs gets none and
        // may stay absent.
        if (!layer.contains("trimStartMs")) layer["trimStartMs"] = 0;
        if (!layer.contains("volume")) layer["volume"] = 1;
        if (!layer.contains("muted")) layer["muted"] = false;
        if (!layer.contains("loop")) layer["loop"] = false;
    }
    if (type == "text" && layer.contains("marks")) {
        const QString text = QString::fromStdString(layer["text"].get<std::string>());
        // The length is taken from the QString, so marks are measured in UTF-16 units and not in
        // the bytes of the file.
        layer["marks"] = normalizeMarksJson(layer["marks"], text.size());
    }
    if (type == "group") {
        removeUnless(layer, "component", validComponentLink);
        // checkLayer made sure that a group has children.
        migrateLayers(layer["children"]);
    }
}

void migrateLayers(Json& layers) {
    for (Json& layer : layers) migrateLayer(layer);
}

// One bad entry or more than 20000 of them rejects the whole list. An empty list passes, and so
// does a beat at 0.
bool validBeats(const Json& v) {
    if (!v.is_array() || v.size() > 20000) return false;
    for (const Json& b : v)
        if (!b.is_number() || !std::isfinite(b.get<double>()) || b.get<double>() < 0) return false;
    return true;
}

}  // namespace

Json migrateProjectJson(const Json& checked) {
    const auto version = checked.find("version");
    // Tested again because migrateProject comes here without going through checkProject.
    if (version != checked.end() && version->is_number() && version->get<double>() > 3)
        throw ProjectFileError(QString::fromLatin1(newerVersionSentence));
    Json doc = checked;
    // No step below asks which version the file had; each looks at the fields themselves, so a
    // current document goes through the same repairs.
    doc["version"] = 3;
    if (!doc.contains("audioClips")) doc["audioClips"] = Json::array();
    for (Json& clip : doc["audioClips"]) {
        if (auto beats = clip.find("beats"); beats != clip.end()) {
            if (validBeats(*beats)) {
                std::vector<double> sorted;
                for (const Json& b : *beats) sorted.push_back(b.get<double>());
                // Puts the beats in ascending order and keeps duplicates: 3, 1.5, 2 becomes 1.5,
                // 2, 3.
                std::stable_sort(sorted.begin(), sorted.end());
                Json list = Json::array();
                for (size_t i = 0; i < sorted.size(); ++i) list.push_back(sorted[i]);
                *beats = std::move(list);
            } else {
                clip.erase(beats);
            }
        }
        // Both limits are excluded: 120 stays, 0 and 1000 are removed.
        removeUnless(clip, "bpm", [](const Json& v) { return v.is_number() && v.get<double>() > 0 && v.get<double>() < 1000; });
    }
    for (Json& frame : doc["frames"]) {
        if (!frame.contains("layers")) frame["layers"] = Json::array();
        repairFillColors(frame["background"]);
        migrateLayers(frame["layers"]);
        removeUnless(frame, "camera", validCamera);
    }
    // One entry without an id or name removes the whole components list.
    removeUnless(doc, "components", [](const Json& v) {
        return passes(listOf(objectOf({{"id", isText(1)}, {"name", isText()}}, Extra::Carried), 0, "a list"), v);
    });
    // Component synchronisation runs on the records (projectFromFileJson).
    return doc;
}

// The rules strip keys from the local copy, so the caller's JSON is unchanged. The migration must
// come second, because it relies on what the check established.
Json validateProjectJson(const Json& parsed) {
    Json doc = parsed;
    Path path;
    checkProject(doc, path);
    return migrateProjectJson(doc);
}

// Skips the rules, so the caller must pass a document that already satisfies them.
model::ProjectPtr migrateProject(const Json& checked) {
    return projectFromFileJson(migrateProjectJson(checked));
}

// The full way from parsed JSON to records: check, repair, then build and synchronise.
model::ProjectPtr validateProject(const Json& parsed) { return projectFromFileJson(validateProjectJson(parsed)); }

}  // namespace tovasco::engine
