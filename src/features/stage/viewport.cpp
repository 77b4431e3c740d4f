/*
 * Works out the zoom and offset of the canvas inside the workspace and stores the result. The
 * upper functions are pure and compute new values; both that set a zoom pass it through
 * clampZoom(). The commands below read the UI state, run one of these functions and hand the
 * result to setViewport(). A canvas coordinate c lies at x + c × zoom in the workspace, and
 * likewise for y.
 */
#include "features/stage/viewport.h"

#include "base/numbers.h"

#include <algorithm>
#include <cmath>

namespace tovasco::ui {

using model::Viewport;

double clampZoom(double zoom) { return std::min(kMaxZoom, std::max(kMinZoom, zoom)); }

// The tighter side decides the zoom: a 2000 × 1000 canvas in a 1096 × 796 workspace with margin 48
// has 1000 × 700 to fill, so min(0.5, 0.7) gives zoom 0.5, x = 48 and y = 148.
Viewport fitViewport(model::WorkspaceSize workspace, double canvasWidth, double canvasHeight, double margin) {
    const double cw = std::max(1e-9, canvasWidth);
    const double ch = std::max(1e-9, canvasHeight);
    const double aw = std::max(1.0, workspace.width - 2 * margin);
    const double ah = std::max(1.0, workspace.height - 2 * margin);
    Viewport v;
    v.zoom = clampZoom(std::min(aw / cw, ah / ch));
    v.x = (workspace.width - canvasWidth * v.zoom) / 2;
    v.y = (workspace.height - canvasHeight * v.zoom) / 2;
    v.fitted = true;
    return v;
}

Viewport zoomViewportAt(const Viewport& viewport, double zoom, double px, double py) {
    const double z = clampZoom(zoom);
    const double old = viewport.zoom > 0 ? viewport.zoom : 1;
    Viewport v;
    v.zoom = z;
    // With x = 20 and zoom 0.5, pixel 100 shows canvas point 160; at zoom 1, x becomes −60 and
    // point 160 is still at 100.
    v.x = px - (px - viewport.x) / old * z;
    v.y = py - (py - viewport.y) / old * z;
    v.fitted = false;
    return v;
}

Viewport offsetViewport(const Viewport& viewport, double dx, double dy) {
    Viewport v = viewport;
    v.x += dx;
    v.y += dy;
    v.fitted = false;
    return v;
}

WheelDelta wheelDeltaFromAngle(QPoint angleDelta) {
    return WheelDelta{-double(angleDelta.x()), -double(angleDelta.y())};
}

double wheelZoomFactor(double deltaY) { return std::exp(-deltaY * kWheelZoomRate); }

Viewport wheelViewport(const Viewport& viewport, WheelDelta delta, WheelModifiers modifiers, QPointF point) {
    if (modifiers.ctrl)
        return zoomViewportAt(viewport, viewport.zoom * wheelZoomFactor(delta.deltaY), point.x(), point.y());
    if (modifiers.shift && delta.deltaX == 0) return offsetViewport(viewport, -delta.deltaY, 0);
    return offsetViewport(viewport, -delta.deltaX, -delta.deltaY);
}

void zoomToFit(model::EditorUiStore& ui, const model::ProjectStore& project) {
    const auto& canvas = project.project()->canvas;
    ui.setViewport(fitViewport(ui.state().workspaceSize, canvas.width, canvas.height));
}

void zoomBy(model::EditorUiStore& ui, double factor, std::optional<QPointF> point) {
    const auto& s = ui.state();
    const QPointF at = point.value_or(QPointF(s.workspaceSize.width / 2, s.workspaceSize.height / 2));
    ui.setViewport(zoomViewportAt(s.viewport, s.viewport.zoom * factor, at.x(), at.y()));
}

void zoomIn(model::EditorUiStore& ui) { zoomBy(ui, kZoomStep); }
void zoomOut(model::EditorUiStore& ui) { zoomBy(ui, 1 / kZoomStep); }

void setZoom(model::EditorUiStore& ui, double zoom) {
    const double current = ui.state().viewport.zoom;
    // zoomBy() multiplies by the current zoom, so the target is divided by it first: from 0.5 to 2
    // the factor is 4.
    zoomBy(ui, zoom / (current > 0 ? current : 1));
}

void panViewport(model::EditorUiStore& ui, double dx, double dy) {
    ui.setViewport(offsetViewport(ui.state().viewport, dx, dy));
}

QString zoomPercentText(double zoom) {
    return QString::number(static_cast<long long>(base::roundHalfUp(zoom * 100))) + "%";
}

}  // namespace tovasco::ui
