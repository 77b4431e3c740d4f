#pragma once
// Inserting a library item into the active frame: its layer is built for the
// project's canvas, named after the item, centred on a drop point when there
// is one, added and, for animated items, given its preset, all in one undo
// step.

#include "document/history.h"
#include "document/records.h"
#include "document/ui_state.h"

#include <QString>
#include <optional>

namespace tovasco::ui {

// The added layer, or null for an unknown id (nothing changes then).
// `timeMs` is where the item's animation starts (the playback time).
model::LayerPtr insertLibraryItem(model::ProjectStore& store, model::EditorUiStore& ui, const QString& id,
                                  std::optional<model::Point> point = std::nullopt, double timeMs = 0);

}  // namespace tovasco::ui
