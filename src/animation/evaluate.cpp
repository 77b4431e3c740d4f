/*
 * Works out how a layer looks at a given time. Blocks are put in start order and evaluated
 * property by property, each result is applied to a state that begins with the layer's own values,
 * then the motion path shifts that state and the wiggles disturb it last. Nothing is remembered
 * between calls: wiggle noise comes from hashing the block id and the time, so frames can be
 * evaluated in any order with the same result. Motion paths are sampled into a distance table
 * first, and positions and angles are then looked up from it.
 */
#include "animation/evaluate.h"

#include "animation/easing.h"
#include "base/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tovasco::model {

namespace {

using BlockRefs = std::vector<const AnimationBlock*>;

// The id breaks ties, so blocks starting together evaluate in the same order however they are
// stored.
bool blockBefore(const AnimationBlock* a, const AnimationBlock* b) {
    if (a->startMs != b->startMs) return a->startMs < b->startMs;
    return a->id < b->id;
}

BlockRefs sortedRefs(BlockRefs refs) {
    std::stable_sort(refs.begin(), refs.end(), blockBefore);
    return refs;
}

// The pointers refer into `blocks`, which must outlive them and not be resized meanwhile.
BlockRefs refsOf(const std::vector<AnimationBlock>& blocks) {
    BlockRefs refs;
    refs.reserve(blocks.size());
    for (const AnimationBlock& b : blocks) refs.push_back(&b);
    return refs;
}

bool yoyo(const AnimationBlock& block) { return block.repeat && block.repeat->yoyo; }

// Blocks in start order; the property's entry and base are given.
PropertyValue evaluateSorted(const AnimatableProperty& property, const PropertyValue& base, double t,
                             const BlockRefs& sorted) {
    if (sorted.empty()) return base;
    // The value handed on from block to block: the base at first, then whatever the last finished
    // block ended on.
    PropertyValue current = base;
    std::optional<PropertyValue> settled;
    for (const AnimationBlock* block : sorted) {
        const PropertyValue from = resolveAnimationValue(block->from, property, base, current);
        const PropertyValue to = resolveAnimationValue(block->to, property, base, from);
        // Before the first block its start value already shows; in a gap the last finished value
        // holds. With blocks at 0-100 and 300-400, time 200 shows the end of the first.
        if (t < block->startMs) return settled ? *settled : from;
        const double d = std::max(0.0, block->durationMs);
        // The earliest block still running wins an overlap: with A at 0-500 and B at 300-600, time
        // 400 shows A, and B shows only from 500. Zero-length blocks skip this branch, which would
        // divide by d, and settle at once.
        if (d > 0 && t < blockEndMs(*block)) {
            const double elapsed = t - block->startMs;
            // With start 100, duration 400 and time 600, elapsed is 500, cycle 1 and p 0.25; yoyo
            // runs odd cycles backwards, making it 0.75.
            const double cycle = std::floor(elapsed / d);
            double p = std::fmod(elapsed, d) / d;
            if (yoyo(*block) && std::fmod(cycle, 2) == 1) p = 1 - p;
            const double eased = easingFunction(block->easing)(p);
            return property.interpolate(from, to, eased);
        }
        current = blockFinalValue(*block, from, to);
        settled = current;
    }
    // Set by now, since the list isn't empty and each pass that doesn't return settles a value.
    return *settled;
}

constexpr double kPi = std::numbers::pi;

}  // namespace

double repeatCount(const AnimationBlock& block) {
    if (!block.repeat) return 1;
    if (block.repeat->forever) return kUnbounded;
    const double count = block.repeat->count;
    // A stored count of plus infinity becomes 99; NaN and minus infinity become 1. Finite counts
    // are rounded down, so 2.7 plays twice and 0.4 still plays once.
    if (!std::isfinite(count)) return std::isinf(count) && count > 0 ? 99 : 1;
    return base::clampNumber(std::floor(count), 1, 99);
}

// A block starting at 500 that lasts 400 and plays 3 times ends at 1700. Given a frame length, a
// block that repeats forever ends with the frame, but not before its own start.
double blockEndMs(const AnimationBlock& block, std::optional<double> frameLengthMs) {
    const bool forever = block.repeat && block.repeat->forever;
    if (forever && frameLengthMs) return std::max(block.startMs, *frameLengthMs);
    const double d = std::max(0.0, block.durationMs);
    // Zero length times an unbounded count: the block ends where it starts.
    if (d == 0) return block.startMs;
    return block.startMs + d * repeatCount(block);
}

// An even number of yoyo cycles finishes on a backward run, so the block comes to rest where it
// began. An unbounded count has no last cycle and reports `to`.
PropertyValue blockFinalValue(const AnimationBlock& block, const PropertyValue& from, const PropertyValue& to) {
    const double cycles = repeatCount(block);
    if (yoyo(block) && std::isfinite(cycles) && std::fmod(cycles, 2) == 0) return from;
    return to;
}

std::vector<AnimationBlock> sortBlocks(const std::vector<AnimationBlock>& blocks) {
    std::vector<AnimationBlock> out;
    out.reserve(blocks.size());
    for (const AnimationBlock* b : sortedRefs(refsOf(blocks))) out.push_back(*b);
    return out;
}

// Picks the last block to have started, even if it has ended, and the first block before any has
// started. In an overlap this is the later block, whereas evaluateSorted shows the earlier one
// until it ends.
std::optional<AnimationBlock> activeBlockAt(const std::vector<AnimationBlock>& blocks, double timeMs) {
    const BlockRefs sorted = sortedRefs(refsOf(blocks));
    if (sorted.empty()) return std::nullopt;
    const AnimationBlock* active = nullptr;
    for (const AnimationBlock* b : sorted) {
        if (b->startMs <= timeMs) active = b;
    }
    return active ? *active : *sorted.front();
}

// Split settings on a layer that isn't text are ignored, and the block then animates like an
// ordinary one.
bool isSplitBlock(const Layer& layer, const AnimationBlock& block) {
    return layer.type == LayerType::Text && block.textSplit.has_value();
}

// Uses `blocks` as given without checking their property, so the caller must pass only those of
// `propertyId`. An unknown property yields an empty value.
PropertyValue evaluateProperty(const Layer& layer, const QString& propertyId, double timeMs,
                               const std::vector<AnimationBlock>& blocks) {
    const AnimatableProperty* property = findAnimatableProperty(propertyId);
    if (!property) return {};
    return evaluateSorted(*property, property->base(layer), timeMs, sortedRefs(refsOf(blocks)));
}

// Unlike evaluateLayer, this counts split blocks too and doesn't ask whether the property supports
// the layer.
PropertyValue evaluateProperty(const Layer& layer, const QString& propertyId, double timeMs) {
    const AnimatableProperty* property = findAnimatableProperty(propertyId);
    if (!property) return {};
    BlockRefs refs;
    for (const AnimationBlock& b : layer.animations) {
        if (b.property == propertyId) refs.push_back(&b);
    }
    return evaluateSorted(*property, property->base(layer), timeMs, sortedRefs(std::move(refs)));
}

AnimatedLayerState evaluateLayer(const Layer& layer, double timeMs) {
    AnimatedLayerState state;
    state.x = layer.x;
    state.y = layer.y;
    state.scale = layer.scale;
    state.rotation = layer.rotation;
    state.opacity = layer.opacity;
    if (layer.animations.empty()) return state;

    // Blocks grouped by property, in the order each property first occurs.
    // Split blocks of text layers are drawn unit by unit by the text split.
    std::vector<std::pair<const AnimatableProperty*, BlockRefs>> groups;
    BlockRefs wiggles;
    for (const AnimationBlock& block : layer.animations) {
        if (isSplitBlock(layer, block)) continue;
        const AnimatableProperty* property = findAnimatableProperty(block.property);
        if (!property || !property->supports(layer)) continue;
        // Groups are matched by address, so findAnimatableProperty has to return the same pointer
        // for the same id.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == property; });
        if (it == groups.end()) {
            groups.emplace_back(property, BlockRefs{&block});
        } else {
            it->second.push_back(&block);
        }
        // Wiggle blocks are also kept singly, because each adds its own movement instead of
        // following the one before.
        if (block.property == u"wiggle") wiggles.push_back(&block);
    }
    for (auto& [property, refs] : groups) {
        const PropertyValue value = evaluateSorted(*property, property->base(layer), timeMs, sortedRefs(refs));
        if (property->apply) property->apply(state, value);
    }

    // Comes after the groups, as their apply functions may set followPath. It is a percentage: 25
    // gives the point a quarter of the way along. Path points are offsets added to the animated
    // position.
    if (layer.motionPath && state.followPath) {
        const MotionPathSamples samples = sampleMotionPath(*layer.motionPath, 64);
        const double f = base::clampNumber(*state.followPath, 0, 100) / 100;
        const MotionPathPoint point = motionPathPointAt(samples, f);
        state.x += point.x;
        state.y += point.y;
        if (layer.motionPath->autoOrient) state.rotation += motionPathAngleAt(samples, point);
    }

    for (const AnimationBlock* block : wiggles) {
        const double amplitude = wiggleAmplitudeAt(layer, *block, timeMs);
        if (!(amplitude > 0)) continue;
        // The block id is the seed, so two wiggles on a layer move differently, and time counts
        // from the block's start. Shifts and rotation add up over several wiggles, while scale and
        // opacity multiply.
        const WiggleOffset o = wiggleOffset(wiggleOptions(*block), amplitude, timeMs - block->startMs, block->id);
        state.x += o.dx;
        state.y += o.dy;
        state.rotation += o.rotation;
        state.scale *= o.scale;
        state.opacity = base::clampNumber(state.opacity * o.opacity, 0, 1);
    }
    return state;
}

// First gathers the properties with at least one "rest" mask, then finds the active block of each
// by the rule of activeBlockAt. The mask counts only if that block carries it, so a later block
// without it lifts the mask for its property.
bool isRestMasked(const Layer& layer, double timeMs) {
    std::vector<QString> maskedProperties;
    for (const AnimationBlock& b : layer.animations) {
        if (isSplitBlock(layer, b)) continue;
        if (b.options && b.options->mask && *b.options->mask == u"rest" &&
            std::find(maskedProperties.begin(), maskedProperties.end(), b.property) == maskedProperties.end()) {
            maskedProperties.push_back(b.property);
        }
    }
    for (const QString& property : maskedProperties) {
        BlockRefs refs;
        for (const AnimationBlock& b : layer.animations) {
            if (b.property == property && !isSplitBlock(layer, b)) refs.push_back(&b);
        }
        const BlockRefs sorted = sortedRefs(refs);
        // Not empty: the property was listed because of a non-split block, which is collected
        // again here. Starting with the front makes its mask hold before the first start as well.
        const AnimationBlock* active = sorted.front();
        for (const AnimationBlock* b : sorted) {
            if (b->startMs <= timeMs) active = b;
        }
        if (active->options && active->options->mask && *active->options->mask == u"rest") return true;
    }
    return false;
}

// ---------------------------------------------------------------- wiggle

WiggleOptions wiggleOptions(const AnimationBlock& block) {
    WiggleOptions out;
    const std::optional<WiggleOptions> stored = block.options ? block.options->wiggle : std::nullopt;
    if (stored) {
        const QString& target = stored->target;
        // Any other target is dropped and the default of WiggleOptions stays.
        if (target == u"position" || target == u"rotation" || target == u"scale" || target == u"opacity") {
            out.target = target;
        }
        out.speed = std::isfinite(stored->speed) ? base::clampNumber(stored->speed, 0.1, 30) : 3;
    }
    return out;
}

double wiggleAmplitudeAt(const Layer& layer, const AnimationBlock& block, double timeMs) {
    // The end is exclusive and gives 0, so the shaking stops there; evaluateSorted would go on
    // holding the block's final amplitude.
    if (timeMs < block.startMs || timeMs >= blockEndMs(block)) return 0;
    const AnimatableProperty* wiggle = findAnimatableProperty(QStringLiteral("wiggle"));
    // Evaluated alone, so its start value resolves against the base and not against an earlier
    // wiggle.
    const PropertyValue value = evaluateSorted(*wiggle, wiggle->base(layer), timeMs, BlockRefs{&block});
    const double a = numberOf(value);
    return std::isnan(a) ? 0 : std::max(0.0, a);
}

// A repeatable pseudo-random value in -1..1 for a key and a whole step. The products wrap modulo
// 2^32 on purpose, so the type must remain a 32-bit unsigned one.
double wiggleHash(const QString& key, double step) {
    std::uint32_t value = base::hashString(key);
    // Goes through a signed integer because converting a negative double straight to unsigned is
    // undefined.
    const auto i = static_cast<std::uint32_t>(static_cast<std::int64_t>(step));
    value = (value ^ i) * 2246822507u;
    value = (value ^ (value >> 15)) * 3266489909u;
    value = value ^ (value >> 16);
    return static_cast<double>(value) / 4294967295.0 * 2 - 1;
}

// Blends the hashes of the two neighbouring whole steps. The weight is flat at both, so the motion
// has no corners: position 2.25 takes 0.15625 of the way from step 2 to step 3.
double wiggleNoise(const QString& key, double position) {
    const double i = std::floor(position);
    const double f = position - i;
    const double w = f * f * (3 - 2 * f);
    const double a = wiggleHash(key, i);
    const double b = wiggleHash(key, i + 1);
    return a + (b - a) * w;
}

WiggleOffset wiggleOffset(const WiggleOptions& options, double amplitude, double elapsedMs, const QString& seed) {
    WiggleOffset o;
    if (!(amplitude > 0)) return o;
    // Speed counts noise steps per second: 1500 ms at speed 3 is position 4.5.
    const double s = std::max(0.0, elapsedMs) / 1000 * options.speed;
    if (options.target == u"position") {
        // Separate keys keep the two axes independent; a shared one would move the layer along a
        // diagonal only.
        o.dx = wiggleNoise(seed + QStringLiteral(":x"), s) * amplitude;
        o.dy = wiggleNoise(seed + QStringLiteral(":y"), s) * amplitude;
    } else if (options.target == u"scale") {
        // Amplitude is a percentage here: noise 1 with amplitude 20 gives scale 1.2. The floor at
        // 0 prevents a mirrored layer.
        o.scale = std::max(0.0, 1 + wiggleNoise(seed, s) * amplitude / 100);
    } else if (options.target == u"opacity") {
        // The noise is moved to 0..1 first, so opacity only ever drops: noise 0 with amplitude 40
        // gives 0.8.
        o.opacity = std::max(0.0, 1 - (wiggleNoise(seed, s) + 1) / 2 * amplitude / 100);
    } else {
        o.rotation = wiggleNoise(seed, s) * amplitude;
    }
    return o;
}

// ---------------------------------------------------------------- motion paths

namespace {

struct Cubic {
    Point p0, p1, p2, p3;
};

// Handles are stored relative to their points and become absolute here. Needs j + 1 to be a valid
// index.
Cubic segmentOf(const std::vector<PathPoint>& points, size_t j) {
    const PathPoint& a = points[j];
    const PathPoint& b = points[j + 1];
    return {{a.x, a.y}, {a.x + a.outX, a.y + a.outY}, {b.x + b.inX, b.y + b.inY}, {b.x, b.y}};
}

Point bezierAt(const Cubic& c, double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    return {a * c.p0.x + b * c.p1.x + d * c.p2.x + e * c.p3.x, a * c.p0.y + b * c.p1.y + d * c.p2.y + e * c.p3.y};
}

}  // namespace

// Walks the curve in k steps per segment and adds up the straight distances between samples, so
// equal fractions later mean nearly equal distances, not equal curve parameters. Fewer than 4
// steps, or a non-finite number, are raised to 4.
MotionPathSamples sampleMotionPath(const MotionPath& path, double stepsPerSegment) {
    MotionPathSamples out;
    out.points = path.points;
    const double floored = std::isfinite(stepsPerSegment) ? std::floor(stepsPerSegment) : 4;
    const int k = static_cast<int>(std::max(4.0, floored));
    const size_t n = path.points.size();
    if (n == 0) return out;
    if (n == 1) {
        out.samples.push_back({path.points[0].x, path.points[0].y, 0, 0, 0, 0});
        return out;
    }
    out.samples.reserve(1 + (n - 1) * static_cast<size_t>(k));
    double distance = 0;
    for (size_t j = 0; j + 1 < n; ++j) {
        const Cubic c = segmentOf(path.points, j);
        // Later segments skip step 0, since the joint is already there as the last sample of the
        // segment before.
        for (int step = (j == 0 ? 0 : 1); step <= k; ++step) {
            const double t = static_cast<double>(step) / k;
            const Point p = bezierAt(c, t);
            if (!out.samples.empty()) {
                const MotionPathSample& prev = out.samples.back();
                distance += std::hypot(p.x - prev.x, p.y - prev.y);
            }
            out.samples.push_back({p.x, p.y, distance, static_cast<int>(j), t, 0});
        }
    }
    out.length = distance;
    // A second pass, because the fractions need the total length. Points that all coincide give 0
    // instead of a division by zero.
    for (MotionPathSample& s : out.samples) s.t = out.length > 0 ? s.distance / out.length : 0;
    return out;
}

MotionPathPoint motionPathPointAt(const MotionPathSamples& samples, double fraction) {
    const auto& list = samples.samples;
    if (list.empty()) return {};
    if (!(samples.length > 0)) return {list[0].x, list[0].y, list[0].segment, list[0].localT};
    const double d = base::clampNumber(fraction, 0, 1) * samples.length;
    // Finds the first sample at or beyond the distance; the search relies on distances that never
    // decrease along the list.
    const auto it = std::lower_bound(list.begin(), list.end(), d,
                                     [](const MotionPathSample& s, double v) { return s.distance < v; });
    const size_t index = it == list.end() ? list.size() - 1 : static_cast<size_t>(it - list.begin());
    const MotionPathSample& cur = list[index];
    if (index == 0) return {cur.x, cur.y, cur.segment, cur.localT};
    const MotionPathSample& prev = list[index - 1];
    const double span = cur.distance - prev.distance;
    const double q = span == 0 ? 0 : (d - prev.distance) / span;
    // If the previous sample lies in the segment before, its localT of 1 means 0 in this one, so
    // the blend starts from 0. Within a segment, 0.25 and 0.5 with q 0.5 give 0.375.
    const double u = prev.segment == cur.segment ? prev.localT + (cur.localT - prev.localT) * q : q * cur.localT;
    // The curve is evaluated again at u, so the point lies on it and not on the chord between two
    // samples.
    const Point p = bezierAt(segmentOf(samples.points, static_cast<size_t>(cur.segment)), u);
    return {p.x, p.y, cur.segment, u};
}

// Direction of travel in degrees, from the derivative of the segment's cubic; equal dx and dy give
// 45. A path with fewer than two points, or a segment outside it, gives 0.
double motionPathAngleAt(const MotionPathSamples& samples, const MotionPathPoint& point) {
    if (samples.points.size() < 2 || point.segment < 0 ||
        static_cast<size_t>(point.segment) + 1 >= samples.points.size()) {
        return 0;
    }
    const Cubic c = segmentOf(samples.points, static_cast<size_t>(point.segment));
    const double u = point.u;
    const double a = 3 * (1 - u) * (1 - u), b = 6 * (1 - u) * u, e = 3 * u * u;
    const double dx = a * (c.p1.x - c.p0.x) + b * (c.p2.x - c.p1.x) + e * (c.p3.x - c.p2.x);
    const double dy = a * (c.p1.y - c.p0.y) + b * (c.p2.y - c.p1.y) + e * (c.p3.y - c.p2.y);
    return std::atan2(dy, dx) * 180 / kPi;
}

// The presets start at 0, 0, so a layer following one begins at its own position. Only the orbit,
// which returns to its start, turns the layer along the path. An unknown kind gives a single arc
// 220 wide.
MotionPath motionPathPreset(const QString& kind) {
    auto pt = [](double x, double y, double inX, double inY, double outX, double outY) {
        return PathPoint{x, y, inX, inY, outX, outY};
    };
    MotionPath path;
    if (kind == u"s-curve") {
        path.points = {pt(0, 0, 0, 0, 90, -100), pt(180, 0, -90, 100, 90, 100), pt(360, 0, -90, -100, 0, 0)};
    } else if (kind == u"wave") {
        path.points = {pt(0, 0, 0, 0, 65, -90), pt(130, 0, -65, 90, 65, 90), pt(260, 0, -65, -90, 65, -90),
                       pt(390, 0, -65, 90, 0, 0)};
    } else if (kind == u"orbit") {
        path.points = {pt(0, 0, 0, -140, 78, -140), pt(0, -280, 78, 140, -78, 140), pt(0, 0, -78, -140, 0, 0)};
        path.autoOrient = true;
    } else {
        path.points = {pt(0, 0, 0, 0, 100, -130), pt(220, 0, -100, -130, 0, 0)};
    }
    return path;
}

}  // namespace tovasco::model
