/*
 * Paints a frosted backdrop, soft shadows, extra fills and extra strokes around a shape, and runs
 * filters over drawn content. drawDecorated sets the order: glass, shadows, the shape itself,
 * extra fills, extra strokes, then the shape's own stroke. Blurs work on reduced copies that are
 * stretched back, either by the row blender here, when the target is a premultiplied image with a
 * plain rectangular clip, or by QPainter otherwise. Shadow masks go through a per-thread cache
 * keyed by geometry and blur, so colour and position can change without a new blur.
 */
#include "render/decorations.h"

#include "base/numbers.h"
#include "render/colors.h"
#include "render/pixel_ops.h"

#include <QPainterPathStroker>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <list>
#include <optional>
#include <unordered_map>

namespace tovasco::engine {

using model::FillType;

// A fill counts by being present, while shadows and strokes must be enabled, and strokes also need
// a positive width. Extras holding only switched-off entries therefore give false, and
// drawDecorated then draws the shape in one plain step.
bool LayerExtras::hasSomethingToDraw() const {
    if (!fills.empty()) return true;
    if (std::any_of(shadows.begin(), shadows.end(), [](const auto& s) { return s.enabled; })) return true;
    return std::any_of(strokes.begin(), strokes.end(), [](const auto& s) { return s.enabled && s.width > 0; });
}

// Gives nullopt both for layer types outside the list below and for listed types that end up with
// no extras, so a returned value holds at least one entry. That entry may still be disabled;
// hasSomethingToDraw sorts that out later.
std::optional<LayerExtras> layerExtras(const model::Layer& layer) {
    using model::LayerType;
    switch (layer.type) {
    case LayerType::Rect:
    case LayerType::Ellipse:
    case LayerType::Polygon:
    case LayerType::Star:
    case LayerType::Path:
        break;
    default:
        return std::nullopt;
    }
    LayerExtras extras;
    if (layer.extraFills) {
        // Fills that are neither solid nor gradient are dropped here, so a layer whose extra fills
        // are all of another type can still end in nullopt.
        for (const auto& f : *layer.extraFills)
            if (f.type == FillType::Solid || f.isGradient()) extras.fills.push_back(f);
    }
    if (layer.extraStrokes) extras.strokes = *layer.extraStrokes;
    if (layer.extraShadows) extras.shadows = *layer.extraShadows;
    if (extras.fills.empty() && extras.strokes.empty() && extras.shadows.empty()) return std::nullopt;
    return extras;
}

// The radii run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom
// left. Each is limited to half the shorter side so that neighbouring arcs cannot overlap: in a
// 100 × 40 rectangle a radius of 30 becomes 20.
QPainterPath roundedRectPath(const QRectF& r, const std::array<double, 4>& radii) {
    const double limit = std::max(0.0, std::min(r.width() / 2, r.height() / 2));
    double c[4];
    for (int i = 0; i < 4; ++i) c[i] = base::clampNumber(radii[static_cast<size_t>(i)], 0, limit);
    QPainterPath path;
    // With four square corners a plain rectangle is added, without arcs or zero-length joins.
    if (c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 0) {
        path.addRect(r);
        return path;
    }
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    path.moveTo(x + c[0], y);
    path.lineTo(x + w - c[1], y);
    // Qt measures arc angles counter-clockwise from three o'clock, so starting at 90 and sweeping
    // -90 runs clockwise from the top of the corner circle to its right side. The other corners
    // follow the same pattern, each starting where the preceding line ends.
    if (c[1] > 0) path.arcTo(QRectF(x + w - 2 * c[1], y, 2 * c[1], 2 * c[1]), 90, -90);
    path.lineTo(x + w, y + h - c[2]);
    if (c[2] > 0) path.arcTo(QRectF(x + w - 2 * c[2], y + h - 2 * c[2], 2 * c[2], 2 * c[2]), 0, -90);
    path.lineTo(x + c[3], y + h);
    if (c[3] > 0) path.arcTo(QRectF(x, y + h - 2 * c[3], 2 * c[3], 2 * c[3]), 270, -90);
    path.lineTo(x, y + c[0]);
    if (c[0] > 0) path.arcTo(QRectF(x, y, 2 * c[0], 2 * c[0]), 180, -90);
    path.closeSubpath();
    return path;
}

// The box is in the shape's own coordinates: rectangles and paths start at the origin, ellipses
// are centred on it. For a path it is the stated width and height, not the extent of its data.
QRectF ClipShape::bounds() const {
    switch (kind) {
    case Kind::Rect:
    case Kind::Path:
        return QRectF(0, 0, width, height);
    case Kind::Ellipse:
        return QRectF(-radiusX, -radiusY, 2 * radiusX, 2 * radiusY);
    case Kind::Polygon: {
        if (points.size() < 2) return {};
        double x0 = points[0], x1 = points[0], y0 = points[1], y1 = points[1];
        // Points are stored as x, y pairs in one flat list; the i + 1 test ignores a leftover
        // single number at the end.
        for (size_t i = 0; i + 1 < points.size(); i += 2) {
            x0 = std::min(x0, points[i]);
            x1 = std::max(x1, points[i]);
            y0 = std::min(y0, points[i + 1]);
            y1 = std::max(y1, points[i + 1]);
        }
        return QRectF(QPointF(x0, y0), QPointF(x1, y1));
    }
    }
    return {};
}

// The outline uses the same local coordinates as bounds(), so both can go through one painter
// transform. A polygon is closed back to its first point.
QPainterPath ClipShape::path() const {
    QPainterPath p;
    switch (kind) {
    case Kind::Rect:
        return roundedRectPath(QRectF(0, 0, width, height), radii);
    case Kind::Ellipse:
        p.addEllipse(QPointF(0, 0), radiusX, radiusY);
        return p;
    case Kind::Polygon:
        for (size_t i = 0; i + 1 < points.size(); i += 2) {
            if (i == 0) p.moveTo(points[0], points[1]);
            else p.lineTo(points[i], points[i + 1]);
        }
        p.closeSubpath();
        return p;
    case Kind::Path:
        return data;
    }
    return p;
}

// A clip is required first because it supplies the outline that glass, fills, strokes and shadows
// are drawn with.
bool needsDecorations(const Decorations& d) {
    if (!d.clip) return false;
    return d.backdropBlur > 0 || (d.extras && d.extras->hasSomethingToDraw()) || d.imageFilter.has_value();
}

// The square root of the determinant is the side of a square with the area that one unit square
// covers on the device. Scaling by 2 across and 8 down gives 4, and rotation changes nothing. A
// collapsed or non-finite transform gives 1, so callers such as stagePen can divide by the result.
double currentTransformScale(const QPainter& painter) {
    const QTransform m = painter.deviceTransform();
    const double det = std::fabs(m.m11() * m.m22() - m.m12() * m.m21());
    const double s = std::sqrt(det);
    return s > 0 && std::isfinite(s) ? s : 1;
}

namespace {

QImage* targetImage(QPainter& painter) {
    QPaintDevice* device = painter.device();
    // The device type is tested before the static_cast, which has no check of its own. Callers
    // treat nullptr as a target whose pixels they cannot reach directly.
    if (!device || device->devType() != QInternal::Image) return nullptr;
    return static_cast<QImage*>(device);
}

QRect deviceRect(QPainter& painter) {
    QPaintDevice* d = painter.device();
    if (!d) return {};
    const double dpr = d->devicePixelRatioF();
    return QRect(0, 0, static_cast<int>(std::ceil(d->width() * dpr)), static_cast<int>(std::ceil(d->height() * dpr)));
}

// Makes the painter draw in device pixels until restored.
void useDeviceCoordinates(QPainter& painter) {
    // The device transform still multiplies by the pixel ratio after the world transform, so the
    // inverse is set here: at ratio 2 the world scale of 0.5 cancels it. This replaces the current
    // transform, so callers wrap it in save() and restore().
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    painter.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
}

// Rounds outwards so that partly covered pixels are included, then cuts to the device. QRect
// corners are inclusive, hence the - 1: a box from 2.3 to 10.2 with margin 3 gives edges -1 and
// 14, so pixels -1 to 13, cut to 0 to 13.
QRect grownDeviceBox(const QRectF& box, double margin, const QRect& device) {
    const int left = static_cast<int>(std::floor(box.left() - margin));
    const int top = static_cast<int>(std::floor(box.top() - margin));
    const int right = static_cast<int>(std::ceil(box.right() + margin));
    const int bottom = static_cast<int>(std::ceil(box.bottom() + margin));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(device);
}

QPen stagePen(const QColor& color, double width, double scale, double canvasPixelRatio) {
    QPen pen(color);
    // Cancels the zoom so that the line ends up width × canvasPixelRatio device pixels wide. With
    // width 2, scale 4 and ratio 2 the pen is 1 unit, which the transform turns into 4 pixels. The
    // lower bound keeps a zero ratio from causing a division by zero.
    pen.setWidthF(width / (scale / std::max(1e-6, canvasPixelRatio)));
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

}  // namespace

void drawFrostedGlass(QPainter& painter, const ClipShape& clip, double radius,
                      const std::optional<model::GlassTint>& tint) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // radii.
    if (!(radius > 0)) return;
    QImage* target = targetImage(painter);
    // The effect has to read back what is already painted, which is done only for image targets;
    // others get no glass and no tint.
    if (!target) return;
    const double R = radius * currentTransformScale(painter);
    if (!(R > 0) || !std::isfinite(R)) return;
    const QRectF deviceBox = painter.deviceTransform().mapRect(clip.bounds());
    // The region reaches 2R beyond the shape so that the blur near its edge mixes in real
    // surroundings.
    const QRect region = grownDeviceBox(deviceBox, std::ceil(2 * R), deviceRect(painter));
    if (region.isEmpty()) return;

    const QImage copy = target->copy(region);
    // The backdrop is shrunk by up to 8 before blurring, and the radius shrinks with it. R = 24
    // gives k = 4 and a blur of 6 on the small copy; from R = 48 on, k stays at 8 and the small
    // blur grows instead.
    const double k = std::min(8.0, std::max(1.0, R / 6));
    const int sw = std::max(1, static_cast<int>(base::roundHalfUp(region.width() / k)));
    const int sh = std::max(1, static_cast<int>(base::roundHalfUp(region.height() / k)));
    const QImage small = copy.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Left at the blur's own reduced size and stretched once over the region.
    const ReducedBlur blurred = gaussianBlurReduced(small, R / k);
    // Two reductions are undone here: the blur's own factor and the first shrink, using the
    // rounded sizes sw and sh rather than k. For a region 400 wide with sw = 100, a blurred image
    // 51 wide at factor 2 spans 102 × 4 = 408 pixels, and the clip hides the overhang.
    const QRectF spread(region.x(), region.y(), blurred.image.width() * blurred.factor * region.width() / double(sw),
                        blurred.image.height() * blurred.factor * region.height() / double(sh));

    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The clip must be set before switching to device coordinates, because its path is in the
    // shape's coordinates and is mapped by the transform in force at this moment.
    painter.setClipPath(clip.path(), Qt::IntersectClip);
    useDeviceCoordinates(painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(spread, blurred.image);
    if (tint && tint->amount > 0) {
        // The tint multiplies the painter's opacity rather than replacing it, so glass on a
        // half-transparent layer gets a half-strength tint.
        painter.setOpacity(painter.opacity() * std::min(1.0, tint->amount));
        painter.fillRect(region, colorFromText(tint->color));
    }
    painter.restore();
}

namespace {

// The clip of the painter in device pixels when it is an axis-aligned
// rectangle (the whole target when there is none); nothing for any other
// clip shape.
std::optional<QRect> rectangularDeviceClip(const QPainter& painter, const QRect& target) {
    // Nullopt tells the caller to leave clipping to QPainter, whereas an empty rectangle means
    // that nothing is visible.
    if (!painter.hasClipping()) return target;
    const QPainterPath clip = painter.deviceTransform().map(painter.clipPath());
    const int n = clip.elementCount();
    if (n == 0) return QRect();
    // A closed rectangle has five elements, its start being repeated at the end; longer outlines
    // are not examined.
    if (n > 6) return std::nullopt;
    const QRectF b = clip.boundingRect();
    auto near = [](double a, double c) { return std::abs(a - c) < 1e-3; };
    bool corners[4] = {false, false, false, false};
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = clip.elementAt(i);
        if (!e.isMoveTo() && !e.isLineTo()) return std::nullopt;
        const bool left = near(e.x, b.left()), right = near(e.x, b.right());
        const bool top = near(e.y, b.top()), bottom = near(e.y, b.bottom());
        if (!(left || right) || !(top || bottom)) return std::nullopt;
        // Corners are numbered 0 top left, 1 top right, 2 bottom left, 3 bottom right. All four
        // must be met, so an outline that only runs back and forth between some of them fails. In
        // a clip of almost no width both sides match, only the left ones are marked, and the
        // result is nullopt.
        corners[(left ? 0 : 1) + (top ? 0 : 2)] = true;
        // Edges run along the axes.
        const QPainterPath::Element next = clip.elementAt((i + 1) % n);
        if (!near(e.x, next.x) && !near(e.y, next.y)) return std::nullopt;
    }
    if (!(corners[0] && corners[1] && corners[2] && corners[3])) return std::nullopt;
    // Edges snap to whole pixels: a clip from 10.4 to 20.6 becomes 10 to 21, so pixels 10 to 20.
    const QRect r(QPoint(qRound(b.left()), qRound(b.top())), QPoint(qRound(b.right()) - 1, qRound(b.bottom()) - 1));
    return r & target;
}

// Where the painter's own pixel writing applies: a premultiplied image
// drawn source-over with a rectangular clip (or none). Gives the image and
// the device rectangle left to draw in.
struct DirectTarget {
    QImage* image = nullptr;
    QRect area;
};
// Each condition guards something the row blender takes for granted: 32-bit premultiplied pixels,
// source-over mixing and a clip that reduces to one rectangle. The image pointer is borrowed from
// the painter, and the area may be empty.
std::optional<DirectTarget> directTarget(QPainter& painter) {
    QImage* image = targetImage(painter);
    if (!image || image->format() != QImage::Format_ARGB32_Premultiplied) return std::nullopt;
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver) return std::nullopt;
    const auto clip = rectangularDeviceClip(painter, image->rect());
    if (!clip) return std::nullopt;
    return DirectTarget{image, *clip};
}

// Sample positions of a smooth stretch along one axis: output pixel i of
// the destination span takes source pixels i0, i1 weighted by f / 256.
struct Taps {
    int first = 0, last = -1;  // destination pixels, inclusive
    std::vector<int> i0, i1;
    std::vector<std::uint32_t> f;
};
Taps stretchTaps(double start, double length, int sourceSize, int lo, int hi) {
    Taps t;
    // Pixels whose centre lies inside the stretched picture.
    t.first = std::max(lo, static_cast<int>(std::ceil(start - 0.5)));
    // For a start of 1.3 and a length of 3 the pixels are 1 to 3, whose centres 1.5, 2.5 and 3.5
    // lie inside 1.3 to 4.3. Pictures placed edge to edge thus never claim the same pixel twice.
    t.last = std::min(hi, static_cast<int>(std::ceil(start + length - 0.5)) - 1);
    if (t.last < t.first || sourceSize <= 0 || !(length > 0)) {
        t.last = t.first - 1;
        return t;
    }
    const int n = t.last - t.first + 1;
    t.i0.resize(static_cast<size_t>(n));
    t.i1.resize(static_cast<size_t>(n));
    t.f.resize(static_cast<size_t>(n));
    const double scale = sourceSize / length;
    for (int k = 0; k < n; ++k) {
        // Maps a pixel centre into the source, where sample i sits at position i. Stretching 2
        // samples over 8 pixels from 0, pixel 3 gives 3.5 × 0.25 - 0.5 = 0.375, so samples 0 and 1
        // with f = 96. Pixel 0 would give -0.375 and is clamped, which repeats the edge sample.
        double u = (t.first + k + 0.5 - start) * scale - 0.5;
        u = std::clamp(u, 0.0, static_cast<double>(sourceSize - 1));
        const int i = static_cast<int>(u);
        t.i0[static_cast<size_t>(k)] = i;
        t.i1[static_cast<size_t>(k)] = std::min(sourceSize - 1, i + 1);
        // The weight can round up to exactly 256, which takes the second sample alone; the mixing
        // code therefore has to accept 0 to 256, not just 0 to 255.
        t.f[static_cast<size_t>(k)] = std::min<std::uint32_t>(256, static_cast<std::uint32_t>((u - i) * 256 + 0.5));
    }
    return t;
}

// out[i] = colour × coverage[i] over out[i], for n pixels.
void blendColorOver(std::uint32_t* out, const uchar* coverage, int n, std::uint32_t color) {
    // The counter is shared: the vector loop takes groups of four and the scalar loop finishes the
    // rest, or does all of it without SSE2. The colour must already be premultiplied.
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    // v / 255 rounded, for v up to 255 × 255.
    auto div255 = [&](__m128i v) {
        // Works in unsigned 16 bits without overflow: for 65025, adding 128 gives 65153, adding
        // its upper byte 254 gives 65407, and the shift leaves 255.
        v = _mm_add_epi16(v, half);
        return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
    };
    auto blend2 = [&](__m128i d16, __m128i a16) {
        const __m128i s16 = div255(_mm_mullo_epi16(c16, a16));
        // The fourth 16-bit lane of each pixel is its alpha; it is copied over all four lanes so
        // that every destination channel is scaled by 255 minus the source alpha.
        __m128i sa = _mm_shufflelo_epi16(s16, _MM_SHUFFLE(3, 3, 3, 3));
        sa = _mm_shufflehi_epi16(sa, _MM_SHUFFLE(3, 3, 3, 3));
        return _mm_add_epi16(s16, div255(_mm_mullo_epi16(d16, _mm_sub_epi16(full, sa))));
    };
    for (; x + 4 <= n; x += 4) {
        std::uint32_t four;
        std::memcpy(&four, coverage + x, 4);
        // Four uncovered pixels leave the target as it is, so the read and write are skipped.
        if (four == 0) continue;
        // Coverage of each pixel spread over its four channels.
        __m128i a = _mm_cvtsi32_si128(static_cast<int>(four));
        a = _mm_unpacklo_epi8(a, a);
        a = _mm_unpacklo_epi16(a, a);  // a0 a0 a0 a0 a1 ... as bytes
        const __m128i alo = _mm_unpacklo_epi8(a, zero), ahi = _mm_unpackhi_epi8(a, zero);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
        const __m128i lo = blend2(_mm_unpacklo_epi8(d, zero), alo);
        const __m128i hi = blend2(_mm_unpackhi_epi8(d, zero), ahi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < n; ++x)
        if (coverage[x]) out[x] = pixel::over(pixel::byteMul(color, coverage[x]), out[x]);
}

// Stretches an ARGB32 picture (premultiplied) or an Alpha8 mask in `color`
// (premultiplied, opacity applied) over `deviceRect` of the target, source
// over, within `area`.
void stretchOver(QImage& target, const QRect& area, const QRectF& deviceRect, const QImage& picture,
                 std::uint32_t color, std::uint32_t opacity) {
    // Positions and weights are worked out once per axis and already cut to the area, so the loops
    // below need no bounds tests. The colour matters only for masks and the opacity only for
    // pictures, but an opacity of 0 stops both.
    const Taps xs = stretchTaps(deviceRect.left(), deviceRect.width(), picture.width(), area.left(), area.right());
    const Taps ys = stretchTaps(deviceRect.top(), deviceRect.height(), picture.height(), area.top(), area.bottom());
    if (xs.last < xs.first || ys.last < ys.first || opacity == 0) return;
    const bool mask = picture.format() == QImage::Format_Alpha8;
    const int n = xs.last - xs.first + 1;
    const int sw = picture.width();
    // Output pixels come in runs that share their two source columns.
    struct Run {
        // Source column on the left, then output pixels from up to but not including to, counted
        // from xs.first.
        int column, from, to;
    };
    std::vector<Run> runs;
    // Two samples over 8 pixels give the runs 0 to 5 (columns 0 and 1) and 6 to 7 (column 1
    // twice), so source values are loaded once per run instead of once per pixel.
    for (int x = 0; x < n;) {
        const int j = xs.i0[static_cast<size_t>(x)];
        const int i1 = xs.i1[static_cast<size_t>(x)];
        int e = x + 1;
        while (e < n && xs.i0[static_cast<size_t>(e)] == j && xs.i1[static_cast<size_t>(e)] == i1) ++e;
        runs.push_back({j, x, e});
        x = e;
    }
    // Each output row: its two source rows mixed first (the picture is
    // small), then the output pixels mix two neighbours of that row.
    std::vector<std::uint32_t> row(static_cast<size_t>(sw) + 1);
    std::vector<uchar> coverage(mask ? static_cast<size_t>(n) + 4 : 0);
    const std::uint32_t* f = xs.f.data();
    for (int k = 0; k <= ys.last - ys.first; ++k) {
        const size_t ks = static_cast<size_t>(k);
        const std::uint32_t fy = ys.f[ks];
        auto* out = reinterpret_cast<std::uint32_t*>(target.scanLine(ys.first + k)) + xs.first;
        bool any = false;
        if (mask) {
            const uchar* r0 = picture.constScanLine(ys.i0[ks]);
            const uchar* r1 = picture.constScanLine(ys.i1[ks]);
            for (int j = 0; j < sw; ++j) {
                // The value keeps 8 extra bits, up to 255 × 256 = 65280, so that rounding happens
                // only once, after the horizontal mix.
                const std::uint32_t v = r0[j] * (256 - fy) + r1[j] * fy;
                row[static_cast<size_t>(j)] = v;
                any = any || v != 0;
            }
            // A row without coverage changes nothing, and leaving here also means the coverage
            // left from the previous row is not blended again.
            if (!any) continue;
            row[static_cast<size_t>(sw)] = row[static_cast<size_t>(sw - 1)];
            for (const Run& r : runs) {
                const auto c0 = static_cast<std::int32_t>(row[static_cast<size_t>(r.column)]);
                const auto c1 = static_cast<std::int32_t>(row[static_cast<size_t>(std::min(sw - 1, r.column + 1))]);
                // The horizontal mix written as a start plus a slope, signed because coverage may
                // fall from left to right. With c0 = 0, c1 = 65280 and f = 128 it is 32768 +
                // 8355840 = 8388608, which shifted by 16 gives 128.
                const std::int32_t base = c0 * 256 + 32768, d = c1 - c0;
                for (int x = r.from; x < r.to; ++x)
                    coverage[static_cast<size_t>(x)] =
                        static_cast<uchar>((base + d * static_cast<std::int32_t>(f[x])) >> 16);
            }
            blendColorOver(out, coverage.data(), n, color);
        } else {
            const auto* r0 = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(ys.i0[ks]));
            const auto* r1 = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(ys.i1[ks]));
            for (int j = 0; j < sw; ++j) {
                const std::uint32_t v = pixel::mix256(r1[j], r0[j], fy);
                row[static_cast<size_t>(j)] = v;
                any = any || v != 0;
            }
            if (!any) continue;
            for (const Run& r : runs) {
                const std::uint32_t p0 = row[static_cast<size_t>(r.column)];
                const std::uint32_t p1 = row[static_cast<size_t>(std::min(sw - 1, r.column + 1))];
                // A run between two fully transparent source pixels is skipped, which saves work
                // on the empty margins of a picture.
                if ((p0 | p1) == 0) continue;
                for (int x = r.from; x < r.to; ++x) {
                    std::uint32_t p = pixel::mix256(p1, p0, f[x]);
                    if (opacity < 255) p = pixel::byteMul(p, opacity);
                    out[x] = pixel::over(p, out[x]);
                }
            }
        }
    }
}

std::uint32_t opacityByte(const QPainter& painter) {
    // An opacity of 0.5 gives 127.5, which rounds to 128.
    return static_cast<std::uint32_t>(std::lround(std::clamp(painter.opacity(), 0.0, 1.0) * 255));
}

// A colour premultiplied by its alpha and an opacity, as a pixel.
std::uint32_t premultipliedPixel(const QColor& color, std::uint32_t opacity) {
    const QRgb c = color.rgba();
    // Only the lowest byte carries the alpha, so the rest is masked off. The channels are then
    // scaled by this combined alpha: if it is 128, red 200 becomes (25600 + 127) / 255 = 100.
    const std::uint32_t a = pixel::byteMul(static_cast<std::uint32_t>(qAlpha(c)), opacity) & 0xff;
    return (a << 24) | (((static_cast<std::uint32_t>(qRed(c)) * a + 127) / 255) << 16) |
           (((static_cast<std::uint32_t>(qGreen(c)) * a + 127) / 255) << 8) |
           ((static_cast<std::uint32_t>(qBlue(c)) * a + 127) / 255);
}

// ---------------------------------------------------------------- shadow masks

// The blurred masks of recent shadows, per drawing thread. A mask is keyed
// by its path relative to the mask's own origin (to 1/32 px), the fill rule
// and the blur, so a shape that only moves finds its mask again.
class ShadowMaskCache {
public:
    // The pointer refers to the cached entry and holds only until an insert evicts it or the cache
    // is cleared, so the caller copies the image at once.
    const QImage* find(const std::vector<std::int32_t>& key, std::uint64_t hash) {
        auto range = index_.equal_range(hash);
        for (auto it = range.first; it != range.second; ++it) {
            // Different keys can share a hash, so the full key decides.
            if (it->second->key != key) continue;
            // Moves the entry to the front as the most recently used. Splicing keeps list
            // iterators valid, so index_ needs no update.
            entries_.splice(entries_.begin(), entries_, it->second);
            ++hits_;
            return &entries_.front().mask;
        }
        ++misses_;
        return nullptr;
    }
    // Does not look for an equal key; it relies on being called only after find has missed.
    void insert(std::vector<std::int32_t> key, std::uint64_t hash, const QImage& mask) {
        const long long size = static_cast<long long>(mask.sizeInBytes());
        if (size > ShadowMaskCacheStats::maxBytes / 4) return;  // too big to be worth keeping
        entries_.push_front(Entry{std::move(key), hash, mask});
        index_.emplace(hash, entries_.begin());
        bytes_ += size;
        // Evicts from the least recently used end until both limits hold. As one mask takes at
        // most a quarter of the byte budget, size alone cannot push out the entry just added.
        while (!entries_.empty() && (static_cast<int>(entries_.size()) > ShadowMaskCacheStats::maxEntries ||
                                     bytes_ > ShadowMaskCacheStats::maxBytes)) {
            Entry& last = entries_.back();
            auto range = index_.equal_range(last.hash);
            for (auto it = range.first; it != range.second; ++it) {
                // Entries are matched by address, because several may share the hash. The index
                // item must go before pop_back destroys the entry it points to.
                if (&*it->second == &last) {
                    index_.erase(it);
                    break;
                }
            }
            bytes_ -= static_cast<long long>(last.mask.sizeInBytes());
            entries_.pop_back();
        }
    }
    ShadowMaskCacheStats stats() const {
        ShadowMaskCacheStats s;
        s.entries = static_cast<int>(entries_.size());
        s.bytes = bytes_;
        s.hits = hits_;
        s.misses = misses_;
        return s;
    }
    void clear() {
        entries_.clear();
        index_.clear();
        bytes_ = hits_ = misses_ = 0;
    }

private:
    struct Entry {
        std::vector<std::int32_t> key;
        std::uint64_t hash;
        QImage mask;
    };
    std::list<Entry> entries_;
    std::unordered_multimap<std::uint64_t, std::list<Entry>::iterator> index_;
    long long bytes_ = 0, hits_ = 0, misses_ = 0;
};

// One cache per thread needs no lock, but statistics and clearing reach only the calling thread's
// masks.
thread_local ShadowMaskCache tShadowMasks;

std::uint64_t hashKey(const std::vector<std::int32_t>& key) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::int32_t v : key) {
        // Going through 32 unsigned bits keeps a negative value from flipping the upper half of
        // the hash. The multiplication after each step makes the result depend on the order of the
        // values and wraps on overflow.
        h ^= static_cast<std::uint32_t>(v);
        h *= 1099511628211ull;
    }
    return h;
}

std::int32_t quantized(double v, double steps) {
    // At 32 steps, 10.02 and 10.03 both become 321, so tiny rounding differences after a move
    // still match. Values too large for 32 bits are held at the limits.
    return static_cast<std::int32_t>(std::clamp(std::lround(v * steps), -2147483647l, 2147483647l));
}

}  // namespace

ShadowMaskCacheStats shadowMaskCacheStats() { return tShadowMasks.stats(); }
void clearShadowMaskCache() { tShadowMasks.clear(); }

void drawImageSmooth(QPainter& painter, const QRectF& rect, const QImage& image) {
    if (image.isNull() || rect.isEmpty()) return;
    const QTransform t = painter.deviceTransform();
    // The direct route needs a transform without rotation or shear, so that the rectangle stays a
    // rectangle, and without mirroring, since stretchTaps only runs in the positive direction.
    if (t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() > 0 &&
        image.format() == QImage::Format_ARGB32_Premultiplied) {
        if (const auto direct = directTarget(painter)) {
            stretchOver(*direct->image, direct->area, t.mapRect(rect), image, 0, opacityByte(painter));
            return;
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(rect, image);
    painter.restore();
}

// The rectangle is in device pixels, unlike the one drawImageSmooth takes, so the painter's
// transform does not act on it.
void drawMaskSmooth(QPainter& painter, const QRectF& deviceRect, const QImage& mask, const QColor& color) {
    if (mask.isNull() || deviceRect.isEmpty() || color.alpha() == 0) return;
    if (mask.format() == QImage::Format_Alpha8) {
        if (const auto direct = directTarget(painter)) {
            // The painter's opacity is folded into the colour, so full opacity is passed on to
            // avoid applying it twice.
            stretchOver(*direct->image, direct->area, deviceRect, mask, premultipliedPixel(color, opacityByte(painter)),
                        255);
            return;
        }
    }
    // Through QPainter: the small mask painted in the colour first.
    QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
    // Here the painter's opacity stays out of the colour, because drawImage applies it.
    const std::uint32_t c = premultipliedPixel(color, 255);
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* in = mask.constScanLine(y);
        auto* out = reinterpret_cast<std::uint32_t*>(tinted.scanLine(y));
        for (int x = 0; x < mask.width(); ++x) out[x] = pixel::byteMul(c, in[x]);
    }
    painter.save();
    useDeviceCoordinates(painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(deviceRect, tinted);
    painter.restore();
}

void drawPathShadow(QPainter& painter, const QPainterPath& path, const QColor& color, double blur, double offsetX,
                    double offsetY) {
    drawPathShadow(painter, std::vector<QPainterPath>{path}, color, blur, offsetX, offsetY);
}

void drawPathShadow(QPainter& painter, const std::vector<QPainterPath>& paths, const QColor& color, double blur,
                    double offsetX, double offsetY) {
    if (color.alpha() == 0 || paths.empty()) return;
    // Blur and offsets are in device pixels and are not affected by the painter's transform;
    // drawDecorated scales them beforehand.
    if (!std::isfinite(blur) || !std::isfinite(offsetX) || !std::isfinite(offsetY)) return;
    const QTransform toDevice = painter.deviceTransform();
    std::vector<QPainterPath> device;
    QRectF bounds;
    for (const QPainterPath& p : paths) {
        if (p.isEmpty()) continue;
        device.push_back(toDevice.map(p));
        const QRectF b = device.back().boundingRect();
        bounds = device.size() == 1 ? b : bounds.united(b);
    }
    if (device.empty()) return;
    const double sigma = std::max(0.0, blur) / 2;
    if (sigma < 0.05) {
        // No blur: the silhouette itself, moved.
        painter.save();
        useDeviceCoordinates(painter);
        painter.translate(offsetX, offsetY);
        for (const QPainterPath& p : device) painter.fillPath(p, color);
        painter.restore();
        return;
    }
    // Room for the blur to fade out: a blur of 10 gives sigma 5 and a margin of 16.
    const double margin = std::ceil(3 * sigma) + 1;
    // Nothing when no part of it lands on the device after the offset.
    const QRectF grown = bounds.adjusted(-margin, -margin, margin, margin);
    // The device is moved back by the offset instead of moving the shape forward, so everything up
    // to the final draw stays in the unshifted position.
    const QRectF landing = QRectF(deviceRect(painter)).translated(-offsetX, -offsetY).adjusted(-1, -1, 1, 1);
    if (!grown.intersects(landing)) return;

    const int k = blurReduction(sigma);
    // The mask covers the grown bounds in cells of k device pixels, with its
    // origin on the path's own bounds (not on the device grid), so moving
    // the shape does not change the mask. A shadow far larger than the
    // device is cut to what lands there.
    QRectF area = grown;
    // Only a shadow more than four times the size of the landing area is cut. A cut mask depends
    // on where the shape lies on the device, so it bypasses the cache.
    const bool cut = !landing.contains(grown) && grown.width() * grown.height() > 4 * landing.width() * landing.height();
    // The margin is kept around the landing area because parts of the shape just outside it still
    // blur into view.
    if (cut) area = grown.intersected(landing.adjusted(-margin, -margin, margin, margin));
    // The additional cell gives room beyond the rounded-up size: 101 pixels at k = 4 make 26 + 1 =
    // 27 cells, or 108 pixels.
    const double mw = std::ceil(area.width() / k) + 1, mh = std::ceil(area.height() / k) + 1;
    // The size is tested while still in doubles, before the casts to int; the negated test also
    // rejects NaN.
    if (!(mw > 0 && mh > 0) || mw * mh > 64.0 * 1024 * 1024) return;
    const QPointF origin = area.topLeft();

    std::vector<std::int32_t> key;
    std::uint64_t hash = 0;
    const QImage* cached = nullptr;
    if (!cut) {
        key.reserve(8);
        key.push_back(k);
        key.push_back(quantized(sigma, 64));
        // The element count before each path keeps two lists of paths from running together into
        // the same key. Colour and offset are left out because they only matter when the mask is
        // drawn.
        for (const QPainterPath& p : device) {
            key.push_back(p.fillRule() == Qt::WindingFill ? -1 : -2);
            key.push_back(p.elementCount());
            for (int i = 0; i < p.elementCount(); ++i) {
                const QPainterPath::Element e = p.elementAt(i);
                key.push_back(static_cast<std::int32_t>(e.type));
                key.push_back(quantized(e.x - origin.x(), 32));
                key.push_back(quantized(e.y - origin.y(), 32));
            }
        }
        hash = hashKey(key);
        cached = tShadowMasks.find(key, hash);
    }
    QImage mask;
    if (cached) {
        // QImage shares its pixels by reference count, so this copy stays valid even if the entry
        // is evicted later.
        mask = *cached;
    } else {
        mask = QImage(static_cast<int>(mw), static_cast<int>(mh), QImage::Format_Alpha8);
        if (mask.isNull()) return;
        mask.fill(0);
        {
            // The inner block ends this painter before the blur rewrites the mask's pixels.
            QPainter m(&mask);
            m.setRenderHint(QPainter::Antialiasing, true);
            // Points are first shifted by the origin and then divided by k: with k = 4 a point 20
            // pixels right of the origin lands at cell 5.
            m.scale(1.0 / k, 1.0 / k);
            m.translate(-origin.x(), -origin.y());
            // All paths go into one mask, so where they overlap the coverage stays at full and the
            // shadow does not darken twice.
            for (const QPainterPath& p : device) m.fillPath(p, Qt::black);
        }
        gaussianBlurAlpha(mask, reducedBlurSigma(sigma, k));
        // The key is moved away here, after its last use, and its hash was computed earlier.
        if (!cut) tShadowMasks.insert(std::move(key), hash, mask);
    }
    drawMaskSmooth(painter, QRectF(origin.x() + offsetX, origin.y() + offsetY, mask.width() * k, mask.height() * k),
                   mask, color);
}

void drawFiltered(QPainter& painter, const QRectF& deviceBounds, const CanvasFilter& filter,
                  const std::function<void(QPainter&)>& draw) {
    // Without a filter the content is drawn straight onto the target, which saves the extra layer.
    if (filter.isIdentity()) {
        draw(painter);
        return;
    }
    const QRect box = grownDeviceBox(deviceBounds, std::ceil(3 * std::max(0.0, filter.blur)), deviceRect(painter));
    if (box.isEmpty()) return;
    QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter l(&layer);
        l.setRenderHints(painter.renderHints());
        // The shift comes after the device transform, so device pixel box.x() lands in column 0 of
        // the layer and content keeps its exact pixel position. Of the painter's other state only
        // the render hints are carried over; its opacity and clip take effect when the layer is
        // drawn back.
        l.setTransform(painter.deviceTransform() * QTransform::fromTranslate(-box.x(), -box.y()));
        draw(l);
    }
    // Runs after the layer's painter has ended. Colours are changed first and the result is then
    // blurred.
    applyColorFilter(layer, filter);
    gaussianBlur(layer, filter.blur);
    painter.save();
    useDeviceCoordinates(painter);
    painter.drawImage(box.topLeft(), layer);
    painter.restore();
}

void drawDecorated(QPainter& painter, const Decorations& d, const DecoratedShape& shape) {
    // Must come first, since the glass blurs what is already on the target and would otherwise
    // take in the shape and its shadows.
    if (d.clip && d.backdropBlur > 0) drawFrostedGlass(painter, *d.clip, d.backdropBlur, d.glassTint);
    // A dashed shape draws itself, its extras skipped, because the pens made by stagePen are
    // solid.
    if (shape.dashed || !d.clip || !d.extras || !d.extras->hasSomethingToDraw()) {
        if (shape.draw) shape.draw(painter, true);
        return;
    }
    const double s = currentTransformScale(painter);
    const QPainterPath path = d.clip->path();
    for (const auto& shadow : d.extras->shadows) {
        if (!shadow.enabled) continue;
        // Shape units become device pixels here: at scale 2 a blur of 10 and an offset of 3 are
        // passed as 20 and 6. The offset is only scaled, so a rotated shape still casts its shadow
        // in the same screen direction.
        drawPathShadow(painter, path, colorFromText(shadow.color), std::max(0.0, shadow.blur) * s, shadow.offsetX * s,
                       shadow.offsetY * s);
    }
    // With false the shape's own stroke is left to the end of this method; drawn now, it would be
    // covered by the extra fills.
    if (shape.draw) shape.draw(painter, false);
    painter.save();
    for (const auto& fill : d.extras->fills) {
        if (fill.type != FillType::Solid && !fill.isGradient()) continue;
        const FillAttrs attrs = fillAttrs(fill, d.box);
        painter.fillPath(path, attrs.brush());
    }
    painter.setBrush(Qt::NoBrush);
    for (const auto& stroke : d.extras->strokes) {
        // Repeats the test of hasSomethingToDraw for each stroke, since one usable entry is enough
        // to get here and the others may be disabled or have no width.
        if (!stroke.enabled || !(stroke.width > 0)) continue;
        painter.strokePath(path, stagePen(colorFromText(stroke.color), stroke.width, s, shape.canvasPixelRatio));
    }
    if (shape.stroke.enabled)
        painter.strokePath(path, stagePen(shape.stroke.qcolor, shape.stroke.width, s, shape.canvasPixelRatio));
    painter.restore();
}

}  // namespace tovasco::engine
