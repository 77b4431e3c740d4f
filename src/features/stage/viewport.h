#pragma once
// The canvas viewport (pan and zoom of the canvas inside the workspace): the
// pure operations, and the commands that read and write it in the UI state.

#include "document/history.h"
#include "document/ui_state.h"

#include <QPointF>
#include <array>
#include <optional>

namespace tovasco::ui {

inline constexpr double kMinZoom = 0.05;
inline constexpr double kMaxZoom = 8;
inline constexpr double kZoomStep = 1.25;
inline constexpr double kFitMargin = 48;
inline constexpr double kWheelZoomRate = 0.0025;
inline constexpr std::array<double, 4> kZoomPresets{0.25, 0.5, 1, 2};

double clampZoom(double zoom);
model::Viewport fitViewport(model::WorkspaceSize workspace, double canvasWidth, double canvasHeight,
                            double margin = kFitMargin);
// The canvas point under (px, py) stays under it.
model::Viewport zoomViewportAt(const model::Viewport& viewport, double zoom, double px, double py);
model::Viewport offsetViewport(const model::Viewport& viewport, double dx, double dy);

// A wheel step as the workspace sees it: pixels, positive deltaY scrolls down.
struct WheelDelta {
    double deltaX = 0;
    double deltaY = 0;
};
// Qt's angle delta (eighths of a degree, 120 per notch, positive away from
// the person) as a wheel step: one notch is 120 units of the opposite sign.
WheelDelta wheelDeltaFromAngle(QPoint angleDelta);
// The zoom factor of a wheel step with Ctrl held: e^(−deltaY × 0.0025).
double wheelZoomFactor(double deltaY);

struct WheelModifiers {
    bool ctrl = false;  // Ctrl or Meta
    bool shift = false;
};
// What a wheel step does to the viewport: zoom about the point with Ctrl,
// a horizontal pan with Shift (when there is no horizontal delta), else a pan.
model::Viewport wheelViewport(const model::Viewport& viewport, WheelDelta delta, WheelModifiers modifiers,
                              QPointF point);

// ---- commands on the stores
void zoomToFit(model::EditorUiStore& ui, const model::ProjectStore& project);
// About the point, or the workspace centre.
void zoomBy(model::EditorUiStore& ui, double factor, std::optional<QPointF> point = std::nullopt);
void zoomIn(model::EditorUiStore& ui);
void zoomOut(model::EditorUiStore& ui);
void setZoom(model::EditorUiStore& ui, double zoom);
void panViewport(model::EditorUiStore& ui, double dx, double dy);

// The zoom as the zoom control shows it: "37%".
QString zoomPercentText(double zoom);

}  // namespace tovasco::ui
