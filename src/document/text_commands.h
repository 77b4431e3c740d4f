#pragma once
// Document commands for text layers: font changes and on-canvas editing.

#include "document/history.h"
#include "document/records.h"
#include "document/text_layout.h"
#include "document/ui_state.h"

#include <functional>
#include <optional>
#include <vector>

namespace tovasco::model {

// Loads a font before layers start using it; the text engine installs it.
using FontLoader = std::function<void(const FontSpec&)>;
void setFontLoader(FontLoader loader);

// Loads the font of the first text layer among the ids merged with the patch,
// then gives every text layer among them the patch's keys (a new family moves
// the weight to the nearest one it has), as one step.
void setTextFont(ProjectStore& store, const EditorUiStore& ui, const std::vector<QString>& layerIds,
                 const TextFontPatch& patch);

// Starts editing a visible, unlocked text layer of the active frame: selects
// it alone and makes it the layer being edited.
void startTextEditing(const ProjectStore& store, EditorUiStore& ui, const QString& layerId);

// Ends editing of the layer and writes the result: blank text removes the
// layer (one step) and clears the selection; otherwise text and marks (in
// normal form) are written when they differ.
void commitTextEdit(ProjectStore& store, EditorUiStore& ui, const QString& layerId, const QString& text,
                    const std::optional<std::vector<TextMark>>& marks = std::nullopt);

// Ends editing of the layer without a change.
void cancelTextEdit(EditorUiStore& ui, const QString& layerId);

}  // namespace tovasco::model
