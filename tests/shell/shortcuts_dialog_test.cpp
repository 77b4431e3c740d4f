// The "Keyboard shortcuts" dialog, opened with its key and searched by typing.

#include "editor_fixture.h"

#include "shell/dialogs.h"
#include "shell/primitives/panels.h"
#include "shell/primitives/slot.h"
#include "shell/shortcuts_dialog.h"
#include "support/screenshots.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>

using namespace tovasco;
using namespace tovasco::ui;
using tovasco::test::EditorFixture;
using tovasco::test_support::saveScreenshot;

namespace {

// Adds to the editor fixture what these tests share: opening the dialog by its key, listing the
// rows it shows and replacing the query. Tests call make() first, since the helpers use the window
// and the root.
class ShortcutsDialog : public EditorFixture {
protected:
    // Focus is cleared first, so the key press goes to the window with no field holding focus.
    // Gives null both when the dialog was never created and when it exists but is hidden, so
    // callers assert on the result before using it.
    KeyboardShortcutsDialog* openWithKey() {
        QApplication::setActiveWindow(window.get());
        if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
        QTest::keyClick(window.get(), Qt::Key_Slash, Qt::ControlModifier);
        QCoreApplication::processEvents();
        KeyboardShortcutsDialog* dialog = root()->dialogs()->shortcuts();
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }
    // The rows the list shows, as "Section: label".
    static QStringList shownRows(KeyboardShortcutsDialog* dialog) {
        QStringList out;
        // Only sections are tested for visibility. A row merely hidden inside a shown section
        // would still be listed, so the filtered lists expected below need unmatched rows to leave
        // their section.
        for (QWidget* section : dialog->findChildren<QWidget*>("shortcut-section")) {
            if (!section->isVisibleTo(dialog)) continue;
            for (QWidget* row : section->findChildren<QWidget*>("shortcut-row"))
                out << section->accessibleName() + ": " + row->accessibleName();
        }
        return out;
    }
    // Selecting all and pressing Backspace drops the previous query, so calls don't add up. The
    // text then arrives as single key presses, which runs the search as typing does.
    static void typeQuery(KeyboardShortcutsDialog* dialog, const QString& text) {
        dialog->search()->selectAll();
        QTest::keyClick(dialog->search(), Qt::Key_Backspace);
        QTest::keyClicks(dialog->search(), text);
        QCoreApplication::processEvents();
    }
};

}  // namespace

TEST_F(ShortcutsDialog, OpensWithItsKeyAndSearchesAsYouType) {
    make();
    KeyboardShortcutsDialog* dialog = openWithKey();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(editor->dialogs().openId(), "shortcuts");
    EXPECT_EQ(dialog->title()->text(), "Keyboard shortcuts");
    EXPECT_EQ(dialog->description()->text(), "Everything you can do from the keyboard.");
    EXPECT_EQ(dialog->search()->accessibleName(), "Search shortcuts");
    EXPECT_EQ(dialog->search()->placeholderText(), "Search shortcuts");
    EXPECT_TRUE(dialog->search()->hasFocus());
    // Integer arithmetic: a window 900 pixels high would allow the dialog at most 720.
    EXPECT_LE(dialog->height(), window->height() * 8 / 10);

    // Every section is there, the Redo row with both of its keys as key caps.
    const QStringList all = shownRows(dialog);
    EXPECT_TRUE(all.contains("Edit: Redo"));
    EXPECT_TRUE(all.contains("Canvas: Zoom the canvas"));
    EXPECT_FALSE(all.contains("File: New project")) << "outside the desktop New has no key";
    QWidget* redo = nullptr;
    for (QWidget* row : dialog->findChildren<QWidget*>("shortcut-row"))
        if (row->accessibleName() == "Redo") redo = row;
    ASSERT_NE(redo, nullptr);
    QStringList caps;
    for (KeyCap* cap : redo->findChildren<KeyCap*>()) caps << cap->text();
    EXPECT_EQ(caps, (QStringList{"Ctrl+Shift+Z", "Ctrl+Y"}));

    typeQuery(dialog, "ctrl+shift");
    // The query is matched against the keys without regard to case. Redo is listed once although
    // only one of its two keys, Ctrl+Shift+Z, contains the query.
    EXPECT_EQ(shownRows(dialog), (QStringList{"File: Save As…", "Edit: Redo", "Arrange: Ungroup",
                                              "Arrange: Bring to front", "Arrange: Send to back"}));
    EXPECT_EQ(dialog->emptyText(), "");
    saveScreenshot(dialog, "shortcuts-search");

    typeQuery(dialog, "Ctrl+B");
    EXPECT_EQ(shownRows(dialog), QStringList{"Text: Bold"});

    typeQuery(dialog, " Zebra ");
    EXPECT_TRUE(shownRows(dialog).isEmpty());
    // The message quotes the query with its surrounding spaces, exactly as typed.
    EXPECT_EQ(dialog->emptyText(), "No shortcut matches “ Zebra ”.");
    auto* empty = dialog->findChild<QLabel*>("shortcuts-empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisibleTo(dialog));
    // Markup characters in the query read as typed.
    typeQuery(dialog, "<b>zz");
    auto* emptyLabel = dialog->findChild<QLabel*>("shortcuts-empty");
    ASSERT_NE(emptyLabel, nullptr);
    // The accessible name is what a screen reader gets, so the angle brackets have to survive
    // there too.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(emptyLabel)->text(QAccessible::Name), "No shortcut matches “<b>zz”.");

    // Its own key does nothing while it is open; Escape closes it, and it
    // opens again with the search cleared.
    QTest::keyClick(dialog->search(), Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog->search(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(editor->dialogs().isOpen("shortcuts"));
    dialog = openWithKey();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->search()->text(), "");
    // `all` was taken before the first search, so this shows that the rows are back and not just
    // that the field is empty.
    EXPECT_EQ(shownRows(dialog), all);
}

TEST_F(ShortcutsDialog, AnotherAppDialogTakesItsPlace) {
    make();
    ASSERT_NE(openWithKey(), nullptr);
    editor->openDialog("about");
    QCoreApplication::processEvents();
    // The replaced dialog is still reached through shortcuts() here, so it has to outlive its
    // closing.
    EXPECT_FALSE(root()->dialogs()->shortcuts()->isVisible());
    EXPECT_TRUE(root()->dialogs()->about()->isVisible());
}

TEST_F(ShortcutsDialog, Screenshots) {
    if (!test_support::screenshotsWanted()) GTEST_SKIP() << "TOVASCO_SCREENSHOTS names no folder";
    make();
    for (const char* theme : {"light", "dark"}) {
        editor->theme().setTheme(theme);
        QCoreApplication::processEvents();
        KeyboardShortcutsDialog* dialog = openWithKey();
        ASSERT_NE(dialog, nullptr);
        // Together with the limit in the first test this puts the height between 70 and 80 percent
        // of the window.
        EXPECT_GT(dialog->height(), window->height() * 7 / 10) << "the whole list doesn't fit: it fills its room";
        saveScreenshot(dialog, QStringLiteral("shortcuts-dialog-%1").arg(theme));
        typeQuery(dialog, "zebra");
        saveScreenshot(dialog, QStringLiteral("shortcuts-empty-%1").arg(theme));
        // The key does nothing while the dialog is open, so it has to be closed before the next
        // theme opens it again.
        dialog->reject();
        QCoreApplication::processEvents();
    }
}
