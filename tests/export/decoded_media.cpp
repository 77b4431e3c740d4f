/*
 * Opens a media file held in memory by giving FFmpeg read and seek callbacks over the byte array.
 * One path walks the packets to collect stream facts and times, the other decodes just far enough
 * to get one picture and reads a pixel from it. The MP4 box search uses no FFmpeg and walks the
 * raw bytes. Failures to open come back as results with ok still false.
 */
#include "decoded_media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Borrows the byte array, which has to outlive the reader.
struct Reader {
    const QByteArray* bytes;
    int64_t pos = 0;
    static int read(void* opaque, uint8_t* buf, int size) {
        auto* r = static_cast<Reader*>(opaque);
        const int64_t left = r->bytes->size() - r->pos;
        // FFmpeg expects this code at the end of the data, not a count of 0.
        if (left <= 0) return AVERROR_EOF;
        const int n = int(std::min<int64_t>(left, size));
        std::memcpy(buf, r->bytes->constData() + r->pos, size_t(n));
        r->pos += n;
        return n;
    }
    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* r = static_cast<Reader*>(opaque);
        // A question about the total size, which must not move the position.
        if (whence == AVSEEK_SIZE) return r->bytes->size();
        // FFmpeg may add this flag to whence; left in, it would make the comparisons below fail.
        whence &= ~AVSEEK_FORCE;
        if (whence == SEEK_SET) r->pos = offset;
        else if (whence == SEEK_CUR) r->pos += offset;
        else if (whence == SEEK_END) r->pos = r->bytes->size() + offset;
        return r->pos;
    }
};

// io keeps the address of reader, so an Input must not be copied or moved. A null format after
// construction means the file could not be opened or its streams not read.
struct Input {
    Reader reader;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    explicit Input(const QByteArray& bytes) : reader{&bytes} {
        // The buffer has to come from av_malloc, because FFmpeg may free it and put another in its
        // place.
        auto* buffer = static_cast<unsigned char*>(av_malloc(1 << 16));
        io = avio_alloc_context(buffer, 1 << 16, 0, &reader, &Reader::read, nullptr, &Reader::seek);
        format = avformat_alloc_context();
        format->pb = io;
        if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) {
            // avformat_open_input has already freed the context when it fails, so there is nothing
            // to close.
            format = nullptr;
            return;
        }
        if (avformat_find_stream_info(format, nullptr) < 0) {
            avformat_close_input(&format);
        }
    }
    ~Input() {
        // The format goes first because it reads through io. Closing it leaves a caller's own io
        // alone, so that is freed next, starting with io->buffer, which may no longer be the
        // buffer allocated at first.
        if (format) avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

}  // namespace

double InspectedStream::startSeconds() const {
    if (packetSeconds.empty()) return 0;
    // Packets come in file order, and video with reordered frames can store a later time first, so
    // the smallest time is searched for.
    const double first = *std::min_element(packetSeconds.begin(), packetSeconds.end());
    if (video || sampleRate <= 0) return first;
    // One of the two delays is added, not both. With a first packet at 0 and 1024 samples to skip
    // at 48000 Hz, the sound starts at about 0.021 s.
    return first + double(skipSamples > 0 ? skipSamples : initialPadding) / sampleRate;
}

InspectedFile inspectMedia(const QByteArray& bytes) {
    InspectedFile file;
    Input in(bytes);
    if (!in.format) return file;
    file.container = in.format->iformat->name;
    for (unsigned i = 0; i < in.format->nb_streams; ++i) {
        const AVCodecParameters* par = in.format->streams[i]->codecpar;
        InspectedStream s;
        s.codec = avcodec_get_name(par->codec_id);
        s.video = par->codec_type == AVMEDIA_TYPE_VIDEO;
        s.sampleRate = par->sample_rate;
        s.channels = par->ch_layout.nb_channels;
        s.width = par->width;
        s.height = par->height;
        s.initialPadding = par->initial_padding;
        // Pushed in the container's order, so a packet's stream_index also finds its entry here.
        file.streams.push_back(s);
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(in.format, packet) >= 0) {
        InspectedStream& s = file.streams[size_t(packet->stream_index)];
        const AVRational tb = in.format->streams[packet->stream_index]->time_base;
        // Taken before this packet's time is added, so the size is the packet's own index.
        if (packet->flags & AV_PKT_FLAG_KEY) s.keyFrames.push_back(int(s.packetSeconds.size()));
        if (s.packetSeconds.empty()) {
            size_t size = 0;
            const uint8_t* skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
            // The count is stored lowest byte first: 0, 4, 0, 0 gives 4 << 8 = 1024. The top byte
            // is made unsigned before its shift so that it can't overflow an int.
            if (skip && size >= 4) s.skipSamples = int(skip[0] | skip[1] << 8 | skip[2] << 16 | uint32_t(skip[3]) << 24);
        }
        // A packet without a time is stored as -1, which also pulls startSeconds() down.
        s.packetSeconds.push_back(packet->pts == AV_NOPTS_VALUE ? -1 : packet->pts * av_q2d(tb));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    file.ok = true;
    return file;
}

DecodedPixel firstFramePixel(const QByteArray& bytes, int x, int y) {
    DecodedPixel out;
    Input in(bytes);
    if (!in.format) return out;
    const int index = av_find_best_stream(in.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return out;
    const AVCodecParameters* par = in.format->streams[index]->codecpar;
    const AVCodec* codec = par->codec_id == AV_CODEC_ID_VP9   ? avcodec_find_decoder_by_name("libvpx-vp9")
                           : par->codec_id == AV_CODEC_ID_VP8 ? avcodec_find_decoder_by_name("libvpx")
                                                              : avcodec_find_decoder(par->codec_id);
    if (!codec) return out;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    // Has to come before opening, since the decoder may need the stream's setup data.
    avcodec_parameters_to_context(ctx, par);
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return out;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool got = false;
    // A decoder can take several packets before it gives a picture, so a failed receive just moves
    // on to the next packet.
    while (!got && av_read_frame(in.format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(ctx, packet) >= 0)
            got = avcodec_receive_frame(ctx, frame) >= 0;
        av_packet_unref(packet);
    }
    if (!got) {
        // A null packet tells the decoder that the input is over, which makes it hand out a
        // picture it was still holding.
        avcodec_send_packet(ctx, nullptr);
        got = avcodec_receive_frame(ctx, frame) >= 0;
    }
    if (got) {
        out.ok = true;
        // Rows are linesize bytes apart, which can be more than the width: with 384, pixel (5, 2)
        // is at 2 * 384 + 5 = 773. x and y must lie inside the picture.
        out.luma = frame->data[0][y * frame->linesize[0] + x];
        if (frame->format == AV_PIX_FMT_YUVA420P) out.alpha = frame->data[3][y * frame->linesize[3] + x];
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return out;
}

// Each box starts with its size, four bytes with the highest first, followed by a four-letter
// type. The size includes this header, so adding it leads to the next box: a 32-byte box at 0 is
// followed by one at 32.
long long mp4BoxOffset(const QByteArray& bytes, const char* type) {
    long long at = 0;
    while (at + 8 <= bytes.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
        unsigned long long size = (unsigned long long)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
        // A size of 1 means that the real size is in the eight bytes after the type.
        if (size == 1 && at + 16 <= bytes.size()) {
            size = 0;
            for (int i = 8; i < 16; ++i) size = size << 8 | p[i];
        }
        if (std::memcmp(p + 4, type, 4) == 0) return at;
        // A size below 8 can't even cover the header, and a 0 would keep the loop in place
        // forever. The type is compared first, so such a box can still be found itself.
        if (size < 8) return -1;
        at += (long long)size;
    }
    return -1;
}
