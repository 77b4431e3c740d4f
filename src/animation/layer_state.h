#pragma once
// What evaluation gives for a layer at a time.

#include "animation/values.h"

#include <optional>

namespace tovasco::model {

// The five placement fields are always present; every other field is present
// only when the layer has an evaluated block of that property (absent: the
// renderer uses the layer's own value).
struct AnimatedLayerState {
    double x = 0;
    double y = 0;
    double scale = 1;
    double rotation = 0;
    double opacity = 1;

    std::optional<QString> fill;
    std::optional<double> cornerRadius;
    std::optional<double> followPath;
    std::optional<Vec2> stretch;
    std::optional<Vec2> skew;
    std::optional<Vec2> size;
    std::optional<ShadowValue> shadow;
    std::optional<StrokeValue> stroke;
    std::optional<GradientValue> gradient;
    std::optional<double> count;
    std::optional<bool> visible;
    std::optional<QString> text;
    std::optional<double> letterSpacing;
    std::optional<double> brightness;
    std::optional<double> contrast;
    std::optional<double> saturation;
    std::optional<double> imageBlur;
    std::optional<double> pixelate;
    std::optional<double> dissolve;
    std::optional<double> lumaReveal;
    std::optional<double> glitch;
    std::optional<double> barrel;
    std::optional<double> scramble;
    std::optional<double> fontWeight;
    std::optional<double> lineHeight;
    std::optional<double> blur;
    std::optional<double> drawOn;
    std::optional<double> reveal;
    std::optional<GlassValue> glass;
    // Path data of the 0..100 box; `morphing` says whether it is an
    // in-between shape (drawn once, not worth caching) or a stored one.
    std::optional<MorphValue> morph;

    bool operator==(const AnimatedLayerState&) const = default;
};

}  // namespace tovasco::model
