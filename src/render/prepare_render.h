#pragma once
// Makes an off-screen drawing of a project complete: every font its text
// uses is loaded and every icon picture it shows is ready before the first
// frame is drawn. Exports call it first; it may block while an icon set loads.

#include "document/records.h"

namespace tovasco::engine {

void prepareProjectForRender(const model::Project& project);

}  // namespace tovasco::engine
