// Drop shadows and blurred layers against a straightforward Gaussian: the
// canvas draws a shadow as the silhouette blurred with a deviation of half
// its blur. Ours blurs at reduced resolution and stretches the small mask
// back, so pixels may differ by a little, never by a visible amount.
#include "render/decorations.h"
#include "render/image_filter.h"
#include "render/scene.h"

#include "support/render_failures.h"

#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <cmath>

using namespace tovasco::engine;
namespace m = tovasco::model;

namespace {

using tovasco::test_support::saveRenderFailure;

// Share of [a, b) of a Gaussian of deviation sigma around v.
double gaussianShare(double v, double a, double b, double sigma) {
    if (sigma <= 0) return std::clamp(std::min(b, v + 0.5) - std::max(a, v - 0.5), 0.0, 1.0);
    auto phi = [&](double d) { return 0.5 * (1 + std::erf(d / (sigma * std::sqrt(2.0)))); };
    // The pixel's own area, averaged over a few sample points across it.
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        const double c = v - 0.5 + (i + 0.5) / 4;
        sum += phi(b - c) - phi(a - c);
    }
    return sum / 4;
}

// The alpha of a rectangle's shadow at a pixel, exactly.
double expectedAlpha(const QRectF& r, double sigma, double alpha, int x, int y) {
    return 255 * alpha * gaussianShare(x + 0.5, r.left(), r.right(), sigma) *
           gaussianShare(y + 0.5, r.top(), r.bottom(), sigma);
}

struct Difference {
    int largest = 0;
    double mean = 0;
};

Difference compareAlpha(const QImage& image, const QRectF& shadowRect, double sigma, double alpha) {
    Difference d;
    double total = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int got = qAlpha(image.pixel(x, y));
            const int diff = std::abs(got - static_cast<int>(std::lround(expectedAlpha(shadowRect, sigma, alpha, x, y))));
            d.largest = std::max(d.largest, diff);
            total += diff;
        }
    d.mean = total / (image.width() * image.height());
    return d;
}

QImage shadowOf(const QRectF& rect, double blur, QPointF offset, const QColor& color = Qt::black,
                const std::function<void(QPainter&)>& setUp = {}) {
    QImage image(220, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (setUp) setUp(p);
    QPainterPath path;
    path.addRect(rect);
    drawPathShadow(p, path, color, blur, offset.x(), offset.y());
    return image;
}

// The shadow drawn the plain way: the silhouette at full size in a picture
// of its own, blurred there with the colour blur, drawn at the offset.
QImage fullSizeShadowOf(const QRectF& rect, double blur, QPointF offset) {
    QImage image(220, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QImage mask(image.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRect(rect);
        m.fillPath(path, Qt::black);
    }
    gaussianBlur(mask, blur / 2);
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(offset, mask);
    return image;
}

}  // namespace

TEST(Shadows, MatchAGaussianOfHalfTheBlur) {
    struct Case {
        double blur;
        int largest;  // of 255
        double mean;
    };
    // A crisp shadow is the silhouette itself; blurred ones stay within a
    // few levels of the exact Gaussian everywhere (three box passes stand
    // for it, the coarsest at small blurs).
    const Case cases[] = {{0, 1, 0.01}, {4, 10, 0.2}, {12, 6, 0.25}, {24, 8, 0.4}};
    for (const Case& c : cases) {
        for (QPointF at : {QPointF(70, 60), QPointF(70.5, 60.25)}) {
            clearShadowMaskCache();
            const QRectF rect(at, QSizeF(60, 40));
            const QPointF offset(10, 6);
            const QImage image = shadowOf(rect, c.blur, offset);
            const Difference d = compareAlpha(image, rect.translated(offset), c.blur / 2, 1);
            const Difference o = compareAlpha(fullSizeShadowOf(rect, c.blur, offset), rect.translated(offset), c.blur / 2, 1);
            // Never further from it than the shadow blurred at full size.
            EXPECT_LE(d.largest, o.largest + 1) << "blur " << c.blur;
            EXPECT_LE(d.mean, o.mean + 0.02) << "blur " << c.blur;
            EXPECT_LE(d.largest, c.largest) << "blur " << c.blur << " at " << at.x() << ", " << at.y() << "; saved to "
                                            << saveRenderFailure(image, QString("shadow-%1").arg(c.blur)).toStdString();
            EXPECT_LE(d.mean, c.mean) << "blur " << c.blur;
        }
    }
}

TEST(Shadows, ColourTimesTheMask) {
    // A translucent colour gives the same mask at that alpha, in that colour.
    const QRectF rect(70, 60, 60, 40);
    const QImage image = shadowOf(rect, 12, {0, 0}, QColor(255, 0, 0, 64));
    const Difference d = compareAlpha(image, rect, 6, 64 / 255.0);
    EXPECT_LE(d.largest, 2);
    const QColor centre = image.pixelColor(100, 80);
    EXPECT_NEAR(centre.alpha(), 64 * gaussianShare(100.5, 70, 130, 6) * gaussianShare(80.5, 60, 100, 6), 2);
    EXPECT_EQ(centre.green(), 0);
    EXPECT_EQ(centre.red(), 255);
}

TEST(Shadows, MovedShapeReusesItsMaskAndLandsWhereItMoved) {
    clearShadowMaskCache();
    const QImage first = shadowOf(QRectF(40, 50, 60, 40), 24, {0, 12});
    EXPECT_EQ(shadowMaskCacheStats().misses, 1);
    EXPECT_EQ(shadowMaskCacheStats().entries, 1);
    const QRectF moved(83.25, 71.5, 60, 40);
    const QImage second = shadowOf(moved, 24, {0, 12});
    EXPECT_EQ(shadowMaskCacheStats().hits, 1);
    EXPECT_EQ(shadowMaskCacheStats().entries, 1);
    const Difference d = compareAlpha(second, moved.translated(0, 12), 12, 1);
    EXPECT_LE(d.largest, 8);
    EXPECT_LE(d.mean, 0.4);
    // Another blur or another size is another mask.
    shadowOf(moved, 12, {0, 12});
    shadowOf(QRectF(40, 50, 61, 40), 24, {0, 12});
    EXPECT_EQ(shadowMaskCacheStats().entries, 3);
    EXPECT_EQ(shadowMaskCacheStats().hits, 1);
}

TEST(Shadows, MaskCacheStaysBounded) {
    clearShadowMaskCache();
    for (int i = 0; i < ShadowMaskCacheStats::maxEntries + 40; ++i) shadowOf(QRectF(40, 50, 20 + i * 0.5, 40), 8, {0, 4});
    const ShadowMaskCacheStats s = shadowMaskCacheStats();
    EXPECT_EQ(s.entries, ShadowMaskCacheStats::maxEntries);
    EXPECT_LE(s.bytes, ShadowMaskCacheStats::maxBytes);
    // The oldest went first: the first shape is drawn anew.
    shadowOf(QRectF(40, 50, 20, 40), 8, {0, 4});
    EXPECT_EQ(shadowMaskCacheStats().hits, 0);
}

TEST(Shadows, SameUnderAClipPathAndOpacityAsDrawnDirectly) {
    // A round clip and a scaled painter take QPainter's way; a rectangular
    // clip our own. Both give the same picture inside the clip.
    const QRectF rect(70, 60, 60, 40);
    auto clipped = [&](bool round) {
        return shadowOf(rect, 16, {5, 5}, Qt::black, [&](QPainter& p) {
            QPainterPath clip;
            if (round) clip.addEllipse(QPointF(110, 100), 300, 300);
            else clip.addRect(0, 0, 220, 200);
            p.setClipPath(clip);
            p.setOpacity(0.5);
        });
    };
    const QImage direct = clipped(false), painted = clipped(true);
    int largest = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x)
            largest = std::max(largest, std::abs(qAlpha(direct.pixel(x, y)) - qAlpha(painted.pixel(x, y))));
    EXPECT_LE(largest, 2);
    const Difference d = compareAlpha(direct, rect.translated(5, 5), 8, 0.5);
    EXPECT_LE(d.largest, 3);
    // A rectangular clip cuts the shadow at its edge.
    const QImage cut = shadowOf(rect, 16, {0, 0}, Qt::black, [](QPainter& p) { p.setClipRect(QRect(0, 0, 100, 200)); });
    EXPECT_GT(qAlpha(cut.pixel(99, 80)), 100);
    EXPECT_EQ(qAlpha(cut.pixel(100, 80)), 0);
}

TEST(BlurredLayers, MatchAGaussianOfHalfTheBlur) {
    const std::pair<double, int> cases[] = {{4, 10}, {12, 6}, {24, 8}};
    for (const auto& [blur, tolerance] : cases) {
        RenderNode n;
        n.id = "r";
        n.kind = RenderKind::Rect;
        n.width = 60;
        n.height = 40;
        n.centerX = 100;
        n.centerY = 80;
        n.fill = m::Fill::solid("#000000");
        n.blur = blur;
        SceneNode root;
        RenderNodeSync sync(&root);
        sync.sync({n});
        QImage image(220, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        root.draw(p);
        p.end();
        const Difference d = compareAlpha(image, QRectF(70, 60, 60, 40), blur / 2, 1);
        EXPECT_LE(d.largest, tolerance) << "blur " << blur << "; saved to "
                                << saveRenderFailure(image, QString("layer-blur-%1").arg(blur)).toStdString();
        EXPECT_LE(d.mean, 0.4) << "blur " << blur;
    }
}

TEST(Blur, AlphaMaskBlurMatchesTheColourBlur) {
    QImage colour(90, 70, QImage::Format_ARGB32_Premultiplied);
    colour.fill(Qt::transparent);
    QPainter(&colour).fillRect(QRect(30, 20, 25, 30), Qt::black);
    QImage alpha = colour.convertToFormat(QImage::Format_Alpha8);
    gaussianBlur(colour, 3);
    gaussianBlurAlpha(alpha, 3);
    ASSERT_EQ(alpha.format(), QImage::Format_Alpha8);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 90; ++x) ASSERT_NEAR(alpha.constScanLine(y)[x], qAlpha(colour.pixel(x, y)), 2) << x << ", " << y;
}
