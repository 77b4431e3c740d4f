/*
 * Tests the layer list of the properties panel at two levels. Small functions that produce names,
 * badges, indents and the drag threshold are checked with tables of cases. The rest builds a real
 * panel in a shown window, sends it mouse and key events, and then compares the listed rows, the
 * selection and the project. In those tests show() has to run first, because it creates the
 * editor, the project and the panel that the other helpers use.
 */
#include "document/arrange.h"
#include "features/properties/layers_panel.h"
#include "render/icon_sets.h"
#include "right_panel_support.h"
#include "shell/primitives/menu.h"
#include "shell/primitives/primitives.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tovasco::test {
namespace {

using model::Layer;
using model::LayerPtr;

// ---------------------------------------------------------------- pure parts

TEST(LayerRowTexts, NamesCarryHiddenAndLocked) {
    // The row name states what the layer is, while the button names state what a press will do. A
    // hidden layer therefore reads "hidden" in the row and "Show" on its eye button.
    struct Case {
        bool visible, locked;
        QString row, lock, eye;
    } cases[] = {
        {true, false, "Logo", "Lock Logo", "Hide Logo"},
        {false, false, "Logo, hidden", "Lock Logo", "Show Logo"},
        {true, true, "Logo, locked", "Unlock Logo", "Hide Logo"},
        {false, true, "Logo, hidden, locked", "Unlock Logo", "Show Logo"},
    };
    for (const Case& c : cases) {
        const LayerPtr layer = rectLayer("l", "Logo", [&](Layer& l) {
            l.visible = c.visible;
            l.locked = c.locked;
        });
        EXPECT_EQ(ui::layerRowAccessibleName(*layer), c.row);
        EXPECT_EQ(ui::layerLockButtonName(*layer), c.lock);
        EXPECT_EQ(ui::layerVisibilityButtonName(*layer), c.eye);
        EXPECT_EQ(ui::layerLockButtonTooltip(*layer), c.locked ? "Unlock" : "Lock");
        EXPECT_EQ(ui::layerVisibilityButtonTooltip(*layer), c.visible ? "Hide" : "Show");
    }
    // The expand button also names the coming action: an open group offers "Collapse", a collapsed
    // one "Expand".
    const LayerPtr open = groupLayer("g", "Cards", {});
    const LayerPtr shut = groupLayer("g", "Cards", {}, [](Layer& l) { l.collapsed = true; });
    EXPECT_EQ(ui::layerExpandButtonName(*open), "Collapse Cards");
    EXPECT_EQ(ui::layerExpandButtonName(*shut), "Expand Cards");
}

TEST(LayerRowTexts, BadgesForRepeatersAndComponents) {
    // Count, columns and rows are all set in both modes, so the badge shows which ones are used.
    // The grid gives 4 × 3 = 12 and ignores its count of 3; the linear one gives 5 and ignores
    // columns and rows.
    auto repeated = [](QString mode, double count, double columns, double rows) {
        return rectLayer("r", "Dots", [=](Layer& l) {
            model::Repeater rep;
            rep.mode = mode;
            rep.count = count;
            rep.columns = columns;
            rep.rows = rows;
            l.repeater = rep;
        });
    };
    // Starts from a rectangle and overwrites its type, so the two kinds of layer differ in nothing
    // but the type and the main flag.
    auto component = [](bool main, model::LayerType type) {
        return rectLayer("c", "Card", [=](Layer& l) {
            l.type = type;
            l.component = model::ComponentLink{"comp", main, std::nullopt, model::Json::object()};
        });
    };
    struct Case {
        LayerPtr layer;
        std::vector<ui::LayerBadge> badges;
    } cases[] = {
        {rectLayer("p", "Plain"), {}},
        {repeated("grid", 3, 4, 3), {{"×12", "Repeated ×12"}}},
        {repeated("linear", 5, 4, 3), {{"×5", "Repeated ×5"}}},
        {component(true, model::LayerType::Group), {{"Main", "Main component: edits change every instance"}}},
        {component(false, model::LayerType::Group), {{"Instance", "Component instance"}}},
        // Only groups carry the component badges.
        {component(true, model::LayerType::Rect), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::layerBadges(*c.layer), c.badges) << c.layer->name.toStdString();
}

// The diagonal cases settle how distance is measured. A move of (2, 2) is about 2.8 long and does
// not start a drag, though its parts add up to 4. A move of (3, 3) is about 4.2 long and does,
// though neither part reaches 4.
TEST(LayerRowTexts, DragStartsAtFourPixels) {
    struct Case {
        QPoint to;
        bool drag;
    } cases[] = {
        {{0, 0}, false}, {{3, 0}, false}, {{0, -3}, false}, {{2, 2}, false},
        {{4, 0}, true},  {{0, 4}, true},  {{3, 3}, true},   {{-10, 0}, true},
    };
    const QPoint from(50, 20);
    for (const Case& c : cases)
        EXPECT_EQ(ui::isLayerDragStart(from, from + c.to), c.drag) << c.to.x() << "," << c.to.y();
}

TEST(LayerRowTexts, IndentGrowsBySixteenPerLevel) {
    // The top level already has an inset of 4, so depth 3 gives 4 + 3 × 16 = 52.
    EXPECT_EQ(ui::layerRowIndent(0), 4);
    EXPECT_EQ(ui::layerRowIndent(1), 20);
    EXPECT_EQ(ui::layerRowIndent(3), 52);
}

// ---------------------------------------------------------------- the panel

// Stack from the back: Background, Cards {Card A, Card B}, Title; so the
// list reads Title, Cards, Card B, Card A, Background.
model::LayerList standardLayers(bool collapsed = false) {
    // Ids are short and differ from the names. Checks on the selection and the model use ids,
    // while rows are looked up by name.
    return {rectLayer("bg", "Background"),
            groupLayer("cards", "Cards", {rectLayer("a", "Card A"), rectLayer("b", "Card B")},
                       [=](Layer& l) {
                           if (collapsed) l.collapsed = true;
                       }),
            rectLayer("title", "Title")};
}

// Holds one panel in its own window. The window owns the panel, so the raw pointer is good until
// the window is reset or show() runs again. Row pointers belong to the panel and last no longer
// than it does.
class LayersPanelTest : public EditorFixture {
protected:
    // Builds a fresh editor with a one-frame project, then the panel. The margins are zero so that
    // the panel fills the window. Events are processed at the end because the mouse helpers need
    // rows that have been laid out and have real positions.
    void show(model::LayerList layers) {
        make();
        openProject(*editor, projectOf({{"f1", "Frame 1", 3000, std::move(layers), {}}}));
        host = std::make_unique<QWidget>();
        host->resize(320, 560);
        auto* box = new QVBoxLayout(host.get());
        box->setContentsMargins(0, 0, 0, 0);
        panel = new ui::LayersPanel(*editor, host.get());
        box->addWidget(panel);
        host->show();
        QCoreApplication::processEvents();
    }
    // The panel was built on the editor, so the window goes first, before the base class cleans
    // up.
    void TearDown() override {
        host.reset();
        EditorFixture::TearDown();
    }
    // Looks a row up by its full accessible name, including its state. Once a layer is hidden, its
    // row is found as "Title, hidden". The result is null when no such row is listed, as with the
    // children of a collapsed group.
    ui::LayerRowMain* row(const QString& name) const { return find<ui::LayerRowMain>(name, host.get()); }
    QStringList listedNames() const {
        QStringList names;
        for (const ui::LayerRowView& r : panel->rows()) names << r.layer->name;
        return names;
    }
    // Reads the active frame through the editor on every call. Call it again after an edit instead
    // of keeping an earlier result, which would still describe the old state.
    model::FramePtr frame() const { return model::getActiveFrame(editor->project(), editor->ui()); }
    std::vector<QString> selection() const { return editor->ui().state().selectedLayerIds; }
    void click(const QString& name, Qt::KeyboardModifiers mods = {}) {
        ui::LayerRowMain* r = row(name);
        // A failed assertion leaves only this helper. The calling test goes on, and its later
        // checks then fail on the missing click.
        ASSERT_NE(r, nullptr) << name.toStdString();
        QTest::mouseClick(r, Qt::LeftButton, mods, r->rect().center());
    }
    // Presses on one row, moves by `via` and then to the centre of the other
    // row, and releases there.
    void drag(const QString& from, const QString& to, std::function<void()> whileOver = {}) {
        ui::LayerRowMain* source = row(from);
        ui::LayerRowMain* target = row(to);
        ASSERT_TRUE(source && target);
        const QPoint start = source->rect().center();
        // All events go to the source row, which received the press, so the target's centre is
        // converted into the source's coordinates.
        const QPoint end = source->mapFromGlobal(target->mapToGlobal(target->rect().center()));
        QTest::mousePress(source, Qt::LeftButton, {}, start);
        // The first move goes 6 px towards the target, past the drag threshold of 4, so the drag
        // has begun before the pointer reaches the other row.
        QTest::mouseMove(source, start + QPoint(0, end.y() > start.y() ? 6 : -6));
        QTest::mouseMove(source, end);
        // Runs with the button still down. This is the one moment at which a drop target's ring
        // can be observed, since it is gone after the release.
        if (whileOver) whileOver();
        QTest::mouseRelease(source, Qt::LeftButton, {}, end);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> host;
    ui::LayersPanel* panel = nullptr;
};

TEST_F(LayersPanelTest, EmptyFrameShowsTheEmptyStateAndDisablesArranging) {
    show({});
    bool title = false, text = false;
    // Labels that exist but are not visible are skipped. The panel may keep them around, and what
    // counts is what the user sees.
    for (QLabel* label : host->findChildren<QLabel*>()) {
        if (!label->isVisible()) continue;
        title |= label->text() == "No layers yet";
        text |= label->text() == "Text, shapes and media you add to this frame will be listed here.";
        EXPECT_FALSE(label->text().startsWith("Drag to reorder")) << "the hint belongs to the list";
    }
    EXPECT_TRUE(title);
    EXPECT_TRUE(text);
    EXPECT_FALSE(panel->frontButton()->button()->isEnabled());
    EXPECT_FALSE(panel->backButton()->button()->isEnabled());
    // The tooltips are checked while the buttons are disabled, so their text and shortcut must not
    // depend on a selection.
    EXPECT_EQ(panel->frontButton()->tooltip()->text(), "Bring to front");
    EXPECT_EQ(panel->frontButton()->tooltip()->content()->shortcut(), "Ctrl+Shift+]");
    EXPECT_EQ(panel->backButton()->tooltip()->content()->shortcut(), "Ctrl+Shift+[");
}

TEST_F(LayersPanelTest, RowsListTheTreeTopFirstWithIndents) {
    show(standardLayers());
    EXPECT_EQ(listedNames(), QStringList({"Title", "Cards", "Card B", "Card A", "Background"}));
    // The difference between two rows cancels any common offset inside the panel. What is left is
    // one level of indent, 16.
    EXPECT_EQ(panel->rowFor("a")->main()->mapTo(host.get(), QPoint()).x() -
                  panel->rowFor("bg")->main()->mapTo(host.get(), QPoint()).x(),
              16);
    ASSERT_NE(find<QPushButton>("Collapse Cards", host.get()), nullptr);
    EXPECT_FALSE(panel->rowFor("title")->expandButton()->isVisible());
    bool hint = false;
    for (QLabel* label : host->findChildren<QLabel*>())
        hint |= label->isVisible() &&
                label->text() ==
                    "Drag to reorder. Top of the list is in front. Drop onto a group to put a layer inside it.";
    EXPECT_TRUE(hint);

    // Collapsing takes the children out of the list altogether: rows() no longer has them and
    // looking one up gives null. The button found by its old name must also have been renamed for
    // the next lookup to work.
    QTest::mouseClick(find<QPushButton>("Collapse Cards", host.get()), Qt::LeftButton);
    EXPECT_EQ(listedNames(), QStringList({"Title", "Cards", "Background"}));
    EXPECT_EQ(row("Card A"), nullptr);
    ASSERT_NE(find<QPushButton>("Expand Cards", host.get()), nullptr);
    QTest::mouseClick(find<QPushButton>("Expand Cards", host.get()), Qt::LeftButton);
    EXPECT_EQ(listedNames().size(), 5);
}

TEST_F(LayersPanelTest, ClicksSelectWithShiftRangesAndCtrlToggles) {
    // Clicks are applied in order to a fresh panel. A Shift click takes the rows as listed between
    // the two ends, so going from Title to Card B also takes the Cards row. A Ctrl click adds a
    // row or, on a selected one, removes it.
    struct Case {
        bool collapsed;
        std::vector<std::pair<QString, Qt::KeyboardModifiers>> clicks;
        std::vector<QString> selected;
    } cases[] = {
        {false, {{"Title", {}}}, {"title"}},
        {false, {{"Title", {}}, {"Card B", Qt::ShiftModifier}}, {"title", "cards", "b"}},
        // A collapsed group's children are not part of the range.
        {true, {{"Title", {}}, {"Background", Qt::ShiftModifier}}, {"title", "cards", "bg"}},
        {false, {{"Title", {}}, {"Background", Qt::ControlModifier}}, {"title", "bg"}},
        {false, {{"Title", {}}, {"Background", Qt::ControlModifier}, {"Title", Qt::ControlModifier}}, {"bg"}},
        {false, {{"Card A", {}}, {"Title", {}}}, {"title"}},
    };
    for (const Case& c : cases) {
        show(standardLayers(c.collapsed));
        for (const auto& [name, mods] : c.clicks) click(name, mods);
        std::vector<QString> got = selection();
        std::vector<QString> want = c.selected;
        // Both sides are sorted, because the order in which layers were selected is not part of
        // this check.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.clicks.back().first.toStdString();
        // The selected rows are shown pressed and the arrange buttons come on.
        for (const ui::LayerRowView& r : panel->rows())
            EXPECT_EQ(panel->rowFor(r.layer->id)->main()->property("pressed").toBool(),
                      std::find(want.begin(), want.end(), r.layer->id) != want.end());
        EXPECT_TRUE(panel->frontButton()->button()->isEnabled());
        // Restarts the fixture between cases so that no selection or undo step carries over. The
        // closing SetUp leaves a live fixture for the TearDown that the framework runs after the
        // test.
        TearDown();
        SetUp();
    }
}

TEST_F(LayersPanelTest, PointerDragReordersInOneUndoStep) {
    // The bottom row is dragged to the top. A single undo must bring back the whole former layer
    // list and leave nothing more to undo, so neither the moves on the way nor opening the project
    // may add a step.
    show(standardLayers());
    const model::LayerList before = frame()->layers;
    drag("Background", "Title");
    EXPECT_EQ(listedNames().front(), "Background");
    EXPECT_FALSE(panel->isDragging());
    editor->project().undo();
    EXPECT_EQ(frame()->layers, before);
    EXPECT_FALSE(editor->project().canUndo());
    EXPECT_EQ(listedNames(), QStringList({"Title", "Cards", "Card B", "Card A", "Background"}));
}

TEST_F(LayersPanelTest, DroppingOnAGroupRowNestsAndRingsIt) {
    show(standardLayers());
    bool ringed = false;
    drag("Title", "Cards", [&] { ringed = panel->rowFor("cards")->isDropTarget(); });
    EXPECT_TRUE(ringed);
    EXPECT_FALSE(panel->rowFor("cards")->isDropTarget());
    const model::LayerPtr cards = model::findLayer(frame()->layers, "cards");
    ASSERT_TRUE(cards);
    // The dropped layer becomes the last child, which is the front one. The list runs front to
    // back, so the same layer appears first under its group.
    EXPECT_EQ(stackIds(cards->children), (std::vector<QString>{"a", "b", "title"}));
    EXPECT_EQ(listedNames(), QStringList({"Cards", "Title", "Card B", "Card A", "Background"}));
}

TEST_F(LayersPanelTest, DroppingAGroupOntoItsDescendantChangesNothing) {
    show(standardLayers());
    const model::ProjectPtr before = editor->project().project();
    // Starts as true so that a false afterwards proves the callback ran and read the row. With
    // false as the start, a drag that failed early would pass unnoticed.
    bool ringed = true;
    drag("Cards", "Card A", [&] { ringed = panel->rowFor("a")->isDropTarget(); });
    EXPECT_FALSE(ringed) << "only group rows are ringed";
    // Compares the pointers, not the contents: the refused drop must not even produce an equal
    // copy of the project.
    EXPECT_EQ(editor->project().project(), before);
    EXPECT_FALSE(editor->project().canUndo());
}

TEST_F(LayersPanelTest, ShortMovesAreClicksAndDropsOutsideRowsDoNothing) {
    show(standardLayers());
    const model::ProjectPtr before = editor->project().project();
    ui::LayerRowMain* bg = row("Background");
    const QPoint start = bg->rect().center();
    QTest::mousePress(bg, Qt::LeftButton, {}, start);
    // Three pixels stay below the threshold, so press and release together still count as a click
    // and select the row.
    QTest::mouseMove(bg, start + QPoint(0, -3));
    EXPECT_FALSE(panel->isDragging());
    QTest::mouseRelease(bg, Qt::LeftButton, {}, start + QPoint(0, -3));
    EXPECT_EQ(selection(), std::vector<QString>{"bg"});
    EXPECT_EQ(editor->project().project(), before);

    // Far below the last row: no target, nothing moves.
    QTest::mousePress(bg, Qt::LeftButton, {}, start);
    // The pointer is now over no row. The drag is under way all the same, and the release has to
    // end it without an edit.
    QTest::mouseMove(bg, start + QPoint(0, 300));
    EXPECT_TRUE(panel->isDragging());
    QTest::mouseRelease(bg, Qt::LeftButton, {}, start + QPoint(0, 300));
    EXPECT_EQ(editor->project().project(), before);

    // Escape during a drag puts the row back.
    QTest::mousePress(bg, Qt::LeftButton, {}, start);
    QTest::mouseMove(bg, bg->mapFromGlobal(row("Title")->mapToGlobal(row("Title")->rect().center())));
    // Escape ends the drag while the button is still down. The release that follows must then not
    // be taken for a drop, which the unchanged project and the empty undo history confirm.
    QTest::keyClick(bg, Qt::Key_Escape);
    EXPECT_FALSE(panel->isDragging());
    QTest::mouseRelease(bg, Qt::LeftButton, {}, start);
    EXPECT_EQ(editor->project().project(), before);
    EXPECT_FALSE(editor->project().canUndo());
}

TEST_F(LayersPanelTest, KeyboardMovesDropWithDropLayerOnto) {
    show(standardLayers());
    const model::ProjectPtr before = editor->project().project();
    ui::LayerRowMain* title = row("Title");
    title->setFocus();
    // Picked up, moved and put back with Escape.
    QTest::keyClick(title, Qt::Key_Space);
    // A row picked up with the keyboard reports the same dragging state as one moved by the
    // pointer.
    EXPECT_TRUE(panel->isDragging());
    QTest::keyClick(title, Qt::Key_Down);
    QTest::keyClick(title, Qt::Key_Escape);
    EXPECT_FALSE(panel->isDragging());
    EXPECT_EQ(editor->project().project(), before);
    EXPECT_FALSE(editor->project().canUndo());

    // Down onto "Cards" (a group: it becomes its last child).
    QTest::keyClick(title, Qt::Key_Space);
    // One step down from Title reaches Cards, the next row in the list. The second Space then
    // drops it there, with the same outcome as the pointer drop onto a group.
    QTest::keyClick(title, Qt::Key_Down);
    EXPECT_TRUE(panel->rowFor("cards")->isDropTarget());
    QTest::keyClick(title, Qt::Key_Space);
    EXPECT_EQ(stackIds(model::findLayer(frame()->layers, "cards")->children),
              (std::vector<QString>{"a", "b", "title"}));

    // The background moved up to "Card A" joins the group next to it.
    ui::LayerRowMain* bg = row("Background");
    bg->setFocus();
    // The list now ends with Card A and Background, so one step up is enough. Enter picks up and
    // drops just as Space does.
    QTest::keyClick(bg, Qt::Key_Enter);
    QTest::keyClick(bg, Qt::Key_Up);
    QTest::keyClick(bg, Qt::Key_Enter);
    const auto where = model::findLayerLocation(frame()->layers, "bg");
    // The location has a parent only when the layer is inside a group; at the top level this check
    // would fail.
    ASSERT_TRUE(where && where->parent);
    EXPECT_EQ(where->parent->id, "cards");
}

TEST_F(LayersPanelTest, RenamingKeepsTheNameOnEscapeAndEmpty) {
    const QString longName = QString(100, 'x');
    // Says how editing starts, what is typed, which key ends it and the name expected afterwards.
    // Escape, an empty text and a text of blanks keep the old name; blanks around a name are cut
    // off, and 100 characters are shortened to 80.
    struct Case {
        bool byF2;
        QString typed;
        Qt::Key end;
        QString name;
    } cases[] = {
        {false, "Hero", Qt::Key_Return, "Hero"},
        {true, "Hero", Qt::Key_Enter, "Hero"},
        {false, "Hero", Qt::Key_Escape, "Title"},
        {true, "", Qt::Key_Return, "Title"},
        {false, "   ", Qt::Key_Return, "Title"},
        {false, "  Hero  ", Qt::Key_Return, "Hero"},
        {true, longName, Qt::Key_Return, longName.left(80)},
    };
    for (const Case& c : cases) {
        show(standardLayers());
        ui::LayerRowMain* title = row("Title");
        if (c.byF2) {
            title->setFocus();
            QTest::keyClick(title, Qt::Key_F2);
        } else {
            QTest::mouseDClick(title, Qt::LeftButton, {}, title->rect().center());
            QTest::mouseRelease(title, Qt::LeftButton, {}, title->rect().center());
        }
        QLineEdit* field = find<QLineEdit>("Layer name", host.get());
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->hasFocus());
        // The old name comes up selected, so typing replaces it at once.
        EXPECT_EQ(field->selectedText(), "Title");
        // A row being renamed can't be dragged.
        EXPECT_TRUE(panel->rowFor("title")->isEditing());
        // The field is cleared explicitly because one case types nothing. Without this its old
        // text would remain, and the empty name would never be tried.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, c.typed);
        QTest::keyClick(field, c.end);
        EXPECT_FALSE(panel->rowFor("title")->isEditing());
        EXPECT_EQ(model::findLayer(frame()->layers, "title")->name, c.name) << c.typed.toStdString();
        // An undo step exists only where the name really changed. Cancelled and rejected edits
        // must leave the history empty.
        EXPECT_EQ(editor->project().canUndo(), c.name != "Title");
        TearDown();
        SetUp();
    }
}

TEST_F(LayersPanelTest, LockAndEyeButtonsShowOnFocusOrWhenSet) {
    show(standardLayers());
    // The lookup finds no button while it is not shown, so a null result stands for "not visible"
    // throughout this test.
    EXPECT_EQ(find<QPushButton>("Hide Title", host.get()), nullptr) << "hidden until hovered or focused";
    row("Title")->setFocus();
    QCoreApplication::processEvents();
    QPushButton* hide = find<QPushButton>("Hide Title", host.get());
    ASSERT_NE(hide, nullptr);
    QTest::mouseClick(hide, Qt::LeftButton);
    EXPECT_FALSE(model::findLayer(frame()->layers, "title")->visible);
    // The row's name follows the new state at once, so from here on it has to be looked up with
    // the suffix.
    ASSERT_NE(row("Title, hidden"), nullptr);

    QPushButton* lock = find<QPushButton>("Lock Title", host.get());
    ASSERT_NE(lock, nullptr);
    QTest::mouseClick(lock, Qt::LeftButton);
    EXPECT_TRUE(model::findLayer(frame()->layers, "title")->locked);

    // With the focus elsewhere the set states still show their buttons.
    row("Background")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_NE(find<QPushButton>("Show Title", host.get()), nullptr);
    EXPECT_NE(find<QPushButton>("Unlock Title", host.get()), nullptr);
    EXPECT_NE(row("Title, hidden, locked"), nullptr);
    // Card A is neither focused nor hidden or locked, so its button stays away. Background has no
    // set state either, and shows its button because it has the focus.
    EXPECT_EQ(find<QPushButton>("Hide Card A", host.get()), nullptr);
    EXPECT_NE(find<QPushButton>("Hide Background", host.get()), nullptr);
}

TEST_F(LayersPanelTest, FrontAndBackArrangeTheSelection) {
    show(standardLayers());
    click("Background");
    ASSERT_TRUE(panel->frontButton()->button()->isEnabled());
    QTest::mouseClick(panel->frontButton()->button(), Qt::LeftButton);
    EXPECT_EQ(listedNames().front(), "Background");
    // There is no second click before this one: the selection has to survive the first move for
    // the button to act on the same layer again.
    QTest::mouseClick(panel->backButton()->button(), Qt::LeftButton);
    EXPECT_EQ(listedNames().back(), "Background");

    // A selected layer hidden in a collapsed group doesn't count as shown.
    show(standardLayers(true));
    // Set directly in the editor, because a layer inside a collapsed group has no row to click.
    // The selection is not empty, yet the buttons stay off.
    editor->ui().setSelection({"a"});
    EXPECT_FALSE(panel->frontButton()->button()->isEnabled());
}

TEST_F(LayersPanelTest, RightClickSelectsAnUnselectedRowBeforeTheMenuOpens) {
    show(standardLayers());
    auto rightClick = [&](const QString& name) {
        ui::LayerRowMain* r = row(name);
        ASSERT_NE(r, nullptr) << name.toStdString();
        // Carries the position both within the row and on the screen. It is sent straight to the
        // row, and the events processed afterwards give the menu time to open.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, r->rect().center(), r->mapToGlobal(r->rect().center()));
        QApplication::sendEvent(r, &menu);
        QCoreApplication::processEvents();
    };
    // Counts visible menus, since a closed one may still exist as a child of the panel.
    auto openMenus = [&] {
        int open = 0;
        for (auto* m : panel->findChildren<ui::ContextMenuContent*>()) open += m->isVisible();
        return open;
    };
    click("Background");
    rightClick("Title");
    EXPECT_EQ(selection(), std::vector<QString>{"title"});
    EXPECT_EQ(openMenus(), 1);
    // Closed before the second half, so that the next right click does not meet a menu that is
    // still open.
    for (auto* m : panel->findChildren<ui::ContextMenuContent*>()) m->close();
    // A row that is part of the selection keeps the whole selection.
    click("Title");
    click("Background", Qt::ControlModifier);
    // Taken before the right click and compared as it is, so the order of the selection must
    // survive too, not just its members.
    const std::vector<QString> both = selection();
    ASSERT_EQ(both.size(), 2u);
    rightClick("Title");
    EXPECT_EQ(selection(), both);
    for (auto* m : panel->findChildren<ui::ContextMenuContent*>()) m->close();
}

TEST_F(LayersPanelTest, BadgesShowOnTheirRows) {
    show({rectLayer("dots", "Dots", [](Layer& l) {
              // No mode is set here. The expected ×12 is 4 × 3, so a new repeater has to count as
              // a grid by default.
              model::Repeater rep;
              rep.columns = 4;
              rep.rows = 3;
              l.repeater = rep;
          }),
          groupLayer("main", "Card", {rectLayer("x", "Inner")},
                     [](Layer& l) { l.component = model::ComponentLink{"c", true, std::nullopt, model::Json::object()}; })});
    QList<QLabel*> dots = panel->rowFor("dots")->badges();
    // The number of badges is asserted before the first is read, so a missing one ends the test
    // instead of reading past the end of the list.
    ASSERT_EQ(dots.size(), 1);
    EXPECT_EQ(dots[0]->text(), "×12");
    EXPECT_EQ(dots[0]->toolTip(), "Repeated ×12");
    ASSERT_EQ(panel->rowFor("main")->badges().size(), 1);
    EXPECT_EQ(panel->rowFor("main")->badges()[0]->text(), "Main");
}

TEST_F(LayersPanelTest, Screenshot) {
    // Waits for the icons to finish loading, so that they are there when the pictures are taken.
    engine::loadOutlineIcons().waitForFinished();
    // Puts many row states into one picture: locked, hidden, nested two levels deep, a main
    // component, a repeater and a name too long for the width.
    show({rectLayer("bg", "Background", [](Layer& l) { l.locked = true; }),
          groupLayer("scene", "Scene",
                     {rectLayer("sky", "Sky"),
                      groupLayer("cards", "Cards", {rectLayer("a", "Card A"), rectLayer("b", "Card B", [](Layer& l) {
                                                        l.visible = false;
                                                    })},
                                 [](Layer& l) {
                                     l.component = model::ComponentLink{"c", true, std::nullopt, model::Json::object()};
                                 }),
                      rectLayer("dots", "Dots",
                                [](Layer& l) {
                                    model::Repeater rep;
                                    rep.columns = 4;
                                    rep.rows = 3;
                                    l.repeater = rep;
                                })}),
          rectLayer("title", "Headline that is rather long for the panel")});
    // Selects a nested row so that the pictures also show the pressed look and enabled arrange
    // buttons.
    click("Dots");
    for (const char* theme : {"light", "dark"}) {
        ui::applyTheme(theme);
        // Lets the panel take on the new theme before the picture is saved. Nothing is compared
        // here; the test produces one image per theme to look at.
        QCoreApplication::processEvents();
        saveScreenshot(host.get(), QStringLiteral("layers-panel-%1").arg(theme));
    }
    SUCCEED();
}

}  // namespace
}  // namespace tovasco::test
