#pragma once
// What a standard shape cannot draw by itself: the frosted-glass backdrop
// blur with its tint, extra fills, strokes and shadows, and pictures whose
// adjustments animate (drawn through a filter). All drawing goes through a
// QPainter on a QImage (the glass reads what was drawn beneath it).

#include "document/records.h"
#include "render/fills.h"
#include "render/image_filter.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tovasco::engine {

// The extra fills (solid and gradient ones only), strokes and shadows of a
// rect, ellipse, polygon, star or path layer.
struct LayerExtras {
    std::vector<model::Fill> fills;
    std::vector<model::Stroke> strokes;
    std::vector<model::Shadow> shadows;
    bool operator==(const LayerExtras&) const = default;

    // Some enabled extra shadow, some fill, or some enabled stroke wider than 0.
    bool hasSomethingToDraw() const;
};

// The extras of a layer, absent when all three lists are empty or the kind
// takes none.
std::optional<LayerExtras> layerExtras(const model::Layer& layer);

// The outline that decorations follow, in the layer's own coordinates.
struct ClipShape {
    enum class Kind { Rect, Ellipse, Polygon, Path };
    Kind kind = Kind::Rect;
    double width = 0;  // rect, path
    double height = 0;
    std::array<double, 4> radii{};  // rect: top-left, top-right, bottom-right, bottom-left
    double radiusX = 0;             // ellipse, centred on the origin
    double radiusY = 0;
    std::vector<double> points;     // polygon: flat x, y list
    QPainterPath data;              // path: the scaled path data

    QRectF bounds() const;
    QPainterPath path() const;
};

// A rectangle with four corner radii, each clamped to 0..min(w/2, h/2).
QPainterPath roundedRectPath(const QRectF& rect, const std::array<double, 4>& radii);

struct Decorations {
    std::optional<ClipShape> clip;
    double backdropBlur = 0;
    std::optional<model::GlassTint> glassTint;
    std::optional<model::ImageAdjustments> imageFilter;  // live adjustments
    std::optional<LayerExtras> extras;
    QRectF box;  // the box extra gradients span
};

// True when the node needs the decorated drawing: a clip and a backdrop blur,
// extras with something to draw, or an image filter.
bool needsDecorations(const Decorations& decorations);

// Scale of the painter's device matrix: sqrt|ad - bc| (1 when 0).
double currentTransformScale(const QPainter& painter);

// Frosted glass: the pixels already drawn beneath the clip shape, blurred by
// `radius` layer pixels and tinted. Does nothing unless the painter draws
// on a QImage.
void drawFrostedGlass(QPainter& painter, const ClipShape& clip, double radius,
                      const std::optional<model::GlassTint>& tint);

// A drop shadow of a path (in layer coordinates): the shape's silhouette in
// the colour, blurred like a canvas shadow (deviation blur / 2), moved by the
// offsets. Blur and offsets are device pixels. Only the silhouette's alpha
// is blurred, at reduced resolution for larger blurs, and the small mask is
// drawn stretched with smooth filtering. The blurred masks of the drawing
// thread's recent shadows are kept (see shadowMaskCacheStats): a shape that
// only moves reuses its mask.
void drawPathShadow(QPainter& painter, const QPainterPath& path, const QColor& color, double blur, double offsetX,
                    double offsetY);
// The shadow of several paths together (their silhouettes overlaid).
void drawPathShadow(QPainter& painter, const std::vector<QPainterPath>& paths, const QColor& color, double blur,
                    double offsetX, double offsetY);

// The shadow masks kept by the calling thread: at most `maxEntries` masks
// and `maxBytes` of them; the least recently drawn go first.
struct ShadowMaskCacheStats {
    int entries = 0;
    long long bytes = 0;
    long long hits = 0;
    long long misses = 0;
    static constexpr int maxEntries = 256;
    static constexpr long long maxBytes = 8ll * 1024 * 1024;
};
ShadowMaskCacheStats shadowMaskCacheStats();
void clearShadowMaskCache();

// Draws a picture (premultiplied ARGB32) stretched over `rect` (the
// painter's coordinates) with smooth filtering, at the painter's opacity.
// Under a transform without rotation or shear, with source-over on a
// premultiplied image and no clip or a rectangular one, this writes the
// pixels itself on the calling thread; otherwise QPainter draws it.
void drawImageSmooth(QPainter& painter, const QRectF& rect, const QImage& image);
// The same for an alpha mask (Format_Alpha8) painted in one colour; `rect`
// in device pixels.
void drawMaskSmooth(QPainter& painter, const QRectF& deviceRect, const QImage& mask, const QColor& color);

// Runs `draw` into an off-screen picture covering `deviceBounds` (device
// pixels) with the painter's transform, puts the picture through the filter
// and draws it in place.
void drawFiltered(QPainter& painter, const QRectF& deviceBounds, const CanvasFilter& filter,
                  const std::function<void(QPainter&)>& draw);

// The shape a decorated node draws around.
struct DecoratedShape {
    // Draws the shape's fill and its own drop shadow (through the live
    // adjustments when set); the own stroke too when `withStroke`.
    std::function<void(QPainter&, bool withStroke)> draw;
    StrokeAttrs stroke;       // the shape's own stroke
    bool dashed = false;      // draw-on in progress
    double canvasPixelRatio = 1;
};

// The decorated drawing: glass, extra shadows, the shape, extra fills, extra
// strokes, then the shape's own stroke. Strokes keep their width in stage
// pixels whatever the transform.
void drawDecorated(QPainter& painter, const Decorations& decorations, const DecoratedShape& shape);

}  // namespace tovasco::engine
