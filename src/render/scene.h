#pragma once
// The retained scene: one scene node per drawn layer, kept by layer id so that
// drawing a new time only changes attributes. Groups clip, fade and blend
// their children; nodes that blur, carry pixel effects or blend as a whole
// are drawn into a bitmap first. Everything is drawn with QPainter into a
// QImage (ARGB32 premultiplied); blend modes are composited with pixman
// straight on the image buffers.

#include "render/render_list.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tovasco::engine {

// The attributes of one scene node.
struct NodeAttrs {
    QString id;
    QString name = "layer";
    RenderKind layerKind = RenderKind::Rect;
    double x = 0, y = 0;              // position of the pivot
    double offsetX = 0, offsetY = 0;  // pivot inside the box
    double rotation = 0;              // degrees
    double scaleX = 1, scaleY = 1;
    double skewX = 0, skewY = 0;      // shear factors (tan of the angles)
    double width = 0, height = 0;
    double opacity = 1;
    bool listening = true;
    double blurRadius = 0;
    std::optional<PixelEffects> pixelEffects;
    QString composite = "source-over";

    // Local point to parent: minus the offset, scale, shear, rotate, move.
    QTransform transform() const;
};

// The attributes of a non-group node.
NodeAttrs renderNodeAttrs(const RenderNode& node);
// The attributes of a group node (and of a reveal / rest-mask wrapper's
// inner node the transform part is dropped by the synchroniser).
NodeAttrs groupNodeAttrs(const RenderNode& node);

// Pixel ratio of a node's cache bitmap: `absoluteScale` is the larger of the
// node's absolute scales (device pixels per layer pixel).
struct CacheRatio {
    double ratio = 1;
    double padding = 0;
};
CacheRatio effectPixelRatio(double boundsWidth, double boundsHeight, double blur,
                            const std::optional<PixelEffects>& effects, double devicePixelRatio,
                            double absoluteScale);

// Largest cache bitmap (pixels); a larger one is made at a lower ratio.
inline constexpr double maxCacheBitmapPixels = 16.0 * 1024 * 1024;

// Outline length that draw-on runs along, in layer units (0 for other kinds).
double drawOnOutlineLength(const RenderNode& node);

// The first `share` (0..1) of every sub-path of a path, by length.
QPainterPath trimmedPath(const QPainterPath& path, double share);

// The reveal rectangle in wrapper coordinates (the box about the pivot).
QRectF revealClipRect(const RenderNode& node);
// The clip path of a reveal / rest-mask wrapper, in its own coordinates.
QPainterPath wrapperClipPath(const RenderNode& node);

// Placement of an image or picture fill by fit and crop in a W x H box.
struct PatternPlacement {
    double scale = 1;
    double offsetX = 0, offsetY = 0;
};
PatternPlacement imagePatternPlacement(double pictureWidth, double pictureHeight, const QString& fit,
                                       const std::optional<model::CropRect>& crop, double boxWidth, double boxHeight);

class SceneNode;
using SceneNodePtr = std::unique_ptr<SceneNode>;

// One node of the scene: a group (children drawn bottom first) or a shape
// drawn from its RenderNode.
class SceneNode {
public:
    explicit SceneNode(bool group = true) : group_(group) {}
    ~SceneNode();

    bool isGroup() const { return group_; }
    NodeAttrs attrs;
    RenderNode data;  // the drawn layer (shapes; children are not kept)
    bool visible = true;
    // Groups: a rectangular clip and / or a clip function (own coordinates).
    std::optional<QRectF> clipRect;
    std::function<QPainterPath()> clipFunction;
    // Drawn into a bitmap first (blur, pixel effects, masks, group blends).
    bool cached = false;
    mutable double effectPixelRatio = 0;  // ratio of the last cache bitmap
    // Draws instead of the standard shape (groups: after the children).
    std::function<void(QPainter&)> sceneFunction;

    SceneNode* parent() const { return parent_; }
    const std::vector<SceneNodePtr>& children() const { return children_; }
    int indexOf(const SceneNode* child) const;
    SceneNode* add(SceneNodePtr child);                  // on top
    SceneNode* insert(SceneNodePtr child, int index);    // at a z-index
    SceneNodePtr take(SceneNode* child);                 // out of this group
    void moveTo(SceneNode* child, int index);
    void moveToTop(SceneNode* child) { moveTo(child, int(children_.size()) - 1); }
    void clear();

    // Content bounds in own coordinates, ignoring the own transform.
    QRectF localBounds() const;

    // Draws the node with its transform onto the painter. `opacity` is the
    // product of the uncached ancestors' opacities.
    void draw(QPainter& painter, double opacity = 1) const;
    // Draws the content only (no own transform, opacity or composite).
    void drawContent(QPainter& painter, double opacity = 1) const;

    // The topmost listening shape under a point in this node's parent
    // coordinates (hit testing by geometry).
    const SceneNode* hitTest(QPointF point) const;

private:
    bool group_;
    SceneNode* parent_ = nullptr;
    std::vector<SceneNodePtr> children_;
};

// Keeps the children of one container equal to a render list.
class RenderNodeSync {
public:
    explicit RenderNodeSync(SceneNode* container) : container_(container) {}
    ~RenderNodeSync() = default;
    RenderNodeSync(const RenderNodeSync&) = delete;
    RenderNodeSync& operator=(const RenderNodeSync&) = delete;

    void sync(const std::vector<RenderNode>& nodes);
    void setMask(const std::optional<QString>& maskId, bool invert = false);
    // The inner node of that id here or, depth first, in a nested group.
    SceneNode* getNode(const QString& id) const;
    std::size_t size() const { return entries_.size(); }
    void destroy();

private:
    struct Entry {
        RenderKind kind = RenderKind::Rect;
        SceneNode* node = nullptr;
        std::unique_ptr<RenderNodeSync> children;
        SceneNode* outer = nullptr;  // wrapper group
        bool wrapped = false;
        bool cached = false;
        double blur = 0;
        QString composite = "source-over";
    };
    void destroyEntry(Entry& entry);
    SceneNode* top(const Entry& e) const { return e.wrapped ? e.outer : e.node; }

    SceneNode* container_;
    std::map<QString, Entry> entries_;
};

// Shape drawing used by scene nodes (also for tests).
void drawShapeNode(QPainter& painter, const RenderNode& node);

// Composites what `draw` paints onto the painter's image with a blend or
// Porter-Duff operation ("multiply", ..., "luminosity", "destination-in",
// "destination-out", "source-over"). Unknown names draw normally.
void drawComposited(QPainter& painter, const QString& composite, const std::function<void(QPainter&)>& draw);
// Whether pixman has an operator for the name.
bool isPixmanComposite(const QString& composite);

}  // namespace tovasco::engine

namespace tovasco::engine {
// Canvas pixel ratio (device pixels per stage pixel) that stroke widths
// follow during the drawing passes of this thread.
void setSceneCanvasPixelRatio(double ratio);
double sceneCanvasPixelRatio();
}  // namespace tovasco::engine
