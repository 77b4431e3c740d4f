#pragma once
// The timeline's rules without widgets: the rows of a layer's animations,
// snapping, the limits and results of dragging an animation item, the
// keyframe view's snap targets, the ruler's steps and labels, the zoom
// presets, and the texts that name bars.

#include "document/records.h"

#include <QString>
#include <limits>
#include <optional>
#include <vector>

namespace tovasco::ui {

inline const QString timelineModeKeyframes = QStringLiteral("keyframes");
inline const QString timelineModeFrames = QStringLiteral("frames");

struct TimelineMode {
    QString value;
    QString label;
};
const std::vector<TimelineMode>& timelineModes();

inline constexpr double timelineZoomPresets[] = {50, 100, 200, 400, 800};
inline constexpr double rulerSteps[] = {100, 250, 500, 1000, 2000, 5000, 10000, 30000};
inline constexpr double snapThresholdPx = 8;
inline constexpr double dragThresholdPx = 3;
inline constexpr double keyframeSpanFactor = 1.15;
inline constexpr double keyframeRowLaneHeight = 28;
inline constexpr double keyframeBarHeight = 21;
inline constexpr double keyframeBarTop = 3;
inline constexpr double shortestAnimationItemMs = 50;
inline constexpr double timelineRulerHeight = 24;
inline constexpr double unboundedMs = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------- lane items

enum class LaneItemKind { Group, Block, Marker };

// One row of a layer's animations: a preset group, a block or an instant marker.
struct AnimationLaneItem {
    QString id;  // the preset group id, or the block id
    LaneItemKind kind = LaneItemKind::Block;
    QString label;
    QString property;  // of the first block
    double startMs = 0;
    double endMs = 0;
    std::vector<model::AnimationBlock> blocks;  // in layer order
    int lane = 0;
};

struct AnimationLaneItems {
    std::vector<AnimationLaneItem> items;
    int lanes = 1;
};

AnimationLaneItems animationLaneItems(const model::Layer& layer, double frameDurationMs);

// ---------------------------------------------------------------- snapping and drags

struct SnapResult {
    double offset = 0;              // ms to add
    std::optional<double> target;   // the time snapped to; none when only the grid applied
    bool operator==(const SnapResult&) const = default;
};

// The closest candidate–target pair within the threshold (first pair on a
// tie), else the first candidate on the grid (no grid when gridMs <= 0).
SnapResult snapToTargets(const std::vector<double>& candidates, const std::vector<double>& targets,
                         double thresholdMs, double gridMs = 1000.0 / 30.0);

struct MoveLimits {
    double minMs = 0;
    double maxMs = unboundedMs;
    bool operator==(const MoveLimits&) const = default;
};
// Items of the same layer that animate a property of the item's blocks and
// lie before or after it bound where it may go; overlapping ones are ignored.
MoveLimits blockMoveLimits(const AnimationLaneItem& item, const std::vector<AnimationLaneItem>& siblings);

enum class DragMode { Move, Start, End };

struct TimelineDrag {
    DragMode mode = DragMode::Move;
    const AnimationLaneItem* item = nullptr;
    const std::vector<AnimationLaneItem>* siblings = nullptr;
    double deltaMs = 0;
    std::vector<double> snapTargets;
    double snapThresholdMs = 0;
    bool snapping = true;  // off while Alt is held
};

struct TimelineDragResult {
    double startMs = 0;
    double endMs = 0;
    std::optional<double> snappedTo;
    bool operator==(const TimelineDragResult&) const = default;
};

TimelineDragResult dragTimelineItem(const TimelineDrag& drag);

// Project beat times inside the frame (ends included), as frame-local times.
std::vector<double> frameBeatTimes(const model::Project& project, const QString& frameId);

// Every lane item of every layer of the frame, groups' children included.
std::vector<AnimationLaneItem> frameLaneItems(const model::Frame& frame);

// 0, the frame's length, the playhead, both ends of every other item, then the beats.
std::vector<double> keyframeSnapTargets(const QString& itemId, const std::vector<AnimationLaneItem>& items,
                                        double frameDurationMs, double playheadMs,
                                        const std::vector<double>& beatTimes);

// 8 screen pixels in ms at the current scale.
double snapThresholdMs(double spanMs, double trackWidthPx);
// Pointer x in the track to a time, clamped to 0 … maxMs (no clamp when maxMs is unbounded).
double timeAtX(double x, double trackWidthPx, double spanMs, double maxMs);

// ---------------------------------------------------------------- ruler

double rulerStep(double spanMs, int maxLabels = 8);
QString rulerLabel(double ms, double stepMs);

enum class LabelAlign { Left, Center, Right };
struct RulerTick {
    double ms = 0;
    QString label;
    LabelAlign align = LabelAlign::Center;
};
std::vector<RulerTick> rulerTicks(double spanMs);

// ---------------------------------------------------------------- zoom

// Track width for a span: the panel's width when fitted, else span ÷ 1000 × zoom.
double trackWidthPx(double spanMs, std::optional<double> zoom, double panelWidthPx);
std::optional<double> zoomedIn(std::optional<double> zoom);
std::optional<double> zoomedOut(std::optional<double> zoom);
// Ctrl + wheel: the zoom (or the fitted scale) times exp(−delta × 0.002), unclamped.
double wheelZoom(std::optional<double> zoom, double trackWidth, double spanMs, double wheelDelta);

// ---------------------------------------------------------------- bars

// Cycle boundaries of the item's repeating blocks that lie before its end.
std::vector<double> repeatTicks(const AnimationLaneItem& item, double frameDurationMs);
QString animationBarName(const AnimationLaneItem& item);
QString animationBarTitle(const AnimationLaneItem& item, double frameDurationMs);
// Seconds with `digits` decimals and "s" ("1.25s").
QString secondsText(double ms, int digits);

}  // namespace tovasco::ui
