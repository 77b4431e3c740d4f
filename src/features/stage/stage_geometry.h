#pragma once
// The stage's pure rules: which transformer anchors a selection gets, where a
// dropped pivot lands, rotation snapping, the smallest box, gap labels, what
// a finished transform reports, and the motion-path edits.

#include "animation/evaluate.h"
#include "document/layer_tree.h"
#include "document/records.h"
#include "render/render_list.h"

#include <QPointF>
#include <QString>
#include <optional>
#include <vector>

namespace tovasco::ui {

enum class Anchor { TopLeft, TopCenter, TopRight, MiddleRight, BottomRight, BottomCenter, BottomLeft, MiddleLeft };

// The eight anchors in their order: top-left, top-center, ... middle-left.
const std::vector<Anchor>& allAnchors();
QString anchorName(Anchor anchor);  // "top-left", ...
// The anchor's place on a unit box (0, 0.5 or 1 on each axis).
QPointF anchorFraction(Anchor anchor);
bool isCornerAnchor(Anchor anchor);

std::vector<Anchor> anchorsForKind(engine::RenderKind kind);
// The anchors every one of the kinds has (all eight for none).
std::vector<Anchor> anchorsForKinds(const std::vector<engine::RenderKind>& kinds);

// Transformer settings.
inline constexpr double kRotateAnchorOffset = 28;
inline constexpr double kAnchorSize = 9;
inline constexpr double kAnchorCornerRadius = 5;
inline constexpr double kBorderWidth = 1.5;
inline constexpr double kRotationSnapTolerance = 4;
inline constexpr double kMinBoxSize = 4;

// The angle snapped to the nearest multiple of 45 degrees within 4 degrees.
double snapRotation(double degrees);
// A new transformer box is taken only when it is at least 4 px each way.
bool acceptsBox(double width, double height);

// A dropped pivot handle: `local` is its point in the node's own space.
model::Point pivotFromDrop(QPointF local, double nodeWidth, double nodeHeight, bool ellipse);

// "24 px" for a gap of 23.6.
QString gapLabel(double size);

// A transformer node's placement at the start and the end of a transform.
struct NodePlacement {
    double x = 0;
    double y = 0;
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0;
};
model::TransformResult transformEndResult(const model::Layer& layer, const NodePlacement& recorded,
                                          const NodePlacement& now);

// ---- motion paths (points are offsets from the rest position)
// Where a double-click at `point` (rest-relative) inserts a point: after the
// segment of the nearest sample, never after the last point.
int motionPathInsertIndex(const model::MotionPathSamples& samples, int pointCount, QPointF point);
model::MotionPath insertMotionPathPoint(const model::MotionPath& path, QPointF point);
// None when the point may not be removed (the first point, or two points left).
std::optional<model::MotionPath> removeMotionPathPoint(const model::MotionPath& path, int index);
// Sets a handle's offset; `mirror` sets the opposite handle to its negation.
model::MotionPath setMotionPathHandle(const model::MotionPath& path, int index, bool incoming, QPointF offset,
                                      bool mirror);
model::MotionPath moveMotionPathPoint(const model::MotionPath& path, int index, QPointF offset);

}  // namespace tovasco::ui
