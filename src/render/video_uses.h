#pragma once
// The places where a video shows in a frame (a video background, video
// layers, video fills), so that the players know what to decode.

#include "document/frame_commands.h"
#include "document/records.h"
#include "render/fills.h"

#include <QString>

#include <optional>
#include <vector>

namespace tovasco::engine {

// What a video use plays and how it is placed: a video layer's or a video
// fill's asset, timing (trim, loop, volume, mute), fit, crop and adjustments.
struct VideoUseSettings {
    QString assetId;
    model::VideoSettings timing;
    QString fit = "cover";
    std::optional<model::CropRect> crop;
    std::optional<model::ImageAdjustments> adjustments;
    bool operator==(const VideoUseSettings&) const = default;
};
VideoUseSettings videoUseSettingsOf(const model::Layer& videoLayer);
VideoUseSettings videoUseSettingsOf(const model::Fill& videoFill);

struct VideoUse {
    QString key;  // "layer:", "fill:" or "bg:" followed by an id
    VideoUseSettings settings;
    VideoAssetView asset;
    std::optional<model::ImageAdjustments> adjustments;  // to bake into its frames
    double localMs = 0;
    QString name;  // the layer's name, or the frame's name + " background"
};

// The frame's video background first, then, in layer order and depth first
// into groups, every video layer and every video fill of a kind that accepts
// one. Invisible layers (and everything in invisible groups) and uses whose
// asset is unknown are left out.
std::vector<VideoUse> frameVideoUses(const model::Frame& frame, double localMs, const AssetResolver& assets);

// The uses of the frame playing at a project time at its local time, then,
// during a transition, those of the incoming frame at its own local time.
std::vector<VideoUse> videoUsesAt(const model::Project& project, double projectMs, const AssetResolver& assets);

}  // namespace tovasco::engine
