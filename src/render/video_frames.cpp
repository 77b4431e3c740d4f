/*
 * Keeps one finished picture per key for drawing code to read while other threads supply new ones.
 * present() scales a source, bakes in its adjustments and stores the result; get() hands out the
 * latest. The pixel work happens outside the lock, in a canvas taken out of the entry, so readers
 * wait only for short bookkeeping. One mutex guards the entries and another the listeners, and the
 * two are never held together.
 */
#include "render/video_frames.h"

#include "base/numbers.h"
#include "render/fills.h"
#include "render/image_filter.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace tovasco::engine {

QString layerVideoKey(const QString& id) { return QStringLiteral("layer:") + id; }
QString fillVideoKey(const QString& id) { return QStringLiteral("fill:") + id; }
QString backgroundVideoKey(const QString& id) { return QStringLiteral("bg:") + id; }

// Times that agree to four decimals give the same key, so present() skips the second: 1.23451 and
// 1.23454 both end in "1.2345".
QString decodedFrameTimeKey(const QString& assetId, double s) {
    return assetId + "@" + QString::fromStdString(base::toFixed(s, 4));
}
QString liveElementTimeKey(const QString& assetId, double s) {
    return assetId + "@el:" + QString::fromStdString(base::toFixed(s, 3));
}

VideoFrameCache::VideoFrameCache(int maxEdge) : maxEdge_(std::max(1, maxEdge)) {}

QImage VideoFrameCache::get(const QString& key) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end() || !it->second.key) return {};
    return it->second.canvases[it->second.current];
}

// Scales down only and keeps the proportions: with a limit of 1920, 3840x2160 becomes 1920x1080
// and 800x600 stays. Each side is at least 1, so 4000x1, whose height would round to 0, gives
// 1920x1.
QSize VideoFrameCache::fittedSize(QSizeF size) const {
    const double w = size.width(), h = size.height();
    const double longest = std::max(w, h);
    const double r = longest > 0 ? std::min(1.0, maxEdge_ / longest) : 1.0;
    return QSize(static_cast<int>(std::max(1.0, base::roundHalfUp(w * r))),
                 static_cast<int>(std::max(1.0, base::roundHalfUp(h * r))));
}

bool VideoFrameCache::present(const QString& key, const QImage& source, const QString& timeKey, QSizeF size,
                              const std::optional<model::ImageAdjustments>& adjustments) {
    if (source.isNull() || !(size.width() > 0) || !(size.height() > 0)) return false;
    const QSize fitted = fittedSize(size);
    const QString filter = isNeutral(adjustments) ? QStringLiteral("none") : bakedAdjustmentFilter(*adjustments);
    const QString changeKey =
        timeKey + "|" + filter + "|" + QString::number(fitted.width()) + "x" + QString::number(fitted.height());
    int target = 0;
    QImage canvas;
    {
        std::lock_guard lock(mutex_);
        Entry& entry = entries_[key];
        if (entry.key && *entry.key == changeKey) return false;
        // A new size drops both canvases and the key, so get() returns a null image until this
        // picture is stored.
        if (entry.canvases[0].size() != fitted) {
            entry = Entry{};
            entry.canvases[0] = QImage(fitted, QImage::Format_ARGB32_Premultiplied);
            entry.canvases[1] = QImage(fitted, QImage::Format_ARGB32_Premultiplied);
        }
        // Double buffering: the picture shown stays intact until the new one
        // is complete.
        target = entry.key ? 1 - entry.current : entry.current;
        // Emptying the slot leaves this handle the only owner, unless a reader still holds the
        // image; then QImage's copy-on-write detaches ours instead of painting over theirs.
        canvas = entry.canvases[target];
        entry.canvases[target] = QImage();  // ours while we draw
    }
    if (canvas.size() != fitted) canvas = QImage(fitted, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRectF(0, 0, fitted.width(), fitted.height()), source, QRectF(source.rect()));
    }
    if (!isNeutral(adjustments)) {
        const CanvasFilter f = canvasFilterFor(*adjustments);
        applyColorFilter(canvas, f);
        gaussianBlur(canvas, f.blur);
    }
    {
        // Our slot has been empty since the first locked block, so the size check reads the other
        // one.
        std::lock_guard lock(mutex_);
        auto it = entries_.find(key);
        // Cleared or resized by another caller meanwhile: our picture is stale.
        if (it == entries_.end() || it->second.canvases[1 - target].size() != fitted) return false;
        Entry& entry = it->second;
        entry.canvases[target] = canvas;
        entry.current = target;
        entry.key = changeKey;
    }
    notify();
    return true;
}

void VideoFrameCache::clear(const QString& key) {
    bool removed = false;
    {
        std::lock_guard lock(mutex_);
        removed = entries_.erase(key) > 0;
    }
    if (removed) notify();
}

void VideoFrameCache::clearAll() {
    bool removed = false;
    {
        std::lock_guard lock(mutex_);
        removed = !entries_.empty();
        entries_.clear();
    }
    if (removed) notify();
}

// The returned function unsubscribes. It captures this cache, so it must not be called after the
// cache is gone.
std::function<void()> VideoFrameCache::subscribe(Listener listener) {
    std::lock_guard lock(listenersMutex_);
    const std::uint64_t id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return [this, id] {
        std::lock_guard l(listenersMutex_);
        listeners_.erase(id);
    };
}

void VideoFrameCache::notify() {
    // Listeners run from a copy with the lock released, so one may subscribe or unsubscribe
    // without a deadlock. One removed meanwhile can still be called once.
    std::vector<Listener> copy;
    {
        std::lock_guard lock(listenersMutex_);
        for (const auto& [id, l] : listeners_) copy.push_back(l);
    }
    for (const auto& l : copy)
        if (l) l();
}

VideoFrameCache& editorVideoFrames() {
    static VideoFrameCache cache(1920);
    return cache;
}

}  // namespace tovasco::engine
