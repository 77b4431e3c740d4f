#pragma once
// The text part of the render list: a text layer's laid-out text, font and
// box at a time, with counting and scrambled (decoding) text.

#include "animation/layer_state.h"
#include "document/records.h"
#include "render/render_list.h"

namespace tovasco::engine {

// Fills the text fields of `node` (layout, font, letter spacing, units) and
// places its box by the layer's alignment.
void buildTextNode(RenderNode& node, const model::Layer& layer, const model::AnimatedLayerState& state,
                   const RenderOptions& options);

}  // namespace tovasco::engine
