#pragma once
// Sets up what the engine needs to run headless in a fuzz target.

namespace fuzz_support {
void startQt();
}
