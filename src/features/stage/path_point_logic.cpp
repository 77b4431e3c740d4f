/*
 * Maps path points between a layer's own space and the screen, finds what lies under the pointer,
 * and builds edited copies of contours. A LayerSpace is made from the layer and viewport, a press
 * is resolved with pointTargetAt, and the pointer goes back through fromScreen before
 * dragPointPart uses it. The edits leave their input untouched and return new contours, so a drag
 * can be recomputed from its starting contours at every move. Handles are stored as offsets from
 * their anchor, not as positions.
 */
#include "features/stage/path_point_logic.h"

#include <QLineF>
#include <QtMath>
#include <cmath>

namespace tovasco::ui {

namespace {

QPointF rotated(QPointF v, double degrees) {
    const double r = qDegreesToRadians(degrees);
    const double c = std::cos(r), s = std::sin(r);
    return {v.x() * c - v.y() * s, v.x() * s + v.y() * c};
}

double length(QPointF v) { return std::hypot(v.x(), v.y()); }

model::PathPoint& pointOf(Contours& contours, PointRef ref) {
    return contours[size_t(ref.contour)].points[size_t(ref.point)];
}

}  // namespace

// Order matters: scale about the pivot, rotate, then zoom and offset. With pivot (100, 100), sx 2
// and rotation 90, the point (110, 100) scales to (20, 0), turns to (0, 20) and lands at canvas
// (100, 120).
QPointF LayerSpace::toScreen(QPointF point) const {
    const QPointF scaled{(point.x() - pivot.x()) * sx, (point.y() - pivot.y()) * sy};
    const QPointF canvas = pivot + rotated(scaled, rotation);
    return offset + canvas * zoom;
}

// Undoes toScreen step by step in reverse. A zoom that is not positive or a scale of zero is
// replaced by 1, so the divisions stay defined.
QPointF LayerSpace::fromScreen(QPointF client) const {
    const QPointF canvas = (client - offset) / (zoom > 0 ? zoom : 1);
    const QPointF back = rotated(canvas - pivot, -rotation);
    return pivot + QPointF(back.x() / (sx != 0 ? sx : 1), back.y() / (sy != 0 ? sy : 1));
}

LayerSpace layerSpaceOf(const model::Layer& layer, const model::Viewport& viewport) {
    LayerSpace s;
    s.offset = {viewport.x, viewport.y};
    s.zoom = viewport.zoom > 0 ? viewport.zoom : 1;
    // The pivot is a fraction of the layer's box, by default its centre: x 100 and width 200 give
    // a canvas pivot of 200.
    const model::Point pivot = layer.pivot.value_or(model::Point{0.5, 0.5});
    s.pivot = {layer.x + pivot.x * layer.width, layer.y + pivot.y * layer.height};
    s.rotation = layer.rotation;
    const double scale = layer.scale == 0 ? 1 : layer.scale;
    // A flip is a negative scale, so points mirror about the pivot and fromScreen undoes it with
    // the same division.
    s.sx = layer.flipX.value_or(false) ? -scale : scale;
    s.sy = layer.flipY.value_or(false) ? -scale : scale;
    return s;
}

bool hasHandles(const model::PathPoint& p) {
    return p.inX != 0 || p.inY != 0 || p.outX != 0 || p.outY != 0;
}

bool isValidRef(const Contours& contours, PointRef ref) {
    return ref.contour >= 0 && ref.contour < int(contours.size()) && ref.point >= 0 &&
           ref.point < int(contours[size_t(ref.contour)].points.size());
}

std::optional<PointTarget> pointTargetAt(const Contours& contours, const LayerSpace& space, QPointF client) {
    // Both reaches come to 6 screen px and are compared after toScreen, so targets stay equally
    // easy to hit at any zoom. Anchors test a square, handles a circle.
    const double anchorReach = kPointAnchorSize / 2 + 1;
    const double handleReach = kHandleDotRadius + 2;
    for (int c = int(contours.size()) - 1; c >= 0; --c) {
        const auto& points = contours[size_t(c)].points;
        for (int i = int(points.size()) - 1; i >= 0; --i) {
            const QPointF a = space.toScreen({points[size_t(i)].x, points[size_t(i)].y});
            if (std::abs(client.x() - a.x()) <= anchorReach && std::abs(client.y() - a.y()) <= anchorReach)
                return PointTarget{{c, i}, PointPart::Anchor};
        }
    }
    for (int c = int(contours.size()) - 1; c >= 0; --c) {
        const auto& points = contours[size_t(c)].points;
        for (int i = int(points.size()) - 1; i >= 0; --i) {
            const model::PathPoint& p = points[size_t(i)];
            // A zero handle sits exactly on its anchor and is not a target of its own.
            if (p.outX != 0 || p.outY != 0) {
                const QPointF h = space.toScreen({p.x + p.outX, p.y + p.outY});
                if (length(client - h) <= handleReach) return PointTarget{{c, i}, PointPart::Out};
            }
            if (p.inX != 0 || p.inY != 0) {
                const QPointF h = space.toScreen({p.x + p.inX, p.y + p.inY});
                if (length(client - h) <= handleReach) return PointTarget{{c, i}, PointPart::In};
            }
        }
    }
    return std::nullopt;
}

Contours dragPointPart(const Contours& contours, PointTarget target, QPointF to, bool bendOneSide) {
    if (!isValidRef(contours, target.ref)) return contours;
    Contours out = contours;
    model::PathPoint& p = pointOf(out, target.ref);
    if (target.part == PointPart::Anchor) {
        p.x = to.x();
        p.y = to.y();
        return out;
    }
    // Storing the offset keeps the handle attached when the anchor later moves.
    const QPointF handle = to - QPointF(p.x, p.y);
    const bool incoming = target.part == PointPart::In;
    double& hx = incoming ? p.inX : p.outX;
    double& hy = incoming ? p.inY : p.outY;
    double& ox = incoming ? p.outX : p.inX;
    double& oy = incoming ? p.outY : p.inY;
    hx = handle.x();
    hy = handle.y();
    const double len = length(handle);
    // With the handle at (3, 4) and the other one 10 long, the other becomes (-6, -8); had it been
    // zero, it would become (-3, -4). A handle dropped on its anchor has no direction, so the
    // other one is left alone.
    if (!bendOneSide && len > 0) {
        const double own = std::hypot(ox, oy);
        const double keep = own > 0 ? own : len;
        ox = -handle.x() / len * keep;
        oy = -handle.y() / len * keep;
    }
    return out;
}

Contours togglePointCurve(const Contours& contours, PointRef ref) {
    if (!isValidRef(contours, ref)) return contours;
    Contours out = contours;
    const auto& points = contours[size_t(ref.contour)].points;
    model::PathPoint& p = pointOf(out, ref);
    if (hasHandles(p)) {
        p.inX = p.inY = p.outX = p.outY = 0;
        return out;
    }
    const int n = int(points.size());
    const model::PathPoint& prev = points[size_t((ref.point - 1 + n) % n)];
    // Adding n before the remainder keeps the index from going negative: point 0 of 4 has point 3
    // before it. Neighbours at (0, 0) and (40, 20) give an out handle of (10, 5) and an in handle
    // of (-10, -5).
    const model::PathPoint& next = points[size_t((ref.point + 1) % n)];
    const double dx = (next.x - prev.x) / 4, dy = (next.y - prev.y) / 4;
    p.inX = -dx;
    p.inY = -dy;
    p.outX = dx;
    p.outY = dy;
    return out;
}

std::optional<Contours> removePathPoint(const Contours& contours, PointRef ref) {
    if (!isValidRef(contours, ref) || contours[size_t(ref.contour)].points.size() <= 2) return std::nullopt;
    Contours out = contours;
    auto& points = out[size_t(ref.contour)].points;
    points.erase(points.begin() + ref.point);
    return out;
}

QString pointEditorLabel(const model::Layer& layer) { return "Edit points of " + layer.name; }

}  // namespace tovasco::ui
