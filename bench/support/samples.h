#pragma once
// The sample projects the drawing and export benchmarks share, all
// 1080 × 1920 with two frames of 3 s:
// - simple: a gradient background and two texts;
// - typical: 14 rectangles and ellipses with drop shadows, some stroked, a
//   text, and a slide transition between the frames;
// - heavy: 38 shapes with drop shadows, every fifth one blurred, every
//   seventh one over frosted glass, a text and a repeater of nine copies.

#include "document/records.h"

namespace tovasco::bench {

enum class Sample { Simple = 0, Typical = 1, Heavy = 2 };

model::ProjectPtr sampleProject(Sample kind);

// A moment inside the first frame, away from the transition.
inline constexpr double sampleStillMs = 1200;

}  // namespace tovasco::bench
