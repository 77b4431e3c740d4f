/*
 * Holds the pen's rules as functions on a PenState that the caller owns. A press adds a point and
 * opens a drag on it, moves may turn that point smooth, and a release ends the drag while keeping
 * the point. Finishing empties the points, so the same state can start another path.
 */
#include "features/stage/pen_tool_logic.h"

#include <cmath>

namespace tovasco::ui {

namespace {

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

bool penWouldClose(const PenState& state, QPointF canvas, double zoom) {
    if (state.points.size() < 2) return false;
    const model::PathPoint& first = state.points.front();
    // The distance is scaled to screen pixels: at zoom 2, a point 4.5 canvas units away is 9 px
    // off and still closes.
    return distance(canvas, {first.x, first.y}) * zoom <= kPenCloseDistance;
}

PenPress penPress(PenState& state, QPointF canvas, QPointF client, double zoom) {
    if (penWouldClose(state, canvas, zoom)) return PenPress::Closes;
    state.points.push_back(model::pathPoint(canvas.x(), canvas.y()));
    state.drag = PenState::Drag{int(state.points.size()) - 1, client, false};
    return PenPress::Added;
}

void penMove(PenState& state, QPointF canvas, QPointF client) {
    state.hover = canvas;
    // The drag holds an index, which is checked in case the list has become shorter.
    if (!state.drag || state.drag->point >= int(state.points.size())) return;
    // Once curved, the point keeps following the pointer even back inside the threshold. A point
    // at (10, 10) with the pointer at (16, 10) gets out (6, 0) and in (-6, 0).
    if (!state.drag->curved && distance(client, state.drag->pressClient) < kPenHandleDrag) return;
    state.drag->curved = true;
    model::PathPoint& p = state.points[size_t(state.drag->point)];
    const double dx = canvas.x() - p.x, dy = canvas.y() - p.y;
    p.outX = dx;
    p.outY = dy;
    p.inX = -dx;
    p.inY = -dy;
}

void penRelease(PenState& state) { state.drag.reset(); }

void penDropDoubleClickPoint(PenState& state, double zoom) {
    const size_t n = state.points.size();
    if (n < 2) return;
    const model::PathPoint& a = state.points[n - 2];
    const model::PathPoint& b = state.points[n - 1];
    if (distance({a.x, a.y}, {b.x, b.y}) * zoom < kPenCloseDistance) state.points.pop_back();
}

void penRemoveLast(PenState& state) {
    if (!state.points.empty()) state.points.pop_back();
    state.drag.reset();
}

std::optional<model::PathContour> penFinish(PenState& state, bool closed) {
    std::optional<model::PathContour> contour;
    // The points are copied into the contour before the list is cleared.
    if (state.points.size() >= 2) contour = model::PathContour{state.points, closed};
    state.points.clear();
    state.drag.reset();
    return contour;
}

QString penHint(const PenState& state) {
    if (state.points.empty()) return "Click to place points, drag to make curves. Esc leaves the pen.";
    return QString::fromUtf8("Click the first point to close \u00b7 Enter or double-click to finish a line \u00b7 "
                             "Backspace undoes a point");
}

}  // namespace tovasco::ui
