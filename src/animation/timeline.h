#pragma once
// The project's time line: frames play one after another and each outgoing
// transition overlaps the start of the next frame.

#include "document/records.h"

#include <optional>
#include <vector>

namespace tovasco::model {

inline constexpr double snapStepMs = 1000.0 / 30.0;

struct FrameSpan {
    FramePtr frame;
    int index = 0;
    double startMs = 0;
    double endMs = 0;
    double inMs = 0;
    double outMs = 0;
};

struct FrameTransitionAtTime {
    FrameTransition outgoing;
    FramePtr to;
    int toIndex = 0;
    double toLocalMs = 0;
    double progress = 0;
};

struct FrameAtTime {
    FramePtr frame;
    int index = 0;
    double localMs = 0;
    std::optional<FrameTransitionAtTime> transition;
};

// The frame's outgoing transition when it overlaps anything: not for the last
// frame, an index out of range, type "none" or a length <= 0.
std::optional<FrameTransition> effectiveTransition(const Project& project, int index);

std::vector<FrameSpan> frameSpans(const Project& project);
double projectDurationMs(const Project& project);
double transitionOverlapMs(const Project& project, int index);

// What plays at a project time; nothing for a project without frames.
std::optional<FrameAtTime> frameAtTime(const Project& project, double timeMs);
// The frame the editor treats as current; nothing for a project without frames.
std::optional<int> displayFrameIndexAt(const Project& project, double timeMs);

double frameLocalTimeMs(const Project& project, int index, double timeMs);
double frameStartMs(const Project& project, int index);

// The time moved to the nearest step of the 30 fps grid, in whole ms.
double snapTimeMs(double timeMs);

}  // namespace tovasco::model
