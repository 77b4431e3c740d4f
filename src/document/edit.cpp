/*
 * Replaces layers and frames in the shared tree without touching the old objects: a changed layer
 * gets a new object, and so do the groups above it, while other branches stay shared.
 */
#include "document/edit.h"

namespace tovasco::model {

LayerList mapLayers(const LayerList& layers, const std::function<bool(const Layer&)>& match,
                    const LayerRecipe& recipe) {
    LayerList out;
    bool changed = false;
    out.reserve(layers.size());
    for (const LayerPtr& layer : layers) {
        LayerPtr next = layer;
        if (match(*layer)) next = update(next, recipe);
        // Children are taken from the recipe's result, so ones it has just put in are visited too.
        if (next->isGroup() && !next->children.empty()) {
            LayerList kids = mapLayers(next->children, match, recipe);
            if (kids != next->children) {
                next = update(next, [&](Layer& g) { g.children = std::move(kids); });
            }
        }
        changed = changed || next != layer;
        out.push_back(std::move(next));
    }
    return changed ? out : layers;
}

LayerList updateLayerById(const LayerList& layers, const QString& id, const LayerRecipe& recipe) {
    // A group is tested before its children, and done blocks further matches, so with a duplicate
    // id only the first layer changes.
    bool done = false;
    return mapLayers(
        layers,
        [&](const Layer& l) {
            if (done || l.id != id) return false;
            done = true;
            return true;
        },
        recipe);
}

bool updateFrameById(Project& project, const QString& frameId, const FrameRecipe& recipe) {
    for (FramePtr& frame : project.frames) {
        if (frame->id == frameId) {
            frame = update(frame, recipe);
            return true;
        }
    }
    return false;
}

}  // namespace tovasco::model
