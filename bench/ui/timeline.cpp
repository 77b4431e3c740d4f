// The timeline's paint times: the Keyframes view with 200 animation bars, the
// Frame tracks view with 30 frames and 3 audio lanes of 20 clips each, and
// redrawing one frame thumbnail (the typical sample, 288 px wide).

#include "document/factories.h"
#include "features/timeline/frame_thumbnails.h"
#include "features/timeline/audio_lanes.h"
#include "features/timeline/frame_tracks.h"
#include "features/timeline/timeline_keyframes_view.h"
#include "media/asset_store.h"
#include "shell/editor.h"
#include "shell/primitives/theme.h"
#include "support/samples.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace tovasco {
namespace {

// Each benchmark that needs an editor builds its own, so no project or view state carries over.
// The folder is declared before the editor and therefore outlives it.
struct BenchEditor {
    QTemporaryDir home;
    std::unique_ptr<ui::Editor> editor;
    BenchEditor() {
        ui::EditorOptions options;
        options.services.dataFolder = home.path() + "/data";
        options.autosave = false;
        editor = std::make_unique<ui::Editor>(std::move(options));
        ui::applyTheme("light");
    }
};

model::AnimationBlock block(const QString& id, const QString& property, double start, double length) {
    model::AnimationBlock b;
    b.id = id;
    b.property = property;
    b.startMs = start;
    b.durationMs = length;
    return b;
}

// 20 layers of 10 blocks each over a 10 s frame; every third one repeats.
model::ProjectPtr keyframesProject() {
    static const char* properties[] = {"opacity", "position", "scale", "rotation", "fill"};
    return model::createProject([](model::Project& p) {
        model::Frame frame = model::createFrameRecord([](model::Frame& f) {
            f.id = "f";
            f.durationMs = 10000;
        });
        for (int l = 0; l < 20; ++l) {
            model::Layer layer = model::createRectLayer(p.canvas);
            layer.id = "l" + QString::number(l);
            layer.name = "Layer " + QString::number(l + 1);
            for (int b = 0; b < 10; ++b) {
                // Blocks in a layer start 900 ms apart and last 700 ms, leaving a 200 ms gap, and
                // each layer is shifted 20 ms from the one before. The last block of the last
                // layer starts at 9 * 900 + 19 * 20 = 8480 and its single pass ends at 9180,
                // inside the 10000 ms frame. The five properties each come up twice per layer.
                auto blk = block(layer.id + "b" + QString::number(b), properties[b % 5], b * 900 + l * 20, 700);
                // This takes blocks 0, 3, 6 and 9, so 4 of 10 in each layer and 80 of the 200 in
                // all.
                if (b % 3 == 0) blk.repeat = model::AnimationRepeat{3, false, false};
                layer.animations.push_back(blk);
            }
            // The finished layer is copied into a shared const object, so changes to the local
            // variable after this line would not reach the project.
            frame.layers.push_back(std::make_shared<const model::Layer>(layer));
        }
        p.frames = {std::make_shared<const model::Frame>(frame)};
    });
}

// Arg 0: the whole view, every one of the 200 bars (1280 px wide; each item
// has its own lane, so it is 5.6k px tall). Arg 1: what the panel repaints
// when it shows the top 360 px of it in its scroll area.
void BM_KeyframesViewPaint(benchmark::State& state) {
    BenchEditor b;
    b.editor->project().reset(keyframesProject());
    // The project and the active frame are set before the view is built, and its minimum height is
    // read after that, so the size fits these bars. The id must match the frame id given in
    // keyframesProject.
    b.editor->ui().setActiveFrame(QString("f"));
    ui::KeyframesView view(*b.editor);
    view.resize(1280, view.minimumHeight());
    const QRegion area = state.range(0) == 0 ? QRegion(view.rect()) : QRegion(0, 0, 1280, 360);
    // The image is only as large as the painted region: full height for argument 0, 1280 × 360 for
    // argument 1.
    QImage image(area.boundingRect().size(), QImage::Format_ARGB32_Premultiplied);
    // 20 layers of 10 blocks must give 200 bars; any other number is reported as an error, not as
    // a misleading time.
    if (view.bars().size() != 200) state.SkipWithError("expected 200 bars");
    int drawn = 0;
    // This count comes from the bars' rectangles, outside the timed loop; a bar partly inside the
    // region counts too.
    for (const auto& bar : view.bars()) drawn += area.intersects(bar.rect) ? 1 : 0;
    for (auto _ : state) {
        QPainter painter(&image);
        view.render(&painter, QPoint(), area);
    }
    state.counters["bars"] = double(view.bars().size());
    state.counters["bars_drawn"] = drawn;
    state.counters["px_high"] = area.boundingRect().height();
}
BENCHMARK(BM_KeyframesViewPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FrameTracksPaint(benchmark::State& state) {
    BenchEditor b;
    auto& assets = b.editor->assets();
    std::vector<QString> ids;
    for (int i = 0; i < 4; ++i) {
        auto sound = std::make_shared<engine::AudioAsset>();
        sound->id = "s" + QString::number(i);
        sound->name = "Sound " + QString::number(i);
        sound->durationMs = 4000;
        sound->peaks.resize(200);
        // The sine is scaled to stay between 0 and 1, and adding i shifts the phase so the four
        // sounds have different waveforms.
        for (std::size_t k = 0; k < sound->peaks.size(); ++k) sound->peaks[k] = float(0.5 + 0.5 * std::sin(k * 0.3 + i));
        ids.push_back(sound->id);
        assets.addAudio(sound);
    }
    b.editor->project().reset(model::createProject([&](model::Project& p) {
        // Clearing first makes the count exactly 30, whatever frames the new project starts with.
        p.frames.clear();
        for (int i = 0; i < 30; ++i)
            p.frames.push_back(model::createFrame([&](model::Frame& f) {
                f.id = "f" + QString::number(i);
                f.name = "Frame " + QString::number(i + 1);
                f.durationMs = 2000;
                // Frames 0, 4, 8 and so on up to 28 get a fade, 8 of the 30.
                if (i % 4 == 0) {
                    f.transitionOut.type = "fade";
                    f.transitionOut.durationMs = 400;
                }
            }));
        for (int lane = 0; lane < 3; ++lane)
            for (int c = 0; c < 20; ++c) {
                model::AudioClip clip;
                clip.id = QString("c%1_%2").arg(lane).arg(c);
                // Neighbouring clips in a lane use different sounds, and the lane number shifts
                // the cycle: lane 0 starts with s0, lane 1 with s1.
                clip.assetId = ids[std::size_t((lane + c) % 4)];
                clip.name = "Clip " + QString::number(c + 1);
                clip.lane = lane;
                // Clips start 2900 ms apart and last 2500 ms, so those in one lane never overlap.
                // The latest, clip 19 of lane 2, starts at 55100 + 600 = 55700 and ends at 58200,
                // within the 30 × 2000 = 60000 ms of frames.
                clip.startMs = c * 2900 + lane * 300;
                clip.durationMs = 2500;
                clip.fadeInMs = 200;
                clip.beats = std::vector<double>{0, 500, 1000, 1500, 2000};
                p.audioClips.push_back(clip);
            }
    }));
    b.editor->ui().setTimelineMode("frames");
    b.editor->ui().setShowClipLane(true);
    ui::FrameTracksTrack track(*b.editor);
    track.resize(1280, track.minimumHeight());
    // Refreshing here keeps that work out of the timed loop, which then only paints.
    track.refresh();
    QImage image(track.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        track.render(&painter);
    }
    // 3 lanes of 20 clips should read 60 here; a lower figure means the paint time covers less
    // than intended.
    state.counters["clips"] = double(track.lanes()->clips().size());
    state.counters["px_high"] = track.height();
}
BENCHMARK(BM_FrameTracksPaint)->Unit(benchmark::kMillisecond);

void BM_ThumbnailRedraw(benchmark::State& state) {
    const model::ProjectPtr project = bench::sampleProject(bench::Sample::Typical);
    // One renderer serves the whole loop, so creating and destroying it are not timed, and
    // anything it keeps between calls is reused after the first redraw.
    ui::FrameThumbnailRenderer renderer;
    engine::RenderOptions options;
    for (auto _ : state) {
        QImage image = renderer.render(project->frames[0], project->canvas, options);
        benchmark::DoNotOptimize(image.constBits());
    }
    renderer.destroy();
}
BENCHMARK(BM_ThumbnailRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovasco
