/*
 * Defines the value types that a project is built from: Project holds frames, Frame holds layers,
 * and a group Layer holds further layers, with fills, text, animation and component records nested
 * inside them by value. Equality is memberwise, but frames and layers sit behind pointers to
 * const, so comparing two parents compares child addresses and not child contents. An optional
 * member keeps a missing key apart from one stored with its default value. `extra` starts as an
 * empty object because a default Json would be null, and the two are not equal.
 */
#pragma once
// The project document as it lives in memory. Records are immutable values
// shared by pointer: a change builds new records along the changed path and
// shares everything else (see update() in edit.h). Every record keeps the keys
// that the format does not name in `extra`, in their order, and writes them back.

#include <QString>
#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

namespace tovasco::model {

using Json = nlohmann::ordered_json;

// The owner sets the unit: a fill's centre and a layer's pivot are fractions of the box, while
// other uses hold coordinates.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
};

// ---------------------------------------------------------------- fills

struct GradientStop {
    QString color = "#000000";
    double offset = 0;
    Json extra = Json::object();
    bool operator==(const GradientStop&) const = default;
};

struct CropRect {
    double x = 0;
    double y = 0;
    double width = 1;
    double height = 1;
    Json extra = Json::object();
    bool operator==(const CropRect&) const = default;
};

struct ImageAdjustments {
    double brightness = 0;  // -100..100
    double contrast = 0;    // -100..100
    double saturation = 0;  // -100..100
    double blur = 0;        // px 0..20
    Json extra = Json::object();
    bool operator==(const ImageAdjustments&) const = default;
};

enum class FillType { Solid, LinearGradient, RadialGradient, Image, Video };

// One fill; which fields count depends on `type` (only those are written).
struct Fill {
    // Equality compares every member, also those that do not count for this type: two solid fills
    // of one colour still differ when their `angle` differs.
    FillType type = FillType::Solid;
    QString color = "#000000";                 // solid
    double angle = 0;                          // linear-gradient, degrees
    std::vector<GradientStop> stops;           // both gradients
    Point center{0.5, 0.5};                    // radial-gradient, fractions of the box
    double radius = 0.5;                       // radial-gradient, fraction of the larger side
    QString assetId;                           // image, video
    QString fit = "cover";                     // image, video: "cover" or "contain"
    std::optional<CropRect> crop;              // image, video
    std::optional<ImageAdjustments> adjustments;  // image, video
    double trimStartMs = 0;                    // video
    std::optional<double> trimEndMs;           // video
    double volume = 1;                         // video
    bool muted = false;                        // video
    bool loop = false;                         // video
    Json extra = Json::object();
    bool operator==(const Fill&) const = default;

    // Only the colour is set, as a new Fill already has the solid type.
    static Fill solid(QString c) {
        Fill f;
        f.color = std::move(c);
        return f;
    }
    bool isGradient() const { return type == FillType::LinearGradient || type == FillType::RadialGradient; }
    bool isMedia() const { return type == FillType::Image || type == FillType::Video; }
};

const char* fillTypeName(FillType type);
// The result may hold no value, so it has to be checked before the type is used.
std::optional<FillType> fillTypeFromName(const QString& name);

// Starts disabled but with a colour and a width, so switching it on needs a change of just one
// flag.
struct Stroke {
    bool enabled = false;
    QString color = "#1c1917";
    double width = 4;
    Json extra = Json::object();
    bool operator==(const Stroke&) const = default;
};

struct Shadow {
    bool enabled = false;
    QString color = "#00000040";
    double blur = 24;
    double offsetX = 0;
    double offsetY = 12;
    Json extra = Json::object();
    bool operator==(const Shadow&) const = default;
};

struct GlassTint {
    QString color = "#ffffff";
    double amount = 0;
    Json extra = Json::object();
    bool operator==(const GlassTint&) const = default;
};

// ---------------------------------------------------------------- animation records

struct Easing {
    enum class Type { Preset, Spring, CubicBezier };
    struct SpringAdvanced {
        double damping = 0.5;
        double stiffness = 20;
        bool operator==(const SpringAdvanced&) const = default;
    };
    // Changing the type of an existing record leaves the members of the former type in place. They
    // still take part in ==, so the record then differs from a fresh one made by the factories
    // below.
    Type type = Type::Preset;
    QString name = "cubic-out";               // preset
    double bounce = 0;                        // spring
    std::optional<SpringAdvanced> advanced;   // spring
    // Stored as x1, y1, x2, y2. The default puts both control points on the ends of the curve,
    // which gives a straight line from 0 to 1.
    std::array<double, 4> points{0, 0, 1, 1};  // cubic-bezier
    Json extra = Json::object();
    bool operator==(const Easing&) const = default;

    static Easing preset(QString n) {
        Easing e;
        e.name = std::move(n);
        return e;
    }
    // `advanced` stays empty, so the spring is described by its bounce alone.
    static Easing spring(double b) {
        Easing e;
        e.type = Type::Spring;
        e.bounce = b;
        return e;
    }
    static Easing cubicBezier(double x1, double y1, double x2, double y2) {
        Easing e;
        e.type = Type::CubicBezier;
        e.points = {x1, y1, x2, y2};
        return e;
    }
};

enum class ValueKind { Base, Current, Offset, Absolute };

// A block's `from` or `to`. `value` holds the property's value type (number,
// [x, y], colour text, record, boolean, text or path data); null when absent.
struct AnimationValue {
    ValueKind kind = ValueKind::Base;
    Json value;
    bool operator==(const AnimationValue&) const = default;

    // The factories keep kind and value in step: base and current carry null, offset and absolute
    // carry the given JSON. Records built by hand should do the same, since == compares the value
    // for all kinds.
    static AnimationValue base() { return {ValueKind::Base, nullptr}; }
    static AnimationValue current() { return {ValueKind::Current, nullptr}; }
    static AnimationValue offset(Json v) { return {ValueKind::Offset, std::move(v)}; }
    static AnimationValue absolute(Json v) { return {ValueKind::Absolute, std::move(v)}; }
};

// A stored count of 2.7 stays 2.7 here and is used as 2; likewise 0 is used as 1 and 150 as 99.
struct AnimationRepeat {
    double count = 1;      // used rounded down and clamped to 1..99
    bool forever = false;  // stored as "forever"
    bool yoyo = false;
    bool operator==(const AnimationRepeat&) const = default;
};

struct WiggleOptions {
    QString target = "rotation";
    double speed = 3;
    bool operator==(const WiggleOptions&) const = default;
};

struct AnimationOptions {
    std::optional<WiggleOptions> wiggle;
    std::optional<QString> direction;  // reveal
    std::optional<QString> mask;       // "rest"
    std::optional<Json> format;        // count format record
    Json extra = Json::object();
    bool operator==(const AnimationOptions&) const = default;
};

struct TypingCursor {
    QString style = "bar";
    bool blink = true;
    bool operator==(const TypingCursor&) const = default;
};

struct TextSplit {
    QString by = "char";  // "char", "word", "line"
    double staggerMs = 40;
    QString order = "forward";
    std::optional<bool> mask;
    std::optional<TypingCursor> cursor;
    Json extra = Json::object();
    bool operator==(const TextSplit&) const = default;
};

// The named settings are all optional, so an unset one stays apart from one that was set to the
// same value as a default.
struct PresetSettings {
    std::optional<double> intensity;
    std::optional<QString> direction;
    std::optional<double> distance;
    std::optional<bool> mask;
    std::optional<QString> by;
    std::optional<double> staggerMs;
    std::optional<QString> order;
    std::optional<TypingCursor> cursor;
    Json extra = Json::object();
    bool operator==(const PresetSettings&) const = default;
};

// The JSON type in `from` and `to` follows from `property`, so giving an existing block another
// property calls for new values too.
struct AnimationBlock {
    QString id;
    QString property;
    AnimationValue from;
    AnimationValue to;
    double startMs = 0;
    double durationMs = 0;
    Easing easing;
    std::optional<AnimationRepeat> repeat;
    std::optional<AnimationOptions> options;
    std::optional<TextSplit> textSplit;
    std::optional<QString> presetGroupId;
    std::optional<QString> presetId;
    std::optional<PresetSettings> presetSettings;
    Json extra = Json::object();
    bool operator==(const AnimationBlock&) const = default;
};

// Used by motion paths here and by the contours of path layers, so a change to its members reaches
// both. The handle values are 0 unless set.
struct PathPoint {
    double x = 0;
    double y = 0;
    double inX = 0;
    double inY = 0;
    double outX = 0;
    double outY = 0;
    bool operator==(const PathPoint&) const = default;
};

struct MotionPath {
    std::vector<PathPoint> points;
    bool autoOrient = false;
    Json extra = Json::object();
    bool operator==(const MotionPath&) const = default;
};

// `count`, `columns` and `rows` are doubles and can hold a fraction, so code that needs a number
// of copies has to bring them to whole numbers itself.
struct Repeater {
    QString mode = "grid";  // "grid", "linear", "radial"
    double count = 3;
    double columns = 3;
    double rows = 1;
    double gapX = 0;
    double gapY = 0;
    double radius = 0;
    bool rotateCopies = false;
    double rotationStep = 0;
    double scaleStep = 1;
    double opacityStep = 1;
    double staggerMs = 0;
    QString staggerFrom = "start";
    Json extra = Json::object();
    bool operator==(const Repeater&) const = default;
};

// ---------------------------------------------------------------- text records

struct FontSpec {
    QString family = "Inter";
    double weight = 400;
    double size = 36;
    // A factor of the size and not a length: 36 * 1.4 gives a line height of 50.4.
    double lineHeight = 1.4;
    // Added once per character in the units of the measured widths, without scaling by the font
    // size; a negative value draws characters together.
    double letterSpacing = 0;
    bool italic = false;
    Json extra = Json::object();
    bool operator==(const FontSpec&) const = default;
};

// Lies on top of the layer's font: a key left unset falls back to the font. A style with none of
// the six named keys has no effect, and setMarkStyle() leaves such ranges out when it rebuilds
// marks.
struct MarkStyle {
    std::optional<QString> family;
    std::optional<double> weight;
    std::optional<bool> italic;
    std::optional<double> size;
    std::optional<bool> underline;
    std::optional<QString> color;
    Json extra = Json::object();
    bool operator==(const MarkStyle&) const = default;
};

// Covers a half-open range: 2 and 5 hold the characters at 2, 3 and 4. The numbers are doubles and
// may be fractional, out of range or not finite; normalizeMarks() floors and clamps them or drops
// the mark.
struct TextMark {
    double from = 0;  // UTF-16 index
    double to = 0;    // excluded
    MarkStyle style;
    Json extra = Json::object();
    bool operator==(const TextMark&) const = default;
};

// ---------------------------------------------------------------- components

struct ComponentOverride {
    // An unset member is no override at all, which differs from an override with an empty text.
    std::optional<QString> text;
    std::optional<QString> assetId;
    std::optional<QString> color;
    bool operator==(const ComponentOverride&) const = default;
};

// `overrides` is a list of pairs, so finding an id takes a linear search, nothing in the type
// stops an id from occurring twice, and lists with the same pairs in another order are unequal.
struct ComponentLink {
    QString id;
    bool main = false;
    // main child base id -> override, in stored order.
    std::optional<std::vector<std::pair<QString, ComponentOverride>>> overrides;
    Json extra = Json::object();
    bool operator==(const ComponentLink&) const = default;
};

struct ComponentEntry {
    QString id;
    QString name;
    Json extra = Json::object();
    bool operator==(const ComponentEntry&) const = default;
};

// As an optional member of a layer it tells three states apart: no mask, a plain mask and an
// inverted one.
struct GroupMask {
    bool invert = false;
    bool operator==(const GroupMask&) const = default;
};

// ---------------------------------------------------------------- layers

enum class LayerType { Rect, Ellipse, Text, Polygon, Star, Path, Line, Icon, Image, Video, Group };

const char* layerTypeName(LayerType type);
std::optional<LayerType> layerTypeFromName(const QString& name);

// Declared ahead because a layer holds pointers to layers, and a shared_ptr may name a type that
// is not complete yet. The const in LayerPtr means that a change starts from a copy of the record.
struct Layer;
using LayerPtr = std::shared_ptr<const Layer>;
using LayerList = std::vector<LayerPtr>;

// One layer of any kind. The common fields come first; the fields of each kind
// follow and are only read (and written to files) for that kind.
struct Layer {
    QString id;
    // Decides which of the kind fields below count. Changing it on a copy leaves the fields of the
    // former kind as they were, and they still take part in ==.
    LayerType type = LayerType::Rect;
    QString name;
    bool visible = true;
    bool locked = false;
    double x = 0;
    double y = 0;
    double width = 1;
    double height = 1;
    double rotation = 0;
    double scale = 1;
    double opacity = 1;
    // Read it through flippedX(), where unset means not flipped; comparing the optionals directly
    // treats unset and false as different.
    std::optional<bool> flipX;
    std::optional<bool> flipY;
    std::optional<Point> pivot;
    std::optional<MotionPath> motionPath;
    std::optional<double> blur;
    std::optional<double> backdropBlur;
    std::optional<GlassTint> glassTint;
    std::optional<QString> blendMode;  // never "normal"
    std::optional<Repeater> repeater;
    std::vector<AnimationBlock> animations;
    Fill fill;
    Stroke stroke;
    Shadow shadow;
    // These add to the single `fill`, `stroke` and `shadow` above, which are present on every
    // layer. An unset list and an empty one are unequal.
    std::optional<std::vector<Fill>> extraFills;
    std::optional<std::vector<Stroke>> extraStrokes;
    std::optional<std::vector<Shadow>> extraShadows;

    // rect, image, video
    double cornerRadius = 0;
    std::optional<std::array<double, 4>> corners;  // top-left, top-right, bottom-right, bottom-left
    // text
    QString text;
    FontSpec font;
    QString align = "center";
    bool autoWidth = true;
    // Set on a text read without `align` (read as "left") or without
    // `autoWidth` (read as false: lines wrap); while the value still means
    // what the missing key meant, the key is left out again on save.
    bool alignUnset = false;
    bool autoWidthUnset = false;
    std::optional<std::vector<TextMark>> marks;
    // polygon
    double sides = 6;
    // star
    double points = 5;
    double innerRatio = 0.45;
    // path
    QString shapeId;
    QString path;
    // line
    QString startHead = "none";
    QString endHead = "none";
    std::optional<bool> dashed;
    // icon
    QString iconName;
    double iconStrokeWidth = 2;
    std::optional<QString> iconStyle;
    // image, video
    QString assetId;
    QString fit = "cover";
    std::optional<CropRect> crop;
    std::optional<bool> placeholder;  // image only
    std::optional<ImageAdjustments> adjustments;
    // video
    double trimStartMs = 0;
    std::optional<double> trimEndMs;
    std::optional<bool> loop;
    double volume = 1;
    bool muted = false;
    // group
    LayerList children;
    std::optional<bool> collapsed;
    std::optional<GroupMask> mask;
    std::optional<ComponentLink> component;

    Json extra = Json::object();
    bool operator==(const Layer&) const = default;

    bool isGroup() const { return type == LayerType::Group; }
    // A result of 0.5, 0.5 is the middle of the box whatever its size. The unset pivot itself
    // stays unset, so reading it this way does not change the record.
    Point pivotOrCenter() const { return pivot.value_or(Point{0.5, 0.5}); }
    bool flippedX() const { return flipX.value_or(false); }
    bool flippedY() const { return flipY.value_or(false); }
};

// ---------------------------------------------------------------- frames and project

struct FrameTransition {
    // A frame has this record in any case, with "none" as the starting type, whereas its `camera`
    // is unset when there is no move.
    QString type = "none";
    std::optional<double> durationMs;
    std::optional<QString> direction;
    std::optional<QString> color;
    std::optional<Easing> easing;
    Json extra = Json::object();
    bool operator==(const FrameTransition&) const = default;
};

struct CameraMove {
    QString preset;
    double strength = 0.2;
    double startMs = 0;
    double durationMs = 3000;
    Easing easing;
    Json extra = Json::object();
    bool operator==(const CameraMove&) const = default;
};

struct Frame {
    QString id;
    QString name = "Frame 1";
    double durationMs = 3000;
    // Given explicitly because a default Fill is solid black.
    Fill background = Fill::solid("#ffffff");
    LayerList layers;
    FrameTransition transitionOut;
    std::optional<CameraMove> camera;
    Json extra = Json::object();
    bool operator==(const Frame&) const = default;
};
using FramePtr = std::shared_ptr<const Frame>;

struct Canvas {
    double width = 1080;
    double height = 1080;
    std::optional<QString> presetId;
    Json extra = Json::object();
    bool operator==(const Canvas&) const = default;
};

struct AudioClip {
    QString id;
    QString assetId;
    QString name;
    double lane = 0;
    double startMs = 0;
    double trimStartMs = 0;
    double durationMs = 100;
    double volume = 1;
    double fadeInMs = 0;
    double fadeOutMs = 0;
    bool muted = false;
    // Unset means that there is no list, which differs from a list without any beats.
    std::optional<std::vector<double>> beats;
    std::optional<double> bpm;
    Json extra = Json::object();
    bool operator==(const AudioClip&) const = default;
};

struct Project {
    double version = 1;
    QString id;
    QString name = "Untitled project";
    Canvas canvas;
    double fps = 30;
    // Frames are shared by pointer, so a copied Project reuses them. Audio clips and components
    // are held by value and are copied along with it.
    std::vector<FramePtr> frames;
    std::vector<AudioClip> audioClips;
    std::optional<std::vector<ComponentEntry>> components;
    Json extra = Json::object();
    bool operator==(const Project&) const = default;
};
using ProjectPtr = std::shared_ptr<const Project>;

}  // namespace tovasco::model
