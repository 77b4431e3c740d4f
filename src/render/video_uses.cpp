/*
 * Walks a frame's background and layer tree and lists each spot where a video must be decoded,
 * with its cache key, asset and local time. videoUsesAt() finds what plays at a project time and
 * calls frameVideoUses() for that frame and, in a transition, for the incoming one.
 * frameVideoUses() handles the background itself and leaves the layers to the recursive
 * collectLayerUses(), which appends to one shared list so that the order stays fixed.
 */
#include "render/video_uses.h"

#include "animation/timeline.h"
#include "render/video_frames.h"

namespace tovasco::engine {

using model::Layer;
using model::LayerType;

VideoUseSettings videoUseSettingsOf(const Layer& l) {
    return VideoUseSettings{l.assetId, model::videoSettingsOf(l), l.fit, l.crop, l.adjustments};
}

VideoUseSettings videoUseSettingsOf(const model::Fill& f) {
    return VideoUseSettings{f.assetId, model::videoSettingsOf(f), f.fit, f.crop, f.adjustments};
}

namespace {

void collectLayerUses(const model::LayerList& layers, double localMs, const AssetResolver& assets,
                      std::vector<VideoUse>& out) {
    for (const auto& ptr : layers) {
        if (!ptr || !ptr->visible) continue;
        const Layer& layer = *ptr;
        // A group only passes on its children; its own fill is not looked at. The children get the
        // same local time as the group's siblings.
        if (layer.isGroup()) {
            collectLayerUses(layer.children, localMs, assets, out);
            continue;
        }
        if (layer.type == LayerType::Video) {
            if (auto asset = assets.findVideo(layer.assetId)) {
                VideoUse use;
                use.key = layerVideoKey(layer.id);
                // The settings keep the layer's adjustments even when the copy meant for baking
                // stays empty because they are animated.
                use.settings = videoUseSettingsOf(layer);
                use.asset = *asset;
                // Animated adjustments are applied while drawing.
                if (!hasAnimatedAdjustments(layer)) use.adjustments = layer.adjustments;
                use.localMs = localMs;
                use.name = layer.name;
                out.push_back(std::move(use));
            }
        }
        // Not an else branch: one layer can yield a second use for its fill. The "layer:" and
        // "fill:" prefixes keep the two keys apart although they share an id.
        if (layer.fill.type == model::FillType::Video && model::acceptsVideoFill(layer)) {
            if (auto asset = assets.findVideo(layer.fill.assetId)) {
                VideoUse use;
                use.key = fillVideoKey(layer.id);
                use.settings = videoUseSettingsOf(layer.fill);
                use.asset = *asset;
                use.adjustments = layer.fill.adjustments;
                use.localMs = localMs;
                use.name = layer.name;
                out.push_back(std::move(use));
            }
        }
    }
}

}  // namespace

std::vector<VideoUse> frameVideoUses(const model::Frame& frame, double localMs, const AssetResolver& assets) {
    std::vector<VideoUse> out;
    if (frame.background.type == model::FillType::Video) {
        if (auto asset = assets.findVideo(frame.background.assetId)) {
            VideoUse use;
            use.key = backgroundVideoKey(frame.id);
            use.settings = videoUseSettingsOf(frame.background);
            use.asset = *asset;
            use.adjustments = frame.background.adjustments;
            use.localMs = localMs;
            use.name = frame.name + " background";
            out.push_back(std::move(use));
        }
    }
    collectLayerUses(frame.layers, localMs, assets, out);
    return out;
}

std::vector<VideoUse> videoUsesAt(const model::Project& project, double projectMs, const AssetResolver& assets) {
    std::vector<VideoUse> out;
    const auto at = model::frameAtTime(project, projectMs);
    if (!at || !at->frame) return out;
    out = frameVideoUses(*at->frame, at->localMs, assets);
    // Both frames of a transition need their videos decoded at the same moment. The incoming frame
    // runs on its own clock, toLocalMs, not on the outgoing frame's.
    if (at->transition && at->transition->to) {
        auto incoming = frameVideoUses(*at->transition->to, at->transition->toLocalMs, assets);
        out.insert(out.end(), std::make_move_iterator(incoming.begin()), std::make_move_iterator(incoming.end()));
    }
    return out;
}

}  // namespace tovasco::engine
