// Video export speed: exports a 1080×1920 design to MP4 at 30 fps and
// compares the time with what the same encoder needs for the same number of
// ready frames (already converted to its pixel format), the two timed in
// turn in one run.
//
// BM_SampleExportVsEncoder exports the typical and the heavy sample project
// (bench/support/samples.h) through the compositor; targets: within 1.1× of
// the encoder alone for the typical sample, 1.3× for the heavy one.
// BM_ExportVsEncoder exports 10 s of three synthetic scenes drawn with
// QPainter (gradients, many anti-aliased stroked curves, text, translucent
// shapes, motion everywhere).

#include "features/export/export_video.h"
#include "animation/timeline.h"
#include "media/encode_video.h"
#include "render/compositor.h"
#include "support/samples.h"
#include "text/font_engine.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <QElapsedTimer>
#include <time.h>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

using namespace tovasco::engine;

namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr int kFps = 30;
constexpr double kDurationMs = 10000;

void drawScene(QPainter& p, int scene, double ms) {
    const double t = ms / 1000;
    // Background gradient that drifts.
    QLinearGradient bg(0, 0, kWidth * (0.5 + 0.5 * std::sin(t)), kHeight);
    bg.setColorAt(0, QColor::fromHsvF(std::fmod(0.1 * scene + t * 0.02, 1.0), 0.6, 0.9));
    bg.setColorAt(1, QColor::fromHsvF(std::fmod(0.5 + 0.1 * scene + t * 0.03, 1.0), 0.7, 0.5));
    p.fillRect(QRectF(0, 0, kWidth, kHeight), bg);

    // Translucent blobs.
    for (int i = 0; i < 12; ++i) {
        const double a = t * (0.3 + 0.05 * i) + i;
        const QPointF c(kWidth / 2 + std::cos(a) * (200 + 20 * i), kHeight / 2 + std::sin(a * 1.3) * (500 + 30 * i));
        QRadialGradient g(c, 180 + 10 * i);
        g.setColorAt(0, QColor::fromHsvF(std::fmod(i * 0.08 + scene * 0.2, 1.0), 0.8, 1.0, 0.6));
        g.setColorAt(1, Qt::transparent);
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawEllipse(c, 180.0 + 10 * i, 180.0 + 10 * i);
    }

    // Many stroked curves: the dominant cost of real designs.
    const int curves = 40 + scene * 15;
    for (int i = 0; i < curves; ++i) {
        QPainterPath path;
        const double y0 = (i + 0.5) * kHeight / curves;
        path.moveTo(-20, y0);
        for (int k = 1; k <= 6; ++k) {
            const double x = k * kWidth / 6.0;
            const double w = std::sin(t * 2 + i * 0.3 + k) * 60;
            path.cubicTo(x - 120, y0 + w, x - 60, y0 - w, x, y0 + w * 0.5);
        }
        p.setPen(QPen(QColor::fromHsvF(std::fmod(i / double(curves) + t * 0.05, 1.0), 0.5, 1.0, 0.8), 5 + i % 4,
                      Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }

    // Rounded cards and text.
    QFont font("DejaVu Sans", 64, QFont::Bold);
    p.setFont(font);
    for (int i = 0; i < 6; ++i) {
        const double y = 200 + i * 280 + std::sin(t * 3 + i) * 40;
        const QRectF card(120 + std::cos(t + i) * 60, y, 840, 200);
        p.setPen(QPen(Qt::white, 4));
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawRoundedRect(card, 40, 40);
        p.setPen(Qt::white);
        p.drawText(card, Qt::AlignCenter, QStringLiteral("Line %1 · %2 s").arg(i + 1).arg(t, 0, 'f', 1));
    }
}

class SyntheticStory : public ExportRenderer {
public:
    SyntheticStory(const tovasco::model::Canvas& canvas, ExportSize size, int scene)
        : ExportRenderer(canvas, size), scene_(scene) {}

protected:
    void drawProject(QPainter& p, double ms, bool) override { drawScene(p, scene_, ms); }
    void drawFrame(QPainter& p, int, double ms, bool, bool) override { drawScene(p, scene_, ms); }

private:
    int scene_;
};

tovasco::model::ProjectPtr storyProject() {
    tovasco::model::Project p;
    p.name = "Story";
    p.canvas.width = kWidth;
    p.canvas.height = kHeight;
    return std::make_shared<const tovasco::model::Project>(p);
}

// Encodes `frames` frames made from a ring of ready ones (two seconds of
// distinct frames) drawn by `renderer`; only the encoding is timed.
template <typename Renderer>
double encodeRingSeconds(Renderer& renderer, int frames) {
    FrameConverter converter(kWidth, kHeight, false);
    std::vector<AVFrame*> ring;
    constexpr int kRing = 60;
    for (int i = 0; i < std::min(kRing, frames); ++i) {
        renderer.renderAt(exportFrameTimeMs(i, kFps));
        AVFrame* f = converter.allocateFrame();
        converter.convert(renderer.canvas(), f);
        ring.push_back(f);
    }
    VideoEncodeSettings settings;
    settings.container = "mp4";
    settings.videoCodec = "avc";
    settings.width = kWidth;
    settings.height = kHeight;
    settings.fps = kFps;
    QElapsedTimer timer;
    timer.start();
    VideoFileEncoder encoder(settings);
    encoder.start();
    for (int i = 0; i < frames; ++i) encoder.addVideoFrame(ring[size_t(i) % ring.size()], i);
    const QByteArray bytes = encoder.finish();
    const double seconds = timer.nsecsElapsed() / 1e9;
    for (AVFrame* f : ring) av_frame_free(&f);
    benchmark::DoNotOptimize(bytes.size());
    return seconds;
}

double encoderAloneSeconds(int scene, int frames) {
    SyntheticStory renderer(storyProject()->canvas, {kWidth, kHeight}, scene);
    return encodeRingSeconds(renderer, frames);
}

void BM_DrawOneFrame(benchmark::State& state) {
    SyntheticStory renderer(storyProject()->canvas, {kWidth, kHeight}, int(state.range(0)));
    double ms = 0;
    for (auto _ : state) {
        renderer.renderAt(ms);
        ms += 1000.0 / kFps;
    }
}
BENCHMARK(BM_DrawOneFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Drawing throughput of several threads, each with its own renderer, run on
// Qt's global pool as the exporter does (see DrawingPipeline).
void BM_DrawInParallel(benchmark::State& state) {
    const int n = int(state.range(0));
    constexpr int perThread = 8;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        std::atomic<int> left{n};
        for (int k = 0; k < n; ++k)
            QThreadPool::globalInstance()->start([k, &left] {
                SyntheticStory r(storyProject()->canvas, {kWidth, kHeight}, 1);
                for (int i = 0; i < perThread; ++i) r.renderAt(i * 1000.0 / kFps + k);
                left.fetch_sub(1);
            });
        QThreadPool::globalInstance()->waitForDone();
        state.counters["fps"] = n * perThread / (timer.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_DrawInParallel)->Arg(1)->Arg(4)->Arg(7)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_DrawOneFrame)->Arg(1)->Threads(7)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ExportVsEncoder(benchmark::State& state) {
    const int scene = int(state.range(0));
    const int frames = exportFrameCount(kDurationMs, kFps);
    double exportSeconds = 0;
    double encoderSeconds = 0;
    for (auto _ : state) {
        encoderSeconds = encoderAloneSeconds(scene, frames);
        VideoExportOptions o;
        o.project = storyProject();
        o.durationMs = kDurationMs;
        o.format = "mp4";
        o.codec = "avc";
        o.fps = kFps;
        o.makeRenderer = [project = o.project, scene](ExportSize size) {
            return std::make_unique<SyntheticStory>(project->canvas, size, scene);
        };
        QElapsedTimer timer;
        timer.start();
        const ExportBlob blob = exportVideo(o);
        exportSeconds = timer.nsecsElapsed() / 1e9;
        benchmark::DoNotOptimize(blob.data.size());
    }
    state.counters["frames"] = frames;
    state.counters["export_s"] = exportSeconds;
    state.counters["encoder_alone_s"] = encoderSeconds;
    state.counters["ratio"] = exportSeconds / encoderSeconds;
}
BENCHMARK(BM_ExportVsEncoder)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// ---------------------------------------------------------------- sample projects

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double sampleEncoderAloneSeconds(const tovasco::model::ProjectPtr& project, int frames) {
    CompositorExportRenderer renderer(project, {kWidth, kHeight});
    return encodeRingSeconds(renderer, frames);
}

double sampleExportSeconds(const tovasco::model::ProjectPtr& project, double durationMs, int* threads) {
    VideoExportOptions o;
    o.project = project;
    o.durationMs = durationMs;
    o.format = "mp4";
    o.codec = "avc";
    o.fps = kFps;
    o.prepareProject = [] {};
    o.makeRenderer = [project](ExportSize size) { return std::make_unique<CompositorExportRenderer>(project, size); };
    o.drawingThreads = *threads;
    QElapsedTimer timer;
    timer.start();
    const ExportBlob blob = exportVideo(o);
    benchmark::DoNotOptimize(blob.data.size());
    return timer.nsecsElapsed() / 1e9;
}

// Encoder alone and export in turn (A B A B ...), five pairs; the ratio is
// the median of the pairs' ratios, so one slow moment of a shared machine
// does not move it.
void BM_SampleExportVsEncoder(benchmark::State& state) {
    installTextMeasurer();
    const auto project = tovasco::bench::sampleProject(tovasco::bench::Sample(state.range(0)));
    int threads = int(state.range(1));  // 0: sized by the export itself
    const double durationMs = tovasco::model::projectDurationMs(*project);
    const int frames = exportFrameCount(durationMs, kFps);
    constexpr int kPairs = 5;
    std::vector<double> ratios;
    double exportSeconds = 0, encoderSeconds = 0, exportCpu = 0, encoderCpu = 0;
    for (auto _ : state) {
        for (int round = 0; round < kPairs; ++round) {
            const double c0 = processCpuSeconds();
            const double e = sampleEncoderAloneSeconds(project, frames);
            const double c1 = processCpuSeconds();
            const double x = sampleExportSeconds(project, durationMs, &threads);
            const double c2 = processCpuSeconds();
            encoderSeconds += e;
            exportSeconds += x;
            encoderCpu += c1 - c0;
            exportCpu += c2 - c1;
            ratios.push_back(x / e);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["frames"] = frames;
    state.counters["export_s"] = exportSeconds / kPairs;
    state.counters["encoder_alone_s"] = encoderSeconds / kPairs;
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_max"] = ratios.back();
    // CPU seconds of the whole process (the encoder alone includes drawing
    // its ring of ready frames).
    state.counters["export_cpu_s"] = exportCpu / kPairs;
    state.counters["encoder_alone_cpu_s"] = encoderCpu / kPairs;
}
BENCHMARK(BM_SampleExportVsEncoder)
    ->ArgNames({"sample", "threads"})
    ->Args({int(tovasco::bench::Sample::Typical), 0})
    ->Args({int(tovasco::bench::Sample::Heavy), 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
