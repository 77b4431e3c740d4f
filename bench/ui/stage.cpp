// The stage of a typical project (15 layers with shadows and a text,
// 1080 × 1920) shown in a 1000 × 800 workspace, on one thread:
// - DragRepaint: a pointer move of a drag to the repainted stage;
// - LayerChangeRepaint: a change of one layer in the document to the
//   repainted stage (the changed layer's render list built again);
// - PlaybackFrame: one frame of the playing project drawn by the compositor.
// Each reports the median and the 95th percentile in ms.
#include "animation/timeline.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/ui_state.h"
#include "features/stage/canvas_panel.h"
#include "features/stage/layer_render_cache.h"
#include "features/stage/pointer_controller.h"
#include "features/stage/stage_controller.h"
#include "features/stage/viewport.h"
#include "support/samples.h"
#include "text/font_engine.h"

#include <QElapsedTimer>
#include <QImage>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace tovasco;

namespace {

struct Scene {
    model::ProjectStore store;
    model::EditorUiStore ui;
    ui::StageController stage;
    ui::LayerRenderCache cache;

    Scene() {
        engine::installTextMeasurer();
        store.reset(bench::sampleProject(bench::Sample::Typical));
        ui.setActiveFrame(store.project()->frames.front()->id);
        ui.setWorkspaceSize({1000, 800});
        ui::zoomToFit(ui, store);
        stage.resize(1000, 800);
        stage.setViewport(ui.state().viewport);
        const model::FramePtr frame = model::getActiveFrame(store, ui);
        const engine::RenderOptions options;
        stage.setArtboard(store.project()->canvas.width, store.project()->canvas.height,
                          engine::resolveFrameBackground(*frame, options));
        draw();
    }
    void draw() {
        ui::renderStage(&stage, ui::StageSources{&store, &ui, nullptr, nullptr, nullptr}, cache, 0);
        stage.setSelection(ui.state().selectedLayerIds);
    }
    // A shape near the middle of the layer list.
    QString middleLayer() const {
        const auto& layers = store.project()->frames.front()->layers;
        return layers[layers.size() / 2]->id;
    }
};

void report(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) { return ms[std::min(ms.size() - 1, size_t(std::floor(q * double(ms.size()))))]; };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
}

void BM_DragRepaint(benchmark::State& state) {
    Scene s;
    const QString id = s.middleLayer();
    s.ui.setSelection({id});
    s.stage.setSelection({id});
    ui::PointerDependencies deps;
    deps.project = &s.store;
    deps.ui = &s.ui;
    ui::PointerController pointer(s.stage, deps);
    const auto box = s.stage.layerBounds(id);
    const QPointF start = s.stage.artboardToClient({box->x + box->width / 2, box->y + box->height / 2});
    pointer.pointerDown(start, Qt::LeftButton, {});
    std::vector<double> ms;
    int step = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        // Back and forth across 80 px, so snapping finds lines now and then.
        const double dx = 10 + (step % 80 < 40 ? step % 40 : 40 - step % 40);
        ++step;
        pointer.pointerMove(start + QPointF(dx, dx / 2), {});
        const QImage image = s.stage.image();
        benchmark::DoNotOptimize(image.constBits());
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    pointer.pointerCancel();
    report(state, ms);
}

void BM_LayerChangeRepaint(benchmark::State& state) {
    Scene s;
    const QString id = s.middleLayer();
    std::vector<double> ms;
    int step = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        const double dx = (step++ % 2) ? 1 : -1;
        model::updateLayers(s.store, s.ui, {id}, [dx](model::Layer& l) { l.x += dx; });
        s.draw();
        const QImage image = s.stage.image();
        benchmark::DoNotOptimize(image.constBits());
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report(state, ms);
}

void BM_PlaybackFrame(benchmark::State& state) {
    Scene s;
    const model::ProjectPtr project = s.store.project();
    const double duration = model::projectDurationMs(*project);
    std::vector<double> ms;
    double t = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        s.stage.renderProject(project, t);
        const QImage image = s.stage.image();
        benchmark::DoNotOptimize(image.constBits());
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        t = std::fmod(t + 1000.0 / 60, duration);
    }
    report(state, ms);
}

}  // namespace

BENCHMARK(BM_DragRepaint)->Iterations(400)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerChangeRepaint)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaybackFrame)->Iterations(360)->UseRealTime()->Unit(benchmark::kMillisecond);
