/*
 * Turns two stored values and a progress t into the value between them, for colours, gradients,
 * number texts and vector shapes. Gradients go through one reader that fills defaults and sorts
 * stops, so mixing, shifting and conversion to a fill all see the same stop list. A morph first
 * turns both path texts into equally long lists of cubic segments, keeps that pairing in a cache
 * shared by all threads, and then interpolates point by point on each call. Finished in-between
 * texts are also remembered there, which is what lets a later query recognise them. Apart from
 * these mutex-guarded caches and a constant shape table, the functions keep no state.
 */
#include "animation/interpolation.h"

#include "base/numbers.h"
#include "document/colors.h"
#include "document/path_geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <QHash>

namespace tovasco::model {

namespace {

// The sRGB decoding curve for a channel in 0..255. For example 128 gives about 0.216, not 0.5,
// which is why mixing here differs from averaging the stored numbers.
double toLinear(double channel) {
    const double x = channel / 255;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

// Inverse of toLinear. An overshooting t can make v negative; that takes the straight branch, so
// pow never gets a negative base and returns NaN, and the clamp then brings the channel back into
// 0..255.
double fromLinear(double v) {
    const double s = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return base::clampNumber(s, 0, 1) * 255;
}

// A field that is not a finite number takes its default.
double orDefault(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

// Black to white at t 0.5 gives linear 0.5, which encodes to about 187.5 and rounds to 188 per
// channel, where a plain average would give 128. t may lie outside 0..1, since each channel is
// clamped after mixing.
QString mixColorsLinear(const QString& a, const QString& b, double t) {
    const Rgba ca = parseColor(a);
    const Rgba cb = parseColor(b);
    Rgba out;
    out.r = base::roundHalfUp(fromLinear(lerp(toLinear(ca.r), toLinear(cb.r), t)));
    out.g = base::roundHalfUp(fromLinear(lerp(toLinear(ca.g), toLinear(cb.g), t)));
    out.b = base::roundHalfUp(fromLinear(lerp(toLinear(ca.b), toLinear(cb.b), t)));
    // An overshooting easing must not give an alpha outside 0..1.
    out.a = base::clampNumber(lerp(ca.a, cb.a, t), 0, 1);
    return formatHex(out);
}

// ---------------------------------------------------------------- gradients

namespace {

// Always 1..6, whatever the stored count: a non-finite count reads as 2, 0 as 1 and 9 as 6. Loops
// that index the colour and offset arrays rely on this bound.
int stopCount(const GradientValue& v) {
    return static_cast<int>(base::clampNumber(base::roundHalfUp(orDefault(v.n, 2)), 1, 6));
}

QString colorAtOffset(const std::vector<GradientValueStop>& stops, double offset) {
    if (stops.empty()) return QStringLiteral("#000000");
    if (offset <= stops.front().offset) return stops.front().color;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (stops[i].offset >= offset) {
            const GradientValueStop& lo = stops[i - 1];
            const GradientValueStop& hi = stops[i];
            if (hi.offset == lo.offset) return hi.color;
            return mixColorsLinear(lo.color, hi.color, (offset - lo.offset) / (hi.offset - lo.offset));
        }
    }
    return stops.back().color;
}

// A list that already has n stops keeps its own offsets. Otherwise the stops are replaced by n
// evenly spaced samples, so original positions are not kept: stops at 0, 0.2 and 1 resampled to 4
// land on 0, 1/3, 2/3 and 1.
std::vector<GradientValueStop> resampled(const std::vector<GradientValueStop>& stops, size_t n) {
    if (stops.size() == n) return stops;
    std::vector<GradientValueStop> out;
    out.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        const double offset = n == 1 ? 0 : static_cast<double>(k) / static_cast<double>(n - 1);
        out.push_back({colorAtOffset(stops, offset), offset});
    }
    return out;
}

}  // namespace

std::vector<GradientValueStop> gradientValueStops(const GradientValue& value) {
    const int n = stopCount(value);
    std::vector<GradientValueStop> stops;
    stops.reserve(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const auto i = static_cast<size_t>(k);
        const QString color = value.c[i].isEmpty() ? QStringLiteral("#000000") : value.c[i];
        // A missing offset is spread evenly by stored index, before sorting: three stops get 0,
        // 0.5 and 1. A single stop needs its own case because 0 / 0 would be NaN.
        const double fallback = n == 1 ? 0 : static_cast<double>(k) / (n - 1);
        stops.push_back({color, base::clampNumber(orDefault(value.o[i], fallback), 0, 1)});
    }
    // Stability matters for hard edges: two stops on the same offset keep their stored order, and
    // swapping them would flip the edge's colours.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const GradientValueStop& a, const GradientValueStop& b) { return a.offset < b.offset; });
    return stops;
}

// Takes at most six stops, the same limit stopCount applies when reading. A gradient without stops
// is stored with n = 0, which gradientValueStops later reads as one stop.
GradientValue gradientValueFromFill(const Fill& fill) {
    GradientValue v;
    std::vector<GradientValueStop> stops;
    if (fill.isGradient()) {
        for (size_t k = 0; k < fill.stops.size() && k < 6; ++k) stops.push_back({fill.stops[k].color, fill.stops[k].offset});
    } else if (fill.type == FillType::Solid) {
        // Two equal stops make a solid colour look unchanged as a gradient while giving it both
        // ends to mix from.
        stops = {{fill.color, 0}, {fill.color, 1}};
    } else {
        stops = {{QStringLiteral("#000000"), 0}, {QStringLiteral("#ffffff"), 1}};
    }
    v.n = static_cast<double>(stops.size());
    for (size_t k = 0; k < stops.size(); ++k) {
        v.c[k] = stops[k].color;
        v.o[k] = stops[k].offset;
    }
    v.angle = fill.type == FillType::LinearGradient ? fill.angle : 0;
    if (fill.type == FillType::RadialGradient) {
        v.cx = fill.center.x;
        v.cy = fill.center.y;
        v.radius = fill.radius;
    }
    return v;
}

// Both sides are brought to the larger stop count first, so stop k of one always has a partner in
// the other. The angle is mixed as a plain number: 350 to 10 passes through 180 at the middle, not
// through 0.
GradientValue interpolateGradientValue(const GradientValue& a, const GradientValue& b, double t) {
    std::vector<GradientValueStop> sa = gradientValueStops(a);
    std::vector<GradientValueStop> sb = gradientValueStops(b);
    const size_t n = std::max(sa.size(), sb.size());
    sa = resampled(sa, n);
    sb = resampled(sb, n);
    GradientValue out;
    out.n = static_cast<double>(n);
    out.angle = lerp(orDefault(a.angle, 0), orDefault(b.angle, 0), t);
    out.cx = lerp(orDefault(a.cx, 0.5), orDefault(b.cx, 0.5), t);
    out.cy = lerp(orDefault(a.cy, 0.5), orDefault(b.cy, 0.5), t);
    out.radius = std::max(0.0, lerp(orDefault(a.radius, 0.5), orDefault(b.radius, 0.5), t));
    for (size_t k = 0; k < n; ++k) {
        out.c[k] = mixColorsLinear(sa[k].color, sb[k].color, t);
        // Offsets may leave 0..1 when t overshoots; gradientValueStops clamps them when the result
        // is read.
        out.o[k] = lerp(sa[k].offset, sb[k].offset, t);
    }
    return out;
}

Fill fillFromGradientValue(const GradientValue& value, const Fill& layerFill) {
    Fill fill;
    for (const GradientValueStop& s : gradientValueStops(value)) {
        GradientStop stop;
        stop.color = s.color;
        stop.offset = s.offset;
        fill.stops.push_back(stop);
    }
    if (layerFill.type == FillType::RadialGradient) {
        fill.type = FillType::RadialGradient;
        fill.center = {orDefault(value.cx, 0.5), orDefault(value.cy, 0.5)};
        fill.radius = std::max(0.0, orDefault(value.radius, 0.5));
    } else {
        fill.type = FillType::LinearGradient;
        // The first fmod keeps the sign of the angle, so 360 is added and the remainder taken
        // again: -30 becomes 330, and 370 becomes 10.
        fill.angle = std::fmod(std::fmod(orDefault(value.angle, 0), 360) + 360, 360);
    }
    return fill;
}

// Colours move by one place while the sorted offsets stay: red, green, blue becomes blue, red,
// green. Reading from the separate stop list keeps the loop from picking up colours it has already
// written.
GradientValue shiftGradientColors(const GradientValue& value) {
    const std::vector<GradientValueStop> stops = gradientValueStops(value);
    GradientValue out = value;
    for (size_t k = 0; k < stops.size(); ++k) {
        out.c[k] = stops[k == 0 ? stops.size() - 1 : k - 1].color;
        out.o[k] = stops[k].offset;
    }
    return out;
}

// ---------------------------------------------------------------- counts

CountFormat countFormatFromJson(const Json& format) {
    CountFormat out;
    if (!format.is_object()) return out;
    auto text = [&](const char* key, QString& field) {
        auto it = format.find(key);
        if (it != format.end() && it->is_string()) field = QString::fromStdString(it->get<std::string>());
    };
    text("prefix", out.prefix);
    text("suffix", out.suffix);
    text("separator", out.separator);
    auto it = format.find("decimals");
    // A decimals entry of another type becomes NaN, which formatCount treats as 0; a missing entry
    // leaves the default.
    if (it != format.end()) out.decimals = it->is_number() ? it->get<double>() : std::nan("");
    return out;
}

// With one decimal 1234567.5 gives "1,234,567.5", and with "." as separator "1.234.567,5". Digits
// are made from the absolute value and the sign is added later, so grouping never has to deal with
// a minus. A value that is not finite shows as 0.
QString formatCount(double value, const CountFormat& format) {
    const double decimals = std::isfinite(format.decimals) ? format.decimals : 0;
    const int d = static_cast<int>(base::clampNumber(base::roundHalfUp(decimals), 0, 3));
    const double v = std::isfinite(value) ? value : 0;
    const std::string fixed = base::toFixed(std::fabs(v), d);
    const size_t point = fixed.find('.');
    std::string integer = point == std::string::npos ? fixed : fixed.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : fixed.substr(point + 1);
    QString digits = QString::fromStdString(integer);
    if (!format.separator.isEmpty()) {
        // Works from the right so that an insertion does not shift the positions still to come:
        // seven digits get separators at 4, then at 1.
        for (qsizetype pos = digits.size() - 3; pos > 0; pos -= 3) digits.insert(pos, format.separator);
    }
    // Tests the rounded text, not the value, so -0.4 without decimals prints "0" and not "-0".
    const bool zero = fixed.find_first_not_of("0.") == std::string::npos;
    const QString mark = format.separator == u"." ? QStringLiteral(",") : QStringLiteral(".");
    QString out = format.prefix;
    if (v < 0 && !zero) out += u'-';
    out += digits;
    if (d > 0) out += mark + QString::fromStdString(fraction);
    out += format.suffix;
    return out;
}

std::optional<double> parseCountValue(const QString& text) {
    const qsizetype n = text.size();
    auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype start = -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (digit(text[i])) {
            // Only a minus directly before the first digit counts as a sign: "$-5" reads as -5,
            // but "-$5" as 5.
            start = (i > 0 && text[i - 1] == u'-') ? i - 1 : i;
            break;
        }
    }
    if (start < 0) return std::nullopt;
    qsizetype end = start + (text[start] == u'-' ? 2 : 1);
    while (end < n && (digit(text[end]) || text[end] == u',' || text[end] == u'.' || text[end].isSpace())) ++end;
    QString run;
    for (QChar c : text.mid(start, end - start).trimmed())
        if (!c.isSpace()) run += c;
    // The last comma or point decides how the number is read; earlier ones are taken as grouping.
    const qsizetype mark = std::max(run.lastIndexOf(u','), run.lastIndexOf(u'.'));
    QString number;
    auto stripMarks = [](QString s) {
        s.remove(u',');
        s.remove(u'.');
        return s;
    };
    const qsizetype after = mark < 0 ? 0 : run.size() - mark - 1;
    // One or two digits after the last mark make it a decimal mark: "1.234,56" gives 1234.56. Any
    // other count makes it grouping, so "1,234" gives 1234 and "5." gives 5.
    if (mark >= 0 && (after == 1 || after == 2)) {
        number = stripMarks(run.left(mark)) + u'.' + run.mid(mark + 1);
    } else {
        number = stripMarks(run);
    }
    const std::string s = number.toStdString();
    double value = 0;
    // from_chars ignores the locale and expects a point, which is why the decimal mark was
    // rewritten above. A number out of range for a double yields no value.
    const auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    if (res.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// ---------------------------------------------------------------- morph shapes

const std::vector<MorphShape>& morphShapes() {
    // Built once on first use, with thread-safe initialisation. All shapes fill the same 100 by
    // 100 box that preparePair parses into.
    static const std::vector<MorphShape> shapes = [] {
        const double h = 50 * kKappa;
        PathContour circle;
        circle.closed = true;
        circle.points = {pathPoint(50, 0, -h, 0, h, 0), pathPoint(100, 50, 0, -h, 0, h),
                         pathPoint(50, 100, h, 0, -h, 0), pathPoint(0, 50, 0, h, 0, -h)};
        auto straight = [](const std::vector<double>& flat) {
            PathContour c;
            c.closed = true;
            for (size_t k = 0; k + 1 < flat.size(); k += 2) c.points.push_back(pathPoint(flat[k], flat[k + 1]));
            return contoursToPathData({c});
        };
        return std::vector<MorphShape>{
            {"circle", "Circle", contoursToPathData({circle})},
            {"square", "Square", "M0 0 L100 0 L100 100 L0 100 Z"},
            {"triangle", "Triangle", straight(polygonPoints(3, 100, 100))},
            {"hexagon", "Hexagon", straight(polygonPoints(6, 100, 100))},
            {"star", "Star", straight(starPoints(5, 0.45, 100, 100))},
        };
    }();
    return shapes;
}

// ---------------------------------------------------------------- path morph

namespace {

// One cubic Bézier in absolute coordinates: p[0] and p[3] are its ends, p[1] and p[2] its handles.
struct Segment {
    std::array<Point, 4> p;
};

// Once prepared, both lists have the same nonzero length and segment k of one moves to segment k
// of the other.
struct MorphPair {
    std::vector<Segment> from;
    std::vector<Segment> to;
    bool closed = false;
};

// Shoelace sum over the anchor points, ignoring handles. The sign tells the direction of travel,
// which preparePair compares.
double signedArea(const PathContour& c) {
    double sum = 0;
    const size_t n = c.points.size();
    for (size_t i = 0; i < n; ++i) {
        const PathPoint& a = c.points[i];
        const PathPoint& b = c.points[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

// The result points into the given vector, which must outlive it. Starting at -1 lets a contour of
// zero area, such as a straight line, still be chosen; on a tie the earlier contour wins.
const PathContour* largestContour(const std::vector<PathContour>& contours) {
    const PathContour* best = nullptr;
    double bestArea = -1;
    for (const PathContour& c : contours) {
        if (c.points.size() < 2) continue;
        const double area = std::fabs(signedArea(c));
        if (area > bestArea) {
            best = &c;
            bestArea = area;
        }
    }
    return best;
}

// Needs at least two points, as largestContour ensures; on an empty open contour n - 1 would wrap
// around. A closed contour gets one more segment, from the last point back to the first.
std::vector<Segment> segmentsOf(const PathContour& c) {
    std::vector<Segment> out;
    const size_t n = c.points.size();
    const size_t count = c.closed ? n : n - 1;
    out.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const PathPoint& a = c.points[k];
        const PathPoint& b = c.points[(k + 1) % n];
        out.push_back(Segment{{Point{a.x, a.y}, Point{a.x + a.outX, a.y + a.outY}, Point{b.x + b.inX, b.y + b.inY},
                               Point{b.x, b.y}}});
    }
    return out;
}

// Length of the control polygon, a cheap upper bound of the curve's length that is enough for
// ranking segments.
double polygonLength(const Segment& s) {
    double len = 0;
    for (size_t k = 0; k < 3; ++k) len += std::hypot(s.p[k + 1].x - s.p[k].x, s.p[k + 1].y - s.p[k].y);
    return len;
}

Point mid(const Point& a, const Point& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Adds one segment without changing the outline, by de Casteljau's split at the middle of the
// curve. Needs a non-empty list. Choosing the longest each time spreads the added points over the
// path.
void splitLongest(std::vector<Segment>& segments) {
    size_t best = 0;
    double bestLength = -1;
    for (size_t k = 0; k < segments.size(); ++k) {
        const double len = polygonLength(segments[k]);
        if (len > bestLength) {
            best = k;
            bestLength = len;
        }
    }
    // A copy, because the slot is overwritten before the second half is built from the same
    // points.
    const Segment s = segments[best];
    const Point p01 = mid(s.p[0], s.p[1]), p12 = mid(s.p[1], s.p[2]), p23 = mid(s.p[2], s.p[3]);
    const Point p012 = mid(p01, p12), p123 = mid(p12, p23);
    const Point m = mid(p012, p123);
    segments[best] = Segment{{s.p[0], p01, p012, m}};
    segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(best) + 1, Segment{{m, p123, p23, s.p[3]}});
}

std::shared_ptr<const MorphPair> preparePair(const QString& from, const QString& to) {
    try {
        const Rect box{0, 0, 100, 100};
        const std::vector<PathContour> fromContours = pathDataToContours(from, box);
        const std::vector<PathContour> toContours = pathDataToContours(to, box);
        const PathContour* a = largestContour(fromContours);
        const PathContour* b = largestContour(toContours);
        if (!a || !b) return nullptr;
        auto pair = std::make_shared<MorphPair>();
        pair->from = segmentsOf(*a);
        pair->to = segmentsOf(*b);
        const size_t n = std::max(pair->from.size(), pair->to.size());
        // Checked before padding, since each added segment scans the whole list and the rotation
        // search below takes n * n steps.
        if (n == 0 || n > kMaxMorphSegments) return nullptr;
        while (pair->from.size() < n) splitLongest(pair->from);
        while (pair->to.size() < n) splitLongest(pair->to);
        // If either outline is open, the result is open too and the alignment below is skipped, so
        // segments pair in their stored order from the start.
        pair->closed = a->closed && b->closed;
        if (pair->closed) {
            auto sign = [](double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
            // Outlines running in opposite directions would turn inside out on the way. Reversing
            // both the segment order and the points in each segment keeps the ends joined while
            // flipping the direction.
            if (sign(signedArea(*a)) != sign(signedArea(*b))) {
                std::reverse(pair->to.begin(), pair->to.end());
                for (Segment& s : pair->to) std::reverse(s.p.begin(), s.p.end());
            }
            // Tries each segment of the target as the start and keeps the one with the smallest
            // sum of squared distances between paired start points, so points travel little and
            // the shape does not appear to spin. Ties keep the smallest rotation.
            size_t bestRotation = 0;
            double bestCost = 0;
            for (size_t r = 0; r < n; ++r) {
                double cost = 0;
                for (size_t k = 0; k < n; ++k) {
                    const Point& p = pair->from[k].p[0];
                    const Point& q = pair->to[(k + r) % n].p[0];
                    cost += (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
                }
                if (r == 0 || cost < bestCost) {
                    bestCost = cost;
                    bestRotation = r;
                }
            }
            std::rotate(pair->to.begin(), pair->to.begin() + static_cast<std::ptrdiff_t>(bestRotation), pair->to.end());
        }
        return pair;
    } catch (const std::exception&) {
        // Path text that throws while being parsed counts as a pair that cannot be morphed, so
        // callers need only the null check.
        return nullptr;
    }
}

// The mutex guards all the other members. pairs and pairOrder hold the same keys and must change
// together.
struct MorphCaches {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<const MorphPair>> pairs;  // null: could not be prepared
    std::deque<QString> pairOrder;
    std::deque<QString> recent;  // most recent last
};

MorphCaches& morphCaches() {
    static MorphCaches caches;
    return caches;
}

std::shared_ptr<const MorphPair> pairFor(const QString& from, const QString& to) {
    MorphCaches& caches = morphCaches();
    const QString key = from + u'|' + to;
    {
        std::lock_guard lock(caches.mutex);
        auto it = caches.pairs.constFind(key);
        if (it != caches.pairs.constEnd()) return it.value();
    }
    // Prepared without the lock, so a slow pair does not hold up other threads.
    std::shared_ptr<const MorphPair> pair = preparePair(from, to);
    std::lock_guard lock(caches.mutex);
    // Another thread may have stored the same pair meanwhile. Keeping the stored one avoids a
    // second entry in pairOrder, whose eviction would remove the key too early.
    auto it = caches.pairs.constFind(key);
    if (it != caches.pairs.constEnd()) return it.value();
    caches.pairs.insert(key, pair);
    caches.pairOrder.push_back(key);
    // The oldest inserted pair goes first, however recently it was used. Callers still drawing
    // with it are unaffected, as they hold a shared pointer.
    if (caches.pairOrder.size() > 64) {
        caches.pairs.remove(caches.pairOrder.front());
        caches.pairOrder.pop_front();
    }
    return pair;
}

// Repeated texts are not merged, so each call uses one of the 32 places.
void remember(const QString& text) {
    MorphCaches& caches = morphCaches();
    std::lock_guard lock(caches.mutex);
    caches.recent.push_back(text);
    if (caches.recent.size() > 32) caches.recent.pop_front();
}

}  // namespace

MorphValue morphPathValue(const QString& from, const QString& to, double t) {
    // Written as a negation so that a NaN progress also returns the start shape. Both ends return
    // the given text untouched, and overshoot stops at them.
    if (!(t > 0)) return {from, false};
    if (t >= 1) return {to, false};
    const std::shared_ptr<const MorphPair> pair = pairFor(from, to);
    // Without a usable pair the shape switches at the middle, and the flag says that no in-between
    // shape was made.
    if (!pair) return {t < 0.5 ? from : to, false};
    QString out;
    out.reserve(static_cast<qsizetype>(pair->from.size() * 60 + 16));
    auto number = [&](double a, double b) {
        out += u' ';
        out += base::formatNumberQ(lerp(a, b, t));
    };
    const Segment& first = pair->from[0];
    const Segment& firstTo = pair->to[0];
    out += u'M';
    out += base::formatNumberQ(lerp(first.p[0].x, firstTo.p[0].x, t));
    number(first.p[0].y, firstTo.p[0].y);
    // Each cubic starts where the previous one ended, so only its two handles and its end are
    // written; p[0] is needed just for the opening move.
    for (size_t k = 0; k < pair->from.size(); ++k) {
        const Segment& a = pair->from[k];
        const Segment& b = pair->to[k];
        out += QStringLiteral(" C");
        out += base::formatNumberQ(lerp(a.p[1].x, b.p[1].x, t));
        number(a.p[1].y, b.p[1].y);
        for (size_t i = 2; i < 4; ++i) {
            number(a.p[i].x, b.p[i].x);
            number(a.p[i].y, b.p[i].y);
        }
    }
    if (pair->closed) out += QStringLiteral(" Z");
    remember(out);
    return {out, true};
}

QString morphPath(const QString& from, const QString& to, double t) { return morphPathValue(from, to, t).path; }

// Compares the exact text, so a reformatted path does not match, nor does one pushed out by 32
// later results.
bool isMorphPath(const QString& data) {
    MorphCaches& caches = morphCaches();
    std::lock_guard lock(caches.mutex);
    return std::find(caches.recent.begin(), caches.recent.end(), data) != caches.recent.end();
}

}  // namespace tovasco::model
