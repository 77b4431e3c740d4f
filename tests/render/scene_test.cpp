/*
 * Checks how render nodes become a retained tree and then pixels. RenderNodeSync matches nodes by
 * id to scene nodes under a root, and the root paints itself through a QPainter or answers hit
 * tests. Some tests call the geometry helpers directly (transforms, cache ratios, outline lengths,
 * clip rectangles, picture placement, cursors) and compare exact numbers. Others draw into a small
 * image and sample pixels. A sync must run before drawing, since the tree shows what the last sync
 * gave it.
 */
#include "render/scene.h"
#include "render/text_draw.h"

#include "document/factories.h"
#include "document/text_layout.h"
#include "text/font_engine.h"
#include "support/render_failures.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cmath>

using namespace tovasco::engine;
namespace m = tovasco::model;

namespace {

using tovasco::test_support::saveRenderFailure;

::testing::AssertionResult pixelNear(const QImage& image, int x, int y, QColor expected, int tolerance,
                                     const QString& name) {
    const QColor got = image.pixelColor(x, y);
    // The largest difference of the four channels decides, so alpha must match as closely as the
    // colours do. For example, with a tolerance of 4, a pixel off by 5 in blue alone fails.
    const int d = std::max({std::abs(got.red() - expected.red()), std::abs(got.green() - expected.green()),
                            std::abs(got.blue() - expected.blue()), std::abs(got.alpha() - expected.alpha())});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    // The image is saved only on this path, so passing checks write no files.
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got.name(QColor::HexArgb).toStdString()
                                         << ", expected " << expected.name(QColor::HexArgb).toStdString()
                                         << " within " << tolerance << "; image saved to "
                                         << saveRenderFailure(image, name).toStdString();
}

// Takes the top left corner, while a node is placed by its pivot, by default the middle: (10, 20)
// with 200 × 100 gives the centre (110, 70).
RenderNode rectNode(const char* id, double x, double y, double w, double h, const char* color) {
    RenderNode n;
    n.id = id;
    n.kind = RenderKind::Rect;
    n.width = w;
    n.height = h;
    n.centerX = x + w / 2;
    n.centerY = y + h / 2;
    n.fill = m::Fill::solid(color);
    return n;
}

QImage drawScene(const std::vector<RenderNode>& nodes, int w = 100, int h = 100, QColor under = Qt::transparent) {
    // Each call starts with a new tree, so nothing cached by an earlier drawing can leak into the
    // result. The root is declared before the sync that points to it and is therefore destroyed
    // after it.
    SceneNode root;
    RenderNodeSync sync(&root);
    sync.sync(nodes);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // Needed even for a transparent ground, since the pixels of a new QImage are undefined.
    image.fill(under);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    root.draw(p);
    // Painting has to end before the image is returned, because the painter would still be active
    // on it at that point.
    p.end();
    return image;
}

}  // namespace

TEST(SceneAttrs, TransformFieldsOffsetsAndShear) {
    RenderNode n = rectNode("a", 10, 20, 200, 100, "#ff0000");
    n.skewX = 45;
    n.scale = 2;
    n.scaleX = -1;
    const NodeAttrs a = renderNodeAttrs(n);
    // The angle in degrees becomes a shear factor, its tangent: 45 gives 1.
    EXPECT_NEAR(a.skewX, 1.0, 1e-12);
    EXPECT_EQ(a.skewY, 0);
    // The overall scale multiplies each axis: 2 × -1 across and 2 × 1 down.
    EXPECT_EQ(a.scaleX, -2);
    EXPECT_EQ(a.scaleY, 2);
    // A rectangle is drawn from its top left corner, so the offset is the pivot's share of the
    // size: half of 200 and half of 100.
    EXPECT_EQ(a.offsetX, 100);
    EXPECT_EQ(a.offsetY, 50);
    EXPECT_EQ(a.x, 110);
    n.kind = RenderKind::Ellipse;
    n.pivotX = 0;
    // An ellipse is drawn around its middle, so its offset counts from there: pivot 0 gives (0 -
    // 0.5) × 200 = -100, and the vertical pivot in the middle gives 0.
    EXPECT_EQ(renderNodeAttrs(n).offsetX, -100);
    EXPECT_EQ(renderNodeAttrs(n).offsetY, 0);
    // A shear of 1 moves a point one unit right for each unit down.
    NodeAttrs s;
    s.skewX = 1;
    EXPECT_EQ(s.transform().map(QPointF(0, 10)), QPointF(10, 10));
}

TEST(SceneCache, EffectPixelRatio) {
    PixelEffects fx;
    fx.pixelate = 8;
    // A pixel effect without blur still keeps 2 px around the content.
    const CacheRatio big = effectPixelRatio(4000, 4000, 0, fx, 2, 1);
    EXPECT_EQ(big.padding, 2);
    // With 2 px on each side the cache would be 4004 × 4004 at ratio 2, about 64 million pixels.
    // The ratio is lowered by the square root of the excess, which brings the area down to 600000.
    EXPECT_NEAR(big.ratio, 2 * std::sqrt(600000.0 / (4004.0 * 4004.0 * 4)), 1e-12);
    EXPECT_NEAR(big.ratio, 0.19346, 0.000005);
    // Small nodes keep the full ratio, with the same padding.
    const CacheRatio small = effectPixelRatio(100, 50, 0, fx, 2, 1);
    // 104 × 54 at ratio 2 is 22464 pixels, far below the limit, so nothing is lowered.
    EXPECT_EQ(small.ratio, 2);
    EXPECT_EQ(small.padding, 2);
    // Blur only keeps the full ratio, with 2 × blur + 2 of padding.
    const CacheRatio blur = effectPixelRatio(4000, 4000, 5, std::nullopt, 2, 1.5);
    // The two last arguments multiply: 2 × 1.5. The 600000 limit for pixel effects does not apply
    // to blur alone.
    EXPECT_EQ(blur.ratio, 3);
    EXPECT_EQ(blur.padding, 12);
    PixelEffects glitch;
    glitch.glitch = 50;
    // A glitch asks for a much wider margin than the 2 px of the other pixel effect.
    EXPECT_EQ(effectPixelRatio(500, 100, 0, glitch, 1, 1).padding, 50);
}

TEST(SceneCache, PixelEffectNodeCachesAtTheLoweredRatio) {
    // A 4000 × 4000 pixelated layer seen at device pixel ratio 2.
    SceneNode root;
    RenderNodeSync sync(&root);
    RenderNode big = rectNode("big", 0, 0, 4000, 4000, "#ff0000");
    PixelEffects fx;
    fx.pixelate = 8;
    big.effects = fx;
    sync.sync({big});
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The painter's scale plays the part of the device pixel ratio, so the expected ratio is the
    // one worked out in the test above.
    p.scale(2, 2);
    root.draw(p);
    p.end();
    // Read after drawing, because the ratio depends on the painter's scale. The tree may look
    // coarse at this ratio but must still cover its place, which the pixel below confirms.
    EXPECT_NEAR(sync.getNode("big")->effectPixelRatio, 2 * std::sqrt(600000.0 / (4004.0 * 4004.0 * 4)), 1e-9);
    EXPECT_TRUE(pixelNear(image, 20, 20, QColor(255, 0, 0), 4, "pixelate-big"));
}

TEST(SceneDrawOn, OutlineLengths) {
    RenderNode r = rectNode("r", 0, 0, 200, 100, "#000");
    r.cornerRadius = {10, 20, 0, 0};
    // The largest radius, 20, counts for all four corners. The straight parts are 2 × (300 - 80) =
    // 440, and the four quarter circles make one full circle of radius 20.
    EXPECT_NEAR(drawOnOutlineLength(r), 2 * (300 - 80) + 2 * M_PI * 20, 1e-9);
    r.cornerRadius = {500, 0, 0, 0};  // clamped to half the smaller side
    EXPECT_NEAR(drawOnOutlineLength(r), 2 * (300 - 200) + 2 * M_PI * 50, 1e-9);
    RenderNode e = r;
    e.kind = RenderKind::Ellipse;
    const double a = 100, b = 50;
    // The usual approximation for an ellipse's circumference, with the half axes 100 and 50.
    EXPECT_NEAR(drawOnOutlineLength(e), M_PI * (3 * (a + b) - std::sqrt((3 * a + b) * (a + 3 * b))), 1e-9);
    RenderNode poly = r;
    poly.kind = RenderKind::Polygon;
    poly.points = {0, 0, 30, 0, 30, 40};
    // The side back to the first point counts as well: 30 + 40 + 50.
    EXPECT_NEAR(drawOnOutlineLength(poly), 120, 1e-9);
    QPainterPath line;
    line.moveTo(0, 0);
    line.lineTo(100, 0);
    EXPECT_NEAR(trimmedPath(line, 0.35).length(), 35, 1e-6);
    // A share of zero must give no path at all; a leftover point could be painted as a dot by
    // round caps.
    EXPECT_TRUE(trimmedPath(line, 0).isEmpty());
}

TEST(SceneReveal, ClipRectangles) {
    RenderNode n = rectNode("r", 0, 0, 200, 100, "#000");
    // A percentage of the box. Rectangles are relative to the middle of the 200 × 100 box, so
    // "left" keeps x from -100 to -50, "middle" narrows the width alone, and "center" narrows both
    // sides to 50 × 25.
    n.reveal = 25;
    struct Case {
        const char* dir;
        QRectF rect;
    } cases[] = {
        {"left", {-100, -50, 50, 100}},   {"right", {50, -50, 50, 100}},   {"up", {-100, -50, 200, 25}},
        {"down", {-100, 25, 200, 25}},    {"middle", {-25, -50, 50, 100}}, {"center", {-25, -12.5, 50, 25}},
    };
    for (const auto& c : cases) {
        n.revealDirection = c.dir;
        EXPECT_EQ(revealClipRect(n), c.rect) << c.dir;
    }
    // More than 100 is held at the whole box.
    n.reveal = 150;
    n.revealDirection = "left";
    EXPECT_EQ(revealClipRect(n), QRectF(-100, -50, 200, 100));
}

TEST(SceneSync, ReorderRemoveAndWrap) {
    SceneNode root;
    RenderNodeSync sync(&root);
    RenderNode a = rectNode("a", 0, 0, 10, 10, "#f00"), b = rectNode("b", 0, 0, 10, 10, "#0f0");
    sync.sync({a, b});
    // These pointers are kept to show that later syncs reuse the same scene nodes for the same ids
    // instead of building new ones.
    SceneNode* na = sync.getNode("a");
    SceneNode* nb = sync.getNode("b");
    ASSERT_TRUE(na && nb);
    EXPECT_EQ(root.indexOf(na), 0);
    sync.sync({b, a});
    EXPECT_EQ(sync.getNode("a"), na);
    // Child order is paint order, so it must follow the order of the list even when no node was
    // added or removed.
    EXPECT_EQ(root.indexOf(na), 1);
    EXPECT_EQ(root.indexOf(nb), 0);
    // Gaining a reveal moves the node into a wrapper; losing it moves it back.
    a.reveal = 50;
    sync.sync({b, a});
    EXPECT_EQ(sync.getNode("a"), na);
    EXPECT_NE(na->parent(), &root);
    // The wrapper takes over the node's place among its siblings; otherwise gaining a reveal would
    // change what is painted on top.
    EXPECT_EQ(root.indexOf(na->parent()), 1);
    a.reveal.reset();
    sync.sync({b, a});
    EXPECT_EQ(na->parent(), &root);
    EXPECT_EQ(root.indexOf(na), 1);
    sync.sync({a});
    // An id missing from the new list removes its scene node, both from the sync and from the
    // root.
    EXPECT_EQ(sync.size(), 1u);
    EXPECT_EQ(root.children().size(), 1u);
    EXPECT_EQ(sync.getNode("a"), na);
    // A kind change recreates the node.
    a.kind = RenderKind::Ellipse;
    sync.sync({a});
    // The node is fetched anew by id from here on; the old pointer na must not be used after the
    // kind has changed.
    EXPECT_NE(sync.getNode("a"), nullptr);
    EXPECT_EQ(sync.getNode("a")->data.kind, RenderKind::Ellipse);
    sync.destroy();
    EXPECT_TRUE(root.children().empty());
}

TEST(SceneDraw, RectDrawOnPhases) {
    // The box runs from 20 to 80 both ways with a 4 px stroke, so (50, 20) lies on the top edge,
    // (80, 50) on the right, (50, 80) on the bottom and (50, 50) in the fill.
    auto node = [](double drawOn, bool stroke) {
        RenderNode n = rectNode("r", 20, 20, 60, 60, "#0000ff");
        n.drawOn = drawOn;
        n.stroke.enabled = stroke;
        n.stroke.color = "#ff0000";
        n.stroke.width = 4;
        return n;
    };
    // Stroke traced from the top-left corner clockwise: at 35 the top and
    // right edges (half of the outline), no fill.
    QImage img = drawScene({node(35, true)});
    EXPECT_TRUE(pixelNear(img, 50, 20, QColor(255, 0, 0), 40, "drawon35-top"));
    EXPECT_TRUE(pixelNear(img, 80, 50, QColor(255, 0, 0), 40, "drawon35-right"));
    EXPECT_TRUE(pixelNear(img, 50, 80, QColor(0, 0, 0, 0), 10, "drawon35-bottom"));
    EXPECT_TRUE(pixelNear(img, 50, 50, QColor(0, 0, 0, 0), 10, "drawon35-inside"));
    img = drawScene({node(85, true)});
    EXPECT_TRUE(pixelNear(img, 50, 80, QColor(255, 0, 0), 40, "drawon85-bottom"));
    // The outline is complete at 70 and the fill fades in over the remaining 30: (85 - 70) / 30 =
    // 0.5, an alpha of about 128.
    EXPECT_TRUE(pixelNear(img, 50, 50, QColor(0, 0, 255, 128), 6, "drawon85-fill"));
    img = drawScene({node(100, false)});
    EXPECT_TRUE(pixelNear(img, 50, 50, QColor(0, 0, 255), 2, "drawon100"));
    // Without a stroke: a temporary outline in the fill colour, then nothing at 70.
    img = drawScene({node(70, false)});
    EXPECT_TRUE(pixelNear(img, 50, 50, QColor(0, 0, 0, 0), 2, "drawon70"));
    EXPECT_TRUE(pixelNear(img, 50, 20, QColor(0, 0, 0, 0), 2, "drawon70-edge"));
}

TEST(SceneDraw, GroupMaskAndInvertedMask) {
    RenderNode g;
    g.id = "g";
    g.kind = RenderKind::Group;
    g.width = 100;
    g.height = 100;
    g.centerX = 50;
    g.centerY = 50;
    g.children = {rectNode("r1", 0, 0, 50, 100, "#ff0000"), rectNode("r2", 50, 0, 50, 100, "#00ff00")};
    RenderNode mask;
    mask.id = "m";
    mask.kind = RenderKind::Ellipse;
    mask.width = 40;
    mask.height = 40;
    mask.centerX = 50;
    mask.centerY = 50;
    // The mask is the last child. It shapes the others and is not painted itself: the pixels
    // inside it show the red and green halves.
    g.children.push_back(mask);
    g.mask = m::GroupMask{false};
    QImage img = drawScene({g});
    // The circle has a radius of 20 around (50, 50), so (40, 50) and (60, 50) are inside it and
    // the corners are not.
    EXPECT_TRUE(pixelNear(img, 40, 50, QColor(255, 0, 0), 4, "mask-inside-left"));
    EXPECT_TRUE(pixelNear(img, 60, 50, QColor(0, 255, 0), 4, "mask-inside-right"));
    EXPECT_TRUE(pixelNear(img, 5, 5, QColor(0, 0, 0, 0), 4, "mask-outside"));
    // The flag turns the mask round: what lay inside the circle is cut out and the rest stays.
    g.mask = m::GroupMask{true};
    img = drawScene({g});
    EXPECT_TRUE(pixelNear(img, 40, 50, QColor(0, 0, 0, 0), 4, "invert-inside"));
    EXPECT_TRUE(pixelNear(img, 5, 5, QColor(255, 0, 0), 4, "invert-outside"));
    EXPECT_TRUE(pixelNear(img, 95, 95, QColor(0, 255, 0), 4, "invert-outside-right"));
}

TEST(SceneDraw, BlendModesFollowTheCompositingFormulas) {
    // Backdrop (200, 100, 50), source (100, 150, 200), both opaque.
    struct Case {
        const char* mode;
        QColor expected;
    } cases[] = {
        {"multiply", QColor(78, 59, 39)},      {"screen", QColor(222, 191, 211)},
        {"darken", QColor(100, 100, 50)},      {"lighten", QColor(200, 150, 200)},
        {"difference", QColor(100, 50, 150)},  {"exclusion", QColor(143, 132, 172)},
        {"color-dodge", QColor(255, 243, 232)}, {"color-burn", QColor(115, 0, 0)},
    };
    for (const auto& c : cases) {
        // The hex colours are the source (100, 150, 200) here and the backdrop (200, 100, 50)
        // below. For multiply, red is 100 × 200 / 255 = 78; for screen it is 100 + 200 - 78 = 222.
        RenderNode top = rectNode("t", 0, 0, 20, 20, "#6496c8");
        top.composite = c.mode;
        const QImage img = drawScene({rectNode("b", 0, 0, 20, 20, "#c86432"), top}, 20, 20);
        EXPECT_TRUE(pixelNear(img, 10, 10, c.expected, 3, QString("blend-") + c.mode)) << c.mode;
    }
    // Hue, saturation, colour and luminosity exist and keep alpha.
    for (const char* mode : {"hue", "saturation", "color", "luminosity", "overlay", "soft-light", "hard-light"}) {
        RenderNode top = rectNode("t", 0, 0, 20, 20, "#6496c8");
        top.composite = mode;
        const QImage img = drawScene({rectNode("b", 0, 0, 20, 20, "#c86432"), top}, 20, 20);
        EXPECT_EQ(img.pixelColor(10, 10).alpha(), 255) << mode;
        // Plain painting would leave exactly the source colour, so this catches a mode name that
        // has no effect.
        EXPECT_NE(img.pixelColor(10, 10), QColor(100, 150, 200)) << mode;
    }
}

TEST(SceneDraw, BlurredLayerAtHighZoomStaysBounded) {
    SceneNode root;
    RenderNodeSync sync(&root);
    RenderNode big = rectNode("big", 0, 0, 4000, 4000, "#ff0000");
    big.blur = 20;
    sync.sync({big});
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(8, 8);  // 32000 px wide at this zoom
    // Brings the layer's middle to the image's corner, so the 64 px show the 8 units from 2000 to
    // 2008, far from any blurred edge.
    p.translate(-2000, -2000);
    root.draw(p);
    p.end();
    const double ratio = sync.getNode("big")->effectPixelRatio;
    EXPECT_GT(ratio, 0);
    EXPECT_LT(ratio, 8);
    // 84 is the padding on both sides, 2 × (2 × 20 + 2). The sides are rounded up to whole pixels,
    // which can push the area slightly over the limit; the extra percent allows for that.
    EXPECT_LE(std::ceil((4000 + 84) * ratio) * std::ceil((4000 + 84) * ratio), maxCacheBitmapPixels * 1.01);
    // Still drawn (the middle of a large red square is red).
    EXPECT_TRUE(pixelNear(image, 32, 32, QColor(255, 0, 0), 4, "blur-bounded"));
}

TEST(SceneDraw, ImagePatternByFitAndCrop) {
    // A 200 × 100 picture in a 100 × 100 box: covering needs a scale of 1 and leaves 100 px too
    // many across, half of them on each side.
    const PatternPlacement cover = imagePatternPlacement(200, 100, "cover", std::nullopt, 100, 100);
    EXPECT_EQ(cover.scale, 1);
    EXPECT_EQ(cover.offsetX, -50);
    EXPECT_EQ(cover.offsetY, 0);
    const PatternPlacement contain = imagePatternPlacement(200, 100, "contain", std::nullopt, 100, 100);
    // Fitting the whole width needs 0.5; the picture is then 50 high and centred, with 25 above
    // it.
    EXPECT_EQ(contain.scale, 0.5);
    EXPECT_EQ(contain.offsetY, 25);
    m::CropRect crop;
    crop.x = 0.5;
    crop.width = 0.5;
    const PatternPlacement cropped = imagePatternPlacement(200, 100, "cover", crop, 100, 100);
    // The right half is 100 × 100 and fits the box at scale 1. The picture is moved left by 100 to
    // hide the other half.
    EXPECT_EQ(cropped.scale, 1);
    EXPECT_EQ(cropped.offsetX, -100);

    QImage picture(2, 1, QImage::Format_ARGB32_Premultiplied);
    picture.setPixelColor(0, 0, QColor(255, 0, 0));
    picture.setPixelColor(1, 0, QColor(0, 0, 255));
    RenderNode img = rectNode("i", 0, 0, 100, 100, "#000");
    img.kind = RenderKind::Image;
    img.image = picture;
    // The stated size differs from the 2 × 1 pixels of the bitmap; placement goes by the stated
    // size, so each pixel covers 100 units.
    img.imageWidth = 200;
    img.imageHeight = 100;
    img.crop = crop;  // the right (blue) half fills the box
    QImage out = drawScene({img});
    EXPECT_TRUE(pixelNear(out, 50, 50, QColor(0, 0, 255), 4, "image-crop"));
    // A null image is painted as a box in the missing media colour instead of leaving a gap.
    img.image = QImage();
    out = drawScene({img});
    EXPECT_TRUE(pixelNear(out, 50, 50, QColor(missingMediaColor), 2, "image-missing"));
}

TEST(SceneHit, GeometryAndLocks) {
    SceneNode root;
    RenderNodeSync sync(&root);
    RenderNode e = rectNode("e", 0, 0, 100, 100, "#000");
    e.kind = RenderKind::Ellipse;
    RenderNode r = rectNode("r", 80, 80, 20, 20, "#000");
    sync.sync({e, r});
    const SceneNode* hit = root.hitTest(QPointF(50, 50));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->attrs.id, "e");
    // The point is within the ellipse's bounding box, so a test by box alone would find it.
    EXPECT_EQ(root.hitTest(QPointF(3, 3)), nullptr);  // outside the ellipse's curve
    ASSERT_TRUE(root.hitTest(QPointF(90, 90)));
    EXPECT_EQ(root.hitTest(QPointF(90, 90))->attrs.id, "r");
    r.locked = true;
    sync.sync({e, r});
    // The locked rectangle is passed over, and the ellipse below it does not reach this far: (95,
    // 95) is about 64 from its middle and the radius is 50.
    EXPECT_EQ(root.hitTest(QPointF(95, 95)), nullptr);
}

TEST(LineDraw, HeadsCapsAndDrawOn) {
    // The shaft runs along y = 50 from x = 10 to x = 90.
    auto line = [](double drawOn, const char* start, const char* end) {
        RenderNode n;
        n.id = "l";
        n.kind = RenderKind::Line;
        n.width = 80;
        n.height = 20;
        n.centerX = 50;
        n.centerY = 50;
        n.stroke.enabled = true;
        n.stroke.color = "#000000";
        n.stroke.width = 2;
        n.drawOn = drawOn;
        n.startHead = start;
        n.endHead = end;
        return n;
    };
    // The lines drawn below are 2 wide, so their heads have a size of 12.
    EXPECT_EQ(m::lineHeadSize(2), 12);
    EXPECT_EQ(m::lineHeadSize(6), 18);
    QImage img = drawScene({line(0, "none", "triangle")});
    // At 0 neither the shaft nor the head may show, so the whole row is sampled.
    for (int x = 0; x < 100; x += 5) EXPECT_EQ(img.pixelColor(x, 50).alpha(), 0) << x;
    // At 35 half the length is drawn with the end head at the tip (x = 10 + 40).
    img = drawScene({line(35, "none", "triangle")});
    EXPECT_TRUE(pixelNear(img, 20, 50, QColor(0, 0, 0), 30, "line35-shaft"));
    EXPECT_TRUE(pixelNear(img, 46, 49, QColor(0, 0, 0), 60, "line35-head"));
    // Nothing is painted past the moving tip, not even a head at the line's final end.
    EXPECT_TRUE(pixelNear(img, 70, 50, QColor(0, 0, 0, 0), 4, "line35-beyond"));
    // Round caps with two plain ends: the cap reaches past the start.
    img = drawScene({line(100, "none", "none")});
    EXPECT_GT(img.pixelColor(9, 50).alpha(), 0);
    img = drawScene({line(100, "circle", "open")});
    EXPECT_TRUE(pixelNear(img, 16, 50, QColor(0, 0, 0), 30, "line-circle-head"));
    EXPECT_TRUE(pixelNear(img, 88, 50, QColor(0, 0, 0), 60, "line-open-tip"));
}

TEST(TextDraw, CursorRectangles) {
    // A cursor at x = 10 in a line that is 60 high. The sizes checked below follow the 40 px font
    // and not the line: 22 is 0.55 of it and 44 is 1.1.
    TextCursorPlacement c{"block", 10, 0, 60};
    const QRectF block = typewriterCursorRect(c, "400 40px \"Inter Variable\", sans-serif");
    EXPECT_NEAR(block.width(), 22, 1e-9);
    EXPECT_NEAR(block.height(), 44, 1e-9);
    EXPECT_NEAR(block.x(), 11.6, 1e-9);
    c.style = "bar";
    EXPECT_NEAR(typewriterCursorRect(c, "400 40px Inter").width(), 2.8, 1e-9);
    c.style = "underscore";
    // Measured down from the middle of the line: 30 + 15.2 = 45.2.
    EXPECT_NEAR(typewriterCursorRect(c, "400 40px Inter").y(), 30 + 0.38 * 40, 1e-9);
    const m::MeasureFont f = measureFontFromCss("italic 700 48px \"Inter Variable\", sans-serif");
    EXPECT_TRUE(f.italic);
    EXPECT_EQ(f.weight, 700);
    EXPECT_EQ(f.size, 48);
    // The "Variable" part of the CSS name is dropped, and the fallback family is ignored.
    EXPECT_EQ(f.family, "Inter");
}

TEST(TextDraw, StrokeOutsideTheGlyphsAndShadow) {
    // Must come before layoutText(), which needs text measured.
    installTextMeasurer();
    QString family = "Inter";
    if (!loadFont(family)) {
        // Without the built-in fonts, a system font imported for the test.
        QFile file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
        // Without any font there is nothing to compare, so the test is skipped and does not fail.
        if (!file.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no font to draw with";
        family = "Scene Sample";
        ASSERT_TRUE(loadImportedFont(family, file.readAll(), 700).face);
    }
    m::TextBlock block;
    block.text = "II";
    block.font.family = family;
    block.font.size = 60;
    block.font.weight = 700;
    block.autoWidth = true;
    block.align = "left";
    auto layout = m::layoutText(block);
    RenderNode t;
    t.id = "t";
    t.kind = RenderKind::Text;
    t.layout = layout;
    t.font = m::cssFont(family, 700, 60, false);
    t.width = layout->width;
    t.height = layout->height;
    // With the pivot at the corner, the centre fields give the top left of the text.
    t.pivotX = 0;
    t.pivotY = 0;
    t.centerX = 10;
    t.centerY = 10;
    t.fill = m::Fill::solid("#0000ff");
    ASSERT_FALSE(layout->lines.empty());
    // A layout can have lines even if the font yields no outlines; the counts below would then
    // mean nothing.
    ASSERT_FALSE(textPath(measureFontFromCss(t.font), "II").isEmpty()) << t.font.toStdString();
    const QImage plain = drawScene({t}, 120, 100);
    // The tests count pixels instead of sampling places, because the glyph shapes depend on which
    // font was found.
    int plainCount = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x) plainCount += plain.pixelColor(x, y).alpha() > 128;
    ASSERT_GT(plainCount, 100);
    t.stroke.enabled = true;
    t.stroke.width = 4;
    t.stroke.color = "#ff0000";
    const QImage stroked = drawScene({t}, 120, 100);
    int strokedCount = 0, red = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x) {
            const QColor c = stroked.pixelColor(x, y);
            strokedCount += c.alpha() > 128;
            red += c.red() > 200 && c.blue() < 60;
        }
    // The stroke adds covered pixels around the letters; one kept within the glyphs would leave
    // the count unchanged.
    EXPECT_GT(strokedCount, plainCount);
    EXPECT_GT(red, 50);
    // The stroke is turned off again, so that green can come from the shadow alone. Without blur
    // and moved down by 20, the shadow is a sharp copy that shows below the blue letters.
    t.stroke.enabled = false;
    t.shadow.enabled = true;
    t.shadow.blur = 0;
    t.shadow.offsetX = 0;
    t.shadow.offsetY = 20;
    t.shadow.color = "#00ff00";
    const QImage shadowed = drawScene({t}, 120, 100);
    int green = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 120; ++x) green += shadowed.pixelColor(x, y).green() > 200;
    EXPECT_GT(green, 50);
    // Takes the family imported for this test out again, so that later tests in the same process
    // do not find it.
    if (family != "Inter") removeImportedFontFamily(family);
}
