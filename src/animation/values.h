#pragma once
// Values of animatable properties while they are evaluated.

#include <QString>
#include <array>
#include <cmath>
#include <limits>
#include <variant>

namespace tovasco::model {

using Vec2 = std::array<double, 2>;

struct ShadowValue {
    QString color = "#000000";
    double blur = 0;
    double offsetX = 0;
    double offsetY = 0;
    double opacity = 0;  // 0..1
    bool operator==(const ShadowValue&) const = default;
};

struct StrokeValue {
    QString color = "#000000";
    double width = 0;  // 0: no stroke
    bool operator==(const StrokeValue&) const = default;
};

struct GlassValue {
    double blur = 0;  // 0..100
    QString tint = "#ffffff";
    double tintAmount = 0;  // 0..1
    bool operator==(const GlassValue&) const = default;
};

// The value of the gradient property: a flat record so that two values blend
// field by field. A field that is not a finite number (or an empty colour)
// counts as missing and takes its default when read.
struct GradientValue {
    static constexpr double missing = std::numeric_limits<double>::quiet_NaN();
    double n = 2;
    double angle = 0;
    double cx = 0.5;
    double cy = 0.5;
    double radius = 0.5;
    std::array<QString, 6> c;
    std::array<double, 6> o{missing, missing, missing, missing, missing, missing};

    bool operator==(const GradientValue& other) const {
        auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        if (!same(n, other.n) || !same(angle, other.angle) || !same(cx, other.cx) || !same(cy, other.cy) ||
            !same(radius, other.radius) || c != other.c)
            return false;
        for (size_t k = 0; k < 6; ++k)
            if (!same(o[k], other.o[k])) return false;
        return true;
    }
};

// The value of the morph property: path data of a 0..100 box; `morphing` is
// true when the data is an in-between shape made by morphing, not stored data.
struct MorphValue {
    QString path;
    bool morphing = false;
    bool operator==(const MorphValue&) const = default;
};

// One evaluated value; which alternative is used follows the property's kind:
// number, point (Vec2), colour or text (QString), toggle (bool), composite
// (shadow, stroke, gradient, glass) or shape (MorphValue).
using PropertyValue =
    std::variant<std::monostate, double, Vec2, QString, bool, ShadowValue, StrokeValue, GradientValue, GlassValue,
                 MorphValue>;

}  // namespace tovasco::model
