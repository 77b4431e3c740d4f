#pragma once
// Subscriptions to one part of the document and the UI state, for panels
// that show only that part: each slot is called only when its part changes
// (a record by identity, a value by equality), never for the rest.

#include "base/signal.h"
#include "document/history.h"
#include "document/records.h"
#include "document/ui_state.h"

#include <functional>
#include <vector>

namespace tovasco::model {

// The frame shown on the stage (null for a project without frames).
[[nodiscard]] base::Connection watchActiveFrame(ProjectStore& store, EditorUiStore& ui,
                                                std::function<void(const FramePtr&)> slot);
// The selected layer ids, in selection order.
[[nodiscard]] base::Connection watchSelection(EditorUiStore& ui, std::function<void(const std::vector<QString>&)> slot);
// One layer of the active frame, at any depth (null once it is gone).
[[nodiscard]] base::Connection watchLayer(ProjectStore& store, EditorUiStore& ui, QString layerId,
                                          std::function<void(const LayerPtr&)> slot);
// The stage's zoom and pan.
[[nodiscard]] base::Connection watchViewport(EditorUiStore& ui, std::function<void(const Viewport&)> slot);

}  // namespace tovasco::model
