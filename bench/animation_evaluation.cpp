// Evaluation of a whole frame: 200 layers with 5 animation blocks each,
// evaluated at 300 successive times (10 s at 30 fps). Reports the time per
// frame and, as "per_layer", the time per layer.

#include "animation/evaluate.h"
#include "animation/interpolation.h"

#include <benchmark/benchmark.h>

using namespace tovasco::model;

namespace {

// Builds a synthetic set of layers once, outside the timed loop, then times evaluating the set at
// one moment per iteration. The time advances by one video frame per iteration and wraps after ten
// seconds, so entrances, loops and long animations are sampled in all their phases. A layer gets
// three entrance blocks plus two more that depend on its index. The results flow into a running
// sum, which keeps the evaluation from being optimized away.
AnimationBlock block(const QString& id, const char* property, AnimationValue from, AnimationValue to, double startMs,
                     double durationMs, Easing easing) {
    AnimationBlock b;
    b.id = id;
    b.property = property;
    b.from = std::move(from);
    b.to = std::move(to);
    b.startMs = startMs;
    b.durationMs = durationMs;
    b.easing = std::move(easing);
    return b;
}

// Typical layers: entrances, a colour change, a looping move and a wiggle;
// every fourth layer is "heavy" (gradient, shadow, motion path, morph).
std::vector<Layer> makeLayers(int count) {
    std::vector<Layer> layers;
    // The index alone decides what a layer looks like, so runs are comparable. Of four layers in a
    // row, the fourth gets morph and followPath, the first and third get spin and tint, and the
    // second gets spin and wiggle. Each mix comes to five blocks, which the per-layer figure
    // relies on.
    for (int i = 0; i < count; ++i) {
        Layer l;
        l.id = QStringLiteral("layer-%1").arg(i);
        l.type = (i % 4 == 3) ? LayerType::Path : LayerType::Rect;
        l.x = 10.0 * i;
        l.y = 5.0 * i;
        l.width = 200;
        l.height = 120;
        l.path = "M0 0 L100 0 L100 100 L0 100 Z";
        l.fill = Fill::solid("#336699");
        const QString p = l.id + "-";
        // Staggers the entrances in ten steps from 0 to 900 ms; layer 13 starts at 300 ms. Early
        // frames thus mix layers that are waiting, moving and finished.
        const double start = (i % 10) * 100.0;
        l.animations.push_back(block(p + "in", "position", AnimationValue::offset(Json::array({0, 120})),
                                     AnimationValue::base(), start, 600, Easing::preset("cubic-out")));
        l.animations.push_back(block(p + "fade", "opacity", AnimationValue::absolute(0), AnimationValue::base(), start,
                                     500, Easing::preset("sine-out")));
        // The spring parameter takes five values from 0.3 to 0.7, so the layers don't all share
        // one curve.
        l.animations.push_back(block(p + "pop", "scale", AnimationValue::offset(0.5), AnimationValue::base(), start,
                                     800, Easing::spring(0.3 + (i % 5) * 0.1)));
        if (i % 4 == 3) {
            // The index i % 5 needs morphShapes() to hold at least five entries. Layers 3, 7, 11,
            // 15 and 19 pick shapes 3, 2, 1, 0 and 4, so all five are used.
            l.animations.push_back(block(p + "morph", "morph", AnimationValue::base(),
                                         AnimationValue::absolute(morphShapes()[i % 5].path.toStdString()), 1000, 2000,
                                         Easing::preset("cubic-in-out")));
            l.motionPath = motionPathPreset("wave");
            l.animations.push_back(block(p + "follow", "followPath", AnimationValue::absolute(0),
                                         AnimationValue::absolute(100), 0, 10000, Easing::preset("linear")));
        } else {
            AnimationBlock spin = block(p + "spin", "rotation", AnimationValue::absolute(-10), AnimationValue::absolute(10),
                                        0, 1000, Easing::cubicBezier(0.4, 0, 0.2, 1));
            // The repeat needs a value before its fields can be set through the arrow. Looping
            // forever from 0 ms keeps this block active at every sampled time, unlike the
            // entrances, which end.
            spin.repeat = AnimationRepeat{};
            spin.repeat->forever = true;
            spin.repeat->yoyo = true;
            l.animations.push_back(spin);
            if (i % 2 == 0) {
                l.animations.push_back(block(p + "tint", "fill", AnimationValue::base(),
                                             AnimationValue::absolute("#f43f5e"), 1500, 1000,
                                             Easing::preset("back-out")));
            } else {
                AnimationBlock wiggle = block(p + "wiggle", "wiggle", AnimationValue::absolute(8),
                                              AnimationValue::absolute(8), 0, 10000, Easing::preset("linear"));
                wiggle.options = AnimationOptions{};
                wiggle.options->wiggle = WiggleOptions{"position", 4};
                l.animations.push_back(wiggle);
            }
        }
        layers.push_back(std::move(l));
    }
    return layers;
}

void BM_EvaluateFrame(benchmark::State& state) {
    const int layerCount = static_cast<int>(state.range(0));
    const std::vector<Layer> layers = makeLayers(layerCount);
    constexpr int kTimes = 300;
    int step = 0;
    double sink = 0;
    for (auto _ : state) {
        // Step 299 gives about 9966.7 ms and step 300 starts again at 0. The wrap matters when the
        // library runs more than 300 iterations. Multiplying by 1000.0 first keeps the division in
        // floating point.
        const double t = (step++ % kTimes) * 1000.0 / 30.0;
        for (const Layer& l : layers) {
            const AnimatedLayerState s = evaluateLayer(l, t);
            sink += s.x + s.opacity;
        }
        benchmark::DoNotOptimize(sink);
    }
    // The rate is layers per second, and inverting it gives seconds per layer: 60000 layers in 0.6
    // s report 10 µs.
    state.counters["per_layer"] = benchmark::Counter(static_cast<double>(state.iterations()) * layerCount,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// One iteration = one frame of 200 layers; 300 iterations are the 300 times.
BENCHMARK(BM_EvaluateFrame)->Arg(200)->Iterations(300)->Repetitions(5)->Unit(benchmark::kMicrosecond);
// Without a fixed count the library chooses the number of iterations, so the ten seconds may be
// covered partly or several times.
BENCHMARK(BM_EvaluateFrame)->Arg(200)->Unit(benchmark::kMicrosecond);
