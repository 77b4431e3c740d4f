/*
 * Turns RGBA frames into an animated GIF in memory, and works out the sizes, frame delays and byte
 * estimate for such exports. GifEncoderState takes a Start, then Frame requests, then a Finish
 * that hands over the bytes; giflib writes through a callback into a buffer the state owns. Each
 * frame gets a palette of its own, quantised from its colours. GifEncoderTask runs one such state
 * on its own thread, taking requests in order from a locked queue and passing replies to a
 * callback on that thread.
 */
#include "features/export/gif_encoder.h"

#include "base/numbers.h"

#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace tovasco::engine {

using base::clampNumber;
using base::roundHalfUp;

// Scales the longer side to the clamped edge, up or down, and the other side by the same factor,
// with at least 1 pixel each. A 1920x1080 canvas at edge 480 has factor 0.25 and gives 480x270.
ExportSize gifExportSize(const model::Canvas& canvas, int edge) {
    const double wanted = clampNumber(edge, 16, maxGifEdge);
    const double factor = wanted / std::max(canvas.width, canvas.height);
    return ExportSize{static_cast<int>(std::max(1.0, roundHalfUp(canvas.width * factor))),
                      static_cast<int>(std::max(1.0, roundHalfUp(canvas.height * factor)))};
}

double clampGifDurationMs(double ms) { return clampNumber(ms, 0, maxGifDurationMs); }

// Rounds the frame boundaries, not the delays, to 10 ms, so rounding errors don't add up. At 30
// fps the boundaries 0, 33.3, 66.7 and 100 become 0, 30, 70 and 100, giving delays of 30, 40 and
// 30. The minGifDelayMs floor comes last and can make the sum longer than the duration.
std::vector<int> gifFrameDelays(double durationMs, int fps) {
    const double D = clampGifDurationMs(durationMs);
    const int N = exportFrameCount(D, fps);
    const double total = roundHalfUp(D / 10) * 10;
    auto t = [&](int k) { return std::min(total, roundHalfUp(k * 1000.0 / fps / 10) * 10); };
    std::vector<int> delays(static_cast<size_t>(N));
    for (int i = 0; i < N; ++i) {
        // The last frame lasts until the rounded total, whatever is left of its interval.
        const double next = i + 1 < N ? t(i + 1) : total;
        delays[size_t(i)] = static_cast<int>(std::max<double>(minGifDelayMs, next - t(i)));
    }
    return delays;
}

// Assumes a quarter of a byte per pixel: 30 frames of 480x270 give 972000.
double gifBytesEstimate(ExportSize size, int frames) {
    return roundHalfUp(static_cast<double>(size.width) * size.height * frames * 0.25);
}

// Uses the asked scale unless the longer side would pass maxStillEdge; then the factor that just
// fits replaces it for both sides.
ExportSize stillExportSize(const model::Canvas& canvas, double scale) {
    const double factor = std::min(scale, maxStillEdge / std::max(canvas.width, canvas.height));
    return ExportSize{static_cast<int>(std::max(1.0, roundHalfUp(canvas.width * factor))),
                      static_cast<int>(std::max(1.0, roundHalfUp(canvas.height * factor)))};
}

// ---------------------------------------------------------------- encoder

struct GifEncoderState::Impl {
    // Non-null while a file is open; Frame and Finish use this to tell whether Start came first.
    GifFileType* gif = nullptr;
    QByteArray out;
    int width = 0;
    int height = 0;
    bool loop = true;
    bool first = true;

    // giflib's output callback: UserData is the Impl given to EGifOpen, and returning len reports
    // the whole block as written.
    static int write(GifFileType* g, const GifByteType* data, int len) {
        static_cast<Impl*>(g->UserData)->out.append(reinterpret_cast<const char*>(data), len);
        return len;
    }
    void close() {
        if (gif) {
            int err = 0;
            EGifCloseFile(gif, &err);
            gif = nullptr;
        }
    }
    // Closing may still write through the callback, which works here because out is destroyed only
    // after this body.
    ~Impl() { close(); }
};

GifEncoderState::GifEncoderState() : impl_(std::make_unique<Impl>()) {}
GifEncoderState::~GifEncoderState() = default;

namespace {

// The frame's colours in RGB565: each pixel's 5-6-5 bit colour.
inline int rgb565Key(const std::uint8_t* px) { return (px[0] >> 3) << 11 | (px[1] >> 2) << 5 | (px[2] >> 3); }

// A 5-6-5 colour back to 8 bits a channel, the low bits repeating the high ones.
liq_color rgb565Color(int key) {
    const int r = key >> 11 & 31, g = key >> 5 & 63, b = key & 31;
    // Repeating the high bits keeps the full range: 31 becomes 248 | 7 = 255 and 0 stays 0, while
    // green 32 becomes 128 | 2 = 130.
    return liq_color{static_cast<unsigned char>(r << 3 | r >> 2), static_cast<unsigned char>(g << 2 | g >> 4),
                     static_cast<unsigned char>(b << 3 | b >> 2), 255};
}

// The frame's palette of at most 256 colours, made and applied in RGB565:
// a histogram of the frame's 5-6-5 colours is quantised, every colour that
// occurs is mapped once to its nearest palette entry, and each pixel takes
// the entry of its colour. Returns the colour map (power-of-two size, for
// the GIF), or null when no palette could be made.
ColorMapObject* quantizeRgb565(const std::vector<std::uint8_t>& rgba, int width, int height,
                               std::vector<GifByteType>& indexes) {
    const size_t pixels = static_cast<size_t>(width) * height;
    std::vector<unsigned int> counts(65536, 0);
    for (size_t i = 0; i < pixels; ++i) ++counts[static_cast<size_t>(rgb565Key(&rgba[i * 4]))];
    std::vector<liq_histogram_entry> entries;
    std::vector<int> keys;
    for (int key = 0; key < 65536; ++key)
        if (counts[size_t(key)]) {
            entries.push_back({rgb565Color(key), counts[size_t(key)]});
            keys.push_back(key);
        }
    liq_attr* attr = liq_attr_create();
    if (!attr) return nullptr;
    liq_set_max_colors(attr, 256);
    liq_set_speed(attr, 10);
    liq_histogram* histogram = liq_histogram_create(attr);
    liq_result* result = nullptr;
    // Each step runs only if the one before succeeded, so on failure there is no result to free,
    // just the histogram and attr.
    const bool ok = histogram &&
                    liq_histogram_add_colors(histogram, attr, entries.data(), static_cast<int>(entries.size()), 0) ==
                        LIQ_OK &&
                    liq_histogram_quantize(histogram, attr, &result) == LIQ_OK;
    if (histogram) liq_histogram_destroy(histogram);
    if (!ok) {
        liq_attr_destroy(attr);
        return nullptr;
    }
    // The palette belongs to result, which must therefore live until the colours are copied into
    // the map.
    const liq_palette* palette = liq_get_palette(result);
    const int count = static_cast<int>(palette->count);
    std::vector<GifByteType> lookup(65536, 0);
    // Searching once per occurring colour instead of once per pixel bounds the work at 65536
    // colours times 256 entries.
    for (int key : keys) {
        const liq_color c = rgb565Color(key);
        int best = 0;
        int bestDistance = INT_MAX;
        for (int i = 0; i < count; ++i) {
            const int dr = int(c.r) - palette->entries[i].r;
            const int dg = int(c.g) - palette->entries[i].g;
            const int db = int(c.b) - palette->entries[i].b;
            const int d = dr * dr + dg * dg + db * db;
            // On a tie the lower palette index wins.
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        lookup[size_t(key)] = static_cast<GifByteType>(best);
    }
    // GIF colour tables have power-of-two sizes: 100 colours need 128 entries. The spare ones are
    // set to black and no pixel refers to them.
    int mapSize = 2;
    while (mapSize < count) mapSize *= 2;
    ColorMapObject* map = GifMakeMapObject(mapSize, nullptr);
    if (map)
        for (int i = 0; i < mapSize; ++i) {
            const bool used = i < count;
            map->Colors[i].Red = used ? palette->entries[i].r : 0;
            map->Colors[i].Green = used ? palette->entries[i].g : 0;
            map->Colors[i].Blue = used ? palette->entries[i].b : 0;
        }
    liq_result_destroy(result);
    liq_attr_destroy(attr);
    indexes.resize(pixels);
    for (size_t i = 0; i < pixels; ++i) indexes[i] = lookup[size_t(rgb565Key(&rgba[i * 4]))];
    return map;
}

GifReply error(QString message) {
    GifReply r;
    r.type = GifReply::Type::Error;
    r.message = std::move(message);
    return r;
}

QString gifError(int code) { return QStringLiteral("GIF writing failed: ") + QString::fromUtf8(GifErrorString(code)); }

}  // namespace

GifReply GifEncoderState::handle(GifRequest request) {
    Impl& s = *impl_;
    switch (request.type) {
        case GifRequest::Type::Start: {
            // Closing an unfinished file can append its end to out, so the buffer is cleared after
            // it. This lets a Start abandon an earlier GIF.
            s.close();
            s.out.clear();
            // GIF stores width and height in 16 bits.
            if (request.width <= 0 || request.height <= 0 || request.width > 65535 || request.height > 65535)
                return error("The GIF size is out of range.");
            int err = 0;
            s.gif = EGifOpen(&s, &Impl::write, &err);
            if (!s.gif) return error(gifError(err));
            // Selects GIF89a, which the loop and delay extensions need. It must precede the screen
            // descriptor, as that call writes the version header.
            EGifSetGifVersion(s.gif, true);
            if (EGifPutScreenDesc(s.gif, request.width, request.height, 8, 0, nullptr) == GIF_ERROR)
                return error(gifError(s.gif->Error));
            s.width = request.width;
            s.height = request.height;
            s.loop = request.loop;
            s.first = true;
            GifReply r;
            r.type = GifReply::Type::Encoded;
            // Start belongs to no frame, hence -1.
            r.index = -1;
            return r;
        }
        case GifRequest::Type::Frame: {
            if (!s.gif) return error("The GIF encoder wasn't started.");
            // Quantising reads four bytes for each pixel without further checks, so the buffer
            // must match the started size exactly.
            const size_t need = static_cast<size_t>(s.width) * s.height * 4;
            if (request.rgba.size() != need) return error("The GIF frame has the wrong size.");
            // Every pixel is opaque: the alpha bytes are not read.
            std::vector<GifByteType> indexes;
            ColorMapObject* map = quantizeRgb565(request.rgba, s.width, s.height, indexes);
            if (!map) return error("The GIF palette couldn't be made.");

            bool ok = true;
            // The loop extension goes once, ahead of the first image; without it the file asks for
            // no repeat.
            if (s.first && s.loop) {
                // Repeat forever: the application extension with a count of 0.
                static const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
                static const GifByteType repeat[] = {1, 0, 0};
                ok = EGifPutExtensionLeader(s.gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
                     EGifPutExtensionBlock(s.gif, sizeof netscape, netscape) != GIF_ERROR &&
                     EGifPutExtensionBlock(s.gif, sizeof repeat, repeat) != GIF_ERROR &&
                     EGifPutExtensionTrailer(s.gif) != GIF_ERROR;
            }
            s.first = false;
            GraphicsControlBlock gcb{};
            // Each image is opaque and covers the whole screen, so the previous one needn't be
            // erased.
            gcb.DisposalMode = DISPOSE_DO_NOT;
            gcb.UserInputFlag = false;
            // GIF delays count hundredths of a second: 40 ms becomes 4, and a negative delay
            // becomes 0.
            gcb.DelayTime = static_cast<int>(roundHalfUp(std::max(0, request.delayMs) / 10.0));
            gcb.TransparentColor = NO_TRANSPARENT_COLOR;
            GifByteType ext[4];
            EGifGCBToExtension(&gcb, ext);
            // A graphics control extension applies to the image after it, so it is written before
            // the image descriptor.
            ok = ok && EGifPutExtension(s.gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) != GIF_ERROR;
            ok = ok && EGifPutImageDesc(s.gif, 0, 0, s.width, s.height, false, map) != GIF_ERROR;
            for (int y = 0; ok && y < s.height; ++y)
                ok = EGifPutLine(s.gif, indexes.data() + static_cast<size_t>(y) * s.width, s.width) != GIF_ERROR;
            // A failed write only clears ok, so control still gets here and the map is freed on
            // success and failure alike.
            GifFreeMapObject(map);
            if (!ok) return error(gifError(s.gif->Error));
            GifReply r;
            r.type = GifReply::Type::Encoded;
            r.index = request.index;
            return r;
        }
        case GifRequest::Type::Finish: {
            if (!s.gif) return error("The GIF encoder wasn't started.");
            int err = 0;
            const int rc = EGifCloseFile(s.gif, &err);
            // Reset before the result is checked, so neither a later Start nor the destructor
            // closes the handle again.
            s.gif = nullptr;
            if (rc == GIF_ERROR) return error(gifError(err));
            GifReply r;
            r.type = GifReply::Type::Done;
            // Taken only after closing, which writes the GIF's end mark. Another GIF needs a new
            // Start.
            r.bytes = std::move(s.out);
            s.out = QByteArray();
            return r;
        }
    }
    return error("Unknown GIF message.");
}

// The thread runs as soon as thread_ is initialised, so the members run() uses must be declared
// before it.
GifEncoderTask::GifEncoderTask(std::function<void(GifReply)> onReply)
    : onReply_(std::move(onReply)), thread_([this] { run(); }) {}

GifEncoderTask::~GifEncoderTask() { terminate(); }

void GifEncoderTask::post(GifRequest request) {
    {
        std::lock_guard lock(mutex_);
        // Requests posted after terminate() are dropped without a reply.
        if (stopping_) return;
        queue_.push_back(std::move(request));
    }
    wake_.notify_one();
}

// Drops waiting requests, but join lets the one being encoded finish and deliver its reply.
// Repeated calls do no harm, as joinable() is then false. Not to be called from onReply, where the
// thread would join itself.
void GifEncoderTask::terminate() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void GifEncoderTask::run() {
    // Lives on this thread alone, so encoding needs no lock.
    GifEncoderState state;
    for (;;) {
        GifRequest request;
        {
            std::unique_lock lock(mutex_);
            // The condition also covers spurious wake-ups and requests posted before the wait
            // began. The lock ends with this block, so post() isn't held up while a frame is
            // encoded.
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            request = std::move(queue_.front());
            queue_.pop_front();
        }
        GifReply reply;
        try {
            const bool isStart = request.type == GifRequest::Type::Start;
            reply = state.handle(std::move(request));
            // A failed Start does reply, with its error.
            if (isStart && reply.type == GifReply::Type::Encoded) continue;  // start has no reply of its own
        } catch (const std::exception& e) {
            // An exception becomes an error reply and the loop goes on to the next request.
            reply = error(QString::fromUtf8(e.what()));
        }
        onReply_(std::move(reply));
    }
}

}  // namespace tovasco::engine
