/*
 * Works out where the copies of a repeated layer go and how each differs from the first. The copy
 * count is settled first, one loop then gives each copy its offset, turn, scale and opacity, and a
 * last pass ranks the copies and turns the ranks into start delays. Settings that are not finite
 * are replaced before they enter the arithmetic. Nothing is stored between calls.
 */
#include "render/repeater.h"

#include "base/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tovasco::engine {

namespace {

// Clamps while still in double, because casting an out-of-range double to int is undefined. NaN
// and both infinities give lo, so an infinite count becomes 1 and not the maximum.
int intClamp(double v, int lo, int hi) {
    if (!std::isfinite(v)) return lo;
    const double r = base::roundHalfUp(v);
    return static_cast<int>(std::min<double>(hi, std::max<double>(lo, r)));
}

double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

model::Repeater defaultRepeater(const model::Layer& layer, const QString& mode) {
    model::Repeater r;
    r.mode = mode;
    r.count = mode == u"radial" ? 8 : 5;
    r.columns = 4;
    r.rows = 3;
    // The spacing follows the layer's size: a 200 × 100 layer gets gaps of 50 and 25 and a ring
    // radius of 300.
    r.gapX = base::roundHalfUp(layer.width * 0.25);
    r.gapY = base::roundHalfUp(layer.height * 0.25);
    r.radius = base::roundHalfUp(1.5 * std::max(layer.width, layer.height));
    r.rotateCopies = true;
    r.rotationStep = 0;
    r.scaleStep = 1;
    r.opacityStep = 1;
    r.staggerMs = 0;
    r.staggerFrom = "start";
    return r;
}

int repeaterCopyCount(const model::Repeater& r) {
    // A 50 × 50 grid asks for 2500 copies and is cut to 200, which fills its first four rows.
    int n = r.mode == u"grid" ? intClamp(r.columns, 1, 50) * intClamp(r.rows, 1, 50) : intClamp(r.count, 1, 200);
    return std::min(n, maxRepeaterCopies);
}

std::vector<RepeaterCopy> repeaterCopies(const model::Layer& layer, const model::Repeater& r) {
    // At least 1, which the divisions by n and the dereferenced min_element below rely on.
    const int n = repeaterCopyCount(r);
    const double w = finiteOr(layer.width, 0), h = finiteOr(layer.height, 0);
    const int c = intClamp(r.columns, 1, 50);
    const double q = std::isfinite(r.scaleStep) ? std::max(0.05, r.scaleStep) : 1;
    const double o = std::isfinite(r.opacityStep) ? base::clampNumber(r.opacityStep, 0, 1) : 1;
    const double gapX = finiteOr(r.gapX, 0), gapY = finiteOr(r.gapY, 0);
    const double rotationStep = finiteOr(r.rotationStep, 0);
    const double stagger = std::max(0.0, finiteOr(r.staggerMs, 0));
    const bool grid = r.mode == u"grid", radial = r.mode == u"radial";
    const bool fromCenter = r.staggerFrom == u"center";

    std::vector<RepeaterCopy> copies(static_cast<size_t>(n));
    std::vector<double> cellX(static_cast<size_t>(n)), cellY(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        RepeaterCopy& copy = copies[static_cast<size_t>(k)];
        copy.index = k;
        double turn = 0;
        if (grid) {
            const int column = k % c, rowIndex = k / c;
            copy.dx = column * (w + gapX);
            copy.dy = rowIndex * (h + gapY);
            cellX[static_cast<size_t>(k)] = column;
            cellY[static_cast<size_t>(k)] = rowIndex;
        } else if (radial) {
            // Copy 0 has angle 0 and so offset (0, 0): the ring hangs below the layer, its centre
            // R further down. With four copies, copy 1 sits at (R, R).
            const double a = 2 * std::numbers::pi * k / n;
            const double R = std::max(0.0, finiteOr(r.radius, 0));
            copy.dx = R * std::sin(a);
            copy.dy = R - R * std::cos(a);
            if (r.rotateCopies) turn = k * 360.0 / n;
            cellX[static_cast<size_t>(k)] = k;
        } else {
            copy.dx = k * (w + gapX);
            copy.dy = k * gapY;
            cellX[static_cast<size_t>(k)] = k;
        }
        copy.rotation = turn + k * rotationStep;
        // Steps compound: a step of 0.9 gives copy 2 a scale of 0.81. Power 0 is 1 even for an
        // opacity step of 0, so copy 0 keeps its own look.
        copy.scale = std::pow(q, k);
        copy.opacity = std::pow(o, k);
    }

    std::vector<double> rank(static_cast<size_t>(n));
    if (!fromCenter) {
        for (int k = 0; k < n; ++k) rank[static_cast<size_t>(k)] = k;
    } else if (radial) {
        // Steps around the ring back to copy 0 by the shorter way: of 8 copies, copy 6 has rank 2.
        for (int k = 0; k < n; ++k) rank[static_cast<size_t>(k)] = std::min(k, n - k);
    } else {
        double mx = 0, my = 0;
        for (int k = 0; k < n; ++k) {
            mx += cellX[static_cast<size_t>(k)];
            my += cellY[static_cast<size_t>(k)];
        }
        mx /= n;
        my /= n;
        for (int k = 0; k < n; ++k)
            rank[static_cast<size_t>(k)] = std::hypot(cellX[static_cast<size_t>(k)] - mx, cellY[static_cast<size_t>(k)] - my);
    }
    // With an even count no copy sits on the centre. Four in a line rank 1.5, 0.5, 0.5, 1.5;
    // subtracting the lowest lets the middle pair start at once.
    const double lowest = *std::min_element(rank.begin(), rank.end());
    for (int k = 0; k < n; ++k)
        copies[static_cast<size_t>(k)].delayMs = base::roundHalfUp((rank[static_cast<size_t>(k)] - lowest) * stagger);
    return copies;
}

}  // namespace tovasco::engine
