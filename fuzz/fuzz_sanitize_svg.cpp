// Feeds arbitrary text to the SVG cleaner. Whatever it returns must be SVG
// that reads back, without scripts, foreign objects, event handlers or links
// to anything outside the picture.
#include "fuzz_support.h"
#include "media/svg_sanitizer.h"

#include <QXmlStreamReader>
#include <cstdint>
#include <cstdlib>

namespace {

void checkClean(const QString& svg) {
    QXmlStreamReader reader(svg);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        if (reader.name().compare(QLatin1String("script"), Qt::CaseInsensitive) == 0 ||
            reader.name().compare(QLatin1String("foreignObject"), Qt::CaseInsensitive) == 0)
            std::abort();
        for (const auto& a : reader.attributes()) {
            if (a.qualifiedName().startsWith(QLatin1String("on"), Qt::CaseInsensitive)) std::abort();
            if (a.value().trimmed().startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive)) std::abort();
            if (a.name() == QLatin1String("href") &&
                (a.namespaceUri().isEmpty() || a.namespaceUri() == QLatin1String("http://www.w3.org/1999/xlink")) &&
                !a.value().startsWith(QLatin1Char('#')) && !a.value().startsWith(QLatin1String("data:image/")))
                std::abort();
        }
    }
    if (reader.hasError()) std::abort();  // our own output must stay readable
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto cleaned = tovasco::engine::sanitizeSvg(text);
    if (cleaned) checkClean(*cleaned);
    return 0;
}
