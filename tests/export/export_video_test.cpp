/*
 * Encodes short generated movies to MP4 and WebM in memory, then reads the bytes back to check
 * codecs, time stamps, key frames, alpha and the start of the sound. A shared fixture supplies a
 * tone, a moving square and ready-made options, which each test adjusts before it calls
 * exportVideo. Several threads may draw at once, so renderers count through an atomic or log under
 * a mutex, and tests sort merged times before comparing them. Cancelling and drawing errors are
 * checked by the exception that reaches the caller.
 */
#include "features/export/export_video.h"
#include "media/encode_video.h"
#include "decoded_media.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <cmath>

using namespace tovasco::engine;
using tovasco::model::AudioClip;
using tovasco::model::Project;

namespace {

// A square that moves across the canvas; the frame's background is left
// transparent so the white underlay (or nothing) shows.
class MovingSquare : public ExportRenderer {
public:
    MovingSquare(const tovasco::model::Canvas& canvas, ExportSize size, std::atomic<int>* drawn)
        : ExportRenderer(canvas, size), drawn_(drawn) {}

protected:
    // The square starts at x 60 to 140 and y 80 to 160, moves 1 px every 10 ms and returns after
    // 2000 ms. The pixel tests rely on this: (4, 4) is never covered, and (100, 120) is the
    // square's centre at 0 ms.
    void drawProject(QPainter& p, double ms, bool) override {
        const double x = std::fmod(ms / 10, 200);
        p.fillRect(QRectF(60 + x, 80, 80, 80), QColor(220, 40, 40));
        if (drawn_) drawn_->fetch_add(1);
    }
    void drawFrame(QPainter& p, int, double ms, bool, bool t) override { drawProject(p, ms, t); }

private:
    // Shared by the renderers of all drawing threads, hence atomic. It isn't owned, and null turns
    // counting off.
    std::atomic<int>* drawn_;
};

// No frames are added here: the length comes from durationMs in the options, and MovingSquare
// draws from the time alone.
tovasco::model::ProjectPtr smallProject() {
    Project p;
    p.name = "Test";
    p.canvas.width = 320;
    p.canvas.height = 240;
    return std::make_shared<const Project>(p);
}

// The options it hands out capture this and point at tone and drawn, so a fixture must stay in
// place and outlive every export run with them.
struct Fixture {
    AudioSourceBuffer tone;
    std::atomic<int> drawn{0};

    // Fills 4 s of a 440 Hz tone. The right channel is the left one negated, so the two differ but
    // would cancel out if mixed to mono. The rate of 44100 means that a 48000 Hz sound track needs
    // resampling.
    Fixture() {
        tone.sampleRate = 44100;
        tone.channels.resize(2);
        for (int i = 0; i < 44100 * 4; ++i) {
            const float s = 0.3f * std::sin(float(i) * 2 * 3.14159265f * 440 / 44100);
            tone.channels[0].push_back(s);
            tone.channels[1].push_back(-s);
        }
    }

    // Passing nullopt as audio asks for a file without sound, even though the options still carry
    // a clip.
    VideoExportOptions options(QString format, QString codec, std::optional<QString> audio) {
        VideoExportOptions o;
        o.project = smallProject();
        o.durationMs = 4000;
        AudioClip clip;
        clip.id = "c";
        clip.assetId = "tone";
        clip.durationMs = 4000;
        o.sound = {clip};
        // Looks the clip's sound up by asset id; null stands for an unknown id.
        o.getSource = [this](const QString& id) -> const AudioSourceBuffer* { return id == "tone" ? &tone : nullptr; };
        o.format = std::move(format);
        o.codec = std::move(codec);
        o.audioCodec = std::move(audio);
        o.fps = 30;
        // A fixed count makes several renderers share the fixture's state in each test that leaves
        // it alone. Tests that set 0 leave the choice to the exporter.
        o.drawingThreads = 3;
        o.makeRenderer = [this, project = o.project](ExportSize size) {
            return std::make_unique<MovingSquare>(project->canvas, size, &drawn);
        };
        return o;
    }
};

}  // namespace

TEST(ExportVideo, Mp4WithSound) {
    Fixture f;
    std::vector<int> progress;
    auto o = f.options("mp4", "avc", QString("aac"));
    o.onProgress = [&](int done, int total) {
        // 4000 ms at 30 fps makes 120 frames.
        EXPECT_EQ(total, 120);
        progress.push_back(done);
    };
    const ExportBlob blob = exportVideo(o);
    EXPECT_EQ(blob.type, "video/mp4");
    ASSERT_FALSE(blob.data.isEmpty());
    // Exactly one draw per frame: a frame drawn twice or skipped by the three threads would change
    // the count.
    EXPECT_EQ(f.drawn.load(), 120);
    ASSERT_EQ(progress.size(), 120u);
    EXPECT_EQ(progress.back(), 120);

    // The index comes before the media data.
    const long long moov = mp4BoxOffset(blob.data, "moov");
    const long long mdat = mp4BoxOffset(blob.data, "mdat");
    ASSERT_GE(moov, 0);
    ASSERT_GE(mdat, 0);
    EXPECT_LT(moov, mdat);

    const InspectedFile file = inspectMedia(blob.data);
    ASSERT_TRUE(file.ok);
    const InspectedStream* video = file.firstOf(true);
    const InspectedStream* audio = file.firstOf(false);
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->codec, "h264");
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 240);
    ASSERT_EQ(video->packetSeconds.size(), 120u);
    // Key frames at least every 60 frames (2 s at 30 fps).
    ASSERT_FALSE(video->keyFrames.empty());
    // Decoding can only begin at a key frame, so the first packet has to be one.
    EXPECT_EQ(video->keyFrames.front(), 0);
    int previous = 0;
    for (int k : video->keyFrames) {
        EXPECT_LE(k - previous, 60);
        previous = k;
    }
    // The loop only measures gaps between key frames; this covers the stretch from the last one to
    // the end.
    EXPECT_LE(120 - previous, 60);
    // Frame i is stamped i / 30 s.
    std::vector<double> times = video->packetSeconds;
    // Packets are stored in decoding order, which differs from display order when the encoder uses
    // B-frames.
    std::sort(times.begin(), times.end());
    EXPECT_NEAR(times[0], 0, 1e-3);
    EXPECT_NEAR(times[119], 119.0 / 30, 1e-3);

    EXPECT_EQ(audio->codec, "aac");
    // The tone is 44100 Hz, so this also shows that the sound was resampled.
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 2);
}

TEST(ExportVideo, WebmWithVp9AndOpus) {
    Fixture f;
    auto o = f.options("webm", "vp9", QString("opus"));
    o.durationMs = 1000;
    const ExportBlob blob = exportVideo(o);
    EXPECT_EQ(blob.type, "video/webm");
    const InspectedFile file = inspectMedia(blob.data);
    ASSERT_TRUE(file.ok);
    ASSERT_TRUE(file.firstOf(true) && file.firstOf(false));
    EXPECT_EQ(file.firstOf(true)->codec, "vp9");
    EXPECT_EQ(file.firstOf(true)->packetSeconds.size(), 30u);
    EXPECT_EQ(file.firstOf(false)->codec, "opus");
    EXPECT_EQ(file.firstOf(false)->sampleRate, 48000);
    EXPECT_EQ(file.firstOf(false)->channels, 2);
}

TEST(ExportVideo, PictureAndSoundStartTogetherAtZero) {
    // Frame i is stamped i / fps from 0 and the sound starts at 0, whatever
    // the encoder delay of the sound codec.
    struct Case {
        const char* format;
        const char* codec;
        // nullopt means that no sound track may appear in the file.
        std::optional<QString> audio;
    } cases[] = {
        {"webm", "vp9", QString("opus")}, {"webm", "vp8", QString("opus")}, {"webm", "vp9", std::nullopt},
        {"mp4", "avc", QString("aac")},   {"mp4", "avc", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.format) + "/" + c.codec + "/" + c.audio.value_or("silent").toStdString();
        Fixture f;
        auto o = f.options(c.format, c.codec, c.audio);
        o.durationMs = 500;
        const InspectedFile file = inspectMedia(exportVideo(o).data);
        ASSERT_TRUE(file.ok) << name;
        const InspectedStream* video = file.firstOf(true);
        ASSERT_TRUE(video) << name;
        std::vector<double> stamps = video->packetSeconds;
        std::sort(stamps.begin(), stamps.end());
        ASSERT_EQ(stamps.size(), 15u) << name;
        // WebM rounds stamps to whole milliseconds: frame 1 belongs at 33.33 ms and is stored as
        // 33, so the check needs some tolerance.
        for (size_t i = 0; i < stamps.size(); ++i) EXPECT_NEAR(stamps[i], i / 30.0, 1e-3) << name << " frame " << i;
        // The first stamp has no rounding to allow for and must be exactly 0.
        EXPECT_EQ(stamps.front(), 0) << name;
        const InspectedStream* audio = file.firstOf(false);
        if (!c.audio) {
            EXPECT_FALSE(audio) << name;
            continue;
        }
        ASSERT_TRUE(audio) << name;
        // WebM counts in whole ms: the 6.5 ms Opus delay comes back as 7.
        EXPECT_NEAR(audio->startSeconds(), 0, 0.0006)
            << name << ": the first sound packet is at " << audio->packetSeconds.front() << " s with "
            << audio->initialPadding << " samples of delay, " << audio->skipSamples << " to skip";
    }
}

TEST(ExportVideo, Vp8WebmWhenVp9IsRefused) {
    Fixture f;
    // VP8 is asked for outright here, without sound.
    auto o = f.options("webm", "vp8", std::nullopt);
    o.durationMs = 500;
    const InspectedFile file = inspectMedia(exportVideo(o).data);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.firstOf(true)->codec, "vp8");
    EXPECT_FALSE(file.firstOf(false));
}

TEST(ExportVideo, TransparentWebmKeepsAlpha) {
    Fixture f;
    auto o = f.options("webm", "vp9", std::nullopt);
    o.durationMs = 500;
    o.transparent = true;
    const QByteArray bytes = exportVideo(o).data;
    // The square never reaches this corner, so nothing was painted there and alpha must be 0.
    const DecodedPixel corner = firstFramePixel(bytes, 4, 4);
    ASSERT_TRUE(corner.ok);
    // -1 stands for no alpha plane at all, which is a different result from a fully transparent
    // pixel.
    ASSERT_NE(corner.alpha, -1) << "the decoded frame has no alpha plane";
    EXPECT_EQ(corner.alpha, 0);
    const DecodedPixel square = firstFramePixel(bytes, 100, 120);
    // Lossy coding can move the value a little, so the check stops short of 255.
    EXPECT_GE(square.alpha, 250);

    // The same project as MP4 is composed over white.
    auto mp4 = f.options("mp4", "avc", std::nullopt);
    mp4.durationMs = 500;
    mp4.transparent = true;  // ignored outside WebM
    const DecodedPixel white = firstFramePixel(exportVideo(mp4).data, 4, 4);
    ASSERT_TRUE(white.ok);
    EXPECT_EQ(white.alpha, -1);
    // White has a luma of 235 in limited-range video, which leaves a small margin for coding loss.
    EXPECT_GE(white.luma, 230);
}

TEST(ExportVideo, CancelMidwayGivesNothing) {
    Fixture f;
    ExportSignal signal;
    auto o = f.options("mp4", "avc", QString("aac"));
    o.signal = &signal;
    int last = 0;
    o.onProgress = [&](int done, int) {
        last = done;
        // Aborting from inside the callback makes the stopping point exact: last stays at 10 only
        // if no further frame is reported after the abort.
        if (done == 10) signal.abort();
    };
    EXPECT_THROW(exportVideo(o), ExportCancelledError);
    EXPECT_EQ(last, 10);
    try {
        // The options still point at the aborted signal. This run is there to check the error's
        // message and name.
        exportVideo(o);
    } catch (const ExportCancelledError& e) {
        EXPECT_STREQ(e.what(), "Export cancelled");
        EXPECT_STREQ(e.name(), "ExportCancelledError");
    }
}

TEST(ExportVideo, CancelledBeforeTheFirstFrame) {
    Fixture f;
    ExportSignal signal;
    auto o = f.options("mp4", "avc", std::nullopt);
    o.signal = &signal;
    // The signal is aborted in the preparation step, so a draw count of 0 shows that it is looked
    // at between that step and the first frame.
    o.prepareProject = [&] { signal.abort(); };
    EXPECT_THROW(exportVideo(o), ExportCancelledError);
    EXPECT_EQ(f.drawn.load(), 0);
}

TEST(ExportVideo, OnlyMutedClipsGiveNoSoundTrack) {
    Fixture f;
    auto o = f.options("mp4", "avc", QString("aac"));
    o.durationMs = 500;
    o.sound[0].muted = true;
    // The copy is taken from a muted clip, so muted must be cleared again to leave volume 0 as its
    // only reason to be silent. Together the two clips cover both ways of being silent, and
    // neither may cause an empty sound track.
    AudioClip silent = o.sound[0];
    silent.muted = false;
    silent.volume = 0;
    o.sound.push_back(silent);
    const InspectedFile file = inspectMedia(exportVideo(o).data);
    ASSERT_TRUE(file.ok);
    EXPECT_TRUE(file.firstOf(true));
    EXPECT_FALSE(file.firstOf(false));
}

TEST(ExportVideo, DrawingFailurePassesOn) {
    Fixture f;
    auto o = f.options("mp4", "avc", std::nullopt);
    // Fails while a renderer is being created, before any drawing. The caller must get the same
    // error type and text.
    o.makeRenderer = [](ExportSize) -> std::unique_ptr<ExportRenderer> {
        throw ExportError("Montserrat couldn't be loaded.");
    };
    try {
        exportVideo(o);
        FAIL() << "no error";
    } catch (const ExportError& e) {
        EXPECT_STREQ(e.what(), "Montserrat couldn't be loaded.");
    }
}

TEST(ExportVideo, MoveIndexToFrontKeepsOffsetsValid) {
    // Writing an MP4 and moving its index must leave a file that plays: every
    // packet of both tracks reads back.
    Fixture f;
    auto o = f.options("mp4", "avc", QString("aac"));
    o.durationMs = 1000;
    const QByteArray bytes = exportVideo(o).data;
    // Running the move on a file that already has its index in front must change no byte, so
    // calling it twice does no harm.
    EXPECT_EQ(moveMp4IndexToFront(bytes), bytes);  // already at the front
    const InspectedFile file = inspectMedia(bytes);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.firstOf(true)->packetSeconds.size(), 30u);
    // 48000 / 1024 is about 46.9 packets per second, hence at least 46.
    EXPECT_GE(file.firstOf(false)->packetSeconds.size(), 46u);  // 1 s of 1024-sample AAC frames
    // Decoding a pixel goes further than counting packets, since the packet has to hold real
    // picture data.
    EXPECT_GT(firstFramePixel(bytes, 100, 120).luma, 0);
}

namespace {
// Paints nothing and only notes the times it is asked for. The fixture's options use three drawing
// threads, so all instances push into one vector under one mutex.
class RecordingRenderer : public ExportRenderer {
public:
    RecordingRenderer(const tovasco::model::Canvas& c, ExportSize s, std::vector<double>* times, std::mutex* m)
        : ExportRenderer(c, s), times_(times), mutex_(m) {}

protected:
    void drawProject(QPainter&, double ms, bool) override {
        std::lock_guard lock(*mutex_);
        times_->push_back(ms);
    }
    void drawFrame(QPainter&, int, double, bool, bool) override {}

private:
    std::vector<double>* times_;
    std::mutex* mutex_;
};
}  // namespace

TEST(ExportVideo, FrameTimesAndStampsAt24fps) {
    Fixture f;
    std::vector<double> times;
    std::mutex m;
    auto o = f.options("mp4", "avc", std::nullopt);
    o.fps = 24;
    o.durationMs = 1000;
    o.makeRenderer = [&, project = o.project](ExportSize size) {
        return std::make_unique<RecordingRenderer>(project->canvas, size, &times, &m);
    };
    const InspectedFile file = inspectMedia(exportVideo(o).data);
    // The threads append in whatever order they finish, so only the sorted list can be compared.
    std::sort(times.begin(), times.end());
    ASSERT_EQ(times.size(), 24u);
    // Each time must come straight from its index. Adding up steps of 41 ms would reach 943 at
    // frame 23 instead of 958.33.
    for (int i = 0; i < 24; ++i) EXPECT_DOUBLE_EQ(times[size_t(i)], i * 1000.0 / 24);
    ASSERT_TRUE(file.ok);
    std::vector<double> stamps = file.firstOf(true)->packetSeconds;
    std::sort(stamps.begin(), stamps.end());
    ASSERT_EQ(stamps.size(), 24u);
    for (int i = 0; i < 24; ++i) EXPECT_NEAR(stamps[size_t(i)], i / 24.0, 1e-3);
}

// The expected counts follow draw / (draw + encode) x cores, kept between 1 and max. For example
// 0.010 / 0.040 x 16 = 4, while 0.060 / 0.061 x 16 = 15.7 is held at 15 and 0.001 / 0.101 x 16 =
// 0.16 is raised to 1.
TEST(ExportVideo, DrawingThreadsFollowDrawingsShareOfTheWork) {
    struct Case {
        double draw, encode;
        int cores, max, threads;
    };
    const Case cases[] = {
        {0.010, 0.030, 16, 15, 4},   // encoder-bound: a quarter of the cores
        {0.030, 0.010, 16, 15, 12},  // drawing-bound: three quarters
        {0.060, 0.001, 16, 15, 15},  // all drawing: up to the limit
        {0.001, 0.100, 16, 15, 1},   // next to nothing to draw: one thread
        {0.020, 0.020, 1, 4, 1},     // one core
        {0.000, 0.020, 8, 7, 1},     // nothing measured yet for drawing
        {0.020, 0.000, 8, 7, 7},     // nothing measured for encoding
    };
    for (const Case& c : cases)
        EXPECT_EQ(balancedDrawingThreads(c.draw, c.encode, c.cores, c.max), c.threads)
            << c.draw << " / " << c.encode << " on " << c.cores;
}

namespace {
// Records, per renderer (one per drawing thread), the times it drew and
// whether it drew on a thread of Qt's global pool.
class PerThreadRenderer : public ExportRenderer {
public:
    // One log is shared by all renderers of an export and has to outlive them. Each renderer
    // writes only to its own list, which keeps the order of its draws visible.
    struct Log {
        std::mutex mutex;
        std::vector<std::vector<double>> perRenderer;
        bool offPool = false;
    };
    PerThreadRenderer(const tovasco::model::Canvas& c, ExportSize s, Log* log) : ExportRenderer(c, s), log_(log) {
        std::lock_guard lock(log_->mutex);
        // The index is read and the list added under one lock, so two renderers created at the
        // same moment can't get the same slot.
        index_ = log_->perRenderer.size();
        log_->perRenderer.emplace_back();
    }

protected:
    void drawProject(QPainter& p, double ms, bool) override {
        // Painting stays outside the lock so that threads can really draw side by side; only the
        // logging is serialised.
        p.fillRect(QRectF(0, 0, 200, 200), QColor(200, 30, 30));  // a fill the raster engine could split
        std::lock_guard lock(log_->mutex);
        log_->perRenderer[index_].push_back(ms);
        // The flag is only ever raised, so a single draw outside the pool is enough to fail the
        // test.
        if (!QThreadPool::globalInstance()->contains(QThread::currentThread())) log_->offPool = true;
    }
    void drawFrame(QPainter&, int, double, bool, bool) override {}

private:
    Log* log_;
    // An index rather than a reference to the list, because perRenderer may reallocate when
    // another renderer is added.
    size_t index_ = 0;
};
}  // namespace

TEST(ExportVideo, SizedDrawingThreadsDrawEveryFrameOnceInTimeOrderOnThePool) {
    Fixture f;
    PerThreadRenderer::Log log;
    auto o = f.options("mp4", "avc", std::nullopt);
    o.durationMs = 3000;
    o.drawingThreads = 0;
    o.makeRenderer = [&, project = o.project](ExportSize size) {
        return std::make_unique<PerThreadRenderer>(project->canvas, size, &log);
    };
    // The pool is shared by the whole process, so its limit is noted here and must be the same
    // after the export.
    const int poolThreads = QThreadPool::globalInstance()->maxThreadCount();
    const InspectedFile file = inspectMedia(exportVideo(o).data);
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.firstOf(true)->packetSeconds.size(), 90u);
    EXPECT_EQ(QThreadPool::globalInstance()->maxThreadCount(), poolThreads);
    EXPECT_FALSE(log.offPool);
    std::vector<double> all;
    // The log is read without its mutex, which relies on all drawing being over once exportVideo
    // returns.
    for (const auto& times : log.perRenderer) {
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));  // video cursors only step forward
        all.insert(all.end(), times.begin(), times.end());
    }
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), 90u);
    // 3000 ms at 30 fps makes 90 frames. With the lists merged and sorted, a skipped or repeated
    // frame would shift the times after it and fail here.
    for (int i = 0; i < 90; ++i) EXPECT_DOUBLE_EQ(all[size_t(i)], i * 1000.0 / 30);
}

TEST(ExportVideo, LaterDrawingFailurePassesOn) {
    Fixture f;
    auto o = f.options("mp4", "avc", std::nullopt);
    o.drawingThreads = 0;
    class FailsLater : public ExportRenderer {
    public:
        using ExportRenderer::ExportRenderer;

    protected:
        void drawProject(QPainter&, double ms, bool) override {
            // Frame 45 falls on exactly 1500 ms and still draws; frame 46, at 1533.3 ms, is the
            // first to fail. By then encoding may already be under way, unlike a failure in the
            // factory.
            if (ms > 1500) throw ExportError("This picture couldn't be read.");
        }
        void drawFrame(QPainter&, int, double, bool, bool) override {}
    };
    o.makeRenderer = [project = o.project](ExportSize size) { return std::make_unique<FailsLater>(project->canvas, size); };
    int progress = 0;
    o.onProgress = [&](int done, int) { progress = done; };
    try {
        exportVideo(o);
        FAIL() << "no error";
    } catch (const ExportError& e) {
        EXPECT_STREQ(e.what(), "This picture couldn't be read.");
    }
    // Only frames 0 to 45 can be drawn, so no more than 46 may be reported as done. Fewer is fine,
    // as the error can arrive before all of them are encoded.
    EXPECT_LE(progress, 46);
}
