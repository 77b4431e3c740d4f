/*
 * Turns geometric rules and fixed outlines into path text and serves the shapes as a catalogue
 * looked up by id. Small writers give one path command each; the builders join these with spaces
 * and close each contour with Z. makeShapes mixes builder results with literal paths, and
 * libraryShapes runs it once, on first use, and then returns the same vector. The lookups search
 * that vector; an unknown id gives null from findLibraryShape and an exception from
 * libraryShapePath.
 */
#include "features/library/shape_paths.h"

#include "base/numbers.h"
#include "document/path_geometry.h"
#include "features/library/library_items.h"

#include <cmath>
#include <numbers>

namespace tovasco::ui {

namespace paths {

// Numbers are rounded only here, as they are written. The builders calculate in full doubles, so
// rounding errors do not add up along a contour.
QString num(double value) { return base::formatNumberQ(base::roundToHundredths(value)); }

QString pt(double x, double y) { return num(x) + u' ' + num(y); }

namespace {

// This and the three writers below add no space at either end, so the caller supplies the
// separators. The upper-case letters mean absolute coordinates, so a segment does not depend on
// where the previous one ended.
QString cubic(double x1, double y1, double x2, double y2, double x, double y) {
    return QStringLiteral("C") + pt(x1, y1) + u' ' + pt(x2, y2) + u' ' + pt(x, y);
}

QString quad(double cx, double cy, double x, double y) { return QStringLiteral("Q") + pt(cx, cy) + u' ' + pt(x, y); }

QString line(double x, double y) { return QStringLiteral("L") + pt(x, y); }

QString move(double x, double y) { return QStringLiteral("M") + pt(x, y); }

// As y grows downwards, 0 degrees is the right of a circle, 90 the bottom, 180 the left and 270 or
// -90 the top.
double rad(double degrees) { return degrees * std::numbers::pi / 180; }

// Cubic segments along a circle from one angle to another (degrees, screen
// orientation: angles grow clockwise), each at most a quarter turn. The
// segments start with a space; the start point is not written.
QString arc(double cx, double cy, double r, double fromDeg, double toDeg) {
    const double sweep = toDeg - fromDeg;
    // The 1e-9 keeps floating-point noise just above a whole number from adding a piece: a sweep
    // of 180 gives ceil(2 - 1e-9) = 2. The minimum of 1 keeps a zero sweep from dividing by zero
    // in the next line.
    const int pieces = std::max(1, int(std::ceil(std::abs(sweep) / 90 - 1e-9)));
    const double step = sweep / pieces;
    QString out;
    for (int i = 0; i < pieces; ++i) {
        const double a0 = rad(fromDeg + i * step);
        const double a1 = rad(fromDeg + (i + 1) * step);
        // Handle length of a cubic that follows an arc of this step. It takes the sign of step, so
        // anticlockwise arcs need no separate case.
        const double k = 4.0 / 3.0 * std::tan(rad(step) / 4) * r;
        const double x0 = cx + r * std::cos(a0), y0 = cy + r * std::sin(a0);
        const double x1 = cx + r * std::cos(a1), y1 = cy + r * std::sin(a1);
        // Each control point lies on the circle's tangent at its end of the piece, ahead of the
        // start and behind the end, which keeps the joints between pieces smooth.
        out += u' ' + cubic(x0 - k * std::sin(a0), y0 + k * std::cos(a0), x1 + k * std::sin(a1),
                            y1 - k * std::cos(a1), x1, y1);
    }
    return out;
}

}  // namespace

QString circle(double cx, double cy, double r, bool reversed) {
    const double k = r * model::kKappa;
    QStringList parts{move(cx, cy - r)};
    if (!reversed) {
        parts << cubic(cx + k, cy - r, cx + r, cy - k, cx + r, cy) << cubic(cx + r, cy + k, cx + k, cy + r, cx, cy + r)
              << cubic(cx - k, cy + r, cx - r, cy + k, cx - r, cy) << cubic(cx - r, cy - k, cx - k, cy - r, cx, cy - r);
    } else {
        // The same four end points in the opposite order. In a ring the two contours then wind +1
        // and -1, which cancel to 0 inside the inner circle.
        parts << cubic(cx - k, cy - r, cx - r, cy - k, cx - r, cy) << cubic(cx - r, cy + k, cx - k, cy + r, cx, cy + r)
              << cubic(cx + k, cy + r, cx + r, cy + k, cx + r, cy) << cubic(cx + r, cy - k, cx + k, cy - r, cx, cy - r);
    }
    parts << QStringLiteral("Z");
    return parts.join(u' ');
}

QString rect(double x, double y, double w, double h, double r, bool reversed) {
    QStringList parts;
    if (r <= 0) {
        if (!reversed) parts << move(x, y) << line(x + w, y) << line(x + w, y + h) << line(x, y + h);
        else parts << move(x, y) << line(x, y + h) << line(x + w, y + h) << line(x + w, y);
    } else if (!reversed) {
        // Each straight run is shortened by r at both ends, so r must not exceed half the shorter
        // side. The pill, rect(4, 30, 92, 40, 20), is exactly at that limit: its right side runs
        // from y 50 to y 50.
        parts << move(x + r, y) << line(x + w - r, y) << quad(x + w, y, x + w, y + r) << line(x + w, y + h - r)
              << quad(x + w, y + h, x + w - r, y + h) << line(x + r, y + h) << quad(x, y + h, x, y + h - r)
              << line(x, y + r) << quad(x, y, x + r, y);
    } else {
        // The last curve stops at (x + w - r, y), and Z draws the top edge back to the start.
        parts << move(x + r, y) << quad(x, y, x, y + r) << line(x, y + h - r) << quad(x, y + h, x + r, y + h)
              << line(x + w - r, y + h) << quad(x + w, y + h, x + w, y + h - r) << line(x + w, y + r)
              << quad(x + w, y, x + w - r, y);
    }
    parts << QStringLiteral("Z");
    return parts.join(u' ');
}

std::vector<model::Point> radialPoints(double cx, double cy, const std::vector<double>& radii, int n) {
    std::vector<model::Point> out;
    if (radii.empty()) return out;
    // A negative n cast straight to size_t would ask for an enormous block; with the clamp it just
    // gives an empty result.
    out.reserve(size_t(std::max(0, n)));
    for (int i = 0; i < n; ++i) {
        const double a = rad(-90 + i * 360.0 / n);
        // The radii repeat in turn: {48, 40} with n = 40 puts even points at 48 and odd ones at
        // 40, a star with 20 tips. The list must not be empty here, or the modulo would divide by
        // zero.
        const double r = radii[size_t(i) % radii.size()];
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return out;
}

QString polygon(const std::vector<model::Point>& points) {
    QStringList parts;
    // Z draws the last edge, so callers do not repeat the first point.
    for (size_t i = 0; i < points.size(); ++i)
        parts << (i == 0 ? move(points[i].x, points[i].y) : line(points[i].x, points[i].y));
    parts << QStringLiteral("Z");
    return parts.join(u' ');
}

QString scallopedCircle(double cx, double cy, double r, int n, double depth) {
    const auto anchors = radialPoints(cx, cy, {r - depth}, n);
    // Twice as many points as anchors, so the odd ones fall halfway between neighbouring anchors.
    // n must be at least 1, as the path starts at anchors[0].
    const auto controls = radialPoints(cx, cy, {r + depth}, 2 * n);
    QStringList parts{move(anchors[0].x, anchors[0].y)};
    for (int i = 0; i < n; ++i) {
        // A quadratic curve gets only halfway to its control point. In the seal (r 44, depth 6)
        // the control lies at 50 and the chord between anchors at about 37.3, so each scallop
        // peaks near 43.6.
        const model::Point& c = controls[size_t(2 * i + 1)];
        const model::Point& a = anchors[size_t((i + 1) % n)];
        parts << quad(c.x, c.y, a.x, a.y);
    }
    parts << QStringLiteral("Z");
    return parts.join(u' ');
}

QString perforatedSquare(double x, double y, double size, int n) {
    // Side length per notch. The stamp, with size 88 and n 6, has s = 14.67, half notch width h =
    // 4.4 and control depth 5.72; the curve itself dips 2.86. Between notches 0.4 * s, here 5.87,
    // stays straight.
    const double s = size / n;
    const double h = 0.3 * s;
    const double in = 1.3 * h;
    QStringList parts{move(x, y)};
    // Top, left to right; notches dip down.
    for (int j = 0; j < n; ++j) {
        const double m = x + (j + 0.5) * s;
        parts << line(m - h, y) << quad(m, y + in, m + h, y);
    }
    parts << line(x + size, y);
    // Right, top to bottom; notches dip left.
    for (int j = 0; j < n; ++j) {
        const double m = y + (j + 0.5) * s;
        parts << line(x + size, m - h) << quad(x + size - in, m, x + size, m + h);
    }
    parts << line(x + size, y + size);
    // Bottom, right to left; notches rise.
    for (int j = 0; j < n; ++j) {
        // On the bottom and left sides m counts down, and each notch is entered at m + h and left
        // at m - h. Keeping to the walking direction stops the outline from crossing itself.
        const double m = x + size - (j + 0.5) * s;
        parts << line(m + h, y + size) << quad(m, y + size - in, m - h, y + size);
    }
    parts << line(x, y + size);
    // Left, bottom to top; notches go right.
    for (int j = 0; j < n; ++j) {
        const double m = y + size - (j + 0.5) * s;
        parts << line(x, m + h) << quad(x + in, m, x, m - h);
    }
    parts << line(x, y) << QStringLiteral("Z");
    return parts.join(u' ');
}

QString smoothBlob(double cx, double cy, const std::vector<double>& radiiX, const std::vector<double>& radiiY,
                   double startDegrees) {
    // Radii pair up by index and surplus entries of the longer list are ignored. At least one pair
    // is needed, as the path starts at p[0].
    const size_t n = std::min(radiiX.size(), radiiY.size());
    std::vector<model::Point> p;
    for (size_t i = 0; i < n; ++i) {
        const double a = rad(startDegrees + double(i) * 360.0 / double(n));
        p.push_back({cx + radiiX[i] * std::cos(a), cy + radiiY[i] * std::sin(a)});
    }
    // Wraps the indices -1 to n + 1 onto the closed ring. In C++ -1 % 5 is -1, so n is added
    // before the second modulo, which gives 4.
    auto at = [&](long i) { return p[size_t((i % long(n) + long(n)) % long(n))]; };
    QStringList parts{move(p[0].x, p[0].y)};
    for (long i = 0; i < long(n); ++i) {
        const auto prev = at(i - 1), a = at(i), b = at(i + 1), next = at(i + 2);
        // The tangent at a is (b - prev) / 2 and a handle is a third of it, hence the 6. The next
        // segment starts with the same tangent at b, so the curve has no kink there.
        parts << cubic(a.x + (b.x - prev.x) / 6, a.y + (b.y - prev.y) / 6, b.x - (next.x - a.x) / 6,
                       b.y - (next.y - a.y) / 6, b.x, b.y);
    }
    parts << QStringLiteral("Z");
    return parts.join(u' ');
}

}  // namespace paths

namespace {

using namespace paths;

// arc does not write its start, so move must name it: 180 degrees on this circle is (4, 72). The
// arc passes over the top at y 26 and Z draws the flat base.
QString halfCircle() { return move(4, 72) + arc(50, 72, 46, 180, 360) + QStringLiteral(" Z"); }

QString quarterCircle() { return move(8, 92) + u' ' + line(8, 8) + arc(8, 92, 84, 270, 360) + QStringLiteral(" Z"); }

QString archShape() {
    return move(10, 96) + u' ' + line(10, 50) + arc(50, 50, 40, 180, 360) + u' ' + line(90, 96) + QStringLiteral(" Z");
}

QString archFrame() {
    // The outer contour climbs the left side, the inner one the right side, so they wind in
    // opposite directions. The band is 12 wide: 46 - 34 on the arc and 96 - 84 at the foot.
    return move(4, 96) + u' ' + line(4, 50) + arc(50, 50, 46, 180, 360) + u' ' + line(96, 96) + QStringLiteral(" Z ") +
           move(84, 84) + u' ' + line(84, 50) + arc(50, 50, 34, 360, 180) + u' ' + line(16, 84) + QStringLiteral(" Z");
}

// A medal: a disc whose lower edge opens into two ribbon tails.
QString badgeShape() {
    const double cx = 50, cy = 40, r = 34;
    const double ex = r * std::cos(rad(60)), ey = cy + r * std::sin(rad(60));
    // The arc starts at (67, 69.4) and runs 300 degrees anticlockwise over the top, in four pieces
    // of 75, to the mirrored point (33, 69.4). The lowest 60 degrees stay open for the tails, and
    // Z closes the right one.
    return move(cx + ex, ey) + arc(cx, cy, r, 60, -240) + u' ' + line(26, 96) + u' ' + line(37, 90) + u' ' +
           line(44, 98) + u' ' + line(50, 80) + u' ' + line(56, 98) + u' ' + line(63, 90) + u' ' + line(74, 96) +
           QStringLiteral(" Z");
}

QString shoutBubble() {
    auto points = radialPoints(52, 44, {42, 32}, 22);
    // Point 15 lies at about 155 degrees, lower left, and would be an inner point near (22.9,
    // 57.3). Pulling it out to (6, 96) makes the tail. The index only fits a count of 22.
    points[15] = {6, 96};
    return polygon(points);
}

std::vector<LibraryShape> makeShapes() {
    const QString S = QStringLiteral("Symbols"), G = QStringLiteral("Geometric"), F = QStringLiteral("Frames"),
                  C = QStringLiteral("Callouts"), A = QStringLiteral("Arrows"), B = QStringLiteral("Badges & stamps"),
                  O = QStringLiteral("Organic");
    // Rows follow the field order of LibraryShape. Ids must stay unique, since the lookup takes
    // the first match. A hole, as in the ring and the price tag, needs an inner contour that runs
    // against the outer one.
    return {
        {"heart", "Heart", S, {"love", "romance", "valentine"},
         "M50 88 C42 80 10 58 10 32 C10 8 40 5 50 28 C60 5 90 8 90 32 C90 58 58 80 50 88 Z"},
        {"cloud", "Cloud", S, {"weather", "sky", "puffy"},
         "M25 80 C11 80 4 70 5 60 C6 49 15 43 24 44 C25 31 36 22 49 22 C60 22 68 29 71 38 C83 35 95 44 95 57 "
         "C95 70 85 80 73 80 Z"},
        {"crescent-moon", "Crescent moon", S, {"night", "space", "moon"},
         "M60 6 C34 10 16 30 16 54 C16 78 36 96 60 96 C72 96 84 90 92 80 C84 84 78 84 72 84 C50 84 34 66 34 46 "
         "C34 28 44 14 60 6 Z"},
        {"drop", "Drop", S, {"water", "tear", "liquid"},
         "M50 4 C62 22 84 44 84 64 C84 83 69 96 50 96 C31 96 16 83 16 64 C16 44 38 22 50 4 Z"},
        {"lightning-bolt", "Lightning bolt", S, {"electric", "energy", "flash"},
         "M60 4 L18 56 L46 56 L36 96 L82 40 L54 40 Z"},
        {"leaf", "Leaf", S, {"nature", "plant", "eco", "green"}, "M12 88 C8 48 32 10 92 8 C92 60 64 92 12 88 Z"},
        {"cross", "Cross", G, {"plus", "medical", "add"},
         "M34 6 L66 6 L66 34 L94 34 L94 66 L66 66 L66 94 L34 94 L34 66 L6 66 L6 34 L34 34 Z"},
        {"plus", "Plus", G, {"cross", "add", "math"},
         "M41 8 L59 8 L59 41 L92 41 L92 59 L59 59 L59 92 L41 92 L41 59 L8 59 L8 41 L41 41 Z"},
        {"x-cross", "X", G, {"cross", "close", "multiply", "no"},
         polygon({{20, 8}, {50, 38}, {80, 8}, {92, 20}, {62, 50}, {92, 80}, {80, 92}, {50, 62}, {20, 92}, {8, 80},
                  {38, 50}, {8, 20}})},
        {"ring", "Ring", G, {"donut", "circle", "hole", "o"}, circle(50, 50, 46) + u' ' + circle(50, 50, 26, true)},
        {"pill", "Pill", G, {"capsule", "rounded", "button"}, rect(4, 30, 92, 40, 20)},
        {"kite", "Kite", G, {"diamond", "quadrilateral"}, "M50 4 L82 36 L50 96 L18 36 Z"},
        {"right-triangle", "Right triangle", G, {"triangle", "corner"}, "M8 8 L92 92 L8 92 Z"},
        {"rounded-triangle", "Rounded triangle", G, {"triangle", "soft", "play"},
         "M28 12 Q16 5 16 19 L16 81 Q16 95 28 88 L84 57 Q96 50 84 43 Z"},
        {"half-circle", "Half circle", G, {"semicircle", "round"}, halfCircle()},
        {"quarter-circle", "Quarter circle", G, {"pie", "corner", "round"}, quarterCircle()},
        {"parallelogram", "Parallelogram", G, {"slanted", "quadrilateral"}, "M28 20 L96 20 L72 80 L4 80 Z"},
        {"trapezoid", "Trapezoid", G, {"quadrilateral", "geometry"}, "M26 20 L74 20 L96 80 L4 80 Z"},
        {"arch", "Arch", G, {"door", "window", "rainbow"}, archShape()},
        {"square-frame", "Square frame", F, {"border", "box", "outline"},
         rect(4, 4, 92, 92) + u' ' + rect(16, 16, 68, 68, 0, true)},
        {"rounded-frame", "Rounded frame", F, {"border", "box", "outline", "rounded"},
         rect(4, 4, 92, 92, 18) + u' ' + rect(16, 16, 68, 68, 8, true)},
        {"circle-frame", "Circle frame", F, {"border", "round", "outline", "ring"},
         circle(50, 50, 46) + u' ' + circle(50, 50, 37, true)},
        {"photo-frame", "Photo frame", F, {"picture", "snapshot", "instant"},
         rect(8, 4, 84, 92, 2) + u' ' + rect(16, 12, 68, 62, 0, true)},
        {"arch-frame", "Arch frame", F, {"window", "door", "border"}, archFrame()},
        {"ticket", "Ticket", F, {"coupon", "voucher", "pass", "event"},
         "M8 8 L92 8 L92 38 C84 38 84 62 92 62 L92 92 L8 92 L8 62 C16 62 16 38 8 38 Z"},
        {"speech-bubble", "Speech bubble", C, {"chat", "message", "rounded"},
         "M18 12 Q8 12 8 24 L8 66 Q8 78 20 78 L32 78 L28 92 L50 78 L80 78 Q92 78 92 66 L92 24 Q92 12 80 12 Z"},
        {"speech-bubble-round", "Speech bubble round", C, {"chat", "message", "circle"},
         "M50 6 C73.2 6 92 22.1 92 42 C92 61.9 73.2 78 50 78 C44.6 78 39.4 77.1 34.6 75.6 L12 92 L20 69.2 "
         "C12.6 62.7 8 52.8 8 42 C8 22.1 26.8 6 50 6 Z"},
        {"thought-bubble", "Thought bubble", C, {"chat", "think", "cloud"},
         "M24 65 C8 62 8 42 23 37 C20 22 39 13 50 24 C64 10 83 22 78 37 C94 42 91 63 77 66 C64 77 36 77 24 65 Z "
         "M27 82 C27 88 36 88 36 82 C36 76 27 76 27 82 Z M15 92 C15 97 22 97 22 92 C22 87 15 87 15 92 Z"},
        {"callout-left", "Callout left", C, {"speech", "chat", "message", "tooltip"},
         "M26 16 L88 16 Q96 16 96 24 L96 76 Q96 84 88 84 L26 84 Q18 84 18 76 L18 60 L4 50 L18 40 L18 24 "
         "Q18 16 26 16 Z"},
        {"callout-right", "Callout right", C, {"speech", "chat", "message", "tooltip"},
         "M74 16 L12 16 Q4 16 4 24 L4 76 Q4 84 12 84 L74 84 Q82 84 82 76 L82 60 L96 50 L82 40 L82 24 "
         "Q82 16 74 16 Z"},
        {"callout-top", "Callout top", C, {"speech", "tooltip", "label"},
         "M12 24 L40 24 L50 8 L60 24 L88 24 Q96 24 96 32 L96 84 Q96 92 88 92 L12 92 Q4 92 4 84 L4 32 Q4 24 12 24 Z"},
        {"callout-square", "Square callout", C, {"speech", "comic", "chat"},
         "M6 8 L94 8 L94 72 L42 72 L20 94 L24 72 L6 72 Z"},
        {"shout-bubble", "Shout bubble", C, {"comic", "loud", "exclaim", "burst", "wow"}, shoutBubble()},
        {"chevron", "Chevron", A, {"arrow", "angle", "down"}, "M4 30 L20 14 L50 44 L80 14 L96 30 L50 76 Z"},
        {"block-arrow-right", "Block arrow right", A, {"arrow", "direction"},
         "M5 35 L58 35 L58 12 L95 50 L58 88 L58 65 L5 65 Z"},
        {"block-arrow-left", "Block arrow left", A, {"arrow", "direction", "back"},
         "M95 35 L42 35 L42 12 L5 50 L42 88 L42 65 L95 65 Z"},
        {"block-arrow-up", "Block arrow up", A, {"arrow", "direction"},
         "M35 95 L35 42 L12 42 L50 5 L88 42 L65 42 L65 95 Z"},
        {"block-arrow-down", "Block arrow down", A, {"arrow", "direction"},
         "M35 5 L35 58 L12 58 L50 95 L88 58 L65 58 L65 5 Z"},
        {"double-block-arrow", "Double arrow", A, {"arrow", "both", "left right", "swap"},
         "M4 50 L28 20 L28 36 L72 36 L72 20 L96 50 L72 80 L72 64 L28 64 L28 80 Z"},
        {"pentagon-arrow", "Pointer", A, {"arrow", "label", "tag", "step"}, "M4 20 L74 20 L96 50 L74 80 L4 80 Z"},
        {"chevron-arrow", "Process step", A, {"arrow", "chevron", "step", "process"},
         "M4 20 L74 20 L96 50 L74 80 L4 80 L26 50 Z"},
        {"curved-arrow", "Curved arrow", A, {"arrow", "turn", "curve", "redo"},
         "M8 90 C8 52 30 30 62 30 L62 12 L94 42 L62 72 L62 54 C42 54 30 68 28 90 Z"},
        {"shield", "Shield", B, {"crest", "protect", "badge"},
         "M50 4 L90 18 L90 46 C90 72 72 88 50 96 C28 88 10 72 10 46 L10 18 Z"},
        {"badge", "Badge", B, {"award", "seal", "rosette"}, badgeShape()},
        {"ribbon-banner", "Ribbon banner", B, {"award", "flag", "label"},
         "M18 24 L82 24 L82 36 L96 36 L88 56 L96 76 L76 76 L76 66 L24 66 L24 76 L4 76 L12 56 L4 36 L18 36 Z"},
        {"seal", "Seal", B, {"badge", "scalloped", "award", "quality"}, scallopedCircle(50, 50, 44, 16, 6)},
        {"starburst-badge", "Starburst badge", B, {"badge", "sale", "new", "sticker", "burst"},
         polygon(radialPoints(50, 50, {48, 40}, 40))},
        {"stamp", "Stamp", B, {"postage", "mail", "perforated"}, perforatedSquare(6, 6, 88, 6)},
        {"bookmark", "Bookmark", B, {"save", "ribbon", "tag"}, "M20 4 L80 4 L80 96 L50 72 L20 96 Z"},
        {"price-tag", "Price tag", B, {"tag", "label", "sale", "shop"},
         QStringLiteral("M30 10 L92 10 L92 90 L30 90 L6 50 Z ") + circle(28, 50, 6, true)},
        {"flag-ribbon", "Flag ribbon", B, {"banner", "label", "ribbon"}, "M4 22 L96 22 L82 50 L96 78 L4 78 Z"},
        {"blob-1", "Blob 1", O, {"organic", "abstract", "amoeba"},
         smoothBlob(50, 50, {44, 38, 46, 36, 42, 40, 45, 34}, {44, 38, 46, 36, 42, 40, 45, 34})},
        {"blob-2", "Blob 2", O, {"organic", "abstract", "amoeba"},
         smoothBlob(50, 50, {40, 46, 34, 44, 38, 46}, {40, 46, 34, 44, 38, 46}, -70)},
        {"blob-3", "Blob 3", O, {"organic", "abstract", "amoeba"},
         smoothBlob(50, 50, {46, 30, 44, 42, 28, 45, 40}, {46, 30, 44, 42, 28, 45, 40})},
        {"blob-4", "Blob 4", O, {"organic", "abstract", "round"},
         smoothBlob(50, 50, {44, 42, 46, 41, 45}, {44, 42, 46, 41, 45}, -54)},
        {"blob-5", "Blob 5", O, {"organic", "abstract", "amoeba"},
         smoothBlob(50, 50, {46, 36, 40, 30, 46, 38, 42, 28, 44}, {46, 36, 40, 30, 46, 38, 42, 28, 44}, -80)},
        {"pebble", "Pebble", O, {"stone", "organic", "round", "soft"},
         smoothBlob(50, 52, {46, 44, 45, 46, 43, 45}, {30, 33, 31, 28, 31, 34}, -90)},
        {"wave-band", "Wave band", O, {"wave", "water", "flow", "stripe"},
         "M4 36 C20 20 36 20 50 36 C64 52 80 52 96 36 L96 64 C80 80 64 80 50 64 C36 48 20 48 4 64 Z"},
    };
}

}  // namespace

const std::vector<LibraryShape>& libraryShapes() {
    // The vector never changes after it is built, so pointers and references into it stay valid
    // until the program ends.
    static const std::vector<LibraryShape> shapes = makeShapes();
    return shapes;
}

const LibraryShape* findLibraryShape(const QString& id) {
    // The loop variable must be a reference: the address returned has to be that of the stored
    // shape, not of a copy.
    for (const LibraryShape& s : libraryShapes())
        if (s.id == id) return &s;
    return nullptr;
}

QString libraryShapePath(const QString& id) {
    if (const LibraryShape* s = findLibraryShape(id)) return s->path;
    throw LibraryError(QStringLiteral("Unknown shape \"%1\"").arg(id));
}

}  // namespace tovasco::ui
