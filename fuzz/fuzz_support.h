#pragma once
// Sets up what the engine needs to run headless in a fuzz target, and checks
// shared by several targets.

#include <QString>

namespace fuzz_support {
void startQt();

// Aborts unless `svg` is SVG that reads back without scripts, foreign
// objects, event handlers or links to anything outside the picture; SVG
// pictures embedded as data are checked the same way, `depth` levels deep.
void checkCleanSvg(const QString& svg, int depth = 4);
}  // namespace fuzz_support
