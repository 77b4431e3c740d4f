#pragma once
// The application menu of the top bar: File, Edit, View and Help, each entry
// made from a command of the registry (its label, and its first key shown
// after a tab, bound to nothing: the key filter decides what keys do).

#include "shell/primitives/menu.h"

#include "base/signal.h"

#include <QString>
#include <vector>

namespace tovasco::ui {

class Editor;

// ---- Which entries the menus hold (no widget code).

struct MenuEntry {
    enum class Kind { Command, Separator, OpenRecent };
    Kind kind = Kind::Command;
    QString command;  // the command's id, for Kind::Command

    bool operator==(const MenuEntry&) const = default;
};

struct MenuLayout {
    QString title;
    std::vector<MenuEntry> entries;
};

struct MenuOptions {
    bool desktop = true;        // File ends with Exit
    bool recentFiles = true;    // the file platform reopens recent files
    bool inAppUpdates = false;  // Help offers "Check for updates…"
};

std::vector<MenuLayout> applicationMenus(const MenuOptions& options);

// ---- The menu bar.

class ApplicationMenu final : public MenuBar {
    Q_OBJECT
public:
    explicit ApplicationMenu(Editor& editor, QWidget* parent = nullptr);
    ~ApplicationMenu() override;

    MenuContent* menu(const QString& title) const;
    // "Open Recent", or null where recent files can't be reopened.
    MenuContent* recentMenu() const { return recent_; }
    // The entry made from a command.
    QAction* item(const QString& commandId) const;
    // Enables each entry by its command's rule, from the editor's present state.
    void refresh();

private:
    void fillRecent();
    Editor& editor_;
    std::vector<std::pair<QString, MenuContent*>> menus_;
    std::vector<std::pair<QString, QAction*>> items_;
    MenuContent* recent_ = nullptr;
    base::Connection recentChanged_;
};

}  // namespace tovasco::ui
