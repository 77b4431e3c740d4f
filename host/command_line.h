#pragma once
// "--help" and "--version" are answered on the terminal by the launch that
// gets them, before it looks for a running instance or makes a window.

#include <optional>

namespace tovasco::host {

// The exit code when the command line asked for help or the version; none
// when the program is to start.
std::optional<int> answerCommandLine(int argc, char** argv);

}  // namespace tovasco::host
