// Building the render list of a 40-layer frame (shapes, text, images, a group,
// every layer animated), and the picture filters that rendering leans on.

#include "document/edit.h"
#include "render/image_filter.h"
#include "render/pixel_effects.h"
#include "render/render_list.h"

#include <benchmark/benchmark.h>


namespace m = tovasco::model;
using namespace tovasco::engine;

namespace {

// The id comes from the property, "b-opacity" for example, so blocks are distinct within a layer
// as long as each property is used once there.
m::AnimationBlock block(const char* property, m::AnimationValue from, m::AnimationValue to, double start,
                        double duration) {
    m::AnimationBlock b;
    b.id = QString("b-") + property;
    b.property = property;
    b.from = std::move(from);
    b.to = std::move(to);
    b.startMs = start;
    b.durationMs = duration;
    b.easing = m::Easing::preset("cubic-out");
    return b;
}

m::Frame fortyLayerFrame() {
    m::Frame frame;
    frame.id = "frame";
    // 39 layers over nine kinds is four full rounds and three more: Rect, Ellipse and Polygon
    // occur five times, the others four.
    const m::LayerType kinds[] = {m::LayerType::Rect, m::LayerType::Ellipse, m::LayerType::Polygon,
                                  m::LayerType::Star, m::LayerType::Path,    m::LayerType::Line,
                                  m::LayerType::Icon, m::LayerType::Image,   m::LayerType::Text};
    for (int i = 0; i < 39; ++i) {
        m::Layer l;
        l.id = QString("layer-%1").arg(i);
        l.type = kinds[i % 9];
        l.x = 20 * i;
        l.y = 10 * i;
        l.width = 200;
        l.height = 120;
        // Text, path and asset id are set on every layer whatever its kind, which spares the loop
        // a case for each kind.
        l.text = "Animated title";
        l.path = "M0 0 L100 0 L100 100 Z";
        l.assetId = "img";
        // The three blocks end at 600, 800 and 800 ms (100 + 700), so they overlap for most of
        // that span.
        l.animations.push_back(block("opacity", m::AnimationValue::absolute(0), m::AnimationValue::base(), 0, 600));
        l.animations.push_back(block("position", m::AnimationValue::offset(m::Json::array({0, 40})),
                                     m::AnimationValue::base(), 0, 800));
        l.animations.push_back(block("scale", m::AnimationValue::absolute(0.8), m::AnimationValue::base(), 100, 700));
        frame.layers.push_back(m::freeze(std::move(l)));
    }
    m::Layer group;
    group.id = "group";
    group.type = m::LayerType::Group;
    // The group reuses the first two frozen layers, which therefore appear both at the top level
    // and inside it, under the same ids. It is the fortieth layer and has no animation blocks of
    // its own.
    group.children = {frame.layers[0], frame.layers[1]};
    frame.layers.push_back(m::freeze(std::move(group)));
    return frame;
}

void BM_RenderListFortyLayers(benchmark::State& state) {
    const m::Frame frame = fortyLayerFrame();
    QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::gray);
    RenderOptions options;
    // Every asset id resolves to the same picture already in memory, so no file reading or
    // decoding enters the timing.
    options.resolveImage = [img](const QString&) -> std::optional<ImageAssetView> {
        return ImageAssetView{img, 400, 300};
    };
    double t = 0;
    for (auto _ : state) {
        options.timeMs = t;
        auto nodes = renderNodesForFrame(frame, options);
        benchmark::DoNotOptimize(nodes.data());
        // Time advances by about one frame at 30 per second. It reaches 1032.3 after 31 steps and
        // then returns to 0, giving 32 moments in turn; the last seven lie beyond the end of the
        // blocks at 800 ms.
        t = t >= 1000 ? 0 : t + 33.3;
    }
}
BENCHMARK(BM_RenderListFortyLayers)->Unit(benchmark::kMicrosecond);

void BM_GaussianBlur1080(benchmark::State& state) {
    QImage img(1080, 1080, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::red);
    for (auto _ : state) {
        // The filter works in place, so each iteration starts from a fresh deep copy. Copying
        // those 4.4 MiB is part of the measured time.
        QImage copy = img.copy();
        gaussianBlur(copy, static_cast<double>(state.range(0)));
        benchmark::DoNotOptimize(copy.constBits());
    }
}
// Each Arg reaches the function as state.range(0), which gives separate results for 2, 12 and 40.
BENCHMARK(BM_GaussianBlur1080)->Arg(2)->Arg(12)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_ColorFilter1080(benchmark::State& state) {
    QImage img(1080, 1080, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(120, 80, 200));
    // The filter is set up once, so the loop times one copy and one pass with all three
    // adjustments together.
    CanvasFilter f;
    f.brightness = 1.1;
    f.contrast = 1.2;
    f.saturate = 0.5;
    for (auto _ : state) {
        QImage copy = img.copy();
        applyColorFilter(copy, f);
        benchmark::DoNotOptimize(copy.constBits());
    }
}
BENCHMARK(BM_ColorFilter1080)->Unit(benchmark::kMillisecond);

void BM_PixelEffects600k(benchmark::State& state) {
    // 900 × 666 is 599400 pixels, the 600k of the name. The five effects run in a single call, so
    // a slower result doesn't tell which of them changed.
    QImage img(900, 666, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(120, 80, 200));
    PixelEffects e;
    e.pixelate = 8;
    e.glitch = 50;
    e.luma = 60;
    e.dissolve = 30;
    e.barrel = 20;
    e.seed = "layer";
    for (auto _ : state) {
        // Copying anew stops the effects from piling up on the output of the previous iteration.
        QImage copy = img.copy();
        applyPixelEffects(copy, e, 1);
        benchmark::DoNotOptimize(copy.constBits());
    }
}
BENCHMARK(BM_PixelEffects600k)->Unit(benchmark::kMillisecond);

}  // namespace
