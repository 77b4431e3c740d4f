#pragma once
// Keeps the pictures of the visible video uses current in a frame cache.
// While the design plays, the last few uses in drawing order play on their
// own media elements and are nudged back when they drift from the clock;
// while it is paused or scrubbed, the exact frame of every use is decoded off
// the calling thread, one request at a time per use and only the newest one.
// update() and dispose() belong to the thread that made the manager; onFrame
// is called on that thread too (from its event loop).

#include "media/asset_store.h"
#include "media/video_source.h"
#include "render/video_frames.h"
#include "render/video_uses.h"

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace tovasco::engine {

struct VideoPlaybackOptions {
    VideoFrameCache* store = nullptr;
    std::function<std::vector<VideoUse>()> visible;  // in drawing order
    std::function<bool()> playing;
    std::function<void()> onFrame;
    int maxLive = 4;
    // The imported video of an asset id (its bytes), for the default sources.
    std::function<VideoAssetPtr(const QString&)> findAsset;
    std::function<std::shared_ptr<VideoElement>(const VideoUse&)> createElementSource;
    std::function<std::shared_ptr<VideoFrameSource>(const VideoUse&)> createDecoder;
    // Whether this build can decode video itself (used when createDecoder is unset).
    bool hasVideoDecoder = true;
};

class VideoPlaybackManager {
public:
    static constexpr double kPlayingDriftSec = 0.25;
    static constexpr double kStartDriftSec = 0.05;

    explicit VideoPlaybackManager(VideoPlaybackOptions options);
    ~VideoPlaybackManager();
    VideoPlaybackManager(const VideoPlaybackManager&) = delete;
    VideoPlaybackManager& operator=(const VideoPlaybackManager&) = delete;

    void update();
    void dispose();

    // Blocks until no decode is queued or running (for exports and tests).
    void waitIdle();
    // Keys that currently have a media element.
    std::vector<QString> elementKeys() const;

    // The request key of a paused use: asset id + "@" + seconds (4 decimals)
    // + "|" + the adjustments' JSON ("null" without).
    static QString requestKey(const QString& assetId, double seconds,
                              const std::optional<model::ImageAdjustments>& adjustments);

private:
    struct Request {
        QString requestKey;
        double seconds = 0;
        VideoUse use;
    };
    struct ElementSlot {
        QString assetId;
        std::shared_ptr<VideoElement> element;
    };

    void playUse(const VideoUse& use);
    void showUse(const VideoUse& use);
    void restUse(const QString& key);
    std::shared_ptr<VideoElement> elementFor(const VideoUse& use);  // mutex_ held
    void disposeElementLocked(const QString& key, std::vector<std::shared_ptr<VideoElement>>& out);
    QImage decode(const Request& request);
    void worker();
    void postFrame();

    VideoPlaybackOptions options_;
    QObject context_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool disposed_ = false;
    std::set<QString> known_;
    std::map<QString, Request> pending_;
    std::map<QString, ElementSlot> elements_;
    std::map<QString, std::shared_ptr<VideoFrameSource>> decoders_;  // null: none for that asset
    std::deque<QString> queue_;  // keys waiting for a fetch
    std::set<QString> fetching_;  // keys queued or being fetched
    int busy_ = 0;
    std::thread thread_;
};

}  // namespace tovasco::engine
