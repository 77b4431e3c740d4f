/*
 * Checks how accelerator strings such as "mod+shift+z" become labels and how they are matched
 * against key presses. Labels are compared in both platform styles from one table. Matching is
 * first tried on KeyPress values built by hand, which allows combinations of key, place and text
 * to be set freely. The last test starts from Qt events instead and passes what keyPressFrom makes
 * of them to matchesShortcut, so it covers the whole path from event to match.
 */
#include "shell/shortcuts.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace tovasco::ui;

namespace {

// `code` is the Qt key that names the physical place and stays 0 when the place is unknown, in
// which case a match has to come from the key or its text.
KeyPress press(int key, Qt::KeyboardModifiers modifiers, const QString& text = {}, int code = 0,
               bool numpad = false) {
    KeyPress p;
    p.key = key;
    p.code = code;
    p.text = text;
    p.modifiers = modifiers;
    p.numpad = numpad;
    return p;
}

constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Alt = Qt::AltModifier;

TEST(FormatShortcut, ShowsEveryNamedKeyOnBothPlatforms) {
    struct Case {
        const char* accelerator;
        const char* other;
        const char* mac;
    };
    // "mod" and "ctrl" give the same label, and modifiers are printed in a fixed order however
    // they are written: "shift+alt+mod+v" becomes "Ctrl+Alt+Shift+V" or "⌥⇧⌘V". The plus key needs
    // care because plus is also the separator: "mod+plus" and "mod++" both have to give "Ctrl++".
    const Case cases[] = {
        {"mod+shift+z", "Ctrl+Shift+Z", "⇧⌘Z"},
        {"ctrl+b", "Ctrl+B", "⌘B"},
        {"mod+alt+shift+c", "Ctrl+Alt+Shift+C", "⌥⇧⌘C"},
        {"shift+alt+mod+v", "Ctrl+Alt+Shift+V", "⌥⇧⌘V"},
        {"alt+a", "Alt+A", "⌥A"},
        {"mod+/", "Ctrl+/", "⌘/"},
        {"mod+]", "Ctrl+]", "⌘]"},
        {"shift+1", "Shift+1", "⇧1"},
        {"delete", "Del", "⌦"},
        {"del", "Del", "⌦"},
        {"backspace", "Backspace", "⌫"},
        {"enter", "Enter", "↩"},
        {"escape", "Esc", "⎋"},
        {"esc", "Esc", "⎋"},
        {"arrowleft", "←", "←"},
        {"shift+arrowright", "Shift+→", "⇧→"},
        {"arrowup", "↑", "↑"},
        {"arrowdown", "↓", "↓"},
        {"space", "Space", "Space"},
        {"mod+scroll", "Ctrl+Scroll", "⌘Scroll"},
        {"shift+scroll", "Shift+Scroll", "⇧Scroll"},
        {"mod+plus", "Ctrl++", "⌘+"},
        {"mod+shift+plus", "Ctrl+Shift++", "⇧⌘+"},
        {"mod++", "Ctrl++", "⌘+"},
        {"mod+=", "Ctrl+=", "⌘="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accelerator);
        EXPECT_EQ(formatShortcut(QString::fromUtf8(c.accelerator)), QString::fromUtf8(c.other));
        // The second argument selects the Mac style; without it the other platforms' style is
        // used.
        EXPECT_EQ(formatShortcut(QString::fromUtf8(c.accelerator), true), QString::fromUtf8(c.mac));
    }
}

TEST(MatchesShortcut, KeysAndExactModifiers) {
    struct Case {
        KeyPress press;
        const char* accelerator;
        bool matches;
    };
    // Modifiers have to agree exactly, so Ctrl+Alt+Shift+C does not trigger "mod+c", and
    // Shift+Space does not trigger "space". "mod" accepts either Control or Meta. Digits and
    // brackets can match by place even when the key and text say something else, while the keypad
    // plus matches "mod+plus" but not "mod+=".
    const Case cases[] = {
        // Shift+1 types "!" on a US keyboard: the physical key is the digit.
        {press(Qt::Key_Exclam, Shift, "!", Qt::Key_1), "shift+1", true},
        // On a French keyboard the unshifted digit key types "&".
        {press(Qt::Key_Ampersand, Shift, "1", Qt::Key_1), "shift+1", true},
        {press(Qt::Key_1, {}, "1", Qt::Key_1, true), "shift+1", false},
        {press(Qt::Key_0, Ctrl, {}, Qt::Key_0, true), "mod+0", true},
        {press(Qt::Key_Exclam, Shift, "!", Qt::Key_1), "shift+2", false},
        // Zoom in: Ctrl+=, Ctrl+numpad +, Ctrl+Shift+= (which types "+").
        {press(Qt::Key_Equal, Ctrl), "mod+=", true},
        {press(Qt::Key_Plus, Ctrl, "+", 0, true), "mod+plus", true},
        {press(Qt::Key_Plus, Ctrl | Shift, "+"), "mod+shift+plus", true},
        {press(Qt::Key_Plus, Ctrl, "+", 0, true), "mod+=", false},
        // Copy animations against copy.
        {press(Qt::Key_C, Ctrl | Alt | Shift), "mod+alt+shift+c", true},
        {press(Qt::Key_C, Ctrl), "mod+alt+shift+c", false},
        {press(Qt::Key_C, Ctrl | Alt | Shift), "mod+c", false},
        {press(Qt::Key_C, Ctrl), "mod+c", true},
        {press(Qt::Key_C, Qt::MetaModifier), "mod+c", true},
        {press(Qt::Key_C, {}), "mod+c", false},
        // Brackets by place: Ctrl+Shift+] types "}".
        {press(Qt::Key_BraceRight, Ctrl | Shift, "}", Qt::Key_BracketRight), "mod+shift+]", true},
        {press(Qt::Key_BracketLeft, Ctrl, "[", Qt::Key_BracketLeft), "mod+[", true},
        {press(Qt::Key_BracketLeft, Ctrl, "[", Qt::Key_BracketLeft), "mod+]", false},
        {press(Qt::Key_Space, {}, " ", Qt::Key_Space), "space", true},
        {press(Qt::Key_Space, Shift, " ", Qt::Key_Space), "space", false},
        // Named keys and letters.
        {press(Qt::Key_Return, {}), "enter", true},
        {press(Qt::Key_Enter, {}, {}, 0, true), "enter", true},
        {press(Qt::Key_Escape, {}), "escape", true},
        {press(Qt::Key_Delete, {}), "delete", true},
        {press(Qt::Key_Backspace, {}), "backspace", true},
        {press(Qt::Key_Left, Shift), "shift+arrowleft", true},
        {press(Qt::Key_Left, {}), "shift+arrowleft", false},
        {press(Qt::Key_F5, {}), "f5", true},
        {press(Qt::Key_H, Shift, "H"), "shift+h", true},
        {press(Qt::Key_Z, Ctrl | Shift), "MOD+SHIFT+Z", true},
        {press(Qt::Key_Slash, Ctrl), "mod+/", true},
        {press(Qt::Key_Comma, Ctrl), "mod+,", true},
        {press(Qt::Key_Minus, Ctrl), "mod+-", true},
        {press(Qt::Key_P, {}), "p", true},
        {press(Qt::Key_O, {}), "p", false},
    };
    for (const Case& c : cases) {
        // Several rows share an accelerator, so the key number is added to tell which one failed.
        SCOPED_TRACE(std::string(c.accelerator) + " key " + std::to_string(c.press.key));
        EXPECT_EQ(matchesShortcut(c.press, QString::fromUtf8(c.accelerator)), c.matches);
    }
}

TEST(KeyPressFrom, ReadsPlaceAndKeypadFromQtEvents) {
    // Shift+1 on a US keyboard under X or Wayland: scan code 10 is the 1 key.
    const QKeyEvent exclam(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, 10, 0, 0, "!");
    // The key stays the typed "!" while the scan code supplies the place, Key_1. Both are kept,
    // and the place is what lets "shift+1" match.
    const KeyPress p = keyPressFrom(exclam);
    EXPECT_EQ(p.key, Qt::Key_Exclam);
    EXPECT_EQ(p.code, Qt::Key_1);
    EXPECT_EQ(p.text, "!");
    EXPECT_EQ(p.modifiers, Qt::ShiftModifier);
    EXPECT_TRUE(matchesShortcut(p, "shift+1"));

    // Ctrl+numpad +: the keypad flag leaves the modifiers.
    const QKeyEvent add(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 86, 0, 0, "+");
    // The keypad flag moves into `numpad`. Left among the modifiers it would count as an extra
    // one, and modifiers are compared exactly.
    const KeyPress q = keyPressFrom(add);
    EXPECT_TRUE(q.numpad);
    EXPECT_EQ(q.modifiers, Qt::ControlModifier);
    EXPECT_TRUE(matchesShortcut(q, "mod+plus"));

    // A synthesised event has no scan code: its key places it.
    const QKeyEvent zero(QEvent::KeyPress, Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(matchesShortcut(keyPressFrom(zero), "mod+0"));
    // Scan code 35 is the right bracket's place under X or Wayland; the brace event below uses the
    // same code with another key and text.
    const QKeyEvent bracket(QEvent::KeyPress, Qt::Key_BracketRight, Qt::ControlModifier, 35, 0, 0, "]");
    EXPECT_TRUE(matchesShortcut(keyPressFrom(bracket), "mod+]"));
    // Ctrl+Shift+] types "}" at the same place.
    const QKeyEvent brace(QEvent::KeyPress, Qt::Key_BraceRight, Qt::ControlModifier | Qt::ShiftModifier, 35, 0, 0,
                          "}");
    EXPECT_TRUE(matchesShortcut(keyPressFrom(brace), "mod+shift+]"));
    // A keypad digit counts as that digit.
    const QKeyEvent numpadOne(QEvent::KeyPress, Qt::Key_1, Qt::ShiftModifier | Qt::KeypadModifier, 87, 0, 0, "1");
    // The keypad flag must not stand in the way here either: what remains is Shift alone, as the
    // accelerator asks.
    EXPECT_TRUE(matchesShortcut(keyPressFrom(numpadOne), "shift+1"));
}

}  // namespace
