/*
 * Converts between path text, whose coordinates are percentages of a layer's box, and contours of
 * points with curve handles. Text goes through tokenize and parsePathData into absolute commands,
 * and pathDataToContours maps those into a box; contoursToPathData goes the other way, usually
 * with a mapping back to percentages. Handles are kept as offsets from their point, while path
 * text holds absolute control points, so both directions convert them. The functions at the end
 * apply this to layers of the active frame. Bad text throws PathDataError, which is not caught
 * here.
 */
#include "document/path_geometry.h"

#include "base/numbers.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <mutex>
#include <numbers>
#include <QHash>

namespace tovasco::model {

namespace {

// Either a letter, kept in ch, or a number; the letter flag says which of the two fields counts.
struct Token {
    bool letter = false;
    QChar ch;
    double number = 0;
};

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Length of the number starting at `i`, or 0 when none starts there.
qsizetype matchNumber(const QString& s, qsizetype i) {
    const qsizetype n = s.size();
    qsizetype j = i;
    if (j < n && (s[j] == u'+' || s[j] == u'-')) ++j;
    const qsizetype mantissa = j;
    bool digits = false;
    while (j < n && isDigit(s[j])) {
        ++j;
        digits = true;
    }
    // Digits before the point make those after it optional, so "5." matches with length 2. Without
    // them a digit must follow the point: ".5" matches, a lone "." does not.
    if (digits) {
        if (j < n && s[j] == u'.') {
            ++j;
            while (j < n && isDigit(s[j])) ++j;
        }
    } else {
        if (j < n && s[j] == u'.' && j + 1 < n && isDigit(s[j + 1])) {
            j += 1;
            while (j < n && isDigit(s[j])) ++j;
        } else {
            return 0;
        }
    }
    if (j == mantissa) return 0;
    // An exponent belongs to the number only when a digit follows. "1e5" has length 3, but "1e"
    // has length 1 and leaves the e to become a letter token.
    if (j < n && (s[j] == u'e' || s[j] == u'E')) {
        qsizetype k = j + 1;
        if (k < n && (s[k] == u'+' || s[k] == u'-')) ++k;
        if (k < n && isDigit(s[k])) {
            while (k < n && isDigit(s[k])) ++k;
            j = k;
        }
    }
    return j - i;
}

double readNumber(const QString& s, qsizetype i, qsizetype len) {
    std::string text = s.mid(i, len).toStdString();
    // std::from_chars does not accept a leading plus sign, so without this step "+5" would be read
    // as 0. It also ignores the locale, so the decimal sign is always a point.
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// An empty range passes, which lets tokens touch: "M10-5" splits into M, 10 and -5.
bool onlySeparators(const QString& s, qsizetype from, qsizetype to) {
    for (qsizetype k = from; k < to; ++k) {
        const QChar c = s[k];
        if (!(c.isSpace() || c == u',')) return false;
    }
    return true;
}

// Characters that start no token are stepped over and judged later, when the gap before the next
// token is checked. In "M1#2" the # is skipped, then found between the end of 1 and the start of
// 2, and the call throws.
std::vector<Token> tokenize(const QString& s) {
    std::vector<Token> tokens;
    const qsizetype n = s.size();
    qsizetype last = 0;  // end of the previous token
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        qsizetype len = 0;
        Token token;
        if (isAsciiLetter(c)) {
            token.letter = true;
            token.ch = c;
            len = 1;
        } else if ((len = matchNumber(s, i)) > 0) {
            token.number = readNumber(s, i, len);
        } else {
            ++i;
            continue;
        }
        if (!onlySeparators(s, last, i)) {
            throw PathDataError(("Invalid path data near " + s.mid(last, i - last)).toStdString());
        }
        tokens.push_back(token);
        i += len;
        last = i;
    }
    // Stray characters after the last token have no following token to expose them, so the rest of
    // the text is checked here.
    if (!onlySeparators(s, last, n)) throw PathDataError("Invalid trailing path data");
    return tokens;
}

// Numbers in one group of a command. parsePathData deals with Z itself and never calls readGroup
// for it, so the count there is at least 2 and reading the last pair of values is in range.
int valuesFor(char upper) {
    switch (upper) {
    case 'M':
    case 'L': return 2;
    case 'Q': return 4;
    case 'C': return 6;
    default: return 0;
    }
}

QString numberText(double v) { return base::formatNumberQ(v); }

}  // namespace

// Reduces path text to absolute M, L, Q, C and Z commands, one for each group of numbers. For
// example "m10 10 5 0" gives M 10 10 and then L 15 10: the second pair is an offset from the first
// and, as a repeated pair, becomes a line.
std::vector<PathCommand> parsePathData(const QString& data) {
    const std::vector<Token> tokens = tokenize(data);
    std::vector<PathCommand> out;
    // cx and cy are the current point that relative commands add to; sx and sy are the start of
    // the subpath, where Z returns to.
    double cx = 0, cy = 0, sx = 0, sy = 0;
    char current = 0;       // letter as written; 0 when none
    bool afterMove = false;  // repeated pairs after M are line-to
    size_t i = 0;
    auto readGroup = [&](char letter) {
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        const int need = valuesFor(upper);
        std::vector<double> values;
        values.reserve(static_cast<size_t>(need));
        for (int k = 0; k < need; ++k) {
            if (i >= tokens.size() || tokens[i].letter) {
                throw PathDataError(std::string("Command ") + letter + " needs " + std::to_string(need) +
                                    " numbers");
            }
            values.push_back(tokens[i++].number);
        }
        const bool relative = letter != upper;
        if (relative) {
            // Every pair in the group is offset from the same current point, since cx and cy
            // change only after this loop. From 10 10, "c0 5 5 10 10 10" becomes C 10 15 15 20 20
            // 20.
            for (size_t k = 0; k + 1 < values.size(); k += 2) {
                values[k] += cx;
                values[k + 1] += cy;
            }
        }
        char emitted = upper;
        if (upper == 'M') {
            if (afterMove) {
                emitted = 'L';
            } else {
                // Only the first pair after the letter sets the subpath start; the repeated pairs
                // are lines and must not move the point that Z goes back to.
                sx = values[0];
                sy = values[1];
                afterMove = true;
            }
        }
        // The last pair is the end point of each of these commands. It has to be read before
        // values is moved into the output below.
        cx = values[values.size() - 2];
        cy = values[values.size() - 1];
        out.push_back(PathCommand{emitted, std::move(values)});
    };
    while (i < tokens.size()) {
        const Token& token = tokens[i];
        if (token.letter) {
            const QChar ch = token.ch;
            // tokenize makes letter tokens from ASCII letters only, so narrowing to char loses
            // nothing.
            const char letter = static_cast<char>(ch.toLatin1());
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
            if (upper != 'M' && upper != 'L' && upper != 'C' && upper != 'Q' && upper != 'Z') {
                throw PathDataError(std::string("Unsupported path command: ") + letter);
            }
            ++i;
            if (upper == 'Z') {
                out.push_back(PathCommand{'Z', {}});
                cx = sx;
                cy = sy;
                // Z takes no numbers, so clearing the command makes a number straight after it
                // throw instead of repeating an older command.
                current = 0;
                continue;
            }
            current = letter;
            afterMove = false;
            readGroup(current);
        } else {
            if (current == 0) throw PathDataError("Path data must start with a command");
            readGroup(current);
        }
    }
    // Text that is empty or holds only separators ends up here, so a caller that gets a result has
    // at least one command.
    if (out.empty()) throw PathDataError("Path data is empty");
    return out;
}

// Turns percentages into lengths for a given size: "M50 50" at 200 by 80 becomes "M100 40". With
// cache set, results are shared between calls and threads under the mutex. The lock is released
// while parsing, and bad text throws before anything is stored.
QString scalePathData(const QString& data, double width, double height, bool cache) {
    static std::mutex mutex;
    static QHash<QString, QString> entries;
    static std::deque<QString> order;
    QString key;
    if (cache) {
        key = data + u'|' + numberText(width) + u'|' + numberText(height);
        std::lock_guard lock(mutex);
        auto it = entries.constFind(key);
        if (it != entries.constEnd()) return it.value();
    }
    const std::vector<PathCommand> commands = parsePathData(data);
    QString result;
    for (const PathCommand& c : commands) {
        if (!result.isEmpty()) result += u' ';
        result += QChar::fromLatin1(c.command);
        for (size_t k = 0; k < c.values.size(); ++k) {
            // Values come in x, y pairs for each command that has any, so even positions scale by
            // the width and odd ones by the height.
            const double v = c.values[k] * ((k % 2 == 0) ? width : height) / 100;
            result += (k == 0 ? QString() : QStringLiteral(" ")) + numberText(v);
        }
    }
    if (cache) {
        std::lock_guard lock(mutex);
        // Another thread may have stored the same key while this one was parsing. Adding it again
        // would put the key into order twice, and order and entries would no longer match.
        if (!entries.contains(key)) {
            entries.insert(key, result);
            order.push_back(key);
            // At most 300 entries are kept. The one inserted first is dropped first; a cache hit
            // does not renew its place.
            if (order.size() > 300) {
                entries.remove(order.front());
                order.pop_front();
            }
        }
    }
    return result;
}

namespace {

// Scales the points so that their own extent fills the box exactly, and returns them as a flat x,
// y list. The list must not be empty, because the first point seeds the extent.
std::vector<double> stretchToBox(const std::vector<Point>& pts, double width, double height) {
    double minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (const Point& p : pts) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    double spanX = maxX - minX;
    double spanY = maxY - minY;
    // All points share one coordinate here, so any divisor other than 0 works; the result is 0 on
    // that axis.
    if (spanX == 0) spanX = 1;
    if (spanY == 0) spanY = 1;
    std::vector<double> out;
    out.reserve(pts.size() * 2);
    for (const Point& p : pts) {
        out.push_back((p.x - minX) / spanX * width);
        out.push_back((p.y - minY) / spanY * height);
    }
    return out;
}

constexpr double kPi = std::numbers::pi;

}  // namespace

// Starts at -90 degrees, so the first corner lies on the top edge. A triangle comes out as (w/2,
// 0), (w, h), (0, h), filling the box although a regular one would not. The count is rounded and
// held to 3 to 12, so 2 sides give 3.
std::vector<double> polygonPoints(double sides, double width, double height) {
    const int n = static_cast<int>(base::clampNumber(base::roundHalfUp(sides), 3, 12));
    std::vector<Point> pts;
    for (int k = 0; k < n; ++k) {
        const double a = (-90.0 + k * 360.0 / n) * kPi / 180.0;
        pts.push_back({std::cos(a), std::sin(a)});
    }
    return stretchToBox(pts, width, height);
}

// Tips and inner corners alternate, which takes two points per tip: 5 tips give 10 points, 36
// degrees apart. The tip count is held to 3 to 20 and the ratio to 0.1 to 0.95, so the inner
// corners neither meet in the centre nor reach the tips' radius.
std::vector<double> starPoints(double points, double innerRatio, double width, double height) {
    const int n = static_cast<int>(base::clampNumber(base::roundHalfUp(points), 3, 20));
    const double ratio = base::clampNumber(innerRatio, 0.1, 0.95);
    std::vector<Point> pts;
    for (int k = 0; k < 2 * n; ++k) {
        const double a = (-90.0 + k * 180.0 / n) * kPi / 180.0;
        const double r = (k % 2 == 0) ? 1.0 : ratio;
        pts.push_back({std::cos(a) * r, std::sin(a) * r});
    }
    return stretchToBox(pts, width, height);
}

namespace {

// Only the two handles facing this segment matter: the one leaving a and the one arriving at b.
// The test is for exactly 0, so even a tiny handle makes a curve.
bool isStraight(const PathPoint& a, const PathPoint& b) {
    return a.outX == 0 && a.outY == 0 && b.inX == 0 && b.inY == 0;
}

// The four weights add up to 1; t = 0 gives p0 and t = 1 gives p3.
Point cubicAt(const Point& p0, const Point& p1, const Point& p2, const Point& p3, double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// A closed contour has one more segment, from the last point back to the first, which the modulo
// provides: 3 points give 3 segments closed and 2 open. Fewer than 2 points give none.
template <typename Fn>
void forEachSegment(const PathContour& contour, Fn&& fn) {
    const size_t n = contour.points.size();
    if (n < 2) return;
    const size_t segments = contour.closed ? n : n - 1;
    for (size_t k = 0; k < segments; ++k) fn(contour.points[k], contour.points[(k + 1) % n]);
}

}  // namespace

// Measures curves by sampling, so the box is a close approximation, and handles do not count by
// themselves. A curve from (0, 0) to (100, 0) with control points (0, 40) and (100, 40) peaks at y
// = 30 halfway, so the box is 30 high and not 40. Without points there is no box.
std::optional<Rect> contoursBounds(const std::vector<PathContour>& contours) {
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    auto add = [&](double x, double y) {
        // The first point sets all four limits; otherwise the starting zeros would pull the box
        // towards the origin.
        if (!any) {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
            return;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    for (const PathContour& c : contours) {
        for (const PathPoint& p : c.points) add(p.x, p.y);
        forEachSegment(c, [&](const PathPoint& a, const PathPoint& b) {
            if (isStraight(a, b)) return;
            const Point p0{a.x, a.y}, p1{a.x + a.outX, a.y + a.outY}, p2{b.x + b.inX, b.y + b.inY}, p3{b.x, b.y};
            // Steps 0 and 24 are the end points, which were already added with the contour's
            // points.
            for (int k = 1; k <= 23; ++k) {
                const Point q = cubicAt(p0, p1, p2, p3, k / 24.0);
                add(q.x, q.y);
            }
        });
    }
    if (!any) return std::nullopt;
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

// Writes straight segments as L and others as C. The closing segment is written out before Z, so a
// closed triangle gives M, L, L, L, Z; pathDataToContours later merges the repeated point.
QString contoursToPathData(const std::vector<PathContour>& contours, const PointMap& map) {
    QStringList parts;
    auto write = [&](QString& out, double x, double y) {
        Point p{x, y};
        if (map) p = map(x, y);
        // Rounding comes after the mapping, so three decimals apply to the units being written,
        // such as percentages.
        out += numberText(base::roundTo(p.x, 3)) + u' ' + numberText(base::roundTo(p.y, 3));
    };
    for (const PathContour& c : contours) {
        if (c.points.empty()) continue;
        QString m = QStringLiteral("M");
        write(m, c.points[0].x, c.points[0].y);
        parts << m;
        forEachSegment(c, [&](const PathPoint& a, const PathPoint& b) {
            QString seg;
            if (isStraight(a, b)) {
                seg = QStringLiteral("L");
                write(seg, b.x, b.y);
            } else {
                seg = QStringLiteral("C");
                write(seg, a.x + a.outX, a.y + a.outY);
                seg += u' ';
                write(seg, b.x + b.inX, b.y + b.inY);
                seg += u' ';
                write(seg, b.x, b.y);
            }
            parts << seg;
        });
        if (c.closed) parts << QStringLiteral("Z");
    }
    return parts.join(u' ');
}

std::optional<FittedPath> fitContoursToBox(const std::vector<PathContour>& contours) {
    const std::optional<Rect> bounds = contoursBounds(contours);
    if (!bounds) return std::nullopt;
    // A size of at least 1 keeps the divisions below valid for a flat drawing. A line from (10,
    // 20) to (60, 20) gets the box 10, 20, 50, 1 and the path "M0 0 L100 0".
    const double w = std::max(1.0, bounds->width);
    const double h = std::max(1.0, bounds->height);
    const double bx = bounds->x, by = bounds->y;
    FittedPath fitted{bx, by, w, h, {}};
    fitted.path = contoursToPathData(contours, [&](double x, double y) {
        return Point{(x - bx) / w * 100, (y - by) / h * 100};
    });
    return fitted;
}

std::vector<PathContour> pathDataToContours(const QString& data, const Rect& box) {
    const std::vector<PathCommand> commands = parsePathData(data);
    // 25 percent in a box at x = 10 with width 200 gives 60.
    auto mapX = [&](double x) { return box.x + x * box.width / 100; };
    auto mapY = [&](double y) { return box.y + y * box.height / 100; };
    std::vector<PathContour> contours;
    std::optional<PathContour> pending;
    auto finish = [&]() {
        if (!pending) return;
        PathContour c = std::move(*pending);
        pending.reset();
        if (c.closed && c.points.size() >= 2) {
            const PathPoint& first = c.points.front();
            const PathPoint& last = c.points.back();
            // The closing segment came back to the start, so the last point repeats the first. Its
            // incoming handle shapes that segment and must be copied to the first point before the
            // last is removed. The small tolerance absorbs rounding in the mapping.
            if (std::fabs(first.x - last.x) <= 0.000001 && std::fabs(first.y - last.y) <= 0.000001) {
                c.points.front().inX = last.inX;
                c.points.front().inY = last.inY;
                c.points.pop_back();
            }
        }
        if (!c.points.empty()) contours.push_back(std::move(c));
    };
    // Data may begin with L, C, Q or Z without an M. The contour then starts at 0 0, which is also
    // where parsePathData starts its current point.
    auto ensure = [&]() {
        if (!pending) {
            pending = PathContour{};
            pending->points.push_back(pathPoint(mapX(0), mapY(0)));
        }
    };
    for (const PathCommand& cmd : commands) {
        const std::vector<double>& v = cmd.values;
        switch (cmd.command) {
        case 'M':
            // A new M ends the contour before it, which stays open because no Z closed it.
            finish();
            pending = PathContour{};
            pending->points.push_back(pathPoint(mapX(v[0]), mapY(v[1])));
            break;
        case 'L':
            ensure();
            pending->points.push_back(pathPoint(mapX(v[0]), mapY(v[1])));
            break;
        case 'C': {
            ensure();
            // This reference is valid only until push_back, which may move the points in memory,
            // so the outgoing handle is set first.
            PathPoint& last = pending->points.back();
            last.outX = mapX(v[0]) - last.x;
            last.outY = mapY(v[1]) - last.y;
            PathPoint end = pathPoint(mapX(v[4]), mapY(v[5]));
            end.inX = mapX(v[2]) - end.x;
            end.inY = mapY(v[3]) - end.y;
            pending->points.push_back(end);
            break;
        }
        case 'Q': {
            ensure();
            PathPoint& last = pending->points.back();
            const double qx = mapX(v[0]), qy = mapY(v[1]);
            // Raises the quadratic curve to a cubic of the same shape, with each handle two thirds
            // of the way to the single control point. From 0 to 90 with the control at 60, the
            // handles are 40 and -20, so the control points are 40 and 70.
            last.outX = 2.0 / 3.0 * (qx - last.x);
            last.outY = 2.0 / 3.0 * (qy - last.y);
            PathPoint end = pathPoint(mapX(v[2]), mapY(v[3]));
            end.inX = 2.0 / 3.0 * (qx - end.x);
            end.inY = 2.0 / 3.0 * (qy - end.y);
            pending->points.push_back(end);
            break;
        }
        case 'Z':
            ensure();
            pending->closed = true;
            finish();
            break;
        default: break;
        }
    }
    // An open contour at the end of the data has neither a Z nor another M to finish it.
    finish();
    return contours;
}

// Only the layer's box is used; its rotation, scale and flips are not applied to the points.
std::vector<PathContour> pathLayerContours(const Layer& layer) {
    return pathDataToContours(layer.path, Rect{layer.x, layer.y, layer.width, layer.height});
}

namespace {

PathContour straightContour(const std::vector<double>& flat) {
    PathContour c;
    c.closed = true;
    for (size_t k = 0; k + 1 < flat.size(); k += 2) c.points.push_back(pathPoint(flat[k], flat[k + 1]));
    return c;
}

}  // namespace

// Gives the outline as path text in percentages of the layer's box. The shapes are first built in
// a box from 0 0 to w h and converted at the end. Layer types without an outline here give no
// result.
std::optional<QString> shapeOutlinePath(const Layer& layer) {
    const double w = layer.width, h = layer.height;
    // Written as a negated comparison so that NaN is refused too; the last line divides by both
    // sizes.
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    PathContour contour;
    switch (layer.type) {
    case LayerType::Path: return layer.path;
    case LayerType::Rect: {
        std::array<double, 4> radii;
        if (layer.corners) {
            radii = *layer.corners;
        } else {
            radii.fill(layer.cornerRadius);
        }
        // Each radius is held to half the shorter side, so two corners cannot overlap: at 100 by
        // 40 a radius of 30 becomes 20.
        const double limit = std::min(w / 2, h / 2);
        const Point corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        // From each corner, firstDir leads to where the outline reaches the rounding and secondDir
        // to where it leaves. The three arrays share one order, clockwise from the top left, and
        // radii is read by the same index.
        const Point firstDir[4] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
        const Point secondDir[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        contour.closed = true;
        for (int k = 0; k < 4; ++k) {
            const double r = base::clampNumber(radii[static_cast<size_t>(k)], 0, limit);
            const Point c = corners[k];
            if (r == 0) {
                contour.points.push_back(pathPoint(c.x, c.y));
                continue;
            }
            const Point d1 = firstDir[k], d2 = secondDir[k];
            // Both handles point back towards the corner. For the top left corner with r = 20, a
            // is at (0, 20) with its handle going up and b is at (20, 0) with its handle going
            // left.
            PathPoint a = pathPoint(c.x + d1.x * r, c.y + d1.y * r);
            a.outX = -d1.x * r * kKappa;
            a.outY = -d1.y * r * kKappa;
            PathPoint b = pathPoint(c.x + d2.x * r, c.y + d2.y * r);
            b.inX = -d2.x * r * kKappa;
            b.inY = -d2.y * r * kKappa;
            contour.points.push_back(a);
            contour.points.push_back(b);
        }
        break;
    }
    case LayerType::Ellipse: {
        const double k = kKappa;
        contour.closed = true;
        // Four points clockwise from the top, each with its incoming handle before its outgoing
        // one. The handles lie along the box edge at that point, so neighbouring curves join
        // smoothly.
        contour.points = {
            pathPoint(w / 2, 0, -k * w / 2, 0, k * w / 2, 0),
            pathPoint(w, h / 2, 0, -k * h / 2, 0, k * h / 2),
            pathPoint(w / 2, h, k * w / 2, 0, -k * w / 2, 0),
            pathPoint(0, h / 2, 0, k * h / 2, 0, -k * h / 2),
        };
        break;
    }
    case LayerType::Polygon: contour = straightContour(polygonPoints(layer.sides, w, h)); break;
    case LayerType::Star: contour = straightContour(starPoints(layer.points, layer.innerRatio, w, h)); break;
    default: return std::nullopt;
    }
    return contoursToPathData({contour}, [&](double x, double y) { return Point{x / w * 100, y / h * 100}; });
}

// Starts from a full copy, so the id, box and other unlisted fields carry over. A layer that is
// already a path, or is not one of these four shapes, gives no result.
std::optional<Layer> layerConvertedToPath(const Layer& layer) {
    if (layer.type != LayerType::Rect && layer.type != LayerType::Ellipse && layer.type != LayerType::Polygon &&
        layer.type != LayerType::Star) {
        return std::nullopt;
    }
    const std::optional<QString> outline = shapeOutlinePath(layer);
    if (!outline) return std::nullopt;
    Layer out = layer;
    const Layer defaults;
    // The shape fields go away; the path layer keeps fill, stroke, effects and
    // every animation but the corner radius ones.
    out.cornerRadius = defaults.cornerRadius;
    out.corners.reset();
    out.sides = defaults.sides;
    out.points = defaults.points;
    out.innerRatio = defaults.innerRatio;
    out.type = LayerType::Path;
    out.shapeId = QStringLiteral("pen");
    out.path = *outline;
    std::erase_if(out.animations, [](const AnimationBlock& b) { return b.property == u"cornerRadius"; });
    return out;
}

// With refit, the box follows the new points, but only for a layer without rotation, scale or
// flip. Otherwise the box stays and points outside it get percentages below 0 or above 100: x =
// 150 in a box from 0 to 100 is written as 150.
Layer pathLayerWithContours(const Layer& layer, const std::vector<PathContour>& contours, bool refit) {
    Layer out = layer;
    bool hasPoints = false;
    for (const PathContour& c : contours) hasPoints = hasPoints || !c.points.empty();
    const bool canRefit = refit && layer.rotation == 0 && layer.scale == 1 && !layer.flippedX() &&
                          !layer.flippedY() && hasPoints;
    std::optional<FittedPath> fitted;
    if (canRefit) fitted = fitContoursToBox(contours);
    if (fitted) {
        out.x = fitted->x;
        out.y = fitted->y;
        out.width = fitted->width;
        out.height = fitted->height;
        out.path = fitted->path;
    } else {
        const double bx = layer.x, by = layer.y;
        const double w = std::max(1.0, layer.width), h = std::max(1.0, layer.height);
        out.path = contoursToPathData(contours, [&](double x, double y) {
            return Point{(x - bx) / w * 100, (y - by) / h * 100};
        });
    }
    out.shapeId = QStringLiteral("pen");
    return out;
}

// Contours with fewer than 2 points draw no segment and are dropped; if none are left, nothing is
// added and the result is null.
LayerPtr addPenPath(ProjectStore& store, EditorUiStore& ui, const std::vector<PathContour>& contours) {
    std::vector<PathContour> kept;
    for (const PathContour& c : contours) {
        if (c.points.size() >= 2) kept.push_back(c);
    }
    const std::optional<FittedPath> fitted = fitContoursToBox(kept);
    if (!fitted) return nullptr;
    // Z is written only for closed contours, so one closed contour among several open ones makes
    // the whole path count as closed.
    const bool open = !fitted->path.contains(u'Z');
    const QString label = open ? QStringLiteral("Line path") : QStringLiteral("Path");
    const Layer layer =
        createPathLayer(store.project()->canvas, ShapeDef{QStringLiteral("pen"), label, fitted->path}, [&](Layer& l) {
            // The path holds percentages of the fitted box, so the layer must take exactly this
            // box or the drawing would shift and stretch.
            l.x = fitted->x;
            l.y = fitted->y;
            l.width = fitted->width;
            l.height = fitted->height;
            // An open line gets a fully transparent fill and a stroke of 6; a closed path gets a
            // coloured fill.
            if (open) {
                l.fill = Fill::solid(QStringLiteral("#00000000"));
                l.stroke = Stroke{true, QStringLiteral("#0f172a"), 6, Json::object()};
            } else {
                l.fill = Fill::solid(QStringLiteral("#84cc16"));
                l.stroke = Stroke{false, QStringLiteral("#0f172a"), 2, Json::object()};
            }
        });
    return addLayer(store, ui, layer);
}

// Returns false before any edit when there is no active frame, no such layer or the layer is not a
// path.
bool setPathLayerContours(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                          const std::vector<PathContour>& contours, bool refit) {
    const FramePtr frame = getActiveFrame(store, ui);
    const LayerPtr layer = frame ? findLayer(frame->layers, layerId) : nullptr;
    if (!layer || layer->type != LayerType::Path) return false;
    updateLayers(store, ui, {layerId}, [&](Layer& l) {
        // Works from the layer handed to the recipe and copies back only the box, path and
        // shapeId, leaving the other fields as they are.
        const Layer next = pathLayerWithContours(l, contours, refit);
        l.x = next.x;
        l.y = next.y;
        l.width = next.width;
        l.height = next.height;
        l.path = next.path;
        l.shapeId = next.shapeId;
    });
    return true;
}

bool canEditPathPoints(const ProjectStore& store, const EditorUiStore& ui, const QString& layerId) {
    const FramePtr frame = getActiveFrame(store, ui);
    if (!frame) return false;
    // Only the frame's own list is searched, so a path inside a group gives false, and so does a
    // locked one.
    for (const LayerPtr& l : frame->layers) {
        if (l->id == layerId) return l->type == LayerType::Path && !l->locked;
    }
    return false;
}

bool convertToPath(ProjectStore& store, const EditorUiStore& ui, const QString& layerId) {
    const FramePtr frame = getActiveFrame(store, ui);
    const LayerPtr layer = frame ? findLayer(frame->layers, layerId) : nullptr;
    if (!layer) return false;
    // The conversion is done before the edit starts, so a layer that cannot be converted returns
    // false without calling updateLayerInActiveFrame.
    const std::optional<Layer> converted = layerConvertedToPath(*layer);
    if (!converted) return false;
    updateLayerInActiveFrame(store, ui, layerId, [&](Layer& l) { l = *converted; });
    return true;
}

}  // namespace tovasco::model
