/*
 * Places the frames of a project on one time axis and answers questions about a given time.
 * frameSpans makes a single pass over the frames, asking effectiveTransition how far neighbours
 * may overlap and pulling the next start back by that amount. The lookups by time or index rebuild
 * this list on each call and read from it, so no cache has to be kept in step with edits. Negative
 * times count as 0, and times past the end stay on the last frame.
 */
#include "animation/timeline.h"

#include "animation/easing.h"
#include "base/numbers.h"

#include <algorithm>

namespace tovasco::model {

namespace {

double transitionLength(const FrameTransition& t) { return t.durationMs.value_or(0); }

// Index of the span playing at t (already clamped at 0).
size_t currentSpanIndex(const std::vector<FrameSpan>& spans, double t) {
    // The first span that ends after t wins, so during an overlap the outgoing frame is still the
    // current one. The list must not be empty, because size() - 1 would wrap around.
    for (size_t i = 0; i < spans.size(); ++i) {
        if (spans[i].endMs > t) return i;
    }
    return spans.size() - 1;
}

}  // namespace

std::optional<FrameTransition> effectiveTransition(const Project& project, int index) {
    const int count = static_cast<int>(project.frames.size());
    // The count is signed, so an empty project gives count - 1 = -1 and is rejected here.
    if (index < 0 || index >= count - 1) return std::nullopt;
    const FrameTransition& t = project.frames[static_cast<size_t>(index)]->transitionOut;
    if (t.type == u"none") return std::nullopt;
    // Negating the comparison also rejects a length that is not a number.
    if (!(transitionLength(t) > 0)) return std::nullopt;
    return t;
}

std::vector<FrameSpan> frameSpans(const Project& project) {
    std::vector<FrameSpan> spans;
    spans.reserve(project.frames.size());
    double start = 0;
    double incoming = 0;
    const size_t count = project.frames.size();
    for (size_t i = 0; i < count; ++i) {
        const FramePtr& frame = project.frames[i];
        const std::optional<FrameTransition> transition = effectiveTransition(project, static_cast<int>(i));
        const double length = transition ? transitionLength(*transition) : 0;
        double out = 0;
        if (i + 1 < count) {
            // The overlap can't exceed what the incoming one left of this frame, nor the whole
            // next frame. With frames of 1000, 600 and 1000 ms and transitions of 500 ms, the
            // overlaps are 500 and 600 - 500 = 100, and the starts are 0, 500 and 1000.
            out = std::max(0.0, std::min({length, frame->durationMs - incoming, project.frames[i + 1]->durationMs}));
        }
        spans.push_back(FrameSpan{frame, static_cast<int>(i), start, start + frame->durationMs, incoming, out});
        start += frame->durationMs - out;
        incoming = out;
    }
    return spans;
}

double projectDurationMs(const Project& project) {
    const std::vector<FrameSpan> spans = frameSpans(project);
    return spans.empty() ? 0 : spans.back().endMs;
}

double transitionOverlapMs(const Project& project, int index) {
    const std::vector<FrameSpan> spans = frameSpans(project);
    if (index < 0 || index >= static_cast<int>(spans.size())) return 0;
    return spans[static_cast<size_t>(index)].outMs;
}

std::optional<FrameAtTime> frameAtTime(const Project& project, double timeMs) {
    const std::vector<FrameSpan> spans = frameSpans(project);
    if (spans.empty()) return std::nullopt;
    const double t = std::max(0.0, timeMs);
    const size_t i = currentSpanIndex(spans, t);
    const FrameSpan& span = spans[i];
    FrameAtTime result;
    result.frame = span.frame;
    result.index = span.index;
    result.localMs = std::min(span.frame->durationMs, t - span.startMs);
    if (i + 1 < spans.size() && span.outMs > 0) {
        const FrameSpan& next = spans[i + 1];
        const std::optional<FrameTransition> transition = effectiveTransition(project, span.index);
        if (transition && t >= next.startMs) {
            FrameTransitionAtTime tr;
            tr.outgoing = *transition;
            tr.to = next.frame;
            tr.toIndex = next.index;
            tr.toLocalMs = t - next.startMs;
            // With the next frame starting at 500 and an overlap of 500, t = 750 gives 0.5 before
            // easing.
            const double raw = base::clampNumber((t - next.startMs) / span.outMs, 0, 1);
            tr.progress = easingFunction(transition->easing.value_or(Easing::preset(QStringLiteral("linear"))))(raw);
            result.transition = tr;
        }
    }
    return result;
}

std::optional<int> displayFrameIndexAt(const Project& project, double timeMs) {
    const std::vector<FrameSpan> spans = frameSpans(project);
    if (spans.empty()) return std::nullopt;
    const double t = std::max(0.0, timeMs);
    const size_t i = currentSpanIndex(spans, t);
    const FrameSpan& span = spans[i];
    // The next frame takes over halfway through the overlap, whereas frameAtTime keeps the
    // outgoing one until its end.
    if (i + 1 < spans.size() && span.outMs > 0 && t >= spans[i + 1].startMs + span.outMs / 2) {
        return spans[i + 1].index;
    }
    return span.index;
}

double frameLocalTimeMs(const Project& project, int index, double timeMs) {
    const std::vector<FrameSpan> spans = frameSpans(project);
    if (index < 0 || index >= static_cast<int>(spans.size())) return 0;
    const FrameSpan& span = spans[static_cast<size_t>(index)];
    return std::min(span.frame->durationMs, std::max(0.0, timeMs - span.startMs));
}

double frameStartMs(const Project& project, int index) {
    const std::vector<FrameSpan> spans = frameSpans(project);
    if (index < 0 || index >= static_cast<int>(spans.size())) return 0;
    return spans[static_cast<size_t>(index)].startMs;
}

double snapTimeMs(double timeMs) {
    const double k = base::roundHalfUp(timeMs / snapStepMs);
    // The grid step is fractional, so the product is rounded again: 60 ms is 1.8 steps, becomes 2
    // steps or 66.67 ms, and ends as 67.
    return base::roundHalfUp(k * snapStepMs);
}

}  // namespace tovasco::model
