/*
 * Checks the preset catalogue and the animation blocks made from it against values worked out by
 * hand. The helpers look up a preset by id, make a small text or rectangle layer, and run the
 * preset's build function with the sizing of that layer. The tests then go from the catalogue
 * itself (order, labels, search) through derived exits, sizing and aliases to the settling and
 * instantiation of blocks for a layer. Most expected pixel values follow from the helper layers,
 * so a changed default there shifts results in several tests. The tests only read the catalogue
 * and don't depend on each other's order.
 */
#include "animation/preset_instantiate.h"
#include "animation/presets.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <algorithm>

using namespace tovasco::model;

namespace {

// ASSERT_NE needs a function that returns void, so an unknown id is reported with EXPECT_NE and an
// empty preset stands in for it. That one is static because the caller gets a reference that must
// outlive the call.
const AnimationPreset& get(const char* id) {
    const AnimationPreset* preset = findPreset(QString::fromLatin1(id));
    EXPECT_NE(preset, nullptr) << id;
    static AnimationPreset empty;
    return preset ? *preset : empty;
}

// With the defaults one line is 40 * 1.2 = 48 px high and the layer 96 px, so a result shows
// whether it was taken from a line or from the whole layer.
Layer textLayer(double fontSize = 40, double lineHeight = 1.2) {
    Layer layer;
    layer.id = "text";
    layer.type = LayerType::Text;
    layer.text = "Hello world";
    layer.width = 320;
    layer.height = 96;
    layer.font.size = fontSize;
    layer.font.lineHeight = lineHeight;
    return layer;
}

// Width and height are given before scaling: 300 x 80 at scale 2 is treated as 600 x 160 by the
// sizing.
Layer rectLayer(double width = 200, double height = 100, double scale = 1) {
    Layer layer;
    layer.id = "rect";
    layer.type = LayerType::Rect;
    layer.width = width;
    layer.height = height;
    layer.scale = scale;
    return layer;
}

// The other settings stay unset, so the preset's build function has to fill in its own defaults
// for them.
PresetSettings withIntensity(double intensity) {
    PresetSettings s;
    s.intensity = intensity;
    return s;
}

PresetSettings withDirection(const char* direction) {
    PresetSettings s;
    s.direction = QString::fromLatin1(direction);
    return s;
}

// The settings are passed twice on purpose: the sizing needs them too, since splitting by line
// changes the distance that clears the layer. A null layer is allowed and gives the sizing used
// without a layer. A preset without a build function fails the test here instead of throwing when
// the empty function is called.
std::vector<PresetBlock> built(const char* id, const PresetSettings& settings, const Layer* layer) {
    const AnimationPreset& preset = get(id);
    EXPECT_TRUE(preset.build) << id;
    if (!preset.build) return {};
    return preset.build(settings, presetSizing(layer, settings));
}

}  // namespace

TEST(PresetCatalogue, HoldsEveryPresetInDisplayOrder) {
    const QStringList expected = QStringLiteral(
        "appear typewriter letter-rise word-fade line-slide letter-pop track-in letter-squash decode disappear "
        "typewriter-out letter-rise-out word-fade-out line-slide-out letter-pop-out track-out letter-squash-out "
        "decode-out type-cursor raining-in fade-up-chars fade-up-words letter-drop letter-flip weight-in erase-cursor "
        "raining-out evaporate fade-in slide-in-up slide-in-down slide-in-left slide-in-right slide-in scale-in "
        "shrink-in spin-in twist-in move-scale-in mask-reveal-in mask-center-in mask-resize-in mask-slide-in "
        "mask-shrink-in wipe-in-left wipe-in-right wipe-in-up wipe-in-down blur-slide-in blur-scale-in focus-in pop-in "
        "rotate-in drop-in lift-in slam-in swing-in flip-in zoom-in draw-on dissolve-in wipe-in pixel-in pixel-wipe-in "
        "luma-reveal-in blink-in glitch-in barrel-in film-roll-in frost-in color-in dark-in fade-out slide-out-up "
        "slide-out-down slide-out-left slide-out-right slide-out scale-out grow-out spin-out twist-out move-scale-out "
        "mask-reveal-out mask-center-out mask-resize-out mask-slide-out mask-shrink-out wipe-out-left wipe-out-right "
        "wipe-out-up wipe-out-down blur-slide-out blur-scale-out blur-out pop-out rotate-out drop-out slam-out "
        "swing-out flip-out zoom-out dissolve-out wipe-out pixel-out pixel-wipe-out luma-reveal-out blink-out "
        "glitch-out barrel-out film-roll-out undraw frost-out color-out dark-out wave letter-jump color-wave tremble "
        "wiggly bold-pulse pulse shake wiggle bounce spin squash jelly lean glow-pulse heartbeat float breathe sway "
        "bob spin-loop glow-loop buzz count-up count-down")
                                  .split(QLatin1Char(' '));
    // The order is compared as well as the ids, so a new preset must be added to the list above at
    // its place in the catalogue.
    QStringList ids;
    for (const AnimationPreset& preset : animationPresets()) ids << preset.id;
    EXPECT_EQ(ids, expected);

    int in = 0, out = 0, emphasis = 0, hidden = 0;
    QSet<QString> unique;
    for (const AnimationPreset& preset : animationPresets()) {
        unique.insert(preset.id);
        in += preset.category == "in";
        out += preset.category == "out";
        emphasis += preset.category == "emphasis";
        hidden += preset.hidden;
        EXPECT_FALSE(preset.blocks.empty()) << preset.id.toStdString();
        EXPECT_NE(std::find(presetGroupOrder().begin(), presetGroupOrder().end(), preset.group),
                  presetGroupOrder().end())
            << preset.id.toStdString();
        // Compares addresses: the lookup must return the catalogue's own entry, not a copy, and an
        // id used twice would fail for its second entry.
        EXPECT_EQ(findPreset(preset.id), &preset);
        // Hidden presets are exactly the aliases, and every alias names a listed preset.
        EXPECT_EQ(preset.hidden, preset.alias.has_value()) << preset.id.toStdString();
        if (preset.alias) {
            const AnimationPreset* target = findPreset(preset.alias->id);
            // Stops the test here, as the next checks dereference the target.
            ASSERT_NE(target, nullptr);
            // Since hidden presets and aliases are the same set, a target that isn't hidden is no
            // alias itself. One step is therefore enough to resolve an alias.
            EXPECT_FALSE(target->hidden);
            EXPECT_EQ(target->category, preset.category);
        }
    }
    EXPECT_EQ(animationPresets().size(), 140u);
    EXPECT_EQ(unique.size(), 140);
    // The three counts add up to the whole catalogue, 61 + 56 + 23 = 140, so no preset has a
    // category outside these three. A new preset changes its category's count, the total and the
    // number of unique ids.
    EXPECT_EQ(in, 61);
    EXPECT_EQ(out, 56);
    EXPECT_EQ(emphasis, 23);
    EXPECT_EQ(hidden, 16);
    EXPECT_EQ(findPreset("no-such-preset"), nullptr);
    // Both ids exist and one begins with the other, so the lookup has to compare the whole id, not
    // a prefix.
    EXPECT_NE(findPreset("wipe-out"), findPreset("wipe-out-left"));
}

TEST(PresetCatalogue, CategoriesAndGroups) {
    ASSERT_EQ(presetCategories().size(), 3u);
    // The categories are read by index, so their order is fixed here too: entrances, emphasis,
    // exits.
    EXPECT_EQ(presetCategories()[0].id, "in");
    EXPECT_EQ(presetCategories()[1].label, "Emphasis");
    EXPECT_EQ(presetCategories()[1].description, "Draw attention while it's on screen");
    EXPECT_EQ(presetCategories()[2].description, "Take a layer off before the frame ends");
    EXPECT_EQ(presetGroupOrder().size(), 11u);
    EXPECT_EQ(presetGroupLabel("glass"), "Glass & color");
    EXPECT_EQ(presetGroupLabel("kinetic"), "Kinetic text");
    // An unknown group gives an empty label, not an error.
    EXPECT_EQ(presetGroupLabel("nothing"), "");

    EXPECT_TRUE(get("count-up").textOnly);
    // "count-down" comes last in the display order, behind the emphasis presets, yet it is an
    // exit. The category can't be told from the position in the list.
    EXPECT_EQ(get("count-down").category, "out");
    EXPECT_EQ(get("undraw").group, "effects");
    EXPECT_EQ(get("wave").group, "kinetic");
    EXPECT_TRUE(get("bold-pulse").textOnly);
    EXPECT_FALSE(get("pulse").textOnly);
    EXPECT_EQ(get("jelly").group, "loops");
    EXPECT_TRUE(get("pulse").keywords.empty());
}

// The shown label can't be worked out from the id: "scale-out" reads "Shrink out" and "focus-in"
// reads "Blur in". An entrance or exit may get a word in front, a word behind or none, as in "From
// dark", "Fade in" and "Typewriter".
TEST(PresetCatalogue, DisplayLabels) {
    const std::pair<const char*, const char*> cases[] = {
        {"fade-in", "Fade in"},
        {"scale-out", "Shrink out"},
        {"dark-in", "From dark"},
        {"typewriter", "Typewriter"},
        {"pulse", "Pulse"},
        {"dark-out", "To dark"},
        {"color-out", "To black and white"},
        {"grow-out", "Grow out"},
        {"track-out", "Track out"},
        {"disappear", "Disappear"},
        {"typewriter-out", "Typewriter out"},
        {"erase-cursor", "Erase with cursor"},
        {"focus-in", "Blur in"},
        {"wipe-out-up", "Wipe up out"},
    };
    for (const auto& [id, label] : cases) EXPECT_EQ(presetDisplayLabel(get(id)), QString::fromLatin1(label)) << id;
    // The stored label lacks the "To" that presetDisplayLabel puts in front, so code that shows
    // presets has to use the function, not the field.
    EXPECT_EQ(get("color-out").label, "Black and white");
}

TEST(PresetCatalogue, Search) {
    // Walks the catalogue, so the matches come out in display order and the lists below must
    // follow it.
    auto matches = [](const char* query) {
        QStringList ids;
        for (const AnimationPreset& preset : animationPresets())
            if (presetMatchesQuery(preset, QString::fromLatin1(query))) ids << preset.id;
        return ids;
    };
    // "evaporate" has neither word in its id, so the search must look at more than the id.
    EXPECT_EQ(matches("blur in"),
              QStringList({"evaporate", "blur-slide-in", "blur-scale-in", "focus-in", "film-roll-in", "frost-in"}));
    // Upper case makes no difference, and none of these ids contains the word that was searched
    // for.
    EXPECT_EQ(matches("MOSAIC"), QStringList({"pixel-in", "pixel-wipe-in", "pixel-out", "pixel-wipe-out"}));
    // Spaces around and between the words don't count.
    EXPECT_EQ(matches("  blur   IN "), matches("blur in"));
    // A blank query matches everything, including the 16 hidden presets. A caller that wants to
    // leave those out must test the hidden flag itself.
    EXPECT_EQ(matches("").size(), 140);
    EXPECT_EQ(matches("   ").size(), 140);
    EXPECT_TRUE(matches("zzz-nothing").isEmpty());
    // The group label takes part: every glass preset matches "glass & color".
    EXPECT_EQ(matches("glass & color").size(), 6);
}

// An exit plays its entrance backwards, so a curve that slows down at the end must become one that
// starts slowly: "expo-out" turns into "expo-in". Bounce and elastic curves have no mirrored form
// here and fall back to "cubic-in". Curves ending in "-in-out", "linear" and "cubic-in" stay as
// they are.
TEST(PresetCatalogue, OutEasingNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"bounce-out", "cubic-in"},       {"elastic-out", "cubic-in"}, {"sine-in-out", "sine-in-out"},
        {"cubic-in-out", "cubic-in-out"}, {"back-out", "back-in"},     {"expo-out", "expo-in"},
        {"sine-out", "sine-in"},          {"linear", "linear"},        {"cubic-in", "cubic-in"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(outEasingName(in), QString::fromLatin1(out)) << in;
    // Symmetric curves of derived exits stay.
    EXPECT_EQ(get("wipe-out").blocks[0].easing, "cubic-in-out");
    EXPECT_EQ(get("luma-reveal-out").blocks[0].easing, "sine-in-out");
    EXPECT_EQ(get("color-out").blocks[0].easing, "sine-in-out");
}

TEST(PresetCatalogue, DerivedExitReversesTheEntrance) {
    // "slide-out" on a 200 x 100 rectangle going up by 30 px.
    const Layer rect = rectLayer();
    // The direction names the way the layer travels, for entrances and exits alike.
    PresetSettings s = withDirection("up");
    s.distance = 30;
    const std::vector<PresetBlock> blocks = built("slide-out", s, &rect);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].property, "position");
    // An exit starts from whatever value the layer has at that moment, so the entrance's start
    // value has to move to the other end.
    EXPECT_EQ(blocks[0].from, AnimationValue::current());
    // Y grows downwards, so going up ends at -30. The "slide-in" entrance starts at +30 and also
    // moves up; the sign is flipped so that the exit carries on in that direction and doesn't
    // return to where the layer came from.
    EXPECT_EQ(blocks[0].to, AnimationValue::offset(Json::array({0, -30})));
    EXPECT_EQ(blocks[0].offsetMs, 0);
    EXPECT_EQ(blocks[0].durationMs, 600);
    EXPECT_EQ(blocks[0].easing, "cubic-in");
    EXPECT_EQ(blocks[1].property, "opacity");
    EXPECT_EQ(blocks[1].from, AnimationValue::current());
    EXPECT_EQ(blocks[1].to, AnimationValue::absolute(0));
    // The fade is shorter than the movement and is placed so that both end together: 600 - 400 =
    // 200 ms. Starting it at 0 would leave the layer invisible for the last 200 ms of its
    // movement.
    EXPECT_EQ(blocks[1].offsetMs, 200);
    EXPECT_EQ(blocks[1].durationMs, 400);
    EXPECT_EQ(blocks[1].easing, "sine-in");

    // Derived exits keep the entrance's settings, directions, defaults and split default.
    const AnimationPreset& out = get("slide-out");
    const AnimationPreset& in = get("slide-in");
    // Compared with the entrance and not with fixed values, so these checks hold when the
    // entrance's own settings change.
    EXPECT_EQ(out.settings, in.settings);
    EXPECT_EQ(out.directions, in.directions);
    EXPECT_EQ(out.textBy, in.textBy);
    EXPECT_EQ(out.group, in.group);
    EXPECT_FALSE(out.hidden);
    EXPECT_FALSE(out.alias.has_value());
    EXPECT_TRUE(get("mask-slide-out").masked);
    EXPECT_EQ(get("film-roll-out").keywords, get("film-roll-in").keywords);

    // A "from" that is not a position offset becomes the exit's "to"; repeats stay.
    const AnimationPreset& blinkOut = get("blink-out");
    ASSERT_EQ(blinkOut.blocks.size(), 1u);
    EXPECT_EQ(blinkOut.blocks[0].to, AnimationValue::absolute(0));
    // The repeat has to be present before its fields are read below.
    ASSERT_TRUE(blinkOut.blocks[0].repeat.has_value());
    EXPECT_EQ(blinkOut.blocks[0].repeat->count, 5);
    EXPECT_TRUE(blinkOut.blocks[0].repeat->yoyo);
    // Exits of an entrance that starts from a raining offset fall back down.
    EXPECT_EQ(get("raining-out").blocks[0].to, AnimationValue::offset(Json::array({0, 120})));
}

// Text that was typed from the first letter on is erased from the last one back, so these two
// exits need the order "reverse".
TEST(PresetCatalogue, ExitsThatEraseTextRunBackwards) {
    for (const char* id : {"typewriter-out", "erase-cursor"}) {
        const AnimationPreset& preset = get(id);
        ASSERT_EQ(preset.blocks.size(), 1u) << id;
        ASSERT_TRUE(preset.blocks[0].textSplit.has_value());
        EXPECT_EQ(preset.blocks[0].textSplit->order, "reverse") << id;
    }
    ASSERT_TRUE(get("erase-cursor").blocks[0].textSplit->cursor.has_value());
    EXPECT_EQ(get("erase-cursor").blocks[0].textSplit->cursor->style, "bar");
    // Reversing isn't the rule for all text exits: this one keeps a random order, and
    // "letter-rise-out" below still starts with the first letter.
    EXPECT_EQ(get("raining-out").blocks[0].textSplit->order, "random");
    EXPECT_EQ(get("letter-rise-out").blocks[0].textSplit->order, "forward");
    // The hand-made "decode-out" replaces the derived one.
    const AnimationPreset& decodeOut = get("decode-out");
    // Makes sure the second block exists before it is read by index.
    ASSERT_EQ(decodeOut.blocks.size(), 2u);
    EXPECT_EQ(decodeOut.blocks[1].offsetMs, 300);
    EXPECT_EQ(decodeOut.keywords, get("decode").keywords);
    // An empty function would throw when called, so it is checked first. The call below passes no
    // layer, which the function has to accept.
    ASSERT_TRUE(decodeOut.defaults);
    EXPECT_EQ(decodeOut.defaults(nullptr).staggerMs, 45);
}

TEST(PresetCatalogue, SizingOfLayers) {
    // Without a layer the reference size is 100, so percentages and pixels are the same number: 37
    // percent gives 37.
    PresetSizing none = presetSizing(nullptr, {});
    EXPECT_EQ(none.rel(37), 37);
    EXPECT_EQ(none.clear("left"), 100);

    const Layer text = textLayer(40, 1.2);
    // For text the percentages refer to the height of one line, not to the layer: 40 * 1.2 = 48
    // px, and 25 percent of that is 12.
    PresetSizing whole = presetSizing(&text, {});
    EXPECT_EQ(whole.rel(100), 48);
    EXPECT_EQ(whole.rel(25), 12);
    // Leaving sideways takes the full width and leaving up or down the full height, here 320 and
    // 96.
    EXPECT_EQ(whole.clear("left"), 320);
    EXPECT_EQ(whole.clear("down"), 96);
    // Split by line, each line only has to clear its own height, so 48 replaces the 96 of the
    // whole layer.
    PresetSettings byLine;
    byLine.by = "line";
    EXPECT_EQ(presetSizing(&text, byLine).clear("up"), 48);
    PresetSettings byWhole;
    byWhole.by = "whole";
    EXPECT_EQ(presetSizing(&text, byWhole).clear("up"), 96);

    // The scale counts in both results. The box is 600 x 160 on screen; 50 percent is taken from
    // the 160 and gives 80, while clearing it sideways takes 600.
    const Layer rect = rectLayer(300, 80, 2);
    PresetSizing box = presetSizing(&rect, {});
    EXPECT_EQ(box.rel(50), 80);
    EXPECT_EQ(box.clear("right"), 600);
    EXPECT_EQ(box.clear("up"), 160);

    // The vector leads to the point where an entrance starts, which lies opposite to its
    // direction: moving up starts 5 px below, so y is positive. "center" has no offset, and an
    // unknown name is treated like "up".
    EXPECT_EQ(directionVector("up", 5), Json::array({0, 5}));
    EXPECT_EQ(directionVector("down", 5), Json::array({0, -5}));
    EXPECT_EQ(directionVector("left", 5), Json::array({5, 0}));
    EXPECT_EQ(directionVector("right", 5), Json::array({-5, 0}));
    EXPECT_EQ(directionVector("center", 5), Json::array({0, 0}));
    EXPECT_EQ(directionVector("sideways", 5), Json::array({0, 5}));
}

TEST(PresetCatalogue, BuildsScaleWithSettingsAndLayer) {
    // Index 0 is the block that carries the scale. No layer is needed, as these values depend on
    // the intensity alone.
    EXPECT_EQ(built("shrink-in", withIntensity(50), nullptr)[0].from, AnimationValue::offset(1.3));
    EXPECT_EQ(built("twist-in", withIntensity(200), nullptr)[0].from,
              AnimationValue::absolute(Json::array({0.02, 1})));
    // Extreme intensities must still give usable values: -50 leaves "scale-in" at 1, 200 keeps
    // "twist-in" above zero at 0.02 on the first axis, and 300 gives "glitch-in" 100.
    EXPECT_EQ(built("scale-in", withIntensity(-50), nullptr)[0].from, AnimationValue::offset(1));
    EXPECT_EQ(built("glitch-in", withIntensity(300), nullptr)[0].from, AnimationValue::absolute(100));
    // Without an intensity the preset uses its own default, here one full turn.
    EXPECT_EQ(built("spin-in", {}, nullptr)[0].from, AnimationValue::offset(-360));

    // "slide-in" travels its distance in percent of the layer's reference size.
    const Layer text = textLayer(40, 1.2);
    const PresetSettings textDefaults = defaultPresetSettings(get("slide-in"), &text);
    // The default distance depends on the kind of layer. Text moves by 100 percent of its 48 px
    // line, which is 48 px; the rectangle below moves by 30 percent of 100, which is 30 px.
    EXPECT_EQ(textDefaults.distance, 100);
    EXPECT_EQ(built("slide-in", textDefaults, &text)[0].from, AnimationValue::offset(Json::array({0, 48})));
    const Layer rect = rectLayer(200, 100, 1);
    const PresetSettings rectDefaults = defaultPresetSettings(get("slide-in"), &rect);
    EXPECT_EQ(rectDefaults.distance, 30);
    EXPECT_EQ(built("slide-in", rectDefaults, &rect)[0].from, AnimationValue::offset(Json::array({0, 30})));

    // "mask-slide-in" from the left on a 300 px wide rectangle at scale 2 starts 600 px aside.
    const Layer wide = rectLayer(300, 100, 2);
    // The distance equals the scaled width, 300 * 2, so the layer starts completely outside its
    // own box. Moving left means starting on the right, hence the positive x.
    EXPECT_EQ(built("mask-slide-in", withDirection("left"), &wide)[0].from,
              AnimationValue::offset(Json::array({600, 0})));
    // The scaled height is 200, so this preset starts two layer heights above its place.
    EXPECT_EQ(built("film-roll-in", withDirection("down"), &wide)[0].from,
              AnimationValue::offset(Json::array({0, -400})));
    EXPECT_EQ(built("mask-reveal-in", withDirection("up"), nullptr)[0].options->direction, "up");
    // With no direction set the preset falls back to "left".
    EXPECT_EQ(built("mask-reveal-in", {}, nullptr)[0].options->direction, "left");

    // Wiggle amplitudes never drop below their floor on small layers.
    const Layer tiny = rectLayer(4, 4, 1);
    // A share of 4 px would be too small to see, so fixed minimums of 2 and 1 take over. Index 2
    // is the third block of "slam-in".
    EXPECT_EQ(built("slam-in", {}, &tiny)[2].from, AnimationValue::absolute(2));
    EXPECT_EQ(built("buzz", {}, &tiny)[0].to, AnimationValue::absolute(1));
}

TEST(PresetCatalogue, AliasesCarryTheirTargetsBlocks) {
    const AnimationPreset& wipeUp = get("wipe-in-up");
    // An alias holds the blocks its target builds from the alias settings without a layer. If the
    // target's build function changes, the blocks of its aliases have to change with it.
    EXPECT_EQ(wipeUp.blocks, built("mask-reveal-in", withDirection("up"), nullptr));
    ASSERT_TRUE(wipeUp.alias.has_value());
    EXPECT_EQ(wipeUp.alias->id, "mask-reveal-in");
    EXPECT_EQ(wipeUp.alias->settings.direction, "up");

    // Moving right starts 160 px to the left of the layer's place, and the matching exit below
    // ends 160 px to the right of it.
    EXPECT_EQ(get("slide-in-right").blocks[0].from, AnimationValue::offset(Json::array({-160, 0})));
    EXPECT_EQ(get("slide-out-right").alias->id, "slide-out");
    EXPECT_EQ(get("slide-out-right").blocks[0].to, AnimationValue::offset(Json::array({160, 0})));
    EXPECT_EQ(get("wipe-out-down").alias->id, "mask-reveal-out");

    // Three outcomes are told apart: an alias gives its target with the settings that go with it,
    // a listed preset gives itself without settings, and an unknown id gives no result.
    const auto resolved = resolvePresetAlias("wipe-out-left");
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->preset->id, "mask-reveal-out");
    EXPECT_EQ(resolved->aliasSettings->direction, "left");
    const auto plain = resolvePresetAlias("fade-in");
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->preset->id, "fade-in");
    EXPECT_FALSE(plain->aliasSettings.has_value());
    EXPECT_FALSE(resolvePresetAlias("unknown").has_value());
}

TEST(PresetSettingsOfLayers, NamesDefaultsAndSettling) {
    const Layer text = textLayer();
    const Layer rect = rectLayer();
    // A rectangle has no text to split, so it gets only the preset's own settings. The same preset
    // on text has the split settings added behind them.
    EXPECT_EQ(presetSettingNames(get("slide-in"), &rect), (std::vector<QString>{"direction", "distance", "mask"}));
    EXPECT_EQ(presetSettingNames(get("slide-in"), &text),
              (std::vector<QString>{"direction", "distance", "mask", "by", "staggerMs", "order", "cursor"}));
    // Text alone isn't enough to get the split settings; this preset offers none of them even on a
    // text layer.
    EXPECT_TRUE(presetSettingNames(get("mask-reveal-in"), &text) == std::vector<QString>{"direction"});

    // On text, a splittable preset without split blocks takes its own default split.
    const PresetSettings fade = defaultPresetSettings(get("fade-in"), &text);
    EXPECT_EQ(fade.by, "line");
    EXPECT_EQ(fade.staggerMs, 180);
    EXPECT_EQ(fade.order, "forward");
    // On a rectangle the split stays unset, since there is nothing to split.
    EXPECT_FALSE(defaultPresetSettings(get("fade-in"), &rect).by.has_value());
    EXPECT_EQ(defaultPresetSettings(get("pop-in"), &text).by, "whole");
    EXPECT_EQ(defaultPresetSettings(get("type-cursor"), &text).cursor, (TypingCursor{"bar", true}));

    // The mask clips each unit of split text, or the whole layer to its rest box.
    PresetSettings masked;
    // Only mask and split unit are set; the stagger is left open to show that it gets filled in
    // below.
    masked.mask = true;
    masked.by = "word";
    const auto onText = settlePresetBlocks(get("scale-in"), get("scale-in").blocks, masked, &text);
    ASSERT_EQ(onText.size(), 2u);
    EXPECT_EQ(onText[0].textSplit->by, "word");
    // Filled in while settling, as the settings name no stagger: 120 ms for words, where "fade-in"
    // by line takes 180.
    EXPECT_EQ(onText[0].textSplit->staggerMs, 120);
    EXPECT_EQ(onText[0].textSplit->mask, true);
    // The mask now sits in the split, so the block itself must not carry a second one.
    EXPECT_FALSE(onText[0].options.has_value());
    const auto onRect = settlePresetBlocks(get("scale-in"), get("scale-in").blocks, masked, &rect);
    // The same settings ask for a split by word, which the rectangle ignores, and the mask moves
    // into the block's options.
    EXPECT_FALSE(onRect[0].textSplit.has_value());
    EXPECT_EQ(onRect[0].options->mask, "rest");
    // A split the layer cannot take is dropped.
    EXPECT_FALSE(settlePresetBlocks(get("typewriter"), get("typewriter").blocks, {}, &rect)[0].textSplit.has_value());

    // Without a layer or settings the blocks carry no settings; given settings are kept.
    const auto plain = instantiatePreset(get("fade-in"), 100);
    // Stops before the index below if the preset doesn't give exactly one block.
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].startMs, 100);
    EXPECT_FALSE(plain[0].presetSettings.has_value());
    EXPECT_EQ(plain[0].easing, Easing::preset("sine-out"));
    // Blocks start at whole milliseconds, so a start of 10.4 is stored as 10. No layer is given,
    // but the settings are still applied and kept on the block.
    const auto strong = instantiatePreset(get("shrink-in"), 10.4, {nullptr, withIntensity(50)});
    EXPECT_EQ(strong[0].startMs, 10);
    EXPECT_EQ(strong[0].from, AnimationValue::offset(1.3));
    EXPECT_EQ(strong[0].presetSettings->intensity, 50);
    // Blocks made by one call share a group id, which marks them as one preset, while each block
    // keeps an id of its own.
    EXPECT_EQ(strong[0].presetGroupId, strong[1].presetGroupId);
    EXPECT_NE(strong[0].id, strong[1].id);

    // The span is worked out from the preset alone, so neither the layer's size nor its text can
    // change it.
    EXPECT_EQ(presetSpanMs(get("blink-in")), 350);
    EXPECT_EQ(presetSpanMs(get("jelly")), 260);
    EXPECT_EQ(presetSpanMs(get("slam-out")), 450);
}
