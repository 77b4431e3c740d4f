/*
 * Drives the stage through the document store, the UI store and direct pointer calls, then reads
 * the result back as scene nodes, boxes, layer fields or pixels. A change to the store runs
 * through the fixture's signal to a redraw, so most tests assert right after the change without
 * drawing themselves. Pointer positions are client points, made from canvas points with at(),
 * while boxes and bounds come back in canvas units. The drag tests depend on order: select, press,
 * move, then release or cancel. The last test needs no stage and works on a project record alone.
 */
#include "stage_fixture.h"

#include "document/arrange.h"
#include "features/stage/layer_render_cache.h"
#include "render/camera.h"

#include <QColor>
#include <QImage>

using namespace tovasco;
using test::StageFixture;
using ui::Anchor;

namespace {

using StageController = StageFixture;

TEST_F(StageController, SceneTreeHoldsTheNamedPartsInOrder) {
    const auto& children = stage.artboard().children();
    QStringList names;
    for (const auto& c : children) names << c->attrs.name;
    // The comparison covers order as well as presence, so moving, adding or renaming a child of
    // the artboard fails here.
    EXPECT_EQ(names, (QStringList{"artboard-shadow", "transparency-grid", "artboard-background", "artboard-content",
                                  "artboard-project"}));
    EXPECT_EQ(stage.artboard().attrs.name, "artboard");
    EXPECT_FALSE(stage.projectGroup()->visible);
    // The content is clipped to the 400 x 400 page in canvas units; the viewport offset of (100,
    // 50) plays no part in it.
    EXPECT_EQ(stage.contentGroup()->clipRect, QRectF(0, 0, 400, 400));
}

TEST_F(StageController, TwoRectsGetAllEightAnchorsAndNoRotation) {
    const QString a = rect(10, 10, 50, 50);
    const QString b = rect(100, 100, 50, 50);
    model::selectLayers(ui, {a});
    EXPECT_TRUE(stage.rotateEnabled());
    EXPECT_EQ(stage.enabledAnchors().size(), 8u);
    // Going from one layer to two has to turn rotation off again, which is why the single
    // selection is checked first.
    model::selectLayers(ui, {a, b});
    EXPECT_EQ(stage.transformerNodes().size(), 2u);
    EXPECT_EQ(stage.enabledAnchors(), ui::allAnchors());
    EXPECT_FALSE(stage.rotateEnabled());
    // The box spans both.
    const auto box = stage.transformerBox();
    ASSERT_TRUE(box);
    // Corner 0 is the top left and corner 2 the bottom right. The second rect ends at 100 + 50 =
    // 150 on both axes, so the box runs from (10, 10) to (150, 150).
    EXPECT_EQ((*box)[0], QPointF(10, 10));
    EXPECT_EQ((*box)[2], QPointF(150, 150));
    EXPECT_FALSE(stage.pivotHandleVisible()) << "one pivot handle for one layer only";
}

TEST_F(StageController, LockedLayerGetsNoBoxPivotOrPathEditor) {
    const QString id = rect(10, 10, 80, 80, [](model::Layer& l) {
        l.locked = true;
        l.motionPath = model::motionPathPreset("arc");
    });
    // The locked layer can still be in the selection; what it loses is the editing frame. The arc
    // path is there so that the missing path editor is due to the lock and not to a layer without
    // a path.
    ui.setSelection({id});
    EXPECT_TRUE(stage.transformerNodes().empty());
    EXPECT_FALSE(stage.transformerBox());
    EXPECT_FALSE(stage.pivotHandleVisible());
    EXPECT_FALSE(stage.motionPathEditorVisible());

    model::setLayerLocked(store, ui, id, false);
    ui.setSelection({id});
    EXPECT_EQ(stage.transformerNodes().size(), 1u);
    EXPECT_TRUE(stage.pivotHandleVisible());
    EXPECT_TRUE(stage.motionPathEditorVisible());
    // With no pivot set the handle sits in the middle of the layer: 10 + 80 / 2 = 50 on both axes.
    EXPECT_EQ(stage.pivotHandlePosition(), QPointF(50, 50));
}

TEST_F(StageController, PressesOnGroupedLayersMeanTheTopLayerUnlessTheGroupIsEntered) {
    const QString a = rect(10, 10, 50, 50);
    const QString b = rect(100, 10, 50, 50);
    model::selectLayers(ui, {a, b});
    const QString group = model::groupSelectedLayers(store, ui)->id;
    const ui::StageTarget t = stage.targetAt(at(20, 20));
    ASSERT_EQ(t.kind, ui::StageTarget::Kind::Layer);
    // The path runs from the pressed layer outwards, so the group comes last. The lookups below
    // pick from this path: with no group entered the outermost id wins, and with the group entered
    // the one just inside it, a.
    EXPECT_EQ(stage.layerPathForTarget(t.node), (std::vector<QString>{a, group}));
    EXPECT_EQ(stage.layerIdForTarget(t.node, std::nullopt), group);
    EXPECT_EQ(stage.layerIdForTarget(t.node, group), a);
    EXPECT_EQ(stage.layerIdForTarget(t.node, a), group) << "the innermost entry is no entered group";
    // An entered group that is not on the path counts as none, so a stale id cannot make a press
    // miss the layer.
    EXPECT_EQ(stage.layerIdForTarget(t.node, QString("elsewhere")), group);
    EXPECT_EQ(stage.targetAt(at(300, 300)).kind, ui::StageTarget::Kind::None);
    EXPECT_EQ(stage.targetAt(at(-20, 20)).kind, ui::StageTarget::Kind::None) << "outside the page";
}

TEST_F(StageController, BoundsAreInCanvasUnitsWhateverTheViewport) {
    // Turning 100 x 50 by 90 degrees about its centre (90, 85) swaps the sides. The bounds become
    // 50 x 100 and start at (90 - 25, 85 - 50) = (65, 35).
    const QString id = rect(40, 60, 100, 50, [](model::Layer& l) { l.rotation = 90; });
    ui.setViewport({2, -30, 10, false});
    const auto b = stage.layerBounds(id);
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->x, 65, 1e-9);
    EXPECT_NEAR(b->y, 35, 1e-9);
    EXPECT_NEAR(b->width, 50, 1e-9);
    EXPECT_NEAR(b->height, 100, 1e-9);
    // The viewport is zoom 2 at offset (-30, 10), so that client point is the page origin. The
    // zoom would show up in the bounds above if they were measured on screen.
    EXPECT_EQ(stage.clientToArtboard({-30, 10}), QPointF(0, 0));
    EXPECT_FALSE(stage.layerBounds("nothing"));
}

TEST_F(StageController, ABoxUnder4PixelsIsRefusedAndTheLastOneStays) {
    const QString id = rect(100, 100, 100, 100);
    ui.setSelection({id});
    // The anchor exists only while the layer is selected, and the result is dereferenced
    // unchecked, so the selection has to come first. At zoom 1 a client pixel equals a canvas
    // unit, which lets the offsets below be read as widths.
    const QPointF handle = *stage.anchorPosition(Anchor::MiddleRight);
    ASSERT_TRUE(stage.pointerDown(handle, {}));
    stage.pointerMove(handle - QPointF(50, 0), {});  // 50 wide
    const auto half = stage.transformerBox();
    ASSERT_TRUE(half);
    EXPECT_NEAR((*half)[1].x() - (*half)[0].x(), 50, 1e-9);
    // 100 - 96.1 leaves 3.9, under the limit of 4. The refused move keeps the 50 wide box from the
    // move before instead of stopping at the limit or going back to 100.
    stage.pointerMove(handle - QPointF(96.1, 0), {});  // 3.9 wide: refused
    const auto kept = stage.transformerBox();
    EXPECT_NEAR((*kept)[1].x() - (*kept)[0].x(), 50, 1e-9);
    stage.pointerMove(handle - QPointF(96, 0), {});  // 4 wide: taken
    EXPECT_NEAR((*stage.transformerBox())[1].x() - (*stage.transformerBox())[0].x(), 4, 1e-9);
    // Cancelling returns to the size at the press, not to the last accepted box.
    stage.cancelDrag();
    EXPECT_NEAR((*stage.transformerBox())[1].x() - (*stage.transformerBox())[0].x(), 100, 1e-9);
}

TEST_F(StageController, ASelectionChangeMidTransformMovesEachLayerFromItsOwnStart) {
    const QString a = rect(10, 10, 50, 50);
    const QString b = rect(100, 100, 50, 50);
    ui.setSelection({a, b});
    const QPointF handle = *stage.anchorPosition(Anchor::MiddleRight);
    ASSERT_TRUE(stage.pointerDown(handle, {}));
    stage.pointerMove(handle + QPointF(20, 0), {});
    // The fixture passes this on to the stage while the drag is still running. Layer b was second
    // in the old selection and is first in the new one, so its start must be found by layer and
    // not by position: taken by position, it would get the start of a and the box would begin at
    // 10.
    ui.setSelection({b});  // e.g. a command changed the selection
    stage.pointerMove(handle + QPointF(40, 0), {});
    stage.cancelDrag();
    const auto box = stage.transformerBox();
    ASSERT_TRUE(box);
    EXPECT_NEAR((*box)[0].x(), 100, 1e-9);
    EXPECT_NEAR((*box)[0].y(), 100, 1e-9);
    EXPECT_NEAR((*box)[2].x(), 150, 1e-9);
    EXPECT_NEAR((*box)[2].y(), 150, 1e-9);
}

TEST_F(StageController, DroppingThePivotHandleSnapsAndWritesOneStep) {
    const QString id = rect(100, 100, 200, 100);
    ui.setSelection({id});
    stage.setPivotHandleInteractive(true);
    // Counted after the layer is added and selected, so the difference below belongs to the drop
    // alone.
    const size_t before = undoSteps();
    const QPointF centre = at(200, 150);
    ASSERT_EQ(stage.targetAt(centre).kind, ui::StageTarget::Kind::PivotHandle);
    ASSERT_TRUE(stage.pointerDown(centre, {}));
    stage.pointerMove(at(225, 150), {});
    stage.pointerUp(at(225, 150), {});
    // The drop is 125 units into a width of 200, and 125 / 200 = 0.625. That is 25 px from the
    // centre, too far to snap back to 0.5. Vertically it stays on the middle, 50 / 100 = 0.5.
    EXPECT_EQ(layer(id)->pivot, (model::Point{0.625, 0.5}));
    EXPECT_EQ(undoSteps(), before + 1);
    // The layer stays where it is on screen.
    EXPECT_DOUBLE_EQ(layer(id)->x, 100);

    // Without Alt the handle is not there for the pointer.
    stage.setPivotHandleInteractive(false);
    // Asks at the very spot where the handle is drawn, so the answer can change only through the
    // interactive flag. The handle position is in canvas units and needs converting first.
    EXPECT_NE(stage.targetAt(stage.artboardToClient(stage.pivotHandlePosition())).kind,
              ui::StageTarget::Kind::PivotHandle);
}

TEST_F(StageController, MotionPathEditorInsertsMovesAndDeletesPoints) {
    const QString id = rect(100, 100, 40, 40, [](model::Layer& l) {
        model::MotionPath path;
        // Three points in a row along x; y and the curve handles keep their defaults.
        for (double x : {0.0, 100.0, 200.0}) {
            model::PathPoint p;
            p.x = x;
            path.points.push_back(p);
        }
        l.motionPath = path;
    });
    ui.setSelection({id});
    ASSERT_TRUE(stage.motionPathEditorVisible());
    // Points are offsets from the rest position (100, 100).
    EXPECT_EQ(stage.targetAt(at(200, 100)).kind, ui::StageTarget::Kind::MotionPathAnchor);
    EXPECT_EQ(stage.targetAt(at(250, 100)).kind, ui::StageTarget::Kind::MotionPathLine);

    // A double-click near the end inserts before the last point.
    ASSERT_TRUE(stage.doubleClick(at(290, 102)));
    ASSERT_EQ(layer(id)->motionPath->points.size(), 4u);
    EXPECT_DOUBLE_EQ(layer(id)->motionPath->points[3].x, 200);
    EXPECT_DOUBLE_EQ(layer(id)->motionPath->points[2].x, 190);

    // Dragging an anchor moves it; pressing it makes it the active point.
    ASSERT_TRUE(stage.pointerDown(at(200, 100), {}));
    EXPECT_EQ(stage.activePathPoint(), 1);
    stage.pointerMove(at(210, 130), {});
    stage.pointerUp(at(210, 130), {});
    // The drag of (10, 30) is added to the point's offset of (100, 0), giving (110, 30). The
    // release has to reach the document through the motion path handler for this to be seen.
    EXPECT_DOUBLE_EQ(layer(id)->motionPath->points[1].x, 110);
    EXPECT_DOUBLE_EQ(layer(id)->motionPath->points[1].y, 30);

    // Delete removes the active point; the first point stays.
    EXPECT_TRUE(stage.keyDown(Qt::Key_Delete));
    EXPECT_EQ(layer(id)->motionPath->points.size(), 3u);
    // Removal clears the active point, so a second press of the key cannot eat into the
    // neighbours.
    EXPECT_FALSE(stage.keyDown(Qt::Key_Delete)) << "no active point any more";
    // The press on the first point is accepted, yet neither the drag nor the delete key changes
    // it: its offset stays 0 and the count stays 3.
    ASSERT_TRUE(stage.pointerDown(at(100, 100), {}));
    stage.pointerMove(at(120, 120), {});
    stage.pointerUp(at(120, 120), {});
    EXPECT_DOUBLE_EQ(layer(id)->motionPath->points[0].x, 0) << "the first point does not move";
    EXPECT_FALSE(stage.keyDown(Qt::Key_Backspace));
    EXPECT_EQ(layer(id)->motionPath->points.size(), 3u);
}

TEST_F(StageController, GuidesGapsAndMarqueeAreShownAndHidden) {
    // One vertical guide at canvas x 200 and no horizontal one. The gap runs from x 100 to 123.6,
    // and its label rounds the size of 23.6 to whole pixels.
    stage.showGuides({{200}, {}}, {ui::SnapGap{"x", {100, 50}, {123.6, 50}, 23.6}});
    EXPECT_EQ(stage.guides().x, std::vector<double>{200});
    ASSERT_EQ(stage.gaps().size(), 1u);
    EXPECT_EQ(ui::gapLabel(stage.gaps()[0].size), "24 px");
    stage.showMarquee(model::Rect{1, 2, 3, 4});
    EXPECT_TRUE(stage.marquee());
    // Taken while the guide is still on, to compare with a second image after hiding.
    const QImage shown = stage.image();
    stage.hideGuides();
    stage.showMarquee(std::nullopt);
    EXPECT_TRUE(stage.guides().empty());
    EXPECT_FALSE(stage.marquee());
    // The guide colour is drawn at the guide's column, over the page.
    const QImage drawn = shown;
    const QColor c = drawn.pixelColor(300, 100);  // canvas x 200 at viewport x 100
    // The page is white, with equal red and green, so a clear lead of red can only come from
    // something drawn over it. The same pixel must differ once the guides are hidden.
    EXPECT_GT(c.red(), c.green() + 40);
    EXPECT_NE(stage.image().pixelColor(300, 100), c);
}

TEST_F(StageController, DrawsAtDisplayResolution) {
    rect(0, 0, 400, 400, [](model::Layer& l) { l.fill = model::Fill::solid("#ff0000"); });
    stage.setDevicePixelRatio(2);
    const QImage image = stage.image();
    // The stage is 800 x 600 client pixels, doubled by the ratio. Client points are doubled too
    // when read from the image: (300, 200) lies on the page, while x 20 is left of its edge at
    // 100.
    EXPECT_EQ(image.size(), QSize(1600, 1200));
    EXPECT_EQ(image.pixelColor(2 * 300, 2 * 200), QColor("#ff0000"));
    EXPECT_EQ(image.pixelColor(2 * 20, 2 * 200).alpha(), 0) << "the workspace around the page stays clear";
}

TEST_F(StageController, ProjectViewHidesTheEditorsAndComesBackOnRender) {
    const QString id = rect(10, 10, 50, 50, [](model::Layer& l) { l.motionPath = model::motionPathPreset("arc"); });
    ui.setSelection({id});
    // Shown before the switch, so that the checks below prove hiding and not a handle that was
    // never there.
    ASSERT_TRUE(stage.pivotHandleVisible());
    stage.renderProject(store.project(), 0);
    EXPECT_TRUE(stage.showingProject());
    EXPECT_FALSE(stage.pivotHandleVisible());
    EXPECT_FALSE(stage.motionPathEditorVisible());
    EXPECT_FALSE(stage.cameraViewVisible());
    EXPECT_TRUE(stage.projectGroup()->visible);
    EXPECT_FALSE(stage.contentGroup()->visible);
    // An ordinary draw is enough to leave the project view: it swaps the two groups back and
    // restores the handle for the selection, which was kept.
    draw();
    EXPECT_FALSE(stage.showingProject());
    EXPECT_TRUE(stage.pivotHandleVisible());
}

TEST_F(StageController, OnlyChangedLayersAreBuiltAgain) {
    const QString a = rect(10, 10, 50, 50);
    rect(100, 10, 50, 50);
    rect(200, 10, 50, 50);
    // The counter only grows, so the test works with differences. It is read after the three rects
    // have been drawn.
    const int before = cache.builtLayers();
    model::updateLayers(store, ui, {a}, [](model::Layer& l) { l.x = 20; });
    EXPECT_EQ(cache.builtLayers(), before + 1);
    EXPECT_EQ(stage.layerBounds(a)->x, 20);
    draw();  // nothing changed
    EXPECT_EQ(cache.builtLayers(), before + 1);
    // Another time builds them all.
    engine::RenderOptions later;
    later.timeMs = 500;
    // The build is called directly with a time of 500 ms. None of the three cached layers fits the
    // new time, so the count goes from before + 1 to before + 4.
    cache.build(*model::getActiveFrame(store, ui), later, 0);
    EXPECT_EQ(cache.builtLayers(), before + 4);
}

}  // namespace

namespace {

using StageDrawing = test::StageFixture;

TEST_F(StageDrawing, CameraViewFollowsTheFrameCamera) {
    EXPECT_FALSE(stage.cameraViewVisible());
    const model::FramePtr frame = model::getActiveFrame(store, ui);
    const model::CameraMove move = engine::defaultCameraMove(*frame, engine::cameraPresets().front().id);
    store.apply([&](model::Project& p) {
        // Frames are held as shared pointers to const, so the camera is set on a copy and the copy
        // replaces the frame. The redraw after apply is what makes the camera view appear.
        model::Frame f = *p.frames.front();
        f.camera = move;
        p.frames.front() = std::make_shared<const model::Frame>(std::move(f));
    });
    EXPECT_TRUE(stage.cameraViewVisible());
    stage.renderProject(store.project(), 100);
    EXPECT_FALSE(stage.cameraViewVisible()) << "no camera outline while the project plays";
}

TEST(ProjectFonts, LayerFontsThenMarksWithTheirStyleLaidOver) {
    model::Project project = model::createProjectRecord();
    const model::Canvas canvas = project.canvas;
    model::Layer title = model::createTextLayer(canvas);
    title.font.family = "Montserrat";
    model::TextMark mark;
    mark.from = 0;
    mark.to = 2;
    mark.style.family = "Playfair Display";
    mark.style.weight = 700;
    // The mark sets family and weight but no size, so the size has to be filled in from the
    // layer's font.
    title.marks = std::vector<model::TextMark>{mark};
    model::Layer inner = model::createTextLayer(canvas);
    inner.font.family = "Inter";
    model::Layer group = model::createRectLayer(canvas);
    // A rect turned into a group by its type. It adds no font of its own; the walk goes into its
    // children and finds the inner text.
    group.type = model::LayerType::Group;
    group.children = {std::make_shared<const model::Layer>(inner)};
    model::Frame frame = *project.frames.front();
    frame.layers = {std::make_shared<const model::Layer>(title), std::make_shared<const model::Layer>(group)};
    project.frames = {std::make_shared<const model::Frame>(frame)};

    const std::vector<model::FontSpec> fonts = ui::projectFonts(project);
    ASSERT_EQ(fonts.size(), 3u);
    EXPECT_EQ(fonts[0].family, "Montserrat");
    EXPECT_EQ(fonts[1].family, "Playfair Display");
    EXPECT_EQ(fonts[1].weight, 700);
    EXPECT_EQ(fonts[1].size, title.font.size) << "what the mark leaves out comes from the layer";
    EXPECT_EQ(fonts[2].family, "Inter");
    // The list follows document order, while the key is sorted by name, so the same families give
    // the same key whatever the layer order.
    EXPECT_EQ(ui::projectFontFamiliesKey(project), "Inter|Montserrat|Playfair Display");
}

}  // namespace
