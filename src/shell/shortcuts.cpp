/*
 * Turns key events into plain KeyPress values, tests them against accelerator texts and formats
 * those texts for display. keyPressFrom() records both the key's character and its place on the
 * keyboard. matchesShortcut() then compares the place for digits, brackets and space, and the
 * character or name for the rest, before it checks the modifiers. formatShortcut() works on the
 * accelerator text alone and needs no key press.
 */
#include "shell/shortcuts.h"

#include <QKeyEvent>
#include <QStringList>

namespace tovasco::ui {

namespace {

bool isPlacedKey(int key) {
    return (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_BracketLeft || key == Qt::Key_BracketRight ||
           key == Qt::Key_Space;
}

// The key at an X keyboard (xkb) key code, which is what Qt reports as the
// scan code on Linux: the evdev code plus 8.
int keyAtScanCode(quint32 scanCode) {
    // The digits 1 to 9 have consecutive codes: 10 gives Key_1 and 18 gives Key_9. Zero follows at
    // 19, so it needs its own case.
    if (scanCode >= 10 && scanCode <= 18) return Qt::Key_1 + static_cast<int>(scanCode - 10);
    switch (scanCode) {
    case 19: return Qt::Key_0;
    case 34: return Qt::Key_BracketLeft;
    case 35: return Qt::Key_BracketRight;
    case 65: return Qt::Key_Space;
    // Zero means that the key is not matched by place.
    default: return 0;
    }
}

// The lower-case name of a key as accelerators write it.
QString keyName(const KeyPress& press) {
    const int key = press.key;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("enter");
    case Qt::Key_Escape: return QStringLiteral("escape");
    case Qt::Key_Delete: return QStringLiteral("delete");
    case Qt::Key_Backspace: return QStringLiteral("backspace");
    case Qt::Key_Tab: return QStringLiteral("tab");
    case Qt::Key_Left: return QStringLiteral("arrowleft");
    case Qt::Key_Right: return QStringLiteral("arrowright");
    case Qt::Key_Up: return QStringLiteral("arrowup");
    case Qt::Key_Down: return QStringLiteral("arrowdown");
    case Qt::Key_Home: return QStringLiteral("home");
    case Qt::Key_End: return QStringLiteral("end");
    case Qt::Key_PageUp: return QStringLiteral("pageup");
    case Qt::Key_PageDown: return QStringLiteral("pagedown");
    default: break;
    }
    // Key_F5 - Key_F1 + 1 is 5, which gives "f5".
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return QStringLiteral("f%1").arg(key - Qt::Key_F1 + 1);
    // Qt keys in this range equal the character's code, so Key_Z becomes "z". Special keys lie
    // above it and fall back to the typed text.
    if (key > 0 && key <= 0xffff) return QString(QChar(char16_t(key))).toLower();
    return press.text.toLower();
}

}  // namespace

KeyPress keyPressFrom(const QKeyEvent& event) {
    KeyPress press;
    press.key = event.key();
    press.text = event.text();
    const Qt::KeyboardModifiers held = event.modifiers();
    // Drops other flags, such as the keypad's.
    press.modifiers = held & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier);
    press.numpad = held.testFlag(Qt::KeypadModifier);
    // On a French layout the key at code 10 types "&" unshifted, yet its code is Key_1, so digit
    // shortcuts work there. Keypad keys skip the scan code and are placed by the next line: a
    // keypad 5 reporting Key_5 gets code Key_5.
    press.code = press.numpad ? 0 : keyAtScanCode(event.nativeScanCode());
    if (press.code == 0 && isPlacedKey(press.key)) press.code = press.key;
    return press;
}

bool matchesShortcut(const KeyPress& press, const QString& accelerator) {
    // "mod+shift+z" splits into "mod", "shift" and "z", and the last part is the key. Splitting
    // yields at least one part, so back() is valid even for an empty accelerator, whose empty key
    // matches nothing. As "+" is the separator, the plus key is written "plus".
    const QStringList parts = accelerator.toLower().split(QLatin1Char('+'));
    const QString& key = parts.back();
    const bool wantMod = parts.contains(QStringLiteral("mod"));
    const bool wantShift = parts.contains(QStringLiteral("shift"));
    const bool wantAlt = parts.contains(QStringLiteral("alt"));

    bool keyMatches = false;
    // isDigit() also accepts digits of other scripts; the second test limits this to 0 to 9.
    if (key.size() == 1 && key[0].isDigit() && key[0].unicode() < 0x80) {
        keyMatches = press.code == Qt::Key_0 + key[0].digitValue();
    } else if (key == QLatin1String("plus")) {
        keyMatches = press.key == Qt::Key_Plus || press.text == QLatin1String("+");
    } else if (key == QLatin1String("[")) {
        keyMatches = press.code == Qt::Key_BracketLeft;
    } else if (key == QLatin1String("]")) {
        keyMatches = press.code == Qt::Key_BracketRight;
    } else if (key == QLatin1String("space")) {
        keyMatches = press.code == Qt::Key_Space;
    } else {
        keyMatches = !key.isEmpty() && keyName(press) == key;
    }
    if (!keyMatches) return false;

    const Qt::KeyboardModifiers held = press.modifiers;
    const bool mod = held.testFlag(Qt::ControlModifier) || held.testFlag(Qt::MetaModifier);
    // An extra modifier fails as well as a missing one: Ctrl+Shift+Z is not "mod+z".
    return mod == wantMod && held.testFlag(Qt::ShiftModifier) == wantShift &&
           held.testFlag(Qt::AltModifier) == wantAlt;
}

namespace {

QString keyText(const QString& key, bool mac) {
    struct Named {
        const char* name;
        const char* mac;
        const char* other;
    };
    static const Named named[] = {
        {"delete", "⌦", "Del"},     {"del", "⌦", "Del"},       {"backspace", "⌫", "Backspace"},
        {"enter", "↩", "Enter"},    {"escape", "⎋", "Esc"},    {"esc", "⎋", "Esc"},
        {"arrowleft", "←", "←"},    {"arrowright", "→", "→"},  {"arrowup", "↑", "↑"},
        {"arrowdown", "↓", "↓"},    {"space", "Space", "Space"}, {"scroll", "Scroll", "Scroll"},
        {"plus", "+", "+"},
    };
    // Names are compared as they stand, so they must be lower case. Single characters not listed
    // are upper-cased, and other names such as "pageup" are returned unchanged.
    for (const Named& n : named)
        if (key == QLatin1String(n.name)) return QString::fromUtf8(mac ? n.mac : n.other);
    if (key.size() == 1) return key.toUpper();
    return key;
}

}  // namespace

QString formatShortcut(const QString& accelerator, bool mac) {
    QStringList parts = accelerator.split(QLatin1Char('+'), Qt::SkipEmptyParts);
    QString key;
    // In "mod++" the last plus is the key. Skipping empty parts leaves just "mod", so nothing is
    // taken off the list and the result is "Ctrl++".
    if (accelerator.endsWith(QLatin1String("++"))) {
        key = QStringLiteral("+");
    } else if (!parts.isEmpty()) {
        key = parts.takeLast();
    }
    const bool mod = parts.contains(QStringLiteral("mod")) || parts.contains(QStringLiteral("ctrl"));
    const bool alt = parts.contains(QStringLiteral("alt"));
    const bool shift = parts.contains(QStringLiteral("shift"));
    const QString text = keyText(key, mac);
    if (mac) {
        QString out;
        if (alt) out += QStringLiteral("⌥");
        if (shift) out += QStringLiteral("⇧");
        if (mod) out += QStringLiteral("⌘");
        return out + text;
    }
    QStringList out;
    // The order is fixed here, whatever order the accelerator uses: "shift+mod+z" also gives
    // "Ctrl+Shift+Z".
    if (mod) out << QStringLiteral("Ctrl");
    if (alt) out << QStringLiteral("Alt");
    if (shift) out << QStringLiteral("Shift");
    out << text;
    return out.join(QLatin1Char('+'));
}

}  // namespace tovasco::ui
