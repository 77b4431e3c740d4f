// Pictures of every primitive in both themes, for a person to judge (written
// only with TOVASCO_SCREENSHOTS set). The checks here are the few that a
// picture makes easy: nothing is cut off, popups stay inside their window.

#include "shell/primitives/primitives.h"
#include "support/screenshots.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tovasco::ui;
using tovasco::test_support::saveScreenshot;

namespace {

// Lays out the shared widgets in small windows, shows them and saves pictures under the dark and
// the light theme, with a few checks on geometry. The test parameter is the theme's name: SetUp
// applies it before a test builds its widgets, and shot() puts it in the picture's name. Tests
// fill a window, call present() so that it is exposed and laid out, and only then save or measure.
// Selects, menus and dialogs open after that, over the window already on screen.
class PrimitiveScreenshots : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { applyTheme(GetParam()); }
    void TearDown() override {
        // Windows on a test's stack are gone by now, so this reaches top-level widgets that
        // outlived it. Hiding them and processing events comes before the theme changes back, and
        // dark is restored whichever theme the test ran with.
        for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
        QCoreApplication::processEvents();
        applyTheme("dark");
    }
    // "buttons" under the dark theme gives "primitives-buttons-dark", so the two runs do not write
    // over each other's pictures.
    QString shot(const QString& name) const { return "primitives-" + name + "-" + GetParam(); }
};

QLabel* caption(const QString& text) {
    // Made without a parent; the layout it is added to hands it to that layout's widget, which
    // then deletes it. The colour comes from the palette, so it follows the theme.
    auto* label = new QLabel(text);
    label->setStyleSheet("color: palette(placeholder-text); font-size: 11px;");
    return label;
}

// Shows a window and waits until it can be drawn.
void present(QWidget& window) {
    window.show();
    // Keyboard focus only goes to widgets of the active window, which the focus ring pictures
    // depend on.
    QApplication::setActiveWindow(&window);
    // A failed assertion returns from this helper only. The calling test is marked as failed but
    // still runs on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
}

}  // namespace

TEST_P(PrimitiveScreenshots, Buttons) {
    QWidget window;
    auto* grid = new QGridLayout(&window);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    const ButtonVariant variants[] = {ButtonVariant::Default, ButtonVariant::Outline, ButtonVariant::Secondary,
                                      ButtonVariant::Ghost, ButtonVariant::Destructive, ButtonVariant::Link};
    const ButtonSize sizes[] = {ButtonSize::Xs, ButtonSize::Sm, ButtonSize::Default, ButtonSize::Lg,
                                ButtonSize::IconXs, ButtonSize::IconSm, ButtonSize::Icon, ButtonSize::IconLg};
    // Column 0 holds the variant names and row 0 the captions, so counting starts at 1. The eight
    // sizes take columns 1 to 8, "icons" takes 9 and "disabled" 10.
    int column = 1;
    for (ButtonSize size : sizes) grid->addWidget(caption(buttonSizeName(size)), 0, column++, Qt::AlignCenter);
    grid->addWidget(caption("icons"), 0, column++, Qt::AlignCenter);
    grid->addWidget(caption("disabled"), 0, column, Qt::AlignCenter);
    int row = 1;
    for (ButtonVariant variant : variants) {
        grid->addWidget(caption(buttonVariantName(variant)), row, 0);
        // Each row walks the columns in the same order as the captions above. A size added to the
        // array moves both together, but a cell added by hand needs its own caption.
        column = 1;
        for (ButtonSize size : sizes) {
            auto* b = new Button(isIconSize(size) ? QString() : QString("Export"), variant, size);
            if (isIconSize(size)) b->setIcon(glyphIcon(Glyph::Check));
            grid->addWidget(b, row, column++, Qt::AlignCenter);
        }
        // The two icon buttons share one cell, so they need a widget of their own to hold them.
        // Its margins are zero to keep them in line with the rest of the row.
        auto* withIcons = new QWidget;
        auto* icons = new QHBoxLayout(withIcons);
        icons->setContentsMargins(0, 0, 0, 0);
        auto* leading = new Button("Done", variant);
        leading->setIcon(glyphIcon(Glyph::Check));
        auto* trailing = new Button("More", variant);
        trailing->setIcon(glyphIcon(Glyph::ChevronDown), IconPosition::Trailing);
        icons->addWidget(leading);
        icons->addWidget(trailing);
        grid->addWidget(withIcons, row, column++);
        auto* disabled = new Button("Export", variant);
        disabled->setEnabled(false);
        grid->addWidget(disabled, row, column);
        ++row;
    }
    auto* group = new ButtonGroup;
    for (const char* t : {"Left", "Centre", "Right"}) group->addButton(new Button(t, ButtonVariant::Outline));
    grid->addWidget(caption("group"), row, 0);
    // Spans four columns, so that the three joined buttons do not stretch the narrow column of the
    // smallest size.
    grid->addWidget(group, row, 1, 1, 4, Qt::AlignLeft);
    present(window);
    saveScreenshot(&window, shot("buttons"));

    // Each variant with keyboard focus.
    QWidget focus;
    auto* line = new QHBoxLayout(&focus);
    line->setContentsMargins(16, 16, 16, 16);
    line->setSpacing(12);
    auto* start = new Button("Start", ButtonVariant::Ghost);
    line->addWidget(start);
    QList<Button*> focusable;
    for (ButtonVariant variant : variants) {
        auto* b = new Button(buttonVariantName(variant), variant);
        focusable.push_back(b);
        line->addWidget(b);
    }
    present(focus);
    // Only one widget has focus at a time, so a single grab cannot show the rings side by side.
    // The whole window is painted first, then each button is focused in turn and its area is
    // painted over the same place.
    QImage strip(focus.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&strip);
    p.drawPixmap(0, 0, focus.grab());
    for (Button* b : focusable) {
        // Focus is given as if by the Tab key, since the ring is for keyboard users. The assertion
        // stops the test if the button would not show one.
        b->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(showsFocusRing(b));
        // Two pixels more on each side take in what is drawn just outside the button: one of 80 ×
        // 32 is grabbed as 84 × 36. The 12 px spacing leaves room for this, so a patch does not
        // cover its neighbour.
        const QRect around = b->geometry().adjusted(-2, -2, 2, 2);
        p.drawPixmap(around.topLeft(), focus.grab(around));
    }
    // Painting has to end before the image is saved. If the assertion above returns early, p is
    // still destroyed before strip, because it was declared after it.
    p.end();
    // The strip is an image put together here and not a widget, so it is written directly, with
    // the same switch and folder as the other pictures and the folder made first.
    if (tovasco::test_support::screenshotsWanted()) {
        QDir().mkpath(tovasco::test_support::screenshotFolder());
        strip.save(QDir(tovasco::test_support::screenshotFolder()).filePath(shot("focus-rings") + ".png"));
    }
}

TEST_P(PrimitiveScreenshots, Controls) {
    QWidget window;
    auto* grid = new QGridLayout(&window);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    grid->setColumnMinimumWidth(1, 280);
    int row = 0;
    // Puts a caption and its widget side by side. The row moves on only in the second call, so
    // both land on the same one, and the order of the add() calls is the order in the picture.
    auto add = [&](const QString& name, QWidget* w) {
        grid->addWidget(caption(name), row, 0);
        grid->addWidget(w, row++, 1);
    };
    auto* empty = new Input;
    empty->setPlaceholderText("Project name");
    add("input", empty);
    add("input, filled", new Input("Summer sale"));
    auto* select = new Select;
    select->addItem("Square · 1080 × 1080", QString("square"));
    select->addItem("Story · 1080 × 1920", QString("story"));
    select->setValue("story");
    add("select", select);
    auto* placeholder = new Select;
    placeholder->setPlaceholder("Choose a size");
    placeholder->addItem("Square", QString("square"));
    // No item has this value, so nothing is chosen and the placeholder text is what the picture
    // has to show.
    placeholder->setValue("none");
    add("select, placeholder", placeholder);
    auto* small = new Select;
    small->setSize(SelectSize::Sm);
    small->addItem("Every 30 seconds", QString("30s"));
    add("select, sm", small);
    auto* disabled = new Select;
    disabled->addItem("Disabled", QString("x"));
    disabled->setEnabled(false);
    add("select, disabled", disabled);
    add("slider", new Slider(nullptr, {40}));
    add("slider, range", new Slider(nullptr, {20, 70}));
    auto* toggles = new ToggleGroup;
    // The same string serves as value and label, which is why setValue below can name the label.
    for (const char* v : {"Light", "Dark", "System"}) toggles->addItem(v, v);
    toggles->setValue("Dark");
    add("toggle group", toggles);
    auto* outline = new ToggleGroup;
    outline->setVariant(ToggleVariant::Outline);
    outline->setSpacing(0);
    outline->setSize(ToggleSize::Sm);
    for (const char* v : {"Outline", "Filled"}) outline->addItem(v, v);
    outline->setValue("Outline");
    add("toggle, outline, joined", outline);
    auto* tabs = new Tabs;
    tabs->addTab("video", "Video", new QLabel("MP4 or WebM"));
    tabs->addTab("gif", "GIF", new QLabel("Animated GIF"));
    tabs->addTab("image", "Image", new QLabel("PNG"));
    add("tabs", tabs);
    auto* line = new Tabs;
    line->setListVariant(TabsListVariant::Line);
    line->addTab("layers", "Layers", new QLabel("Layer list"));
    line->addTab("frames", "Frames", new QLabel("Frames"));
    add("tabs, line", line);
    add("separator", new Separator);
    auto* tip = new TooltipButton("Undo", "Ctrl+Z");
    tip->button()->setIcon(glyphIcon(Glyph::ChevronRight));
    tip->button()->setVariant(ButtonVariant::Ghost);
    tip->button()->setSize(ButtonSize::IconSm);
    add("tooltip button", tip);
    present(window);
    saveScreenshot(&window, shot("controls"));

    // Nothing cut off: every control is as tall as it asks to be.
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->isVisible() && qobject_cast<QLabel*>(w) == nullptr) {
            // A control may be capped below the height it asks for: with a hint of 40 and a
            // maximum of 28, 28 is enough. The slot name in the message tells which control
            // failed.
            EXPECT_GE(w->height(), std::min(w->sizeHint().height(), w->maximumHeight())) << slotOf(w).toStdString();
        }
    }
}

TEST_P(PrimitiveScreenshots, Panels) {
    QWidget window;
    window.resize(720, 440);
    auto* group = new ResizablePanelGroup(Qt::Horizontal, &window);
    group->setHandleGrip(true);
    auto* left = new QWidget;
    auto* leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    leftBox->setSpacing(0);
    auto* header = new PanelHeader("Layers");
    auto* add = new Button(QString(), ButtonVariant::Ghost, ButtonSize::IconSm);
    add->setIcon(glyphIcon(Glyph::ChevronDown));
    header->addAction(add);
    leftBox->addWidget(header);
    auto* area = new ScrollArea;
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(12, 4, 12, 4);
    // Thirty rows in a window 440 px high would have less than 15 px each, even before the header
    // and margins, so the list has to scroll.
    for (int i = 1; i <= 30; ++i) rows->addWidget(new QLabel(QString("Layer %1").arg(i)));
    area->setContent(list);
    leftBox->addWidget(area, 1);
    group->addPanel(left, {PanelSize::pixels(240), PanelSize::pixels(200), std::nullopt});

    auto* middle = new QWidget;
    auto* middleBox = new QVBoxLayout(middle);
    auto* logoRow = new QHBoxLayout;
    logoRow->addWidget(new LogoMark);
    logoRow->addWidget(new QLabel("Tovasco Motion"));
    logoRow->addStretch(1);
    middleBox->addLayout(logoRow);
    auto* empty = new EmptyState(glyphIcon(Glyph::Circle), "No media yet",
                                 "Drop pictures, videos or sounds here, or import them from your computer.");
    empty->setContent(new Button("Import media", ButtonVariant::Outline));
    middleBox->addWidget(empty, 1);
    group->addPanel(middle, {});
    // The group is a plain child with no layout around it, so nothing else makes it fill the
    // window.
    group->resize(window.size());
    present(window);
    saveScreenshot(&window, shot("panels"));
    // Wrapped text grows taller as it gets narrower, so the height needed is asked for at the
    // width the label really got. A smaller height would cut off the last line.
    EXPECT_GE(empty->descriptionLabel()->height(), empty->descriptionLabel()->heightForWidth(empty->descriptionLabel()->width()));
}

TEST_P(PrimitiveScreenshots, OpenSelect) {
    QWidget window;
    window.resize(360, 300);
    auto* select = new Select(&window);
    select->move(24, 24);
    select->resize(220, 28);
    // The gap measured below belongs to this position, where the list hangs under the trigger.
    select->setPosition(SelectPosition::Popper);
    select->addGroup("Social");
    select->addItem("Square · 1080 × 1080", QString("square"));
    select->addItem("Story · 1080 × 1920", QString("story"));
    select->addSeparator();
    select->addGroup("Video");
    select->addItem("Landscape · 1920 × 1080", QString("landscape"));
    select->addItem("Custom", QString("custom"));
    select->setValue("story");
    present(window);
    select->showPopup();
    // The list is shown in a window of its own, so that window is waited for and passed to the
    // screenshot along with the main one.
    QWidget* popup = select->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    saveScreenshot(&window, shot("select-open"), {popup});
    const QRect trigger(select->mapToGlobal(QPoint(0, 0)), select->size());
    // QRect::bottom() is the last row inside the rectangle, hence the 1 before the 4 px gap. In
    // window coordinates the trigger covers rows 24 to 51, so the list starts at 56.
    EXPECT_EQ(popup->geometry().top(), trigger.bottom() + 1 + 4);
    select->hidePopup();

    // A list longer than the window, scrolled by its arrows.
    auto* fonts = new Select(&window);
    fonts->move(24, 80);
    fonts->resize(220, 28);
    for (int i = 1; i <= 60; ++i) fonts->addItem(QString("Font family %1").arg(i), QString::number(i));
    // The chosen item is in the middle of the sixty, so there are items above it to scroll up to,
    // and the up arrow has a reason to show.
    fonts->setValue("30");
    fonts->showPopup();
    QWidget* list = fonts->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    // The arrow may appear some time after the list does, so this keeps processing events and
    // checking for up to 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(fonts->scrollUpButton()->isVisible(), 5000);
    saveScreenshot(&window, shot("select-long"), {list});
    fonts->hidePopup();
}

TEST_P(PrimitiveScreenshots, Menus) {
    QWidget window;
    window.resize(620, 360);
    auto* trigger = new Button("Frame", ButtonVariant::Outline, ButtonSize::Default, &window);
    trigger->move(24, 24);
    auto* menu = new DropdownMenuContent(&window);
    menu->addItem("Duplicate frame", "Ctrl+D");
    menu->addItem("Add frame after", "Ctrl+Shift+N", MenuItemVariant::Default, true);
    MenuContent* sub = menu->addSubMenu("Transition");
    sub->addItem("None");
    sub->addItem("Fade", "F");
    sub->addItem("Slide left");
    menu->addMenuSeparator();
    menu->addItem("Rename")->setEnabled(false);
    menu->addItem("Delete frame", "Del", MenuItemVariant::Destructive);
    attachDropdownMenu(trigger, menu);
    present(window);
    trigger->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // Three steps down pass "Duplicate frame" and "Add frame after" and stop on "Transition", and
    // Right then opens its submenu. Items added above "Transition" change the number of steps.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Right);
    QTRY_VERIFY_WITH_TIMEOUT(sub->isVisible(), 5000);
    QTest::keyClick(sub, Qt::Key_Down);
    saveScreenshot(&window, shot("dropdown-menu"), {menu, sub});
    // QRect::right() is the last column inside the menu, so one more is the first free column. The
    // submenu may start there or further right, but must not cover its parent.
    EXPECT_GE(sub->geometry().left(), menu->geometry().right() + 1);
    sub->hide();
    menu->hide();

    auto* context = new ContextMenuContent(&window);
    context->addItem("Copy", "Ctrl+C");
    context->addItem("Paste", "Ctrl+V");
    context->addMenuSeparator();
    context->addItem("Delete", "Del", MenuItemVariant::Destructive);
    attachContextMenu(&window, context);
    // The signal is sent by hand in place of a right click, so the menu must be attached before
    // this line. The point is in the window's own coordinates.
    Q_EMIT window.customContextMenuRequested(QPoint(300, 140));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(context));
    saveScreenshot(&window, shot("context-menu"), {context});
    context->hide();
}

TEST_P(PrimitiveScreenshots, MenuBar) {
    QWidget window;
    window.resize(520, 280);
    auto* box = new QVBoxLayout(&window);
    box->setContentsMargins(8, 8, 8, 8);
    auto* bar = new MenuBar;
    box->addWidget(bar);
    // The stretch takes up the spare height, which keeps the bar at the top with room below for an
    // open menu.
    box->addStretch(1);
    MenuContent* file = bar->addBarMenu("File");
    file->addItem("New project", "Ctrl+N");
    file->addItem("Open…", "Ctrl+O");
    file->addItem("Save", "Ctrl+S");
    file->addMenuSeparator();
    file->addItem("Export…", "Ctrl+E");
    bar->addBarMenu("Edit")->addItem("Undo", "Ctrl+Z");
    bar->addBarMenu("View")->addItem("Zoom in", "Ctrl+=");
    bar->addBarMenu("Help")->addItem("About");
    present(window);
    saveScreenshot(&window, shot("menubar"));
    // Making the action active opens its menu without a mouse press. That need not happen at once,
    // so the next line waits for it.
    bar->setActiveAction(file->menuAction());
    QTRY_VERIFY_WITH_TIMEOUT(file->isVisible(), 5000);
    saveScreenshot(&window, shot("menubar-open"), {file});
    const QRect trigger = bar->actionGeometry(file->menuAction());
    // bottomLeft() is still inside the trigger, so 1 steps out of it and 2 is the gap. A trigger
    // whose last row is at 37 on screen puts the menu's top at 40.
    EXPECT_EQ(file->geometry().top(), bar->mapToGlobal(trigger.bottomLeft()).y() + 1 + 2) << "2 px below";
    EXPECT_EQ(file->width(), 240);
    file->hide();
}

TEST_P(PrimitiveScreenshots, TooltipsAndPopovers) {
    QWidget window;
    window.resize(420, 260);
    auto* zoom = new Button("Zoom", ButtonVariant::Outline, ButtonSize::Default, &window);
    zoom->move(40, 60);
    auto* edge = new Button("Fill", ButtonVariant::Outline, ButtonSize::Default, &window);
    // Places the button 8 px from the right edge of the 420 px window: a hint 60 wide gives x =
    // 352. The hint is used because the button has not been laid out or shown yet.
    edge->move(420 - edge->sizeHint().width() - 8, 60);
    present(window);
    Tooltip tip(zoom, "Zoom in (Ctrl+=)");
    tip.setShortcut("Ctrl+=");
    tip.show();
    Tooltip below(edge, "Fill colour of the selected layers", Side::Bottom);
    below.show();
    saveScreenshot(&window, shot("tooltips"), {tip.content(), below.content()});
    // Both tips go away before the popover opens from the same button, which keeps them out of its
    // picture.
    tip.hide();
    below.hide();

    auto* content = new PopoverContent(&window);
    content->box()->addWidget(new PopoverTitle("Fill", content));
    content->box()->addWidget(new QLabel("A solid colour or a gradient.", content));
    auto* colour = new Input("#2563EB", content);
    content->box()->addWidget(colour);
    // Too wide for the room at the edge. From a button 60 wide at x = 352, the popover would reach
    // 592 lined up on the left and 502 centred, both past 420, so it has to be moved inwards to
    // pass the check below.
    content->setFixedWidth(240);
    Popover popover(edge, content);
    edge->click();
    ASSERT_TRUE(popover.isOpen());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(content));
    saveScreenshot(&window, shot("popover-at-edge"), {content});
    // A popover is a window of its own with its geometry in screen coordinates, so the main
    // window's rectangle is turned into those before the two are compared.
    const QRect inside(window.mapToGlobal(QPoint(0, 0)), window.size());
    EXPECT_TRUE(inside.contains(content->geometry()));
    popover.close();
}

TEST_P(PrimitiveScreenshots, Dialogs) {
    QWidget window;
    window.resize(640, 420);
    auto* box = new QVBoxLayout(&window);
    box->addWidget(new QLabel("The editor behind the dialog"));
    box->addStretch(1);
    present(window);

    // The dialog is on the stack and also a child of window. It must be declared after window, so
    // that it is destroyed first and takes itself off its parent's list; otherwise the parent
    // would delete an object it does not own. The same goes for alert below.
    DialogContent dialog(&window);
    dialog.setTitle("Preferences");
    dialog.setDescription("Changes apply right away and are kept for next time.");
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Theme"));
    row->addStretch(1);
    auto* theme = new ToggleGroup;
    for (const char* v : {"Light", "Dark", "System"}) theme->addItem(v, v);
    // Fixed for the picture and not tied to the theme under test, so the light picture shows
    // "Dark" chosen as well.
    theme->setValue("Dark");
    row->addWidget(theme);
    dialog.body()->addLayout(row);
    dialog.footer()->addButton(new Button("Restore defaults", ButtonVariant::Outline));
    dialog.footer()->addButton(new Button("Done"));
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    saveScreenshot(&window, shot("dialog"), {&dialog});
    // Closed before the alert opens over the same window, so that the second picture shows the
    // alert alone.
    dialog.close();

    AlertDialogContent alert(&window);
    alert.setTitle("Save changes to “Summer sale”?");
    alert.setDescription("Your changes will be lost if you don't save them.");
    alert.cancel();
    alert.footer()->addButton(new Button("Don't save", ButtonVariant::Outline));
    alert.action("Save");
    alert.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&alert));
    saveScreenshot(&window, shot("alert-dialog"), {&alert});
    alert.close();
}

// Runs each test once per theme and uses the theme as the end of its name, as in
// Themes/PrimitiveScreenshots.Buttons/dark, where the default would be an index. GoogleTest
// accepts only letters, digits and underscores there, which a new theme's name must keep to.
INSTANTIATE_TEST_SUITE_P(Themes, PrimitiveScreenshots, ::testing::Values("dark", "light"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
