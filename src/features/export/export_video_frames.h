#pragma once
// The pictures of the videos an export shows: for every frame drawn, the
// exact frame of each video use at its source time, decoded in order by one
// cursor per use and handed to the compositor through a frame cache of the
// export's own, independent of the editor's playback.

#include "media/asset_store.h"
#include "render/compositor.h"
#include "render/video_frames.h"
#include "render/video_uses.h"

#include <functional>
#include <map>
#include <memory>

namespace tovasco::engine {

class VideoFrameDecoder;

class ExportVideoFrames {
public:
    // The bytes of a video asset, or empty when unknown.
    using VideoBytes = std::function<QByteArray(const QString& assetId)>;

    ExportVideoFrames(model::ProjectPtr project, AssetResolver assets, VideoBytes bytes);
    ~ExportVideoFrames();
    ExportVideoFrames(const ExportVideoFrames&) = delete;
    ExportVideoFrames& operator=(const ExportVideoFrames&) = delete;

    // Whether any frame shows a video at its start.
    static bool hasVideo(const model::Project& project, const AssetResolver& assets);

    VideoFrameCache& frames() { return frames_; }
    // The uses shown at a project time: the frame playing then and, during
    // a transition, the incoming one.
    void prepare(double projectMs);
    // The uses of one frame at a time local to it; nothing for a missing frame.
    void prepareFrame(int frameIndex, double localMs);
    void dispose();

private:
    void show(const std::vector<VideoUse>& uses);

    model::ProjectPtr project_;
    AssetResolver assets_;
    VideoBytes bytes_;
    VideoFrameCache frames_{3840};
    // One decoding cursor per use key; null when the video can't be opened.
    std::map<QString, std::unique_ptr<VideoFrameDecoder>> cursors_;
};

// The compositor's export drawing with the videos' frames brought in before
// each frame is drawn.
class VideoExportRenderer final : public CompositorExportRenderer {
public:
    VideoExportRenderer(model::ProjectPtr project, ExportSize size, RenderOptions options,
                        std::shared_ptr<ExportVideoFrames> videos);
    void prepare(double projectMs) override;
    void prepareFrame(int frameIndex, double localMs) override;

private:
    static RenderOptions withFrames(RenderOptions options, ExportVideoFrames& videos);
    std::shared_ptr<ExportVideoFrames> videos_;
};

// A renderer for each drawing thread: with video frames of its own when the
// project shows videos, else the plain compositor drawing.
ExportRendererFactory exportRendererFactory(model::ProjectPtr project, RenderOptions options,
                                            ExportVideoFrames::VideoBytes videoBytes);

}  // namespace tovasco::engine
