/*
 * Declares the edits a user can make to frames and to the videos placed in them. Functions that
 * take a mutable ProjectStore can change the document; the others work on plain values or a const
 * store, so a caller can compute a result before committing it. Transition and video changes
 * arrive as patches of optional members, and the timing functions share one VideoSettings value
 * whether it came from a layer or a fill.
 */
#pragma once
// Frames (add, duplicate, delete, rename, reorder, lengths), each frame's
// outgoing transition and camera move, and the timing of videos used as
// layers, fills and frame backgrounds.

#include "document/factories.h"
#include "document/history.h"
#include "document/records.h"
#include "document/ui_state.h"

#include <optional>
#include <vector>

namespace tovasco::model {

// ---- frames
QString nextFrameName(const std::vector<FramePtr>& frames);
// FramePtr points to a const record, so the result doesn't follow later edits of that frame; hold
// its id to find the current record.
FramePtr addFrame(ProjectStore& store, EditorUiStore& ui);
FramePtr duplicateFrame(ProjectStore& store, EditorUiStore& ui, const QString& frameId);
bool deleteFrame(ProjectStore& store, EditorUiStore& ui, const QString& frameId);
void renameFrame(ProjectStore& store, const QString& frameId, const QString& name);
void moveFrame(ProjectStore& store, const QString& frameId, int index);
void setFrameDuration(ProjectStore& store, const QString& frameId, double ms);
// The project store is const here, so switching frames can't add an undo step.
void activateFrame(const ProjectStore& store, EditorUiStore& ui, const QString& frameId);

// ---- transitions and camera
FrameTransition defaultTransition();
Easing copyEasing(const Easing& easing);

// An unset member differs from one set to zero or an empty string, so test the optional and not
// its value.
struct TransitionPatch {
    std::optional<QString> type;
    std::optional<double> durationMs;
    std::optional<QString> direction;
    std::optional<QString> color;
    std::optional<Easing> easing;
};
// The transition a frame gets from `current` and the patch (pure).
FrameTransition patchedTransition(const FrameTransition& current, const TransitionPatch& patch);
void setFrameTransition(ProjectStore& store, const QString& frameId, const TransitionPatch& patch);
int applyTransitionToAll(ProjectStore& store, const QString& frameId);

// Loading doesn't apply these bounds: the JSON reader takes the number in the file, or 0.2 when
// there is none.
inline constexpr double minCameraStrength = 0.05;
inline constexpr double maxCameraStrength = 0.5;
// Start within the frame; length 100 .. max(100, rest of the frame).
CameraMove clampCameraMove(const CameraMove& camera, double frameDurationMs);
void setFrameCamera(ProjectStore& store, const QString& frameId, const std::optional<CameraMove>& camera);

// ---- videos
struct VideoSettings {
    double trimStartMs = 0;
    // No value is a state of its own, not an end at 0, and the comparison below tells the two
    // apart.
    std::optional<double> trimEndMs;
    bool loop = false;
    double volume = 1;
    bool muted = false;
    bool operator==(const VideoSettings&) const = default;
};
struct VideoSettingsPatch {
    std::optional<double> trimStartMs;
    // Plain std::nullopt empties the outer optional, which means no change; assign
    // std::optional<double>{} to ask for removal.
    std::optional<std::optional<double>> trimEndMs;  // set to nullopt-inside to remove the end
    std::optional<bool> loop;
    std::optional<double> volume;
    std::optional<bool> muted;
};
struct VideoAssetInfo {
    QString id;
    QString name;
    double width = 0;
    double height = 0;
    double durationMs = 0;
};

VideoSettings videoSettingsOf(const Layer& videoLayer);
VideoSettings videoSettingsOf(const Fill& videoFill);

struct TrimWindow {
    double start = 0;
    double end = 0;
    double lengthMs = 0;
};
TrimWindow videoTrimWindow(const VideoSettings& s, double durationMs);
double videoSourceTime(const VideoSettings& s, double durationMs, double localMs);
bool isVideoPastEnd(const VideoSettings& s, double durationMs, double localMs);
double matchingFrameLengthMs(const VideoSettings& s, double durationMs);
// The duration may be unknown here, unlike in the window functions above, which need one.
VideoSettings normalizeVideoSettings(const VideoSettings& s, std::optional<double> durationMs);
QString describeVideoWindow(const VideoSettings& s, double assetDurationMs);

// The default is an empty std::function, and calling one throws std::bad_function_call, so test it
// first.
Fill makeVideoFill(const QString& assetId, const std::function<void(Fill&)>& overrides = {});

// The notice offered after adding a video whose length differs from its frame.
struct MatchFrameOffer {
    QString title;
    QString description;
    QString action = "Match frame length";
    double frameLengthMs = 0;
};
std::optional<MatchFrameOffer> matchFrameLengthOffer(const Layer& layer, const Frame& frame,
                                                     const VideoAssetInfo& asset);
LayerPtr addVideoLayer(ProjectStore& store, EditorUiStore& ui, const VideoAssetInfo& asset,
                       std::optional<Point> point = std::nullopt);
bool matchFrameToVideo(ProjectStore& store, const QString& layerId, double assetDurationMs);
void replaceLayerVideo(ProjectStore& store, const QString& layerId, const VideoAssetInfo& asset);

// The shared pointers keep the records found alive even after later edits replace them in the
// project.
struct VideoUses {
    std::vector<LayerPtr> layers;
    std::vector<FramePtr> frames;
    size_t count = 0;
};
VideoUses findVideoUses(const Project& project, const QString& assetId);
bool acceptsVideoFill(const Layer& layer);

void setVideoSettings(ProjectStore& store, const QString& layerId, const VideoSettingsPatch& patch,
                      std::optional<double> assetDurationMs);
void setLayerVideoFill(ProjectStore& store, const QString& layerId, const QString& assetId);
void setFrameVideoBackground(ProjectStore& store, const QString& frameId, const QString& assetId,
                             const std::function<void(Fill&)>& settings = {});
// Copies a video layer into its frame's background; the layer stays.
bool useVideoAsBackground(ProjectStore& store, const QString& layerId);

}  // namespace tovasco::model
