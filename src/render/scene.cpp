/*
 * Keeps a tree of scene nodes in step with successive render lists, paints it and finds the node
 * under a point. RenderNodeSync matches list entries to existing nodes by id and updates their
 * attributes, data and order; SceneNode::draw then walks the tree, applying transform, clip and
 * opacity, and hands leaves without a scene function to drawShapeNode. Blurred nodes, nodes with
 * pixel effects and masked or blended groups pass through a temporary bitmap first. Blend modes
 * other than plain painting are carried out by pixman directly on the target image. The canvas
 * pixel ratio is held per thread, so it has to be set on the drawing thread before painting
 * starts.
 */
#include "render/scene.h"

#include "base/numbers.h"
#include "document/factories.h"
#include "document/path_geometry.h"
#include "render/colors.h"
#include "render/decorations.h"
#include "render/fills.h"
#include "render/icon_sets.h"
#include "render/image_filter.h"
#include "render/text_draw.h"

#include <QPainterPathStroker>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace tovasco::engine {

namespace {

constexpr double kPi = std::numbers::pi;

// The limit keeps the shear factor finite and small, at most about 1.73, where a tangent near 90
// degrees would run away.
double tanDegrees(double degrees) {
    const double d = std::clamp(degrees, -60.0, 60.0);
    return std::tan(d * kPi / 180);
}

// Data that cannot be parsed gives an empty path, which drawShapeNode treats as nothing to draw. A
// command with too few values is skipped, and the rest is still used.
QPainterPath pathFromData(const QString& data) {
    QPainterPath path;
    std::vector<model::PathCommand> commands;
    try {
        commands = model::parsePathData(data);
    } catch (const model::PathDataError&) {
        return path;
    }
    for (const auto& c : commands) {
        const auto& v = c.values;
        switch (c.command) {
        case 'M': if (v.size() >= 2) path.moveTo(v[0], v[1]); break;
        case 'L': if (v.size() >= 2) path.lineTo(v[0], v[1]); break;
        case 'C': if (v.size() >= 6) path.cubicTo(v[0], v[1], v[2], v[3], v[4], v[5]); break;
        case 'Q': if (v.size() >= 4) path.quadTo(v[0], v[1], v[2], v[3]); break;
        case 'Z': path.closeSubpath(); break;
        default: break;
        }
    }
    return path;
}

// Ellipse traced clockwise on screen from its rightmost point.
QPainterPath ellipsePath(double rx, double ry) {
    QPainterPath p;
    p.moveTo(rx, 0);
    // Qt counts positive angles counterclockwise, so the sweep is negative. The arc starts where
    // moveTo left off, so no joining line is added; trimmedPath begins its tracing at this point.
    p.arcTo(QRectF(-rx, -ry, 2 * rx, 2 * ry), 0, -360);
    p.closeSubpath();
    return p;
}

QPainterPath polygonPath(const std::vector<double>& pts) {
    QPainterPath p;
    // The bound i + 1 ignores a stray last number without a partner.
    for (std::size_t i = 0; i + 1 < pts.size(); i += 2) {
        if (i == 0) p.moveTo(pts[0], pts[1]);
        else p.lineTo(pts[i], pts[i + 1]);
    }
    if (pts.size() >= 4) p.closeSubpath();
    return p;
}

// A radius can reach half the shorter side: in a 100 × 40 box, 30 becomes 20. The outer max keeps
// the upper limit from dropping below 0 for a negative size, since std::clamp needs ordered
// limits.
std::array<double, 4> clampedRadii(const RenderNode& n) {
    std::array<double, 4> r = n.cornerRadius;
    const double m = std::max(0.0, std::min(n.width / 2, n.height / 2));
    for (double& v : r) v = std::clamp(v, 0.0, m);
    return r;
}

// The outline of a standard shape in its own coordinates.
QPainterPath shapeOutline(const RenderNode& n) {
    switch (n.kind) {
    case RenderKind::Rect:
    case RenderKind::Image: return roundedRectPath(QRectF(0, 0, n.width, n.height), clampedRadii(n));
    case RenderKind::Ellipse: return ellipsePath(n.width / 2, n.height / 2);
    case RenderKind::Polygon: return polygonPath(n.points);
    case RenderKind::Path: {
        try {
            // The path is stored in a 0..100 box and stretched to the node's size here. Unreadable
            // data ends as an empty outline, not as an exception in the middle of painting.
            return pathFromData(model::scalePathData(n.path, n.width, n.height, !n.morphing));
        } catch (const model::PathDataError&) {
            return {};
        }
    }
    default: return {};
    }
}

// An ellipse has its origin at its centre, the other kinds at their top-left corner.
// renderNodeAttrs chooses the pivot offset by the same rule, so the two must change together.
QRectF shapeBox(const RenderNode& n) {
    if (n.kind == RenderKind::Ellipse) return {-n.width / 2, -n.height / 2, n.width, n.height};
    return {0, 0, n.width, n.height};
}

// Describes the same area as shapeOutline in the same coordinates, so that decorations are cut
// exactly at the drawn edge. Kinds without a closed outline give no clip.
std::optional<ClipShape> decorationClip(const RenderNode& n) {
    ClipShape c;
    switch (n.kind) {
    case RenderKind::Rect:
    case RenderKind::Image:
        c.kind = ClipShape::Kind::Rect;
        c.width = n.width;
        c.height = n.height;
        c.radii = clampedRadii(n);
        return c;
    case RenderKind::Ellipse:
        c.kind = ClipShape::Kind::Ellipse;
        c.radiusX = n.width / 2;
        c.radiusY = n.height / 2;
        return c;
    case RenderKind::Polygon:
        c.kind = ClipShape::Kind::Polygon;
        c.points = n.points;
        return c;
    case RenderKind::Path:
        c.kind = ClipShape::Kind::Path;
        c.width = n.width;
        c.height = n.height;
        c.data = shapeOutline(n);
        return c;
    default: return std::nullopt;
    }
}

// Pen of a stroke that keeps its width in canvas pixels whatever the
// transform; `s` is the current transform scale, `ratio` the canvas ratio.
QPen stagePen(const QColor& color, double width, double s, double ratio) {
    QPen pen(color);
    // Undoes the transform's scale in advance. A width of 4 under scale 3 on a canvas of ratio 2
    // becomes 2.67 here, which is drawn 8 device pixels wide, or 4 canvas pixels.
    pen.setWidthF(width / (s / std::max(1e-6, ratio)));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// An unknown name clears ok and returns plain painting, so a caller that needs to tell the two
// apart has to read ok. What the canvas names call "destination-" is "REVERSE" in pixman.
pixman_op_t pixmanOp(const QString& c, bool* ok) {
    static const std::map<QString, pixman_op_t> ops = {
        {"source-over", PIXMAN_OP_OVER},
        {"multiply", PIXMAN_OP_MULTIPLY},
        {"screen", PIXMAN_OP_SCREEN},
        {"overlay", PIXMAN_OP_OVERLAY},
        {"darken", PIXMAN_OP_DARKEN},
        {"lighten", PIXMAN_OP_LIGHTEN},
        {"color-dodge", PIXMAN_OP_COLOR_DODGE},
        {"color-burn", PIXMAN_OP_COLOR_BURN},
        {"hard-light", PIXMAN_OP_HARD_LIGHT},
        {"soft-light", PIXMAN_OP_SOFT_LIGHT},
        {"difference", PIXMAN_OP_DIFFERENCE},
        {"exclusion", PIXMAN_OP_EXCLUSION},
        {"hue", PIXMAN_OP_HSL_HUE},
        {"saturation", PIXMAN_OP_HSL_SATURATION},
        {"color", PIXMAN_OP_HSL_COLOR},
        {"luminosity", PIXMAN_OP_HSL_LUMINOSITY},
        {"destination-in", PIXMAN_OP_IN_REVERSE},
        {"destination-out", PIXMAN_OP_OUT_REVERSE},
        {"source-atop", PIXMAN_OP_ATOP},
        {"lighter", PIXMAN_OP_ADD},
    };
    auto it = ops.find(c);
    *ok = it != ops.end();
    return *ok ? it->second : PIXMAN_OP_OVER;
}

// The pixman image borrows the pixels and does not copy them, so the QImage has to outlive it. The
// layout matches Format_ARGB32_Premultiplied, the format drawComposited uses for both of its
// images.
pixman_image_t* wrapImage(QImage& image) {
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, image.width(), image.height(),
                                    reinterpret_cast<uint32_t*>(image.bits()), int(image.bytesPerLine()));
}

// Null for a painter on anything but a QImage; drawComposited then has no pixels to blend with and
// paints normally.
QImage* imageOf(QPainter& p) {
    QPaintDevice* d = p.device();
    if (!d || d->devType() != QInternal::Image) return nullptr;
    return static_cast<QImage*>(d);
}

// Scale factors of a matrix, without rotation.
std::pair<double, double> absoluteScale(const QTransform& m) {
    // These are the lengths that the unit x and y vectors get. After a quarter turn m11 is 0 and
    // m12 carries the scale, so reading m11 alone would fail.
    return {std::hypot(m.m11(), m.m12()), std::hypot(m.m21(), m.m22())};
}

thread_local double tCanvasRatio = 1;  // canvas pixel ratio of the drawing pass

// Fills in everything but the pivot offset, which depends on the kind and on whether the node is a
// wrapper; the callers set it afterwards.
void transformAttrs(NodeAttrs& a, const RenderNode& n) {
    a.id = n.id;
    a.layerKind = n.kind;
    a.x = n.centerX;
    a.y = n.centerY;
    a.rotation = n.rotation;
    a.scaleX = n.scale * n.scaleX;
    a.scaleY = n.scale * n.scaleY;
    // QTransform::shear takes factors, not degrees, so the tangent is stored.
    a.skewX = n.skewX == 0 ? 0 : tanDegrees(n.skewX);
    a.skewY = n.skewY == 0 ? 0 : tanDegrees(n.skewY);
    a.width = n.width;
    a.height = n.height;
    a.opacity = n.opacity;
    // A locked node is not listening, so hitTest goes on to whatever lies behind it.
    a.listening = !n.locked;
    a.blurRadius = n.blur;
    a.pixelEffects = n.effects;
    a.composite = n.composite;
}

// The wrapper has no offset, so its origin is the pivot point itself, which the clip functions
// below count on. Blur, effects and blend mode are cleared because the inner node carries them and
// they would otherwise be applied twice.
NodeAttrs wrapperAttrs(const RenderNode& n) {
    NodeAttrs a;
    transformAttrs(a, n);
    a.offsetX = a.offsetY = 0;
    a.blurRadius = 0;
    a.pixelEffects.reset();
    a.composite = "source-over";
    if (n.kind == RenderKind::Group) {
        if (n.flipX) a.scaleX = -a.scaleX;
        if (n.flipY) a.scaleY = -a.scaleY;
    }
    return a;
}

}  // namespace

// Zero, negative and NaN values all fail the comparison and fall back to 1, so later divisions by
// the ratio are defined.
void setSceneCanvasPixelRatio(double ratio) { tCanvasRatio = ratio > 0 ? ratio : 1; }
double sceneCanvasPixelRatio() { return tCanvasRatio; }

// ---------------------------------------------------------------- attributes

QTransform NodeAttrs::transform() const {
    // Each QTransform call applies before the earlier ones, so a point is shifted by the offset
    // first, then scaled, sheared, rotated and moved. The pivot thus lands on (x, y): with x 100,
    // offset 50 and scale 2, local 50 goes to 100 and local 0 to 0.
    QTransform t;
    t.translate(x, y);
    if (rotation != 0) t.rotate(rotation);
    if (skewX != 0 || skewY != 0) t.shear(skewX, skewY);
    t.scale(scaleX, scaleY);
    if (offsetX != 0 || offsetY != 0) t.translate(-offsetX, -offsetY);
    return t;
}

NodeAttrs renderNodeAttrs(const RenderNode& n) {
    NodeAttrs a;
    transformAttrs(a, n);
    if (n.kind == RenderKind::Ellipse) {
        // Measured from the centre, so a pivot of 0.5 needs no offset here, while a 200 wide box
        // needs 100.
        a.offsetX = n.width * (n.pivotX - 0.5);
        a.offsetY = n.height * (n.pivotY - 0.5);
    } else {
        a.offsetX = n.width * n.pivotX;
        a.offsetY = n.height * n.pivotY;
    }
    return a;
}

NodeAttrs groupNodeAttrs(const RenderNode& n) {
    NodeAttrs a;
    transformAttrs(a, n);
    a.offsetX = n.width * n.pivotX;
    a.offsetY = n.height * n.pivotY;
    // A group's stretch does not include its flip, unlike that of the other kinds, so the sign is
    // applied here. Scaling happens about the pivot, which therefore stays in place.
    if (n.flipX) a.scaleX = -a.scaleX;
    if (n.flipY) a.scaleY = -a.scaleY;
    return a;
}

// Chooses the resolution and padding of an effect bitmap. With pixel effects the bitmap is held to
// about 600000 pixels: a padded 1000 × 1000 area at scale 2 has 4 million, so the ratio drops from
// 2 to 0.775. A blur alone is not limited here; SceneNode::draw applies its own cap afterwards.
CacheRatio effectPixelRatio(double w, double h, double blur, const std::optional<PixelEffects>& effects,
                            double devicePixelRatio, double absoluteScale) {
    const bool fx = hasPixelEffects(effects);
    // Every cache keeps 2 px around the content, more for a blur or a glitch.
    double p = 2 * std::max(0.0, blur) + 2;
    // A glitch reserves a tenth of the width on each side, so 50 px for a 500 px wide node.
    if (fx && effects->glitch > 0) p = std::max(p, 0.1 * w);
    const double a = std::max(1.0, devicePixelRatio) * absoluteScale;
    const double area = (std::max(1.0, w) + 2 * p) * (std::max(1.0, h) + 2 * p) * a * a;
    double ratio = a;
    if (fx && area > 0) ratio = a * std::min(1.0, std::sqrt(600000.0 / area));
    return {ratio, p};
}

double drawOnOutlineLength(const RenderNode& n) {
    switch (n.kind) {
    case RenderKind::Ellipse: {
        const double a = n.width / 2, b = n.height / 2;
        // Ramanujan's approximation of the perimeter. For a circle it reduces to exactly 2πr.
        return kPi * (3 * (a + b) - std::sqrt((3 * a + b) * (a + 3 * b)));
    }
    case RenderKind::Rect: {
        double r = 0;
        // The largest radius stands for all four corners, so the length is exact for equal radii
        // and an estimate for mixed ones. A 100 × 50 box with radius 10 gives 220 + 62.8.
        for (double v : n.cornerRadius) r = std::max(r, v);
        r = std::clamp(r, 0.0, std::max(0.0, std::min(n.width / 2, n.height / 2)));
        return std::max(0.0, 2 * (n.width + n.height - 4 * r) + 2 * kPi * r);
    }
    case RenderKind::Polygon: {
        double L = 0;
        const std::size_t k = n.points.size() / 2;
        for (std::size_t i = 0; i < k; ++i) {
            // The modulo joins the last point to the first, which counts the closing edge.
            const std::size_t j = (i + 1) % k;
            L += std::hypot(n.points[2 * j] - n.points[2 * i], n.points[2 * j + 1] - n.points[2 * i + 1]);
        }
        return L;
    }
    case RenderKind::Path: return shapeOutline(n).length();
    default: return 0;
    }
}

// Curves are flattened to line segments, measured, and copied until the wanted length is used up.
// For a square with sides of 100 and a share of 0.6, 240 of 400 are kept: two whole sides and 40
// of the third. A full share returns the original path with its curves intact.
QPainterPath trimmedPath(const QPainterPath& path, double share) {
    share = std::clamp(share, 0.0, 1.0);
    if (share >= 1) return path;
    QPainterPath out;
    if (share <= 0) return out;
    // The visible part is the first share of the whole outline's length.
    const QList<QPolygonF> polys = path.toSubpathPolygons();
    double total = 0;
    for (const auto& poly : polys)
        for (int i = 1; i < poly.size(); ++i) total += QLineF(poly[i - 1], poly[i]).length();
    double left = total * share;
    for (const auto& poly : polys) {
        // Subpaths are traced one after another, so a later one stays hidden until those before it
        // are complete.
        if (poly.isEmpty() || left <= 0) break;
        out.moveTo(poly[0]);
        for (int i = 1; i < poly.size() && left > 0; ++i) {
            const QLineF seg(poly[i - 1], poly[i]);
            const double len = seg.length();
            if (len <= left) {
                out.lineTo(poly[i]);
                left -= len;
            } else {
                // Here len is greater than left, and left is above 0, so the division is defined
                // and the cut falls inside the segment.
                out.lineTo(seg.pointAt(left / len));
                left = 0;
            }
        }
    }
    return out;
}

// The rectangle is relative to the pivot, which is the wrapper's origin. The direction names the
// edge the visible part hangs on: for a width of 200, a centred pivot and a reveal of 25, "right"
// keeps x from 50 to 100. A missing reveal counts as full, and an unknown direction acts as
// "left".
QRectF revealClipRect(const RenderNode& n) {
    const double w = n.width, h = n.height;
    const double r = std::clamp(n.reveal.value_or(100) / 100, 0.0, 1.0);
    const QRectF box(-n.pivotX * w, -n.pivotY * h, w, h);
    const QString& d = n.revealDirection;
    if (d == "right") return {box.right() - w * r, box.top(), w * r, h};
    if (d == "up") return {box.left(), box.top(), w, h * r};
    if (d == "down") return {box.left(), box.bottom() - h * r, w, h * r};
    if (d == "middle") return {box.left() + (w - w * r) / 2, box.top(), w * r, h};
    if (d == "center") return {box.left() + (w - w * r) / 2, box.top() + (h - h * r) / 2, w * r, h * r};
    return {box.left(), box.top(), w * r, h};  // "left"
}

// Builds the clip in the wrapper's own coordinates from the rest mask, the reveal, or the overlap
// of both. With neither set it is the full box.
QPainterPath wrapperClipPath(const RenderNode& n) {
    QPainterPath clip;
    if (n.restMask) {
        const RestMask& m = *n.restMask;
        const double w = n.width, h = n.height;
        const QPointF corners[4] = {{-n.pivotX * w, -n.pivotY * h},
                                    {(1 - n.pivotX) * w, -n.pivotY * h},
                                    {(1 - n.pivotX) * w, (1 - n.pivotY) * h},
                                    {-n.pivotX * w, (1 - n.pivotY) * h}};
        QTransform rest;
        rest.translate(n.centerX + m.dx, n.centerY + m.dy);
        rest.rotate(m.rotation);
        rest.scale(m.scale, m.scale);
        // The rest box is placed on the canvas and then mapped back through the wrapper's current
        // transform, so the clip stands still while the layer moves. For a layer 30 px right of
        // its rest position dx is -30, and the clip lies 30 px to the left in wrapper coordinates.
        const QTransform inv = wrapperAttrs(n).transform().inverted();
        QPolygonF poly;
        for (const QPointF& c : corners) poly << inv.map(rest.map(c));
        clip.addPolygon(poly);
        clip.closeSubpath();
        if (!n.reveal) return clip;
    }
    QPainterPath rect;
    rect.addRect(revealClipRect(n));
    return n.restMask ? clip.intersected(rect) : rect;
}

// Scales and centres the cropped part in a W × H box; a fit other than "cover" shows the whole
// crop. For a 400 × 200 picture cropped to its right half, covering 100 × 50, the scale is 0.5 and
// the offset (-100, -25).
PatternPlacement imagePatternPlacement(double W0, double H0, const QString& fit,
                                       const std::optional<model::CropRect>& crop, double W, double H) {
    const model::CropRect c = crop.value_or(model::CropRect{});
    const double cx = c.x * W0, cy = c.y * H0;
    // The tiny minimum avoids a division by zero for an empty crop.
    const double cw = std::max(1e-9, c.width * W0), ch = std::max(1e-9, c.height * H0);
    const double s = fit == "cover" ? std::max(W / cw, H / ch) : std::min(W / cw, H / ch);
    return {s, (W - cw * s) / 2 - cx * s, (H - ch * s) / 2 - cy * s};
}

// ---------------------------------------------------------------- compositing

bool isPixmanComposite(const QString& composite) {
    bool ok = false;
    pixmanOp(composite, &ok);
    return ok;
}

// Paints into a transparent layer first and then blends that layer with the target in one
// operation. If the mode is unknown or plain, or the target is not a premultiplied ARGB image, the
// content is painted straight onto the painter without the blend.
void drawComposited(QPainter& painter, const QString& composite, const std::function<void(QPainter&)>& draw) {
    bool ok = false;
    const pixman_op_t op = pixmanOp(composite, &ok);
    QImage* target = imageOf(painter);
    if (!ok || op == PIXMAN_OP_OVER || !target || target->format() != QImage::Format_ARGB32_Premultiplied) {
        draw(painter);
        return;
    }
    // The operation covers the clip area (destination-in clears what the
    // layer leaves empty there).
    QRect area = target->rect();
    // The clip is widened by a pixel so that its softened edges are included. Intersecting with
    // the target's rectangle keeps pixman inside the image.
    if (painter.hasClipping())
        area &= painter.deviceTransform().map(painter.clipPath()).boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    if (area.isEmpty()) return;
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) {
        // Without memory for the layer the content still appears, only without its blend mode.
        draw(painter);
        return;
    }
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHints(painter.renderHints());
        // The shift is set first and the device transform combined with it, so points go to device
        // coordinates and then move by the area's corner. Content therefore falls on the same
        // pixels it would have in the target.
        lp.translate(-area.x(), -area.y());
        lp.setTransform(painter.deviceTransform(), true);
        if (painter.hasClipping()) lp.setClipPath(painter.clipPath());
        lp.setOpacity(painter.opacity());
        draw(lp);
    }
    pixman_image_t* src = wrapImage(layer);
    pixman_image_t* dst = wrapImage(*target);
    // Reads the layer from its corner and writes at the area's corner in the target; the null
    // argument means no mask. The wrappers are released only after this, and the pixels stay with
    // their QImages.
    pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, area.x(), area.y(), area.width(), area.height());
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// ---------------------------------------------------------------- shapes

void drawShapeNode(QPainter& p, const RenderNode& n) {
    if (n.kind == RenderKind::Text) {
        drawTextNode(p, n, tCanvasRatio);
        return;
    }
    if (n.kind == RenderKind::Line) {
        drawLineNode(p, n, tCanvasRatio);
        return;
    }
    // A group has nothing of its own to paint; SceneNode draws its children.
    if (n.kind == RenderKind::Group) return;
    const double s = currentTransformScale(p);
    const QRectF box = shapeBox(n);
    if (n.kind == RenderKind::Icon) {
        if (n.image.isNull()) return;  // nothing while the picture loads
        if (n.shadow.enabled) {
            // An icon's shadow is cast by its whole box, not by the lines of the icon.
            QPainterPath bp;
            bp.addRect(box);
            const auto [ax, ay] = absoluteScale(p.deviceTransform());
            drawPathShadow(p, bp, colorFromText(n.shadow.color), n.shadow.blur * std::min(ax, ay),
                           n.shadow.offsetX * ax, n.shadow.offsetY * ay);
        }
        // Drawn sharp at the size it covers on the device.
        const int pixels = static_cast<int>(std::ceil(std::max(box.width(), box.height()) * s));
        const QImage sharp = iconImageAtSize(n.iconName, n.color, n.iconStrokeWidth, n.iconStyle, pixels);
        p.drawImage(box, sharp.isNull() ? n.image : sharp);
        return;
    }
    const QPainterPath outline = shapeOutline(n);
    // Also the end for paths whose data could not be read.
    if (outline.isEmpty()) return;

    FillAttrs fill;
    if (n.kind == RenderKind::Image) {
        if (n.image.isNull() || n.imageWidth <= 0) {
            fill.kind = FillAttrs::Kind::Color;
            fill.qcolor = colorFromText(missingMediaColor);
        } else {
            fill.kind = FillAttrs::Kind::Pattern;
            fill.pattern = n.image;
            const auto pl = imagePatternPlacement(n.imageWidth, n.imageHeight, n.fit, n.crop, n.width, n.height);
            // The pattern scale counts picture pixels; the bitmap may be smaller.
            fill.patternScale = pl.scale * (n.imageWidth / std::max(1, n.image.width()));
            fill.patternPosition = QPointF(pl.offsetX, pl.offsetY);
        }
    } else {
        fill = fillAttrs(n.fill, box);
    }

    const bool drawing = n.drawOn < 100;
    // Draw-on has two phases: the outline is traced from 0 to 70, and the fill fades in from 70 to
    // 100. At 35 half the outline shows without a fill; at 85 the fill is at half strength.
    const double fillOpacity = drawing ? std::clamp((n.drawOn - 70) / 30, 0.0, 1.0) : 1.0;
    StrokeAttrs stroke = strokeAttrs(n.stroke);
    QPainterPath strokeOutline = outline;
    const bool tracing = drawing && n.drawOn < 70;
    if (tracing) {
        strokeOutline = trimmedPath(outline, std::clamp(n.drawOn / 70, 0.0, 1.0));
        // A shape without a stroke borrows one in its fill colour, or the tracing would be
        // invisible. It is 1% of the shorter side, so 1 for 200 × 100 and never below 0.5, and is
        // gone once the fill phase starts.
        if (!stroke.enabled) {
            stroke.enabled = true;
            stroke.qcolor = colorFromText(fillBaseColor(n.fill));
            stroke.width = std::max(0.5, 0.01 * std::min(n.width, n.height));
        }
    }
    auto drawFill = [&](QPainter& q) {
        if (fillOpacity <= 0) return;
        const double o = q.opacity();
        q.setOpacity(o * fillOpacity);
        if (fill.kind == FillAttrs::Kind::Pattern) {
            q.save();
            // The picture can be larger than the shape, as with "cover", so the outline cuts it.
            // Intersecting keeps any clip already set, and the restore below removes only this
            // one.
            q.setClipPath(outline, Qt::IntersectClip);
            QTransform t;
            t.translate(fill.patternPosition.x(), fill.patternPosition.y());
            t.scale(fill.patternScale, fill.patternScale);
            q.setTransform(t, true);
            q.drawImage(QPointF(0, 0), fill.pattern);
            q.restore();
        } else {
            q.fillPath(outline, fill.brush());
        }
        q.setOpacity(o);
    };
    auto strokePen = [&] {
        QPen pen = stagePen(stroke.qcolor, stroke.width, s, tCanvasRatio);
        // Flat ends make a partly traced outline stop exactly at its traced length, where a round
        // cap would reach beyond it.
        if (n.kind == RenderKind::Rect || n.kind == RenderKind::Image || n.kind == RenderKind::Ellipse)
            pen.setCapStyle(Qt::FlatCap);
        return pen;
    };
    auto drawStroke = [&](QPainter& q) {
        if (!stroke.enabled || !(stroke.width > 0) || strokeOutline.isEmpty()) return;
        q.strokePath(strokeOutline, strokePen());
    };
    auto drawShadow = [&](QPainter& q) {
        if (!n.shadow.enabled) return;
        // The silhouette of what is drawn: the fill and the stroke, overlaid.
        std::vector<QPainterPath> caster;
        // During tracing the fill is invisible and casts no shadow, so only the traced line does.
        if (fillOpacity > 0) caster.push_back(outline);
        if (stroke.enabled && stroke.width > 0 && !strokeOutline.isEmpty())
            caster.push_back(QPainterPathStroker(strokePen()).createStroke(strokeOutline));
        // The shadow is computed in device pixels. Each offset follows the scale of its own axis,
        // while the blur takes the smaller scale so that a stretched shape does not gain blur from
        // the stretch.
        const auto [ax, ay] = absoluteScale(q.deviceTransform());
        drawPathShadow(q, caster, colorFromText(n.shadow.color), std::max(0.0, n.shadow.blur) * std::min(ax, ay),
                       n.shadow.offsetX * ax, n.shadow.offsetY * ay);
    };

    Decorations deco;
    deco.clip = decorationClip(n);
    deco.backdropBlur = n.backdropBlur;
    deco.glassTint = n.glassTint;
    if (n.kind == RenderKind::Image && !n.image.isNull() && !isNeutral(n.liveAdjustments))
        deco.imageFilter = n.liveAdjustments;
    deco.extras = n.extras;
    deco.box = box;
    if (needsDecorations(deco)) {
        DecoratedShape shape;
        shape.stroke = stroke;
        shape.dashed = tracing;
        shape.canvasPixelRatio = tCanvasRatio;
        // The callback captures local variables by reference, so it may run only while
        // drawDecorated is running. It takes its device scale for shadow and filter from the
        // painter it is given, which need not be p.
        shape.draw = [&](QPainter& q, bool withStroke) {
            drawShadow(q);
            // The adjustments act on the picture alone; shadow and stroke are painted outside the
            // filter.
            if (deco.imageFilter) {
                const QRectF dev = q.deviceTransform().mapRect(outline.boundingRect());
                drawFiltered(q, dev, canvasFilterFor(*deco.imageFilter, currentTransformScale(q)),
                             [&](QPainter& f) { drawFill(f); });
            } else {
                drawFill(q);
            }
            if (withStroke) drawStroke(q);
        };
        drawDecorated(p, deco, shape);
        return;
    }
    // Bottom to top: the stroke has to come last, since the fill would cover its inner half.
    drawShadow(p);
    drawFill(p);
    drawStroke(p);
}

// ---------------------------------------------------------------- scene nodes

SceneNode::~SceneNode() = default;

int SceneNode::indexOf(const SceneNode* child) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return int(i);
    return -1;
}

SceneNode* SceneNode::add(SceneNodePtr child) { return insert(std::move(child), int(children_.size())); }

// The parent owns the child from here on. The returned pointer stays valid when siblings are added
// or moved, because only the owning pointers change place.
SceneNode* SceneNode::insert(SceneNodePtr child, int index) {
    child->parent_ = this;
    index = std::clamp(index, 0, int(children_.size()));
    SceneNode* raw = child.get();
    children_.insert(children_.begin() + index, std::move(child));
    return raw;
}

// Hands ownership to the caller, so dropping the result destroys the node and everything below it.
// Null if the node is not a direct child.
SceneNodePtr SceneNode::take(SceneNode* child) {
    const int i = indexOf(child);
    if (i < 0) return nullptr;
    SceneNodePtr out = std::move(children_[std::size_t(i)]);
    children_.erase(children_.begin() + i);
    out->parent_ = nullptr;
    return out;
}

// The index is the position after the move: moving a in a, b, c to 2 gives b, c, a. Once the child
// is found the list is not empty, so the upper limit of the clamp is at least 0.
void SceneNode::moveTo(SceneNode* child, int index) {
    const int i = indexOf(child);
    if (i < 0) return;
    index = std::clamp(index, 0, int(children_.size()) - 1);
    if (i == index) return;
    SceneNodePtr c = std::move(children_[std::size_t(i)]);
    children_.erase(children_.begin() + i);
    children_.insert(children_.begin() + index, std::move(c));
}

void SceneNode::clear() { children_.clear(); }

// Sizes the effect bitmap, so content beyond these bounds and their padding would be cut off. A
// group joins the bounds of its visible children, each mapped through its own transform.
QRectF SceneNode::localBounds() const {
    if (group_) {
        QRectF r;
        for (const auto& c : children_) {
            if (!c->visible) continue;
            const QRectF b = c->attrs.transform().mapRect(c->localBounds());
            if (b.isEmpty()) continue;
            r = r.isEmpty() ? b : r.united(b);
        }
        if (clipRect) r = r.intersected(*clipRect);
        return r;
    }
    const RenderNode& n = data;
    QRectF box = shapeBox(n);
    double m = 0;
    // Half of a stroke lies outside the outline, but a stroke keeps its canvas width and so grows
    // in local units as the layer shrinks. Two widths cover it down to a scale of 0.25.
    if (n.stroke.enabled && n.kind != RenderKind::Line) m += n.stroke.width * 2;
    if (n.kind == RenderKind::Line) {
        box = lineHitRect(n);
        m += model::lineHeadSize(std::max(0.5, n.stroke.width));
    }
    if (n.kind == RenderKind::Text) m += std::max(8.0, box.height() * 0.25);  // descenders and overhang
    double sm = 0;
    if (n.shadow.enabled)
        sm = std::max(0.0, n.shadow.blur) * 1.5 + std::max(std::abs(n.shadow.offsetX), std::abs(n.shadow.offsetY));
    if (n.extras)
        for (const auto& sh : n.extras->shadows)
            if (sh.enabled) sm = std::max(sm, sh.blur * 1.5 + std::max(std::abs(sh.offsetX), std::abs(sh.offsetY)));
    m += sm;
    return box.adjusted(-m, -m, m, m);
}

// A group passes its opacity on to each child, so overlapping children show through one another.
// Drawing by way of the bitmap avoids this: the content is painted at 1 and faded once as a whole.
void SceneNode::drawContent(QPainter& p, double opacity) const {
    if (group_) {
        for (const auto& c : children_) c->draw(p, opacity);
        if (sceneFunction) sceneFunction(p);
        return;
    }
    p.setOpacity(opacity);
    // On a leaf the scene function replaces the normal drawing; on a group it is painted over the
    // children.
    if (sceneFunction) sceneFunction(p);
    else drawShapeNode(p, data);
}

void SceneNode::draw(QPainter& p, double opacity) const {
    if (!visible) return;
    const double alpha = opacity * std::clamp(attrs.opacity, 0.0, 1.0);
    const bool mask = attrs.composite == "destination-in" || attrs.composite == "destination-out";
    // A fully transparent mask must still run: with destination-in it clears what lies beneath,
    // and returning early would leave that visible.
    if (alpha <= 0 && !mask) return;
    p.save();
    p.setTransform(attrs.transform(), true);
    // The clips are set after the transform and so are read in this node's own coordinates.
    if (clipRect) p.setClipRect(*clipRect, Qt::IntersectClip);
    if (clipFunction) p.setClipPath(clipFunction(), Qt::IntersectClip);

    bool drawn = false;
    // The flag only selects this route; the bitmap is built anew on each draw and not kept.
    if (cached) {
        const auto [ax, ay] = absoluteScale(p.deviceTransform());
        const QRectF bounds = localBounds();
        if (bounds.isEmpty()) {
            drawn = !mask;  // nothing to draw (an empty mask still cuts)
        } else {
            // The member effectPixelRatio hides the free function of the same name, hence the full
            // qualification. The device ratio is 1 because the scale is measured from the
            // painter's complete transform.
            const CacheRatio cr = tovasco::engine::effectPixelRatio(bounds.width(), bounds.height(), attrs.blurRadius,
                                                   attrs.pixelEffects, 1, std::max(ax, ay));
            const QRectF area = bounds.adjusted(-cr.padding, -cr.padding, cr.padding, cr.padding);
            double ratio = cr.ratio;
            // Keep the bitmap within bounds: a lower ratio rather than no blur.
            const double px = area.width() * area.height() * ratio * ratio;
            // The ratio acts on both width and height, so the square root is taken: a bitmap four
            // times too large gets half the ratio.
            if (px > maxCacheBitmapPixels) ratio *= std::sqrt(maxCacheBitmapPixels / px);
            // A blur without pixel effects draws the content straight into a
            // smaller bitmap (the blur's own reduction), blurs it there and
            // stretches it back over the area as it is drawn.
            const double sigma = attrs.blurRadius > 0 ? std::min(attrs.blurRadius, 180.0) * ratio / 2 : 0;
            const auto filters = pixelEffectFilters(attrs.pixelEffects);
            const bool blurOnly = sigma > 0 && filters.empty();
            // Pixel filters run at the full ratio, so the bitmap is shrunk only when the blur is
            // the sole effect.
            const int reduction = blurOnly ? blurReduction(sigma) : 1;
            const double drawRatio = ratio / reduction;
            const double bwf = std::ceil(area.width() * drawRatio), bhf = std::ceil(area.height() * drawRatio);
            QImage bitmap;
            // A node scaled to 0 has ratio 0 and gets no bitmap; the same goes for a non-finite
            // ratio or a side of 65536 or more. The null bitmap then leads to direct drawing
            // below.
            if (ratio > 0 && std::isfinite(ratio) && bwf < 65536 && bhf < 65536)
                bitmap = QImage(std::max(1, int(bwf)), std::max(1, int(bhf)), QImage::Format_ARGB32_Premultiplied);
            if (!bitmap.isNull()) {
                effectPixelRatio = ratio;
                bitmap.fill(Qt::transparent);
                {
                    QPainter bp(&bitmap);
                    bp.setRenderHints(p.renderHints());
                    // Uses the bitmap's real size, which was rounded up, and not the ratio. The
                    // area then fills the bitmap exactly and returns to the same place when it is
                    // drawn back.
                    bp.scale(bitmap.width() / area.width(), bitmap.height() / area.height());
                    bp.translate(-area.x(), -area.y());
                    drawContent(bp, 1);
                }
                if (blurOnly) {
                    gaussianBlurAtSize(bitmap, reducedBlurSigma(sigma, reduction));
                    drawComposited(p, attrs.composite, [&](QPainter& q) {
                        q.setOpacity(alpha);
                        drawImageSmooth(q, area, bitmap);
                    });
                } else {
                    if (sigma > 0) gaussianBlur(bitmap, sigma);
                    // The filters run in list order on the already blurred bitmap.
                    for (const auto& f : filters) f(bitmap, ratio);
                    drawComposited(p, attrs.composite, [&](QPainter& q) {
                        q.setOpacity(alpha);
                        q.drawImage(area, bitmap);
                    });
                }
                drawn = true;
            } else {
                effectPixelRatio = 0;  // drawn uncached
            }
        }
    }
    if (!drawn) {
        // A plain group needs no layer of its own. One with a blend mode is painted into a single
        // layer, so the mode acts on the group as a whole.
        if (group_ && attrs.composite == "source-over") drawContent(p, alpha);
        else drawComposited(p, attrs.composite, [&](QPainter& q) { drawContent(q, alpha); });
    }
    p.restore();
}

// The point is in the parent's coordinates and is converted at each level. Opacity plays no part,
// so a fully transparent node can still be hit, while a locked group shuts out everything inside
// it.
const SceneNode* SceneNode::hitTest(QPointF point) const {
    if (!visible || !attrs.listening) return nullptr;
    bool ok = false;
    const QTransform inv = attrs.transform().inverted(&ok);
    // A node scaled to 0 has no inverse and covers no area to hit.
    if (!ok) return nullptr;
    const QPointF local = inv.map(point);
    if (clipRect && !clipRect->contains(local)) return nullptr;
    if (clipFunction && !clipFunction().contains(local)) return nullptr;
    if (group_) {
        // Children are painted first to last, so the search runs backwards to find the topmost
        // one.
        for (auto it = children_.rbegin(); it != children_.rend(); ++it)
            if (const SceneNode* hit = (*it)->hitTest(local)) return hit;
        return nullptr;
    }
    const RenderNode& n = data;
    switch (n.kind) {
    case RenderKind::Text:
    // The whole box counts, including the gaps between letters or icon lines.
    case RenderKind::Icon: return QRectF(0, 0, n.width, n.height).contains(local) ? this : nullptr;
    case RenderKind::Line: return lineHitRect(n).contains(local) ? this : nullptr;
    default: {
        const QPainterPath outline = shapeOutline(n);
        if (outline.contains(local)) return this;
        // The outer half of a stroke lies beyond the outline and needs its own test.
        if (n.stroke.enabled && n.stroke.width > 0) {
            QPainterPathStroker st;
            st.setWidth(n.stroke.width);
            if (st.createStroke(outline).contains(local)) return this;
        }
        return nullptr;
    }
    }
}

// ---------------------------------------------------------------- synchronisation

void RenderNodeSync::destroyEntry(Entry& e) {
    // The children go first, because their entries point to nodes inside this one. Taking the
    // outermost node out of the tree then destroys the wrapper together with the inner node. The
    // entry itself stays in the map, so the callers erase it.
    if (e.children) e.children->destroy();
    SceneNode* t = e.wrapped ? e.outer : e.node;
    if (t && t->parent()) t->parent()->take(t);  // destroyed here
    e.node = e.outer = nullptr;
}

void RenderNodeSync::destroy() {
    for (auto& [id, e] : entries_) destroyEntry(e);
    entries_.clear();
}

// Looks at this level first, then down into the groups. For a wrapped layer the result is the
// inner node, whose own transform is only part of the layer's placement.
SceneNode* RenderNodeSync::getNode(const QString& id) const {
    auto it = entries_.find(id);
    if (it != entries_.end()) return it->second.node;
    for (const auto& [k, e] : entries_)
        if (e.children)
            if (SceneNode* n = e.children->getNode(id)) return n;
    return nullptr;
}

void RenderNodeSync::setMask(const std::optional<QString>& maskId, bool invert) {
    for (auto& [id, e] : entries_) {
        const bool isMask = maskId && id == *maskId;
        const QString maskOp = invert ? "destination-out" : "destination-in";
        // A wrapped mask carries the mode on its wrapper and the inner node paints plainly, so the
        // mode is applied once. The other entries get their stored mode back, which releases a
        // layer that was the mask before.
        if (e.wrapped) {
            e.outer->attrs.composite = isMask ? maskOp : QString("source-over");
            e.node->attrs.composite = isMask ? QString("source-over") : e.composite;
        } else {
            e.node->attrs.composite = isMask ? maskOp : e.composite;
        }
    }
}

// Ids have to be unique within one list, because two entries with the same id would share one
// scene node. After step k the first k + 1 children of the container match the list; nodes that
// are no longer wanted are pushed behind them and removed at the end.
void RenderNodeSync::sync(const std::vector<RenderNode>& nodes) {
    std::set<QString> seen;
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        const RenderNode& n = nodes[k];
        seen.insert(n.id);
        auto it = entries_.find(n.id);
        // Whether a node is a group is fixed when it is created, so a change of kind needs a new
        // node.
        if (it != entries_.end() && it->second.kind != n.kind) {
            destroyEntry(it->second);
            entries_.erase(it);
            it = entries_.end();
        }
        const bool wrap = n.reveal.has_value() || n.restMask.has_value();
        // Adding or removing the wrapper moves the existing inner node, so pointers obtained from
        // getNode stay valid. The position is read before anything is taken out.
        if (it != entries_.end() && it->second.wrapped != wrap) {
            Entry& e = it->second;
            if (e.wrapped) {
                const int at = container_->indexOf(e.outer);
                // The inner node has to leave the wrapper first, since the wrapper is destroyed
                // with its contents at the end of this block.
                SceneNodePtr inner = e.outer->take(e.node);
                SceneNodePtr old = container_->take(e.outer);
                container_->insert(std::move(inner), at);
                e.outer = nullptr;
            } else {
                const int at = container_->indexOf(e.node);
                SceneNodePtr inner = container_->take(e.node);
                auto outer = std::make_unique<SceneNode>(true);
                outer->add(std::move(inner));
                e.outer = container_->insert(std::move(outer), at);
            }
            e.wrapped = wrap;
        }
        if (it == entries_.end()) {
            Entry e;
            e.kind = n.kind;
            auto node = std::make_unique<SceneNode>(n.kind == RenderKind::Group);
            e.node = node.get();
            if (wrap) {
                auto outer = std::make_unique<SceneNode>(true);
                outer->add(std::move(node));
                e.outer = container_->add(std::move(outer));
            } else {
                container_->add(std::move(node));
            }
            e.wrapped = wrap;
            // The group's children get a sync of their own, with the inner node as container, so
            // an added or removed wrapper does not affect them.
            if (n.kind == RenderKind::Group) e.children = std::make_unique<RenderNodeSync>(e.node);
            it = entries_.emplace(n.id, std::move(e)).first;
        }
        Entry& e = it->second;
        SceneNode* node = e.node;
        if (n.kind == RenderKind::Group) {
            node->attrs = groupNodeAttrs(n);
            e.children->sync(n.children);
            // Children are listed bottom first, so the last is the topmost and acts as the mask.
            // This follows the children's sync, which rewrites the blend modes setMask changes.
            if (n.mask && !n.children.empty()) e.children->setMask(n.children.back().id, n.mask->invert);
            else e.children->setMask(std::nullopt);
            // The scene nodes below already hold the children, so a group keeps only its id and
            // kind here.
            node->data = RenderNode{};
            node->data.id = n.id;
            node->data.kind = n.kind;
        } else {
            node->attrs = renderNodeAttrs(n);
            RenderNode copy = n;
            copy.children.clear();
            node->data = std::move(copy);
        }
        if (wrap) {
            // The wrapper takes the transform and opacity; the inner node
            // keeps its pivot offset (and a group its flip).
            e.outer->attrs = wrapperAttrs(n);
            NodeAttrs& in = node->attrs;
            in.x = in.y = 0;
            in.rotation = 0;
            in.scaleX = in.scaleY = 1;
            in.skewX = in.skewY = 0;
            in.opacity = 1;
            if (n.kind == RenderKind::Group) {
                // The flip moves from the wrapper to the inner node. Otherwise it would mirror the
                // clip too, and a reveal from the left would run from the right.
                e.outer->attrs.scaleX = n.scale * n.scaleX;
                e.outer->attrs.scaleY = n.scale * n.scaleY;
                if (n.flipX) in.scaleX = -1;
                if (n.flipY) in.scaleY = -1;
            }
            // Only the geometry for the clip is copied. The group flips are left out, so the
            // transform that wrapperClipPath inverts equals the one just given to the wrapper.
            RenderNode c;
            c.kind = n.kind;
            c.width = n.width;
            c.height = n.height;
            c.pivotX = n.pivotX;
            c.pivotY = n.pivotY;
            c.centerX = n.centerX;
            c.centerY = n.centerY;
            c.rotation = n.rotation;
            c.scale = n.scale;
            c.scaleX = n.scaleX;
            c.scaleY = n.scaleY;
            c.skewX = n.skewX;
            c.skewY = n.skewY;
            c.reveal = n.reveal;
            c.revealDirection = n.revealDirection;
            c.restMask = n.restMask;
            const QPainterPath clip = wrapperClipPath(c);
            // The path is captured by value and outlives this call; it is replaced at the next
            // sync.
            e.outer->clipFunction = [clip] { return clip; };
        }
        e.composite = n.composite;
        e.blur = n.blur;
        // A masked group needs a bitmap of its own, because destination-in painted directly would
        // also cut away whatever lies behind the group. A blended group is gathered the same way
        // and blended as one picture.
        e.cached = n.blur > 0 || hasPixelEffects(n.effects) ||
                   (n.kind == RenderKind::Group && (n.mask.has_value() || n.composite != "source-over"));
        node->cached = e.cached;
        if (!e.cached) node->effectPixelRatio = 0;
        SceneNode* t = top(e);
        // The wrapper, if there is one, is the node that holds the place in the container.
        if (container_->indexOf(t) != int(k)) container_->moveTo(t, int(k));
    }
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!seen.count(it->first)) {
            destroyEntry(it->second);
            // The iterator returned by erase keeps the loop valid after a removal.
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace tovasco::engine
