#pragma once
// How the layers of the active frame are stacked, grouped and placed
// relative to one another. Every command is one undo step.

#include "document/layer_tree.h"

namespace tovasco::model {

void reorderLayer(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, int index);
bool arrangeSelectedLayers(ProjectStore& store, const EditorUiStore& ui,
                           const QString& direction);  // "front", "back", "forward", "backward"

Layer makeGroupLayer(const LayerList& layers, const QString& name = "Group");
LayerPtr groupSelectedLayers(ProjectStore& store, EditorUiStore& ui);
LayerPtr maskSelectedLayers(ProjectStore& store, EditorUiStore& ui);
void releaseMask(ProjectStore& store, const EditorUiStore& ui, const QString& groupId);
std::vector<QString> ungroupLayer(ProjectStore& store, EditorUiStore& ui, const QString& groupId);
std::vector<QString> ungroupLayers(ProjectStore& store, EditorUiStore& ui, const std::vector<QString>& groupIds);
void setGroupCollapsed(ProjectStore& store, const EditorUiStore& ui, const QString& groupId, bool collapsed);

void reparentLayer(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                   const std::optional<QString>& newParentId, int index);
void dropLayerOnto(ProjectStore& store, const EditorUiStore& ui, const QString& draggedId, const QString& targetId);
void enterGroup(const ProjectStore& store, EditorUiStore& ui, const QString& groupId,
                const std::optional<QString>& childId = std::nullopt);
bool leaveGroup(const ProjectStore& store, EditorUiStore& ui);

void alignSelectedLayers(ProjectStore& store, const EditorUiStore& ui,
                         const QString& mode);  // "left", "center-x", "right", "top", "center-y", "bottom"
void distributeSelectedLayers(ProjectStore& store, const EditorUiStore& ui, const QString& axis);  // "x" or "y"
void nudgeSelection(ProjectStore& store, const EditorUiStore& ui, double dx, double dy);
void flipSelection(ProjectStore& store, const EditorUiStore& ui,
                   const QString& direction);  // "horizontal" or "vertical"

// A child of `group` carried into the group's parent space so that it is drawn
// where it was, the group's flips included (pure).
Layer carryOutOfGroup(const Layer& child, const Layer& group);

}  // namespace tovasco::model
