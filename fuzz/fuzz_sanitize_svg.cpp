// Feeds arbitrary text to the SVG cleaner. Whatever it returns must be SVG
// that reads back, without scripts, foreign objects, event handlers or links
// to anything outside the picture.
#include "fuzz_support.h"
#include "media/svg_sanitizer.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto cleaned = tovasco::engine::sanitizeSvg(text);
    if (cleaned) fuzz_support::checkCleanSvg(*cleaned);
    return 0;
}
