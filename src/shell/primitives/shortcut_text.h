#pragma once
// How shortcuts read in tooltips, hints and menus. Accelerators are written
// "Ctrl+S" style; elsewhere than macOS they show as written.

#include <QString>

namespace tovasco::ui {

// A shortcut shown on its own (a key cap, a menu's shortcut column).
QString platformShortcutLabel(const QString& text);
// A longer text that mentions shortcuts ("Zoom in (Ctrl+=)").
QString platformShortcutText(const QString& text);

}  // namespace tovasco::ui
