/*
 * Checks what is drawn around, beneath and over a layer's shape: extra fills, strokes and shadows,
 * frosted glass and picture filters. The first tests cover the decisions, such as whether there is
 * anything to draw and which area the clip covers. The later ones paint on small images and
 * compare pixels inside and outside the clip.
 */
#include "render/decorations.h"

#include <gtest/gtest.h>

using namespace tovasco::engine;
namespace m = tovasco::model;

namespace {

// Black and white bands 4 px wide: sharp edges that a blur visibly turns to grey.
QImage stripes(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, (x / 4) % 2 ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 255));
    return img;
}

ClipShape rectClip(double w, double h) {
    ClipShape c;
    c.kind = ClipShape::Kind::Rect;
    c.width = w;
    c.height = h;
    return c;
}

}  // namespace

TEST(Decorations, ExtrasOnlyForShapesAndOnlyWhenPresent) {
    m::Layer l;
    l.type = m::LayerType::Rect;
    EXPECT_FALSE(layerExtras(l).has_value());
    m::Fill image;
    image.type = m::FillType::Image;
    l.extraFills = std::vector<m::Fill>{image, m::Fill::solid("#ff0000")};
    auto extras = layerExtras(l);
    ASSERT_TRUE(extras.has_value());
    EXPECT_EQ(extras->fills.size(), 1u);  // pictures don't count
    l.type = m::LayerType::Text;
    EXPECT_FALSE(layerExtras(l).has_value());

    LayerExtras e;
    m::Stroke thin;
    thin.enabled = true;
    thin.width = 0;
    e.strokes = {thin};
    // An enabled stroke of width 0 paints nothing, so it does not count as something to draw.
    EXPECT_FALSE(e.hasSomethingToDraw());
    e.strokes[0].width = 2;
    EXPECT_TRUE(e.hasSomethingToDraw());
}

TEST(Decorations, NeedsAClipAndSomethingToDo) {
    Decorations d;
    d.backdropBlur = 10;
    // The blur has no shape to be confined to yet, so it is not enough alone.
    EXPECT_FALSE(needsDecorations(d));
    d.clip = rectClip(10, 10);
    EXPECT_TRUE(needsDecorations(d));
    d.backdropBlur = 0;
    EXPECT_FALSE(needsDecorations(d));
    // The mere presence of a filter counts, even with its values left at their defaults.
    d.imageFilter = m::ImageAdjustments{};
    EXPECT_TRUE(needsDecorations(d));
}

TEST(Decorations, ClipShapeBoundsAndPaths) {
    ClipShape e;
    e.kind = ClipShape::Kind::Ellipse;
    e.radiusX = 20;
    e.radiusY = 10;
    // An ellipse is centred on the origin, while a rectangle starts there.
    EXPECT_EQ(e.bounds(), QRectF(-20, -10, 40, 20));
    EXPECT_TRUE(e.path().contains(QPointF(19, 0)));
    ClipShape p;
    p.kind = ClipShape::Kind::Polygon;
    // Points are a flat list of x, y pairs: (5, 0), (10, 10), (0, 10).
    p.points = {5, 0, 10, 10, 0, 10};
    EXPECT_EQ(p.bounds(), QRectF(0, 0, 10, 10));
    ClipShape r = rectClip(100, 40);
    // The limit is half the shorter side, 40 / 2. The point (2, 2) is about 25 from the arc centre
    // (20, 20), so it falls outside, while the square top right corner keeps (98, 2).
    r.radii = {50, 0, 0, 0};  // clamped to 20
    EXPECT_FALSE(r.path().contains(QPointF(2, 2)));
    EXPECT_TRUE(r.path().contains(QPointF(98, 2)));
}

TEST(Glass, BlursWhatIsBeneathInsideTheShapeOnly) {
    QImage target = stripes(120, 60);
    const QImage before = target.copy();
    {
        QPainter p(&target);
        // The clip is in painter coordinates, so the glass covers x 40 to 80 and y 10 to 50 of the
        // image. That puts (60, 30) at its centre and (10, 30) outside.
        p.translate(40, 10);
        m::GlassTint tint;
        tint.color = "#ff0000";
        tint.amount = 0;
        drawFrostedGlass(p, rectClip(40, 40), 6, tint);
    }
    EXPECT_EQ(target.pixel(10, 30), before.pixel(10, 30));  // outside the shape
    const QRgb inside = target.pixel(60, 30);
    EXPECT_GT(qRed(inside), 60);  // stripes blurred to grey
    EXPECT_LT(qRed(inside), 200);

    QImage none = stripes(40, 40);
    {
        QPainter p(&none);
        // With radius 0 and no tint the glass must leave every pixel as it was.
        drawFrostedGlass(p, rectClip(40, 40), 0, std::nullopt);
    }
    EXPECT_EQ(none, stripes(40, 40));
}

TEST(Glass, RadiusFollowsTheStageZoom) {
    QImage target(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&target);
    p.scale(0.5, 0.5);
    EXPECT_DOUBLE_EQ(currentTransformScale(p) * 20, 10);  // 20 px glass at 50 % is 10 device px
}

TEST(Glass, TintCoversTheShape) {
    QImage target(40, 40, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    {
        QPainter p(&target);
        m::GlassTint tint;
        tint.color = "#ffffff";
        tint.amount = 0.5;
        drawFrostedGlass(p, rectClip(20, 20), 4, tint);
    }
    // Blurred black stays black, so the brightness comes from the tint alone: 0.5 × 255 is about
    // 128.
    EXPECT_NEAR(qRed(target.pixel(10, 10)), 128, 2);
    EXPECT_EQ(qRed(target.pixel(30, 30)), 0);
}

TEST(Decorated, ExtrasDrawAroundTheShapeButNotDuringDrawOn) {
    auto render = [](bool dashed) {
        QImage target(100, 100, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        QPainter p(&target);
        p.translate(20, 20);
        Decorations d;
        d.clip = rectClip(50, 50);
        d.box = QRectF(0, 0, 50, 50);
        LayerExtras extras;
        m::Fill half = m::Fill::solid("#0000ff80");
        extras.fills = {half};
        m::Shadow shadow;
        shadow.enabled = true;
        shadow.color = "#00ff00";
        shadow.blur = 0;
        // The shape covers x 20 to 70 of the image and its shadow 40 to 90, so x = 80 shows the
        // shadow alone.
        shadow.offsetX = 20;
        shadow.offsetY = 0;
        extras.shadows = {shadow};
        d.extras = extras;
        DecoratedShape shape;
        shape.dashed = dashed;
        shape.draw = [](QPainter& q, bool) { q.fillRect(QRectF(0, 0, 50, 50), Qt::red); };
        drawDecorated(p, d, shape);
        return target;
    };
    const QImage full = render(false);
    const QRgb centre = full.pixel(45, 45);
    EXPECT_GT(qBlue(centre), 100);  // the extra fill lies over the red shape
    EXPECT_GT(qRed(centre), 100);
    EXPECT_EQ(full.pixel(80, 45), qRgba(0, 255, 0, 255));  // the extra shadow, 20 px right
    // A dashed outline means the shape is still being drawn on. Only the shape's own red may
    // appear, so the centre is pure red and the shadow's place stays empty.
    const QImage dashed = render(true);
    EXPECT_EQ(dashed.pixel(45, 45), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(dashed.pixel(80, 45)), 0);
}

TEST(Decorated, FilteredDrawingAppliesTheFilter) {
    QImage target(20, 20, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter p(&target);
    CanvasFilter grey;
    grey.saturate = 0;
    drawFiltered(p, QRectF(0, 0, 20, 20), grey, [](QPainter& q) { q.fillRect(QRectF(0, 0, 10, 10), Qt::red); });
    // Ends painting before the pixels are read.
    p.end();
    const QRgb px = target.pixel(5, 5);
    EXPECT_EQ(qRed(px), qGreen(px));
    // The filter area is larger than what was painted, and its unpainted part must stay
    // transparent.
    EXPECT_EQ(qAlpha(target.pixel(15, 15)), 0);
}
