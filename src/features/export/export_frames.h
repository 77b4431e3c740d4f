#pragma once
// Decoded video frames for exports: a forward cursor over a video track that
// decodes each video once in a normal export and restarts only when the
// wanted time steps back or jumps far ahead (a looping video returning to its
// trim start).

#include "features/export/export_engine.h"

#include <QImage>
#include <functional>
#include <memory>
#include <optional>

namespace tovasco::engine {

struct DecodedVideoFrame {
    QImage image;
    double timestampSec = 0;
};

// A video track read in presentation order, as the decoder gives it.
class VideoTrackReader {
public:
    virtual ~VideoTrackReader() = default;
    virtual double firstTimestampSec() const = 0;
    // Starts decoding again at the key frame before `seconds`; later frames
    // come from nextFrame().
    virtual void restartAt(double seconds) = 0;
    // The next frame, or none at the end of the stream.
    virtual std::optional<DecodedVideoFrame> nextFrame() = 0;
};

// Opens the track of an asset; throws ExportError with a user-facing
// sentence when the video can't be decoded.
using VideoTrackOpener = std::function<std::unique_ptr<VideoTrackReader>()>;

class VideoFrameIterator {
public:
    explicit VideoFrameIterator(VideoTrackOpener open);

    // The frame shown at `seconds`: the last one at or before it (within
    // half a millisecond), else the first after it; null when the track has
    // none. Valid until the next call.
    const QImage* frameAt(double seconds);
    int restarts() const { return restarts_; }
    void dispose();

private:
    VideoTrackOpener open_;
    std::unique_ptr<VideoTrackReader> reader_;
    bool started_ = false;
    bool ended_ = false;
    double previous_ = 0;
    std::optional<DecodedVideoFrame> current_;
    std::optional<DecodedVideoFrame> pending_;
    int restarts_ = 0;
};

}  // namespace tovasco::engine
