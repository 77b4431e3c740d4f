/*
 * Decodes the video pictures an export needs just before a frame is drawn and puts them in a cache
 * the compositor reads. A renderer's prepare calls find the video uses at a time; show() then
 * opens or reuses a decoder for each use key, fetches the picture at its source time and presents
 * it. The factory checks once for videos and gives each renderer it makes its own decoders and
 * cache, so renderers share no decoding state.
 */
#include "features/export/export_video_frames.h"

#include "base/numbers.h"
#include "document/frame_commands.h"
#include "media/ffmpeg_media.h"

namespace tovasco::engine {

ExportVideoFrames::ExportVideoFrames(model::ProjectPtr project, AssetResolver assets, VideoBytes bytes)
    : project_(std::move(project)), assets_(std::move(assets)), bytes_(std::move(bytes)) {}

ExportVideoFrames::~ExportVideoFrames() { dispose(); }

bool ExportVideoFrames::hasVideo(const model::Project& project, const AssetResolver& assets) {
    for (const model::FramePtr& frame : project.frames)
        if (!frameVideoUses(*frame, 0, assets).empty()) return true;
    return false;
}

void ExportVideoFrames::prepare(double projectMs) {
    if (project_) show(videoUsesAt(*project_, projectMs, assets_));
}

void ExportVideoFrames::prepareFrame(int frameIndex, double localMs) {
    if (!project_ || frameIndex < 0 || frameIndex >= static_cast<int>(project_->frames.size())) return;
    show(frameVideoUses(*project_->frames[size_t(frameIndex)], localMs, assets_));
}

void ExportVideoFrames::dispose() {
    cursors_.clear();
    frames_.clearAll();
}

void ExportVideoFrames::show(const std::vector<VideoUse>& uses) {
    for (const VideoUse& use : uses) {
        auto it = cursors_.find(use.key);
        if (it == cursors_.end()) {
            const QByteArray bytes = bytes_ ? bytes_(use.settings.assetId) : QByteArray();
            // A failed open is stored as null too, so the bytes are fetched and opened once per
            // use key and not again for each frame.
            it = cursors_.emplace(use.key, bytes.isEmpty() ? nullptr : VideoFrameDecoder::open(bytes)).first;
        }
        if (!it->second) continue;  // shown with its poster
        const double seconds = model::videoSourceTime(use.settings.timing, use.asset.durationMs, use.localMs) / 1000;
        const QImage picture = it->second->frameAt(seconds * 1000);
        if (picture.isNull()) continue;
        // The key tells source times apart to a tenth of a millisecond: 1500 ms becomes 1.5 and
        // ends the key with "@1.5000".
        const QString timeKey =
            use.settings.assetId + QLatin1Char('@') + QString::fromStdString(base::toFixed(seconds, 4));
        frames_.present(use.key, picture, timeKey, QSizeF(use.asset.width, use.asset.height), use.adjustments);
    }
}

// The base class is initialised before videos_, so withFrames reads *videos before the pointer is
// moved from. The options hold only a plain pointer to the cache, and videos_ keeps its owner
// alive.
VideoExportRenderer::VideoExportRenderer(model::ProjectPtr project, ExportSize size, RenderOptions options,
                                         std::shared_ptr<ExportVideoFrames> videos)
    : CompositorExportRenderer(std::move(project), size, withFrames(std::move(options), *videos)),
      videos_(std::move(videos)) {}

RenderOptions VideoExportRenderer::withFrames(RenderOptions options, ExportVideoFrames& videos) {
    options.videoFrames = &videos.frames();
    return options;
}

void VideoExportRenderer::prepare(double projectMs) { videos_->prepare(projectMs); }

void VideoExportRenderer::prepareFrame(int frameIndex, double localMs) { videos_->prepareFrame(frameIndex, localMs); }

ExportRendererFactory exportRendererFactory(model::ProjectPtr project, RenderOptions options,
                                            ExportVideoFrames::VideoBytes videoBytes) {
    const bool videos = project && ExportVideoFrames::hasVideo(*project, options.assets());
    // Captures copies, so the factory can be called after the arguments are gone.
    return [project, options, videoBytes, videos](ExportSize size) -> std::unique_ptr<ExportRenderer> {
        if (!videos) return std::make_unique<CompositorExportRenderer>(project, size, options);
        auto frames = std::make_shared<ExportVideoFrames>(project, options.assets(), videoBytes);
        return std::make_unique<VideoExportRenderer>(project, size, options, std::move(frames));
    };
}

}  // namespace tovasco::engine
