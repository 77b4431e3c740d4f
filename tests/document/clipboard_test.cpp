/*
 * Covers copying, pasting and duplicating layers, moving a style from one kind of layer to
 * another, the inspector sections of each kind, the question asked before an animated group is
 * dissolved, and the JSON form of copied layers. The store tests follow the user's path: open a
 * project, select, copy, paste, then read the active frame. Copied layers live outside the project
 * and UI stores, so openEditorWith has to clear them as well as both stores.
 */
#include "document/clipboard.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/ui_state.h"

#include "support/editor_stores.h"

#include <gtest/gtest.h>

using namespace tovasco::model;

namespace {

// Each kind starts from a rectangle's defaults, with only the type switched before the callback
// runs. The position of 100, 100 makes paste offsets easy to read.
LayerPtr make(QString id, LayerType type, std::function<void(Layer&)> more = {}) {
    Layer l = createRectLayer(defaultCanvas());
    l.id = id;
    l.type = type;
    l.x = 100;
    l.y = 100;
    if (more) more(l);
    return std::make_shared<const Layer>(std::move(l));
}

void openEditorWith(ProjectStore& store, EditorUiStore& ui, LayerList layers) {
    store.reset(createProject([&](Project& p) { p.frames = {createFrame([&](Frame& f) { f.layers = layers; })}; }));
    ui.reset();
    // Resetting the two stores does not reach the layer clipboard, so without this line a copy
    // from an earlier test could still be pasted.
    clearLayerClipboard();
}

}  // namespace

class LayerClipboardTest : public tovasco::testing::EditorStoresTest {};

TEST_F(LayerClipboardTest, EachPasteLandsFurther) {
    openEditorWith(store, ui, {make("a", LayerType::Rect)});
    selectLayers(ui, {"a"});
    copySelection(store, ui);
    // Pastes from one copy land 24 further each time: 100 + 24, 100 + 48, 100 + 72. The new layer
    // goes on top, gets its own id and becomes the whole selection.
    for (double expected : {124.0, 148.0, 172.0}) {
        pasteClipboard(store, ui);
        LayerPtr pasted = getActiveFrame(store, ui)->layers.back();
        EXPECT_EQ(pasted->x, expected);
        EXPECT_EQ(pasted->y, expected);
        EXPECT_NE(pasted->id, "a");
        EXPECT_EQ(ui.state().selectedLayerIds, std::vector<QString>{pasted->id});
    }
    selectLayers(ui, {"a"});
    // A new copy starts the offset again, so the next paste lands at 124 and not at 196.
    copySelection(store, ui);
    pasteClipboard(store, ui);
    EXPECT_EQ(getActiveFrame(store, ui)->layers.back()->x, 124);
}

TEST_F(LayerClipboardTest, PasteIntoEnteredGroupAndDuplicateMain) {
    LayerPtr group = make("g", LayerType::Group, [](Layer& g) {
        g.component = ComponentLink{"c", true, std::nullopt, Json::object()};
    });
    openEditorWith(store, ui, {make("a", LayerType::Rect), group});
    selectLayers(ui, {"a"});
    copySelection(store, ui);
    ui.setEnteredGroupId("g");
    // With a group entered, the paste goes into its children instead of the frame, with the same
    // first offset of 24.
    pasteClipboard(store, ui);
    ASSERT_EQ(findActiveLayer(store, ui, "g")->children.size(), 1u);
    EXPECT_EQ(findActiveLayer(store, ui, "g")->children[0]->x, 124);

    // The group must be left first, so that the selection and the duplicate work on the frame's
    // own layers.
    ui.setEnteredGroupId(std::nullopt);
    selectLayers(ui, {"g"});
    duplicateSelection(store, ui);
    const LayerList& layers = getActiveFrame(store, ui)->layers;
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[1]->id, "g");
    EXPECT_FALSE(layers[2]->component->main);  // the copy is an instance, right above the main
    EXPECT_EQ(layers[2]->x, 124);
}

TEST(StyleClipboard, PastesOnlyWhatTheKindHas) {
    Layer rect = *make("r", LayerType::Rect, [](Layer& l) {
        l.cornerRadius = 20;
        l.opacity = 0.4;
        l.fill = Fill::solid("#ff0000");
        l.stroke = Stroke{true, "#00ff00", 3, Json::object()};
        l.shadow.enabled = true;
    });
    const CopiedStyle style = styleOf(rect);

    Layer ellipse = *make("e", LayerType::Ellipse);
    applyCopiedStyle(ellipse, style);
    EXPECT_EQ(ellipse.fill.color, "#ff0000");
    EXPECT_TRUE(ellipse.stroke.enabled);
    EXPECT_TRUE(ellipse.shadow.enabled);
    EXPECT_EQ(ellipse.opacity, 0.4);
    // An ellipse has no corners, so the copied radius of 20 is dropped while the rest is applied.
    EXPECT_EQ(ellipse.cornerRadius, 0);

    Layer image = *make("i", LayerType::Image, [](Layer& l) { l.fill = Fill::solid("#123456"); });
    applyCopiedStyle(image, style);
    EXPECT_EQ(image.cornerRadius, 20);
    // An image takes the radius and the stroke but keeps its own fill.
    EXPECT_EQ(image.fill.color, "#123456");
    EXPECT_TRUE(image.stroke.enabled);

    Layer blended = *make("b", LayerType::Rect, [](Layer& l) { l.blendMode = QString("multiply"); });
    applyCopiedStyle(blended, style);
    // The copied rectangle has no blend mode, and that absence is pasted too: it clears "multiply"
    // instead of leaving it.
    EXPECT_FALSE(blended.blendMode.has_value());
}

TEST(InspectorSections, PerKind) {
    auto text = layerInspectorSections(*make("t", LayerType::Text));
    EXPECT_EQ(text.sections, (std::vector<QString>{"layout", "own", "layer", "fill", "stroke", "effects"}));
    // Text offers a width but no height. The vectors are compared whole, so the order of the
    // entries counts as well.
    EXPECT_EQ(text.layout, (std::vector<QString>{"x", "y", "width", "rotation"}));
    auto group = layerInspectorSections(*make("g", LayerType::Group));
    EXPECT_EQ(group.sections, (std::vector<QString>{"layout", "own", "layer"}));
    auto rect = layerInspectorSections(*make("r", LayerType::Rect));
    EXPECT_FALSE(rect.own);
    EXPECT_EQ(rect.layout.back(), "proportions");
    // A mixed selection is left with the sections that suit both kinds.
    EXPECT_EQ(commonInspectorSections({make("r", LayerType::Rect), make("l", LayerType::Line)}),
              (std::vector<QString>{"layout", "layer", "effects"}));
}

// The prompt store keeps the ids of the groups in question between the request and the user's
// answer.
class UngroupPrompt : public tovasco::testing::EditorStoresTest {
protected:
    UngroupPromptStore prompt;
};

TEST_F(UngroupPrompt, AsksOnlyForAnimatedGroups) {
    LayerPtr animated = make("g", LayerType::Group, [](Layer& g) {
        g.children = {make("c", LayerType::Rect)};
        AnimationBlock b;
        // A block with nothing but an id is enough for the group to count as animated.
        b.id = "b";
        g.animations = {b};
    });
    openEditorWith(store, ui, {animated});
    // Counted before the request, so the check after keepGroup shows that asking and declining
    // leave no undo step.
    const size_t steps = store.history().past.size();
    requestUngroup(store, ui, prompt, {"g"});
    ASSERT_EQ(prompt.groupIds(), std::vector<QString>{"g"});
    EXPECT_EQ(ungroupPromptText(1).title, "Ungroup and remove its animations?");
    EXPECT_EQ(ungroupPromptText(2).text,
              "Some of these groups have their own animations. Ungrouping removes them; the layers inside keep "
              "theirs. You can undo this.");
    keepGroup(prompt);
    EXPECT_TRUE(prompt.groupIds().empty());
    EXPECT_EQ(store.history().past.size(), steps);
    // keepGroup emptied the pending ids, so the request has to be made again before confirmUngroup
    // has anything to act on.
    requestUngroup(store, ui, prompt, {"g"});
    confirmUngroup(store, ui, prompt);
    EXPECT_EQ(getActiveFrame(store, ui)->layers.at(0)->id, "c");
}

TEST_F(LayerClipboardTest, SystemClipboardPayloadRoundTrips) {
    Layer text = createTextLayer(defaultCanvas());
    text.text = "Big sale";
    LayerList layers = {make("r", LayerType::Rect, [](Layer& l) { l.name = "Box"; }),
                        std::make_shared<const Layer>(text)};
    auto back = layersFromClipboardJson(layersClipboardJson(layers));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    // This compares the layers by value, not the pointers, so every field that takes part in the
    // comparison must survive the trip through JSON.
    EXPECT_EQ(*back->at(0), *layers[0]);
    EXPECT_EQ(back->at(1)->text, "Big sale");
    // As plain text a layer gives its text if it is a text layer, otherwise its name, one layer to
    // a line.
    EXPECT_EQ(layersClipboardText(layers), "Box\nBig sale");
    EXPECT_FALSE(layersFromClipboardJson("not json"));
    EXPECT_FALSE(layersFromClipboardJson("[1, 2]"));
    // An empty list is refused like broken JSON, so a result that is present holds at least one
    // layer.
    EXPECT_FALSE(layersFromClipboardJson("[]"));

    int copies = 0;
    // The slot adds up layers, not calls, so the 1 expected below stands for one copied layer.
    auto conn = layersCopied().connect([&](const LayerList& l) { copies += static_cast<int>(l.size()); });
    openEditorWith(store, ui, {layers[0]});
    selectLayers(ui, {"r"});
    copySelection(store, ui);
    EXPECT_EQ(copies, 1);
}
