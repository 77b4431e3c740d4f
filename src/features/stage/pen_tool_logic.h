#pragma once
// The pen's state between presses: the points placed so far, the point being
// dragged into a curve and the hover point, in canvas coordinates. No widget code.

#include "document/path_geometry.h"

#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

namespace tovasco::ui {

// A press this close to the first point closes the path (screen px).
inline constexpr double kPenCloseDistance = 9;
// A drag this long gives the new point its handles (client px).
inline constexpr double kPenHandleDrag = 3;

struct PenState {
    struct Drag {
        int point = -1;
        QPointF pressClient;
        bool curved = false;
    };
    std::vector<model::PathPoint> points;
    std::optional<QPointF> hover;  // canvas
    std::optional<Drag> drag;
};

// What a press did.
enum class PenPress { Added, Closes };

// True when a press at `canvas` would close the path (2 points or more,
// within 9 screen px of the first).
bool penWouldClose(const PenState& state, QPointF canvas, double zoom);
// A press: closes (the caller finishes the path closed) or adds a point
// without handles and starts dragging it.
PenPress penPress(PenState& state, QPointF canvas, QPointF client, double zoom);
// The pointer moved: it is the hover point; a drag past 3 px makes the
// dragged point smooth, its outgoing handle at the pointer.
void penMove(PenState& state, QPointF canvas, QPointF client);
void penRelease(PenState& state);
// A double-click's second press added a point next to the last: dropped
// when the last two are less than 9 screen px apart.
void penDropDoubleClickPoint(PenState& state, double zoom);
// Backspace: the last point goes.
void penRemoveLast(PenState& state);
// Ends the path: its contour when it has 2 points or more; the state is
// cleared in every case.
std::optional<model::PathContour> penFinish(PenState& state, bool closed);

QString penHint(const PenState& state);

}  // namespace tovasco::ui
