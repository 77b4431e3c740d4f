// The top bar and its application menu, driven with the mouse: each entry runs
// its command, shows the command's key after a tab without binding it, and is
// disabled by the command's rule.

#include "editor_fixture.h"

#include "document/clipboard.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "files/editor_actions.h"
#include "files/file_ref.h"
#include "files/recent_files.h"
#include "host/fakes.h"
#include "host/updater.h"
#include "shell/menu_bar.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/tooltip.h"
#include "shell/top_bar.h"
#include "support/screenshots.h"

#include <QShortcut>
#include <QTimer>

using namespace tovasco;
using namespace tovasco::ui;
using tovasco::test::EditorFixture;
using tovasco::test_support::saveScreenshot;

namespace {

// An updater that reports itself as enabled, which is enough for the menus to offer the update
// entry. Its two requests drop their callbacks, so nothing that waits for an answer from it will
// get one.
class OnUpdater final : public host::Updater {
public:
    bool enabled() const override { return true; }
    void check(std::function<void(const host::UpdateCheck&)>) override {}
    void downloadAndInstall(const host::UpdateOffer&, std::function<void(const std::optional<QString>&)>) override {}
};

// The visible entries of a menu: item texts, "—" for separators.
QStringList entries(const QMenu* menu) {
    QStringList out;
    for (const QAction* action : menu->actions()) {
        // Hidden actions are skipped, so the result is what a person would see, and an entry that
        // is merely disabled is still listed.
        if (!action->isVisible()) continue;
        out << (action->isSeparator() ? QStringLiteral("—") : MenuContent::textOf(action));
    }
    return out;
}

// Turns a layout into one line that a table can hold, for example "new open recent — save". The
// switch has no default, so a new kind of entry would be left out of the text until it is given a
// case.
QString describe(const std::vector<MenuEntry>& list) {
    QStringList out;
    for (const MenuEntry& e : list) {
        switch (e.kind) {
        case MenuEntry::Kind::Separator: out << "—"; break;
        case MenuEntry::Kind::OpenRecent: out << "recent"; break;
        case MenuEntry::Kind::Command: out << e.command; break;
        }
    }
    return out.join(' ');
}

// The helpers click at real positions, so a test first builds an editor with make() or
// makeDesktop() and then calls present() before it opens a menu. Tests that check which command
// ran call record() and read ran; the others watch the editor's own state.
class Menus : public EditorFixture {
protected:
    // A desktop editor whose updater has its address and key.
    Editor& makeDesktop() {
        // The options take the addresses of the fixture's members, not copies, so the editor and
        // the test share one host, updater and clock.
        return make("data", [this](EditorOptions& o) {
            o.services.host = &host;
            o.services.updater = &updater;
            o.clock = &clock;
        });
    }
    void present() {
        QApplication::setActiveWindow(window.get());
        // A fatal assertion leaves only this helper and not the test that called it. It also needs
        // a function that returns void.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void record() {
        for (const EditorCommand& command : editor->commands().commands()) {
            const QString id = command.id;
            // The real actions stay replaced for the rest of the test, so this is called after the
            // steps that need them, such as the undo and redo in the top bar test.
            editor->commands().setAction(id, [this, id] { ran << id; });
        }
    }
    ApplicationMenu* bar() const { return find<ApplicationMenu>("Application menu"); }
    // Clicks the bar's trigger of the menu that has this accessible name.
    QMenu* openMenu(const QString& name) {
        ApplicationMenu* b = bar();
        // Every way to fail ends in a null result: no bar, no menu of that name, or a menu that is
        // not visible within two seconds. Callers assert on the pointer before they use it.
        if (!b) return nullptr;
        for (QAction* trigger : b->actions()) {
            QMenu* menu = trigger->menu();
            if (!menu || menu->accessibleName() != name) continue;
            // The triggers are actions and not widgets, so the click goes to the bar itself at the
            // centre of the area it gives that action.
            QTest::mouseClick(b, Qt::LeftButton, {}, b->actionGeometry(trigger).center());
            if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) return nullptr;
            return menu;
        }
        return nullptr;
    }
    // Returns the first entry with exactly this text, or null when there is none. Separators are
    // passed over.
    static QAction* entry(const QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && MenuContent::textOf(action) == text) return action;
        return nullptr;
    }
    // Clicks an entry; the commands run once the menu has closed.
    static void choose(QMenu* menu, QAction* action) {
        // The pointer is moved onto the entry before the click, as a real mouse would be, so the
        // menu has made it the current one.
        QTest::mouseMove(menu, menu->actionGeometry(action).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QCoreApplication::processEvents();
        // The second pass runs what the first one queued, so a command started by the closing menu
        // is finished when choose() returns.
        QCoreApplication::processEvents();
    }
    static void closeMenus() {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        QCoreApplication::processEvents();
    }
    QString addRect() {
        return model::addLayer(editor->project(), editor->ui(), model::createRectLayer(model::defaultCanvas()))->id;
    }

    host::fakes::ManualClock clock;
    host::fakes::FakeWindows windows;
    // Members are built in the order they are declared, and the host takes the clock and the
    // windows, so it has to stay below both.
    host::Host host{clock, windows};
    OnUpdater updater;
    QStringList ran;
};

}  // namespace

TEST(MenuLayout, MenusFollowWhatThePlatformOffers) {
    struct Case {
        const char* name;
        MenuOptions options;
        const char* file;
        const char* help;
    };
    // With the third flag off, check-updates and its separator go together. With all three off,
    // "recent" and the last group with "quit" disappear as well, so no separator is left at the
    // end of a menu.
    const Case cases[] = {
        {"desktop with updates",
         {true, true, true},
         "new open recent — save save-as — resize-copy export — preferences — quit",
         "shortcuts licenses — check-updates — about"},
        {"desktop without updates",
         {true, true, false},
         "new open recent — save save-as — resize-copy export — preferences — quit",
         "shortcuts licenses — about"},
        {"no recent files, not the desktop",
         {false, false, false},
         "new open — save save-as — resize-copy export — preferences",
         "shortcuts licenses — about"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<MenuLayout> menus = applicationMenus(c.options);
        // The size is asserted first because the lines below index the menus from 0 to 3.
        ASSERT_EQ(menus.size(), 4u);
        EXPECT_EQ(menus[0].title, "File");
        EXPECT_EQ(describe(menus[0].entries), c.file);
        EXPECT_EQ(describe(menus[3].entries), c.help);
        // Edit and View are compared with the same text for every row, since none of the options
        // may change them.
        EXPECT_EQ(describe(menus[1].entries),
                  "undo redo — cut copy paste duplicate delete select-all — copy-style paste-style copy-animations "
                  "paste-animations — group ungroup — bring-forward send-backward bring-to-front send-to-back");
        EXPECT_EQ(describe(menus[2].entries),
                  "zoom-in zoom-out zoom-to-fit actual-size — preview — reset-layout");
    }
}

TEST_F(Menus, EveryEntryRunsItsCommand) {
    makeDesktop();
    present();
    // Everything enabled: a layer selected and copied with its style, and
    // something to undo and to redo.
    const QString a = addRect();
    addRect();
    // Undoing the second rectangle leaves the first one as a change to undo and the second as a
    // change to redo, so both entries are enabled at once.
    engine::undoLastChange(editor->context());
    editor->ui().setSelection({a});
    model::copySelection(editor->project(), editor->ui());
    model::copyStyle(editor->project(), editor->ui());
    // Recording starts only after this state is built. From here on a chosen command changes
    // nothing, so Delete or Cut cannot disable the entries that are tried after it.
    record();

    const std::pair<const char*, QStringList> shown[] = {
        {"File",
         {"New project", "Open…", "Open Recent", "—", "Save", "Save As…", "—", "Resize a copy…", "Export…", "—",
          "Preferences…", "—", "Exit"}},
        {"Edit",
         {"Undo", "Redo", "—", "Cut", "Copy", "Paste", "Duplicate", "Delete", "Select all", "—", "Copy style",
          "Paste style", "Copy animations", "Paste animations", "—", "Group", "Ungroup", "—", "Bring forward",
          "Send backward", "Bring to front", "Send to back"}},
        {"View", {"Zoom in", "Zoom out", "Zoom to fit", "Actual size", "—", "Preview", "—", "Reset panel layout"}},
        {"Help",
         {"Keyboard shortcuts", "Open-source licenses", "—", "Check for updates…", "—", "About Tovasco Motion"}},
    };
    QStringList chosen;
    for (const auto& [name, labels] : shown) {
        SCOPED_TRACE(name);
        QMenu* menu = openMenu(name);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(entries(menu), labels);
        closeMenus();
        for (const QString& label : labels) {
            // Separators and the submenu have no command of their own to run.
            if (label == "—" || label == "Open Recent") continue;
            SCOPED_TRACE(label.toStdString());
            // Choosing an entry closes the menu, so it is opened anew for each label.
            menu = openMenu(name);
            ASSERT_NE(menu, nullptr);
            QAction* action = entry(menu, label);
            ASSERT_NE(action, nullptr);
            ASSERT_TRUE(action->isEnabled());
            ran.clear();
            choose(menu, action);
            EXPECT_FALSE(menu->isVisible());
            // Exactly one command must have run. Its label has to be the text that was clicked,
            // and the bar's item for its id has to be the very action that was clicked.
            ASSERT_EQ(ran.size(), 1);
            EXPECT_EQ(editor->commands().getCommand(ran.front()).label, label);
            EXPECT_EQ(action, bar()->item(ran.front()));
            chosen << ran.front();
            closeMenus();
        }
    }
    // Every command entry of the bar was among them.
    QStringList withEntries;
    for (const EditorCommand& command : editor->commands().commands())
        if (bar()->item(command.id)) withEntries << command.id;
    // One list follows the menus and the other the registry, so both are sorted before they are
    // compared. An entry missing from the table above, or a command reached through two entries,
    // makes them differ.
    chosen.sort();
    withEntries.sort();
    EXPECT_EQ(chosen, withEntries);
}

TEST_F(Menus, EntriesShowTheirKeysWithoutBindingThem) {
    make();
    for (const EditorCommand& command : editor->commands().commands()) {
        QAction* action = bar()->item(command.id);
        // Not every command has a menu entry; those without one are skipped.
        if (!action) continue;
        SCOPED_TRACE(command.id.toStdString());
        const QString key = commandShortcutLabel(command, false);
        // The key is part of the text, after a tab, where Qt's menus draw it as a shortcut column.
        // Without a key there must be no trailing tab either.
        EXPECT_EQ(action->text(), key.isEmpty() ? command.label : command.label + "\t" + key);
        // A shortcut set on the action would let Qt trigger the command by itself, beside the key
        // handling of the editor, so it must stay empty.
        EXPECT_TRUE(action->shortcut().isEmpty());
    }
    EXPECT_EQ(bar()->item("redo")->text(), "Redo\tCtrl+Shift+Z");
    EXPECT_EQ(bar()->item("zoom-in")->text(), "Zoom in\tCtrl+=");
    // Outside the desktop New has no key, and File has no Exit.
    EXPECT_EQ(bar()->item("new")->text(), "New project");
    EXPECT_EQ(bar()->item("quit"), nullptr);
    // Nothing in the window binds a key of its own.
    EXPECT_TRUE(window->findChildren<QShortcut*>().isEmpty());
    // This reaches every action below the window, including those that belong to no command and
    // were not visited by the loop above.
    for (const QAction* action : window->findChildren<QAction*>())
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
}

TEST_F(Menus, EditEntriesFollowTheSelection) {
    make();
    present();
    record();
    QMenu* edit = openMenu("Edit");
    ASSERT_NE(edit, nullptr);
    // A new project has no selection, nothing copied and no history, so all of these are off,
    // while Select all stays on.
    for (const char* label : {"Undo", "Redo", "Cut", "Copy", "Duplicate", "Delete", "Copy style", "Paste style",
                              "Copy animations", "Paste animations", "Group", "Ungroup", "Bring forward",
                              "Send backward", "Bring to front", "Send to back"})
        EXPECT_FALSE(entry(edit, label)->isEnabled()) << label;
    EXPECT_TRUE(entry(edit, "Select all")->isEnabled());
    // A disabled entry does nothing.
    choose(edit, entry(edit, "Cut"));
    // The click on the disabled Cut recorded nothing. Such a click need not close the menu, so it
    // is closed by hand before the next part.
    EXPECT_TRUE(ran.isEmpty());
    closeMenus();

    // Adding the rectangle is itself a change, which is why Undo is now enabled while Redo is not.
    // One selected layer is enough for Group.
    editor->ui().setSelection({addRect()});
    edit = openMenu("Edit");
    ASSERT_NE(edit, nullptr);
    for (const char* label : {"Undo", "Cut", "Copy", "Duplicate", "Delete", "Copy style", "Group", "Bring forward"})
        EXPECT_TRUE(entry(edit, label)->isEnabled()) << label;
    EXPECT_FALSE(entry(edit, "Redo")->isEnabled());
    choose(edit, entry(edit, "Group"));
    EXPECT_EQ(ran, QStringList{"group"});
}

TEST_F(Menus, OpenRecentReopensAndClears) {
    make();
    present();
    const QString file = path("Poster.tovmo");
    // The answer for the save dialog is queued before save() asks for it, so the project is
    // written to this path without a person.
    dialogs->saveAnswers.push_back(file);
    ASSERT_TRUE(editor->save());
    editor->newProject();
    QCoreApplication::processEvents();
    // The new project must have no file, or the wait for one further down would succeed even if
    // the recent entry did nothing.
    ASSERT_FALSE(editor->projectFile().ref().has_value());

    const auto openRecent = [this]() -> QMenu* {
        QMenu* fileMenu = openMenu("File");
        if (!fileMenu) return nullptr;
        QAction* trigger = entry(fileMenu, "Open Recent");
        if (!trigger) return nullptr;
        QMenu* sub = trigger->menu();
        // Opens the File menu and then its submenu, waiting until the submenu is visible. Like
        // openMenu(), it gives null when a step fails.
        QTest::mouseMove(fileMenu, fileMenu->actionGeometry(trigger).center());
        QTest::mouseClick(fileMenu, Qt::LeftButton, {}, fileMenu->actionGeometry(trigger).center());
        if (!QTest::qWaitFor([sub] { return sub->isVisible(); }, 2000)) return nullptr;
        return sub;
    };
    QMenu* recent = openRecent();
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->accessibleName(), "Open Recent");
    // The file is listed by its name without the extension, so Poster.tovmo appears as "Poster".
    EXPECT_EQ(entries(recent), (QStringList{"Poster", "—", "Clear recent"}));
    EXPECT_TRUE(entry(recent, "Clear recent")->isEnabled());
    saveScreenshot(window.get(), "menu-open-recent", {recent->parentWidget(), recent});
    choose(recent, entry(recent, "Poster"));
    // The project may open some time after the click, so the test waits up to two seconds for it
    // to have a file.
    ASSERT_TRUE(QTest::qWaitFor([this] { return editor->projectFile().ref().has_value(); }, 2000));
    // Both paths are normalized first, since one file can be written in more than one way.
    EXPECT_EQ(engine::normalizeFilePath(editor->projectFile().ref()->handle), engine::normalizeFilePath(file));
    closeMenus();

    recent = openRecent();
    ASSERT_NE(recent, nullptr);
    choose(recent, entry(recent, "Clear recent"));
    EXPECT_TRUE(editor->recentFiles().items().empty());
    closeMenus();

    recent = openRecent();
    ASSERT_NE(recent, nullptr);
    // The cleared list shows a placeholder in place of the files. It and "Clear recent" are
    // disabled, as neither has anything to act on.
    EXPECT_EQ(entries(recent), (QStringList{"No recent files", "—", "Clear recent"}));
    EXPECT_FALSE(entry(recent, "No recent files")->isEnabled());
    EXPECT_FALSE(entry(recent, "Clear recent")->isEnabled());
}

TEST_F(Menus, TopBarButtonsRunTheirCommands) {
    make();
    present();
    auto* top = find<TopBar>("Top bar");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->height(), 36);
    // Mapping the bar's own origin into the window gives its offset, so 0 means it touches the top
    // edge.
    EXPECT_EQ(top->mapTo(window.get(), QPoint()).y(), 0);

    struct Case {
        const char* name;
        const char* tooltip;
        const char* key;
    };
    const Case cases[] = {{"Undo", "Undo", "Ctrl+Z"},
                          {"Redo", "Redo", "Ctrl+Shift+Z"},
                          {"Preview", "Watch the whole video", ""},
                          {"Export", "Export a video", "Ctrl+E"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* button = find<QPushButton>(c.name, top);
        ASSERT_NE(button, nullptr);
        // The tooltip belongs to a holder that must be the direct parent of the button; a further
        // widget between the two would make this cast give null.
        auto* holder = qobject_cast<TooltipButton*>(button->parentWidget());
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->tooltip()->text(), c.tooltip);
        // Preview is listed with an empty key, so its tooltip must show no shortcut at all.
        EXPECT_EQ(holder->tooltip()->content()->shortcut(), c.key);
    }

    // Undo and Redo follow the history.
    const auto layers = [this] { return model::getActiveFrame(editor->project(), editor->ui())->layers.size(); };
    auto* undo = find<QPushButton>("Undo", top);
    auto* redo = find<QPushButton>("Redo", top);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    addRect();
    EXPECT_TRUE(undo->isEnabled());
    QTest::mouseClick(undo, Qt::LeftButton);
    QCoreApplication::processEvents();
    // One undo takes the only layer away, so there is nothing left to undo and Redo becomes
    // available. Redo then brings the count back to 1.
    EXPECT_EQ(layers(), 0u);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
    QTest::mouseClick(redo, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(layers(), 1u);

    // Undo and Redo had to act for real above. Export and Preview are recorded instead, so neither
    // is actually started.
    record();
    QTest::mouseClick(find<QPushButton>("Export", top), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>("Preview", top), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (QStringList{"export", "preview"}));
}

TEST_F(Menus, ScreenshotsOfTheFileAndEditMenus) {
    if (!test_support::screenshotsWanted()) GTEST_SKIP() << "TOVASCO_SCREENSHOTS names no folder";
    makeDesktop();
    window->resize(900, 640);
    present();
    editor->ui().setSelection({addRect()});
    for (const char* theme : {"light", "dark"}) {
        editor->theme().setTheme(theme);
        QCoreApplication::processEvents();
        for (const char* name : {"File", "Edit"}) {
            QMenu* menu = openMenu(name);
            ASSERT_NE(menu, nullptr);
            // The pointer rests on the second entry, Open… in File and Redo in Edit, so that the
            // picture is taken with the mouse over the menu.
            QTest::mouseMove(menu, menu->actionGeometry(menu->actions().at(1)).center());
            QCoreApplication::processEvents();
            // The name is built from menu and theme, such as "menu-file-light", which gives four
            // separate pictures.
            saveScreenshot(window.get(), QStringLiteral("menu-%1-%2").arg(QString(name).toLower(), theme), {menu});
            closeMenus();
        }
    }
}
