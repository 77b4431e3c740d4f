/*
 * Checks how video pictures reach the screen's frame cache, from single sources up to the manager
 * that drives them. The decoder and element sources run on a small generated video, and their
 * pictures are compared by brightness. The manager mostly runs on fakes wired up by a harness: a
 * test changes the list of uses or the playing flag, calls update, waits for the work and the Qt
 * events, then reads the cache and the fakes' counters. Each fake picture has its own grey, which
 * shows where a cached frame came from. The last test joins the manager to real sources.
 */
#include "media/video_playback.h"
#include "media/video_source.h"

#include "media_fixtures.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace tovasco::engine;

namespace {

// The default length fits the test video: 15 frames at 30 fps last 500 ms.
VideoAssetPtr makeAsset(const QString& id, QByteArray bytes, double durationMs = 500) {
    auto asset = std::make_shared<VideoAsset>();
    asset->id = id;
    asset->width = 64;
    asset->height = 48;
    asset->durationMs = durationMs;
    asset->bytes = std::move(bytes);
    return asset;
}

int luma(const QImage& image) { return qGray(image.pixel(image.width() / 2, image.height() / 2)); }

QByteArray testVideo() {
    // Encoded on the first call and kept, since making a video is slow; later calls share the same
    // bytes.
    static const QByteArray bytes = fixtures::makeVideo(fixtures::VideoRecipe{});  // 15 frames at 30 fps
    return bytes;
}

// A flat grey picture. The fakes use 200 for an element's requested frame, 120 for its current
// picture and 60 for a decoded frame.
QImage solid(int gray) {
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(gray, gray, gray));
    return image;
}

// A use of a video as the manager is told of it: the key names its place in the cache, and localMs
// is the time within the use. The long default duration keeps the tests' times before the video's
// end.
VideoUse makeUse(const QString& key, const QString& assetId, double localMs, double durationMs = 10000) {
    VideoUse use;
    use.key = key;
    use.settings.assetId = assetId;
    use.asset.id = assetId;
    use.asset.width = 64;
    use.asset.height = 48;
    use.asset.durationMs = durationMs;
    use.localMs = localMs;
    use.name = key;
    return use;
}

}  // namespace

// ---------------------------------------------------------------------------
// Decoder source

TEST(VideoDecoderSource, OpensOnFirstRequestAndGivesExactFrames) {
    VideoDecoderSource source(makeAsset("v", testVideo()));
    EXPECT_FALSE(source.isOpen());
    const QImage early = source.getFrame(0.0);
    ASSERT_FALSE(early.isNull());
    EXPECT_TRUE(source.isOpen());
    // 0.45 s falls in frame 13 of 15, near the end, where the picture is much brighter than at the
    // start.
    const QImage late = source.getFrame(0.45);
    ASSERT_FALSE(late.isNull());
    EXPECT_GT(luma(late), luma(early) + 100);
    // Seeking back gives the first frame again; times before the first one clamp to it.
    EXPECT_NEAR(luma(source.getFrame(0.0)), luma(early), 2);
    EXPECT_NEAR(luma(source.getFrame(-3)), luma(early), 2);
    // A frame handed out stays valid while the next ones are decoded.
    const QImage kept = source.getFrame(0.2);
    const int keptLuma = luma(kept);
    source.getFrame(0.3);
    source.getFrame(0.4);
    EXPECT_EQ(luma(kept), keptLuma);

    source.dispose();
    EXPECT_FALSE(source.isOpen());
    // A disposed source gives an empty picture and doesn't open itself again.
    EXPECT_TRUE(source.getFrame(0.1).isNull());
}

TEST(VideoDecoderSource, UndecodableBytesFailWithASentence) {
    // Three ways to fail: no bytes, bytes that are no media file, and a proper sound file that has
    // no picture track.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("not a video at all"), fixtures::makeWav(0.2)}) {
        VideoDecoderSource source(makeAsset("bad", bytes));
        try {
            source.getFrame(0);
            FAIL() << "expected a failure";
        } catch (const VideoSourceError& e) {
            EXPECT_EQ(e.message(), "This video can't be decoded here.");
        }
        // A failed opening must not leave the source looking open.
        EXPECT_FALSE(source.isOpen());
    }
    EXPECT_THROW(openVideoTrack(*makeAsset("bad", "junk")), VideoSourceError);
    const OpenedVideoTrack track = openVideoTrack(*makeAsset("v", testVideo()));
    ASSERT_TRUE(track.input);
    EXPECT_NEAR(track.firstSec, 0, 1e-9);
}

// ---------------------------------------------------------------------------
// Element source

TEST(VideoElementSource, SeeksToTheFrameAndPlaysOnItsOwnThread) {
    const VideoAssetPtr asset = makeAsset("v", testVideo());
    // The decoder source serves as the reference for what the element should show at the same
    // time.
    VideoDecoderSource exact(asset);
    VideoElementSource element(asset);
    EXPECT_TRUE(element.paused());
    const QImage frame = element.getFrame(0.3);
    ASSERT_FALSE(frame.isNull());
    EXPECT_NEAR(luma(frame), luma(exact.getFrame(0.3)), 2);
    // Asking for a frame also moves the element's clock to that time.
    EXPECT_NEAR(element.currentTime(), 0.3, 1e-9);
    EXPECT_TRUE(element.hasCurrentData());

    element.setCurrentTime(0.1);
    EXPECT_NEAR(element.currentTime(), 0.1, 1e-9);
    EXPECT_TRUE(element.play());
    EXPECT_FALSE(element.paused());
    // The clock may already have moved on since play, so just a lower bound can be checked.
    EXPECT_GE(element.currentTime(), 0.1);
    element.pause();
    EXPECT_TRUE(element.paused());
    const double at = element.currentTime();
    EXPECT_EQ(element.currentTime(), at);  // the clock stands while paused

    element.dispose();
    // After dispose the element refuses quietly, with an empty picture and a false from play, and
    // doesn't throw.
    EXPECT_TRUE(element.getFrame(0.2).isNull());
    EXPECT_FALSE(element.play());
}

TEST(VideoElementSource, UnreadableVideoFails) {
    VideoElementSource element(makeAsset("bad", "junk"));
    try {
        element.getFrame(0.1);
        FAIL() << "expected a failure";
    } catch (const VideoSourceError& e) {
        // The element reports its own sentence, not the one the decoder source gives for bytes it
        // can't read.
        EXPECT_EQ(e.message(), "The video couldn't be read.");
    }
}

// ---------------------------------------------------------------------------
// Playback manager, with sources it controls

namespace {

// An element whose clock moves only when it is told to, so a test can set the time and paused
// state and then count what the manager did about them.
struct FakeElement : VideoElement {
    mutable std::mutex m;
    double time = 0;
    bool isPaused = true;
    bool refusePlay = false;
    int seeks = 0, plays = 0, pauses = 0, frames = 0;
    bool disposed = false;

    QImage getFrame(double s) override {
        std::lock_guard l(m);
        // Counted apart from seeks: a frame request moves the clock too, but the drift test must
        // see just the calls to setCurrentTime.
        ++frames;
        time = s;
        return solid(200);
    }
    void dispose() override {
        std::lock_guard l(m);
        disposed = true;
    }
    double currentTime() const override {
        std::lock_guard l(m);
        return time;
    }
    bool paused() const override {
        std::lock_guard l(m);
        return isPaused;
    }
    void setCurrentTime(double s) override {
        std::lock_guard l(m);
        ++seeks;
        time = s;
    }
    bool play() override {
        std::lock_guard l(m);
        // Counted before the refusal, so a refused start still shows as an attempt while the
        // element stays paused.
        ++plays;
        if (refusePlay) return false;
        isPaused = false;
        return true;
    }
    void pause() override {
        std::lock_guard l(m);
        ++pauses;
        isPaused = true;
    }
    bool hasCurrentData() const override { return true; }
    QImage picture() const override { return solid(120); }
};

// A decoder that notes each requested time and can hold a request at a gate, so a test can act
// while a decode is under way. It blocks the calling thread, so it must not be gated when called
// from the test's own.
struct FakeDecoder : VideoFrameSource {
    std::mutex m;
    std::condition_variable cv;
    std::vector<double> asked;
    bool gated = false;
    bool open = true;  // the gate
    bool fail = false;
    bool disposed = false;

    QImage getFrame(double s) override {
        std::unique_lock l(m);
        // Noted before the wait, so waitAsked returns as soon as a request has arrived, even
        // though it is still held.
        asked.push_back(s);
        cv.notify_all();
        // Dispose has to open the way as well; otherwise a held request would never return and its
        // thread would hang.
        cv.wait(l, [&] { return open || disposed; });
        if (gated) open = false;  // one pass per opening
        if (fail) throw VideoSourceError("broken");
        return solid(60);
    }
    void dispose() override {
        std::lock_guard l(m);
        disposed = true;
        cv.notify_all();
    }
    void waitAsked(std::size_t n) {
        // Counts requests since the decoder was made, including those that have already finished.
        std::unique_lock l(m);
        cv.wait(l, [&] { return asked.size() >= n; });
    }
    void release() {
        std::lock_guard l(m);
        open = true;
        cv.notify_all();
    }
};

// Wires a manager to the fakes and a cache. The callbacks capture this object and read uses and
// playing when called, so a test changes those fields and then updates; the harness must stay
// where it was built.
struct Harness {
    VideoFrameCache cache{256};
    std::vector<VideoUse> uses;
    bool playing = false;
    int frames = 0;
    std::map<QString, std::shared_ptr<FakeElement>> elements;  // last one made per key
    // One fake stands in for the decoder of each asset, so asked mixes their requests;
    // decodersMade tells how many the manager wanted.
    std::shared_ptr<FakeDecoder> decoder = std::make_shared<FakeDecoder>();
    int decodersMade = 0;
    // Declared last and so destroyed first, while the cache, the lists and the fakes that its
    // callbacks use still exist.
    std::unique_ptr<VideoPlaybackManager> manager;

    explicit Harness(bool withDecoder = true, std::function<void(VideoPlaybackOptions&)> tweak = {}) {
        VideoPlaybackOptions o;
        o.store = &cache;
        o.visible = [this] { return uses; };
        o.playing = [this] { return playing; };
        o.onFrame = [this] { ++frames; };
        o.createElementSource = [this](const VideoUse& use) {
            auto e = std::make_shared<FakeElement>();
            // The map shares ownership, so a test can still look at an element after the manager
            // has dropped it.
            elements[use.key] = e;
            return e;
        };
        if (withDecoder)
            o.createDecoder = [this](const VideoUse&) {
                ++decodersMade;
                return decoder;
            };
        else
            o.hasVideoDecoder = false;
        // Runs after the defaults are set, so a test can replace any of them.
        if (tweak) tweak(o);
        manager = std::make_unique<VideoPlaybackManager>(std::move(o));
    }
    void update() {
        manager->update();
        // The order matters: the work has to be finished before the events it posted to this
        // thread can be handled.
        manager->waitIdle();
        QCoreApplication::processEvents();
    }
};

}  // namespace

TEST(VideoPlaybackManager, RequestKeyNamesAssetTimeAndAdjustments) {
    // The time is rounded to four decimals, so 1.23456 becomes 1.2346, and missing adjustments are
    // written as null.
    EXPECT_EQ(VideoPlaybackManager::requestKey("a1", 1.23456, std::nullopt), "a1@1.2346|null");
    tovasco::model::ImageAdjustments adj;
    const QString withAdj = VideoPlaybackManager::requestKey("a1", 2, adj);
    EXPECT_TRUE(withAdj.startsWith("a1@2.0000|{")) << withAdj.toStdString();
}

TEST(VideoPlaybackManager, PausedUsesAreDecodedIntoTheCache) {
    Harness h;
    h.uses = {makeUse("layer:a", "va", 1000), makeUse("layer:b", "vb", 2500)};
    h.update();
    EXPECT_FALSE(h.cache.get("layer:a").isNull());
    EXPECT_FALSE(h.cache.get("layer:b").isNull());
    EXPECT_EQ(h.frames, 2);
    {
        std::lock_guard l(h.decoder->m);
        std::vector<double> asked = h.decoder->asked;
        // The decodes for the two assets may arrive in either order, so the times are sorted
        // before comparing.
        std::sort(asked.begin(), asked.end());
        EXPECT_EQ(asked, (std::vector<double>{1.0, 2.5}));
    }
    EXPECT_EQ(h.decodersMade, 2);  // one per asset
    // The same request again decodes nothing.
    h.update();
    EXPECT_EQ(h.decoder->asked.size(), 2u);
    EXPECT_EQ(h.frames, 2);
    // New adjustments make a new request.
    h.uses[0].adjustments = tovasco::model::ImageAdjustments{};
    h.update();
    EXPECT_EQ(h.decoder->asked.size(), 3u);
}

TEST(VideoPlaybackManager, ScrubbingDecodesOnlyTheNewestPositionAfterEachDecode) {
    Harness h;
    h.decoder->gated = true;
    h.decoder->open = false;
    h.uses = {makeUse("layer:a", "va", 100)};
    h.manager->update();
    h.decoder->waitAsked(1);  // the first decode is running
    // These four updates come while the first decode is held at the gate. Each replaces the
    // waiting position, so 200, 300 and 400 ms are never decoded.
    for (double ms : {200, 300, 400, 500}) {
        h.uses[0].localMs = ms;
        h.manager->update();
    }
    h.decoder->release();
    // The second request must have arrived before the gate is opened again. Two openings in a row
    // could count as one, and the later decode would then wait for ever.
    h.decoder->waitAsked(2);
    h.decoder->release();
    h.manager->waitIdle();
    QCoreApplication::processEvents();
    std::lock_guard l(h.decoder->m);
    EXPECT_EQ(h.decoder->asked, (std::vector<double>{0.1, 0.5}));
    EXPECT_EQ(h.frames, 1);  // the stale first frame was never stored
}

TEST(VideoPlaybackManager, ADisappearingUseHasItsFrameCleared) {
    Harness h;
    // Both uses show the same asset, so the test proves that frames are cleared by use and not by
    // asset.
    h.uses = {makeUse("layer:a", "va", 0), makeUse("layer:b", "va", 0)};
    h.update();
    ASSERT_FALSE(h.cache.get("layer:a").isNull());
    h.uses.erase(h.uses.begin());
    h.update();
    EXPECT_TRUE(h.cache.get("layer:a").isNull());
    EXPECT_FALSE(h.cache.get("layer:b").isNull());
}

TEST(VideoPlaybackManager, SixPlayingVideosPlayTheLastFour) {
    Harness h;
    for (int i = 0; i < 6; ++i) h.uses.push_back(makeUse(QString("layer:%1").arg(i), "v", 1000));
    h.update();  // paused first: every use shows a decoded frame
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(h.cache.get(QString("layer:%1").arg(i)).isNull());
    h.playing = true;
    h.update();
    const std::vector<QString> keys = h.manager->elementKeys();
    // At most four videos play at once, and the later uses in the list win.
    EXPECT_EQ(keys, (std::vector<QString>{"layer:2", "layer:3", "layer:4", "layer:5"}));
    // The first two get no element, and their earlier decoded pictures are taken out of the cache.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(h.cache.get(QString("layer:%1").arg(i)).isNull());
    for (int i = 2; i < 6; ++i) {
        const QString key = QString("layer:%1").arg(i);
        EXPECT_EQ(h.elements[key]->plays, 1);
        EXPECT_EQ(qGray(h.cache.get(key).pixel(0, 0)), 120) << key.toStdString();  // the element's picture
    }
    // The first use leaves: the next one in line takes an element.
    h.uses.erase(h.uses.begin() + 5);
    h.update();
    // With layer:5 gone, the last four of the remaining five are 1 to 4: layer:1 gains an element
    // and layer:5 loses its own.
    EXPECT_EQ(h.manager->elementKeys(), (std::vector<QString>{"layer:1", "layer:2", "layer:3", "layer:4"}));
    EXPECT_TRUE(h.elements["layer:5"]->disposed);
}

TEST(VideoPlaybackManager, PlayingVideosAreMovedOnlyWhenTheyDriftTooFar) {
    // Each case puts the element's clock near the wanted 2.0 s. The allowed gap is wider while
    // playing, where 0.2 s is tolerated and 0.3 s isn't, than when starting, where 0.03 s is
    // tolerated and 0.1 s isn't.
    struct Case {
        double elementSec;
        bool paused;
        int seeks;
    } cases[] = {
        {1.8, false, 0},  // 0.2 s behind while playing: left alone
        {1.7, false, 1},  // 0.3 s behind: moved
        {1.97, true, 0},  // starting within 0.05 s
        {1.9, true, 1},   // starting 0.1 s off
    };
    for (const Case& c : cases) {
        Harness h;
        h.playing = true;
        h.uses = {makeUse("layer:a", "va", 2000)};
        h.update();  // makes the element and starts it
        auto e = h.elements["layer:a"];
        {
            std::lock_guard l(e->m);
            e->time = c.elementSec;
            e->isPaused = c.paused;
            // The first update may have moved the new element already, so counting starts afresh
            // here.
            e->seeks = 0;
        }
        h.update();
        EXPECT_EQ(e->seeks, c.seeks) << c.elementSec;
        // Whether it was moved or not, the element must be playing after the update.
        EXPECT_FALSE(e->paused());
    }
}

TEST(VideoPlaybackManager, ARefusedStartIsIgnored) {
    Harness h(true, [](VideoPlaybackOptions& o) {
        o.createElementSource = [](const VideoUse&) {
            auto e = std::make_shared<FakeElement>();
            e->refusePlay = true;
            return e;
        };
    });
    h.playing = true;
    h.uses = {makeUse("layer:a", "va", 2000)};
    EXPECT_NO_THROW(h.update());
    // The element stays paused, but its picture still reaches the cache, so the layer isn't left
    // empty.
    EXPECT_FALSE(h.cache.get("layer:a").isNull());
}

TEST(VideoPlaybackManager, ANonLoopingVideoPastItsEndIsPaused) {
    Harness h;
    h.playing = true;
    // The use is at 3000 ms in a video of 2000 ms, which doesn't loop with default settings.
    h.uses = {makeUse("layer:a", "va", 3000, 2000)};
    h.update();
    auto e = h.elements["layer:a"];
    EXPECT_TRUE(e->paused());
    EXPECT_EQ(e->plays, 0);
    // The resting position comes from the model's own mapping of use time to source time, so the
    // element has to agree with it.
    EXPECT_NEAR(e->currentTime(), tovasco::model::videoSourceTime({}, 2000, 3000) / 1000, 1e-9);
    EXPECT_FALSE(h.cache.get("layer:a").isNull());
}

TEST(VideoPlaybackManager, WithoutADecoderPausedFramesComeFromSeekedElements) {
    Harness h(false);
    h.uses = {makeUse("layer:a", "va", 1500)};
    h.update();
    ASSERT_TRUE(h.elements.count("layer:a"));
    EXPECT_EQ(h.elements["layer:a"]->frames, 1);
    EXPECT_NEAR(h.elements["layer:a"]->currentTime(), 1.5, 1e-9);
    // Grey 200 comes from the element's getFrame, which shows that the frame was asked for at its
    // time and not taken from the current picture.
    EXPECT_EQ(qGray(h.cache.get("layer:a").pixel(0, 0)), 200);
    EXPECT_EQ(h.frames, 1);
}

TEST(VideoPlaybackManager, AFailingDecoderIsDroppedForItsAsset) {
    Harness h;
    h.decoder->fail = true;
    h.uses = {makeUse("layer:a", "va", 1000)};
    h.update();
    // The failure and the fallback fall in the same update: the decoder is disposed and the
    // element gives the frame instead.
    EXPECT_TRUE(h.decoder->disposed);
    EXPECT_EQ(h.elements["layer:a"]->frames, 1);
    EXPECT_FALSE(h.cache.get("layer:a").isNull());
    h.uses[0].localMs = 1200;
    h.update();
    // The second update asks no decoder and makes no new one, so the asset stays with its element.
    // Two frames on one counter show that the same element was used again.
    EXPECT_EQ(h.decoder->asked.size(), 1u);
    EXPECT_EQ(h.decodersMade, 1);
    EXPECT_EQ(h.elements["layer:a"]->frames, 2);
}

TEST(VideoPlaybackManager, DisposeClearsFramesAndStopsWork) {
    Harness h;
    h.uses = {makeUse("layer:a", "va", 1000)};
    h.update();
    ASSERT_FALSE(h.cache.get("layer:a").isNull());
    // A decode in flight is abandoned.
    h.decoder->gated = true;
    h.decoder->open = false;
    h.uses[0].localMs = 1300;
    h.manager->update();
    // The count includes the decode of the first update, so two means that the held one has begun.
    h.decoder->waitAsked(2);
    h.manager->dispose();
    EXPECT_TRUE(h.cache.get("layer:a").isNull());
    EXPECT_TRUE(h.decoder->disposed);
    h.manager->update();  // nothing after dispose
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.cache.get("layer:a").isNull());
    // Still the one frame from before: the abandoned decode is neither stored nor reported.
    EXPECT_EQ(h.frames, 1);
}

TEST(VideoPlaybackManager, DecodesRealVideosWithItsOwnSources) {
    const VideoAssetPtr asset = makeAsset("real", testVideo());
    VideoFrameCache cache(256);
    // Two uses of one asset, at frames 3 and 13 of the test video, which differ clearly in
    // brightness.
    std::vector<VideoUse> uses = {makeUse("layer:a", "real", 100, 500), makeUse("fill:b", "real", 450, 500)};
    int frames = 0;
    VideoPlaybackOptions o;
    o.store = &cache;
    o.visible = [&] { return uses; };
    o.playing = [] { return false; };
    o.onFrame = [&] { ++frames; };
    // No source factories are given, so the manager opens its own and needs this lookup to get
    // from an asset id to the bytes.
    o.findAsset = [&](const QString& id) { return id == "real" ? asset : nullptr; };
    VideoPlaybackManager manager(std::move(o));
    manager.update();
    manager.waitIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 2);
    const QImage a = cache.get("layer:a");
    const QImage b = cache.get("fill:b");
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    EXPECT_GT(luma(b), luma(a) + 80);
    manager.dispose();
    EXPECT_TRUE(cache.get("layer:a").isNull());
}
