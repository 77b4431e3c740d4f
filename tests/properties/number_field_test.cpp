// The number and slider fields driven by keys and the mouse: typed edits,
// arrows, mixed values and scrubbing as one undo step.

#include "control_helpers.h"
#include "document/factories.h"
#include "document/history.h"
#include "features/properties/number_field.h"
#include "shell/primitives/slider.h"

#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tovasco;
using namespace tovasco::ui::properties;
using tovasco::test::findNamed;
using tovasco::test::typeInto;

namespace {

// A field named "Width" over a store whose canvas width it edits, as an
// inspector does: the field reports, the caller changes the document and
// shows the new value.
struct FieldOnStore {
    // Declared before the window, so it is destroyed after it: the field inside the window holds a
    // pointer to this store.
    model::ProjectStore store{model::createProject()};
    QWidget window;
    // The window is the Qt parent and deletes the field, so this pointer must not be deleted by
    // hand.
    NumberField* field = new NumberField("W", &window);
    // Logs each value that comes through onChange, in order. Values set from code with setValue do
    // not land here, and the tests count on that when they compare the whole list.
    std::vector<double> changes;

    // Wires the field to the store and ends with both at 10. The set-up itself goes through
    // store.apply, so a fresh fixture already has one undo step.
    FieldOnStore() {
        auto* box = new QVBoxLayout(&window);
        box->addWidget(field);
        field->setAriaLabel("Width");
        field->setTransactionStore(&store);
        field->onChange = [this](double v) {
            changes.push_back(v);
            store.apply([v](model::Project& p) { p.canvas.width = v; });
            // The value is read back from the document instead of reusing v, so the field shows
            // what the store really holds and the next relative edit starts there.
            field->setValue(store.project()->canvas.width);
        };
        store.apply([](model::Project& p) { p.canvas.width = 10; });
        field->setValue(10);
        window.resize(200, 40);
        tovasco::test::showWindow(window);
    }
    // The input and the handle are looked up by names built from the label "Width" set in the
    // constructor. Changing that label breaks both lookups.
    QLineEdit* input() { return findNamed<QLineEdit>(&window, "Width"); }
    QWidget* handle() { return findNamed<QWidget>(&window, "Drag to adjust Width"); }
    size_t undoSteps() const { return store.history().past.size(); }
};

}  // namespace

// A leading operator applies to the current 10, so "-5" gives 10 - 5 = 5, while a unit or
// parentheses make the sign part of the number and "-5px" and "(-5)" give -5. "50%" is simply 50.
// "/0" and "1e3" are refused, and "10" equals the current value, so none of these three reports
// anything.
TEST(NumberFieldWidget, TypedTextAgainstTheValueTen) {
    struct Case {
        const char* text;
        std::optional<double> committed;
    };
    const Case cases[] = {{"+5", 15}, {"*2", 20},  {"(2+3)*4", 20}, {"-5", 5},   {"-5px", -5},
                          {"(-5)", -5}, {"50%", 50}, {"/0", {}},      {"1e3", {}}, {"10", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new fixture for each case, since a committed value would become the base of the next
        // relative edit.
        FieldOnStore f;
        typeInto(f.input(), c.text);
        if (c.committed) {
            // Comparing the whole list also proves that a commit reports once, not a second time
            // when the focus leaves.
            EXPECT_EQ(f.changes, std::vector<double>{*c.committed});
            EXPECT_EQ(f.input()->text(), QString::number(*c.committed));
        } else {
            EXPECT_TRUE(f.changes.empty());
            EXPECT_EQ(f.input()->text(), "10");  // the old value is shown again
        }
        EXPECT_FALSE(f.input()->hasFocus());
    }
}

TEST(NumberFieldWidget, FocusLossCommitsAndEscapeDrops) {
    FieldOnStore f;
    f.input()->setFocus();
    // Selects the shown "10" so that the keys replace it; otherwise the digits would be added to
    // the old text.
    QTest::keyClick(f.input(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f.input(), "42");
    QTest::keyClick(f.input(), Qt::Key_Escape);
    EXPECT_TRUE(f.changes.empty());
    EXPECT_EQ(f.input()->text(), "10");
    EXPECT_EQ(f.undoSteps(), 1u);  // only the set-up

    // The same typing again, ended by losing the focus instead of Escape: now 42 is reported
    // without Enter.
    f.input()->setFocus();
    QTest::keyClick(f.input(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f.input(), "42");
    f.input()->clearFocus();
    EXPECT_EQ(f.changes, std::vector<double>{42});
}

TEST(NumberFieldWidget, PrecisionRoundsWhatLeavesAndWhatShows) {
    FieldOnStore f;
    // The field starts with whole numbers, and a half goes up, so 2.5 reaches the caller as 3. The
    // same rounding applies to display: 0.5 below shows as "1".
    typeInto(f.input(), "2.5");
    EXPECT_EQ(f.changes, std::vector<double>{3});
    f.field->setValue(0.5);
    EXPECT_EQ(f.input()->text(), "1");
    f.field->setPrecision(2);
    // The double nearest to 1.005 lies slightly below it, so two decimals give 1.00 and not 1.01.
    // Trailing zeros are dropped, hence "1" here and "1.5" further down.
    f.field->setValue(1.005);
    EXPECT_EQ(f.input()->text(), "1");
    f.field->setValue(1.5);
    EXPECT_EQ(f.input()->text(), "1.5");
}

// An arrow starts from the number in the text being typed and falls back to the field's value when
// the text is no number. With precision 0, 12 + 0.1 = 12.1 rounds back to 12, which is no change
// and is not reported. Shift makes the step ten times as large: 20 becomes 30.
TEST(NumberFieldWidget, ArrowSteps) {
    struct Case {
        double value;
        const char* typed;
        double step;
        int precision;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<double> committed;  // none: the value stays
    };
    const Case cases[] = {
        {12, "12px", 0.1, 1, Qt::Key_Up, Qt::NoModifier, 12.1},
        {12, "12px", 0.1, 0, Qt::Key_Up, Qt::NoModifier, {}},
        {20, "20", 1, 0, Qt::Key_Down, Qt::NoModifier, 19},
        {20, "20", 1, 0, Qt::Key_Up, Qt::ShiftModifier, 30},
        {10, "junk", 1, 0, Qt::Key_Up, Qt::NoModifier, 11},  // from the value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        FieldOnStore f;
        f.field->setStep(c.step);
        f.field->setPrecision(c.precision);
        f.field->setValue(c.value);
        f.input()->setFocus();
        QTest::keyClick(f.input(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(f.input(), c.typed);
        QTest::keyClick(f.input(), c.key, c.modifiers);
        if (c.committed) {
            ASSERT_EQ(f.changes.size(), 1u);
            // Compared with a tolerance of a few last bits, as 12.1 has no exact binary form.
            EXPECT_DOUBLE_EQ(f.changes[0], *c.committed);
        } else {
            EXPECT_TRUE(f.changes.empty());
            // Even without a change the typed "12px" is replaced by the plain value "12".
            EXPECT_EQ(f.input()->text(), QString::number(c.value));
        }
    }
}

// Three presses in a row without leaving the input are not merged in the history. Each starts from
// the result of the one before, and the four undo steps are the set-up plus three.
TEST(NumberFieldWidget, EveryArrowPressIsItsOwnStep) {
    FieldOnStore f;
    f.input()->setFocus();
    for (int i = 0; i < 3; ++i) QTest::keyClick(f.input(), Qt::Key_Up);
    EXPECT_EQ(f.changes, (std::vector<double>{11, 12, 13}));
    EXPECT_EQ(f.undoSteps(), 4u);
}

TEST(NumberFieldWidget, BoundsClampTypedAndSteppedValues) {
    FieldOnStore f;
    f.field->setRange(0, 100);
    // 10 * 50 = 500 is cut to 100. The next edit starts from that clamped value: 100 - 500 = -400,
    // cut to 0.
    typeInto(f.input(), "*50");
    EXPECT_EQ(f.changes, std::vector<double>{100});
    typeInto(f.input(), "-500");
    EXPECT_EQ(f.changes.back(), 0);
}

TEST(NumberFieldWidget, MixedValues) {
    FieldOnStore f;
    // No value stands for a selection whose values differ. The text stays empty and only the
    // placeholder tells the user.
    f.field->setValue(std::nullopt);
    EXPECT_EQ(f.input()->text(), "");
    EXPECT_EQ(f.input()->placeholderText(), "Mixed");
    std::function<double(double)> transform;
    // For an operator on mixed values the field hands over a function instead of a number, so the
    // caller can apply it to each value separately: 5 becomes 15 and -3 becomes 7.
    f.field->onTransform = [&](std::function<double(double)> fn) { transform = std::move(fn); };
    typeInto(f.input(), "+10");
    ASSERT_TRUE(transform);
    EXPECT_EQ(transform(5), 15);
    EXPECT_EQ(transform(-3), 7);
    EXPECT_TRUE(f.changes.empty());

    // A plain number needs no base, so it goes to onChange even though onTransform is set. It is
    // reported although the document already holds 10, because a mixed field has no value to
    // compare it with.
    f.field->setValue(std::nullopt);
    typeInto(f.input(), "10");
    EXPECT_EQ(f.changes, std::vector<double>{10});

    // Without onTransform an operator is read against the minimum, or 0.
    FieldOnStore g;
    // With the minimum 4 as base, "+1" gives 5. The 10 from the set-up no longer counts once the
    // field is mixed.
    g.field->setMin(4);
    g.field->setValue(std::nullopt);
    typeInto(g.input(), "+1");
    EXPECT_EQ(g.changes, std::vector<double>{5});
}

TEST(NumberFieldWidget, APressThatBarelyMovesFocusesTheInput) {
    FieldOnStore f;
    QWidget* handle = f.handle();
    ASSERT_NE(handle, nullptr);
    const QPoint at = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
    // One pixel is too little to start a scrub, so the release counts as a click: it focuses the
    // input and selects its text, and neither the document nor the history changes.
    QTest::mouseMove(handle, at + QPoint(1, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at + QPoint(1, 0));
    EXPECT_TRUE(f.changes.empty());
    EXPECT_EQ(f.undoSteps(), 1u);
    EXPECT_TRUE(f.input()->hasFocus());
    EXPECT_EQ(f.input()->selectedText(), "10");
}

TEST(NumberFieldWidget, ShiftScrubIsOneUndoStep) {
    FieldOnStore f;
    f.field->setRange(0, 300);
    f.field->setValue(0);
    // The field and the document must both be at 0 before the drag, and this apply adds an undo
    // step of its own. That is why the steps are counted only afterwards.
    f.store.apply([](model::Project& p) { p.canvas.width = 0; });
    const size_t before = f.undoSteps();
    QWidget* handle = f.handle();
    const QPoint at = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
    // Eight moves change the value many times inside a single drag, which is what the check for
    // one undo step needs.
    for (int dx = 5; dx <= 40; dx += 5) QTest::mouseMove(handle, at + QPoint(dx, 0));
    // mouseMove carries no modifiers: press Shift through a real move event.
    QMouseEvent shifted(QEvent::MouseMove, QPointF(at + QPoint(40, 0)), handle->mapToGlobal(QPointF(at + QPoint(40, 0))),
                        Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    // The event stays at 40 pixels and adds only Shift. Reaching 400 before clamping shows that
    // the factor of ten applies to the whole distance from the press, not just to movement made
    // while Shift is down.
    QApplication::sendEvent(handle, &shifted);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at + QPoint(40, 0));
    EXPECT_EQ(f.store.project()->canvas.width, 300);  // 400, clamped
    EXPECT_EQ(f.undoSteps(), before + 1);
    // One undo goes straight back to 0, past all the values in between.
    f.store.undo();
    EXPECT_EQ(f.store.project()->canvas.width, 0);
}

TEST(NumberFieldWidget, EscapeCancelsAScrub) {
    FieldOnStore f;
    const size_t before = f.undoSteps();
    QWidget* handle = f.handle();
    const QPoint at = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(handle, at + QPoint(20, 0));
    // The document follows during the drag: 10 plus 20 pixels at one unit each is 30. The cancel
    // below therefore has to take back a change that was already applied.
    EXPECT_EQ(f.store.project()->canvas.width, 30);
    QTest::keyClick(handle, Qt::Key_Escape);
    // The button is still down after Escape, so its release arrives late. It must not commit the
    // cancelled scrub.
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at + QPoint(20, 0));
    EXPECT_EQ(f.store.project()->canvas.width, 10);
    EXPECT_EQ(f.undoSteps(), before);
    EXPECT_FALSE(f.store.inTransaction());
}

TEST(NumberFieldWidget, AScrubStartsFromANumberStillBeingTyped) {
    FieldOnStore f;
    f.input()->setFocus();
    f.input()->selectAll();
    QTest::keyClicks(f.input(), "50");  // not committed yet
    bool released = false;
    // The flag tells the caller how the scrub ended; a normal release passes true.
    f.field->onScrubEnded = [&](bool r) { released = r; };
    QWidget* handle = f.handle();
    const QPoint at = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(handle, at + QPoint(10, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at + QPoint(10, 0));
    // The pending 50 is committed first and becomes the base of the scrub, so ten pixels lead to
    // 60. Starting from the old value would give 20.
    EXPECT_EQ(f.changes, (std::vector<double>{50, 60}));
    EXPECT_EQ(f.store.project()->canvas.width, 60);
    EXPECT_TRUE(released);
}

TEST(NumberFieldWidget, DisabledFieldNeitherTypesNorScrubs) {
    FieldOnStore f;
    f.field->setEnabled(false);
    QWidget* handle = f.handle();
    const QPoint at = handle->rect().center();
    // In an enabled field this drag of 30 pixels would report values up to 40.
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(handle, at + QPoint(30, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at + QPoint(30, 0));
    EXPECT_TRUE(f.changes.empty());
    EXPECT_FALSE(f.input()->isEnabled());
}

TEST(NumberFieldWidget, ScrubStepAndTooltip) {
    FieldOnStore f;
    f.field->setScrubStep(0.05);
    // Needed for the result: ten pixels to the left at 0.05 each give 10 - 0.5 = 9.5, which whole
    // numbers would round back to 10.
    f.field->setPrecision(2);
    QWidget* handle = f.handle();
    const QPoint at = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(handle, at + QPoint(-10, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at + QPoint(-10, 0));
    EXPECT_EQ(f.changes, std::vector<double>{9.5});
}

TEST(SliderFieldWidget, DragIsOneStepAndTheFieldFollows) {
    model::ProjectStore store{model::createProject()};
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    auto* slider = new SliderField("%", 0, 100, &window);
    slider->setAriaLabel("Opacity");
    slider->setTransactionStore(&store);
    box->addWidget(slider);
    slider->onChange = [&](double v) {
        store.apply([v](model::Project& p) { p.canvas.height = v; });
        // Feeding the value back keeps the text input in step with the track; the comparison of
        // its text with the document below relies on it.
        slider->setValue(v);
    };
    window.resize(300, 40);
    tovasco::test::showWindow(window);
    const size_t before = store.history().past.size();
    // The track and the text input share the name "Opacity", so the requested type decides which
    // of them is found.
    auto* track = findNamed<ui::Slider>(&window, "Opacity");
    ASSERT_NE(track, nullptr);
    const int y = track->height() / 2;
    QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, QPoint(track->width() / 4, y));
    QTest::mouseMove(track, QPoint(track->width() / 2, y));
    QTest::mouseMove(track, QPoint(track->width() * 3 / 4, y));
    QTest::mouseRelease(track, Qt::LeftButton, Qt::NoModifier, QPoint(track->width() * 3 / 4, y));
    EXPECT_EQ(store.history().past.size(), before + 1);
    EXPECT_FALSE(store.inTransaction());
    // Only a lower bound is checked, because the exact value at three quarters of the width
    // depends on how the track maps pixels to values.
    EXPECT_GT(store.project()->canvas.height, 50);
    EXPECT_EQ(findNamed<QLineEdit>(&window, "Opacity")->text(),
              QString::number(store.project()->canvas.height));

    slider->setValue(std::nullopt);  // mixed: the slider rests on the minimum
    EXPECT_EQ(track->values().front(), 0);
    EXPECT_EQ(findNamed<QLineEdit>(&window, "Opacity")->placeholderText(), "Mixed");
}

TEST(SliderFieldWidget, EscapeOrTheSliderTurningOffDropsTheDrag) {
    model::ProjectStore store{model::createProject()};
    // The state both rounds must return to. Nothing is applied before the drags, so the history is
    // empty and canUndo() has to stay false.
    const auto start = store.project();
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    auto* slider = new SliderField("%", 0, 100, &window);
    slider->setAriaLabel("Opacity");
    slider->setTransactionStore(&store);
    box->addWidget(slider);
    slider->onChange = [&](double v) { store.apply([v](model::Project& p) { p.canvas.height = v; }); };
    window.resize(300, 40);
    tovasco::test::showWindow(window);
    auto* track = findNamed<ui::Slider>(&window, "Opacity");
    ASSERT_NE(track, nullptr);
    const int y = track->height() / 2;
    // Both ways to drop a drag run on the same store and slider, which works because each round
    // has to restore the start and enable the slider again.
    for (const bool byEscape : {true, false}) {
        QTest::mousePress(track, Qt::LeftButton, Qt::NoModifier, QPoint(track->width() / 4, y));
        QTest::mouseMove(track, QPoint(track->width() / 2, y));
        // Makes sure that a drag is really open; otherwise the checks after the cancel would pass
        // without proving anything.
        ASSERT_TRUE(store.inTransaction());
        // The key goes to whatever has the focus, as from a real keyboard, and to the track only
        // if nothing has it.
        if (byEscape) QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : track, Qt::Key_Escape);
        else slider->setEnabled(false);
        EXPECT_FALSE(store.inTransaction());
        EXPECT_EQ(store.project(), start);
        EXPECT_FALSE(store.canUndo());
        // The late release, and enabling the slider again, must not revive the dropped drag or
        // open a new transaction.
        QTest::mouseRelease(track, Qt::LeftButton, Qt::NoModifier, QPoint(track->width() / 2, y));
        slider->setEnabled(true);
        EXPECT_FALSE(store.inTransaction());
        EXPECT_EQ(store.project(), start);
    }
}
