#pragma once
// Evaluation of a layer's animation blocks at a time of its frame: repeat and
// yoyo, seeded wiggle noise and motion paths. Pure: the same layer and time
// always give the same result, from any thread.

#include "animation/layer_state.h"
#include "animation/properties.h"
#include "document/records.h"

#include <QString>
#include <limits>
#include <optional>
#include <vector>

namespace tovasco::model {

inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// Cycles of a block: 1 without repeat, unbounded for "forever", else 1..99.
double repeatCount(const AnimationBlock& block);
// End time of a block. A block repeating forever ends at the larger of its
// start and the frame length when one is given, else never, except a block of
// length 0, which ends at its start.
double blockEndMs(const AnimationBlock& block, std::optional<double> frameLengthMs = std::nullopt);
// The value a block leaves behind once it is over.
PropertyValue blockFinalValue(const AnimationBlock& block, const PropertyValue& from, const PropertyValue& to);
std::vector<AnimationBlock> sortBlocks(const std::vector<AnimationBlock>& blocks);
// The block that governs a property at a time (blocks in start order).
std::optional<AnimationBlock> activeBlockAt(const std::vector<AnimationBlock>& blocks, double timeMs);

// Blocks of a text layer that animate unit by unit. Whole-layer evaluation
// (evaluateLayer, isRestMasked) leaves them out; the text split evaluates them
// per unit with evaluateProperty and the registry's `unit` deltas.
bool isSplitBlock(const Layer& layer, const AnimationBlock& block);

PropertyValue evaluateProperty(const Layer& layer, const QString& propertyId, double timeMs);
PropertyValue evaluateProperty(const Layer& layer, const QString& propertyId, double timeMs,
                               const std::vector<AnimationBlock>& blocks);

AnimatedLayerState evaluateLayer(const Layer& layer, double timeMs);

bool isRestMasked(const Layer& layer, double timeMs);

// ---------------------------------------------------------------- wiggle

struct WiggleOffset {
    double dx = 0;
    double dy = 0;
    double rotation = 0;
    double scale = 1;
    double opacity = 1;
    bool operator==(const WiggleOffset&) const = default;
};

WiggleOptions wiggleOptions(const AnimationBlock& block);
double wiggleAmplitudeAt(const Layer& layer, const AnimationBlock& block, double timeMs);
WiggleOffset wiggleOffset(const WiggleOptions& options, double amplitude, double elapsedMs, const QString& seed);
// Smooth value noise in -1..1 seeded by the key.
double wiggleNoise(const QString& key, double position);
// The seeded hash of a key and a step, in -1..1.
double wiggleHash(const QString& key, double step);

// ---------------------------------------------------------------- motion paths

struct MotionPathSample {
    double x = 0;
    double y = 0;
    double distance = 0;
    int segment = 0;
    double localT = 0;
    double t = 0;
};

struct MotionPathSamples {
    std::vector<MotionPathSample> samples;
    double length = 0;
    std::vector<PathPoint> points;
};

struct MotionPathPoint {
    double x = 0;
    double y = 0;
    int segment = 0;
    double u = 0;  // parameter inside the segment
};

MotionPathSamples sampleMotionPath(const MotionPath& path, double stepsPerSegment = 64);
// The point at a fraction (0..1) of the arc length, and the path's direction
// there in degrees.
MotionPathPoint motionPathPointAt(const MotionPathSamples& samples, double fraction);
double motionPathAngleAt(const MotionPathSamples& samples, const MotionPathPoint& point);
// "arc" (also for unknown kinds), "s-curve", "wave" or "orbit".
MotionPath motionPathPreset(const QString& kind = QStringLiteral("arc"));

}  // namespace tovasco::model
