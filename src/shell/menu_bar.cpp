/*
 * Builds the application menu in two steps: a plain function turns the options into lists of
 * entries, and the constructor turns those lists into menus and actions labelled from the command
 * registry. A chosen entry goes through a zero timer on the editor to the registry, or to the
 * editor for a recent file. Enabled states are worked out again whenever a menu opens. The recent
 * files are listed anew when their submenu opens and when the stored list changes.
 */
#include "shell/menu_bar.h"

#include "files/file_platform.h"
#include "files/file_ref.h"
#include "files/recent_files.h"
#include "shell/editor.h"
#include "shell/editor_commands.h"

#include <QTimer>

namespace tovasco::ui {

namespace {

MenuEntry command(const char* id) { return {MenuEntry::Kind::Command, QString::fromUtf8(id)}; }
const MenuEntry separator{MenuEntry::Kind::Separator, {}};

}  // namespace

// Pure data, in the order shown on screen. The constructor looks each id up in the registry, so an
// id added here needs a command there. With desktop and recentFiles both on, File has 13 entries
// counting separators; with both off it has 10.
std::vector<MenuLayout> applicationMenus(const MenuOptions& options) {
    std::vector<MenuEntry> file = {command("new"), command("open")};
    // Carries no command id: this entry becomes a submenu that fillRecent() fills.
    if (options.recentFiles) file.push_back({MenuEntry::Kind::OpenRecent, {}});
    file.insert(file.end(), {separator, command("save"), command("save-as"), separator, command("resize-copy"),
                             command("export"), separator, command("preferences")});
    if (options.desktop) file.insert(file.end(), {separator, command("quit")});

    std::vector<MenuEntry> edit = {
        command("undo"),        command("redo"),           separator,
        command("cut"),         command("copy"),           command("paste"),
        command("duplicate"),   command("delete"),         command("select-all"),
        separator,              command("copy-style"),     command("paste-style"),
        command("copy-animations"), command("paste-animations"), separator,
        command("group"),       command("ungroup"),        separator,
        command("bring-forward"), command("send-backward"), command("bring-to-front"),
        command("send-to-back")};

    std::vector<MenuEntry> view = {command("zoom-in"), command("zoom-out"),    command("zoom-to-fit"),
                                   command("actual-size"), separator,          command("preview"),
                                   separator,          command("reset-layout")};

    // Without the update check its separator goes too, so two lines never meet.
    std::vector<MenuEntry> help = {command("shortcuts"), command("licenses")};
    if (options.inAppUpdates) help.insert(help.end(), {separator, command("check-updates")});
    help.insert(help.end(), {separator, command("about")});

    return {{QStringLiteral("File"), file}, {QStringLiteral("Edit"), edit}, {QStringLiteral("View"), view},
            {QStringLiteral("Help"), help}};
}

// The options are read once, so which entries exist stays fixed for the life of this menu; later
// only their enabled states and the recent list change.
ApplicationMenu::ApplicationMenu(Editor& editor, QWidget* parent) : MenuBar(parent), editor_(editor) {
    setAccessibleName(QStringLiteral("Application menu"));
    MenuOptions options;
    options.desktop = editor_.isDesktop();
    const engine::FilePlatform* platform = engine::getFilePlatform();
    // Without a file platform this is false, no submenu is made and recent_ stays null.
    options.recentFiles = platform && platform->capabilities().recentFiles;
    options.inAppUpdates = editor_.hasInAppUpdates();

    // The actions capture the editor rather than this menu, because a command may replace the
    // editor screen. The editor is also the timers' context, so a pending run is dropped if the
    // editor goes away.
    Editor* e = &editor_;
    for (const MenuLayout& layout : applicationMenus(options)) {
        MenuContent* menu = addBarMenu(layout.title);
        menu->setAccessibleName(layout.title);
        menus_.emplace_back(layout.title, menu);
        for (const MenuEntry& entry : layout.entries) {
            switch (entry.kind) {
            case MenuEntry::Kind::Separator: menu->addMenuSeparator(); break;
            case MenuEntry::Kind::OpenRecent:
                recent_ = menu->addSubMenu(QStringLiteral("Open Recent"));
                recent_->setAccessibleName(QStringLiteral("Open Recent"));
                recent_->setMinimumWidth(200);
                break;
            case MenuEntry::Kind::Command: {
                const EditorCommand& c = editor_.commands().getCommand(entry.command);
                QAction* action = menu->addItem(c.label, commandShortcutLabel(c, options.desktop));
                action->setObjectName(c.id);
                const QString id = c.id;
                // Run once the menu has closed: a command may ask a question
                // or start a new project, which makes the editor screen anew.
                connect(action, &QAction::triggered, e, [e, id] {
                    QTimer::singleShot(0, e, [e, id] { e->commands().runCommand(id); });
                });
                items_.emplace_back(id, action);
                break;
            }
            }
        }
        // Opening one menu refreshes the entries of all of them, since items_ is a single list.
        connect(menu, &QMenu::aboutToShow, this, [this] { refresh(); });
    }
    if (recent_) {
        fillRecent();
        connect(recent_, &QMenu::aboutToShow, this, [this] { fillRecent(); });
        recentChanged_ = editor_.recentFiles().changed.connect([this] { fillRecent(); });
    }
    refresh();
}

// Cut first, because the handler uses this object and its submenu and must not run while they are
// being torn down.
ApplicationMenu::~ApplicationMenu() { recentChanged_.reset(); }

MenuContent* ApplicationMenu::menu(const QString& title) const {
    for (const auto& [t, m] : menus_)
        if (t == title) return m;
    return nullptr;
}

// Null when no entry was made for the command, such as "quit" when not on the desktop.
QAction* ApplicationMenu::item(const QString& commandId) const {
    for (const auto& [id, action] : items_)
        if (id == commandId) return action;
    return nullptr;
}

// The editor's state is taken once and shared by all entries, so they are judged against the same
// moment.
void ApplicationMenu::refresh() {
    const CommandState state = commandState(editor_);
    for (const auto& [id, action] : items_) action->setEnabled(editor_.commands().isEnabled(id, state));
}

// Needs recent_ to be set; the constructor calls and connects it only then. The submenu is rebuilt
// from nothing: two files give two entries, a separator and an enabled "Clear recent", while no
// files give a disabled note, a separator and a disabled "Clear recent".
void ApplicationMenu::fillRecent() {
    recent_->clear();
    const std::vector<engine::RecentFile> files = editor_.recentFiles().items();
    Editor* e = &editor_;
    for (const engine::RecentFile& file : files) {
        QAction* action = recent_->addItem(engine::stripProjectExtension(file.ref.name));
        // The file is captured by value, as the list it comes from ends with this call.
        connect(action, &QAction::triggered, e, [e, file] {
            QTimer::singleShot(0, e, [e, file] { e->openRecent(file); });
        });
    }
    if (files.empty()) recent_->addItem(QStringLiteral("No recent files"))->setEnabled(false);
    recent_->addMenuSeparator();
    QAction* clear = recent_->addItem(QStringLiteral("Clear recent"));
    clear->setEnabled(!files.empty());
    // Clearing waits for the event loop because a change of the list refills this submenu, which
    // would remove this action while its own signal is still being delivered.
    connect(clear, &QAction::triggered, e, [e] { QTimer::singleShot(0, e, [e] { e->recentFiles().clear(); }); });
}

}  // namespace tovasco::ui
