/*
 * Finds the small shift that brings a moved box onto nearby lines or into equal spacing with other
 * boxes, each axis on its own. snapTargets collects the lines, and snapMove runs a line search and
 * a gap search over them. On an axis where the gap search found something its shift wins; the
 * guides are then worked out from the shift really used. Nothing is kept between calls.
 */
#include "features/stage/snapping.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tovasco::ui {

using model::Point;
using model::Rect;

std::array<double, 3> snapEdgesX(const Rect& b) { return {b.x, b.x + b.width / 2, b.x + b.width}; }
std::array<double, 3> snapEdgesY(const Rect& b) { return {b.y, b.y + b.height / 2, b.y + b.height}; }

SnapTargets snapTargets(double canvasWidth, double canvasHeight, const std::vector<Rect>& others) {
    SnapTargets t;
    const auto addBox = [&t](const Rect& r) {
        for (double v : snapEdgesX(r)) t.x.push_back(v);
        for (double v : snapEdgesY(r)) t.y.push_back(v);
    };
    // The canvas lines go in first, and snapToLines keeps the first of equally near targets, so
    // the canvas wins a tie for the same box line.
    addBox(Rect{0, 0, canvasWidth, canvasHeight});
    for (const Rect& r : others) addBox(r);
    t.rects = others;
    return t;
}

namespace {

void addUnique(std::vector<double>& list, double v) {
    if (std::find(list.begin(), list.end(), v) == list.end()) list.push_back(v);
}

// Target lines within the tolerance of some line moved by d.
std::vector<double> guidesFor(const std::vector<double>& boxLines, const std::vector<double>& targets, double d) {
    std::vector<double> out;
    for (double t : targets)
        for (double b : boxLines)
            if (std::abs(t - (b + d)) <= kGuideTolerance) {
                addUnique(out, t);
                break;
            }
    return out;
}

// delta is a shift from the box's present position, not a coordinate.
struct Candidate {
    double delta = 0;
    std::vector<SnapGap> markers;
};

struct Pair {
    Rect left;
    Rect right;
    double gap = 0;
};

// One axis of the equal-gap search, written for x; y runs it on swapped boxes.
Rect swapped(const Rect& r) { return Rect{r.y, r.x, r.height, r.width}; }
Point swapped(Point p) { return Point{p.y, p.x}; }

// Boxes that overlap the moved one vertically form its row; merely touching is not enough. Each
// pair in the row with a gap offers up to three places: centred between the two, one gap after the
// nearest left box, or one gap before the nearest right box. n is the snap reach.
std::vector<Candidate> gapCandidates(const Rect& box, const std::vector<Rect>& rects, double n) {
    std::vector<Rect> row;
    for (const Rect& r : rects)
        if (r.y < box.y + box.height && box.y < r.y + r.height) row.push_back(r);
    std::vector<Pair> pairs;
    for (size_t i = 0; i < row.size(); ++i)
        for (size_t j = i + 1; j < row.size(); ++j) {
            const Rect& a = row[i];
            const Rect& b = row[j];
            const Rect& left = b.x < a.x ? b : a;
            const Rect& right = b.x < a.x ? a : b;
            const double gap = right.x - (left.x + left.width);
            // An overlapping pair has a negative gap and offers nothing; a touching pair counts
            // with gap 0.
            if (gap >= 0) pairs.push_back({left, right, gap});
        }
    const double midY = box.y + box.height / 2;
    const double boxRight = box.x + box.width;
    std::optional<Rect> nearestLeft, nearestRight;
    for (const Rect& r : row) {
        // The slack of n still counts a neighbour that the box already overlaps by up to the
        // reach.
        if (r.x + r.width <= box.x + n && (!nearestLeft || r.x + r.width > nearestLeft->x + nearestLeft->width))
            nearestLeft = r;
        if (r.x >= boxRight - n && (!nearestRight || r.x < nearestRight->x)) nearestRight = r;
    }
    std::vector<Candidate> out;
    for (const Pair& p : pairs) {
        const double L = p.left.x + p.left.width;
        const double R = p.right.x;
        if (box.x - L >= -n && R - boxRight >= -n) {
            // With L = 100, R = 300 and a width of 80, u is 160 and both gaps are 60.
            const double u = (L + R - box.width) / 2;
            out.push_back({u - box.x,
                           {SnapGap{"x", {L, midY}, {u, midY}, std::max(0.0, u - L)},
                            SnapGap{"x", {u + box.width, midY}, {R, midY}, std::max(0.0, R - u - box.width)}}});
        }
        if (nearestLeft) {
            const double edge = nearestLeft->x + nearestLeft->width;
            const double at = edge + p.gap;
            out.push_back({at - box.x, {SnapGap{"x", {edge, midY}, {at, midY}, p.gap}}});
        }
        if (nearestRight) {
            const double at = nearestRight->x - p.gap - box.width;
            out.push_back({at - box.x, {SnapGap{"x", {at + box.width, midY}, {nearestRight->x, midY}, p.gap}}});
        }
    }
    return out;
}

// The best delta of an axis and the markers of every candidate close to it.
std::pair<double, std::vector<SnapGap>> bestGap(std::vector<Candidate> candidates, double n) {
    std::vector<Candidate> kept;
    for (Candidate& c : candidates)
        if (std::abs(c.delta) <= n) kept.push_back(std::move(c));
    if (kept.empty()) return {0, {}};
    // The sort is stable, so of shifts such as 3 and -3 the candidate found first wins.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Candidate& a, const Candidate& b) { return std::abs(a.delta) < std::abs(b.delta); });
    const double best = kept.front().delta;
    std::vector<SnapGap> markers;
    for (const Candidate& c : kept)
        if (std::abs(c.delta - best) <= kGuideTolerance)
            markers.insert(markers.end(), c.markers.begin(), c.markers.end());
    return {best, markers};
}

}  // namespace

LineSnap snapToLines(const std::vector<double>& boxLines, const std::vector<double>& targetLines, double distance) {
    std::optional<double> best;
    for (double b : boxLines)
        for (double t : targetLines) {
            const double d = t - b;
            if (std::abs(d) > distance) continue;
            if (!best || std::abs(d) < std::abs(*best)) best = d;
        }
    if (!best) return {};
    return {*best, guidesFor(boxLines, targetLines, *best)};
}

GapSnap snapToEqualGaps(const Rect& box, const std::vector<Rect>& rects, double distance) {
    GapSnap result;
    auto [dx, xMarkers] = bestGap(gapCandidates(box, rects, distance), distance);
    std::vector<Rect> turned;
    turned.reserve(rects.size());
    for (const Rect& r : rects) turned.push_back(swapped(r));
    auto [dy, yMarkers] = bestGap(gapCandidates(swapped(box), turned, distance), distance);
    result.dx = dx;
    result.dy = dy;
    result.gaps = std::move(xMarkers);
    for (SnapGap g : yMarkers) {
        // The search ran on swapped boxes and labelled its markers "x", so the label and both
        // points are turned back.
        g.axis = "y";
        g.from = swapped(g.from);
        g.to = swapped(g.to);
        result.gaps.push_back(g);
    }
    return result;
}

MoveSnap snapMove(const Rect& box, const SnapTargets& targets, double distance) {
    const auto ex = snapEdgesX(box);
    const auto ey = snapEdgesY(box);
    const std::vector<double> xs(ex.begin(), ex.end());
    const std::vector<double> ys(ey.begin(), ey.end());
    const LineSnap lx = snapToLines(xs, targets.x, distance);
    const LineSnap ly = snapToLines(ys, targets.y, distance);
    GapSnap gaps = snapToEqualGaps(box, targets.rects, distance);
    const auto onAxis = [&gaps](const char* axis) {
        return std::any_of(gaps.gaps.begin(), gaps.gaps.end(), [axis](const SnapGap& g) { return g.axis == axis; });
    };
    MoveSnap out;
    // The markers decide, not the shift: a box already in equal spacing has a gap shift of 0,
    // which must still beat the line snap.
    out.dx = onAxis("x") ? gaps.dx : lx.delta;
    out.dy = onAxis("y") ? gaps.dy : ly.delta;
    // A gap shift can differ from the line shift, so the guides are searched again for the final
    // position.
    out.guides.x = guidesFor(xs, targets.x, out.dx);
    out.guides.y = guidesFor(ys, targets.y, out.dy);
    out.gaps = std::move(gaps.gaps);
    return out;
}

}  // namespace tovasco::ui
