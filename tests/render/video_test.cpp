/*
 * Covers a cache of decoded video pictures, the copies made by a repeater, and the list of videos
 * needed at a given time. frameVideoUses and videoUsesAt name each use with a key such as
 * "layer:clip" or "bg:f1", and the cache tests store pictures under keys of the same form. The
 * cache tells a changed picture from a repeated one by its time key and adjustments, and informs
 * its subscribers. The repeater tests stand apart and check plain arithmetic.
 */
#include "document/edit.h"
#include "render/repeater.h"
#include "render/video_frames.h"
#include "render/video_uses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tovasco::engine;
using namespace tovasco::model;

namespace {

QImage frameOf(int w, int h, QColor c) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    return img;
}

// The name is the id in capitals, so a check can tell which of the two was used. The callback
// edits the layer before it is frozen.
LayerPtr layer(const char* id, LayerType type, std::function<void(Layer&)> fn = {}) {
    Layer l;
    l.id = id;
    l.name = QString(id).toUpper();
    l.type = type;
    l.width = 100;
    l.height = 50;
    if (fn) fn(l);
    return freeze(l);
}

Fill videoFill(const char* asset) {
    Fill f;
    f.type = FillType::Video;
    f.assetId = asset;
    return f;
}

// Ids that don't start with "v" resolve to nothing. That lets a test include a layer whose video
// is unknown.
AssetResolver videos() {
    AssetResolver a;
    a.video = [](const QString& id) -> std::optional<VideoAssetView> {
        if (!id.startsWith("v")) return std::nullopt;
        return VideoAssetView{id, frameOf(8, 8, Qt::red), 640, 360, 5000};
    };
    return a;
}

}  // namespace

TEST(VideoFrameCache, FitsPicturesIntoTheLongestEdge) {
    VideoFrameCache cache;
    // The default limit is 1920 for the longer edge, so 3840 × 2160 is halved. Smaller pictures
    // are not enlarged, and a size below one pixel still gives 1 × 1.
    EXPECT_EQ(cache.fittedSize({3840, 2160}), QSize(1920, 1080));
    EXPECT_EQ(cache.fittedSize({640, 360}), QSize(640, 360));
    VideoFrameCache exportCache(3840);
    EXPECT_EQ(exportCache.fittedSize({3840, 2160}), QSize(3840, 2160));
    EXPECT_EQ(cache.fittedSize({0.2, 0.2}), QSize(1, 1));
}

TEST(VideoFrameCache, PresentsOnlyChangesAndDoubleBuffers) {
    VideoFrameCache cache;
    int changes = 0;
    auto unsubscribe = cache.subscribe([&] { ++changes; });
    EXPECT_TRUE(cache.get("layer:a").isNull());
    EXPECT_TRUE(cache.present("layer:a", frameOf(64, 36, Qt::red), decodedFrameTimeKey("v1", 0.5), {64, 36}, std::nullopt));
    // The picture differs but the time key does not, so it is refused. Pixels are not compared,
    // which means a caller must change the key or the adjustments to get a new picture in.
    EXPECT_FALSE(cache.present("layer:a", frameOf(64, 36, Qt::blue), decodedFrameTimeKey("v1", 0.5), {64, 36}, std::nullopt));
    // Held across the next present on purpose: the cache must not paint over an image a caller
    // still has.
    const QImage first = cache.get("layer:a");
    EXPECT_EQ(first.pixel(3, 3), qRgba(255, 0, 0, 255));
    EXPECT_TRUE(cache.present("layer:a", frameOf(64, 36, Qt::blue), decodedFrameTimeKey("v1", 0.6), {64, 36}, std::nullopt));
    EXPECT_EQ(cache.get("layer:a").pixel(3, 3), qRgba(0, 0, 255, 255));
    EXPECT_EQ(first.pixel(3, 3), qRgba(255, 0, 0, 255));  // a picture handed out stays intact
    // New adjustments at the same time are a change.
    ImageAdjustments grey;
    grey.saturation = -100;
    EXPECT_TRUE(cache.present("layer:a", frameOf(64, 36, Qt::blue), decodedFrameTimeKey("v1", 0.6), {64, 36}, grey));
    const QRgb p = cache.get("layer:a").pixel(1, 1);
    EXPECT_EQ(qRed(p), qBlue(p));
    // Red, blue and grey count; the refused picture does not. Clearing a key that holds nothing is
    // silent as well.
    EXPECT_EQ(changes, 3);

    cache.clear("layer:missing");
    EXPECT_EQ(changes, 3);
    cache.clear("layer:a");
    EXPECT_EQ(changes, 4);
    EXPECT_TRUE(cache.get("layer:a").isNull());
    unsubscribe();
    cache.present("bg:f", frameOf(4, 4, Qt::red), "x", {4, 4}, std::nullopt);
    EXPECT_EQ(changes, 4);
    // A null image is refused even though its time key is new.
    EXPECT_FALSE(cache.present("bg:f", QImage(), "y", {4, 4}, std::nullopt));
}

TEST(VideoFrameCache, TimeKeys) {
    // Decoded times are rounded to four decimals. Live ones use three and carry "el:", so the two
    // forms can't match for the same asset.
    EXPECT_EQ(decodedFrameTimeKey("a1", 1.23456), "a1@1.2346");
    EXPECT_EQ(liveElementTimeKey("a1", 2), "a1@el:2.000");
}

// Four threads write and read the same three keys. The time keys, t × 1000 + i, differ between all
// the writes, so none is dropped as a repeat. Which picture wins is left open; the test asks that
// all threads finish and a picture remains.
TEST(VideoFrameCache, WorksFromSeveralThreads) {
    VideoFrameCache cache(64);
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                cache.present(QStringLiteral("layer:%1").arg(i % 3), frameOf(32, 32, QColor(t * 60, i, 0)),
                              QString::number(t * 1000 + i), {32, 32}, std::nullopt);
                (void)cache.get(QStringLiteral("layer:%1").arg((i + 1) % 3));
            }
            ++done;
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(done.load(), 4);
    EXPECT_FALSE(cache.get("layer:0").isNull());
}

TEST(Repeater, CopyCounts) {
    Repeater r;
    r.mode = "grid";
    r.columns = 20;
    r.rows = 20;
    // 20 × 20 would be 400, but copies stop at 200. Zero columns count as one, giving 1 × 3, and a
    // count that is not a number gives a single copy.
    EXPECT_EQ(repeaterCopyCount(r), 200);
    r.columns = 0;
    r.rows = 3;
    EXPECT_EQ(repeaterCopyCount(r), 3);
    r.columns = 60;
    r.rows = 60;
    EXPECT_EQ(repeaterCopyCount(r), 200);
    r.mode = "linear";
    r.count = 500;
    EXPECT_EQ(repeaterCopyCount(r), 200);
    r.count = std::nan("");
    EXPECT_EQ(repeaterCopyCount(r), 1);
}

TEST(Repeater, RadialRing) {
    Layer l;
    Repeater r;
    r.mode = "radial";
    r.count = 4;
    r.radius = 100;
    r.rotateCopies = true;
    const auto copies = repeaterCopies(l, r);
    ASSERT_EQ(copies.size(), 4u);
    // Offsets are relative to the first copy, which stays in place at the top of the ring. The
    // centre lies 100 below it, so a quarter turn clockwise lands at (100, 100) with a rotation of
    // 360 / 4 = 90.
    const double expected[4][3] = {{0, 0, 0}, {100, 100, 90}, {0, 200, 180}, {-100, 100, 270}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(copies[k].dx, expected[k][0], 1e-9) << k;
        EXPECT_NEAR(copies[k].dy, expected[k][1], 1e-9) << k;
        EXPECT_NEAR(copies[k].rotation, expected[k][2], 1e-9) << k;
    }
}

TEST(Repeater, GridLinearStepsAndStagger) {
    Layer l;
    l.width = 100;
    l.height = 40;
    Repeater grid;
    grid.mode = "grid";
    grid.columns = 3;
    grid.rows = 2;
    grid.gapX = 10;
    grid.gapY = 5;
    grid.scaleStep = 0;
    grid.opacityStep = 0.5;
    const auto g = repeaterCopies(l, grid);
    ASSERT_EQ(g.size(), 6u);
    // Copies run row by row. Index 4 is the second column of the second row: 100 + 10 across and
    // 40 + 5 down. The steps multiply by index, so index 3 has opacity 0.5³ = 0.125.
    EXPECT_EQ(g[4].dx, 110);
    EXPECT_EQ(g[4].dy, 45);
    EXPECT_DOUBLE_EQ(g[2].scale, 0.05 * 0.05);  // a scale step of 0 reads as 0.05
    EXPECT_DOUBLE_EQ(g[3].opacity, 0.125);

    Repeater line;
    line.mode = "linear";
    line.count = 5;
    line.staggerMs = 100;
    line.staggerFrom = "center";
    const auto c = repeaterCopies(l, line);
    // From the centre the delay is the distance to index 2 times 100 ms. From the start it is the
    // index itself, hence 300 for index 3.
    const double delays[5] = {200, 100, 0, 100, 200};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(c[k].delayMs, delays[k]) << k;
    line.staggerFrom = "start";
    EXPECT_EQ(repeaterCopies(l, line)[3].delayMs, 300);
}

TEST(Repeater, Defaults) {
    Layer l;
    l.width = 101;
    l.height = 40;
    const Repeater r = defaultRepeater(l, "radial");
    EXPECT_EQ(r.count, 8);
    EXPECT_EQ(r.gapX, 25);  // 25.25
    EXPECT_EQ(r.gapY, 10);
    EXPECT_EQ(r.radius, 152);  // 151.5 rounds up
    EXPECT_TRUE(r.rotateCopies);
    EXPECT_EQ(defaultRepeater(l).count, 5);
}

TEST(VideoUses, ListsBackgroundThenLayersDepthFirst) {
    Frame frame;
    frame.id = "f1";
    frame.name = "Intro";
    frame.background = videoFill("v-bg");
    frame.layers = {
        layer("clip", LayerType::Video, [](Layer& l) { l.assetId = "v1"; }),
        layer("group", LayerType::Group,
              [](Layer& g) {
                  g.children = {layer("inner", LayerType::Rect, [](Layer& l) { l.fill = videoFill("v2"); })};
              }),
        layer("hidden", LayerType::Group,
              [](Layer& g) {
                  g.visible = false;
                  g.children = {layer("deep", LayerType::Video, [](Layer& l) { l.assetId = "v3"; })};
              }),
        layer("text", LayerType::Text, [](Layer& l) { l.fill = videoFill("v4"); }),
        layer("unknown", LayerType::Video, [](Layer& l) { l.assetId = "x1"; }),
        layer("animated", LayerType::Video,
              [](Layer& l) {
                  l.assetId = "v5";
                  l.adjustments = ImageAdjustments{};
                  l.adjustments->brightness = 20;
                  AnimationBlock b;
                  b.property = "contrast";
                  l.animations.push_back(b);
              }),
    };
    // Four uses remain. The hidden group takes its child out with it, a video fill on text is not
    // listed, and "x1" does not resolve.
    const auto uses = frameVideoUses(frame, 1200, videos());
    ASSERT_EQ(uses.size(), 4u);
    EXPECT_EQ(uses[0].key, "bg:f1");
    EXPECT_EQ(uses[0].name, "Intro background");
    EXPECT_EQ(uses[1].key, "layer:clip");
    EXPECT_EQ(uses[1].name, "CLIP");
    EXPECT_EQ(uses[1].localMs, 1200);
    EXPECT_EQ(uses[2].key, "fill:inner");
    EXPECT_EQ(uses[3].key, "layer:animated");
    // Brightness was set on the layer, but an animation drives contrast, so the use carries no
    // fixed adjustments.
    EXPECT_FALSE(uses[3].adjustments.has_value());
}

TEST(VideoUses, AtAProjectTimeIncludingTheIncomingFrame) {
    Frame a;
    a.id = "a";
    a.durationMs = 2000;
    a.layers = {layer("first", LayerType::Video, [](Layer& l) { l.assetId = "v1"; })};
    a.transitionOut.type = "fade";
    a.transitionOut.durationMs = 500;
    Frame b;
    b.id = "b";
    b.durationMs = 2000;
    b.layers = {layer("second", LayerType::Video, [](Layer& l) { l.assetId = "v2"; })};
    Project p;
    p.frames = {freeze(a), freeze(b)};
    const auto early = videoUsesAt(p, 500, videos());
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0].key, "layer:first");
    EXPECT_EQ(early[0].localMs, 500);
    // The fade takes the last 500 ms of the first frame, so 1800 lies inside it and both frames
    // need their video. The incoming frame has only just begun, hence its smaller local time.
    const auto overlap = videoUsesAt(p, 1800, videos());
    ASSERT_EQ(overlap.size(), 2u);
    EXPECT_EQ(overlap[0].key, "layer:first");
    EXPECT_EQ(overlap[1].key, "layer:second");
    EXPECT_LT(overlap[1].localMs, overlap[0].localMs);
}
