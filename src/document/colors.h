#pragma once
// Colour text helpers: every colour of the document passes through these.
// Colour text is "#" and six or eight lower-case hexadecimal digits.

#include <QString>
#include <optional>

namespace tovasco::model {

struct Rgba {
    double r = 0;  // 0..255
    double g = 0;
    double b = 0;
    double a = 1;  // 0..1
    bool operator==(const Rgba&) const = default;
};

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb&) const = default;
};

// An optional "#" and 3, 4, 6 or 8 hexadecimal digits, any case.
bool matchesHexColorPattern(const QString& text);

// Lower-case "#" and six or eight digits (short forms doubled digit by digit);
// nothing when the trimmed text is not a colour.
std::optional<QString> normalizeHex(const QString& text);

// Text that is not a colour reads as "#000000".
Rgba parseColor(const QString& text);

// "#rrggbb", with "aa" = round(a x 255) appended unless that rounds to ff: an
// alpha within half a step of 1 counts as opaque, so "#ff0000ff" and
// "#ff0000" never differ only by rounding.
QString formatHex(const Rgba& color);

// "rgba(r, g, b, a)" as the 2D canvas takes it.
QString toRgbaString(const QString& color);
Rgb toRgb(const QString& color);

// Channel-wise linear mix a + (b - a) x t, alpha included.
QString mixColors(const QString& a, const QString& b, double t);

}  // namespace tovasco::model
