// Every preset's blocks, compared with the reviewed files in
// tests/data/presets/<id>.json. Run with TOVASCO_UPDATE_GOLDEN=1 to write the
// files afresh after an intended change, then review the difference.

#include "animation/preset_instantiate.h"
#include "animation/presets.h"
#include "document/json_io.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace tovasco::model;

namespace {

// TOVASCO_TEST_DATA has to be a string literal, because it is joined to "/presets" at compile
// time.
QString goldenDir() { return QStringLiteral(TOVASCO_TEST_DATA "/presets"); }

// Only the presence of the variable counts, so a value of 0 switches to writing as well.
bool updating() { return qEnvironmentVariableIsSet("TOVASCO_UPDATE_GOLDEN"); }

// These values flow into the expected blocks: a font size of 40 times a line height of 1.2 gives a
// line of 48 px. Changing one of them can alter the "onText" part of many golden files.
Layer referenceText() {
    Layer layer;
    layer.id = "text";
    layer.type = LayerType::Text;
    layer.name = "Title";
    layer.text = "Make it move";
    layer.x = 100;
    layer.y = 200;
    layer.width = 360;
    layer.height = 48;
    layer.font.size = 40;
    layer.font.lineHeight = 1.2;
    return layer;
}

// Width and height differ, so an offset taken from the wrong axis shows up in "onRect".
Layer referenceRect() {
    Layer layer;
    layer.id = "rect";
    layer.type = LayerType::Rect;
    layer.name = "Box";
    layer.x = 100;
    layer.y = 200;
    layer.width = 240;
    layer.height = 120;
    return layer;
}

Json templateJson(const PresetBlock& block) {
    Json j{{"property", jstr(block.property)},
           {"from", toJson(block.from)},
           {"to", toJson(block.to)},
           {"offsetMs", block.offsetMs},
           {"durationMs", block.durationMs},
           {"easing", jstr(block.easing)}};
    // Unset parts get no key, so a part that appears or vanishes shows as a difference.
    if (block.textSplit) j["textSplit"] = toJson(*block.textSplit);
    if (block.repeat) j["repeat"] = toJson(*block.repeat);
    if (block.options) j["options"] = toJson(*block.options);
    return j;
}

// The blocks with their random ids replaced by stable names.
Json blocksJson(std::vector<AnimationBlock> blocks) {
    Json list = Json::array();
    int n = 0;
    for (AnimationBlock& block : blocks) {
        block.id = QStringLiteral("block-%1").arg(++n);
        // A block without a group keeps none, so losing the group id still changes the output.
        if (block.presetGroupId) block.presetGroupId = QStringLiteral("group");
        list.push_back(toJson(block));
    }
    return list;
}

// A missing list becomes null and an empty one becomes [], which keeps the two cases apart in the
// file.
Json names(const std::optional<std::vector<QString>>& list) {
    if (!list) return nullptr;
    Json out = Json::array();
    for (const QString& name : *list) out.push_back(jstr(name));
    return out;
}

Json goldenOf(const AnimationPreset& preset) {
    Json j{{"id", jstr(preset.id)},
           {"label", jstr(preset.label)},
           {"displayLabel", jstr(presetDisplayLabel(preset))},
           {"category", jstr(preset.category)},
           {"group", jstr(preset.group)},
           {"keywords", names(preset.keywords)},
           {"textOnly", preset.textOnly},
           {"masked", preset.masked},
           {"hidden", preset.hidden},
           {"splittable", presetIsSplittable(preset)},
           {"spanMs", presetSpanMs(preset)}};
    if (preset.textBy) j["textBy"] = jstr(*preset.textBy);
    if (preset.settings) j["settings"] = names(preset.settings);
    if (preset.directions) j["directions"] = names(preset.directions);
    if (preset.alias) j["alias"] = Json{{"id", jstr(preset.alias->id)}, {"settings", toJson(preset.alias->settings)}};
    Json templates = Json::array();
    for (const PresetBlock& block : preset.blocks) templates.push_back(templateJson(block));
    j["blocks"] = templates;

    // The blocks are recorded twice, as templates above and as instantiated here, so a change in
    // the instantiation shows even when the catalogue stays the same.
    const Layer text = referenceText();
    j["onText"] = blocksJson(instantiatePreset(preset, 0, {&text, std::nullopt}));
    if (!preset.textOnly) {
        const Layer rect = referenceRect();
        j["onRect"] = blocksJson(instantiatePreset(preset, 0, {&rect, std::nullopt}));
    }
    return j;
}

}  // namespace

TEST(PresetGolden, EveryPresetMatchesItsReviewedBlocks) {
    if (updating()) QDir().mkpath(goldenDir());
    for (const AnimationPreset& preset : animationPresets()) {
        const std::string expected = jsonText(goldenOf(preset), 2) + "\n";
        QFile file(goldenDir() + QLatin1Char('/') + preset.id + QStringLiteral(".json"));
        // In this mode nothing is compared; the test fails only if a file can't be opened.
        if (updating()) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.fileName().toStdString();
            file.write(QByteArray::fromStdString(expected));
            continue;
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "missing golden file " << file.fileName().toStdString();
        // EXPECT lets the loop go on, so one run reports each preset that differs.
        EXPECT_EQ(file.readAll().toStdString(), expected) << "preset " << preset.id.toStdString();
    }
}

// An update run writes files but deletes none, so the file of a removed or renamed preset has to
// be deleted by hand.
TEST(PresetGolden, NoFileForAPresetThatIsGone) {
    const QStringList files = QDir(goldenDir()).entryList({QStringLiteral("*.json")}, QDir::Files);
    for (const QString& file : files) {
        // Cuts off ".json", five characters: "fade-in.json" becomes "fade-in".
        const QString id = file.chopped(5);
        EXPECT_NE(findPreset(id), nullptr) << "stale golden file " << file.toStdString();
    }
    // Catches the opposite case too, a preset that has no file.
    EXPECT_EQ(files.size(), static_cast<qsizetype>(animationPresets().size()));
}
