#pragma once
// The catalogue of animation presets: named, ready-made sets of animation
// blocks (entrances, exits and emphasis effects). Most exits are derived from
// an entrance by reversing its blocks. A preset may scale its blocks to the
// layer it is applied to and to the settings the person picked.

#include "document/records.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tovasco::model {

// One block template: a block without identity, placed relative to the start
// of the preset.
struct PresetBlock {
    QString property;
    AnimationValue from;
    AnimationValue to;
    double offsetMs = 0;
    double durationMs = 0;
    QString easing;  // a named curve
    std::optional<TextSplit> textSplit;
    std::optional<AnimationRepeat> repeat;
    std::optional<AnimationOptions> options;
    bool operator==(const PresetBlock&) const = default;
};

// How a preset measures the layer it is applied to.
struct PresetSizing {
    enum class Basis { None, Text, Box };
    const Layer* layer = nullptr;
    Basis basis = Basis::None;
    double lineHeightPx = 0;  // text: font size x line height
    double width = 0;         // text: the layer's width; box: width x scale
    double height = 0;        // text: the layer's height; box: height x scale
    bool split = false;       // text: the settings split the text

    // p percent of the reference size, in whole pixels.
    double rel(double percent) const;
    // The distance that moves the layer fully out of its own box that way.
    double clear(const QString& direction) const;
};

PresetSizing presetSizing(const Layer* layer, const PresetSettings& settings);

struct PresetAlias {
    QString id;
    PresetSettings settings;
};

using PresetDefaults = std::function<PresetSettings(const Layer* layer)>;
using PresetBuild = std::function<std::vector<PresetBlock>(const PresetSettings&, const PresetSizing&)>;

struct AnimationPreset {
    QString id;
    QString label;
    std::optional<QString> fullLabel;
    QString category;  // "in", "out", "emphasis"
    QString group;     // an id of presetGroupOrder()
    std::vector<QString> keywords;
    bool textOnly = false;
    std::optional<QString> textBy;  // "char", "word", "line"
    bool masked = false;
    std::optional<std::vector<QString>> settings;    // PresetSettings field names
    std::optional<std::vector<QString>> directions;  // offered for "direction"
    PresetDefaults defaults;                         // may be empty
    PresetBuild build;                               // may be empty
    std::vector<PresetBlock> blocks;                 // for the default settings and no layer
    bool hidden = false;
    std::optional<PresetAlias> alias;
};

struct PresetCategoryInfo {
    QString id;
    QString label;
    QString description;
};

const std::vector<PresetCategoryInfo>& presetCategories();
// Group ids in display order, and the label of each.
const std::vector<QString>& presetGroupOrder();
QString presetGroupLabel(const QString& groupId);

// The whole catalogue in display order.
const std::vector<AnimationPreset>& animationPresets();
const AnimationPreset* findPreset(const QString& id);

// False for a text-only preset on a layer that is not text; otherwise whether
// the layer supports every property the preset animates.
bool presetAppliesTo(const AnimationPreset& preset, const Layer& layer);

QString presetDisplayLabel(const AnimationPreset& preset);
bool presetMatchesQuery(const AnimationPreset& preset, const QString& query);

// ---- building blocks of the catalogue, exposed for tests and the editor

// The easing an exit uses where the entrance used `name`.
QString outEasingName(const QString& name);
// An entrance's blocks played backwards; `order` replaces the split order.
std::vector<PresetBlock> reversePresetBlocks(const std::vector<PresetBlock>& blocks,
                                             const std::optional<QString>& order = std::nullopt);

struct OutPresetNaming {
    QString id;
    QString label;
    std::optional<QString> fullLabel;
    std::optional<QString> order;
    std::optional<PresetAlias> alias;
    bool hidden = false;
};
AnimationPreset deriveOutPreset(const AnimationPreset& in, const OutPresetNaming& naming);

// The offset a layer starts from to travel `distance` in that direction.
Json directionVector(const QString& direction, double distance);

}  // namespace tovasco::model
