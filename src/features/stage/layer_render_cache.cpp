/*
 * Builds a frame's render nodes one top-level layer at a time and keeps them for the next call.
 * Stored nodes are used again only if the layer pointer and the inputs compared here are the same.
 * The node budget is shared in layer order: what one layer uses is taken from what is left for the
 * next, so a change in one layer can also rebuild the layers after it.
 */
#include "features/stage/layer_render_cache.h"

#include <algorithm>

namespace tovasco::ui {

namespace {

int countNodes(const std::vector<engine::RenderNode>& nodes) {
    int n = 0;
    for (const auto& node : nodes) n += 1 + countNodes(node.children);
    return n;
}

bool isVideoFill(const model::Fill& fill) { return fill.type == model::FillType::Video; }

}  // namespace

bool layerShowsVideo(const model::Layer& layer) {
    if (layer.type == model::LayerType::Video || isVideoFill(layer.fill)) return true;
    if (layer.extraFills)
        for (const model::Fill& f : *layer.extraFills)
            if (isVideoFill(f)) return true;
    return std::any_of(layer.children.begin(), layer.children.end(),
                       [](const model::LayerPtr& c) { return c && layerShowsVideo(*c); });
}

std::vector<engine::RenderNode> LayerRenderCache::build(const model::Frame& frame,
                                                        const engine::RenderOptions& options, int inputsVersion) {
    std::vector<engine::RenderNode> out;
    std::map<QString, Entry> next;
    int remaining = std::max(0, options.nodeBudget);
    for (const model::LayerPtr& layer : frame.layers) {
        if (!layer) continue;
        auto it = entries_.find(layer->id);
        // An option that affects the nodes has to show in one of these keys, or old nodes would be
        // returned. With a budget of 1000, a first layer of 30 nodes keys the second to 970; at 31
        // nodes the key is 969 and the second is rebuilt.
        const bool reusable = it != entries_.end() && it->second.layer == layer &&
                              it->second.timeMs == options.timeMs && it->second.version == inputsVersion &&
                              it->second.budget == remaining && it->second.hidden == options.hiddenIds &&
                              !layerShowsVideo(*layer);
        Entry entry;
        if (reusable) {
            entry = std::move(it->second);
        } else {
            engine::RenderOptions one = options;
            one.nodeBudget = remaining;
            entry.layer = layer;
            entry.timeMs = options.timeMs;
            entry.version = inputsVersion;
            entry.budget = remaining;
            entry.hidden = options.hiddenIds;
            entry.nodes = engine::renderNodesForLayers(model::LayerList{layer}, one);
            entry.count = countNodes(entry.nodes);
            ++built_;
        }
        remaining = std::max(0, remaining - entry.count);
        out.insert(out.end(), entry.nodes.begin(), entry.nodes.end());
        next[layer->id] = std::move(entry);
    }
    // Replacing the map drops the entries of layers that are no longer in the frame.
    entries_ = std::move(next);
    return out;
}

}  // namespace tovasco::ui
