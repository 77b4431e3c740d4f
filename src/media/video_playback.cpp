/*
 * Brings a frame cache up to date with the visible video uses. update() first drops what belongs
 * to keys that left the view; then, while playing, playUse steers a media element and presents its
 * current picture, and while paused, showUse leaves a request that the worker thread decodes and
 * presents. pending_ holds the newest request of a key and also tells that its result is still
 * wanted: erasing the entry makes the worker discard the frame. mutex_ guards the tables and is
 * released during decoding, which can take long.
 */
#include "media/video_playback.h"

#include "base/numbers.h"
#include "document/frame_commands.h"
#include "document/json_io.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace tovasco::engine {

namespace {

double sourceSeconds(const VideoUse& use) {
    return model::videoSourceTime(use.settings.timing, use.asset.durationMs, use.localMs) / 1000.0;
}

QSizeF assetSize(const VideoUse& use) { return QSizeF(use.asset.width, use.asset.height); }

}  // namespace

QString VideoPlaybackManager::requestKey(const QString& assetId, double seconds,
                                         const std::optional<model::ImageAdjustments>& adjustments) {
    const QString json = adjustments ? model::jsonTextQ(model::toJson(*adjustments)) : QStringLiteral("null");
    return assetId + "@" + QString::fromStdString(base::toFixed(seconds, 4)) + "|" + json;
}

VideoPlaybackManager::VideoPlaybackManager(VideoPlaybackOptions options) : options_(std::move(options)) {
    // update() casts maxLive to an unsigned type, where -1 would become a huge number and let all
    // uses play.
    if (options_.maxLive < 0) options_.maxLive = 0;
    thread_ = std::thread([this] { worker(); });
}

VideoPlaybackManager::~VideoPlaybackManager() { dispose(); }

void VideoPlaybackManager::update() {
    {
        std::lock_guard lock(mutex_);
        if (disposed_) return;
    }
    const std::vector<VideoUse> uses = options_.visible ? options_.visible() : std::vector<VideoUse>{};
    const bool playing = options_.playing && options_.playing();

    std::set<QString> keys;
    for (const VideoUse& use : uses) keys.insert(use.key);

    std::vector<std::shared_ptr<VideoElement>> gone;
    std::vector<QString> forgotten;
    {
        std::lock_guard lock(mutex_);
        for (auto it = elements_.begin(); it != elements_.end();) {
            if (keys.count(it->first)) {
                ++it;
                continue;
            }
            // Elements are collected here and disposed after the lock is released, because a
            // dispose may wait for the element's own thread.
            gone.push_back(std::move(it->second.element));
            it = elements_.erase(it);
        }
        for (const QString& key : known_) {
            if (keys.count(key)) continue;
            // The pending entry must go before the store is cleared below; otherwise the worker
            // could present a late frame for a key that has just been cleared.
            pending_.erase(key);
            forgotten.push_back(key);
        }
        known_ = keys;
    }
    for (auto& element : gone)
        if (element) element->dispose();
    if (options_.store)
        for (const QString& key : forgotten) options_.store->clear(key);

    if (!playing) {
        for (const VideoUse& use : uses) showUse(use);
        return;
    }
    // With 6 uses and maxLive 4, firstLive is 2: uses 0 and 1 rest, while uses 2 to 5, drawn last,
    // play.
    const std::size_t firstLive =
        uses.size() > static_cast<std::size_t>(options_.maxLive) ? uses.size() - options_.maxLive : 0;
    for (std::size_t i = 0; i < uses.size(); ++i) {
        if (i < firstLive)
            restUse(uses[i].key);
        else
            playUse(uses[i]);
    }
}

// createElementSource and findAsset are called from here under mutex_, so they must not call a
// manager method that locks it. An element is reused only for the same asset; a slot whose element
// is null is filled anew.
std::shared_ptr<VideoElement> VideoPlaybackManager::elementFor(const VideoUse& use) {
    auto it = elements_.find(use.key);
    if (it != elements_.end() && it->second.assetId == use.settings.assetId && it->second.element)
        return it->second.element;
    std::shared_ptr<VideoElement> element;
    if (options_.createElementSource) {
        element = options_.createElementSource(use);
    } else {
        VideoAssetPtr asset = options_.findAsset ? options_.findAsset(use.settings.assetId) : nullptr;
        element = std::make_shared<VideoElementSource>(std::move(asset));
    }
    if (it != elements_.end()) {
        // The key shows another asset now: the old element goes.
        if (it->second.element) it->second.element->dispose();
        it->second = {use.settings.assetId, element};
    } else {
        elements_[use.key] = {use.settings.assetId, element};
    }
    return element;
}

// Disposes nothing itself: it moves the element to out, and the caller disposes it after releasing
// mutex_.
void VideoPlaybackManager::disposeElementLocked(const QString& key, std::vector<std::shared_ptr<VideoElement>>& out) {
    auto it = elements_.find(key);
    if (it == elements_.end()) return;
    out.push_back(std::move(it->second.element));
    elements_.erase(it);
}

void VideoPlaybackManager::playUse(const VideoUse& use) {
    std::shared_ptr<VideoElement> element;
    {
        std::lock_guard lock(mutex_);
        if (disposed_) return;
        // Without this, a paused frame still being decoded could replace the live picture.
        pending_.erase(use.key);
        element = elementFor(use);
    }
    if (!element) return;
    const model::VideoSettings& timing = use.settings.timing;
    const double durationMs = use.asset.durationMs;
    const double t = sourceSeconds(use);
    const double drift = std::abs(element->currentTime() - t);
    const double end = model::videoTrimWindow(timing, durationMs).end / 1000.0;

    if (model::isVideoPastEnd(timing, durationMs, use.localMs)) {
        element->pause();
        if (drift > kStartDriftSec) element->setCurrentTime(t);
    } else if (element->paused()) {
        // A standing element is placed more exactly than a running one: a drift of 0.1 s moves it
        // before the start but is left alone during playback.
        if (drift > kStartDriftSec) element->setCurrentTime(t);
        element->play();  // a refused start is ignored
    } else if (drift > kPlayingDriftSec || element->currentTime() >= end) {
        // The test against end matters when the drift is small: with a trim end of 5 s, an element
        // at 5.05 s and t at 4.9 s are just 0.15 s apart, yet the element has to go back.
        element->setCurrentTime(t);
    }
    if (options_.store && element->hasCurrentData()) {
        options_.store->present(use.key, element->picture(),
                                liveElementTimeKey(use.settings.assetId, element->currentTime()), assetSize(use),
                                use.adjustments);
    }
}

// Pauses the element but keeps it, so that playback can resume on it and decode() can fall back to
// it. The decoding is left to the worker, and this call doesn't wait for it.
void VideoPlaybackManager::showUse(const VideoUse& use) {
    std::shared_ptr<VideoElement> element;
    {
        std::lock_guard lock(mutex_);
        if (disposed_) return;
        auto it = elements_.find(use.key);
        if (it != elements_.end()) element = it->second.element;
    }
    if (element) element->pause();

    const double t = sourceSeconds(use);
    const QString key = requestKey(use.settings.assetId, t, use.adjustments);
    std::lock_guard lock(mutex_);
    if (disposed_) return;
    auto it = pending_.find(use.key);
    // A finished request stays in pending_, so repeated updates with the same time and adjustments
    // stop here. That holds for a failed frame too: it isn't tried again until the request changes
    // or its entry is erased.
    if (it != pending_.end() && it->second.requestKey == key) return;
    pending_[use.key] = Request{key, t, use};
    // A key is queued once. While it waits or is being decoded, a new request just replaces the
    // pending one: scrubbing over 1.1 s and 1.2 s during the decode of 1.0 s leaves 1.2 s as the
    // next.
    if (fetching_.insert(use.key).second) {
        queue_.push_back(use.key);
        wake_.notify_one();
    }
}

void VideoPlaybackManager::restUse(const QString& key) {
    std::vector<std::shared_ptr<VideoElement>> gone;
    {
        std::lock_guard lock(mutex_);
        if (disposed_) return;
        pending_.erase(key);
        disposeElementLocked(key, gone);
    }
    for (auto& element : gone)
        if (element) element->dispose();
    if (options_.store) options_.store->clear(key);
}

// Runs on the worker without mutex_ held. The decoder shared by the asset's uses is tried first,
// then the use's own media element; an empty image makes the worker present nothing.
QImage VideoPlaybackManager::decode(const Request& request) {
    const QString& assetId = request.use.settings.assetId;
    std::shared_ptr<VideoFrameSource> decoder;
    {
        std::lock_guard lock(mutex_);
        if (disposed_) return {};
        auto it = decoders_.find(assetId);
        if (it == decoders_.end()) {
            if (options_.createDecoder) {
                decoder = options_.createDecoder(request.use);
            } else if (options_.hasVideoDecoder && options_.findAsset) {
                if (VideoAssetPtr asset = options_.findAsset(assetId))
                    decoder = std::make_shared<VideoDecoderSource>(std::move(asset));
            }
            // A null decoder is stored as well, so later frames of the asset don't look for one
            // again.
            decoders_[assetId] = decoder;
        } else {
            decoder = it->second;
        }
    }
    QImage frame;
    if (decoder) {
        try {
            frame = decoder->getFrame(request.seconds);
        } catch (const std::exception&) {
            // This asset is served by media elements from now on.
            decoder->dispose();
            std::lock_guard lock(mutex_);
            auto it = decoders_.find(assetId);
            if (it != decoders_.end() && it->second == decoder) it->second = nullptr;
            frame = QImage();
        }
    }
    if (!frame.isNull()) return frame;

    std::shared_ptr<VideoElement> element;
    {
        std::lock_guard lock(mutex_);
        // A use that left the view or began to play since the request has no pending entry, and no
        // element is made for it.
        if (disposed_ || !pending_.count(request.use.key)) return {};
        element = elementFor(request.use);
    }
    if (!element) return {};
    try {
        return element->getFrame(request.seconds);
    } catch (const std::exception&) {
        return {};  // the cache keeps the previous frame
    }
}

void VideoPlaybackManager::postFrame() {
    if (!options_.onFrame) return;
    // The worker calls this with mutex_ held, so onFrame must not run here directly. The queued
    // call runs it from the event loop of the thread context_ lives in, and is dropped when
    // context_ is destroyed.
    QMetaObject::invokeMethod(
        &context_,
        [this] {
            {
                std::lock_guard lock(mutex_);
                if (disposed_) return;
            }
            options_.onFrame();
        },
        Qt::QueuedConnection);
}

void VideoPlaybackManager::worker() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return disposed_ || !queue_.empty(); });
        if (disposed_) break;
        const QString key = queue_.front();
        queue_.pop_front();
        ++busy_;
        for (;;) {
            auto it = pending_.find(key);
            if (disposed_ || it == pending_.end()) break;
            // Copied, because the map entry may be replaced or erased while the lock is released.
            const Request request = it->second;
            lock.unlock();
            const QImage frame = decode(request);
            lock.lock();
            if (disposed_) break;
            it = pending_.find(key);
            if (it == pending_.end()) break;
            if (it->second.requestKey != request.requestKey) continue;  // a newer request came meanwhile
            // Presenting under the lock keeps a frame from landing after its
            // key was forgotten and cleared.
            if (!frame.isNull() && options_.store &&
                options_.store->present(key, frame, decodedFrameTimeKey(request.use.settings.assetId, request.seconds),
                                        assetSize(request.use), request.use.adjustments)) {
                postFrame();
            }
            break;
        }
        // Erased under the same lock as the last look at pending_, so a request made afterwards
        // finds the key free and queues it again.
        fetching_.erase(key);
        --busy_;
        idle_.notify_all();
    }
    idle_.notify_all();
}

// An onFrame call may still be waiting in the event loop when this returns.
void VideoPlaybackManager::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return disposed_ || (queue_.empty() && busy_ == 0); });
}

std::vector<QString> VideoPlaybackManager::elementKeys() const {
    std::lock_guard lock(mutex_);
    std::vector<QString> keys;
    for (const auto& [key, slot] : elements_) keys.push_back(key);
    return keys;
}

// Takes the tables under the lock and disposes their contents outside it. A later call, such as
// the destructor's, returns at once when the worker was already joined.
void VideoPlaybackManager::dispose() {
    std::map<QString, ElementSlot> elements;
    std::map<QString, std::shared_ptr<VideoFrameSource>> decoders;
    std::set<QString> known;
    {
        std::lock_guard lock(mutex_);
        if (disposed_ && !thread_.joinable()) return;
        disposed_ = true;
        elements.swap(elements_);
        decoders.swap(decoders_);
        known.swap(known_);
        pending_.clear();
        queue_.clear();
        wake_.notify_all();
        idle_.notify_all();
    }
    // Disposing the sources first wakes a decode that waits on one.
    for (auto& [key, slot] : elements)
        if (slot.element) slot.element->dispose();
    for (auto& [id, decoder] : decoders)
        if (decoder) decoder->dispose();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    // The worker may have made an element after the tables were taken.
    {
        std::lock_guard lock(mutex_);
        for (auto& [key, slot] : elements_)
            if (slot.element) slot.element->dispose();
        elements_.clear();
        decoders_.clear();
        fetching_.clear();
    }
    // Cleared after the join, when the worker can't present another frame.
    if (options_.store)
        for (const QString& key : known) options_.store->clear(key);
}

}  // namespace tovasco::engine
