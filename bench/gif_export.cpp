// GIF export of a 10 s 1080 × 1080 design at the largest GIF size (1080 px)
// and 15 fps, drawn by the compositor as an export does. Reports the time,
// the output size, and the output size against the estimate shown before the
// export starts.
#include "animation/timeline.h"
#include "document/edit.h"
#include "document/factories.h"
#include "features/export/export_images.h"
#include "features/export/gif_encoder.h"
#include "render/compositor.h"
#include "text/font_engine.h"

#include <benchmark/benchmark.h>

namespace m = tovasco::model;
using namespace tovasco::engine;

namespace {

// Builds a two-scene animated project in memory, then times a complete export of it to GIF data.
// The helpers make the fills and animation blocks, and the scene builder combines them into
// shapes, a title and a badge. The size estimate is computed before the timed loop and compared
// afterwards with the bytes of the finished file.
m::Fill gradient(const char* a, const char* b) {
    m::Fill f;
    f.type = m::FillType::LinearGradient;
    f.angle = 135;
    f.stops = {m::GradientStop{a, 0}, m::GradientStop{b, 1}};
    return f;
}

// Both ends are wrapped as offsets, relative to the layer's own value. Callers that need absolute
// or base values must replace from and to afterwards, as fade and pulse do.
m::AnimationBlock block(const char* id, const char* property, m::Json from, m::Json to, double start,
                        double duration, const char* easing) {
    m::AnimationBlock b;
    b.id = id;
    b.property = property;
    b.from = m::AnimationValue::offset(std::move(from));
    b.to = m::AnimationValue::offset(std::move(to));
    b.startMs = start;
    b.durationMs = duration;
    b.easing.name = easing;
    return b;
}

// The two zeros passed to block are placeholders. The opacity runs from 0 to the layer's own
// value, so the fade also suits a layer that isn't fully opaque.
m::AnimationBlock fade() {
    m::AnimationBlock b = block("fade", "opacity", 0, 0, 0, 800, "linear");
    b.from = m::AnimationValue::absolute(0);
    b.to = m::AnimationValue::base();
    return b;
}

// Grows from 1 to 1.2 in 600 ms. The repetition isn't set here; the caller adds it.
m::AnimationBlock pulse() {
    m::AnimationBlock b = block("pulse", "scale", 0, 0, 0, 600, "ease-in-out");
    b.from = m::AnimationValue::absolute(1);
    b.to = m::AnimationValue::absolute(1.2);
    return b;
}

// Two 5 s scenes of a social post: a gradient background, moving and turning
// shapes, a title that slides in, and a pulsing badge.
m::ProjectPtr sample() {
    return m::createProject([](m::Project& p) {
        p.name = "GIF benchmark";
        p.canvas.width = 1080;
        p.canvas.height = 1080;
        const m::Canvas c = p.canvas;
        // The scene id prefixes the layer ids, giving a-shape-0 and b-shape-0, so the two scenes
        // share none.
        auto scene = [&](const char* id, const char* a, const char* b) {
            return m::createFrame([&](m::Frame& f) {
                f.id = id;
                f.durationMs = 5000;
                f.background = gradient(a, b);
                for (int i = 0; i < 8; ++i) {
                    m::Layer l = i % 2 ? m::createEllipseLayer(c) : m::createRectLayer(c);
                    l.id = QString("%1-shape-%2").arg(id).arg(i);
                    // The remainders scatter the shapes without random numbers, so the picture,
                    // and with it the output size, is repeatable. Shape 7 lands at x = 80 + 117 =
                    // 197 and y = 100 + 677 = 777.
                    l.x = 80 + (i * 131) % 800;
                    l.y = 100 + (i * 211) % 800;
                    l.width = 180;
                    l.height = 140;
                    // Shapes 0, 3 and 6 get the gradient, the other five the flat colour.
                    l.fill = i % 3 ? m::Fill::solid("#f97316") : gradient("#fde047", "#22d3ee");
                    // Even shapes drift 120 px left and odd ones right, all 60 px down. The turn
                    // grows from 90 degrees for shape 0 to 300 for shape 7. Both blocks last the
                    // whole 5000 ms scene, so motion continues through all of it.
                    l.animations = {block("move", "position", m::Json::array({0, 0}),
                                          m::Json::array({(i % 2 ? 1 : -1) * 120, 60}), 0, 5000, "ease-in-out"),
                                    block("turn", "rotation", 0, 90 + 30 * i, 0, 5000, "cubic-out")};
                    f.layers.push_back(m::freeze(std::move(l)));
                }
                m::Layer title = m::createTextLayer(c);
                title.id = QString("%1-title").arg(id);
                title.text = "Summer sale";
                title.font.size = 120;
                title.y = 460;
                // Starts 400 px to the left and ends at offset 0, the title's own place, in the
                // same 800 ms as the fade.
                title.animations = {block("in", "position", m::Json::array({-400, 0}), m::Json::array({0, 0}), 0, 800,
                                          "cubic-out"),
                                    fade()};
                f.layers.push_back(m::freeze(std::move(title)));
                m::Layer badge = m::createEllipseLayer(c);
                badge.id = QString("%1-badge").arg(id);
                badge.x = 820;
                badge.y = 120;
                badge.width = badge.height = 140;
                badge.fill = m::Fill::solid("#ef4444");
                badge.animations = {pulse()};
                // The list must be filled before its first block is indexed. The values are
                // positional, so they depend on the field order of AnimationRepeat.
                badge.animations[0].repeat = m::AnimationRepeat{1, true, true};
                f.layers.push_back(m::freeze(std::move(badge)));
            });
        };
        p.frames = {scene("a", "#0ea5e9", "#a855f7"), scene("b", "#f43f5e", "#f59e0b")};
    });
}

void BM_GifExport(benchmark::State& state) {
    installTextMeasurer();
    const m::ProjectPtr project = sample();
    const int fps = 15, edge = 1080;
    const ExportSize size = gifExportSize(project->canvas, edge);
    // Two scenes of 5 s at 15 fps make about 150 frames. This count feeds the estimate and the
    // report; the export gets the project and fps instead.
    const int frames = exportFrameCount(clampGifDurationMs(m::projectDurationMs(*project)), fps);
    const double estimate = gifBytesEstimate(size, frames);
    qint64 bytes = 0;
    for (auto _ : state) {
        GifExportOptions o;
        o.project = project;
        o.fps = fps;
        o.edge = edge;
        // Capturing the shared pointer by value lets the factory keep the project alive for as
        // long as the options exist.
        o.makeRenderer = [project](ExportSize s) { return std::make_unique<CompositorExportRenderer>(project, s); };
        const FileExport file = exportGif(o);
        bytes = file.data.size();
        benchmark::DoNotOptimize(file.data.constData());
    }
    state.counters["width"] = size.width;
    state.counters["height"] = size.height;
    state.counters["frames"] = frames;
    // Divides by 1024 × 1024, so 5242880 bytes show as 5.
    state.counters["MB"] = bytes / 1048576.0;
    state.counters["estimate_MB"] = estimate / 1048576.0;
    // Above 1 means the file came out larger than estimated; a zero estimate reports 0 instead of
    // dividing by it.
    state.counters["size_vs_estimate"] = estimate > 0 ? bytes / estimate : 0;
}

}  // namespace

// A single export is one sample, timed by the wall clock, so waiting for any other threads counts.
BENCHMARK(BM_GifExport)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
