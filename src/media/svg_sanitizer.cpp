/*
 * Copies an SVG document token by token from an XML reader to an XML writer, leaving out script
 * and foreignObject subtrees, event attributes and links that lead outside the picture. sanitizeAt
 * asks keepAttribute about the attributes of the elements it writes, and keepAttribute calls
 * sanitizeAt again, one level deeper, for an SVG embedded as a data URL. The result is all or
 * nothing: a parse error, a wrong root or an unfinished root gives no text, even when part of the
 * output was already written.
 */
#include "media/svg_sanitizer.h"

#include "base/numbers.h"

#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>
#include <vector>

namespace tovasco::engine {

namespace {

const QString kSvgNamespace = QStringLiteral("http://www.w3.org/2000/svg");
const QString kXlinkNamespace = QStringLiteral("http://www.w3.org/1999/xlink");
// The outer document has depth 0, so embedded SVG is cleaned from links at depths 0 to 3, giving
// documents of depth 1 to 4. An SVG link found at depth 4 is removed, which bounds the recursion.
constexpr int kMaxNesting = 4;  // SVG inside SVG data inside SVG data ...

struct Attr {
    QString name;  // qualified, as written
    QString value;
};

// Compares the name without its prefix, so svg:script is caught like script.
bool isRemovedElement(QStringView localName) {
    return localName.compare(QLatin1String("script"), Qt::CaseInsensitive) == 0 ||
           localName.compare(QLatin1String("foreignObject"), Qt::CaseInsensitive) == 0;
}

std::optional<QString> sanitizeAt(const QString& text, int depth);

// The SVG text inside a data URL, or nothing when it can't be decoded.
std::optional<QString> svgFromDataUrl(const QString& url) {
    const int comma = url.indexOf(QLatin1Char(','));
    if (comma < 0) return std::nullopt;
    // Lower case is for the header alone: base64 text is case-sensitive.
    const QString header = url.left(comma).toLower();
    const QByteArray payload = url.mid(comma + 1).toUtf8();
    QByteArray raw;
    if (header.contains(QLatin1String(";base64"))) {
        // A character outside the base64 alphabet fails the decoding instead of being skipped, so
        // surrounding white space is trimmed off first.
        auto decoded = QByteArray::fromBase64Encoding(payload.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return std::nullopt;
        raw = *decoded;
    } else {
        raw = QByteArray::fromPercentEncoding(payload);
    }
    return QString::fromUtf8(raw);
}

// The media type of a data URL: what stands between "data:" and the first
// ";" or ",", trimmed and in lower case.
QString dataUrlMediaType(const QString& url) {
    // For "data:image/png;base64,AAAA" the scan stops at the semicolon at index 14 and gives the 9
    // characters "image/png". Without a separator the type runs to the end of the text.
    const qsizetype start = 5;  // after "data:"
    qsizetype end = url.size();
    for (qsizetype i = start; i < url.size(); ++i) {
        if (url[i] == QLatin1Char(';') || url[i] == QLatin1Char(',')) {
            end = i;
            break;
        }
    }
    return url.mid(start, end - start).trimmed().toLower();
}

// The raster pictures the importer decodes: PNG, JPG and WebP.
bool isDecodedRasterType(const QString& mediaType) {
    return mediaType == QLatin1String("image/png") || mediaType == QLatin1String("image/jpeg") ||
           mediaType == QLatin1String("image/webp");
}

// Cleans one attribute; false when it is to be removed.
bool keepAttribute(const QXmlStreamAttribute& a, QString& value, int depth) {
    const QString lowerName = a.qualifiedName().toString().toLower();
    if (lowerName.startsWith(QLatin1String("on"))) return false;
    const QString trimmed = value.trimmed().toLower();
    if (trimmed.startsWith(QLatin1String("javascript:"))) return false;
    // Links are told by namespace, not by prefix. An href bound to some other namespace counts as
    // an ordinary attribute and is kept.
    const bool isLink = a.name() == QLatin1String("href") &&
                        (a.namespaceUri().isEmpty() || a.namespaceUri() == kXlinkNamespace);
    if (!isLink) return true;
    if (value.startsWith(QLatin1Char('#'))) return true;
    if (!value.startsWith(QLatin1String("data:image/"))) return false;
    // Only the pictures we decode ourselves pass as they are. Any other type
    // (svg+xml, and every variant of it a viewer might still take for SVG)
    // is cleaned as SVG, or dropped when it isn't one.
    if (isDecodedRasterType(dataUrlMediaType(value))) return true;
    if (depth >= kMaxNesting) return false;
    const auto inner = svgFromDataUrl(value);
    if (!inner) return false;
    const auto cleaned = sanitizeAt(*inner, depth + 1);
    if (!cleaned) return false;
    // The caller's value is replaced by the cleaned document, percent-encoded as image/svg+xml
    // whatever type or encoding it came in.
    value = svgDataUrl(*cleaned);
    return true;
}

// The size the root gets when it lacks width or height: from viewBox, else 512.
void viewBoxSize(const QString& viewBox, QString& width, QString& height) {
    // Both sides start at 512 and are replaced one by one: "0 0 300 150" gives 300 and 150, "0 0
    // 300 -5" gives 300 and 512, and a list without exactly four parts leaves both at 512.
    width = height = QStringLiteral("512");
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList parts = viewBox.split(separators, Qt::SkipEmptyParts);
    if (parts.size() != 4) return;
    auto side = [](const QString& t) -> std::optional<double> {
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok || !std::isfinite(v) || !(v > 0)) return std::nullopt;
        return v;
    };
    if (auto w = side(parts[2])) width = base::formatNumberQ(*w);
    if (auto h = side(parts[3])) height = base::formatNumberQ(*h);
}

std::optional<QString> sanitizeAt(const QString& text, int depth) {
    QXmlStreamReader reader(text);
    QString out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(false);
    int level = 0;      // open elements written
    int skipping = 0;   // depth inside a removed element
    bool sawRoot = false;
    bool rootDone = false;

    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (reader.hasError()) break;
        switch (token) {
        case QXmlStreamReader::StartElement: {
            if (rootDone) return std::nullopt;  // not well-formed anyway
            if (skipping) {
                // Nested elements are counted so that skipping returns to 0 at the removed
                // element's own end: a script holding one child goes 1, 2, 1, 0.
                ++skipping;
                break;
            }
            if (!sawRoot) {
                sawRoot = true;
                // The whole qualified name is compared: SVG in capitals passes as root, a prefixed
                // svg:svg doesn't.
                if (reader.qualifiedName().toString().toLower() != QLatin1String("svg")) return std::nullopt;
            } else if (isRemovedElement(reader.name())) {
                skipping = 1;
                break;
            }
            std::vector<Attr> attrs;
            bool hasDefaultNs = false;
            // The reader reports namespace declarations apart from the attributes. They are
            // written back as plain attributes; without them prefixes such as xlink would be
            // unbound in the output.
            for (const auto& ns : reader.namespaceDeclarations()) {
                if (ns.prefix().isEmpty()) {
                    hasDefaultNs = true;
                    attrs.push_back({QStringLiteral("xmlns"), ns.namespaceUri().toString()});
                } else {
                    attrs.push_back({"xmlns:" + ns.prefix().toString(), ns.namespaceUri().toString()});
                }
            }
            for (const auto& a : reader.attributes()) {
                QString value = a.value().toString();
                if (keepAttribute(a, value, depth)) attrs.push_back({a.qualifiedName().toString(), value});
            }
            if (level == 0) {
                // The pointer leads into attrs, and a push_back may move the entries, so it must
                // not be used after one.
                auto find = [&](const char* name) -> Attr* {
                    for (auto& a : attrs)
                        if (a.name == QLatin1String(name)) return &a;
                    return nullptr;
                };
                // When one side is missing, both are set: width 50 without a height and a viewBox
                // of "0 0 300 150" gives 300 by 150.
                if (!find("width") || !find("height")) {
                    QString w, h;
                    const Attr* vb = find("viewBox");
                    viewBoxSize(vb ? vb->value : QString(), w, h);
                    if (Attr* a = find("width")) a->value = w;
                    else attrs.push_back({QStringLiteral("width"), w});
                    if (Attr* a = find("height")) a->value = h;
                    else attrs.push_back({QStringLiteral("height"), h});
                }
                if (!hasDefaultNs) attrs.push_back({QStringLiteral("xmlns"), kSvgNamespace});
            }
            writer.writeStartElement(reader.qualifiedName().toString());
            for (const auto& a : attrs) writer.writeAttribute(a.name, a.value);
            ++level;
            break;
        }
        case QXmlStreamReader::EndElement:
            if (skipping) {
                --skipping;
                break;
            }
            writer.writeEndElement();
            if (--level == 0) rootDone = true;
            break;
        case QXmlStreamReader::Characters:
            if (skipping || level == 0) break;
            if (reader.isCDATA()) writer.writeCDATA(reader.text().toString());
            else writer.writeCharacters(reader.text().toString());
            break;
        default:  // declarations, DTDs, comments, processing instructions
            break;
        }
    }
    // Empty or cut-off text ends here too, as the reader reports a premature end.
    if (reader.hasError() || !sawRoot || !rootDone) return std::nullopt;
    return out;
}

}  // namespace

std::optional<QString> sanitizeSvg(const QString& text) { return sanitizeAt(text, 0); }

// The encoded text is plain ASCII, so fromLatin1 loses nothing. Commas in it become %2C, which
// lets svgFromDataUrl split such a URL at its first comma.
QString svgDataUrl(const QString& text) {
    // Percent-encoding as encodeURIComponent does it.
    const QByteArray encoded = QUrl::toPercentEncoding(text, "!'()*~-_.");
    return QStringLiteral("data:image/svg+xml;charset=utf-8,") + QString::fromLatin1(encoded);
}

}  // namespace tovasco::engine
