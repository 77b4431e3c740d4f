#pragma once
// Turning a preset into animation blocks: its default settings for a layer,
// the text split and mask the settings ask for, and fresh blocks that share
// one preset group id.

#include "animation/presets.h"
#include "document/records.h"

#include <QString>
#include <optional>
#include <vector>

namespace tovasco::model {

// Length of the preset's own blocks, each counted with its repeats (a block
// repeating forever counts one cycle).
double presetSpanMs(const AnimationPreset& preset);
// Whether every block of the preset can run unit by unit on split text.
bool presetIsSplittable(const AnimationPreset& preset);
// The settings a person can change for this preset on this layer.
std::vector<QString> presetSettingNames(const AnimationPreset& preset, const Layer* layer);
PresetSettings defaultPresetSettings(const AnimationPreset& preset, const Layer* layer);

// `base` with every field that `over` sets taken from `over`.
PresetSettings overlaySettings(PresetSettings base, const PresetSettings& over);

// The templates with the settings' text split and mask applied.
std::vector<PresetBlock> settlePresetBlocks(const AnimationPreset& preset, const std::vector<PresetBlock>& templates,
                                            const PresetSettings& settings, const Layer* layer);

struct PresetInstanceOptions {
    const Layer* layer = nullptr;
    std::optional<PresetSettings> settings;
};

// New blocks (fresh ids, one new preset group id) starting at `startMs`.
std::vector<AnimationBlock> instantiatePreset(const AnimationPreset& preset, double startMs,
                                              const PresetInstanceOptions& options = {});

struct ResolvedPreset {
    const AnimationPreset* preset = nullptr;
    std::optional<PresetSettings> aliasSettings;
};
// A hidden alias resolves to its target and fixed settings; any other preset
// to itself; an unknown id to nothing.
std::optional<ResolvedPreset> resolvePresetAlias(const QString& presetId);

// The default delay between text units of a split.
double presetDefaultStaggerMs(const QString& by);
// Whether a property can be animated unit by unit on split text.
bool presetPropertySplittable(const QString& propertyId);

}  // namespace tovasco::model
