/*
 * Decodes media held in memory with FFmpeg: video pictures by time, a probe with a poster picture,
 * and a whole sound track as interleaved float samples. Each entry point opens its bytes through
 * MediaInput, which admits listed containers and decoders and refuses further resources, and then
 * gets a codec from openDecoder. A video decoder keeps a current and a next picture between calls,
 * so a short step forward decodes on while a jump seeks to a key frame and clears both. Sound is
 * decoded in one pass through a resampler. Failures come back as an empty result, with a text if
 * the caller gave a place for it.
 */
#include "media/ffmpeg_media.h"

#include "base/numbers.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace tovasco::engine {

namespace {

// These are FFmpeg demuxer names. The list serves both as the whitelist while the container is
// being detected and for the second check after opening, so a new container needs to be added here
// alone.
constexpr const char* kFormats = "mov,mp4,m4a,matroska,webm,mp3,wav,ogg,aac";
// These are decoder names, not codec names, so each implementation of a codec needs its own entry.
// The list applies while streams are probed, when a decoder is chosen and again when it is opened.
constexpr const char* kDecoders =
    "h264,hevc,vp8,vp9,libvpx,libvpx-vp9,av1,libdav1d,libaom-av1,mpeg4,prores,"
    "aac,aac_fixed,mp3,mp3float,opus,libopus,vorbis,libvorbis,flac,alac,"
    "pcm_u8,pcm_s16le,pcm_s16be,pcm_s24le,pcm_s24be,pcm_s32le,pcm_s32be,pcm_f32le,pcm_f32be,"
    "pcm_f64le,pcm_f64be,pcm_alaw,pcm_mulaw";

// Largest picture side we decode, and the longest sound we keep decoded.
constexpr int kMaxPictureSide = 8192;
// Decoded sound is kept whole in memory, so this bounds its size: at 48 kHz, two hours are
// 345,600,000 samples per channel.
constexpr double kMaxSoundSeconds = 2 * 60 * 60;

QString averrorText(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

// Callers may pass null when they don't want the text. It returns nothing, so failing functions
// can write it before a comma and the empty result in a single return statement.
void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// ---------------------------------------------------------------- in-memory input

struct MemoryReader {
    // QByteArray shares its data, so this holds the bytes for as long as the input lives without
    // copying them.
    QByteArray data;
    int64_t pos = 0;
};

// FFmpeg's read callback: hands out at most what is left and moves the position on. At the end it
// must return AVERROR_EOF, as a custom reader may not signal the end with 0.
int readPacket(void* opaque, uint8_t* buf, int size) {
    auto* r = static_cast<MemoryReader*>(opaque);
    const int64_t left = r->data.size() - r->pos;
    if (left <= 0) return AVERROR_EOF;
    const int n = static_cast<int>(std::min<int64_t>(size, left));
    std::memcpy(buf, r->data.constData() + r->pos, static_cast<size_t>(n));
    r->pos += n;
    return n;
}

// FFmpeg's seek callback. AVSEEK_SIZE asks for the total size and must leave the position alone;
// AVSEEK_FORCE is just a hint and is masked out before the switch. A target equal to the size is
// valid, and the next read then reports the end; one outside the data fails and keeps the old
// position.
int64_t seekPacket(void* opaque, int64_t offset, int whence) {
    auto* r = static_cast<MemoryReader*>(opaque);
    const int64_t size = r->data.size();
    if (whence & AVSEEK_SIZE) return size;
    whence &= ~AVSEEK_FORCE;
    int64_t target = 0;
    switch (whence) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = r->pos + offset; break;
    case SEEK_END: target = size + offset; break;
    default: return AVERROR(EINVAL);
    }
    if (target < 0 || target > size) return AVERROR(EINVAL);
    r->pos = target;
    return target;
}

// Demuxers that would open a further resource (references in QuickTime
// files, playlists) come here and are refused.
int refuseIoOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// Matches the decoder's own name against the list, and takes null, so the result of a failed
// lookup can be passed straight in.
bool decoderAllowed(const AVCodec* codec) {
    return codec && av_match_list(codec->name, kDecoders, ',') > 0;
}

// One opened input: the format context over our memory reader.
class MediaInput {
public:
    // Builds the input in steps, each resource going into the object as soon as it exists, so that
    // an early return lets the destructor release what was made so far. The object stays on the
    // heap because FFmpeg holds the address of its reader.
    static std::unique_ptr<MediaInput> open(const QByteArray& bytes, QString* error) {
        std::unique_ptr<MediaInput> in(new MediaInput);
        in->reader_.data = bytes;
        constexpr int kBufferSize = 64 * 1024;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
        if (!buffer) return setError(error, "out of memory"), nullptr;
        in->io_ = avio_alloc_context(buffer, kBufferSize, 0, &in->reader_, readPacket, nullptr, seekPacket);
        if (!in->io_) {
            // Until the I/O context exists, nothing else owns the buffer, so it has to be freed
            // here by hand.
            av_free(buffer);
            return setError(error, "out of memory"), nullptr;
        }
        AVFormatContext* fmt = avformat_alloc_context();
        if (!fmt) return setError(error, "out of memory"), nullptr;
        fmt->pb = in->io_;
        // Tells FFmpeg that the I/O context is ours, so closing the input leaves it for the
        // destructor to free.
        fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
        // The format context frees these strings itself, so it gets allocated copies rather than
        // the constants.
        fmt->format_whitelist = av_strdup(kFormats);
        fmt->codec_whitelist = av_strdup(kDecoders);
        fmt->protocol_whitelist = av_strdup("none");
        fmt->io_open = refuseIoOpen;
        int rc = avformat_open_input(&fmt, nullptr, nullptr, nullptr);
        if (rc < 0) {  // fmt has been freed
            setError(error, "not an allowed container: " + averrorText(rc));
            return nullptr;
        }
        // Stored only after a successful open: a failed one has already freed the context, and the
        // destructor would free it a second time.
        in->fmt_ = fmt;
        // A demuxer's name can itself be a list, such as "mov,mp4,m4a,3gp,3g2,mj2"; one name in
        // common with ours is enough.
        if (av_match_list(fmt->iformat->name, kFormats, ',') <= 0) {
            setError(error, "container not allowed");
            return nullptr;
        }
        // Some containers give sizes, rates or durations only in their packets, so a few are read
        // and, if need be, decoded here. The code below relies on the stream parameters being
        // filled in.
        rc = avformat_find_stream_info(fmt, nullptr);
        if (rc < 0) {
            setError(error, "stream info: " + averrorText(rc));
            return nullptr;
        }
        return in;
    }

    // The format context goes first because it still refers to the I/O context. The buffer is
    // freed through the I/O context, as FFmpeg may have replaced the one allocated in open.
    ~MediaInput() {
        if (fmt_) avformat_close_input(&fmt_);
        if (io_) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
    }

    AVFormatContext* fmt() const { return fmt_; }

    // Skips attached pictures, which FFmpeg lists as video streams: a sound file with cover art
    // yields -1 here, not a one-picture video.
    int firstVideoStream() const {
        for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
            const AVStream* s = fmt_->streams[i];
            if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
                return static_cast<int>(i);
        }
        return -1;
    }
    int firstAudioStream() const {
        for (unsigned i = 0; i < fmt_->nb_streams; ++i)
            if (fmt_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return static_cast<int>(i);
        return -1;
    }

private:
    MediaInput() = default;
    MemoryReader reader_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* fmt_ = nullptr;
};

// FFmpeg's free functions take the address of a pointer and set it to null; here that is the
// deleter's own parameter, which is enough since the unique_ptr is letting go of it anyway.
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// WebM marks a video with an alpha plane by this stream tag, as the plane travels beside the main
// picture data and the codec parameters needn't show it.
bool streamHasAlpha(const AVStream* s) {
    const AVDictionaryEntry* e = av_dict_get(s->metadata, "alpha_mode", nullptr, 0);
    return e && std::strcmp(e->value, "1") == 0;
}

const AVCodec* chooseDecoder(const AVStream* s) {
    const AVCodecID id = s->codecpar->codec_id;
    // FFmpeg's own VP8/VP9 decoders drop the alpha plane; libvpx keeps it.
    if (streamHasAlpha(s)) {
        const char* name = id == AV_CODEC_ID_VP9 ? "libvpx-vp9" : id == AV_CODEC_ID_VP8 ? "libvpx" : nullptr;
        // When FFmpeg was built without libvpx, this falls through to the ordinary decoder, and
        // the video plays without its transparency.
        if (name)
            if (const AVCodec* c = avcodec_find_decoder_by_name(name)) return c;
    }
    const AVCodec* c = avcodec_find_decoder(id);
    return decoderAllowed(c) ? c : nullptr;
}

// Returns an opened decoder for the stream, or null with the error set. With threads, FFmpeg picks
// the thread count itself (0); without, it decodes on one.
CodecPtr openDecoder(const AVStream* s, QString* error, bool threads) {
    const AVCodec* codec = chooseDecoder(s);
    if (!codec) return setError(error, "no allowed decoder"), nullptr;
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx) return setError(error, "out of memory"), nullptr;
    if (avcodec_parameters_to_context(ctx.get(), s->codecpar) < 0) return setError(error, "bad parameters"), nullptr;
    ctx->pkt_timebase = s->time_base;
    ctx->thread_count = threads ? 0 : 1;
    AVDictionary* opts = nullptr;
    // The open call checks the name against the list once more, which also covers the libvpx
    // decoders that chooseDecoder returns without asking decoderAllowed.
    av_dict_set(&opts, "codec_whitelist", kDecoders, 0);
    const int rc = avcodec_open2(ctx.get(), codec, &opts);
    av_dict_free(&opts);
    if (rc < 0) return setError(error, "decoder: " + averrorText(rc)), nullptr;
    return ctx;
}

// Returns the clockwise turn to apply for display: 0, 90, 180 or 270. FFmpeg reports the angle
// counterclockwise, so it is negated and rounded to a quarter turn: 90 gives -1 quarter, then -90,
// then 270. No matrix, or one without a usable angle, means no turn.
int displayRotation(const AVStream* s) {
    const uint8_t* matrix = av_stream_get_side_data(s, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix) return 0;
    const double ccw = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(ccw)) return 0;
    int cw = static_cast<int>(base::roundHalfUp(-ccw / 90.0)) * 90;
    cw %= 360;
    if (cw < 0) cw += 360;
    return cw;
}

// Prefers the stream's own duration, in its time base, to the container's, which counts in
// microseconds. 90000 ticks of 1/30000 s give 3000 ms; 0 means that neither is known.
double streamDurationMs(const AVFormatContext* fmt, const AVStream* s) {
    double seconds = 0;
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0) seconds = double(s->duration) * av_q2d(s->time_base);
    else if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0) seconds = double(fmt->duration) / AV_TIME_BASE;
    return base::roundHalfUp(seconds * 1000.0);
}

}  // namespace

const char* allowedMediaFormats() { return kFormats; }
const char* allowedMediaDecoders() { return kDecoders; }

// ---------------------------------------------------------------- video frames

struct VideoFrameDecoder::State {
    std::unique_ptr<MediaInput> input;
    int stream = -1;
    CodecPtr codec;
    SwsContext* sws = nullptr;
    PacketPtr packet{av_packet_alloc()};
    VideoProbe probe;
    AVRational timeBase{1, 1};
    // Times handed in and out count from this tick, so a stream whose first timestamp isn't 0
    // still starts at 0 ms.
    int64_t startPts = 0;
    bool eof = false;  // the demuxer and decoder are drained

    // The last frame handed out and the one decoded after it, if any, with
    // their times in stream ticks and in ms from the start.
    QImage current;
    int64_t currentPts = 0;
    // A time of -1 means that there is no such picture, here and in nextMs.
    double currentMs = -1;
    QImage next;
    int64_t nextPts = 0;
    double nextMs = -1;

    // Freed in the destructor because toImage keeps one scaling context from picture to picture.
    ~State() { sws_freeContext(sws); }

    // Takes FFmpeg's best guess, then the frame's own timestamp. A frame with neither is placed
    // one tick after the current picture, or at the start if there is none, so that frames keep
    // their order.
    int64_t framePts(const AVFrame* f) const {
        int64_t pts = f->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = f->pts;
        if (pts == AV_NOPTS_VALUE) return currentMs < 0 ? startPts : currentPts + 1;
        return pts;
    }
    double ptsMs(int64_t pts) const { return double(pts - startPts) * 1000.0 * timeBase.num / timeBase.den; }

    // The stream tick at `ms` from the start, rounded down: a picture shows
    // from its own tick on. A time meant to be a picture's own (its ticks
    // turned into seconds and back) can come out a hair before that tick, so
    // a microsecond of float error is taken as being on it.
    int64_t ticksAt(double ms) const {
        // With a time base of 1/30000, the picture at tick 1001 is at 33.3666 ms; with the added
        // microsecond this comes to about 1001.03 ticks and rounds down to 1001.
        const double ticks = (ms + 0.001) * timeBase.den / (1000.0 * timeBase.num);
        // Written as a negated comparison so that NaN is caught too. Such a value can't be cast to
        // int64_t, so a tick far past the end stands in for it.
        if (!(ticks < 9.0e18)) return INT64_MAX / 2;
        return startPts + static_cast<int64_t>(std::floor(ticks));
    }

    // Scales to the display size, converts to premultiplied ARGB32 and turns the picture last. The
    // probe's size is the one after turning, so for a quarter turn the sides are swapped back
    // first: a 1080 × 1920 result is scaled as 1920 × 1080 and then rotated. Returns a null image
    // on failure.
    QImage toImage(const AVFrame* f) {
        const int w = probe.rotation % 180 == 0 ? probe.width : probe.height;
        const int h = probe.rotation % 180 == 0 ? probe.height : probe.width;
        if (w <= 0 || h <= 0 || f->width <= 0 || f->height <= 0) return {};
        // Reuses the context while the sizes and format stay the same and replaces it when they
        // change, so a stream may change its picture size midway.
        sws = sws_getCachedContext(sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), w, h,
                                   AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws) return {};
        // The converter's vector code writes whole blocks, a few bytes past
        // the last pixel of a row: it gets rows 64-byte aligned and a spare
        // row under the picture, and the picture is converted from its rows.
        const int alignedWidth = (w + 15) / 16 * 16;
        QImage buffer(alignedWidth, h + 1, QImage::Format_ARGB32);
        if (buffer.isNull()) return {};
        uint8_t* dst[4] = {buffer.bits(), nullptr, nullptr, nullptr};
        int dstStride[4] = {static_cast<int>(buffer.bytesPerLine()), 0, 0, 0};
        sws_scale(sws, f->data, f->linesize, 0, f->height, dst, dstStride);
        const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
        if (!desc || !(desc->flags & AV_PIX_FMT_FLAG_ALPHA)) {
            // Formats without alpha leave it undefined in some converters.
            for (int y = 0; y < h; ++y) {
                auto* line = reinterpret_cast<QRgb*>(buffer.scanLine(y));
                for (int x = 0; x < w; ++x) line[x] |= 0xff000000u;
            }
        }
        // This image only borrows the buffer's memory and shows its first w pixels of each row.
        // The conversion to another format makes a copy of its own, so the result outlives the
        // buffer.
        const QImage rows(buffer.constBits(), w, h, buffer.bytesPerLine(), QImage::Format_ARGB32);
        QImage image = rows.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (probe.rotation != 0) image = image.transformed(QTransform().rotate(probe.rotation));
        return image;
    }

    // Decodes the next picture; false at the end of the stream.
    bool decodeNext(QImage& image, int64_t& pts, double& ms) {
        // Asks the decoder for a picture first and feeds it packets only when it wants more, since
        // one packet can yield no picture or several. A decoding error or a picture that can't be
        // converted also gives false, and frameAt treats that like the end.
        FramePtr frame(av_frame_alloc());
        while (true) {
            int rc = avcodec_receive_frame(codec.get(), frame.get());
            if (rc == 0) {
                pts = framePts(frame.get());
                ms = ptsMs(pts);
                image = toImage(frame.get());
                return !image.isNull();
            }
            if (rc == AVERROR_EOF) {
                eof = true;
                return false;
            }
            if (rc != AVERROR(EAGAIN)) return false;
            // Feed one more packet of our stream.
            while (true) {
                rc = av_read_frame(input->fmt(), packet.get());
                if (rc < 0) {
                    // A null packet tells the decoder that no more input comes. It then gives out
                    // the pictures it still holds back for reordering, and the outer loop collects
                    // them until AVERROR_EOF.
                    avcodec_send_packet(codec.get(), nullptr);  // drain
                    break;
                }
                if (packet->stream_index == stream) {
                    const int sent = avcodec_send_packet(codec.get(), packet.get());
                    av_packet_unref(packet.get());
                    if (sent < 0 && sent != AVERROR(EAGAIN)) return false;
                    break;
                }
                av_packet_unref(packet.get());
            }
        }
    }

    // Goes to a key frame at or before the time, or failing that, to the start of the stream. The
    // caller must then decode forward to the wanted picture, as this one is usually earlier.
    bool seekTo(double ms) {
        const int64_t ts = ticksAt(ms);
        if (av_seek_frame(input->fmt(), stream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
            av_seek_frame(input->fmt(), stream, startPts, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        // The decoder still holds pictures and references from the old position. They have to go
        // along with both kept pictures, or frameAt would mix times from before and after the
        // jump.
        avcodec_flush_buffers(codec.get());
        eof = false;
        current = {};
        currentMs = -1;
        next = {};
        nextMs = -1;
        return true;
    }
};

VideoFrameDecoder::VideoFrameDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
VideoFrameDecoder::~VideoFrameDecoder() = default;

const VideoProbe& VideoFrameDecoder::info() const { return state_->probe; }
// This is the time of the picture itself, not the one asked for; -1 as long as no picture has been
// decoded.
double VideoFrameDecoder::lastFrameMs() const { return state_->currentMs; }

// Opens the container and the decoder and fills in the probe, but decodes no picture for the
// caller yet. Returns null with the error set if there is no video track, no allowed decoder or no
// acceptable size.
std::unique_ptr<VideoFrameDecoder> VideoFrameDecoder::open(const QByteArray& bytes, QString* error) {
    auto st = std::make_unique<State>();
    st->input = MediaInput::open(bytes, error);
    if (!st->input) return nullptr;
    AVFormatContext* fmt = st->input->fmt();
    st->stream = st->input->firstVideoStream();
    if (st->stream < 0) return setError(error, "no video track"), nullptr;
    const AVStream* s = fmt->streams[st->stream];
    st->codec = openDecoder(s, error, true);
    if (!st->codec) return nullptr;
    st->timeBase = s->time_base;
    st->startPts = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
    // The demuxer then drops the packets of other streams early, which spares decodeNext from
    // stepping over them.
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (static_cast<int>(i) != st->stream) fmt->streams[i]->discard = AVDISCARD_ALL;

    VideoProbe& p = st->probe;
    p.codec = QString::fromLatin1(st->codec->codec->name);
    p.codedWidth = s->codecpar->width;
    p.codedHeight = s->codecpar->height;
    AVRational sar = av_guess_sample_aspect_ratio(fmt, const_cast<AVStream*>(s), nullptr);
    p.sampleAspect = sar.num > 0 && sar.den > 0 ? av_q2d(sar) : 1.0;
    // An absurd pixel shape is taken as square, so that it can't blow up or flatten the width.
    if (!(p.sampleAspect > 0.01 && p.sampleAspect < 100)) p.sampleAspect = 1.0;
    p.rotation = displayRotation(s);
    // Only the width is stretched by the pixel shape: 720 × 576 with 64:45 pixels becomes 1024 ×
    // 576. The sides are swapped after that, because the shape refers to the picture before
    // turning.
    int w = static_cast<int>(base::roundHalfUp(p.codedWidth * p.sampleAspect));
    int h = p.codedHeight;
    if (p.rotation % 180 != 0) std::swap(w, h);
    p.width = w;
    p.height = h;
    p.durationMs = streamDurationMs(fmt, s);
    p.hasAudio = st->input->firstAudioStream() >= 0;
    p.hasAlpha = streamHasAlpha(s);
    if (w <= 0 || h <= 0) return setError(error, "the video has no picture size"), nullptr;
    // Both sizes are checked: the coded one bounds what the decoder allocates, the display one
    // what toImage does, and pixel shape can make them differ widely.
    if (w > kMaxPictureSide || h > kMaxPictureSide || p.codedWidth > kMaxPictureSide ||
        p.codedHeight > kMaxPictureSide)
        return setError(error, "the picture is too large"), nullptr;

    std::unique_ptr<VideoFrameDecoder> dec(new VideoFrameDecoder(std::move(st)));
    return dec;
}

// Returns the last picture whose tick isn't after the wanted time. With pictures at ticks 0, 40
// and 80 and 50 wanted, 0 becomes current, 40 replaces it and 80 waits in next, so 40 is returned.
// Before the first picture the first is returned, past the end the last. Negative or non-finite
// times count as 0.
QImage VideoFrameDecoder::frameAt(double ms) {
    State& st = *state_;
    if (!std::isfinite(ms)) ms = 0;
    ms = std::max(0.0, ms);
    const int64_t want = st.ticksAt(ms);
    const bool haveCurrent = !st.current.isNull();
    // Reading forward within two seconds decodes on; anything else seeks.
    const bool forward = haveCurrent && want >= st.currentPts && ms - st.currentMs < 2000;
    // A newly opened decoder already stands at the start, so an early time needs no seek. With the
    // current picture at 1000 ms, 2500 decodes on, while 3500 or 900 seeks.
    const bool fresh = !haveCurrent && st.currentMs < 0 && !st.eof && ms < 2000;
    if (!forward && !fresh) {
        if (!st.seekTo(ms)) return {};
    }
    // The wanted time lies between the two kept pictures, so repeated requests within one
    // picture's span decode nothing.
    if (!st.current.isNull() && !st.next.isNull() && want < st.nextPts) return st.current;
    while (true) {
        if (st.next.isNull()) {
            QImage image;
            int64_t pts = 0;
            double t = 0;
            if (!st.decodeNext(image, pts, t)) break;  // the end: keep the last picture
            st.next = std::move(image);
            st.nextPts = pts;
            st.nextMs = t;
        }
        // The first picture, or one not after the time, becomes current.
        if (st.current.isNull() || st.nextPts <= want) {
            st.current = std::move(st.next);
            st.currentPts = st.nextPts;
            st.currentMs = st.nextMs;
            st.next = {};
            st.nextMs = -1;
            continue;
        }
        break;
    }
    return st.current;
}

// ---------------------------------------------------------------- probe

std::optional<VideoProbe> probeVideoBytes(const QByteArray& bytes, QString* error) {
    auto dec = VideoFrameDecoder::open(bytes, error);
    if (!dec) return std::nullopt;
    // Decoding a picture shows that the track can really be read, not just that its headers parse;
    // it then serves as the poster.
    QImage first = dec->frameAt(0);
    if (first.isNull()) return setError(error, "no picture could be decoded"), std::nullopt;
    VideoProbe probe = dec->info();
    probe.poster = std::move(first);
    return probe;
}

// ---------------------------------------------------------------- sound

std::optional<AudioBuffer> decodeAudioBytes(const QByteArray& bytes, QString* error) {
    auto input = MediaInput::open(bytes, error);
    if (!input) return std::nullopt;
    AVFormatContext* fmt = input->fmt();
    const int stream = input->firstAudioStream();
    if (stream < 0) return setError(error, "no sound track"), std::nullopt;
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (static_cast<int>(i) != stream) fmt->streams[i]->discard = AVDISCARD_ALL;
    CodecPtr codec = openDecoder(fmt->streams[stream], error, false);
    if (!codec) return std::nullopt;

    AudioBuffer out;
    SwrContext* swr = nullptr;
    auto cleanup = [&] { swr_free(&swr); };

    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    // Counts samples per channel, to be compared with the buffer's frames.
    const size_t maxSamples = static_cast<size_t>(kMaxSoundSeconds * audioSampleRate);
    bool tooLong = false;

    // Mono is converted as mono and then copied to both sides, so that it
    // plays at full level (the converter's own upmix lowers it by 3 dB).
    int convertChannels = audioChannels;
    std::vector<float> mono;
    // Resamples one block onto the end of the output. The converter's estimate is an upper bound,
    // so the target is first made that large and then cut to what really came out. Null input with
    // a count of 0 fetches the samples it still holds back. False means an error or too long a
    // sound.
    auto append = [&](const uint8_t** in, int inCount) -> bool {
        const int capacity = swr_get_out_samples(swr, inCount);
        if (capacity < 0) return false;
        if (capacity == 0) return true;
        const size_t base = out.samples.size();
        float* target = nullptr;
        if (convertChannels == 1) {
            mono.resize(static_cast<size_t>(capacity));
            target = mono.data();
        } else {
            out.samples.resize(base + static_cast<size_t>(capacity) * audioChannels);
            target = out.samples.data() + base;
        }
        uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(target)};
        const int got = swr_convert(swr, dst, capacity, in, inCount);
        if (got < 0) return false;
        if (convertChannels == 1) {
            out.samples.resize(base + static_cast<size_t>(got) * audioChannels);
            // The output is interleaved, so mono sample i goes to places 2i and 2i + 1 after the
            // earlier samples.
            for (int i = 0; i < got; ++i) out.samples[base + 2 * i] = out.samples[base + 2 * i + 1] = mono[i];
        } else {
            out.samples.resize(base + static_cast<size_t>(got) * audioChannels);
        }
        if (out.frames() > maxSamples) tooLong = true;
        return !tooLong;
    };

    // Set up from the first decoded frame rather than the stream's parameters, since only the
    // frame shows the format the decoder really delivers.
    auto setUp = [&](const AVFrame* f) -> bool {
        const int inChannels = f->ch_layout.nb_channels;
        if (inChannels <= 0 || f->sample_rate <= 0) return false;
        convertChannels = inChannels == 1 ? 1 : audioChannels;
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, convertChannels);
        AVChannelLayout inLayout;
        // Some files give a channel count but no order; the usual layout for that count is
        // assumed, as the converter needs a definite one.
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&inLayout, inChannels);
        else av_channel_layout_copy(&inLayout, &f->ch_layout);
        const int rc = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLT, audioSampleRate, &inLayout,
                                           static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        return rc >= 0 && swr_init(swr) >= 0;
    };

    bool failed = false;
    // Takes out every frame that is ready. Needing more input or having reached the end is
    // success, so it serves both after each packet and for the final drain.
    auto receiveAll = [&]() -> bool {
        while (true) {
            const int rc = avcodec_receive_frame(codec.get(), frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) return false;
            if (!swr && !setUp(frame.get())) return false;
            // A change of layout or rate in mid-stream isn't followed: the
            // converter was set up for the first frame's.
            if (!append(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples)) {
                av_frame_unref(frame.get());
                return false;
            }
            av_frame_unref(frame.get());
        }
    };

    int errorsInRow = 0;
    while (!failed) {
        const int rc = av_read_frame(fmt, packet.get());
        if (rc < 0) break;
        if (packet->stream_index == stream) {
            const int sent = avcodec_send_packet(codec.get(), packet.get());
            // Damaged packets are skipped, as players do; many in a row end it.
            if (sent < 0 && sent != AVERROR(EAGAIN)) {
                // The 51st refused packet in a row ends the decoding; one accepted packet sets the
                // count back to 0.
                if (++errorsInRow > 50) failed = true;
            } else {
                errorsInRow = 0;
            }
            if (!receiveAll()) failed = true;
        }
        av_packet_unref(packet.get());
    }
    if (!failed) {
        // Order matters at the end: the decoder gives up its last frames first, and only then is
        // the converter emptied, or its held-back samples would come out before them.
        avcodec_send_packet(codec.get(), nullptr);
        if (!receiveAll()) failed = true;
    }
    if (!failed && swr && !append(nullptr, 0)) failed = true;
    cleanup();
    // Too long a sound is refused whole, although append also reports it as a failure. After other
    // failures the sound decoded so far is kept, and an error is returned only if there is none.
    if (tooLong) return setError(error, "the sound is too long"), std::nullopt;
    if (failed && out.frames() == 0) return setError(error, "the sound couldn't be decoded"), std::nullopt;
    return out;
}

}  // namespace tovasco::engine
