#pragma once
// How the layers of the active frame are stacked, grouped and placed
// relative to one another. Every command is one undo step.

#include "document/layer_tree.h"

namespace tovasco::model {

void reorderLayer(const QString& layerId, int index);
bool arrangeSelectedLayers(const QString& direction);  // "front", "back", "forward", "backward"

Layer makeGroupLayer(const LayerList& layers, const QString& name = "Group");
LayerPtr groupSelectedLayers();
LayerPtr maskSelectedLayers();
void releaseMask(const QString& groupId);
std::vector<QString> ungroupLayer(const QString& groupId);
std::vector<QString> ungroupLayers(const std::vector<QString>& groupIds);
void setGroupCollapsed(const QString& groupId, bool collapsed);

void reparentLayer(const QString& layerId, const std::optional<QString>& newParentId, int index);
void dropLayerOnto(const QString& draggedId, const QString& targetId);
void enterGroup(const QString& groupId, const std::optional<QString>& childId = std::nullopt);
bool leaveGroup();

void alignSelectedLayers(const QString& mode);  // "left", "center-x", "right", "top", "center-y", "bottom"
void distributeSelectedLayers(const QString& axis);  // "x" or "y"
void nudgeSelection(double dx, double dy);
void flipSelection(const QString& direction);  // "horizontal" or "vertical"

// A child of `group` carried into the group's parent space so that it is drawn
// where it was, the group's flips included (pure).
Layer carryOutOfGroup(const Layer& child, const Layer& group);

}  // namespace tovasco::model
