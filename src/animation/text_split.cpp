/*
 * Cuts a text layer's layout into character, word or line units and works out how its split blocks
 * move them at a given time. A unit's delay is its rank in the block's order times the block's
 * staggerMs, and a copy of the block shifted by that delay is evaluated as an ordinary block.
 * Where blocks split at different levels, the finest level supplies the resulting units, and the
 * coarser ones act on them through the word or line that contains them. The typing cursor is then
 * placed from those evaluated units, so evaluateTextUnits has to run before typewriterCursor.
 * Random orders are seeded with the block id, which keeps drawing and end times in agreement.
 */
#include "animation/text_split.h"

#include "animation/evaluate.h"
#include "animation/properties.h"
#include "base/numbers.h"

#include <algorithm>
#include <cmath>

namespace tovasco::model {

namespace {

// Ordered from finest to coarsest. levelRank, finestSplit and evaluateTextUnits all rely on this
// order, so a new level must go in at its right place.
const std::vector<QString>& splitLevels() {
    static const std::vector<QString> levels = {"char", "word", "line"};
    return levels;
}

// A lower rank is a finer level: "char" is 0 and "line" is 2. An unknown name gives -1, which
// callers use to leave the block out.
int levelRank(const QString& by) {
    const auto& levels = splitLevels();
    const auto it = std::find(levels.begin(), levels.end(), by);
    return it == levels.end() ? -1 : static_cast<int>(it - levels.begin());
}

bool blankText(const QString& text) { return text.trimmed().isEmpty(); }

// The largest rank is not always count - 1: five units give 4 for "forward" but 2 for "center". No
// units, or an unknown order, give 0 and so no extra delay.
int maxRank(int count, const QString& order, const QString& seed) {
    const std::vector<int> ranks = staggerRanks(count, order, seed);
    int best = 0;
    for (int r : ranks) best = std::max(best, r);
    return best;
}

}  // namespace

double defaultStaggerMs(const QString& by) {
    if (by == "word") return 120;
    if (by == "line") return 180;
    return 40;
}

std::vector<TextUnit> textSplitUnits(const TextLayout& layout, const QString& by) {
    std::vector<TextUnit> units;
    for (const TextLine& line : layout.lines) {
        if (by == "line") {
            if (blankText(line.text)) continue;
            TextUnit u;
            u.text = line.text;
            u.x = line.x;
            u.y = line.y;
            u.width = line.width;
            u.height = line.height;
            u.index = line.index;
            if (line.chars.empty()) {
                u.length = static_cast<int>(line.text.size());
            } else {
                const TextChar& last = line.chars.back();
                // Measured in UTF-16 units from the first character to the end of the last, so the
                // range can be compared with the index of a finer unit.
                u.length = last.index + static_cast<int>(last.ch.size()) - line.chars.front().index;
                u.style = line.chars.front().style;
            }
            // Neighbouring characters of equal style merge into one run, so a line in a single
            // style ends up with one run.
            for (const TextChar& c : line.chars) {
                if (!u.runs.empty() && u.runs.back().style == c.style) {
                    u.runs.back().text += c.ch;
                    u.runs.back().width += c.width;
                } else {
                    u.runs.push_back({c.ch, c.x - line.x, c.width, c.style});
                }
            }
            units.push_back(std::move(u));
        } else if (by == "word") {
            for (const TextWord& w : line.words) {
                TextUnit u;
                u.text = w.text;
                u.x = w.x;
                u.y = line.y;
                u.width = w.width;
                u.height = line.height;
                u.index = w.index;
                u.length = static_cast<int>(w.text.size());
                // A word takes the style of the character it starts with, even if the style
                // changes further on; with no match the style stays empty.
                for (const TextChar& c : line.chars)
                    if (c.index == w.index) {
                        u.style = c.style;
                        break;
                    }
                units.push_back(std::move(u));
            }
        } else if (by == "char") {
            for (const TextChar& c : line.chars) {
                // Blanks get no unit and so use up no stagger step, but the indexes keep the gap:
                // "a b" gives units at 0 and 2 with forward ranks 0 and 1.
                if (blankText(c.ch)) continue;
                TextUnit u;
                u.text = c.ch;
                u.x = c.x;
                u.y = line.y;
                u.width = c.width;
                u.height = line.height;
                u.index = c.index;
                u.length = static_cast<int>(c.ch.size());
                u.style = c.style;
                units.push_back(std::move(u));
            }
        }
    }
    return units;
}

SeededRandom::SeededRandom(const QString& seed) : state_(base::hashString(seed)) {}

// The mixed value is both the result and the next state, so a number depends on how many were
// drawn before it. Dividing by 2^32 keeps the result below 1.
double SeededRandom::next() {
    std::uint32_t s = state_;
    s = (s ^ (s >> 15)) * 2246822507u;
    s = (s ^ (s >> 13)) * 3266489909u;
    s = s ^ (s >> 16);
    state_ = s;
    return static_cast<double>(s) / 4294967296.0;
}

std::vector<int> staggerRanks(int count, const QString& order, const QString& seed) {
    std::vector<int> ranks;
    if (count <= 0) return ranks;
    ranks.resize(static_cast<size_t>(count));
    if (order == "forward") {
        for (int i = 0; i < count; ++i) ranks[static_cast<size_t>(i)] = i;
    } else if (order == "reverse") {
        for (int i = 0; i < count; ++i) ranks[static_cast<size_t>(i)] = count - 1 - i;
    } else if (order == "center") {
        // Ranks grow outwards from the middle, and units equally far from it start together: five
        // units get 2, 1, 0, 1, 2 and four get 1, 0, 0, 1.
        const double mid = (count - 1) / 2.0;
        for (int i = 0; i < count; ++i) ranks[static_cast<size_t>(i)] = static_cast<int>(std::floor(std::abs(i - mid)));
    } else if (order == "random") {
        std::vector<int> places(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) places[static_cast<size_t>(i)] = i;
        SeededRandom random(seed);
        // A Fisher-Yates shuffle from the end; the seed fixes the draws, so the same count and
        // seed repeat the same order.
        for (int e = count - 1; e >= 1; --e) {
            const int j = std::min(e, static_cast<int>(std::floor(random.next() * (e + 1))));
            std::swap(places[static_cast<size_t>(e)], places[static_cast<size_t>(j)]);
        }
        // places[k] is the unit that starts k-th, so it is inverted to give a rank per unit:
        // places 2, 0, 1 become ranks 1, 2, 0.
        for (int k = 0; k < count; ++k) ranks[static_cast<size_t>(places[static_cast<size_t>(k)])] = k;
    } else {
        ranks.clear();
    }
    return ranks;
}

std::vector<AnimationBlock> splitBlocks(const Layer& layer) {
    std::vector<AnimationBlock> out;
    if (layer.type != LayerType::Text) return out;
    for (const AnimationBlock& b : layer.animations)
        if (b.textSplit) out.push_back(b);
    return out;
}

std::optional<QString> finestSplit(const Layer& layer) {
    int best = -1;
    for (const AnimationBlock& b : splitBlocks(layer)) {
        const int r = levelRank(b.textSplit->by);
        if (r >= 0 && (best < 0 || r < best)) best = r;
    }
    if (best < 0) return std::nullopt;
    return splitLevels()[static_cast<size_t>(best)];
}

int splitUnitCount(const Layer& layer, const QString& by) {
    if (layer.type != LayerType::Text) return 1;
    const TextLayoutPtr layout = layoutText(layer);
    // Text without units, such as an empty one, still counts as one.
    return std::max(1, static_cast<int>(textSplitUnits(*layout, by).size()));
}

double blockEndWithStaggerMs(const AnimationBlock& block, const Layer& layer, std::optional<double> frameLengthMs) {
    if (!block.textSplit || layer.type != LayerType::Text) return blockEndMs(block, frameLengthMs);
    // An endless block has no last repeat to add a stagger to, so it ends with the frame, or at
    // its own start if that is later.
    if (frameLengthMs && repeatCount(block) == kUnbounded) return std::max(block.startMs, *frameLengthMs);
    const int count = splitUnitCount(layer, block.textSplit->by);
    // Five characters in forward order at 40 ms add 4 * 40 = 160 ms. The seed must be the block
    // id, as in evaluateTextUnits, for the ranks to match.
    return blockEndMs(block) + std::max(0, maxRank(count, block.textSplit->order, block.id)) * block.textSplit->staggerMs;
}

namespace {

// One split level in use; ranks runs parallel to blocks, and each inner list parallel to units.
struct Level {
    QString by;
    std::vector<TextUnit> units;
    std::vector<const AnimationBlock*> blocks;
    std::vector<std::vector<int>> ranks;  // per block
};

// Offsets and angles add up, scales and opacity multiply, the last fill wins and the largest
// scramble wins. Optional fields start from the neutral 0 or 1 on first use and stay empty if no
// delta sets them.
void combine(TextUnitState& s, const UnitDelta& d) {
    if (d.dx) s.dx += *d.dx;
    if (d.dy) s.dy += *d.dy;
    if (d.rotation) s.rotation += *d.rotation;
    if (d.skewX) s.skewX = s.skewX.value_or(0) + *d.skewX;
    if (d.skewY) s.skewY = s.skewY.value_or(0) + *d.skewY;
    if (d.blur) s.blur = s.blur.value_or(0) + *d.blur;
    if (d.scale) s.scale *= *d.scale;
    if (d.opacity) s.opacity *= *d.opacity;
    if (d.scaleX) s.scaleX = s.scaleX.value_or(1) * *d.scaleX;
    if (d.scaleY) s.scaleY = s.scaleY.value_or(1) * *d.scaleY;
    if (d.fill) s.fill = *d.fill;
    if (d.scramble) s.scramble = std::max(s.scramble.value_or(*d.scramble), *d.scramble);
}

}  // namespace

std::optional<std::vector<TextUnitState>> evaluateTextUnits(const Layer& layer, const TextLayout& layout,
                                                            double timeMs) {
    std::vector<const AnimationBlock*> usable;
    if (layer.type != LayerType::Text) return std::nullopt;
    for (const AnimationBlock& b : layer.animations) {
        if (!b.textSplit || levelRank(b.textSplit->by) < 0) continue;
        const AnimatableProperty* p = findAnimatableProperty(b.property);
        if (p && p->splittable) usable.push_back(&b);
    }
    if (usable.empty()) return std::nullopt;

    std::vector<Level> levels;
    for (const QString& by : splitLevels()) {
        Level level;
        level.by = by;
        for (const AnimationBlock* b : usable)
            if (b->textSplit->by == by) level.blocks.push_back(b);
        if (level.blocks.empty()) continue;
        level.units = textSplitUnits(layout, by);
        for (const AnimationBlock* b : level.blocks)
            level.ranks.push_back(staggerRanks(static_cast<int>(level.units.size()), b->textSplit->order, b->id));
        levels.push_back(std::move(level));
    }
    // Exists because usable is not empty and its blocks all have a known level.
    const Level& finest = levels.front();

    std::vector<TextUnitState> states;
    states.reserve(finest.units.size());
    for (size_t u = 0; u < finest.units.size(); ++u) {
        TextUnitState state;
        static_cast<TextUnit&>(state) = finest.units[u];
        for (size_t l = 0; l < levels.size(); ++l) {
            const Level& level = levels[l];
            std::optional<size_t> container;
            if (l == 0) {
                container = u;
            } else {
                // A finer unit belongs to the coarser one whose range holds its first character:
                // in "Hi you" the "o" at 4 lies in the word at 3 with length 3. If none holds it,
                // the level adds nothing.
                const int at = finest.units[u].index;
                for (size_t k = 0; k < level.units.size(); ++k)
                    if (at >= level.units[k].index && at < level.units[k].index + level.units[k].length) {
                        container = k;
                        break;
                    }
            }
            if (!container) continue;
            const TextUnit& box = level.units[*container];

            std::vector<AnimationBlock> moved;
            for (size_t b = 0; b < level.blocks.size(); ++b) {
                AnimationBlock copy = *level.blocks[b];
                const auto& ranks = level.ranks[b];
                const int rank = *container < ranks.size() ? ranks[*container] : 0;
                // The rank is the container's, so all characters of a word share the word's delay:
                // rank 2 at 120 ms starts 240 ms late.
                copy.startMs += rank * copy.textSplit->staggerMs;
                moved.push_back(std::move(copy));
            }
            std::vector<QString> properties;
            for (const AnimationBlock& b : moved)
                if (std::find(properties.begin(), properties.end(), b.property) == properties.end())
                    properties.push_back(b.property);
            // Blocks of one property are evaluated together as one timeline, and their result is
            // combined once; combining block by block would apply the property repeatedly.
            for (const QString& id : properties) {
                std::vector<AnimationBlock> own;
                for (const AnimationBlock& b : moved)
                    if (b.property == id) own.push_back(b);
                // The first active mask found wins, and finer levels are looked at first. The clip
                // is the container's resting box, without its animated offsets. Wiggle blocks can
                // set it too, as they are skipped only afterwards.
                if (!state.clip) {
                    const std::optional<AnimationBlock> active = activeBlockAt(own, timeMs);
                    if (active && active->textSplit && active->textSplit->mask.value_or(false))
                        state.clip = UnitClip{box.x, box.y, box.width, box.height.value_or(layout.lineHeight)};
                }
                if (id == "wiggle") continue;
                const AnimatableProperty* property = findAnimatableProperty(id);
                if (!property || !property->unit) continue;
                const PropertyValue value = evaluateProperty(layer, id, timeMs, own);
                combine(state, property->unit(value, propertyBaseValue(layer, id)));
            }
            for (const AnimationBlock& b : moved) {
                if (b.property != "wiggle") continue;
                const double amplitude = wiggleAmplitudeAt(layer, b, timeMs);
                if (!(amplitude > 0)) continue;
                // Time runs from the delayed start. The container number in the seed lets units
                // differ while characters of the same word or line get the same offset.
                const WiggleOffset off = wiggleOffset(wiggleOptions(b), amplitude, timeMs - b.startMs,
                                                      b.id + ":" + QString::number(*container));
                state.dx += off.dx;
                state.dy += off.dy;
                state.rotation += off.rotation;
                state.scale *= off.scale;
                state.opacity *= off.opacity;
            }
        }
        // Limits apply only after all levels are combined, so opacities of 1.5 and 0.5 give 0.75
        // and not 0.5.
        state.scale = std::max(0.0, state.scale);
        state.opacity = base::clampNumber(state.opacity, 0, 1);
        states.push_back(std::move(state));
    }
    return states;
}

std::optional<CursorPlacement> typewriterCursor(const Layer& layer, const std::vector<TextUnitState>& units,
                                                double timeMs, double lineHeight) {
    if (units.empty() || finestSplit(layer) != QStringLiteral("char")) return std::nullopt;
    std::vector<AnimationBlock> cursorBlocks;
    for (const AnimationBlock& b : splitBlocks(layer)) {
        if (b.textSplit->by != "char" || !b.textSplit->cursor) continue;
        const QString& style = b.textSplit->cursor->style;
        if (style == "bar" || style == "underscore" || style == "block") cursorBlocks.push_back(b);
    }
    if (cursorBlocks.empty()) return std::nullopt;
    // The first cursor block decides style and blinking, while the typing span covers all of them,
    // staggers included.
    const TypingCursor& cursor = *cursorBlocks.front().textSplit->cursor;
    double start = cursorBlocks.front().startMs;
    double end = -kUnbounded;
    for (const AnimationBlock& b : cursorBlocks) {
        start = std::min(start, b.startMs);
        end = std::max(end, blockEndMs(b) + maxRank(static_cast<int>(units.size()), b.textSplit->order, b.id) *
                                                b.textSplit->staggerMs);
    }
    if (timeMs < start || timeMs > end) {
        if (cursor.blink) {
            // Blinking happens only outside the typing span, counted from time 0 before it and
            // from its end after it. Odd half periods hide the cursor: 600 ms after the end is
            // half period 1, hidden, and 1100 ms is 2, shown.
            const double phase = timeMs < start ? timeMs : timeMs - end;
            const auto halfPeriods = static_cast<long long>(std::floor(std::max(0.0, phase) / cursorBlinkHalfPeriodMs));
            if (halfPeriods % 2 == 1) return std::nullopt;
        }
    }
    const TextUnitState* last = nullptr;
    // The last visible unit in reading order counts, not the latest to start, so in reverse order
    // the cursor stands at the text's end once the final character shows. With none visible it
    // waits at the left edge of the first unit.
    for (const TextUnitState& u : units)
        if (u.opacity >= 0.5 && u.scale > 0) last = &u;
    CursorPlacement placement;
    placement.style = cursor.style;
    const TextUnitState& at = last ? *last : units.front();
    placement.x = last ? last->x + last->width : units.front().x;
    placement.y = at.y;
    placement.height = at.height.value_or(lineHeight);
    return placement;
}

}  // namespace tovasco::model
