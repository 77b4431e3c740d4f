#pragma once
// Reads exported files back in tests: streams, packets and key frames, and the
// first decoded video frame (through the libvpx decoders for VP9/VP8, which
// keep alpha).

#include <QByteArray>
#include <QString>
#include <vector>

struct InspectedStream {
    QString codec;  // FFmpeg codec name ("h264", "aac", "vp9", "opus")
    bool video = false;
    int sampleRate = 0;
    int channels = 0;
    int width = 0;
    int height = 0;
    int initialPadding = 0;             // samples of encoder delay before the sound starts
    int skipSamples = 0;                // samples the first packet tells the decoder to drop
    std::vector<double> packetSeconds;  // presentation times, in file order
    std::vector<int> keyFrames;         // packet indexes of key frames

    // The earliest packet time; for sound, where the sound itself starts
    // (the encoder delay at the front is dropped by the decoder: MP4 tells
    // it by the first packet's samples to skip, WebM by the codec delay).
    double startSeconds() const;
};

struct InspectedFile {
    bool ok = false;
    QString container;
    std::vector<InspectedStream> streams;
    const InspectedStream* firstOf(bool video) const {
        for (const auto& s : streams)
            if (s.video == video) return &s;
        return nullptr;
    }
};

InspectedFile inspectMedia(const QByteArray& bytes);

// Alpha and luma of the first video frame at a pixel; alpha is -1 when the
// decoded frame has no alpha plane.
struct DecodedPixel {
    bool ok = false;
    int alpha = -1;
    int luma = 0;
};
DecodedPixel firstFramePixel(const QByteArray& bytes, int x, int y);

// Top-level MP4 box offsets, -1 when missing.
long long mp4BoxOffset(const QByteArray& bytes, const char* type);
