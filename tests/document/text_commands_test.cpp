/*
 * Runs the commands that start, commit and cancel text editing and that change fonts, against a
 * real store and UI state. Starting an edit touches only the UI state, while a commit writes text,
 * marks and box to the document as one undo step, or deletes the layer when the text is blank. The
 * fixture builds a single frame with two visible text layers, a hidden one and a rectangle, so
 * each command can also be tried on layers it must leave alone.
 */
#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/text_commands.h"
#include "document/ui_state.h"

#include "support/editor_stores.h"

#include <gtest/gtest.h>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace tovasco::model;

namespace {

LayerPtr textLayer(const QString& id, const QString& text, std::function<void(Layer&)> more = {}) {
    Layer l;
    l.id = id;
    l.type = LayerType::Text;
    l.name = "Text";
    l.text = text;
    l.font.size = 10;
    l.font.lineHeight = 1.2;
    l.align = "left";
    // An empty std::function throws when called, hence the test. It runs before fitTextBox so that
    // the box fits the layer as changed.
    if (more) more(l);
    fitTextBox(l);
    return std::make_shared<const Layer>(l);
}

class TextCommandsTest : public tovasco::testing::EditorStoresTest {
protected:
    void SetUp() override {
        // Removes any measurer left installed, so widths do not hang on real fonts: at size 10 the
        // 11 characters of "Hello there" come to 110.
        installTextMeasurer(nullptr);
        LayerList layers = {textLayer("t1", "Hello"), textLayer("t2", "World"), textLayer("hidden", "x", [](Layer& l) {
                                l.visible = false;
                            })};
        Layer rect;
        rect.id = "r1";
        rect.type = LayerType::Rect;
        layers.push_back(std::make_shared<const Layer>(rect));
        store.reset(createProject([&](Project& p) { p.frames = {createFrame([&](Frame& f) { f.layers = layers; })}; }));
        ui.reset();
    }
    // The loader is global and one test installs a lambda that refers to its own local vector.
    // Left in place, it would outlive that vector.
    void TearDown() override { setFontLoader(nullptr); }
};

TEST_F(TextCommandsTest, CommittingBlankTextDeletesTheLayerInOneStep) {
    startTextEditing(store, ui, "t1");
    EXPECT_EQ(ui.state().editingTextId, QString("t1"));
    EXPECT_EQ(ui.state().selectedLayerIds, (std::vector<QString>{"t1"}));
    const ProjectPtr before = store.project();
    commitTextEdit(store, ui, "t1", "  \n\t ");
    EXPECT_FALSE(findActiveLayer(store, ui, "t1"));
    EXPECT_FALSE(ui.state().editingTextId);
    EXPECT_TRUE(ui.state().selectedLayerIds.empty());
    // A single undo restores the layer, so the commit made one step.
    store.undo();
    EXPECT_EQ(store.project(), before);
}

TEST_F(TextCommandsTest, CommittingWritesTextAndMarksOnlyWhenTheyChange) {
    const ProjectPtr before = store.project();
    // An empty list of marks counts as equal to a layer that has no marks.
    commitTextEdit(store, ui, "t1", "Hello", std::vector<TextMark>{});
    EXPECT_EQ(store.project(), before);  // nothing changed, no step
    // The mark reaches to 99 and is cut to the length of the new text, 11.
    commitTextEdit(store, ui, "t1", "Hello there",
                   std::vector<TextMark>{{0, 99, MarkStyle{.weight = 700}, Json::object()}});
    const LayerPtr layer = findActiveLayer(store, ui, "t1");
    EXPECT_EQ(layer->text, "Hello there");
    ASSERT_TRUE(layer->marks);
    EXPECT_EQ(layer->marks->at(0).to, 11);
    EXPECT_EQ(layer->width, 110);  // the box follows the new text
    store.undo();
    EXPECT_EQ(store.project(), before);
}

TEST_F(TextCommandsTest, EditingStartsOnlyOnVisibleUnlockedTextAndCancelChangesNothing) {
    startTextEditing(store, ui, "hidden");
    startTextEditing(store, ui, "r1");
    EXPECT_FALSE(ui.state().editingTextId);
    startTextEditing(store, ui, "t2");
    const ProjectPtr before = store.project();
    // A cancel has to name the layer being edited; with another id the edit goes on.
    cancelTextEdit(ui, "t1");  // not the one being edited
    EXPECT_EQ(ui.state().editingTextId, QString("t2"));
    cancelTextEdit(ui, "t2");
    EXPECT_FALSE(ui.state().editingTextId);
    EXPECT_EQ(store.project(), before);
}

TEST_F(TextCommandsTest, SetTextFontLoadsTheFontAndSnapsWeights) {
    std::vector<FontSpec> loaded;
    setFontLoader([&](const FontSpec& f) { loaded.push_back(f); });
    updateLayers(store, ui, {"t1"}, [](Layer& l) { l.font.weight = 650; });
    setTextFont(store, ui, {"r1", "t1", "t2"}, {.family = QString("Poppins")});
    // Two text layers change but the font is loaded once, with the weight 650 of "t1" already
    // snapped to 600. The rectangle "r1" is passed over.
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].family, "Poppins");
    EXPECT_EQ(loaded[0].weight, 600);
    EXPECT_EQ(findActiveLayer(store, ui, "t1")->font.weight, 600);
    EXPECT_EQ(findActiveLayer(store, ui, "t2")->font.weight, 400);
    EXPECT_EQ(findActiveLayer(store, ui, "t2")->font.family, "Poppins");

    // Sizes are clamped and the box re-fitted.
    setTextFont(store, ui, {"t2"}, {.size = 2000.0});
    EXPECT_EQ(findActiveLayer(store, ui, "t2")->font.size, 800);
    // One line at the clamped size is 800 * 1.2 = 960 high.
    EXPECT_EQ(findActiveLayer(store, ui, "t2")->height, std::ceil(800 * 1.2));

    // No text layer among the ids: nothing happens.
    loaded.clear();
    const ProjectPtr before = store.project();
    setTextFont(store, ui, {"r1"}, {.family = QString("Lato")});
    EXPECT_TRUE(loaded.empty());
    EXPECT_EQ(store.project(), before);
}

}  // namespace
