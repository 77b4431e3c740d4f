#include "animation/fill_color.h"

namespace tovasco::model {

QString fillBaseColor(const Fill& fill) {
    switch (fill.type) {
    case FillType::Solid: return fill.color;
    case FillType::Image:
    case FillType::Video: return QStringLiteral("#808080");
    case FillType::LinearGradient:
    case FillType::RadialGradient:
        // The first stop as stored, not the one with the smallest offset.
        return fill.stops.empty() ? QStringLiteral("#000000") : fill.stops.front().color;
    }
    return QStringLiteral("#000000");
}

}  // namespace tovasco::model
