/*
 * Covers how document colours, fills and picture adjustments become what is painted: colours, CSS
 * texts, gradient points, pattern placement and filtered pixels. Filter results are compared with
 * the formulas worked out in the test, and the blur with a computed Gaussian. Fills are checked in
 * two forms, as CSS background text and as attributes for a given box. Adjusted pictures share one
 * cache across tests, so the cache test clears it first.
 */
#include "render/colors.h"
#include "render/fills.h"
#include "render/image_filter.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

using namespace tovasco::engine;
using tovasco::model::Fill;
using tovasco::model::FillType;
using tovasco::model::GradientStop;
using tovasco::model::ImageAdjustments;

namespace {

// The channels vary at different rates, so neighbouring pixels differ in colour. Full opacity
// keeps premultiplying from altering the values.
QImage picture(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgba((x * 37) % 256, (y * 53) % 256, 200, 255));
    return img;
}

ImageAdjustments adj(double b, double c, double s, double blur) {
    ImageAdjustments a;
    a.brightness = b;
    a.contrast = c;
    a.saturation = s;
    a.blur = blur;
    return a;
}

Fill gradient(FillType type, double angle, std::vector<std::pair<QString, double>> stops) {
    Fill f;
    f.type = type;
    f.angle = angle;
    for (auto& [c, o] : stops) {
        GradientStop s;
        s.color = c;
        s.offset = o;
        f.stops.push_back(s);
    }
    return f;
}

}  // namespace

TEST(Colors, DocumentColoursAsQColor) {
    // Alpha comes last in document colours: 0x80 = 128. QColor's own parser would read an
    // eight-digit text as alpha first. Unreadable text gives opaque black.
    const QColor c = colorFromText("#ff000080");
    EXPECT_EQ(c.red(), 255);
    EXPECT_EQ(c.alpha(), 128);
    EXPECT_EQ(colorFromText("nonsense"), QColor(0, 0, 0));
}

TEST(Adjustments, PresetsAndFilterTexts) {
    const auto& presets = adjustmentPresets();
    ASSERT_EQ(presets.size(), 5u);
    struct Case {
        const char* name;
        const char* baked;
    } cases[] = {
        {"Black & white", "brightness(100%) contrast(100%) saturate(0%) blur(0px)"},
        {"Warm", "brightness(104%) contrast(108%) saturate(112%) blur(0px)"},
        {"Cool", "brightness(100%) contrast(106%) saturate(92%) blur(0px)"},
        {"Vivid", "brightness(100%) contrast(118%) saturate(135%) blur(0px)"},
        {"Faded", "brightness(108%) contrast(76%) saturate(82%) blur(0px)"},
    };
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(presets[i].name, QString::fromUtf8(cases[i].name));
        // Baked texts give the blur without decimals, while adjustmentFilter below writes two.
        EXPECT_EQ(bakedAdjustmentFilter(presets[i].adjustments), cases[i].baked);
    }
    EXPECT_EQ(adjustmentFilter(presets[0].adjustments), "brightness(100%) contrast(100%) saturate(0%) blur(0.00px)");
    // The second argument scales only the blur, 3 × 0.5 = 1.50, since it is a length and the
    // percentages are not. A negative blur is held at 0.
    EXPECT_EQ(adjustmentFilter(adj(0, 0, 0, 3), 0.5), "brightness(100%) contrast(100%) saturate(100%) blur(1.50px)");
    EXPECT_EQ(adjustmentFilter(adj(0, 0, 0, -3)), "brightness(100%) contrast(100%) saturate(100%) blur(0.00px)");
    EXPECT_TRUE(supportsCanvasFilter());
}

TEST(Adjustments, BlackAndWhiteReallyIsGrey) {
    const QImage src = picture(16, 16);
    const QImage grey = adjustedImage(src, adjustmentPresets()[0].adjustments);
    for (int y = 0; y < 16; y += 3)
        for (int x = 0; x < 16; x += 3) {
            const QRgb p = grey.pixel(x, y);
            EXPECT_EQ(qRed(p), qGreen(p));
            EXPECT_EQ(qGreen(p), qBlue(p));
            const QRgb s = src.pixel(x, y);
            // With saturation 0 each channel becomes the same weighted sum. The weights add up to
            // 1, so white stays white, and the tolerance of 1 allows for rounding.
            const int expected = static_cast<int>(std::lround(0.213 * qRed(s) + 0.715 * qGreen(s) + 0.072 * qBlue(s)));
            EXPECT_NEAR(qRed(p), expected, 1);
        }
}

TEST(Adjustments, BrightnessAndContrastFollowTheFilterFormulas) {
    QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(100, 200, 50));
    CanvasFilter bright;
    bright.brightness = 1.5;
    QImage a = filteredImage(img, bright);
    // 100 × 1.5 = 150 and 50 × 1.5 = 75, while 200 × 1.5 = 300 is held at 255.
    EXPECT_EQ(a.pixel(0, 0), qRgba(150, 255, 75, 255));
    CanvasFilter contrast;
    contrast.contrast = 2;
    QImage b = filteredImage(img, contrast);
    // v × 2 + 0.5 − 1 in 0..1 units: 100 -> 72.5, 200 -> 255, 50 -> 0
    EXPECT_NEAR(qRed(b.pixel(0, 0)), 73, 1);
    EXPECT_EQ(qGreen(b.pixel(0, 0)), 255);
    EXPECT_EQ(qBlue(b.pixel(0, 0)), 0);
}

TEST(Adjustments, NeutralReturnsSamePictureAndVariantsAreCached) {
    // Entries left by other tests would change when the first variant is pushed out.
    clearAdjustedImageCache();
    const QImage src = picture(8, 8);
    // Equal cache keys mean that the same image data came back, not merely equal pixels. Missing
    // and all-zero adjustments both skip the filter.
    EXPECT_EQ(adjustedImage(src, std::nullopt).cacheKey(), src.cacheKey());
    EXPECT_EQ(adjustedImage(src, adj(0, 0, 0, 0)).cacheKey(), src.cacheKey());

    const QImage first = adjustedImage(src, adj(10, 0, 0, 0));
    EXPECT_NE(first.cacheKey(), src.cacheKey());
    EXPECT_EQ(adjustedImage(src, adj(10, 0, 0, 0)).cacheKey(), first.cacheKey());
    // Brightness 11 to 42 adds 32 variants to the first one, one more than the cache holds.
    for (int i = 1; i <= 32; ++i) adjustedImage(src, adj(10 + i, 0, 0, 0));
    // The 33rd variant pushed the first out: it is computed anew.
    const QImage again = adjustedImage(src, adj(10, 0, 0, 0));
    EXPECT_NE(again.cacheKey(), first.cacheKey());
    EXPECT_EQ(again, first);
}

TEST(Blur, SpreadsLikeAGaussian) {
    for (double sigma : {1.0, 4.0, 12.0}) {
        QImage img(121, 121, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        // The temporary painter is gone at the end of this statement, before the blur works on the
        // pixels. The square covers pixels 50 to 70, so its edges are at 50 and 71 and its middle
        // at 60.5.
        QPainter(&img).fillRect(QRect(50, 50, 21, 21), Qt::white);
        gaussianBlur(img, sigma);
        // Symmetric, centre still strongest, and light has spread outwards.
        EXPECT_NEAR(qAlpha(img.pixel(40, 60)), qAlpha(img.pixel(80, 60)), 3) << sigma;
        EXPECT_GE(qAlpha(img.pixel(60, 60)), qAlpha(img.pixel(45, 60))) << sigma;
        // Light must reach at least one sigma beyond the left edge, for sigma 12 as far as x = 38.
        EXPECT_GT(qAlpha(img.pixel(50 - static_cast<int>(sigma), 60)), 0) << sigma;
        // Close to a true Gaussian of a 21 px square, at its edge and its centre.
        auto phi = [&](double d) { return 0.5 * (1 + std::erf(d / (sigma * std::sqrt(2.0)))); };
        // A Gaussian blur splits into x and y, so the value is the product of two one-dimensional
        // shares, each taken at the pixel centre v + 0.5. For sigma 4 at (50, 60) the shares are
        // about 0.55 and 0.99, which gives 255 × 0.55 × 0.99, or about 139.
        auto expected = [&](int x, int y) {
            auto axis = [&](int v) { return phi(71 - (v + 0.5)) - phi(50 - (v + 0.5)); };
            return 255 * axis(x) * axis(y);
        };
        EXPECT_NEAR(qAlpha(img.pixel(50, 60)), expected(50, 60), 8) << sigma;
        EXPECT_NEAR(qAlpha(img.pixel(60, 60)), expected(60, 60), 8) << sigma;
        EXPECT_NEAR(qAlpha(img.pixel(45, 52)), expected(45, 52), 8) << sigma;
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << sigma;
    }
    QImage img(5, 5, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::red);
    const QImage before = img.copy();
    // Zero and NaN are both no-ops; the picture must come back unchanged.
    gaussianBlur(img, 0);
    EXPECT_EQ(img, before);
    gaussianBlur(img, std::nan(""));
    EXPECT_EQ(img, before);
}

TEST(Fills, BaseColour) {
    EXPECT_EQ(fillBaseColor(Fill::solid("#123456")), "#123456");
    Fill image;
    image.type = FillType::Image;
    EXPECT_EQ(fillBaseColor(image), "#808080");
    EXPECT_EQ(fillBaseColor(RenderFill(PictureFill{})), "#808080");
    // The first stop as stored, not sorted.
    EXPECT_EQ(fillBaseColor(gradient(FillType::LinearGradient, 0, {{"#00ff00", 1}, {"#ff0000", 0}})), "#00ff00");
    // A gradient without stops falls back to black instead of reading a first stop.
    EXPECT_EQ(fillBaseColor(gradient(FillType::RadialGradient, 0, {})), "#000000");
}

TEST(Fills, CssBackgrounds) {
    // Document angle 0 points right, which CSS calls 90deg. The stops are stored in reverse and
    // must come out sorted by offset.
    EXPECT_EQ(fillCssBackground(gradient(FillType::LinearGradient, 0, {{"#0000ff", 1}, {"#ff0000", 0}})),
              "linear-gradient(90deg, rgba(255, 0, 0, 1) 0%, rgba(0, 0, 255, 1) 100%)");
    // Offsets are rounded to whole percent, so 0.255 becomes 26%. Radius and centre are shares of
    // the box, written as 70% and 25% 50%.
    Fill radial = gradient(FillType::RadialGradient, 0, {{"#ffffff", 0.255}, {"#000000", 1}});
    radial.radius = 0.7;
    radial.center = {0.25, 0.5};
    EXPECT_EQ(fillCssBackground(radial),
              "radial-gradient(circle 70% at 25% 50%, rgba(255, 255, 255, 1) 26%, rgba(0, 0, 0, 1) 100%)");
    // The alpha is written unrounded: 128 / 255 = 0.50196…
    EXPECT_EQ(fillCssBackground(Fill::solid("#ff000080")), "rgba(255, 0, 0, 0.5019607843137255)");
    Fill image;
    image.type = FillType::Image;
    EXPECT_EQ(fillCssBackground(image), "#d6d3d1");

    Fill video;
    video.type = FillType::Video;
    video.assetId = "v1";
    // Without a resolver the video cannot be found, so the same neutral colour as for a picture is
    // used.
    EXPECT_EQ(fillCssBackground(video), "#d6d3d1");  // unknown video
    AssetResolver assets;
    QImage poster(4, 4, QImage::Format_ARGB32_Premultiplied);
    // One flat colour, so the expected result does not depend on which poster pixels are looked
    // at.
    poster.fill(QColor(10, 20, 30));
    assets.video = [&](const QString& id) -> std::optional<VideoAssetView> {
        if (id != "v1") return std::nullopt;
        return VideoAssetView{"v1", poster, 4, 4, 1000};
    };
    EXPECT_EQ(fillCssBackground(video, assets), "rgb(10, 20, 30)");
}

TEST(Fills, LinearGradientEndPoints) {
    struct Case {
        double angle;
        QPointF from, to;
    } cases[] = {
        {0, {0, 50}, {200, 50}},
        {90, {100, 0}, {100, 100}},
        // 45°: half length 100 cos 45° + 50 sin 45° along (cos 45°, sin 45°): 75 on each axis.
        {45, {25, -25}, {175, 125}},
    };
    const QRectF box(0, 0, 200, 100);
    for (const auto& c : cases) {
        // The line runs through the box centre, here (100, 50). At 45° the points lie 75 either
        // side on each axis, so they fall outside the box and the end colours just reach its
        // corners.
        const auto [from, to] = linearGradientPoints(c.angle, box);
        EXPECT_NEAR(from.x(), c.from.x(), 1e-9) << c.angle;
        EXPECT_NEAR(from.y(), c.from.y(), 1e-9) << c.angle;
        EXPECT_NEAR(to.x(), c.to.x(), 1e-9) << c.angle;
        EXPECT_NEAR(to.y(), c.to.y(), 1e-9) << c.angle;
    }
    const FillAttrs attrs = fillAttrs(gradient(FillType::LinearGradient, 90, {{"#000000", 1}, {"#ffffff", 0}}), box);
    EXPECT_EQ(attrs.kind, FillAttrs::Kind::LinearGradient);
    ASSERT_EQ(attrs.stops.size(), 2u);
    // Stops are sorted here as well: white, stored second with offset 0, comes first.
    EXPECT_EQ(attrs.stops[0].color, "rgba(255, 255, 255, 1)");
}

TEST(Fills, RadialAndPictureAttributes) {
    Fill radial = gradient(FillType::RadialGradient, 0, {{"#ffffff", 0}});
    radial.center = {0.5, 0.25};
    radial.radius = 0.5;
    const FillAttrs r = fillAttrs(radial, QRectF(10, 20, 200, 100));
    // The centre is relative to the box, including its origin: 10 + 0.5 × 200 = 110 and 20 + 0.25
    // × 100 = 45. The radius is a share of the longer side, 0.5 × 200 = 100.
    EXPECT_EQ(r.start, QPointF(110, 45));
    EXPECT_EQ(r.endRadius, 100);

    PictureFill pic;
    pic.image = picture(400, 200);
    pic.width = 400;
    pic.height = 200;
    pic.fit = "cover";
    const FillAttrs cover = fillAttrs(pic, QRectF(0, 0, 100, 100));
    EXPECT_EQ(cover.kind, FillAttrs::Kind::Pattern);
    // Cover takes the larger of 100 / 400 and 100 / 200. The picture becomes 200 × 100, and the
    // 100 px too many are split evenly, hence x = -50.
    EXPECT_DOUBLE_EQ(cover.patternScale, 0.5);
    EXPECT_EQ(cover.patternPosition, QPointF(-50, 0));
    pic.fit = "contain";
    pic.crop = tovasco::model::CropRect{0.5, 0, 0.5, 1, {}};
    const FillAttrs contain = fillAttrs(pic, QRectF(0, 0, 100, 100));
    // The crop keeps the right half, 200 × 200 px, which fits the box at 0.5. The cropped part
    // starts at 200 px, so the whole picture shifts left by 200 × 0.5 = 100.
    EXPECT_DOUBLE_EQ(contain.patternScale, 0.5);
    EXPECT_EQ(contain.patternPosition, QPointF(-100, 0));

    Fill missing;
    missing.type = FillType::Image;
    missing.assetId = "nope";
    const FillAttrs m = fillAttrs(missing, QRectF(0, 0, 10, 10));
    EXPECT_EQ(m.kind, FillAttrs::Kind::Color);
    // The same colour as the #d6d3d1 used for CSS backgrounds: a missing picture becomes a plain
    // colour, not an empty pattern.
    EXPECT_EQ(m.color, "rgba(214, 211, 209, 1)");
}

TEST(Fills, StrokeAndShadowAttributes) {
    tovasco::model::Stroke s;
    s.enabled = true;
    s.width = 0;
    // Enabled alone is not enough; the width must be above 0 too.
    EXPECT_FALSE(strokeAttrs(s).enabled);
    s.width = 3;
    EXPECT_TRUE(strokeAttrs(s).enabled);
    tovasco::model::Shadow sh;
    sh.enabled = true;
    // The default shadow colour carries its own alpha, 64 / 255, so the separate opacity stays at
    // 1 and does not weaken it twice.
    EXPECT_EQ(shadowAttrs(sh).color, "rgba(0, 0, 0, 0.25098039215686274)");
    EXPECT_EQ(shadowAttrs(sh).opacity, 1);
}

TEST(Adjustments, AnimatedAdjustmentsOnlyOnPictures) {
    tovasco::model::Layer layer;
    layer.type = tovasco::model::LayerType::Image;
    EXPECT_FALSE(hasAnimatedAdjustments(layer));
    tovasco::model::AnimationBlock block;
    block.property = "imageBlur";
    layer.animations.push_back(block);
    EXPECT_TRUE(hasAnimatedAdjustments(layer));
    // The animation block is still on the layer; only the type changes, and that alone turns the
    // answer to false.
    layer.type = tovasco::model::LayerType::Rect;
    EXPECT_FALSE(hasAnimatedAdjustments(layer));
}
