/*
 * Reads hex colour texts into channels of 0 to 255 and an alpha of 0 to 1, and writes them as
 * rgba() text or a QColor. The functions that take text share parseColorText(), so they accept the
 * same forms.
 */
#include "render/colors.h"

#include "base/numbers.h"

namespace tovasco::engine {

namespace {

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

}  // namespace

Rgba parseColorText(const QString& input) {
    QString text = input.trimmed();
    if (text.startsWith('#')) text = text.mid(1);
    const qsizetype n = text.size();
    // Any other length, like a character that is not a hex digit, gives a default Rgba.
    if (n != 3 && n != 4 && n != 6 && n != 8) return {};
    int digits[8] = {};
    for (qsizetype i = 0; i < n; ++i) {
        digits[i] = hexDigit(text[i]);
        if (digits[i] < 0) return {};
    }
    int ch[4] = {0, 0, 0, 255};
    const bool shortForm = n <= 4;
    const int count = (n == 4 || n == 8) ? 4 : 3;
    // A short digit is doubled: f80 gives 255, 136, 0. Long pairs are joined, so an alpha of 80 is
    // 128 / 255, about 0.5.
    for (int i = 0; i < count; ++i) ch[i] = shortForm ? digits[i] * 17 : digits[2 * i] * 16 + digits[2 * i + 1];
    Rgba c;
    c.r = ch[0];
    c.g = ch[1];
    c.b = ch[2];
    c.a = count == 4 ? ch[3] / 255.0 : 1.0;
    return c;
}

QString rgbaText(const Rgba& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.r).arg(c.g).arg(c.b).arg(base::formatNumberQ(c.a));
}

QString rgbaText(const QString& color) { return rgbaText(parseColorText(color)); }

QColor colorFromText(const QString& text) {
    const Rgba c = parseColorText(text);
    QColor q(c.r, c.g, c.b);
    q.setAlphaF(static_cast<float>(c.a));
    return q;
}

}  // namespace tovasco::engine
