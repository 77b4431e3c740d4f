/*
 * Drives the shell's widgets the way a user or calling code would and checks what comes out:
 * properties, geometry, signals and grabbed pixels. The tests build their own widgets, act on them
 * through direct calls, synthetic events or QTest input, and read parts back by slot name. They
 * share the application's theme, style sheet, focus and open windows, so the fixture puts these
 * back in order around a test. Popups and tooltips are windows of their own, so their positions
 * are compared in global coordinates. Where Qt delivers a change later, the test runs the event
 * loop or polls before it looks.
 */
#include "shell/primitives/primitives.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOption>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tovasco::ui;

namespace {

// State shared by the tests lives in QApplication, not in members: the fixture holds no fields and
// works through its two hooks. A test that declares its widgets as locals has already destroyed
// them when TearDown runs.
class Primitives : public ::testing::Test {
protected:
    // Several tests finish with the light theme applied, so starting from dark keeps a colour
    // check independent of the order in which tests run.
    void SetUp() override { applyTheme("dark"); }
    void TearDown() override {
        // Top-level windows that are still alive are hidden rather than deleted, since something
        // else may own them. The event loop then runs once, so that what hiding them queued is
        // handled before the next test starts.
        for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
        QCoreApplication::processEvents();
    }
};

// The enter event goes straight to the widget and is handled before sendEvent returns, so a test
// can check the effect on the next line. The real pointer doesn't move, and the point (2, 2) just
// has to lie inside the widget.
void hover(QWidget* widget) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &enter);
}

// Counterpart of hover(): the widget handles the event at once, wherever the real pointer is.
void leave(QWidget* widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

// Delivers a focus-in event with the Tab reason, which is how a handler tells keyboard focus from
// a click. The application's focus widget stays what it was, so hasFocus() doesn't change, and a
// matching focus-out has to be sent by hand as well.
void focusByKeyboard(QWidget* widget) {
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(widget, &in);
}

}  // namespace

// ---------------------------------------------------------------- theme

TEST_F(Primitives, ThemePutsItsColoursOnTheApplication) {
    for (const QString name : {"light", "dark"}) {
        applyTheme(name);
        const ThemeVariables& t = themeVariables(name);
        EXPECT_EQ(currentTheme().name, name);
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), t.background);
        EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), t.foreground);
        EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), t.primary);
        const QString sheet = qApp->styleSheet();
        // The style sheet is a template whose variables are marked with "@". One "@" left after
        // the theme is applied means a variable has no value, so the sheet can't use that
        // character for anything else.
        EXPECT_FALSE(sheet.contains('@')) << "a variable was left unreplaced";
        // QColor::name() gives the form "#rrggbb" in lower case, so the sheet has to write these
        // colours in exactly that form to be found.
        EXPECT_TRUE(sheet.contains(t.primary.name())) << name.toStdString();
        EXPECT_TRUE(sheet.contains(t.border.name())) << name.toStdString();
    }
    EXPECT_NE(lightTheme().background, darkTheme().background);
    // An unknown theme name raises no error, and the dark theme is the current one afterwards.
    applyTheme("sepia");
    EXPECT_EQ(currentTheme().name, "dark");
}

// A check box's square stands out from the background in both themes, and a
// ticked one is filled with the primary colour.
TEST_F(Primitives, CheckBoxesShowTheirBoxInBothThemes) {
    for (const QString name : {"light", "dark"}) {
        applyTheme(name);
        const ThemeVariables& t = themeVariables(name);
        QWidget page;
        // The page paints the theme's background behind the check box, so the grabbed image has
        // the real surroundings to compare the outline with. The extra 8 px and the move to (4, 4)
        // leave a 4 px margin on each side.
        page.setAutoFillBackground(true);
        auto* box = new QCheckBox("Loop", &page);
        box->adjustSize();
        page.resize(box->sizeHint() + QSize(8, 8));
        box->move(4, 4);
        QStyleOptionButton option;
        option.initFrom(box);
        // The style gives the square's place in the check box's own coordinates. Adding the box's
        // offset of 4, 4 turns it into page coordinates, which are also the image's pixel
        // coordinates at a device pixel ratio of 1.
        const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).translated(4, 4);
        const QImage empty = page.grab().toImage();
        // Keeps the largest grey difference from the background found inside the square. One clear
        // pixel is enough, because an unticked box may be nothing but a thin outline; a difference
        // of 60 out of 255 is what counts as standing out.
        int strongest = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                strongest = std::max(strongest, std::abs(qGray(empty.pixel(x, y)) - qGray(t.background.rgb())));
        EXPECT_GT(strongest, 60) << name.toStdString() << ": the empty box's outline";
        box->setChecked(true);
        const QImage ticked = page.grab().toImage();
        // Counts pixels that are exactly the primary colour. More than a quarter of the square
        // must match, which leaves room for the tick and blended edges: a 16 by 16 square has 256
        // pixels, so at least 65 would have to match.
        int filled = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (ticked.pixelColor(x, y) == t.primary) ++filled;
        EXPECT_GT(filled, r.width() * r.height() / 4) << name.toStdString() << ": the ticked box is filled";
    }
}

// ---------------------------------------------------------------- button

TEST_F(Primitives, ButtonSizes) {
    // One row per button size: the name expected in the "controlSize" property, the height in px,
    // and whether the button is a square for an icon, in which case its width must equal its
    // height.
    struct Case {
        ButtonSize size;
        const char* name;
        int height;
        bool square;
    };
    const Case cases[] = {
        {ButtonSize::Default, "default", 28, false}, {ButtonSize::Xs, "xs", 20, false},
        {ButtonSize::Sm, "sm", 24, false},           {ButtonSize::Lg, "lg", 32, false},
        {ButtonSize::Icon, "icon", 28, true},        {ButtonSize::IconXs, "icon-xs", 20, true},
        {ButtonSize::IconSm, "icon-sm", 24, true},   {ButtonSize::IconLg, "icon-lg", 32, true},
    };
    for (const Case& c : cases) {
        // The long label makes sure that a text button ends up wider than it is high. The square
        // sizes get no text, as a label could push their width past their height.
        Button button(c.square ? QString() : QString("A rather long label"), ButtonVariant::Default, c.size);
        button.adjustSize();
        EXPECT_EQ(button.height(), c.height) << c.name;
        EXPECT_EQ(button.property("controlSize").toString(), c.name);
        if (c.square) EXPECT_EQ(button.width(), c.height) << c.name;
        else EXPECT_GT(button.width(), c.height) << c.name;
    }
    // Changing the size later changes the box too.
    Button b("Save");
    // An icon size fixes the width as well as the height. Going back to a text size must lift that
    // limit again, which is why the maximum width is compared with QWIDGETSIZE_MAX, Qt's value for
    // "no limit"; otherwise "Save" would stay squeezed into 32 px.
    b.setSize(ButtonSize::IconLg);
    EXPECT_EQ(b.minimumSize(), QSize(32, 32));
    b.setSize(ButtonSize::Sm);
    EXPECT_EQ(b.minimumHeight(), 24);
    EXPECT_EQ(b.maximumWidth(), QWIDGETSIZE_MAX);
}

TEST_F(Primitives, ButtonLabelsShowAnAmpersandAsWritten) {
    Button look("Black & white", ButtonVariant::Outline, ButtonSize::Xs);
    // Qt reads a single "&" as the mark of a keyboard shortcut and hides it.
    EXPECT_EQ(look.text(), "Black && white");
    // mnemonic() returns the Alt+letter sequence Qt would read from a text. A doubled "&&" stands
    // for a literal ampersand, so the result is empty.
    EXPECT_TRUE(QKeySequence::mnemonic(look.text()).isEmpty());
    // Tabs and toggles too: no hidden "&" and no Alt+letter they would take.
    Tabs tabs;
    // Passed on as written, "Fonts &colours" would claim Alt+C and "Black &white" Alt+W. The
    // letter right after the ampersand makes these labels the harder case.
    QPushButton* tab = tabs.addTab("fonts", "Fonts &colours", new QWidget);
    ToggleGroup group(ToggleGroup::Single);
    ToggleGroupItem* toggle = group.addItem("bw", "Black &white");
    for (QPushButton* b : {static_cast<QPushButton*>(tab), static_cast<QPushButton*>(toggle)}) {
        EXPECT_TRUE(QKeySequence::mnemonic(b->text()).isEmpty()) << b->text().toStdString();
        // Undoing the doubling must give back the caller's label: "Fonts &&colours" becomes "Fonts
        // &colours". This catches an ampersand that was dropped instead of escaped, which the
        // mnemonic check alone would let through.
        EXPECT_EQ(QString(b->text()).replace("&&", "&"), b == tab ? "Fonts &colours" : "Black &white");
    }
}

TEST_F(Primitives, ButtonVariantsAndDisabledLook) {
    Button button("Delete");
    EXPECT_EQ(slotOf(&button), "button");
    EXPECT_EQ(button.property("variant").toString(), "default");
    EXPECT_EQ(button.buttonSize(), ButtonSize::Default);
    button.setVariant(ButtonVariant::Destructive);
    EXPECT_EQ(button.property("variant").toString(), "destructive");
    // The disabled look is half opacity in painting, so a variant needs no separate disabled
    // colours for this; the value is read back from the button, not from pixels.
    EXPECT_EQ(button.paintOpacity(), 1.0);
    button.setEnabled(false);
    EXPECT_EQ(button.paintOpacity(), 0.5);
    // A trailing icon mirrors the layout; the text stays as it is.
    button.setIcon(glyphIcon(Glyph::ChevronDown), IconPosition::Trailing);
    // Qt places a button's icon at the leading edge of the text. With the direction set to
    // right-to-left the leading edge is the right one, so the icon lands after the text while the
    // string itself stays untouched.
    EXPECT_EQ(button.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(button.text(), "Delete");
}

TEST_F(Primitives, ButtonGroupJoinsItsButtons) {
    ButtonGroup group;
    auto* a = new Button("A");
    auto* b = new Button("B");
    auto* c = new Button("C");
    // Positions are read after the three buttons are in, because they depend on the neighbours:
    // "last" has to move on as another button joins, and the one before it becomes "middle".
    for (Button* x : {a, b, c}) group.addButton(x);
    EXPECT_EQ(slotOf(&group), "button-group");
    EXPECT_EQ(group.property("role").toString(), "group");
    EXPECT_EQ(a->property("groupPosition").toString(), "first");
    EXPECT_EQ(b->property("groupPosition").toString(), "middle");
    EXPECT_EQ(c->property("groupPosition").toString(), "last");
    // The group becomes the buttons' parent, so they are deleted with it and the test has nothing
    // to free.
    EXPECT_EQ(a->parentWidget(), &group);
}

// ---------------------------------------------------------------- tooltips

TEST_F(Primitives, DisabledTooltipButtonStillShowsItsTooltip) {
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    // TooltipButton is a wrapper around a real button, with the tooltip attached to the pair. The
    // two have separate slot names and separate focus policies, and the checks below follow how
    // focus passes from one to the other.
    auto* undo = new TooltipButton("Undo", "Ctrl+Z");
    box->addWidget(undo);
    window.show();

    EXPECT_EQ(undo->tooltip()->side(), Side::Bottom);
    EXPECT_EQ(undo->tooltip()->content()->shortcut(), "Ctrl+Z");
    EXPECT_EQ(slotOf(undo), "tooltip-trigger");
    EXPECT_EQ(slotOf(undo->button()), "button");
    EXPECT_EQ(undo->focusPolicy(), Qt::NoFocus);  // the button itself takes focus

    // Qt gives a disabled widget neither focus nor mouse events, so a plain disabled button
    // couldn't explain itself. The wrapper stays enabled and takes over: it becomes focusable,
    // shows the forbidden cursor and opens the tooltip.
    undo->setButtonEnabled(false);
    EXPECT_FALSE(undo->button()->isEnabled());
    EXPECT_NE(undo->focusPolicy(), Qt::NoFocus) << "a disabled TooltipButton stays focusable";
    EXPECT_EQ(undo->cursor().shape(), Qt::ForbiddenCursor);

    // Hover: the pointer over the disabled button reaches the trigger.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The pointer is first parked near the window's corner, in the layout's margin, so that the
    // next call is a real move onto the button and produces an enter event.
    QTest::mouseMove(&window, QPoint(window.width() - 2, window.height() - 2));
    QTest::mouseMove(undo->button(), undo->button()->rect().center());
    // This hover comes through QTest's mouse simulation rather than from hover(), so the test
    // polls with the event loop running. The five seconds are an upper limit, not a wait.
    QTRY_VERIFY_WITH_TIMEOUT(undo->tooltip()->isShown(), 5000);
    EXPECT_EQ(undo->tooltip()->content()->text(), "Undo");
    EXPECT_EQ(slotOf(undo->tooltip()->content()), "tooltip-content");
    leave(undo);
    EXPECT_FALSE(undo->tooltip()->isShown());

    // Focus by keyboard shows it as well.
    focusByKeyboard(undo);
    EXPECT_TRUE(undo->tooltip()->isShown());
    // focusByKeyboard() moved no real focus, so Qt has no focus change of its own to report here.
    // The focus-out that hides the tooltip is built and sent directly.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(undo, &out);
    EXPECT_FALSE(undo->tooltip()->isShown());

    // Enabled again: focus goes to the button, which shows the tooltip too.
    undo->setButtonEnabled(true);
    // With the button enabled, the wrapper must give up its focus policy again, or Tab would stop
    // twice at what looks like one control.
    EXPECT_EQ(undo->focusPolicy(), Qt::NoFocus);
    focusByKeyboard(undo->button());
    EXPECT_TRUE(undo->tooltip()->isShown());
}

TEST_F(Primitives, TooltipSitsBesideItsTriggerAfterTheProvidersDelay) {
    QWidget window;
    window.resize(400, 300);
    auto* trigger = new Button("Zoom", &window);
    trigger->move(150, 120);
    window.show();
    // The tooltip is declared after the window that owns its trigger, so it is destroyed first,
    // while the trigger still exists.
    Tooltip tip(trigger, "Zoom in (Ctrl+=)");
    EXPECT_EQ(tip.side(), Side::Top);
    hover(trigger);
    ASSERT_TRUE(tip.isShown());  // no provider: no delay
    // The trigger's rectangle is converted to global coordinates because the tooltip's geometry is
    // given in those.
    const QRect t(trigger->mapToGlobal(QPoint(0, 0)), trigger->size());
    const QRect c = tip.content()->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the 1 before the 4 px gap. With
    // the trigger's top at 120, the tooltip's last row is 115 and rows 116 to 119 stay free.
    EXPECT_EQ(c.bottom() + 1 + 4, t.top()) << "4 px above";
    // Centres are whole pixels, so an odd and an even width can differ by one even when the
    // tooltip is centred as well as it can be.
    EXPECT_LE(std::abs(c.center().x() - t.center().x()), 1) << "centred";
    tip.hide();

    {
        // The tooltip existed before this provider, so the delay has to be looked up when the
        // pointer enters and not when the tooltip is made. The block ends the provider's life,
        // which lets the last check see the delay fall back to 0.
        TooltipProvider provider(&window, 400);
        EXPECT_EQ(TooltipProvider::delayFor(trigger), 400);
        hover(trigger);
        // Right after the enter event the tooltip must still be hidden; this is what shows that
        // the 400 ms are really waited for, before the poll below sees it appear.
        EXPECT_FALSE(tip.isShown());
        QTRY_VERIFY_WITH_TIMEOUT(tip.isShown(), 5000);
    }
    EXPECT_EQ(TooltipProvider::delayFor(trigger), 0) << "a provider that is gone sets no delay";
}

TEST_F(Primitives, PopoverOpensBelowItsTrigger) {
    QWidget window;
    window.resize(400, 300);
    auto* trigger = new Button("Colour", ButtonVariant::Outline, ButtonSize::Default, &window);
    trigger->move(150, 40);
    window.show();
    auto* content = new PopoverContent(&window);
    content->box()->addWidget(new PopoverTitle("Fill", content));
    Popover popover(trigger, content);
    EXPECT_EQ(slotOf(trigger), "popover-trigger");
    EXPECT_TRUE(trigger->opensPopup()) << "a popup trigger doesn't move when pressed";
    // The spy starts before the click so that it records both changes, one for opening and one for
    // closing. A signal sent twice for the same state would make the count differ from 2.
    QSignalSpy open(&popover, &Popover::openChanged);
    trigger->click();
    ASSERT_TRUE(popover.isOpen());
    const QRect t(trigger->mapToGlobal(QPoint(0, 0)), trigger->size());
    // A trigger 28 px high at y 40 has its bottom() at 67, so the content starts at 72 and the
    // four rows from 68 to 71 stay free.
    EXPECT_EQ(content->geometry().top(), t.bottom() + 1 + 4);
    EXPECT_LE(std::abs(content->geometry().center().x() - t.center().x()), 1);
    popover.close();
    EXPECT_FALSE(popover.isOpen());
    EXPECT_EQ(open.count(), 2);
}

// ---------------------------------------------------------------- scroll area

TEST_F(Primitives, ScrollAreaFollowsGrowingContentWithoutScrolling) {
    ScrollArea area;
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    area.setContent(content);
    area.resize(200, 100);
    area.show();
    // The empty list is laid out before the spy starts, so the first sizing isn't mixed up with
    // the growth that the test is about.
    QCoreApplication::processEvents();
    EXPECT_EQ(area.verticalScrollBar()->maximum(), 0);
    QSignalSpy resized(&area, &ScrollArea::contentResized);

    // The list is filled later.
    for (int i = 0; i < 30; ++i) {
        auto* row = new QLabel(QString("Row %1").arg(i));
        // Fixed heights make the result predictable: 30 rows of 24 px need at least 720 px, far
        // more than the area's 100 px. Layout margins and spacing come on top, so the later check
        // uses "at least".
        row->setFixedHeight(24);
        list->addWidget(row);
    }
    QTRY_VERIFY_WITH_TIMEOUT(area.verticalScrollBar()->maximum() > 0, 5000);
    // The range grew but the view must stay at the top: new rows don't pull the list along.
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(resized.count() >= 1, 5000);
    // The signal carries the new content size as its first argument. The last emission is read
    // because the content may be resized in several steps while the rows are laid out.
    EXPECT_GE(resized.last().at(0).toSize().height(), 30 * 24);
    EXPECT_EQ(area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    EXPECT_EQ(slotOf(&area), "scroll-area");
    EXPECT_EQ(slotOf(area.viewport()), "scroll-area-viewport");
    EXPECT_EQ(slotOf(area.verticalScrollBar()), "scroll-area-scrollbar");
    EXPECT_EQ(area.verticalScrollBar()->sizeHint().width(), 10);
}

// ---------------------------------------------------------------- dialogs

TEST_F(Primitives, OpenDialogContentMeansAModalIsOpen) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    EXPECT_FALSE(isModalOpen());

    // The dialog lives on the stack and also has the window as its parent. Being declared later,
    // it is destroyed first and leaves the window's list of children, so it isn't deleted twice.
    DialogContent dialog(&window);
    dialog.setTitle("Export");
    dialog.open();
    EXPECT_TRUE(isModalOpen());
    EXPECT_NE(findBySlot(&window, "dialog-overlay"), nullptr) << "the window is dimmed";
    dialog.close();
    EXPECT_FALSE(isModalOpen());
    // Looked up right after close() with no event loop in between, so the overlay must be gone
    // from the window's children at once and not at some later turn.
    EXPECT_EQ(findBySlot(&window, "dialog-overlay"), nullptr);

    AlertDialogContent alert(&window);
    // Opened with show() where the dialog above used open(). Both ways have to count as a modal
    // being open.
    alert.show();
    EXPECT_TRUE(isModalOpen());
    alert.hide();
    EXPECT_FALSE(isModalOpen());

    // A dialog deleted while open takes its overlay with it.
    auto* gone = new DialogContent(&window);
    gone->open();
    ASSERT_NE(findBySlot(&window, "dialog-overlay"), nullptr);
    // Deleted without close(), so the overlay and the modal state have to be undone by destruction
    // as well. An overlay left behind would keep the window dimmed with no dialog to dismiss.
    delete gone;
    EXPECT_EQ(findBySlot(&window, "dialog-overlay"), nullptr);
    EXPECT_FALSE(isModalOpen());
}

TEST_F(Primitives, DialogCloseButtons) {
    DialogContent dialog;
    EXPECT_EQ(slotOf(&dialog), "dialog-content");
    dialog.setTitle("Preferences");
    dialog.setDescription("Changes apply right away and are kept for next time.");
    EXPECT_EQ(slotOf(dialog.title()), "dialog-title");
    EXPECT_EQ(slotOf(dialog.description()), "dialog-description");
    EXPECT_EQ(slotOf(dialog.header()), "dialog-header");
    // Stops the test here if the button is missing, because the following lines use the pointer.
    ASSERT_NE(dialog.closeButton(), nullptr);
    EXPECT_EQ(dialog.closeButton()->accessibleName(), "Close");
    EXPECT_EQ(slotOf(dialog.closeButton()), "dialog-close");
    EXPECT_TRUE(dialog.closeButton()->text().isEmpty()) << "an icon; the text is only for assistive tools";
    // The footer has no "Close" button unless asked.
    EXPECT_EQ(dialog.footer()->closeButton(), nullptr);
    EXPECT_EQ(slotOf(dialog.footer()), "dialog-footer");

    dialog.show();
    dialog.resize(480, 300);
    // The corner is read after the dialog is shown and resized, when the button has its final
    // place. The bounds are loose on purpose: right half, top within the first 24 px.
    const QRect corner = dialog.closeButton()->geometry();
    EXPECT_GT(corner.left(), dialog.width() / 2);
    EXPECT_LT(corner.top(), 24);
    dialog.closeButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // The second argument leaves out the corner button. Its footer is then asked for a "Close"
    // button of its own, which has visible text and the outline look, and closes the dialog just
    // the same.
    DialogContent bare(nullptr, false);
    EXPECT_EQ(bare.closeButton(), nullptr);
    DialogFooter* footer = bare.footer(true);
    ASSERT_NE(footer->closeButton(), nullptr);
    EXPECT_EQ(footer->closeButton()->text(), "Close");
    EXPECT_EQ(footer->closeButton()->variant(), ButtonVariant::Outline);
    bare.show();
    footer->closeButton()->click();
    EXPECT_FALSE(bare.isVisible());
}

TEST_F(Primitives, AlertDialogCancelClosesAndActionConfirms) {
    AlertDialogContent alert;
    EXPECT_EQ(slotOf(&alert), "alert-dialog-content");
    // An alert asks for a decision, so it has no corner button; cancel() and action() supply its
    // ways out.
    EXPECT_EQ(alert.closeButton(), nullptr);
    alert.setTitle("Delete frame?");
    EXPECT_EQ(slotOf(alert.title()), "alert-dialog-title");
    Button* cancel = alert.cancel();
    Button* action = alert.action("Delete", ButtonVariant::Destructive);
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_EQ(cancel->variant(), ButtonVariant::Outline);
    EXPECT_EQ(slotOf(cancel), "alert-dialog-cancel");
    EXPECT_EQ(slotOf(action), "alert-dialog-action");
    EXPECT_EQ(cancel->property("look").toString(), "button");
    EXPECT_EQ(slotOf(alert.footer()), "alert-dialog-footer");
    // Cancel comes before the action.
    EXPECT_LT(alert.footer()->row()->indexOf(cancel), alert.footer()->row()->indexOf(action));

    alert.show();
    cancel->click();
    EXPECT_FALSE(alert.isVisible());
    EXPECT_EQ(alert.result(), QDialog::Rejected);
    // The same alert is shown a second time, so this also checks that it can be reused: Accepted
    // has to replace the Rejected left over from the first round.
    alert.show();
    action->click();
    EXPECT_FALSE(alert.isVisible());
    EXPECT_EQ(alert.result(), QDialog::Accepted);

    AlertDialogContent small(nullptr, AlertDialogSize::Sm);
    EXPECT_EQ(small.property("controlSize").toString(), "sm");
}

// ---------------------------------------------------------------- select

TEST_F(Primitives, SelectMarksTheChosenItemAndReportsUserChoices) {
    // Labels and separators take up rows of their own, so row numbers count them too: 0 is the
    // label "Social", 1 Square, 2 Story, 3 the separator and 4 Custom. The numbers used below
    // follow this order.
    Select select;
    select.addGroup("Social");
    select.addItem("Square", QString("square"));
    select.addItem("Story", QString("story"));
    select.addSeparator();
    select.addItem("Custom", QString("custom"));
    EXPECT_EQ(slotOf(&select), "select-trigger");
    EXPECT_EQ(slotOf(select.view()), "select-content");
    EXPECT_EQ(select.itemData(0, Select::SlotRole).toString(), "select-label");
    // The label is a row in the same model, so it must lack the selectable flag, or the group's
    // name could be chosen as a value.
    EXPECT_FALSE(select.model()->flags(select.model()->index(0, 0)) & Qt::ItemIsSelectable);
    EXPECT_EQ(select.itemData(1, Select::GroupRole).toString(), "Social");
    EXPECT_EQ(select.itemData(3, Select::SlotRole).toString(), "select-separator");
    // The separator ends the group: Custom comes after it and belongs to none, although no new
    // group was started.
    EXPECT_TRUE(select.itemData(4, Select::GroupRole).toString().isEmpty());

    QSignalSpy changes(&select, &Select::valueChanged);
    // Setting the value from code changes the selection silently. Code that copies its state into
    // the select can therefore do so without its own change coming back as if the user had made
    // it.
    select.setValue("story");
    EXPECT_EQ(select.value(), "story");
    EXPECT_EQ(select.currentText(), "Story");
    EXPECT_EQ(changes.count(), 0) << "only the user's choices are reported";
    for (int i = 0; i < select.count(); ++i) EXPECT_EQ(select.isItemChecked(i), i == 2) << i;
    EXPECT_EQ(select.itemData(2, Qt::CheckStateRole).toInt(), Qt::Checked);

    // The user picks "Custom" in the open list.
    select.setCurrentIndex(4);
    // A Qt combo box emits activated() for a user's choice and not for setCurrentIndex(). The test
    // sets the index and emits the signal itself, which together look like a pick from the list.
    Q_EMIT select.activated(4);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toString(), "custom");
    // The old row's check state is cleared to an invalid value rather than set to unchecked, so
    // the row carries no check data at all once another item is chosen.
    EXPECT_FALSE(select.itemData(2, Qt::CheckStateRole).isValid()) << "one check mark only";
    EXPECT_TRUE(select.isItemChecked(4));

    // A value that no item has clears the selection: the index is -1 and value() is empty, instead
    // of the earlier choice staying in place.
    select.setValue("nothing like it");
    EXPECT_EQ(select.currentIndex(), -1);
    EXPECT_TRUE(select.value().isEmpty());

    EXPECT_EQ(select.minimumHeight(), 28);
    select.setSize(SelectSize::Sm);
    EXPECT_EQ(select.minimumHeight(), 24);
    EXPECT_EQ(select.property("controlSize").toString(), "sm");
}

// ---------------------------------------------------------------- toggles, tabs, slider

TEST_F(Primitives, ToggleGroupSingleChoice) {
    ToggleGroup group;
    for (const char* v : {"light", "dark", "system"}) group.addItem(v, v);
    // Three clicks must give three signals with the values "dark", "light" and "". Moving from
    // dark to light is one change, so the item that goes off must not be reported by itself.
    QSignalSpy changes(&group, &ToggleGroup::valueChanged);
    group.item("dark")->click();
    EXPECT_EQ(group.value(), "dark");
    group.item("light")->click();
    EXPECT_EQ(group.value(), "light");
    EXPECT_FALSE(group.item("dark")->isChecked()) << "one item on at a time";
    group.item("light")->click();
    EXPECT_EQ(group.value(), "") << "pressing the item that is on turns it off";
    ASSERT_EQ(changes.count(), 3);
    EXPECT_EQ(changes.at(1).at(0).toString(), "light");
    EXPECT_EQ(slotOf(&group), "toggle-group");
    EXPECT_EQ(slotOf(group.item("system")), "toggle-group-item");

    // Items take their look from the group.
    group.setSize(ToggleSize::Sm);
    group.setVariant(ToggleVariant::Outline);
    EXPECT_EQ(group.item("dark")->minimumHeight(), 24);
    EXPECT_EQ(group.item("dark")->property("variant").toString(), "outline");
    // With spacing between them the items stand apart, so each one counts as the only member of
    // its row. Spacing 0 makes them touch, and they then take positions such as "first" as joined
    // buttons do.
    EXPECT_EQ(group.item("dark")->property("groupPosition").toString(), "only");
    group.setSpacing(0);
    EXPECT_EQ(group.item("light")->property("groupPosition").toString(), "first");

    // With multiple choice a click leaves the other items alone, so both values are present after
    // the second click.
    ToggleGroup many(ToggleGroup::Multiple);
    for (const char* v : {"bold", "italic"}) many.addItem(v, v);
    many.item("bold")->click();
    many.item("italic")->click();
    EXPECT_EQ(many.values(), (QStringList{"bold", "italic"}));
}

TEST_F(Primitives, TabsShowTheChosenContent) {
    Tabs tabs;
    auto* a = new QLabel("A");
    auto* b = new QLabel("B");
    tabs.addTab("video", "Video", a);
    tabs.addTab("gif", "GIF", b);
    // The tabs must be shown for the visibility checks below, because isVisible() is false for a
    // child whose parent is hidden.
    tabs.show();
    EXPECT_EQ(tabs.value(), "video");
    // The first tab is chosen without a click. The spy starts afterwards, so that initial choice
    // isn't counted and the total of 1 stands for the switch to "gif" alone; the second click on
    // the same tab adds nothing.
    QSignalSpy changes(&tabs, &Tabs::valueChanged);
    tabs.trigger("gif")->click();
    EXPECT_EQ(tabs.value(), "gif");
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible());
    tabs.trigger("gif")->click();
    EXPECT_EQ(tabs.value(), "gif") << "clicking the chosen tab keeps it";
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(slotOf(tabs.list()), "tabs-list");
    EXPECT_EQ(slotOf(a), "tabs-content");
}

TEST_F(Primitives, SliderThumbsFollowTheValueList) {
    Slider range;
    EXPECT_EQ(range.values(), (QList<double>{0, 100})) << "no value: minimum and maximum";
    EXPECT_EQ(range.thumbs().size(), 2);
    // The number of thumbs comes from the number of values: one here, two for the slider above
    // that was given none.
    Slider one(nullptr, {40});
    EXPECT_EQ(one.thumbs().size(), 1);
    EXPECT_EQ(slotOf(one.thumbs()[0]), "slider-thumb");
    EXPECT_EQ(slotOf(one.track()), "slider-track");
    EXPECT_EQ(slotOf(one.range()), "slider-range");

    // The width is chosen for easy numbers. Thumb centres stay 7 px away from both ends, which
    // leaves 214 - 14 = 200 px of travel for values from 0 to 100, or 2 px for a step of 1.
    one.resize(214, 20);
    one.show();
    QSignalSpy moved(&one, &Slider::valuesChanged);
    QSignalSpy committed(&one, &Slider::valueCommitted);
    // A click 150 px along the 200 px of travel is three quarters of the way, so the value becomes
    // 75. Press and release together must give one change and one commit.
    QTest::mouseClick(&one, Qt::LeftButton, {}, QPoint(7 + 150, 10));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(one.values(), (QList<double>{75}));
    EXPECT_EQ(committed.count(), 1);
    QTest::keyClick(one.thumbs()[0], Qt::Key_Right);
    EXPECT_EQ(one.values(), (QList<double>{76}));
    QTest::keyClick(one.thumbs()[0], Qt::Key_End);
    EXPECT_EQ(one.values(), (QList<double>{100}));

    // Range thumbs don't pass each other.
    range.setValues({20, 30});
    // End would take a single thumb to 100, but the first of two stops at its neighbour: from 20
    // it goes to 30. Equal values are allowed, so the list stays sorted.
    QTest::keyClick(range.thumbs()[0], Qt::Key_End);
    EXPECT_EQ(range.values(), (QList<double>{30, 30}));
}

// ---------------------------------------------------------------- menus

// A menu item reads as written: an "&" in a file's or a layer's name is no
// shortcut mark (Qt would drop it and underline the next letter).
TEST_F(Primitives, MenuItemsShowAnAmpersandAsWritten) {
    DropdownMenuContent menu;
    QAction* item = menu.addItem("Black & white", "Ctrl+B");
    menu.addSubMenu("Fonts & colours");
    EXPECT_EQ(MenuContent::textOf(item), "Black & white");
    // The accessible interface tells what name assistive tools read for an entry, which can differ
    // from the text stored in the action because Qt treats ampersands specially.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&menu);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 2);
    // A menu item's text can hold its shortcut after a tab. Taking the section before the tab
    // leaves the label alone to compare.
    EXPECT_EQ(list->child(0)->text(QAccessible::Name).section(u'\t', 0, 0), "Black & white");
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), "Fonts & colours");
}

TEST_F(Primitives, MenusMarkTheirParts) {
    DropdownMenuContent menu;
    QAction* save = menu.addItem("Save", "Ctrl+S");
    // The last two arguments are the variant and the inset, read back below as properties of the
    // action. The empty string means no shortcut text.
    QAction* remove = menu.addItem("Delete", QString(), MenuItemVariant::Destructive, true);
    menu.addMenuSeparator();
    MenuContent* sub = menu.addSubMenu("Export as");
    sub->addItem("MP4");
    EXPECT_EQ(slotOf(&menu), "dropdown-menu-content");
    EXPECT_EQ(slotOf(save), "dropdown-menu-item");
    EXPECT_EQ(MenuContent::shortcutOf(save), "Ctrl+S");
    EXPECT_EQ(MenuContent::textOf(save), "Save");
    // If the action held the key itself, the same key bound elsewhere in the window would become
    // ambiguous in Qt. The menu therefore displays the shortcut and leaves its handling to other
    // code.
    EXPECT_TRUE(save->shortcut().isEmpty()) << "the text only shows the shortcut";
    EXPECT_EQ(remove->property("variant").toString(), "destructive");
    EXPECT_TRUE(remove->property("inset").toBool());
    EXPECT_EQ(slotOf(sub), "dropdown-menu-sub-content");
    EXPECT_EQ(slotOf(sub->menuAction()), "dropdown-menu-sub-trigger");
    // The actions are in the order they were added: 0 Save, 1 Delete, 2 the separator, 3 the
    // submenu.
    EXPECT_EQ(slotOf(menu.actions().at(2)), "dropdown-menu-separator");

    QWidget host;
    auto* trigger = new Button("File", &host);
    trigger->move(10, 10);
    host.show();
    attachDropdownMenu(trigger, &menu);
    EXPECT_EQ(slotOf(trigger), "dropdown-menu-trigger");
    EXPECT_TRUE(trigger->opensPopup());
    // The menu's corner is the trigger's lower left corner moved 4 px down, in global coordinates
    // because a menu is a window of its own.
    EXPECT_EQ(dropdownMenuPosition(trigger), trigger->mapToGlobal(QPoint(0, trigger->height() + 4)));

    ContextMenuContent context;
    EXPECT_EQ(slotOf(context.addItem("Copy")), "context-menu-item");
    attachContextMenu(&host, &context);
    EXPECT_EQ(slotOf(&host), "context-menu-trigger");
    // With this policy Qt emits customContextMenuRequested() instead of calling the widget's own
    // context menu handler, so a plain QWidget can serve as a trigger without being subclassed.
    EXPECT_EQ(host.contextMenuPolicy(), Qt::CustomContextMenu);

    MenuBar bar;
    MenuContent* file = bar.addBarMenu("File");
    EXPECT_EQ(slotOf(&bar), "menubar");
    EXPECT_EQ(slotOf(file), "menubar-content");
    EXPECT_EQ(slotOf(file->menuAction()), "menubar-trigger");
    EXPECT_EQ(file->minimumWidth(), 240);
    EXPECT_EQ(bar.minimumHeight(), 28);
}

// ---------------------------------------------------------------- layout pieces

TEST_F(Primitives, ResizableGroupSizesFromPixelsAndPercentages) {
    // from() gives an optional: a number means pixels, a string with "%" a percentage, and text
    // that is no number gives no size at all. Callers must check the result before using it when
    // the text isn't a constant.
    EXPECT_EQ(PanelSize::from(240)->unit, PanelSize::Pixels);
    EXPECT_EQ(PanelSize::from(QString("30%"))->unit, PanelSize::Percent);
    EXPECT_EQ(PanelSize::from(QString("30"))->amount, 30);
    EXPECT_FALSE(PanelSize::from(QString("wide")));

    ResizablePanelGroup group(Qt::Horizontal);
    // The three sizes are the starting size, the minimum and the maximum, in that order. An empty
    // set of sizes, as for the next panel, leaves the panel to take what remains.
    group.addPanel(new QWidget, {PanelSize::from(240), PanelSize::from(200), PanelSize::from(400)});
    group.addPanel(new QWidget, {});
    group.addPanel(new QWidget, {PanelSize::from(QString("25%")), std::nullopt, std::nullopt});
    group.resize(1208, 600);  // 1200 px for panels, two 4 px handles
    group.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(group.panelsLength(), 1200);
    // Percentages are taken from the length left after the handles: 25% of 1200 is 300, the first
    // panel has its 240 px, and the middle one gets 1200 - 240 - 300 = 660.
    EXPECT_EQ(group.sizes(), (QList<int>{240, 660, 300}));
    EXPECT_EQ(group.widget(0)->minimumWidth(), 200);
    EXPECT_EQ(group.widget(0)->maximumWidth(), 400);
    EXPECT_EQ(slotOf(group.widget(1)), "resizable-panel");
    EXPECT_EQ(slotOf(group.handle(1)), "resizable-handle");
    EXPECT_EQ(slotOf(&group), "resizable-panel-group");
    EXPECT_EQ(group.handleWidth(), 4);

    ResizablePanelGroup column(Qt::Vertical);
    column.addPanel(new QWidget, {});
    column.addPanel(new QWidget, {PanelSize::from(QString("40%")), PanelSize::from(140), PanelSize::from(QString("60%"))});
    // 504 px minus one 4 px handle leaves 500. The lower panel gets 40% of that, 200, and the
    // upper one the remaining 300. The lower panel's maximum of 60% becomes 300 px.
    column.resize(300, 504);
    column.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(column.sizes(), (QList<int>{300, 200}));
    EXPECT_EQ(column.widget(1)->maximumHeight(), 300);
}

TEST_F(Primitives, PanelPiecesHaveTheirSizes) {
    PanelHeader header("Layers");
    header.addAction(new Button(QString(), ButtonVariant::Ghost, ButtonSize::IconSm));
    // Minimum and maximum are the same, which fixes the header's height whatever the layout around
    // it offers; the 24 px button added before doesn't change it.
    EXPECT_EQ(header.minimumHeight(), 48);
    EXPECT_EQ(header.maximumHeight(), 48);
    EXPECT_EQ(header.title()->text(), "Layers");

    EmptyState empty(glyphIcon(Glyph::Circle), "No media yet", "Drop pictures, videos or sounds here.");
    EXPECT_EQ(empty.media()->size(), QSize(40, 40));
    EXPECT_EQ(empty.descriptionLabel()->maximumWidth(), 288);
    empty.setContent(new Button("Import"));

    Separator line;
    EXPECT_EQ(slotOf(&line), "separator");
    EXPECT_EQ(line.maximumHeight(), 1);
    Separator upright(Qt::Vertical);
    EXPECT_EQ(upright.maximumWidth(), 1);

    Input input;
    EXPECT_EQ(slotOf(&input), "input");

    LogoMark logo;
    EXPECT_EQ(logo.size(), QSize(28, 28));
    // Compared with whether the picture is in the application's resources, so the test holds both
    // with and without a bundled logo.
    EXPECT_EQ(logo.hasPicture(), QFile::exists(":/logo.png"));

    Popover popover(new Button("Open", &header), new PopoverContent);
    EXPECT_EQ(slotOf(popover.content()), "popover-content");
    // The content was made without a parent, so the test frees it here. The popover is destroyed
    // later, at the end of the scope, and has to cope with its content being gone.
    delete popover.content();
}

// ---------------------------------------------------------------- rules of the parts

namespace {

// Largest difference of any channel between two colours.
int colourDistance(QColor a, QColor b) {
    // For (10, 20, 30) and (13, 20, 10) the differences are 3, 0 and 20, so the distance is 20.
    // Alpha is ignored, as the function is meant for colours already drawn into an image.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The most a pixel in `box` of `image` differs from `background`, and its colour.
std::pair<int, QColor> strongestInk(const QImage& image, const QRect& box, QColor background) {
    // The search box is clipped to the image, so a caller may pass one that reaches past the edge.
    // If nothing differs, or the clipped box is empty, the result is 0 and the background itself.
    int best = 0;
    QColor colour = background;
    for (int y = std::max(0, box.top()); y <= std::min(image.height() - 1, box.bottom()); ++y)
        for (int x = std::max(0, box.left()); x <= std::min(image.width() - 1, box.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Strictly greater, so of several equally strong pixels the first one in reading order
            // gives the colour.
            if (const int d = colourDistance(c, background); d > best) best = d, colour = c;
        }
    return {best, colour};
}

// Rightmost column in `box` with a pixel clearly unlike `background`; -1 when none.
int rightmostInk(const QImage& image, const QRect& box, QColor background) {
    // Goes through columns from right to left and stops at the first with a distance above 40.
    // Fainter pixels, such as the soft rim of smoothed text, are passed over, so the column found
    // can lie a pixel or so inside the visible edge.
    for (int x = std::min(image.width() - 1, box.right()); x >= std::max(0, box.left()); --x)
        for (int y = std::max(0, box.top()); y <= std::min(image.height() - 1, box.bottom()); ++y)
            if (colourDistance(image.pixelColor(x, y), background) > 40) return x;
    return -1;
}

}  // namespace

TEST_F(Primitives, EveryPartCarriesItsSlotName) {
    Select select;
    QObject* group = select.addGroup("Social");
    select.addItem("Square", QString("square"));
    DropdownMenuContent dropdown;
    QAction* save = dropdown.addItem("Save", "Ctrl+S");
    MenuContent* sub = dropdown.addSubMenu("Export as");
    ContextMenuContent context;
    QAction* copy = context.addItem("Copy", "Ctrl+C");
    ScrollArea area;
    DialogContent dialog;
    AlertDialogContent alert;

    // The table holds plain objects beside widgets: some parts, such as a portal or a menu's
    // shortcut, are reached as QObjects and are named the same way as visible ones.
    const std::pair<const QObject*, const char*> parts[] = {
        {select.valueLabel(), "select-value"},
        {group, "select-group"},
        {MenuContent::shortcutPart(save), "dropdown-menu-shortcut"},
        {MenuContent::shortcutPart(copy), "context-menu-shortcut"},
        {area.thumb(Qt::Vertical), "scroll-area-thumb"},
        {area.thumb(Qt::Horizontal), "scroll-area-thumb"},
        {dialog.dialog(), "dialog"},
        {dialog.portal(), "dialog-portal"},
        {alert.dialog(), "alert-dialog"},
        {alert.portal(), "alert-dialog-portal"},
        {dropdown.root(), "dropdown-menu"},
        {sub->root(), "dropdown-menu-sub"},
        {context.root(), "context-menu"},
    };
    for (const auto& [part, slot] : parts) {
        // A missing part ends the test with the slot's name in the message, before the null
        // pointer gets to slotOf().
        ASSERT_NE(part, nullptr) << slot;
        EXPECT_EQ(slotOf(part), slot);
    }
    EXPECT_EQ(findObjectBySlot(&dialog, "dialog-portal"), dialog.portal());
    EXPECT_EQ(findObjectBySlot(&dropdown, "dropdown-menu-sub"), sub->root());
    EXPECT_EQ(MenuContent::shortcutPart(save)->property("text").toString(), "Ctrl+S");
    EXPECT_EQ(MenuContent::shortcutPart(dropdown.addItem("Close")), nullptr) << "no shortcut, no part";
    EXPECT_EQ(group->property("label").toString(), "Social");

    ASSERT_NE(select.scrollUpButton(), nullptr);
    ASSERT_NE(select.scrollDownButton(), nullptr);
    EXPECT_EQ(slotOf(select.scrollUpButton()), "select-scroll-up-button");
    EXPECT_EQ(slotOf(select.scrollDownButton()), "select-scroll-down-button");
}

// By default the list opens with the chosen item over the trigger; as a
// popper it opens 4 px below the trigger, centred on it.
TEST_F(Primitives, SelectListOpensWithTheChosenItemOverTheTriggerOrBelowIt) {
    QWidget window;
    window.resize(600, 600);
    auto* select = new Select(&window);
    // The select sits near the middle of a 600 px window, so the list has room above and below and
    // the position isn't bent by an edge.
    select->setGeometry(200, 280, 160, 28);
    for (const char* name : {"Square", "Portrait", "Story", "Landscape", "Custom"}) select->addItem(name, name);
    select->setValue("Story");
    window.show();
    const QRect trigger(select->mapToGlobal(QPoint(0, 0)), select->size());

    select->showPopup();
    // The view is embedded in a popup window, and it is that window's geometry that counts on
    // screen. The pointer is used again for the second opening, so the select has to keep the same
    // popup.
    QWidget* popup = select->view()->window();
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 5000);
    // visualRect() is relative to the view's viewport, so it has to be mapped through the
    // viewport, not the view, before it can be compared with the trigger. Row 2 is "Story".
    const QRect item = select->view()->visualRect(select->model()->index(2, 0));
    const QRect chosen(select->view()->viewport()->mapToGlobal(item.topLeft()), item.size());
    EXPECT_NEAR(chosen.center().y(), trigger.center().y(), 2);
    EXPECT_EQ(popup->geometry().left(), trigger.left());
    select->hidePopup();

    select->setPosition(SelectPosition::Popper);
    select->showPopup();
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 5000);
    EXPECT_EQ(popup->geometry().top(), trigger.bottom() + 1 + 4);
    EXPECT_NEAR(popup->geometry().center().x(), trigger.center().x(), 1);
    select->hidePopup();
}

TEST_F(Primitives, LongSelectListFitsTheWindowWithScrollArrowsAtItsEnds) {
    QWidget window;
    window.resize(400, 300);
    auto* select = new Select(&window);
    select->move(20, 20);
    for (int i = 1; i <= 100; ++i) select->addItem(QString("Font %1").arg(i), QString::number(i));
    // A value from the middle of the hundred leaves items hidden both above and below once the
    // list opens at it, which is why both arrows are expected.
    select->setValue("50");
    window.show();
    select->showPopup();
    QWidget* popup = select->view()->window();
    QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 5000);
    // The list has to fit inside the window, a stricter limit than the screen: 100 items would
    // otherwise run far past its 300 px.
    const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
    EXPECT_TRUE(inside.contains(popup->geometry()));
    QWidget* up = select->scrollUpButton();
    QWidget* down = select->scrollDownButton();
    QTRY_VERIFY_WITH_TIMEOUT(up->isVisible() && down->isVisible(), 5000);
    const QRect list = select->view()->geometry();
    EXPECT_LT(up->geometry().bottom(), list.top()) << "the arrow that scrolls up is above the list";
    EXPECT_GT(down->geometry().top(), list.bottom());
    select->hidePopup();
}

TEST_F(Primitives, DialogRootFollowsItsContentAndThePortalDimsTheWindow) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    DialogContent content(&window);
    Dialog* dialog = content.dialog();
    QSignalSpy changes(dialog, &Dialog::openChanged);
    // Opened through the root and closed through the content with Escape. The root must follow in
    // both directions, and the portal holds an overlay just while the dialog is open.
    dialog->setOpen(true);
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_TRUE(content.isVisible());
    EXPECT_NE(content.portal()->overlay(), nullptr);
    EXPECT_EQ(content.portal()->overlay()->parentWidget(), &window);
    QTest::keyClick(&content, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_EQ(content.portal()->overlay(), nullptr);
    // Checks the count before indexing: the spy must hold one true and one false, in that order.
    ASSERT_EQ(changes.count(), 2);
    EXPECT_TRUE(changes.at(0).at(0).toBool());
    EXPECT_FALSE(changes.at(1).at(0).toBool());
}

TEST_F(Primitives, MenuBarIsARowOf28PxTriggers) {
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    // No margins and a stretch below: the bar touches the window's top, and the spare height of
    // the 120 px window goes to the stretch instead of making the bar taller.
    box->setContentsMargins(0, 0, 0, 0);
    auto* bar = new MenuBar;
    box->addWidget(bar);
    box->addStretch(1);
    QList<MenuContent*> menus;
    for (const char* title : {"File", "Edit", "View"}) menus.push_back(bar->addBarMenu(title));
    window.resize(400, 120);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->height(), 28);
    // Starts at -1 so that a first trigger at x 0 passes. After that, each trigger has to begin to
    // the right of where the previous one ended, which rules out overlaps and a second row.
    int right = -1;
    for (MenuContent* menu : menus) {
        const QRect trigger = bar->actionGeometry(menu->menuAction());
        EXPECT_EQ(trigger.height(), 28) << menu->title().toStdString();
        EXPECT_EQ(trigger.top(), 0);
        EXPECT_GT(trigger.left(), right) << "side by side in a row";
        right = trigger.right();
    }
    EXPECT_EQ(slotOf(menus[0]->root()), "menubar-menu");
}

TEST_F(Primitives, SubMenuOpensBesideItsParentThreePixelsUp) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    DropdownMenuContent menu(&window);
    menu.addItem("Duplicate", "Ctrl+D");
    MenuContent* sub = menu.addSubMenu("Export as");
    sub->addItem("MP4");
    sub->addItem("GIF");
    menu.popup(window.mapToGlobal(QPoint(100, 100)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // The person moves down to "Export as" and opens it with the right arrow.
    QTest::keyClick(&menu, Qt::Key_Down);
    // The first press selects "Duplicate", the second one moves on to "Export as". The assertion
    // that follows makes sure of this before the right arrow is sent.
    QTest::keyClick(&menu, Qt::Key_Down);
    ASSERT_EQ(menu.activeAction(), sub->menuAction());
    QTest::keyClick(&menu, Qt::Key_Right);
    QTRY_VERIFY_WITH_TIMEOUT(sub->isVisible(), 5000);
    // The entry's rectangle is given in the menu's coordinates; mapping its corner makes it
    // comparable with the submenu's window.
    const QRect item(menu.mapToGlobal(menu.actionGeometry(sub->menuAction()).topLeft()),
                     menu.actionGeometry(sub->menuAction()).size());
    EXPECT_EQ(sub->geometry().top(), item.top() - 3) << "aligned to the item's start, 3 px up";
    // right() is the last column inside the parent, so the submenu starts at the very next one,
    // with no gap and no overlap.
    EXPECT_EQ(sub->geometry().left(), menu.geometry().right() + 1) << "beside its parent, not over it";
    // The position helper has to agree with where the submenu really opened, so it can stand in
    // for the real placement elsewhere.
    EXPECT_EQ(MenuContent::subMenuPosition(&menu, sub->menuAction(), sub->size()), sub->pos());
    sub->hide();
    menu.hide();
}

TEST_F(Primitives, MenuShortcutsSitMutedAtTheRightAndSubMenusEndInAChevron) {
    for (const QString theme : {"dark", "light"}) {
        SCOPED_TRACE(theme.toStdString());
        applyTheme(theme);
        const ThemeVariables& t = currentTheme();
        DropdownMenuContent menu;
        QAction* save = menu.addItem("Save", "Ctrl+S");
        MenuContent* sub = menu.addSubMenu("Export as");
        sub->addItem("MP4");
        menu.popup(QPoint(50, 50));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        const QImage picture = menu.grab().toImage();
        const QRect row = menu.actionGeometry(save);
        // Measures the right half of the row alone, so the label "Save" on the left can't be taken
        // for part of the shortcut.
        const QRect right(row.center().x(), row.top(), row.width() / 2, row.height());
        EXPECT_NEAR(rightmostInk(picture, right, t.popover), row.right() - 8, 2) << "flush right, 8 px in";
        const auto [ink, colour] = strongestInk(picture, right, t.popover);
        // Smoothing blends text towards the background, so no pixel should differ from it more
        // than the muted colour does, plus 8 for rounding. Text at full strength would go past
        // this limit.
        EXPECT_LE(ink, colourDistance(t.mutedForeground, t.popover) + 8)
            << "muted, not full strength: " << colour.name().toStdString();
        // The lower bound is needed too: with nothing drawn at all the ink would be 0 and pass the
        // check for muted text.
        EXPECT_GT(ink, 40);
        // The chevron: a line glyph filling a 14 px box at the item's end.
        const QRect subRow = menu.actionGeometry(sub->menuAction());
        // The box covers the columns from 22 to 8 px before the row's end. With the row ending at
        // 199 that is 177 to 191. The chevron doesn't fill its box sideways, so its last ink is
        // expected about 4 px earlier, near 187.
        const QRect end(subRow.right() - 8 - 14, subRow.top(), 15, subRow.height());
        EXPECT_NEAR(rightmostInk(picture, end, t.popover), subRow.right() - 8 - 4, 2);
        menu.hide();
    }
}

TEST_F(Primitives, ContextMenuOpensRightOfThePointer) {
    // The menu opens 4 px to the right of the pointer at the same height.
    EXPECT_EQ(contextMenuPosition(QPoint(200, 120)), QPoint(204, 120));
}

TEST_F(Primitives, InterfaceFontsAreRegisteredAndUsed) {
    EXPECT_TRUE(registerInterfaceFonts());
    EXPECT_TRUE(registerInterfaceFonts()) << "a second call changes nothing";
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains("Instrument Sans"));
    EXPECT_TRUE(families.contains("Geist"));
    // The application asks for the "Variable" name while the registered family is called
    // "Instrument Sans", so one has to be mapped to the other for the font to be found.
    EXPECT_EQ(QApplication::font().families().value(0), "Instrument Sans Variable");
    Button button("Export");
    // QFontInfo reports the font that Qt really picked, where QFont would just repeat the
    // requested name and hide a fallback.
    EXPECT_EQ(QFontInfo(button.font()).family(), "Instrument Sans") << "the real font, not a fallback";
    EXPECT_EQ(QFontInfo(QFont("Geist Variable")).family(), "Geist");
}

TEST_F(Primitives, FocusRingShowsForKeyboardFocusOnly) {
    for (const QString theme : {"dark", "light"}) {
        applyTheme(theme);
        const ThemeVariables& t = currentTheme();
        for (ButtonVariant variant : {ButtonVariant::Default, ButtonVariant::Outline, ButtonVariant::Secondary,
                                      ButtonVariant::Ghost, ButtonVariant::Destructive, ButtonVariant::Link}) {
            const std::string name = theme.toStdString() + " " + buttonVariantName(variant).toStdString();
            QWidget window;
            auto* box = new QHBoxLayout(&window);
            auto* before = new Button("Before", ButtonVariant::Outline);
            auto* button = new Button("Apply", variant);
            box->addWidget(before);
            box->addWidget(button);
            window.show();
            // Widgets get keyboard focus in the active window, so without activation the Tab key
            // and hasFocus() below would tell nothing about the ring.
            QApplication::setActiveWindow(&window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            // A point in the middle of the button's upper edge, one pixel down: where the ring
            // runs, and well away from the rounded corners and the label.
            const QPoint edge(button->width() / 2, 1);

            before->setFocus(Qt::OtherFocusReason);
            // A real Tab press moves the focus, so the button receives the Tab reason that turns
            // the ring on.
            QTest::keyClick(before, Qt::Key_Tab);
            ASSERT_TRUE(button->hasFocus()) << name;
            EXPECT_TRUE(showsFocusRing(button)) << name;
            EXPECT_LE(colourDistance(button->grab().toImage().pixelColor(edge), t.ring), 24) << name;

            before->setFocus(Qt::OtherFocusReason);
            // setFocus() without an argument uses Qt::OtherFocusReason. The button has the focus
            // but wasn't reached by keyboard, so the edge must show its normal colour, more than
            // 24 away from the ring's.
            button->setFocus();  // programmatic
            EXPECT_FALSE(showsFocusRing(button)) << name;
            EXPECT_GT(colourDistance(button->grab().toImage().pixelColor(edge), t.ring), 24) << name;

            // Focus goes back to the other button first, so the click brings a fresh focus change
            // with the mouse reason.
            before->setFocus(Qt::OtherFocusReason);
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_TRUE(button->hasFocus()) << name;
            EXPECT_FALSE(showsFocusRing(button)) << name << ": a click shows no ring";
        }
    }
}

TEST_F(Primitives, GlyphsOnFilledButtonsTakeTheButtonsTextColour) {
    for (const QString theme : {"light", "dark"}) {
        applyTheme(theme);
        for (ButtonVariant variant : {ButtonVariant::Default, ButtonVariant::Destructive, ButtonVariant::Outline}) {
            const std::string name = theme.toStdString() + " " + buttonVariantName(variant).toStdString();
            Button button(QString(), variant, ButtonSize::Icon);
            button.setIcon(glyphIcon(Glyph::Check));
            button.show();
            const QImage picture = button.grab().toImage();
            // The fill is sampled 3 px from the left at half height, inside the border and outside
            // the glyph. Reading it from the picture works for variants whose fill is blended with
            // what lies behind it.
            const QColor fill = picture.pixelColor(3, button.height() / 2);
            // Leaves out 6 px on each side, so border and corners don't count as ink: a 28 px
            // button leaves a 16 px square for the glyph.
            const auto [ink, colour] = strongestInk(picture, QRect(6, 6, button.width() - 12, button.height() - 12), fill);
            EXPECT_GT(ink, 60) << name;
            // The strongest pixel is the one least blended with the fill, so it comes nearest to
            // the colour the glyph was drawn in. The tolerance of 40 allows for thin strokes that
            // have no fully covered pixel.
            EXPECT_LE(colourDistance(colour, button.foregroundColor()), 40)
                << name << ": drawn in " << colour.name().toStdString();
        }
    }
}

TEST_F(Primitives, PopoverNearTheWindowsEdgeStaysInside) {
    QWidget window;
    window.resize(400, 300);
    auto* right = new Button("Fill", ButtonVariant::Outline, ButtonSize::Default, &window);
    // 4 px from the right edge, so a 240 px wide popover centred on this button would stick out of
    // the window.
    right->move(400 - right->sizeHint().width() - 4, 40);
    auto* bottom = new Button("Stroke", ButtonVariant::Outline, ButtonSize::Default, &window);
    // The 28 px button starts at y 268 and leaves 4 px below it, far too little for 120 px of
    // content, while above it there is plenty.
    bottom->move(150, 300 - 28 - 4);
    window.show();
    const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
    for (Button* trigger : {right, bottom}) {
        auto* content = new PopoverContent(&window);
        content->setFixedSize(240, 120);
        Popover popover(trigger, content);
        trigger->click();
        ASSERT_TRUE(popover.isOpen());
        const QRect t(trigger->mapToGlobal(QPoint(0, 0)), trigger->size());
        const QRect c = content->geometry();
        EXPECT_TRUE(inside.contains(c)) << trigger->text().toStdString();
        if (trigger == right) {
            EXPECT_EQ(c.top(), t.bottom() + 1 + 4) << "still below, shifted along its side";
            EXPECT_EQ(c.right(), inside.right());
        } else {
            // With the trigger's top at 268 in the window, the content's last row is 263 and rows
            // 264 to 267 stay free, the same 4 px gap as below a trigger.
            EXPECT_EQ(c.bottom(), t.top() - 1 - 4) << "no room below: above the trigger";
            EXPECT_LE(std::abs(c.center().x() - t.center().x()), 1);
        }
        popover.close();
        // The window owns the content and would keep it until the end of the test. Deleting it
        // here, after closing, means the next round starts with no earlier popover in the window.
        delete content;
    }
}

TEST_F(Primitives, TooltipNearTheWindowsEdgeStaysInside) {
    QWidget window;
    window.resize(300, 200);
    auto* trigger = new Button("Zoom to fit", ButtonVariant::Ghost, ButtonSize::Sm, &window);
    trigger->move(300 - trigger->sizeHint().width() - 2, 100);
    window.show();
    // The text is much wider than the button, which ends 2 px from the window's right edge, so a
    // centred tooltip would reach outside and has to be shifted.
    Tooltip tip(trigger, "Zoom to fit the canvas in the window (Shift+1)");
    tip.show();
    ASSERT_TRUE(tip.isShown());
    const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
    EXPECT_TRUE(inside.contains(tip.content()->geometry()));
}

TEST_F(Primitives, SelectShowsItsValueOrMutedPlaceholder) {
    Select select;
    select.setPlaceholder("Choose a size");
    select.addItem("Square", QString("square"));
    select.addItem("Story", QString("story"));
    // No item has this value, so nothing is selected and the label falls back to the placeholder.
    select.setValue("nothing");
    select.resize(180, 28);
    select.show();
    EXPECT_EQ(select.valueLabel()->text(), "Choose a size");
    EXPECT_TRUE(select.valueLabel()->property("placeholder").toBool());
    // The muted colour is what tells a placeholder from a chosen value; it has to change back to
    // the normal text colour once a value is set.
    EXPECT_EQ(select.valueLabel()->palette().color(QPalette::WindowText), currentTheme().mutedForeground);
    select.setValue("story");
    EXPECT_EQ(select.valueLabel()->text(), "Story");
    EXPECT_FALSE(select.valueLabel()->property("placeholder").toBool());
    EXPECT_EQ(select.valueLabel()->palette().color(QPalette::WindowText), currentTheme().foreground);
    // The label must end more than 24 px before the select's right edge, or a long value would run
    // under the arrow.
    EXPECT_LT(select.valueLabel()->geometry().right(), select.width() - 24) << "clear of the chevron";
    select.setSize(SelectSize::Sm);
    // Pending events are handled first, so that the new size has reached the label before its font
    // is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(select.valueLabel()->font().pixelSize(), 12) << "the small trigger's smaller text";
}

TEST_F(Primitives, EmptyStateShowsItsWholeDescription) {
    EmptyState empty(glyphIcon(Glyph::Circle), "No icons match",
                     "Try another word, or pick a category to browse every icon of this style.");
    // Wider than the description's limit of 288 px, so the limit and not the window decides where
    // the text wraps.
    empty.resize(320, 400);
    empty.show();
    QCoreApplication::processEvents();
    QLabel* d = empty.descriptionLabel();
    EXPECT_LE(d->width(), 288);
    // heightForWidth() gives the height the wrapped text needs at the width it really got. A label
    // given less would cut off its last line.
    EXPECT_GE(d->height(), d->heightForWidth(d->width())) << "every wrapped line fits";
    // Makes sure the text takes more than one line, since a single line would meet the check above
    // without testing the wrapping.
    EXPECT_GT(d->heightForWidth(d->width()), d->fontMetrics().height()) << "the text does wrap";
    // A 288 px label placed at x 16 has its centre at 159 in whole pixels, while half of 320 is
    // 160, so a difference of 1 still counts as centred.
    EXPECT_LE(std::abs(d->geometry().center().x() - empty.width() / 2), 1) << "centred";
}

TEST_F(Primitives, MenuBarTextIsSmallAndMediumWeight) {
    MenuBar bar;
    EXPECT_EQ(bar.font().pixelSize(), 12);
    EXPECT_EQ(bar.font().weight(), QFont::Medium);
    // Size and weight are the bar's own, but the family must still be the application's, so a
    // change of the interface font reaches the menu bar too.
    EXPECT_EQ(bar.font().families().value(0), QApplication::font().families().value(0));
}
