// Exports draw each video at the frame of its time, not its poster.
#include "document/factories.h"
#include "features/export/export_video_frames.h"
#include "media/media_fixtures.h"
#include "media/media_import.h"
#include "media/project_media.h"

#include <gtest/gtest.h>

using namespace tovasco;
using namespace tovasco::engine;

namespace {

struct VideoProject {
    AssetStore assets;
    VideoAssetPtr video;
    model::ProjectPtr project;

    VideoProject() {
        fixtures::VideoRecipe recipe;  // 15 frames at 30 fps, brighter each frame
        const auto imported = importFiles({{"steps.mp4", "", fixtures::makeVideo(recipe), {}}}, assets);
        video = imported.video.at(0);
        project = model::createProject([this](model::Project& p) {
            p.canvas.width = 64;
            p.canvas.height = 48;
            auto layer = model::createVideoLayer(p.canvas, {video->id, "Steps", 64, 48}, [](model::Layer& l) {
                l.x = 0;
                l.y = 0;
                l.width = 64;
                l.height = 48;
            });
            p.frames = {model::createFrame([&](model::Frame& f) {
                f.durationMs = 1000;
                f.layers = {std::make_shared<const model::Layer>(layer)};
            })};
        });
    }

    int centreGrey(ExportRenderer& renderer, double ms, bool prepare = true) {
        if (prepare) renderer.prepare(ms);
        renderer.renderAt(ms);
        return qGray(renderer.canvas().pixel(32, 24));
    }
};

}  // namespace

TEST(ExportVideoFrames, EachFrameShowsTheVideoAtItsTime) {
    VideoProject v;
    RenderOptions options;
    const AssetResolver resolver = assetResolver(v.assets);
    options.resolveImage = resolver.image;
    options.resolveVideo = resolver.video;
    EXPECT_TRUE(ExportVideoFrames::hasVideo(*v.project, resolver));
    const VideoAssetPtr video = v.video;
    const auto factory = exportRendererFactory(v.project, options, [video](const QString& id) {
        return id == video->id ? video->bytes : QByteArray();
    });
    const auto renderer = factory({64, 48});
    ASSERT_TRUE(renderer);
    // Frame 0 is the darkest, frame 12 (at 400 ms) much brighter, and the
    // same time drawn again gives the same picture.
    const int first = v.centreGrey(*renderer, 0);
    const int later = v.centreGrey(*renderer, 400);
    EXPECT_LT(first, 30);
    EXPECT_GT(later, 150);
    EXPECT_EQ(v.centreGrey(*renderer, 400), later);
    // Going back is a new cursor position, not a stale picture.
    EXPECT_EQ(v.centreGrey(*renderer, 0), first);

    // Without the frames the poster shows at every time.
    CompositorExportRenderer still(v.project, {64, 48}, options);
    EXPECT_EQ(v.centreGrey(still, 400, false), v.centreGrey(still, 0, false));
}

TEST(ExportVideoFrames, ProjectsWithoutVideoDrawAsBefore) {
    const model::ProjectPtr project = model::createProject();
    EXPECT_FALSE(ExportVideoFrames::hasVideo(*project, {}));
    const auto renderer = exportRendererFactory(project, {}, {})({108, 108});
    ASSERT_TRUE(renderer);
    EXPECT_EQ(dynamic_cast<VideoExportRenderer*>(renderer.get()), nullptr);
}

TEST(ExportVideoFrames, ALoopingVideoStartsAgainWhenItWraps) {
    VideoProject v;  // the video lasts 500 ms; its frame lasts 1000 ms
    model::Project looping = *v.project;
    model::Frame frame = *looping.frames[0];
    model::Layer layer = *frame.layers[0];
    layer.loop = true;
    frame.layers = {std::make_shared<const model::Layer>(layer)};
    looping.frames = {std::make_shared<const model::Frame>(frame)};
    const auto project = std::make_shared<const model::Project>(looping);

    RenderOptions options;
    const AssetResolver resolver = assetResolver(v.assets);
    options.resolveImage = resolver.image;
    options.resolveVideo = resolver.video;
    const VideoAssetPtr video = v.video;
    const auto bytes = [video](const QString& id) { return id == video->id ? video->bytes : QByteArray(); };
    // An export walks forward through time; past 500 ms the source jumps back to its start.
    const auto walking = exportRendererFactory(project, options, bytes)({64, 48});
    std::vector<int> seen;
    for (int ms = 0; ms < 1000; ms += 100) seen.push_back(v.centreGrey(*walking, ms));
    for (int ms = 500; ms < 1000; ms += 100) {
        SCOPED_TRACE(ms);
        const auto fresh = exportRendererFactory(project, options, bytes)({64, 48});
        EXPECT_EQ(seen[size_t(ms / 100)], v.centreGrey(*fresh, ms - 500));
        EXPECT_EQ(seen[size_t(ms / 100)], seen[size_t(ms / 100 - 5)]);
    }
    EXPECT_LT(seen[5], 30);  // dark again, at the video's first frame
}
