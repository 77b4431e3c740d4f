// Applies single-layer edits to a large project and reports the time per
// edit and the memory that 100 undo steps hold. With structural sharing an
// undo step costs one frame record, one layer list and one layer, whatever the
// size of the project. The drag benchmarks time one apply inside an open
// transaction, and the commit that ends it, in a project with components.

#include "document/components.h"
#include "document/edit.h"
#include "document/factories.h"
#include "document/history.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <malloc.h>

using namespace tovasco::model;

namespace {

ProjectPtr bigProject(int frames, int layers) {
    return createProject([&](Project& p) {
        p.frames.clear();
        for (int f = 0; f < frames; ++f)
            p.frames.push_back(createFrame([&](Frame& fr) {
                for (int l = 0; l < layers; ++l)
                    fr.layers.push_back(std::make_shared<const Layer>(createRectLayer(p.canvas)));
            }));
    });
}

size_t heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void editOnce(ProjectStore& store, int i) {
    const int frames = static_cast<int>(store.project()->frames.size());
    const size_t f = static_cast<size_t>(i % frames), l = static_cast<size_t>((i / frames) % 40);
    store.apply([&](Project& p) {
        p.frames[f] = update(p.frames[f], [&](Frame& fr) {
            fr.layers[l] = update(fr.layers[l], [&](Layer& layer) { layer.x += 1; });
        });
    });
}

void BM_SingleLayerEdit(benchmark::State& state) {
    ProjectStore store(bigProject(50, 40));
    int i = 0;
    for (auto _ : state) editOnce(store, i++);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SingleLayerEdit)->Iterations(10000)->Unit(benchmark::kMicrosecond);

void BM_UndoMemory(benchmark::State& state) {
    for (auto _ : state) {
        ProjectStore store(bigProject(static_cast<int>(state.range(0)), 40));
        const size_t before = heapInUse();
        for (int i = 0; i < 10000; ++i) editOnce(store, i);
        const size_t after = heapInUse();
        state.counters["undo_steps"] = static_cast<double>(store.history().past.size());
        state.counters["KiB_held_by_undo"] = static_cast<double>(after > before ? after - before : 0) / 1024.0;
    }
}
BENCHMARK(BM_UndoMemory)->Arg(10)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- drags

// Ten frames of `layers` top-level layers each. Frame 0 holds the main of a
// card component (a background, a title, a badge and a nested group); every
// frame holds two instances of it, one with its own title. Frame 5 holds the
// main of a second, smaller component with one instance in every other frame.
ProjectPtr componentProject(int layersPerFrame) {
    const Canvas canvas = defaultCanvas();
    auto group = [&](QString id, LayerList children, ComponentLink link) {
        Layer g = createRectLayer(canvas);
        g.type = LayerType::Group;
        g.id = std::move(id);
        g.name = g.id;
        g.width = 400;
        g.height = 300;
        g.children = std::move(children);
        g.component = std::move(link);
        return std::make_shared<const Layer>(std::move(g));
    };
    auto rect = [&](QString id) {
        return std::make_shared<const Layer>(createRectLayer(canvas, [&](Layer& l) { l.id = std::move(id); }));
    };
    auto text = [&](QString id, QString t) {
        return std::make_shared<const Layer>(createTextLayer(canvas, TextPreset::Body, [&](Layer& l) {
            l.id = std::move(id);
            l.text = std::move(t);
        }));
    };
    Layer inner = createRectLayer(canvas);
    inner.type = LayerType::Group;
    inner.id = "card-inner";
    inner.children = {rect("card-dot-1"), rect("card-dot-2")};
    const LayerList cardChildren = {rect("card-bg"), text("card-title", "Summer sale"), rect("card-badge"),
                                    std::make_shared<const Layer>(std::move(inner))};
    const LayerList tagChildren = {rect("tag-bg"), text("tag-label", "New")};

    ProjectPtr raw = createProject([&](Project& p) {
        p.frames.clear();
        for (int f = 0; f < 10; ++f)
            p.frames.push_back(createFrame([&](Frame& fr) {
                const QString n = QString::number(f);
                int count = 0;
                auto add = [&](LayerPtr l) {
                    fr.layers.push_back(std::move(l));
                    ++count;
                };
                if (f == 0) add(group("card", cardChildren, ComponentLink{"card", true, std::nullopt, Json::object()}));
                if (f == 5) add(group("tag", tagChildren, ComponentLink{"tag", true, std::nullopt, Json::object()}));
                add(group("card-a" + n, {}, ComponentLink{"card", false, std::nullopt, Json::object()}));
                ComponentLink own{"card", false, std::vector<std::pair<QString, ComponentOverride>>{
                                                     {"card-title", ComponentOverride{QString("Frame ") + n,
                                                                                      std::nullopt, std::nullopt}}},
                                  Json::object()};
                add(group("card-b" + n, {}, own));
                if (f != 5) add(group("tag-" + n, {}, ComponentLink{"tag", false, std::nullopt, Json::object()}));
                for (int l = 0; count < layersPerFrame; ++l) add(rect("f" + n + "-l" + QString::number(l)));
            }));
    });
    // Bring the instances in step once, as opening a file does.
    Project synced = *raw;
    syncComponents(synced);
    return std::make_shared<const Project>(std::move(synced));
}

Layer& moveBy(Layer& l, double dx) {
    l.x = std::round((l.x + dx) * 100) / 100;
    return l;
}

// One drag step: moves a plain layer in the middle of frame 3, or the badge
// inside the card's main.
void dragStep(ProjectStore& store, bool insideMain, int i) {
    const double dx = (i % 2) ? 1.5 : -1;
    store.apply([&](Project& p) {
        if (insideMain) {
            p.frames[0] = update(p.frames[0], [&](Frame& fr) {
                fr.layers = updateLayerById(fr.layers, "card-badge", [&](Layer& l) { moveBy(l, dx); });
            });
        } else {
            p.frames[3] = update(p.frames[3], [&](Frame& fr) {
                const size_t middle = fr.layers.size() / 2;
                fr.layers[middle] = update(fr.layers[middle], [&](Layer& l) { moveBy(l, dx); });
            });
        }
    });
}

// One transactional apply of a drag (state.range(0): layers per frame,
// range(1): 1 to drag a layer inside the main component).
void BM_DragApply(benchmark::State& state) {
    ProjectStore store(componentProject(static_cast<int>(state.range(0))));
    const bool insideMain = state.range(1) != 0;
    store.beginTransaction();
    int i = 0;
    for (auto _ : state) dragStep(store, insideMain, i++);
    store.endTransaction();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DragApply)
    ->ArgsProduct({{20, 200}, {0, 1}})
    ->ArgNames({"layers_per_frame", "inside_main"})
    ->Unit(benchmark::kMicrosecond);

// The end of a drag of 30 steps: only the commit is timed.
void BM_DragCommit(benchmark::State& state) {
    ProjectStore store(componentProject(static_cast<int>(state.range(0))));
    const bool insideMain = state.range(1) != 0;
    int i = 0;
    for (auto _ : state) {
        store.beginTransaction();
        for (int s = 0; s < 30; ++s) dragStep(store, insideMain, i++);
        const auto start = std::chrono::steady_clock::now();
        store.endTransaction();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_DragCommit)
    ->ArgsProduct({{20, 200}, {0, 1}})
    ->ArgNames({"layers_per_frame", "inside_main"})
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
