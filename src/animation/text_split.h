#pragma once
// Text split: a block with a `textSplit` plays once for every character, word
// or line of a text layer, each unit a stagger later than the one before it in
// the block's order. Units are cut from the layer's TextLayout, so drawing,
// the timeline and the typing cursor agree on them.

#include "document/records.h"
#include "document/text_layout.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tovasco::model {

inline constexpr double cursorBlinkHalfPeriodMs = 530;
// 40 ms for "char", 120 for "word", 180 for "line".
double defaultStaggerMs(const QString& by);

struct TextUnitRun {
    QString text;
    double x = 0;  // relative to the line's x
    double width = 0;
    std::optional<ResolvedMarkStyle> style;
};

struct TextUnit {
    QString text;
    double x = 0;
    double y = 0;
    double width = 0;
    std::optional<double> height;  // rich layouts; else the layout's lineHeight applies
    int index = 0;                 // UTF-16 position of its first character
    int length = 0;                // UTF-16 code units it covers
    std::optional<ResolvedMarkStyle> style;
    std::vector<TextUnitRun> runs;  // line units only
};

struct UnitClip {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const UnitClip&) const = default;
};

struct TextUnitState : TextUnit {
    double dx = 0;
    double dy = 0;
    double scale = 1;
    double rotation = 0;
    double opacity = 1;
    std::optional<QString> fill;
    std::optional<double> scaleX;
    std::optional<double> scaleY;
    std::optional<double> skewX;
    std::optional<double> skewY;
    std::optional<double> blur;
    std::optional<double> scramble;
    std::optional<UnitClip> clip;
};

struct CursorPlacement {
    QString style;  // "bar", "underscore" or "block"
    double x = 0;
    double y = 0;
    double height = 0;
};

// The units of a layout in reading order; `by` is "char", "word" or "line".
std::vector<TextUnit> textSplitUnits(const TextLayout& layout, const QString& by);

// One rank per unit for "forward", "reverse", "center" or "random" (seeded);
// empty for any other order.
std::vector<int> staggerRanks(int count, const QString& order, const QString& seed);

// Numbers in [0, 1) from a seed text, the same sequence for the same seed.
class SeededRandom {
public:
    explicit SeededRandom(const QString& seed);
    double next();

private:
    std::uint32_t state_;
};
inline SeededRandom seededRandom(const QString& seed) { return SeededRandom(seed); }

// The layer's blocks with a text split (none for layers that are not text).
std::vector<AnimationBlock> splitBlocks(const Layer& layer);
// The finest `by` ("char" before "word" before "line") among them.
std::optional<QString> finestSplit(const Layer& layer);
// Units of the layer's own text (at least 1; 1 for a layer that is not text).
int splitUnitCount(const Layer& layer, const QString& by);
// The block's end including the delay of its last unit.
double blockEndWithStaggerMs(const AnimationBlock& block, const Layer& layer,
                             std::optional<double> frameLengthMs = std::nullopt);

// Every unit's offsets at a time; nothing when the layer has no split block of
// a property that can be split.
std::optional<std::vector<TextUnitState>> evaluateTextUnits(const Layer& layer, const TextLayout& layout,
                                                            double timeMs);

// Where the typing cursor stands, or nothing.
std::optional<CursorPlacement> typewriterCursor(const Layer& layer, const std::vector<TextUnitState>& units,
                                                double timeMs, double lineHeight);

}  // namespace tovasco::model
