/*
 * Reads pictures of a video asset through VideoFrameDecoder in two ways. VideoDecoderSource opens
 * the decoder at the first getFrame and decodes on the caller's thread. VideoElementSource behaves
 * like a media element: callers move a clock made of baseSec_, startedAt_ and paused_, and its own
 * thread follows that clock, decodes the picture for it and signals changed_. Seeks raise
 * seekSerial_, by which the thread tells whether a finished picture is still the one asked for.
 */
#include "media/video_source.h"

#include "media/ffmpeg_media.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tovasco::engine {

namespace {

const char* kCantDecode = "This video can't be decoded here.";
const char* kCantRead = "The video couldn't be read.";
const char* kLoadTimeout = "The video took too long to load.";
const char* kSeekTimeout = "The video took too long to seek.";

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

OpenedVideoTrack openVideoTrack(const VideoAsset& asset) {
    // The decoder owns everything it opened: leaving this function by an
    // exception releases it.
    std::unique_ptr<VideoFrameDecoder> input = VideoFrameDecoder::open(asset.bytes);
    if (!input) throw VideoSourceError(QString::fromUtf8(kCantDecode));
    // Decoding one frame shows that the video can be read and lets lastFrameMs() tell where its
    // pictures begin. If that is 40 ms, firstSec is 0.04 and getFrame raises a request for 0 s to
    // 0.04 s.
    const QImage first = input->frameAt(0);
    if (first.isNull()) throw VideoSourceError(QString::fromUtf8(kCantDecode));
    OpenedVideoTrack track;
    track.firstSec = std::max(0.0, input->lastFrameMs() / 1000.0);
    track.input = std::move(input);
    return track;
}

// ---------------------------------------------------------------------------

VideoDecoderSource::VideoDecoderSource(VideoAssetPtr asset) : asset_(std::move(asset)) {}

VideoDecoderSource::~VideoDecoderSource() { dispose(); }

QImage VideoDecoderSource::getFrame(double seconds) {
    std::lock_guard lock(mutex_);
    if (disposed_ || !asset_) return {};
    if (!opened_) {
        track_ = openVideoTrack(*asset_);  // throws; a later request tries again
        opened_ = true;
    }
    const double at = std::max(track_.firstSec, std::isfinite(seconds) ? seconds : 0.0);
    const QImage image = track_.input->frameAt(at * 1000);
    if (image.isNull()) return {};
    // The picture given out shares its pixels with a pool slot. QImage copies on write, so reusing
    // the slot later doesn't change it.
    QImage& canvas = pool_[next_];
    next_ = (next_ + 1) % kPoolSize;
    canvas = image;
    return canvas;
}

void VideoDecoderSource::dispose() {
    // Waits for a running getFrame, which holds the mutex while it decodes.
    std::lock_guard lock(mutex_);
    disposed_ = true;
    if (opened_) {
        track_.input.reset();
        opened_ = false;
    }
    for (QImage& canvas : pool_) canvas = QImage();
}

bool VideoDecoderSource::isOpen() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

// ---------------------------------------------------------------------------

VideoElementSource::VideoElementSource(VideoAssetPtr asset) : asset_(std::move(asset)) {
    // Kept at 0 or more because the std::clamp calls below need an upper bound that isn't under 0.
    durationSec_ = asset_ ? std::max(0.0, asset_->durationMs / 1000.0) : 0;
    thread_ = std::thread([this] { run(); });
}

VideoElementSource::~VideoElementSource() { dispose(); }

// mutex_ must be held. With baseSec_ 2, a start 1.5 s ago and a duration of 3 s, the result is 3,
// not 3.5.
double VideoElementSource::nowLocked() const {
    if (paused_) return baseSec_;
    return std::min(durationSec_, baseSec_ + (steadySeconds() - startedAt_));
}

void VideoElementSource::run() {
    std::unique_lock lock(mutex_);
    while (!disposed_) {
        if (failed_) {
            changed_.wait(lock);
            continue;
        }
        const double target = nowLocked();
        if (!paused_ && target >= durationSec_) {
            // Playback reached the end: the element stops there.
            baseSec_ = durationSec_;
            paused_ = true;
        }
        // A negative pictureSec_ means that no picture was decoded yet. A paused element with the
        // right picture sleeps until a seek, play or dispose wakes it.
        if (paused_ && pictureSec_ >= 0 && std::abs(pictureSec_ - target) <= kAtTimeSec) {
            changed_.wait(lock);
            continue;
        }
        if (!decoder_) {
            opening_ = true;
            // Opening and decoding run unlocked so that currentTime() or pause() needn't wait for
            // them.
            lock.unlock();
            std::unique_ptr<VideoFrameDecoder> decoder = asset_ ? VideoFrameDecoder::open(asset_->bytes) : nullptr;
            lock.lock();
            opening_ = false;
            if (!decoder) {
                failed_ = true;
                changed_.notify_all();
                continue;
            }
            decoder_ = std::move(decoder);
            if (disposed_) break;
        }
        const std::uint64_t serial = seekSerial_;
        lock.unlock();
        QImage image = decoder_->frameAt(target * 1000);
        lock.lock();
        // A seek during the decode makes this picture outdated and it is dropped, except when
        // there is none to show yet. A null image is stored too, which ends a waiting getFrame
        // with an empty result.
        if (serial == seekSerial_ || pictureSec_ < 0) {
            picture_ = std::move(image);
            pictureSec_ = target;
            changed_.notify_all();
        }
        if (!paused_ && serial == seekSerial_) {
            // Playing: look again after about a frame's time.
            changed_.wait_for(lock, std::chrono::milliseconds(15),
                              [&] { return disposed_ || serial != seekSerial_ || paused_; });
        }
    }
}

// Stops playback and leaves the element paused at the requested time, clamped to the video's
// length. Blocks for up to kTimeoutSec; a disposed element gives an empty image, while a failure
// or a timeout throws.
QImage VideoElementSource::getFrame(double seconds) {
    std::unique_lock lock(mutex_);
    if (disposed_) return {};
    if (failed_) throw VideoSourceError(QString::fromUtf8(kCantRead));
    const double t = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, durationSec_);
    // Noted before the wait, during which the decoder may open; it chooses the timeout message.
    const bool loaded = decoder_ != nullptr;
    if (std::abs(nowLocked() - t) > kAtTimeSec || !paused_) {
        baseSec_ = t;
        paused_ = true;
        ++seekSerial_;
        changed_.notify_all();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kTimeoutSec);
    const bool ready = changed_.wait_until(lock, deadline, [&] {
        return disposed_ || failed_ || (pictureSec_ >= 0 && std::abs(pictureSec_ - baseSec_) <= kAtTimeSec);
    });
    if (disposed_) return {};
    if (failed_) throw VideoSourceError(QString::fromUtf8(kCantRead));
    if (!ready) throw VideoSourceError(QString::fromUtf8(loaded ? kSeekTimeout : kLoadTimeout));
    return picture_;
}

void VideoElementSource::dispose() {
    {
        std::lock_guard lock(mutex_);
        if (disposed_ && !thread_.joinable()) return;
        disposed_ = true;
        paused_ = true;
        changed_.notify_all();
    }
    // The lock is released before the join because run() needs it to finish. The decoder is reset
    // after the join, as run() uses it unlocked.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    std::lock_guard lock(mutex_);
    decoder_.reset();
    picture_ = QImage();
}

double VideoElementSource::currentTime() const {
    std::lock_guard lock(mutex_);
    return nowLocked();
}

bool VideoElementSource::paused() const {
    std::lock_guard lock(mutex_);
    // Reports the end even before run() has noticed it and set paused_.
    return paused_ || (nowLocked() >= durationSec_);
}

void VideoElementSource::setCurrentTime(double seconds) {
    std::lock_guard lock(mutex_);
    if (disposed_) return;
    const double t = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, durationSec_);
    baseSec_ = t;
    // Restarts the count, or a running clock would add the time already played: a seek to 2 s
    // after 10 s of play would read 12 s.
    startedAt_ = steadySeconds();
    ++seekSerial_;
    changed_.notify_all();
}

bool VideoElementSource::play() {
    std::lock_guard lock(mutex_);
    if (disposed_ || failed_) return false;
    if (!paused_) return true;
    if (baseSec_ >= durationSec_) baseSec_ = 0;
    paused_ = false;
    startedAt_ = steadySeconds();
    ++seekSerial_;
    changed_.notify_all();
    return true;
}

void VideoElementSource::pause() {
    std::lock_guard lock(mutex_);
    if (paused_) return;
    // Must come before paused_ is set, after which nowLocked() would return the old baseSec_.
    baseSec_ = nowLocked();
    paused_ = true;
    changed_.notify_all();
}

bool VideoElementSource::hasCurrentData() const {
    std::lock_guard lock(mutex_);
    if (picture_.isNull() || pictureSec_ < 0) return false;
    // While playing, a picture behind the clock will do; while paused it must lie within
    // kAtTimeSec of the set time.
    return paused_ ? std::abs(pictureSec_ - baseSec_) <= kAtTimeSec : true;
}

QImage VideoElementSource::picture() const {
    std::lock_guard lock(mutex_);
    return picture_;
}

}  // namespace tovasco::engine
