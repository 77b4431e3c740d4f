/*
 * Builds one animation block from plain values: `from` and `to` are taken by value and moved in,
 * the easing is looked up by preset name, and unset fields keep the defaults of
 * model::AnimationBlock.
 */
#pragma once
// Animation blocks for tests, written in one line.

#include "document/records.h"

namespace tovasco::test_support {

inline model::AnimationBlock animationBlock(const QString& id, const QString& property, model::AnimationValue from,
                                            model::AnimationValue to, double startMs, double durationMs,
                                            const char* easing = "linear") {
    model::AnimationBlock b;
    b.id = id;
    b.property = property;
    b.from = std::move(from);
    b.to = std::move(to);
    b.startMs = startMs;
    b.durationMs = durationMs;
    b.easing = model::Easing::preset(easing);
    return b;
}

}  // namespace tovasco::test_support
