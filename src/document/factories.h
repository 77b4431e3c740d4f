/*
 * Declares the factories and the plain structs that feed them. The "Record" functions return a
 * value that can still be edited, while createFrame and createProject wrap the same result in a
 * shared pointer to const. Each override function receives the record after its defaults are set
 * and may change any field, the id included. Layer factories need the canvas because size and
 * position are derived from it.
 */
#pragma once
// New projects, frames and layers with their defaults, the canvas size
// presets and the text presets.

#include "document/records.h"

#include <functional>
#include <vector>

namespace tovasco::model {

// A random UUID (lower case, without braces).
QString createId();
// The id used where no UUID source exists: "id-" + ms since 1970 in base 36 +
// "-" + a running counter from 1 in base 36.
QString createFallbackId();

struct CanvasPreset {
    // Stored in Canvas::presetId for the default canvas, so renaming an id also affects
    // defaultCanvas().
    QString id;
    QString label;
    QString hint;
    int width;
    int height;
};
const std::vector<CanvasPreset>& canvasPresets();
const CanvasPreset* findCanvasPreset(const QString& id);

inline constexpr int maxCanvasSide = 4096;
inline constexpr int minCanvasSide = 16;
// Together with the minimum below, the range setFrameDuration clamps to.
inline constexpr double maxFrameDurationMs = 60000;
inline constexpr double minFrameDurationMs = 100;
// Used for a frame created without overrides; addFrame replaces it with the active frame's
// duration when there is one.
inline constexpr double defaultFrameDurationMs = 3000;
inline const char* const defaultProjectName = "Untitled project";
inline const char* const defaultShapeColor = "#84cc16";

Canvas defaultCanvas();

using ProjectOverrides = std::function<void(Project&)>;
using FrameOverrides = std::function<void(Frame&)>;
using LayerOverrides = std::function<void(Layer&)>;

Project createProjectRecord(const ProjectOverrides& overrides = {});
ProjectPtr createProject(const ProjectOverrides& overrides = {});
Frame createFrameRecord(const FrameOverrides& overrides = {});
FramePtr createFrame(const FrameOverrides& overrides = {});

// The look shared by new layers. Factories such as the star, icon and line ones replace single
// parts of it afterwards.
struct LayerStyle {
    Fill fill;
    Stroke stroke;
    Shadow shadow;
};
LayerStyle defaultLayerStyle();
// `aspect` is width divided by height and must not be zero.
Rect defaultLayerBox(const Canvas& canvas, double aspect = 1);
// The result has no type set yet, so it is a starting point and not a finished layer.
Layer createLayerBase(const QString& name, const Canvas& canvas);

// The label becomes the layer's name, and the id and path are stored on the layer as given.
struct ShapeDef {
    QString id;
    QString label;
    QString path;
};
// Describes videos as well as images: createVideoLayer takes the same struct.
struct ImageAssetInfo {
    QString id;
    QString name;
    // Source size in the asset's own units. Zero, the default, stands for an unknown size and is
    // treated as 1 when the layer is placed.
    double width = 0;
    double height = 0;
};

// The values serve as indexes into textPresets(), so a new entry needs a row at the same position
// there.
enum class TextPreset { Heading, Subheading, Body };
struct TextPresetInfo {
    TextPreset preset;
    QString key;    // "heading", "subheading", "body"
    QString label;  // "Heading", ...
    QString text;
    double weight;
    double size;
    double lineHeight;
    double letterSpacing;
};
const std::vector<TextPresetInfo>& textPresets();

Layer createRectLayer(const Canvas& canvas, const LayerOverrides& overrides = {});
Layer createEllipseLayer(const Canvas& canvas, const LayerOverrides& overrides = {});
Layer createPolygonLayer(const Canvas& canvas, const LayerOverrides& overrides = {});
Layer createStarLayer(const Canvas& canvas, const LayerOverrides& overrides = {});
Layer createPathLayer(const Canvas& canvas, const ShapeDef& shape, const LayerOverrides& overrides = {});
Layer createLineLayer(const Canvas& canvas, const QString& kind = "line", const LayerOverrides& overrides = {});
Layer createIconLayer(const Canvas& canvas, const QString& iconName, const LayerOverrides& overrides = {});
Layer createImageLayer(const Canvas& canvas, const ImageAssetInfo& asset, const LayerOverrides& overrides = {});
Layer createVideoLayer(const Canvas& canvas, const ImageAssetInfo& asset, const LayerOverrides& overrides = {});
// Unlike the other layer factories, this one runs `overrides` twice, before and after fitting the
// box, so the function must be repeatable.
Layer createTextLayer(const Canvas& canvas, TextPreset preset = TextPreset::Body,
                      const LayerOverrides& overrides = {});

// "ArrowRight" -> "Arrow Right", "Building2" -> "Building 2".
QString iconDisplayName(const QString& iconName);

double lineHeadSize(double strokeWidth);
// Pass "none" for an end without a head; any other text counts as a head.
double lineBoxHeight(double strokeWidth, const QString& startHead, const QString& endHead);

}  // namespace tovasco::model
