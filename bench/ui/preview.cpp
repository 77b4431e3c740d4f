// The full-window preview of the typical sample (15 layers with shadows and
// a text, 1080 × 1920, a slide transition) on a 1280 × 720 stage, drawn on
// one thread as the preview draws it:
// - PreviewFrame: one frame painted at the clock's time (median and 95th
//   percentile in ms);
// - PreviewTenSeconds: ten seconds of 60 Hz display frames; a frame whose
//   painting takes longer than its 16.7 ms slot drops the frames it runs
//   into, which are counted.
#include "files/editor_actions.h"
#include "media/audio_engine.h"
#include "render/playback_clock.h"
#include "shell/editor.h"
#include "shell/preview_dialog.h"
#include "shell/primitives/theme.h"
#include "support/samples.h"
#include "text/font_engine.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace tovasco;

namespace {

struct PreviewBench {
    QTemporaryDir home;
    std::unique_ptr<ui::Editor> editor;
    std::unique_ptr<ui::PreviewStage> stage;
    QImage target{1280, 720, QImage::Format_ARGB32_Premultiplied};

    PreviewBench() {
        engine::installTextMeasurer();
        ui::EditorOptions options;
        options.services.dataFolder = home.path() + "/data";
        options.autosave = false;
        options.audioOutput = [] { return engine::makeManualBackend(); };
        editor = std::make_unique<ui::Editor>(std::move(options));
        ui::applyTheme("dark");
        editor->project().reset(bench::sampleProject(bench::Sample::Typical));
        stage = std::make_unique<ui::PreviewStage>(*editor, editor->playback());
        stage->resize(1280, 720);
        editor->playback().setScope(engine::PlaybackScope::Project, 6000, 0);
    }
    // One frame at the time, painted as the window would.
    double frameMs(double timeMs) {
        editor->playback().seek(timeMs);
        QElapsedTimer timer;
        timer.start();
        stage->render(&target);
        return double(timer.nsecsElapsed()) / 1e6;
    }
};

void report(benchmark::State& state, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) { return ms[std::min(ms.size() - 1, size_t(std::floor(q * double(ms.size()))))]; };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
}

void BM_PreviewFrame(benchmark::State& state) {
    PreviewBench b;
    std::vector<double> ms;
    int i = 0;
    for (auto _ : state) ms.push_back(b.frameMs(std::fmod(i++ * 1000.0 / 30, 6000)));
    report(state, ms);
}

void BM_PreviewTenSeconds(benchmark::State& state) {
    PreviewBench b;
    constexpr double slot = 1000.0 / 60;
    for (auto _ : state) {
        // The display asks for a frame every slot; the clock shows the time
        // the painting starts, so a late frame skips the slots it overran.
        double now = 0;
        int drawn = 0, dropped = 0;
        std::vector<double> ms;
        while (now < 10000) {
            const double took = b.frameMs(std::fmod(now, 6000));
            ms.push_back(took);
            ++drawn;
            const int slots = std::max(1, int(std::ceil(took / slot)));
            dropped += slots - 1;
            now += slots * slot;
        }
        state.counters["drawn"] = drawn;
        state.counters["dropped"] = dropped;
        report(state, ms);
    }
}

}  // namespace

BENCHMARK(BM_PreviewFrame)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewTenSeconds)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
