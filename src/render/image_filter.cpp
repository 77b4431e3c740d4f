/*
 * Applies colour adjustments and blurs that approximate a Gaussian to QImages, on the CPU.
 * canvasFilterFor turns user adjustments into factors, and filteredImage applies them to a copy,
 * colour first and blur second. All the blurs end in boxBlur16, which runs three horizontal and
 * then three vertical box passes over a 16-bit buffer. gaussianBlur saves work for large
 * deviations by shrinking the picture, blurring the small copy and enlarging it again, while
 * gaussianBlurReduced hands out that small copy with its factor. No state is kept between calls,
 * and the functions that work in place may also change the format of the image they are given.
 */
#include "render/image_filter.h"

#include "render/pixel_ops.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tovasco::engine {

namespace {

inline double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// 0..1 to a byte, rounded to nearest.
inline int toByte(double v) { return static_cast<int>(clamp01(v) * 255 + 0.5); }

// The pixel loops below read rows as 32-bit values or as four bytes per pixel, so the format must
// be settled before they run. Averaging premultiplied values also keeps the hidden colour of
// transparent pixels from bleeding into their neighbours.
QImage& ensurePremultiplied(QImage& img) {
    if (img.format() != QImage::Format_ARGB32_Premultiplied)
        img = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return img;
}

// Box sizes (odd) of three passes whose sum approximates a Gaussian.
std::array<int, 3> boxRadii(double sigma) {
    const int n = 3;
    // The width three equal boxes would need. It is rarely an odd integer, so the passes mix the
    // odd width just below (wl) with the next odd one (wu), and mIdeal says how many should take
    // the smaller. For sigma 2: the square root of 17 is about 4.12, wl becomes 3 and wu 5, mIdeal
    // is 1.5 and m is 2, giving widths 3, 3, 5 and radii 1, 1, 2.
    const double wIdeal = std::sqrt(12 * sigma * sigma / n + 1);
    int wl = static_cast<int>(std::floor(wIdeal));
    // An even box has no centre pixel and would shift the picture by half a pixel.
    if (wl % 2 == 0) --wl;
    wl = std::max(1, wl);
    const int wu = wl + 2;
    const double mIdeal = (12 * sigma * sigma - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4);
    const int m = static_cast<int>(std::lround(mIdeal));
    std::array<int, 3> radii{};
    for (int i = 0; i < n; ++i) radii[static_cast<size_t>(i)] = ((i < m ? wl : wu) - 1) / 2;
    return radii;
}

// Box passes run on 16-bit values (the bytes with 8 bits of fraction), so
// the six passes of a blur round only once, at the end. `channels` values
// make one pixel; sums are divided by a float multiplication (exact enough:
// the sums stay below 2^24).

// One horizontal box pass over every row, transparent outside.
void boxPassH16(std::vector<std::uint16_t>& v, int w, int h, int channels, int r) {
    // Radius 0 is a box of one pixel, which changes nothing; boxRadii yields it for small
    // deviations.
    if (r <= 0) return;
    // The divisor is the full box width even where the box hangs over the edge, so pixels outside
    // count as transparent and the borders fade.
    const float inv = 1.0f / static_cast<float>(2 * r + 1);
    const size_t stride = static_cast<size_t>(w) * static_cast<size_t>(channels);
    std::vector<std::uint16_t> src(stride);
    for (int y = 0; y < h; ++y) {
        std::uint16_t* line = v.data() + static_cast<size_t>(y) * stride;
        // The row is copied first because the running sum must later subtract original values that
        // the output has already overwritten.
        std::copy(line, line + stride, src.begin());
#ifdef __SSE2__
        // Four-channel rows keep one 32-bit sum per channel in a single register, with the same
        // window steps as the scalar loop below.
        if (channels == 4) {
            const __m128i zero = _mm_setzero_si128();
            auto pixelAt = [&](int x) {
                return _mm_unpacklo_epi16(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src.data() + static_cast<size_t>(x) * 4)), zero);
            };
            __m128i sum = zero;
            // Preloads pixels 0 to r-1, so that adding x + r in the first step completes the right
            // half of the window. The limit of w covers rows shorter than the radius.
            for (int x = 0; x < std::min(r, w); ++x) sum = _mm_add_epi32(sum, pixelAt(x));
            const __m128 scale = _mm_set1_ps(inv), half = _mm_set1_ps(0.5f);
            const __m128i bias = _mm_set1_epi32(32768), flip = _mm_set1_epi16(static_cast<short>(0x8000));
            for (int x = 0; x < w; ++x) {
                if (x + r < w) sum = _mm_add_epi32(sum, pixelAt(x + r));
                __m128i q = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(sum), scale), half));
                // SSE2 packs 32-bit values to 16 bits only with signed saturation, which would cap
                // anything above 32767. Subtracting 32768 first and flipping the top bit
                // afterwards restores the unsigned value: 40000 becomes 7232, packs unchanged, and
                // the flip makes it 40000 again.
                q = _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(q, bias), zero), flip);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(line + static_cast<size_t>(x) * 4), q);
                // Subtracting after the write matters: the window for x still includes x - r, and
                // the next one does not.
                if (x - r >= 0) sum = _mm_sub_epi32(sum, pixelAt(x - r));
            }
            continue;
        }
#endif
        for (int c = 0; c < channels; ++c) {
            auto at = [&](int x) { return src[static_cast<size_t>(x) * static_cast<size_t>(channels) + static_cast<size_t>(c)]; };
            std::uint32_t sum = 0;
            for (int x = 0; x < std::min(r, w); ++x) sum += at(x);
            for (int x = 0; x < w; ++x) {
                // The order is add, write, subtract, so the sum covers x - r to x + r at the
                // moment of writing. With r = 1, pixel 5 is written from pixels 4, 5 and 6, and
                // then 4 is dropped.
                if (x + r < w) sum += at(x + r);
                line[static_cast<size_t>(x) * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                    static_cast<std::uint16_t>(static_cast<float>(sum) * inv + 0.5f);
                if (x - r >= 0) sum -= at(x - r);
            }
        }
    }
}

// One vertical box pass: a running sum per value of a row (`n` values).
void boxPassV16(std::vector<std::uint16_t>& v, int n, int h, int r) {
    if (r <= 0) return;
    const float inv = 1.0f / static_cast<float>(2 * r + 1);
    // The whole buffer is copied, since rows already overwritten are still needed for subtraction
    // r rows later.
    const std::vector<std::uint16_t> src = v;
    // One sum per value of a row lets the pass walk memory row by row instead of column by column.
    // It needs no channel count, because values in the same column position belong to the same
    // channel.
    std::vector<std::uint32_t> sums(static_cast<size_t>(n) + 8, 0);
    auto row = [&](int y) { return src.data() + static_cast<size_t>(y) * static_cast<size_t>(n); };
    auto add = [&](const std::uint16_t* in, bool plus) {
        int i = 0;
#ifdef __SSE2__
        const __m128i zero = _mm_setzero_si128();
        for (; i + 8 <= n; i += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            auto* s = reinterpret_cast<__m128i*>(sums.data() + i);
            const __m128i lo = _mm_unpacklo_epi16(x, zero), hi = _mm_unpackhi_epi16(x, zero);
            const __m128i s0 = _mm_loadu_si128(s), s1 = _mm_loadu_si128(s + 1);
            _mm_storeu_si128(s, plus ? _mm_add_epi32(s0, lo) : _mm_sub_epi32(s0, lo));
            _mm_storeu_si128(s + 1, plus ? _mm_add_epi32(s1, hi) : _mm_sub_epi32(s1, hi));
        }
#endif
        // Handles the last values when n is not a multiple of 8, or the whole row without SSE2.
        for (; i < n; ++i) {
            if (plus) sums[static_cast<size_t>(i)] += in[i];
            else sums[static_cast<size_t>(i)] -= in[i];
        }
    };
    // Starts the sums with rows 0 to r-1; the loop then follows the same add, write, subtract
    // order as the horizontal pass.
    for (int y = 0; y < std::min(r, h); ++y) add(row(y), true);
    for (int y = 0; y < h; ++y) {
        if (y + r < h) add(row(y + r), true);
        std::uint16_t* out = v.data() + static_cast<size_t>(y) * static_cast<size_t>(n);
        int i = 0;
#ifdef __SSE2__
        const __m128 scale = _mm_set1_ps(inv), half = _mm_set1_ps(0.5f);
        const __m128i bias = _mm_set1_epi32(32768), flip = _mm_set1_epi16(static_cast<short>(0x8000));
        for (; i + 8 <= n; i += 8) {
            const auto* s = reinterpret_cast<const __m128i*>(sums.data() + i);
            __m128i a = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_loadu_si128(s)), scale), half));
            __m128i b = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(_mm_loadu_si128(s + 1)), scale), half));
            // The same bias and flip as in the horizontal pass, here packing two groups of four
            // sums into eight values.
            a = _mm_sub_epi32(a, bias);
            b = _mm_sub_epi32(b, bias);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_xor_si128(_mm_packs_epi32(a, b), flip));
        }
#endif
        for (; i < n; ++i)
            out[i] = static_cast<std::uint16_t>(static_cast<float>(sums[static_cast<size_t>(i)]) * inv + 0.5f);
        if (y - r >= 0) add(row(y - r), false);
    }
}

// Three box passes each way over 16-bit values.
void boxBlur16(std::vector<std::uint16_t>& v, int w, int h, int channels, double sigma) {
    const auto radii = boxRadii(sigma);
    // A box blur is separable, so horizontal and vertical passes with the same radii give the
    // two-dimensional result at a cost that does not grow with the radius.
    for (int r : radii) boxPassH16(v, w, h, channels, r);
    for (int r : radii) boxPassV16(v, w * channels, h, r);
}

// Expects a format with four 8-bit channels, which callers ensure beforehand. Every channel, alpha
// included, is blurred alike, as premultiplied colour requires.
void boxBlurFull(QImage& img, double sigma) {
    const int w = img.width(), h = img.height();
    const size_t stride = static_cast<size_t>(w) * 4;
    std::vector<std::uint16_t> v(stride * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const uchar* in = img.constScanLine(y);
        std::uint16_t* row = v.data() + static_cast<size_t>(y) * stride;
        for (size_t i = 0; i < stride; ++i) row[i] = static_cast<std::uint16_t>(in[i] << 8);
    }
    boxBlur16(v, w, h, 4, sigma);
    for (int y = 0; y < h; ++y) {
        uchar* out = img.scanLine(y);
        const std::uint16_t* row = v.data() + static_cast<size_t>(y) * stride;
        // Adding 128, half of one byte step, rounds to nearest. A full value stays in range: 255
        // is held as 65280, and 65408 >> 8 is 255 again.
        for (size_t i = 0; i < stride; ++i) out[i] = static_cast<uchar>((row[i] + 128) >> 8);
    }
}

// Area average by an integer factor (partial blocks at the edges average
// what they hold).
QImage shrink(const QImage& img, int k) {
    const int w = img.width(), h = img.height();
    // Rounds up so that a partial last block still gets a pixel: width 10 with k = 4 gives 3
    // blocks holding 4, 4 and 2 columns.
    const int sw = (w + k - 1) / k, sh = (h + k - 1) / k;
    QImage out(sw, sh, QImage::Format_ARGB32_Premultiplied);
    std::vector<std::uint32_t> acc(static_cast<size_t>(sw) * 4);
    for (int by = 0; by < sh; ++by) {
        std::fill(acc.begin(), acc.end(), 0u);
        const int y0 = by * k, y1 = std::min(h, y0 + k);
        for (int y = y0; y < y1; ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
            std::uint32_t* a = acc.data();
            for (int x0 = 0; x0 < w; x0 += k, a += 4) {
                const int x1 = std::min(w, x0 + k);
                for (int x = x0; x < x1; ++x) {
                    const std::uint32_t p = line[x];
                    a[0] += p & 0xff; a[1] += (p >> 8) & 0xff; a[2] += (p >> 16) & 0xff; a[3] += p >> 24;
                }
            }
        }
        auto* out_line = reinterpret_cast<std::uint32_t*>(out.scanLine(by));
        for (int bx = 0; bx < sw; ++bx) {
            // The number of pixels really in the block. In the example of width 10, the last block
            // counts 10 - 8 = 2 columns, so edge pixels are not darkened by missing ones. Adding n
            // / 2 before dividing rounds to nearest.
            const std::uint32_t n =
                static_cast<std::uint32_t>((std::min(w, bx * k + k) - bx * k) * (y1 - y0));
            const std::uint32_t* a = &acc[static_cast<size_t>(bx) * 4];
            out_line[bx] = ((a[0] + n / 2) / n) | (((a[1] + n / 2) / n) << 8) | (((a[2] + n / 2) / n) << 16) |
                           (((a[3] + n / 2) / n) << 24);
        }
    }
    return out;
}

// Bilinear enlargement of `small` (made by shrink with factor k) back to w × h.
void enlargeInto(QImage& target, const QImage& small, int k) {
    const int w = target.width(), h = target.height();
    const int sw = small.width(), sh = small.height();
    std::vector<int> x0(static_cast<size_t>(w)), x1(static_cast<size_t>(w));
    std::vector<std::uint32_t> fx(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
        // Maps pixel centres, not corners, so the enlarged picture does not shift. With k = 4, x =
        // 5 gives 5.5 / 4 - 0.5 = 0.875: small pixel 0 with a fraction of 224/256 towards pixel 1.
        // Positions before the first or after the last centre are clamped to it.
        double sx = (x + 0.5) / k - 0.5;
        sx = std::clamp(sx, 0.0, static_cast<double>(sw - 1));
        const int i = static_cast<int>(sx);
        x0[static_cast<size_t>(x)] = i;
        x1[static_cast<size_t>(x)] = std::min(sw - 1, i + 1);
        fx[static_cast<size_t>(x)] = static_cast<std::uint32_t>((sx - i) * 256);
    }
    for (int y = 0; y < h; ++y) {
        double sy = (y + 0.5) / k - 0.5;
        sy = std::clamp(sy, 0.0, static_cast<double>(sh - 1));
        const int j = static_cast<int>(sy);
        const int j1 = std::min(sh - 1, j + 1);
        const auto fy = static_cast<std::uint32_t>((sy - j) * 256);
        const auto* r0 = reinterpret_cast<const std::uint32_t*>(small.constScanLine(j));
        const auto* r1 = reinterpret_cast<const std::uint32_t*>(small.constScanLine(j1));
        auto* out = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const size_t xs = static_cast<size_t>(x);
            const std::uint32_t f = fx[xs];
            // Blends the two neighbours within the upper and the lower small row, then blends
            // those two results vertically.
            const std::uint32_t top = pixel::mix256(r0[x1[xs]], r0[x0[xs]], f);
            const std::uint32_t bottom = pixel::mix256(r1[x1[xs]], r1[x0[xs]], f);
            out[x] = pixel::mix256(bottom, top, fy);
        }
    }
}

// The deviation left for the small blur: the shrink and the enlargement
// themselves spread a little (about k/2).
double reducedSigma(double sigma, int k) {
    // Squared deviations of successive blurs add up, so the spread is subtracted as a square, and
    // dividing by k converts to pixels of the small copy. Sigma 10 with k = 4 gives sqrt(100 - 4)
    // / 4, about 2.45. The minimum of 0.25 keeps the root real if a caller pairs a small sigma
    // with a large factor.
    const double spread = k / 2.0;
    return std::sqrt(std::max(0.25, sigma * sigma - spread * spread)) / k;
}

}  // namespace

// Adjustments are percentages around 0: 0 gives factor 1, -100 gives 0, and anything lower stays
// at 0. The blur is scaled by blurScale, and an infinite result counts as no blur.
CanvasFilter canvasFilterFor(const model::ImageAdjustments& a, double blurScale) {
    CanvasFilter f;
    f.brightness = std::max(0.0, (100 + a.brightness) / 100);
    f.contrast = std::max(0.0, (100 + a.contrast) / 100);
    f.saturate = std::max(0.0, (100 + a.saturation) / 100);
    f.blur = std::max(0.0, a.blur * blurScale);
    if (!std::isfinite(f.blur)) f.blur = 0;
    return f;
}

bool supportsCanvasFilter() { return true; }

// Works in place and leaves alpha as it is. Without a colour change the image returns untouched,
// even in its format.
void applyColorFilter(QImage& img, const CanvasFilter& f) {
    if (!f.hasColor() || img.isNull()) return;
    ensurePremultiplied(img);
    // Brightness then contrast per channel, each clamped.
    std::array<double, 256> lut{};
    for (int v = 0; v < 256; ++v) {
        const double b = clamp01(v / 255.0 * f.brightness);
        // Contrast scales around mid grey. With brightness 1 and contrast 1.5, value 200 becomes
        // 236 and value 100 becomes 86.
        lut[static_cast<size_t>(v)] = clamp01(b * f.contrast + 0.5 - 0.5 * f.contrast);
    }
    std::array<int, 256> lutByte{};
    for (int v = 0; v < 256; ++v) lutByte[static_cast<size_t>(v)] = static_cast<int>(std::lround(lut[static_cast<size_t>(v)] * 255));
    const double s = f.saturate;
    const bool saturate = s != 1;
    // Each row of the saturation matrix sums to 1, so greys keep their value. At s = 0 the three
    // rows are equal and the result is grey; at s = 1 the matrix is the identity, which is why
    // that case is skipped.
    const double m[9] = {0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s,
                         0.213 - 0.213 * s, 0.715 + 0.285 * s, 0.072 - 0.072 * s,
                         0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s};
    const int w = img.width(), h = img.height();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            if (a == 0) continue;
            // The table holds an offset from the contrast step, so it must see straight colour;
            // premultiplied values would shift with the pixel's alpha. Opaque pixels are the same
            // in both forms and skip the conversion.
            const QRgb sp = a == 255 ? p : qUnpremultiply(p);
            int r, g, b;
            if (saturate) {
                // Saturation starts from the unrounded table, so that path rounds only once, in
                // toByte.
                const double rr = lut[static_cast<size_t>(qRed(sp))], gg = lut[static_cast<size_t>(qGreen(sp))],
                             bb = lut[static_cast<size_t>(qBlue(sp))];
                r = toByte(m[0] * rr + m[1] * gg + m[2] * bb);
                g = toByte(m[3] * rr + m[4] * gg + m[5] * bb);
                b = toByte(m[6] * rr + m[7] * gg + m[8] * bb);
            } else {
                r = lutByte[static_cast<size_t>(qRed(sp))];
                g = lutByte[static_cast<size_t>(qGreen(sp))];
                b = lutByte[static_cast<size_t>(qBlue(sp))];
            }
            const QRgb out = qRgba(r, g, b, a);
            line[x] = a == 255 ? out : qPremultiply(out);
        }
    }
}

// Sigma below 5 gives 1 (full size), 10 gives 4, and 20 or more gives the maximum of 8. Written as
// !(sigma > 0), the test also catches NaN.
int blurReduction(double sigma) {
    if (!(sigma > 0) || !std::isfinite(sigma)) return 1;
    // The small copy keeps at least about 2.5 px of deviation.
    return std::clamp(static_cast<int>(std::floor(sigma / 2.5)), 1, 8);
}

// Gives the deviation that gaussianBlurReduced applies to a copy shrunk by this factor, in pixels
// of that copy.
double reducedBlurSigma(double sigma, int factor) { return factor <= 1 ? sigma : reducedSigma(sigma, factor); }

// The result may be smaller than the input: its size is the input's divided by the factor, rounded
// up, and the caller has to scale it back.
ReducedBlur gaussianBlurReduced(QImage img, double sigma) {
    ReducedBlur out;
    if (img.isNull()) return out;
    ensurePremultiplied(img);
    if (!(sigma > 0) || !std::isfinite(sigma)) {
        out.image = img;
        return out;
    }
    const int k = blurReduction(sigma);
    // Pictures with fewer than two full blocks in either direction are blurred at full size; with
    // k = 8 that means under 16 pixels.
    if (k == 1 || img.width() < 2 * k || img.height() < 2 * k) {
        boxBlurFull(img, sigma);
        out.image = img;
        return out;
    }
    out.image = shrink(img, k);
    out.factor = k;
    boxBlurFull(out.image, reducedSigma(sigma, k));
    return out;
}

void gaussianBlur(QImage& img, double sigma) {
    if (!(sigma > 0) || !std::isfinite(sigma) || img.isNull()) return;
    // Large radii blur a smaller copy: the result looks the same and costs a
    // fraction.
    const QSize size = img.size();
    // Size and pixel ratio are read before the image is moved away, because the enlarged result is
    // a new image that would otherwise lose the ratio.
    const qreal ratio = img.devicePixelRatio();
    ReducedBlur blurred = gaussianBlurReduced(std::move(img), sigma);
    if (blurred.factor == 1) {
        img = std::move(blurred.image);
        return;
    }
    // The new image starts uninitialised; enlargeInto writes every pixel of it.
    img = QImage(size, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ratio);
    enlargeInto(img, blurred.image, blurred.factor);
}

// Blurs without the smaller copy whatever the sigma, so the cost is that of all six passes on the
// full picture.
void gaussianBlurAtSize(QImage& img, double sigma) {
    if (!(sigma > 0) || !std::isfinite(sigma) || img.isNull()) return;
    ensurePremultiplied(img);
    boxBlurFull(img, sigma);
}

void gaussianBlurAlpha(QImage& mask, double sigma) {
    if (!(sigma > 0) || !std::isfinite(sigma) || mask.isNull()) return;
    // An image in another format is replaced by its alpha channel, so its colours are gone
    // afterwards.
    if (mask.format() != QImage::Format_Alpha8) mask = mask.convertToFormat(QImage::Format_Alpha8);
    const int w = mask.width(), h = mask.height();
    std::vector<std::uint16_t> v(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Rows are copied one at a time because Alpha8 scan lines are padded to a multiple of four
    // bytes, while the buffer is packed.
    for (int y = 0; y < h; ++y) {
        const uchar* in = mask.constScanLine(y);
        std::uint16_t* row = v.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) row[x] = static_cast<std::uint16_t>(in[x] << 8);
    }
    // With one channel the horizontal passes take the scalar loop; the vertical ones can still use
    // SSE2.
    boxBlur16(v, w, h, 1, sigma);
    for (int y = 0; y < h; ++y) {
        uchar* out = mask.scanLine(y);
        const std::uint16_t* row = v.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) out[x] = static_cast<uchar>((row[x] + 128) >> 8);
    }
}

QImage filteredImage(const QImage& source, const CanvasFilter& f) {
    // With nothing to do, the source itself is returned, in its own format and sharing its pixels.
    if (source.isNull() || f.isIdentity()) return source;
    QImage out = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // If the source already has this format, convertToFormat returns an image sharing its pixels;
    // the deep copy separates them before the in-place steps, so the source stays unchanged.
    if (out.constBits() == source.constBits()) out = source.copy();
    applyColorFilter(out, f);
    gaussianBlur(out, f.blur);
    return out;
}

}  // namespace tovasco::engine
