/*
 * Places, retimes, rebuilds and removes animation blocks on layers of the active frame. The pure
 * helpers take a layer as it stands and return a time, a block or a whole new block list. The
 * commands look the layer up, call those helpers with the frame length, and write the result
 * through editLayer or appendToLayers, which both end in updateLayers. Blocks that came from one
 * applied preset share a presetGroupId, and the group operations select by that id. Times are in
 * milliseconds, and the commands plan new blocks before they open the edit that stores them.
 */
#include "animation/preset_commands.h"

#include "animation/easing.h"
#include "animation/evaluate.h"
#include "animation/interpolation.h"
#include "animation/properties.h"
#include "animation/timeline.h"
#include "base/numbers.h"
#include "document/factories.h"
#include "document/layer_tree.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tovasco::model {

using base::roundHalfUp;

namespace {

// Grid steps are compared with this much slack: (1000 - 500) / (1000 / 30) is
// 14.999999999999998 in doubles, and a preset that fits exactly must not land
// one step early.
constexpr double kGridTolerance = 1e-7;

// An unknown property id counts as not instant, so callers give it an ordinary duration.
bool isInstant(const QString& propertyId) {
    const AnimatableProperty* property = findAnimatableProperty(propertyId);
    return property && property->instant;
}

bool isText(const Layer& layer) { return layer.type == LayerType::Text; }

// Units of the layer's own text for a split: characters that are not blank,
// words, or lines that hold more than blanks (explicit line breaks).
double splitUnits(const Layer& layer, const QString& by) {
    // A layer without text is a single unit, which makes the largest rank 0 and adds no stagger
    // time.
    if (!isText(layer)) return 1;
    double count = 0;
    if (by == QLatin1String("line")) {
        for (const QString& line : layer.text.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty()) ++count;
    } else if (by == QLatin1String("word")) {
        // A run of blanks is one separator, and the empty parts that leading or trailing blanks
        // produce are skipped, so "  two  words " counts as 2.
        count = layer.text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size();
    } else {
        for (const QChar c : layer.text)
            if (!c.isSpace()) ++count;
    }
    // Blank text still counts as one unit, so units - 1 in largestRank does not go below 0.
    return std::max(1.0, count);
}

// Tells how many stagger steps the last unit waits. For 5 units that is 4 in the forward, reverse
// and random orders and floor(4 / 2) = 2 from the center; another order gives 0, as if the units
// started together.
double largestRank(double units, const QString& order) {
    if (order == QLatin1String("forward") || order == QLatin1String("reverse") || order == QLatin1String("random"))
        return units - 1;
    if (order == QLatin1String("center")) return std::floor((units - 1) / 2);
    return 0;
}

// Gives 0 when there is no active frame, and callers pass that 0 on as the frame length.
double frameLength(const ProjectStore& store, const EditorUiStore& ui) {
    const FramePtr frame = getActiveFrame(store, ui);
    return frame ? frame->durationMs : 0;
}

bool hasGroup(const Layer& layer, const QString& groupId) {
    return std::any_of(layer.animations.begin(), layer.animations.end(),
                       [&](const AnimationBlock& b) { return b.presetGroupId == groupId; });
}

// An empty list gives 0 rather than infinity, so the result can be used directly as an offset.
double earliestStart(const std::vector<AnimationBlock>& blocks) {
    double start = std::numeric_limits<double>::infinity();
    for (const AnimationBlock& b : blocks) start = std::min(start, b.startMs);
    return blocks.empty() ? 0 : start;
}

// Includes the stagger time of split text through presetBlockEndMs. An empty list gives minus
// infinity: retimedPresetGroup returns before that can happen, and updatedPresetGroupSettings
// raises the span of an empty fresh list to 1.
double latestEnd(const std::vector<AnimationBlock>& blocks, const Layer& layer, std::optional<double> frameLengthMs) {
    double end = -std::numeric_limits<double>::infinity();
    for (const AnimationBlock& b : blocks) end = std::max(end, presetBlockEndMs(b, layer, frameLengthMs));
    return end;
}

// Runs `edit` on the active frame's layer as one step; nothing for an unknown layer.
void editLayer(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
               const std::function<void(Layer&)>& edit) {
    if (!findActiveLayer(store, ui, layerId)) return;
    updateLayers(store, ui, {layerId}, [&](Layer& layer) {
        // Touches the requested layer alone, whichever layers updateLayers hands to the callback.
        if (layer.id == layerId) edit(layer);
    });
}

// Puts the replacement where the group's first block stood and keeps the order of the other
// blocks: [a, g1, b, g2] with replacement [r1, r2] becomes [a, r1, r2, b]. A group that is not in
// the list leaves it unchanged.
void replaceGroup(std::vector<AnimationBlock>& blocks, const QString& groupId,
                  const std::vector<AnimationBlock>& replacement) {
    auto first = std::find_if(blocks.begin(), blocks.end(),
                              [&](const AnimationBlock& b) { return b.presetGroupId == groupId; });
    if (first == blocks.end()) return;
    const size_t at = static_cast<size_t>(first - blocks.begin());
    std::vector<AnimationBlock> out;
    out.reserve(blocks.size() + replacement.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        // The insertion comes before the filter below because the block at this index belongs to
        // the group and is itself dropped.
        if (i == at) out.insert(out.end(), replacement.begin(), replacement.end());
        if (blocks[i].presetGroupId != groupId) out.push_back(blocks[i]);
    }
    blocks = std::move(out);
}

}  // namespace

// ---------------------------------------------------------------- pure helpers

double presetBlockEndMs(const AnimationBlock& block, const Layer& layer, std::optional<double> frameLengthMs) {
    // Without a split, or on a layer that has no text to split, there are no staggered units and
    // the block's plain end is the answer.
    if (!block.textSplit || !isText(layer)) return blockEndMs(block, frameLengthMs);
    // A block that repeats forever fills the frame, so stagger adds nothing to its end. The lower
    // bound keeps the end from falling before the start when the block begins after the frame is
    // over.
    if (frameLengthMs && block.repeat && block.repeat->forever) return std::max(block.startMs, *frameLengthMs);
    // The last unit starts rank steps after the first and so ends that much later. Five characters
    // in forward order with a stagger of 40 add 4 * 40 = 160 ms to the block's own end.
    const double rank = std::max(0.0, largestRank(splitUnits(layer, block.textSplit->by), block.textSplit->order));
    return blockEndMs(block) + rank * block.textSplit->staggerMs;
}

// Keeps the requested start when that stretch is free for the property, and otherwise moves behind
// the last block of the same property. With one block running from 0 to 500, a request at 300
// becomes 500. Gaps between existing blocks are not searched.
double placeAfterProperty(const Layer& layer, const QString& propertyId, double startMs, double lengthMs,
                          double frameLengthMs) {
    std::vector<AnimationBlock> same;
    for (const AnimationBlock& b : layer.animations)
        if (b.property == propertyId) same.push_back(b);
    const bool overlaps = std::any_of(same.begin(), same.end(), [&](const AnimationBlock& b) {
        // Both comparisons are strict, so blocks that merely touch do not overlap: one ending at
        // 500 leaves 500 free. A request of length 0 collides only when it falls strictly inside a
        // block.
        return b.startMs < startMs + lengthMs && startMs < blockEndMs(b, frameLengthMs);
    });
    if (!overlaps) return std::max(0.0, startMs);
    return blockEndMs(sortBlocks(same).back(), frameLengthMs);
}

// Starts from the property's own default block, or from a bare one when the id is unknown.
// Duration and easing are then overwritten in both cases, so those parts of the default block do
// not survive.
AnimationBlock newPropertyBlock(const Layer& layer, const QString& propertyId, double startMs, double lengthMs) {
    const AnimatableProperty* property = findAnimatableProperty(propertyId);
    AnimationBlock block;
    if (property) block = property->defaultBlock(layer, startMs);
    else {
        block.id = createId();
        block.property = propertyId;
        block.startMs = startMs;
    }
    block.durationMs = property && property->instant ? 0 : lengthMs;
    block.easing = defaultEasing;
    if (propertyId == QLatin1String("cornerRadius")) {
        // Half of the shorter side is the radius at which that side is fully rounded: a layer of
        // 200 by 80 gets 40.
        block.to = AnimationValue::absolute(roundHalfUp(std::min(layer.width, layer.height) / 2));
    } else if (propertyId == QLatin1String("gradient") && !layer.isGroup()) {
        GradientValue g = gradientValueFromFill(layer.fill);
        // The target is the layer's own fill turned by half a circle. Using the fill unchanged as
        // the target would leave nothing to animate.
        g.angle += 180;
        block.to = AnimationValue::absolute(propertyValueToJson(g));
    }
    return block;
}

// Builds the preset's blocks for this layer at time 0 just to measure them, because the stagger
// time of split text depends on how much text the layer holds. The result is never shorter than
// presetSpanMs, and the trial blocks are thrown away.
double presetLengthOnLayer(const Layer& layer, const AnimationPreset& preset) {
    double span = presetSpanMs(preset);
    for (const AnimationBlock& b : instantiatePreset(preset, 0, {&layer, std::nullopt}))
        span = std::max(span, presetBlockEndMs(b, layer));
    return span;
}

// Works in two stages: it first picks the wanted start, then checks the whole preset span against
// blocks that animate the same properties and moves behind them on a clash.
double presetStartMs(const Layer& layer, const AnimationPreset& preset, double timeMs, double frameLengthMs) {
    const double span = presetLengthOnLayer(layer, preset);
    double start;
    if (preset.category == QLatin1String("out") && timeMs == 0) {
        // An exit requested at time 0 is placed to finish near the end of the frame, on the last
        // grid step that leaves room for it. With steps of 1000 / 30, a 1000 ms frame and a 420 ms
        // span, 580 / 33.33 gives 17 steps, or 567 after rounding.
        const double steps = std::floor((frameLengthMs - span) / snapStepMs + kGridTolerance);
        // A preset longer than the frame gives a negative step count, which is raised to a start
        // of 0.
        start = roundHalfUp(std::max(0.0, steps * snapStepMs));
    } else {
        start = snapTimeMs(timeMs);
    }
    QSet<QString> properties;
    for (const PresetBlock& t : preset.blocks) properties.insert(t.property);
    bool overlaps = false;
    double latest = -std::numeric_limits<double>::infinity();
    for (const AnimationBlock& b : layer.animations) {
        if (!properties.contains(b.property)) continue;
        const double end = blockEndMs(b, frameLengthMs);
        // Collects the latest end over every block on a shared property, not just the clashing
        // ones, so the moved preset also clears blocks further on. The infinite starting value
        // cannot be returned, since an overlap implies that at least one end was recorded.
        latest = std::max(latest, end);
        // A clash on a single property moves the entire preset, which keeps the timing between its
        // own blocks intact.
        if (b.startMs < start + span && start < end) overlaps = true;
    }
    return overlaps ? latest : start;
}

// Depends on the id alone, so the "random" order is the same each time for the same layers. The
// arithmetic is unsigned so that overflow wraps in a defined way: "ab" gives 97 * 31 + 98 = 3105.
// The signed result can be negative, which is fine for a sort key.
qint32 layerOrderHash(const QString& id) {
    quint32 h = 0;
    for (const QChar c : id) h = h * 31u + c.unicode();
    return static_cast<qint32>(h);
}

std::vector<LayerPtr> orderLayersForStagger(const std::vector<LayerPtr>& layers, const QString& order,
                                            const LayerList& frameLayers) {
    std::vector<LayerPtr> sorted = layers;
    std::function<double(const Layer&)> key;
    if (order == QLatin1String("left-to-right")) {
        // Compares centers rather than left edges, so a wide layer is ranked by its middle.
        key = [](const Layer& l) { return l.x + l.width / 2; };
    } else if (order == QLatin1String("top-to-bottom")) {
        key = [](const Layer& l) { return l.y + l.height / 2; };
    } else if (order == QLatin1String("random")) {
        key = [](const Layer& l) { return static_cast<double>(layerOrderHash(l.id)); };
    } else {
        // For any other order name, layers follow their place in the flattened frame tree. An id
        // missing from the tree gets 0 and sorts with the first layer.
        QHash<QString, int> place;
        int index = 0;
        for (const LayerPtr& l : flattenLayers(frameLayers)) place.insert(l->id, index++);
        // The map is captured by value because it goes out of scope before the sort below calls
        // the key.
        key = [place](const Layer& l) { return static_cast<double>(place.value(l.id, 0)); };
    }
    // The stable sort lets layers with equal keys keep the order in which they were passed in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const LayerPtr& a, const LayerPtr& b) { return key(*a) < key(*b); });
    return sorted;
}

std::vector<AnimationBlock> groupBlocks(const Layer& layer, const QString& groupId) {
    std::vector<AnimationBlock> blocks;
    for (const AnimationBlock& b : layer.animations)
        if (b.presetGroupId == groupId) blocks.push_back(b);
    return blocks;
}

// Recovers the settings a group was made with. The first block speaks for the group: its presetId
// selects the preset, and its stored settings, if present, are laid over the defaults and returned
// at once. Without them, the settings are pieced together from the alias and from the blocks
// themselves. An empty group or an unresolvable preset gives nothing.
std::optional<PresetGroupSettings> presetGroupSettings(const Layer& layer, const std::vector<AnimationBlock>& blocks) {
    if (blocks.empty() || !blocks.front().presetId) return std::nullopt;
    const std::optional<ResolvedPreset> resolved = resolvePresetAlias(*blocks.front().presetId);
    if (!resolved) return std::nullopt;
    const AnimationPreset& preset = *resolved->preset;
    PresetSettings settings = defaultPresetSettings(preset, &layer);
    if (blocks.front().presetSettings)
        return PresetGroupSettings{&preset, overlaySettings(settings, *blocks.front().presetSettings)};

    // The alias settings go on before the blocks are inspected, so what the blocks actually show
    // overrides them.
    if (resolved->aliasSettings) settings = overlaySettings(settings, *resolved->aliasSettings);
    if (isText(layer) && presetIsSplittable(preset)) {
        const auto split =
            std::find_if(blocks.begin(), blocks.end(), [](const AnimationBlock& b) { return b.textSplit.has_value(); });
        // The first split block found supplies the four text settings. When no block is split, the
        // text is being animated as a whole, whatever the defaults say.
        if (split != blocks.end()) {
            settings.by = split->textSplit->by;
            settings.staggerMs = split->textSplit->staggerMs;
            settings.order = split->textSplit->order;
            settings.cursor = split->textSplit->cursor;
        } else {
            settings.by = QStringLiteral("whole");
        }
    }
    // A mask can show up either as the "rest" option on a block or as a flag on its split. Finding
    // neither leaves the value from the defaults or the alias in place.
    const bool masked = std::any_of(blocks.begin(), blocks.end(), [](const AnimationBlock& b) {
        return (b.options && b.options->mask == QStringLiteral("rest")) ||
               (b.textSplit && b.textSplit->mask.value_or(false));
    });
    if (masked) settings.mask = true;
    return PresetGroupSettings{&preset, settings};
}

// Enforces the limits of an edited block: no negative start, zero duration and no repeat for an
// instant property, and at least shortestEditedBlockMs for the others.
void normalizeAnimationBlock(AnimationBlock& block) {
    block.startMs = std::max(0.0, block.startMs);
    if (isInstant(block.property)) {
        block.durationMs = 0;
        block.repeat.reset();
    } else {
        block.durationMs = std::max(shortestEditedBlockMs, block.durationMs);
    }
}

// Scales the group around its own start and returns the layer's full list, with other blocks
// unchanged. With an old start of 200, a new start of 0 and a factor of 0.5, a block at 600
// lasting 400 moves to 200 and lasts 200. An unknown group returns the list as it was.
std::vector<AnimationBlock> retimedPresetGroup(const Layer& layer, const QString& groupId, double startMs,
                                               double durationMs, double frameLengthMs) {
    const std::vector<AnimationBlock> group = groupBlocks(layer, groupId);
    if (group.empty()) return layer.animations;
    const double o = earliestStart(group);
    const double end = latestEnd(group, layer, frameLengthMs);
    // The divisor is at least 1 ms, which avoids dividing by zero when the group has no length.
    // The requested length is also held to shortestGroupSpanMs, so the factor stays above what a
    // collapsed drag would give.
    const double c = std::max(shortestGroupSpanMs, durationMs) / std::max(1.0, end - o);
    const double s = std::max(0.0, startMs);
    std::vector<AnimationBlock> blocks = layer.animations;
    for (AnimationBlock& b : blocks) {
        if (b.presetGroupId != groupId) continue;
        b.startMs = roundHalfUp(s + (b.startMs - o) * c);
        b.durationMs = std::max(1.0, roundHalfUp(b.durationMs * c));
        // The measured end includes the stagger time, so the stagger must shrink or grow by the
        // same factor or the group would miss its requested length.
        if (b.textSplit) b.textSplit->staggerMs = std::max(0.0, b.textSplit->staggerMs * c);
    }
    return blocks;
}

// Accepts the id of a group or of a single block, trying the group first. The result is the full
// block list, unchanged if neither matches.
std::vector<AnimationBlock> retimedAnimationItem(const Layer& layer, const QString& itemId, double startMs,
                                                 double endMs, double frameLengthMs) {
    if (hasGroup(layer, itemId)) return retimedPresetGroup(layer, itemId, startMs, endMs - startMs, frameLengthMs);
    std::vector<AnimationBlock> blocks = layer.animations;
    for (AnimationBlock& b : blocks) {
        if (b.id != itemId) continue;
        if (isInstant(b.property)) {
            b.startMs = std::max(0.0, startMs);
            b.durationMs = 0;
        } else {
            // The tail is the time that staggered text runs past the block's own end. It comes off
            // the requested span before the rest is divided among the repeats: a span of 1360 with
            // a tail of 160 and 3 cycles gives (1360 - 160) / 3 = 400 per cycle.
            const double tail = presetBlockEndMs(b, layer, frameLengthMs) - blockEndMs(b, frameLengthMs);
            // An endless repeat has no count to divide by, so the requested span sets the length
            // of one cycle.
            const double cycles = b.repeat && b.repeat->forever ? 1 : repeatCount(b);
            b.startMs = startMs;
            b.durationMs = std::max(shortestEditedBlockMs, (endMs - startMs - tail) / cycles);
        }
        normalizeAnimationBlock(b);
        break;
    }
    return blocks;
}

// Rebuilds the group from its preset with the changed settings, then reapplies what was done to
// the group by hand: its start, its stretch and a shared easing. Returns nothing when the group
// has no known preset behind it.
std::optional<std::vector<AnimationBlock>> updatedPresetGroupSettings(const Layer& layer, const QString& groupId,
                                                                      const PresetSettingsChange& change,
                                                                      double frameLengthMs) {
    const std::vector<AnimationBlock> group = groupBlocks(layer, groupId);
    const std::optional<PresetGroupSettings> current = presetGroupSettings(layer, group);
    if (!current) return std::nullopt;
    const AnimationPreset& preset = *current->preset;
    const PresetSettings& s = current->settings;
    const PresetSettings& c = change.settings;

    PresetSettings n = overlaySettings(s, c);
    // Changing the split unit without naming a stagger takes the default for the new unit, because
    // a delay chosen per character, for example, does not suit whole lines.
    if (c.by && c.by != s.by && *c.by != QLatin1String("whole") && !c.staggerMs)
        n.staggerMs = presetDefaultStaggerMs(*c.by);
    // A cursor is kept only for a split by character, so moving to another unit drops it just as
    // an explicit removal does.
    if (n.by != QStringLiteral("char") || change.removeCursor) n.cursor.reset();

    const double l = earliestStart(group);
    auto span = [&](const std::vector<AnimationBlock>& list) { return latestEnd(list, layer, frameLengthMs) - l; };
    // Builds the group as its current settings would produce it untouched. Comparing its span with
    // that of the real group reveals how far the group has been stretched since.
    const std::vector<AnimationBlock> fresh = instantiatePreset(preset, l, {&layer, s});
    // If the group spans 1500 and the fresh one 1000, the factor is 1.5, and a rebuilt block that
    // begins 200 after the group's start lands 300 after it. The lower bound of 1 guards the
    // division against an empty or zero-length fresh list.
    const double d = span(group) / std::max(1.0, span(fresh));

    // An easing the person chose for the whole group survives the rebuild: the
    // group's blocks share one easing that the preset's own blocks don't all have.
    std::optional<Easing> kept;
    const Easing& common = group.front().easing;
    const bool groupShares =
        std::all_of(group.begin(), group.end(), [&](const AnimationBlock& b) { return b.easing == common; });
    const bool freshShares =
        std::all_of(fresh.begin(), fresh.end(), [&](const AnimationBlock& b) { return b.easing == common; });
    if (groupShares && !freshShares) kept = common;

    std::vector<AnimationBlock> rebuilt = instantiatePreset(preset, l, {&layer, n});
    for (AnimationBlock& b : rebuilt) {
        // The rebuilt blocks take over the old group id, so callers holding that id still find the
        // group after the change.
        b.presetGroupId = groupId;
        b.startMs = roundHalfUp(l + (b.startMs - l) * d);
        b.durationMs = std::max(1.0, roundHalfUp(b.durationMs * d));
        if (kept) b.easing = *kept;
        // A stagger named in the change is used exactly as given. Otherwise it is stretched along
        // with the blocks, including a default just chosen for a new split unit.
        if (!c.staggerMs && b.textSplit) b.textSplit->staggerMs = std::max(0.0, b.textSplit->staggerMs * d);
    }
    std::vector<AnimationBlock> blocks = layer.animations;
    replaceGroup(blocks, groupId, rebuilt);
    return blocks;
}

// Lists the loop kinds that addGradientLoop will accept for this layer. An empty list, as for a
// group or a fill that is neither radial nor linear, makes that command do nothing.
std::vector<QString> gradientLoopKinds(const Layer& layer) {
    if (layer.isGroup() || !canAnimateProperty(layer, QStringLiteral("gradient"))) return {};
    if (layer.fill.type == FillType::RadialGradient) return {QStringLiteral("pulse"), QStringLiteral("shift")};
    if (layer.fill.type == FillType::LinearGradient) return {QStringLiteral("spin"), QStringLiteral("shift")};
    return {};
}

// ---------------------------------------------------------------- commands

std::optional<AnimationBlock> addPropertyAnimation(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                                                   const QString& propertyId, double timeMs) {
    const LayerPtr layer = findActiveLayer(store, ui, layerId);
    if (!layer || !canAnimateProperty(*layer, propertyId)) return std::nullopt;
    const double d = frameLength(store, ui);
    const double start = placeAfterProperty(*layer, propertyId, snapTimeMs(timeMs), newPropertyBlockMs, d);
    // The start is settled using the full default length, and only then is the length cut to the
    // time left in the frame. The minimum wins over that cut, so a block placed very late can
    // still reach past the frame's end.
    const AnimationBlock block = newPropertyBlock(
        *layer, propertyId, start, std::max(shortestEditedBlockMs, std::min(newPropertyBlockMs, d - start)));
    editLayer(store, ui, layerId, [&](Layer& l) {
        // Following a path needs a path, so a layer without one receives the "arc" preset in the
        // same edit as the block. An existing path is left alone.
        if (propertyId == QLatin1String("followPath") && !l.motionPath) l.motionPath = motionPathPreset("arc");
        l.animations.push_back(block);
    });
    return block;
}

std::vector<AnimationBlock> applyPreset(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                                        const QString& presetId, double timeMs) {
    const LayerPtr layer = findActiveLayer(store, ui, layerId);
    const AnimationPreset* preset = findPreset(presetId);
    // An unknown layer, an unknown preset or a preset that does not suit the layer ends here with
    // an empty list and no edit.
    if (!layer || !preset || !presetAppliesTo(*preset, *layer)) return {};
    const std::vector<AnimationBlock> blocks = instantiatePreset(
        *preset, presetStartMs(*layer, *preset, timeMs, frameLength(store, ui)), {layer.get(), std::nullopt});
    editLayer(store, ui, layerId,
              [&](Layer& l) { l.animations.insert(l.animations.end(), blocks.begin(), blocks.end()); });
    return blocks;
}

namespace {

// Turns layer ids into the layers that take part, sorted for the stagger. The callers multiply the
// gap by a layer's index in this result, so skipped layers leave no hole in the sequence.
std::vector<LayerPtr> staggerTargets(const ProjectStore& store, const EditorUiStore& ui,
                                     const std::vector<QString>& layerIds, const QString& order,
                                     const std::function<bool(const Layer&)>& accepts) {
    const FramePtr frame = getActiveFrame(store, ui);
    if (!frame) return {};
    std::vector<LayerPtr> targets;
    for (const QString& id : layerIds) {
        const LayerPtr layer = findLayer(frame->layers, id);
        // Drops missing, locked and unsuitable layers as well as repeated ids. A repeat would
        // otherwise receive the animation twice and use up an extra stagger slot.
        if (layer && !layer->locked && accepts(*layer) &&
            std::none_of(targets.begin(), targets.end(), [&](const LayerPtr& t) { return t->id == id; }))
            targets.push_back(layer);
    }
    return orderLayersForStagger(targets, order, frame->layers);
}

void appendToLayers(ProjectStore& store, const EditorUiStore& ui,
                    const QHash<QString, std::vector<AnimationBlock>>& added) {
    if (added.isEmpty()) return;
    std::vector<QString> ids;
    // The hash yields ids in no particular order, which does no harm because the callback looks up
    // each layer's blocks by id. Passing the ids together makes the change a single updateLayers
    // call.
    for (auto it = added.begin(); it != added.end(); ++it) ids.push_back(it.key());
    updateLayers(store, ui, ids, [&](Layer& l) {
        const auto it = added.find(l.id);
        if (it != added.end()) l.animations.insert(l.animations.end(), it->begin(), it->end());
    });
}

}  // namespace

std::vector<AnimationBlock> addPropertyAnimationToLayers(ProjectStore& store, const EditorUiStore& ui,
                                                         const std::vector<QString>& layerIds,
                                                         const QString& propertyId, double timeMs, double staggerMs,
                                                         const QString& order) {
    const std::vector<LayerPtr> targets =
        staggerTargets(store, ui, layerIds, order, [&](const Layer& l) { return canAnimateProperty(l, propertyId); });
    const double d = frameLength(store, ui);
    const double gap = std::max(0.0, staggerMs);
    // Instant properties are tested for overlap with length 0, so they move only if their moment
    // falls inside an existing block.
    const double length = isInstant(propertyId) ? 0 : newPropertyBlockMs;
    std::vector<AnimationBlock> all;
    QHash<QString, std::vector<AnimationBlock>> added;
    for (size_t i = 0; i < targets.size(); ++i) {
        const Layer& layer = *targets[i];
        // The stagger is added before snapping, so the requested start lies on the grid even when
        // the gap is not a multiple of the step. Moving behind an existing block may still change
        // it.
        const double start = placeAfterProperty(layer, propertyId, snapTimeMs(timeMs + i * gap), length, d);
        const AnimationBlock block = newPropertyBlock(layer, propertyId, start);
        added[layer.id].push_back(block);
        all.push_back(block);
    }
    appendToLayers(store, ui, added);
    return all;
}

// Plans a start for each target first, corrects the sequence as a whole if it is an exit, and only
// then creates the blocks and stores them in one update.
std::vector<AnimationBlock> applyPresetToLayers(ProjectStore& store, const EditorUiStore& ui,
                                                const std::vector<QString>& layerIds, const QString& presetId,
                                                double timeMs, double staggerMs, const QString& order) {
    const AnimationPreset* preset = findPreset(presetId);
    if (!preset) return {};
    const std::vector<LayerPtr> targets =
        staggerTargets(store, ui, layerIds, order, [&](const Layer& l) { return presetAppliesTo(*preset, l); });
    if (targets.empty()) return {};
    const double d = frameLength(store, ui);
    const double gap = std::max(0.0, staggerMs);
    std::vector<double> starts;
    double overshoot = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
        // Each layer gets its own start, since its existing blocks and text length differ, and the
        // stagger is added on top of that.
        starts.push_back(presetStartMs(*targets[i], *preset, timeMs, d) + i * gap);
        overshoot = std::max(overshoot, starts.back() + presetLengthOnLayer(*targets[i], *preset) - d);
    }
    // Exits keep within the frame: the whole sequence moves earlier until the
    // last one ends with the frame (never before the frame's start).
    if (preset->category == QLatin1String("out") && overshoot > 0 && std::isfinite(overshoot)) {
        // Limiting the shift to the smallest start keeps the others at 0 or later. Starts of 600,
        // 700 and 800 with a length of 400 in a 1000 ms frame overshoot by 200, so they become
        // 400, 500 and 600 and the last ends at 1000.
        const double shift = std::min(overshoot, *std::min_element(starts.begin(), starts.end()));
        for (double& start : starts) start -= shift;
    }
    std::vector<AnimationBlock> all;
    QHash<QString, std::vector<AnimationBlock>> added;
    for (size_t i = 0; i < targets.size(); ++i) {
        const std::vector<AnimationBlock> blocks =
            instantiatePreset(*preset, starts[i], {targets[i].get(), std::nullopt});
        added[targets[i]->id] = blocks;
        all.insert(all.end(), blocks.begin(), blocks.end());
    }
    appendToLayers(store, ui, added);
    return all;
}

void retimeAnimationItem(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, const QString& itemId,
                         double startMs, double endMs) {
    const double d = frameLength(store, ui);
    editLayer(store, ui, layerId, [&](Layer& l) { l.animations = retimedAnimationItem(l, itemId, startMs, endMs, d); });
}

void retimePresetGroup(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, const QString& groupId,
                       double startMs, double durationMs) {
    const double d = frameLength(store, ui);
    editLayer(store, ui, layerId,
              [&](Layer& l) { l.animations = retimedPresetGroup(l, groupId, startMs, durationMs, d); });
}

void deletePresetGroup(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, const QString& groupId) {
    editLayer(store, ui, layerId, [&](Layer& l) {
        std::erase_if(l.animations, [&](const AnimationBlock& b) { return b.presetGroupId == groupId; });
    });
}

void deleteAnimationBlock(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                          const QString& blockId) {
    editLayer(store, ui, layerId,
              [&](Layer& l) { std::erase_if(l.animations, [&](const AnimationBlock& b) { return b.id == blockId; }); });
}

void deleteAnimationItem(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, const QString& itemId) {
    const LayerPtr layer = findActiveLayer(store, ui, layerId);
    if (!layer) return;
    if (hasGroup(*layer, itemId)) deletePresetGroup(store, ui, layerId, itemId);
    else deleteAnimationBlock(store, ui, layerId, itemId);
}

// Copies a group or a single block and returns the id of the copy, which is a new group id or a
// new block id to match what was passed in. An unknown id gives nothing and makes no edit.
std::optional<QString> duplicateAnimationItem(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                                              const QString& itemId) {
    const LayerPtr layer = findActiveLayer(store, ui, layerId);
    if (!layer) return std::nullopt;
    const bool isGroup = hasGroup(*layer, itemId);
    std::vector<AnimationBlock> items;
    for (const AnimationBlock& b : layer->animations)
        if (isGroup ? b.presetGroupId == itemId : b.id == itemId) items.push_back(b);
    if (items.empty()) return std::nullopt;
    const double d = frameLength(store, ui);
    QSet<QString> properties;
    for (const AnimationBlock& b : items) properties.insert(b.property);
    // The copy goes behind the latest end among blocks on the same properties, not just behind the
    // original. If the original runs from 0 to 500 but another such block ends at 900, the copy
    // starts at 900.
    double latest = -std::numeric_limits<double>::infinity();
    for (const AnimationBlock& b : layer->animations)
        if (properties.contains(b.property)) latest = std::max(latest, blockEndMs(b, d));
    const double shift = latest - earliestStart(items);
    const QString newGroupId = isGroup ? createId() : QString();
    // One shift applies to every copied block, which preserves the offsets inside a group. New ids
    // are needed because edits and deletions match on them and would otherwise hit the original
    // too.
    for (AnimationBlock& b : items) {
        b.id = createId();
        b.startMs += shift;
        if (isGroup) b.presetGroupId = newGroupId;
    }
    editLayer(store, ui, layerId,
              [&](Layer& l) { l.animations.insert(l.animations.end(), items.begin(), items.end()); });
    return isGroup ? newGroupId : items.front().id;
}

// Passing no split removes the one the listed blocks have. Layers that are not text are left
// alone.
void setBlocksTextSplit(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                        const std::vector<QString>& blockIds, const std::optional<TextSplit>& split) {
    const LayerPtr layer = findActiveLayer(store, ui, layerId);
    if (!layer || !isText(*layer)) return;
    editLayer(store, ui, layerId, [&](Layer& l) {
        for (AnimationBlock& b : l.animations)
            if (std::find(blockIds.begin(), blockIds.end(), b.id) != blockIds.end()) b.textSplit = split;
    });
}

void updatePresetGroupSettings(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                               const QString& groupId, const PresetSettingsChange& change) {
    const double d = frameLength(store, ui);
    editLayer(store, ui, layerId, [&](Layer& l) {
        // When the group cannot be rebuilt, the layer's list is kept as it is.
        if (auto blocks = updatedPresetGroupSettings(l, groupId, change, d)) l.animations = std::move(*blocks);
    });
}

// Giving the blocks one common easing is also what lets updatedPresetGroupSettings recognise the
// choice and carry it through a later rebuild.
void setPresetGroupEasing(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, const QString& groupId,
                          const Easing& easing) {
    editLayer(store, ui, layerId, [&](Layer& l) {
        for (AnimationBlock& b : l.animations)
            if (b.presetGroupId == groupId) b.easing = easing;
    });
}

// Turns a group into independent blocks without changing their timing or values. With the group id
// gone, groupBlocks no longer finds them, so from then on each is retimed or deleted by its own
// id.
void detachPresetGroup(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, const QString& groupId) {
    editLayer(store, ui, layerId, [&](Layer& l) {
        for (AnimationBlock& b : l.animations) {
            if (b.presetGroupId != groupId) continue;
            b.presetGroupId.reset();
            b.presetId.reset();
        }
    });
}

void updateAnimationBlock(ProjectStore& store, const EditorUiStore& ui, const QString& layerId, const QString& blockId,
                          const std::function<void(AnimationBlock&)>& recipe) {
    editLayer(store, ui, layerId, [&](Layer& l) {
        for (AnimationBlock& b : l.animations) {
            if (b.id != blockId) continue;
            recipe(b);
            // Runs after the recipe so that the limits on start, duration and repeat hold whatever
            // the recipe has set.
            normalizeAnimationBlock(b);
            break;
        }
    });
}

std::optional<AnimationBlock> addGradientLoop(ProjectStore& store, const EditorUiStore& ui, const QString& layerId,
                                              const QString& kind) {
    const LayerPtr layer = findActiveLayer(store, ui, layerId);
    if (!layer) return std::nullopt;
    const std::vector<QString> kinds = gradientLoopKinds(*layer);
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) return std::nullopt;
    GradientValue g = gradientValueFromFill(layer->fill);
    const bool spin = kind == QLatin1String("spin");
    // A full turn brings the gradient back to how it began, so a spin can restart without a
    // visible jump. A pulse grows the radius by 1.4 up to a limit of 1: 0.5 becomes 0.7, while 0.8
    // stops at 1.
    if (spin) g.angle += 360;
    else if (kind == QLatin1String("pulse")) g.radius = std::min(1.0, g.radius * 1.4);
    else g = shiftGradientColors(g);
    AnimationBlock block;
    block.id = createId();
    block.property = QStringLiteral("gradient");
    block.from = AnimationValue::base();
    block.to = AnimationValue::absolute(propertyValueToJson(g));
    block.startMs = 0;
    block.durationMs = spin ? 4000 : 2000;
    block.easing = Easing::preset(spin ? QStringLiteral("linear") : QStringLiteral("sine-in-out"));
    block.repeat = AnimationRepeat{1, true, !spin};
    editLayer(store, ui, layerId, [&](Layer& l) {
        // Every earlier gradient block is removed, including those from presets, so the endless
        // loop from time 0 is the layer's only animation of that property.
        std::erase_if(l.animations, [](const AnimationBlock& b) { return b.property == QLatin1String("gradient"); });
        l.animations.push_back(block);
    });
    return block;
}

}  // namespace tovasco::model
