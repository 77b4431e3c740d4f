#pragma once
// Colour texts of the document as QColor for drawing.

#include "document/colors.h"

#include <QColor>
#include <QString>

namespace tovasco::engine {

// Straight-alpha QColor of a colour text (text that is not a colour is black).
inline QColor colorFromText(const QString& text) {
    const model::Rgba c = model::parseColor(text);
    QColor q;
    q.setRgbF(static_cast<float>(c.r / 255), static_cast<float>(c.g / 255), static_cast<float>(c.b / 255),
              static_cast<float>(c.a));
    return q;
}

}  // namespace tovasco::engine
