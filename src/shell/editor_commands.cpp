/*
 * Gives the command ids their actions and reports the state that decides which commands apply.
 * Each action is a small closure over the editor that reads the current project and UI state when
 * it runs, then calls a document command, an editor action or a dialog. Where a selected audio
 * clip and selected layers could both be meant, the action checks for the clip first.
 */
#include "shell/editor_commands.h"

#include "document/arrange.h"
#include "document/audio_clips_store.h"
#include "document/clipboard.h"
#include "document/layer_tree.h"
#include "document/text_commands.h"
#include "features/stage/viewport.h"
#include "files/editor_actions.h"
#include "shell/editor.h"
#include "shell/preview_dialog.h"

namespace tovasco::ui {

// Called from the editor's constructor after its stores exist. The closures keep a plain pointer
// to the editor and outlive this call, so they must not run once the editor is gone.
void installEditorCommands(Editor& editor, CommandRegistry& registry) {
    Editor* e = &editor;
    // Captures the registry by reference, which is fine because this helper is used only during
    // this call and is not stored.
    const auto set = [&registry](const char* id, std::function<void()> run) {
        registry.setAction(QString::fromUtf8(id), std::move(run));
    };

    set("new", [e] { e->newProject(); });
    set("open", [e] { e->openProjectDialog(); });
    set("save", [e] { e->save(); });
    set("save-as", [e] { e->saveAs(); });
    set("preferences", [e] { e->openDialog(QStringLiteral("preferences")); });
    set("quit", [e] { e->closeWindow(); });

    set("undo", [e] { engine::undoLastChange(e->context()); });
    set("redo", [e] { engine::redoLastChange(e->context()); });
    set("cut", [e] { model::cutSelection(e->project(), e->ui()); });
    set("copy", [e] { model::copySelection(e->project(), e->ui()); });
    set("paste", [e] { model::pasteClipboard(e->project(), e->ui()); });
    set("duplicate", [e] {
        // A selected audio clip takes the command; the layer selection is used only when there is
        // no clip. Delete follows the same rule.
        if (const auto clip = e->ui().state().selectedAudioClipId) {
            model::AudioClipCommands(e->project(), e->ui(), {}).duplicateAudioClip(*clip);
        } else {
            model::duplicateSelection(e->project(), e->ui());
        }
    });
    set("delete", [e] {
        if (const auto clip = e->ui().state().selectedAudioClipId) {
            model::AudioClipCommands(e->project(), e->ui(), {}).deleteAudioClip(*clip);
        } else {
            model::deleteSelection(e->project(), e->ui());
        }
    });
    set("select-all", [e] { model::selectAllLayers(e->project(), e->ui()); });
    set("copy-style", [e] { model::copyStyle(e->project(), e->ui()); });
    set("paste-style", [e] { model::pasteStyle(e->project(), e->ui()); });
    set("copy-animations", [e] { model::copyAnimations(e->project(), e->ui(), e->context().notices()); });
    set("paste-animations", [e] { model::pasteAnimations(e->project(), e->ui(), e->context().notices()); });
    set("edit-text", [e] {
        // Text editing needs exactly one selected layer; with none or several the command does
        // nothing. The ids are copied, so the reference from front() stays valid even if the UI
        // state changes during the call.
        const std::vector<QString> selected = e->ui().state().selectedLayerIds;
        if (selected.size() == 1) model::startTextEditing(e->project(), e->ui(), selected.front());
    });
    set("escape", [e] {
        // Undoes one level per press: leaving a group ends the action there, and only when there
        // is no group to leave is the audio clip or the layer selection cleared. Inside a group
        // with a layer selected, the first press therefore goes to leaving the group.
        if (model::leaveGroup(e->project(), e->ui())) return;
        if (e->ui().state().selectedAudioClipId) {
            e->ui().selectAudioClip(std::nullopt);
        } else {
            model::clearSelection(e->ui());
        }
    });

    set("group", [e] { model::groupSelectedLayers(e->project(), e->ui()); });
    set("ungroup", [e] { model::ungroupSelection(e->project(), e->ui(), e->context().ungroupPrompt()); });
    // Pairs each command id with the direction word that arrangeSelectedLayers receives.
    const std::pair<const char*, const char*> arrange[] = {
        {"bring-forward", "forward"}, {"send-backward", "backward"}, {"bring-to-front", "front"}, {"send-to-back", "back"}};
    for (const auto& [id, direction] : arrange) {
        // Each closure gets its own copy of the word as a QString, made once here instead of on
        // every run.
        const QString d = QString::fromUtf8(direction);
        set(id, [e, d] { model::arrangeSelectedLayers(e->project(), e->ui(), d); });
    }
    set("flip-horizontal", [e] { model::flipSelection(e->project(), e->ui(), QStringLiteral("horizontal")); });
    set("flip-vertical", [e] { model::flipSelection(e->project(), e->ui(), QStringLiteral("vertical")); });
    // One row per nudge command, with the step along x and y. Up is negative y, so "nudge-up-big"
    // moves by 0 and -10, ten times the plain step of 0 and -1.
    struct Nudge {
        const char* id;
        double dx, dy;
    };
    const Nudge nudges[] = {{"nudge-left", -1, 0},       {"nudge-right", 1, 0},       {"nudge-up", 0, -1},
                            {"nudge-down", 0, 1},        {"nudge-left-big", -10, 0},  {"nudge-right-big", 10, 0},
                            {"nudge-up-big", 0, -10},    {"nudge-down-big", 0, 10}};
    for (const Nudge& n : nudges) {
        // Copied out of the row because the table is local to this function, while the closures
        // run after it has returned.
        const double dx = n.dx, dy = n.dy;
        set(n.id, [e, dx, dy] { model::nudgeSelection(e->project(), e->ui(), dx, dy); });
    }

    set("reset-layout", [e] { e->resetPanelLayout(); });
    set("play-pause", [e] { e->playback().toggle(); });
    set("pen", [e] {
        // Works as a toggle: from the pen it goes to the select tool, whatever tool was used
        // earlier, and from any other tool it goes to the pen.
        const bool pen = e->ui().state().tool == QLatin1String("pen");
        e->ui().setTool(pen ? QStringLiteral("select") : QStringLiteral("pen"));
    });
    set("zoom-in", [e] { zoomIn(e->ui()); });
    set("zoom-out", [e] { zoomOut(e->ui()); });
    set("zoom-to-fit", [e] { zoomToFit(e->ui(), e->project()); });
    set("actual-size", [e] { setZoom(e->ui(), 1); });
    set("check-updates", [e] { e->checkForUpdatesNow(); });
    set("shortcuts", [e] { e->openDialog(QStringLiteral("shortcuts")); });
    set("preview", [e] { openPreview(*e); });
    set("licenses", [e] { e->openDialog(QStringLiteral("licenses")); });
    set("about", [e] { e->openDialog(QStringLiteral("about")); });
    set("export", [e] { e->openDialog(QStringLiteral("export")); });
    set("resize-copy", [e] { e->openDialog(QStringLiteral("resize-copy")); });
}

// Takes a fresh snapshot on each call, so a caller must ask again after the selection, history or
// clipboard changes. The two clipboard flags are read without reference to the given editor,
// unlike the other fields.
CommandState commandState(Editor& editor) {
    CommandState state;
    const model::EditorUiState& ui = editor.ui().state();
    // Counts the layers found for the selection in the project, rather than the ids held in the UI
    // state.
    state.selectedLayers = static_cast<int>(model::getSelectedLayers(editor.project(), editor.ui()).size());
    state.audioClipSelected = ui.selectedAudioClipId.has_value();
    state.canUndo = editor.project().canUndo();
    state.canRedo = editor.project().canRedo();
    state.hasLayerClipboard = model::hasClipboard();
    state.hasCopiedStyle = model::hasCopiedStyle();
    return state;
}

}  // namespace tovasco::ui
