/*
 * Passes shortcut text through unchanged, for key caps and longer hints alike.
 */
#include "shell/primitives/shortcut_text.h"

namespace tovasco::ui {

QString platformShortcutLabel(const QString& text) {
    return text;
}

QString platformShortcutText(const QString& text) {
    return text;
}

}  // namespace tovasco::ui
