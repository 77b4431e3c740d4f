#include "render/text_node.h"

#include "base/numbers.h"

namespace tovasco::engine {

// Until the text engine's layout is available the text box is drawn as
// stored: no laid-out lines.
void buildTextNode(RenderNode& node, const model::Layer& layer, const model::AnimatedLayerState& state,
                   const RenderOptions&) {
    node.width = layer.width;
    node.height = layer.height;
    node.centerX = state.x + node.pivotX * layer.width;
    node.centerY = state.y + node.pivotY * layer.height;
    node.letterSpacing = state.letterSpacing.value_or(layer.font.letterSpacing);
}

}  // namespace tovasco::engine
