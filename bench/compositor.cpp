// Frames per second of the project compositor at 1080 × 1920 for three
// sample projects, on one thread and on every core (one compositor and one
// image per thread).
#include "animation/timeline.h"
#include "document/edit.h"
#include "document/factories.h"
#include "render/compositor.h"
#include "text/font_engine.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace m = tovasco::model;
using namespace tovasco::engine;

namespace {

m::Fill gradient() {
    m::Fill f;
    f.type = m::FillType::LinearGradient;
    f.angle = 135;
    f.stops = {m::GradientStop{"#0ea5e9", 0}, m::GradientStop{"#a855f7", 1}};
    return f;
}

m::LayerPtr shape(const m::Canvas& c, int i, bool shadow, double blur, bool glass) {
    m::Layer l = i % 2 ? m::createEllipseLayer(c) : m::createRectLayer(c);
    l.id = QString("layer-%1").arg(i);
    l.x = 60 + (i * 97) % 800;
    l.y = 80 + (i * 173) % 1600;
    l.width = 220;
    l.height = 160;
    l.fill = i % 3 ? m::Fill::solid("#f97316") : gradient();
    l.stroke.enabled = i % 4 == 0;
    l.shadow.enabled = shadow;
    if (blur > 0) l.blur = blur;
    if (glass) l.backdropBlur = 20;
    return m::freeze(std::move(l));
}

m::LayerPtr text(const m::Canvas& c, int i, const char* words) {
    m::Layer l = m::createTextLayer(c);
    l.id = QString("text-%1").arg(i);
    l.text = words;
    l.y = 300 + i * 400;
    return m::freeze(std::move(l));
}

m::ProjectPtr sample(int kind) {
    return m::createProject([&](m::Project& p) {
        p.canvas.width = 1080;
        p.canvas.height = 1920;
        const m::Canvas c = p.canvas;
        auto frame = [&](const char* id, int count, bool transition) {
            return m::createFrame([&](m::Frame& f) {
                f.id = id;
                f.durationMs = 3000;
                f.background = gradient();
                if (kind == 0) {
                    f.layers = {text(c, 0, "Summer sale"), text(c, 1, "Up to 50% off")};
                } else {
                    for (int i = 0; i < count; ++i)
                        f.layers.push_back(shape(c, i, true, kind == 2 && i % 5 == 0 ? 12 : 0, kind == 2 && i % 7 == 0));
                    f.layers.push_back(text(c, 0, "Weekly digest"));
                    if (kind == 2) {
                        m::Layer rep = *shape(c, 99, false, 0, false);
                        rep.id = "repeater";
                        rep.repeater = m::Repeater{};
                        rep.repeater->count = 9;
                        f.layers.push_back(m::freeze(std::move(rep)));
                    }
                }
                if (transition) {
                    f.transitionOut.type = "slide";
                    f.transitionOut.durationMs = 600;
                }
            });
        };
        const int count = kind == 0 ? 0 : kind == 1 ? 14 : 38;
        p.frames = {frame("a", count, kind == 1), frame("b", count, false)};
    });
}

void drawFrames(benchmark::State& state, int kind, int threads) {
    installTextMeasurer();
    const m::ProjectPtr project = sample(kind);
    const double duration = m::projectDurationMs(*project);
    std::int64_t frames = 0;
    for (auto _ : state) {
        std::atomic<int> next{0};
        const int total = 4 * threads;
        auto work = [&] {
            ProjectCompositor compositor;
            QImage image(1080, 1920, QImage::Format_ARGB32_Premultiplied);
            for (int i = next++; i < total; i = next++) {
                // Times spread over the project, the transition included.
                renderProjectImage(compositor, *project, std::fmod(2400 + i * 97.0, duration), image);
                benchmark::DoNotOptimize(image.constBits());
            }
        };
        std::vector<std::thread> pool;
        for (int t = 1; t < threads; ++t) pool.emplace_back(work);
        work();
        for (auto& t : pool) t.join();
        frames += total;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

int cores() { return std::max(1u, std::thread::hardware_concurrency()); }

void BM_Simple(benchmark::State& s) { drawFrames(s, 0, int(s.range(0))); }
void BM_Typical(benchmark::State& s) { drawFrames(s, 1, int(s.range(0))); }
void BM_Heavy(benchmark::State& s) { drawFrames(s, 2, int(s.range(0))); }

}  // namespace

BENCHMARK(BM_Simple)->Arg(1)->Arg(cores())->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Typical)->Arg(1)->Arg(cores())->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Heavy)->Arg(1)->Arg(cores())->UseRealTime()->Unit(benchmark::kMillisecond);
