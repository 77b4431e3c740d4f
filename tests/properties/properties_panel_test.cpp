// The inspector in a whole editor: chosen by the selection, driven through
// its fields and buttons by accessible name, checked on the document.

#include "control_helpers.h"
#include "document/factories.h"
#include "document/history.h"
#include "animation/evaluate.h"
#include "document/layer_tree.h"
#include "features/properties/canvas_properties.h"
#include "features/properties/color_field.h"
#include "files/brand_kit.h"
#include "shell/primitives/popover.h"
#include "features/properties/fill_editor.h"
#include "features/properties/properties_panel.h"
#include "features/properties/properties_logic.h"
#include "features/properties/layer_properties.h"
#include "features/properties/multi_properties.h"
#include "features/properties/number_field.h"
#include "shell/editor_fixture.h"
#include "shell/primitives/dialog.h"
#include "shell/primitives/select.h"
#include "shell/primitives/slider.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/toggle_group.h"
#include "shell/primitives/tooltip.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>

using namespace tovasco;
using namespace tovasco::ui::properties;
using model::Layer;
using tovasco::test::findNamed;
using tovasco::test::typeInto;

namespace {

// Tests set up layers through the model or the inspector's own controls, act on widgets found by
// accessible name below the inspector, then read the result from the store. Undo steps are counted
// before and after an action, because an edit that lands in the wrong number of steps is as much a
// failure as a wrong value.
class InspectorTest : public tovasco::test::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // Has to run before the lookup, which searches the window's children for the inspector.
        make();
        inspector = window->findChild<Inspector*>();
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so the tests use
        // `inspector` without checking it again.
        ASSERT_NE(inspector, nullptr);
        // Room for every section without scrolling far.
        window->resize(1600, 1400);
        QCoreApplication::processEvents();
    }
    model::ProjectStore& store() { return editor->project(); }
    model::EditorUiStore& ui() { return editor->ui(); }
    // Looks the layer up afresh on each call and parks the pointer in `held`, so the returned
    // reference doesn't hang on a temporary. The next call replaces `held`: copy a value out
    // before an edit or another lookup if it is needed later. The id must exist, as the result is
    // dereferenced unchecked.
    const Layer& layer(const QString& id) {
        held = model::findActiveLayer(store(), ui(), id);
        return *held;
    }
    // Passing false for `select` clears the whole selection, including layers added earlier, and
    // so brings up the canvas inspector. Tests that need several layers selected add them first
    // and call selectLayers() with all the ids afterwards.
    QString add(Layer l, bool select = true) {
        auto added = model::addLayer(store(), ui(), std::move(l));
        if (select) model::selectLayers(ui(), {added->id});
        else model::clearSelection(ui());
        // The inspector for the new selection is in place, and the widgets it replaced are gone,
        // before the caller looks anything up.
        settle();
        return added->id;
    }
    // Overrides the geometry alone; fill, stroke, shadow and the rest keep the factory's defaults,
    // which several tests rely on.
    Layer rect(double x, double y, double w, double h) {
        return model::createRectLayer(store().project()->canvas, [&](Layer& l) {
            l.x = x;
            l.y = y;
            l.width = w;
            l.height = h;
        });
    }
    // The type is part of the search: "Background blur", for one, names both a slider and a line
    // edit. Tests also compare the result with null to show that a control is absent.
    template <typename T = QWidget>
    T* named(const QString& name) {
        return findNamed<T>(inspector, name);
    }
    QLineEdit* input(const QString& name) { return test::inputNamed(inspector, name); }
    // Handles pending events but not deferred deletions, so a test that counts or lists widgets
    // after a click calls settle() as well.
    void click(const QString& name) {
        test::clickNamed(inspector, name);
        QCoreApplication::processEvents();
    }
    // Picks an entry by its stored data, not its visible text. A failed ASSERT returns from this
    // helper alone; the calling test carries on.
    void choose(ui::Select* select, const QString& value) {
        ASSERT_NE(select, nullptr);
        const int i = select->findData(value);
        ASSERT_GE(i, 0) << value.toStdString();
        select->setCurrentIndex(i);
        // Changing the index from code doesn't send activated(), which Qt keeps for a pick by the
        // user, so it is emitted by hand.
        Q_EMIT select->activated(i);
        QCoreApplication::processEvents();
    }
    // The length of the undo history. Tests take it just before an action and compare, so the
    // steps made by their own setup don't count.
    size_t undoSteps() { return store().history().past.size(); }
    // Runs what the inspector left for the event loop, replaced widgets included.
    static void settle() {
        QCoreApplication::processEvents();
        // processEvents() leaves deleteLater() requests alone outside a running event loop, so
        // they are sent explicitly. It comes second because the events handled above may be what
        // queues the deletions; without it findChildren() would still return replaced widgets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Leftover events and deletions run here, before the base fixture does its own tear-down.
    void TearDown() override {
        settle();
        EditorFixture::TearDown();
    }

    // Found among the window's children and not owned by the test.
    Inspector* inspector = nullptr;
    // Keeps the layer last returned by layer() alive.
    model::LayerPtr held;
};

}  // namespace

// ---------------------------------------------------------------- choice

TEST_F(InspectorTest, TheSelectionChoosesTheInspector) {
    // Nothing is selected in a new editor, so the canvas inspector is the starting state.
    EXPECT_NE(inspector->canvasInspector(), nullptr);
    const QString a = add(rect(0, 0, 100, 100));
    ASSERT_NE(inspector->layerInspector(), nullptr);
    EXPECT_EQ(inspector->layerInspector()->layerId(), a);
    // Kept for comparing addresses only. Adding the next layer flushes deferred deletions, so the
    // widget may no longer exist and must not be dereferenced.
    LayerInspector* first = inspector->layerInspector();
    const QString b = add(rect(200, 0, 100, 100));
    EXPECT_NE(inspector->layerInspector(), first);  // a fresh one for another layer
    // add() left only the second layer selected, so both ids are given. No events are processed
    // between this call and the check: the inspector has to switch during the selection change
    // itself.
    model::selectLayers(ui(), {a, b});
    EXPECT_NE(inspector->multiInspector(), nullptr);
    model::clearSelection(ui());
    EXPECT_NE(inspector->canvasInspector(), nullptr);
}

// Compares widget addresses before and after an edit. If a change to the document rebuilt the
// inspector, the values would still be right but focus and cursor would be lost, and only the
// addresses show that.
TEST_F(InspectorTest, EditingAFieldKeepsTheOtherWidgets) {
    const QString id = add(rect(10, 20, 200, 100));
    LayerInspector* shown = inspector->layerInspector();
    QLineEdit* y = input("Position Y");
    QLineEdit* opacity = input("Opacity");
    typeInto(input("Position X"), "40");
    EXPECT_EQ(layer(id).x, 40);
    EXPECT_EQ(inspector->layerInspector(), shown);
    EXPECT_EQ(input("Position Y"), y);
    EXPECT_EQ(input("Opacity"), opacity);
    EXPECT_EQ(input("Position X")->text(), "40");
    // Undo brings the field back with the document.
    store().undo();
    // The field is read straight after undo() with no events processed, so it has to follow the
    // store's change directly.
    EXPECT_EQ(input("Position X")->text(), "10");
}

namespace {
// An event filter that counts the paint events of the widget it is installed on. It returns false,
// so the widget still receives the event and paints as usual.
class PaintCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};
}  // namespace

TEST_F(InspectorTest, AnEditRepaintsOnlyWhatChanged) {
    add(rect(10, 20, 200, 100));
    // The stroke fields exist only while the stroke is on, and "Stroke width" is one of the
    // widgets watched below.
    click("Add stroke");
    // Lets repaints caused by the setup arrive before the counters are installed, or they would be
    // counted as caused by the edit.
    QTest::qWait(30);
    settle();
    // A sample from several sections and the header, so a refresh that touches too much is caught
    // wherever it happens.
    const std::vector<QWidget*> others{input("Position Y"),        input("Width"),
                                       input("Opacity"),           named<QWidget>("Blend mode"),
                                       input("Fill color"),        named<QWidget>("Fill color picker"),
                                       input("Stroke width"),      named<QWidget>("Add Scale animation"),
                                       named<QWidget>("Hide layer"), named<QWidget>("Add another fill")};
    // Held by pointer because a QObject can't be copied or moved, and because each filter's
    // address must stay the same while the vector grows.
    std::vector<std::unique_ptr<PaintCounter>> counters;
    for (QWidget* w : others) {
        ASSERT_NE(w, nullptr);
        counters.push_back(std::make_unique<PaintCounter>());
        w->installEventFilter(counters.back().get());
    }
    PaintCounter edited;
    input("Position X")->installEventFilter(&edited);
    typeInto(input("Position X"), "40");
    // Repaints are delivered later, so the counts mean nothing until the event loop has had time
    // to run.
    QTest::qWait(30);
    settle();
    // Shows that painting happens and is counted at all; without it the zeros below would also
    // pass if nothing were ever painted.
    EXPECT_GT(edited.count, 0);
    for (size_t i = 0; i < others.size(); ++i)
        EXPECT_EQ(counters[i]->count, 0) << others[i]->accessibleName().toStdString();
}

// ---------------------------------------------------------------- canvas and frame

TEST_F(InspectorTest, CanvasSizeInAnEmptyProjectResizesAtOnce) {
    // The combo box is fetched once and used to the end, so it has to survive the size edits.
    auto* preset = named<ui::Select>("Canvas size preset");
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->valueLabel()->text(), "Square");
    // The canvas is already 1080 wide, so typing 1080 must not leave an empty undo step.
    const size_t before = undoSteps();
    typeInto(input("Canvas width"), "1080");
    EXPECT_EQ(undoSteps(), before);
    // There are no layers to decide about, so the size applies without a question. 1200 × 1080 no
    // longer matches the preset, so its id is dropped and the label turns to "Custom".
    typeInto(input("Canvas width"), "1200");
    EXPECT_EQ(store().project()->canvas.width, 1200);
    EXPECT_EQ(store().project()->canvas.height, 1080);
    EXPECT_EQ(store().project()->canvas.presetId, std::nullopt);
    EXPECT_EQ(preset->valueLabel()->text(), "Custom");
    typeInto(input("Canvas height"), "9000");
    // 9000 is cut to the largest side allowed, 4096, rather than refused.
    EXPECT_EQ(store().project()->canvas.height, 4096);
    // The custom entry can't be chosen.
    EXPECT_FALSE(preset->model()->flags(preset->model()->index(preset->count() - 1, 0)) & Qt::ItemIsEnabled);
}

TEST_F(InspectorTest, ScrubbingTheCanvasSizeIsOneStepOrOneQuestion) {
    // Drags the field's handle to the right in moves of 5 pixels, as a mouse would deliver them,
    // and releases at `dx`. Escape, when asked for, comes while the button is still down.
    auto scrub = [&](int dx, bool escape) {
        // The handle belongs to the NumberField around the line edit. It is looked up on each
        // call, so a field replaced since the last drag does no harm.
        auto* field = qobject_cast<NumberField*>(input("Canvas width")->parentWidget());
        QWidget* handle = field->handle();
        const QPoint at = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
        for (int x = 5; x <= dx; x += 5) QTest::mouseMove(handle, at + QPoint(x, 0));
        if (escape) QTest::keyClick(handle, Qt::Key_Escape);
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at + QPoint(dx, 0));
        QCoreApplication::processEvents();
    };
    // Without layers the canvas follows the scrub, in one undo step.
    const size_t before = undoSteps();
    // One pixel is one unit: 1080 + 30 = 1110. The six moves along the way must merge into a
    // single undo step.
    scrub(30, false);
    EXPECT_EQ(store().project()->canvas.width, 1110);
    EXPECT_EQ(undoSteps(), before + 1);

    // Over layers nothing changes while scrubbing and one question comes at
    // the release; Escape asks nothing and shows the canvas as it is.
    add(rect(100, 100, 200, 200), false);
    // The layer was added unselected, so the canvas inspector is showing, and it now has a layer
    // to ask about.
    auto* canvas = inspector->canvasInspector();
    ASSERT_NE(canvas, nullptr);
    const size_t steps = undoSteps();
    // Escape drops the 20 pixels already dragged, and the release that follows must not bring up
    // the question after all.
    scrub(20, true);
    EXPECT_EQ(canvas->resizeQuestion(), nullptr);
    EXPECT_EQ(input("Canvas width")->text(), "1110");
    // The target is 1110 + 20 = 1130. Until the question is answered it appears only in the title;
    // the canvas width and the undo history stay as they were.
    scrub(20, false);
    ASSERT_NE(canvas->resizeQuestion(), nullptr);
    EXPECT_EQ(canvas->resizeQuestion()->title()->text(), QStringLiteral("Resize canvas to 1130 × 1080?"));
    EXPECT_EQ(store().project()->canvas.width, 1110);
    EXPECT_EQ(undoSteps(), steps);
    // Only the answer commits the size, as one undo step.
    QTest::mouseClick(findNamed<QAbstractButton>(canvas->resizeQuestion(), "Keep layer sizes"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(store().project()->canvas.width, 1130);
    EXPECT_EQ(undoSteps(), steps + 1);
}

// Covers the three ways out of a size change with layers present: answering, closing the dialog,
// and a preset that needs no question.
TEST_F(InspectorTest, TheResizeQuestionAndItsModes) {
    // Unselected, so the canvas inspector stays up while the frame is no longer empty.
    add(rect(100, 100, 200, 200), false);
    auto* canvas = inspector->canvasInspector();
    ASSERT_NE(canvas, nullptr);
    const size_t before = undoSteps();
    typeInto(input("Canvas width"), "1200");
    auto* question = canvas->resizeQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title()->text(), QStringLiteral("Resize canvas to 1200 × 1080?"));
    EXPECT_EQ(question->description()->text(), "Choose what happens to the layers in all frames.");
    for (const char* b : {"Keep layer sizes", "Scale content to fit", "Smart resize"})
        EXPECT_NE(findNamed<QAbstractButton>(question, b), nullptr) << b;
    // The question comes before the change, not after it, so cancelling has nothing to take back.
    EXPECT_EQ(store().project()->canvas.width, 1080);
    EXPECT_EQ(input("Canvas width")->text(), "1080");  // until a choice is made
    QTest::mouseClick(findNamed<QAbstractButton>(question, "Scale content to fit"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(store().project()->canvas.width, 1200);
    // The new canvas size and the scaled layers share one step, so a single undo returns both.
    EXPECT_EQ(undoSteps(), before + 1);
    EXPECT_EQ(input("Canvas width")->text(), "1200");

    // Closing the question changes nothing.
    choose(named<ui::Select>("Canvas size preset"), "story");
    // Fetched again because the earlier question has been answered and its pointer may be stale.
    question = canvas->resizeQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title()->text(), QStringLiteral("Resize canvas to 1080 × 1920?"));
    // Closing the dialog without pressing a button counts as cancelling: the width stays 1200
    // instead of the preset's 1080.
    question->dialog()->setOpen(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(store().project()->canvas.width, 1200);

    // A preset of the same size only changes the id, without the question.
    store().apply([](model::Project& p) {
        // Puts the canvas at the preset's size with no preset id, so that choosing "square" has an
        // id to set but no size to change.
        p.canvas.width = 1080;
        p.canvas.height = 1080;
        p.canvas.presetId.reset();
    });
    // Taken after the direct store change above, so that one isn't counted.
    const size_t steps = undoSteps();
    // The size already matches, so the layers can't be affected and there is nothing to ask. The
    // new id is still an edit of the document and gets its own undo step.
    choose(named<ui::Select>("Canvas size preset"), "square");
    EXPECT_EQ(canvas->resizeQuestion(), nullptr);
    EXPECT_EQ(store().project()->canvas.presetId, std::optional<QString>("square"));
    EXPECT_EQ(store().project()->canvas.width, 1080);
    EXPECT_EQ(undoSteps(), steps + 1);
}

TEST_F(InspectorTest, FrameDurations) {
    struct Case {
        const char* typed;
        double stored;
    };
    // Seconds are typed and milliseconds stored. 2.25 s is 2250 ms and rounds up to 2300, in steps
    // of 100; 0.04 s is raised to the minimum of 100; 75 s is cut to the maximum of 60000; a
    // trailing "s" is accepted.
    const Case cases[] = {{"2.25", 2300}, {"0.04", 100}, {"75", 60000}, {"1.5s", 1500}};
    for (const auto& c : cases) {
        // Names the typed text in a failure message, since all cases share the same check.
        SCOPED_TRACE(c.typed);
        typeInto(input("Frame duration"), c.typed);
        EXPECT_EQ(model::getActiveFrame(store(), ui())->durationMs, c.stored);
    }
    // Shown in seconds without the unit, also when the unit was typed.
    EXPECT_EQ(input("Frame duration")->text(), "1.5");
}

TEST_F(InspectorTest, CameraMoveDefaultsAndStrength) {
    auto* move = named<ui::Select>("Camera move");
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->value(), "none");
    // The move's settings are offered only once a move is chosen.
    EXPECT_EQ(named<QLineEdit>("Camera strength"), nullptr);
    // The first choice fills in a whole camera: strength 0.15, starting at 0, lasting as long as
    // the frame, with a soft start and end.
    choose(move, "zoom-in");
    auto frame = model::getActiveFrame(store(), ui());
    ASSERT_TRUE(frame->camera.has_value());
    EXPECT_EQ(frame->camera->preset, "zoom-in");
    EXPECT_EQ(frame->camera->strength, 0.15);
    EXPECT_EQ(frame->camera->startMs, 0);
    EXPECT_EQ(frame->camera->durationMs, frame->durationMs);
    EXPECT_EQ(frame->camera->easing.name, "sine-in-out");
    // The field shows percent and the document holds a fraction: 0.15 reads 15, and typing 40
    // stores 0.4.
    EXPECT_EQ(input("Camera strength")->text(), "15");
    typeInto(input("Camera strength"), "40");
    EXPECT_EQ(model::getActiveFrame(store(), ui())->camera->strength, 0.4);
    // Typed in seconds, stored as 1000 ms.
    typeInto(input("Camera start"), "1");
    EXPECT_EQ(model::getActiveFrame(store(), ui())->camera->startMs, 1000);
    // Another preset keeps the other settings.
    choose(move, "pan-left");
    // Fetched again, as the pointer taken before the edits need not show them.
    frame = model::getActiveFrame(store(), ui());
    EXPECT_EQ(frame->camera->preset, "pan-left");
    EXPECT_EQ(frame->camera->strength, 0.4);
    EXPECT_EQ(frame->camera->startMs, 1000);
    // "none" removes the camera altogether, with its strength and start, rather than storing a
    // preset of that name.
    choose(move, "none");
    EXPECT_FALSE(model::getActiveFrame(store(), ui())->camera.has_value());
}

TEST_F(InspectorTest, BackgroundFillIsTheFramesBackground) {
    // With nothing selected the fill editor works on the active frame's background instead of a
    // layer's fill.
    typeInto(input("Background color"), "#102030");
    EXPECT_EQ(model::getActiveFrame(store(), ui())->background.color, "#102030");
    EXPECT_NE(named<QAbstractButton>("Video"), nullptr);  // video backgrounds are offered
}

// ---------------------------------------------------------------- layout

TEST_F(InspectorTest, AProportionalSizeScrubScalesFromWhereItStarted) {
    // The ratio of 3 to 1 doesn't divide evenly, so rounding errors would show in the height.
    const QString id = add(rect(100, 100, 300, 100));
    // Off for a new rectangle, so one click turns it on.
    click("Keep proportions");
    const size_t before = undoSteps();
    auto* field = qobject_cast<NumberField*>(input("Width")->parentWidget());
    QWidget* handle = field->handle();
    const QPoint at = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
    // Eight moves of 5 pixels. Each has to scale from the size at the press; scaling the already
    // rounded result of the move before would add up the rounding errors.
    for (int x = 5; x <= 40; x += 5) QTest::mouseMove(handle, at + QPoint(x, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at + QPoint(40, 0));
    // 300 + 40 = 340, and the height follows as 100 × 340 / 300 = 113.333, stored with two
    // decimals.
    EXPECT_EQ(layer(id).width, 340);
    EXPECT_EQ(layer(id).height, 113.33);  // step after step it would be 113.36
    EXPECT_EQ(undoSteps(), before + 1);
}

TEST_F(InspectorTest, ProportionsKeepThePivotInPlace) {
    // The pivot starts at the centre, which for this rectangle is the point (200, 150).
    const QString id = add(rect(100, 100, 200, 100));
    EXPECT_FALSE(inspector->layerInspector()->keepsProportions());
    click("Keep proportions");
    // The factor is 1.5, so the height becomes 150. To keep the centre at (200, 150) the corner
    // moves to x = 200 - 150 = 50 and y = 150 - 75 = 75.
    typeInto(input("Width"), "300");
    EXPECT_EQ(layer(id).width, 300);
    EXPECT_EQ(layer(id).height, 150);
    EXPECT_EQ(layer(id).x, 50);
    EXPECT_EQ(layer(id).y, 75);
    // Without proportions only the edited side changes, around a corner pivot.
    click("Keep proportions");
    click("Pivot 0% 0%");
    // Copied as numbers after the pivot has changed, so the check below covers the height edit
    // alone.
    const double x = layer(id).x, y = layer(id).y;
    // With the pivot in the top left corner the layer shrinks from 150 to 50 towards that corner.
    // Around the centre, y would have moved down by 50.
    typeInto(input("Height"), "50");
    EXPECT_EQ(layer(id).width, 300);
    EXPECT_EQ(layer(id).height, 50);
    EXPECT_EQ(layer(id).x, x);
    EXPECT_EQ(layer(id).y, y);
    EXPECT_TRUE(named<QAbstractButton>("Pivot 0% 0%")->isChecked());
    // The reset button is there only while the pivot is away from the centre, so its presence also
    // tells the state.
    EXPECT_NE(named<QAbstractButton>("Reset pivot"), nullptr);
    click("Reset pivot");
    EXPECT_EQ(layer(id).pivotOrCenter(), (model::Point{0.5, 0.5}));
    EXPECT_EQ(named<QAbstractButton>("Reset pivot"), nullptr);
}

// Goes through several kinds of layer in turn; each add() selects the new layer, so the fields
// read are always those of the layer just added.
TEST_F(InspectorTest, LayoutFieldsPerKind) {
    const QString image = add(model::createImageLayer(store().project()->canvas, {"img", "Photo", 400, 300}));
    // Images start with proportions kept, unlike rectangles.
    EXPECT_TRUE(inspector->layerInspector()->keepsProportions());
    EXPECT_NE(named<QLineEdit>("Corner radius"), nullptr);
    (void)image;
    // An icon has a single size, so there is no second side and nothing to keep in proportion.
    add(model::createIconLayer(store().project()->canvas, "star"));
    EXPECT_NE(named<QLineEdit>("Size"), nullptr);
    EXPECT_EQ(named<QLineEdit>("Height"), nullptr);
    EXPECT_EQ(named<QAbstractButton>("Keep proportions"), nullptr);
    add(model::createTextLayer(store().project()->canvas));
    ASSERT_NE(named<QLineEdit>("Height"), nullptr);
    // Shown but not editable for a text layer.
    EXPECT_FALSE(named<QLineEdit>("Height")->isEnabled());
    EXPECT_EQ(named<QLineEdit>("Corner radius"), nullptr);
    // Sections carry no name of their own (their header buttons do): the text's
    // colour section is found by its title, and there is no plain "Fill".
    QStringList titles;
    // findChildren() returns hidden sections too. isVisibleTo() asks whether a section would show
    // if the inspector did, so the answer doesn't depend on the window being on screen.
    for (auto* section : inspector->findChildren<ui::properties::PropertiesSection*>())
        if (section->isVisibleTo(inspector)) titles << section->title();
    EXPECT_TRUE(titles.contains("Text color"));
    EXPECT_FALSE(titles.contains("Fill"));
}

TEST_F(InspectorTest, RotationIsNormalised) {
    const QString id = add(rect(0, 0, 100, 100));
    // 270° and -90° are the same turn; the stored angle is the smaller one.
    typeInto(input("Rotation"), "270");
    EXPECT_EQ(layer(id).rotation, -90);
    // A leading plus makes the entry relative, so this adds to the present angle: -90 + 45 = -45.
    typeInto(input("Rotation"), "+45");
    EXPECT_EQ(layer(id).rotation, -45);
}

TEST_F(InspectorTest, Corners) {
    const QString id = add(rect(0, 0, 200, 100));
    // Four different values make a mix-up of the corners visible. By the checks in this test,
    // index 1 is the top right corner and index 3 the bottom left.
    model::updateLayers(store(), ui(), {id}, [](Layer& l) { l.corners = std::array<double, 4>{4, 8, 12, 16}; });
    QCoreApplication::processEvents();
    EXPECT_EQ(input("Corner radius")->text(), "16");
    EXPECT_EQ(input("Bottom left corner radius")->text(), "16");
    // With individual corners on, the common field still works and sets all four.
    typeInto(input("Corner radius"), "10");
    EXPECT_EQ(layer(id).corners, (std::array<double, 4>{10, 10, 10, 10}));
    // The shorter side is 100, so 90 is cut to 50.
    typeInto(input("Top right corner radius"), "90");  // at most half the shorter side
    EXPECT_EQ((*layer(id).corners)[1], 50);
    // Switching individual corners off removes the array instead of keeping it hidden.
    named<QCheckBox>("Individual corners")->click();
    EXPECT_FALSE(layer(id).corners.has_value());
    EXPECT_EQ(named<QLineEdit>("Top left corner radius"), nullptr);
    // Switching them on again fills all four from the common radius of 10. The 50 given to the top
    // right corner was dropped with the array and does not return.
    named<QCheckBox>("Individual corners")->click();
    EXPECT_EQ(layer(id).corners, (std::array<double, 4>{10, 10, 10, 10}));
}

TEST_F(InspectorTest, IndividualCornersSetTheCornerRadiusAnimationAside) {
    const QString id = add(rect(0, 0, 200, 100));
    const QString addName = QStringLiteral("Add Corner radius animation");
    // Counts the visible buttons with exactly this name, since the chip and the header's button
    // can share one. Each comparison adds 0 or 1.
    auto shown = [&](const QString& name) {
        int n = 0;
        for (auto* b : inspector->findChildren<QAbstractButton*>()) n += b->accessibleName() == name && b->isVisibleTo(inspector);
        return n;
    };
    // False both when the label doesn't exist and when it exists but is hidden.
    auto noteShown = [&] {
        for (auto* l : inspector->findChildren<QLabel*>())
            if (l->text() == "Corner radius animation is unavailable while individual corners are on.")
                return l->isVisibleTo(inspector);
        return false;
    };
    // The Animated chip and the Layout header's button.
    EXPECT_EQ(shown(addName), 2);
    // The block goes in through the model, without the chip, so the Properties tab stays open and
    // the selection is unchanged.
    model::updateLayers(store(), ui(), {id}, [](Layer& l) {
        model::AnimationBlock b;
        b.id = "radius-1";
        b.property = "cornerRadius";
        b.startMs = 0;
        // From 0 to 1000 ms, which the header button's name gives as 0.0–1.0s.
        b.durationMs = 1000;
        l.animations.push_back(b);
    });
    settle();
    // The chip is named by the label, the header's button by the block.
    EXPECT_EQ(shown(QStringLiteral("Corner radius")), 1);
    EXPECT_EQ(shown(QStringLiteral("Corner radius · 0.0–1.0s")), 1);
    EXPECT_FALSE(noteShown());
    named<QCheckBox>("Individual corners")->click();
    settle();
    // The header's button goes, and the note says why.
    EXPECT_EQ(shown(QStringLiteral("Corner radius · 0.0–1.0s")), 0);
    EXPECT_TRUE(noteShown());
    // The note needs both conditions, individual corners and a radius animation. Removing the
    // animation hides it although the corners are still individual.
    model::updateLayers(store(), ui(), {id}, [](Layer& l) { l.animations.clear(); });
    settle();
    EXPECT_FALSE(noteShown());
}

TEST_F(InspectorTest, LockedLayerDisablesItsSectionsButNotTheHeader) {
    const QString id = add(rect(0, 0, 100, 100));
    click("Lock layer");
    EXPECT_TRUE(layer(id).locked);
    EXPECT_FALSE(input("Position X")->isEnabled());
    // The header has to stay enabled, as its button is the way to unlock the layer again. Deleting
    // is the exception and is blocked while the layer is locked.
    EXPECT_TRUE(named<QAbstractButton>("Unlock layer")->isEnabled());
    EXPECT_FALSE(named<QAbstractButton>("Delete layer")->isEnabled());
    click("Unlock layer");
    EXPECT_TRUE(input("Position X")->isEnabled());
    click("Hide layer");
    EXPECT_FALSE(layer(id).visible);
    // The button is named after what it will do next, so hiding the layer turns "Hide layer" into
    // "Show layer".
    EXPECT_NE(named<QAbstractButton>("Show layer"), nullptr);
}

TEST_F(InspectorTest, HeaderAndArrangeButtonsRunTheirCommands) {
    const QString a = add(rect(100, 100, 200, 100));
    // The two layers get different fills so that a pasted style can be told from the one already
    // there.
    model::updateLayers(store(), ui(), {a}, [](Layer& l) { l.fill = model::Fill::solid("#ff0000"); });
    const QString b = add(rect(500, 300, 100, 100));
    model::updateLayers(store(), ui(), {b}, [](Layer& l) { l.fill = model::Fill::solid("#0000ff"); });
    model::selectLayers(ui(), {a});
    settle();
    EXPECT_EQ(named<ui::Button>("Copy style")->findChild<ui::Tooltip*>()->text(), "Copy style · Ctrl+Alt+C");
    EXPECT_EQ(named<ui::Button>("Paste style")->findChild<ui::Tooltip*>()->text(), "Paste style · Ctrl+Alt+V");
    // The copied style has to outlast the change of selection that follows.
    click("Copy style");
    model::selectLayers(ui(), {b});
    settle();
    size_t steps = undoSteps();
    click("Paste style");
    EXPECT_EQ(layer(b).fill.color, "#ff0000");
    EXPECT_EQ(undoSteps(), steps + 1);

    // One layer aligns to the canvas.
    EXPECT_EQ(named<ui::Button>("Align left")->findChild<ui::Tooltip*>()->text(), "Align left to the canvas");
    // Distributing needs several layers, so for one layer the button is left out rather than
    // disabled.
    EXPECT_EQ(named<QAbstractButton>("Distribute horizontally"), nullptr);
    // The left edge goes from x = 500 to the canvas edge at 0.
    click("Align left");
    EXPECT_EQ(layer(b).x, 0);
    click("Flip horizontal");
    EXPECT_TRUE(layer(b).flippedX());
    EXPECT_EQ(layer(b).x, 0);  // flipped in place

    // Several layers group from the inspector's header.
    model::selectLayers(ui(), {a, b});
    settle();
    EXPECT_EQ(named<ui::Button>("Group")->findChild<ui::Tooltip*>()->text(), "Group the selected layers · Ctrl+G");
    // Taken again so that aligning and flipping, which made steps of their own, are left out of
    // the count.
    steps = undoSteps();
    click("Group");
    const auto& top = model::getActiveFrame(store(), ui())->layers;
    // The group takes the place of both layers at the top level and holds them as its children.
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]->type, model::LayerType::Group);
    EXPECT_EQ(top[0]->children.size(), 2u);
    EXPECT_EQ(undoSteps(), steps + 1);
}

TEST_F(InspectorTest, RenameFromTheHeader) {
    const QString id = add(rect(0, 0, 100, 100));
    // Swaps the name for a line edit, which exists only during the renaming.
    click("Rename layer");
    QLineEdit* name = input("Layer name");
    ASSERT_NE(name, nullptr);
    // No clearing first: the result must be exactly "Card", so typing has to replace the old name
    // instead of adding to it.
    QTest::keyClicks(name, "Card");
    // Return stores the name and ends the editing, which removes the field.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(layer(id).name, "Card");
    EXPECT_EQ(named<QLineEdit>("Layer name"), nullptr);
}

TEST_F(InspectorTest, MotionPaths) {
    const QString id = add(rect(0, 0, 100, 100));
    // The switch belongs to a path, so a layer without one doesn't offer it.
    EXPECT_EQ(named<QCheckBox>("Auto-rotate along path"), nullptr);
    click("Orbit");
    ASSERT_TRUE(layer(id).motionPath.has_value());
    EXPECT_EQ(layer(id).motionPath->points, model::motionPathPreset("orbit").points);
    auto* orient = named<QCheckBox>("Auto-rotate along path");
    ASSERT_NE(orient, nullptr);
    EXPECT_EQ(orient->isChecked(), layer(id).motionPath->autoOrient);
    // The later checks compare with this value, so they hold whichever way the preset sets the
    // switch at first.
    const bool before = orient->isChecked();
    orient->click();
    EXPECT_EQ(layer(id).motionPath->autoOrient, !before);
    // Another path keeps the auto-rotation choice.
    click("Wave");
    // Replacing the path takes the new points but must not reset the switch to the preset's own
    // value.
    EXPECT_EQ(layer(id).motionPath->autoOrient, !before);
    click("Remove path");
    EXPECT_FALSE(layer(id).motionPath.has_value());
}

TEST_F(InspectorTest, AnimatedChipsAddAndSelectBlocks) {
    const QString id = add(rect(0, 0, 100, 100));
    // One click does three things: it adds a block, selects it and moves the right panel to the
    // Animation tab, where the block is edited.
    click("Add Move animation");
    ASSERT_EQ(layer(id).animations.size(), 1u);
    EXPECT_EQ(ui().state().selectedBlockId, std::optional<QString>(layer(id).animations[0].id));
    EXPECT_EQ(ui().state().rightTab, "animation");
    // The right panel shows the Animation tab now; the chip is on the Properties tab.
    ui().setRightTab("properties");
    // Once a block exists the chip's name goes from "Add Move animation" to "Move".
    auto* chip = named<QAbstractButton>("Move");
    ASSERT_NE(chip, nullptr);
}

TEST_F(InspectorTest, DesignValueNoteAndBlockSummaries) {
    const QString id = add(rect(0, 0, 100, 100));
    model::updateLayers(store(), ui(), {id}, [](Layer& l) {
        // Slides in from 200 to the left of the design position and arrives there after 1200 ms,
        // so the canvas and the design value differ during the block.
        model::AnimationBlock move;
        move.id = "move-1";
        move.property = "position";
        move.from = model::AnimationValue::offset(model::Json::array({-200, 0}));
        move.to = model::AnimationValue::base();
        move.startMs = 0;
        move.durationMs = 1200;
        l.animations.push_back(move);
    });
    settle();
    // The note's label may exist but be hidden, so finding the text isn't enough.
    auto noteShown = [&] {
        for (auto* l : inspector->findChildren<QLabel*>())
            if (l->text() == kDesignValueNote) return l->isVisibleTo(inspector);
        return false;
    };
    // Halfway through the block, where the animated position is not the one in the fields.
    editor->playback().seek(600);
    settle();
    EXPECT_TRUE(noteShown());
    // While playing the canvas is watched, not edited: no note.
    editor->playback().play();
    settle();
    EXPECT_FALSE(noteShown());
    editor->playback().pause();
    // Playing may have moved the time, so the playhead is set again before the note is expected
    // back.
    editor->playback().seek(600);
    settle();
    EXPECT_TRUE(noteShown());
    editor->playback().seek(1500);  // after the block: the design value shows
    settle();
    EXPECT_FALSE(noteShown());
    // The chip and the header button list the block with its times.
    auto* chip = named<ui::Button>("Move");
    ASSERT_NE(chip, nullptr);
    // The tooltip gives the times in seconds with one decimal: 0 to 1200 ms reads 0.0–1.2s.
    EXPECT_EQ(chip->findChild<ui::Tooltip*>()->text(), QStringLiteral("Move · 0.0–1.2s"));
    EXPECT_NE(named<ui::Button>(QStringLiteral("Move · 0.0–1.2s")), nullptr);
    editor->playback().seek(0);
    settle();
    // With a block present the chip selects that block and opens the Animation tab, instead of
    // adding a second one.
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(ui().state().selectedBlockId, std::optional<QString>("move-1"));
    EXPECT_EQ(ui().state().rightTab, "animation");
}

TEST_F(InspectorTest, DeleteButtonNamesAndLocks) {
    const QString a = add(rect(0, 0, 100, 100));
    auto* del = named<ui::Button>("Delete layer");
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->findChild<ui::Tooltip*>()->text(), QStringLiteral("Delete layer · Del"));
    click("Lock layer");
    // Looked up again after each change, since the inspector may have replaced the button.
    del = named<ui::Button>("Delete layer");
    EXPECT_FALSE(del->isEnabled());
    EXPECT_EQ(del->findChild<ui::Tooltip*>()->text(), "Unlock it to delete it");
    // Adding without selecting also deselects the first layer, so both are selected explicitly
    // below.
    const QString b = add(rect(200, 0, 100, 100), false);
    model::updateLayers(store(), ui(), {b}, [](Layer& l) { l.locked = true; });
    model::selectLayers(ui(), {a, b});
    settle();
    // For several layers the button's name carries the count.
    del = named<ui::Button>("Delete 2 layers");
    ASSERT_NE(del, nullptr);
    EXPECT_FALSE(del->isEnabled());
    EXPECT_EQ(del->findChild<ui::Tooltip*>()->text(), "Unlock them to delete them");
    model::updateLayers(store(), ui(), {a, b}, [](Layer& l) { l.locked = false; });
    settle();
    // Allowed again only because both layers have been unlocked.
    QTest::mouseClick(named<ui::Button>("Delete 2 layers"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(model::getActiveFrame(store(), ui())->layers.empty());
    // Deleting the selected layers empties the selection, which brings back the canvas inspector.
    EXPECT_NE(inspector->canvasInspector(), nullptr);

    // A layer inside a locked group can't be deleted either.
    Layer child = rect(0, 0, 50, 50);
    // Kept because the child is copied into the group below and is selected by this id.
    const QString childId = child.id;
    Layer group;
    group.id = "locked-group";
    group.name = "Locked group";
    group.type = model::LayerType::Group;
    group.locked = true;
    group.children.push_back(model::freeze(child));
    // The group itself stays unselected; the selection goes to the child inside it.
    add(group, false);
    model::selectLayers(ui(), {childId});
    settle();
    del = named<ui::Button>("Delete layer");
    ASSERT_NE(del, nullptr);
    // The child has no lock of its own, so the button has to look at the layers around it as well.
    EXPECT_FALSE(del->isEnabled());
    EXPECT_EQ(del->findChild<ui::Tooltip*>()->text(), "Unlock it to delete it");
}

// ---------------------------------------------------------------- multi-selection

TEST_F(InspectorTest, MultiSelectionTexts) {
    const QString a = add(rect(0, 0, 100, 100), false);
    const QString b = add(rect(200, 0, 100, 100), false);
    const QString c = add(rect(400, 0, 100, 100), false);
    // Locked before the selection is made, so the multi-selection starts with two layers it may
    // change and one it may not.
    model::updateLayers(store(), ui(), {c}, [](Layer& l) { l.locked = true; });
    model::selectLayers(ui(), {a, b, c});
    QCoreApplication::processEvents();
    ASSERT_NE(inspector->multiInspector(), nullptr);
    QStringList texts;
    for (auto* l : inspector->findChildren<QLabel*>())
        if (l->isVisibleTo(inspector)) texts << l->text();
    EXPECT_TRUE(texts.contains("3 layers selected"));
    EXPECT_TRUE(texts.contains("Locked layers are left unchanged."));
    EXPECT_EQ(named<ui::Button>("Align left")->findChild<ui::Tooltip*>()->text(), "Align left to the selection");
    // Three layers are selected, but the locked one can't move, which leaves two, too few to
    // distribute.
    EXPECT_FALSE(named<QAbstractButton>("Distribute horizontally")->isEnabled());
    EXPECT_EQ(named<ui::Button>("Distribute horizontally")->findChild<ui::Tooltip*>()->text(),
              "Select 3 or more layers to distribute");
    // The count in the name covers the whole selection, the locked layer included.
    EXPECT_NE(named<QAbstractButton>("Delete 3 layers"), nullptr);
    // Edits leave the locked layer where it is.
    typeInto(input("Position X"), "10");
    // The field holds the left edge of the selection's box. Going from 0 to 10 shifts each
    // unlocked layer by 10, so the second goes from 200 to 210 and they don't all land on 10.
    EXPECT_EQ(layer(a).x, 10);
    EXPECT_EQ(layer(b).x, 210);
    EXPECT_EQ(layer(c).x, 400);
    typeInto(input("Opacity"), "50");
    // A plain number is set on each unlocked layer as it is, 50 percent being stored as 0.5.
    EXPECT_EQ(layer(a).opacity, 0.5);
    EXPECT_EQ(layer(c).opacity, 1);
}

TEST_F(InspectorTest, MultiSelectionShowsTheStylesTheLayersShare) {
    const auto& canvas = store().project()->canvas;
    const QString a = add(model::createRectLayer(canvas, [](Layer& l) { l.fill = model::Fill::solid("#ff0000"); }), false);
    const QString b =
        add(model::createEllipseLayer(canvas, [](Layer& l) { l.fill = model::Fill::solid("#0000ff"); }), false);
    const QString t = add(model::createTextLayer(canvas), false);
    const QString line = add(model::createLineLayer(canvas), false);
    auto captionShown = [&](const QString& text) {
        for (auto* l : inspector->multiInspector()->findChildren<QLabel*>())
            if (l->isVisibleTo(inspector) && l->text() == text) return true;
        return false;
    };
    // Lists the fill types offered by the visible fill editors. An empty list means there is no
    // fill section at all.
    auto fillTypes = [&] {
        QStringList v;
        for (auto* fill : inspector->multiInspector()->findChildren<FillEditor*>())
            if (fill->isVisibleTo(inspector))
                for (auto* item : fill->typeToggle()->items()) v << item->value();
        return v;
    };

    model::selectLayers(ui(), {a, b});
    settle();
    ASSERT_NE(inspector->multiInspector(), nullptr);
    // The caption warns that the fills are not the same; after an edit has made them equal it is
    // plain "Fill" again.
    EXPECT_TRUE(captionShown("Fill (layers differ; editing sets all)"));
    EXPECT_TRUE(fillTypes().contains("video")) << "both shapes take a video fill";
    EXPECT_EQ(input("Fill color")->text().toLower(), "#ff0000") << "the first layer's fill";
    // Editing writes the whole selection, not only the first layer whose colour the field was
    // showing.
    typeInto(input("Fill color"), "#00ff00");
    EXPECT_EQ(layer(a).fill.color, "#00ff00");
    EXPECT_EQ(layer(b).fill.color, "#00ff00");
    EXPECT_TRUE(captionShown("Fill"));
    EXPECT_NE(named<QLineEdit>("Stroke color"), nullptr);
    EXPECT_NE(named<QLineEdit>("Shadow color"), nullptr);

    // A text takes no video fill.
    model::selectLayers(ui(), {a, t});
    settle();
    // Makes sure a fill section is there, or the missing "video" below would prove nothing.
    ASSERT_FALSE(fillTypes().isEmpty());
    EXPECT_FALSE(fillTypes().contains("video"));

    // A line has neither fill nor stroke section: only the effects are shared.
    model::updateLayers(store(), ui(), {a}, [](Layer& l) { l.shadow.blur = 5; });
    // Different blurs, 5 and 20, so the field has no single value to show.
    model::updateLayers(store(), ui(), {line}, [](Layer& l) { l.shadow.blur = 20; });
    model::selectLayers(ui(), {a, line});
    settle();
    EXPECT_TRUE(fillTypes().isEmpty());
    EXPECT_EQ(named<QLineEdit>("Stroke color"), nullptr);
    EXPECT_NE(named<QLineEdit>("Shadow color"), nullptr);
    // Different blurs read "Mixed"; a relative edit applies to each.
    EXPECT_EQ(input("Shadow blur")->placeholderText(), "Mixed");
    typeInto(input("Shadow blur"), "+10");
    // 5 + 10 and 20 + 10: each layer starts from its own value, so the difference between them is
    // kept.
    EXPECT_EQ(layer(a).shadow.blur, 15);
    EXPECT_EQ(layer(line).shadow.blur, 30);
    EXPECT_FALSE(layer(a).shadow.enabled) << "the shadow is not switched on";
}

TEST_F(InspectorTest, MultiSelectionScalesAboutTheBoxCorner) {
    // Together the two layers span x from 100 to 200 and y from 0 to 100, so the box is 100 wide
    // and starts at 100.
    const QString a = add(rect(100, 0, 40, 30), false);
    const QString b = add(rect(160, 50, 40, 50), false);
    model::selectLayers(ui(), {a, b});
    QCoreApplication::processEvents();
    EXPECT_EQ(input("Width")->text(), "100");
    EXPECT_EQ(input("Position X")->text(), "100");
    // Doubles the box about its left edge. Both widths and the gaps between the layers double,
    // while the heights stay as they are.
    typeInto(input("Width"), "200");
    EXPECT_EQ(layer(a).x, 100);
    EXPECT_EQ(layer(a).width, 80);
    EXPECT_EQ(layer(b).x, 220);  // 60 from the left edge becomes 120
    EXPECT_EQ(layer(b).width, 80);
    EXPECT_EQ(layer(a).height, 30);
    EXPECT_EQ(layer(b).height, 50);
    // The box moves from 100 to 0, so each layer shifts by -100 and the second goes from 220 to
    // 120.
    typeInto(input("Position X"), "0");
    EXPECT_EQ(layer(a).x, 0);
    EXPECT_EQ(layer(b).x, 120);
    // Different rotations read "Mixed"; a relative edit turns each layer.
    model::updateLayers(store(), ui(), {a}, [](Layer& l) { l.rotation = 10; });
    QCoreApplication::processEvents();
    EXPECT_EQ(input("Rotation")->placeholderText(), "Mixed");
    typeInto(input("Rotation"), "+5");
    // 10 + 5 and 0 + 5, each from its own angle.
    EXPECT_EQ(layer(a).rotation, 15);
    EXPECT_EQ(layer(b).rotation, 5);
    typeInto(input("Stroke width"), "*2");
    EXPECT_EQ(layer(a).stroke.width, layer(b).stroke.width);
}

// ---------------------------------------------------------------- styles

TEST_F(InspectorTest, ExtraStrokesFillsAndShadows) {
    const QString id = add(rect(0, 0, 200, 100));
    // The main stroke is on with a known width, because the width of an added stroke is derived
    // from it.
    model::updateLayers(store(), ui(), {id}, [](Layer& l) {
        l.stroke.enabled = true;
        l.stroke.width = 4;
    });
    QCoreApplication::processEvents();
    click("Add another stroke");
    ASSERT_TRUE(layer(id).extraStrokes.has_value());
    // A main stroke of 4 gives an added one of 12.
    EXPECT_EQ(layer(id).extraStrokes->at(0).width, 12);
    EXPECT_EQ(layer(id).extraStrokes->at(0).color, "#0f172a");
    typeInto(input("Stroke width"), "1");
    click("Add another stroke");
    // With the main stroke at 1 the new one is 4 wide. It follows the main stroke, not the 12 of
    // the extra stroke before it.
    EXPECT_EQ(layer(id).extraStrokes->at(1).width, 4);
    // The names count the main stroke as the first, so the extra stroke at index 1 is "Stroke 3".
    EXPECT_EQ(input("Stroke 3 width")->text(), "4");
    // Swaps the two extra strokes, which brings the width of 4 to index 0.
    click("Move stroke 3 up");
    EXPECT_EQ(layer(id).extraStrokes->at(0).width, 4);
    // Stroke 2 is the first of the extra ones and can't move above the main stroke.
    EXPECT_FALSE(named<QAbstractButton>("Move stroke 2 up")->isEnabled());
    EXPECT_FALSE(named<QAbstractButton>("Move stroke 3 down")->isEnabled());

    click("Add another fill");
    ASSERT_TRUE(layer(id).extraFills.has_value());
    EXPECT_EQ(layer(id).extraFills->at(0).stops.at(1).color, "#ffffff66");
    auto* types = findNamed<ui::ToggleGroup>(inspector, "Fill 2 type");
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->item("image"), nullptr);  // extra fills are colours and gradients
    EXPECT_NE(types->item("radial"), nullptr);
    // Removing the last extra fill clears the optional instead of leaving an empty list in the
    // document.
    click("Remove fill 2");
    EXPECT_FALSE(layer(id).extraFills.has_value());

    // Eight extra shadows are the limit; with the list full, the button is disabled.
    for (int i = 0; i < 8; ++i) click("Add another shadow");
    EXPECT_EQ(layer(id).extraShadows->size(), 8u);
    EXPECT_EQ(layer(id).extraShadows->at(0).color, "#22d3ee99");
    EXPECT_EQ(layer(id).extraShadows->at(0).blur, 40);
    EXPECT_FALSE(named<QAbstractButton>("Add another shadow")->isEnabled());
    // The main shadow is the first, so "Shadow 9" is the extra shadow at index 7.
    typeInto(input("Shadow 9 blur"), "12");
    EXPECT_EQ(layer(id).extraShadows->at(7).blur, 12);
}

TEST_F(InspectorTest, MainStrokeAndShadowSwitches) {
    const QString id = add(rect(0, 0, 200, 100));
    // A stroke that is off shows no fields, only the button to add it.
    EXPECT_EQ(named<QLineEdit>("Stroke color"), nullptr);
    click("Add stroke");
    EXPECT_TRUE(layer(id).stroke.enabled);
    typeInto(input("Stroke color"), "#ff0000");
    EXPECT_EQ(layer(id).stroke.color, "#ff0000");
    click("Remove stroke");
    EXPECT_FALSE(layer(id).stroke.enabled);
    click("Add shadow");
    EXPECT_TRUE(layer(id).shadow.enabled);
    // The offsets are kept behind "More options", so a shadow that was just added doesn't show
    // them.
    EXPECT_EQ(named<QLineEdit>("Shadow offset X"), nullptr);
    click("More options");
    QCoreApplication::processEvents();
    // A "px" after the number is accepted and dropped, and the offset may be negative.
    typeInto(input("Shadow offset X"), "-7px");
    EXPECT_EQ(layer(id).shadow.offsetX, -7);
    EXPECT_NE(named<QAbstractButton>("Fewer options"), nullptr);
}

TEST_F(InspectorTest, FrostedGlassAndTint) {
    const QString card = add(rect(0, 0, 200, 100));
    // One click sets several properties together: the blur, a translucent white fill and a thin
    // translucent border.
    click("Frosted glass");
    EXPECT_EQ(layer(card).backdropBlur, 24);
    EXPECT_EQ(layer(card).fill, model::Fill::solid("#ffffff2e"));
    EXPECT_TRUE(layer(card).stroke.enabled);
    EXPECT_EQ(layer(card).stroke.color, "#ffffff66");
    EXPECT_EQ(layer(card).stroke.width, 1.5);
    EXPECT_EQ(layer(card).cornerRadius, 8);
    // Percent in the field and a fraction in the document. The tint didn't exist before, so it
    // starts out white.
    typeInto(input("Glass tint strength"), "40");
    EXPECT_EQ(layer(card).glassTint->amount, 0.4);
    EXPECT_EQ(layer(card).glassTint->color, "#ffffff");
    // A strength of 0 removes the tint instead of storing one that does nothing.
    typeInto(input("Glass tint strength"), "0");
    EXPECT_FALSE(layer(card).glassTint.has_value());
    // Picking a colour with no tint present has to create one, and it gets a strength of 0.3 to go
    // with the colour.
    typeInto(input("Glass tint color"), "#ff0000");
    EXPECT_EQ(layer(card).glassTint->amount, 0.3);
    EXPECT_EQ(layer(card).glassTint->color, "#ff0000");
    // The same rule for the blur: 0 clears the value, and the tint controls go with it, as they
    // belong to the glass effect.
    typeInto(input("Background blur"), "0");
    EXPECT_FALSE(layer(card).backdropBlur.has_value());
    EXPECT_EQ(named<QLineEdit>("Glass tint color"), nullptr);

    const QString round = add(model::createEllipseLayer(store().project()->canvas));
    click("Frosted glass");
    EXPECT_EQ(layer(round).fill.color, "#ffffff2e");
    const QString photo = add(model::createImageLayer(store().project()->canvas, {"img", "Photo", 400, 300}));
    // Copied by value, because the next layer() call replaces what the reference points at.
    const model::Fill before = layer(photo).fill;
    const QString asset = layer(photo).assetId;
    // On an image only the glass effect is added. Replacing the fill, as on the shapes above,
    // would cost the picture.
    click("Frosted glass");
    EXPECT_EQ(layer(photo).fill, before);
    EXPECT_EQ(layer(photo).assetId, asset);
    EXPECT_EQ(layer(photo).backdropBlur, 24);
}

// The drag starts with no blur, so its first value also creates the tint controls. That change to
// the inspector in mid-drag must not replace the slider or end the drag's transaction.
TEST_F(InspectorTest, DraggingTheBlurFromZeroIsOneStepThatKeepsItsValue) {
    const QString id = add(rect(0, 0, 200, 100));
    // Asked for as a slider, since the number field beside it has the same name.
    auto* track = named<ui::Slider>("Background blur");
    ASSERT_NE(track, nullptr);
    const size_t before = undoSteps();
    const int y = track->height() / 2;
    // One pixel from the left end, where the value is close to 0.
    QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, QPoint(1, y));
    QTest::mouseMove(track, QPoint(track->width() / 4, y));
    settle();  // the tint controls appear meanwhile
    QTest::mouseMove(track, QPoint(track->width() / 2, y));
    QTest::mouseRelease(track, Qt::LeftButton, Qt::NoModifier, QPoint(track->width() / 2, y));
    settle();
    // The release has to close the transaction, or later edits would be merged into this one.
    EXPECT_FALSE(store().inTransaction());
    EXPECT_EQ(undoSteps(), before + 1);
    // A lower bound, not an exact value, as the result depends on how wide the slider was laid
    // out.
    EXPECT_GT(layer(id).backdropBlur.value_or(0), 30);
    EXPECT_NE(named<QLineEdit>("Glass tint color"), nullptr);
    // A single undo must lead back to no blur at all, not to a value from the middle of the drag.
    store().undo();
    EXPECT_FALSE(layer(id).backdropBlur.has_value());
}

TEST_F(InspectorTest, BlendModesAndLooks) {
    const QString id = add(model::createImageLayer(store().project()->canvas, {"img", "Photo", 400, 300}));
    auto* blend = named<ui::Select>("Blend mode");
    ASSERT_NE(blend, nullptr);
    EXPECT_EQ(blend->valueLabel()->text(), "Normal");
    choose(blend, "multiply");
    EXPECT_EQ(layer(id).blendMode, std::optional<QString>("multiply"));
    EXPECT_EQ(blend->valueLabel()->text(), "Multiply");
    // Normal is the default and is stored as no value, so choosing it clears the field.
    choose(blend, "normal");
    EXPECT_FALSE(layer(id).blendMode.has_value());
    // The groups in order, each after the first under its name.
    QStringList labels;
    // Group names are entries of the list too, told apart by their slot role. The first group has
    // no such entry.
    for (int i = 0; i < blend->count(); ++i)
        if (blend->itemData(i, ui::Select::SlotRole).toString() == "select-label") labels << blend->itemText(i);
    EXPECT_EQ(labels, (QStringList{"Darken", "Lighten", "Contrast", "Compare", "Color"}));

    // A look sets several adjustments at once, and the fields below must show its values.
    click("Vivid");
    ASSERT_TRUE(layer(id).adjustments.has_value());
    EXPECT_EQ(layer(id).adjustments->contrast, 18);
    EXPECT_EQ(layer(id).adjustments->saturation, 35);
    EXPECT_EQ(input("Image saturation")->text(), "35");
    typeInto(input("Image blur"), "2.25");
    // Stored with one decimal: 2.25 rounds up to 2.3.
    EXPECT_EQ(layer(id).adjustments->blur, 2.3);
    // Takes back both the look's values and the blur typed after it.
    click("Reset");
    EXPECT_EQ(layer(id).adjustments->saturation, 0);
    EXPECT_EQ(layer(id).adjustments->blur, 0);
}

TEST_F(InspectorTest, GradientLoopButtons) {
    const QString id = add(rect(0, 0, 200, 100));
    // The loops work on gradients, so a plain colour offers none.
    EXPECT_EQ(named<QAbstractButton>("Spin"), nullptr);
    // The buttons depend on the kind of gradient: a linear one can spin and shift its colours but
    // not pulse.
    click("Linear");
    EXPECT_NE(named<QAbstractButton>("Spin"), nullptr);
    EXPECT_NE(named<QAbstractButton>("Shift colors"), nullptr);
    EXPECT_EQ(named<QAbstractButton>("Pulse"), nullptr);
    click("Spin");
    ASSERT_EQ(layer(id).animations.size(), 1u);
    // The loop is an ordinary animation block on the gradient, so it appears among the layer's
    // animations.
    EXPECT_EQ(layer(id).animations[0].property, "gradient");
    // A radial gradient gets "Pulse" in place of "Spin".
    click("Radial");
    EXPECT_NE(named<QAbstractButton>("Pulse"), nullptr);
    EXPECT_EQ(named<QAbstractButton>("Spin"), nullptr);
}

TEST_F(InspectorTest, TheColourPopoverOffersTheBrandKitsColours) {
    add(rect(0, 0, 200, 100));
    // Colours added to the kit after the inspector was made show at the next opening.
    editor->context().brandKit().addBrandColor("#e11d48");
    // Any colour field will do, as the brand colours are not tied to one property.
    auto* field = inspector->findChild<ColorField*>();
    ASSERT_NE(field, nullptr);
    field->openPopover();
    settle();
    // Searched from the popover's own content, not from the inspector, because the popover need
    // not be among the inspector's children.
    EXPECT_NE(findNamed<QPushButton>(field->popoverContent(), "Brand #e11d48"), nullptr);
    // Closed before the test ends so that no popover is left open during tear-down.
    field->closePopover();
    settle();
}

TEST_F(InspectorTest, TextLayersTitleTheirFillTextColor) {
    add(model::createTextLayer(store().project()->canvas));
    bool found = false;
    for (auto* s : inspector->findChildren<PropertiesSection*>()) found = found || s->title() == "Text color";
    EXPECT_TRUE(found);
    // The field's name is the section's title followed by "color", which for the title "Text
    // color" repeats the word.
    EXPECT_NE(named<QLineEdit>("Text color color"), nullptr);
}

// ---------------------------------------------------------------- pictures

TEST_F(InspectorTest, Screenshots) {
    // Skipped in ordinary runs; this test writes pictures and checks nothing.
    if (!tovasco::test_support::screenshotsWanted()) GTEST_SKIP() << "TOVASCO_SCREENSHOTS is not set";
    for (const char* theme : {"light", "dark"}) {
        ui::applyTheme(theme);
        // The second round starts with the layers of the first still in the frame, so the
        // selection at least is reset.
        model::clearSelection(ui());
        QCoreApplication::processEvents();
        // Its content widget is what gets saved, so the picture covers the whole inspector and not
        // only the part scrolled into view.
        auto* scroll = inspector->findChild<QScrollArea*>();
        auto shoot = [&](const QString& name) {
            settle();
            tovasco::test_support::saveScreenshot(scroll->widget(), name + "-" + theme);
        };
        model::selectLayers(ui(), {});
        QCoreApplication::processEvents();
        shoot("inspector-canvas");
        const QString id = add(rect(100, 100, 300, 200));
        // Turns on the optional styles so that their fields appear in the picture.
        model::updateLayers(store(), ui(), {id}, [](Layer& l) {
            l.extraFills = std::vector<model::Fill>{model::Fill::solid("#ff000055")};
            l.shadow.enabled = true;
            l.stroke.enabled = true;
        });
        QCoreApplication::processEvents();
        shoot("inspector-layer");
        auto* picker = named<QPushButton>("Fill color picker");
        if (picker) {
            QTest::mouseClick(picker, Qt::LeftButton);
            settle();
            // The popover is a window of its own and would be missing from a picture of the
            // inspector, so the visible ones are collected and passed along.
            QList<QWidget*> popups;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && ui::slotOf(w) == "color-popover") popups << w;
            tovasco::test_support::saveScreenshot(scroll->widget(), QString("inspector-color-popover-") + theme, popups);
            // Hidden again so that it doesn't stay open over the next pictures.
            for (QWidget* w : popups) w->hide();
            settle();
        }
        const QString other = add(rect(500, 100, 100, 100), false);
        model::selectLayers(ui(), {id, other});
        QCoreApplication::processEvents();
        shoot("inspector-multi");
    }
    // Ends on the dark theme whatever the order of the list above.
    ui::applyTheme("dark");
}
