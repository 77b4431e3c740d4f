/*
 * Converts a fill from one type to another, adds gradient stops, wraps angles and translates
 * between fill types and their toggle strings. The functions keep no state and leave their
 * arguments untouched. A conversion takes over what the new type can use (stops or a base colour)
 * and gives the rest fixed starting values.
 */
#include "features/properties/fill_logic.h"

#include "animation/fill_color.h"
#include "base/numbers.h"
#include "document/colors.h"
#include "document/frame_commands.h"

#include <algorithm>
#include <cmath>

namespace tovasco::ui::properties {

using model::Fill;
using model::FillType;
using model::GradientStop;

namespace {

std::vector<GradientStop> twoStops(const QString& a, const QString& b) {
    GradientStop first;
    first.color = a;
    first.offset = 0;
    GradientStop second;
    second.color = b;
    second.offset = 1;
    return {first, second};
}

// The stops a gradient starts with when made from `current`.
std::vector<GradientStop> startingStops(const Fill& current) {
    // Going between linear and radial keeps the stops with their offsets and order; only the
    // geometry starts afresh.
    if (current.isGradient()) return current.stops;
    if (current.isMedia()) return twoStops("#808080", "#404040");
    return twoStops(current.color, model::mixColors(current.color, "#000000", 0.45));
}

}  // namespace

Fill convertFill(const Fill& current, FillType type, const QString& firstImageId, const QString& firstVideoId) {
    // Choosing the current type again must not reset its stops, angle or asset id.
    if (type == current.type) return current;
    switch (type) {
    case FillType::Solid:
        return Fill::solid(current.isGradient() ? model::fillBaseColor(current) : QStringLiteral("#808080"));
    case FillType::LinearGradient: {
        Fill f;
        f.type = FillType::LinearGradient;
        f.angle = 90;
        f.stops = startingStops(current);
        return f;
    }
    case FillType::RadialGradient: {
        Fill f;
        f.type = FillType::RadialGradient;
        f.center = {0.5, 0.5};
        f.radius = 0.5;
        f.stops = startingStops(current);
        return f;
    }
    case FillType::Image: {
        Fill f;
        f.type = FillType::Image;
        f.assetId = firstImageId;
        f.fit = "cover";
        return f;
    }
    case FillType::Video: return model::makeVideoFill(firstVideoId);
    }
    return current;
}

std::vector<GradientStop> addGradientStop(const std::vector<GradientStop>& stops) {
    // With fewer than two stops there is no gap to split, and sorted[widest + 1] below would be
    // out of range.
    if (stops.size() >= kMaxGradientStops || stops.size() < 2) return stops;
    // The search needs neighbours by offset, but stops may be stored in another order. Offsets 0,
    // 1, 0.2 sort to 0, 0.2, 1; the widest gap is 0.8, so the result is 0, 1, 0.2, 0.6.
    std::vector<GradientStop> sorted = stops;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.offset < b.offset; });
    size_t widest = 0;
    double gap = -1;
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        const double g = sorted[i + 1].offset - sorted[i].offset;
        if (g > gap) {
            gap = g;
            widest = i;
        }
    }
    GradientStop stop;
    stop.offset = base::roundTo((sorted[widest].offset + sorted[widest + 1].offset) / 2, 2);
    stop.color = model::mixColors(sorted[widest].color, sorted[widest + 1].color, 0.5);
    std::vector<GradientStop> out = stops;
    out.push_back(stop);
    return out;
}

double storedGradientAngle(double degrees) {
    // fmod keeps the sign of its argument, so a turn is added and the remainder taken again: -90
    // becomes 270, while 360 and 720 become 0.
    const double a = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
    return a == 0 ? 0 : a;
}

QString fillTypeValue(FillType type) {
    switch (type) {
    case FillType::Solid: return "solid";
    case FillType::LinearGradient: return "linear";
    case FillType::RadialGradient: return "radial";
    case FillType::Image: return "image";
    case FillType::Video: return "video";
    }
    return "solid";
}

FillType fillTypeOfValue(const QString& value) {
    if (value == "linear") return FillType::LinearGradient;
    if (value == "radial") return FillType::RadialGradient;
    if (value == "image") return FillType::Image;
    if (value == "video") return FillType::Video;
    return FillType::Solid;
}

}  // namespace tovasco::ui::properties
