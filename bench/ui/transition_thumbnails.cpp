// One step of a hovered transition thumbnail (160 × 100 at a pixel scale of
// 2, drawn through the transition from the cached "A" and "B" pictures) for
// each transition type. A step should stay far below one display frame.
#include "document/transition_types.h"
#include "features/properties/transition_thumbnails.h"

#include <benchmark/benchmark.h>

namespace {

void thumbnailStep(benchmark::State& state) {
    const auto& type = tovasco::model::transitionTypes()[size_t(state.range(0))];
    state.SetLabel(type.value.toStdString());
    tovasco::engine::ScratchCanvasPool pool;
    double progress = 0;
    for (auto _ : state) {
        progress = progress >= 1 ? 0 : progress + 1.0 / 54;
        auto frame = tovasco::ui::drawTransitionThumbnail(type.value, "left", "#0f172a", progress, 2, pool);
        benchmark::DoNotOptimize(frame.image.constBits());
    }
}
BENCHMARK(thumbnailStep)->DenseRange(1, int(tovasco::model::transitionTypes().size()) - 1)->Unit(benchmark::kMicrosecond);

}  // namespace
