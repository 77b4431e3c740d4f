#pragma once
// Path data of path layers: a small subset of the SVG path grammar (M, L, C,
// Q, Z in either case) whose coordinates run 0..100 across the layer's box, and
// its conversion to and from editable contours of Bezier points.

#include "document/history.h"
#include "document/records.h"
#include "document/ui_state.h"

#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovasco::model {

// Thrown by the parser; what() is the user-facing sentence (UTF-8).
class PathDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Handle length, as a fraction of the radius, of a cubic quarter circle.
inline constexpr double kKappa = 0.5522847498;

// One absolute command: 'M' (2 values), 'L' (2), 'C' (6), 'Q' (4) or 'Z' (0).
struct PathCommand {
    char command = 'M';
    std::vector<double> values;
    bool operator==(const PathCommand&) const = default;
};

// One sub-path; a closed contour also joins its last point to its first.
struct PathContour {
    std::vector<PathPoint> points;
    bool closed = false;
    bool operator==(const PathContour&) const = default;
};

inline PathPoint pathPoint(double x, double y, double inX = 0, double inY = 0, double outX = 0,
                           double outY = 0) {
    return PathPoint{x, y, inX, inY, outX, outY};
}

// Parses path data into absolute commands; throws PathDataError.
std::vector<PathCommand> parsePathData(const QString& data);

// Path data stretched into pixels of a width x height box. Results are cached
// (300 entries, oldest dropped first) unless `cache` is false. Parse errors propagate.
QString scalePathData(const QString& data, double width, double height, bool cache = true);

// Vertices of a regular polygon / star stretched to fill the box, as x0, y0, x1, y1, ...
std::vector<double> polygonPoints(double sides, double width, double height);
std::vector<double> starPoints(double points, double innerRatio, double width, double height);

// Bounds of every anchor and of the curved segments; nothing without points.
std::optional<Rect> contoursBounds(const std::vector<PathContour>& contours);

using PointMap = std::function<Point(double x, double y)>;

// Path data of the contours; every coordinate goes through `map` (when given)
// and is then rounded to 3 decimals.
QString contoursToPathData(const std::vector<PathContour>& contours, const PointMap& map = {});

struct FittedPath {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    QString path;
    bool operator==(const FittedPath&) const = default;
};

// The bounds of the contours (each side at least 1) and their data in the
// 0..100 box of those bounds; nothing when there are no points.
std::optional<FittedPath> fitContoursToBox(const std::vector<PathContour>& contours);

// Contours of path data laid into a box of the canvas; throws PathDataError.
std::vector<PathContour> pathDataToContours(const QString& data, const Rect& box);

// Contours of a path layer's data in its box (canvas space).
std::vector<PathContour> pathLayerContours(const Layer& layer);

// Outline of a shape layer as path data of its 0..100 box; a path layer gives
// its own data; nothing for a box with a side <= 0 or a kind without outline.
std::optional<QString> shapeOutlinePath(const Layer& layer);

// The layer turned into a path layer ("Convert to path") for rect, ellipse,
// polygon and star layers; nothing for other kinds or without an outline.
std::optional<Layer> layerConvertedToPath(const Layer& layer);

// A path layer with edited contours (canvas space) written back. With `refit`
// on a layer without rotation, scale or flips, the box follows the contours;
// otherwise the box stays and the contours are mapped into it.
Layer pathLayerWithContours(const Layer& layer, const std::vector<PathContour>& contours, bool refit);

// ---- commands on the open document (each one undo step)

// Adds the pen's contours (canvas space) as a path layer on top of the active
// frame and selects it; nothing when no contour has two points.
LayerPtr addPenPath(ProjectStore& store, EditorUiStore& ui, const std::vector<PathContour>& contours);
// Writes edited contours back into a path layer of the active frame (any
// depth); false when there is no such layer.
bool setPathLayerContours(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                          const std::vector<PathContour>& contours, bool refit);
// True for an unlocked path layer among the active frame's top-level layers.
bool canEditPathPoints(const ProjectStore& store, const EditorUiStore& ui, const QString& layerId);
// "Convert to path" for a rect, ellipse, polygon or star layer of the active frame.
bool convertToPath(ProjectStore& store, const EditorUiStore& ui, const QString& layerId);

}  // namespace tovasco::model
