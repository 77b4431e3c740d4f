/*
 * Turns a text layer and its animated state at one moment into what the render node needs: a
 * layout, a font string and a placed box. The string and font are settled first, because the
 * layout is made from them and the box, the units and the cursor are then all taken from that
 * layout. Splitting into units comes last and is skipped for counters and design-only rendering.
 * Scrambling overwrites the text of units that already exist, so it runs after they are evaluated
 * and before the cursor is placed.
 */
#include "render/text_node.h"

#include "animation/interpolation.h"
#include "base/numbers.h"
#include "document/font_catalogue.h"
#include "document/text_layout.h"

#include <algorithm>
#include <cmath>

namespace tovasco::engine {

using model::AnimatedLayerState;
using model::Layer;

namespace {

// Among the count blocks that have started, the latest start wins, and on equal starts the one
// later in the list. Before any has started, the first in list order is used: with starts at 500
// and 2000, time 100 takes the first and time 2500 the second.
model::CountFormat countFormatAt(const Layer& layer, double timeMs) {
    const model::AnimationBlock* chosen = nullptr;
    const model::AnimationBlock* first = nullptr;
    for (const auto& block : layer.animations) {
        if (block.property != u"count") continue;
        if (!first) first = &block;
        if (block.startMs <= timeMs && (!chosen || block.startMs >= chosen->startMs)) chosen = &block;
    }
    const model::AnimationBlock* b = chosen ? chosen : first;
    // A chosen block without a format gives the default format; the other count blocks are not
    // searched for one.
    if (b && b->options && b->options->format) return model::countFormatFromJson(*b->options->format);
    return model::defaultCountFormat;
}

// The character units of a layout with neutral states.
std::vector<RenderTextUnit> characterUnits(const model::TextLayout& layout) {
    std::vector<RenderTextUnit> units;
    for (const model::TextUnit& unit : model::textSplitUnits(layout, QStringLiteral("char"))) {
        RenderTextUnit u;
        // Assigning through the base reference writes just the TextUnit part, so the members
        // RenderTextUnit adds keep their initial values.
        static_cast<model::TextUnit&>(u) = unit;
        units.push_back(std::move(u));
    }
    return units;
}

// Decoding text: scrambled units show glyphs of the same class that change
// every 66 ms; with the layer's scramble the text resolves from its start.
void scrambleUnits(std::vector<RenderTextUnit>& units, const QString& layerId, double timeMs, double scramble) {
    // The noise is fed by layer id, character position and time step, not by a running generator,
    // so frames can be rendered in any order and still show the same glyphs.
    const std::uint32_t seed = base::hashString(layerId);
    const auto tick = static_cast<std::int64_t>(std::floor(timeMs / 66));
    const double count = static_cast<double>(units.size());
    // Index of the first unit still scrambled. With 10 units and a scramble of 30 it is 7, so
    // units 7 to 9 are scrambled; at 100 it is 0 and at 0 it is 10, past the end.
    const double first = base::roundHalfUp(count * (1 - scramble / 100));
    for (size_t i = 0; i < units.size(); ++i) {
        RenderTextUnit& u = units[i];
        const bool own = u.scramble && *u.scramble > 0;
        // A unit with its own scramble is changed wherever it stands; the layer's scramble reaches
        // just the tail from `first` on.
        if (!own && !(scramble > 0 && static_cast<double>(i) >= first)) continue;
        QString text = u.text;
        for (qsizetype k = 0; k < text.size(); ++k) {
            const double r = hashNoise(seed, u.index + k, tick);
            if (text[k].isHighSurrogate() && k + 1 < text.size() && text[k + 1].isLowSurrogate()) {
                // One character in two code units: one glyph in its place.
                const char32_t cp = QChar::surrogateToUcs4(text[k], text[k + 1]);
                // The two code units become one, so the text shrinks by one and the next k is
                // already the following character. scrambleGlyph takes a single QChar, so 'A' or
                // '#' stands in to carry the class.
                const QChar g = QChar::isLetter(cp) ? scrambleGlyph(QChar(u'A'), r) : scrambleGlyph(QChar(u'#'), r);
                text.replace(k, 2, g);
                continue;
            }
            text[k] = scrambleGlyph(text[k], r);
        }
        u.text = text;
        // The runs came with the unit's former text and are dropped together with it.
        u.runs.clear();
    }
}

}  // namespace

// Reads node.pivotX and node.pivotY to place the centre, so both must be set before the call.
void buildTextNode(RenderNode& node, const Layer& layer, const AnimatedLayerState& state, const RenderOptions& options) {
    model::TextBlock block(layer);
    bool tabular = false;
    const bool counting = state.count.has_value();
    if (counting) {
        // A count takes precedence over animated text. The marks go because they were set for the
        // layer's own string, which the number replaces.
        block.text = model::formatCount(*state.count, countFormatAt(layer, options.timeMs));
        block.marks.reset();
        tabular = true;
    } else if (state.text) {
        block.text = *state.text;
    }
    if (state.fontWeight) {
        const auto [lo, hi] = model::fontWeightRange(layer.font.family);
        block.font.weight = base::clampNumber(base::roundHalfUp(*state.fontWeight), lo, hi);
    }
    if (state.letterSpacing) block.font.letterSpacing = *state.letterSpacing;
    if (state.lineHeight) block.font.lineHeight = *state.lineHeight;

    node.layout = model::layoutText(block, model::TextLayoutOptions{tabular});
    const double drawnWidth = layer.autoWidth ? node.layout->width : layer.width;
    const double drawnHeight = node.layout->height;
    // An auto-width box keeps its aligned edge in place. With a layer width of 200 and a drawn
    // width of 120, left stays at x, right starts at x + 80 and other alignments at x + 40.
    double boxX = state.x + (layer.width - drawnWidth) / 2;
    if (layer.align == u"left") boxX = state.x;
    else if (layer.align == u"right") boxX = state.x + layer.width - drawnWidth;
    // Vertically the text is centred on the layer's box; text taller than the layer makes the
    // offset negative and spills equally above and below.
    const double boxY = state.y + (layer.height - drawnHeight) / 2;
    node.width = drawnWidth;
    node.height = drawnHeight;
    node.centerX = boxX + node.pivotX * drawnWidth;
    node.centerY = boxY + node.pivotY * drawnHeight;
    node.font = model::cssFont(block.font.family, block.font.weight, block.font.size, block.font.italic);
    node.letterSpacing = block.font.letterSpacing;

    // From here on only units and the cursor are added; layout, box and font are already complete
    // for callers that stop here.
    if (options.designOnly || counting) return;
    // Split animations: every unit with its own offsets, measured on the
    // layer as drawn (animated text, weight and spacing).
    const double scramble = state.scramble ? base::clampNumber(*state.scramble, 0, 100) : 0;
    const bool splits = std::any_of(layer.animations.begin(), layer.animations.end(),
                                    [](const model::AnimationBlock& b) { return b.textSplit.has_value(); });
    if (!splits && !(scramble > 0)) return;
    const Layer* source = &layer;
    std::optional<Layer> shown;
    // The unit evaluation takes its text and font from a layer, so a copy with the drawn values is
    // passed when they differ. The copy lives at function scope because `source` is still used for
    // the cursor.
    if (splits && (block.text != layer.text || !(block.font == layer.font))) {
        shown = layer;
        shown->text = block.text;
        shown->font = block.font;
        source = &*shown;
    }
    if (splits) node.units = model::evaluateTextUnits(*source, *node.layout, options.timeMs);
    const bool unitScramble = node.units && std::any_of(node.units->begin(), node.units->end(), [](const auto& u) {
                                  return u.scramble && *u.scramble > 0;
                              });
    if (unitScramble || scramble > 0) {
        // A layer scramble without split animations has no units yet, so plain character units are
        // made for it to act on.
        if (!node.units) node.units = characterUnits(*node.layout);
        scrambleUnits(*node.units, layer.id, options.timeMs, scramble);
    }
    if (node.units)
        node.cursor = model::typewriterCursor(*source, *node.units, options.timeMs, node.layout->lineHeight);
}


}  // namespace tovasco::engine
