#pragma once
// The editor's own actions on a window's stores: undo and redo with the UI
// state kept consistent afterwards, and a fresh start.

namespace tovasco::engine {

class EditorContext;

// Undoes the last step, then drops selection, entered group and edited text
// whose layers are gone. Does nothing while a transaction is open; returns
// whether a step was undone.
bool undoLastChange(EditorContext& context);
// Redoes the next step, as undoLastChange.
bool redoLastChange(EditorContext& context);

// Starts the window afresh, in this order: a new project made from the
// preferences with an empty history, the UI state, the asset store, the main
// clock, the transition preview, the interface's sound and tips, the layer
// clipboard, the open file reference, and the new project counts as saved.
void resetEditor(EditorContext& context);

}  // namespace tovasco::engine
