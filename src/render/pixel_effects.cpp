/*
 * Draws pixel effects on QImages in two groups, both fed by one integer hash for noise. For a
 * layer, the active settings become an ordered list of closures that edit one bitmap in place,
 * each pass working on the result of the one before. For a whole frame, one effect is chosen by
 * kind and built up from scaled, masked or blended pictures held in a pool. Pool pictures are
 * found by name and cleared on request, so steps that need each other's pixels must use different
 * names. The frame dissolve and luma effects reuse the layer filters on a small grid, which then
 * serves as an alpha mask.
 */
#include "render/pixel_effects.h"

#include "base/numbers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tovasco::engine {

namespace {

// Unsigned arithmetic keeps the low 32 bits of the product, so the overflow the hash relies on is
// well defined.
inline std::uint32_t mul(std::uint32_t a, std::uint32_t b) { return a * b; }

// Keeps the low 32 bits, so -1 becomes 4294967295 and coordinates 4294967296 apart give the same
// noise.
inline std::uint32_t u32(std::int64_t v) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)); }

// Straight-colour byte from a computed value, as a clamped byte array stores
// it: rounded half to even, clamped to 0..255.
inline int clampByte(double v) {
    // Written as a negated test so that NaN also ends up as 0 instead of reaching the integer
    // cast.
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    // In the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

inline double clamp01(double v) { return base::clampNumber(v, 0, 1); }

// Replaces the caller's image when its format differs. The filters call this before touching
// pixels, because row() treats each line as 32-bit QRgb values.
QImage& ensurePremultiplied(QImage& img) {
    if (img.format() != QImage::Format_ARGB32_Premultiplied)
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return img;
}

// The non-const scanLine() detaches a shared QImage first, so writing through this pointer leaves
// other copies alone. The pointer is good only while the image keeps its current buffer.
inline QRgb* row(QImage& img, int y) { return reinterpret_cast<QRgb*>(img.scanLine(y)); }

}  // namespace

// Each coordinate is mixed in with its own constants, so the argument position matters as well as
// the value. The right shifts bring high bits down, since multiplication alone carries changes
// only upwards. Changing a constant or a step changes the look of all effects for existing seeds.
double hashNoise(std::uint32_t seed, std::int64_t a, std::int64_t b, std::int64_t c) {
    std::uint32_t h = mul(seed ^ 2654435769u, 2246822507u) ^ mul(u32(a) + 2135587861u, 3266489909u);
    h = mul(h ^ (h >> 13) ^ mul(u32(b) + 374761393u, 668265263u), 374761393u);
    h = mul(h ^ (h >> 16) ^ mul(u32(c) + 1640531527u, 2654435761u), 2246822507u);
    h = h ^ (h >> 15);
    // The largest result is 4294967295 / 4294967296, still below 1, so floor(noise * 5) is at most
    // 4 and floor(noise * h) is a valid row.
    return static_cast<double>(h) / 4294967296.0;
}

bool hasPixelEffects(const std::optional<PixelEffects>& e) {
    if (!e) return false;
    return e->pixelate > 0 || e->dissolve > 0 || e->luma < 100 || e->glitch > 0 || e->barrel != 0;
}

// ---------------------------------------------------------------- layer filters

void barrelFilter(QImage& img, double barrel) {
    // The factor runs from -0.6 at 100 to 0.6 at -100. A negative factor reads the source nearer
    // the centre, which enlarges the middle.
    const double k = base::clampNumber(barrel, -100, 100) / 100 * -0.6;
    if (k == 0 || img.isNull()) return;
    ensurePremultiplied(img);
    const int w = img.width(), h = img.height();
    // Pixels are read from places other than where they are written, so the source must be a
    // separate copy.
    const QImage src = img.copy();
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    // Both axes use the shorter half side as their unit, which keeps the distortion round. The
    // minimum of 1 avoids dividing by zero for a picture one pixel wide or high.
    const double unit = std::max(1.0, std::min(cx, cy));
    for (int y = 0; y < h; ++y) {
        QRgb* out = row(img, y);
        const double ty = (y - cy) / unit;
        for (int x = 0; x < w; ++x) {
            const double tx = (x - cx) / unit;
            // On a 101 x 101 picture with barrel 100, the pixel at x = 100 in the middle row has
            // tx = 1 and p = 0.4, so it reads 50 + 20 + 0.5, column 70.
            const double p = 1 + k * (tx * tx + ty * ty);
            const double sxf = cx + tx * p * unit + 0.5;
            const double syf = cy + ty * p * unit + 0.5;
            // Truncation toward zero, as the reference does: -0.5 reads column 0.
            const double sxt = std::trunc(sxf), syt = std::trunc(syf);
            // NaN fails the range comparisons, so it needs its own test before the integer casts.
            // Positions outside the source become transparent.
            if (sxt < 0 || syt < 0 || sxt >= w || syt >= h || std::isnan(sxt) || std::isnan(syt)) {
                out[x] = 0;
            } else {
                out[x] = reinterpret_cast<const QRgb*>(src.constScanLine(static_cast<int>(syt)))[static_cast<int>(sxt)];
            }
        }
    }
}

// Blocks do not overlap and each is fully averaged before it is filled, so no source copy is
// needed. A size of 8 at ratio 2 gives blocks of 16 bitmap pixels.
void pixelateFilter(QImage& img, double pixelate, double ratio) {
    const int n = static_cast<int>(base::roundHalfUp(pixelate * ratio));
    if (n <= 1 || img.isNull()) return;
    ensurePremultiplied(img);
    const int w = img.width(), h = img.height();
    for (int by = 0; by < h; by += n) {
        const int bh = std::min(n, h - by);
        for (int bx = 0; bx < w; bx += n) {
            const int bw = std::min(n, w - bx);
            double sr = 0, sg = 0, sb = 0, sa = 0;
            for (int y = by; y < by + bh; ++y) {
                const QRgb* in = row(img, y);
                for (int x = bx; x < bx + bw; ++x) {
                    // Colours are weighted by alpha so that transparent pixels do not darken the
                    // average. One opaque red and one transparent pixel give pure red at alpha
                    // 128.
                    const QRgb s = qUnpremultiply(in[x]);
                    const double a = qAlpha(s);
                    sr += qRed(s) * a;
                    sg += qGreen(s) * a;
                    sb += qBlue(s) * a;
                    sa += a;
                }
            }
            // Blocks cut off by the right or bottom edge divide by their real pixel count, so
            // their alpha is not lowered.
            const double count = static_cast<double>(bw) * bh;
            QRgb value = 0;
            if (sa > 0) {
                value = qPremultiply(qRgba(clampByte(sr / sa), clampByte(sg / sa), clampByte(sb / sa),
                                           clampByte(sa / count)));
            }
            for (int y = by; y < by + bh; ++y) {
                QRgb* out = row(img, y);
                std::fill(out + bx, out + bx + bw, value);
            }
        }
    }
}

namespace {

// Row shifts of the glitch slices (a later slice overrides an earlier one).
std::vector<int> glitchRowShifts(std::uint32_t seed, std::int64_t tick, double g, int w, int h) {
    // The second noise coordinate separates the decisions (slice count, use, start, height, shift)
    // and the third is the slice, so each gets its own value within a tick.
    std::vector<int> shift(static_cast<size_t>(h), 0);
    // Gives 3 to 7 slices.
    const int slices = 3 + static_cast<int>(std::floor(hashNoise(seed, tick, 1) * 5));
    for (int i = 0; i < slices; ++i) {
        // Strength also decides how many slices survive: the limit is 0.85 at full strength and
        // 0.45 at g = 0.2.
        if (hashNoise(seed, tick, 2, i) > 0.35 + 0.5 * g) continue;
        const int start = static_cast<int>(std::floor(hashNoise(seed, tick, 3, i) * h));
        const int count = std::max(1, static_cast<int>(std::floor(hashNoise(seed, tick, 4, i) * h * 0.18)));
        // The shift reaches about 8% of the width either way. With w = 1000, g = 1 and noise 0.25
        // it is -40, a move to the left.
        const int d = static_cast<int>(base::roundHalfUp((hashNoise(seed, tick, 5, i) - 0.5) * 2 * w * 0.08 * g));
        for (int y = start; y < std::min(h, start + count); ++y) shift[static_cast<size_t>(y)] = d;
    }
    return shift;
}

}  // namespace

void glitchFilter(QImage& img, double glitch, const QString& seedText, double timeMs) {
    const double g = base::clampNumber(glitch, 0, 100) / 100;
    if (g == 0 || img.isNull()) return;
    ensurePremultiplied(img);
    const int w = img.width(), h = img.height();
    const std::uint32_t seed = base::hashString(seedText);
    // Times within the same 80 ms step share a tick and so the same pattern: 0 to 79 ms is tick 0,
    // 80 ms starts tick 1.
    const auto tick = static_cast<std::int64_t>(std::floor(timeMs / 80));
    const int u = static_cast<int>(base::roundHalfUp(w * 0.015 * g));
    const std::vector<int> shifts = glitchRowShifts(seed, tick, g, w, h);
    // Holds the straight colours of one row, because the row is overwritten while its neighbours
    // are still being read.
    std::vector<QRgb> src(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        QRgb* line = row(img, y);
        for (int x = 0; x < w; ++x) src[static_cast<size_t>(x)] = qUnpremultiply(line[x]);
        const int d = shifts[static_cast<size_t>(y)];
        auto at = [&](int x) -> QRgb { return x >= 0 && x < w ? src[static_cast<size_t>(x)] : 0; };
        for (int x = 0; x < w; ++x) {
            // Red lands u pixels to the right of green and blue u pixels to the left, on top of
            // the row's own shift d.
            const QRgb r = at(x - d - u), gr = at(x - d), b = at(x - d + u);
            // Taking the largest alpha keeps a colour fringe visible where the other channels read
            // outside the row or from transparent pixels.
            const int a = std::max({qAlpha(r), qAlpha(gr), qAlpha(b)});
            line[x] = qPremultiply(qRgba(qRed(r), qGreen(gr), qBlue(b), a));
        }
    }
}

void lumaFilter(QImage& img, double luma) {
    const double n = base::clampNumber(luma, 0, 100) / 100;
    if (n >= 1 || img.isNull()) return;
    ensurePremultiplied(img);
    // The threshold falls from 1 at luma 0 towards -0.12 near 100, so the 0.12 wide soft edge
    // passes over the full brightness range. At luma 50 it is 0.44: brightness 0.44 is hidden, 0.5
    // is half shown and 0.56 is fully shown.
    const double t = (1 - n) * 1.12 - 0.12;
    const int w = img.width(), h = img.height();
    for (int y = 0; y < h; ++y) {
        QRgb* line = row(img, y);
        for (int x = 0; x < w; ++x) {
            if (qAlpha(line[x]) == 0) continue;
            const QRgb s = qUnpremultiply(line[x]);
            const double lum = (0.2126 * qRed(s) + 0.7152 * qGreen(s) + 0.0722 * qBlue(s)) / 255;
            // Scales the existing alpha, so translucent pixels never become more opaque.
            const int a = clampByte(qAlpha(s) * clamp01((lum - t) / 0.12));
            line[x] = qPremultiply(qRgba(qRed(s), qGreen(s), qBlue(s), a));
        }
    }
}

void dissolveFilter(QImage& img, double dissolve, std::uint32_t seed, double ratio) {
    const double q = base::clampNumber(dissolve, 0, 100) / 100;
    if (q == 0 || img.isNull()) return;
    ensurePremultiplied(img);
    // Cells are 2 pixels at ratio 1 and 4 at ratio 2, and never smaller than 1.
    const int cell = std::max(1, static_cast<int>(base::roundHalfUp(2 * ratio)));
    const int w = img.width(), h = img.height();
    for (int y = 0; y < h; ++y) {
        QRgb* line = row(img, y);
        const int r = y / cell;
        for (int x = 0; x < w; x += cell) {
            // A cell's noise is fixed by seed and position, so raising the amount only adds to the
            // removed cells. At 100 all cells go, since noise stays below 1.
            if (hashNoise(seed, x / cell, r) < q) std::fill(line + x, line + std::min(w, x + cell), 0u);
        }
    }
}

std::vector<PixelFilter> pixelEffectFilters(const std::optional<PixelEffects>& effects) {
    std::vector<PixelFilter> out;
    if (!hasPixelEffects(effects)) return out;
    // The closures capture this copy by value, so the list may outlive the argument.
    const PixelEffects e = *effects;
    if (e.barrel != 0) out.push_back([e](QImage& img, double) { barrelFilter(img, e.barrel); });
    if (e.pixelate > 0) out.push_back([e](QImage& img, double ratio) { pixelateFilter(img, e.pixelate, ratio); });
    if (e.glitch > 0) out.push_back([e](QImage& img, double) { glitchFilter(img, e.glitch, e.seed, e.timeMs); });
    if (e.luma < 100) out.push_back([e](QImage& img, double) { lumaFilter(img, e.luma); });
    if (e.dissolve > 0) {
        // Hashed once here, while the glitch filter takes the text and hashes it on each run.
        const std::uint32_t seed = base::hashString(e.seed);
        out.push_back([e, seed](QImage& img, double ratio) { dissolveFilter(img, e.dissolve, seed, ratio); });
    }
    return out;
}

void applyPixelEffects(QImage& bitmap, const PixelEffects& effects, double ratio) {
    for (const auto& f : pixelEffectFilters(effects)) f(bitmap, ratio);
}

// ---------------------------------------------------------------- scratch pictures

QImage& ScratchCanvasPool::get(const QString& name, int width, int height) {
    // A side of at least 1 keeps the picture from being a null QImage.
    width = std::max(1, width);
    height = std::max(1, height);
    // Map references survive the adding of other names, but asking for the same name again wipes
    // or replaces the picture behind an earlier reference.
    QImage& img = canvases_[name];
    if (img.width() != width || img.height() != height || img.format() != QImage::Format_ARGB32_Premultiplied) {
        img = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    }
    // Needed for new pictures too, as QImage leaves their memory uninitialised. Filling detaches
    // first, so QImage copies taken earlier keep their pixels.
    img.fill(Qt::transparent);
    return img;
}

// Neither creates nor clears a picture. The pointer is valid until clear().
QImage* ScratchCanvasPool::peek(const QString& name) {
    auto it = canvases_.find(name);
    return it == canvases_.end() ? nullptr : &it->second;
}

void ScratchCanvasPool::clear() { canvases_.clear(); }

// ---------------------------------------------------------------- frame effects

namespace {

// Blends over what the target holds, so callers pass a freshly cleared pool picture.
void drawScaled(QImage& target, const QImage& source, int w, int h, bool smooth) {
    QPainter p(&target);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    p.drawImage(QRectF(0, 0, w, h), source, QRectF(0, 0, source.width(), source.height()));
}

// A canvas side of 1920 with size 40 gives 48 cells. The cap at the picture's own pixels means the
// grid never enlarges it, and sizes below 1 count as 1.
int gridCells(double canvasSide, double size, int pictureSide) {
    const double cells = base::roundHalfUp(canvasSide / std::max(1.0, size));
    return static_cast<int>(base::clampNumber(cells, 1, std::max(1, pictureSide)));
}

// Blurs by shrinking to a x b cells and enlarging smoothly. Passing the full size for one side
// leaves that direction at full resolution.
QImage blurLike(const QImage& picture, int a, int b, ScratchCanvasPool& pool, const QString& slot) {
    const int pw = picture.width(), ph = picture.height();
    QImage small = downsample(picture, a, b, pool, slot + ":down");
    QImage source = small;
    if (pw > a || ph > b) {
        // Enlarging through a picture of twice the cell count softens the cell pattern: 48 cells
        // go to 96 and then to a width of 1920.
        const int iw = std::min(pw, 2 * a), ih = std::min(ph, 2 * b);
        QImage& mid = pool.get(slot + ":mid", iw, ih);
        drawScaled(mid, small, iw, ih, true);
        source = mid;
    }
    QImage& out = pool.get(slot + ":out", pw, ph);
    drawScaled(out, source, pw, ph, true);
    return out;
}

}  // namespace

QImage downsample(const QImage& picture, int width, int height, ScratchCanvasPool& pool, const QString& name) {
    width = std::max(1, width);
    height = std::max(1, height);
    QImage current = picture;
    int w = picture.width(), h = picture.height();
    int flip = 0;
    // Smooth drawing blends only neighbouring source pixels, so one big reduction would skip
    // detail. From 1000 to 100 the widths are 500, 250, 125, then the final draw to 100.
    while (w > 2 * width || h > 2 * height) {
        // The lower limit stops a side at its target while the other side is still being halved.
        const int nw = std::max(width, (w + 1) / 2), nh = std::max(height, (h + 1) / 2);
        // Alternating names keep the picture being read apart from the pool entry being written.
        QImage& step = pool.get(name + (flip ? ":b" : ":a"), nw, nh);
        drawScaled(step, current, nw, nh, true);
        current = step;
        w = nw;
        h = nh;
        flip ^= 1;
    }
    QImage& out = pool.get(name + ":final", width, height);
    drawScaled(out, current, width, height, true);
    return out;
}

QImage applyFrameEffect(const QImage& input, const FrameEffect& effect, CanvasSize canvas, ScratchCanvasPool& pool,
                        const QString& slot) {
    if (input.isNull()) return input;
    const QImage picture = input.format() == QImage::Format_ARGB32_Premultiplied
                               ? input
                               : input.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int pw = picture.width(), ph = picture.height();
    // At least 1, because the dissolve and luma grids divide by the width.
    const double W = std::max(1.0, canvas.width), H = std::max(1.0, canvas.height);
    const QString out = slot + ":out";

    switch (effect.kind) {
    case FrameEffect::Kind::Pixelate: {
        const int a = gridCells(W, effect.block, pw), b = gridCells(H, effect.block, ph);
        QImage small = downsample(picture, a, b, pool, slot + ":down");
        QImage& result = pool.get(out, pw, ph);
        // Without smoothing each cell becomes a hard-edged block.
        drawScaled(result, small, pw, ph, false);
        return result;
    }
    case FrameEffect::Kind::Blur: {
        const int a = gridCells(W, effect.radius, pw), b = gridCells(H, effect.radius, ph);
        return blurLike(picture, a, b, pool, slot);
    }
    case FrameEffect::Kind::Motion: {
        // Any axis other than "y" blurs horizontally.
        if (effect.axis == "y") return blurLike(picture, pw, gridCells(H, effect.length, ph), pool, slot);
        return blurLike(picture, gridCells(W, effect.length, pw), ph, pool, slot);
    }
    case FrameEffect::Kind::Glitch: {
        const double s = clamp01(effect.strength);
        QImage& shifted = pool.get(slot + ":glitch", pw, ph);
        {
            // The enclosing scope ends this painter before the shifted picture is read below.
            QPainter p(&shifted);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, picture);
            const int slices = 3 + static_cast<int>(std::floor(hashNoise(effect.seed, effect.tick, 1) * 5));
            for (int i = 0; i < slices; ++i) {
                if (hashNoise(effect.seed, effect.tick, 2, i) > 0.35 + 0.5 * s) continue;
                const int start = static_cast<int>(std::floor(hashNoise(effect.seed, effect.tick, 3, i) * ph));
                int count = std::max(1, static_cast<int>(std::floor(hashNoise(effect.seed, effect.tick, 4, i) * ph * 0.18)));
                count = std::min(count, ph - start);
                const int d = static_cast<int>(
                    base::roundHalfUp((hashNoise(effect.seed, effect.tick, 5, i) - 0.5) * 2 * pw * 0.08 * s));
                if (d == 0 || count <= 0) continue;
                // Clearing the band first removes the unshifted pixels: a shift of 40 leaves
                // columns 0 to 39 transparent.
                p.setCompositionMode(QPainter::CompositionMode_Clear);
                p.fillRect(QRect(0, start, pw, count), Qt::transparent);
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                // Copies from the untouched input, so overlapping slices do not add up their
                // shifts.
                p.drawImage(QPoint(d, start), picture, QRect(0, start, pw, count));
            }
        }
        const int u = static_cast<int>(base::roundHalfUp(pw * 0.015 * s));
        if (u < 1) return shifted;
        auto tint = [&](const QString& name, const QColor& color) -> QImage {
            QImage& t = pool.get(slot + name, pw, ph);
            QPainter p(&t);
            p.drawImage(0, 0, shifted);
            // Multiplying by an opaque colour also paints transparent areas, so the DestinationIn
            // step afterwards cuts the tint back to the picture's alpha.
            p.setCompositionMode(QPainter::CompositionMode_Multiply);
            p.fillRect(QRect(0, 0, pw, ph), color);
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(0, 0, shifted);
            return t;
        };
        const QImage red = tint(":red", QColor(255, 0, 0));
        const QImage cyan = tint(":cyan", QColor(0, 255, 255));
        QImage& result = pool.get(out, pw, ph);
        QPainter p(&result);
        // Red and cyan hold separate channels, so adding them restores the colours where equal
        // pixels meet and leaves fringes at edges.
        p.setCompositionMode(QPainter::CompositionMode_Plus);
        p.drawImage(-u, 0, red);
        p.drawImage(u, 0, cyan);
        return result;
    }
    case FrameEffect::Kind::Dissolve: {
        const int cols = 48;
        // Keeps cells close to square on the canvas: 1920 x 1080 gives 48 x 27.
        const int rows = std::max(1, static_cast<int>(base::roundHalfUp(48 * H / W)));
        QImage& mask = pool.get(slot + ":mask", cols, rows);
        mask.fill(Qt::white);
        // The amount is the share shown, so it is inverted: 0.25 removes about 75% of cells. Ratio
        // 0.5 makes a cell exactly one mask pixel.
        dissolveFilter(mask, (1 - clamp01(effect.amount)) * 100, effect.seed, 0.5);
        QImage& result = pool.get(out, pw, ph);
        QPainter p(&result);
        p.drawImage(0, 0, picture);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(QRectF(0, 0, pw, ph), mask, QRectF(0, 0, cols, rows));
        return result;
    }
    case FrameEffect::Kind::Luma: {
        const int cols = 64;
        const int rows = std::max(1, static_cast<int>(base::roundHalfUp(64 * H / W)));
        // The copy gives lumaFilter its own pixels to edit, apart from the pool.
        QImage grid = downsample(picture, cols, rows, pool, slot + ":luma").copy();
        lumaFilter(grid, clamp01(effect.amount) * 100);
        QImage& result = pool.get(out, pw, ph);
        QPainter p(&result);
        p.drawImage(0, 0, picture);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        // Smooth enlargement turns the 64-column grid into soft patches, and only its alpha
        // affects the picture.
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRectF(0, 0, pw, ph), grid, QRectF(0, 0, cols, rows));
        return result;
    }
    }
    return picture;
}

}  // namespace tovasco::engine
