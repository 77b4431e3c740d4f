#pragma once
// Mixing rules of animated values: colours in linear light, gradients with
// resampled stops, counting text, and path morphs between two shapes.

#include "animation/values.h"
#include "document/records.h"

#include <QString>
#include <optional>
#include <vector>

namespace tovasco::model {

inline double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Mixes two colour texts in linear light; alpha mixes linearly and is kept in 0..1.
QString mixColorsLinear(const QString& a, const QString& b, double t);

struct GradientValueStop {
    QString color;
    double offset = 0;
    bool operator==(const GradientValueStop&) const = default;
};

// The value's stops with defaults applied, sorted by offset (stable).
std::vector<GradientValueStop> gradientValueStops(const GradientValue& value);
GradientValue gradientValueFromFill(const Fill& fill);
GradientValue interpolateGradientValue(const GradientValue& a, const GradientValue& b, double t);
// A linear or radial gradient fill (radial when the layer's own fill is radial).
Fill fillFromGradientValue(const GradientValue& value, const Fill& layerFill);
// Every stop takes the colour of the stop before it (the first the last one's).
GradientValue shiftGradientColors(const GradientValue& value);

struct CountFormat {
    QString prefix;
    QString suffix;
    double decimals = 0;
    QString separator = ",";
    bool operator==(const CountFormat&) const = default;
};
inline const CountFormat defaultCountFormat{};

// A count block's `format` option merged over the defaults.
CountFormat countFormatFromJson(const Json& format);
QString formatCount(double value, const CountFormat& format = defaultCountFormat);
// The first number in a text, whatever its separators; nothing without one.
std::optional<double> parseCountValue(const QString& text);

struct MorphShape {
    QString id;
    QString label;
    QString path;
};
// The target shapes offered for morphs, in order ("circle" first).
const std::vector<MorphShape>& morphShapes();

// The in-between shape of two path data texts at eased progress t.
QString morphPath(const QString& from, const QString& to, double t);
// The same, telling whether the result is an in-between shape made here.
MorphValue morphPathValue(const QString& from, const QString& to, double t);
// Whether the text is one of the 32 most recent in-between shapes.
bool isMorphPath(const QString& data);

// Largest number of cubic segments a morph prepares; longer paths switch
// from one shape to the other at the middle instead of morphing.
inline constexpr size_t kMaxMorphSegments = 1000;

}  // namespace tovasco::model
