// Gradients between stops of different alpha: colour and alpha are mixed
// apart (as the 2D canvas does), checked pixel by pixel against the values
// worked out by hand, for linear and radial fills, extra fills and text.

#include "render/fills.h"
#include "render/scene.h"
#include "render/text_draw.h"

#include "document/text_layout.h"
#include "support/render_failures.h"
#include "text/font_engine.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace tovasco::engine;
namespace m = tovasco::model;

namespace {

using tovasco::test_support::saveRenderFailure;

struct Rgb {
    double r, g, b;
};

// The straight colour and alpha of a two-stop gradient at t, as the canvas
// mixes them, composed over an opaque background.
Rgb over(Rgb from, double fromAlpha, Rgb to, double toAlpha, double t, Rgb background) {
    const double a = fromAlpha + (toAlpha - fromAlpha) * t;
    const Rgb c{from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t};
    return {c.r * a + background.r * (1 - a), c.g * a + background.g * (1 - a), c.b * a + background.b * (1 - a)};
}

m::Fill twoStops(m::FillType type, const char* from, const char* to) {
    m::Fill f;
    f.type = type;
    f.angle = 0;
    f.center = {0, 0.5};
    f.radius = 1;
    m::GradientStop a, b;
    a.color = from;
    a.offset = 0;
    b.color = to;
    b.offset = 1;
    f.stops = {a, b};
    return f;
}

RenderNode rect(double w, double h, const m::Fill& fill) {
    RenderNode n;
    n.id = "r";
    n.kind = RenderKind::Rect;
    n.width = w;
    n.height = h;
    n.centerX = w / 2;
    n.centerY = h / 2;
    n.fill = fill;
    return n;
}

QImage drawOver(const std::vector<RenderNode>& nodes, int w, int h, QColor background) {
    SceneNode root;
    RenderNodeSync sync(&root);
    sync.sync(nodes);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    root.draw(p);
    p.end();
    return image;
}

// Compares every sampled pixel with its expected colour; the largest channel
// difference must stay within `tolerance`.
::testing::AssertionResult matches(const QImage& image, const std::vector<QPoint>& at,
                                   const std::function<Rgb(QPoint)>& expected, int tolerance, const QString& name) {
    for (const QPoint& pt : at) {
        const QColor got = image.pixelColor(pt);
        const Rgb want = expected(pt);
        const double d = std::max({std::abs(got.red() - want.r), std::abs(got.green() - want.g),
                                   std::abs(got.blue() - want.b)});
        if (d > tolerance)
            return ::testing::AssertionFailure()
                   << name.toStdString() << ": pixel (" << pt.x() << ", " << pt.y() << ") is (" << got.red() << ", "
                   << got.green() << ", " << got.blue() << "), expected (" << want.r << ", " << want.g << ", "
                   << want.b << "); image saved to " << saveRenderFailure(image, name).toStdString();
    }
    return ::testing::AssertionSuccess();
}

constexpr Rgb kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};

}  // namespace

TEST(GradientDraw, StopsOfDifferentAlphaMixColourAndAlphaApart) {
    constexpr int W = 256, H = 8;
    std::vector<QPoint> samples;
    for (int x = 0; x < W; x += 15) samples.push_back({x, H / 2});
    const auto tAt = [](QPoint pt) { return (pt.x() + 0.5) / W; };
    struct Case {
        const char* name;
        m::FillType type;
        const char* from;
        const char* to;
        QColor background;
        std::function<Rgb(double)> expected;
    } cases[] = {
        // Transparent white into red over blue: a whitish pink half-way
        // (128, 64, 191), not the dark (128, 0, 128) of premultiplied mixing.
        {"linear-clear-white-to-red", m::FillType::LinearGradient, "#ffffff00", "#ff0000", QColor(0, 0, 255),
         [](double t) { return over(kWhite, 0, kRed, 1, t, kBlue); }},
        // Green into transparent blue over blue: the rim turns blue-green
        // (0, 64, 191 half-way) instead of staying green (0, 128, 128).
        {"linear-green-to-clear-blue", m::FillType::LinearGradient, "#00ff00", "#0000ff00", QColor(0, 0, 255),
         [](double t) { return over(kGreen, 1, kBlue, 0, t, kBlue); }},
        // Half-transparent stops on both ends.
        {"linear-half-alpha-stops", m::FillType::LinearGradient, "#ff000040", "#0000ffc0", QColor(255, 255, 255),
         [](double t) { return over(kRed, 0x40 / 255.0, kBlue, 0xc0 / 255.0, t, kWhite); }},
        // Radial from the left edge's middle: t is the distance over the width.
        {"radial-red-to-clear-blue", m::FillType::RadialGradient, "#ff0000", "#0000ff00", QColor(255, 255, 255),
         [](double t) { return over(kRed, 1, kBlue, 0, t, kWhite); }},
    };
    for (const auto& c : cases) {
        const QImage image = drawOver({rect(W, H, twoStops(c.type, c.from, c.to))}, W, H, c.background);
        EXPECT_TRUE(matches(image, samples, [&](QPoint pt) { return c.expected(tAt(pt)); }, 2, c.name));
    }
}

TEST(GradientDraw, ExtraFillsMixApartToo) {
    constexpr int W = 256, H = 8;
    RenderNode n = rect(W, H, m::Fill::solid("#0000ff"));
    LayerExtras extras;
    extras.fills = {twoStops(m::FillType::LinearGradient, "#ffffff00", "#ff0000")};
    n.extras = extras;
    const QImage image = drawOver({n}, W, H, Qt::black);
    std::vector<QPoint> samples;
    for (int x = 3; x < W; x += 20) samples.push_back({x, H / 2});
    EXPECT_TRUE(matches(
        image, samples, [](QPoint pt) { return over(kWhite, 0, kRed, 1, (pt.x() + 0.5) / W, kBlue); }, 2,
        "extra-fill-clear-white-to-red"));
}

TEST(GradientDraw, TextFillMixesApart) {
    installTextMeasurer();
    if (!loadFont("Inter")) GTEST_SKIP() << "the built-in fonts are missing";
    m::TextBlock block;
    block.text = "IIIIIIII";
    block.font.family = "Inter";
    block.font.size = 80;
    block.font.weight = 900;
    block.autoWidth = true;
    block.align = "left";
    const auto layout = m::layoutText(block);
    RenderNode t;
    t.id = "t";
    t.kind = RenderKind::Text;
    t.layout = layout;
    t.font = m::cssFont("Inter", 900, 80, false);
    t.width = layout->width;
    t.height = layout->height;
    t.pivotX = 0;
    t.pivotY = 0;
    const int W = int(std::ceil(t.width)), H = int(std::ceil(t.height));
    // Where the glyphs cover their pixels fully.
    t.fill = m::Fill::solid("#000000");
    const QImage ink = drawOver({t}, W, H, Qt::transparent);
    std::vector<QPoint> covered;
    for (int y = 0; y < H; y += 3)
        for (int x = 0; x < W; ++x)
            if (ink.pixelColor(x, y).alpha() == 255) covered.push_back({x, y});
    ASSERT_GT(covered.size(), 100u);
    t.fill = twoStops(m::FillType::LinearGradient, "#ffffff00", "#ff0000");
    const QImage image = drawOver({t}, W, H, QColor(0, 0, 255));
    EXPECT_TRUE(matches(
        image, covered, [&](QPoint pt) { return over(kWhite, 0, kRed, 1, (pt.x() + 0.5) / t.width, kBlue); }, 2,
        "text-clear-white-to-red"));
}
