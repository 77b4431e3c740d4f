#pragma once
// The current decoded picture of every place where a video shows, so that
// drawing never waits for a decoder: the players and exports present
// pictures, the render list reads them. Safe to use from several threads.

#include "document/records.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace tovasco::engine {

// Keys of the places where a video shows.
QString layerVideoKey(const QString& layerId);   // "layer:" + id
QString fillVideoKey(const QString& layerId);    // "fill:" + id
QString backgroundVideoKey(const QString& frameId);  // "bg:" + id

class VideoFrameCache {
public:
    explicit VideoFrameCache(int maxEdge = 1920);
    VideoFrameCache(const VideoFrameCache&) = delete;
    VideoFrameCache& operator=(const VideoFrameCache&) = delete;

    int maxEdge() const { return maxEdge_; }

    // The current picture of a key; a null image before the first one.
    QImage get(const QString& key) const;

    // Stores a new picture of `source` scaled into the cache's size limit with
    // the adjustments baked in. Returns false when nothing changed (same time
    // key, adjustments and size) or nothing could be drawn.
    bool present(const QString& key, const QImage& source, const QString& timeKey, QSizeF size,
                 const std::optional<model::ImageAdjustments>& adjustments);

    void clear(const QString& key);
    void clearAll();

    // The listener runs after every change, outside the cache's lock.
    using Listener = std::function<void()>;
    std::function<void()> subscribe(Listener listener);

    // Size a picture of that size is stored at.
    QSize fittedSize(QSizeF size) const;

private:
    struct Entry {
        QImage canvases[2];
        int current = 0;
        std::optional<QString> key;
    };
    void notify();

    int maxEdge_;
    mutable std::mutex mutex_;
    std::map<QString, Entry> entries_;
    std::mutex listenersMutex_;
    std::map<std::uint64_t, Listener> listeners_;
    std::uint64_t nextListener_ = 1;
};

// The editor's shared cache (pictures at most 1920 px on their longest edge).
VideoFrameCache& editorVideoFrames();

// Time keys callers present with.
QString decodedFrameTimeKey(const QString& assetId, double sourceSeconds);  // "id@1.2345"
QString liveElementTimeKey(const QString& assetId, double elementSeconds);  // "id@el:1.234"

}  // namespace tovasco::engine
