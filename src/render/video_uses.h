#pragma once
// The places where a video shows in a frame (a video background, video
// layers, video fills), so that the players know what to decode.

#include "document/records.h"
#include "render/fills.h"

#include <QString>

#include <optional>
#include <vector>

namespace tovasco::engine {

// Layers that can take a video fill: rect, ellipse, polygon, star and path.
bool acceptsVideoFill(const model::Layer& layer);
bool acceptsVideoFill(model::LayerType type);

// The playback settings of a video layer or a video fill.
struct VideoSettings {
    QString assetId;
    double trimStartMs = 0;
    std::optional<double> trimEndMs;
    bool loop = false;
    double volume = 1;
    bool muted = false;
    QString fit = "cover";
    std::optional<model::CropRect> crop;
    std::optional<model::ImageAdjustments> adjustments;
    bool operator==(const VideoSettings&) const = default;
};
VideoSettings videoSettingsOf(const model::Layer& videoLayer);
VideoSettings videoSettingsOf(const model::Fill& videoFill);

struct VideoUse {
    QString key;  // "layer:", "fill:" or "bg:" followed by an id
    VideoSettings settings;
    VideoAssetInfo asset;
    std::optional<model::ImageAdjustments> adjustments;  // to bake into its frames
    double localMs = 0;
    QString name;  // the layer's name, or the frame's name + " background"
};

// The frame's video background first, then, in layer order and depth first
// into groups, every video layer and every video fill of a kind that accepts
// one. Invisible layers (and everything in invisible groups) and uses whose
// asset is unknown are left out.
std::vector<VideoUse> frameVideoUses(const model::Frame& frame, double localMs, const AssetResolver& assets);

// Where an asset is shown, across every frame at any depth.
struct VideoAssetUses {
    std::vector<model::LayerPtr> layers;  // video layers and non-group layers with a video fill of it
    std::vector<model::FramePtr> frames;  // frames whose background is a video fill of it
    int count = 0;
};
VideoAssetUses findVideoUses(const model::Project& project, const QString& assetId);

}  // namespace tovasco::engine
