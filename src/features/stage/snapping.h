#pragma once
// Snapping of a moved box to the canvas, to other layers' lines and to equal
// gaps between layers. Pure computations on boxes in canvas pixels.

#include "document/records.h"

#include <QString>
#include <array>
#include <vector>

namespace tovasco::ui {

// The three lines of a box on one axis: start, centre, end.
std::array<double, 3> snapEdgesX(const model::Rect& box);
std::array<double, 3> snapEdgesY(const model::Rect& box);

struct SnapTargets {
    std::vector<double> x;  // vertical lines
    std::vector<double> y;  // horizontal lines
    std::vector<model::Rect> rects;  // the other boxes (for equal gaps)
};

// The canvas box at (0, 0) and then each other box give their three lines on
// each axis; the rects are the other boxes alone.
SnapTargets snapTargets(double canvasWidth, double canvasHeight, const std::vector<model::Rect>& others);

struct SnapGuides {
    std::vector<double> x;
    std::vector<double> y;
    bool empty() const { return x.empty() && y.empty(); }
    bool operator==(const SnapGuides&) const = default;
};

// One gap marker: "x" for a horizontal gap, "y" for a vertical one.
struct SnapGap {
    QString axis;
    model::Point from;
    model::Point to;
    double size = 0;
    bool operator==(const SnapGap&) const = default;
};

struct LineSnap {
    double delta = 0;
    std::vector<double> guides;
};

struct GapSnap {
    double dx = 0;
    double dy = 0;
    std::vector<SnapGap> gaps;
};

struct MoveSnap {
    double dx = 0;
    double dy = 0;
    SnapGuides guides;
    std::vector<SnapGap> gaps;
};

// Lines that a guide is shown for lie within this of a moved line; equal-gap
// candidates within this of the best are shown together.
inline constexpr double kGuideTolerance = 0.5;
// The snap reach in screen pixels (divided by the zoom for canvas pixels).
inline constexpr double kSnapScreenDistance = 6;
// Client pixels a press must travel before it counts as a drag.
inline constexpr double kDragThreshold = 3;

LineSnap snapToLines(const std::vector<double>& boxLines, const std::vector<double>& targetLines, double distance);
GapSnap snapToEqualGaps(const model::Rect& box, const std::vector<model::Rect>& rects, double distance);
MoveSnap snapMove(const model::Rect& box, const SnapTargets& targets, double distance);

}  // namespace tovasco::ui
