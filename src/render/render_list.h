#pragma once
// The render list: the pure step between the document and the drawing. The
// layers of one frame at a time become one RenderNode per drawn layer (and
// per repeater copy) with every animated value applied, text laid out, and
// fills and video frames resolved to something drawable. Nothing here draws;
// no drawing code reads the document directly.

#include "animation/text_split.h"
#include "document/records.h"
#include "document/text_layout.h"
#include "render/decorations.h"
#include "render/fills.h"
#include "render/pixel_effects.h"
#include "render/video_frames.h"

#include <QImage>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tovasco::engine {

enum class RenderKind { Group, Rect, Ellipse, Text, Polygon, Path, Line, Icon, Image };
const char* renderKindName(RenderKind kind);

// The offset from the animated position back to the stored one, and the
// stored rotation and scale: clips the layer to the box it has at rest.
struct RestMask {
    double dx = 0;
    double dy = 0;
    double rotation = 0;
    double scale = 1;
    bool operator==(const RestMask&) const = default;
};

// One unit of a text that is drawn unit by unit (split animations and
// scrambled text), in layout coordinates, with its evaluated offsets.
using RenderTextUnit = model::TextUnitState;

// The description of one layer at one time for drawing. One record for every
// kind; the fields of other kinds keep their defaults.
struct RenderNode {
    QString id;  // a repeater copy: the layer id, "#" and the copy index
    RenderKind kind = RenderKind::Rect;
    double centerX = 0;  // canvas position of the pivot point
    double centerY = 0;
    double width = 0;  // drawn box
    double height = 0;
    double pivotX = 0.5;
    double pivotY = 0.5;
    double restX = 0;  // the layer's stored top-left
    double restY = 0;
    std::optional<model::MotionPath> motionPath;
    double rotation = 0;
    double scale = 1;
    double scaleX = 1;  // stretch, times -1 when flipped (not on groups)
    double scaleY = 1;
    double skewX = 0;  // degrees, within ±60
    double skewY = 0;
    double opacity = 1;
    double blur = 0;
    double backdropBlur = 0;
    std::optional<model::GlassTint> glassTint;
    double drawOn = 100;
    std::optional<double> reveal;
    QString revealDirection = "left";
    std::optional<RestMask> restMask;
    std::optional<PixelEffects> effects;
    bool flipX = false;  // groups only
    bool flipY = false;
    bool locked = false;
    QString composite = "source-over";

    // shape-like kinds (all but group)
    RenderFill fill = model::Fill::solid("#000000");
    model::Stroke stroke;
    model::Shadow shadow;
    std::optional<LayerExtras> extras;

    // group
    std::vector<RenderNode> children;  // bottom first
    std::optional<model::GroupMask> mask;

    // rect and image: per corner (top-left, top-right, bottom-right, bottom-left)
    std::array<double, 4> cornerRadius{};

    // text
    model::TextLayoutPtr layout;
    QString font;  // CSS font text
    double letterSpacing = 0;
    std::optional<std::vector<RenderTextUnit>> units;  // none: the text is drawn whole
    std::optional<model::CursorPlacement> cursor;       // the typing cursor

    // polygon (polygons and stars): flat x, y list in the box
    std::vector<double> points;

    // path: data in a 0..100 box
    QString path;
    bool morphing = false;

    // line
    QString startHead = "none";
    QString endHead = "none";
    bool dashed = false;

    // image (images and videos)
    QImage image;
    double imageWidth = 0;
    double imageHeight = 0;
    QString fit = "cover";
    std::optional<model::CropRect> crop;
    std::optional<model::ImageAdjustments> liveAdjustments;

    // icon
    QString iconName;
    QString color;
    double iconStrokeWidth = 2;
    QString iconStyle = "outline";
};

// Largest number of nodes one render list holds: nested repeaters multiply,
// and what does not fit is left out (and counted).
inline constexpr int defaultRenderNodeBudget = 5000;

struct RenderOptions {
    double timeMs = 0;        // frame-local time
    bool designOnly = false;  // no animation, camera, live video or scramble
    bool transparent = false; // leave the frame background out
    // Asset id to picture; empty: no pictures.
    std::function<std::optional<ImageAssetView>(const QString&)> resolveImage;
    // Asset id to video (poster and size); empty: no videos.
    std::function<std::optional<VideoAssetView>(const QString&)> resolveVideo;
    // Current video frames; null: the editor's shared cache.
    const VideoFrameCache* videoFrames = nullptr;
    QSet<QString> hiddenIds;
    int nodeBudget = defaultRenderNodeBudget;

    AssetResolver assets() const { return AssetResolver{resolveImage, resolveVideo}; }
    const VideoFrameCache& frames() const { return videoFrames ? *videoFrames : editorVideoFrames(); }
};

struct RenderListStats {
    int nodes = 0;
    int leftOut = 0;  // nodes dropped by the budget
};

std::vector<RenderNode> renderNodesForLayers(const model::LayerList& layers, const RenderOptions& options,
                                             bool locked = false, RenderListStats* stats = nullptr);
std::vector<RenderNode> renderNodesForFrame(const model::Frame& frame, const RenderOptions& options,
                                            RenderListStats* stats = nullptr);

// The frame's background; a picture or video background becomes a picture
// fill (a video's of its current frame, key "bg:" + frame id).
RenderFill resolveFrameBackground(const model::Frame& frame, const RenderOptions& options);

// A video fill whose asset is known becomes a picture fill of the current
// frame under the key (never in design-only mode), else of the poster with
// the fill's adjustments; every other fill is returned unchanged.
RenderFill resolveVideoFill(const model::Fill& fill, const QString& useKey, const RenderOptions& options);
// As resolveVideoFill; an image fill whose asset is known becomes a picture
// fill of that picture with the fill's adjustments.
RenderFill resolveMediaFill(const model::Fill& fill, const QString& useKey, const RenderOptions& options);

// "source-over" for no mode or "normal", else the mode's own name.
QString blendComposite(const std::optional<QString>& blendMode);

// The glyph a scrambled character shows: one of its own class (capitals,
// small letters, digits; other letters take capitals; whitespace stays;
// anything else a symbol), picked by noise r in [0, 1).
QChar scrambleGlyph(QChar c, double r);

}  // namespace tovasco::engine
