#pragma once
// The repeater turns one layer into a pattern of copies (grid, line or ring)
// with stepped rotation, scale, opacity and delay.

#include "document/records.h"

#include <vector>

namespace tovasco::engine {

struct RepeaterCopy {
    int index = 0;  // 0 = the layer itself
    double dx = 0;
    double dy = 0;
    double rotation = 0;
    double scale = 1;
    double opacity = 1;
    double delayMs = 0;
    bool operator==(const RepeaterCopy&) const = default;
};

inline constexpr int maxRepeaterCopies = 200;

// A new repeater for a layer in the given mode ("grid", "linear", "radial").
model::Repeater defaultRepeater(const model::Layer& layer, const QString& mode = "grid");

// grid: columns × rows (each 1..50); otherwise count (1..200); never above 200.
int repeaterCopyCount(const model::Repeater& repeater);

// Every copy, copy 0 first.
std::vector<RepeaterCopy> repeaterCopies(const model::Layer& layer, const model::Repeater& repeater);

}  // namespace tovasco::engine
