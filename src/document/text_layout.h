#pragma once
// Text layout of text layers. The model holds no font code: layout measures
// through a function that the text engine installs at start-up.

#include "document/records.h"

namespace tovasco::model {

// Sizes a text layer's box from its laid-out text: height always, width too
// when `autoWidth`. `previousWidth` is the width before the change that led
// here. Without an installed measurer the box is left as it is.
void fitTextBox(Layer& layer, double previousWidth);
inline void fitTextBox(Layer& layer) { fitTextBox(layer, layer.width); }

}  // namespace tovasco::model
