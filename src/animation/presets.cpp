/*
 * Holds the preset catalogue with its lookup, labels and search, the sizing that builders use to
 * turn percentages into distances, and the derivation of exit presets from entrances. The
 * catalogue, its id index and the group tables are built once on first use and then shared, and
 * the index points into the catalogue, so that list must never be changed or moved afterwards.
 * Sizing is made from a layer and its settings, then handed to a preset's builder. A derived exit
 * wraps the entrance's builder, so it follows settings the same way.
 */
#include "animation/presets.h"

#include "animation/preset_catalogue.h"
#include "animation/properties.h"
#include "base/numbers.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

namespace tovasco::model {

using base::roundHalfUp;

// ---------------------------------------------------------------- sizing

double PresetSizing::rel(double percent) const {
    // Text scales with its line height and boxes with their shorter side: 50 percent of a 48 px
    // line is 24, and 10 percent of a 300 by 200 box is 20. With no basis the percentage passes
    // through unrounded.
    switch (basis) {
        case Basis::None: return percent;
        case Basis::Text: return roundHalfUp(lineHeightPx * percent / 100);
        case Basis::Box: return roundHalfUp(std::min(width, height) * percent / 100);
    }
    return percent;
}

double PresetSizing::clear(const QString& direction) const {
    const bool sideways = direction == QLatin1String("left") || direction == QLatin1String("right");
    switch (basis) {
        case Basis::None: return 100;
        case Basis::Text:
            if (sideways) return roundHalfUp(width);
            // Split text moving vertically needs to clear one line only, while unsplit text must
            // clear its full height. Sideways moves use the full width in both cases.
            return roundHalfUp(split ? lineHeightPx : height);
        case Basis::Box: return roundHalfUp(sideways ? width : height);
    }
    return 100;
}

PresetSizing presetSizing(const Layer* layer, const PresetSettings& settings) {
    PresetSizing sizing;
    sizing.layer = layer;
    if (!layer) return sizing;
    if (layer->type == LayerType::Text) {
        sizing.basis = PresetSizing::Basis::Text;
        sizing.lineHeightPx = layer->font.size * layer->font.lineHeight;
        sizing.width = layer->width;
        sizing.height = layer->height;
        // An unset unit counts as unsplit, the same as "whole".
        sizing.split = settings.by && *settings.by != QLatin1String("whole");
    } else {
        sizing.basis = PresetSizing::Basis::Box;
        // Box sizes include the layer's scale, so a 400 px wide layer at 0.5 gives 200. Text sizes
        // above are taken without it.
        sizing.width = layer->width * layer->scale;
        sizing.height = layer->height * layer->scale;
    }
    return sizing;
}

Json directionVector(const QString& direction, double distance) {
    // The vector points against the named direction, as a start offset that travels to rest:
    // "right" with 40 gives -40 on x. Subtracting from 0.0 avoids a negative zero when the
    // distance is 0. Any name not tested here gets the last result, a positive y.
    if (direction == QLatin1String("down")) return Json::array({0, 0.0 - distance});
    if (direction == QLatin1String("left")) return Json::array({distance, 0});
    if (direction == QLatin1String("right")) return Json::array({0.0 - distance, 0});
    if (direction == QLatin1String("center")) return Json::array({0, 0});
    return Json::array({0, distance});
}

// ---------------------------------------------------------------- categories and groups

const std::vector<PresetCategoryInfo>& presetCategories() {
    static const std::vector<PresetCategoryInfo> categories{
        {"in", "In", "Bring a layer onto the frame"},
        {"emphasis", "Emphasis", "Draw attention while it's on screen"},
        {"out", "Out", "Take a layer off before the frame ends"},
    };
    return categories;
}

namespace {
// Single source for both group order and labels; the row order is the order callers receive.
const std::vector<std::pair<QString, QString>>& groupTable() {
    static const std::vector<std::pair<QString, QString>> groups{
        {"text", "Text"},   {"kinetic", "Kinetic text"}, {"fade", "Fade"},     {"scale", "Scale"},
        {"mask", "Mask"},   {"blur", "Blur"},            {"motion", "Motion"}, {"effects", "Effects"},
        {"glass", "Glass & color"}, {"emphasis", "Emphasis"}, {"loops", "Loops"},
    };
    return groups;
}
}  // namespace

const std::vector<QString>& presetGroupOrder() {
    static const std::vector<QString> order = [] {
        std::vector<QString> ids;
        for (const auto& [id, label] : groupTable()) ids.push_back(id);
        return ids;
    }();
    return order;
}

// An unknown group id yields an empty string.
QString presetGroupLabel(const QString& groupId) {
    for (const auto& [id, label] : groupTable())
        if (id == groupId) return label;
    return {};
}

// ---------------------------------------------------------------- catalogue

const std::vector<AnimationPreset>& animationPresets() {
    static const std::vector<AnimationPreset> presets = buildPresetCatalogue();
    return presets;
}

const AnimationPreset* findPreset(const QString& id) {
    static const QHash<QString, const AnimationPreset*> index = [] {
        QHash<QString, const AnimationPreset*> map;
        // Inserting an id twice replaces the earlier entry, so with duplicates the later preset is
        // the one found.
        for (const AnimationPreset& preset : animationPresets()) map.insert(preset.id, &preset);
        return map;
    }();
    return index.value(id, nullptr);
}

// Tests the preset's static blocks, not what its builder would return for some settings.
bool presetAppliesTo(const AnimationPreset& preset, const Layer& layer) {
    if (preset.textOnly && layer.type != LayerType::Text) return false;
    return std::all_of(preset.blocks.begin(), preset.blocks.end(),
                       [&](const PresetBlock& block) { return canAnimateProperty(layer, block.property); });
}

// An explicit full label wins, and text-only presets keep their plain label. Otherwise the
// category adds a suffix, so "Fade" in the "in" category reads "Fade in".
QString presetDisplayLabel(const AnimationPreset& preset) {
    if (preset.fullLabel) return *preset.fullLabel;
    if (preset.textOnly) return preset.label;
    if (preset.category == QLatin1String("in")) return preset.label + QStringLiteral(" in");
    if (preset.category == QLatin1String("out")) return preset.label + QStringLiteral(" out");
    return preset.label;
}

// Each word of the query must appear somewhere in the joined text, in any order and also inside
// longer words. Case is ignored, and an empty query matches every preset.
bool presetMatchesQuery(const AnimationPreset& preset, const QString& query) {
    QStringList parts{preset.label, presetDisplayLabel(preset), presetGroupLabel(preset.group)};
    for (const QString& keyword : preset.keywords) parts << keyword;
    const QString haystack = parts.join(QLatin1Char(' ')).toLower();
    const QStringList words = query.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words)
        if (!haystack.contains(word)) return false;
    return true;
}

// ---------------------------------------------------------------- exits from entrances

QString outEasingName(const QString& name) {
    // These two are replaced by a plain curve and must be caught before the general suffix rule,
    // which would turn them into "bounce-in" and "elastic-in".
    if (name == QLatin1String("bounce-out") || name == QLatin1String("elastic-out")) return QStringLiteral("cubic-in");
    // Must come before the "-out" test, which would otherwise turn "cubic-in-out" into
    // "cubic-in-in".
    if (name.endsWith(QLatin1String("-in-out"))) return name;
    if (name.endsWith(QLatin1String("-out"))) return name.left(name.size() - 4) + QStringLiteral("-in");
    return name;
}

std::vector<PresetBlock> reversePresetBlocks(const std::vector<PresetBlock>& blocks,
                                             const std::optional<QString>& order) {
    double n = 0;
    // The end of the latest block, used as the mirror point. Repeats are not counted, so each
    // block weighs in with one cycle.
    for (const PresetBlock& block : blocks) n = std::max(n, block.offsetMs + block.durationMs);
    std::vector<PresetBlock> out;
    out.reserve(blocks.size());
    for (const PresetBlock& in : blocks) {
        PresetBlock block = in;
        // The exit starts from whatever value the layer has at that moment, so the entrance's end
        // value is not used.
        block.from = AnimationValue::current();
        // Position offsets are negated so the layer leaves onward in the direction it came in:
        // entering from [0, 40] means leaving to [0, -40]. Components that are not numbers are
        // copied as they are.
        if (in.property == QLatin1String("position") && in.from.kind == ValueKind::Offset && in.from.value.is_array()) {
            Json negated = Json::array();
            for (const Json& component : in.from.value)
                negated.push_back(component.is_number() ? Json(0.0 - component.get<double>()) : component);
            block.to = AnimationValue::offset(std::move(negated));
        } else {
            // Other values return to where the entrance began, so a fade from 0 ends at 0.
            block.to = in.from;
        }
        // Mirrors the timing so the last to finish goes first: blocks at 0–400 and 100–600 get
        // offsets 200 and 0.
        block.offsetMs = n - (in.offsetMs + in.durationMs);
        block.easing = outEasingName(in.easing);
        if (order && block.textSplit) block.textSplit->order = *order;
        out.push_back(std::move(block));
    }
    return out;
}

AnimationPreset deriveOutPreset(const AnimationPreset& in, const OutPresetNaming& naming) {
    // Starting from a full copy keeps everything not overwritten below, such as the defaults,
    // setting names and keywords.
    AnimationPreset out = in;
    out.id = naming.id;
    out.label = naming.label;
    out.category = QStringLiteral("out");
    out.fullLabel = naming.fullLabel;
    out.alias = naming.alias;
    out.hidden = naming.hidden;
    out.blocks = reversePresetBlocks(in.blocks, naming.order);
    // The wrapper is made only when a builder exists, because callers test it to choose between
    // building and the static blocks. An empty one wrapped here would pass that test and throw
    // when called.
    if (in.build) {
        // Builder and order are captured by value, since the new preset can outlive both
        // arguments.
        out.build = [build = in.build, order = naming.order](const PresetSettings& settings,
                                                             const PresetSizing& sizing) {
            return reversePresetBlocks(build(settings, sizing), order);
        };
    }
    return out;
}

}  // namespace tovasco::model
