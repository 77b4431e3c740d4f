#pragma once
// The desktop's dark-mode setting: the freedesktop settings portal
// (org.freedesktop.appearance color-scheme) over D-Bus, followed live; where
// there is no portal, the lightness of the desktop's palette at start.

#include "shell/frame_state.h"

namespace tovasco::ui {

// The portal's color-scheme value: 1 prefers dark, 2 prefers light, 0 none.
std::optional<bool> prefersDarkFromColorScheme(uint value);

SystemColorScheme desktopColorScheme();

}  // namespace tovasco::ui
