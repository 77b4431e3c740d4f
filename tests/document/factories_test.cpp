/*
 * Pins down the starting values of new projects and layers, the boxes they get on a square and a
 * wide canvas, the ids made for them, and the parsing and formatting of colours. The functions are
 * called directly, without a store. Numbers are compared exactly, so a changed default or a
 * different rounding shows up here.
 */
#include "document/colors.h"
#include "document/factories.h"

#include <gtest/gtest.h>

#include <set>

using namespace tovasco::model;

TEST(Factories, DefaultProject) {
    ProjectPtr p = createProject();
    EXPECT_EQ(p->version, 1);
    EXPECT_FALSE(p->id.isEmpty());
    EXPECT_EQ(p->name, "Untitled project");
    EXPECT_EQ(p->canvas.width, 1080);
    EXPECT_EQ(p->canvas.height, 1080);
    EXPECT_EQ(p->canvas.presetId, QString("square"));
    EXPECT_EQ(p->fps, 30);
    ASSERT_EQ(p->frames.size(), 1u);
    EXPECT_TRUE(p->audioClips.empty());
    EXPECT_FALSE(p->components.has_value());
    const Frame& f = *p->frames[0];
    EXPECT_EQ(f.name, "Frame 1");
    EXPECT_EQ(f.durationMs, 3000);
    EXPECT_EQ(f.background.type, FillType::Solid);
    EXPECT_EQ(f.background.color, "#ffffff");
    EXPECT_TRUE(f.layers.empty());
    EXPECT_EQ(f.transitionOut.type, "none");
    EXPECT_FALSE(f.camera.has_value());
}

TEST(Factories, OverridesWinOverDefaultsAndBox) {
    // The callback runs after the defaults and the computed box, so x becomes 5 instead of the
    // centred 324, and fields it leaves alone keep their defaults.
    Layer r = createRectLayer(defaultCanvas(), [](Layer& l) {
        l.x = 5;
        l.cornerRadius = 12;
    });
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.cornerRadius, 12);
    EXPECT_EQ(r.name, "Rectangle");
    EXPECT_EQ(r.fill.color, "#84cc16");
    EXPECT_FALSE(r.stroke.enabled);
    EXPECT_EQ(r.shadow.color, "#00000040");
    // Optional fields stay unset, which is not the same as holding false or zero.
    EXPECT_FALSE(r.pivot.has_value());
    EXPECT_FALSE(r.flipX.has_value());
}

struct BoxCase {
    const char* what;
    double canvasW, canvasH;
    Layer layer;
    double x, y, w, h;
};

TEST(Factories, BoxesOnTwoCanvasSizes) {
    Canvas square = defaultCanvas();
    Canvas wide;
    wide.width = 1920;
    wide.height = 1080;
    // Boxes are centred and sized from the canvas. A rectangle takes 0.4 of the shorter side, 432,
    // so on the wide canvas x is (1920 - 432) / 2 = 744. Pictures and videos fit within 0.6 of
    // each side: 100 x 4000 shrinks to 648 high and 16.2 wide, rounded to 16. The 10 x 10 picture
    // is not enlarged.
    const BoxCase cases[] = {
        {"rect square", 1080, 1080, createRectLayer(square), 324, 324, 432, 432},
        {"rect wide", 1920, 1080, createRectLayer(wide), 744, 324, 432, 432},
        {"icon wide", 1920, 1080, createIconLayer(wide, "ArrowRight"), 798, 378, 324, 324},
        {"line wide", 1920, 1080, createLineLayer(wide), 690, 534, 540, 12},
        {"arrow square", 1080, 1080, createLineLayer(square, "arrow"), 270, 522, 540, 36},
        {"tall picture", 1080, 1080, createImageLayer(square, {"a", "pic.png", 100, 4000}), 532, 216, 16, 648},
        {"tiny picture", 1080, 1080, createImageLayer(square, {"a", "pic.png", 10, 10}), 535, 535, 10, 10},
        {"video wide", 1920, 1080, createVideoLayer(wide, {"v", "clip.mp4", 1920, 1080}), 384, 216, 1152, 648},
    };
    for (const BoxCase& c : cases) {
        EXPECT_EQ(c.layer.x, c.x) << c.what;
        EXPECT_EQ(c.layer.y, c.y) << c.what;
        EXPECT_EQ(c.layer.width, c.w) << c.what;
        EXPECT_EQ(c.layer.height, c.h) << c.what;
    }
}

TEST(Factories, KindFields) {
    const Canvas c = defaultCanvas();
    Layer star = createStarLayer(c);
    EXPECT_EQ(star.fill.color, "#facc15");
    EXPECT_EQ(star.points, 5);
    EXPECT_EQ(star.innerRatio, 0.45);
    EXPECT_EQ(createPolygonLayer(c).sides, 6);
    Layer arrow = createLineLayer(c, "arrow");
    EXPECT_EQ(arrow.name, "Arrow");
    EXPECT_EQ(arrow.endHead, "triangle");
    EXPECT_TRUE(arrow.stroke.enabled);
    EXPECT_EQ(arrow.stroke.width, 12);
    Layer icon = createIconLayer(c, "Building2");
    // The layer's name is made from the icon's, with a space put before the number.
    EXPECT_EQ(icon.name, "Building 2");
    EXPECT_EQ(icon.fill.color, "#1c1917");
    EXPECT_EQ(icon.iconStrokeWidth, 2);
    Layer video = createVideoLayer(c, {"v", "Clip", 100, 100});
    EXPECT_EQ(video.type, LayerType::Video);
    // Looping is left unset on a new video, not set to false.
    EXPECT_FALSE(video.loop.has_value());
    EXPECT_EQ(video.volume, 1);
    Layer path = createPathLayer(c, {"heart", "Heart", "M0 0L100 100"});
    EXPECT_EQ(path.name, "Heart");
    EXPECT_EQ(path.shapeId, "heart");
    Layer text = createTextLayer(c, TextPreset::Heading);
    EXPECT_EQ(text.name, "Heading");
    EXPECT_EQ(text.text, "Add a heading");
    EXPECT_EQ(text.font.family, "Inter");
    EXPECT_EQ(text.font.weight, 800);
    EXPECT_EQ(text.font.size, 96);
    EXPECT_EQ(text.font.letterSpacing, -1);
    EXPECT_EQ(text.align, "center");
    EXPECT_TRUE(text.autoWidth);
}

TEST(Factories, LineBoxHeight) {
    // A head is three times the line's width but at least 12: width 2 would give 6 and is raised,
    // width 10 gives 30.
    EXPECT_EQ(lineHeadSize(2), 12);
    EXPECT_EQ(lineHeadSize(10), 30);
    EXPECT_EQ(lineBoxHeight(12, "none", "none"), 12);
    EXPECT_EQ(lineBoxHeight(12, "none", "triangle"), 36);
    // Without heads the box is as high as the line, but never below 1.
    EXPECT_EQ(lineBoxHeight(0.2, "none", "none"), 1);
    // A head at either end is enough: 2.5 gives 7.5, raised to 12.
    EXPECT_EQ(lineBoxHeight(2.5, "circle", "none"), 12);
}

TEST(Factories, IdsAreDistinct) {
    std::set<QString> ids;
    for (int i = 0; i < 50; ++i) {
        ids.insert(createId());
        ids.insert(createFallbackId());
    }
    // Both generators feed one set, so an id shared between them would also lower the count of
    // 100.
    EXPECT_EQ(ids.size(), 100u);
    EXPECT_TRUE(createFallbackId().startsWith("id-"));
}

TEST(Colors, ParseAndFormat) {
    // Each short digit is doubled, so "a" becomes "aa", which is 170.
    EXPECT_EQ(parseColor("#abc"), (Rgba{170, 187, 204, 1}));
    // Unreadable input gives opaque black rather than an error.
    EXPECT_EQ(parseColor("not a colour"), (Rgba{0, 0, 0, 1}));
    EXPECT_EQ(parseColor("#ff000080").a, 128 / 255.0);
    // An alpha of 0.5 is 127.5 out of 255, which rounds up to 128, or 80 in hex.
    EXPECT_EQ(formatHex({255, 0, 0, 0.5}), "#ff000080");
    EXPECT_EQ(formatHex({255, 0, 0, 1}), "#ff0000");
    // An alpha that rounds to ff is opaque: never "#ff0000ff".
    EXPECT_EQ(formatHex({255, 0, 0, 0.999}), "#ff0000");
    // Channels are clamped before formatting: 300 becomes ff, -4 becomes 00, and 127.5 rounds to
    // 80.
    EXPECT_EQ(formatHex({300, -4, 127.5, 1}), "#ff0080");
    EXPECT_EQ(normalizeHex("  #ABCD "), QString("#aabbccdd"));
    // Five digits match no accepted form, so there is no result, unlike parseColor with its black.
    EXPECT_FALSE(normalizeHex("#abcde").has_value());
    EXPECT_EQ(normalizeHex("1C1917"), QString("#1c1917"));
    EXPECT_EQ(mixColors("#000000", "#ffffff", 0.5), "#808080");
    // The alpha is 128/255 written out in full, not shortened to 0.5.
    EXPECT_EQ(toRgbaString("#ff000080"), "rgba(255, 0, 0, 0.5019607843137255)");
    EXPECT_EQ(toRgbaString("#1c1917"), "rgba(28, 25, 23, 1)");
}
