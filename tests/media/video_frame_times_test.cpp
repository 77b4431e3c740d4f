// Which frame a video source gives for a time: at a frame's own timestamp
// that frame, between two frames the earlier one. Checked for common frame
// rates, with and without B-frames, against the frames FFmpeg decodes from
// the start of the same file.

#include "media/ffmpeg_media.h"
#include "media/video_source.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <QImage>

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

using namespace tovasco::engine;

namespace {

// Both sizes are even, so the half-size colour planes of YUV 4:2:0 have whole dimensions, 32 by
// 24. The encoder, the pixel sampling and the assets share them.
constexpr int kWidth = 64, kHeight = 48;

// Turns FFmpeg's negative return codes into an exception, which fails the running test; zero and
// positive results pass.
void check(int rc, const char* what) {
    if (rc < 0) throw std::runtime_error(std::string("test video: ") + what);
}

// A growing file in memory for the muxer to write to. It has to be seekable because the MP4 muxer
// goes back to fill in sizes it learns later, so pos can stand before the end of data.
struct Output {
    std::vector<uint8_t> data;
    int64_t pos = 0;
    static int write(void* opaque, uint8_t* buf, int size) {
        auto* o = static_cast<Output*>(opaque);
        // Grows just by what reaches past the end. With 120 bytes held and pos at 100, writing 10
        // bytes overwrites in place, while writing 30 makes the file 130 bytes long.
        if (o->pos + size > int64_t(o->data.size())) o->data.resize(size_t(o->pos + size));
        std::memcpy(o->data.data() + o->pos, buf, size_t(size));
        o->pos += size;
        return size;
    }
    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* o = static_cast<Output*>(opaque);
        // AVSEEK_SIZE asks for the total size and must leave the position alone.
        if (whence & AVSEEK_SIZE) return int64_t(o->data.size());
        // AVSEEK_FORCE may be combined with the seek mode, so it is taken off before the mode is
        // compared.
        whence &= ~AVSEEK_FORCE;
        if (whence == SEEK_SET) o->pos = offset;
        else if (whence == SEEK_CUR) o->pos += offset;
        else if (whence == SEEK_END) o->pos = int64_t(o->data.size()) + offset;
        return o->pos;
    }
};

// An H.264 MP4 of flat frames whose luma steps with the frame number; a key
// frame every 8 frames, `bFrames` B-frames between the others.
QByteArray h264Video(AVRational fps, int frames, int bFrames) {
    // This level holds for the whole process, so it also quiets FFmpeg in tests that run
    // afterwards.
    av_log_set_level(AV_LOG_ERROR);
    Output out;
    AVFormatContext* fmt = nullptr;
    check(avformat_alloc_output_context2(&fmt, nullptr, "mp4", nullptr), "muxer");
    // Asked for by name, because the options set below belong to libx264 and another H.264 encoder
    // wouldn't know them.
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) throw std::runtime_error("test video: no H.264 encoder");
    AVStream* stream = avformat_new_stream(fmt, nullptr);
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->width = kWidth;
    enc->height = kHeight;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so the frame number can serve as the timestamp. At 29.97 fps a tick
    // is 1001/30000 s.
    enc->time_base = AVRational{fps.den, fps.num};
    enc->framerate = fps;
    enc->gop_size = 8;
    enc->max_b_frames = bFrames;
    enc->thread_count = 1;
    // MP4 keeps the codec's parameter sets in the file header, so the encoder has to hand them
    // over separately. The flag takes effect when the encoder is opened and must be set before
    // that.
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(enc->priv_data, "preset", "veryfast", 0);
    // A very low quantiser keeps the decoded luma close to what was drawn, which frameIndexOf
    // needs to tell frames apart.
    av_opt_set(enc->priv_data, "qp", "4", 0);
    // Scene cut detection and adaptive B-frames are off, so the frame pattern follows from the
    // numbers given here and not from the picture content.
    const std::string params = "keyint=8:min-keyint=8:scenecut=0:b-adapt=0:bframes=" + std::to_string(bFrames);
    av_opt_set(enc->priv_data, "x264-params", params.c_str(), 0);
    check(avcodec_open2(enc, codec, nullptr), "encoder");
    avcodec_parameters_from_context(stream->codecpar, enc);
    // This is a request: the muxer may settle on another time base when the header is written.
    // That is why drain converts each packet to the stream's own.
    stream->time_base = enc->time_base;
    // Allocated with av_malloc because the I/O context takes the buffer over and may replace it.
    // The cleanup therefore frees the context's current buffer and not this pointer.
    auto* buffer = static_cast<unsigned char*>(av_malloc(65536));
    fmt->pb = avio_alloc_context(buffer, 65536, 1, &out, nullptr, &Output::write, &Output::seek);
    check(avformat_write_header(fmt, nullptr), "header");

    AVPacket* packet = av_packet_alloc();
    // Writes out the packets that are ready and stops when the encoder wants more input or has
    // ended. With B-frames the encoder holds frames back, so a call may write nothing.
    auto drain = [&] {
        while (avcodec_receive_packet(enc, packet) == 0) {
            // Each frame lasts one tick of the encoder's clock (the muxer
            // would otherwise cut the last frame off the track's edit list).
            if (packet->duration <= 0) packet->duration = 1;
            // The duration is set in encoder ticks, so it must be in place before this conversion.
            // At 10 fps in a 1/10240 s time base, one tick becomes 1024.
            av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The call takes over the packet's data and leaves the packet blank, so it can be
            // received into again without an unref.
            check(av_interleaved_write_frame(fmt, packet), "write");
        }
    };
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = kWidth;
    frame->height = kHeight;
    check(av_frame_get_buffer(frame, 0), "frame");
    for (int i = 0; i < frames; ++i) {
        // The encoder may still hold a reference to the previous picture's buffer. Without this
        // step, drawing the next frame could change one that is waiting to be encoded.
        check(av_frame_make_writable(frame), "frame");
        // Filled row by row because linesize may be wider than the picture. Twenty frames run from
        // luma 20 to 172, inside the limited range of 16 to 235.
        for (int y = 0; y < kHeight; ++y) std::memset(frame->data[0] + y * frame->linesize[0], 20 + 8 * i, kWidth);
        for (int y = 0; y < kHeight / 2; ++y) {
            // 128 is neutral chroma, so the pictures are grey and one colour channel is enough to
            // get the luma back.
            std::memset(frame->data[1] + y * frame->linesize[1], 128, kWidth / 2);
            std::memset(frame->data[2] + y * frame->linesize[2], 128, kWidth / 2);
        }
        frame->pts = i;
        check(avcodec_send_frame(enc, frame), "encode");
        drain();
    }
    // A null frame tells the encoder that the input has ended. The drain after it fetches the
    // frames still held back, which must be written before the trailer.
    avcodec_send_frame(enc, nullptr);
    drain();
    check(av_write_trailer(fmt), "trailer");
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&enc);
    av_freep(&fmt->pb->buffer);
    avio_context_free(&fmt->pb);
    avformat_free_context(fmt);
    // The byte array copies the data, so it outlives the local Output.
    return QByteArray(reinterpret_cast<const char*>(out.data.data()), qsizetype(out.data.size()));
}

// The reading counterpart of Output: a finished file in memory with a position that FFmpeg can
// move.
struct Input {
    QByteArray bytes;
    int64_t pos = 0;
    static int read(void* opaque, uint8_t* buf, int size) {
        auto* in = static_cast<Input*>(opaque);
        const int64_t left = in->bytes.size() - in->pos;
        // The end of the data has to be reported as AVERROR_EOF, not as a count of zero.
        if (left <= 0) return AVERROR_EOF;
        const int n = int(std::min<int64_t>(left, size));
        std::memcpy(buf, in->bytes.constData() + in->pos, size_t(n));
        in->pos += n;
        return n;
    }
    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* in = static_cast<Input*>(opaque);
        if (whence & AVSEEK_SIZE) return in->bytes.size();
        whence &= ~AVSEEK_FORCE;
        if (whence == SEEK_SET) in->pos = offset;
        else if (whence == SEEK_CUR) in->pos += offset;
        else if (whence == SEEK_END) in->pos = in->bytes.size() + offset;
        return in->pos;
    }
};

struct ReferenceFrame {
    double seconds = 0;  // from the stream's start, computed from its ticks
    int luma = 0;        // the decoded Y value
};

struct Reference {
    AVRational timeBase{0, 1};
    // Set once a packet's decode time differs from its presentation time, which shows that frames
    // were reordered.
    bool hasBFrames = false;
    std::vector<ReferenceFrame> frames;  // in presentation order
};

// Every frame of the file decoded from the start, in order.
Reference decodeAll(const QByteArray& bytes) {
    Reference ref;
    Input in{bytes};
    auto* buffer = static_cast<unsigned char*>(av_malloc(65536));
    AVIOContext* io = avio_alloc_context(buffer, 65536, 0, &in, &Input::read, nullptr, &Input::seek);
    AVFormatContext* fmt = avformat_alloc_context();
    // The I/O context must be attached before opening, since no file name is given and the demuxer
    // reads through it.
    fmt->pb = io;
    check(avformat_open_input(&fmt, nullptr, nullptr, nullptr), "open");
    check(avformat_find_stream_info(fmt, nullptr), "stream info");
    AVStream* stream = fmt->streams[0];
    ref.timeBase = stream->time_base;
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(dec, stream->codecpar);
    dec->pkt_timebase = stream->time_base;
    check(avcodec_open2(dec, codec, nullptr), "decoder");
    // Times count from the stream's start, so that the first frame is at 0 even if its tick isn't.
    // A stream without a known start counts from tick 0.
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto receive = [&] {
        while (avcodec_receive_frame(dec, frame) == 0) {
            const int64_t pts = frame->best_effort_timestamp;
            // Ticks become seconds: tick 12288 in a 1/10240 s time base gives 1.2. The luma is
            // read directly from the Y plane at the picture's centre, with no colour conversion.
            ref.frames.push_back({double(pts - start) * ref.timeBase.num / ref.timeBase.den,
                                  frame->data[0][(kHeight / 2) * frame->linesize[0] + kWidth / 2]});
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(fmt, packet) >= 0) {
        if (packet->stream_index == 0) {
            if (packet->pts != packet->dts) ref.hasBFrames = true;
            avcodec_send_packet(dec, packet);
            receive();
        }
        av_packet_unref(packet);
    }
    // Ends the input so that the decoder gives out the frames it kept for reordering; without this
    // the last ones would be missing.
    avcodec_send_packet(dec, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&dec);
    // Closing the input leaves a caller's own I/O context alone, so its buffer and the context are
    // freed separately afterwards.
    avformat_close_input(&fmt);
    av_freep(&io->buffer);
    avio_context_free(&io);
    // Index i in the list must be the i-th picture shown, because the expected values in asksFor
    // are these indices.
    std::sort(ref.frames.begin(), ref.frames.end(),
              [](const ReferenceFrame& a, const ReferenceFrame& b) { return a.seconds < b.seconds; });
    return ref;
}

// Which reference frame a picture shows: the one of the nearest luma (the
// pictures are flat, with frames 8 luma steps apart).
int frameIndexOf(const QImage& image, const Reference& ref) {
    // No expected index is negative, so a missing picture shows up as a mismatch.
    if (image.isNull()) return -1;
    const QRgb px = image.pixel(image.width() / 2, image.height() / 2);
    // Limited-range Y back from the RGB our decoder converts to.
    const double y = 16 + qGreen(px) * 219.0 / 255.0;
    int best = -1;
    double bestDistance = 1e9;
    for (int i = 0; i < int(ref.frames.size()); ++i) {
        const double d = std::abs(ref.frames[size_t(i)].luma - y);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    // Neighbouring frames are 8 apart, so a picture within 3 of one can't be as near to another. A
    // picture further off matches no frame and gives -1.
    return bestDistance <= 3 ? best : -1;
}

// Builds the asset by hand, without the import, so the sources get exactly the bytes that the
// reference was decoded from.
VideoAssetPtr assetOf(const QByteArray& bytes, double durationMs) {
    auto asset = std::make_shared<VideoAsset>();
    asset->id = "clip";
    asset->width = kWidth;
    asset->height = kHeight;
    asset->durationMs = durationMs;
    asset->bytes = bytes;
    return asset;
}

struct Ask {
    double seconds;
    int expected;  // frame index
    const char* what;
};

// Each frame's own time and the time half-way to the next one.
std::vector<Ask> asksFor(const Reference& ref) {
    std::vector<Ask> asks;
    for (size_t i = 0; i < ref.frames.size(); ++i) {
        asks.push_back({ref.frames[i].seconds, int(i), "at"});
        // The last frame has no next one to be half-way to, so 20 frames give 39 requests.
        if (i + 1 < ref.frames.size())
            asks.push_back({(ref.frames[i].seconds + ref.frames[i + 1].seconds) / 2, int(i), "between"});
    }
    return asks;
}

}  // namespace

TEST(VideoFrameTimes, ExactAndInBetweenTimesPerFrameRate) {
    struct Case {
        const char* name;
        AVRational fps;
        int bFrames;
    } cases[] = {
        {"24", {24, 1}, 0},          {"24-b", {24, 1}, 2},         {"25", {25, 1}, 0},
        {"25-b", {25, 1}, 2},        {"29.97", {30000, 1001}, 0}, {"29.97-b", {30000, 1001}, 2},
        {"30", {30, 1}, 0},          {"30-b", {30, 1}, 2},         {"10-b", {10, 1}, 2},
    };
    constexpr int kFrames = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = h264Video(c.fps, kFrames, c.bFrames);
        const Reference ref = decodeAll(bytes);
        // A lost or doubled frame would shift the indices, so the rest of the case is pointless
        // without the full count.
        ASSERT_EQ(ref.frames.size(), size_t(kFrames));
        // Confirms that the encoder did what the case is named for; otherwise the "-b" cases would
        // repeat the plain ones.
        EXPECT_EQ(ref.hasBFrames, c.bFrames > 0);
        // Twenty frames at 30000/1001 fps last 1000 * 20 * 1001 / 30000 = 667.3 ms.
        const double durationMs = 1000.0 * kFrames * c.fps.den / c.fps.num;
        const std::vector<Ask> asks = asksFor(ref);

        // In order, as playback and exports ask, and backwards (every step a seek).
        const std::vector<Ask> backwards(asks.rbegin(), asks.rend());
        for (const std::vector<Ask>* order : {&asks, &backwards}) {
            const char* orderName = order == &asks ? "forward" : "backward";
            {
                // Each order starts with newly made decoders and sources, so no position or kept
                // frame carries over from the other. The decoder takes milliseconds, the two
                // sources take seconds.
                auto decoder = VideoFrameDecoder::open(bytes);
                ASSERT_TRUE(decoder);
                for (const Ask& a : *order)
                    EXPECT_EQ(frameIndexOf(decoder->frameAt(a.seconds * 1000), ref), a.expected)
                        << "decoder, " << orderName << ", " << a.what << " " << a.seconds << " s";
            }
            VideoDecoderSource source(assetOf(bytes, durationMs));
            for (const Ask& a : *order)
                EXPECT_EQ(frameIndexOf(source.getFrame(a.seconds), ref), a.expected)
                    << "decoder source, " << orderName << ", " << a.what << " " << a.seconds << " s";
            // The element is never told to play here, so this checks the frames it gives while
            // paused.
            VideoElementSource element(assetOf(bytes, durationMs));
            for (const Ask& a : *order)
                EXPECT_EQ(frameIndexOf(element.getFrame(a.seconds), ref), a.expected)
                    << "playing source, " << orderName << ", " << a.what << " " << a.seconds << " s";
        }
    }
}

TEST(VideoFrameTimes, TenFramesASecondInTicksOfOne10240th) {
    // 10 fps with B-frames: MP4 counts time in 1/10240 s, where 1.2 s is tick
    // 12288 and float error once put the request a hair before it.
    const QByteArray bytes = h264Video({10, 1}, 20, 2);
    const Reference ref = decodeAll(bytes);
    // The case depends on this time base. If the muxer chose another, the times below would no
    // longer meet the rounding they are here for.
    ASSERT_EQ(ref.timeBase.den, 10240);
    VideoDecoderSource source(assetOf(bytes, 2000));
    VideoElementSource element(assetOf(bytes, 2000));
    struct {
        double seconds;
        int frame;
    } asks[] = {{0.3, 3}, {1.2, 12}, {1.7, 17}, {0.35, 3}, {1.25, 12}};
    // The first three times are exact frame times. 0.35 lies between frames 3 and 4 and 1.25
    // between 12 and 13, so the earlier frame is expected.
    for (const auto& a : asks) {
        EXPECT_EQ(frameIndexOf(source.getFrame(a.seconds), ref), a.frame) << a.seconds;
        EXPECT_EQ(frameIndexOf(element.getFrame(a.seconds), ref), a.frame) << a.seconds;
    }
}
