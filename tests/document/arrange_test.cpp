/*
 * Checks the commands that restructure or move layers: grouping, stacking, ungrouping, aligning,
 * flipping, reparenting and masking. Each test builds a frame of boxes and groups, selects layers
 * by id, runs a command and reads the frame back from the store. Layer lists run from bottom to
 * top, so the last entry is drawn over the others. Where a layer changes parent, its stored
 * numbers may change, so the tests compare its corners in frame space instead. Refused commands
 * are recognised by the project pointer staying the same.
 */
#include "document/arrange.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/ui_state.h"

#include "support/editor_stores.h"

#include <gtest/gtest.h>

using namespace tovasco::model;

namespace {

// The callback runs last, so it can override the geometry given here.
LayerPtr box(QString id, double x, double y, double w, double h, std::function<void(Layer&)> more = {}) {
    Layer l = createRectLayer(defaultCanvas());
    l.id = id;
    l.name = id;
    l.x = x;
    l.y = y;
    l.width = w;
    l.height = h;
    if (more) more(l);
    return std::make_shared<const Layer>(std::move(l));
}

// A group is 200 by 100 at the origin unless the callback changes it. Its children's positions are
// relative to that box.
LayerPtr group(QString id, LayerList children, std::function<void(Layer&)> more = {}) {
    return box(id, 0, 0, 200, 100, [&](Layer& g) {
        g.type = LayerType::Group;
        g.children = children;
        if (more) more(g);
    });
}

void openEditorWith(ProjectStore& store, EditorUiStore& ui, LayerList layers) {
    store.reset(createProject([&](Project& p) { p.frames = {createFrame([&](Frame& f) { f.layers = layers; })}; }));
    ui.reset();
}

std::vector<QString> ids(const LayerList& list) {
    std::vector<QString> out;
    for (const auto& l : list) out.push_back(l->id);
    return out;
}

// Frame-space corners of a layer as drawn, group flips included.
std::array<Point, 4> drawn(const Layer& layer, const std::vector<LayerPtr>& ancestors) {
    auto pts = layerCorners(layer);
    // Ancestors are listed from the outermost inwards, so the walk goes backwards: each group
    // takes the points from its own space into its parent's.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        const Layer& g = **it;
        const Point pv = g.pivotOrCenter();
        // The pivot is a fraction of the group's size. The same point is needed twice, as seen
        // inside the group and as seen by its parent.
        const Point local{g.width * pv.x, g.height * pv.y}, outer{g.x + local.x, g.y + local.y};
        // A flip is a negative scale about the pivot, applied before the rotation. Swapping the
        // two would turn a mirrored group the wrong way.
        const double sx = g.scale * (g.flippedX() ? -1 : 1), sy = g.scale * (g.flippedY() ? -1 : 1);
        for (Point& p : pts)
            p = rotatePoint({outer.x + (p.x - local.x) * sx, outer.y + (p.y - local.y) * sy}, outer, g.rotation);
    }
    return pts;
}

// Corners are compared by index, so the same four points in another order would fail.
void expectSameCorners(const std::array<Point, 4>& a, const std::array<Point, 4>& b) {
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 1e-6) << i;
        EXPECT_NEAR(a[i].y, b[i].y, 1e-6) << i;
    }
}

}  // namespace

class Arrange : public tovasco::testing::EditorStoresTest {};

TEST_F(Arrange, GroupTakesThePlaceOfTheTopMember) {
    openEditorWith(store, ui,
                   {box("A", 0, 0, 10, 10), box("B", 10, 10, 10, 10), box("C", 0, 0, 10, 10), box("D", 40, 30, 10, 10),
                    box("E", 0, 0, 10, 10)});
    // Selected in reverse on purpose: the children still come out in stacking order, B below D.
    selectLayers(ui, {"D", "B"});
    LayerPtr g = groupSelectedLayers(store, ui);
    ASSERT_TRUE(g);
    const LayerList& layers = getActiveFrame(store, ui)->layers;
    EXPECT_EQ(ids(layers), (std::vector<QString>{"A", "C", g->id, "E"}));
    EXPECT_EQ(ids(g->children), (std::vector<QString>{"B", "D"}));
    // B covers 10 to 20 on both axes and D reaches 50, 40, so their bounds are 10, 10, 40, 30.
    // Children are then measured from that corner, which puts D at x = 40 − 10 = 30.
    EXPECT_EQ((Rect{g->x, g->y, g->width, g->height}), (Rect{10, 10, 40, 30}));
    EXPECT_EQ(g->children[0]->x, 0);
    EXPECT_EQ(g->children[1]->x, 30);
    EXPECT_EQ(g->name, "Group");
    EXPECT_EQ(g->fill.color, "#000000");
    EXPECT_EQ(ui.state().selectedLayerIds, std::vector<QString>{g->id});
}

TEST_F(Arrange, GroupingAcrossParentsOrWithALockedLayerDoesNothing) {
    openEditorWith(store, ui,
                   {group("g", {box("in", 0, 0, 1, 1)}), box("out", 0, 0, 1, 1),
                    box("locked", 0, 0, 1, 1, [](Layer& l) { l.locked = true; })});
    const ProjectPtr before = store.project();
    selectLayers(ui, {"in", "out"});
    EXPECT_FALSE(groupSelectedLayers(store, ui));
    selectLayers(ui, {"out", "locked"});
    EXPECT_FALSE(groupSelectedLayers(store, ui));
    // Comparing pointers shows that no new project was stored, not merely an equal one.
    EXPECT_EQ(store.project(), before);
}

TEST_F(Arrange, StackingOrder) {
    openEditorWith(
        store, ui,
        {box("a", 0, 0, 1, 1), box("b", 0, 0, 1, 1), group("g", {box("x", 0, 0, 1, 1), box("y", 0, 0, 1, 1)})});
    selectLayers(ui, {"g"});
    EXPECT_FALSE(arrangeSelectedLayers(store, ui, "forward"));  // already on top

    const size_t steps = store.history().past.size();
    // The two layers have different parents. Each goes to the top of its own list, and both moves
    // share one undo step.
    selectLayers(ui, {"a", "x"});
    EXPECT_TRUE(arrangeSelectedLayers(store, ui, "front"));
    EXPECT_EQ(store.history().past.size(), steps + 1);
    EXPECT_EQ(ids(getActiveFrame(store, ui)->layers), (std::vector<QString>{"b", "g", "a"}));
    EXPECT_EQ(ids(getActiveFrame(store, ui)->layers[1]->children), (std::vector<QString>{"y", "x"}));

    selectLayers(ui, {"a"});
    EXPECT_TRUE(arrangeSelectedLayers(store, ui, "backward"));
    EXPECT_EQ(ids(getActiveFrame(store, ui)->layers), (std::vector<QString>{"b", "a", "g"}));
    EXPECT_TRUE(arrangeSelectedLayers(store, ui, "back"));
    EXPECT_EQ(ids(getActiveFrame(store, ui)->layers), (std::vector<QString>{"a", "b", "g"}));
    // An index past the end puts the layer last.
    reorderLayer(store, ui, "a", 99);
    EXPECT_EQ(ids(getActiveFrame(store, ui)->layers), (std::vector<QString>{"b", "g", "a"}));
}

// The child has its own rotation, so the group's turn, scale and flips must be combined with it
// rather than copied over. Flipping both axes equals a half turn, and the off-centre pivot shows
// that the group's own pivot is used.
TEST_F(Arrange, UngroupKeepsTheDrawingWithRotationScaleOpacityAndFlips) {
    struct Case {
        const char* what;
        std::function<void(Layer&)> setup;
    } cases[] = {
        {"rotated and scaled", [](Layer& g) { g.rotation = 30; g.scale = 2; g.opacity = 0.5; }},
        {"mirrored", [](Layer& g) { g.rotation = 20; g.flipX = true; g.opacity = 0.5; }},
        {"mirrored both ways", [](Layer& g) { g.flipX = true; g.flipY = true; g.scale = 0.5; g.opacity = 0.5; }},
        {"mirrored vertically with pivot", [](Layer& g) { g.flipY = true; g.pivot = Point{0.2, 0.9}; g.opacity = 0.5; }},
    };
    for (const Case& c : cases) {
        LayerPtr child = box("c", 20, 10, 60, 30, [](Layer& l) {
            l.rotation = 15;
            l.opacity = 0.5;
        });
        LayerPtr g = group("g", {child}, [&](Layer& l) {
            l.x = 100;
            l.y = 50;
            c.setup(l);
        });
        openEditorWith(store, ui, {g});
        // Taken before ungrouping, while the group still shapes the child.
        const auto want = drawn(*child, {g});
        auto freed = ungroupLayer(store, ui, "g");
        ASSERT_EQ(freed, std::vector<QString>{"c"}) << c.what;
        LayerPtr out = getActiveFrame(store, ui)->layers.at(0);
        expectSameCorners(drawn(*out, {}), want);
        // Opacities multiply: 0.5 × 0.5 = 0.25.
        EXPECT_DOUBLE_EQ(out->opacity, 0.25) << c.what;
    }
}

TEST_F(Arrange, AlignDistributeNudge) {
    LayerPtr inner = box("in", 10, 10, 20, 20);
    openEditorWith(store, ui,
                   {group("g", {inner}, [](Layer& g) { g.x = 500; }), box("a", 0, 0, 10, 10), box("b", 50, 0, 20, 10),
                    box("c", 70, 0, 30, 10)});
    selectLayers(ui, {"in"});
    alignSelectedLayers(store, ui, "right");
    // The group is 200 wide and the child 20, so x = 180. The group's own x of 500 plays no part.
    EXPECT_EQ(findActiveLayer(store, ui, "in")->x, 180);  // the group's box, not the canvas

    selectLayers(ui, {"a", "b", "c"});
    // The outer layers stay put and span 0 to 100. The widths add up to 60, which leaves 40 for
    // two gaps, so b starts at 10 + 20 = 30.
    distributeSelectedLayers(store, ui, "x");
    EXPECT_EQ(findActiveLayer(store, ui, "b")->x, 30);  // gaps of 20
    EXPECT_EQ(findActiveLayer(store, ui, "c")->x, 70);

    openEditorWith(store, ui, {group("g", {box("n", 10, 10, 20, 20)}, [](Layer& g) { g.rotation = 90; })});
    selectLayers(ui, {"n"});
    // The nudge is in frame space. Inside a group turned 90 degrees clockwise, one step right on
    // screen is one step up, so y falls from 10 to 9.
    nudgeSelection(store, ui, 1, 0);
    EXPECT_EQ(findActiveLayer(store, ui, "n")->y, 9);
    EXPECT_EQ(findActiveLayer(store, ui, "n")->x, 10);
}

TEST_F(Arrange, FlipTwiceReturnsExactly) {
    LayerPtr l = box("f", 100, 40, 60, 30, [](Layer& l) {
        l.rotation = 25;
    });
    openEditorWith(store, ui, {l});
    selectLayers(ui, {"f"});
    // The flip is about the layer's own centre, so a single layer keeps its position even when
    // rotated.
    flipSelection(store, ui, "horizontal");
    LayerPtr once = findActiveLayer(store, ui, "f");
    EXPECT_TRUE(once->flippedX());
    EXPECT_NEAR(once->x, 100, 1e-9);
    flipSelection(store, ui, "horizontal");
    LayerPtr twice = findActiveLayer(store, ui, "f");
    EXPECT_FALSE(twice->flippedX());
    EXPECT_NEAR(twice->x, 100, 1e-9);
    EXPECT_NEAR(twice->y, 40, 1e-9);
}

TEST_F(Arrange, ReparentKeepsPlaceAndRefusesCycles) {
    LayerPtr g = group("g", {box("kid", 0, 0, 10, 10)}, [](Layer& g) {
        g.x = 100;
        g.y = 100;
        g.scale = 2;
    });
    openEditorWith(store, ui, {g, box("free", 300, 300, 10, 10)});
    const auto before = drawn(*findActiveLayer(store, ui, "free"), {});
    // The group scales by 2 about its centre at 200, 150. A corner drawn at 300, 300 therefore has
    // to lie at 150, 125 inside it, and the layer's 10 units become 5 there.
    dropLayerOnto(store, ui, "free", "g");
    auto loc = findLayerLocation(getActiveFrame(store, ui)->layers, "free");
    ASSERT_TRUE(loc && loc->parent);
    EXPECT_EQ(loc->parent->id, "g");
    expectSameCorners(drawn(*loc->layer, loc->ancestors), before);

    // A group placed inside itself or its own child would form a loop, so both calls must leave
    // the project as it was.
    const ProjectPtr p = store.project();
    dropLayerOnto(store, ui, "g", "kid");  // onto its own child
    reparentLayer(store, ui, "g", QString("g"), 0);
    EXPECT_EQ(store.project(), p);
}

TEST_F(Arrange, MaskNeedsTwoSelectableLayers) {
    openEditorWith(store, ui, {box("a", 0, 0, 10, 10), box("b", 5, 5, 10, 10)});
    selectLayers(ui, {"a"});
    EXPECT_FALSE(maskSelectedLayers(store, ui));
    selectLayers(ui, {"a", "b"});
    const size_t steps = store.history().past.size();
    LayerPtr g = maskSelectedLayers(store, ui);
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->mask.has_value());
    EXPECT_EQ(store.history().past.size(), steps + 1);
    // Releasing drops only the mask; the group is still found under its id.
    releaseMask(store, ui, g->id);
    EXPECT_FALSE(findActiveLayer(store, ui, g->id)->mask.has_value());
}
