#include "shell/key_filter.h"

#include "files/prompts.h"
#include "shell/editor.h"
#include "shell/primitives/slot.h"

#include <QAbstractButton>
#include <algorithm>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>

namespace tovasco::ui {

namespace {

bool matchesAny(const KeyPress& press, const std::vector<QString>& keys) {
    for (const QString& key : keys)
        if (matchesShortcut(press, key)) return true;
    return false;
}

template <typename Test>
bool selfOrAncestor(const QWidget* widget, Test test) {
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (test(w)) return true;
    return false;
}

KeyFilter*& theFilter() {
    static KeyFilter* filter = nullptr;
    return filter;
}

}  // namespace

const EditorCommand* globalCommandFor(const CommandRegistry& registry, const KeyPress& press, bool desktop) {
    for (const EditorCommand& command : registry.commands()) {
        if (command.global == CommandGlobal::none) continue;
        if (matchesAny(press, commandKeys(command, desktop))) return &command;
    }
    return nullptr;
}

const EditorCommand* boundCommandFor(const CommandRegistry& registry, const KeyPress& press, bool desktop) {
    for (const EditorCommand& command : registry.commands()) {
        if (command.global != CommandGlobal::none) continue;
        if (matchesAny(press, commandKeys(command, desktop))) return &command;
    }
    return nullptr;
}

bool isControlKey(const KeyPress& press) {
    switch (press.key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: return true;
    default: return press.text == QLatin1String(" ");
    }
}

bool isEditableTarget(const QWidget* target) {
    return selfOrAncestor(target, [](const QWidget* w) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
            qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
            return true;
        if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
        return w->testAttribute(Qt::WA_InputMethodEnabled);
    });
}

bool keepsControlKeys(const QWidget* target) {
    return selfOrAncestor(target, [](const QWidget* w) {
        if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
            qobject_cast<const QTabBar*>(w) || qobject_cast<const QMenu*>(w) || qobject_cast<const QMenuBar*>(w) ||
            qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QListView*>(w))
            return true;
        // Our own slider is a plain widget with focusable thumbs.
        const QString slot = slotOf(w);
        return slot == u"slider" || slot == u"slider-thumb";
    });
}

bool keepsEveryKey(const QWidget* target) {
    return selfOrAncestor(target, [](const QWidget* w) { return slotOf(w) == u"text-editor"; });
}

bool dispatchShortcut(const KeyPress& press, const QWidget* target, const std::vector<ShortcutBinding>& bindings) {
    if (isModalOpen() || isEditableTarget(target)) return false;
    for (const ShortcutBinding& binding : bindings) {
        if (!matchesAny(press, binding.keys)) continue;
        if (binding.run) binding.run();
        return true;
    }
    return false;
}

// ---- KeyFilter

KeyFilter::KeyFilter() : QObject(qApp) {}

KeyFilter* KeyFilter::instance() { return theFilter(); }

namespace {

// Runs once the key press has been handled: a command may ask a question or
// make the editor screen anew, which must not happen inside the delivery.
void runSoon(Editor& editor, const QString& id) {
    QPointer<Editor> target(&editor);
    QTimer::singleShot(0, &editor, [target, id] {
        if (target) target->commands().runCommand(id);
    });
}

}  // namespace

void KeyFilter::attach(Editor& editor) {
    KeyFilter*& filter = theFilter();
    if (!filter) {
        filter = new KeyFilter;
        qApp->installEventFilter(filter);
        QObject::connect(filter, &QObject::destroyed, [] { theFilter() = nullptr; });
    }
    auto& editors = filter->editors_;
    editors.erase(std::remove_if(editors.begin(), editors.end(), [](const QPointer<Editor>& e) { return e.isNull(); }),
                  editors.end());
    for (const QPointer<Editor>& e : editors)
        if (e == &editor) return;
    editors.emplace_back(&editor);
}

Editor* KeyFilter::editorFor(QWidget* widget) const {
    const auto owning = [this](QWidget* from) -> Editor* {
        // Dialogs and popups are windows of their own whose parent leads back
        // to the editor window.
        for (QWidget* w = from; w; w = w->parentWidget()) {
            if (!w->isWindow()) continue;
            for (const QPointer<Editor>& editor : editors_)
                if (editor && editor->window() == w) return editor.data();
        }
        return nullptr;
    };
    if (Editor* editor = owning(widget)) return editor;
    return owning(QApplication::activeWindow());
}

bool KeyFilter::capture(Editor& editor, const KeyPress& press) {
    const EditorCommand* command = globalCommandFor(editor.commands(), press, editor.isDesktop());
    if (!command) return false;
    // The key is the command's even when it can't run now: nothing else acts on it.
    const bool waiting = editor.prompts().pending().has_value() ||
                         (command->global == CommandGlobal::unlessModal && isModalOpen());
    if (!waiting) runSoon(editor, command->id);
    return true;
}

bool KeyFilter::bubble(Editor& editor, const KeyPress& press, const QWidget* target) {
    if (isControlKey(press) && keepsControlKeys(target)) return false;
    const EditorCommand* command = boundCommandFor(editor.commands(), press, editor.isDesktop());
    if (!command) return false;
    const QString id = command->id;
    return dispatchShortcut(press, target, {{command->keys, [&editor, id] { runSoon(editor, id); }}});
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* receiver = static_cast<QWidget*>(watched);
    Editor* editor = editorFor(receiver);
    if (!editor) return false;
    if (keepsEveryKey(receiver)) return false;
    const KeyPress press = keyPressFrom(*static_cast<QKeyEvent*>(event));

    // Qt hands a key that a widget leaves on from the focused widget to its
    // parents, up to the window, calling this filter at each of them. A
    // global command takes its key at the first of them, before the widget
    // sees it; where none does, none does further up either.
    if (capture(*editor, press)) return true;

    // No widget took the key: it has reached the editor window.
    if (receiver != editor->window()) return false;
    QWidget* focus = QApplication::focusWidget();
    const QWidget* target = focus && focus->window() == receiver ? focus : receiver;
    return bubble(*editor, press, target);
}

}  // namespace tovasco::ui
