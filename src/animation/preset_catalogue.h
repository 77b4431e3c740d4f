#pragma once
// Assembles the preset catalogue once; animationPresets() holds the result.

#include "animation/presets.h"

#include <vector>

namespace tovasco::model {

std::vector<AnimationPreset> buildPresetCatalogue();

}  // namespace tovasco::model
