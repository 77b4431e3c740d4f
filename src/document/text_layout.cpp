#include "document/text_layout.h"

namespace tovasco::model {

void fitTextBox(Layer&, double) {}

}  // namespace tovasco::model
