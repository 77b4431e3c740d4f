/*
 * Puts an editor and its root widget into a window, attaches the key filter and the optional
 * probe, and queues the start-up sequence.
 */
#include "shell/editor_window.h"

#include "shell/editor_frame.h"
#include "shell/editor_probe.h"
#include "shell/key_filter.h"

#include <QIcon>
#include <QTimer>
#include <QVBoxLayout>

namespace tovasco::ui {

Editor* startEditorWindow(EditorOptions options, QWidget* window, QObject* owner) {
    auto* editor = new Editor(std::move(options));
    editor->setParent(owner);
    auto* root = new AppRoot(*editor, window);
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        main->setCentralWidget(root);
    } else {
        auto* box = new QVBoxLayout(window);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(root);
    }
    window->setWindowIcon(QIcon(QStringLiteral(":/tovasco/motion-icon.svg")));
    // The root is already in place when the editor learns of its window.
    editor->setWindow(window);
    // Keys pressed in the window reach the editor's commands.
    KeyFilter::attach(*editor);
    if (qEnvironmentVariableIsSet("TOVASCO_EDITOR_PROBE")) new EditorProbe(*editor);
    // The editor is the timer's context, so the call is dropped if the editor is deleted before
    // the event loop gets to it.
    QTimer::singleShot(0, editor, [editor] { editor->runStartup(); });
    return editor;
}

AppRoot* appRootOf(QWidget* window) { return window ? window->findChild<AppRoot*>() : nullptr; }

}  // namespace tovasco::ui
