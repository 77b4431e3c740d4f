/*
 * Defines the view state as one plain value and the store that guards it. Readers take state() and
 * listen to changed, while writes go through the setters, since the state itself is private. A
 * setter may touch several fields to keep them consistent, so code that reacts to changed should
 * compare the old state with the new one instead of assuming a single field moved.
 */
#pragma once
// What the person is looking at and working on: never saved, never undone.

#include "base/signal.h"

#include <QString>
#include <optional>
#include <vector>

namespace tovasco::model {

struct Viewport {
    double zoom = 1;
    double x = 0;
    double y = 0;
    bool fitted = true;
    bool operator==(const Viewport&) const = default;
};

struct WorkspaceSize {
    double width = 0;
    double height = 0;
    bool operator==(const WorkspaceSize&) const = default;
};

struct EditorUiState {
    std::optional<QString> activeFrameId;
    std::vector<QString> selectedLayerIds;
    QString leftTab = "layers";
    QString rightTab = "properties";
    QString timelineMode = "keyframes";
    Viewport viewport;
    WorkspaceSize workspaceSize;
    std::optional<QString> editingTextId;
    std::optional<QString> enteredGroupId;
    std::optional<QString> selectedBlockId;
    // Nothing, or a value from 20 to 2000 as setTimelineZoom limits it.
    std::optional<double> timelineZoom;
    int fontsVersion = 0;
    // Never set together with selectedAudioClipId: the setters clear one when they set the other.
    std::optional<QString> transitionFrameId;
    bool showClipLane = false;
    std::optional<QString> selectedAudioClipId;
    bool snapToBeats = true;
    QString tool = "select";
    // While this is set the tool is "select", because setTool clears it and setEditingPathId
    // resets the tool.
    std::optional<QString> editingPathId;
    // Decides whether a change is announced, so the type of a new field needs its own equality.
    bool operator==(const EditorUiState&) const = default;
};

const EditorUiState& editorUiDefaults();

class EditorUiStore {
public:
    // Refers to the live state, which the next setter overwrites; copy it to keep a snapshot.
    const EditorUiState& state() const { return state_; }

    void setActiveFrame(std::optional<QString> frameId);
    void setSelection(std::vector<QString> ids);
    void openTransition(QString frameId);
    void closeTransition();
    void selectAudioClip(std::optional<QString> clipId);
    void setTool(const QString& tool);
    void setEditingPathId(std::optional<QString> layerId);
    void setEditingTextId(std::optional<QString> layerId);
    void setEnteredGroupId(std::optional<QString> layerId);
    void setSelectedBlockId(std::optional<QString> blockId);
    void setShowClipLane(bool show);
    void setSnapToBeats(bool snap);
    void setWorkspaceSize(WorkspaceSize size);
    // Only the six tab values are taken.
    void setLeftTab(const QString& tab);
    void setRightTab(const QString& tab);
    // Only "keyframes" and "frames" are taken.
    void setTimelineMode(const QString& mode);
    void setViewport(Viewport viewport);
    void setTimelineZoom(std::optional<double> zoom);
    void bumpFontsVersion();
    void reset();

    // Emitted after any change, with the state before it.
    base::Signal<const EditorUiState&> changed;

private:
    // Defined in ui_state.cpp, so only code there can use it.
    template <typename Fn>
    void mutate(Fn&& fn);
    EditorUiState state_;
};

}  // namespace tovasco::model
