/*
 * Turns colour text into channel numbers and back. normalizeHex brings accepted input to one fixed
 * layout, and parseColor depends on that layout to read channels by position. The canvas text, the
 * integer form and the mix all start from parseColor, so unreadable text acts as opaque black in
 * them.
 */
#include "document/colors.h"

#include "base/numbers.h"

namespace tovasco::model {

using base::clampNumber;
using base::roundHalfUp;

namespace {

bool isHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// Expects a character that isHexDigit accepts; parseColor gets this from normalizeHex. The last
// return takes whatever is left as A to F.
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return u - 'A' + 10;
}

// Rounds before clamping, and pads so that small values keep two digits: 10 gives "0a".
QString twoDigits(double channel) {
    const int v = static_cast<int>(clampNumber(roundHalfUp(channel), 0, 255));
    return QString::number(v, 16).rightJustified(2, u'0');
}

}  // namespace

bool matchesHexColorPattern(const QString& text) {
    const qsizetype start = text.startsWith(u'#') ? 1 : 0;
    const qsizetype n = text.size() - start;
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    for (qsizetype i = start; i < text.size(); ++i)
        if (!isHexDigit(text[i])) return false;
    return true;
}

std::optional<QString> normalizeHex(const QString& text) {
    const QString t = text.trimmed();
    if (!matchesHexColorPattern(t)) return std::nullopt;
    QString digits = (t.startsWith(u'#') ? t.mid(1) : t).toLower();
    if (digits.size() == 3 || digits.size() == 4) {
        QString doubled;
        for (QChar c : digits) doubled += QString(2, c);
        digits = doubled;
    }
    return QStringLiteral("#") + digits;
}

Rgba parseColor(const QString& text) {
    const auto hex = normalizeHex(text);
    if (!hex) return Rgba{0, 0, 0, 1};
    const QString& h = *hex;
    // Skips the "#": in "#ff8800", pair(1) reads positions 3 and 4, "88", giving 8 x 16 + 8 = 136.
    auto pair = [&](int i) { return hexValue(h[1 + i * 2]) * 16 + hexValue(h[2 + i * 2]); };
    Rgba c{double(pair(0)), double(pair(1)), double(pair(2)), 1};
    if (h.size() == 9) c.a = pair(3) / 255.0;
    return c;
}

QString formatHex(const Rgba& color) {
    QString out = QStringLiteral("#") + twoDigits(color.r) + twoDigits(color.g) + twoDigits(color.b);
    const double alpha = clampNumber(roundHalfUp(clampNumber(color.a, 0, 1) * 255), 0, 255);
    if (alpha != 255) out += twoDigits(alpha);
    return out;
}

QString toRgbaString(const QString& color) {
    const Rgba c = parseColor(color);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(base::formatNumberQ(c.r), base::formatNumberQ(c.g), base::formatNumberQ(c.b),
             base::formatNumberQ(c.a));
}

Rgb toRgb(const QString& color) {
    const Rgba c = parseColor(color);
    return Rgb{int(c.r), int(c.g), int(c.b)};
}

QString mixColors(const QString& a, const QString& b, double t) {
    const Rgba x = parseColor(a);
    const Rgba y = parseColor(b);
    // t is not clamped here; formatHex clamps the resulting channels. Half way from "#000000" to
    // "#ffffff" is 127.5, written as "#808080".
    return formatHex(Rgba{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                          x.a + (y.a - x.a) * t});
}

}  // namespace tovasco::model
