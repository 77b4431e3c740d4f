// Feeds arbitrary text to the picture import as an SVG picture, once as the
// file itself and once embedded as data inside another SVG: the cleaned text
// (at every level of embedding) must be free of scripts and outside links,
// and the picture must be drawn or refused with a sentence.
#include "fuzz_support.h"
#include "media/media_import.h"
#include "media/svg_sanitizer.h"

#include <cstdint>
#include <cstdlib>

using namespace tovasco::engine;

namespace {

void importSvg(const QByteArray& bytes) {
    AssetStore store;
    const MediaImportResult result = importFiles({{"picture.svg", "image/svg+xml", bytes, {}}}, store);
    if (result.added.size() + static_cast<size_t>(result.errors.size()) != 1) std::abort();
    if (!result.added.empty()) {
        const ImageAssetPtr& asset = result.added.front();
        if (asset->width <= 0 || asset->height <= 0 || asset->image.isNull()) std::abort();
        fuzz_support::checkCleanSvg(asset->svg);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray inner(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    importSvg(inner);
    const QByteArray outer = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                             "<image width=\"16\" height=\"16\" href=\"data:image/svg+xml;base64," +
                             inner.toBase64() + "\"/></svg>";
    if (const auto cleaned = sanitizeSvg(QString::fromUtf8(outer))) fuzz_support::checkCleanSvg(*cleaned);
    importSvg(outer);
    return 0;
}
