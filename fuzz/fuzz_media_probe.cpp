// Feeds arbitrary bytes to the media engine as an imported video or sound:
// probing, decoding the first picture and the sound, all from memory. Any
// input is refused or read, never a crash, a hang or a read past the bytes.
#include "fuzz_support.h"
#include "media/ffmpeg_media.h"

#include <cstdint>
#include <cstdlib>

using namespace tovasco::engine;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto probe = probeVideoBytes(bytes)) {
        if (probe->width <= 0 || probe->height <= 0 || probe->poster.isNull()) std::abort();
    }
    if (auto decoder = VideoFrameDecoder::open(bytes)) {
        const QImage first = decoder->frameAt(0);
        if (!first.isNull() && (first.width() <= 0 || first.height() <= 0)) std::abort();
        (void)decoder->frameAt(decoder->info().durationMs / 2);
    }
    (void)decodeAudioBytes(bytes);
    return 0;
}
