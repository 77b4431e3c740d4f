/*
 * Checks that the instances of a component follow its main copy, and that this happens inside the
 * same store edit that changed the main. The tests build groups carrying a ComponentLink, apply an
 * edit and look up the rebuilt children, whose ids join the instance's id and the main child's id
 * with "~". Instances are filled in when an edit is applied, so a project has to pass through the
 * store once before its instances can be read.
 */
#include "document/components.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/json_io.h"
#include "document/ui_state.h"

#include "support/editor_stores.h"

#include <gtest/gtest.h>

using namespace tovasco::model;

namespace {

LayerPtr textLayer(QString id, QString text) {
    Layer l = createRectLayer(defaultCanvas());
    l.type = LayerType::Text;
    l.id = id;
    l.text = text;
    return std::make_shared<const Layer>(std::move(l));
}

// The name is set to the id, which is why the component made from the group "main" is later
// expected to be called "main".
LayerPtr groupOf(QString id, LayerList children, std::optional<ComponentLink> link) {
    Layer g = createRectLayer(defaultCanvas());
    g.type = LayerType::Group;
    g.id = id;
    g.name = id;
    g.children = std::move(children);
    g.component = std::move(link);
    return std::make_shared<const Layer>(std::move(g));
}

ComponentLink link(QString id, bool main) { return ComponentLink{id, main, std::nullopt, Json::object()}; }

// Two frames: the main in the first, one instance in each frame.
void openWithComponent(ProjectStore& store, EditorUiStore& ui) {
    // The instances start with no children, so whatever the tests find in them was put there by
    // the synchronisation.
    store.reset(createProject([&](Project& p) {
        p.frames = {createFrame([&](Frame& f) {
                        f.layers = {groupOf("main", {textLayer("t", "Hello")}, link("c", true)),
                                    groupOf("i1", {}, link("c", false))};
                    }),
                    createFrame([&](Frame& f) { f.layers = {groupOf("i2", {}, link("c", false))}; })};
    }));
    ui.reset();
    store.apply([](Project&) {});  // first synchronisation
    // Putting the synchronised project back through reset leaves the history empty, so the tests
    // can count undo steps from zero.
    store.reset(store.project());
}

// Layers are immutable, so a pointer fetched before an edit still shows the old state; call this
// again after each one.
LayerPtr inFrame(ProjectStore& store, size_t frame, const QString& id) {
    return findLayer(store.project()->frames[frame]->layers, id);
}

}  // namespace

class Components : public tovasco::testing::EditorStoresTest {};

TEST_F(Components, InstancesFollowTheMainInOneStep) {
    openWithComponent(store, ui);
    ASSERT_EQ(inFrame(store, 1, "i2")->children.size(), 1u);
    EXPECT_EQ(inFrame(store, 1, "i2")->children[0]->id, "i2~t");
    EXPECT_TRUE(inFrame(store, 1, "i2")->children[0]->locked);
    ASSERT_TRUE(store.project()->components);
    EXPECT_EQ(store.project()->components->at(0).name, "main");

    updateLayerInActiveFrame(store, ui, "t", [](Layer& l) { l.text = "Changed"; });
    // The edit reaches instances in two frames, yet one undo takes all of it back.
    EXPECT_EQ(store.history().past.size(), 1u);
    EXPECT_EQ(inFrame(store, 0, "i1~t")->text, "Changed");
    EXPECT_EQ(inFrame(store, 1, "i2~t")->text, "Changed");

    // A change nothing depends on leaves the instances as the same objects.
    const LayerPtr before = inFrame(store, 1, "i2");
    renameProject(store, "Other name");
    // Compares pointers, not contents: an equal but rebuilt layer would fail here.
    EXPECT_EQ(inFrame(store, 1, "i2"), before);
}

TEST_F(Components, OverridesSurviveMainEdits) {
    openWithComponent(store, ui);
    // The override is addressed by the main's child id "t", not by the instance's own "i1~t".
    setInstanceOverride(store, "i1", "t", ComponentOverride{QString("Mine"), std::nullopt, std::nullopt});
    EXPECT_EQ(inFrame(store, 0, "i1~t")->text, "Mine");
    updateLayerInActiveFrame(store, ui, "t", [](Layer& l) {
        l.text = "Main text";
        l.fill = Fill::solid("#ff0000");
    });
    EXPECT_EQ(inFrame(store, 0, "i1~t")->text, "Mine");
    // The override holds only a text, so the fill still follows the main.
    EXPECT_EQ(inFrame(store, 0, "i1~t")->fill.color, "#ff0000");
    EXPECT_EQ(inFrame(store, 1, "i2~t")->text, "Main text");
    setInstanceOverride(store, "i1", "t", std::nullopt);
    // Removing the last override leaves the field unset, not an empty set.
    EXPECT_FALSE(inFrame(store, 0, "i1")->component->overrides.has_value());
    EXPECT_EQ(inFrame(store, 0, "i1~t")->text, "Main text");
}

TEST_F(Components, DeletingTheMainPromotesTheFirstInstance) {
    openWithComponent(store, ui);
    selectLayers(ui, {"main"});
    deleteSelection(store, ui);
    LayerPtr promoted = inFrame(store, 0, "i1");
    EXPECT_TRUE(promoted->component->main);
    ASSERT_EQ(promoted->children.size(), 1u);
    EXPECT_FALSE(promoted->children[0]->locked);
    // Joining the whole promoted id "i1~t" would give "i2~i1~t", and ids would grow with each
    // promotion.
    EXPECT_EQ(inFrame(store, 1, "i2")->children[0]->id, "i2~t");  // base id taken after the last "~"

    selectLayers(ui, {"i1"});
    deleteSelection(store, ui);
    // deleteSelection works on the active frame, so the second frame must be made active before
    // "i2" can go.
    ui.setActiveFrame(store.project()->frames[1]->id);
    selectLayers(ui, {"i2"});
    deleteSelection(store, ui);
    // With the last group gone, the component list is absent rather than empty.
    EXPECT_FALSE(store.project()->components.has_value());
}

TEST_F(Components, MutualNestingNeverGrows) {
    // A's main holds an instance of B, and B's main holds an instance of A.
    store.reset(createProject([&](Project& p) {
        p.frames = {createFrame([&](Frame& f) {
            f.layers = {groupOf("a", {textLayer("ta", "A"), groupOf("bi", {}, link("B", false))}, link("A", true)),
                        groupOf("b", {textLayer("tb", "B"), groupOf("ai", {}, link("A", false))}, link("B", true))};
        })};
    }));
    ui.reset();
    std::string previous;
    for (int i = 0; i < 6; ++i) {
        // Renaming the project touches no layer, so any difference between passes comes from the
        // synchronisation itself.
        store.apply([&](Project& p) { p.name = QString("pass %1").arg(i); });
        Json frame = toJson(*store.project()->frames[0]);
        frame.erase("id");
        const std::string text = jsonText(frame["layers"]);
        // The first three passes may still fill in nested children; from pass 3 on, each result
        // must equal the one before.
        if (i >= 3) {
            EXPECT_EQ(text, previous) << "pass " << i;
        }
        previous = text;
    }
    // Equal passes alone would also accept a tree that had swollen before it settled, so its size
    // is limited too.
    EXPECT_LT(previous.size(), 20000u);
}

TEST_F(Components, CreateInstanceAndDetach) {
    store.reset(createProject([&](Project& p) {
        p.frames = {createFrame([&](Frame& f) { f.layers = {textLayer("x", "X"), textLayer("y", "Y")}; })};
    }));
    ui.reset();
    selectLayers(ui, {"x", "y"});
    auto id = createComponent(store, ui);
    ASSERT_TRUE(id);
    EXPECT_EQ(store.history().past.size(), 1u);
    LayerPtr inst = addComponentInstance(store, ui, *id);
    ASSERT_TRUE(inst);
    // The layer is looked up again by id because the children are read from the project in the
    // store, not from the returned pointer.
    LayerPtr synced = findActiveLayer(store, ui, inst->id);
    EXPECT_EQ(synced->children.size(), 2u);
    EXPECT_EQ(synced->name, "Group instance");
    detachInstance(store, ui, inst->id);
    LayerPtr plain = findActiveLayer(store, ui, inst->id);
    EXPECT_FALSE(plain->component.has_value());
    EXPECT_FALSE(plain->children[0]->locked);
    // Detached children get plain ids, with nothing left of the "~" form that ties a child to a
    // main.
    EXPECT_FALSE(plain->children[0]->id.contains('~'));
}
