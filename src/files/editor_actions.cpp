/*
 * Steps through a window's history and resets its stores, keeping the state around the project in
 * line with the project itself.
 */
#include "files/editor_actions.h"

#include "document/clipboard.h"
#include "document/layer_tree.h"
#include "files/editor_context.h"
#include "files/preferences.h"

namespace tovasco::engine {

namespace {
bool step(EditorContext& context, bool redo) {
    model::ProjectStore& store = context.project();
    if (store.inTransaction()) return false;
    if (redo ? !store.canRedo() : !store.canUndo()) return false;
    if (redo) store.redo();
    else store.undo();
    // Either direction can take away layers that the UI state still refers to, so this runs after
    // the step.
    model::pruneEditorState(store, context.ui());
    return true;
}
}  // namespace

bool undoLastChange(EditorContext& context) { return step(context, false); }
bool redoLastChange(EditorContext& context) { return step(context, true); }

void resetEditor(EditorContext& context) {
    context.project().reset(createProjectFromPreferences(context.preferences().preferences()));
    context.ui().reset();
    context.assets().reset();
    context.clock().reset();
    context.transitionPreview().stop();
    const InterfaceResetSteps& steps = context.interfaceResetSteps();
    // The interface steps are optional: an unset one is skipped.
    if (steps.stopAudioPreview) steps.stopAudioPreview();
    if (steps.closeAudio) steps.closeAudio();
    if (steps.resetWarnOnce) steps.resetWarnOnce();
    model::clearLayerClipboard();
    context.projectFile().setRef(std::nullopt);
    // Comes after the asset reset, because the dirty state draws on the asset names too; marking
    // earlier would record the old lists.
    context.dirty().markSaved(*context.project().project());
}

}  // namespace tovasco::engine
