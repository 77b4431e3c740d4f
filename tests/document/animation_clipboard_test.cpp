/*
 * Checks copying animations from one selected layer and pasting them onto others, through the
 * stores and the notices the user sees. A test fills the project, selects a source, copies,
 * selects targets and pastes, so the selection at each call decides what takes part. The last test
 * asks for the paste plan directly, without a store. Blocks that share a preset group count as one
 * animation throughout.
 */
#include "document/clipboard.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/notices.h"
#include "document/ui_state.h"

#include <QStringList>
#include "support/editor_stores.h"

#include <gtest/gtest.h>

using namespace tovasco::model;

namespace {

AnimationBlock block(QString id, QString property, std::optional<QString> group = std::nullopt) {
    AnimationBlock b;
    b.id = id;
    b.property = property;
    b.presetGroupId = group;
    b.durationMs = 600;
    return b;
}

// The clipboard is emptied too, because it lives outside both stores and would carry a copy from
// one test into the next.
void openEditorWith(ProjectStore& store, EditorUiStore& ui, LayerList layers) {
    store.reset(createProject([&](Project& p) { p.frames = {createFrame([&](Frame& f) { f.layers = layers; })}; }));
    ui.reset();
    animationClipboardStore().set(std::nullopt);
}

LayerPtr rect(QString id, std::vector<AnimationBlock> blocks) {
    Layer l = createRectLayer(defaultCanvas());
    l.id = id;
    l.animations = std::move(blocks);
    return std::make_shared<const Layer>(std::move(l));
}

}  // namespace

class AnimationClipboard : public tovasco::testing::EditorStoresTest {
protected:
    Notices notices;
};

// Three blocks share group "g" and count once; the rotation block without a group makes the total
// 2. An empty copy returns 0 but still raises a notice.
TEST_F(AnimationClipboard, CopyCountsAnimationsNotBlocks) {
    openEditorWith(store, ui,
                   {rect("a", {block("1", "opacity", QString("g")), block("2", "scale", QString("g")),
                               block("3", "position", QString("g")), block("4", "rotation")}),
                    rect("b", {})});
    QStringList titles;
    auto conn = notices.raised.connect([&](const Notice& n) { titles << n.title; });
    selectLayers(ui, {"a"});
    EXPECT_EQ(copyAnimations(store, ui, notices), 2);
    selectLayers(ui, {"b"});
    EXPECT_EQ(copyAnimations(store, ui, notices), 0);
    EXPECT_EQ(titles, (QStringList{"Copied 2 animations", "This layer has no animations to copy"}));
}

TEST_F(AnimationClipboard, PasteReplacesBlocksOfTheSameProperty) {
    openEditorWith(
        store, ui,
        {rect("src", {block("p", "position")}), rect("dst", {block("old", "position"), block("keep", "scale")})});
    selectLayers(ui, {"src"});
    copyAnimations(store, ui, notices);
    selectLayers(ui, {"dst"});
    AnimationPasteResult r = pasteAnimations(store, ui, notices);
    EXPECT_EQ(r.layers, 1);
    EXPECT_EQ(r.pasted, 1);
    // The old position block is gone, "keep" holds its place, and the pasted block is added after
    // it. It gets a new id, so source and target never share one.
    const auto& anims = findActiveLayer(store, ui, "dst")->animations;
    ASSERT_EQ(anims.size(), 2u);
    EXPECT_EQ(anims[0].id, "keep");
    EXPECT_EQ(anims[1].property, "position");
    EXPECT_NE(anims[1].id, "p");
}

TEST_F(AnimationClipboard, TextChangesNeverPaste) {
    Layer text = createTextLayer(defaultCanvas());
    text.id = "t";
    text.animations = {block("x", "text")};
    openEditorWith(store, ui, {std::make_shared<const Layer>(text), rect("r", {})});
    selectLayers(ui, {"t"});
    copyAnimations(store, ui, notices);
    QString last;
    auto conn = notices.raised.connect([&](const Notice& n) { last = n.title; });
    // Even the text layer that the block came from is no target. The result counts one skipped
    // animation, not one for each selected layer.
    selectLayers(ui, {"r", "t"});
    AnimationPasteResult r = pasteAnimations(store, ui, notices);
    EXPECT_EQ(r.layers, 0);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(last, "None of these animations apply to the selected layers");
}

TEST_F(AnimationClipboard, PresetGroupsGetOneNewIdEach) {
    Layer target = createRectLayer(defaultCanvas());
    CopiedAnimations clip{{block("1", "opacity", QString("g")), block("2", "scale", QString("g")),
                           block("3", "count", QString("h"))},
                          std::nullopt};
    // Both "g" blocks must land in the same new group, or they would stop counting as one
    // animation. That gives one pasted and one skipped from three blocks.
    AnimationPastePlan plan = planAnimationPaste(target, clip);
    ASSERT_EQ(plan.animations.size(), 2u);  // count is only for text layers
    EXPECT_EQ(plan.animations[0].presetGroupId, plan.animations[1].presetGroupId);
    EXPECT_NE(plan.animations[0].presetGroupId, QString("g"));
    EXPECT_EQ(plan.pasted, 1);
    EXPECT_EQ(plan.skipped, 1);
}
