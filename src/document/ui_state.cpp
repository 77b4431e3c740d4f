/*
 * Changes the editor's view state through one path: each setter passes a small edit to mutate,
 * which applies it to a copy and announces the result only when something differs. The setters
 * also keep the fields consistent with each other, so a new selection or tool ends the modes that
 * can't go with it. Those side effects belong to the same edit, so listeners get one signal for
 * the whole step.
 */
#include "document/ui_state.h"

#include "base/numbers.h"

#include <QStringList>

namespace tovasco::model {

const EditorUiState& editorUiDefaults() {
    static const EditorUiState defaults;
    return defaults;
}

// Replaces the state before it emits, so a listener that reads state() sees the new values and
// gets the old ones as the argument. The old state is a local here, so it outlives a further
// change made by a listener. An edit that leaves the state equal emits nothing.
template <typename Fn>
void EditorUiStore::mutate(Fn&& fn) {
    EditorUiState next = state_;
    fn(next);
    if (next == state_) return;
    EditorUiState previous = std::move(state_);
    state_ = std::move(next);
    changed.emit(previous);
}

// Clears whatever belonged to the frame being left, even when the same frame is set again. The
// tool and the selected audio clip stay.
void EditorUiStore::setActiveFrame(std::optional<QString> frameId) {
    mutate([&](EditorUiState& s) {
        s.activeFrameId = std::move(frameId);
        s.selectedLayerIds.clear();
        s.editingTextId.reset();
        s.enteredGroupId.reset();
        s.selectedBlockId.reset();
        s.transitionFrameId.reset();
        s.editingPathId.reset();
    });
}

void EditorUiStore::setSelection(std::vector<QString> ids) {
    mutate([&](EditorUiState& s) {
        // An empty selection leaves an open transition or a selected clip alone; only picking
        // layers closes them. The test comes before the move below, which empties ids.
        if (!ids.empty()) {
            s.transitionFrameId.reset();
            s.selectedAudioClipId.reset();
        }
        s.selectedLayerIds = std::move(ids);
    });
}

void EditorUiStore::openTransition(QString frameId) {
    mutate([&](EditorUiState& s) {
        s.transitionFrameId = std::move(frameId);
        s.selectedAudioClipId.reset();
    });
}

void EditorUiStore::closeTransition() {
    mutate([](EditorUiState& s) { s.transitionFrameId.reset(); });
}

void EditorUiStore::selectAudioClip(std::optional<QString> clipId) {
    mutate([&](EditorUiState& s) {
        // Dropping the clip touches nothing else, while choosing one also closes the transition
        // and deselects the layers.
        if (!clipId) {
            s.selectedAudioClipId.reset();
            return;
        }
        s.selectedAudioClipId = std::move(clipId);
        s.transitionFrameId.reset();
        s.selectedLayerIds.clear();
    });
}

void EditorUiStore::setTool(const QString& tool) {
    mutate([&](EditorUiState& s) {
        s.tool = tool;
        // Setting a tool ends path editing even when the tool is unchanged. Text editing ends only
        // for the pen.
        s.editingPathId.reset();
        if (tool == QLatin1String("pen")) s.editingTextId.reset();
    });
}

void EditorUiStore::setEditingPathId(std::optional<QString> layerId) {
    mutate([&](EditorUiState& s) {
        if (layerId) s.editingTextId.reset();
        s.editingPathId = std::move(layerId);
        // The tool goes back to "select" both when path editing starts and when it ends.
        s.tool = "select";
    });
}

void EditorUiStore::setEditingTextId(std::optional<QString> id) {
    mutate([&](EditorUiState& s) { s.editingTextId = std::move(id); });
}
void EditorUiStore::setEnteredGroupId(std::optional<QString> id) {
    mutate([&](EditorUiState& s) { s.enteredGroupId = std::move(id); });
}
void EditorUiStore::setSelectedBlockId(std::optional<QString> id) {
    mutate([&](EditorUiState& s) { s.selectedBlockId = std::move(id); });
}
void EditorUiStore::setShowClipLane(bool show) {
    mutate([&](EditorUiState& s) { s.showClipLane = show; });
}
void EditorUiStore::setSnapToBeats(bool snap) {
    mutate([&](EditorUiState& s) { s.snapToBeats = snap; });
}
void EditorUiStore::setWorkspaceSize(WorkspaceSize size) {
    mutate([&](EditorUiState& s) { s.workspaceSize = size; });
}

void EditorUiStore::setLeftTab(const QString& tab) {
    static const QStringList tabs = {"templates", "layers", "text", "elements", "media", "brand"};
    // An unknown tab is dropped before mutate, so the current tab stays and nothing is emitted.
    if (!tabs.contains(tab)) return;
    mutate([&](EditorUiState& s) { s.leftTab = tab; });
}

void EditorUiStore::setRightTab(const QString& tab) {
    mutate([&](EditorUiState& s) { s.rightTab = tab; });
}

void EditorUiStore::setTimelineMode(const QString& mode) {
    if (mode != QLatin1String("keyframes") && mode != QLatin1String("frames")) return;
    mutate([&](EditorUiState& s) { s.timelineMode = mode; });
}

void EditorUiStore::setViewport(Viewport viewport) {
    mutate([&](EditorUiState& s) { s.viewport = viewport; });
}

void EditorUiStore::setTimelineZoom(std::optional<double> zoom) {
    mutate([&](EditorUiState& s) {
        // A zoom of 5 becomes 20 and one of 3000 becomes 2000. Nothing is stored as nothing, not
        // as a limit.
        s.timelineZoom = zoom ? std::optional<double>(base::clampNumber(*zoom, 20, 2000)) : std::nullopt;
    });
}

void EditorUiStore::bumpFontsVersion() {
    // The count differs after each call, so listeners hear of it even though no other field
    // changed.
    mutate([](EditorUiState& s) { ++s.fontsVersion; });
}

void EditorUiStore::reset() {
    mutate([](EditorUiState& s) {
        // The fonts version and the workspace size describe the surroundings, not the editing
        // session, so they are carried over into the fresh state.
        EditorUiState fresh = editorUiDefaults();
        fresh.fontsVersion = s.fontsVersion;
        fresh.workspaceSize = s.workspaceSize;
        s = std::move(fresh);
    });
}

}  // namespace tovasco::model
