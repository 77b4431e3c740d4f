// Frames per second of the project compositor at 1080 × 1920 for three
// sample projects, on one thread and on every core (one compositor and one
// image per thread).
#include "animation/timeline.h"
#include "render/compositor.h"
#include "support/samples.h"
#include "text/font_engine.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace m = tovasco::model;
using namespace tovasco::engine;

namespace {

// Renders a batch of four images per thread in each iteration and reports images per second.
// Workers draw from one shared counter, while each has its own compositor and image, so only the
// counter and the read-only project are shared. Threads are started and joined inside the timed
// loop, so their cost is included.
void drawFrames(benchmark::State& state, int kind, int threads) {
    installTextMeasurer();
    const m::ProjectPtr project = tovasco::bench::sampleProject(tovasco::bench::Sample(kind));
    const double duration = m::projectDurationMs(*project);
    std::int64_t frames = 0;
    for (auto _ : state) {
        std::atomic<int> next{0};
        const int total = 4 * threads;
        auto work = [&] {
            ProjectCompositor compositor;
            QImage image(1080, 1920, QImage::Format_ARGB32_Premultiplied);
            // The atomic increment hands each index to one worker, and a faster worker takes more
            // of them.
            for (int i = next++; i < total; i = next++) {
                // Times spread over the project, the transition included.
                renderProjectImage(compositor, *project, std::fmod(2400 + i * 97.0, duration), image);
                benchmark::DoNotOptimize(image.constBits());
            }
        };
        std::vector<std::thread> pool;
        // The calling thread is the first worker, so one thread starts no others. All must be
        // joined before the counter they reference goes out of scope.
        for (int t = 1; t < threads; ++t) pool.emplace_back(work);
        work();
        for (auto& t : pool) t.join();
        frames += total;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

// hardware_concurrency may return 0, which would leave a batch of no images.
int cores() { return std::max(1u, std::thread::hardware_concurrency()); }

void BM_Simple(benchmark::State& s) { drawFrames(s, 0, int(s.range(0))); }
void BM_Typical(benchmark::State& s) { drawFrames(s, 1, int(s.range(0))); }
void BM_Heavy(benchmark::State& s) { drawFrames(s, 2, int(s.range(0))); }

}  // namespace

// Wall-clock time is needed for the rate, since the default CPU time covers the main thread alone.
BENCHMARK(BM_Simple)->Arg(1)->Arg(cores())->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Typical)->Arg(1)->Arg(cores())->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Heavy)->Arg(1)->Arg(cores())->UseRealTime()->Unit(benchmark::kMillisecond);
