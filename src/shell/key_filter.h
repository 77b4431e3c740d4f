#pragma once
// The one place where the editor decides what a key does. One filter on the
// application sees every key press twice over:
//
//  1. before any widget (at the widget that has the focus): a global command
//     whose key it is always takes the key, also from a text field, and runs
//     unless a prompt is waiting for an answer, or the command is one that
//     waits while a modal dialog is open;
//  2. once no widget took the key (when it reaches the editor window): the
//     other commands with keys run, unless a modal dialog is open or the key
//     was pressed in a text field; arrows, Escape, Enter and Space stay with
//     the tabs, menus, buttons, sliders and lists that use them.
//
// Menus and buttons only show the keys; none of them binds one.

#include "shell/command_registry.h"
#include "shell/shortcuts.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QWidget;

namespace tovasco::ui {

class Editor;

// ---- What a key means for the commands (no widget code).

// The first global command, in registry order, one of whose keys the press is.
const EditorCommand* globalCommandFor(const CommandRegistry& registry, const KeyPress& press, bool desktop);
// The first command with keys that is not global, in registry order, one of
// whose keys the press is.
const EditorCommand* boundCommandFor(const CommandRegistry& registry, const KeyPress& press, bool desktop);
// Arrow keys, Escape, Enter and Space: the keys that focused controls keep.
bool isControlKey(const KeyPress& press);

// ---- What the focused widget is.

// A text field, text area, spin box or editable list, or any widget that
// takes typed text (input method enabled), or a widget inside one.
bool isEditableTarget(const QWidget* target);
// A button (also a tab, a toggle or a select), a menu or menu bar, a slider
// or scroll bar, or a list; or a widget inside one.
bool keepsControlKeys(const QWidget* target);

// A widget that keeps every key pressed in it (slot "text-editor", the
// on-canvas text editor), or a widget inside one: no command takes its keys,
// not even a global one.
bool keepsEveryKey(const QWidget* target);

// One key binding: its accelerators and what it does.
struct ShortcutBinding {
    std::vector<QString> keys;
    std::function<void()> run;
};

// Runs the first binding one of whose keys the press is and returns true;
// nothing (false) while a modal dialog is open or when `target` is editable.
bool dispatchShortcut(const KeyPress& press, const QWidget* target, const std::vector<ShortcutBinding>& bindings);

// ---- The filter.

class KeyFilter final : public QObject {
    Q_OBJECT
public:
    // Installs the application's filter (once) and lets it send the keys of
    // the editor's window (and of its dialogs and menus) to the editor's
    // commands. An editor that goes away is forgotten.
    static void attach(Editor& editor);
    // The application's filter, if one is installed.
    static KeyFilter* instance();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyFilter();
    // The editor whose window holds `widget`, through the parents of its
    // dialogs and popups; else the one of the active window.
    Editor* editorFor(QWidget* widget) const;
    bool capture(Editor& editor, const KeyPress& press);
    bool bubble(Editor& editor, const KeyPress& press, const QWidget* target);

    std::vector<QPointer<Editor>> editors_;
};

}  // namespace tovasco::ui
