#include "render/video_uses.h"

#include "render/video_frames.h"

namespace tovasco::engine {

using model::Layer;
using model::LayerType;

bool acceptsVideoFill(LayerType t) {
    return t == LayerType::Rect || t == LayerType::Ellipse || t == LayerType::Polygon || t == LayerType::Star ||
           t == LayerType::Path;
}

bool acceptsVideoFill(const Layer& layer) { return acceptsVideoFill(layer.type); }

VideoSettings videoSettingsOf(const Layer& l) {
    VideoSettings s;
    s.assetId = l.assetId;
    s.trimStartMs = l.trimStartMs;
    s.trimEndMs = l.trimEndMs;
    s.loop = l.loop.value_or(false);
    s.volume = l.volume;
    s.muted = l.muted;
    s.fit = l.fit;
    s.crop = l.crop;
    s.adjustments = l.adjustments;
    return s;
}

VideoSettings videoSettingsOf(const model::Fill& f) {
    VideoSettings s;
    s.assetId = f.assetId;
    s.trimStartMs = f.trimStartMs;
    s.trimEndMs = f.trimEndMs;
    s.loop = f.loop;
    s.volume = f.volume;
    s.muted = f.muted;
    s.fit = f.fit;
    s.crop = f.crop;
    s.adjustments = f.adjustments;
    return s;
}

namespace {

void collectLayerUses(const model::LayerList& layers, double localMs, const AssetResolver& assets,
                      std::vector<VideoUse>& out) {
    for (const auto& ptr : layers) {
        if (!ptr || !ptr->visible) continue;
        const Layer& layer = *ptr;
        if (layer.isGroup()) {
            collectLayerUses(layer.children, localMs, assets, out);
            continue;
        }
        if (layer.type == LayerType::Video) {
            if (auto asset = assets.findVideo(layer.assetId)) {
                VideoUse use;
                use.key = layerVideoKey(layer.id);
                use.settings = videoSettingsOf(layer);
                use.asset = *asset;
                // Animated adjustments are applied while drawing.
                if (!hasAnimatedAdjustments(layer)) use.adjustments = layer.adjustments;
                use.localMs = localMs;
                use.name = layer.name;
                out.push_back(std::move(use));
            }
        }
        if (layer.fill.type == model::FillType::Video && acceptsVideoFill(layer)) {
            if (auto asset = assets.findVideo(layer.fill.assetId)) {
                VideoUse use;
                use.key = fillVideoKey(layer.id);
                use.settings = videoSettingsOf(layer.fill);
                use.asset = *asset;
                use.adjustments = layer.fill.adjustments;
                use.localMs = localMs;
                use.name = layer.name;
                out.push_back(std::move(use));
            }
        }
    }
}

void collectAssetUses(const model::LayerList& layers, const QString& assetId, VideoAssetUses& out) {
    for (const auto& ptr : layers) {
        if (!ptr) continue;
        if (ptr->isGroup()) {
            collectAssetUses(ptr->children, assetId, out);
            continue;
        }
        const bool shows = (ptr->type == LayerType::Video && ptr->assetId == assetId) ||
                           (ptr->fill.type == model::FillType::Video && ptr->fill.assetId == assetId);
        if (shows) out.layers.push_back(ptr);
    }
}

}  // namespace

std::vector<VideoUse> frameVideoUses(const model::Frame& frame, double localMs, const AssetResolver& assets) {
    std::vector<VideoUse> out;
    if (frame.background.type == model::FillType::Video) {
        if (auto asset = assets.findVideo(frame.background.assetId)) {
            VideoUse use;
            use.key = backgroundVideoKey(frame.id);
            use.settings = videoSettingsOf(frame.background);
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

VideoAssetUses findVideoUses(const model::Project& project, const QString& assetId) {
    VideoAssetUses out;
    for (const auto& frame : project.frames) {
        if (!frame) continue;
        collectAssetUses(frame->layers, assetId, out);
        if (frame->background.type == model::FillType::Video && frame->background.assetId == assetId)
            out.frames.push_back(frame);
    }
    out.count = static_cast<int>(out.layers.size() + out.frames.size());
    return out;
}

}  // namespace tovasco::engine
