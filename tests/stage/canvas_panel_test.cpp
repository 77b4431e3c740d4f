/*
 * Drives the editor's canvas panel with mouse, wheel, key, drag and command input, and checks what
 * reaches the project, the UI state and the stage. Some tests use the panel mounted in the full
 * editor, others a panel of their own whose library inserts and error toasts are recorded. A
 * typical test adds layers in canvas coordinates, turns canvas points into widget positions
 * through the stage, sends input there and reads the result back. Drawing is deferred, so a change
 * reaches the stage with the next paint or flush(), which add() calls. `panel` must be set before
 * client() is used.
 */
#include "features/stage/canvas_panel.h"

#include "document/arrange.h"
#include "document/factories.h"
#include "document/frame_commands.h"
#include "document/layer_tree.h"
#include "features/stage/viewport.h"
#include "media/asset_store.h"
#include "media/media_files.h"
#include "render/icon_sets.h"
#include "render/playback_clock.h"
#include "shell/editor_fixture.h"
#include "shell/primitives/menu.h"
#include "shell/primitives/theme.h"
#include "support/screenshots.h"
#include "text/font_engine.h"

#include <QBuffer>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>

using namespace tovasco;

namespace {

class CanvasPanelTest : public test::EditorFixture {
protected:
    void SetUp() override {
        // Goes before the base set-up, so that nothing built there measures text without a
        // measurer.
        engine::installTextMeasurer();  // as the program does at start-up
        test::EditorFixture::SetUp();
    }
    ui::CanvasPanel* mounted() { return find<ui::CanvasPanel>("Canvas"); }

    // A panel of its own (1000 × 800 workspace area) with a fake library.
    ui::CanvasPanel& standalone() {
        // A test may have made the editor already; it is kept then. The editor's window has a
        // canvas panel of its own beside this one.
        if (!editor) make();
        ui::CanvasPanelDependencies deps;
        // Records "shape.star" and ignores other ids, which the drop of an unknown library item
        // relies on.
        deps.insertLibraryItem = [this](const QString& id, model::Point p) {
            if (id == "shape.star") inserted.emplace_back(id, p);
        };
        // Title and text are joined as "title: text", the form the import test compares.
        deps.errorToast = [this](const QString& title, const QString& text) { toasts.push_back(title + ": " + text); };
        deps.videoPlayback = false;
        host = std::make_unique<QWidget>();
        host->resize(1000, 840);
        panel = new ui::CanvasPanel(*editor, deps, host.get());
        panel->resize(1000, 840);
        // Showing the host and running events gives the panel its size; flush() then brings the
        // stage up to date. Positions from client() depend on both.
        host->show();
        QCoreApplication::processEvents();
        panel->flush();
        return *panel;
    }
    void TearDown() override {
        // The panel is a child of `host` and works on the editor, so it has to go before the base
        // class takes the editor down. Without a standalone panel this does nothing.
        host.reset();
        test::EditorFixture::TearDown();
    }
    // Looked up again at each call, so a check after an edit or an undo sees the document as it is
    // then.
    model::FramePtr frame() { return model::getActiveFrame(editor->project(), editor->ui()); }
    model::LayerPtr layer(const QString& id) { return model::findLayer(frame()->layers, id); }
    QString add(model::Layer l) {
        const QString id = model::addLayer(editor->project(), editor->ui(), std::move(l))->id;
        // The flush makes the new layer known to the stage, so it can be hit or measured at once.
        // Tests with the mounted panel therefore set `panel` before they add layers.
        if (panel) panel->flush();
        return id;
    }
    // Takes and returns the layer by value, so calls nest inside add(). x and y are the top left
    // corner: 100, 100, 200, 120 puts the centre at (200, 160).
    model::Layer box(model::Layer l, double x, double y, double w, double h) {
        l.x = x;
        l.y = y;
        l.width = w;
        l.height = h;
        return l;
    }
    const model::Canvas& canvas() { return editor->project().project()->canvas; }
    // Uses the viewport of the moment, so a position taken before a zoom or pan no longer fits
    // afterwards.
    QPointF client(double x, double y) { return panel->stage().artboardToClient({x, y}); }
    static std::unique_ptr<QMimeData> dragOf(const QString& type, const QString& id) {
        auto mime = std::make_unique<QMimeData>();
        mime->setData(type, id.toUtf8());
        return mime;
    }
    // Puts one picture and one video in the store under the ids the drag tests use. Their pixels
    // are made in memory, so no media file is needed.
    void addAssets() {
        auto image = std::make_shared<engine::ImageAsset>();
        image->id = "img-1";
        image->name = "Sunset.png";
        image->mime = "image/png";
        image->width = 200;
        image->height = 100;
        image->image = QImage(200, 100, QImage::Format_ARGB32_Premultiplied);
        image->image.fill(Qt::blue);
        editor->assets().add(image);
        auto video = std::make_shared<engine::VideoAsset>();
        video->id = "vid-1";
        video->name = "Clip.mp4";
        video->mime = "video/mp4";
        video->width = 320;
        video->height = 180;
        video->durationMs = 4000;
        video->poster = QImage(320, 180, QImage::Format_ARGB32_Premultiplied);
        video->poster.fill(Qt::green);
        editor->assets().addVideo(video);
    }

    // Owns the standalone panel through Qt's parent link, which is why `panel` is a plain pointer.
    // In the mounted tests it stays empty.
    std::unique_ptr<QWidget> host;
    ui::CanvasPanel* panel = nullptr;
    std::vector<std::pair<QString, model::Point>> inserted;
    QStringList toasts;
};

TEST_F(CanvasPanelTest, MountedInTheEditorAndFittedToItsWorkspace) {
    make();
    ui::CanvasPanel* p = mounted();
    ASSERT_TRUE(p);
    panel = p;
    const model::EditorUiState& s = editor->ui().state();
    // Without a laid-out workspace the comparison with `fit` would say nothing.
    ASSERT_GT(s.workspaceSize.width, 0);
    const model::Viewport fit = ui::fitViewport(s.workspaceSize, canvas().width, canvas().height);
    EXPECT_EQ(s.viewport, fit);
    EXPECT_EQ(p->footerText(), frame()->name + QString::fromUtf8(" \u00b7 1080 \u00d7 1080"));
    EXPECT_TRUE(find<QWidget>("Zoom", p));

    // The View commands act on the viewport.
    editor->commands().runCommand("zoom-in");
    // One step multiplies the zoom by 1.25. The fitted zoom is an arbitrary fraction, hence the
    // tolerance.
    EXPECT_NEAR(editor->ui().state().viewport.zoom, fit.zoom * 1.25, 1e-12);
    // Zooming by hand ends the fitted state, which decides whether a new canvas size fits the view
    // again.
    EXPECT_FALSE(editor->ui().state().viewport.fitted);
    editor->commands().runCommand("actual-size");
    EXPECT_DOUBLE_EQ(editor->ui().state().viewport.zoom, 1);
    EXPECT_TRUE(find<QPushButton>("Zoom level 100%", p));
    editor->commands().runCommand("zoom-out");
    // One step out divides by 1.25: 1 / 1.25 = 0.8.
    EXPECT_DOUBLE_EQ(editor->ui().state().viewport.zoom, 0.8);
    editor->commands().runCommand("zoom-to-fit");
    EXPECT_EQ(editor->ui().state().viewport, fit);

    // A new canvas size fits again while fitted.
    editor->project().apply([](model::Project& pr) { pr.canvas.height = 1920; });
    // The height went from 1080 to 1920 after "zoom-to-fit", so the expected view is worked out
    // again from the new size.
    EXPECT_EQ(editor->ui().state().viewport,
              ui::fitViewport(editor->ui().state().workspaceSize, canvas().width, canvas().height));
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Returns false so that the widget still gets the event and really paints.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST_F(CanvasPanelTest, AnIdleStagePaintsNothingAndAChangePaintsOnce) {
    ui::CanvasPanel& p = standalone();
    PaintCounter counter;
    p.workspace()->installEventFilter(&counter);
    // Lets the paints left over from showing the panel finish, so that they are not counted below.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
    counter.paints = 0;
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
    EXPECT_EQ(counter.paints, 0) << "nothing changed, nothing painted";
    // Several changes before the next paint are drawn together, at that paint.
    const int built = p.renderCache().builtLayers();
    // Calls addLayer() directly because add() would flush and draw after each layer.
    for (int i = 0; i < 3; ++i)
        model::addLayer(editor->project(), editor->ui(), box(model::createRectLayer(canvas()), 100.0 * i, 100, 80, 80));
    EXPECT_EQ(p.renderCache().builtLayers(), built) << "nothing is drawn before the paint";
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
    EXPECT_GE(counter.paints, 1);
    // Room for one extra paint, but a paint for each of the three changes would fail.
    EXPECT_LE(counter.paints, 2);
    // One cache entry is built for each new rectangle; the layers that were there are not built
    // again.
    EXPECT_EQ(p.renderCache().builtLayers(), built + 3);
    p.workspace()->removeEventFilter(&counter);
}

TEST_F(CanvasPanelTest, AnIconShowsOnceItsSetHasLoaded) {
    ui::CanvasPanel& p = standalone();
    // At zoom 1 and without an offset, canvas points and pixels of the stage image coincide, so
    // the pixel read below can be given in canvas coordinates.
    editor->ui().setViewport({1, 0, 0, false});
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // The filled set is read only when something first draws from it: here, the stage.
    model::Layer icon = box(model::createIconLayer(canvas(), "Square"), 0, 0, 400, 400);
    icon.iconStyle = "fill";
    icon.fill = model::Fill::solid("#ff0000");
    add(std::move(icon));
    // Three steps are needed here: the load finishes, the event loop tells the panel about it, and
    // the flush draws the icon again.
    engine::loadFilledIcons().waitForFinished();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    p.flush();
    // Left of the middle and halfway down the 400 × 400 icon, in the body of the square, where an
    // outline would leave no red.
    const QColor c = p.stage().image().pixelColor(120, 200);
    EXPECT_GT(c.red(), 150);
    EXPECT_LT(c.green(), 100) << "the filled square is drawn once its set is there";
}

TEST_F(CanvasPanelTest, ZoomControlButtonsMenuAndLimits) {
    ui::CanvasPanel& p = standalone();
    // Searched below `p`, since the editor's own panel has a button with the same name.
    QPushButton* in = find<QPushButton>("Zoom in", &p);
    QPushButton* out = find<QPushButton>("Zoom out", &p);
    QPushButton* fit = find<QPushButton>("Fit to screen", &p);
    ASSERT_TRUE(in && out && fit);
    ui::setZoom(editor->ui(), 1);
    QTest::mouseClick(in, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(editor->ui().state().viewport.zoom, 1.25);
    EXPECT_EQ(p.zoomControl()->levelButton()->text(), "125%");
    EXPECT_EQ(p.zoomControl()->levelButton()->accessibleName(), "Zoom level 125%");
    // 8 is the upper limit of the zoom and 0.05 the lower one. At each limit the button that would
    // go past it is disabled and the other stays usable.
    ui::setZoom(editor->ui(), 8);
    EXPECT_FALSE(in->isEnabled());
    EXPECT_TRUE(out->isEnabled());
    ui::setZoom(editor->ui(), 0.05);
    EXPECT_FALSE(out->isEnabled());
    EXPECT_TRUE(in->isEnabled());

    QStringList items;
    for (QAction* a : p.zoomControl()->menu()->actions())
        if (!a->isSeparator()) items << ui::MenuContent::textOf(a);
    EXPECT_EQ(items, (QStringList{"Fit to screen", "25%", "50%", "100%", "200%"}));
    // The index counts the separator that the list above leaves out: "Fit to screen" is 0, the
    // separator 1, "25%" 2 and "50%" 3.
    p.zoomControl()->menu()->actions()[3]->trigger();  // 50%
    EXPECT_DOUBLE_EQ(editor->ui().state().viewport.zoom, 0.5);
    QTest::mouseClick(fit, Qt::LeftButton);
    EXPECT_TRUE(editor->ui().state().viewport.fitted);
}

TEST_F(CanvasPanelTest, CtrlWheelZoomsAboutThePointerAndTheWheelPans) {
    ui::CanvasPanel& p = standalone();
    ui::setZoom(editor->ui(), 1);
    const model::Viewport start = editor->ui().state().viewport;
    const QPointF at(300, 200);
    // The canvas point under the pointer is noted before the zoom; zooming about the pointer means
    // that it maps back to the same widget position afterwards.
    const QPointF canvasPoint = p.stage().clientToArtboard(at);
    QWheelEvent zoom(at, p.workspace()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(p.workspace(), &zoom);
    // The factor is exp(-120 × 0.0025) = exp(-0.3), about 0.74, starting from a zoom of 1.
    EXPECT_NEAR(editor->ui().state().viewport.zoom, std::exp(-120 * 0.0025), 1e-12);
    EXPECT_NEAR(p.stage().artboardToClient(canvasPoint).x(), at.x(), 1e-9);
    EXPECT_NEAR(p.stage().artboardToClient(canvasPoint).y(), at.y(), 1e-9);

    QWheelEvent pan(at, p.workspace()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
    // Taken after the zoom, which moved the offsets as well; comparing with `start` would mix both
    // changes.
    const model::Viewport beforePan = editor->ui().state().viewport;
    QApplication::sendEvent(p.workspace(), &pan);
    // The wheel delta is added to the offset unscaled, and a vertical turn leaves x alone.
    EXPECT_DOUBLE_EQ(editor->ui().state().viewport.y, beforePan.y - 120);
    EXPECT_DOUBLE_EQ(editor->ui().state().viewport.x, beforePan.x);
    EXPECT_NE(start, editor->ui().state().viewport);
}

TEST_F(CanvasPanelTest, APictureDroppedOverTheHandlesOfASelectedShapeFillsIt) {
    ui::CanvasPanel& p = standalone();
    addAssets();
    // The square spans 100 to 160 both ways, so the drop point (158, 158) is 2 units inside its
    // corner.
    const QString square = add(box(model::createRectLayer(canvas()), 100, 100, 60, 60));
    editor->ui().setSelection({square});
    p.flush();
    const size_t n = frame()->layers.size();
    // Just inside the corner, where the resize handle is drawn.
    const QPointF corner = client(158, 158);
    // Makes sure the handle really lies under the pointer; without that the drop would hit the
    // plain shape and prove nothing.
    ASSERT_EQ(p.stage().targetAt(corner).kind, ui::StageTarget::Kind::TransformerAnchor);
    p.dragOver(*dragOf(engine::imageAssetDragType, "img-1"), corner);
    EXPECT_TRUE(p.dropHighlight());
    EXPECT_TRUE(p.drop(*dragOf(engine::imageAssetDragType, "img-1"), corner));
    // An unchanged layer count shows that the picture became the fill and no new layer was added.
    EXPECT_EQ(frame()->layers.size(), n);
    EXPECT_EQ(layer(square)->fill.type, model::FillType::Image);
    EXPECT_EQ(layer(square)->fill.assetId, "img-1");
}

TEST_F(CanvasPanelTest, DropsPerTargetKind) {
    ui::CanvasPanel& p = standalone();
    addAssets();
    const QString ellipse = add(box(model::createEllipseLayer(canvas()), 100, 100, 200, 200));
    const QString text = add(box(model::createTextLayer(canvas()), 500, 100, 300, 80));
    const QString placeholder = add(box(model::createImageLayer(canvas(), {"", "Image", 100, 100},
                                                                [](model::Layer& l) { l.placeholder = true; }),
                                        100, 500, 200, 200));
    const QString rect = add(box(model::createRectLayer(canvas()), 500, 500, 200, 200));
    model::selectLayers(editor->ui(), {ellipse, rect});
    // The group's box runs from 100 to 700 both ways and so covers the placeholder and part of the
    // text. The drops on those still reach them: the group is hit where one of its members is, not
    // across its whole box.
    const QString group = model::groupSelectedLayers(editor->project(), editor->ui())->id;
    p.flush();
    // Cleared so that a selection reported after a drop comes from that drop.
    editor->ui().setSelection({});
    const auto count = [this] { return frame()->layers.size(); };

    // A library item goes to the injected insert with the canvas point.
    EXPECT_TRUE(p.drop(*dragOf(ui::libraryItemDragType, "shape.star"), client(40, 60)));
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_NEAR(inserted[0].second.x, 40, 1e-9);
    EXPECT_NEAR(inserted[0].second.y, 60, 1e-9);

    // A video on an ellipse fills it (with its group entered, the ellipse is
    // the layer under the pointer).
    editor->ui().setEnteredGroupId(group);
    size_t n = count();
    p.drop(*dragOf(engine::videoAssetDragType, "vid-1"), client(200, 200));
    // Same count, so the video went into the ellipse; the same drop with the group not entered
    // adds a layer further down.
    EXPECT_EQ(count(), n);
    EXPECT_EQ(layer(ellipse)->fill.type, model::FillType::Video);
    EXPECT_EQ(layer(ellipse)->fill.assetId, "vid-1");
    EXPECT_EQ(editor->ui().state().selectedLayerIds, std::vector<QString>{ellipse});
    // Else the group is the layer there, and a group takes no video fill.
    editor->ui().setEnteredGroupId(std::nullopt);
    p.drop(*dragOf(engine::videoAssetDragType, "vid-1"), client(200, 200));
    EXPECT_EQ(count(), n + 1);
    // The stage must know the layer just added before the next drop looks for its target.
    p.flush();

    // A picture on a placeholder replaces it; on a text it becomes its fill;
    // on a group it adds an image layer.
    p.drop(*dragOf(engine::imageAssetDragType, "img-1"), client(200, 600));
    EXPECT_EQ(layer(placeholder)->assetId, "img-1");
    EXPECT_EQ(layer(placeholder)->name, "Sunset.png");
    // The flag is optional, so a missing one and an explicit false both count as no longer a
    // placeholder.
    EXPECT_FALSE(layer(placeholder)->placeholder.value_or(false));
    EXPECT_EQ(editor->ui().state().selectedLayerIds, std::vector<QString>{placeholder});
    p.drop(*dragOf(engine::imageAssetDragType, "img-1"), client(600, 140));
    EXPECT_EQ(layer(text)->fill.type, model::FillType::Image);
    EXPECT_EQ(editor->ui().state().selectedLayerIds, std::vector<QString>{text});
    n = count();
    // The centre of the grouped rectangle. The group is not entered, so the group is the target
    // and the rectangle gets no fill.
    p.drop(*dragOf(engine::imageAssetDragType, "img-1"), client(600, 600));
    EXPECT_EQ(count(), n + 1);
    EXPECT_EQ(frame()->layers.back()->type, model::LayerType::Image);
    p.flush();

    // A video on a text adds a video layer at the drop point.
    n = count();
    p.drop(*dragOf(engine::videoAssetDragType, "vid-1"), client(600, 140));
    ASSERT_EQ(count(), n + 1);
    const model::LayerPtr video = frame()->layers.back();
    EXPECT_EQ(video->type, model::LayerType::Video);
    // The new layer is centred on the drop point; the tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(video->x + video->width / 2, 600, 1);
    // The text keeps the picture from the earlier drop.
    EXPECT_EQ(layer(text)->fill.type, model::FillType::Image);
    p.flush();

    // Ids nobody knows, and sound, do nothing.
    const auto document = editor->project().project();
    p.drop(*dragOf(ui::libraryItemDragType, "shape.unknown"), client(40, 60));
    p.drop(*dragOf(engine::videoAssetDragType, "nope"), client(600, 140));
    p.drop(*dragOf(engine::imageAssetDragType, "nope"), client(900, 900));
    // An id of 300 characters is handled like any other that is not in the store.
    p.drop(*dragOf(engine::imageAssetDragType, QString(300, 'x')), client(900, 900));
    // Compares with the document held before the four drops, so even an edit that was made and
    // taken back would have to restore it.
    EXPECT_EQ(editor->project().project(), document);
    EXPECT_EQ(inserted.size(), 1u);
    // Sound is refused by its type, both while dragging and on the drop itself.
    EXPECT_FALSE(p.acceptsDrag(*dragOf(engine::audioAssetDragType, "aud-1")));
    EXPECT_FALSE(p.drop(*dragOf(engine::audioAssetDragType, "aud-1"), client(40, 60)));
}

TEST_F(CanvasPanelTest, DragHighlightsTheLayerThatWouldTakeTheDrop) {
    ui::CanvasPanel& p = standalone();
    addAssets();
    const QString rect = add(box(model::createRectLayer(canvas()), 100, 100, 200, 200));
    add(box(model::createLineLayer(canvas()), 500, 500, 200, 10));
    p.dragOver(*dragOf(engine::videoAssetDragType, "vid-1"), client(200, 200));
    ASSERT_TRUE(p.dropHighlight());
    // The highlight is in widget coordinates and the bounds in canvas ones, so the corner is
    // converted before comparing.
    const auto b = *p.stage().layerBounds(rect);
    EXPECT_NEAR(p.dropHighlight()->left(), client(b.x, b.y).x(), 1e-9);
    EXPECT_TRUE(p.dragHovering());
    // The line covers 500 to 700 by 500 to 510, so this point lies on it. The drag goes straight
    // there from the rectangle, whose highlight must go.
    p.dragOver(*dragOf(engine::imageAssetDragType, "img-1"), client(600, 505));
    EXPECT_FALSE(p.dropHighlight()) << "a line takes no picture";
    p.dragLeft();
    EXPECT_FALSE(p.dragHovering());
}

TEST_F(CanvasPanelTest, DroppedFilesGoThroughTheImportAndItsLimits) {
    ui::CanvasPanel& p = standalone();
    const QString png = path("Red dot.png");
    QImage red(40, 20, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(png));
    // The name says picture but the content does not, so the file is taken into the import and
    // fails at decoding.
    const QString bad = path("notes.png");
    {
        // The block closes the file, so its text is written out before the drop reads it.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a picture");
    }
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(png), QUrl::fromLocalFile(bad)});
    const size_t n = frame()->layers.size();
    // The files are decoded away from the window, then placed.
    QSignalSpy placed(&p, &ui::CanvasPanel::dropImported);
    // drop() returns as soon as the import has begun; importingDrop() stays true until
    // dropImported is sent.
    EXPECT_TRUE(p.drop(mime, client(300, 300)));
    EXPECT_TRUE(p.importingDrop());
    ASSERT_TRUE(placed.wait(10000));
    EXPECT_FALSE(p.importingDrop());
    // Two files, one layer: the one that cannot be decoded leads to a toast and does not hold up
    // the other.
    ASSERT_EQ(frame()->layers.size(), n + 1);
    EXPECT_EQ(frame()->layers.back()->type, model::LayerType::Image);
    EXPECT_NEAR(frame()->layers.back()->x + frame()->layers.back()->width / 2, 300, 1);
    EXPECT_EQ(editor->assets().assets().size(), 1u);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts[0].startsWith("Couldn't import a file: ")) << toasts[0].toStdString();

    // A file that went away before the drop is named in a toast.
    toasts.clear();
    QMimeData gone;
    gone.setUrls({QUrl::fromLocalFile(path("vanished.png"))});
    // The drop is still accepted, because a missing file is noticed when it is read, not when it
    // is dropped.
    EXPECT_TRUE(p.drop(gone, client(300, 300)));
    ASSERT_TRUE(placed.wait(10000));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0], "Couldn't import a file: vanished.png could not be read.");
    const auto read = ui::readDroppedFile(png);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "Red dot.png");
    EXPECT_EQ(read->type, "image/png");

    // A project file is left to the window.
    QMimeData project;
    project.setUrls({QUrl::fromLocalFile(path("design.tovmo"))});
    // Refusing the drag here leaves it to the widgets around the panel.
    EXPECT_FALSE(p.acceptsDrag(project));
}

TEST_F(CanvasPanelTest, CropRequestsAreTakenForPicturesOfTheActiveFrame) {
    ui::CanvasPanel& p = standalone();
    // No asset "img-x" is in the store; the crop request below is taken all the same, since the
    // layer is a picture.
    const QString image = add(box(model::createImageLayer(canvas(), {"img-x", "Pic", 100, 100}), 100, 100, 300, 300));
    const QString text = add(box(model::createTextLayer(canvas()), 500, 100, 300, 80));
    QSignalSpy requested(&p, &ui::CanvasPanel::cropRequested);
    QSignalSpy ended(&p, &ui::CanvasPanel::cropEnded);
    // A text layer and an id without a layer are both ignored, without any signal.
    p.requestCrop(text);
    p.requestCrop("missing");
    EXPECT_EQ(requested.count(), 0);
    // A double-click on the picture asks for crop mode.
    QTest::mouseDClick(p.workspace(), Qt::LeftButton, {}, client(250, 250).toPoint());
    ASSERT_EQ(requested.count(), 1);
    // The signal carries the id of the layer to crop as its first argument.
    EXPECT_EQ(requested.at(0).at(0).toString(), image);
    EXPECT_EQ(p.cropLayerId(), image);
    EXPECT_EQ(editor->ui().state().selectedLayerIds, std::vector<QString>{image});
    // Playing the project ends it without saving.
    editor->playback().setScope(engine::PlaybackScope::Project, 6000, 0);
    editor->playback().play();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(p.cropLayerId());
    // Stops the playback so that it does not run on into the tear-down.
    editor->playback().pause();
}

TEST_F(CanvasPanelTest, PlaybackDrawsTheProjectAndHidesTheSelection) {
    ui::CanvasPanel& p = standalone();
    const QString id = add(box(model::createRectLayer(canvas()), 100, 100, 300, 300));
    editor->ui().setSelection({id});
    // Shows that the handles are there first, so that their absence during playback means
    // something.
    EXPECT_EQ(p.stage().transformerNodes().size(), 1u);
    editor->playback().setScope(engine::PlaybackScope::Project, 6000, 0);
    editor->playback().play();
    p.flush();
    EXPECT_TRUE(p.stage().showingProject());
    EXPECT_TRUE(p.stage().transformerNodes().empty());
    // No gesture starts while the project plays.
    QTest::mouseClick(p.workspace(), Qt::LeftButton, {}, client(900, 900).toPoint());
    // The click landed at (900, 900), off the rectangle; the selection must stay as it was.
    EXPECT_EQ(editor->ui().state().selectedLayerIds, std::vector<QString>{id});
    editor->playback().pause();
    p.flush();
    EXPECT_FALSE(p.stage().showingProject());
    EXPECT_EQ(p.stage().transformerNodes().size(), 1u);
}

TEST_F(CanvasPanelTest, TransitionPreviewDrawsTheProjectUntilAPressStopsIt) {
    ui::CanvasPanel& p = standalone();
    // Kept because adding a frame can change which one is active; the transition is set on this
    // frame and leads into the new one.
    const QString first = frame()->id;
    model::addFrame(editor->project(), editor->ui());
    model::TransitionPatch patch;
    patch.type = "fade";
    patch.durationMs = 600;
    model::setFrameTransition(editor->project(), first, patch);
    model::activateFrame(editor->project(), editor->ui(), first);
    engine::TransitionPreview& preview = editor->context().transitionPreview();
    // Starts with the transition at index 0, between the two frames. play() reports whether there
    // was one to show.
    ASSERT_TRUE(preview.play(engine::playbackTimeline(editor->project().project()), 0));
    p.flush();
    EXPECT_TRUE(p.stage().showingProject());
    // Any point of the workspace will do: the press ends the preview wherever it lands.
    QTest::mousePress(p.workspace(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(p.workspace(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(preview.isPlaying());
    p.flush();
    EXPECT_FALSE(p.stage().showingProject());
}

// A person selects a layer, drags it to the canvas centre where it snaps,
// turns it with the rotate anchor and undoes both.
TEST_F(CanvasPanelTest, SelectDragSnapRotateAndUndoWithTheMouse) {
    make();
    panel = mounted();
    ASSERT_TRUE(panel);
    QWidget* workspace = find<QWidget>("Canvas workspace", panel);
    ASSERT_TRUE(workspace);
    const QString id = add(box(model::createRectLayer(canvas()), 100, 100, 200, 120));
    panel->flush();
    // Held as the layer was before both gestures, for the comparison after the second undo.
    const auto original = layer(id);

    QTest::mouseClick(workspace, Qt::LeftButton, {}, client(200, 160).toPoint());
    ASSERT_EQ(editor->ui().state().selectedLayerIds, std::vector<QString>{id});

    // Its centre (200, 160) goes to about the canvas centre (540, 540), 2 screen px off.
    const QPoint from = client(200, 160).toPoint();
    const QPoint to = client(540, 540).toPoint() + QPoint(2, -2);
    QTest::mousePress(workspace, Qt::LeftButton, {}, from);
    // The steps are rounded to whole pixels, and the tenth lands exactly on `to`.
    for (int i = 1; i <= 10; ++i) QTest::mouseMove(workspace, from + (to - from) * i / 10);
    // The guides are canvas coordinates: half of 1080 is 540 on both axes.
    EXPECT_EQ(panel->stage().guides().x, std::vector<double>{540});
    EXPECT_EQ(panel->stage().guides().y, std::vector<double>{540});
    QTest::mouseRelease(workspace, Qt::LeftButton, {}, to);
    // Snapped exactly, in spite of the 2 px: 540 - 200 / 2 = 440 and 540 - 120 / 2 = 480.
    EXPECT_DOUBLE_EQ(layer(id)->x, 440);
    EXPECT_DOUBLE_EQ(layer(id)->y, 480);
    EXPECT_TRUE(panel->stage().guides().empty());
    // The handles must follow the moved layer before the position of the rotate anchor is read.
    panel->flush();

    // The rotate anchor taken to the right of the centre turns it by 90°.
    const QPoint rotate = panel->stage().anchorPosition(std::nullopt)->toPoint();
    const QPoint centre = client(540, 540).toPoint();
    QTest::mousePress(workspace, Qt::LeftButton, {}, rotate);
    for (int i = 1; i <= 6; ++i) {
        // The anchor sits above the centre, at -90° with y pointing down. The pointer goes from
        // -73° to 2°, a turn of 92° that snaps to 90°.
        const double a = (90.0 * i / 6 - 90 + 2) * M_PI / 180;  // ends 2° past 90
        QTest::mouseMove(workspace, centre + QPoint(int(std::lround(100 * std::cos(a))), int(std::lround(100 * std::sin(a)))));
    }
    // The release is also slightly off, about 1.7° past the right-hand side, and still snaps to
    // 90°.
    QTest::mouseRelease(workspace, Qt::LeftButton, {}, centre + QPoint(100, 3));
    EXPECT_DOUBLE_EQ(layer(id)->rotation, 90);
    EXPECT_NEAR(layer(id)->x + layer(id)->width / 2, 540, 0.01) << "turned about its centre";

    // Each gesture is one undo step whatever the number of mouse moves: the first undo takes back
    // the turn and keeps the move, the second takes back the move.
    editor->commands().runCommand("undo");
    EXPECT_DOUBLE_EQ(layer(id)->rotation, 0);
    EXPECT_DOUBLE_EQ(layer(id)->x, 440);
    editor->commands().runCommand("undo");
    EXPECT_EQ(*layer(id), *original);
}

TEST_F(CanvasPanelTest, EscapeDuringAMouseDragLeavesNoUndoStep) {
    make();
    panel = mounted();
    QWidget* workspace = find<QWidget>("Canvas workspace", panel);
    const QString id = add(box(model::createRectLayer(canvas()), 100, 100, 200, 120));
    const auto document = editor->project().project();
    // Adding the layer may already have left an undo step, so the state is compared with this
    // value and not with false.
    const bool couldUndo = editor->project().canUndo();
    const QPoint from = client(200, 160).toPoint();
    QTest::mousePress(workspace, Qt::LeftButton, {}, from);
    QTest::mouseMove(workspace, from + QPoint(40, 40));
    QTest::mouseMove(workspace, from + QPoint(80, 40));
    QTest::keyClick(workspace, Qt::Key_Escape);
    // The release that follows Escape must not commit the cancelled drag.
    QTest::mouseRelease(workspace, Qt::LeftButton, {}, from + QPoint(80, 40));
    EXPECT_EQ(editor->project().project(), document);
    EXPECT_EQ(editor->project().canUndo(), couldUndo);
    // A transaction left open would swallow later edits into the same step.
    EXPECT_FALSE(editor->project().inTransaction());
    (void)id;
}

TEST_F(CanvasPanelTest, AltAnywhereInTheWindowFreesThePivotHandle) {
    make();
    panel = mounted();
    const QString id = add(box(model::createRectLayer(canvas()), 100, 100, 200, 120));
    editor->ui().setSelection({id});
    QPushButton* zoomIn = find<QPushButton>("Zoom in", panel);
    ASSERT_TRUE(zoomIn);
    EXPECT_FALSE(panel->stage().pivotHandleInteractive());
    // The key goes to a button outside the stage, so the panel has to follow Alt beyond its own
    // workspace.
    QTest::keyPress(zoomIn, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(panel->stage().pivotHandleInteractive());
    QTest::keyRelease(zoomIn, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_FALSE(panel->stage().pivotHandleInteractive());
}

TEST_F(CanvasPanelTest, Screenshots) {
    if (!test_support::screenshotsWanted()) GTEST_SKIP() << "TOVASCO_SCREENSHOTS names no folder";
    make();
    panel = mounted();
    QWidget* workspace = find<QWidget>("Canvas workspace", panel);
    // Gives each layer its own flat colour so that they can be told apart in the pictures.
    const auto solid = [](model::Layer l, const char* colour) {
        l.fill = model::Fill::solid(colour);
        return l;
    };
    // A rotated text, selected.
    const QString title = add(box(model::createTextLayer(canvas(), model::TextPreset::Heading, [](model::Layer& l) {
                                      l.text = "Summer sale";
                                      l.rotation = -12;
                                  }),
                                  240, 160, 600, 140));
    add(solid(box(model::createRectLayer(canvas()), 120, 560, 200, 200), "#0ea5e9"));
    add(solid(box(model::createEllipseLayer(canvas()), 760, 560, 200, 200), "#f59e0b"));
    const QString middle = add(solid(box(model::createRectLayer(canvas()), 420, 600, 220, 160), "#8b5cf6"));
    editor->ui().setSelection({title});
    panel->flush();
    QCoreApplication::processEvents();
    test_support::saveScreenshot(panel, "stage-rotated-text");

    // A snapped move between two layers: equal gaps and the centre guide.
    editor->ui().setSelection({middle});
    panel->flush();
    const QPoint from = client(530, 680).toPoint();
    // Centred at x 540, the 220 wide layer spans 430 to 650. That leaves 110 to the left
    // neighbour, which ends at 320, and 110 to the right one, which begins at 760.
    const QPoint to = client(540, 640).toPoint() + QPoint(1, 0);
    QTest::mousePress(workspace, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 5; ++i) QTest::mouseMove(workspace, from + (to - from) * i / 5);
    QCoreApplication::processEvents();
    // Saved before the release, because the guides go when the drag ends.
    test_support::saveScreenshot(panel, "stage-snapped-move");
    QTest::mouseRelease(workspace, Qt::LeftButton, {}, to);

    // A motion path being edited.
    model::updateLayers(editor->project(), editor->ui(), {middle},
                        [](model::Layer& l) { l.motionPath = model::motionPathPreset("s-curve"); });
    editor->ui().setSelection({middle});
    panel->flush();
    QCoreApplication::processEvents();
    test_support::saveScreenshot(panel, "stage-motion-path");

    ui::applyTheme("light");
    QCoreApplication::processEvents();
    test_support::saveScreenshot(panel, "stage-motion-path-light");
    // The theme applies to the whole application, so it is set back for the tests that follow.
    ui::applyTheme("dark");
}

}  // namespace

TEST_F(CanvasPanelTest, ARightClickOpensTheLayerMenuOverALayerAndTheCanvasMenuElsewhere) {
    ui::CanvasPanel& p = standalone();
    const QString a = add(box(model::createRectLayer(canvas()), 100, 100, 200, 200));
    const QString b = add(box(model::createEllipseLayer(canvas()), 600, 600, 200, 200));
    model::selectLayers(editor->ui(), {b});
    p.flush();
    // Reads the menu that is open now; the list is empty when there is none.
    auto menuItems = [] {
        QStringList out;
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            for (QAction* action : menu->actions())
                if (!action->isSeparator()) out << ui::MenuContent::textOf(action);
        return out;
    };
    // The open popup is the active one for the whole application, so it has to be gone before the
    // next right-click is checked.
    auto closeMenu = [] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        QCoreApplication::processEvents();
    };
    p.openContextMenu(client(200, 200), p.mapToGlobal(client(200, 200).toPoint()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(menuItems().contains("Duplicate"));
    // The ellipse was selected before; a right-click on a layer outside the selection replaces it.
    EXPECT_EQ(editor->ui().state().selectedLayerIds, std::vector<QString>{a});  // selected alone
    closeMenu();
    // The transformer's handles belong to the selection: its menu, the selection kept.
    p.flush();
    // The anchor exists while something is selected, here the rectangle picked by the first
    // right-click.
    const QPointF rotate = *p.stage().anchorPosition(std::nullopt);
    ASSERT_EQ(p.stage().targetAt(rotate).kind, ui::StageTarget::Kind::TransformerAnchor);
    p.openContextMenu(rotate, p.mapToGlobal(rotate.toPoint()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(menuItems().contains("Duplicate"));
    EXPECT_EQ(editor->ui().state().selectedLayerIds, std::vector<QString>{a});
    closeMenu();
    // Neither layer reaches (950, 80): the rectangle ends at 300 and the ellipse covers 600 to
    // 800.
    p.openContextMenu(client(950, 80), p.mapToGlobal(client(950, 80).toPoint()));
    QCoreApplication::processEvents();
    EXPECT_EQ(menuItems(), QStringList({"Paste", "Select all"}));
    closeMenu();
}
