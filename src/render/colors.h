#pragma once
// Colour texts of the document ("#rrggbb" or "#rrggbbaa") as the drawing code
// needs them: channels, QColor and the canvas text "rgba(r, g, b, a)".

#include <QColor>
#include <QString>

namespace tovasco::engine {

struct Rgba {
    int r = 0, g = 0, b = 0;
    double a = 1;  // 0..1
    bool operator==(const Rgba&) const = default;
};

// An optional "#" and 3, 4, 6 or 8 hexadecimal digits, any case; anything
// else reads as opaque black.
Rgba parseColorText(const QString& text);

// "rgba(r, g, b, a)" with the alpha as shortest number text.
QString rgbaText(const QString& color);
QString rgbaText(const Rgba& color);

// Straight-alpha QColor of a colour text.
QColor colorFromText(const QString& text);

}  // namespace tovasco::engine
