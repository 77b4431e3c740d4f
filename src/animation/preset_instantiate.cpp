/*
 * Turns a preset's block templates into animation blocks ready for a layer. Settings are worked
 * out first, from the preset's defaults with the caller's overrides laid on top, then the
 * templates are built from them, and with a layer the text split and mask are settled before the
 * blocks are stamped out. The functions keep no state of their own. Alias lookup is a separate
 * step that callers take before instantiating, since the settings it returns are not applied here.
 */
#include "animation/preset_instantiate.h"

#include "animation/properties.h"
#include "base/numbers.h"
#include "document/factories.h"

#include <algorithm>
#include <cmath>

namespace tovasco::model {

namespace {

// Whole cycles one template plays for span purposes: a count of 2.7 gives 2, 0 gives 1, and a
// non-finite count gives 1.
double templateCycles(const PresetBlock& block) {
    if (!block.repeat || block.repeat->forever) return 1;
    const double count = std::floor(block.repeat->count);
    return std::isfinite(count) ? std::clamp(count, 1.0, 99.0) : 1;
}

bool isText(const Layer* layer) { return layer && layer->type == LayerType::Text; }

// The returned pointer refers into the preset's own block list, so it is good only while that list
// is unchanged.
const PresetBlock* firstSplitBlock(const AnimationPreset& preset) {
    for (const PresetBlock& block : preset.blocks)
        if (block.textSplit) return &block;
    return nullptr;
}

}  // namespace

double presetDefaultStaggerMs(const QString& by) {
    if (by == QLatin1String("word")) return 120;
    if (by == QLatin1String("line")) return 180;
    return 40;
}

bool presetPropertySplittable(const QString& id) {
    const AnimatableProperty* property = findAnimatableProperty(id);
    return property && property->splittable;
}

// The latest block end, not the sum of lengths: an offset of 200 with a duration of 300 repeated
// twice ends at 800. Delays between text units are not counted, and a preset with no blocks spans
// 0.
double presetSpanMs(const AnimationPreset& preset) {
    double span = 0;
    for (const PresetBlock& block : preset.blocks)
        span = std::max(span, block.offsetMs + block.durationMs * templateCycles(block));
    return span;
}

// One property that is unknown or not splittable rules out the whole preset, while an empty block
// list passes.
bool presetIsSplittable(const AnimationPreset& preset) {
    return std::all_of(preset.blocks.begin(), preset.blocks.end(),
                       [](const PresetBlock& block) { return presetPropertySplittable(block.property); });
}

std::vector<QString> presetSettingNames(const AnimationPreset& preset, const Layer* layer) {
    std::vector<QString> names = preset.settings.value_or(std::vector<QString>{});
    if (isText(layer) && presetIsSplittable(preset)) {
        for (const char* name : {"by", "staggerMs", "order", "cursor"}) names.push_back(QString::fromLatin1(name));
    }
    return names;
}

PresetSettings overlaySettings(PresetSettings base, const PresetSettings& over) {
    if (over.intensity) base.intensity = over.intensity;
    if (over.direction) base.direction = over.direction;
    if (over.distance) base.distance = over.distance;
    if (over.mask) base.mask = over.mask;
    if (over.by) base.by = over.by;
    if (over.staggerMs) base.staggerMs = over.staggerMs;
    if (over.order) base.order = over.order;
    if (over.cursor) base.cursor = over.cursor;
    for (auto it = over.extra.begin(); it != over.extra.end(); ++it) base.extra[it.key()] = it.value();
    return base;
}

// Fills only what the preset's own defaults leave unset, and adds split settings for text layers
// alone.
PresetSettings defaultPresetSettings(const AnimationPreset& preset, const Layer* layer) {
    PresetSettings settings = preset.defaults ? preset.defaults(layer) : PresetSettings{};
    if (!isText(layer) || !presetIsSplittable(preset)) return settings;
    const PresetBlock* split = firstSplitBlock(preset);
    // The unit comes from the preset's defaults, then its first split block, then its text unit,
    // and finally "whole".
    if (!settings.by) {
        if (split) settings.by = split->textSplit->by;
        else settings.by = preset.textBy.value_or(QStringLiteral("whole"));
    }
    // "whole" means no split, so delay, order and cursor are not filled in. With "word" and no
    // split block, the result is 120 ms and "forward".
    if (*settings.by != QLatin1String("whole")) {
        if (!settings.staggerMs)
            settings.staggerMs = split ? split->textSplit->staggerMs : presetDefaultStaggerMs(*settings.by);
        if (!settings.order) settings.order = split ? split->textSplit->order : QStringLiteral("forward");
        if (!settings.cursor && split && split->textSplit->cursor) settings.cursor = split->textSplit->cursor;
    }
    return settings;
}

std::vector<PresetBlock> settlePresetBlocks(const AnimationPreset& preset, const std::vector<PresetBlock>& templates,
                                            const PresetSettings& settings, const Layer* layer) {
    // Checks the templates passed in rather than the preset's blocks, because a builder may return
    // different properties. A single unsplittable template turns the split off for all of them, so
    // the blocks of a group never mix split and unsplit.
    const bool splitApplies =
        isText(layer) && settings.by && *settings.by != QLatin1String("whole") &&
        std::all_of(templates.begin(), templates.end(),
                    [](const PresetBlock& block) { return presetPropertySplittable(block.property); });
    // A preset that is masked by itself stays masked even when the settings say false.
    const bool maskApplies = preset.masked || settings.mask.value_or(false);
    std::vector<PresetBlock> settled;
    settled.reserve(templates.size());
    for (PresetBlock block : templates) {
        // Drops the template's own split so the settings alone decide; otherwise choosing "whole"
        // would still leave the text split.
        block.textSplit.reset();
        if (splitApplies) {
            TextSplit split;
            split.by = *settings.by;
            // Still needed after defaults are filled: when the default unit is "whole" and an
            // override picks "line", no delay was set, so 180 is used here.
            split.staggerMs = settings.staggerMs.value_or(presetDefaultStaggerMs(split.by));
            split.order = settings.order.value_or(QStringLiteral("forward"));
            if (maskApplies) split.mask = true;
            if (split.by == QLatin1String("char") && settings.cursor) split.cursor = settings.cursor;
            block.textSplit = split;
        } else if (maskApplies) {
            // Without a split to carry the mask, it goes into the block's options, which are
            // created if the template has none.
            if (!block.options) block.options = AnimationOptions{};
            block.options->mask = QStringLiteral("rest");
        }
        settled.push_back(std::move(block));
    }
    return settled;
}

std::vector<AnimationBlock> instantiatePreset(const AnimationPreset& preset, double startMs,
                                              const PresetInstanceOptions& options) {
    // Created once before the loop, so every block of this call shares it and a second call makes
    // a separate group.
    const QString groupId = createId();
    std::optional<PresetSettings> settings;
    // With neither a layer nor settings, this stays empty: the builder is skipped and the blocks
    // record no settings.
    if (options.layer || options.settings) {
        settings = defaultPresetSettings(preset, options.layer);
        if (options.settings) settings = overlaySettings(*settings, *options.settings);
    }

    std::vector<PresetBlock> templates;
    if (settings && options.layer) {
        templates = settlePresetBlocks(
            preset, preset.build ? preset.build(*settings, presetSizing(options.layer, *settings)) : preset.blocks,
            *settings, options.layer);
    } else if (settings) {
        // Without a layer the settling step is skipped, so any text split in the templates is kept
        // as it stands.
        templates = preset.build ? preset.build(*settings, presetSizing(nullptr, *settings)) : preset.blocks;
    } else {
        templates = preset.blocks;
    }

    std::vector<AnimationBlock> blocks;
    blocks.reserve(templates.size());
    for (const PresetBlock& t : templates) {
        AnimationBlock block;
        block.id = createId();
        block.property = t.property;
        block.from = t.from;
        block.to = t.to;
        // Only the start is rounded, after the offset is added: 100.4 plus 50 becomes 150. The
        // duration is copied unchanged.
        block.startMs = base::roundHalfUp(startMs + t.offsetMs);
        block.durationMs = t.durationMs;
        block.easing = Easing::preset(t.easing);
        block.repeat = t.repeat;
        block.options = t.options;
        block.textSplit = t.textSplit;
        block.presetGroupId = groupId;
        block.presetId = preset.id;
        block.presetSettings = settings;
        blocks.push_back(std::move(block));
    }
    return blocks;
}

std::optional<ResolvedPreset> resolvePresetAlias(const QString& presetId) {
    const AnimationPreset* preset = findPreset(presetId);
    if (!preset) return std::nullopt;
    // Both conditions are needed, so a visible preset that names an alias resolves to itself. Only
    // one step is followed, and a missing target falls through to the hidden preset.
    if (preset->hidden && preset->alias) {
        if (const AnimationPreset* target = findPreset(preset->alias->id))
            return ResolvedPreset{target, preset->alias->settings};
    }
    return ResolvedPreset{preset, std::nullopt};
}

}  // namespace tovasco::model
