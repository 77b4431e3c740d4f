#pragma once
// The interface's two font families ("Instrument Sans Variable" and "Geist
// Variable"), registered with Qt from the compiled-in files.

#include <functional>

namespace tovasco::ui {

// Registers the interface fonts unless they are known already, then calls done.
void loadInterfaceFonts(std::function<void()> done);

}  // namespace tovasco::ui
