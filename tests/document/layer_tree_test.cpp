/*
 * Checks the layer tree, its geometry and the editing commands on small trees built by hand,
 * comparing results with fixed values or with the corners a layer had before. box and group make
 * immutable layers, openEditorWith puts them into the project store and clears the UI store, and a
 * command then works on both stores. Layers are held as const, so an edit yields a new object, and
 * a test must look the layer up again by id before reading the result. The geometry and tree tests
 * need no stores, and the last test drives the UI store alone.
 */
#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/ui_state.h"

#include "support/editor_stores.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tovasco::model;

namespace {

// `more` runs after the id and box are set, so it can override them. The result points to a const
// Layer; a test that needs one it can change copies it out by dereferencing.
LayerPtr box(QString id, double x, double y, double w, double h, std::function<void(Layer&)> more = {}) {
    Layer l = createRectLayer(defaultCanvas());
    l.id = std::move(id);
    l.x = x;
    l.y = y;
    l.width = w;
    l.height = h;
    if (more) more(l);
    return std::make_shared<const Layer>(std::move(l));
}

// The box is fixed at 200 x 100 in the origin, and `more` runs last, so it can still move the
// group. The lambda holds `children` and `more` by reference, which works because box calls it
// before returning.
LayerPtr group(QString id, LayerList children, std::function<void(Layer&)> more = {}) {
    return box(std::move(id), 0, 0, 200, 100, [&](Layer& g) {
        g.type = LayerType::Group;
        g.name = "Group";
        g.children = children;
        if (more) more(g);
    });
}

// A fresh editor with one frame holding `layers`.
void openEditorWith(ProjectStore& store, EditorUiStore& ui, LayerList layers) {
    // The callback replaces the whole frame list, so exactly one frame remains. The UI store is
    // reset as well, so no selection, entered group or active frame from earlier steps refers to
    // the old project.
    store.reset(createProject([&](Project& p) { p.frames = {createFrame([&](Frame& f) { f.layers = layers; })}; }));
    ui.reset();
}

void expectNear(Point a, Point b, double tol = 1e-6) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// Where a layer's corners land in frame space, carrying flips of the groups
// as they are drawn.
std::array<Point, 4> drawnCorners(const Layer& layer, const std::vector<LayerPtr>& ancestors) {
    // Ancestors are listed outermost first, so the loop runs backwards: the corners pass through
    // the parent, then its parent, until they are in frame space. In each group a point is scaled
    // and mirrored about the pivot, then rotated about it. Take a group at (300, 100), 200 x 100,
    // scale 2, rotation 90, pivot at the centre: its point (0, 0) goes to (200, 50) and, turned
    // about (400, 150), to (500, -50).
    auto pts = layerCorners(layer);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        const Layer& g = **it;
        for (Point& p : pts) {
            Layer probe = g;  // map a point of the group's space into its parent through its corners' formula
            const Point pv = g.pivotOrCenter();
            const Point local{g.width * pv.x, g.height * pv.y};
            const Point outer{g.x + local.x, g.y + local.y};
            // A flip is a negative factor on one axis. It has to be applied before the rotation,
            // because the mirror axis belongs to the group and turns with it.
            const double sx = g.scale * (g.flippedX() ? -1 : 1), sy = g.scale * (g.flippedY() ? -1 : 1);
            p = rotatePoint(Point{outer.x + (p.x - local.x) * sx, outer.y + (p.y - local.y) * sy}, outer, g.rotation);
            (void)probe;
        }
    }
    return pts;
}

}  // namespace

TEST(Geometry, NormalizeAngle) {
    struct Case {
        // The range is open at -180 and closed at 180: 190 - 360 gives -170, while -180 and 540
        // both end at 180.
        double in, out;
    } cases[] = {{190, -170}, {-180, 180}, {540, 180}, {-0.0, 0}, {180, 180}, {-190, 170}, {720, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(normalizeAngle(c.in), c.out) << c.in;
        // EXPECT_EQ takes -0.0 and 0 as equal, so the sign bit is tested separately to keep a
        // negative zero out.
        EXPECT_FALSE(std::signbit(normalizeAngle(c.in)) && c.out == 0) << c.in;
    }
}

TEST(Geometry, CornersAndBounds) {
    // With the pivot in the top-left corner that corner stays put, and a quarter turn takes (x, y)
    // to (-y, x): (100, 50) lands on (-50, 100). The corners keep the order top-left, top-right,
    // bottom-right, bottom-left of the unrotated box.
    LayerPtr l = box("a", 0, 0, 100, 50, [](Layer& l) {
        l.pivot = Point{0, 0};
        l.rotation = 90;
    });
    auto c = layerCorners(*l);
    expectNear(c[0], {0, 0});
    expectNear(c[1], {0, 100});
    expectNear(c[2], {-50, 100});
    expectNear(c[3], {-50, 0});
    Rect b = transformedBounds(*l);
    EXPECT_NEAR(b.x, -50, 1e-9);
    EXPECT_NEAR(b.y, 0, 1e-9);
    EXPECT_NEAR(b.width, 50, 1e-9);
    EXPECT_NEAR(b.height, 100, 1e-9);
    // Rectangles that merely share an edge count as intersecting; a gap of 0.01 is enough to part
    // them.
    EXPECT_TRUE(rectsIntersect({0, 0, 10, 10}, {10, 0, 5, 5}));
    EXPECT_FALSE(rectsIntersect({0, 0, 10, 10}, {10.01, 0, 5, 5}));
    EXPECT_FALSE(unionBounds({}).has_value());
    // The union spans x from 0 to 21 and y from -5 to 10, hence a height of 15.
    EXPECT_EQ(*unionBounds({{0, 0, 10, 10}, {20, -5, 1, 1}}), (Rect{0, -5, 21, 15}));
    EXPECT_EQ(rectFromPoints({10, 0}, {0, 5}), (Rect{0, 0, 10, 5}));
}

TEST(Tree, LocationsFlattenOutlineAndRemoval) {
    LayerPtr inner = box("leaf", 0, 0, 1, 1);
    LayerPtr g2 = group("g2", {inner});
    LayerPtr g1 = group("g1", {box("bottom", 0, 0, 1, 1), g2}, [](Layer& g) { g.mask = GroupMask{}; });
    LayerList layers = {g1, box("top", 0, 0, 1, 1)};

    // The ancestors run from the outermost group down to the parent itself. Comparing pointers
    // shows that the location hands back the tree's own layers, not equal copies.
    auto loc = findLayerLocation(layers, "leaf");
    ASSERT_TRUE(loc);
    EXPECT_EQ(loc->parent, g2);
    ASSERT_EQ(loc->ancestors.size(), 2u);
    EXPECT_EQ(loc->ancestors[0], g1);
    EXPECT_EQ(loc->ancestors[1], g2);

    std::vector<QString> flat;
    for (auto& l : flattenLayers(layers)) flat.push_back(l->id);
    // Flattening goes in drawing order, bottom first, with a group before its children.
    EXPECT_EQ(flat, (std::vector<QString>{"g1", "bottom", "g2", "leaf", "top"}));

    std::vector<QString> rows;
    for (auto& r : layerOutlineRows(layers)) rows.push_back(r.layer->id + ":" + QString::number(r.depth));
    // The outline reverses the order at each level, topmost first, but a group still comes before
    // its children, which are one level deeper.
    EXPECT_EQ(rows, (std::vector<QString>{"top:0", "g1:0", "g2:1", "leaf:2", "bottom:1"}));

    // A group's mask depends on its top child: it goes when that child is removed and stays when a
    // lower one is.
    LayerList withoutTop = removeLayers(layers, {"g2"});  // g2 is g1's top child
    EXPECT_FALSE(withoutTop[0]->mask.has_value());
    LayerList withoutBottom = removeLayers(layers, {"bottom"});
    EXPECT_TRUE(withoutBottom[0]->mask.has_value());
    // Parts of the tree that a removal does not touch keep their pointers, so unchanged layers can
    // be recognised by identity.
    EXPECT_EQ(withoutBottom[1], layers[1]);
    EXPECT_EQ(removeLayers(layers, {"nothing"}), layers);

    EXPECT_TRUE(isSameOrDescendant(layers, "leaf", "g1"));
    EXPECT_FALSE(isSameOrDescendant(layers, "top", "g1"));
}

TEST(Transforms, GroupRoundTrip) {
    LayerPtr g = box("g", 50, 20, 200, 100, [](Layer& l) {
        l.type = LayerType::Group;
        l.rotation = 30;
        l.scale = 1.5;
        l.pivot = Point{0.25, 0.75};
    });
    // Off-centre pivot, rotation and scale are all set, so the two functions must undo each
    // other's steps in reverse order and about the same point. Absolute placement is covered by
    // the tests that use drawnCorners.
    LayerTransform t{{12, 34}, 10, 0.5};
    LayerTransform back = transformToGroup(transformToParent(t, *g), *g);
    expectNear(back.center, t.center);
    EXPECT_NEAR(back.rotation, t.rotation, 1e-9);
    EXPECT_NEAR(back.scale, t.scale, 1e-9);
}

class Commands : public tovasco::testing::EditorStoresTest {};

TEST_F(Commands, PivotMoveKeepsTheDrawing) {
    LayerPtr l = box("a", 100, 200, 120, 60, [](Layer& l) {
        l.rotation = 37;
        l.scale = 1.7;
        l.flipX = true;
    });
    openEditorWith(store, ui, {l});
    const auto before = layerCorners(*l);
    // A pivot is a fraction of the box and may lie outside it: here 0.1 * 120 = 12 across and 2 *
    // 60 = 120 down. Moving it on a rotated, scaled layer would shift the drawing, so x and y have
    // to change to make up for it.
    setLayerPivot(store, ui, {"a"}, Point{0.1, 3});  // y clamps to 2
    LayerPtr moved = findActiveLayer(store, ui, "a");
    EXPECT_EQ(moved->pivot, (Point{0.1, 2}));
    const auto after = layerCorners(*moved);
    for (int i = 0; i < 4; ++i) expectNear(after[size_t(i)], before[size_t(i)], 1e-6);
}

TEST_F(Commands, AddLayerIntoRotatedScaledGroupShowsWhereGiven) {
    LayerPtr g = group("g", {}, [](Layer& l) {
        l.x = 300;
        l.y = 100;
        l.rotation = 90;
        l.scale = 2;
    });
    openEditorWith(store, ui, {g});
    // Entering the group makes it the target for new layers.
    ui.setEnteredGroupId("g");
    // The box is given in frame space, but the stored one must be in the group's space. With the
    // group's pivot at its centre, the new centre (520, 510) is (120, 360) from (400, 150); turned
    // back by 90 and halved that is (180, -60), so the layer sits at (280, -10) inside the group.
    Layer given = *box("new", 500, 500, 40, 20);
    const auto want = layerCorners(given);
    LayerPtr added = addLayer(store, ui, given);
    auto loc = findLayerLocation(getActiveFrame(store, ui)->layers, added->id);
    ASSERT_TRUE(loc);
    EXPECT_EQ(loc->parent->id, "g");
    const auto got = drawnCorners(*loc->layer, loc->ancestors);
    for (int i = 0; i < 4; ++i) expectNear(got[size_t(i)], want[size_t(i)], 1e-6);
    EXPECT_EQ(ui.state().selectedLayerIds, std::vector<QString>{added->id});
}

TEST_F(Commands, AddLayerIntoMirroredGroupIsNotMirrored) {
    LayerPtr g = group("g", {}, [](Layer& l) {
        l.x = 300;
        l.y = 100;
        l.rotation = 30;
        l.flipX = true;
    });
    openEditorWith(store, ui, {g});
    ui.setEnteredGroupId("g");
    // To look unmirrored the layer must carry a flip that cancels the group's. Mirroring also
    // reverses the sense of rotation: flipX with a rotation of 15 inside the group shows as 30 -
    // 15 = 15 in the frame.
    Layer given = *box("new", 500, 500, 40, 20, [](Layer& l) { l.rotation = 15; });
    const auto want = layerCorners(given);
    LayerPtr added = addLayer(store, ui, given);
    auto loc = findLayerLocation(getActiveFrame(store, ui)->layers, added->id);
    const auto got = drawnCorners(*loc->layer, loc->ancestors);
    // Same corners in the same order: same place and not mirrored.
    for (int i = 0; i < 4; ++i) expectNear(got[size_t(i)], want[size_t(i)], 1e-6);
}

TEST_F(Commands, UniqueNamesRenameAndLock) {
    openEditorWith(store, ui,
                   {box("a", 0, 0, 1, 1, [](Layer& l) { l.name = "Group"; }),
                    box("b", 0, 0, 1, 1, [](Layer& l) { l.name = "Group 2"; })});
    // A free name is returned as it is; a taken one gets the next free number, here 3 because
    // "Group" and "Group 2" exist.
    EXPECT_EQ(uniqueLayerName(*getActiveFrame(store, ui), "Group"), "Group 3");
    EXPECT_EQ(uniqueLayerName(*getActiveFrame(store, ui), "Star"), "Star");

    const ProjectPtr before = store.project();
    // A blank name and the name the layer already has are both ignored. The project pointer stays
    // the same, so neither makes a new project state.
    renameLayer(store, ui, "a", "   ");
    renameLayer(store, ui, "a", "Group");
    EXPECT_EQ(store.project(), before);
    // Trimming comes before the cut to 80 characters; the other way round the two leading spaces
    // would leave 78.
    renameLayer(store, ui, "a", "  " + QString(100, 'x') + " ");
    EXPECT_EQ(findActiveLayer(store, ui, "a")->name, QString(80, 'x'));

    renameProject(store, QString(150, 'p'));
    EXPECT_EQ(store.project()->name.size(), 100);

    ui.setEditingTextId("b");
    // Locking a layer ends text editing in it.
    setLayerLocked(store, ui, "b", true);
    EXPECT_FALSE(ui.state().editingTextId.has_value());
    // A repeated id is dropped and the first occurrence keeps its place.
    selectLayers(ui, {"a", "b", "a"});
    EXPECT_EQ(ui.state().selectedLayerIds, (std::vector<QString>{"a", "b"}));
    ASSERT_EQ(getSelectedLayers(store, ui).size(), 1u);  // the locked one is left out
    // Only "a" is deleted. The locked "b" stays both in the frame and in the selection.
    deleteSelection(store, ui);
    EXPECT_EQ(getActiveFrame(store, ui)->layers.size(), 1u);
    EXPECT_EQ(ui.state().selectedLayerIds, std::vector<QString>{"b"});
    store.undo();
    pruneEditorState(store, ui);
    EXPECT_EQ(getActiveFrame(store, ui)->layers.size(), 2u);
}

TEST_F(Commands, NormalizeClampsRadiiAndLineBoxes) {
    openEditorWith(store, ui, {box("r", 0, 0, 100, 40), box("l", 0, 100, 300, 12, [](Layer& l) {
                                   l.type = LayerType::Line;
                                   l.stroke.width = 12;
                               })});
    // Radii are limited to half the smaller side, min(100, 40) / 2 = 20, and to no less than 0, so
    // the corners -5, 10, 30, 25 become 0, 10, 20, 20.
    updateLayers(store, ui, {"r"}, [](Layer& l) {
        l.cornerRadius = 90;
        l.corners = std::array<double, 4>{-5, 10, 30, 25};
    });
    LayerPtr r = findActiveLayer(store, ui, "r");
    EXPECT_EQ(r->cornerRadius, 20);
    EXPECT_EQ(*r->corners, (std::array<double, 4>{0, 10, 20, 20}));
    updateLayers(store, ui, {"l"}, [](Layer& l) { l.endHead = "triangle"; });
    LayerPtr line = findActiveLayer(store, ui, "l");
    // The arrow head needs a taller box than the bare stroke, here 36 for a stroke of 12. y moves
    // up to 88 so that the line itself stays at 106.
    EXPECT_EQ(line->height, 36);
    EXPECT_EQ(line->y + line->height / 2, 106);  // the vertical centre stays

    // Durations are held between 100 and 60000 ms.
    setActiveFrameDuration(store, ui, 99999);
    EXPECT_EQ(getActiveFrame(store, ui)->durationMs, 60000);
    setActiveFrameDuration(store, ui, 12.5);
    EXPECT_EQ(getActiveFrame(store, ui)->durationMs, 100);
}

TEST_F(Commands, TransformerGestureIsOneStep) {
    LayerPtr text = box("t", 100, 100, 200, 50, [](Layer& l) {
        l.type = LayerType::Text;
        l.text = "Hi";
        l.font.size = 40;
        l.font.letterSpacing = 2;
        l.autoWidth = true;
    });
    openEditorWith(store, ui, {text, box("r", 0, 0, 100, 100), group("g", {})});
    const size_t steps = store.history().past.size();
    const LayerList layers = getActiveFrame(store, ui)->layers;
    // Each result gives the layer's new centre, its factors along x and y and its rotation,
    // measured against the layers passed in last. All three changes together must add one undo
    // step.
    applyTransformResults(store, ui,
                          {{"t", 200, 125, 2, 2, 0},      // corner drag: uniform
                           {"r", 50, 50, 1.5, 0.5, 190},  // stretch
                           {"g", 100, 50, -3, 1, 0}},     // groups scale uniformly
                          layers);
    EXPECT_EQ(store.history().past.size(), steps + 1);
    LayerPtr t = findActiveLayer(store, ui, "t");
    // A uniform factor on text scales the type itself, 40 * 2 and 2 * 2, so auto width can stay
    // on.
    EXPECT_EQ(t->font.size, 80);
    EXPECT_EQ(t->font.letterSpacing, 4);
    EXPECT_TRUE(t->autoWidth);
    // A stretch changes the size, not the scale: 100 * 1.5 = 150 wide about the centre 50 puts x
    // at 50 - 75 = -25. The rotation 190 is normalised to -170.
    LayerPtr r = findActiveLayer(store, ui, "r");
    EXPECT_EQ(r->width, 150);
    EXPECT_EQ(r->height, 50);
    EXPECT_EQ(r->x, -25);
    EXPECT_EQ(r->rotation, -170);
    LayerPtr g = findActiveLayer(store, ui, "g");
    // A group takes the size of the x factor without its sign, so -3 gives 3.
    EXPECT_EQ(g->scale, 3);

    // A side handle on text turns auto width off and keeps the font.
    applyTransformResults(store, ui, {{"t", 200, 125, 1.5, 1, 0}}, getActiveFrame(store, ui)->layers);
    t = findActiveLayer(store, ui, "t");
    EXPECT_FALSE(t->autoWidth);
    EXPECT_EQ(t->font.size, 80);
}

TEST_F(Commands, CloneGivesNewIdsAtEveryDepth) {
    LayerPtr g = group("g", {box("c", 0, 0, 1, 1)}, [](Layer& l) {
        l.component = ComponentLink{"comp", true, std::nullopt, Json::object()};
        AnimationBlock b;
        b.id = "b1";
        l.animations = {b};
    });
    // New ids are needed for children and animations too, because lookups go by id and a copy can
    // stand beside its source. The copy keeps its component link but is no longer the main one.
    Layer copy = cloneLayerAt(*g, 10);
    EXPECT_NE(copy.id, "g");
    EXPECT_NE(copy.children[0]->id, "c");
    EXPECT_NE(copy.animations[0].id, "b1");
    EXPECT_FALSE(copy.component->main);
    EXPECT_EQ(copy.x, 10);
}

TEST(UiState, Couplings) {
    EditorUiStore ui;
    ui.openTransition("f1");
    // Selecting a layer closes the transition panel, whereas clearing the selection leaves it
    // open.
    ui.setSelection({"a"});
    EXPECT_FALSE(ui.state().transitionFrameId);
    ui.openTransition("f1");
    ui.setSelection({});
    EXPECT_TRUE(ui.state().transitionFrameId);

    ui.setSelection({"a"});
    // Choosing a clip clears the layer selection and closes the transition panel; choosing none
    // does not close it.
    ui.selectAudioClip("clip");
    EXPECT_TRUE(ui.state().selectedLayerIds.empty());
    EXPECT_FALSE(ui.state().transitionFrameId);
    ui.openTransition("f2");
    ui.selectAudioClip(std::nullopt);
    EXPECT_EQ(ui.state().transitionFrameId, QString("f2"));

    // The zoom is held between 20 and 2000, and nullopt removes it instead of being clamped.
    ui.setTimelineZoom(5);
    EXPECT_EQ(ui.state().timelineZoom, 20);
    ui.setTimelineZoom(5000);
    EXPECT_EQ(ui.state().timelineZoom, 2000);
    ui.setTimelineZoom(std::nullopt);
    EXPECT_FALSE(ui.state().timelineZoom);

    ui.setTool("pen");
    ui.setEditingTextId("t");
    // Path editing ends text editing and returns to the select tool, so the two editing modes are
    // not active together.
    ui.setEditingPathId("p");
    EXPECT_EQ(ui.state().tool, "select");
    EXPECT_FALSE(ui.state().editingTextId);

    ui.setLeftTab("bogus");
    EXPECT_EQ(ui.state().leftTab, "layers");
    ui.setLeftTab("media");
    ui.setTimelineMode("bogus");
    EXPECT_EQ(ui.state().timelineMode, "keyframes");

    ui.setActiveFrame("f3");
    ui.setSelection({"x"});
    ui.bumpFontsVersion();
    ui.setWorkspaceSize({800, 600});
    ui.setViewport({2, 10, 10, false});
    // A reset keeps the fonts version and the workspace size and puts the view, the active frame
    // and the tab back to their defaults.
    ui.reset();
    EXPECT_EQ(ui.state().fontsVersion, 1);
    EXPECT_EQ(ui.state().workspaceSize, (WorkspaceSize{800, 600}));
    EXPECT_EQ(ui.state().viewport, Viewport{});
    EXPECT_FALSE(ui.state().activeFrameId);
    EXPECT_EQ(ui.state().leftTab, "layers");
}
