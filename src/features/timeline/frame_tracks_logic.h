#pragma once
// The Frame tracks view's rules without widgets: its span and layout, the
// audio lanes shown, snapping and dragging clips, drops, and the texts that
// name frame bars, transition markers and clip boxes.

#include "document/records.h"
#include "features/timeline/timeline_logic.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tovasco::ui {

inline constexpr double trackSpanFactor = 1.1;
inline constexpr double laneHeightPx = 36;
inline constexpr double clipBoxHeight = 32;
inline constexpr double clipBoxTop = 2;
inline constexpr double frameRowsHeight = 96;
inline constexpr double frameBarHeight = 38;
inline constexpr int maxAudioLanes = 3;

inline const QString audioDragType = QStringLiteral("application/x-tovasco-audio");

struct FrameTracksLayout {
    bool showRuler = false;
    bool showPlayhead = false;
    bool showClips = false;
    double audioTop = 0;
    double trackHeight = 0;
    bool operator==(const FrameTracksLayout&) const = default;
};

FrameTracksLayout frameTracksLayout(bool showClipLane, bool hasAudio, int laneCount);
int visibleLaneCount(const std::vector<model::AudioClip>& clips);
int laneAtY(double y, double laneHeight, int laneCount);
// The frozen span while a gesture holds it, else max(1000, length × 1.1, latest clip start + 1000).
double frameTracksSpan(const model::Project& project, std::optional<double> frozen = std::nullopt);
// Top of the frame bar of the frame at that index inside the frame rows.
double frameBarTop(int index);

struct AudioSnapOptions {
    bool beats = true;
};
std::vector<double> audioSnapTargets(const model::Project& project, const QString& clipId, double playheadMs,
                                     AudioSnapOptions options);

struct AudioClipDragInput {
    DragMode mode = DragMode::Move;
    model::AudioClip clip;
    double deltaMs = 0;
    std::vector<double> snapTargets;
    double snapThresholdMs = 0;
    bool snapping = true;
};
struct AudioClipDragResult {
    double timeMs = 0;
    std::optional<double> snappedTo;
    bool operator==(const AudioClipDragResult&) const = default;
};
AudioClipDragResult audioClipDrag(const AudioClipDragInput& input);

bool acceptsAudioDrop(const QStringList& types);

// What part of a clip shows on a track of that span, and which slice of its
// source the waveform covers.
double clipVisibleLengthMs(const model::AudioClip& clip, double spanMs);
struct SourceSlice {
    double from = 0;
    double to = 1;
};
SourceSlice clipWaveformSlice(const model::AudioClip& clip, double visibleMs, double sourceDurationMs);

QString clipAccessibleName(const model::AudioClip& clip, bool missing);
QString frameBarName(const model::Frame& frame);
// The name and title of the marker after a frame; `overlapMs` > 0 when its
// transition overlaps the next frame.
QString transitionMarkerName(const model::Frame& frame, double overlapMs);
QString transitionMarkerTitle(const model::Frame& frame, double overlapMs);
QString clipLaneTooltip(bool shown, bool hasAudio);

}  // namespace tovasco::ui
