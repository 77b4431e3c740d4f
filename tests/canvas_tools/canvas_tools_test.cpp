/*
 * Drives the crop overlay, the path point editor and the pen tool through a real editor window
 * with simulated mouse and key events, then checks the project that results. A shared fixture
 * finds the canvas panel, adds layers and converts between workspace pixels and canvas units; each
 * tool's tests build on it. Project snapshots are compared by pointer to show that nothing was
 * written, and the length of the undo history shows how many steps a gesture cost. Tools open and
 * close through the event loop, so events are processed before a test looks for an overlay.
 */
#include "document/factories.h"
#include "document/layer_tree.h"
#include "document/path_geometry.h"
#include "features/stage/canvas_panel.h"
#include "features/stage/crop_logic.h"
#include "features/stage/crop_overlay.h"
#include "features/stage/path_point_editor.h"
#include "features/stage/pen_tool.h"
#include "media/asset_store.h"
#include "render/playback_clock.h"
#include "shell/editor_fixture.h"
#include "shell/primitives/theme.h"
#include "support/screenshots.h"
#include "text/font_engine.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

using namespace tovasco;
using model::pathPoint;

namespace {

// Holds the open panel and its workspace for the tests of all three tools. The lookups go back to
// the editor on every call, because an edit replaces the project snapshot and an old LayerPtr
// would go on showing the old values.
class CanvasToolsTest : public test::EditorFixture {
protected:
    void SetUp() override {
        engine::installTextMeasurer();
        test::EditorFixture::SetUp();
        make();
        panel = find<ui::CanvasPanel>("Canvas");
        ASSERT_TRUE(panel);
        workspace = panel->workspace();
        panel->flush();
    }
    void TearDown() override {
        // Leaves the dark theme in force whatever the test applied, so the light theme of a
        // screenshot can't carry over into the next test.
        ui::applyTheme("dark");
        test::EditorFixture::TearDown();
    }
    model::FramePtr frame() { return model::getActiveFrame(editor->project(), editor->ui()); }
    model::LayerPtr layer(const QString& id) { return model::findLayer(frame()->layers, id); }
    size_t undoSteps() const { return editor->project().history().past.size(); }
    // Takes the layer by value and moves it into the project. The result is the id rather than the
    // pointer, since later edits are looked up by id.
    QString add(model::Layer l) {
        const QString id = model::addLayer(editor->project(), editor->ui(), std::move(l))->id;
        panel->flush();
        return id;
    }
    const model::Canvas& canvas() { return editor->project().project()->canvas; }
    // Inverse of toClient: take off the pan, then divide by the zoom. With the pan at (100, 50)
    // and zoom 1, client (400, 150) is canvas (300, 100).
    QPointF toCanvas(QPoint client) {
        const model::Viewport& v = editor->ui().state().viewport;
        return (QPointF(client) - QPointF(v.x, v.y)) / v.zoom;
    }
    QPoint toClient(QPointF canvasPoint) {
        const model::Viewport& v = editor->ui().state().viewport;
        // Rounds to whole pixels, so a trip through toClient and toCanvas can be off by up to half
        // a pixel divided by the zoom.
        return (QPointF(v.x, v.y) + canvasPoint * v.zoom).toPoint();
    }
    // Stores the picture under the fixed id "img-1" and adds a layer that refers to the same id.
    // The layer carries no pixels itself, so the asset must be in the store for crop mode to show
    // a picture.
    QString addPicture(int width = 400, int height = 200) {
        auto image = std::make_shared<engine::ImageAsset>();
        image->id = "img-1";
        image->name = "Sunset.png";
        image->mime = "image/png";
        image->width = width;
        image->height = height;
        image->image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        // Four coloured quarters, so a screenshot shows where the crop sits.
        image->image.fill(QColor("#f97316"));
        QPainter p(&image->image);
        p.fillRect(0, 0, width / 2, height / 2, QColor("#0ea5e9"));
        p.fillRect(width / 2, height / 2, width / 2, height / 2, QColor("#22c55e"));
        // Painting must be finished before the image is handed to the asset store.
        p.end();
        editor->assets().add(image);
        return add(model::createImageLayer(canvas(), {"img-1", "Sunset.png", double(width), double(height)}));
    }
    // The whole project plays (not only the active frame).
    void playProject() {
        editor->playback().setScope(engine::PlaybackScope::Project, 5000, 0);
        editor->playback().play();
    }
    // Null while no crop overlay is open, which the tests use to check that crop mode has ended.
    // Call it again after closing and reopening rather than keeping the old pointer.
    ui::CropOverlay* cropOverlay() { return find<ui::CropOverlay>("Crop image"); }
    // Mouse events go to the window, as the system sends them, at points of `w`.
    QWindow* win() const { return window->windowHandle(); }
    // Events are sent to the window, so a point inside a widget has to be mapped to window
    // coordinates first.
    QPoint at(QWidget* w, QPoint p) const { return w->mapTo(window.get(), p); }
    void press(QWidget* w, QPoint p) { QTest::mousePress(win(), Qt::LeftButton, {}, at(w, p)); }
    void release(QWidget* w, QPoint p) { QTest::mouseRelease(win(), Qt::LeftButton, {}, at(w, p)); }
    void click(QWidget* w, QPoint p) { QTest::mouseClick(win(), Qt::LeftButton, {}, at(w, p)); }
    void doubleClick(QWidget* w, QPoint p) { QTest::mouseDClick(win(), Qt::LeftButton, {}, at(w, p)); }
    void move(QWidget* w, QPoint p) { QTest::mouseMove(win(), at(w, p)); }
    // A press, moves in steps and (unless `up` is false) a release.
    void drag(QWidget* w, QPoint from, QPoint to, bool up = true) {
        press(w, from);
        // Multiplying before dividing makes the last step land exactly on to: a drag by (30, 20)
        // moves by (6, 4), (12, 8) and so on up to (30, 20).
        for (int i = 1; i <= 5; ++i) move(w, from + (to - from) * i / 5);
        // With up false the button stays down, which lets a test press Escape in the middle of a
        // drag.
        if (up) release(w, to);
    }

    // Set in SetUp and not owned here; the pointers are good only while the fixture's window
    // exists.
    ui::CanvasPanel* panel = nullptr;
    QWidget* workspace = nullptr;
};

// ---------------------------------------------------------------- crop

TEST_F(CanvasToolsTest, CropOverlayShowsThePictureAndAppliesADraggedCrop) {
    const QString id = addPicture();
    panel->requestCrop(id);
    ui::CropOverlay* overlay = cropOverlay();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->geometry(), workspace->rect());
    EXPECT_EQ(overlay->previewSize(), ui::cropPreviewSize(400, 200, workspace->width(), workspace->height()));
    for (const char* text : {"Drag the photo to pan. Drag the lower corner to resize the crop.",
                             "Enter applies \u00b7 Escape cancels"}) {
        bool shown = false;
        for (QLabel* l : overlay->findChildren<QLabel*>()) shown = shown || l->text() == QString::fromUtf8(text);
        EXPECT_TRUE(shown) << text;
    }
    QWidget* area = find("Visible crop area", overlay);
    ASSERT_TRUE(area);
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(area);
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->role(), QAccessible::Slider);
    EXPECT_EQ(slider->text(QAccessible::Value), "100 percent wide by 100 percent high");

    // The lower corner dragged up and left by a quarter and a half of the preview.
    const QSizeF preview = overlay->previewSize();
    QWidget* lower = find("Resize crop from bottom right", overlay);
    ASSERT_TRUE(lower);
    const QPoint from = lower->mapTo(overlay, lower->rect().center());
    // Cut to whole pixels, because the mouse can't move by less. The checks below therefore divide
    // this same by by the preview size instead of expecting exactly 0.75 and 0.5.
    const QPoint by(int(-preview.width() / 4), int(-preview.height() / 2));
    drag(overlay, from, from + by);
    // The crop is kept in fractions of the picture and starts as the whole of it, 1 by 1, so
    // dragging the corner left by a quarter of the preview leaves about 0.75.
    EXPECT_NEAR(overlay->crop().width, 1 + by.x() / preview.width(), 1e-9);
    EXPECT_NEAR(overlay->crop().height, 1 + by.y() / preview.height(), 1e-9);
    // The interface fetched before the drag must report the new value, so its text has to be read
    // from the overlay's current crop.
    EXPECT_EQ(slider->text(QAccessible::Value), ui::cropAreaText(overlay->crop()));
    EXPECT_EQ(slider->text(QAccessible::Value), "75 percent wide by 50 percent high");

    // The rectangle dragged right pans the crop.
    const QPoint centre = area->mapTo(overlay, area->rect().center());
    // The crop is about 0.75 wide, which leaves about 0.25 of free room to the right; a pan by a
    // tenth of the preview fits without being held back at the edge.
    drag(overlay, centre, centre + QPoint(int(preview.width() / 10), 0));
    EXPECT_NEAR(overlay->crop().x, int(preview.width() / 10) / preview.width(), 1e-9);
    test_support::saveScreenshot(panel, "crop-overlay");
    ui::applyTheme("light");
    test_support::saveScreenshot(panel, "crop-overlay-light");
    ui::applyTheme("dark");

    // Copied now, because the overlay is gone once Return has been handled.
    const model::CropRect chosen = overlay->crop();
    const size_t before = undoSteps();
    QTest::keyClick(area, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(cropOverlay());
    EXPECT_FALSE(panel->cropLayerId());
    ASSERT_TRUE(layer(id)->crop);
    EXPECT_EQ(*layer(id)->crop, chosen);
    // The count was taken after both drags, so this one step is the write made by Return.
    EXPECT_EQ(undoSteps(), before + 1);
}

TEST_F(CanvasToolsTest, CropTopLeftHandleStopsAtTheSmallestCrop) {
    const QString id = addPicture();
    model::updateLayers(editor->project(), editor->ui(), {id},
                        [](model::Layer& l) { l.crop = model::CropRect{0.2, 0.2, 0.5, 0.5, {}}; });
    panel->requestCrop(id);
    ui::CropOverlay* overlay = cropOverlay();
    ASSERT_TRUE(overlay);
    QWidget* upper = find("Resize crop from top left", overlay);
    ASSERT_TRUE(upper);
    const QSizeF preview = overlay->previewSize();
    const QPoint from = upper->mapTo(overlay, upper->rect().center());
    // The crop spans 0.2 to 0.7 on both axes. Moving its top left by 0.7 would put it at 0.9,
    // beyond the opposite corner, so it stops at 0.7 − 0.04 = 0.66 and the lower right corner
    // stays put.
    drag(overlay, from, from + QPoint(int(preview.width() * 0.7), int(preview.height() * 0.7)));
    EXPECT_NEAR(overlay->crop().x, 0.66, 1e-9);
    EXPECT_NEAR(overlay->crop().y, 0.66, 1e-9);
    EXPECT_NEAR(overlay->crop().width, 0.04, 1e-9);
    EXPECT_NEAR(overlay->crop().height, 0.04, 1e-9);
}

TEST_F(CanvasToolsTest, CropCancelAndUnchangedApplyLeaveTheLayerAsItWas) {
    const QString id = addPicture();
    // Kept for pointer comparison: the same pointer afterwards means that no edit was made at all,
    // not even one that writes equal values.
    const model::ProjectPtr before = editor->project().project();
    const size_t steps = undoSteps();

    // Escape after a drag: nothing written.
    panel->requestCrop(id);
    ui::CropOverlay* overlay = cropOverlay();
    ASSERT_TRUE(overlay);
    QWidget* lower = find("Resize crop from bottom right", overlay);
    const QPoint from = lower->mapTo(overlay, lower->rect().center());
    drag(overlay, from, from - QPoint(60, 40), false);
    QTest::keyClick(overlay, Qt::Key_Escape);
    // The release arrives after Escape and must not bring the cancelled crop back. It comes before
    // the events are processed because its point is mapped through overlay, which may be deleted
    // there.
    release(overlay, from - QPoint(60, 40));
    QCoreApplication::processEvents();
    EXPECT_FALSE(cropOverlay());
    EXPECT_EQ(editor->project().project(), before);

    // "Cancel" and "Apply crop" of the whole picture change nothing either.
    panel->requestCrop(id);
    ASSERT_TRUE(cropOverlay());
    QTest::mouseClick(find<QPushButton>("Cancel", cropOverlay()), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(cropOverlay());
    panel->requestCrop(id);
    ASSERT_TRUE(cropOverlay());
    // The layer has no crop and the overlay shows the whole picture, so applying must not write a
    // full-size crop or add an undo step.
    QTest::mouseClick(find<QPushButton>("Apply crop", cropOverlay()), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(cropOverlay());
    EXPECT_EQ(editor->project().project(), before);
    EXPECT_EQ(undoSteps(), steps);

    // A crop set back to the whole picture is removed from the layer.
    model::updateLayers(editor->project(), editor->ui(), {id},
                        [](model::Layer& l) { l.crop = model::CropRect{0, 0, 1, 1, {}}; });
    panel->requestCrop(id);
    // Enter on the keypad is a different key code from Return and has to apply too. Here it goes
    // to the overlay itself, not to the crop area.
    QTest::keyClick(cropOverlay(), Qt::Key_Enter);
    QCoreApplication::processEvents();
    EXPECT_FALSE(layer(id)->crop);
}

TEST_F(CanvasToolsTest, CropOfAMissingPictureOffersOnlyClose) {
    // No asset with the id "gone" was added to the store, so the layer is valid but has no picture
    // to show.
    const QString id = add(model::createImageLayer(canvas(), {"gone", "Gone.png", 300, 200}));
    panel->requestCrop(id);
    ui::CropOverlay* overlay = cropOverlay();
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(find("Visible crop area", overlay));
    bool message = false;
    for (QLabel* l : overlay->findChildren<QLabel*>())
        message = message || l->text() == "This photo is missing. Replace it before cropping.";
    EXPECT_TRUE(message);
    test_support::saveScreenshot(panel, "crop-missing-photo");
    const model::ProjectPtr before = editor->project().project();
    QTest::mouseClick(find<QPushButton>("Close", overlay), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(cropOverlay());
    EXPECT_EQ(editor->project().project(), before);
}

TEST_F(CanvasToolsTest, DoubleClickingAPictureOnTheStageOpensCropAndPlaybackClosesIt) {
    const QString id = addPicture();
    const model::LayerPtr picture = layer(id);
    // Aims at the layer's centre, which lies inside the picture whatever size the layer was given.
    doubleClick(workspace, toClient({picture->x + picture->width / 2, picture->y + picture->height / 2}));
    QCoreApplication::processEvents();
    ASSERT_TRUE(cropOverlay());
    EXPECT_EQ(panel->cropLayerId(), id);
    EXPECT_EQ(editor->ui().state().selectedLayerIds, std::vector<QString>{id});
    // Taken with crop mode already open, so the comparison below covers only what starting
    // playback does.
    const model::ProjectPtr before = editor->project().project();
    playProject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(cropOverlay());
    EXPECT_FALSE(panel->cropLayerId());
    EXPECT_EQ(editor->project().project(), before);
    editor->playback().pause();
}

TEST_F(CanvasToolsTest, AVideoIsCroppedOnItsFirstPicture) {
    auto video = std::make_shared<engine::VideoAsset>();
    video->id = "vid-1";
    video->name = "Clip.mp4";
    video->mime = "video/mp4";
    video->width = 180;
    video->height = 320;
    video->durationMs = 4000;
    // One flat colour, so the pixel read in the middle of the preview is the same at whatever
    // scale the poster is drawn.
    video->poster = QImage(180, 320, QImage::Format_ARGB32_Premultiplied);
    video->poster.fill(Qt::green);
    editor->assets().addVideo(video);
    const QString id = add(model::createVideoLayer(canvas(), {"vid-1", "Clip.mp4", 180, 320}));
    const model::LayerPtr clip = layer(id);
    const model::ProjectPtr before = editor->project().project();
    // A double-click on the video on the stage opens crop mode on its first picture.
    doubleClick(workspace, toClient({clip->x + clip->width / 2, clip->y + clip->height / 2}));
    QCoreApplication::processEvents();
    ui::CropOverlay* overlay = cropOverlay();
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(find("Visible crop area", overlay));
    const QSizeF preview = overlay->previewSize();
    EXPECT_EQ(preview, ui::cropPreviewSize(180, 320, workspace->width(), workspace->height()));
    const QImage shown = overlay->grab().toImage();
    // The preview doesn't start at the overlay's corner, so its origin is added to reach its
    // middle.
    const QPoint middle = overlay->previewOrigin() + QPoint(int(preview.width() / 2), int(preview.height() / 2));
    EXPECT_EQ(shown.pixelColor(middle), QColor(Qt::green));
    // Playing the project leaves crop mode without saving.
    playProject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(cropOverlay());
    // Compares the frames only, so other parts of the project are free to differ.
    EXPECT_EQ(editor->project().project()->frames, before->frames);
    editor->playback().pause();
}

// ---------------------------------------------------------------- point editor

class PointEditorTest : public CanvasToolsTest {
protected:
    // An open path (100, 100) → (300, 100) → (300, 300) being edited.
    QString editPath(const QString& data = "M0 0 L100 0 L100 100") {
        // The path data covers 100 by 100 and the layer's box is 200 by 200 at (100, 100), so each
        // data unit counts double: data (100, 0) becomes canvas (100 + 2 · 100, 100) = (300, 100).
        const QString id = add(model::createPathLayer(canvas(), {"zig", "Zig", data}, [](model::Layer& l) {
            l.x = 100;
            l.y = 100;
            l.width = 200;
            l.height = 200;
        }));
        // Whole screen pixels: canvas (0, 0) at (100, 50), zoom 1.
        editor->ui().setViewport({1, 100, 50, false});
        // The layer must be in the project before its id is set. Processing events then lets the
        // panel put up the editor, so pointEditor() can find it on return.
        editor->ui().setEditingPathId(id);
        QCoreApplication::processEvents();
        return id;
    }
    ui::PathPointEditor* pointEditor() { return find<ui::PathPointEditor>("Edit points of Zig"); }
    std::vector<model::PathPoint> points(const QString& id) {
        // Reads the first contour only, and front() needs at least one; the test paths have a
        // single contour.
        return model::pathLayerContours(*layer(id)).front().points;
    }
    // The point's position inside the editor widget, in whole pixels, ready for the mouse helpers.
    // The editor must be open; an index with no point gives (−1, −1), outside the widget.
    QPoint anchor(int i) {
        return pointEditor()->screenPosition({{0, i}, ui::PointPart::Anchor}).value_or(QPointF(-1, -1)).toPoint();
    }
    // The in and out values are offsets from the point itself, not positions: (300, 100, −50, −50,
    // 50, 50) has handle ends at (250, 50) and (350, 150).
    static void expectNear(const model::PathPoint& got, const model::PathPoint& want, double tolerance = 0.01) {
        EXPECT_NEAR(got.x, want.x, tolerance);
        EXPECT_NEAR(got.y, want.y, tolerance);
        EXPECT_NEAR(got.inX, want.inX, tolerance);
        EXPECT_NEAR(got.inY, want.inY, tolerance);
        EXPECT_NEAR(got.outX, want.outX, tolerance);
        EXPECT_NEAR(got.outY, want.outY, tolerance);
    }
};

TEST_F(PointEditorTest, DoubleClickOnACornerGivesItHandles) {
    const QString id = editPath();
    ASSERT_TRUE(pointEditor());
    EXPECT_EQ(pointEditor()->accessibleDescription(),
              QString::fromUtf8("Drag points and handles \u00b7 Alt bends one side \u00b7 Double-click a point for "
                                "corner or curve \u00b7 Enter to finish"));
    const size_t before = undoSteps();
    doubleClick(pointEditor(), anchor(1));
    // d = (next − previous) / 4 = ((300, 300) − (100, 100)) / 4.
    expectNear(points(id)[1], pathPoint(300, 100, -50, -50, 50, 50));
    EXPECT_EQ(undoSteps(), before + 1);
    test_support::saveScreenshot(panel, "point-editor");
    // And back to a corner.
    doubleClick(pointEditor(), anchor(1));
    expectNear(points(id)[1], pathPoint(300, 100));
}

TEST_F(PointEditorTest, ADragIsOneUndoStepAndEscapeLeavesNone) {
    const QString id = editPath();
    ASSERT_TRUE(pointEditor());
    const model::ProjectPtr before = editor->project().project();
    const size_t steps = undoSteps();

    // Escape in the middle of a drag: back as it was, and editing stops.
    const QPoint from = anchor(2);
    drag(pointEditor(), from, from + QPoint(30, 20), false);
    // Unlike the crop overlay, the point editor writes to the project while the drag is still
    // going on.
    EXPECT_NE(editor->project().project(), before);
    QTest::keyClick(pointEditor(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    // Escape has to bring back the very snapshot from before the drag, not a new one with equal
    // values, and without an undo step.
    EXPECT_EQ(editor->project().project(), before);
    EXPECT_EQ(undoSteps(), steps);
    EXPECT_FALSE(editor->ui().state().editingPathId);
    EXPECT_FALSE(pointEditor());

    // A whole drag.
    editor->ui().setEditingPathId(id);
    QCoreApplication::processEvents();
    ASSERT_TRUE(pointEditor());
    // Both arguments are worked out before the drag starts, so the second call to anchor still
    // sees the old position.
    drag(pointEditor(), anchor(2), anchor(2) + QPoint(30, 20));
    EXPECT_EQ(undoSteps(), steps + 1);
    // At zoom 1 a screen pixel is a canvas unit, so (300, 300) moves to (330, 320).
    expectNear(points(id)[2], pathPoint(330, 320));
    // The box follows the moved point.
    EXPECT_NEAR(layer(id)->width, 230, 1e-9);
    EXPECT_NEAR(layer(id)->height, 220, 1e-9);
    editor->project().undo();
    EXPECT_EQ(editor->project().project()->frames, before->frames);

    // A press that moves less than 2 px changes nothing.
    drag(pointEditor(), anchor(1), anchor(1) + QPoint(1, 0));
    EXPECT_EQ(editor->project().project()->frames, before->frames);
}

TEST_F(PointEditorTest, AltBendsOneSideOfACurve) {
    const QString id = editPath();
    ASSERT_TRUE(pointEditor());
    doubleClick(pointEditor(), anchor(1));  // handles (−50, −50) and (50, 50)
    const QPoint out =
        pointEditor()->screenPosition({{0, 1}, ui::PointPart::Out}).value_or(QPointF(-1, -1)).toPoint();
    const QPoint to = out + QPoint(0, -50);  // the outgoing handle to (50, 0)
    // The fixture's drag sends no modifiers, so this one repeats its steps with the modifiers on
    // the press, every move and the release.
    const auto dragWith = [&](Qt::KeyboardModifiers modifiers) {
        QTest::mouseEvent(QTest::MousePress, win(), Qt::LeftButton, modifiers, at(pointEditor(), out));
        for (int i = 1; i <= 5; ++i)
            QTest::mouseEvent(QTest::MouseMove, win(), Qt::LeftButton, modifiers,
                              at(pointEditor(), out + (to - out) * i / 5));
        QTest::mouseEvent(QTest::MouseRelease, win(), Qt::LeftButton, modifiers, at(pointEditor(), to));
    };
    const size_t steps = undoSteps();
    dragWith(Qt::AltModifier);
    expectNear(points(id)[1], pathPoint(300, 100, -50, -50, 50, 0));
    EXPECT_EQ(undoSteps(), steps + 1);
    // Puts the handles back to (−50, −50) and (50, 50), so that out and to are right for the
    // second drag as well.
    editor->project().undo();
    // Without Alt the incoming handle turns opposite and keeps its length.
    dragWith(Qt::NoModifier);
    // The incoming handle is hypot(50, 50) ≈ 70.71 long. With the outgoing one at (50, 0) it turns
    // to point straight left, which makes it (−70.71, 0).
    const double keep = std::hypot(50.0, 50.0);
    expectNear(points(id)[1], pathPoint(300, 100, -keep, 0, 50, 0));
}

TEST_F(PointEditorTest, DeleteRemovesAPointButKeepsTwo) {
    const QString id = editPath();
    ASSERT_TRUE(pointEditor());
    click(pointEditor(), anchor(1));
    QTest::keyClick(pointEditor(), Qt::Key_Delete);
    // The same key could also delete the selected layer; while a point is selected it must take
    // only the point.
    ASSERT_TRUE(layer(id));
    ASSERT_EQ(points(id).size(), 2u);
    // The former third point has moved up to index 1.
    expectNear(points(id)[1], pathPoint(300, 300));
    // The selection has to be cleared, or its index would now name a different point.
    EXPECT_FALSE(pointEditor()->selection());

    // Two points left: Delete is taken and does nothing (the layer stays too).
    const model::ProjectPtr before = editor->project().project();
    click(pointEditor(), anchor(0));
    QTest::keyClick(pointEditor(), Qt::Key_Backspace);
    EXPECT_EQ(editor->project().project(), before);
    ASSERT_TRUE(layer(id));

    // A press away from the points stops editing.
    click(pointEditor(), QPoint(20, workspace->height() - 20));
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->ui().state().editingPathId);
    EXPECT_FALSE(pointEditor());
}

TEST_F(PointEditorTest, HiddenWhilePlayingAndClosedByThePen) {
    const QString id = editPath();
    ASSERT_TRUE(pointEditor());
    playProject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(pointEditor());
    editor->playback().pause();
    QCoreApplication::processEvents();
    // Playback hides the editor but keeps the edited path's id, so it comes back on pause without
    // being opened again.
    ASSERT_TRUE(pointEditor());
    editor->ui().setTool("pen");
    QCoreApplication::processEvents();
    EXPECT_FALSE(pointEditor());
    // Choosing the pen clears the id as well, so the point editor won't return when the pen is put
    // away.
    EXPECT_FALSE(editor->ui().state().editingPathId);
    EXPECT_TRUE(find<ui::PenToolOverlay>("Draw a path"));
    playProject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(find<ui::PenToolOverlay>("Draw a path"));
    editor->playback().pause();
}

TEST_F(PointEditorTest, PointsAreDrawnInTheLayersRotatedSpace) {
    const QString id = editPath();
    model::updateLayers(editor->project(), editor->ui(), {id}, [](model::Layer& l) { l.rotation = 90; });
    QCoreApplication::processEvents();
    ASSERT_TRUE(pointEditor());
    // The first anchor (100, 100) turns a quarter about the centre (200, 200) to (300, 100).
    EXPECT_EQ(anchor(0), toClient({300, 100}));
    const size_t steps = undoSteps();
    // Twenty pixels down the screen, turned back by the layer's 90 degrees, are 20 along its own x
    // axis, so x goes from 100 to 120 and y stays.
    drag(pointEditor(), anchor(0), anchor(0) + QPoint(0, 20));
    EXPECT_EQ(undoSteps(), steps + 1);
    // The layer's x axis points down the screen now; its box stays.
    expectNear(points(id)[0], pathPoint(120, 100));
    // Fitted to the points, x from 120 to 300, the box would be 180 wide, and its centre, which
    // the layer turns about, would move.
    EXPECT_EQ(layer(id)->width, 200);
}

// ---------------------------------------------------------------- pen

class PenTest : public CanvasToolsTest {
protected:
    ui::PenToolOverlay* pen() { return find<ui::PenToolOverlay>("Draw a path"); }
    // The overlay appears only once events have been processed, so pen() can be null straight
    // after setTool.
    void startPen() {
        editor->ui().setTool("pen");
        QCoreApplication::processEvents();
    }
};

TEST_F(PenTest, OneClickAndEnterAddsNothingAndLeavesThePen) {
    startPen();
    ASSERT_TRUE(pen());
    const model::ProjectPtr before = editor->project().project();
    click(pen(), QPoint(300, 300));
    EXPECT_EQ(pen()->state().points.size(), 1u);
    // A single point makes no line, so finishing drops it without touching the project and still
    // returns to the select tool.
    QTest::keyClick(pen(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->project().project(), before);
    EXPECT_EQ(editor->ui().state().tool, "select");
    EXPECT_FALSE(pen());
}

TEST_F(PenTest, TwoClicksAndADoubleClickMakeAnOpenPath) {
    startPen();
    ASSERT_TRUE(pen());
    const size_t layers = frame()->layers.size();
    const QPoint a(300, 300), b(500, 260), c(560, 420);
    click(pen(), a);
    click(pen(), b);
    // A double-click begins with an ordinary press at the same place. That press places c and the
    // second one finishes the path, so three points are expected and not four.
    doubleClick(pen(), c);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->ui().state().tool, "select");
    EXPECT_FALSE(pen());
    ASSERT_EQ(frame()->layers.size(), layers + 1);
    const model::LayerPtr path = frame()->layers.back();
    EXPECT_EQ(path->type, model::LayerType::Path);
    // The new path becomes the selection, ready for the select tool.
    EXPECT_EQ(editor->ui().state().selectedLayerIds, std::vector<QString>{path->id});
    const auto contours = model::pathLayerContours(*path);
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_FALSE(contours[0].closed);
    ASSERT_EQ(contours[0].points.size(), 3u);
    const QPoint clicks[] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        // The clicks are converted with the current viewport, so this holds only as long as
        // finishing a path doesn't pan or zoom.
        EXPECT_NEAR(contours[0].points[size_t(i)].x, toCanvas(clicks[i]).x(), 0.01) << i;
        EXPECT_NEAR(contours[0].points[size_t(i)].y, toCanvas(clicks[i]).y(), 0.01) << i;
    }
}

TEST_F(PenTest, ClickingTheFirstPointClosesAndKeysEditThePoints) {
    startPen();
    ASSERT_TRUE(pen());
    const QPoint a(300, 300), b(500, 300), c(420, 450);
    // Escape with points drops them; the pen stays.
    click(pen(), a);
    QTest::keyClick(pen(), Qt::Key_Escape);
    ASSERT_TRUE(pen());
    EXPECT_TRUE(pen()->state().points.empty());
    EXPECT_EQ(pen()->accessibleDescription(), "Click to place points, drag to make curves. Esc leaves the pen.");

    // A drag makes a smooth point; Backspace takes the last point back.
    click(pen(), a);
    // The press sets the point at b, and the distance to the release becomes the outgoing handle;
    // the incoming one is its mirror image, hence the minus sign in the second check.
    drag(pen(), b, b + QPoint(40, 30));
    ASSERT_EQ(pen()->state().points.size(), 2u);
    EXPECT_EQ(pen()->accessibleDescription(),
              QString::fromUtf8("Click the first point to close \u00b7 Enter or double-click to finish a line \u00b7 "
                                "Backspace undoes a point"));
    // Refers to the pen's current points, so it is read before the next click changes them.
    const model::PathPoint& smooth = pen()->state().points[1];
    EXPECT_NEAR(smooth.outX, toCanvas(b + QPoint(40, 30)).x() - toCanvas(b).x(), 1e-9);
    EXPECT_NEAR(smooth.inY, -(toCanvas(b + QPoint(40, 30)).y() - toCanvas(b).y()), 1e-9);
    click(pen(), c);
    QTest::keyClick(pen(), Qt::Key_Backspace);
    EXPECT_EQ(pen()->state().points.size(), 2u);
    // Places c again after Backspace took it away, so the path has three points for the steps
    // below.
    click(pen(), c);
    // Moves with no button held, so the pointer is away from the last point when the screenshots
    // are taken.
    move(pen(), c + QPoint(-60, 40));
    test_support::saveScreenshot(panel, "pen-mid-path");
    ui::applyTheme("light");
    test_support::saveScreenshot(panel, "pen-mid-path-light");
    ui::applyTheme("dark");

    // Keys typed into a text field are the field's.
    auto* field = new QLineEdit(window.get());
    field->setAccessibleName("Scratch field");
    field->show();
    field->setFocus();
    // If the pen took these keys, Backspace would remove c and Escape would drop the remaining
    // points; all three must still be there.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(pen()->state().points.size(), 3u);
    delete field;

    // A click 5 px from the first point closes the path.
    const size_t layers = frame()->layers.size();
    const size_t steps = undoSteps();
    // The offset (3, 4) is hypot(3, 4) = 5 px long. Such a click counts as the first point itself,
    // so the path closes and gains no fourth point.
    click(pen(), a + QPoint(3, 4));
    QCoreApplication::processEvents();
    EXPECT_FALSE(pen());
    ASSERT_EQ(frame()->layers.size(), layers + 1);
    EXPECT_EQ(undoSteps(), steps + 1);
    const auto contours = model::pathLayerContours(*frame()->layers.back());
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_TRUE(contours[0].closed);
    EXPECT_EQ(contours[0].points.size(), 3u);

    // Escape with no points leaves the pen; P (the pen command) brings it back.
    startPen();
    // The first Escape in this test only dropped the points. With none placed, the same key leaves
    // the pen.
    QTest::keyClick(pen(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->ui().state().tool, "select");
    EXPECT_FALSE(pen());
}

}  // namespace
