/*
 * Computes the timeline's numbers and texts without touching a widget or keeping state between
 * calls. Animation blocks become lane items first, and most of the rest works on those items. For
 * a drag, frameLaneItems supplies the items, keyframeSnapTargets the times worth snapping to and
 * snapThresholdMs the reach; dragTimelineItem then combines them with blockMoveLimits. The ruler
 * and zoom functions share one scale, a span in milliseconds laid over a track width in pixels.
 * Item times are local to their frame, so project-wide times such as beats are shifted before they
 * are mixed in.
 */
#include "features/timeline/timeline_logic.h"

#include "animation/presets.h"
#include "animation/properties.h"
#include "animation/text_split.h"
#include "animation/timeline.h"
#include "base/numbers.h"
#include "media/beats.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace tovasco::ui {

using model::AnimationBlock;

const std::vector<TimelineMode>& timelineModes() {
    // The values are the same strings the interface state holds as its timelineMode, so the toggle
    // built from this list can pass its value straight through.
    static const std::vector<TimelineMode> modes{{timelineModeKeyframes, QStringLiteral("Keyframes")},
                                                 {timelineModeFrames, QStringLiteral("Frame tracks")}};
    return modes;
}

// ---------------------------------------------------------------- lane items

AnimationLaneItems animationLaneItems(const model::Layer& layer, double frameDurationMs) {
    // Blocks with the same preset group id fold into one item, placed where the group's first
    // block stands, even if other blocks lie between them. Blocks of 0–400 and 300–900 ms give one
    // item of 0–900.
    AnimationLaneItems out;
    for (const AnimationBlock& block : layer.animations) {
        const double end = model::blockEndWithStaggerMs(block, layer, frameDurationMs);
        if (block.presetGroupId) {
            auto it = std::find_if(out.items.begin(), out.items.end(), [&](const AnimationLaneItem& i) {
                return i.kind == LaneItemKind::Group && i.id == *block.presetGroupId;
            });
            if (it != out.items.end()) {
                it->startMs = std::min(it->startMs, block.startMs);
                it->endMs = std::max(it->endMs, end);
                it->blocks.push_back(block);
                continue;
            }
            AnimationLaneItem item;
            item.id = *block.presetGroupId;
            item.kind = LaneItemKind::Group;
            // The label and property come from the group's first block only; later blocks widen
            // the span and leave both unchanged. A preset id that finds nothing falls back to a
            // plain label.
            const model::AnimationPreset* preset = block.presetId ? model::findPreset(*block.presetId) : nullptr;
            item.label = preset ? model::presetDisplayLabel(*preset) : QStringLiteral("Preset");
            item.property = block.property;
            item.startMs = block.startMs;
            item.endMs = end;
            item.blocks.push_back(block);
            out.items.push_back(std::move(item));
            continue;
        }
        AnimationLaneItem item;
        item.id = block.id;
        const model::AnimatableProperty* property = model::findAnimatableProperty(block.property);
        item.kind = property && property->instant ? LaneItemKind::Marker : LaneItemKind::Block;
        item.label = model::propertyLabel(block.property);
        item.property = block.property;
        item.startMs = block.startMs;
        // A marker has no length: it ends where it starts, whatever duration its block carries.
        item.endMs = item.kind == LaneItemKind::Marker ? block.startMs : end;
        item.blocks.push_back(block);
        out.items.push_back(std::move(item));
    }
    // Each item gets a lane of its own, so the lane equals its index. The count stays at least 1,
    // which gives a layer without animations one empty lane.
    for (std::size_t i = 0; i < out.items.size(); ++i) out.items[i].lane = int(i);
    out.lanes = std::max(1, int(out.items.size()));
    return out;
}

// ---------------------------------------------------------------- snapping and drags

SnapResult snapToTargets(const std::vector<double>& candidates, const std::vector<double>& targets,
                         double thresholdMs, double gridMs) {
    // Every candidate is tried against every target, and the strict comparison below keeps the
    // first pair on a tie. With candidates 980 and 1480, targets 1000 and 1490 and a threshold of
    // 15, only 1480 to 1490 is near enough, so the offset is 10.
    std::optional<double> bestDistance;
    SnapResult best;
    for (double c : candidates) {
        for (double t : targets) {
            const double distance = std::abs(t - c);
            if (distance > thresholdMs) continue;
            if (!bestDistance || distance < *bestDistance) {
                bestDistance = distance;
                best = {t - c, t};
            }
        }
    }
    if (bestDistance) return best;
    // The grid applies only when no target was in reach, and only to the first candidate. At the
    // default step of 33.33 ms, 110 is 3.3 steps, rounds to 3 and yields 100, an offset of −10.
    if (gridMs > 0 && !candidates.empty()) {
        const double c = candidates.front();
        return {base::roundHalfUp(c / gridMs) * gridMs - c, std::nullopt};
    }
    return {};
}

namespace {

std::set<QString> propertiesOf(const AnimationLaneItem& item) {
    std::set<QString> out;
    for (const AnimationBlock& b : item.blocks) out.insert(b.property);
    return out;
}

}  // namespace

MoveLimits blockMoveLimits(const AnimationLaneItem& item, const std::vector<AnimationLaneItem>& siblings) {
    MoveLimits limits;
    // A preset group can animate several properties, so two items bound each other as soon as one
    // property is common to both.
    const std::set<QString> mine = propertiesOf(item);
    for (const AnimationLaneItem& other : siblings) {
        if (other.id == item.id) continue;
        const bool shares = std::any_of(other.blocks.begin(), other.blocks.end(),
                                        [&](const AnimationBlock& b) { return mine.count(b.property) > 0; });
        if (!shares) continue;
        // Touching counts as before or after, so items may sit edge to edge. For an item at
        // 1000–1500, neighbours at 0–400 and 2000–2600 give limits of 400 and 2000. The nearest
        // neighbour on each side wins.
        if (other.endMs <= item.startMs) limits.minMs = std::max(limits.minMs, other.endMs);
        else if (other.startMs >= item.endMs) limits.maxMs = std::min(limits.maxMs, other.startMs);
    }
    return limits;
}

// The item pointer must not be null; null siblings mean no neighbours. The delta is added to the
// item's own times, so during a drag it must be the whole distance from those times, not the step
// since the last call. Snapping comes before the limits, so a snap cannot carry an item past a
// neighbour.
TimelineDragResult dragTimelineItem(const TimelineDrag& drag) {
    static const std::vector<AnimationLaneItem> none;
    const AnimationLaneItem& item = *drag.item;
    const MoveLimits limits = blockMoveLimits(item, drag.siblings ? *drag.siblings : none);
    auto snap = [&](std::vector<double> candidates) {
        if (!drag.snapping) return SnapResult{};
        return snapToTargets(candidates, drag.snapTargets, drag.snapThresholdMs);
    };
    const double start = item.startMs;
    const double end = item.endMs;
    switch (drag.mode) {
    case DragMode::Move: {
        const double length = end - start;
        double s = start + drag.deltaMs;
        // Both ends are offered, so either may snap; the start comes first because the grid uses
        // the first candidate.
        const SnapResult r = snap({s, s + length});
        s += r.offset;
        // The upper limit is for the end, hence the length is taken off: limits of 500 and 2000
        // with a length of 600 allow starts from 500 to 1400.
        s = std::max(limits.minMs, std::min(s, limits.maxMs - length));
        s = std::max(0.0, base::roundHalfUp(s));
        return {s, s + length, r.target};
    }
    case DragMode::Start: {
        double s = start + drag.deltaMs;
        const SnapResult r = snap({s});
        s += r.offset;
        // The shortest length is applied after the other bounds and so wins over them. For an item
        // at 1000–1500, a start dragged to 1490 stops at 1450.
        s = std::min(std::max({s, limits.minMs, 0.0}), end - shortestAnimationItemMs);
        return {base::roundHalfUp(s), end, r.target};
    }
    case DragMode::End: {
        double e = end + drag.deltaMs;
        const SnapResult r = snap({e});
        e += r.offset;
        // As with the start, the shortest length has the last word: for an item at 1000–1500, an
        // end dragged to 1020 becomes 1050.
        e = std::max(std::min(e, limits.maxMs), start + shortestAnimationItemMs);
        return {start, base::roundHalfUp(e), r.target};
    }
    }
    return {start, end, std::nullopt};
}

std::vector<double> frameBeatTimes(const model::Project& project, const QString& frameId) {
    std::vector<double> out;
    for (const model::FrameSpan& span : model::frameSpans(project)) {
        if (span.frame->id != frameId) continue;
        // Both ends are included, so a beat exactly where two frames meet counts for both. In a
        // frame spanning 3000–6000, a beat at 4500 becomes 1500.
        for (double t : engine::projectBeatTimes(project.audioClips))
            if (t >= span.startMs && t <= span.endMs) out.push_back(t - span.startMs);
        break;
    }
    return out;
}

namespace {

void collectItems(const model::LayerList& layers, double frameDurationMs, std::vector<AnimationLaneItem>& out) {
    for (const model::LayerPtr& layer : layers) {
        // The items belong to the temporary result, which the loop keeps alive, so they can be
        // moved out instead of copied. Each keeps the lane number of its own layer. A group's
        // items come before its children's.
        for (AnimationLaneItem& item : animationLaneItems(*layer, frameDurationMs).items) out.push_back(std::move(item));
        if (layer->isGroup()) collectItems(layer->children, frameDurationMs, out);
    }
}

}  // namespace

std::vector<AnimationLaneItem> frameLaneItems(const model::Frame& frame) {
    std::vector<AnimationLaneItem> out;
    collectItems(frame.layers, frame.durationMs, out);
    return out;
}

std::vector<double> keyframeSnapTargets(const QString& itemId, const std::vector<AnimationLaneItem>& items,
                                        double frameDurationMs, double playheadMs,
                                        const std::vector<double>& beatTimes) {
    std::vector<double> out{0, frameDurationMs, playheadMs};
    for (const AnimationLaneItem& item : items) {
        // The dragged item's own ends are left out, otherwise it would stick to the place it
        // started from.
        if (item.id == itemId) continue;
        out.push_back(item.startMs);
        out.push_back(item.endMs);
    }
    out.insert(out.end(), beatTimes.begin(), beatTimes.end());
    return out;
}

double snapThresholdMs(double spanMs, double trackWidthPx) {
    // A span of 3450 ms over 690 pixels makes 8 pixels worth 40 ms. A track without width gives 0,
    // which lets only exact matches snap.
    return trackWidthPx > 0 ? snapThresholdPx * spanMs / trackWidthPx : 0;
}

double timeAtX(double x, double trackWidthPx, double spanMs, double maxMs) {
    if (trackWidthPx <= 0) return 0;
    const double t = x / trackWidthPx * spanMs;
    if (std::isinf(maxMs)) return t;
    // A negative maximum is raised to 0 first, because std::clamp needs its lower bound not to
    // exceed the upper.
    return std::clamp(t, 0.0, std::max(0.0, maxMs));
}

// ---------------------------------------------------------------- ruler

double rulerStep(double spanMs, int maxLabels) {
    // The steps ascend, so the first that fits is the finest: 3450 ms with 8 labels rejects 100
    // and 250 (13.8 labels) and takes 500 (6.9). Spans too long for every step use the largest.
    for (double step : rulerSteps)
        if (spanMs / step <= maxLabels) return step;
    return 30000;
}

QString rulerLabel(double ms, double stepMs) {
    // Steps below a second need decimals, two from 250 ms up so that 0.25 is not rounded. Trailing
    // zeros then go: 1500 reads "1.5s" and 1000 reads "1s".
    if (stepMs < 1000) {
        QString text = QString::fromStdString(base::toFixed(ms / 1000, stepMs < 250 ? 1 : 2));
        if (text.contains('.')) {
            while (text.endsWith('0')) text.chop(1);
            if (text.endsWith('.')) text.chop(1);
        }
        return text + "s";
    }
    return base::formatNumberQ(ms / 1000) + "s";
}

std::vector<RulerTick> rulerTicks(double spanMs) {
    std::vector<RulerTick> out;
    if (spanMs <= 0) return out;
    const double step = rulerStep(spanMs);
    for (int k = 0;; ++k) {
        // Multiplying rather than adding up keeps rounding errors from growing, and the half
        // millisecond of slack keeps a tick that falls on the span's end.
        const double t = k * step;
        if (t > spanMs + 0.5) break;
        const double at = t / spanMs;
        // Labels near either end align inward so that they stay within the ruler.
        out.push_back({t, rulerLabel(t, step),
                       at > 0.97 ? LabelAlign::Right : at < 0.01 ? LabelAlign::Left : LabelAlign::Center});
    }
    return out;
}

// ---------------------------------------------------------------- zoom

double trackWidthPx(double spanMs, std::optional<double> zoom, double panelWidthPx) {
    // The zoom is in pixels per second: 3450 ms at 200 is 690 pixels wide.
    return zoom ? spanMs / 1000 * *zoom : panelWidthPx;
}

std::optional<double> zoomedIn(std::optional<double> zoom) {
    // A fitted view counts as 200, so the first step in goes to 400. At the highest preset or
    // beyond, the zoom is returned unchanged.
    const double current = zoom.value_or(200);
    for (double preset : timelineZoomPresets)
        if (preset > current) return preset;
    return zoom;
}

std::optional<double> zoomedOut(std::optional<double> zoom) {
    const double current = zoom.value_or(200);
    // The presets ascend, so the last one below the current zoom is the nearest: 130 goes to 100.
    // Below the lowest there is none, and the zoom stays.
    std::optional<double> out;
    for (double preset : timelineZoomPresets)
        if (preset < current) out = preset;
    return out ? out : zoom;
}

double wheelZoom(std::optional<double> zoom, double trackWidth, double spanMs, double wheelDelta) {
    // When fitted, the scale on screen is the starting point, so zooming does not jump: 690 pixels
    // for 3450 ms is 200. A delta of 120 then gives about 157, and −120 about 254.
    const double current = zoom ? *zoom : (spanMs > 0 ? trackWidth / spanMs * 1000 : 200);
    return current * std::exp(-wheelDelta * 0.002);
}

// ---------------------------------------------------------------- bars

std::vector<double> repeatTicks(const AnimationLaneItem& item, double frameDurationMs) {
    std::vector<double> out;
    for (const AnimationBlock& block : item.blocks) {
        if (!block.repeat || block.durationMs <= 0) continue;
        // An endless repeat is counted up to the frame's end: from 500 in a 3000 ms frame, cycles
        // of 1000 give ceil(2.5) = 3, so ticks at 1500 and 2500. The duration check above keeps
        // this from dividing by zero.
        const int count = block.repeat->forever
                              ? int(std::ceil(std::max(0.0, frameDurationMs - block.startMs) / block.durationMs))
                              : std::clamp(int(std::floor(block.repeat->count)), 1, 99);
        for (int k = 1; k < count; ++k) {
            const double t = block.startMs + k * block.durationMs;
            if (t < item.endMs) out.push_back(t);
        }
    }
    return out;
}

QString secondsText(double ms, int digits) {
    return QString::fromStdString(base::toFixed(ms / 1000, digits)) + "s";
}

QString animationBarName(const AnimationLaneItem& item) {
    // Times are given to a hundredth of a second, so bars with equal labels and nearly equal times
    // can share a name.
    return item.label + ", " + secondsText(item.startMs, 2) + " to " + secondsText(item.endMs, 2);
}

QString animationBarTitle(const AnimationLaneItem& item, double frameDurationMs) {
    if (item.endMs > frameDurationMs) return item.label + " runs past the end of the frame";
    return item.label + ". Drag to move, drag edges to trim.";
}

}  // namespace tovasco::ui
