/*
 * Checks the arithmetic behind frame transitions, then the pixels drawn from it.
 * transitionPlacements turns a transition, a progress and a canvas size into placements for the
 * outgoing picture (from) and the incoming one (to), with an optional overlay and backdrop. Nearly
 * all the tests read those numbers directly, without drawing. The last test hands the placements
 * to drawTransitionPicture with two plain coloured images and samples the result, so a wrong
 * number and a wrong drawing step show up in different tests.
 */
#include "render/transitions.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

using namespace tovasco::engine;
namespace m = tovasco::model;

namespace {

// A null direction leaves the field unset, so the tests that pass none also exercise the default
// direction of that type. The duration matters for the glitch ticks below, which depend on elapsed
// time and not on progress alone.
m::FrameTransition tr(const char* type, const char* direction = nullptr, double durationMs = 500) {
    m::FrameTransition t;
    t.type = type;
    t.durationMs = durationMs;
    if (direction) t.direction = direction;
    return t;
}

const CanvasSize kCanvas{1080, 1920};

}  // namespace

// At progress 0 the clip must be present and empty. Hence the separate check that it exists before
// its emptiness is read.
TEST(TransitionPlacements, WipeBandsAndEmptyClips) {
    auto p0 = transitionPlacements(tr("wipe", "left"), 0, kCanvas);
    ASSERT_TRUE(p0.to.clip);
    EXPECT_TRUE(p0.to.clip->isEmpty());
    auto p1 = transitionPlacements(tr("wipe", "left"), 1, kCanvas);
    EXPECT_EQ(QRectF(p1.to.clip->x, p1.to.clip->y, p1.to.clip->width, p1.to.clip->height), QRectF(0, 0, 1080, 1920));
    // The band is 0.25 × 1080 = 270 wide and starts at 1080 − 270 = 810, so a wipe to the left
    // grows from the right edge. Downwards it is 0.25 × 1920 = 480 high and starts at the top.
    auto left = transitionPlacements(tr("wipe", "left"), 0.25, kCanvas);
    EXPECT_EQ(QRectF(left.to.clip->x, left.to.clip->y, left.to.clip->width, left.to.clip->height),
              QRectF(810, 0, 270, 1920));
    auto down = transitionPlacements(tr("wipe", "down"), 0.25, kCanvas);
    EXPECT_EQ(QRectF(down.to.clip->x, down.to.clip->y, down.to.clip->width, down.to.clip->height),
              QRectF(0, 0, 1080, 480));
    // An unknown cardinal direction falls back to "left".
    auto odd = transitionPlacements(tr("wipe", "sideways"), 0.25, kCanvas);
    EXPECT_EQ(odd.to.clip->x, 810);
}

TEST(TransitionPlacements, DiagonalPolygon) {
    auto a = transitionPlacements(tr("diagonal"), 0.25, {100, 200});
    ASSERT_TRUE(a.to.clip);
    // Points are a flat list of x, y pairs. At 0.25 the cut runs along twice that share of both
    // sides, 50 of 100 and 100 of 200, which gives a triangle in the top-left corner.
    EXPECT_EQ(a.to.clip->points, (std::vector<double>{0, 0, 50, 0, 0, 100}));
    auto b = transitionPlacements(tr("diagonal", "up-left"), 0.75, {100, 200});
    // Starting from the bottom-right corner, 0.75 reaches 1.5 times each side. The cut has then
    // passed two corners and crosses the far sides at (0, 100) and (50, 0), so the shape has five
    // corners instead of three.
    EXPECT_EQ(b.to.clip->points, (std::vector<double>{100, 200, 0, 200, 0, 100, 50, 0, 100, 0}));
    auto none = transitionPlacements(tr("diagonal"), 0, {100, 200});
    EXPECT_TRUE(none.to.clip->isEmpty());
}

TEST(TransitionPlacements, HalfWayTypesAndOverlays) {
    // Half-way the outgoing picture is already gone, the incoming one is fully there, and the
    // opaque overlay covers the swap. Before that the overlay rises at twice the progress: 0.2
    // gives 0.4.
    auto dip = transitionPlacements(tr("dip"), 0.5, kCanvas);
    EXPECT_EQ(dip.from.opacity, 0);
    EXPECT_EQ(dip.to.opacity, 1);
    ASSERT_TRUE(dip.overlay);
    EXPECT_EQ(dip.overlay->opacity, 1);
    EXPECT_EQ(dip.overlay->color, "#0f172a");
    auto dip2 = transitionPlacements(tr("dip"), 0.2, kCanvas);
    EXPECT_NEAR(dip2.overlay->opacity, 0.4, 1e-12);
    EXPECT_EQ(dip2.to.opacity, 0);
    // In the second half the coloured band leaves to the right. At 0.75 its left edge is at (2 ×
    // 0.75 − 1) × 100 = 50.
    auto cw = transitionPlacements(tr("color-wipe", "right"), 0.75, {100, 100});
    ASSERT_TRUE(cw.overlay);
    EXPECT_EQ(QRectF(cw.overlay->x, cw.overlay->y, cw.overlay->width, cw.overlay->height), QRectF(50, 0, 50, 100));
}

TEST(TransitionPlacements, OvershootAndClamping) {
    // Progress may exceed 1. Positions follow it past the end, while opacity stops at 1.
    auto slide = transitionPlacements(tr("slide", "left"), 1.1, {1000, 500});
    EXPECT_NEAR(slide.to.x, -100, 1e-9);  // -v.x W (1 - p) = 1000 × (−0.1)
    auto fade = transitionPlacements(tr("fade"), 1.1, {1000, 500});
    EXPECT_EQ(fade.to.opacity, 1);
    // Both pictures shift by half the height, so they stay exactly 500 apart and no gap opens
    // between them.
    auto push = transitionPlacements(tr("push", "up"), 0.5, {1000, 500});
    EXPECT_EQ(push.from.y, -250);
    EXPECT_EQ(push.to.y, 250);
}

TEST(TransitionPlacements, EffectParameters) {
    auto pix = transitionPlacements(tr("pixelate"), 0.25, kCanvas);
    ASSERT_TRUE(pix.from.effect);
    EXPECT_NEAR(pix.from.effect->block, 58.1, 1e-9);
    EXPECT_FALSE(pix.to.effect);
    EXPECT_FALSE(transitionPlacements(tr("pixelate"), 0, kCanvas).from.effect);

    // With the default 500 ms these are 75, 80 and 160 ms, which fits a new tick every 80 ms. The
    // seed stays the same across ticks of the same frame id.
    auto g1 = transitionPlacements(tr("glitch"), 0.15, kCanvas, "frame-a");
    auto g2 = transitionPlacements(tr("glitch"), 0.16, kCanvas, "frame-a");
    auto g3 = transitionPlacements(tr("glitch"), 0.32, kCanvas, "frame-a");
    ASSERT_TRUE(g1.from.effect && g2.from.effect && g3.from.effect);
    EXPECT_EQ(g1.from.effect->tick, 0);
    EXPECT_EQ(g2.from.effect->tick, 1);
    EXPECT_EQ(g3.from.effect->tick, 2);
    EXPECT_EQ(g1.from.effect->seed, g2.from.effect->seed);

    auto blur = transitionPlacements(tr("blur"), 0.5, kCanvas);
    // The radius limit is 3 % of the longer side, 57.6. The outgoing blur grows over the first 60
    // %, so 0.5 gives 48. The incoming picture starts at 0.4 and is 0.1 / 0.6 of the way in.
    const double e = 0.03 * 1920;
    ASSERT_TRUE(blur.from.effect && blur.to.effect);
    EXPECT_NEAR(blur.from.effect->radius, e * 0.5 / 0.6, 1e-9);
    EXPECT_NEAR(blur.to.opacity, 0.1 / 0.6, 1e-9);
    EXPECT_NEAR(blur.to.effect->radius, e * (1 - 0.1 / 0.6), 1e-9);

    auto dis = transitionPlacements(tr("pixel-dissolve"), 0.4, kCanvas, "f1");
    ASSERT_TRUE(dis.to.effect);
    EXPECT_EQ(dis.to.effect->kind, FrameEffect::Kind::Dissolve);
    EXPECT_EQ(dis.to.effect->amount, 0.4);
    // At the end the effect is dropped altogether, so the incoming picture is left whole.
    EXPECT_FALSE(transitionPlacements(tr("pixel-dissolve"), 1, kCanvas).to.effect);
    EXPECT_EQ(transitionPlacements(tr("light-reveal"), 0, kCanvas).to.opacity, 0);

    auto whip = transitionPlacements(tr("whip", "up"), 0.5, kCanvas);
    ASSERT_TRUE(whip.from.effect);
    EXPECT_EQ(whip.from.effect->axis, "y");
    EXPECT_NEAR(whip.from.effect->length, 1920 * 0.25, 1e-9);
}

TEST(TransitionPlacements, FlipStackAndOrder) {
    // The outgoing side shrinks as 1 − 2p, and the incoming one stays at zero scale until
    // half-way. Progress values of 0.25 and 0.75 are exact in binary, which lets these checks
    // compare without a tolerance.
    auto flip = transitionPlacements(tr("flip", "vertical"), 0.25, kCanvas);
    EXPECT_EQ(flip.from.scaleY, 0.5);
    EXPECT_EQ(flip.to.scaleY, 0);
    EXPECT_TRUE(flip.to.collapsed());
    EXPECT_EQ(flip.backdrop.value_or(""), "#000000");
    auto flip2 = transitionPlacements(tr("flip"), 0.75, kCanvas);
    EXPECT_EQ(flip2.to.scaleX, 0.5);
    EXPECT_TRUE(transitionPlacements(tr("reveal"), 0.5, kCanvas).fromOnTop);
    EXPECT_TRUE(transitionPlacements(tr("zoom-out"), 0.5, kCanvas).fromOnTop);
    EXPECT_FALSE(transitionPlacements(tr("slide"), 0.5, kCanvas).fromOnTop);
    auto stack = transitionPlacements(tr("stack"), 0.5, kCanvas);
    EXPECT_NEAR(stack.from.scale, 0.925, 1e-12);
    EXPECT_NEAR(stack.from.opacity, 0.8, 1e-12);
}

TEST(TransitionClips, EmptinessRules) {
    FrameClipShape sector;
    sector.kind = FrameClipShape::Kind::Sector;
    sector.radius = 10;
    // A radius alone is not enough: with equal start and end angles the sector has no area.
    sector.start = 1;
    sector.end = 1;
    EXPECT_TRUE(sector.isEmpty());
    sector.end = 2;
    EXPECT_FALSE(sector.isEmpty());
    FrameClipShape poly;
    poly.kind = FrameClipShape::Kind::Polygon;
    poly.points = {0, 0, 10, 10, 20, 20};  // collinear
    EXPECT_TRUE(poly.isEmpty());
    FrameClipShape rects;
    rects.kind = FrameClipShape::Kind::Rects;
    rects.rects = {QRectF(0, 0, 0, 10), QRectF(0, 0, 10, 0)};
    EXPECT_TRUE(rects.isEmpty());
    auto clock = transitionPlacements(tr("clock"), 0.25, {100, 100});
    ASSERT_TRUE(clock.to.clip);
    // A quarter sector from twelve o'clock clockwise covers the top-right.
    const QPainterPath path = clock.to.clip->path();
    EXPECT_TRUE(path.contains(QPointF(75, 25)));
    EXPECT_FALSE(path.contains(QPointF(25, 25)));
    EXPECT_FALSE(path.contains(QPointF(75, 75)));
}

TEST(TransitionPicture, DrawsBothPicturesThroughPlacements) {
    QImage from(10, 10, QImage::Format_ARGB32_Premultiplied), to(10, 10, QImage::Format_ARGB32_Premultiplied);
    from.fill(QColor(255, 0, 0));
    to.fill(QColor(0, 0, 255));
    QImage out(100, 100, QImage::Format_ARGB32_Premultiplied);
    // The target is wiped before each draw, so nothing from the previous case can satisfy a check.
    // The painter ends with the lambda, before any pixel is read.
    auto draw = [&](const TransitionPlacements& pl, ScratchCanvasPool* pool) {
        out.fill(Qt::transparent);
        QPainter p(&out);
        drawTransitionPicture(p, from, to, pl, {100, 100}, pool);
    };
    draw(transitionPlacements(tr("wipe", "right"), 0.5, {100, 100}), nullptr);
    EXPECT_EQ(out.pixelColor(25, 50), QColor(0, 0, 255));
    EXPECT_EQ(out.pixelColor(75, 50), QColor(255, 0, 0));
    draw(transitionPlacements(tr("fade"), 0.5, {100, 100}), nullptr);
    EXPECT_NEAR(out.pixelColor(50, 50).red(), 127, 3);
    EXPECT_NEAR(out.pixelColor(50, 50).blue(), 128, 3);
    draw(transitionPlacements(tr("dip"), 0.5, {100, 100}), nullptr);
    EXPECT_EQ(out.pixelColor(50, 50), QColor("#0f172a"));
    ScratchCanvasPool pool;
    draw(transitionPlacements(tr("pixel-dissolve"), 0.5, {100, 100}), &pool);
    // The dissolve pattern itself is not pinned down. Of 10,000 pixels more than 1,000 must come
    // from each picture, which rules out a plain cut.
    int blue = 0, red = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const QColor c = out.pixelColor(x, y);
            blue += c.blue() > 200;
            red += c.red() > 200;
        }
    EXPECT_GT(blue, 1000);
    EXPECT_GT(red, 1000);
    // An unknown stored type is a cut half-way through.
    draw(transitionPlacements(tr("sparkle"), 0.25, {100, 100}), nullptr);
    EXPECT_EQ(out.pixelColor(50, 50), QColor(255, 0, 0));
    draw(transitionPlacements(tr("sparkle"), 0.75, {100, 100}), nullptr);
    EXPECT_EQ(out.pixelColor(50, 50), QColor(0, 0, 255));
}
