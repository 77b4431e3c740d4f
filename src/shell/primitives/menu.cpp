/*
 * Builds menus on top of QMenu and QMenuBar, keeping each item's variant, original text and
 * shortcut label as properties of its QAction. Those properties are read back when an item is
 * styled and painted: Qt draws the rows first, then paintEvent adds shortcut texts and chevrons
 * over them. Positions are corrected in showEvent, after Qt has placed the menu. The attach
 * functions connect a widget's click or context menu request to a popup, and MenuBar creates menus
 * with a fixed width and offset.
 */
#include "shell/primitives/menu.h"

#include "shell/primitives/glyphs.h"
#include "shell/primitives/shortcut_text.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyleOptionMenuItem>

namespace tovasco::ui {

namespace {

// How far an indented item's text moves right (past an icon's column).
constexpr int kInset = 20;
// Right padding of an item's shortcut text and chevron.
constexpr int kItemEnd = 8;
// A sub-menu's top sits this far above its item's.
constexpr int kSubMenuRise = 3;
// Property of an action that holds a pointer to the object standing for its shortcut text.
constexpr char kShortcutPart[] = "shortcutPart";

// A bar menu opens 2 px below its trigger.
class BarMenu : public MenuContent {
public:
    // The prefix stays "menubar", so addItem names the items of this menu "menubar-item".
    explicit BarMenu(QWidget* parent) : MenuContent("menubar", parent) {
        setSlot(this, "menubar-content");
        setSlot(root(), "menubar-menu");
        setMinimumWidth(240);
        setMaximumWidth(240);
    }

protected:
    void showEvent(QShowEvent* event) override {
        MenuContent::showEvent(event);
        // The shift has to follow the base call, when the popup position is already set. Sub-menus
        // of a bar menu are plain MenuContent objects and do not get it.
        if (qobject_cast<QMenuBar*>(parentWidget())) move(pos() + QPoint(0, 2));
    }
};

}  // namespace

MenuContent::MenuContent(const QString& prefix, QWidget* parent)
    : QMenu(parent), prefix_(prefix), root_(new QObject(this)) {
    setSlot(this, prefix + "-content");
    setSlot(root_, prefix);
    root_->setObjectName(prefix);
    // Keeps separators visible even at the ends of the menu or next to each other, where Qt would
    // otherwise hide them.
    setSeparatorsCollapsible(false);
}

QAction* MenuContent::addItem(const QString& text, const QString& shortcut, MenuItemVariant variant, bool inset) {
    const QString label = platformShortcutLabel(shortcut);
    // After a tab, Qt shows the text in the shortcut column without binding a key.
    const QString shown = labelAsWritten(text);
    QAction* action = addAction(label.isEmpty() ? shown : shown + '\t' + label);
    setSlot(action, prefix_ + "-item");
    action->setProperty("variant", variant == MenuItemVariant::Destructive ? "destructive" : "default");
    action->setProperty("shortcutText", label);
    // The action's own text may hold the tab and label as well, so the caller's text is kept apart
    // for textOf.
    action->setProperty("itemText", text);
    if (!label.isEmpty()) {
        // The part is a child of the action and is deleted with it, so the pointer in the property
        // lasts as long as the action does.
        auto* part = new QObject(action);
        setSlot(part, prefix_ + "-shortcut");
        part->setObjectName(prefix_ + "-shortcut");
        part->setProperty("text", label);
        action->setProperty(kShortcutPart, QVariant::fromValue<QObject*>(part));
    }
    if (inset) action->setProperty("inset", true);
    return action;
}

QAction* MenuContent::addMenuSeparator() {
    QAction* separator = addSeparator();
    setSlot(separator, prefix_ + "-separator");
    return separator;
}

// The sub-menu is a child of this menu and shares its prefix, so items at any depth get the same
// slot names. Being a QMenu child whose menuAction() is among the parent's actions is also what
// showEvent checks before it places the sub-menu.
MenuContent* MenuContent::addSubMenu(const QString& text, bool inset) {
    auto* sub = new MenuContent(prefix_, this);
    setSlot(sub, prefix_ + "-sub-content");
    setSlot(sub->root(), prefix_ + "-sub");
    sub->root()->setObjectName(prefix_ + "-sub");
    sub->setTitle(labelAsWritten(text));
    QAction* trigger = addMenu(sub);
    setSlot(trigger, prefix_ + "-sub-trigger");
    trigger->setProperty("itemText", text);
    if (inset) trigger->setProperty("inset", true);
    return sub;
}

QString MenuContent::shortcutOf(const QAction* action) {
    return action ? action->property("shortcutText").toString() : QString();
}

QObject* MenuContent::shortcutPart(const QAction* action) {
    return action ? action->property(kShortcutPart).value<QObject*>() : nullptr;
}

QString MenuContent::textOf(const QAction* action) {
    if (!action) return QString();
    const QVariant text = action->property("itemText");
    // Separators and actions added directly through QMenu have no "itemText", so Qt's text is
    // returned for them.
    return text.isValid() ? text.toString() : action->text();
}

void MenuContent::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    // Set only during QMenu::paintEvent. With it, "Copy\tCtrl+C" is cut to "Copy" and a sub-menu
    // row is drawn as a normal one, which keeps Qt from drawing a second shortcut or arrow under
    // ours.
    if (painting_) {
        // paintEvent draws the shortcut text and the sub-menu chevron itself;
        // their room stays reserved, as the sizes are measured without this.
        const qsizetype tab = option->text.indexOf(u'\t');
        if (tab >= 0) option->text.truncate(tab);
        if (option->menuItemType == QStyleOptionMenuItem::SubMenu) option->menuItemType = QStyleOptionMenuItem::Normal;
    }
    // Widens the icon column to at least 20 px even when no item has an icon; a wider column is
    // left as it is.
    if (action && action->property("inset").toBool()) option->maxIconWidth = std::max(option->maxIconWidth, kInset);
    if (action && action->property("variant").toString() == u"destructive") {
        const QColor red = currentTheme().destructive;
        // HighlightedText is included so that the item stays red while it is selected.
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText,
                                         QPalette::HighlightedText})
            option->palette.setColor(role, red);
    }
}

void MenuContent::paintEvent(QPaintEvent* event) {
    painting_ = true;
    QMenu::paintEvent(event);
    // Cleared straight after Qt's painting, so that later size measurements see the full text and
    // the sub-menu type again.
    painting_ = false;

    const ThemeVariables& t = currentTheme();
    QPainter p(this);
    QFont small = font();
    small.setPixelSize(11);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    for (QAction* action : actions()) {
        if (!action->isVisible() || action->isSeparator()) continue;
        const QRect r = actionGeometry(action);
        // Rows outside the area being repainted are skipped.
        if (!r.intersects(event->rect())) continue;
        const bool hot = action == activeAction() && action->isEnabled();
        if (action->menu()) {
            const QColor color = !action->isEnabled() ? t.mutedForeground : hot ? t.accentForeground : t.popoverForeground;
            const int side = 14;
            // QRect::right() is the last pixel inside, hence the + 1. In a row starting at 0 and
            // 200 px wide, the chevron starts at 199 + 1 - 8 - 14 = 178 and ends 8 px before the
            // edge, where shortcut texts end too.
            paintGlyph(p, Glyph::ChevronRight,
                       QRectF(r.right() + 1 - kItemEnd - side, r.top() + (r.height() - side) / 2.0, side, side), color);
        }
        const QString shortcut = shortcutOf(action);
        if (!shortcut.isEmpty()) {
            p.setFont(small);
            p.setPen(t.mutedForeground);
            p.drawText(r.adjusted(0, 0, -kItemEnd, 0), Qt::AlignRight | Qt::AlignVCenter, shortcut);
        }
    }
}

QPoint MenuContent::subMenuPosition(const QMenu* parent, const QAction* trigger, const QSize& size) {
    const QRect item = parent->actionGeometry(const_cast<QAction*>(trigger));
    const QRect outer = parent->geometry();
    QPoint at(outer.right() + 1, parent->mapToGlobal(item.topLeft()).y() - kSubMenuRise);
    // No room on the right: it opens on the left of its parent.
    const QRect area = parent->screen() ? parent->screen()->availableGeometry() : QRect();
    if (!area.isEmpty()) {
        // The left side is used only when the right one is too narrow and the left one has room;
        // otherwise the menu stays on the right. With a screen area from 0 to 1919 and a parent
        // from 1700 to 1899, a 200 px sub-menu would end at 2099, so it opens at 1500.
        if (at.x() + size.width() - 1 > area.right() && outer.left() - size.width() >= area.left())
            at.setX(outer.left() - size.width());
        // The upper limit is applied last, so a menu taller than the screen keeps its top visible
        // and runs off the bottom.
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() - size.height() + 1)));
    }
    return at;
}

void MenuContent::showEvent(QShowEvent* event) {
    QMenu::showEvent(event);
    // Qt lays a sub-menu over the edge of its parent and a few pixels higher
    // than asked; it sits beside it instead.
    auto* parent = qobject_cast<QMenu*>(parentWidget());
    // A menu that merely has a QMenu as its parent widget, without being one of its items, keeps
    // the position it was given.
    if (parent && parent->isVisible() && !qobject_cast<QMenuBar*>(parentWidget()) &&
        parent->actions().contains(menuAction()))
        move(subMenuPosition(parent, menuAction(), size()));
}

QPoint dropdownMenuPosition(const QWidget* trigger) {
    return trigger->mapToGlobal(QPoint(0, trigger->height() + 4));
}

void attachDropdownMenu(QWidget* trigger, DropdownMenuContent* menu) {
    setSlot(trigger, "dropdown-menu-trigger");
    trigger->setProperty("opensPopup", true);
    QPointer<DropdownMenuContent> target(menu);
    // A trigger that is not a button gets the slot and the property but no click handling.
    if (auto* button = qobject_cast<QAbstractButton*>(trigger)) {
        QObject::connect(button, &QAbstractButton::clicked, menu, [trigger, target] {
            if (!target) return;
            // Worked out at each click, so it follows a trigger that has moved. The size hint is
            // used because a menu not yet shown has no final size.
            const QRect at = keepInsideWindow(QRect(dropdownMenuPosition(trigger), target->sizeHint()), trigger,
                                              Qt::Horizontal);
            target->popup(at.topLeft());
        });
    }
}

QPoint contextMenuPosition(const QPoint& pointer) {
    return pointer + QPoint(4, 0);
}

void attachContextMenu(QWidget* area, ContextMenuContent* menu) {
    setSlot(area, "context-menu-trigger");
    // Qt emits customContextMenuRequested only under this policy. The position arrives in the
    // widget's coordinates, so it is mapped to the screen before the popup.
    area->setContextMenuPolicy(Qt::CustomContextMenu);
    QPointer<ContextMenuContent> target(menu);
    QObject::connect(area, &QWidget::customContextMenuRequested, menu, [area, target](const QPoint& at) {
        if (target) target->popup(contextMenuPosition(area->mapToGlobal(at)));
    });
}

MenuBar::MenuBar(QWidget* parent) : QMenuBar(parent) {
    setSlot(this, "menubar");
    // Keeps the bar inside the window on platforms such as macOS, which would otherwise move it to
    // the system's menu bar.
    setNativeMenuBar(false);
    setFixedHeight(kTriggerHeight);
    // Small medium-weight text; the family follows the application's.
    QFont text = font();
    text.setPixelSize(12);
    text.setWeight(QFont::Medium);
    setFont(text);
    // Comes after setFont, as the padding is computed from the font's height.
    updateTriggerPadding();
}

void MenuBar::changeEvent(QEvent* event) {
    QMenuBar::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) updateTriggerPadding();
}

void MenuBar::updateTriggerPadding() {
    // Style sheets size a bar's items by their text (measured in the bar's
    // own font) and padding only, so the padding makes up the 28 px, with the
    // text in the middle.
    const int line = fontMetrics().height();
    // The odd pixel goes to the bottom: a 15 px line leaves 13, split into 6 above and 7 below. A
    // line taller than 28 px gets no padding.
    const int top = std::max(0, (kTriggerHeight - line) / 2);
    const int bottom = std::max(0, kTriggerHeight - line - top);
    const QString sheet = QStringLiteral("QMenuBar::item { padding: %1px 8px %2px 8px; }").arg(top).arg(bottom);
    // Setting a style sheet can itself cause a font change event, which leads back here through
    // changeEvent. Skipping an unchanged sheet ends that loop.
    if (styleSheet() != sheet) setStyleSheet(sheet);
}

MenuContent* MenuBar::addBarMenu(const QString& title) {
    auto* menu = new BarMenu(this);
    // The title goes to Qt unchanged, so an ampersand in it marks the mnemonic letter.
    menu->setTitle(title);
    QAction* trigger = addMenu(menu);
    setSlot(trigger, "menubar-trigger");
    return menu;
}

}  // namespace tovasco::ui
