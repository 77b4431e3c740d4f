#pragma once
// Frame sources of a video asset: an exact-seek decoder that gives the frame
// at a time from the asset's bytes, and a media element that plays the video
// forward on its own decoding thread and can be seeked, paused and started.
// Every method may be called from any thread.

#include "media/asset_store.h"

#include <QImage>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tovasco::engine {

class VideoFrameDecoder;

// A source failed for good or for this request; what() is a sentence for the user.
class VideoSourceError : public std::runtime_error {
public:
    explicit VideoSourceError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

class VideoFrameSource {
public:
    virtual ~VideoFrameSource() = default;
    // The picture at `seconds` into the video; a null image when there is none.
    // Throws VideoSourceError when the video can't be read.
    virtual QImage getFrame(double seconds) = 0;
    virtual void dispose() = 0;
};

struct OpenedVideoTrack {
    std::unique_ptr<VideoFrameDecoder> input;
    double firstSec = 0;  // time of the first picture
};
// Opens the video track of an asset from its bytes. Throws VideoSourceError
// ("This video can't be decoded here.") when it has no decodable video track.
OpenedVideoTrack openVideoTrack(const VideoAsset& asset);

// Exact frames at a time. Opening happens on the first request and is shared
// by every later one; pictures are handed out from a pool of two canvases.
class VideoDecoderSource : public VideoFrameSource {
public:
    static constexpr int kPoolSize = 2;
    explicit VideoDecoderSource(VideoAssetPtr asset);
    ~VideoDecoderSource() override;
    // The frame at max(first timestamp, seconds), or a null image.
    QImage getFrame(double seconds) override;
    void dispose() override;
    bool isOpen() const;

private:
    VideoAssetPtr asset_;
    mutable std::mutex mutex_;
    bool opened_ = false;
    bool disposed_ = false;
    OpenedVideoTrack track_;
    QImage pool_[kPoolSize];
    int next_ = 0;
};

// What the playback manager needs of a playing video: a clock that runs
// while it plays, seeking, and the picture for its current time.
class VideoElement : public VideoFrameSource {
public:
    virtual double currentTime() const = 0;  // seconds
    virtual bool paused() const = 0;
    virtual void setCurrentTime(double seconds) = 0;
    // Starts playing; false when the element refuses.
    virtual bool play() = 0;
    virtual void pause() = 0;
    // Whether a picture for the current time is ready.
    virtual bool hasCurrentData() const = 0;
    virtual QImage picture() const = 0;
};

// A muted, hidden player of one asset: a decoding thread reads forward while
// it plays; getFrame() seeks it (pausing it) and waits at most 5 s for the picture.
class VideoElementSource : public VideoElement {
public:
    static constexpr double kTimeoutSec = 5;
    static constexpr double kAtTimeSec = 0.0005;
    explicit VideoElementSource(VideoAssetPtr asset);
    ~VideoElementSource() override;

    QImage getFrame(double seconds) override;
    void dispose() override;
    double currentTime() const override;
    bool paused() const override;
    void setCurrentTime(double seconds) override;
    bool play() override;
    void pause() override;
    bool hasCurrentData() const override;
    QImage picture() const override;

private:
    double nowLocked() const;
    void run();
    bool ensureOpenLocked(std::unique_lock<std::mutex>& lock);

    VideoAssetPtr asset_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<VideoFrameDecoder> decoder_;  // used by the thread only
    bool opening_ = false;
    bool failed_ = false;
    bool disposed_ = false;
    bool paused_ = true;
    double baseSec_ = 0;  // time when paused or when play started
    double startedAt_ = 0;  // steady clock seconds when play started
    double durationSec_ = 0;
    QImage picture_;
    double pictureSec_ = -1;  // the time the picture was decoded for
    std::uint64_t seekSerial_ = 0;
    std::thread thread_;
};

}  // namespace tovasco::engine
