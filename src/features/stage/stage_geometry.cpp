/*
 * Works out stage geometry from its arguments alone; the only lasting data is the constant anchor
 * table, so results depend on nothing called before. A selection's anchors come from striking out
 * of that table whatever one of the selected kinds lacks. A finished transform is turned into
 * layer values by applying the change between two node placements. The motion-path edits work on a
 * copy and hand it back, so the caller's path stays as it was; inserting a point first samples the
 * path to find the nearest segment.
 */
#include "features/stage/stage_geometry.h"

#include "base/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovasco::ui {

using engine::RenderKind;

// Clockwise from the top-left corner. The list is built once and lives as long as the program, so
// the returned reference stays valid.
const std::vector<Anchor>& allAnchors() {
    static const std::vector<Anchor> all{Anchor::TopLeft,     Anchor::TopCenter,    Anchor::TopRight,
                                         Anchor::MiddleRight, Anchor::BottomRight,  Anchor::BottomCenter,
                                         Anchor::BottomLeft,  Anchor::MiddleLeft};
    return all;
}

QString anchorName(Anchor anchor) {
    switch (anchor) {
    case Anchor::TopLeft: return "top-left";
    case Anchor::TopCenter: return "top-center";
    case Anchor::TopRight: return "top-right";
    case Anchor::MiddleRight: return "middle-right";
    case Anchor::BottomRight: return "bottom-right";
    case Anchor::BottomCenter: return "bottom-center";
    case Anchor::BottomLeft: return "bottom-left";
    case Anchor::MiddleLeft: return "middle-left";
    }
    return {};
}

QPointF anchorFraction(Anchor anchor) {
    switch (anchor) {
    case Anchor::TopLeft: return {0, 0};
    case Anchor::TopCenter: return {0.5, 0};
    case Anchor::TopRight: return {1, 0};
    case Anchor::MiddleRight: return {1, 0.5};
    case Anchor::BottomRight: return {1, 1};
    case Anchor::BottomCenter: return {0.5, 1};
    case Anchor::BottomLeft: return {0, 1};
    case Anchor::MiddleLeft: return {0, 0.5};
    }
    return {};
}

bool isCornerAnchor(Anchor a) {
    return a == Anchor::TopLeft || a == Anchor::TopRight || a == Anchor::BottomRight || a == Anchor::BottomLeft;
}

std::vector<Anchor> anchorsForKind(RenderKind kind) {
    switch (kind) {
    case RenderKind::Text:
        return {Anchor::TopLeft, Anchor::TopRight, Anchor::MiddleRight, Anchor::BottomRight, Anchor::BottomLeft,
                Anchor::MiddleLeft};
    case RenderKind::Line: return {Anchor::MiddleRight, Anchor::MiddleLeft};
    case RenderKind::Icon:
    case RenderKind::Group: return {Anchor::TopLeft, Anchor::TopRight, Anchor::BottomRight, Anchor::BottomLeft};
    default: return allAnchors();
    }
}

// Starts from the full list and only removes, so the result keeps its clockwise order and repeated
// kinds change nothing. Text with Line leaves the two side anchors; Line with Icon share none, and
// the result is empty.
std::vector<Anchor> anchorsForKinds(const std::vector<RenderKind>& kinds) {
    std::vector<Anchor> out = allAnchors();
    for (RenderKind k : kinds) {
        const std::vector<Anchor> own = anchorsForKind(k);
        std::erase_if(out, [&own](Anchor a) { return std::find(own.begin(), own.end(), a) == own.end(); });
    }
    return out;
}

// 47 is 2 away from 45 and becomes 45, while 50 is 5 away and stays 50. The angle is not wrapped
// into one turn: 359 gives 360.
double snapRotation(double degrees) {
    const double nearest = std::round(degrees / 45.0) * 45.0;
    return std::abs(degrees - nearest) <= kRotationSnapTolerance ? nearest : degrees;
}

// Signs are ignored, so a flipped box of -10 by 10 passes, while 3 by 50 fails on its width.
bool acceptsBox(double width, double height) {
    return std::abs(width) >= kMinBoxSize && std::abs(height) >= kMinBoxSize;
}

model::Point pivotFromDrop(QPointF local, double nodeWidth, double nodeHeight, bool ellipse) {
    // Sizes below 1 count as 1, which keeps the divisions below away from zero.
    const double w = std::max(1.0, nodeWidth);
    const double h = std::max(1.0, nodeHeight);
    double x = local.x(), y = local.y();
    // An ellipse's local origin is its centre, so half the size is added to measure from the
    // top-left corner as for other nodes.
    if (ellipse) {
        x += w / 2;
        y += h / 2;
    }
    // Ten local units across the shorter side, as a fraction used on both axes. A 200 by 100 node
    // gets 0.1, so 0.43 snaps to 0.5. No fraction is more than 0.25 from a half step, so at a
    // shorter side of 40 or less every drop snaps.
    const double tolerance = 10 / std::max(1.0, std::min(w, h));
    const auto snap = [tolerance](double f) {
        const double half = std::round(f * 2) / 2;
        if (std::abs(f - half) <= tolerance) f = half;
        // The pivot may lie outside the node, by at most one full width or height on either side.
        return std::clamp(f, -1.0, 2.0);
    };
    return model::Point{snap(x / w), snap(y / h)};
}

QString gapLabel(double size) {
    return QString::number(static_cast<long long>(base::roundHalfUp(size))) + " px";
}

// Applies what changed between the two placements to the layer's own values. The reported centre
// is the pivot point: x 100, width 50, pivot 0.5 and a move of 10 give 135. Scales change by
// ratio: 1.5 on the layer, going from 2 to 3 on the node, gives 2.25.
model::TransformResult transformEndResult(const model::Layer& layer, const NodePlacement& recorded,
                                          const NodePlacement& now) {
    // A recorded scale of 0 has no usable ratio, so the layer's scale is kept instead of becoming
    // infinite.
    const auto ratio = [](double a, double b) { return b == 0 ? 1.0 : a / b; };
    const model::Point pivot = layer.pivotOrCenter();
    model::TransformResult r;
    r.id = layer.id;
    r.centerX = layer.x + layer.width * pivot.x + (now.x - recorded.x);
    r.centerY = layer.y + layer.height * pivot.y + (now.y - recorded.y);
    r.scaleX = layer.scale * ratio(now.scaleX, recorded.scaleX);
    r.scaleY = layer.scale * ratio(now.scaleY, recorded.scaleY);
    r.rotation = layer.rotation + (now.rotation - recorded.rotation);
    return r;
}

// On equal distances the earlier sample wins. With three points and the nearest sample in segment
// 1, the result is 2, just before the last point. Without samples segment 0 is assumed.
int motionPathInsertIndex(const model::MotionPathSamples& samples, int pointCount, QPointF point) {
    int segment = 0;
    double best = std::numeric_limits<double>::infinity();
    for (const model::MotionPathSample& s : samples.samples) {
        const double d = std::hypot(s.x - point.x(), s.y - point.y());
        if (d < best) {
            best = d;
            segment = s.segment;
        }
    }
    return std::min(std::max(0, pointCount - 1), segment + 1);
}

model::MotionPath insertMotionPathPoint(const model::MotionPath& path, QPointF point) {
    model::MotionPath next = path;
    const int at = motionPathInsertIndex(model::sampleMotionPath(path), int(path.points.size()), point);
    model::PathPoint p;
    p.x = point.x();
    p.y = point.y();
    next.points.insert(next.points.begin() + at, p);
    return next;
}

// An index outside the path is refused in the same way as the first point.
std::optional<model::MotionPath> removeMotionPathPoint(const model::MotionPath& path, int index) {
    if (index <= 0 || index >= int(path.points.size()) || path.points.size() <= 2) return std::nullopt;
    model::MotionPath next = path;
    next.points.erase(next.points.begin() + index);
    return next;
}

model::MotionPath setMotionPathHandle(const model::MotionPath& path, int index, bool incoming, QPointF offset,
                                      bool mirror) {
    model::MotionPath next = path;
    if (index < 0 || index >= int(next.points.size())) return next;
    model::PathPoint& p = next.points[size_t(index)];
    if (incoming) {
        p.inX = offset.x();
        p.inY = offset.y();
    } else {
        p.outX = offset.x();
        p.outY = offset.y();
    }
    if (mirror) {
        if (incoming) {
            // Subtracting from 0.0 turns a zero offset into plain 0, where a unary minus would
            // give -0.
            p.outX = 0.0 - offset.x();
            p.outY = 0.0 - offset.y();
        } else {
            p.inX = 0.0 - offset.x();
            p.inY = 0.0 - offset.y();
        }
    }
    return next;
}

// Only the position changes; the point's handle values stay as they are. An index outside the path
// returns an unchanged copy.
model::MotionPath moveMotionPathPoint(const model::MotionPath& path, int index, QPointF offset) {
    model::MotionPath next = path;
    if (index < 0 || index >= int(next.points.size())) return next;
    next.points[size_t(index)].x = offset.x();
    next.points[size_t(index)].y = offset.y();
    return next;
}

}  // namespace tovasco::ui
