// The hovered tile of the preset gallery: one preview frame of every shown
// preset on its sample design (40 × 40 at a pixel ratio of 2, drawn through
// the scene), and the start of a preview (its stage and first frame). A
// frame should stay far below one display frame; the still pictures of the
// other tiles are drawn once and kept, so they cost nothing here.
#include "features/animation/animation_panel_logic.h"
#include "features/animation/preset_gallery.h"
#include "features/animation/preset_preview.h"
#include "text/font_engine.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tovasco::ui::animation;

const std::vector<const tovasco::model::AnimationPreset*>& presets() {
    static const auto all = allShownPresets();
    return all;
}

// Text boxes measured with the design fonts, as in the program.
void measureWithFonts() {
    static const bool installed = [] {
        tovasco::engine::installTextMeasurer();
        return true;
    }();
    (void)installed;
}

void previewFrame(benchmark::State& state) {
    measureWithFonts();
    const auto& preset = *presets()[size_t(state.range(0))];
    state.SetLabel((preset.id + " (" + previewSampleName(previewSampleKind(preset)) + ")").toStdString());
    PresetPreviewStage stage(preset, 2);
    double elapsed = 0;
    for (auto _ : state) {
        elapsed += 1000.0 / 60;
        const QImage& image = stage.drawAt(previewTimeMs(elapsed, stage.passMs()));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(previewFrame)->DenseRange(0, int(presets().size()) - 1)->Unit(benchmark::kMicrosecond);

void previewStart(benchmark::State& state) {
    measureWithFonts();
    const auto& preset = *presets()[size_t(state.range(0))];
    state.SetLabel(preset.id.toStdString());
    for (auto _ : state) {
        PresetPreviewStage stage(preset, 2);
        benchmark::DoNotOptimize(stage.drawAt(0).constBits());
    }
}
BENCHMARK(previewStart)->DenseRange(0, int(presets().size()) - 1, 10)->Unit(benchmark::kMicrosecond);

// Opening the popover builds the gallery: the tiles of the first category
// with their still pictures (drawn once while the program runs).
void galleryBuild(benchmark::State& state) {
    measureWithFonts();
    for (auto _ : state) {
        PresetGallery gallery;
        gallery.resize(316, 600);
        benchmark::DoNotOptimize(gallery.tiles().size());
    }
}
BENCHMARK(galleryBuild)->Unit(benchmark::kMillisecond);

}  // namespace
