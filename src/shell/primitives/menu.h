#pragma once
// Drop-down menus, context menus and the menu bar. Items are QActions with a
// variant ("default" or "destructive"), optionally indented, and optional
// shortcut text at the right; the text only shows the shortcut, the keyboard
// itself is handled by the command dispatch.

#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace tovasco::ui {

enum class MenuItemVariant { Default, Destructive };

// The content of a drop-down or context menu; `prefix` is "dropdown-menu" or
// "context-menu" and names the parts ("dropdown-menu-content", "-item", ...).
// Shortcut texts sit muted at the right of their items; a sub-menu's item
// ends in a chevron, and the sub-menu opens beside its parent, 3 px above its item.
class MenuContent : public QMenu {
    Q_OBJECT
public:
    explicit MenuContent(const QString& prefix = "dropdown-menu", QWidget* parent = nullptr);

    QAction* addItem(const QString& text, const QString& shortcut = QString(),
                     MenuItemVariant variant = MenuItemVariant::Default, bool inset = false);
    QAction* addMenuSeparator();
    // A sub-menu; its trigger item is returned by menuAction().
    MenuContent* addSubMenu(const QString& text, bool inset = false);
    QString prefix() const { return prefix_; }
    // The object that stands for the menu itself ("dropdown-menu",
    // "context-menu"; "dropdown-menu-sub" for a sub-menu).
    QObject* root() const { return root_; }
    // Where a sub-menu opens beside `parent` for its item `trigger` (global).
    static QPoint subMenuPosition(const QMenu* parent, const QAction* trigger, const QSize& size);

    static QString shortcutOf(const QAction* action);
    static QString textOf(const QAction* action);
    // The part that stands for an item's shortcut text ("dropdown-menu-shortcut"), none without one.
    static QObject* shortcutPart(const QAction* action);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class MenuBar;
    QString prefix_;
    QObject* root_;
    mutable bool painting_ = false;
};

class DropdownMenuContent : public MenuContent {
    Q_OBJECT
public:
    explicit DropdownMenuContent(QWidget* parent = nullptr) : MenuContent("dropdown-menu", parent) {}
};

class ContextMenuContent : public MenuContent {
    Q_OBJECT
public:
    explicit ContextMenuContent(QWidget* parent = nullptr) : MenuContent("context-menu", parent) {}
};

// Opens `menu` below `trigger` (aligned to its start, 4 px away, shifted
// left when it would leave the window) when the trigger is clicked;
// `trigger` gets the slot "dropdown-menu-trigger".
void attachDropdownMenu(QWidget* trigger, DropdownMenuContent* menu);
// Where attachDropdownMenu opens the menu, in global coordinates.
QPoint dropdownMenuPosition(const QWidget* trigger);
// Opens `menu` on a right click in `area` (slot "context-menu-trigger"), 4 px
// to the right of the pointer, its top level with the pointer.
void attachContextMenu(QWidget* area, ContextMenuContent* menu);
QPoint contextMenuPosition(const QPoint& pointer);

// A menu bar with 28 px high triggers; its menus are 240 px wide and open 2 px below.
class MenuBar : public QMenuBar {
    Q_OBJECT
public:
    static constexpr int kTriggerHeight = 28;
    explicit MenuBar(QWidget* parent = nullptr);
    MenuContent* addBarMenu(const QString& title);

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateTriggerPadding();
};

}  // namespace tovasco::ui
