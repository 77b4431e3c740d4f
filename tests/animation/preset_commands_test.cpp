/*
 * Exercises the commands that add, retime, rebuild, copy and delete animation blocks on layers.
 * Each test loads a one-frame project into the editor stores, runs commands by layer id, then
 * reads the layer back from the store to see what was written. Blocks made by one preset share a
 * group id, and many commands accept either that or a single block's id. Start times snap to a
 * grid of 1/30 second and are stored as rounded milliseconds, which explains expected values such
 * as 1233 and 967 apart from 1000 by one step. The last test skips the stores and evaluates the
 * whole preset catalogue on sample layers.
 */
#include "animation/evaluate.h"
#include "animation/preset_commands.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/ui_state.h"

#include "support/editor_stores.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tovasco::model;

namespace {

Layer rect(const char* id, double x = 0, double y = 0, double w = 200, double h = 100) {
    Layer layer;
    layer.id = QString::fromLatin1(id);
    layer.type = LayerType::Rect;
    layer.x = x;
    layer.y = y;
    layer.width = w;
    layer.height = h;
    return layer;
}

// The height of 48 is one line of text at size 40 with line height 1.2.
Layer text(const char* id, const char* content = "Make it move") {
    Layer layer;
    layer.id = QString::fromLatin1(id);
    layer.type = LayerType::Text;
    layer.text = QString::fromLatin1(content);
    layer.width = 360;
    layer.height = 48;
    layer.font.size = 40;
    layer.font.lineHeight = 1.2;
    return layer;
}

// Every block runs from 0 to the layer's own value, whatever the property, so it suits tests about
// timing and grouping rather than about values.
AnimationBlock block(const char* id, const char* property, double start, double duration) {
    AnimationBlock b;
    b.id = QString::fromLatin1(id);
    b.property = QString::fromLatin1(property);
    b.from = AnimationValue::absolute(0);
    b.to = AnimationValue::base();
    b.startMs = start;
    b.durationMs = duration;
    return b;
}

// Gives the tests a project with a single frame and short ways to read a layer back through the
// stores.
class PresetCommands : public tovasco::testing::EditorStoresTest {
protected:
    // Replaces the whole project, so a test can call it again to start over with fresh layers. The
    // UI state is reset afterwards, so that nothing selected in the previous project carries over
    // to the lookup of the active frame.
    void load(std::vector<Layer> layers, double durationMs = 3000) {
        LayerList list;
        for (Layer& l : layers) list.push_back(freeze(std::move(l)));
        store.reset(createProject([&](Project& p) {
            p.frames = {createFrame([&](Frame& f) {
                f.durationMs = durationMs;
                f.layers = list;
            })};
        }));
        ui.reset();
    }
    // Looks the layer up anew on each call. Layers are frozen once loaded, so a pointer taken
    // before a command would not show what the command changed.
    LayerPtr layer(const char* id) { return findActiveLayer(store, ui, QString::fromLatin1(id)); }
    std::vector<double> starts(const char* id) {
        std::vector<double> out;
        for (const AnimationBlock& b : layer(id)->animations) out.push_back(b.startMs);
        return out;
    }
};

}  // namespace

TEST_F(PresetCommands, AddingAPropertyAtThePlayhead) {
    struct Case {
        double playhead;
        std::vector<AnimationBlock> existing;
        double start;
        double duration;
    };
    // The playhead 1234 is nearest to grid step 37, or 1233.3 ms. An existing block of the same
    // property pushes the new one to its end at 1500. The usual 600 ms is cut to what is left of
    // the 3000 ms frame, 200 from 2800, but not below 50: from 2967 only 33 ms remain, so that
    // block runs past the frame.
    const Case cases[] = {
        {1234, {}, 1233, 600},
        {1234, {block("a", "opacity", 1000, 500)}, 1500, 600},
        {2800, {}, 2800, 200},
        {2980, {}, 2967, 50},
        {1234, {block("a", "scale", 1000, 500)}, 1233, 600},  // other properties don't push it
    };
    for (const Case& c : cases) {
        Layer r = rect("r");
        r.animations = c.existing;
        load({r});
        const auto added = addPropertyAnimation(store, ui, "r", "opacity", c.playhead);
        ASSERT_TRUE(added.has_value());
        EXPECT_EQ(added->startMs, c.start) << c.playhead;
        EXPECT_EQ(added->durationMs, c.duration) << c.playhead;
        EXPECT_EQ(added->easing, Easing::preset("cubic-out"));
        // The returned block has to equal the stored one, and new blocks go to the end of the
        // list.
        EXPECT_EQ(layer("r")->animations.back(), *added);
    }

    // The corner radius animates to half the shorter side, 120 / 2 = 60, the roundest the box can
    // get.
    load({rect("r", 0, 0, 200, 120), text("t")});
    EXPECT_EQ(addPropertyAnimation(store, ui, "r", "cornerRadius", 0)->to, AnimationValue::absolute(60));
    EXPECT_FALSE(layer("r")->motionPath.has_value());
    // Following a path needs a path, so adding this property also gives the layer the arc preset;
    // the corner radius block before it left the layer without one.
    addPropertyAnimation(store, ui, "r", "followPath", 0);
    ASSERT_TRUE(layer("r")->motionPath.has_value());
    EXPECT_EQ(*layer("r")->motionPath, motionPathPreset("arc"));
    EXPECT_EQ(addPropertyAnimation(store, ui, "r", "hideShow", 100)->durationMs, 0);

    // A property the layer lacks, or an unknown layer, changes nothing and adds no undo step.
    const ProjectPtr before = store.project();
    EXPECT_FALSE(addPropertyAnimation(store, ui, "t", "drawOn", 0).has_value());
    EXPECT_FALSE(addPropertyAnimation(store, ui, "nobody", "opacity", 0).has_value());
    // Comparing with the project taken beforehand shows that the refused calls did not put a new
    // one into the store.
    EXPECT_EQ(store.project(), before);
}

TEST_F(PresetCommands, PresetsStartOnTheGrid) {
    struct Case {
        const char* preset;
        double frameMs;
        double playhead;
        double start;
    };
    // An exit added at playhead 0 is moved to the end of the frame, 3000 - 500 = 2500, while at
    // any later playhead shown here it stays where it was put. For 650 ms in 5000 the latest start
    // is 4350, between steps 130 and 131; the lower one, 4333, is taken because 4367 + 650 would
    // overrun.
    const Case cases[] = {
        {"fade-out", 3000, 0, 2500},
        {"mask-reveal-out", 5000, 0, 4333},  // 650 ms: the last grid time that still ends in time
        {"fade-out", 3000, 1000, 1000},
        {"fade-out", 1000, 0, 500},  // exactly on the grid despite float error
        {"fade-out", 300, 0, 0},     // longer than the frame: from the start
        {"fade-in", 3000, 1234, 1233},
        {"spin-loop", 3000, 0, 0},
    };
    for (const Case& c : cases) {
        load({rect("r")}, c.frameMs);
        const std::vector<AnimationBlock> blocks = applyPreset(store, ui, "r", c.preset, c.playhead);
        ASSERT_FALSE(blocks.empty()) << c.preset;
        EXPECT_EQ(blocks.front().startMs, c.start) << c.preset << " on " << c.frameMs;
        // presetStartMs must predict the same time that applying gives, here for a layer that has
        // no blocks yet.
        EXPECT_EQ(presetStartMs(rect("r"), *findPreset(c.preset), c.playhead, c.frameMs), c.start);
    }

    // The same entrance twice at 0: the second group follows the first.
    load({rect("r")});
    const auto first = applyPreset(store, ui, "r", "fade-in", 0);
    const auto second = applyPreset(store, ui, "r", "fade-in", 0);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second.front().startMs, 500);
    EXPECT_NE(first.front().presetGroupId, second.front().presetGroupId);
    EXPECT_EQ(layer("r")->animations.size(), 2u);
}

TEST_F(PresetCommands, PresetsApplyOnlyWhereTheyCan) {
    load({rect("r"), text("t")});
    // Typewriter needs text and draw-on needs an outline, so a preset that does not fit returns an
    // empty list, as does an unknown preset name.
    EXPECT_TRUE(applyPreset(store, ui, "r", "typewriter", 0).empty());
    EXPECT_TRUE(applyPreset(store, ui, "t", "draw-on", 0).empty());
    EXPECT_FALSE(applyPreset(store, ui, "r", "draw-on", 0).empty());
    EXPECT_TRUE(applyPreset(store, ui, "r", "no-such-preset", 0).empty());
    EXPECT_FALSE(applyPreset(store, ui, "t", "weight-in", 0).empty());  // Inter is a variable family
    // The weight presets depend on a font family that can vary its weight, so the family alone
    // decides here; layer type and everything else are the same as for the layer that was
    // accepted.
    Layer fixed = text("f");
    fixed.font.family = "Not A Variable Family";
    EXPECT_FALSE(presetAppliesTo(*findPreset("weight-in"), fixed));

    // An alias is applied as itself.
    const auto alias = applyPreset(store, ui, "r", "slide-in-left", 1000);
    ASSERT_FALSE(alias.empty());
    EXPECT_EQ(alias.front().presetId, "slide-in-left");
    // The name gives the direction of travel: the layer starts 160 to the right of its place and
    // moves left.
    EXPECT_EQ(alias.front().from, AnimationValue::offset(Json::array({160, 0})));
}

TEST_F(PresetCommands, StaggerOrdersOnThreeLayers) {
    // Bottom first: a (centre 300, 50), b (centre 100, 250), c (centre 200, 150).
    const std::vector<QString> ids{"a", "b", "c"};
    struct Case {
        const char* order;
        std::vector<const char*> sequence;
    };
    // The expected random order is computed with the same hash the command sorts by, which makes
    // it repeatable. For one-letter ids the hash is the character code, so this gives a, b, c. The
    // numbers themselves are pinned in the PresetLayerOrder test.
    std::vector<const char*> byHash{"a", "b", "c"};
    std::stable_sort(byHash.begin(), byHash.end(),
                     [](const char* x, const char* y) { return layerOrderHash(x) < layerOrderHash(y); });
    const Case cases[] = {
        {"layers", {"a", "b", "c"}},
        {"left-to-right", {"b", "c", "a"}},
        {"top-to-bottom", {"a", "c", "b"}},
        {"random", byHash},
    };
    for (const Case& c : cases) {
        load({rect("a", 200, 0), rect("b", 0, 200), rect("c", 100, 100)});
        const auto blocks = applyPresetToLayers(store, ui, ids, "fade-in", 0, 100, c.order);
        EXPECT_EQ(blocks.size(), 3u);
        // The layer at place i in the sequence starts at i times the 100 ms stagger. For
        // left-to-right that is b at 0, c at 100 and a at 200, whatever order the ids were passed
        // in.
        for (size_t i = 0; i < c.sequence.size(); ++i)
            EXPECT_EQ(starts(c.sequence[i]), std::vector<double>{100.0 * i}) << c.order << " " << c.sequence[i];
    }

    // Locked layers are left out and take no place; all layers change in one step.
    Layer locked = rect("b", 0, 200);
    locked.locked = true;
    load({rect("a", 200, 0), locked, rect("c", 100, 100)});
    const size_t stepsBefore = store.history().past.size();
    applyPresetToLayers(store, ui, ids, "fade-in", 0, 100, "left-to-right");
    EXPECT_EQ(starts("c"), std::vector<double>{0});
    EXPECT_EQ(starts("a"), std::vector<double>{100});
    EXPECT_TRUE(layer("b")->animations.empty());
    // Exactly one more entry in the past means that a single undo takes the preset off all the
    // layers together.
    EXPECT_EQ(store.history().past.size(), stepsBefore + 1);

    // Property blocks: staggered on the grid, 600 ms each, not shortened to the frame.
    load({rect("a", 200, 0), rect("b", 0, 200), rect("c", 100, 100)}, 1000);
    // The wanted times 940, 990 and 1040 are nearest to steps 28, 30 and 31, giving 933, 1000 and
    // 1033, so the gaps come out uneven. The last one starts after the 1000 ms frame has ended and
    // still keeps its 600 ms.
    addPropertyAnimationToLayers(store, ui, ids, "scale", 940, 50, "layers");
    EXPECT_EQ(starts("a"), std::vector<double>{933});
    EXPECT_EQ(starts("b"), std::vector<double>{1000});
    EXPECT_EQ(starts("c"), std::vector<double>{1033});
    EXPECT_EQ(layer("c")->animations[0].durationMs, 600);
    EXPECT_FALSE(layer("a")->motionPath.has_value());
}

// Each step multiplies the hash by 31 and adds the character code, so "ab" is 97 * 31 + 98 = 3105.
// The fixed numbers matter because another hash would change which layer goes first in a random
// stagger.
TEST(PresetLayerOrder, HashWrapsLikeASigned32BitInteger) {
    EXPECT_EQ(layerOrderHash(""), 0);
    EXPECT_EQ(layerOrderHash("a"), 97);
    EXPECT_EQ(layerOrderHash("ab"), 97 * 31 + 98);
    // Longer ids overflow and wrap around, also into negative numbers.
    EXPECT_EQ(layerOrderHash("layer-0123456789"), 150540289);
    EXPECT_EQ(layerOrderHash("layer-9"), -41956675);
    EXPECT_EQ(layerOrderHash("hello world!"), -217287203);
}

TEST_F(PresetCommands, StaggeredExitsEndWithTheFrame) {
    load({rect("a", 0, 0), rect("b", 100, 0), rect("c", 200, 0)}, 3000);
    // The last layer must end with the frame, 3000 - 500 = 2500, so the whole sequence moves back
    // by two staggers and the first starts at 2300. Placing each layer on its own would put all
    // three at 2500.
    applyPresetToLayers(store, ui, {"a", "b", "c"}, "fade-out", 0, 100, "left-to-right");
    EXPECT_EQ(starts("a"), std::vector<double>{2300});
    EXPECT_EQ(starts("b"), std::vector<double>{2400});
    EXPECT_EQ(starts("c"), std::vector<double>{2500});

    // Never before the frame's start, even when the sequence cannot fit.
    load({rect("a", 0, 0), rect("b", 100, 0), rect("c", 200, 0)}, 600);
    // The sequence needs 500 + 2 * 300 = 1100 ms in a frame of 600. Its start stops at 0 and the
    // stagger of 300 is kept rather than squeezed.
    applyPresetToLayers(store, ui, {"a", "b", "c"}, "fade-out", 0, 300, "left-to-right");
    EXPECT_EQ(starts("a"), std::vector<double>{0});
    EXPECT_EQ(starts("b"), std::vector<double>{300});

    // Entrances are left where they are.
    load({rect("a", 0, 0), rect("b", 100, 0), rect("c", 200, 0)}, 1000);
    // The third layer starts at 500 + 2 * 200 = 900 and so ends at 1400, past the frame. Only
    // exits are pulled back to fit.
    applyPresetToLayers(store, ui, {"a", "b", "c"}, "fade-in", 500, 200, "left-to-right");
    EXPECT_EQ(starts("c"), std::vector<double>{900});
}

TEST_F(PresetCommands, RetimingGroupsAndBlocks) {
    Layer r = rect("r");
    // The two blocks overlap, 0 to 400 and 200 to 600, so the group spans 600 ms. Both the offset
    // inside the group and the durations have to scale when it is retimed.
    AnimationBlock a = block("a", "opacity", 0, 400);
    AnimationBlock b = block("b", "scale", 200, 400);
    a.presetGroupId = b.presetGroupId = QStringLiteral("g");
    AnimationBlock repeated = block("x", "rotation", 1000, 100);
    repeated.repeat = AnimationRepeat{3, false, false};
    AnimationBlock instant = block("h", "hideShow", 500, 0);
    r.animations = {a, b, repeated, instant};
    load({r}, 5000);

    // Takes a start and an end time. Going from 600 to 1200 ms doubles everything: the second
    // block moves from 200 to 400 and both last 800.
    retimeAnimationItem(store, ui, "r", "g", 0, 1200);
    auto blocks = layer("r")->animations;
    EXPECT_EQ(blocks[0].startMs, 0);
    EXPECT_EQ(blocks[0].durationMs, 800);
    EXPECT_EQ(blocks[1].startMs, 400);
    EXPECT_EQ(blocks[1].durationMs, 800);

    // Here the last argument is the length of the group, not its end time. The 20 is raised to 50,
    // a factor of 50 / 1200 = 1/24, so 800 becomes 33 and 400 becomes 17. The members may fall
    // under 50 ms, because the minimum holds for the group as a whole.
    retimePresetGroup(store, ui, "r", "g", -100, 20);  // the shortest group span is 50 ms, never before 0
    blocks = layer("r")->animations;
    EXPECT_EQ(blocks[0].startMs, 0);
    EXPECT_EQ(blocks[0].durationMs, 33);
    EXPECT_EQ(blocks[1].startMs, 17);
    EXPECT_EQ(blocks[1].durationMs, 33);

    // The range covers all three passes, so 1500 ms makes 500 per pass. In the next call 30 / 3 =
    // 10 is raised to the 50 ms minimum for one block, so the block outlasts the range it was
    // given.
    retimeAnimationItem(store, ui, "r", "x", 0, 1500);
    EXPECT_EQ(layer("r")->animations[2].durationMs, 500);
    retimeAnimationItem(store, ui, "r", "x", 700, 730);
    EXPECT_EQ(layer("r")->animations[2].startMs, 700);
    EXPECT_EQ(layer("r")->animations[2].durationMs, 50);
    // A hideShow block is a switch without length: its start is clamped to 0 and the requested end
    // is ignored.
    retimeAnimationItem(store, ui, "r", "h", -40, 900);
    EXPECT_EQ(layer("r")->animations[3].startMs, 0);
    EXPECT_EQ(layer("r")->animations[3].durationMs, 0);
}

TEST_F(PresetCommands, RetimingSplitBlocksKeepsTheStaggerTail) {
    Layer t = text("t", "Hello world");  // 10 characters that are not blank
    AnimationBlock typing = block("k", "opacity", 0, 40);
    typing.textSplit = TextSplit{"char", 60, "forward", std::nullopt, std::nullopt, Json::object()};
    t.animations = {typing};
    load({t}, 5000);
    // The tenth character starts nine staggers after the first, at 540, and takes 40 ms itself, so
    // the block really ends at 580.
    EXPECT_EQ(presetBlockEndMs(layer("t")->animations[0], *layer("t")), 40 + 9 * 60);
    // The new range is 740 ms long. The stagger tail of 540 comes off first and the remaining 200
    // becomes the duration of each character; scaling the duration by the whole range would make
    // the last character end late or early.
    retimeAnimationItem(store, ui, "t", "k", 100, 100 + 540 + 200);
    EXPECT_EQ(layer("t")->animations[0].durationMs, 200);
}

TEST_F(PresetCommands, GroupWithAForeverLoopSpansToTheFrameEnd) {
    load({rect("r")}, 4000);
    const auto blocks = applyPreset(store, ui, "r", "spin-loop", 1000);
    ASSERT_EQ(blocks.size(), 1u);
    const QString group = *blocks[0].presetGroupId;
    // Moving it keeps the durations; the old span runs from its start to the frame's end.
    retimePresetGroup(store, ui, "r", group, 2000, 3000);
    EXPECT_EQ(layer("r")->animations[0].startMs, 2000);
    EXPECT_EQ(layer("r")->animations[0].durationMs, 3000);
    // The old span is now 4000 - 2000 = 2000, since the loop starts later, so a length of 1000
    // halves the duration of 3000 to 1500.
    retimePresetGroup(store, ui, "r", group, 2000, 1000);
    EXPECT_EQ(layer("r")->animations[0].durationMs, 1500);
}

TEST_F(PresetCommands, ChangingAGroupsSplitAndStagger) {
    load({text("t", "Make it move")}, 5000);
    const auto blocks = applyPreset(store, ui, "t", "word-fade", 0);
    ASSERT_EQ(blocks.size(), 2u);
    const QString group = *blocks[0].presetGroupId;
    // The choices are read back from the blocks alone, which is what lets a group be edited long
    // after it was applied.
    auto settings = presetGroupSettings(*layer("t"), groupBlocks(*layer("t"), group));
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->preset->id, "word-fade");
    EXPECT_EQ(settings->settings.by, "word");
    EXPECT_EQ(settings->settings.staggerMs, 120);

    // Stretch the group to twice its length, then switch to lines without a stagger.
    const double span = 500 + 2 * 120;  // three words
    retimePresetGroup(store, ui, "t", group, 0, 2 * span);
    PresetSettingsChange change;
    // Only the split unit is set and no stagger, so the stagger falls back to the default of the
    // new unit instead of keeping the 120 meant for words.
    change.settings.by = "line";
    updatePresetGroupSettings(store, ui, "t", group, change);
    auto after = layer("t")->animations;
    ASSERT_EQ(after.size(), 2u);
    // The blocks are rebuilt from the preset but keep the group id, so the id held by the caller
    // remains valid for the next call.
    EXPECT_EQ(after[0].presetGroupId, group);
    EXPECT_EQ(after[0].textSplit->by, "line");
    EXPECT_EQ(after[0].textSplit->staggerMs, 360);  // the line default 180, times the group's stretch
    EXPECT_EQ(after[0].durationMs, 1000);
    EXPECT_EQ(after[0].presetSettings->by, "line");

    // A stagger given with the change is used as it is.
    change.settings.by = "char";
    // The group is still stretched by 2 here, and yet the result must be 25 and not 50.
    change.settings.staggerMs = 25;
    updatePresetGroupSettings(store, ui, "t", group, change);
    EXPECT_EQ(layer("t")->animations[0].textSplit->staggerMs, 25);
    EXPECT_EQ(layer("t")->animations[0].textSplit->by, "char");

    // Changing the split on a plain text layer to "whole" drops the split.
    PresetSettingsChange whole;
    whole.settings.by = "whole";
    updatePresetGroupSettings(store, ui, "t", group, whole);
    EXPECT_FALSE(layer("t")->animations[0].textSplit.has_value());
}

TEST_F(PresetCommands, ChangingSettingsKeepsAnEasingThePersonChose) {
    // A one-block preset: its own blocks trivially share one easing.
    load({rect("r")}, 3000);
    const auto blocks = applyPreset(store, ui, "r", "mask-slide-in", 0);
    ASSERT_EQ(blocks.size(), 1u);
    const QString group = *blocks[0].presetGroupId;
    // The rebuild below starts from the preset, whose own easing would come back if the command
    // did not notice that this one had been set by hand.
    setPresetGroupEasing(store, ui, "r", group, Easing::spring(0.6));
    PresetSettingsChange change;
    change.settings.direction = "left";
    updatePresetGroupSettings(store, ui, "r", group, change);
    auto after = layer("r")->animations;
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].easing, Easing::spring(0.6));
    // The new direction is visible in the starting offset, which proves that the block was rebuilt
    // and that the easing was carried over on purpose.
    EXPECT_EQ(after[0].from, AnimationValue::offset(Json::array({200, 0})));
    EXPECT_EQ(after[0].options->mask, "rest");

    // A preset of mixed easings keeps the chosen one too, and an untouched group keeps its own.
    const auto pop = applyPreset(store, ui, "r", "slide-in", 1000);
    const QString popGroup = *pop[0].presetGroupId;
    PresetSettingsChange farther;
    farther.settings.distance = 60;
    // Nobody has touched the easing yet, so the preset's two different ones, cubic-out and
    // sine-out, must both survive the rebuild. Taking the first block's easing for the whole group
    // would fail here.
    updatePresetGroupSettings(store, ui, "r", popGroup, farther);
    auto rebuilt = groupBlocks(*layer("r"), popGroup);
    ASSERT_EQ(rebuilt.size(), 2u);
    EXPECT_EQ(rebuilt[0].easing, Easing::preset("cubic-out"));
    EXPECT_EQ(rebuilt[1].easing, Easing::preset("sine-out"));
    EXPECT_EQ(rebuilt[0].from, AnimationValue::offset(Json::array({0, 60})));
    setPresetGroupEasing(store, ui, "r", popGroup, Easing::preset("back-out"));
    // The same change as before, but now both blocks share back-out, which the preset does not
    // use, so it counts as chosen and is kept on both.
    updatePresetGroupSettings(store, ui, "r", popGroup, farther);
    for (const AnimationBlock& b : groupBlocks(*layer("r"), popGroup)) EXPECT_EQ(b.easing, Easing::preset("back-out"));
}

TEST_F(PresetCommands, OlderGroupsAndAliasesRecoverTheirSettings) {
    Layer t = text("t");
    std::vector<AnimationBlock> old = instantiatePreset(*findPreset("wipe-in-up"), 0);
    // Removing the stored settings imitates groups saved without them, so they have to be worked
    // out from the preset id. The id here is an alias that stands for mask-reveal-in with the
    // direction up.
    for (AnimationBlock& b : old) b.presetSettings.reset();
    t.animations = old;
    load({t});
    const QString group = *old[0].presetGroupId;
    auto recovered = presetGroupSettings(*layer("t"), groupBlocks(*layer("t"), group));
    ASSERT_TRUE(recovered.has_value());
    EXPECT_EQ(recovered->preset->id, "mask-reveal-in");
    EXPECT_EQ(recovered->settings.direction, "up");

    // Rebuilding an alias group makes it a group of its target with the alias's settings.
    updatePresetGroupSettings(store, ui, "t", group, {});
    for (const AnimationBlock& b : layer("t")->animations) {
        EXPECT_EQ(b.presetId, "mask-reveal-in");
        EXPECT_EQ(b.presetGroupId, group);
        EXPECT_EQ(b.presetSettings->direction, "up");
    }

    // A masked split of an older text group reads as the mask setting.
    Layer t2 = text("t2");
    AnimationBlock split = block("s", "opacity", 0, 400);
    split.presetGroupId = "old";
    split.presetId = "fade-in";
    split.textSplit = TextSplit{"word", 90, "center", true, std::nullopt, Json::object()};
    t2.animations = {split};
    auto fromSplit = presetGroupSettings(t2, t2.animations);
    ASSERT_TRUE(fromSplit.has_value());
    EXPECT_EQ(fromSplit->settings.by, "word");
    EXPECT_EQ(fromSplit->settings.staggerMs, 90);
    EXPECT_EQ(fromSplit->settings.order, "center");
    EXPECT_EQ(fromSplit->settings.mask, true);
    // Without a known preset there is nothing to rebuild from, so the result is empty even though
    // the split could still be read.
    AnimationBlock unknown = split;
    unknown.presetId = "gone";
    EXPECT_FALSE(presetGroupSettings(t2, {unknown}).has_value());
}

TEST_F(PresetCommands, DuplicateDetachDeleteAndSplit) {
    load({rect("r"), text("t")}, 5000);
    const auto blocks = applyPreset(store, ui, "r", "pop-in", 0);  // 0-500 and 0-200
    const QString group = *blocks[0].presetGroupId;
    // The copy starts where the original group ends, at 500, and both of its blocks shift by the
    // same amount, so they still begin together.
    const auto copy = duplicateAnimationItem(store, ui, "r", group);
    ASSERT_TRUE(copy.has_value());
    EXPECT_NE(*copy, group);
    // This snapshot is taken before the later edits; its ids and start times are used below to
    // address and compare blocks.
    auto all = layer("r")->animations;
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2].startMs, 500);
    EXPECT_EQ(all[3].startMs, 500);
    EXPECT_EQ(all[2].presetGroupId, copy);
    EXPECT_NE(all[2].id, all[0].id);

    // The block copied is the 200 ms opacity one. Another opacity block from the copied group runs
    // from 500 to 700, so the new one has to wait until 700 and not just until 200.
    const auto single = duplicateAnimationItem(store, ui, "r", all[1].id);
    ASSERT_TRUE(single.has_value());
    EXPECT_EQ(layer("r")->animations.back().id, *single);
    EXPECT_EQ(layer("r")->animations.back().startMs, 700);  // after the latest opacity block

    // Detaching cuts the tie to the group and the preset, so the blocks are edited one by one from
    // then on. Their timing and stored settings stay.
    detachPresetGroup(store, ui, "r", group);
    for (size_t i = 0; i < 2; ++i) {
        const AnimationBlock& b = layer("r")->animations[i];
        EXPECT_FALSE(b.presetGroupId.has_value());
        EXPECT_FALSE(b.presetId.has_value());
        EXPECT_TRUE(b.presetSettings.has_value());
        EXPECT_EQ(b.startMs, all[i].startMs);
    }
    // The same call deletes by group id or by block id: five blocks lose the two of the copied
    // group, then the single one.
    deleteAnimationItem(store, ui, "r", *copy);
    EXPECT_EQ(layer("r")->animations.size(), 3u);
    deleteAnimationItem(store, ui, "r", *single);
    EXPECT_EQ(layer("r")->animations.size(), 2u);

    const auto typed = applyPreset(store, ui, "t", "fade-in", 0);
    const TextSplit byWord{"word", 120, "forward", std::nullopt, std::nullopt, Json::object()};
    setBlocksTextSplit(store, ui, "t", {typed[0].id}, byWord);
    EXPECT_EQ(layer("t")->animations[0].textSplit, byWord);
    setBlocksTextSplit(store, ui, "t", {typed[0].id}, std::nullopt);
    EXPECT_FALSE(layer("t")->animations[0].textSplit.has_value());
    const ProjectPtr before = store.project();
    // The split only means something for text, so on a rectangle the call must leave the project
    // as it is.
    setBlocksTextSplit(store, ui, "r", {layer("r")->animations[0].id}, byWord);  // not a text layer
    EXPECT_EQ(store.project(), before);
}

TEST_F(PresetCommands, EditingOneBlockNormalisesIt) {
    Layer r = rect("r");
    AnimationBlock toggle = block("h", "hideShow", 100, 0);
    r.animations = {block("a", "opacity", 0, 400), toggle};
    load({r});
    // The callback may write anything; the limits are applied after it returns. A start of -30
    // becomes 0 and a duration of 10 becomes 50.
    updateAnimationBlock(store, ui, "r", "a", [](AnimationBlock& b) {
        b.startMs = -30;
        b.durationMs = 10;
    });
    EXPECT_EQ(layer("r")->animations[0].startMs, 0);
    EXPECT_EQ(layer("r")->animations[0].durationMs, 50);
    // A hideShow block has no length to repeat, so both the duration and the repeat set here are
    // dropped again.
    updateAnimationBlock(store, ui, "r", "h", [](AnimationBlock& b) {
        b.durationMs = 300;
        b.repeat = AnimationRepeat{2, false, true};
    });
    EXPECT_EQ(layer("r")->animations[1].durationMs, 0);
    EXPECT_FALSE(layer("r")->animations[1].repeat.has_value());
    deleteAnimationBlock(store, ui, "r", "a");
    EXPECT_EQ(layer("r")->animations.size(), 1u);
}

TEST_F(PresetCommands, GradientLoops) {
    Layer linear = rect("lin");
    linear.fill.type = FillType::LinearGradient;
    linear.fill.angle = 30;
    linear.fill.stops = {{"#ff0000", 0, Json::object()}, {"#0000ff", 1, Json::object()}};
    Layer radial = rect("rad");
    radial.fill.type = FillType::RadialGradient;
    radial.fill.radius = 0.8;
    radial.fill.stops = linear.fill.stops;
    // An existing gradient block on the radial layer, to show what happens to it when a loop for
    // the same property is added.
    radial.animations = {block("old", "gradient", 0, 500)};
    load({linear, radial, rect("solid")});

    EXPECT_EQ(gradientLoopKinds(*layer("lin")), (std::vector<QString>{"spin", "shift"}));
    EXPECT_EQ(gradientLoopKinds(*layer("rad")), (std::vector<QString>{"pulse", "shift"}));
    EXPECT_TRUE(gradientLoopKinds(*layer("solid")).empty());
    EXPECT_FALSE(addGradientLoop(store, ui, "solid", "spin").has_value());
    // The loop must suit the kind of gradient: a linear one has an angle to spin but no radius to
    // pulse, and a solid fill offers no loop at all.
    EXPECT_FALSE(addGradientLoop(store, ui, "lin", "pulse").has_value());

    const auto spin = addGradientLoop(store, ui, "lin", "spin");
    ASSERT_TRUE(spin.has_value());
    EXPECT_EQ(spin->durationMs, 4000);
    EXPECT_EQ(spin->easing, Easing::preset("linear"));
    EXPECT_EQ(spin->repeat, (AnimationRepeat{1, true, false}));
    // The start angle 30 plus a full turn is 390. It looks the same as 30, so the loop restarts
    // without a visible jump, which stopping at 360 would cause.
    EXPECT_EQ(spin->to.value["angle"], 390);
    EXPECT_FALSE(spin->presetGroupId.has_value());

    const auto pulse = addGradientLoop(store, ui, "rad", "pulse");
    ASSERT_TRUE(pulse.has_value());
    ASSERT_EQ(layer("rad")->animations.size(), 1u);  // the old gradient block is replaced
    EXPECT_EQ(pulse->durationMs, 2000);
    EXPECT_EQ(pulse->easing, Easing::preset("sine-in-out"));
    // The pulse runs back after running forward, so it can end on a different radius than it began
    // with and still loop smoothly.
    EXPECT_TRUE(pulse->repeat->yoyo);
    EXPECT_EQ(pulse->to.value["radius"], 1);
}

// Every preset, on every reference layer it applies to, evaluates to finite
// numbers over its whole length.
TEST(PresetEvaluation, EveryPresetEvaluatesWithoutNaN) {
    // One text, one shape and one image layer, because some presets fit only one of these kinds.
    Layer textLayer = text("t", "Make it move");
    Layer box = rect("r", 50, 60, 240, 120);
    Layer image = rect("i", 10, 10, 300, 200);
    image.type = LayerType::Image;
    image.assetId = "asset";
    image.fill.type = FillType::Image;
    const Layer* layers[] = {&textLayer, &box, &image};

    // Checks the numeric parts of a property value by the type it holds. Types not listed count as
    // finite, so a new value type with numbers in it needs its own line here.
    auto finite = [](const PropertyValue& v) {
        if (const double* d = std::get_if<double>(&v)) return std::isfinite(*d);
        if (const Vec2* p = std::get_if<Vec2>(&v)) return std::isfinite((*p)[0]) && std::isfinite((*p)[1]);
        if (const ShadowValue* s = std::get_if<ShadowValue>(&v))
            return std::isfinite(s->blur) && std::isfinite(s->offsetX) && std::isfinite(s->offsetY) &&
                   std::isfinite(s->opacity);
        if (const GlassValue* g = std::get_if<GlassValue>(&v)) return std::isfinite(g->blur) && std::isfinite(g->tintAmount);
        return true;
    };
    for (const AnimationPreset& preset : animationPresets()) {
        // Counts the layers actually tried. Without it a preset that fits none of them would pass
        // with nothing evaluated.
        int applied = 0;
        for (const Layer* reference : layers) {
            if (!presetAppliesTo(preset, *reference)) continue;
            ++applied;
            Layer animated = *reference;
            animated.animations = instantiatePreset(preset, 0, {reference, std::nullopt});
            double length = presetLengthOnLayer(*reference, preset);
            // A preset that loops forever has an infinite length, and the loop below would never
            // finish, so three spans of it are sampled instead.
            if (!std::isfinite(length)) length = 3 * presetSpanMs(preset);
            // Goes 100 ms past the end as well, to cover the values held once the blocks are over.
            for (double t = 0; t <= length + 100; t += 10) {
                const AnimatedLayerState state = evaluateLayer(animated, t);
                ASSERT_TRUE(std::isfinite(state.x) && std::isfinite(state.y) && std::isfinite(state.scale) &&
                            std::isfinite(state.rotation) && std::isfinite(state.opacity))
                    << preset.id.toStdString() << " at " << t;
                for (const AnimationBlock& b : animated.animations) {
                    // evaluateProperty is given the blocks of one property, so they are gathered
                    // in list order, the current block included.
                    std::vector<AnimationBlock> same;
                    for (const AnimationBlock& other : animated.animations)
                        if (other.property == b.property) same.push_back(other);
                    ASSERT_TRUE(finite(evaluateProperty(animated, b.property, t, same)))
                        << preset.id.toStdString() << " " << b.property.toStdString() << " at " << t;
                }
            }
        }
        EXPECT_GT(applied, 0) << preset.id.toStdString() << " applies to no reference layer";
    }
}
