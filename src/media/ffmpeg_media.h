#pragma once
// Decoding of video and sound files through the FFmpeg libraries.
//
// FFmpeg only ever sees bytes held in memory: every input is read through our
// own I/O context, only a fixed list of container formats and decoders may be
// used, and any attempt of a demuxer to open a further resource (a URL, a file
// next to the input, a playlist entry) is refused. Nothing here needs an audio
// device or a display, and every function may run on any thread (one decoder
// object belongs to one thread at a time).

#include <QByteArray>
#include <QImage>
#include <QString>

#include "media/audio_engine.h"
#include <memory>
#include <optional>
#include <vector>

namespace tovasco::engine {

// Decoded sound is the audio engine's AudioBuffer: interleaved stereo float
// at 48 kHz (mono is copied to both channels, more channels are mixed down).

// Container formats (FFmpeg demuxer names) that may be opened.
const char* allowedMediaFormats();
// Decoder names that may be used.
const char* allowedMediaDecoders();

// What probing a video file tells about its first video track.
struct VideoProbe {
    int width = 0;         // display size: sample aspect and rotation applied
    int height = 0;
    int codedWidth = 0;    // size of the decoded pictures
    int codedHeight = 0;
    double sampleAspect = 1;  // pixel width / pixel height
    int rotation = 0;         // clockwise degrees to display: 0, 90, 180 or 270
    double durationMs = 0;    // rounded
    QImage poster;            // the first picture, at display size
    bool hasAudio = false;
    bool hasAlpha = false;
    QString codec;            // decoder name
};

// Probes the first video track. Returns nothing (and the reason in `error`,
// for logs only) when the bytes aren't an allowed container with a decodable
// video track and a first picture.
std::optional<VideoProbe> probeVideoBytes(const QByteArray& bytes, QString* error = nullptr);

// Decodes the first sound track to 48 kHz stereo float. Returns nothing when there is
// no allowed, decodable sound track; an empty buffer when it held no samples.
std::optional<AudioBuffer> decodeAudioBytes(const QByteArray& bytes, QString* error = nullptr);

// Sequential access to the pictures of a video's first video track. Frames
// come at display size and orientation (ARGB32 premultiplied; transparent
// where a VP8/VP9 video carries alpha). Reading forward decodes on without
// seeking; jumping back or far ahead seeks to the key frame before the time.
class VideoFrameDecoder {
public:
    static std::unique_ptr<VideoFrameDecoder> open(const QByteArray& bytes, QString* error = nullptr);
    ~VideoFrameDecoder();
    VideoFrameDecoder(const VideoFrameDecoder&) = delete;
    VideoFrameDecoder& operator=(const VideoFrameDecoder&) = delete;

    const VideoProbe& info() const;
    // The picture on screen at `ms` from the start of the video: the last frame
    // whose time is not after `ms` (the first frame for earlier times, the last
    // one past the end). A null image when nothing could be decoded.
    QImage frameAt(double ms);
    // Time in ms of the picture that frameAt() returned last (or -1).
    double lastFrameMs() const;

    struct State;

private:
    explicit VideoFrameDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tovasco::engine
