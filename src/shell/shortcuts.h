#pragma once
// Keyboard shortcuts as the commands declare them: accelerator texts such as
// "mod+shift+z", how they are shown to people, and whether a key press is
// one of them. No widget code: a Qt key event is first turned into a
// KeyPress value.

#include <QString>
#include <Qt>

class QKeyEvent;

namespace tovasco::ui {

// One key press, as the shortcut matching reads it.
struct KeyPress {
    // The Qt key of the character the key stands for (Shift+1 on a US
    // keyboard is Qt::Key_Exclam).
    int key = 0;
    // Where the key sits, for the keys matched by place: the Qt key of the
    // US keyboard's digit, "[", "]" or space at that place (Shift+1 is
    // Qt::Key_1 here); 0 when the key is none of those.
    int code = 0;
    // The character the press types, if any.
    QString text;
    // Ctrl, Meta, Alt and Shift only (the keypad flag is `numpad`).
    Qt::KeyboardModifiers modifiers;
    // The key is on the numeric keypad.
    bool numpad = false;
};

// Reads a Qt key event: the keypad modifier becomes `numpad`, and the digit
// row, the brackets and space are placed by their scan code (an event
// without one, such as a synthesised one, is placed by its key).
KeyPress keyPressFrom(const QKeyEvent& event);

// Whether a key press is the accelerator: the key must match (digits by the
// physical key or the keypad, "plus" by "+" or the keypad's add key, "[", "]"
// and "space" by their keys, other keys by their lower-case name) and the
// modifiers exactly (Ctrl or Meta for "mod", Shift for "shift", Alt for "alt").
bool matchesShortcut(const KeyPress& press, const QString& accelerator);

// The display text of an accelerator: "Ctrl+Shift+Z", or with the macOS
// glyphs "⇧⌘Z". This program shows the first form.
QString formatShortcut(const QString& accelerator, bool mac = false);

}  // namespace tovasco::ui
