#include "features/export/export_frames.h"

#include <gtest/gtest.h>

using namespace tovasco::engine;

namespace {

// A 3 s track of 25 fps frames starting at 0.04 s; each image is 1 px wide
// and its height is the frame number + 1, so tests can tell frames apart.
class FakeTrack : public VideoTrackReader {
public:
    explicit FakeTrack(int* decoded) : decoded_(decoded) {}
    double firstTimestampSec() const override { return 0.04; }
    void restartAt(double seconds) override {
        // From the key frame (every 25th frame) at or before the time.
        next_ = std::max(0, int((seconds - 0.04) * 25 + 1e-9) / 25 * 25);
    }
    std::optional<DecodedVideoFrame> nextFrame() override {
        if (next_ >= 75) return std::nullopt;
        ++*decoded_;
        const int n = next_++;
        return DecodedVideoFrame{QImage(1, n + 1, QImage::Format_ARGB32), 0.04 + n / 25.0};
    }

private:
    int next_ = 0;
    int* decoded_;
};

int frameNumber(const QImage* image) { return image ? image->height() - 1 : -1; }

}  // namespace

TEST(VideoFrameIterator, DecodesForwardOnceAndRestartsOnJumps) {
    int decoded = 0;
    int opened = 0;
    VideoFrameIterator it([&] {
        ++opened;
        return std::make_unique<FakeTrack>(&decoded);
    });
    // Before the first timestamp: the first frame.
    EXPECT_EQ(frameNumber(it.frameAt(0)), 0);
    // A 30 fps export walks forward through the 25 fps track.
    for (int i = 1; i < 60; ++i) {
        const double s = i / 30.0;
        EXPECT_EQ(frameNumber(it.frameAt(s)), std::max(0, int((s - 0.04 + 0.0005) * 25)));
    }
    EXPECT_EQ(it.restarts(), 1);
    EXPECT_LE(decoded, 52);

    // A step back (a loop returning to its start) restarts; so does a long jump ahead.
    EXPECT_EQ(frameNumber(it.frameAt(0.5)), 11);
    EXPECT_EQ(it.restarts(), 2);
    EXPECT_EQ(frameNumber(it.frameAt(2.9)), 71);
    EXPECT_EQ(it.restarts(), 3);
    // Past the end: the last frame stays.
    EXPECT_EQ(frameNumber(it.frameAt(3.5)), 74);
    EXPECT_EQ(it.restarts(), 3);
    EXPECT_EQ(opened, 1);
}

TEST(VideoFrameIterator, OpenFailurePassesOn) {
    VideoFrameIterator it([]() -> std::unique_ptr<VideoTrackReader> {
        throw ExportError("This video can't be decoded here.");
    });
    EXPECT_THROW(it.frameAt(0), ExportError);
}
