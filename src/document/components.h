#pragma once
// Reusable components: one main group, any number of instances that show the
// main's children with per-instance overrides. Instances are rebuilt from the
// main after every change by syncComponents().

#include "document/layer_tree.h"

#include <functional>

namespace tovasco::model {

QString instanceChildId(const QString& instanceId, const QString& baseId);
QString baseChildId(const QString& layerId);
bool isComponentInstance(const Layer& layer);

struct ComponentGroupRef {
    LayerPtr group;
    bool insideInstance = false;
};
std::vector<ComponentGroupRef> collectComponentGroups(const Project& project);

void applyComponentOverride(Layer& layer, const ComponentOverride& override);
// Copies of the main's children for one instance. Groups linked to a component
// that is already being built further out (the component itself included) are
// left out, so components that contain each other can never grow.
LayerList buildInstanceChildren(const LayerList& mainChildren, const Layer& instance, const QString& componentId);
void syncComponents(Project& project);
void unlockLayers(LayerList& layers);

struct GroupInFrame {
    QString frameId;
    LayerPtr group;
};
std::optional<GroupInFrame> findGroupWhere(const Project& project, const std::function<bool(const Layer&)>& test);
std::optional<GroupInFrame> findMainComponent(const Project& project, const QString& componentId);
std::vector<LayerPtr> findComponentInstances(const Project& project, const QString& componentId);

void updateGroupAnywhere(ProjectStore& store, const QString& groupId,
                         const std::function<void(Layer&, const Project&)>& recipe);
std::optional<QString> createComponent(ProjectStore& store, EditorUiStore& ui);
LayerPtr addComponentInstance(ProjectStore& store, EditorUiStore& ui, const QString& componentId);
void detachInstance(ProjectStore& store, EditorUiStore& ui, const QString& groupId);
// A patch value of nothing removes that key; no patch removes the override.
void setInstanceOverride(ProjectStore& store, const QString& instanceId, const QString& baseId,
                         const std::optional<ComponentOverride>& patch, bool clearText = false,
                         bool clearAssetId = false, bool clearColor = false);
void goToMainComponent(const ProjectStore& store, EditorUiStore& ui, const QString& componentId);

}  // namespace tovasco::model
