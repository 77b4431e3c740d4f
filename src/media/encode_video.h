#pragma once
// Video files encoded with FFmpeg into memory: MP4 (H.264 and AAC, its index
// at the front) or WebM (VP9 or VP8 and Opus, VP9 with alpha for transparent
// video). Frames arrive already converted to the encoder's pixel format (see
// FrameConverter), so the encoding loop does nothing but encode.
//
// Quality: H.264 uses CRF 18 with the x264 preset "veryfast" (high profile);
// VP9 and VP8 use constant quality 24 with the realtime deadline (cpu-used 8,
// row multithreading). AAC is 192 kbit/s, Opus 160 kbit/s.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace tovasco::engine {

// A failure of the encoding layer, with a user-facing sentence.
class EncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Codec ids: video "avc", "vp9", "vp8"; audio "aac", "opus".
// The FFmpeg encoder behind an id, or empty for an unknown id.
QString encoderNameForCodec(const QString& codecId);

// Whether the encoder of that id opens at that size and rate (alpha: with an
// alpha plane). Opens the encoder for real and closes it again.
bool encoderOpens(const QString& codecId, int width, int height, int fps, bool alpha);
// Whether the audio encoder of that id opens for 2 channels at that rate.
bool audioEncoderOpens(const QString& codecId, int sampleRate);

// For tests: makes every probe of that codec id refuse (or accept again).
void forceEncoderRefusal(const QString& codecId, bool refuse);

struct VideoEncodeSettings {
    QString container = "mp4";  // "mp4" or "webm"
    QString videoCodec = "avc";
    int width = 0;
    int height = 0;
    int fps = 30;
    bool alpha = false;  // webm with vp9 only
    QString audioCodec;  // empty: no sound track
    int audioSampleRate = 48000;
    int keyFrameIntervalSec = 2;
};

// Converts finished QImages (premultiplied ARGB32) into frames of the
// encoder's pixel format. One per drawing thread: it keeps its own scaling
// context and scratch buffer, reused for every frame.
class FrameConverter {
public:
    FrameConverter(int width, int height, bool alpha);
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;
    // Writes `image` (width × height) into `frame` (allocated by
    // allocateFrame; made writable first when the encoder still holds it).
    void convert(const QImage& image, AVFrame* frame);
    // A new frame of the target format and size; free with av_frame_free.
    AVFrame* allocateFrame() const;

private:
    int width_;
    int height_;
    bool alpha_;
    SwsContext* sws_ = nullptr;
    std::vector<uint8_t> scratch_;
};

class VideoFileEncoder {
public:
    enum class State { Pending, Started, Finished, Cancelled };

    // Opens the encoders and the container; throws EncodeError.
    explicit VideoFileEncoder(const VideoEncodeSettings& settings);
    ~VideoFileEncoder();
    VideoFileEncoder(const VideoFileEncoder&) = delete;
    VideoFileEncoder& operator=(const VideoFileEncoder&) = delete;

    const VideoEncodeSettings& settings() const { return settings_; }
    bool hasAudio() const;
    State state() const { return state_; }

    void start();
    // The whole sound at once, before the first video frame: two channels of
    // equal length at the settings' rate. Closes the sound track.
    void addAudio(const std::vector<float>& left, const std::vector<float>& right);
    // Frame number `index` (shown at index / fps s for 1 / fps s). The frame
    // is read, not kept: the caller may reuse it once this returns.
    void addVideoFrame(AVFrame* frame, long long index);
    // Flushes the encoders, closes the container and returns the file.
    QByteArray finish();
    // Drops everything written so far.
    void cancel();

private:
    struct Impl;
    VideoEncodeSettings settings_;
    State state_ = State::Pending;
    std::unique_ptr<Impl> impl_;
};

// Moves the index ("moov") of an MP4 in front of its media data and fixes
// the chunk offsets; returns the file unchanged when it already is so.
QByteArray moveMp4IndexToFront(const QByteArray& file);

}  // namespace tovasco::engine
