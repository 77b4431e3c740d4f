// The easing picker where other panels use it: the transition panel offers
// no springs and takes a custom curve.

#include "document/frame_commands.h"
#include "document/layer_tree.h"
#include "shell/primitives/select.h"
#include "features/animation/curve_editor.h"
#include "features/animation/easing_picker.h"
#include "features/properties/transition_picker.h"
#include "shell/editor_fixture.h"
#include "shell/primitives/button.h"

#include <QVBoxLayout>

using namespace tovasco;
using namespace tovasco::ui::animation;

namespace {

// Adds a host widget for panels that a test builds itself, on top of the editor fixture. A test
// that uses the editor's own controls leaves the host null.
class SharedEasingPicker : public tovasco::test::EditorFixture {
protected:
    void TearDown() override {
        // The hosted panel was given a reference to the editor, so it goes first, and waiting
        // events run before the base class tears down.
        host.reset();
        QCoreApplication::processEvents();
        EditorFixture::TearDown();
    }
    template <typename T = QWidget>
    T* named(const QString& name) {
        // Searches only below the host and skips widgets hidden inside it. A miss records a
        // failure but doesn't stop the test, so callers that go on to use the pointer must assert
        // it first.
        for (T* w : host->findChildren<T*>())
            if (w->accessibleName() == name && w->isVisibleTo(host.get())) return w;
        ADD_FAILURE() << "nothing named " << name.toStdString();
        return nullptr;
    }
    std::unique_ptr<QWidget> host;
};

}  // namespace

// Follows one choice from the picker to the stored frame and back to the display, then edits the
// resulting curve by keyboard.
TEST_F(SharedEasingPicker, TransitionEasingTakesACustomCurveButNoSprings) {
    make();
    model::ProjectStore& store = editor->project();
    model::addFrame(store, editor->ui());
    const QString frameId = store.project()->frames.front()->id;
    model::TransitionPatch patch;
    patch.type = QStringLiteral("fade");
    model::setFrameTransition(store, frameId, patch);
    host = std::make_unique<QWidget>();
    host->resize(320, 1000);
    auto* box = new QVBoxLayout(host.get());
    box->addWidget(new ui::TransitionPanel(*editor, frameId, host.get()));
    host->show();
    QCoreApplication::processEvents();

    auto* select = named<EasingSelect>("Transition easing");
    ASSERT_NE(select, nullptr);
    // The patch set only the type, so this is the easing the picker shows when none was given.
    EXPECT_EQ(select->value(), "cubic-in-out");
    // findData returns a negative index for a key that isn't in the list.
    EXPECT_LT(select->findData("spring"), 0);
    EXPECT_LT(select->findData("spring:springy"), 0);
    const size_t before = store.history().past.size();
    const int custom = select->findData("custom");
    ASSERT_GE(custom, 0);
    select->setCurrentIndex(custom);
    // Setting the index from code doesn't emit activated in a Qt combo box, so the signal is sent
    // by hand to act as a user's choice.
    Q_EMIT select->activated(custom);
    QCoreApplication::processEvents();
    const auto easing = store.project()->frames.front()->transitionOut.easing;
    ASSERT_TRUE(easing);
    EXPECT_EQ(*easing, model::Easing::cubicBezier(0.25, 0.1, 0.25, 1));
    // One choice must make exactly one undo step.
    EXPECT_EQ(store.history().past.size(), before + 1);
    EXPECT_EQ(select->valueLabel()->text(), "Custom curve");
    ASSERT_NE(named("Transition curve"), nullptr);
    auto* handle = named<CurveHandle>("Transition handle 1");
    ASSERT_NE(handle, nullptr);
    handle->setFocus(Qt::TabFocusReason);
    QTest::keyClick(handle, Qt::Key_Up);
    QCoreApplication::processEvents();
    // points[1] is the y of the first handle. It started at 0.1, and one plain arrow press adds
    // 0.01.
    EXPECT_EQ(store.project()->frames.front()->transitionOut.easing->points[1], 0.11);
}

// The camera's picker does offer springs. The camera move is chosen first, and the easing picker
// is looked up after events have run.
TEST_F(SharedEasingPicker, CameraMoveEasingTakesSprings) {
    make();
    model::clearSelection(editor->ui());
    QCoreApplication::processEvents();
    auto* move = find<ui::Select>("Camera move");
    ASSERT_NE(move, nullptr);
    const int zoom = move->findData("zoom-in");
    ASSERT_GE(zoom, 0);
    move->setCurrentIndex(zoom);
    Q_EMIT move->activated(zoom);
    QCoreApplication::processEvents();
    auto* easing = find<EasingSelect>("Camera easing");
    ASSERT_NE(easing, nullptr);
    EXPECT_EQ(easing->valueLabel()->text(), "Gentle in-out");
    const int wobbly = easing->findData("spring:wobbly");
    ASSERT_GE(wobbly, 0);
    // Counted after the camera move was chosen, so that only the easing's own undo step is
    // measured.
    const size_t before = editor->project().history().past.size();
    easing->setCurrentIndex(wobbly);
    Q_EMIT easing->activated(wobbly);
    QCoreApplication::processEvents();
    const model::FramePtr frame = editor->project().project()->frames.front();
    ASSERT_TRUE(frame->camera);
    // The key "spring:wobbly" is stored as a plain spring with a bounce of 0.85.
    EXPECT_EQ(frame->camera->easing, model::Easing::spring(0.85));
    EXPECT_EQ(editor->project().history().past.size(), before + 1);
    EXPECT_NE(find("Camera spring curve"), nullptr);
}
