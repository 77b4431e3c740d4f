#include "document/components.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/json_io.h"
#include "document/ui_state.h"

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
void openWithComponent() {
    projectStore().reset(createProject([&](Project& p) {
        p.frames = {createFrame([&](Frame& f) {
                        f.layers = {groupOf("main", {textLayer("t", "Hello")}, link("c", true)),
                                    groupOf("i1", {}, link("c", false))};
                    }),
                    createFrame([&](Frame& f) { f.layers = {groupOf("i2", {}, link("c", false))}; })};
    }));
    editorUiStore().reset();
    projectStore().apply([](Project&) {});  // first synchronisation
    projectStore().reset(getProject());
}

LayerPtr inFrame(size_t frame, const QString& id) { return findLayer(getProject()->frames[frame]->layers, id); }

}  // namespace

TEST(Components, InstancesFollowTheMainInOneStep) {
    openWithComponent();
    ASSERT_EQ(inFrame(1, "i2")->children.size(), 1u);
    EXPECT_EQ(inFrame(1, "i2")->children[0]->id, "i2~t");
    EXPECT_TRUE(inFrame(1, "i2")->children[0]->locked);
    ASSERT_TRUE(getProject()->components);
    EXPECT_EQ(getProject()->components->at(0).name, "main");

    updateLayerInActiveFrame("t", [](Layer& l) { l.text = "Changed"; });
    EXPECT_EQ(projectStore().history().past.size(), 1u);
    EXPECT_EQ(inFrame(0, "i1~t")->text, "Changed");
    EXPECT_EQ(inFrame(1, "i2~t")->text, "Changed");

    // A change nothing depends on leaves the instances as the same objects.
    const LayerPtr before = inFrame(1, "i2");
    renameProject("Other name");
    EXPECT_EQ(inFrame(1, "i2"), before);
}

TEST(Components, OverridesSurviveMainEdits) {
    openWithComponent();
    setInstanceOverride("i1", "t", ComponentOverride{QString("Mine"), std::nullopt, std::nullopt});
    EXPECT_EQ(inFrame(0, "i1~t")->text, "Mine");
    updateLayerInActiveFrame("t", [](Layer& l) {
        l.text = "Main text";
        l.fill = Fill::solid("#ff0000");
    });
    EXPECT_EQ(inFrame(0, "i1~t")->text, "Mine");
    EXPECT_EQ(inFrame(0, "i1~t")->fill.color, "#ff0000");
    EXPECT_EQ(inFrame(1, "i2~t")->text, "Main text");
    setInstanceOverride("i1", "t", std::nullopt);
    EXPECT_FALSE(inFrame(0, "i1")->component->overrides.has_value());
    EXPECT_EQ(inFrame(0, "i1~t")->text, "Main text");
}

TEST(Components, DeletingTheMainPromotesTheFirstInstance) {
    openWithComponent();
    selectLayers({"main"});
    deleteSelection();
    LayerPtr promoted = inFrame(0, "i1");
    EXPECT_TRUE(promoted->component->main);
    ASSERT_EQ(promoted->children.size(), 1u);
    EXPECT_FALSE(promoted->children[0]->locked);
    EXPECT_EQ(inFrame(1, "i2")->children[0]->id, "i2~t");  // base id taken after the last "~"

    selectLayers({"i1"});
    deleteSelection();
    editorUiStore().setActiveFrame(getProject()->frames[1]->id);
    selectLayers({"i2"});
    deleteSelection();
    EXPECT_FALSE(getProject()->components.has_value());
}

TEST(Components, MutualNestingNeverGrows) {
    // A's main holds an instance of B, and B's main holds an instance of A.
    projectStore().reset(createProject([&](Project& p) {
        p.frames = {createFrame([&](Frame& f) {
            f.layers = {groupOf("a", {textLayer("ta", "A"), groupOf("bi", {}, link("B", false))}, link("A", true)),
                        groupOf("b", {textLayer("tb", "B"), groupOf("ai", {}, link("A", false))}, link("B", true))};
        })};
    }));
    editorUiStore().reset();
    std::string previous;
    for (int i = 0; i < 6; ++i) {
        projectStore().apply([&](Project& p) { p.name = QString("pass %1").arg(i); });
        Json frame = toJson(*getProject()->frames[0]);
        frame.erase("id");
        const std::string text = jsonText(frame["layers"]);
        if (i >= 3) {
            EXPECT_EQ(text, previous) << "pass " << i;
        }
        previous = text;
    }
    EXPECT_LT(previous.size(), 20000u);
}

TEST(Components, CreateInstanceAndDetach) {
    projectStore().reset(createProject([&](Project& p) {
        p.frames = {createFrame([&](Frame& f) { f.layers = {textLayer("x", "X"), textLayer("y", "Y")}; })};
    }));
    editorUiStore().reset();
    selectLayers({"x", "y"});
    auto id = createComponent();
    ASSERT_TRUE(id);
    EXPECT_EQ(projectStore().history().past.size(), 1u);
    LayerPtr inst = addComponentInstance(*id);
    ASSERT_TRUE(inst);
    LayerPtr synced = findActiveLayer(inst->id);
    EXPECT_EQ(synced->children.size(), 2u);
    EXPECT_EQ(synced->name, "Group instance");
    detachInstance(inst->id);
    LayerPtr plain = findActiveLayer(inst->id);
    EXPECT_FALSE(plain->component.has_value());
    EXPECT_FALSE(plain->children[0]->locked);
    EXPECT_FALSE(plain->children[0]->id.contains('~'));
}
