/*
 * Encodes pictures and stereo sound with FFmpeg into an MP4 or WebM file held in memory. The
 * encoder's constructor opens the codecs and the container; after that the order is start, the
 * whole sound in one call if there is any, the video frames, and finish, which returns the bytes.
 * Pictures are first converted to YUV frames whose colour settings must agree with those given to
 * the codec. The muxer writes through callbacks into a growing buffer, and a finished MP4 has its
 * index moved ahead of the media data. Failures are reported as EncodeError.
 */
#include "media/encode_video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QMutex>
#include <QSet>
#include <algorithm>
#include <cstring>

namespace tovasco::engine {

namespace {

// Guards the set of refused codecs; hold it for every access, as refusals() itself takes no lock.
QMutex refusalMutex;
QSet<QString>& refusals() {
    static QSet<QString> set;
    return set;
}
bool refused(const QString& codecId) {
    QMutexLocker lock(&refusalMutex);
    return refusals().contains(codecId);
}

std::string averror(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Throws, so callers must first release whatever no owner will free for them.
[[noreturn]] void fail(const std::string& what, int code) {
    throw EncodeError("The video couldn't be encoded: " + what + " (" + averror(code) + ").");
}

struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;

// Gives null both for an unknown id and for an encoder that the linked FFmpeg was built without.
const AVCodec* findEncoder(const QString& codecId) {
    const QString name = encoderNameForCodec(codecId);
    if (name.isEmpty()) return nullptr;
    return avcodec_find_encoder_by_name(name.toLatin1().constData());
}

// Fills a video encoder context with the export's settings.
void configureVideo(AVCodecContext* c, const QString& codecId, int width, int height, int fps, bool alpha,
                    int keyIntervalSec) {
    c->width = width;
    c->height = height;
    // One tick is one frame, which is why a frame's index can serve directly as its time.
    c->time_base = AVRational{1, fps};
    c->framerate = AVRational{fps, 1};
    // A key frame every 2 seconds at 30 fps gives a distance of 60 frames; the floor of 1 covers
    // an interval of 0.
    c->gop_size = std::max(1, fps * keyIntervalSec);
    c->pix_fmt = alpha ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
    c->sample_aspect_ratio = AVRational{1, 1};
    // Limited range and BT.709 describe the pixels that FrameConverter produces. Changing either
    // side alone would make players show wrong colours.
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    // 0 leaves the number of threads to the codec.
    c->thread_count = 0;
    if (codecId == "avc") {
        av_opt_set(c->priv_data, "preset", "veryfast", 0);
        av_opt_set(c->priv_data, "crf", "18", 0);
        av_opt_set(c->priv_data, "profile", "high", 0);
        // Scene cuts are kept from adding key frames of their own, so these follow the regular
        // distance.
        const std::string params = "keyint=" + std::to_string(c->gop_size) +
                                   ":min-keyint=" + std::to_string(c->gop_size) + ":scenecut=0";
        av_opt_set(c->priv_data, "x264-params", params.c_str(), 0);
    } else {
        // Constant quality, realtime speed; VP8 needs a ceiling for its rate.
        c->bit_rate = codecId == "vp8" ? std::max<int64_t>(2'000'000, int64_t(width) * height * fps / 6) : 0;
        // With a rate of 0, as for VP9, this value alone steers the quality. For VP8 the rate
        // above acts as a ceiling: 1920 x 1080 at 30 fps gives 10368000, and small videos get at
        // least 2000000.
        av_opt_set(c->priv_data, "crf", "24", 0);
        av_opt_set(c->priv_data, "deadline", "realtime", 0);
        av_opt_set(c->priv_data, "cpu-used", "8", 0);
        if (codecId == "vp9") av_opt_set(c->priv_data, "row-mt", "1", 0);
        // FFmpeg's libvpx encoders don't take alternate reference frames together with
        // transparency.
        if (alpha) av_opt_set(c->priv_data, "auto-alt-ref", "0", 0);
        c->keyint_min = c->gop_size;
    }
}

// Sets up stereo with one tick per sample, so a position in the sound is also its time.
void configureAudio(AVCodecContext* c, const AVCodec* codec, const QString& codecId, int sampleRate) {
    c->sample_rate = sampleRate;
    av_channel_layout_default(&c->ch_layout, 2);
    c->time_base = AVRational{1, sampleRate};
    c->bit_rate = codecId == "aac" ? 192000 : 160000;
    // The first float format the encoder takes (AAC: planar, Opus: packed).
    c->sample_fmt = AV_SAMPLE_FMT_NONE;
    // The list ends with AV_SAMPLE_FMT_NONE. When it holds neither float format, the context keeps
    // that value, and audioEncoderOpens answers no.
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT) {
            c->sample_fmt = *f;
            break;
        }
    }
}

// The bytes of the file being written, with a position for the muxer's seeks.
struct MemoryFile {
    std::vector<uint8_t> data;
    int64_t pos = 0;

    // Overwrites where the muxer has gone back to fill in a size and grows the buffer only past
    // its end: with 100 bytes stored, 8 bytes written at 40 replace 40 to 47 and the size stays
    // 100. A gap left by a seek past the end is filled with zeros.
    static int write(void* opaque, uint8_t* buf, int size) {
        auto* f = static_cast<MemoryFile*>(opaque);
        const size_t end = size_t(f->pos) + size_t(size);
        if (end > f->data.size()) f->data.resize(end);
        std::memcpy(f->data.data() + f->pos, buf, size_t(size));
        f->pos = int64_t(end);
        return size;
    }
    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* f = static_cast<MemoryFile*>(opaque);
        int64_t target;
        // AVSEEK_FORCE can be added to the mode as a flag, so it is masked out before the
        // comparison. AVSEEK_SIZE asks for the size and must not move the position.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return int64_t(f->data.size());
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = f->pos + offset; break;
        case SEEK_END: target = int64_t(f->data.size()) + offset; break;
        default: return AVERROR(EINVAL);
        }
        if (target < 0) return AVERROR(EINVAL);
        f->pos = target;
        return target;
    }
};

}  // namespace

QString encoderNameForCodec(const QString& codecId) {
    if (codecId == "avc") return "libx264";
    if (codecId == "vp9") return "libvpx-vp9";
    if (codecId == "vp8") return "libvpx";
    if (codecId == "aac") return "aac";
    if (codecId == "opus") return "libopus";
    return {};
}

// Makes the two probing functions below answer no for a codec until this is called again with
// false. VideoFileEncoder doesn't consult the set.
void forceEncoderRefusal(const QString& codecId, bool refuse) {
    QMutexLocker lock(&refusalMutex);
    if (refuse)
        refusals().insert(codecId);
    else
        refusals().remove(codecId);
}

// Finds out by really opening the encoder with the export's settings, since a codec can be present
// and still refuse a size or rate. The context is freed on return.
bool encoderOpens(const QString& codecId, int width, int height, int fps, bool alpha) {
    if (refused(codecId) || width < 2 || height < 2 || fps <= 0) return false;
    // Transparency is offered with VP9 alone.
    if (alpha && codecId != "vp9") return false;
    const AVCodec* codec = findEncoder(codecId);
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) return false;
    CodecContextPtr c(avcodec_alloc_context3(codec));
    if (!c) return false;
    configureVideo(c.get(), codecId, width, height, fps, alpha, 2);
    // Nothing is encoded in this trial, so it needs no more than one thread.
    c->thread_count = 1;
    return avcodec_open2(c.get(), codec, nullptr) >= 0;
}

bool audioEncoderOpens(const QString& codecId, int sampleRate) {
    if (refused(codecId)) return false;
    const AVCodec* codec = findEncoder(codecId);
    if (!codec || codec->type != AVMEDIA_TYPE_AUDIO) return false;
    CodecContextPtr c(avcodec_alloc_context3(codec));
    if (!c) return false;
    configureAudio(c.get(), codec, codecId, sampleRate);
    // addAudio writes float samples, so an encoder without a float format is of no use here.
    if (c->sample_fmt == AV_SAMPLE_FMT_NONE) return false;
    return avcodec_open2(c.get(), codec, nullptr) >= 0;
}

// ---------------------------------------------------------------- FrameConverter

FrameConverter::FrameConverter(int width, int height, bool alpha) : width_(width), height_(height), alpha_(alpha) {
    // QImage's premultiplied ARGB32 lies in memory as B, G, R, A.
    sws_ = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height,
                          alpha ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) throw EncodeError("The video couldn't be encoded: no pixel conversion for this size.");
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
    // The picture comes in with full range and leaves as limited range BT.709, as configureVideo
    // declares it. The last three values leave brightness, contrast and saturation alone: 1 << 16
    // stands for 1.0.
    sws_setColorspaceDetails(sws_, sws_getCoefficients(SWS_CS_DEFAULT), 1, coefficients, 0, 0, 1 << 16, 1 << 16);
    // Holds the picture with straight colour; without alpha the source is read directly and no
    // copy is needed.
    if (alpha) scratch_.resize(size_t(width) * height * 4);
}

FrameConverter::~FrameConverter() { sws_freeContext(sws_); }

// The caller owns the frame and releases it with av_frame_free. It can be reused for one picture
// after another, as convert makes it writable first.
AVFrame* FrameConverter::allocateFrame() const {
    AVFrame* frame = av_frame_alloc();
    if (!frame) throw EncodeError("The video couldn't be encoded: out of memory.");
    frame->format = alpha_ ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
    frame->width = width_;
    frame->height = height_;
    const int ret = av_frame_get_buffer(frame, 0);
    if (ret < 0) {
        // fail throws, so the frame has to be released before it.
        av_frame_free(&frame);
        fail("frame buffer", ret);
    }
    return frame;
}

void FrameConverter::convert(const QImage& image, AVFrame* frame) {
    // The scaler was set up for exactly this size and would read past the end of a smaller
    // picture.
    if (image.width() != width_ || image.height() != height_)
        throw EncodeError("The video couldn't be encoded: a frame has the wrong size.");
    QImage converted;
    const QImage* src = &image;
    // These three formats share the byte order B, G, R, A and can be read in place; others are
    // converted to one of them.
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_RGB32) {
        converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        src = &converted;
    }
    // The encoder may still hold the buffers of the frame sent before. This gives the frame
    // buffers of its own in that case, so a queued picture isn't overwritten.
    const int ret = av_frame_make_writable(frame);
    if (ret < 0) fail("frame buffer", ret);

    const uint8_t* data = src->constBits();
    // Taken from the image, as its rows may be longer than width * 4.
    int stride = int(src->bytesPerLine());
    if (alpha_ && src->format() == QImage::Format_ARGB32_Premultiplied) {
        // The encoder wants straight colour next to its alpha plane.
        const int rowBytes = width_ * 4;
        for (int y = 0; y < height_; ++y) {
            const uint8_t* in = data + size_t(y) * stride;
            uint8_t* out = scratch_.data() + size_t(y) * rowBytes;
            for (int x = 0; x < width_; ++x, in += 4, out += 4) {
                const unsigned a = in[3];
                if (a == 255) {
                    std::memcpy(out, in, 4);
                } else if (a == 0) {
                    out[0] = out[1] = out[2] = out[3] = 0;
                } else {
                    // Divides the alpha out again, with a / 2 for rounding: a premultiplied 64 at
                    // alpha 128 gives (16320 + 64) / 128 = 128. The limit of 255 stops a colour
                    // larger than its alpha from wrapping around in the byte. Alpha 0 is handled
                    // above, as it can't be divided by.
                    out[0] = uint8_t(std::min(255u, (in[0] * 255u + a / 2) / a));
                    out[1] = uint8_t(std::min(255u, (in[1] * 255u + a / 2) / a));
                    out[2] = uint8_t(std::min(255u, (in[2] * 255u + a / 2) / a));
                    out[3] = uint8_t(a);
                }
            }
        }
        data = scratch_.data();
        stride = rowBytes;
    }
    // The source is a single packed plane, so one pointer and one stride describe it.
    const uint8_t* planes[1] = {data};
    const int strides[1] = {stride};
    sws_scale(sws_, planes, strides, 0, height_, frame->data, frame->linesize);
}

// ---------------------------------------------------------------- VideoFileEncoder

struct VideoFileEncoder::Impl {
    // The I/O context keeps a pointer to this member, so the Impl must stay in place for as long
    // as `io` lives.
    MemoryFile file;
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    CodecContextPtr video;
    CodecContextPtr audio;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    // One packet reused for the output of both encoders.
    AVPacket* packet = nullptr;
    bool headerWritten = false;
    // Added to the sound's packet times (in the encoder's time base) before
    // they reach the muxer; see the constructor.
    int64_t audioShift = 0;

    // Takes the I/O context away from the container before freeing it, then frees the I/O buffer
    // through io->buffer, because FFmpeg may have replaced the one it was given. avio_context_free
    // leaves that buffer to its caller.
    ~Impl() {
        av_packet_free(&packet);
        if (format) {
            format->pb = nullptr;
            avformat_free_context(format);
        }
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // Sends one frame (or the end, with null) and writes what comes out.
    void encode(AVCodecContext* c, AVStream* stream, AVFrame* frame) {
        int ret = avcodec_send_frame(c, frame);
        if (ret < 0) fail("encoder refused a frame", ret);
        while (true) {
            ret = avcodec_receive_packet(c, packet);
            // EAGAIN means the encoder wants more input, which is normal after a frame. After a
            // null frame the loop runs until AVERROR_EOF, when the last delayed packets are out.
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return;
            if (ret < 0) fail("encoding", ret);
            // One tick of the encoder's time base is one frame, so this has to be set before the
            // times are rescaled.
            if (packet->duration <= 0 && c->codec_type == AVMEDIA_TYPE_VIDEO) packet->duration = 1;
            if (c->codec_type == AVMEDIA_TYPE_AUDIO && audioShift != 0) {
                if (packet->pts != AV_NOPTS_VALUE) packet->pts += audioShift;
                if (packet->dts != AV_NOPTS_VALUE) packet->dts += audioShift;
            }
            // The muxer may pick a time base of its own when the header is written. WebM counts in
            // milliseconds, so frame 3 at 30 fps goes from 3 to 100.
            av_packet_rescale_ts(packet, c->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves the packet blank for the next round. The
            // muxer holds packets back to order both tracks by time, which is why the sound can be
            // sent whole before the pictures.
            ret = av_interleaved_write_frame(format, packet);
            if (ret < 0) fail("writing", ret);
        }
    }
};

VideoFileEncoder::VideoFileEncoder(const VideoEncodeSettings& settings) : settings_(settings), impl_(new Impl) {
    Impl& m = *impl_;
    const bool webm = settings.container == "webm";
    if (!webm && settings.container != "mp4") throw EncodeError("This video format isn't supported.");
    // The 4:2:0 formats store colour at half the width and height, which an odd size can't be
    // split into.
    if (settings.width < 2 || settings.height < 2 || settings.width % 2 || settings.height % 2)
        throw EncodeError("The video couldn't be encoded: its size must be even.");
    // An MP4 is encoded without transparency even when the settings ask for it.
    const bool alpha = webm && settings.alpha;

    int ret = avformat_alloc_output_context2(&m.format, nullptr, webm ? "webm" : "mp4", nullptr);
    if (ret < 0 || !m.format) fail("container", ret);
    constexpr int ioSize = 1 << 16;
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(ioSize));
    // The muxer's output goes to m.file through the two callbacks; the 1 opens the context for
    // writing.
    m.io = avio_alloc_context(ioBuffer, ioSize, 1, &m.file, nullptr, &MemoryFile::write, &MemoryFile::seek);
    if (!m.io) {
        // Without a context the buffer still belongs to this function; once there is one, the
        // destructor of Impl frees it.
        av_free(ioBuffer);
        throw EncodeError("The video couldn't be encoded: out of memory.");
    }
    m.format->pb = m.io;
    // Tells libavformat that `pb` was supplied from outside and isn't its own to close.
    m.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m.packet = av_packet_alloc();

    const AVCodec* vcodec = findEncoder(settings.videoCodec);
    if (!vcodec) throw EncodeError("This video codec isn't available.");
    m.video.reset(avcodec_alloc_context3(vcodec));
    configureVideo(m.video.get(), settings.videoCodec, settings.width, settings.height, settings.fps, alpha,
                   settings.keyFrameIntervalSec);
    // MP4 keeps the codec's headers once in the container instead of in the stream. The encoder
    // decides this as it opens, so the flag must be set before avcodec_open2.
    if (m.format->oformat->flags & AVFMT_GLOBALHEADER) m.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ret = avcodec_open2(m.video.get(), vcodec, nullptr);
    if (ret < 0) fail("opening the video encoder", ret);
    m.videoStream = avformat_new_stream(m.format, nullptr);
    // Copies the parameters only after the codec is open, as opening it fills in the codec headers
    // that the container needs.
    avcodec_parameters_from_context(m.videoStream->codecpar, m.video.get());
    m.videoStream->time_base = m.video->time_base;
    m.videoStream->avg_frame_rate = AVRational{settings.fps, 1};
    // WebM marks a track with transparency by this tag.
    if (alpha) av_dict_set(&m.videoStream->metadata, "alpha_mode", "1", 0);

    // No audio codec means a silent video: no sound track is created, and addAudio returns without
    // doing anything.
    if (!settings.audioCodec.isEmpty()) {
        const AVCodec* acodec = findEncoder(settings.audioCodec);
        if (!acodec) throw EncodeError("This audio codec isn't available.");
        m.audio.reset(avcodec_alloc_context3(acodec));
        configureAudio(m.audio.get(), acodec, settings.audioCodec, settings.audioSampleRate);
        if (m.format->oformat->flags & AVFMT_GLOBALHEADER) m.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ret = avcodec_open2(m.audio.get(), acodec, nullptr);
        if (ret < 0) fail("opening the audio encoder", ret);
        m.audioStream = avformat_new_stream(m.format, nullptr);
        avcodec_parameters_from_context(m.audioStream->codecpar, m.audio.get());
        m.audioStream->time_base = m.audio->time_base;
#if LIBAVFORMAT_VERSION_MAJOR < 60
        // Opus starts with the encoder's delay (its pre-skip), given as
        // packets before 0 that the track's codec delay takes back. Muxers of
        // this FFmpeg write the codec delay but don't allow those times
        // below 0: they would move every track later by the delay, so the
        // picture no longer starts at 0. Their blocks go in at the delay
        // instead; players subtract the codec delay and drop the pre-skip,
        // so the sound starts at 0 with the picture.
        if (webm && m.audio->initial_padding > 0)
            m.audioShift = av_rescale_q(m.audio->initial_padding, AVRational{1, m.audio->sample_rate},
                                        m.audio->time_base);
#endif
    }
}

VideoFileEncoder::~VideoFileEncoder() = default;

bool VideoFileEncoder::hasAudio() const { return impl_->audio != nullptr; }

// Writes the header, after which no stream can be added. A repeated call, or one after finish or
// cancel, does nothing; if the header fails, the state stays Pending.
void VideoFileEncoder::start() {
    if (state_ != State::Pending) return;
    const int ret = avformat_write_header(impl_->format, nullptr);
    if (ret < 0) fail("container header", ret);
    impl_->headerWritten = true;
    state_ = State::Started;
}

// Takes the whole sound at once, at the sample rate of the settings, because the encoder is
// drained at the end and accepts no samples after that. If the channels differ in length, the
// longer one is cut to the shorter. Without a sound track, or before start, the call is ignored.
void VideoFileEncoder::addAudio(const std::vector<float>& left, const std::vector<float>& right) {
    Impl& m = *impl_;
    if (state_ != State::Started || !m.audio) return;
    AVCodecContext* c = m.audio.get();
    // 0 means that the encoder takes frames of any length; 1024 samples are used then.
    const int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    const bool smallLast = c->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
    const size_t total = std::min(left.size(), right.size());
    AVFrame* frame = av_frame_alloc();
    try {
        for (size_t at = 0; at < total; at += size_t(frameSize)) {
            const int count = int(std::min<size_t>(size_t(frameSize), total - at));
            // With frames of 960 and 2000 samples in all, frames start at 0, 960 and 1920, and the
            // last holds 80. It is sent with 80 samples if the encoder allows a short last frame,
            // otherwise as 960 with silence behind.
            const int samples = smallLast ? count : frameSize;
            // Lets go of the previous buffer, which the encoder may still be reading, and clears
            // the fields. They must be set again before av_frame_get_buffer, which sizes the new
            // buffer by them.
            av_frame_unref(frame);
            frame->format = c->sample_fmt;
            frame->sample_rate = c->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
            frame->nb_samples = samples;
            int ret = av_frame_get_buffer(frame, 0);
            if (ret < 0) fail("sound buffer", ret);
            if (c->sample_fmt == AV_SAMPLE_FMT_FLTP) {
                auto* l = reinterpret_cast<float*>(frame->data[0]);
                auto* r = reinterpret_cast<float*>(frame->data[1]);
                // Silence first, then the samples over it, so the padding of a short last frame
                // isn't left with random memory.
                std::fill(l, l + samples, 0.f);
                std::fill(r, r + samples, 0.f);
                std::copy_n(left.data() + at, count, l);
                std::copy_n(right.data() + at, count, r);
            } else {
                auto* out = reinterpret_cast<float*>(frame->data[0]);
                // Packed format: left and right alternate in a single plane, hence twice the
                // number of floats.
                std::fill(out, out + size_t(samples) * 2, 0.f);
                for (int i = 0; i < count; ++i) {
                    out[2 * i] = left[at + size_t(i)];
                    out[2 * i + 1] = right[at + size_t(i)];
                }
            }
            frame->pts = int64_t(at);
            m.encode(c, m.audioStream, frame);
        }
        // The null frame brings out the packets that the encoder has been holding back.
        m.encode(c, m.audioStream, nullptr);
    } catch (...) {
        // The frame is a raw pointer, so it has to be freed by hand when encode or fail throws.
        av_frame_free(&frame);
        throw;
    }
    av_frame_free(&frame);
}

// Takes the frame's number in the video, which must rise from call to call, as its time: index 45
// at 30 fps is shown at 1.5 seconds. The frame stays with the caller.
void VideoFileEncoder::addVideoFrame(AVFrame* frame, long long index) {
    if (state_ != State::Started) throw EncodeError("The video couldn't be encoded: the output isn't started.");
    frame->pts = index;
    frame->pkt_duration = 1;
    impl_->encode(impl_->video.get(), impl_->videoStream, frame);
}

QByteArray VideoFileEncoder::finish() {
    Impl& m = *impl_;
    if (state_ != State::Started) throw EncodeError("The video couldn't be encoded: the output isn't started.");
    // The delayed pictures must be out before the trailer, which closes the file's tables. The
    // sound was already drained by addAudio.
    m.encode(m.video.get(), m.videoStream, nullptr);
    const int ret = av_write_trailer(m.format);
    if (ret < 0) fail("finishing the file", ret);
    // Moves what is left in the I/O buffer into m.file before its bytes are copied.
    avio_flush(m.io);
    state_ = State::Finished;
    QByteArray bytes(reinterpret_cast<const char*>(m.file.data.data()), qsizetype(m.file.data.size()));
    // Swapping with an empty vector gives the memory back, which clear() wouldn't. It matters here
    // because moving the index builds another copy of the file.
    std::vector<uint8_t>().swap(m.file.data);
    if (settings_.container == "mp4") bytes = moveMp4IndexToFront(bytes);
    return bytes;
}

// Drops the bytes written so far. Later calls of addVideoFrame and finish throw, and addAudio does
// nothing; after finish, cancel has no effect.
void VideoFileEncoder::cancel() {
    if (state_ == State::Finished || state_ == State::Cancelled) return;
    state_ = State::Cancelled;
    std::vector<uint8_t>().swap(impl_->file.data);
    impl_->file.pos = 0;
}

// ---------------------------------------------------------------- MP4 index at the front

namespace {

// MP4 stores its numbers with the highest byte first; these helpers work byte by byte, so neither
// the machine's byte order nor alignment matters.
uint32_t read32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint64_t read64(const uint8_t* p) { return uint64_t(read32(p)) << 32 | read32(p + 4); }
void write32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
void write64(uint8_t* p, uint64_t v) {
    write32(p, uint32_t(v >> 32));
    write32(p + 4, uint32_t(v));
}

// `offset` points at the box's header, and `size` includes the header. The fifth character of
// `type` stays 0 and ends the string.
struct Box {
    size_t offset;
    size_t size;
    size_t header;
    char type[5];
};

// The boxes directly inside [begin, end); false when they don't tile it.
bool listBoxes(const uint8_t* data, size_t begin, size_t end, std::vector<Box>& out) {
    size_t at = begin;
    while (at < end) {
        if (end - at < 8) return false;
        uint64_t size = read32(data + at);
        size_t header = 8;
        // A size of 1 means that the real one follows the type as 64 bits, which makes the header
        // 16 bytes long.
        if (size == 1) {
            if (end - at < 16) return false;
            size = read64(data + at + 8);
            header = 16;
        } else if (size == 0) {
            // A size of 0 stands for a box that reaches to the end of its surroundings.
            size = end - at;
        }
        // A size below the header's would stall the loop or make it crawl through the header.
        // Comparing with end - at instead of adding to `at` keeps a huge size from overflowing.
        if (size < header || size > end - at) return false;
        Box box{at, size_t(size), header, {}};
        std::memcpy(box.type, data + at + 4, 4);
        out.push_back(box);
        at += size_t(size);
    }
    return true;
}

// Adds `shift` to every chunk offset inside the box tree.
bool shiftChunkOffsets(uint8_t* data, size_t begin, size_t end, uint64_t shift) {
    std::vector<Box> boxes;
    if (!listBoxes(data, begin, end, boxes)) return false;
    for (const Box& b : boxes) {
        const std::string type(b.type, 4);
        const size_t body = b.offset + b.header;
        // These are the boxes on the way from a track down to its offset tables. Box types not
        // named here are passed over unchanged.
        if (type == "trak" || type == "mdia" || type == "minf" || type == "stbl") {
            if (!shiftChunkOffsets(data, body, b.offset + b.size, shift)) return false;
        } else if (type == "stco" || type == "co64") {
            // Before the entries come 4 bytes of version and flags and 4 bytes with their count.
            if (b.size < b.header + 8) return false;
            const uint32_t count = read32(data + body + 4);
            const size_t entry = type == "stco" ? 4 : 8;
            // Divides the space instead of multiplying the count, so a large count can't overflow
            // the check.
            if ((b.size - b.header - 8) / entry < count) return false;
            uint8_t* p = data + body + 8;
            for (uint32_t i = 0; i < count; ++i, p += entry) {
                if (entry == 4) {
                    const uint64_t v = uint64_t(read32(p)) + shift;
                    // A 32-bit table can't hold the moved offset; the caller turns this into an
                    // error instead of writing a wrapped value.
                    if (v > 0xffffffffull) return false;
                    write32(p, uint32_t(v));
                } else {
                    write64(p, read64(p) + shift);
                }
            }
        }
    }
    return true;
}

}  // namespace

// Lets a player start before it has the whole file, as the index then comes before the media data.
// Chunk offsets count from the start of the file, so they must grow by as much as the data moves.
QByteArray moveMp4IndexToFront(const QByteArray& file) {
    const auto* data = reinterpret_cast<const uint8_t*>(file.constData());
    std::vector<Box> boxes;
    if (!listBoxes(data, 0, size_t(file.size()), boxes)) throw EncodeError("The encoder produced a damaged file.");
    int moov = -1;
    int firstMdat = -1;
    for (int i = 0; i < int(boxes.size()); ++i) {
        const std::string type(boxes[size_t(i)].type, 4);
        if (type == "moov" && moov < 0) moov = i;
        if (type == "mdat" && firstMdat < 0) firstMdat = i;
    }
    // Nothing to do when the index already comes first, or when one of the two boxes is absent.
    if (moov < 0 || firstMdat < 0 || moov < firstMdat) return file;

    const Box& index = boxes[size_t(moov)];
    QByteArray moved(file.constData() + index.offset, qsizetype(index.size));
    // `moved` holds the index box alone, so its content starts at its header's length. The media
    // data moves back by the size of the box: with an index of 500 bytes, a chunk at 48 is found
    // at 548.
    if (!shiftChunkOffsets(reinterpret_cast<uint8_t*>(moved.data()), index.header, index.size, index.size))
        throw EncodeError("The encoder produced a damaged file.");
    QByteArray out;
    out.reserve(file.size());
    for (int i = 0; i < int(boxes.size()); ++i) {
        if (i == moov) continue;
        // Goes in right before the first media box. Boxes ahead of it, such as the file type, keep
        // their place, the others keep their order, and the total size doesn't change.
        if (i == firstMdat) out.append(moved);
        const Box& b = boxes[size_t(i)];
        out.append(file.constData() + b.offset, qsizetype(b.size));
    }
    return out;
}

}  // namespace tovasco::engine
