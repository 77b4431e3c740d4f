/*
 * Checks how a project's layers are rewritten when the canvas changes size in the "keep", "scale"
 * and "smart" modes. The first test goes through the store with resizeCanvas, because it counts
 * undo steps. The others hand a small project straight to resizedProject and read the new boxes
 * from the project it returns, so no store state is involved.
 */
#include "document/canvas_resize.h"
#include "document/factories.h"
#include "document/history.h"

#include "support/editor_stores.h"

#include <gtest/gtest.h>

using namespace tovasco::model;

namespace {

// The callback runs after the box is set, so it can change the type, stroke or animations, or even
// override the box itself.
LayerPtr rect(QString id, double x, double y, double w, double h, std::function<void(Layer&)> more = {}) {
    Layer l = createRectLayer(defaultCanvas());
    l.id = id;
    l.x = x;
    l.y = y;
    l.width = w;
    l.height = h;
    if (more) more(l);
    return std::make_shared<const Layer>(std::move(l));
}

// The preset is cleared so that the first test starts without one and can see it being set.
ProjectPtr projectOf(double w, double h, LayerList layers) {
    return createProject([&](Project& p) {
        p.canvas.width = w;
        p.canvas.height = h;
        p.canvas.presetId.reset();
        p.frames = {createFrame([&](Frame& f) { f.layers = layers; })};
    });
}

const Layer& layerOf(const ProjectPtr& p, size_t i) { return *p->frames[0]->layers.at(i); }

}  // namespace

class CanvasResize : public tovasco::testing::EditorStoresTest {};

TEST_F(CanvasResize, SameSizeOnlyTouchesThePreset) {
    store.reset(projectOf(1080, 1080, {}));
    // The size is equal, but the preset goes from none to "square", which makes one undo step. The
    // repeat below changes nothing and must add no second step.
    resizeCanvas(store, {1080, 1080, QString("square")}, "scale");
    EXPECT_EQ(store.project()->canvas.presetId, QString("square"));
    EXPECT_EQ(store.history().past.size(), 1u);
    resizeCanvas(store, {1080, 1080, QString("square")}, "scale");
    EXPECT_EQ(store.history().past.size(), 1u);
    EXPECT_EQ(clampCanvasSide(10), 16);
    EXPECT_EQ(clampCanvasSide(5000), 4096);
}

TEST_F(CanvasResize, KeepMovesByHalfTheChange) {
    // The canvas grows by 840 in width, so x moves by 420, from 10 to 430. The height is the same,
    // so y stays at 20.
    ProjectPtr p = resizedProject(projectOf(1080, 1080, {rect("a", 10, 20, 100, 50)}), {1920, 1080, {}}, "keep");
    EXPECT_EQ(layerOf(p, 0).x, 430);
    EXPECT_EQ(layerOf(p, 0).y, 20);
    EXPECT_EQ(layerOf(p, 0).width, 100);
}

TEST_F(CanvasResize, ScaleFitsUniformly) {
    LayerPtr g = rect("g", 100, 100, 400, 200, [](Layer& l) { l.type = LayerType::Group; });
    ProjectPtr p = resizedProject(projectOf(1920, 1080, {rect("a", 100, 0, 200, 100, [](Layer& l) {
                                                             l.stroke.width = 10;
                                                             AnimationBlock b;
                                                             b.property = "position";
                                                             b.from = AnimationValue::offset(Json::array({100, 0}));
                                                             b.to = AnimationValue::current();
                                                             l.animations = {b};
                                                         }),
                                                         g}),
                                  {1080, 1080, {}}, "scale");
    // The factor is the smaller of 1080/1920 and 1080/1080, so 0.5625. The old picture becomes
    // 607.5 high and is centred, which puts its top at 236.25.
    const Layer& a = layerOf(p, 0);
    EXPECT_DOUBLE_EQ(a.x, 56.25);
    EXPECT_DOUBLE_EQ(a.width, 112.5);
    EXPECT_DOUBLE_EQ(a.y, 0 * 0.5625 + (1080 - 1080 * 0.5625) / 2);
    EXPECT_DOUBLE_EQ(a.stroke.width, 5.625);
    // An offset is a distance, so it takes the factor but not the centring margin. A "current"
    // value holds no number to scale.
    EXPECT_DOUBLE_EQ(a.animations[0].from.value[0].get<double>(), 56.25);
    EXPECT_EQ(a.animations[0].to.kind, ValueKind::Current);
    const Layer& group = layerOf(p, 1);
    // A group keeps its own box and takes the factor as its scale.
    EXPECT_EQ(group.width, 400);
    EXPECT_DOUBLE_EQ(group.scale, 0.5625);
}

TEST_F(CanvasResize, SmartAnchorsStretchesAndCentres) {
    ProjectPtr p = resizedProject(projectOf(1080, 1080, {rect("bg", 0, 0, 1080, 1080), rect("logo", 500, 40, 80, 80),
                                                         rect("title", 240, 500, 600, 80)}),
                                  {1080, 1920, {}}, "smart");
    // The background spans the whole height, so it stretches to 1920, while the logo keeps its
    // distance of 40 from the top.
    EXPECT_EQ(layerOf(p, 0).height, 1920);
    EXPECT_EQ(layerOf(p, 1).y, 40);
    EXPECT_DOUBLE_EQ(layerOf(p, 2).y + 40, 960);  // its centre stays at 50 %

    // Wider than the new canvas minus its margins: starts at the margin.
    ProjectPtr wide = resizedProject(projectOf(1000, 1000, {rect("w", -100, 300, 1200, 100)}), {500, 1000, {}}, "smart");
    // The centre is at 50 %, which would put the left edge at 250 - 600 = -350; the margin wins.
    EXPECT_DOUBLE_EQ(layerOf(wide, 0).x, 10);
}

TEST_F(CanvasResize, TextSizeStaysWithinEditLimits) {
    ProjectPtr p = resizedProject(projectOf(4096, 4096, {rect("t", 0, 0, 100, 40, [](Layer& l) {
                                                             l.type = LayerType::Text;
                                                             l.font.size = 10;
                                                         })}),
                                  {16, 16, {}}, "scale");
    // The factor is 16/4096, so size 10 would shrink to about 0.04; it stops at the lower limit of
    // 4.
    EXPECT_EQ(layerOf(p, 0).font.size, 4);
}
