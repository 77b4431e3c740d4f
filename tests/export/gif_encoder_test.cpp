/*
 * Checks GIF sizing, frame timing and encoding; encoded output is decoded again with giflib and
 * compared with the pixels that went in. Requests follow a fixed order: one start, then the
 * frames, then a finish whose reply carries the bytes. The start requests leave their type unset
 * and rely on the default. One test sends the same sequence through the threaded task, which
 * answers by callback. Colours are compared with tolerances because the palette step shifts them
 * slightly.
 */
#include "features/export/gif_encoder.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <numeric>

using namespace tovasco::engine;

namespace {

tovasco::model::Canvas canvas(double w, double h) {
    tovasco::model::Canvas c;
    c.width = w;
    c.height = h;
    return c;
}

// Holds what decode could read. A failed read leaves these defaults, and loopCount stays -1 when
// no loop count was found. A frame adds to delaysMs only if it has a graphics control block, so
// the list can be shorter than frames.
struct Decoded {
    int frames = 0;
    int width = 0, height = 0;
    std::vector<int> delaysMs;
    bool loopBlock = false;
    int loopCount = -1;
    std::vector<std::uint8_t> firstPixel;  // r, g, b of pixel 0 of frame 0
    std::vector<std::uint8_t> firstFrame;  // r, g, b of every pixel of frame 0
    int firstPaletteSize = 0;
};

Decoded decode(const QByteArray& bytes) {
    struct Reader {
        const QByteArray* data;
        int at = 0;
    } reader{&bytes};
    auto read = [](GifFileType* g, GifByteType* out, int n) {
        auto* r = static_cast<Reader*>(g->UserData);
        // Takes what is left when fewer than n bytes remain; the short count tells giflib that the
        // data has ended.
        const int take = std::min(n, static_cast<int>(r->data->size()) - r->at);
        std::memcpy(out, r->data->constData() + r->at, static_cast<size_t>(take));
        r->at += take;
        return take;
    };
    int err = 0;
    GifFileType* gif = DGifOpen(&reader, read, &err);
    Decoded d;
    if (!gif || DGifSlurp(gif) != GIF_OK) return d;
    d.frames = gif->ImageCount;
    d.width = gif->SWidth;
    d.height = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock gcb;
        // GIF stores delays in hundredths of a second, so a stored 7 becomes 70 ms.
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) d.delaysMs.push_back(gcb.DelayTime * 10);
        const SavedImage& img = gif->SavedImages[i];
        for (int e = 0; e < img.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = img.ExtensionBlocks[e];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0) {
                d.loopBlock = true;
                if (e + 1 < img.ExtensionBlockCount) {
                    const ExtensionBlock& sub = img.ExtensionBlocks[e + 1];
                    // Byte 0 of the sub-block is its id; the count follows with the low byte
                    // first, and 0 means loop forever.
                    d.loopCount = sub.Bytes[1] | (sub.Bytes[2] << 8);
                }
            }
        }
        if (i == 0) {
            // A frame's own palette takes precedence over the shared one, and RasterBits holds one
            // palette index per pixel.
            const ColorMapObject* map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
            const GifColorType c = map->Colors[img.RasterBits[0]];
            d.firstPixel = {c.Red, c.Green, c.Blue};
            d.firstPaletteSize = map->ColorCount;
            const int count = img.ImageDesc.Width * img.ImageDesc.Height;
            for (int k = 0; k < count; ++k) {
                const GifColorType p = map->Colors[img.RasterBits[k]];
                d.firstFrame.insert(d.firstFrame.end(), {p.Red, p.Green, p.Blue});
            }
        }
    }
    DGifCloseFile(gif, &err);
    return d;
}

std::vector<std::uint8_t> solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = 0;  // transparency is ignored: GIF frames are opaque
    }
    return px;
}

}  // namespace

TEST(GifTiming, SizesAndDelays) {
    EXPECT_EQ(gifExportSize(canvas(1080, 1920), 720), (ExportSize{405, 720}));
    EXPECT_EQ(gifExportSize(canvas(1920, 1080), 1080), (ExportSize{1080, 608}));
    EXPECT_EQ(gifExportSize(canvas(100, 50), 720), (ExportSize{720, 360}));  // small canvases are scaled up
    // A request for 5000 is held to 1080 on the longer side. Stills multiply the canvas instead
    // and stop at 4096, where 3000 × 2 would give 6000.
    EXPECT_EQ(gifExportSize(canvas(1080, 1080), 5000), (ExportSize{1080, 1080}));
    EXPECT_EQ(stillExportSize(canvas(1080, 1920), 2), (ExportSize{2160, 3840}));
    EXPECT_EQ(stillExportSize(canvas(3000, 3000), 2), (ExportSize{4096, 4096}));

    auto second = gifFrameDelays(1000, 15);
    EXPECT_EQ(std::accumulate(second.begin(), second.end(), 0), 1000);
    // Frame ends at 66.7, 133.3, 200, 266.7 and 333.3 ms round to 70, 130, 200, 270 and 330. Each
    // delay is the gap between neighbours, so rounding errors do not add up.
    EXPECT_EQ(std::vector<int>(second.begin(), second.begin() + 5), (std::vector<int>{70, 60, 70, 70, 60}));
    EXPECT_EQ(gifFrameDelays(0, 15), std::vector<int>{20});
    auto odd = gifFrameDelays(2345, 20);
    // 2345 ms at 50 ms a frame is 46.9 frames, so there are 47 and the total grows to 2350.
    EXPECT_EQ(odd.size(), 47u);
    EXPECT_EQ(std::accumulate(odd.begin(), odd.end(), 0), 2350);
    EXPECT_EQ(gifFrameDelays(25000, 20).size(), 400u);  // only the first 20 s
    // A quarter of a byte per pixel and frame: 100 × 100 × 10 / 4.
    EXPECT_EQ(gifBytesEstimate({100, 100}, 10), 25000);
}

TEST(GifEncoder, WritesFramesDelaysAndLoop) {
    for (bool loop : {true, false}) {
        GifEncoderState enc;
        GifRequest start;
        start.width = 8;
        start.height = 4;
        start.loop = loop;
        ASSERT_NE(enc.handle(start).type, GifReply::Type::Error);
        for (int i = 0; i < 3; ++i) {
            GifRequest frame;
            frame.type = GifRequest::Type::Frame;
            frame.index = i;
            // Red runs 0, 100, 200 over the frames, so a decoded first pixel with red near 0 shows
            // that frame 0 came first.
            frame.rgba = solid(8, 4, static_cast<std::uint8_t>(i * 100), 20, 200);
            frame.delayMs = 70;
            GifReply r = enc.handle(std::move(frame));
            ASSERT_EQ(r.type, GifReply::Type::Encoded) << r.message.toStdString();
            EXPECT_EQ(r.index, i);
        }
        GifRequest finish;
        finish.type = GifRequest::Type::Finish;
        GifReply done = enc.handle(finish);
        ASSERT_EQ(done.type, GifReply::Type::Done);
        Decoded d = decode(done.bytes);
        EXPECT_EQ(d.frames, 3);
        EXPECT_EQ(d.width, 8);
        EXPECT_EQ(d.delaysMs, (std::vector<int>{70, 70, 70}));
        EXPECT_EQ(d.loopBlock, loop);
        if (loop) {
            EXPECT_EQ(d.loopCount, 0);
        }
        ASSERT_EQ(d.firstPixel.size(), 3u);
        EXPECT_NEAR(d.firstPixel[0], 0, 8);
        EXPECT_NEAR(d.firstPixel[2], 200, 8);
    }
}

TEST(GifEncoder, RefusesFramesBeforeStart) {
    GifEncoderState enc;
    GifRequest frame;
    frame.type = GifRequest::Type::Frame;
    GifReply r = enc.handle(frame);
    EXPECT_EQ(r.type, GifReply::Type::Error);
    EXPECT_EQ(r.message, "The GIF encoder wasn't started.");
}

TEST(GifEncoder, TaskRepliesOnItsThread) {
    std::mutex m;
    std::condition_variable cv;
    std::vector<GifReply> replies;
    // The mutex, condition variable and replies are declared before the task so that they are
    // destroyed after it, because its callback uses them.
    GifEncoderTask task([&](GifReply r) {
        std::lock_guard lock(m);
        replies.push_back(std::move(r));
        cv.notify_all();
    });
    GifRequest start;
    start.width = 4;
    start.height = 4;
    task.post(start);
    GifRequest frame;
    frame.type = GifRequest::Type::Frame;
    frame.rgba = solid(4, 4, 1, 2, 3);
    frame.delayMs = 50;
    task.post(frame);
    GifRequest finish;
    finish.type = GifRequest::Type::Finish;
    task.post(finish);
    // Declared after the task, so the mutex is released before the task is destroyed.
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return replies.size() >= 2; }));
    // The start request produced no reply, so the first entry answers the frame.
    EXPECT_EQ(replies[0].type, GifReply::Type::Encoded);
    EXPECT_EQ(replies[1].type, GifReply::Type::Done);
    EXPECT_GT(replies[1].bytes.size(), 20);
}

TEST(GifEncoder, PaletteOfAtMost256ColoursCloseToTheFrame) {
    // A frame of 4096 colours: the palette keeps 256, every pixel stays near
    // its own colour.
    constexpr int w = 64, h = 64;
    std::vector<std::uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[static_cast<size_t>(y * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 4);
            p[1] = static_cast<std::uint8_t>(y * 4);
            p[2] = static_cast<std::uint8_t>(255 - x * 2);
            p[3] = 255;
        }
    GifEncoderState enc;
    GifRequest start;
    start.width = w;
    start.height = h;
    ASSERT_NE(enc.handle(start).type, GifReply::Type::Error);
    GifRequest frame;
    frame.type = GifRequest::Type::Frame;
    frame.rgba = px;
    frame.delayMs = 100;
    ASSERT_EQ(enc.handle(std::move(frame)).type, GifReply::Type::Encoded);
    GifRequest finish;
    finish.type = GifRequest::Type::Finish;
    const Decoded d = decode(enc.handle(finish).bytes);
    ASSERT_EQ(d.firstFrame.size(), static_cast<size_t>(w) * h * 3);
    EXPECT_LE(d.firstPaletteSize, 256);
    double total = 0;
    int worst = 0;
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
        for (int c = 0; c < 3; ++c) {
            // Decoded pixels have three bytes and source pixels four, so the two indexes step
            // differently and alpha is left out.
            const int e = std::abs(int(d.firstFrame[i * 3 + c]) - int(px[i * 4 + c]));
            total += e;
            worst = std::max(worst, e);
        }
    EXPECT_LT(total / (w * h * 3), 6.0);
    EXPECT_LT(worst, 40);

    // Few colours come back as they were, within the 5-6-5 steps.
    GifEncoderState few;
    ASSERT_NE(few.handle(start).type, GifReply::Type::Error);
    std::vector<std::uint8_t> three = solid(w, h, 250, 120, 10);
    // The byte range covers the first 2048 pixels, the top 32 rows, and gives them blue 200. The
    // last pixel keeps blue 10, which back() reads below.
    for (size_t i = 0; i < three.size() / 2; i += 4) three[i + 2] = 200;
    GifRequest f2;
    f2.type = GifRequest::Type::Frame;
    f2.rgba = three;
    ASSERT_EQ(few.handle(std::move(f2)).type, GifReply::Type::Encoded);
    const Decoded e = decode(few.handle(finish).bytes);
    ASSERT_FALSE(e.firstFrame.empty());
    EXPECT_NEAR(e.firstFrame[0], 250, 7);
    EXPECT_NEAR(e.firstFrame[2], 200, 7);
    EXPECT_NEAR(e.firstFrame.back(), 10, 7);
}
