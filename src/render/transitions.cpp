/*
 * Works out how an outgoing and an incoming picture share the canvas at a given progress, then
 * paints them. transitionPlacements does only arithmetic: it turns the transition type into
 * offsets, scales, opacities, clips, effects and an optional overlay. drawTransitionPicture takes
 * that result and paints backdrop, pictures and overlay in this order, skipping a picture whose
 * clip is empty or whose scale has collapsed. Positions and sizes are in canvas units, with y
 * growing downwards.
 */
#include "render/transitions.h"

#include "base/numbers.h"
#include "render/colors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovasco::engine {

namespace {

constexpr double kPi = std::numbers::pi;

// A screen direction with components of -1, 0 or 1. Diagonals are not normalised, so a diagonal
// slide travels the full width and the full height.
struct Vec {
    double x = 0, y = 0;
};

// Anything not listed, "left" included, gives (-1, 0). Types that use "vertical" compare the
// direction text itself instead of this vector.
Vec directionVector(const QString& d) {
    if (d == "right") return {1, 0};
    if (d == "up") return {0, -1};
    if (d == "down") return {0, 1};
    if (d == "up-left") return {-1, -1};
    if (d == "up-right") return {1, -1};
    if (d == "down-left") return {-1, 1};
    if (d == "down-right") return {1, 1};
    return {-1, 0};
}

FrameClipShape rectClip(double x, double y, double w, double h) {
    FrameClipShape c;
    c.kind = FrameClipShape::Kind::Rect;
    c.x = x;
    c.y = y;
    c.width = w;
    c.height = h;
    return c;
}

// A rectangle across the canvas along v's axis from t0 to t1 of its length.
QRectF band(Vec v, double t0, double t1, CanvasSize canvas) {
    // The band starts at the edge the direction points away from. For "left" on a canvas 1000
    // wide, t from 0 to 0.25 gives x = 750 and width 250. A diagonal vector is treated as
    // horizontal, since x is tested first.
    const double W = canvas.width, H = canvas.height;
    if (v.x != 0) {
        const double D = W;
        if (v.x > 0) return {D * t0, 0, D * (t1 - t0), H};
        return {D * (1 - t1), 0, D * (t1 - t0), H};
    }
    const double D = H;
    if (v.y > 0) return {0, D * t0, W, D * (t1 - t0)};
    return {0, D * (1 - t1), W, D * (t1 - t0)};
}

// Area of a polygon stored as flat x, y pairs. The modulo joins the last point to the first, and
// the absolute value makes the winding order irrelevant.
double shoelace(const std::vector<double>& p) {
    double a = 0;
    const std::size_t n = p.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        a += p[2 * i] * p[2 * j + 1] - p[2 * j] * p[2 * i + 1];
    }
    return std::abs(a) / 2;
}

}  // namespace

// The sizes are tested as !(value > 0) so that NaN counts as empty as well as zero and negative
// values. Six numbers are three points, the fewest that enclose an area, and points on one line
// are caught by the area test. An empty rectangle list is empty too, since all_of holds for no
// elements.
bool FrameClipShape::isEmpty() const {
    switch (kind) {
    case Kind::Circle: return !(radius > 0);
    case Kind::Rect: return !(width > 0) || !(height > 0);
    case Kind::Polygon: return points.size() < 6 || shoelace(points) < 1e-6;
    case Kind::Sector: return !(radius > 0) || !(end - start > 0);
    case Kind::Rects:
        return std::all_of(rects.begin(), rects.end(), [](const QRectF& r) { return !(r.width() > 0) || !(r.height() > 0); });
    }
    return true;
}

QPainterPath FrameClipShape::path() const {
    QPainterPath p;
    switch (kind) {
    case Kind::Rect: p.addRect(QRectF(x, y, width, height)); break;
    case Kind::Circle: p.addEllipse(QPointF(x, y), radius, radius); break;
    case Kind::Polygon:
        // The bound i + 1 keeps a stray last number without a partner from being read as a point.
        for (std::size_t i = 0; i + 1 < points.size(); i += 2) {
            if (i == 0) p.moveTo(points[0], points[1]);
            else p.lineTo(points[i], points[i + 1]);
        }
        break;
    case Kind::Sector: {
        // Starting at the centre makes arcTo draw the first radius; closing the subpath at the end
        // draws the second.
        p.moveTo(x, y);
        // Angles in radians clockwise on screen from the x axis; Qt counts
        // degrees counter-clockwise.
        const double startDeg = -start * 180 / kPi;
        // Both angles are negated to turn the direction round. A quarter of the clock starts at
        // -pi/2, which becomes 90 degrees, and sweeps -90 degrees, from twelve to three o'clock.
        const double sweepDeg = -(end - start) * 180 / kPi;
        p.arcTo(QRectF(x - radius, y - radius, 2 * radius, 2 * radius), startDeg, sweepDeg);
        break;
    }
    case Kind::Rects:
        for (const QRectF& r : rects)
            if (r.width() > 0 && r.height() > 0) p.addRect(r);
        break;
    }
    p.closeSubpath();
    return p;
}

// Points pass through these steps from last to first: the canvas centre moves to the origin, scale
// and rotation apply, then the picture moves back with its offset. Scaling by 0.5 on a canvas 1000
// wide therefore puts the left edge at 250.
QTransform FramePlacement::transform(CanvasSize canvas) const {
    QTransform t;
    t.translate(canvas.width / 2 + x, canvas.height / 2 + y);
    if (rotation != 0) t.rotate(rotation);
    t.scale(scale * scaleX, scale * scaleY);
    t.translate(-canvas.width / 2, -canvas.height / 2);
    return t;
}

// The absolute value keeps mirrored pictures visible; only a scale near zero on either axis
// counts, where the transform could not be inverted.
bool FramePlacement::collapsed() const {
    return std::abs(scale * scaleX) < 0.0001 || std::abs(scale * scaleY) < 0.0001;
}

TransitionPlacements transitionPlacements(const model::FrameTransition& transition, double progress,
                                          CanvasSize canvas, const QString& seedKey) {
    TransitionPlacements out;
    // p stays unclamped so that movement can overshoot with an easing: at 1.1 a slide goes a tenth
    // of the canvas past its place. Opacities and clips use the clamped s, which keeps them in
    // range.
    const double p = progress;
    const double s = std::clamp(progress, 0.0, 1.0);
    const double W = canvas.width, H = canvas.height;
    const QString& type = transition.type;
    const QString dir = normalizeTransitionDirection(type, transition.direction.value_or("")).value_or("left");
    const Vec v = directionVector(dir);
    const bool firstHalf = s < 0.5;
    FramePlacement& from = out.from;
    FramePlacement& to = out.to;
    // A hard cut: exactly one picture is visible, and s = 0.5 already belongs to the incoming one.
    auto halfSwitch = [&] {
        from.opacity = firstHalf ? 1 : 0;
        to.opacity = firstHalf ? 0 : 1;
    };
    // The incoming picture starts one canvas away on the side opposite to the movement. For
    // "left", W = 1000 and p = 0.25 it stands at x = 750.
    auto slideIn = [&] {
        to.x = -v.x * W * (1 - p);
        to.y = -v.y * H * (1 - p);
    };
    const QString color = transition.color.value_or(model::defaultTransitionColor);

    if (type == "fade") {
        to.opacity = s;
    } else if (type == "dip") {
        halfSwitch();
        // The overlay reaches full opacity at s = 0.5, just where the pictures switch, and is at
        // one half at s = 0.25 and 0.75.
        out.overlay = TransitionOverlay{color, 0, 0, W, H, firstHalf ? 2 * s : 2 * (1 - s)};
    } else if (type == "box") {
        to.clip = rectClip((W - W * s) / 2, (H - H * s) / 2, W * s, H * s);
    } else if (type == "diagonal") {
        // Normalised again with a diagonal fallback, because `dir` falls back to "left", whose y
        // of 0 would flatten the polygon.
        const Vec d = directionVector(normalizeTransitionDirection(type, transition.direction.value_or("")).value_or("down-right"));
        const double ox = d.x < 0 ? W : 0, oy = d.y < 0 ? H : 0;
        // The edge is the line a + b = q in a unit square measured from the starting corner, so q
        // must reach 2 to cover it. Up to 1 the covered part is a triangle, after that a pentagon:
        // at s = 0.75 the edge runs from (1, 0.5) to (0.5, 1).
        const double q = 2 * s;
        std::vector<std::pair<double, double>> unit;
        if (q <= 1) unit = {{0, 0}, {q, 0}, {0, q}};
        else unit = {{0, 0}, {1, 0}, {1, q - 1}, {q - 1, 1}, {0, 1}};
        FrameClipShape c;
        c.kind = FrameClipShape::Kind::Polygon;
        for (auto [a, b] : unit) {
            c.points.push_back(ox + d.x * a * W);
            c.points.push_back(oy + d.y * b * H);
        }
        to.clip = c;
    } else if (type == "diamond") {
        FrameClipShape c;
        c.kind = FrameClipShape::Kind::Polygon;
        // The tips lie W * s and H * s from the centre. They touch the canvas edges at s = 0.5,
        // but the corners are covered only at s = 1.
        c.points = {W / 2, H / 2 - H * s, W / 2 + W * s, H / 2, W / 2, H / 2 + H * s, W / 2 - W * s, H / 2};
        to.clip = c;
    } else if (type == "clock") {
        FrameClipShape c;
        c.kind = FrameClipShape::Kind::Sector;
        c.x = W / 2;
        c.y = H / 2;
        // Half the diagonal reaches the corners; the extra unit keeps them inside the arc.
        c.radius = std::hypot(W, H) / 2 + 1;
        c.start = -kPi / 2;
        c.end = -kPi / 2 + 2 * kPi * s;
        to.clip = c;
    } else if (type == "blinds") {
        FrameClipShape c;
        c.kind = FrameClipShape::Kind::Rects;
        // Eight equal slats open together, each from its own left or top edge. With W = 800 and s
        // = 0.5 they start 100 apart and are 50 wide.
        for (int k = 0; k < 8; ++k) {
            if (dir == "vertical") c.rects.emplace_back(k * W / 8, 0, (W / 8) * s, H);
            else c.rects.emplace_back(0, k * H / 8, W, (H / 8) * s);
        }
        to.clip = c;
    } else if (type == "split") {
        if (dir == "vertical") to.clip = rectClip(0, (H - H * s) / 2, W, H * s);
        else to.clip = rectClip((W - W * s) / 2, 0, W * s, H);
    } else if (type == "wipe") {
        const QRectF r = band(v, 0, s, canvas);
        to.clip = rectClip(r.x(), r.y(), r.width(), r.height());
    } else if (type == "circle") {
        FrameClipShape c;
        c.kind = FrameClipShape::Kind::Circle;
        c.x = W / 2;
        c.y = H / 2;
        // Ends at half the diagonal, so the circle just reaches the corners: 500 for a canvas of
        // 600 by 800.
        c.radius = s * std::hypot(W, H) / 2;
        to.clip = c;
    } else if (type == "color-wipe") {
        halfSwitch();
        // The band first grows until it covers the canvas, then its trailing edge follows in the
        // same direction: at s = 0.75 it spans 0.5 to 1. The switch happens while it covers
        // everything.
        const QRectF r = firstHalf ? band(v, 0, 2 * s, canvas) : band(v, 2 * s - 1, 1, canvas);
        out.overlay = TransitionOverlay{color, r.x(), r.y(), r.width(), r.height(), 1};
    } else if (type == "zoom") {
        from.scale = 1 + 0.2 * p;
        to.opacity = s;
        to.scale = 1 + 0.2 * (1 - p);
    } else if (type == "spin") {
        // Fully opaque after a third of the progress, while the turn and the growth from 0.3 go on
        // to the end.
        to.opacity = std::min(1.0, 3 * s);
        to.scale = 0.3 + 0.7 * s;
        to.rotation = -180 * (1 - s);
    } else if (type == "flip") {
        const bool vertical = dir == "vertical";
        // The references pick the axis once, so both halves share the same code. The outgoing
        // picture narrows to 0 at the middle, then the incoming one opens from 0; the backdrop
        // fills the canvas they leave bare.
        double& fromAxis = vertical ? from.scaleY : from.scaleX;
        double& toAxis = vertical ? to.scaleY : to.scaleX;
        if (firstHalf) {
            from.opacity = 1;
            fromAxis = 1 - 2 * s;
            to.opacity = 0;
            toAxis = 0;
        } else {
            from.opacity = 0;
            fromAxis = 0;
            to.opacity = 1;
            toAxis = 2 * s - 1;
        }
        out.backdrop = "#000000";
    } else if (type == "pixelate") {
        halfSwitch();
        const double k = firstHalf ? 2 * s : 2 * (1 - s);
        // The block size runs from 1 to 6 percent of the longer side and back: on 1920 it peaks at
        // 115.2. Below 1.5 the effect is left out and the picture is drawn as it is.
        const double block = 1 + k * (0.06 * std::max(W, H) - 1);
        if (block >= 1.5) {
            FrameEffect e;
            e.kind = FrameEffect::Kind::Pixelate;
            e.block = block;
            (firstHalf ? from : to).effect = e;
        }
    } else if (type == "pixel-dissolve" || type == "light-reveal") {
        // The incoming picture is hidden at 0 and whole at 1, so the effect is needed only
        // strictly in between.
        to.opacity = s > 0 ? 1 : 0;
        if (s > 0 && s < 1) {
            FrameEffect e;
            e.kind = type == "pixel-dissolve" ? FrameEffect::Kind::Dissolve : FrameEffect::Kind::Luma;
            e.amount = s;
            if (type == "pixel-dissolve") e.seed = base::hashString(seedKey);
            to.effect = e;
        }
    } else if (type == "glitch") {
        halfSwitch();
        const double n = firstHalf ? 2 * s : 2 * (1 - s);
        if (n >= 0.03) {
            FrameEffect e;
            e.kind = FrameEffect::Kind::Glitch;
            e.strength = n;
            e.seed = base::hashString(seedKey);
            // The tick advances every 80 ms of the transition: halfway through 500 ms, 250 / 80
            // gives tick 3.
            e.tick = static_cast<std::int64_t>(std::floor(s * transition.durationMs.value_or(500) / 80));
            (firstHalf ? from : to).effect = e;
        }
    } else if (type == "blur") {
        const double e = 0.03 * std::max(W, H);
        // The outgoing blur grows until s = 0.6 and the incoming picture fades in from 0.4, so
        // they overlap. On 1920, s = 0.5 gives both a radius of 48 and the incoming one an opacity
        // of about 0.17.
        const double a = std::clamp(s / 0.6, 0.0, 1.0);
        const double b = std::clamp((s - 0.4) / 0.6, 0.0, 1.0);
        // The outgoing picture stays opaque until the incoming one fully covers it; fading both
        // would let the background through.
        from.opacity = b >= 1 ? 0 : 1;
        if (b < 1 && e * a >= 1.5) {
            FrameEffect fx;
            fx.kind = FrameEffect::Kind::Blur;
            fx.radius = e * a;
            from.effect = fx;
        }
        to.opacity = b;
        if (b > 0 && e * (1 - b) >= 1.5) {
            FrameEffect fx;
            fx.kind = FrameEffect::Kind::Blur;
            fx.radius = e * (1 - b);
            to.effect = fx;
        }
    } else if (type == "whip") {
        // The two offsets always differ by one canvas along the direction, so the pictures travel
        // edge to edge.
        from.x = v.x * W * s;
        from.y = v.y * H * s;
        to.x = -v.x * W * (1 - s);
        to.y = -v.y * H * (1 - s);
        const bool horizontal = v.x != 0;
        // The streak length is zero at both ends and peaks halfway at a quarter of the travelled
        // side: 480 for a width of 1920.
        const double L = (horizontal ? W : H) * 0.25 * std::sin(kPi * s);
        if (L >= 1.5) {
            FrameEffect fx;
            fx.kind = FrameEffect::Kind::Motion;
            fx.axis = horizontal ? "x" : "y";
            fx.length = L;
            from.effect = fx;
            to.effect = fx;
        }
    } else if (type == "reveal") {
        // The incoming picture stays still, so the outgoing one must be painted above it to
        // uncover it while leaving.
        from.x = v.x * W * s;
        from.y = v.y * H * s;
        out.fromOnTop = true;
    } else if (type == "zoom-out") {
        from.opacity = 1 - s;
        from.scale = 1 - 0.2 * s;
        to.scale = 1 + 0.2 * (1 - s);
        out.fromOnTop = true;
    } else if (type == "slide") {
        slideIn();
    } else if (type == "push") {
        // Both pictures move by the unclamped p, so they stay joined even when the easing
        // overshoots.
        from.x = v.x * W * p;
        from.y = v.y * H * p;
        slideIn();
    } else if (type == "stack") {
        // The outgoing picture shrinks to 0.85 and fades to 0.6 over the black backdrop, which
        // makes it look darker, while the incoming one slides over it.
        from.opacity = 1 - 0.4 * s;
        from.scale = 1 - 0.15 * s;
        slideIn();
        out.backdrop = "#000000";
    } else if (!isTransitionType(type) || type == "none") {
        // A type this program does not know is drawn as a cut half-way
        // through the overlap.
        halfSwitch();
    }
    return out;
}

// Without a pool the effects are skipped and the plain pictures are drawn with the same placement.
void drawTransitionPicture(QPainter& painter, const QImage& fromPicture, const QImage& toPicture,
                           const TransitionPlacements& pl, CanvasSize canvas, ScratchCanvasPool* pool) {
    const QRectF box(0, 0, canvas.width, canvas.height);
    if (pl.backdrop) painter.fillRect(box, colorFromText(*pl.backdrop));
    QImage from = fromPicture, to = toPicture;
    // The effect works on the picture before it is placed, so its result is moved, scaled and
    // clipped with it.
    if (pool && pl.from.effect) from = applyFrameEffect(fromPicture, *pl.from.effect, canvas, *pool, "from");
    if (pool && pl.to.effect) to = applyFrameEffect(toPicture, *pl.to.effect, canvas, *pool, "to");
    auto draw = [&](const QImage& picture, const FramePlacement& place) {
        if (picture.isNull()) return;
        if (place.clip && place.clip->isEmpty()) return;
        if (place.collapsed()) return;
        painter.save();
        // Combined with the painter's present transform, so the caller's own scaling and offset
        // still hold.
        painter.setTransform(place.transform(canvas), true);
        painter.setOpacity(painter.opacity() * place.opacity);
        // Set after the transform, so the clip is in the picture's own coordinates and moves with
        // it; intersecting keeps a clip the caller has set.
        if (place.clip) painter.setClipPath(place.clip->path(), Qt::IntersectClip);
        // The picture is stretched to the canvas box, so its pixel size may differ from the canvas
        // size.
        painter.drawImage(box, picture);
        painter.restore();
    };
    if (pl.fromOnTop) {
        draw(to, pl.to);
        draw(from, pl.from);
    } else {
        draw(from, pl.from);
        draw(to, pl.to);
    }
    // Painted last so that it covers both pictures. The size test skips a band without area, such
    // as a colour wipe at s = 0.
    if (pl.overlay && pl.overlay->width > 0 && pl.overlay->height > 0) {
        painter.save();
        painter.setOpacity(painter.opacity() * pl.overlay->opacity);
        painter.fillRect(QRectF(pl.overlay->x, pl.overlay->y, pl.overlay->width, pl.overlay->height),
                         colorFromText(pl.overlay->color));
        painter.restore();
    }
}

}  // namespace tovasco::engine
