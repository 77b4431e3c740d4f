/*
 * Turns project data and drag input into plain numbers and texts for the timeline; the functions
 * keep no state between calls. Times are in milliseconds, heights in pixels. The times from
 * audioSnapTargets fit the snap targets that audioClipDrag takes. The span from frameTracksSpan
 * bounds clipVisibleLengthMs, whose result in turn sets how much of the source clipWaveformSlice
 * covers.
 */
#include "features/timeline/frame_tracks_logic.h"

#include "animation/timeline.h"
#include "base/numbers.h"
#include "document/audio_clips.h"
#include "document/transition_types.h"
#include "media/beats.h"

#include <algorithm>
#include <cmath>

namespace tovasco::ui {

// With neither ruler nor clip rows the lanes start at 4, so a single lane gives a track 4 + 36 + 8
// = 48 high.
FrameTracksLayout frameTracksLayout(bool showClipLane, bool hasAudio, int laneCount) {
    FrameTracksLayout out;
    out.showRuler = out.showPlayhead = showClipLane || hasAudio;
    out.showClips = showClipLane;
    out.audioTop = (out.showRuler ? timelineRulerHeight : 0) + (out.showClips ? frameRowsHeight : 0) + 4;
    out.trackHeight = out.audioTop + laneCount * laneHeightPx + 8;
    return out;
}

// Lanes count from 0, and one spare lane shows below the highest used: lane 0 gives 2 and lane 1
// gives 3, while lane 2 stays at the cap of 3.
int visibleLaneCount(const std::vector<model::AudioClip>& clips) {
    if (clips.empty()) return 1;
    int highest = 0;
    for (const model::AudioClip& c : clips) highest = std::max(highest, int(c.lane));
    return std::min(maxAudioLanes, highest + 2);
}

int laneAtY(double y, double laneHeight, int laneCount) {
    const int last = std::max(0, std::min(laneCount, maxAudioLanes) - 1);
    return std::clamp(int(std::floor(y / laneHeight)), 0, last);
}

double frameTracksSpan(const model::Project& project, std::optional<double> frozen) {
    if (frozen) return *frozen;
    double span = std::max(1000.0, model::projectDurationMs(project) * trackSpanFactor);
    double latest = 0;
    // A clip's start counts here, not its end, so a long clip can run past the track. A 5000 ms
    // project spans 5500, or 7000 with a clip starting at 6000.
    for (const model::AudioClip& c : project.audioClips) latest = std::max(latest, c.startMs);
    if (latest > 0) span = std::max(span, latest + 1000);
    return span;
}

// Bars alternate between two rows, at 4 and 48; with a height of 38 that leaves 6 between them.
double frameBarTop(int index) { return 4 + (index % 2) * 44; }

std::vector<double> audioSnapTargets(const model::Project& project, const QString& clipId, double playheadMs,
                                     AudioSnapOptions options) {
    std::vector<double> out{0, playheadMs};
    for (const model::FrameSpan& span : model::frameSpans(project)) {
        out.push_back(span.startMs);
        out.push_back(span.endMs);
    }
    for (const model::AudioClip& c : project.audioClips) {
        // The dragged clip is left out, or it would snap to its own old edges.
        if (c.id == clipId) continue;
        out.push_back(c.startMs);
        out.push_back(model::clipEndMs(c));
    }
    if (options.beats) {
        for (const model::AudioClip& c : project.audioClips) {
            // A muted clip still offers its edges above, but not its beats.
            if (c.id == clipId || c.muted) continue;
            for (double t : engine::clipBeatTimes(c)) out.push_back(t);
        }
    }
    return out;
}

AudioClipDragResult audioClipDrag(const AudioClipDragInput& input) {
    auto snap = [&](std::vector<double> candidates) {
        if (!input.snapping) return SnapResult{};
        return snapToTargets(candidates, input.snapTargets, input.snapThresholdMs);
    };
    const model::AudioClip& clip = input.clip;
    if (input.mode == DragMode::Move) {
        const double s = clip.startMs + input.deltaMs;
        // Both edges are offered, so either can catch a target. With a clip from 1000 to 1500 and
        // an offset of 10 for the end, the start becomes 1010.
        const SnapResult r = snap({s, s + clip.durationMs});
        return {std::max(0.0, base::roundHalfUp(s + r.offset)), r.target};
    }
    const double edge = input.mode == DragMode::Start ? clip.startMs : clip.startMs + clip.durationMs;
    const double e = edge + input.deltaMs;
    const SnapResult r = snap({e});
    return {base::roundHalfUp(e + r.offset), r.target};
}

bool acceptsAudioDrop(const QStringList& types) {
    return types.contains(audioDragType) || types.contains(QStringLiteral("Files")) ||
           types.contains(QStringLiteral("text/uri-list"));
}

double clipVisibleLengthMs(const model::AudioClip& clip, double spanMs) {
    return std::max(0.0, std::min(clip.durationMs, spanMs - clip.startMs));
}

SourceSlice clipWaveformSlice(const model::AudioClip& clip, double visibleMs, double sourceDurationMs) {
    // Without a known source length the default slice, 0 to 1, stands. Otherwise a trim of 2000
    // with 3000 visible out of 10000 gives 0.2 to 0.5.
    if (sourceDurationMs <= 0) return {};
    return {clip.trimStartMs / sourceDurationMs, std::min(1.0, (clip.trimStartMs + visibleMs) / sourceDurationMs)};
}

QString clipAccessibleName(const model::AudioClip& clip, bool missing) {
    QString name = clip.name + ", audio lane " + QString::number(int(clip.lane) + 1);
    if (clip.muted) name += ", muted";
    if (missing) name += ", missing file";
    return name;
}

QString frameBarName(const model::Frame& frame) { return frame.name + ", " + secondsText(frame.durationMs, 1); }

QString transitionMarkerName(const model::Frame& frame, double overlapMs) {
    if (overlapMs > 0) return model::transitionLabel(frame.transitionOut.type) + " transition after " + frame.name;
    return "Add a transition after " + frame.name;
}

QString transitionMarkerTitle(const model::Frame& frame, double overlapMs) {
    if (overlapMs > 0) return model::transitionLabel(frame.transitionOut.type) + ", " + secondsText(overlapMs, 2);
    return QStringLiteral("Add a transition");
}

QString clipLaneTooltip(bool shown, bool hasAudio) {
    return QString(shown ? "Hide" : "Show") + (hasAudio ? " clip lane" : " clip lane, ruler and time marker");
}

}  // namespace tovasco::ui
