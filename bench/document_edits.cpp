// Applies single-layer edits to a large project and reports the time per
// edit and the memory that 100 undo steps hold. With structural sharing an
// undo step costs one frame record, one layer list and one layer, whatever the
// size of the project.

#include "document/edit.h"
#include "document/factories.h"
#include "document/history.h"

#include <benchmark/benchmark.h>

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

}  // namespace
