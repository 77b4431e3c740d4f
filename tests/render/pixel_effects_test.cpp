/*
 * Checks the hash and noise functions, the pixel filters built on them or beside them, and the
 * frame effects that work on whole pictures. The filters change an image in place, so the tests
 * run them on a copy and compare it with the untouched source. Frame effects leave the source
 * alone and return an image, using a pool of named scratch canvases for their work. Random-looking
 * effects take their choices from a seed, which is what lets the tests predict or repeat them
 * exactly.
 */
#include "base/numbers.h"
#include "render/pixel_effects.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace tovasco::engine;
using tovasco::base::hashString;

namespace {

QImage solid(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    return img;
}

// Red grows with x and green with y while blue stays at 90, so a pixel's colour tells where it
// came from. All pixels are opaque; std::max keeps a picture one pixel wide or high from dividing
// by zero.
QImage gradientPicture(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qPremultiply(qRgba(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1), 90, 255)));
    return img;
}

}  // namespace

TEST(Hashes, StringHashesAreExactFnv1a) {
    EXPECT_EQ(hashString(QString()), 2166136261u);
    // Each unit is first combined by exclusive or and then multiplied by the prime, modulo 2^32;
    // the other order would give a different number.
    EXPECT_EQ(hashString(QStringLiteral("a")), 3826002220u);
    // UTF-16 units, not bytes: "é" is one unit 0xE9.
    EXPECT_EQ(hashString(QString::fromUtf8("\xc3\xa9")), (2166136261u ^ 0xE9u) * 16777619u);
}

TEST(Hashes, NoiseIsDeterministicAndInRange) {
    const double a = hashNoise(12345, 7, 3, 1);
    EXPECT_EQ(a, hashNoise(12345, 7, 3, 1));
    EXPECT_NE(a, hashNoise(12345, 7, 3, 2));
    EXPECT_NE(a, hashNoise(12346, 7, 3, 1));
    for (int i = -50; i < 50; ++i) {
        const double v = hashNoise(hashString(QStringLiteral("seed")), i, i * 3);
        EXPECT_GE(v, 0.0);
        EXPECT_LT(v, 1.0);
    }
    // Negative coordinates wrap as 32-bit integers.
    EXPECT_EQ(hashNoise(1, -1), hashNoise(1, 4294967295LL));
}

TEST(Hashes, NoiseMatchesHandComputedMixing) {
    // Written out once with 32-bit wrapping multiplications.
    auto mul = [](std::uint32_t a, std::uint32_t b) { return a * b; };
    const std::uint32_t seed = 42, a = 5, b = 6, c = 7;
    // Each coordinate is mixed in with constants of its own, so a, b and c cannot be exchanged.
    // Unsigned arithmetic gives the wrapping that the result depends on.
    std::uint32_t h = mul(seed ^ 2654435769u, 2246822507u) ^ mul(a + 2135587861u, 3266489909u);
    h = mul(h ^ (h >> 13) ^ mul(b + 374761393u, 668265263u), 374761393u);
    h = mul(h ^ (h >> 16) ^ mul(c + 1640531527u, 2654435761u), 2246822507u);
    h ^= h >> 15;
    // Dividing by 2^32 maps the hash to the range from 0 up to but not including 1: the largest
    // value is 4294967295 / 4294967296.
    EXPECT_DOUBLE_EQ(hashNoise(42, 5, 6, 7), h / 4294967296.0);
}

TEST(PixelEffects, ActiveOnlyWhenSomethingIsOn) {
    EXPECT_FALSE(hasPixelEffects(std::nullopt));
    EXPECT_FALSE(hasPixelEffects(PixelEffects{}));
    PixelEffects e;
    // Luma is neutral at 100, not at 0, so 99 already counts as an effect.
    e.luma = 99;
    EXPECT_TRUE(hasPixelEffects(e));
    e = {};
    e.barrel = -3;
    EXPECT_TRUE(hasPixelEffects(e));
    e = {};
    e.pixelate = 2;
    e.glitch = 1;
    // One filter for each setting that is on, here pixelate and glitch.
    EXPECT_EQ(pixelEffectFilters(e).size(), 2u);
    EXPECT_TRUE(pixelEffectFilters(PixelEffects{}).empty());
}

TEST(PixelEffects, PixelateAveragesByAlphaAndKeepsTransparentBlocks) {
    QImage img(2, 2, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setPixel(0, 0, qRgba(255, 0, 0, 255));
    img.setPixel(1, 0, qRgba(255, 0, 0, 255));
    img.setPixel(0, 1, qRgba(255, 0, 0, 255));
    // The whole picture is one block with three red pixels and one clear one. Colour is weighted
    // by alpha, so the clear pixel lowers only the alpha; a plain mean would darken the red to 191
    // too.
    pixelateFilter(img, 2, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            const QRgb p = qUnpremultiply(img.pixel(x, y));
            EXPECT_EQ(qRed(p), 255);
            EXPECT_EQ(qGreen(p), 0);
            EXPECT_EQ(qAlpha(p), 191);  // 3 × 255 / 4 = 191.25
        }

    // A block without any alpha has no weights to divide by and must stay fully clear.
    QImage clear = solid(4, 4, Qt::transparent);
    pixelateFilter(clear, 4, 1);
    EXPECT_EQ(clear.pixel(2, 2), 0u);
}

TEST(PixelEffects, PixelateBelowTwoPixelsChangesNothing) {
    const QImage src = gradientPicture(9, 7);
    for (double size : {1.0, 1.4}) {
        QImage img = src.copy();
        pixelateFilter(img, size, 1);
        EXPECT_EQ(img, src) << size;
    }
    // Partial blocks at the right and bottom edges take their own mean.
    QImage img = src.copy();
    // Blocks of 4 on a 9 × 7 picture cover columns 0-3, 4-7 and 8, and rows 0-3 and 4-6, so the
    // last column forms narrow blocks of its own.
    pixelateFilter(img, 4, 1);
    EXPECT_EQ(img.pixel(8, 4), img.pixel(8, 6));  // a 1 × 3 block
    EXPECT_NE(img.pixel(8, 4), img.pixel(7, 4));
    EXPECT_EQ(img.pixel(0, 0), img.pixel(3, 3));
}

TEST(PixelEffects, LumaRevealThresholds) {
    QImage grey = solid(3, 3, QColor(128, 128, 128));
    lumaFilter(grey, 50);
    // At half reveal a mid-grey pixel falls on the soft edge of the threshold, so it is partly
    // shown instead of fully on or off.
    EXPECT_EQ(qAlpha(grey.pixel(1, 1)), 132);

    const QImage src = gradientPicture(6, 6);
    QImage full = src.copy();
    // Both ends must be exact: 100 leaves every pixel as it was, and 0 leaves none visible,
    // whatever its brightness.
    lumaFilter(full, 100);
    EXPECT_EQ(full, src);
    QImage none = src.copy();
    lumaFilter(none, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(qAlpha(none.pixel(x, y)), 0);
}

TEST(PixelEffects, BarrelMapsCornersThroughTheLens) {
    // An odd size gives the picture a true centre pixel at (5, 5), where the distance is 0 and the
    // lens moves nothing.
    const QImage src = gradientPicture(11, 11);
    QImage same = src.copy();
    barrelFilter(same, 0);
    EXPECT_EQ(same, src);

    QImage img = src.copy();
    barrelFilter(img, 100);
    EXPECT_EQ(img.pixel(5, 5), src.pixel(5, 5));  // the centre stays
    // Corner (0, 0): p = 1 - 0.6 × 2 = -0.2, source = 5 + 0.2 × 5 + 0.5 = 6.5 -> pixel 6.
    EXPECT_EQ(img.pixel(0, 0), src.pixel(6, 6));
    // A pinch (negative) reaches outside the picture at the corners.
    QImage pinch = src.copy();
    // With the sign turned, p = 1 + 0.6 × 2 = 2.2 and the source is 5 - 2.2 × 5 + 0.5 = -5.5,
    // which lies outside, so the corner becomes clear.
    barrelFilter(pinch, -100);
    EXPECT_EQ(pinch.pixel(0, 0), 0u);
}

TEST(PixelEffects, DissolveRemovesHashedCells) {
    const QImage src = solid(40, 40, Qt::blue);
    QImage img = src.copy();
    dissolveFilter(img, 50, hashString(QStringLiteral("layer-1")), 1);
    int removed = 0;
    for (int y = 0; y < 40; y += 2)
        for (int x = 0; x < 40; x += 2) {
            const bool gone = img.pixel(x, y) == 0u;
            // An amount of 50 removes the cells whose noise is below 0.5. The noise takes cell
            // indices, not pixels, hence x / 2 and y / 2.
            EXPECT_EQ(gone, hashNoise(hashString(QStringLiteral("layer-1")), x / 2, y / 2) < 0.5);
            // Cells are 2 × 2 at ratio 1.
            EXPECT_EQ(img.pixel(x + 1, y + 1), img.pixel(x, y));
            removed += gone;
        }
    // There are 20 × 20 = 400 cells, so about 200 should go; the wide bounds only catch a badly
    // skewed hash.
    EXPECT_GT(removed, 100);
    EXPECT_LT(removed, 300);

    QImage all = src.copy();
    // Noise stays below 1, so a threshold of 1 removes each cell with any seed.
    dissolveFilter(all, 100, 7, 1);
    EXPECT_EQ(all.pixel(13, 29), 0u);
}

TEST(PixelEffects, GlitchIsDeterministicPerTick) {
    const QImage src = gradientPicture(120, 80);
    auto run = [&](double t) {
        QImage img = src.copy();
        glitchFilter(img, 80, QStringLiteral("node"), t);
        return img;
    };
    // Times 0 and 79 lie in the same tick and must give identical pictures; the glitch changes
    // only from one tick to the next.
    EXPECT_EQ(run(0), run(79));
    EXPECT_NE(run(0), src);
    QImage zero = src.copy();
    glitchFilter(zero, 0, QStringLiteral("node"), 0);
    EXPECT_EQ(zero, src);
}

TEST(ScratchPool, ReusesAndClearsByName) {
    ScratchCanvasPool pool;
    QImage& a = pool.get("a", 4, 3);
    a.fill(Qt::red);
    // constBits() reads the address without detaching the image, so comparing it later shows
    // whether the buffer was kept.
    const uchar* bits = a.constBits();
    QImage& again = pool.get("a", 4, 3);
    EXPECT_EQ(again.constBits(), bits);
    // get() hands the canvas out cleared, so what was drawn under a name is lost at the next get()
    // of that name.
    EXPECT_EQ(again.pixel(0, 0), 0u);
    QImage& bigger = pool.get("a", 8, 3);
    EXPECT_EQ(bigger.width(), 8);
    // peek() only looks: a name that was never requested gives null and no canvas is made.
    EXPECT_EQ(pool.peek("b"), nullptr);
    EXPECT_NE(pool.peek("a"), nullptr);
    pool.clear();
    EXPECT_EQ(pool.size(), 0u);
}

TEST(FrameEffects, DissolveShowsShareOfPicture) {
    ScratchCanvasPool pool;
    const QImage picture = solid(96, 54, Qt::green);
    FrameEffect e;
    e.kind = FrameEffect::Kind::Dissolve;
    e.seed = 99;
    // Here the amount is the share that is shown, from 0 to 1. This is the reverse of
    // dissolveFilter, where 100 removes everything.
    e.amount = 0;
    QImage none = applyFrameEffect(picture, e, {96, 54}, pool, "to");
    for (int y = 0; y < 54; y += 5)
        for (int x = 0; x < 96; x += 5) EXPECT_EQ(qAlpha(none.pixel(x, y)), 0);
    e.amount = 1;
    QImage all = applyFrameEffect(picture, e, {96, 54}, pool, "to");
    EXPECT_EQ(all, picture);
}

TEST(FrameEffects, PixelateMakesBlocksAndKeepsSize) {
    ScratchCanvasPool pool;
    const QImage picture = gradientPicture(200, 100);
    FrameEffect e;
    e.kind = FrameEffect::Kind::Pixelate;
    e.block = 20;
    QImage out = applyFrameEffect(picture, e, {200, 100}, pool, "from");
    EXPECT_EQ(out.size(), picture.size());
    // With blocks of 20, pixels 1 and 18 share the first block, while 21 is in the next one.
    EXPECT_EQ(out.pixel(1, 1), out.pixel(18, 18));
    EXPECT_NE(out.pixel(1, 1), out.pixel(21, 1));
}

TEST(FrameEffects, WeakGlitchReturnsOnlyShiftedBands) {
    ScratchCanvasPool pool;
    const QImage picture = gradientPicture(1080, 40);
    FrameEffect e;
    e.kind = FrameEffect::Kind::Glitch;
    e.strength = 0.02;  // split 1080 × 0.015 × 0.02 rounds to 0
    e.seed = 5;
    e.tick = 3;
    QImage out = applyFrameEffect(picture, e, {1080, 40}, pool, "from");
    // No colour split: every pixel is a pixel of its own row shifted, or empty.
    for (int y = 0; y < 40; ++y) {
        const QRgb p = out.pixel(540, y);
        if (qAlpha(p) == 0) continue;
        // Green depends only on the row, so a sideways shift keeps it and column 0 can stand for
        // the whole row. A vertical move or a mix with another row would change it.
        EXPECT_EQ(qGreen(p), qGreen(picture.pixel(0, y)));
    }
}

TEST(FrameEffects, LumaAndBlurKeepPictureSize) {
    ScratchCanvasPool pool;
    const QImage picture = gradientPicture(160, 90);
    for (auto kind : {FrameEffect::Kind::Luma, FrameEffect::Kind::Blur, FrameEffect::Kind::Motion}) {
        FrameEffect e;
        e.kind = kind;
        // The settings for all three kinds are filled in together so that one loop can run them.
        e.amount = 0.5;
        e.radius = 12;
        e.length = 30;
        QImage out = applyFrameEffect(picture, e, {160, 90}, pool, "to");
        EXPECT_EQ(out.size(), picture.size());
    }
    FrameEffect luma;
    luma.kind = FrameEffect::Kind::Luma;
    luma.amount = 0;
    QImage hidden = applyFrameEffect(picture, luma, {160, 90}, pool, "to");
    EXPECT_EQ(qAlpha(hidden.pixel(80, 45)), 0);
}

TEST(FrameEffects, DownsampleHalvesUntilTarget) {
    ScratchCanvasPool pool;
    const QImage picture = solid(1000, 500, Qt::red);
    const QImage small = downsample(picture, 10, 5, pool, "d");
    EXPECT_EQ(small.size(), QSize(10, 5));
    // Averaging equal opaque pixels must return the same colour, so even a reduction by 100 may
    // not cause rounding drift or lost alpha.
    EXPECT_EQ(qUnpremultiply(small.pixel(5, 2)), qRgba(255, 0, 0, 255));
}
