#pragma once
// The point editor's arithmetic: a path layer's own space on the screen,
// what lies under the pointer, and the edits a drag, a double-click or a
// deletion makes to the contours. No widget code.

#include "document/path_geometry.h"
#include "document/records.h"
#include "document/ui_state.h"

#include <QPointF>
#include <optional>
#include <vector>

namespace tovasco::ui {

using Contours = std::vector<model::PathContour>;

// Colour of the point editor's and the pen's marks.
inline const char* const kPathToolColor = "#2563eb";
// A press on a point becomes a drag once the pointer has moved this far (client px).
inline constexpr double kPointDragThreshold = 2;
inline constexpr double kPointAnchorSize = 10;      // screen px
inline constexpr double kHandleDotRadius = 4;  // screen px

// A path layer's space as drawn: canvas points scaled by (sx, sy) and
// rotated about the layer's pivot point, then zoomed and offset by the viewport.
struct LayerSpace {
    QPointF offset;  // viewport
    double zoom = 1;
    QPointF pivot;   // canvas
    double rotation = 0;  // degrees, clockwise on screen
    double sx = 1;
    double sy = 1;

    QPointF toScreen(QPointF point) const;
    QPointF fromScreen(QPointF client) const;
};
LayerSpace layerSpaceOf(const model::Layer& layer, const model::Viewport& viewport);

struct PointRef {
    int contour = -1;
    int point = -1;
    bool operator==(const PointRef&) const = default;
};
enum class PointPart { Anchor, In, Out };
struct PointTarget {
    PointRef ref;
    PointPart part = PointPart::Anchor;
    bool operator==(const PointTarget&) const = default;
};

bool hasHandles(const model::PathPoint& point);
bool isValidRef(const Contours& contours, PointRef ref);

// The anchor or non-zero handle under a client point, anchors before
// handles, later points before earlier ones (the ones drawn on top).
std::optional<PointTarget> pointTargetAt(const Contours& contours, const LayerSpace& space, QPointF client);

// The contours with the pressed anchor or handle moved to `to` (layer space).
// An anchor takes its handles along. A handle becomes `to` − anchor; unless
// `bendOneSide`, the point's other handle turns to point the opposite way,
// keeping its length (taking this handle's length when it had none).
Contours dragPointPart(const Contours& contours, PointTarget target, QPointF to, bool bendOneSide);

// Corner ↔ curve: a point with handles loses them; a point without gets
// in = −d and out = d with d = (next − previous) / 4, wrapping around the
// contour (open ones too).
Contours togglePointCurve(const Contours& contours, PointRef ref);

// The contours without that point; none when its contour has 2 points or fewer.
std::optional<Contours> removePathPoint(const Contours& contours, PointRef ref);

// "Edit points of Wave".
QString pointEditorLabel(const model::Layer& layer);
inline const char* const kPointEditorHint =
    "Drag points and handles \u00b7 Alt bends one side \u00b7 Double-click a point for corner or curve \u00b7 "
    "Enter to finish";

}  // namespace tovasco::ui
