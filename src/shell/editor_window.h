#pragma once
// Puts an editor into a window: the window's content, its title, the close
// guard's question, the start-up sequence once the event loop runs.

#include "shell/editor.h"

#include <QMainWindow>
#include <memory>

namespace tovasco::ui {

class AppRoot;

// Makes the editor and its root in `window` (a QMainWindow gets it as its
// central widget), then runs the start-up sequence from the event loop.
// The editor is owned by `owner`.
Editor* startEditorWindow(EditorOptions options, QWidget* window, QObject* owner);

// The root widget of an editor window.
AppRoot* appRootOf(QWidget* window);

}  // namespace tovasco::ui
