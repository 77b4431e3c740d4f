/*
 * Computes the values and edits behind the inspectors as free functions over layers and frames.
 * Most take the old record unchanged and return a new value, while `applyFrostedGlass` edits its
 * layer in place. Geometry is rounded to hundredths before it is returned. The animation functions
 * for summary and click share `endOf`, so the text shown and the block selected agree on where a
 * block ends. No state is kept apart from the constant table of blend modes.
 */
#include "features/properties/properties_logic.h"

#include "animation/evaluate.h"
#include "animation/properties.h"
#include "base/numbers.h"
#include "document/layer_tree.h"
#include "render/camera.h"

#include <algorithm>

namespace tovasco::ui::properties {

using model::Layer;
using model::LayerType;

// ---------------------------------------------------------------- layout

Layer resizedLayer(const Layer& layer, std::optional<double> width, std::optional<double> height,
                   bool keepProportions) {
    // The copy takes the changes while `layer` keeps the old sizes, which the pivot correction
    // below still needs.
    Layer l = layer;
    const double oldW = layer.width, oldH = layer.height;
    double w = oldW, h = oldH;
    if (layer.type == LayerType::Icon) {
        // Width wins when both sides are given. With neither, both sides take the old width.
        const double size = std::max(1.0, width.value_or(height.value_or(oldW)));
        w = h = size;
    } else if (layer.type == LayerType::Text) {
        // A height has no effect on the size of text, but a call with only a height still turns
        // automatic width off.
        if (width) w = std::max(1.0, *width);
        l.autoWidth = false;
        l.autoWidthUnset = false;
    } else {
        // With proportions kept, a 200 × 100 layer given the width 300 becomes 300 × 150. If both
        // sides are given, the height is handled last and decides the width as well. An old side
        // of zero has no ratio, so the checks avoid the division and leave the other side alone.
        if (width) {
            w = std::max(1.0, *width);
            if (keepProportions && oldW > 0) h = std::max(1.0, w * oldH / oldW);
        }
        if (height) {
            h = std::max(1.0, *height);
            if (keepProportions && oldH > 0) w = std::max(1.0, h * oldW / oldH);
        }
    }
    // The position moves by the pivot's share of the size change. With x 100, width 200 to 300 and
    // pivot 0.5, x becomes 100 + 0.5 × (200 − 300) = 50, and the pivot stays at 200. The rounded
    // size is used, so position and stored size fit together.
    const model::Point pv = layer.pivotOrCenter();
    l.width = base::roundToHundredths(w);
    l.height = base::roundToHundredths(h);
    l.x = base::roundToHundredths(layer.x + pv.x * (oldW - l.width));
    l.y = base::roundToHundredths(layer.y + pv.y * (oldH - l.height));
    return l;
}

QString pivotButtonName(double x, double y) {
    return "Pivot " + base::formatNumberQ(x * 100) + "% " + base::formatNumberQ(y * 100) + "%";
}

double cornerLimit(const Layer& layer) { return std::max(0.0, std::min(layer.width, layer.height) / 2); }

double shownCornerRadius(const Layer& layer) {
    if (layer.corners) return *std::max_element(layer.corners->begin(), layer.corners->end());
    return layer.cornerRadius;
}

// ---------------------------------------------------------------- multi-selection

model::Rect selectionBox(const std::vector<model::LayerPtr>& layers) {
    // Each pointer is dereferenced, so the list must not hold null layers.
    std::vector<model::Rect> rects;
    for (const auto& l : layers) rects.push_back(model::transformedBounds(*l));
    return model::unionBounds(rects).value_or(model::Rect{});
}

Layer scaledInBox(const Layer& layer, const model::Rect& box, double fx, double fy) {
    Layer l = layer;
    // The distance from the box's corner is scaled, not the coordinate: with the box at 100, a
    // layer at 150 and a factor of 2, x becomes 200. Sizes stop at 1, so a factor of zero can't
    // collapse a layer.
    l.x = base::roundToHundredths(box.x + (layer.x - box.x) * fx);
    l.y = base::roundToHundredths(box.y + (layer.y - box.y) * fy);
    l.width = base::roundToHundredths(std::max(1.0, layer.width * fx));
    if (layer.type == LayerType::Text) {
        // Text scales through its font size by the horizontal factor alone; `fy` moves it but
        // changes neither font nor stored height. Automatic width goes off so that the scaled
        // width holds.
        l.font.size = layer.font.size * fx;
        l.autoWidth = false;
        l.autoWidthUnset = false;
    } else {
        l.height = base::roundToHundredths(std::max(1.0, layer.height * fy));
    }
    // A line's thickness follows the vertical factor, so stretching it sideways makes it longer,
    // not thicker.
    if (layer.type == LayerType::Line) l.stroke.width = layer.stroke.width * fy;
    if (layer.type == LayerType::Rect || layer.type == LayerType::Image || layer.type == LayerType::Video) {
        // The smaller factor keeps a radius within half the shorter side if it was so before: at
        // fx 2 and fy 0.5 a radius of 10 becomes 5.
        const double f = std::min(fx, fy);
        l.cornerRadius = layer.cornerRadius * f;
        if (l.corners)
            for (double& c : *l.corners) c *= f;
    }
    return l;
}

QString selectionHeader(size_t count) { return QString::number(count) + " layers selected"; }

QString deleteButtonName(size_t count) {
    return count == 1 ? QStringLiteral("Delete layer") : "Delete " + QString::number(count) + " layers";
}

// ---------------------------------------------------------------- frame and camera

double frameDurationMsFromSeconds(double seconds) { return base::roundHalfUp(seconds * 1000); }

QString resizeQuestionTitle(double width, double height) {
    return "Resize canvas to " + base::formatNumberQ(width) + QStringLiteral(" × ") + base::formatNumberQ(height) +
           "?";
}

std::optional<model::CameraMove> cameraAfterChoice(const model::Frame& frame, const QString& preset) {
    if (preset.isEmpty()) return std::nullopt;
    // Switching presets changes only the name and keeps the other settings of the frame's move.
    // Defaults are built only for a frame that had none.
    if (frame.camera) {
        model::CameraMove move = *frame.camera;
        move.preset = preset;
        return move;
    }
    return engine::defaultCameraMove(frame, preset);
}

// ---------------------------------------------------------------- styles

model::Fill newExtraFill() {
    model::Fill f;
    f.type = model::FillType::LinearGradient;
    f.angle = 90;
    model::GradientStop a, b;
    a.color = "#ffffff00";
    a.offset = 0;
    b.color = "#ffffff66";
    b.offset = 1;
    f.stops = {a, b};
    return f;
}

model::Stroke newExtraStroke(double mainStrokeWidth) {
    model::Stroke s;
    s.enabled = true;
    s.color = "#0f172a";
    // Three times the main stroke but at least 4, so it shows beyond it: 1 gives 4, 2 gives 6.
    s.width = std::max(4.0, mainStrokeWidth * 3);
    return s;
}

model::Shadow newExtraShadow() {
    model::Shadow s;
    s.enabled = true;
    s.color = "#22d3ee99";
    s.blur = 40;
    s.offsetX = 0;
    s.offsetY = 0;
    return s;
}

// A layer type not listed here gets false. `showsGlass` and the fill in `applyFrostedGlass` depend
// on this list too, so adding a type changes all three.
bool showsExtraLists(const Layer& layer) {
    switch (layer.type) {
    case LayerType::Rect:
    case LayerType::Ellipse:
    case LayerType::Polygon:
    case LayerType::Star:
    case LayerType::Path: return true;
    default: return false;
    }
}

bool showsGlass(const Layer& layer) {
    return showsExtraLists(layer) || layer.type == LayerType::Image || layer.type == LayerType::Video;
}

// Doesn't check `showsGlass` itself. The layer's earlier stroke colour and width are overwritten;
// the fill is replaced only on shapes, so images and videos keep theirs.
void applyFrostedGlass(Layer& layer) {
    layer.backdropBlur = 24;
    if (showsExtraLists(layer)) layer.fill = model::Fill::solid("#ffffff2e");
    layer.stroke.enabled = true;
    layer.stroke.color = "#ffffff66";
    layer.stroke.width = 1.5;
    // Only a rectangle with square corners is rounded, so a chosen radius survives. A 200 × 100
    // rectangle gets 100 × 0.08 = 8.
    if (layer.type == LayerType::Rect && layer.cornerRadius == 0 && !layer.corners)
        layer.cornerRadius = base::roundHalfUp(std::min(layer.width, layer.height) * 0.08);
}

std::optional<model::GlassTint> tintWithColor(const std::optional<model::GlassTint>& tint, const QString& color) {
    model::GlassTint t;
    t.color = color;
    // A new colour keeps a positive strength; without one it starts at 0.3, since zero would leave
    // the choice invisible. `extra` is copied because the result starts from a fresh tint.
    t.amount = tint && tint->amount > 0 ? tint->amount : 0.3;
    if (tint) t.extra = tint->extra;
    return t;
}

std::optional<model::GlassTint> tintWithStrength(const std::optional<model::GlassTint>& tint, double percent) {
    // Zero removes the whole tint, its colour included, so raising the strength again starts from
    // #ffffff. Otherwise 25 percent is stored as 0.25.
    if (percent <= 0) return std::nullopt;
    model::GlassTint t = tint.value_or(model::GlassTint{});
    if (!tint) t.color = "#ffffff";
    t.amount = percent / 100;
    return t;
}

const std::vector<BlendModeGroup>& blendModeGroups() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<BlendModeGroup> groups{
        {"", {{"normal", "Normal"}}},
        {"Darken", {{"darken", "Darken"}, {"multiply", "Multiply"}, {"color-burn", "Color burn"}}},
        {"Lighten", {{"lighten", "Lighten"}, {"screen", "Screen"}, {"color-dodge", "Color dodge"}}},
        {"Contrast", {{"overlay", "Overlay"}, {"soft-light", "Soft light"}, {"hard-light", "Hard light"}}},
        {"Compare", {{"difference", "Difference"}, {"exclusion", "Exclusion"}}},
        {"Color", {{"hue", "Hue"}, {"saturation", "Saturation"}, {"color", "Color"}, {"luminosity", "Luminosity"}}},
    };
    return groups;
}

QString blendModeLabel(const std::optional<QString>& mode) {
    // A missing mode and a value that is not in the table both read as "Normal".
    const QString m = mode.value_or("normal");
    for (const auto& g : blendModeGroups())
        for (const auto& [value, label] : g.modes)
            if (value == m) return label;
    return "Normal";
}

std::optional<QString> storedBlendMode(const QString& choice) {
    // Normal is stored as no value, which `blendModeLabel` reads back as "Normal". Other choices
    // are not checked against the table.
    if (choice.isEmpty() || choice == "normal") return std::nullopt;
    return choice;
}

// ---------------------------------------------------------------- animation summaries

namespace {

double endOf(const model::AnimationBlock& b, bool plainEnd, double frameLengthMs) {
    return plainEnd ? b.startMs + b.durationMs : model::blockEndMs(b, frameLengthMs);
}

QString seconds1(double ms) { return QString::fromStdString(base::toFixed(ms / 1000, 1)); }

}  // namespace

QString blockSummary(const Layer& layer, const QString& property, bool plainEnd, double frameLengthMs) {
    QStringList parts;
    const QString label = model::propertyLabel(property);
    for (const auto& b : layer.animations) {
        if (b.property != property) continue;
        const double end = endOf(b, plainEnd, frameLengthMs);
        // A block's end may be infinite, which has no decimal text. Without a matching block the
        // result is an empty string.
        const QString endText = std::isfinite(end) ? seconds1(end) : QStringLiteral("∞");
        parts << label + QStringLiteral(" · ") + seconds1(b.startMs) + QStringLiteral("–") + endText + "s";
    }
    return parts.join(", ");
}

std::optional<QString> blockAtPlayhead(const Layer& layer, const QString& property, double playheadMs, bool plainEnd,
                                       double frameLengthMs) {
    std::optional<QString> first;
    for (const auto& b : layer.animations) {
        if (b.property != property) continue;
        // The first match is remembered so that a playhead in a gap still selects something. Both
        // ends count as covered: with blocks 0–1000 and 1000–2000 and the playhead at 1000, the
        // one stored earlier wins.
        if (!first) first = b.id;
        if (b.startMs <= playheadMs && playheadMs <= endOf(b, plainEnd, frameLengthMs)) return b.id;
    }
    return first;
}

bool designValueDiffers(const Layer& layer, double playheadMs) {
    for (const auto& b : layer.animations) {
        if (!model::canAnimateProperty(layer, b.property)) continue;
        // The end is excluded here, unlike in `blockAtPlayhead`: a block from 0 to 1000 no longer
        // runs at 1000, and one without duration never does. Only start plus duration counts, not
        // `blockEndMs`.
        if (!(b.startMs <= playheadMs && playheadMs < b.startMs + b.durationMs)) continue;
        // The comparison is exact, so the smallest difference counts.
        if (model::evaluateProperty(layer, b.property, playheadMs) != model::propertyBaseValue(layer, b.property))
            return true;
    }
    return false;
}

}  // namespace tovasco::ui::properties
