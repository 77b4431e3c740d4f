#pragma once
// Fills, strokes, shadows and image adjustments turned into paint: the fill
// attributes of a drawn shape, the one colour that stands for a fill, the CSS
// background of a swatch, and pictures with their adjustments baked in.

#include "document/records.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace tovasco::engine {

// Drawn in place of a missing picture or an unavailable video.
inline const QString missingMediaColor = QStringLiteral("#d6d3d1");

// What the renderer needs of an imported picture.
struct ImageAssetView {
    QImage image;
    double width = 0;
    double height = 0;
};

// What the renderer needs of an imported video.
struct VideoAssetView {
    QString id;
    QImage poster;
    double width = 0;
    double height = 0;
    double durationMs = 0;
};

// Looks imported media up by asset id; empty functions know no assets.
struct AssetResolver {
    std::function<std::optional<ImageAssetView>(const QString&)> image;
    std::function<std::optional<VideoAssetView>(const QString&)> video;

    std::optional<ImageAssetView> findImage(const QString& id) const { return image ? image(id) : std::nullopt; }
    std::optional<VideoAssetView> findVideo(const QString& id) const { return video ? video(id) : std::nullopt; }
};

// A fill that exists only while drawing: a picture (a video frame or a
// poster) placed by fit and crop.
struct PictureFill {
    QImage image;
    double width = 0;  // the picture's pixels
    double height = 0;
    QString fit = "cover";
    std::optional<model::CropRect> crop;
    bool operator==(const PictureFill& o) const {
        return image.cacheKey() == o.image.cacheKey() && width == o.width && height == o.height && fit == o.fit &&
               crop == o.crop;
    }
};

using RenderFill = std::variant<model::Fill, PictureFill>;

// ---------------------------------------------------------------- adjustments

model::ImageAdjustments neutralAdjustments();
bool isNeutral(const std::optional<model::ImageAdjustments>& adjustments);

struct AdjustmentPreset {
    QString name;
    model::ImageAdjustments adjustments;
};
// "Black & white", "Warm", "Cool", "Vivid", "Faded".
const std::vector<AdjustmentPreset>& adjustmentPresets();

// The animatable properties that drive adjustments.
bool isAdjustmentProperty(const QString& property);

// An image or video layer with an animation block on an adjustment property.
bool hasAnimatedAdjustments(const model::Layer& layer);

// "brightness(B%) contrast(C%) saturate(S%) blur(X.XXpx)" for drawing with
// live adjustments; the blur is scaled and written with two decimals.
QString adjustmentFilter(const model::ImageAdjustments& adjustments, double scale = 1);

// The same text with the blur as stored ("blur(0px)"), as used when baking.
QString bakedAdjustmentFilter(const model::ImageAdjustments& adjustments);

// The picture itself when every adjustment is 0; else the picture with the
// adjustments baked in. Each source picture keeps its 32 most recent
// variants; safe to call from several threads.
QImage adjustedImage(const QImage& picture, const std::optional<model::ImageAdjustments>& adjustments);
void clearAdjustedImageCache();

// ---------------------------------------------------------------- colours of fills

// The one colour that stands for a fill: the animation engine's rule for
// document fills (model::fillBaseColor), "#808080" for picture fills.
QString fillBaseColor(const RenderFill& fill);

// The poster scaled into one pixel as "rgb(r, g, b)"; `missingMediaColor`
// when there is no poster or the pixel is fully transparent. Remembered per
// poster.
QString videoPosterColor(const std::optional<VideoAssetView>& video);

// A CSS background for swatches.
QString fillCssBackground(const model::Fill& fill, const AssetResolver& assets = {});

// ---------------------------------------------------------------- paint

struct GradientPaintStop {
    double offset = 0;
    QString color;  // rgba text
    QColor qcolor;
};

struct FillAttrs {
    enum class Kind { Color, LinearGradient, RadialGradient, Pattern };
    Kind kind = Kind::Color;
    // colour
    QString color;  // rgba text
    QColor qcolor;
    // gradients: linear from start to end; radial centred on start, radius
    // startRadius to endRadius
    QPointF start, end;
    double startRadius = 0;
    double endRadius = 0;
    std::vector<GradientPaintStop> stops;  // sorted by offset
    // pattern: the picture scaled by patternScale with its origin at
    // patternPosition, not repeated
    QImage pattern;
    double patternScale = 1;
    QPointF patternPosition;

    // The area the pattern covers (pictures are not repeated).
    QRectF patternRect() const;
    // A QBrush for this paint (a pattern brush must be clipped to patternRect).
    QBrush brush() const;
};

// Paint of a shape for a fill over the box.
FillAttrs fillAttrs(const RenderFill& fill, const QRectF& box, const AssetResolver& assets = {});

// Linear gradient end points over a box (0° left to right, 90° top to bottom).
std::pair<QPointF, QPointF> linearGradientPoints(double angleDegrees, const QRectF& box);

struct StrokeAttrs {
    bool enabled = false;
    QString color;
    QColor qcolor;
    double width = 0;
};
StrokeAttrs strokeAttrs(const model::Stroke& stroke);

struct ShadowAttrs {
    bool enabled = false;
    QString color;
    QColor qcolor;
    double blur = 0;
    double offsetX = 0;
    double offsetY = 0;
    double opacity = 1;  // the alpha lives in the colour
};
ShadowAttrs shadowAttrs(const model::Shadow& shadow);

}  // namespace tovasco::engine
