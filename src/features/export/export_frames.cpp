/*
 * Finds the frame for a wanted time by holding two decoded frames, the one shown and the next, and
 * stepping forward until the next lies beyond that time.
 */
#include "features/export/export_frames.h"

#include <algorithm>

namespace tovasco::engine {

VideoFrameIterator::VideoFrameIterator(VideoTrackOpener open) : open_(std::move(open)) {}

const QImage* VideoFrameIterator::frameAt(double s) {
    if (!reader_) {
        if (!open_) return nullptr;
        reader_ = open_();  // once, on first need
        if (!reader_) return nullptr;
    }
    // After a request for 5 s, asking for 7 s decodes onward, while 7.5 s or 4.9 s restarts the
    // reader.
    if (!started_ || s < previous_ - decoderRestartBackSec || s > previous_ + decoderRestartAheadSec) {
        // A time before the track's first frame restarts at that frame.
        reader_->restartAt(std::max(reader_->firstTimestampSec(), s));
        started_ = true;
        ended_ = false;
        current_.reset();
        pending_.reset();
        ++restarts_;
    }
    previous_ = s;

    if (!pending_ && !ended_) {
        pending_ = reader_->nextFrame();
        if (!pending_) ended_ = true;
    }
    while (pending_ && pending_->timestampSec <= s + decoderRestartBackSec) {
        current_ = std::move(pending_);
        pending_ = reader_->nextFrame();
        if (!pending_) ended_ = true;
    }
    if (current_) return &current_->image;
    if (pending_) return &pending_->image;
    return nullptr;
}

// The opener is kept, so a later frameAt opens the track again.
void VideoFrameIterator::dispose() {
    reader_.reset();
    current_.reset();
    pending_.reset();
    started_ = false;
    ended_ = false;
}

}  // namespace tovasco::engine
