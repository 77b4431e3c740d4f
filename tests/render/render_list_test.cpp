/*
 * Turns small layer lists into render nodes at a chosen time and checks what a renderer would
 * receive. Tests build frozen layers with make() and block(), set time, asset lookups, hidden ids
 * or a cache of playing video frames in RenderOptions, and call renderNodesForLayers(). Stored
 * layer values, animations sampled at timeMs and resolved pictures come together in the nodes.
 * Solid-coloured pictures let a single pixel tell which source was used: image, video poster or
 * playing frame. Frame backgrounds go through resolveFrameBackground() with the same options.
 */
#include "document/edit.h"
#include "render/render_list.h"

#include <gtest/gtest.h>

#include "support/animation_blocks.h"

using namespace tovasco::engine;
namespace m = tovasco::model;
using m::AnimationBlock;
using m::AnimationValue;
using m::Layer;
using m::LayerType;

namespace {

// The id comes from the property alone, so two blocks for the same property on one layer would
// share an id.
AnimationBlock block(const char* property, AnimationValue from, AnimationValue to, double startMs, double durationMs) {
    return tovasco::test_support::animationBlock(QString("b-") + property, property, std::move(from), std::move(to),
                                                 startMs, durationMs);
}

// Ends at the layer's own opacity instead of a fixed number. With the default of 1 the value at t
// ms is t / 1000, which the tests below rely on.
AnimationBlock fadeIn() { return block("opacity", AnimationValue::absolute(0), AnimationValue::base(), 0, 1000); }

// Gives each layer the same box, so its middle is (100 + 150, 200 + 50) = (250, 250) unless fn
// changes it. The callback runs after the defaults and before freeze(), the last moment at which
// the layer can be edited. An empty callback is skipped, since calling an empty std::function
// throws.
m::LayerPtr make(const char* id, LayerType type, std::function<void(Layer&)> fn = {}) {
    Layer l;
    l.id = id;
    l.name = id;
    l.type = type;
    l.x = 100;
    l.y = 200;
    l.width = 300;
    l.height = 100;
    if (fn) fn(l);
    return m::freeze(std::move(l));
}

QImage picture(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is filled before use.
    img.fill(c);
    return img;
}

// One layer of each kind, each fading in over the first second.
m::LayerList everyKind() {
    auto faded = [](std::function<void(Layer&)> fn) {
        // Captures by value: the returned lambda is called after faded() has returned and its
        // parameter is gone.
        return [fn](Layer& l) {
            l.animations.push_back(fadeIn());
            if (fn) fn(l);
        };
    };
    return {
        make("rect", LayerType::Rect, faded([](Layer& l) { l.cornerRadius = 12; })),
        make("ellipse", LayerType::Ellipse, faded({})),
        make("text", LayerType::Text, faded([](Layer& l) { l.text = "Hello"; })),
        make("polygon", LayerType::Polygon, faded([](Layer& l) { l.sides = 5; })),
        make("star", LayerType::Star, faded({})),
        make("path", LayerType::Path, faded([](Layer& l) { l.path = "M0 0 L100 0 L100 100 Z"; })),
        make("line", LayerType::Line, faded([](Layer& l) { l.endHead = "arrow"; })),
        make("icon", LayerType::Icon, faded([](Layer& l) {
            l.iconName = "star";
            l.fill = m::Fill::solid("#ff0000");
        })),
        make("image", LayerType::Image, faded([](Layer& l) { l.assetId = "img"; })),
        make("video", LayerType::Video, faded([](Layer& l) { l.assetId = "vid"; })),
        make("group", LayerType::Group, faded([](Layer& g) {
            g.flipX = true;
            g.children = {make("child", LayerType::Rect)};
        })),
    };
}

// Knows exactly one image, "img" in green, and one video, "vid" with a blue poster; any other id
// counts as not imported. The picture handed over for the video is 64 × 36, while the size stated
// for it is 640 × 360.
RenderOptions withAssets() {
    RenderOptions o;
    o.resolveImage = [](const QString& id) -> std::optional<ImageAssetView> {
        if (id != "img") return std::nullopt;
        return ImageAssetView{picture(40, 20, Qt::green), 40, 20};
    };
    o.resolveVideo = [](const QString& id) -> std::optional<VideoAssetView> {
        if (id != "vid") return std::nullopt;
        return VideoAssetView{"vid", picture(64, 36, Qt::blue), 640, 360, 4000};
    };
    return o;
}

}  // namespace

TEST(RenderList, OneNodePerLayerOfEveryKindAtThreeTimes) {
    const m::LayerList layers = everyKind();
    // Eleven layer types map to fewer node kinds: a star arrives as a polygon and a video as an
    // image.
    const RenderKind kinds[] = {RenderKind::Rect,  RenderKind::Ellipse, RenderKind::Text,  RenderKind::Polygon,
                                RenderKind::Polygon, RenderKind::Path,  RenderKind::Line,  RenderKind::Icon,
                                RenderKind::Image, RenderKind::Image,   RenderKind::Group};
    for (double t : {0.0, 500.0, 1000.0}) {
        RenderOptions o = withAssets();
        o.timeMs = t;
        const auto nodes = renderNodesForLayers(layers, o);
        // Holds at time 0 too, where the opacity is 0: a fully transparent layer still gets its
        // node, so indexes into both lists match.
        ASSERT_EQ(nodes.size(), layers.size()) << t;
        for (size_t i = 0; i < nodes.size(); ++i) {
            EXPECT_EQ(nodes[i].id, layers[i]->id);
            EXPECT_EQ(nodes[i].kind, kinds[i]) << nodes[i].id.toStdString();
            EXPECT_DOUBLE_EQ(nodes[i].opacity, t / 1000) << nodes[i].id.toStdString();
        }
    }
    RenderOptions o = withAssets();
    const auto nodes = renderNodesForLayers(layers, o);
    const RenderNode& rect = nodes[0];
    EXPECT_EQ(rect.centerX, 250);  // x + 0.5 × width
    EXPECT_EQ(rect.centerY, 250);
    // The layer's single radius is spread over four corners.
    EXPECT_EQ(rect.cornerRadius, (std::array<double, 4>{12, 12, 12, 12}));
    EXPECT_EQ(rect.composite, "source-over");
    // Points are a flat list of x and y values, two numbers for each corner.
    EXPECT_EQ(nodes[3].points.size(), 10u);  // five corners
    EXPECT_EQ(nodes[4].points.size(), 20u);  // star: ten
    EXPECT_EQ(nodes[5].path, "M0 0 L100 0 L100 100 Z");
    EXPECT_EQ(nodes[6].endHead, "arrow");
    EXPECT_EQ(nodes[7].color, "#ff0000");
    EXPECT_EQ(nodes[7].iconStyle, "outline");
    EXPECT_EQ(nodes[8].imageWidth, 40);
    EXPECT_EQ(nodes[8].image.pixel(0, 0), qRgba(0, 255, 0, 255));
    EXPECT_EQ(nodes[9].image.pixel(0, 0), qRgba(0, 0, 255, 255));  // the poster
    const RenderNode& group = nodes[10];
    // The group keeps its flip as a flag, and its scale stays 1.
    EXPECT_TRUE(group.flipX);
    EXPECT_EQ(group.scaleX, 1);
    ASSERT_EQ(group.children.size(), 1u);
    EXPECT_EQ(group.children[0].id, "child");
    ASSERT_TRUE(nodes[2].layout);
    EXPECT_FALSE(nodes[2].font.isEmpty());
}

TEST(RenderList, DesignOnlyShowsStoredValuesAndPosters) {
    VideoFrameCache frames;
    // The cache key is "layer:" plus the layer's id. Red sets this playing frame apart from the
    // blue poster.
    frames.present("layer:video", picture(64, 36, Qt::red), "vid@0.0000", {64, 36}, std::nullopt);
    m::LayerList layers = everyKind();
    layers.push_back(make("counter", LayerType::Text, [](Layer& l) {
        l.text = "0";
        // Counts from 0 to 500 over one second, so at 500 ms the live text reads 250.
        l.animations.push_back(block("count", AnimationValue::absolute(0), AnimationValue::absolute(500), 0, 1000));
    }));
    RenderOptions o = withAssets();
    o.videoFrames = &frames;
    o.timeMs = 500;
    const auto live = renderNodesForLayers(layers, o);
    EXPECT_EQ(live[9].image.pixel(0, 0), qRgba(255, 0, 0, 255));  // the playing frame
    EXPECT_EQ(live.back().layout->lines.at(0).text, "250");
    // From here the same layers at the same time ignore animation: opacity is 1 and not 0.5, the
    // video shows its poster although a playing frame is cached, and the counter shows its stored
    // "0".
    o.designOnly = true;
    const auto design = renderNodesForLayers(layers, o);
    ASSERT_EQ(design.size(), layers.size());
    for (const auto& n : design) EXPECT_EQ(n.opacity, 1) << n.id.toStdString();
    EXPECT_EQ(design[9].image.pixel(0, 0), qRgba(0, 0, 255, 255));
    EXPECT_EQ(design.back().layout->lines.at(0).text, "0");
    EXPECT_FALSE(design.back().units.has_value());
}

TEST(RenderList, HiddenAndInvisibleLayers) {
    const m::LayerList layers = {
        make("hidden", LayerType::Rect),
        make("off", LayerType::Rect, [](Layer& l) { l.visible = false; }),
        make("shown-later", LayerType::Rect, [](Layer& l) {
            l.visible = false;
            // A block of zero length switches at its start: at 100 ms the stored visible = false
            // still holds, and at 500 ms the layer is shown.
            l.animations.push_back(block("hideShow", AnimationValue::absolute(false), AnimationValue::absolute(true), 400, 0));
        }),
    };
    RenderOptions o;
    // Listed ids are left out even though the layer itself is visible.
    o.hiddenIds = {"hidden"};
    o.timeMs = 100;
    EXPECT_TRUE(renderNodesForLayers(layers, o).empty());
    o.timeMs = 500;
    const auto nodes = renderNodesForLayers(layers, o);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].id, "shown-later");
}

TEST(RenderList, RepeaterCopiesInOrderLockedAndDelayed) {
    const m::LayerList layers = {make("dot", LayerType::Ellipse, [](Layer& l) {
        m::Repeater r;
        r.mode = "linear";
        r.count = 5;
        // The gap is measured between boxes, so neighbouring copies lie 300 + 10 = 310 apart.
        r.gapX = 10;
        r.staggerMs = 200;
        l.repeater = r;
        l.animations.push_back(block("opacity", AnimationValue::absolute(0), AnimationValue::base(), 0, 1000));
    })};
    RenderOptions o;
    o.timeMs = 300;
    const auto nodes = renderNodesForLayers(layers, o);
    ASSERT_EQ(nodes.size(), 5u);
    // Copies come in reverse with the original last, so that it is painted on top. Copies carry
    // "#n" after the id; the original keeps its plain id.
    const char* ids[] = {"dot#4", "dot#3", "dot#2", "dot#1", "dot"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(nodes[i].id, ids[i]);
        // Only the original, at index 4, can be picked; the copies are locked.
        EXPECT_EQ(nodes[i].locked, i < 4) << i;
    }
    EXPECT_EQ(nodes[4].centerX, 250);
    EXPECT_EQ(nodes[3].centerX, 250 + 310);
    // The original is at 300 ms of its fade, so 0.3. Each further copy runs 200 ms behind the one
    // before it.
    EXPECT_DOUBLE_EQ(nodes[4].opacity, 0.3);
    EXPECT_DOUBLE_EQ(nodes[3].opacity, 0.1);  // delayed by 200 ms
    EXPECT_DOUBLE_EQ(nodes[2].opacity, 0);    // evaluated at -100 ms, before its fade starts
}

TEST(RenderList, RepeatedVideoCopiesShowThePlayingFrame) {
    VideoFrameCache frames;
    frames.present("layer:clip", picture(16, 9, Qt::red), "vid@1", {16, 9}, std::nullopt);
    // A video used as a fill has its own key prefix, "fill:", and its own colour here, so a mix-up
    // with the layer's frame would show.
    frames.present("fill:box", picture(16, 9, Qt::yellow), "vid@1", {16, 9}, std::nullopt);
    m::Repeater r;
    r.mode = "linear";
    r.count = 3;
    const m::LayerList layers = {
        make("clip", LayerType::Video, [&](Layer& l) {
            l.assetId = "vid";
            l.repeater = r;
        }),
        make("box", LayerType::Rect, [&](Layer& l) {
            l.fill.type = m::FillType::Video;
            l.fill.assetId = "vid";
            l.repeater = r;
        }),
    };
    RenderOptions o = withAssets();
    o.videoFrames = &frames;
    const auto nodes = renderNodesForLayers(layers, o);
    // Three copies of each layer, the clip's first. The cache holds just the plain ids "clip" and
    // "box", so the copies must look up their frame by the original's id and not by one such as
    // "clip#2".
    ASSERT_EQ(nodes.size(), 6u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(nodes[i].image.pixel(0, 0), qRgba(255, 0, 0, 255)) << i;
    for (size_t i = 3; i < 6; ++i) {
        const auto* pic = std::get_if<PictureFill>(&nodes[i].fill);
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic->image.pixel(0, 0), qRgba(255, 255, 0, 255)) << i;
    }
}

TEST(RenderList, NestedRepeatersStayWithinTheBudget) {
    m::Repeater r;
    r.mode = "grid";
    r.columns = 20;
    // Three nested levels of 200 would make 200 × 200 × 200 = 8,000,000 leaves, far too many to
    // build.
    r.rows = 10;  // 200 copies at each level
    auto leaf = make("leaf", LayerType::Rect, [&](Layer& l) { l.repeater = r; });
    auto inner = make("inner", LayerType::Group, [&](Layer& g) {
        g.children = {leaf};
        g.repeater = r;
    });
    auto outer = make("outer", LayerType::Group, [&](Layer& g) {
        g.children = {inner};
        g.repeater = r;
    });
    RenderOptions o;
    RenderListStats stats;
    const auto nodes = renderNodesForLayers({outer}, o, false, &stats);
    EXPECT_LE(stats.nodes, defaultRenderNodeBudget);
    // The copies that did not fit are counted, so a caller can tell that the list was cut.
    EXPECT_GT(stats.leftOut, 0);
    ASSERT_FALSE(nodes.empty());
    // The layer itself is kept (on top, last).
    EXPECT_EQ(nodes.back().id, "outer");
}

TEST(RenderList, FillsStrokesShadowsAndSkew) {
    const m::LayerList layers = {
        make("text", LayerType::Text, [](Layer& l) {
            l.text = "Hi";
            l.fill.type = m::FillType::Video;
            l.fill.assetId = "vid";
        }),
        make("sheared", LayerType::Rect, [](Layer& l) {
            l.flipX = true;
            l.animations.push_back(block("skew", AnimationValue::absolute(m::Json::array({80, -75})),
                                         AnimationValue::absolute(m::Json::array({80, -75})), 0, 0));
        }),
    };
    const auto nodes = renderNodesForLayers(layers, withAssets());
    ASSERT_EQ(nodes.size(), 2u);
    // Text does not take a video as its fill, even when the asset can be found: a plain colour
    // stands in for it.
    const auto* solid = std::get_if<m::Fill>(&nodes[0].fill);
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->color, "#d6d3d1");
    // Skew is limited to 60 degrees either way: 80 becomes 60 and -75 becomes -60.
    EXPECT_EQ(nodes[1].skewX, 60);
    EXPECT_EQ(nodes[1].skewY, -60);
    EXPECT_EQ(nodes[1].scaleX, -1);
    // The flip has moved into the negative scale, so the flag must be off; applying both would
    // cancel the flip.
    EXPECT_FALSE(nodes[1].flipX);
}

TEST(RenderList, RightAlignedAutoWidthText) {
    const m::LayerList layers = {make("t", LayerType::Text, [](Layer& l) {
        l.text = "Hi";
        l.align = "right";
        l.autoWidth = true;
        l.width = 300;
    })};
    const auto nodes = renderNodesForLayers(layers, RenderOptions{});
    ASSERT_EQ(nodes.size(), 1u);
    const RenderNode& n = nodes[0];
    // The node's centre is the place of its pivot, so the left edge is found by going back by the
    // pivot's share of the width.
    const double left = n.centerX - n.pivotX * n.width;
    // The box measured from the text replaces the stored 300 but keeps the right edge at 400.
    EXPECT_DOUBLE_EQ(left, 100 + 300 - n.width);
    // Vertically the text sits in the middle of the 100 px box: a text 40 high would start at 200
    // + 30 = 230.
    EXPECT_DOUBLE_EQ(n.centerY - n.pivotY * n.height, 200 + (100 - n.height) / 2);
}

TEST(RenderList, ScrambleChangesEvery66Ms) {
    auto nodesAt = [](double scramble, double t) {
        // The scramble value is the same from start to end, so the time changes only the choice of
        // characters and not how many are scrambled.
        const m::LayerList layers = {make("t", LayerType::Text, [&](Layer& l) {
            l.text = "Decode 42!";
            l.animations.push_back(block("scramble", AnimationValue::absolute(scramble), AnimationValue::absolute(scramble), 0, 5000));
        })};
        RenderOptions o;
        o.timeMs = t;
        return renderNodesForLayers(layers, o);
    };
    auto text = [](const std::vector<RenderNode>& nodes) {
        QString s;
        // Without units the result stays empty; the caller can then tell text drawn whole from
        // text drawn by character.
        if (nodes.at(0).units)
            for (const auto& u : *nodes[0].units) s += u.text;
        return s;
    };
    const QString a = text(nodesAt(100, 0));
    ASSERT_EQ(a.size(), 9);  // the character units: the space is not one
    EXPECT_NE(a, "Decode42!");
    // Each replacement keeps the class of its character: capital for D, small letter for e, digit
    // for 4 and a sign for the exclamation mark.
    EXPECT_TRUE(a[0].isUpper());
    EXPECT_TRUE(a[1].isLower());
    EXPECT_TRUE(a[6].isDigit());
    EXPECT_FALSE(a[8].isLetterOrNumber());
    // The choice holds for a whole step: 0 and 65 ms fall in the first, 66 ms opens the second.
    // The same time must give the same text, or redrawing a frame would change it.
    EXPECT_EQ(text(nodesAt(100, 65)), a);
    EXPECT_NE(text(nodesAt(100, 66)), a);
    EXPECT_FALSE(nodesAt(0, 0)[0].units.has_value());
    // Half scrambled: the text resolves from its start.
    const QString half = text(nodesAt(50, 0));
    // At 50 the first five of the nine units already show their real character.
    EXPECT_EQ(half.left(5), "Decod");
}

// No mode and "normal" both mean plain painting; the name of a blend mode such as "multiply"
// passes through as it is.
TEST(RenderList, BlendComposite) {
    EXPECT_EQ(blendComposite(std::nullopt), "source-over");
    EXPECT_EQ(blendComposite(QString("normal")), "source-over");
    EXPECT_EQ(blendComposite(QString("multiply")), "multiply");
}

TEST(RenderList, FrameBackgroundResolvesVideo) {
    VideoFrameCache frames;
    m::Frame frame;
    frame.id = "f";
    frame.background.type = m::FillType::Video;
    frame.background.assetId = "vid";
    RenderOptions o = withAssets();
    o.videoFrames = &frames;
    // The cache is still empty here, so the poster is used.
    auto bg = resolveFrameBackground(frame, o);
    ASSERT_TRUE(std::holds_alternative<PictureFill>(bg));
    EXPECT_EQ(std::get<PictureFill>(bg).image.pixel(0, 0), qRgba(0, 0, 255, 255));  // poster before any frame
    // Backgrounds are looked up under "bg:" plus the frame's id, apart from layers and fills.
    frames.present("bg:f", picture(8, 8, Qt::red), "vid@0", {8, 8}, std::nullopt);
    bg = resolveFrameBackground(frame, o);
    EXPECT_EQ(std::get<PictureFill>(bg).image.pixel(0, 0), qRgba(255, 0, 0, 255));
    frame.background = m::Fill::solid("#123456");
    EXPECT_TRUE(std::holds_alternative<m::Fill>(resolveFrameBackground(frame, o)));
}

TEST(RenderList, PictureFillsOfShapesAndBackgroundsCarryTheirPicture) {
    m::Fill photo;
    photo.type = m::FillType::Image;
    photo.assetId = "img";
    photo.fit = "contain";
    // The crop is given in fractions of the picture: here the middle half of its width at full
    // height.
    photo.crop = m::CropRect{0.25, 0, 0.5, 1};
    m::Fill gone = photo;
    gone.assetId = "deleted";
    const m::LayerList layers = {
        make("ellipse", LayerType::Ellipse, [&](Layer& l) { l.fill = photo; }),
        make("text", LayerType::Text, [&](Layer& l) { l.fill = photo; }),
        make("missing", LayerType::Rect, [&](Layer& l) { l.fill = gone; }),
    };
    const auto nodes = renderNodesForLayers(layers, withAssets());
    ASSERT_EQ(nodes.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        const auto* pic = std::get_if<PictureFill>(&nodes[i].fill);
        ASSERT_NE(pic, nullptr) << i;
        EXPECT_EQ(pic->image.pixel(0, 0), qRgba(0, 255, 0, 255)) << i;
        // The crop is passed on and not yet applied: the size is still the whole picture's 40 ×
        // 20.
        EXPECT_EQ(pic->width, 40) << i;
        EXPECT_EQ(pic->height, 20) << i;
        EXPECT_EQ(pic->fit, "contain") << i;
        EXPECT_EQ(pic->crop, photo.crop) << i;
    }
    // A picture no longer imported stays a fill, drawn as missing media.
    ASSERT_TRUE(std::holds_alternative<m::Fill>(nodes[2].fill));
    EXPECT_EQ(std::get<m::Fill>(nodes[2].fill), gone);

    // The fill's adjustments are baked into the picture.
    m::Fill dim = photo;
    // Starts from neutral values, so that brightness is the one adjustment that can change the
    // picture.
    m::ImageAdjustments a = neutralAdjustments();
    a.brightness = -100;
    dim.adjustments = a;
    const auto darker = renderNodesForLayers({make("dim", LayerType::Rect, [&](Layer& l) { l.fill = dim; })}, withAssets());
    ASSERT_EQ(darker.size(), 1u);
    const auto* pic = std::get_if<PictureFill>(&darker[0].fill);
    ASSERT_NE(pic, nullptr);
    // The picture's green is 255 before the adjustment, so a value below 200 shows that it was
    // applied.
    EXPECT_LT(qGreen(pic->image.pixel(0, 0)), 200);

    m::Frame frame;
    frame.id = "f";
    frame.background = photo;
    const RenderFill bg = resolveFrameBackground(frame, withAssets());
    ASSERT_TRUE(std::holds_alternative<PictureFill>(bg));
    EXPECT_EQ(std::get<PictureFill>(bg).image.pixel(0, 0), qRgba(0, 255, 0, 255));
}
