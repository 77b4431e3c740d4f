/*
 * Builds ready-to-use projects, frames and layers by filling a plain record with defaults and then
 * handing it to the caller's optional override function. Layer factories share one path:
 * createLayerBase gives identity and a centred box, styled adds the type and the default look, the
 * factory sets its own fields, and finish runs the overrides. Because overrides come last they win
 * over the defaults, but nothing is recomputed after them. The preset tables are function-local
 * statics, so references and pointers into them stay valid while the program runs.
 */
#include "document/factories.h"

#include "base/numbers.h"
#include "document/font_catalogue.h"
#include "document/text_layout.h"

#include <QDateTime>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace tovasco::model {

using base::roundHalfUp;

QString createId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString createFallbackId() {
    // Atomic, so two threads asking in the same millisecond still get different counter values and
    // therefore different ids.
    static std::atomic<qint64> counter{0};
    const qint64 n = ++counter;
    return QStringLiteral("id-%1-%2")
        .arg(QString::number(QDateTime::currentMSecsSinceEpoch(), 36), QString::number(n, 36));
}

const std::vector<CanvasPreset>& canvasPresets() {
    static const std::vector<CanvasPreset> presets = {
        {"square", "Square", "Instagram post", 1080, 1080},
        {"portrait", "Portrait", "Instagram feed", 1080, 1350},
        {"story", "Story", "Reels, TikTok, Stories", 1080, 1920},
        {"landscape", "Landscape", "YouTube, X", 1920, 1080},
        {"standard", "Standard", "Presentation, classic video", 1440, 1080},
    };
    return presets;
}

// Exact, case-sensitive match on the id. The pointer refers to the static table, so the caller
// must not delete it; an unknown id gives null.
const CanvasPreset* findCanvasPreset(const QString& id) {
    for (const auto& p : canvasPresets())
        if (p.id == id) return &p;
    return nullptr;
}

// Size and presetId have to agree with the "square" entry of canvasPresets(); change them
// together.
Canvas defaultCanvas() {
    Canvas c;
    c.width = 1080;
    c.height = 1080;
    c.presetId = QStringLiteral("square");
    return c;
}

// The name is a fixed "Frame 1", whatever frames already exist. A caller that adds to a project
// has to set a fitting name in the overrides, as addFrame does with nextFrameName.
Frame createFrameRecord(const FrameOverrides& overrides) {
    Frame f;
    f.id = createId();
    f.name = QStringLiteral("Frame 1");
    f.durationMs = defaultFrameDurationMs;
    f.background = Fill::solid("#ffffff");
    f.transitionOut = FrameTransition{};
    if (overrides) overrides(f);
    return f;
}

FramePtr createFrame(const FrameOverrides& overrides) { return std::make_shared<const Frame>(createFrameRecord(overrides)); }

Project createProjectRecord(const ProjectOverrides& overrides) {
    Project p;
    p.version = 1;
    p.id = createId();
    p.name = QString::fromLatin1(defaultProjectName);
    p.canvas = defaultCanvas();
    p.fps = 30;
    // One default frame exists before the overrides run, so an override that appends frames ends
    // up with this one in front, while one that assigns the list drops it.
    p.frames = {createFrame()};
    if (overrides) overrides(p);
    return p;
}

ProjectPtr createProject(const ProjectOverrides& overrides) {
    return std::make_shared<const Project>(createProjectRecord(overrides));
}

LayerStyle defaultLayerStyle() {
    LayerStyle s;
    s.fill = Fill::solid(defaultShapeColor);
    s.stroke = Stroke{false, "#1c1917", 4, Json::object()};
    s.shadow = Shadow{false, "#00000040", 24, 0, 12, Json::object()};
    return s;
}

// The side is 40% of the shorter canvas side, and the box is centred in whole pixels. On 1920 x
// 1080 with aspect 1 that gives 432 x 432 at (744, 324); aspect 2 halves the height to 216 and
// moves y to 432. The aspect is a divisor, so it must not be zero.
Rect defaultLayerBox(const Canvas& canvas, double aspect) {
    const double width = roundHalfUp(0.4 * std::min(canvas.width, canvas.height));
    const double height = roundHalfUp(width / aspect);
    return Rect{roundHalfUp((canvas.width - width) / 2), roundHalfUp((canvas.height - height) / 2), width, height};
}

// Leaves the type and the look unset; styled() fills them in for the factories below.
Layer createLayerBase(const QString& name, const Canvas& canvas) {
    Layer l;
    l.id = createId();
    l.name = name;
    l.visible = true;
    l.locked = false;
    l.rotation = 0;
    l.scale = 1;
    l.opacity = 1;
    const Rect box = defaultLayerBox(canvas);
    l.x = box.x;
    l.y = box.y;
    l.width = box.width;
    l.height = box.height;
    return l;
}

namespace {

Layer styled(LayerType type, const QString& name, const Canvas& canvas) {
    Layer l = createLayerBase(name, canvas);
    l.type = type;
    const LayerStyle s = defaultLayerStyle();
    l.fill = s.fill;
    l.stroke = s.stroke;
    l.shadow = s.shadow;
    return l;
}

// Last step of the layer factories. The box is not centred again here: an override that only
// narrows a default rectangle on a 1080 x 1080 canvas from 432 to 100 keeps x at 324, so it has to
// set x itself to stay in the middle.
Layer finish(Layer l, const LayerOverrides& overrides) {
    if (overrides) overrides(l);
    return l;
}

// Reads the layer's width and height, so call it after both have their final values.
void centre(Layer& l, const Canvas& canvas) {
    l.x = roundHalfUp((canvas.width - l.width) / 2);
    l.y = roundHalfUp((canvas.height - l.height) / 2);
}

}  // namespace

Layer createRectLayer(const Canvas& canvas, const LayerOverrides& overrides) {
    Layer l = styled(LayerType::Rect, "Rectangle", canvas);
    l.cornerRadius = 0;
    return finish(std::move(l), overrides);
}

Layer createEllipseLayer(const Canvas& canvas, const LayerOverrides& overrides) {
    return finish(styled(LayerType::Ellipse, "Ellipse", canvas), overrides);
}

Layer createPolygonLayer(const Canvas& canvas, const LayerOverrides& overrides) {
    Layer l = styled(LayerType::Polygon, "Polygon", canvas);
    l.sides = 6;
    return finish(std::move(l), overrides);
}

Layer createStarLayer(const Canvas& canvas, const LayerOverrides& overrides) {
    Layer l = styled(LayerType::Star, "Star", canvas);
    l.fill = Fill::solid("#facc15");
    l.points = 5;
    l.innerRatio = 0.45;
    return finish(std::move(l), overrides);
}

Layer createPathLayer(const Canvas& canvas, const ShapeDef& shape, const LayerOverrides& overrides) {
    Layer l = styled(LayerType::Path, shape.label, canvas);
    l.shapeId = shape.id;
    l.path = shape.path;
    return finish(std::move(l), overrides);
}

// Three times the stroke, but at least 12, so heads on thin lines stay visible: stroke 12 gives
// 36, stroke 3 gives 12 rather than 9.
double lineHeadSize(double strokeWidth) { return std::max(3 * strokeWidth, 12.0); }

// The box must hold the taller of line and head, so one head at either end is enough to switch to
// the head size. Stroke 12 gives 36 with a head and 12 without. Rounding up and the floor of 1
// keep a hairline of 0.5 from getting a box thinner than one unit.
double lineBoxHeight(double strokeWidth, const QString& startHead, const QString& endHead) {
    const bool heads = startHead != QLatin1String("none") || endHead != QLatin1String("none");
    return std::max(1.0, std::ceil(heads ? lineHeadSize(strokeWidth) : strokeWidth));
}

Layer createLineLayer(const Canvas& canvas, const QString& kind, const LayerOverrides& overrides) {
    // Any kind other than "arrow" gives a plain line without heads.
    const bool arrow = kind == QLatin1String("arrow");
    Layer l = styled(LayerType::Line, arrow ? "Arrow" : "Line", canvas);
    l.stroke = Stroke{true, "#1c1917", 12, Json::object()};
    l.startHead = "none";
    l.endHead = arrow ? "triangle" : "none";
    l.dashed = false;
    l.width = roundHalfUp(0.5 * std::min(canvas.width, canvas.height));
    // The 12 repeats the stroke width set above, and the heads must already be set, since both
    // decide the height. An arrow on a 1080 x 1080 canvas becomes 540 x 36 and centre() then puts
    // it at (270, 522).
    l.height = lineBoxHeight(12, l.startHead, l.endHead);
    centre(l, canvas);
    return finish(std::move(l), overrides);
}

QString iconDisplayName(const QString& iconName) {
    QString out;
    for (qsizetype i = 0; i < iconName.size(); ++i) {
        const QChar c = iconName[i];
        // A space goes in only where a lower-case letter meets a capital or a digit, so runs stay
        // together: "Wifi24" becomes "Wifi 24", and the two leading capitals of "AArrowDown" are
        // not split, giving "AArrow Down".
        if (i > 0 && iconName[i - 1].isLower() && (c.isUpper() || c.isDigit())) out += u' ';
        out += c;
    }
    return out;
}

Layer createIconLayer(const Canvas& canvas, const QString& iconName, const LayerOverrides& overrides) {
    Layer l = styled(LayerType::Icon, iconDisplayName(iconName), canvas);
    l.fill = Fill::solid("#1c1917");
    l.iconName = iconName;
    l.iconStrokeWidth = 2;
    // Three quarters of the default box: 432 becomes 324 on a 1080 x 1080 canvas. The new size
    // makes the inherited position wrong, hence the centre() call below.
    const double side = roundHalfUp(0.75 * defaultLayerBox(canvas).width);
    l.width = side;
    l.height = side;
    centre(l, canvas);
    return finish(std::move(l), overrides);
}

namespace {

// Fits the picture into 60% of the canvas in both directions with its proportions kept, and never
// enlarges it because the factor stops at 1. A 4000 x 3000 picture on 1080 x 1080 gets factor
// 0.162 and becomes 648 x 486 at (216, 297).
void placePicture(Layer& l, const Canvas& canvas, const ImageAssetInfo& asset) {
    // A missing or negative size counts as 1, which avoids dividing by zero.
    const double pw = asset.width > 0 ? asset.width : 1;
    const double ph = asset.height > 0 ? asset.height : 1;
    const double factor = std::min({0.6 * canvas.width / pw, 0.6 * canvas.height / ph, 1.0});
    // Very long, thin pictures could round to zero on the short side; the floor of 1 prevents
    // that.
    l.width = std::max(1.0, roundHalfUp(pw * factor));
    l.height = std::max(1.0, roundHalfUp(ph * factor));
    centre(l, canvas);
}

}  // namespace

Layer createImageLayer(const Canvas& canvas, const ImageAssetInfo& asset, const LayerOverrides& overrides) {
    Layer l = styled(LayerType::Image, asset.name, canvas);
    l.assetId = asset.id;
    l.fit = "cover";
    l.cornerRadius = 0;
    placePicture(l, canvas, asset);
    return finish(std::move(l), overrides);
}

Layer createVideoLayer(const Canvas& canvas, const ImageAssetInfo& asset, const LayerOverrides& overrides) {
    Layer l = styled(LayerType::Video, asset.name, canvas);
    l.assetId = asset.id;
    l.fit = "cover";
    l.cornerRadius = 0;
    placePicture(l, canvas, asset);
    l.trimStartMs = 0;
    l.volume = 1;
    l.muted = false;
    return finish(std::move(l), overrides);
}

// createTextLayer indexes this table with the enum value, so the rows must stay in the order of
// TextPreset.
const std::vector<TextPresetInfo>& textPresets() {
    static const std::vector<TextPresetInfo> presets = {
        {TextPreset::Heading, "heading", "Heading", "Add a heading", 800, 96, 1.1, -1},
        {TextPreset::Subheading, "subheading", "Subheading", "Add a subheading", 600, 56, 1.2, 0},
        {TextPreset::Body, "body", "Body text", "Add a little bit of body text", 400, 36, 1.4, 0},
    };
    return presets;
}

Layer createTextLayer(const Canvas& canvas, TextPreset preset, const LayerOverrides& overrides) {
    const TextPresetInfo& info = textPresets()[static_cast<size_t>(preset)];
    Layer l = styled(LayerType::Text, info.label, canvas);
    l.fill = Fill::solid("#1c1917");
    l.text = info.text;
    l.font = FontSpec{defaultFontFamily, info.weight, info.size, info.lineHeight, info.letterSpacing, false,
                      Json::object()};
    l.align = "center";
    l.autoWidth = true;
    // First of two runs of the overrides: the caller's text and font have to be in place before
    // the box is fitted and centred. finish() runs them again so that an explicit position or size
    // survives those two steps. The function must therefore give the same result when run twice;
    // one that appends to the text would append twice.
    if (overrides) overrides(l);
    fitTextBox(l, l.width);
    centre(l, canvas);
    return finish(std::move(l), overrides);
}

}  // namespace tovasco::model
