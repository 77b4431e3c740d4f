/*
 * Calls the functions that decide what the animation panel and the timeline lanes show, with no
 * window or editor, and compares their results with fixed numbers and texts. Layers come from the
 * document factories, blocks from a small helper, and presets from the real registry, so a change
 * to a named preset can fail a test here. Times are in milliseconds. The preview tests build on
 * one another: the length of a pass gives the repeat cycle, the time drawn at a moment and the
 * still for reduced motion.
 */
#include "animation/preset_instantiate.h"
#include "animation/presets.h"
#include "animation/properties.h"
#include "document/factories.h"
#include "features/animation/animation_panel_logic.h"
#include "features/timeline/timeline_logic.h"

#include <gtest/gtest.h>

namespace tovasco::test {
namespace {

using model::AnimationBlock;
using model::AnimationValue;
using namespace ui::animation;

// Sets only what the timing tests vary. Both ends are the base value, and repeat, text split and
// preset group stay at their defaults until a test fills them in.
AnimationBlock block(const QString& id, const QString& property, double start, double length) {
    AnimationBlock b;
    b.id = id;
    b.property = property;
    b.from = AnimationValue::base();
    b.to = AnimationValue::base();
    b.startMs = start;
    b.durationMs = length;
    return b;
}

// Throws on an unknown id, so the test fails with that id in its message and callers can use the
// reference without a check.
const model::AnimationPreset& preset(const QString& id) {
    const model::AnimationPreset* p = model::findPreset(id);
    if (!p) throw std::runtime_error("no preset " + id.toStdString());
    return *p;
}

model::LayerPtr textLayer() {
    return std::make_shared<const model::Layer>(model::createTextLayer(model::defaultCanvas()));
}
model::LayerPtr rectLayer() {
    return std::make_shared<const model::Layer>(model::createRectLayer(model::defaultCanvas()));
}

// ---------------------------------------------------------------- lane items

TEST(AnimationPanelLaneItems, PresetGroupOfThreeAndPlainBlockGiveTwoItems) {
    // Three blocks share one group id and the fourth has none, so four blocks must fold into two
    // lane items.
    model::Layer layer = model::createRectLayer(model::defaultCanvas());
    std::vector<AnimationBlock> group;
    for (auto [id, property, start, length] : {std::tuple{"a", "opacity", 300.0, 400.0},
                                               std::tuple{"b", "scale", 200.0, 500.0},
                                               std::tuple{"c", "position", 250.0, 900.0}}) {
        AnimationBlock b = block(id, property, start, length);
        b.presetGroupId = QStringLiteral("grp");
        b.presetId = QStringLiteral("pop-in");
        group.push_back(b);
    }
    // The group's first block comes first; the plain block sits between its blocks.
    layer.animations = {group[0], block("plain", "rotation", 0, 600), group[1], group[2]};
    // The plain block splits the group in the list, so the blocks must be gathered by group id and
    // not by being neighbours.
    const ui::AnimationLaneItems lanes = ui::animationLaneItems(layer, 3000);
    // Asserted, not just expected, because the lines below index both items.
    ASSERT_EQ(lanes.items.size(), 2u);
    EXPECT_EQ(lanes.lanes, 2);
    const ui::AnimationLaneItem& g = lanes.items[0];
    EXPECT_EQ(g.kind, ui::LaneItemKind::Group);
    EXPECT_EQ(g.id, "grp");
    EXPECT_EQ(g.label, model::presetDisplayLabel(preset("pop-in")));
    // The property is that of the first block in the list, a, although b starts earlier.
    EXPECT_EQ(g.property, "opacity");
    // The bar spans the whole group: b has the earliest start, 200, and c the latest end, 250 +
    // 900 = 1150. Neither number comes from the first block.
    EXPECT_EQ(g.startMs, 200);
    EXPECT_EQ(g.endMs, 1150);
    ASSERT_EQ(g.blocks.size(), 3u);
    EXPECT_EQ(g.blocks[1].id, "b");
    // Lanes follow first appearance in the layer's list, not time: the group gets lane 0 although
    // the plain block starts at 0.
    EXPECT_EQ(g.lane, 0);
    EXPECT_EQ(lanes.items[1].kind, ui::LaneItemKind::Block);
    EXPECT_EQ(lanes.items[1].id, "plain");
    EXPECT_EQ(lanes.items[1].lane, 1);
}

TEST(AnimationPanelLaneItems, HideShowIsAMarkerWithEqualStartAndEnd) {
    model::Layer layer = model::createRectLayer(model::defaultCanvas());
    // A block of no length has no bar to draw, so it becomes a marker whose end equals its start.
    layer.animations = {block("hide", "hideShow", 1200, 0)};
    const ui::AnimationLaneItems lanes = ui::animationLaneItems(layer, 3000);
    ASSERT_EQ(lanes.items.size(), 1u);
    EXPECT_EQ(lanes.items[0].kind, ui::LaneItemKind::Marker);
    EXPECT_EQ(lanes.items[0].label, "Hide/Show");
    EXPECT_EQ(lanes.items[0].startMs, 1200);
    EXPECT_EQ(lanes.items[0].endMs, 1200);
}

// ---------------------------------------------------------------- preview timing

TEST(PresetPreviewTiming, PassOf900PlaysStillPassHoldAndRepeatsEvery1700) {
    // A pass lasts until the latest end, 100 + 800 = 900. The block ending at 500 doesn't shorten
    // it, and the 100 ms before the first block count too.
    const double pass = previewPassMs({block("a", "opacity", 100, 800), block("b", "scale", 0, 500)});
    ASSERT_EQ(pass, 900);
    // The cycle adds 800 ms to the pass: 200 ms standing still before it and 600 ms holding the
    // end after it.
    EXPECT_EQ(previewCycleMs(pass), 1700);
    struct Case {
        double elapsed, drawn;
    } cases[] = {
        {0, 0},       {150, 0},     {200, 0},     {650, 450},  {1000, 800}, {1100, 900},
        {1500, 900},  {1699, 900},  {1700, 0},    {1900, 0},   {2700, 800}, {3400, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(previewTimeMs(c.elapsed, pass), c.drawn) << "elapsed " << c.elapsed;
}

TEST(PresetPreviewTiming, ForeverLetterSplitAndEmptyPasses) {
    AnimationBlock forever = block("f", "rotation", 0, 500);
    forever.repeat = model::AnimationRepeat{1, true, false};
    // One endless block sets the pass to the fixed loop length, whatever the other blocks last.
    // That is 2400 ms, as the 3200 ms cycle includes the 800 ms of standing still and holding.
    EXPECT_EQ(previewPassMs({block("a", "opacity", 0, 300), forever}), previewLoopMs);
    EXPECT_EQ(previewCycleMs(previewLoopMs), 3200);

    AnimationBlock letters = block("l", "opacity", 0, 400);
    letters.textSplit = model::TextSplit{};
    letters.textSplit->by = QStringLiteral("char");
    letters.textSplit->staggerMs = 40;
    // The split is counted on the sample text "Abc": its third letter starts 2 × 40 ms late, so
    // the pass is 400 + 80 = 480. Split by word there is one piece and no delay, which leaves 400.
    EXPECT_EQ(previewPassMs({letters}), 480);
    letters.textSplit->by = QStringLiteral("word");
    EXPECT_EQ(previewPassMs({letters}), 400);

    AnimationBlock counted = block("c", "scale", 0, 300);
    counted.repeat = model::AnimationRepeat{3, false, false};
    // Counted repeats multiply the length: 3 × 300 = 900.
    EXPECT_EQ(previewPassMs({counted}), 900);

    // A pass is never shorter than 1 ms, neither with no blocks nor with a lone block of no
    // length.
    EXPECT_EQ(previewPassMs({}), 1);
    EXPECT_EQ(previewPassMs({block("i", "hideShow", 0, 0)}), 1);
}

TEST(PresetPreviewTiming, ReducedMotionStillIsTheRoundedMiddle) {
    EXPECT_EQ(previewStillMs(900), 450);
    // Half of 901 is 450.5, which rounds up. By the same rule a pass of 1 ms shows its end, at 1.
    EXPECT_EQ(previewStillMs(901), 451);
    EXPECT_EQ(previewStillMs(previewLoopMs), 1200);
    EXPECT_EQ(previewStillMs(1), 1);
}

// ---------------------------------------------------------------- samples

TEST(PresetPreviewSamples, KindFollowsTextGlassShapeThenPhoto) {
    EXPECT_EQ(previewSampleKind(preset("typewriter")), PreviewSample::Text);
    EXPECT_EQ(previewSampleKind(preset("frost-in")), PreviewSample::Glass);
    EXPECT_EQ(previewSampleKind(preset("fade-in")), PreviewSample::Shape);
    // A preset that animates what a rectangle lacks plays on the photo.
    const model::AnimationPreset* photo = nullptr;
    // Searches the registry by its properties instead of naming a preset: not for text only, not
    // fit for the shape sample, and with no glass block. With no break, the last match is the one
    // tested.
    for (const model::AnimationPreset& p : model::animationPresets())
        if (!p.textOnly && !model::presetAppliesTo(p, previewShapeLayer()) &&
            std::none_of(p.blocks.begin(), p.blocks.end(), [](const model::PresetBlock& b) { return b.property == "glass"; }))
            photo = &p;
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(previewSampleKind(*photo), PreviewSample::Photo);
}

TEST(PresetPreviewSamples, DesignHoldsTheSampleWithTheBlocksFromZero) {
    // The glass sample needs something behind it to blur, so its frame has five layers. The last
    // one is the glass square, which carries the animation.
    const PresetPreviewDesign glass = presetPreviewDesign(preset("frost-in"));
    ASSERT_TRUE(glass.frame);
    EXPECT_EQ(glass.frame->name, "Preview");
    ASSERT_EQ(glass.frame->layers.size(), 5u);
    const model::Layer& square = *glass.frame->layers.back();
    // Centred in a design 200 px wide: 45 + 110 + 45. The photo below follows the same rule with
    // 40 + 120 + 40.
    EXPECT_EQ(square.x, 45);
    EXPECT_EQ(square.width, 110);
    EXPECT_EQ(square.cornerRadius, 18);
    EXPECT_EQ(square.backdropBlur, 24);
    ASSERT_TRUE(square.glassTint);
    EXPECT_EQ(square.glassTint->amount, 0.15);
    EXPECT_EQ(glass.frame->layers[3]->x, 110);
    EXPECT_EQ(glass.frame->layers[3]->y, 110);
    EXPECT_EQ(glass.frame->layers[3]->fill, model::Fill::solid("#facc15"));
    ASSERT_FALSE(square.animations.empty());
    // Starts above any real start time, so the loop's minimum comes from a block. The earliest
    // must land on 0, or the preview would add an empty wait to its own lead-in.
    double first = 1e9;
    for (const AnimationBlock& b : square.animations) {
        first = std::min(first, b.startMs);
        // One shared group id shows that the blocks were made by a single application of the
        // preset.
        EXPECT_EQ(b.presetGroupId, square.animations.front().presetGroupId);
    }
    EXPECT_EQ(first, 0);
    // The design carries the pass worked out from its own blocks, so the two can't disagree.
    EXPECT_EQ(glass.passMs, previewPassMs(square.animations));

    const PresetPreviewDesign text = presetPreviewDesign(preset("typewriter"));
    ASSERT_EQ(text.frame->layers.size(), 1u);
    const model::Layer& abc = *text.frame->layers.front();
    EXPECT_EQ(abc.text, "Abc");
    EXPECT_EQ(abc.font.weight, 800);
    EXPECT_EQ(abc.font.size, 72);
    EXPECT_EQ(abc.fill, model::Fill::solid("#84cc16"));

    const PresetPreviewDesign dark = presetPreviewDesign(preset("dark-in"));
    ASSERT_EQ(dark.sample, PreviewSample::Photo);
    const model::Layer& photo = *dark.frame->layers.back();
    EXPECT_EQ(photo.type, model::LayerType::Image);
    EXPECT_EQ(photo.assetId, previewPhotoId);
    EXPECT_EQ(photo.name, "Photo");
    EXPECT_EQ(photo.width, 120);
    EXPECT_EQ(photo.x, 40);
    EXPECT_EQ(photo.cornerRadius, 12);
}

// ---------------------------------------------------------------- offers

TEST(AnimationPanelOffers, SeveralLayersGetWhatEveryLayerTakes) {
    const model::LayerPtr text = textLayer(), rect = rectLayer();
    const auto forText = offeredPresets(*text);
    const auto both = offeredPresets(std::vector<model::LayerPtr>{text, rect});
    // Shows that the text alone does get text-only presets; without this, their absence from the
    // shared offer would prove nothing.
    EXPECT_TRUE(std::any_of(forText.begin(), forText.end(), [](auto* p) { return p->textOnly; }));
    EXPECT_FALSE(both.empty());
    for (const model::AnimationPreset* p : both) {
        EXPECT_FALSE(p->textOnly) << p->id.toStdString();
        EXPECT_FALSE(p->hidden) << p->id.toStdString();
    }
    const auto properties = offeredProperties(std::vector<model::LayerPtr>{text, rect});
    EXPECT_EQ(std::count(properties.begin(), properties.end(), "text"), 0);
    // Counting, not searching, also catches duplicates: both layers take position, yet it is
    // offered once.
    EXPECT_EQ(std::count(properties.begin(), properties.end(), "position"), 1);
    // No layers means no offers. A plain "fits every layer" test would be true for an empty list
    // and let all presets through.
    EXPECT_TRUE(offeredPresets(std::vector<model::LayerPtr>{}).empty());
}

TEST(AnimationPanelOffers, CustomGroupsKeepGroupAndRegistryOrder) {
    // The input is out of order on purpose. Groups come out as Transform, Style, Text, position
    // goes before rotation, and the unknown name is dropped without leaving an empty group.
    const auto groups = propertyGroupOffers({"text", "opacity", "rotation", "position", "nothing"});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], (PropertyGroupOffer{"Transform", {"position", "rotation"}}));
    EXPECT_EQ(groups[1], (PropertyGroupOffer{"Style", {"opacity"}}));
    EXPECT_EQ(groups[2], (PropertyGroupOffer{"Text", {"text"}}));
    // The button uses the property's display label, Move, not its id.
    EXPECT_EQ(addPropertyName("position"), "Add Move");
    EXPECT_EQ(addPresetName(preset("fade-in")), "Add " + model::presetDisplayLabel(preset("fade-in")));
}

// ---------------------------------------------------------------- gallery

TEST(PresetGalleryView, CategoriesWithHintsAndGroupSections) {
    const auto all = allShownPresets();
    const GalleryView in = presetGalleryView(all, "in", "");
    EXPECT_FALSE(in.searching);
    EXPECT_EQ(in.categories, (std::vector<QString>{"in", "emphasis", "out"}));
    EXPECT_EQ(in.hint, "Bring a layer onto the frame");
    ASSERT_FALSE(in.sections.empty());
    EXPECT_EQ(in.sections.front().title, "Text");
    EXPECT_EQ(in.sections.front().name, "Text presets");
    for (const GallerySection& s : in.sections)
        for (const model::AnimationPreset* p : s.presets) {
            EXPECT_EQ(p->category, "in");
            EXPECT_FALSE(p->hidden);
        }
    EXPECT_EQ(presetGalleryView(all, "emphasis", "").hint, "Draw attention while it's on screen");
    // A query of spaces alone counts as no search, so the category and its hint stay.
    EXPECT_EQ(presetGalleryView(all, "out", "   ").hint, "Take a layer off before the frame ends");

    // Only the categories with shown presets; an unknown choice falls back to the first.
    const GalleryView outs = presetGalleryView({&preset("fade-out"), &preset("slide-out-up")}, "in", "");
    EXPECT_EQ(outs.categories, (std::vector<QString>{"out"}));
    EXPECT_EQ(outs.category, "out");
    ASSERT_EQ(outs.sections.size(), 1u);
    EXPECT_EQ(outs.sections[0].presets.size(), 1u);  // the hidden one is left out
}

TEST(PresetGalleryView, SearchKeepsPresetsWithEveryWordByCategory) {
    const auto all = allShownPresets();
    const GalleryView found = presetGalleryView(all, "in", "bounce in");
    EXPECT_TRUE(found.searching);
    EXPECT_FALSE(found.noMatch);
    // While searching, the category toggle has nothing to offer, and the sections take over as
    // results by category.
    EXPECT_TRUE(found.categories.empty());
    ASSERT_FALSE(found.sections.empty());
    for (const GallerySection& s : found.sections) {
        EXPECT_TRUE(s.name.endsWith(" results"));
        for (const model::AnimationPreset* p : s.presets) {
            // The words are checked one by one: a preset may hold "bounce" and "in" apart from
            // each other and still match.
            EXPECT_TRUE(model::presetMatchesQuery(*p, "bounce"));
            EXPECT_TRUE(model::presetMatchesQuery(*p, "in"));
        }
    }
    const GalleryView none = presetGalleryView(all, "in", "zzzz");
    EXPECT_TRUE(none.noMatch);
    EXPECT_TRUE(none.sections.empty());
}

// ---------------------------------------------------------------- footers and stagger

TEST(AnimationPanelFooters, PlayheadAndStaggerTexts) {
    // Times are shown in seconds, rounded to two places: 1234 ms reads 1.23 and 2006 ms reads
    // 2.01.
    EXPECT_EQ(playheadFooter(1234), "Starts at the playhead (1.23s). Out presets end with the frame.");
    EXPECT_EQ(playheadFooter(0), "Starts at the playhead (0.00s). Out presets end with the frame.");
    EXPECT_EQ(staggerFooter(1500, 250), "Starts at the playhead (1.50s), 250 ms apart.");
    EXPECT_EQ(staggerFooter(2006, 0), "Starts at the playhead (2.01s), 0 ms apart.");
}

TEST(AnimationPanelFooters, DelayStaysInRangeOnItsStep) {
    struct Case {
        double typed, kept;
    } cases[] = {{100, 100}, {250, 250}, {-20, 0}, {5000, 5000}, {7200, 5000}, {124, 120}, {125, 130}, {4996, 5000}};
    for (const Case& c : cases) EXPECT_EQ(clampStaggerDelay(c.typed), c.kept) << c.typed;
    // NaN compares false with both limits, so clamping alone needn't catch it; it has to come out
    // as 0.
    EXPECT_EQ(clampStaggerDelay(std::nan("")), 0);
}

}  // namespace
}  // namespace tovasco::test
