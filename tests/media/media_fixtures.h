/*
 * Builds test media as byte arrays, so that tests need no sample files on disk. Sound is written
 * by hand as a WAV header and samples, and pictures go through Qt's image writers. Video takes the
 * longest path: a recipe sets up the FFmpeg encoders, raw frames are encoded and drained into the
 * muxer, and the muxer's output reaches a growing memory buffer through write and seek callbacks.
 * Checked FFmpeg steps throw a runtime_error when they fail.
 */
#pragma once
// Small media files made in code for the tests: WAV sound, PNG pictures and
// short videos encoded with FFmpeg into memory.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

namespace fixtures {

// Low byte first, as RIFF files need. Negative samples come out in two's complement: -2 gives the
// bytes FE FF.
inline void put16(QByteArray& b, int v) {
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
inline void put32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xff));
}

// A 16-bit PCM WAV with a sine of `hz` at `amplitude` on every channel.
inline QByteArray makeWav(double seconds, int channels = 2, int rate = 44100, double amplitude = 0.5,
                          double hz = 440) {
    // The fraction is cut off. Zero seconds give no frames, which leaves a valid header with an
    // empty data chunk.
    const int frames = static_cast<int>(seconds * rate);
    QByteArray data;
    for (int i = 0; i < frames; ++i) {
        const int s = static_cast<int>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * i / rate)));
        for (int c = 0; c < channels; ++c) put16(data, s);
    }
    QByteArray out("RIFF");
    // The RIFF size leaves out the first 8 bytes of the file. The 36 are "WAVE" (4), the fmt chunk
    // with its header (24) and the data chunk's header (8).
    put32(out, 36 + static_cast<quint32>(data.size()));
    out.append("WAVEfmt ");
    put32(out, 16);
    // Format 1 is plain PCM.
    put16(out, 1);
    put16(out, channels);
    put32(out, static_cast<quint32>(rate));
    // Bytes per second: 44100 frames of 2 channels at 2 bytes make 176400.
    put32(out, static_cast<quint32>(rate * channels * 2));
    put16(out, channels * 2);
    put16(out, 16);
    out.append("data");
    put32(out, static_cast<quint32>(data.size()));
    out.append(data);
    return out;
}

inline QByteArray makeImage(int w, int h, const char* format = "PNG", QColor color = QColor(200, 30, 60)) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, Qt::blue);
    // Drawing has to be finished before the image is encoded.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The defaults make half a second of silent video: 15 frames at 30 per second. Width and height
// should be even, because the colour planes are filled at half size.
struct VideoRecipe {
    const char* container = "mp4";  // FFmpeg muxer name: mp4, mov, webm
    int width = 64;
    int height = 48;
    int frames = 15;
    int fps = 30;
    bool audio = false;
    AVRational sampleAspect{1, 1};
    int rotation = 0;  // clockwise degrees to display
};

// The muxer's file in memory. pos may move back into data that is already written, so the end of
// the file is data.size() and not pos.
struct MemoryOut {
    std::vector<uint8_t> data;
    int64_t pos = 0;
};

inline int writeOut(void* opaque, uint8_t* buf, int size) {
    auto* m = static_cast<MemoryOut*>(opaque);
    // The buffer grows only when the write goes past its end. After a seek back, bytes are
    // replaced in place, which is how a muxer fills in sizes it learns late.
    if (m->pos + size > static_cast<int64_t>(m->data.size())) m->data.resize(static_cast<size_t>(m->pos + size));
    std::memcpy(m->data.data() + m->pos, buf, static_cast<size_t>(size));
    m->pos += size;
    return size;
}
inline int64_t seekOut(void* opaque, int64_t offset, int whence) {
    auto* m = static_cast<MemoryOut*>(opaque);
    // This request asks for the size only and must not move the position.
    if (whence & AVSEEK_SIZE) return static_cast<int64_t>(m->data.size());
    // The force flag may be combined with whence and would spoil the comparisons below.
    whence &= ~AVSEEK_FORCE;
    if (whence == SEEK_SET) m->pos = offset;
    else if (whence == SEEK_CUR) m->pos += offset;
    else if (whence == SEEK_END) m->pos = static_cast<int64_t>(m->data.size()) + offset;
    return m->pos;
}

inline void check(int rc, const char* what) {
    if (rc < 0) throw std::runtime_error(std::string("fixture video: ") + what);
}

// Frame i is a flat colour whose red channel encodes the frame number.
inline QByteArray makeVideo(const VideoRecipe& recipe) {
    MemoryOut out;
    AVFormatContext* fmt = nullptr;
    check(avformat_alloc_output_context2(&fmt, nullptr, recipe.container, nullptr), "muxer");
    const bool webm = std::string(recipe.container) == "webm";
    // WebM doesn't take MPEG-4 video, so it gets VP8; any other container gets mpeg4.
    const AVCodec* vcodec = avcodec_find_encoder_by_name(webm ? "libvpx" : "mpeg4");
    AVStream* vs = avformat_new_stream(fmt, nullptr);
    AVCodecContext* venc = avcodec_alloc_context3(vcodec);
    venc->width = recipe.width;
    venc->height = recipe.height;
    venc->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so a frame's number can serve as its timestamp.
    venc->time_base = AVRational{1, recipe.fps};
    venc->framerate = AVRational{recipe.fps, 1};
    venc->gop_size = 10;
    venc->bit_rate = 400000;
    venc->sample_aspect_ratio = recipe.sampleAspect;
    // Such containers keep the codec headers in one place for the whole stream. The flag has to be
    // set before the encoder is opened.
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(venc, vcodec, nullptr), "video encoder");
    // Copied after opening, because the encoder fills in its header data then.
    avcodec_parameters_from_context(vs->codecpar, venc);
    vs->time_base = venc->time_base;
    vs->sample_aspect_ratio = recipe.sampleAspect;
    if (recipe.rotation) {
        // The display matrix is nine 32-bit integers, 36 bytes.
        auto* matrix = reinterpret_cast<int32_t*>(av_stream_new_side_data(vs, AV_PKT_DATA_DISPLAYMATRIX, 36));
        // As phones write it: a portrait take turned a quarter clockwise.
        av_display_rotation_set(matrix, recipe.rotation);
    }

    AVCodecContext* aenc = nullptr;
    AVStream* as = nullptr;
    if (recipe.audio) {
        const AVCodec* acodec = avcodec_find_encoder_by_name(webm ? "libopus" : "aac");
        as = avformat_new_stream(fmt, nullptr);
        aenc = avcodec_alloc_context3(acodec);
        // Each encoder needs its own layout: interleaved 16-bit samples for Opus, one float plane
        // per channel for AAC. The loop that fills the samples branches on this.
        aenc->sample_fmt = webm ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
        aenc->sample_rate = 48000;
        av_channel_layout_default(&aenc->ch_layout, 2);
        aenc->bit_rate = 96000;
        aenc->time_base = AVRational{1, 48000};
        if (fmt->oformat->flags & AVFMT_GLOBALHEADER) aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(aenc, acodec, nullptr), "audio encoder");
        avcodec_parameters_from_context(as->codecpar, aenc);
        as->time_base = aenc->time_base;
    }

    // Allocated with av_malloc because FFmpeg may free this buffer and put another in its place.
    auto* buffer = static_cast<unsigned char*>(av_malloc(65536));
    fmt->pb = avio_alloc_context(buffer, 65536, 1, &out, nullptr, writeOut, seekOut);
    check(avformat_write_header(fmt, nullptr), "header");

    AVPacket* pkt = av_packet_alloc();
    // Moves finished packets from an encoder to the muxer until the encoder has no more to give.
    // Run after each frame sent and again after the flush.
    auto drain = [&](AVCodecContext* enc, AVStream* st) {
        while (avcodec_receive_packet(enc, pkt) == 0) {
            // Without a duration the muxer can't know how long the last frame lasts; with it, 15
            // frames at 30 per second make 500 ms.
            if (pkt->duration == 0 && enc->codec_type == AVMEDIA_TYPE_VIDEO) pkt->duration = 1;
            // The muxer may have chosen another time base for the stream when it wrote the header.
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            av_interleaved_write_frame(fmt, pkt);
        }
    };
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = recipe.width;
    frame->height = recipe.height;
    av_frame_get_buffer(frame, 0);
    for (int i = 0; i < recipe.frames; ++i) {
        // The encoder may still hold the last frame's buffer; this makes a private copy in that
        // case.
        av_frame_make_writable(frame);
        // Luma steps with the frame number so that frames can be told apart.
        const int luma = 16 + (i * 200 / std::max(1, recipe.frames - 1));
        // Filled row by row, since a row in memory can be longer than the picture is wide.
        for (int y = 0; y < recipe.height; ++y) std::memset(frame->data[0] + y * frame->linesize[0], luma, recipe.width);
        for (int y = 0; y < recipe.height / 2; ++y) {
            std::memset(frame->data[1] + y * frame->linesize[1], 128, recipe.width / 2);
            std::memset(frame->data[2] + y * frame->linesize[2], 128, recipe.width / 2);
        }
        frame->pts = i;
        avcodec_send_frame(venc, frame);
        drain(venc, vs);
    }
    // A null frame tells the encoder to give out what it still holds back.
    avcodec_send_frame(venc, nullptr);
    drain(venc, vs);

    if (aenc) {
        const int total = 48000 * recipe.frames / recipe.fps;
        AVFrame* af = av_frame_alloc();
        af->format = aenc->sample_fmt;
        // A frame size of 0 means that the encoder takes any length; 960 samples are 20 ms at 48
        // kHz.
        af->nb_samples = aenc->frame_size > 0 ? aenc->frame_size : 960;
        av_channel_layout_copy(&af->ch_layout, &aenc->ch_layout);
        af->sample_rate = 48000;
        av_frame_get_buffer(af, 0);
        // The last frame is sent whole, so the sound can run a little past total: 24000 samples in
        // frames of 1024 become 24576.
        for (int at = 0; at < total; at += af->nb_samples) {
            av_frame_make_writable(af);
            for (int s = 0; s < af->nb_samples; ++s) {
                const float v = 0.4f * static_cast<float>(std::sin(2 * M_PI * 440 * (at + s) / 48000.0));
                if (aenc->sample_fmt == AV_SAMPLE_FMT_FLTP) {
                    reinterpret_cast<float*>(af->data[0])[s] = v;
                    reinterpret_cast<float*>(af->data[1])[s] = v;
                } else {
                    auto* d = reinterpret_cast<int16_t*>(af->data[0]);
                    d[2 * s] = d[2 * s + 1] = static_cast<int16_t>(v * 32767);
                }
            }
            af->pts = at;
            avcodec_send_frame(aenc, af);
            drain(aenc, as);
        }
        avcodec_send_frame(aenc, nullptr);
        drain(aenc, as);
        av_frame_free(&af);
    }
    // Finishes the file, so both encoders must be drained before it.
    av_write_trailer(fmt);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&venc);
    if (aenc) avcodec_free_context(&aenc);
    // Freed through the context, not through the local pointer, which may be out of date.
    // avio_context_free doesn't free the buffer itself.
    av_freep(&fmt->pb->buffer);
    avio_context_free(&fmt->pb);
    avformat_free_context(fmt);
    return QByteArray(reinterpret_cast<const char*>(out.data.data()), static_cast<qsizetype>(out.data.size()));
}

// Pads an MP4 or MOV file to `size` bytes with a trailing "free" box.
inline QByteArray padMp4(QByteArray video, qint64 size) {
    // A box header takes 8 bytes, so a smaller gap can't be filled and the video is returned
    // unchanged.
    const qint64 pad = size - video.size();
    if (pad < 8) return video;
    QByteArray box;
    const quint32 n = static_cast<quint32>(pad);
    // MP4 sizes are written high byte first and count the header too.
    box.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    box.append("free");
    QByteArray fill(pad - 8, '\0');
    // Puts a byte that depends on its position into each block of 4096, so the padding isn't one
    // run of zeros; the byte at 4096 becomes 119.
    for (qsizetype i = 0; i < fill.size(); i += 4096) fill[i] = char(i * 2654435761u >> 24);
    video.append(box).append(fill);
    return video;
}

}  // namespace fixtures
