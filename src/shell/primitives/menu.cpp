#include "shell/primitives/menu.h"

#include "shell/primitives/shortcut_text.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPixmap>
#include <QStyleOptionMenuItem>

namespace tovasco::ui {

namespace {

// How far an indented item's text moves right (past an icon's column).
constexpr int kInset = 20;

// A bar menu opens 2 px below its trigger.
class BarMenu : public MenuContent {
public:
    explicit BarMenu(QWidget* parent) : MenuContent("menubar", parent) {
        setSlot(this, "menubar-content");
        setMinimumWidth(240);
        setMaximumWidth(240);
    }

protected:
    void showEvent(QShowEvent* event) override {
        MenuContent::showEvent(event);
        if (qobject_cast<QMenuBar*>(parentWidget())) move(pos() + QPoint(0, 2));
    }
};

}  // namespace

MenuContent::MenuContent(const QString& prefix, QWidget* parent) : QMenu(parent), prefix_(prefix) {
    setSlot(this, prefix + "-content");
    setSeparatorsCollapsible(false);
}

QAction* MenuContent::addItem(const QString& text, const QString& shortcut, MenuItemVariant variant, bool inset) {
    const QString label = platformShortcutLabel(shortcut);
    // After a tab, Qt shows the text in the shortcut column without binding a key.
    QAction* action = addAction(label.isEmpty() ? text : text + '\t' + label);
    setSlot(action, prefix_ + "-item");
    action->setProperty("variant", variant == MenuItemVariant::Destructive ? "destructive" : "default");
    action->setProperty("shortcutText", label);
    action->setProperty("itemText", text);
    if (!label.isEmpty()) action->setProperty("shortcutSlot", prefix_ + "-shortcut");
    if (inset) action->setProperty("inset", true);
    return action;
}

QAction* MenuContent::addMenuSeparator() {
    QAction* separator = addSeparator();
    setSlot(separator, prefix_ + "-separator");
    return separator;
}

MenuContent* MenuContent::addSubMenu(const QString& text, bool inset) {
    auto* sub = new MenuContent(prefix_, this);
    setSlot(sub, prefix_ + "-sub-content");
    sub->setTitle(text);
    QAction* trigger = addMenu(sub);
    setSlot(trigger, prefix_ + "-sub-trigger");
    trigger->setProperty("itemText", text);
    if (inset) trigger->setProperty("inset", true);
    return sub;
}

QString MenuContent::shortcutOf(const QAction* action) {
    return action ? action->property("shortcutText").toString() : QString();
}

QString MenuContent::textOf(const QAction* action) {
    if (!action) return QString();
    const QVariant text = action->property("itemText");
    return text.isValid() ? text.toString() : action->text();
}

void MenuContent::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    if (action && action->property("inset").toBool()) option->maxIconWidth = std::max(option->maxIconWidth, kInset);
    if (action && action->property("variant").toString() == u"destructive") {
        const QColor red = currentTheme().destructive;
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText,
                                         QPalette::HighlightedText})
            option->palette.setColor(role, red);
    }
}

QPoint dropdownMenuPosition(const QWidget* trigger) {
    return trigger->mapToGlobal(QPoint(0, trigger->height() + 4));
}

void attachDropdownMenu(QWidget* trigger, DropdownMenuContent* menu) {
    setSlot(trigger, "dropdown-menu-trigger");
    trigger->setProperty("opensPopup", true);
    QPointer<DropdownMenuContent> target(menu);
    if (auto* button = qobject_cast<QAbstractButton*>(trigger)) {
        QObject::connect(button, &QAbstractButton::clicked, menu, [trigger, target] {
            if (target) target->popup(dropdownMenuPosition(trigger));
        });
    }
}

void attachContextMenu(QWidget* area, ContextMenuContent* menu) {
    setSlot(area, "context-menu-trigger");
    area->setContextMenuPolicy(Qt::CustomContextMenu);
    QPointer<ContextMenuContent> target(menu);
    QObject::connect(area, &QWidget::customContextMenuRequested, menu, [area, target](const QPoint& at) {
        if (target) target->popup(area->mapToGlobal(at) + QPoint(0, 4));
    });
}

MenuBar::MenuBar(QWidget* parent) : QMenuBar(parent) {
    setSlot(this, "menubar");
    setNativeMenuBar(false);
    setFixedHeight(28);
}

MenuContent* MenuBar::addBarMenu(const QString& title) {
    auto* menu = new BarMenu(this);
    menu->setTitle(title);
    QAction* trigger = addMenu(menu);
    setSlot(trigger, "menubar-trigger");
    return menu;
}

}  // namespace tovasco::ui
