/*
 * Gives fuzz targets a Qt application without a display and walks cleaned SVG element by element,
 * ending the process at the first broken rule. The walk decodes each SVG picture embedded in a
 * link and calls itself on the text with one level less. A broken rule aborts instead of returning
 * a result, so the fuzzer records the input as a crash.
 */
#include "fuzz_support.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QXmlStreamReader>
#include <cstdlib>

namespace fuzz_support {

void startQt() {
    // QGuiApplication keeps references to argc and argv, so both must outlive this call.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Must come before the application is built, because its constructor picks the platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* app = new QGuiApplication(argc, argv);  // lives as long as the process
    (void)app;
}

namespace {

// The SVG text of a data:image/svg+xml link.
QString embeddedSvg(const QString& url) {
    const qsizetype comma = url.indexOf(QLatin1Char(','));
    if (comma < 0) std::abort();  // the cleaner keeps only data it could read
    const QByteArray payload = url.mid(comma + 1).toUtf8();
    // The part before the comma names the encoding; without ";base64" the payload is
    // percent-encoded, so "%3Csvg%3E" gives "<svg>".
    if (url.left(comma).contains(QLatin1String(";base64"), Qt::CaseInsensitive))
        return QString::fromUtf8(QByteArray::fromBase64(payload));
    return QString::fromUtf8(QByteArray::fromPercentEncoding(payload));
}

}  // namespace

void checkCleanSvg(const QString& svg, int depth) {
    QXmlStreamReader reader(svg);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        if (reader.name().compare(QLatin1String("script"), Qt::CaseInsensitive) == 0 ||
            reader.name().compare(QLatin1String("foreignObject"), Qt::CaseInsensitive) == 0)
            std::abort();
        for (const auto& a : reader.attributes()) {
            if (a.qualifiedName().startsWith(QLatin1String("on"), Qt::CaseInsensitive)) std::abort();
            if (a.value().trimmed().startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive)) std::abort();
            if (a.name() != QLatin1String("href") ||
                !(a.namespaceUri().isEmpty() || a.namespaceUri() == QLatin1String("http://www.w3.org/1999/xlink")))
                continue;
            const QString value = a.value().toString();
            if (value.startsWith(QLatin1Char('#'))) continue;
            if (!value.startsWith(QLatin1String("data:image/"))) std::abort();
            // "data:image/svg+xml" has 18 characters; the 19th is the separator, so a longer type
            // name doesn't match.
            const QString head = value.left(19).toLower();
            if (head == QLatin1String("data:image/svg+xml;") || head == QLatin1String("data:image/svg+xml,")) {
                if (depth <= 0) std::abort();  // nesting deeper than the cleaner follows is dropped
                checkCleanSvg(embeddedSvg(value), depth - 1);
            }
        }
    }
    // The loop also ends on a parse error, so only this check tells broken XML from a finished
    // document.
    if (reader.hasError()) std::abort();  // our own output must stay readable
}

}  // namespace fuzz_support
