/*
 * Draws the editor's push buttons and joins several of them into a row. A button's variant and
 * size are each kept twice: as a member that the code here reads for colours and geometry, and as
 * a string property set for the style, so the setters change both together. Painting starts from
 * Qt's own style option, recolours a glyph icon with the variant's text colour, lets the style
 * draw the control and then adds the focus ring on top. The group tells its buttons their place in
 * the row through another property, worked out again after each addition.
 */
#include "shell/primitives/button.h"

#include "shell/primitives/glyphs.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"

#include <QEvent>
#include <QPainterPath>
#include <QHBoxLayout>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tovasco::ui {

// The result is stored as the button's "variant" property, so a changed spelling must also change
// wherever that property is read. The return after the switch only serves a value outside the
// enumeration.
QString buttonVariantName(ButtonVariant variant) {
    switch (variant) {
    case ButtonVariant::Default: return "default";
    case ButtonVariant::Outline: return "outline";
    case ButtonVariant::Secondary: return "secondary";
    case ButtonVariant::Ghost: return "ghost";
    case ButtonVariant::Destructive: return "destructive";
    case ButtonVariant::Link: return "link";
    }
    return "default";
}

QString buttonSizeName(ButtonSize size) {
    switch (size) {
    case ButtonSize::Default: return "default";
    case ButtonSize::Xs: return "xs";
    case ButtonSize::Sm: return "sm";
    case ButtonSize::Lg: return "lg";
    case ButtonSize::Icon: return "icon";
    case ButtonSize::IconXs: return "icon-xs";
    case ButtonSize::IconSm: return "icon-sm";
    case ButtonSize::IconLg: return "icon-lg";
    }
    return "default";
}

// A text size and the icon size of the same step share one height, so both kinds line up in a row:
// Sm and IconSm are 24.
int buttonHeight(ButtonSize size) {
    switch (size) {
    case ButtonSize::Xs:
    case ButtonSize::IconXs: return 20;
    case ButtonSize::Sm:
    case ButtonSize::IconSm: return 24;
    case ButtonSize::Lg:
    case ButtonSize::IconLg: return 32;
    case ButtonSize::Default:
    case ButtonSize::Icon: return 28;
    }
    return 28;
}

// A new square size must be listed here too, or setSize leaves its width free.
bool isIconSize(ButtonSize size) {
    return size == ButtonSize::Icon || size == ButtonSize::IconXs || size == ButtonSize::IconSm ||
           size == ButtonSize::IconLg;
}

Button::Button(const QString& text, QWidget* parent) : Button(text, ButtonVariant::Default, ButtonSize::Default, parent) {}

Button::Button(const QString& text, ButtonVariant variant, ButtonSize size, QWidget* parent)
    // Labels are shown as written: an "&" ("Black & white") is no shortcut mark.
    : QPushButton(labelAsWritten(text), parent) {
    setSlot(this, "button");
    // The look stays when a part gives the button a slot of its own
    // ("dialog-close", "alert-dialog-action").
    setProperty("look", "button");
    setProperty("variant", buttonVariantName(variant));
    variant_ = variant;
    size_ = size;
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter could then
    // press it.
    setAutoDefault(false);
    setSize(size);
    trackKeyboardFocus(this);
}

void Button::setVariant(ButtonVariant variant) {
    variant_ = variant;
    setStyleProperty(this, "variant", buttonVariantName(variant));
}

void Button::setSize(ButtonSize size) {
    size_ = size;
    setStyleProperty(this, "controlSize", buttonSizeName(size));
    const int h = buttonHeight(size);
    if (isIconSize(size)) {
        setFixedSize(h, h);
        // Integer division: heights 20, 24, 28 and 32 give icons of 11, 13, 16 and 18 pixels.
        QPushButton::setIconSize(QSize(h * 4 / 7, h * 4 / 7));
    } else {
        // Lifts the fixed width that an earlier icon size may have left behind; without this the
        // button would stay square and cut off its text.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setFixedHeight(h);
        QPushButton::setIconSize(QSize(h >= 28 ? 16 : 14, h >= 28 ? 16 : 14));
    }
}

// Hides QPushButton::setIcon, which isn't virtual: a call through a base pointer sets the icon but
// leaves the position alone.
void Button::setIcon(const QIcon& icon, IconPosition position) {
    iconPosition_ = position;
    // Qt lays a push button's icon out before its text; mirroring the
    // button puts it after.
    setLayoutDirection(position == IconPosition::Trailing ? Qt::RightToLeft : Qt::LeftToRight);
    QPushButton::setIcon(icon);
}

double Button::paintOpacity() const {
    return isEnabled() ? 1.0 : 0.5;
}

// Reads the theme and the hover state afresh on each call, so the colour is right only for the
// moment of painting and shouldn't be stored.
QColor Button::foregroundColor() const {
    const ThemeVariables& t = currentTheme();
    switch (variant_) {
    case ButtonVariant::Default: return t.primaryForeground;
    case ButtonVariant::Destructive: return t.destructiveForeground;
    case ButtonVariant::Secondary: return t.secondaryForeground;
    case ButtonVariant::Link: return t.primary;
    case ButtonVariant::Outline:
    case ButtonVariant::Ghost: return underMouse() && isEnabled() ? t.accentForeground : t.foreground;
    }
    return t.foreground;
}

void Button::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    // Set before anything is drawn, so label, icon and focus ring fade together.
    painter.setOpacity(paintOpacity());
    QStyleOptionButton option;
    initStyleOption(&option);
    // Glyphs take the variant's text colour (white on blue or red), not the window's.
    if (const std::optional<Glyph> glyph = glyphOf(option.icon)) option.icon = glyphIcon(*glyph, foregroundColor());
    // The shift stays on the painter, so the focus ring below moves down with the button.
    if (isDown() && !opensPopup()) painter.translate(0, 1);
    painter.drawControl(QStyle::CE_PushButton, option);
    if (showsFocusRing(this)) {
        // A 2 px ring on the edge; filled buttons keep a 1 px line of the
        // window's colour inside it, so the ring reads on blue and red too.
        const ThemeVariables& t = currentTheme();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's width: the 2 px ring then covers the outermost two pixels and
        // isn't clipped at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        const double radius = std::max(0, t.radius - 1);
        const bool filled = variant_ == ButtonVariant::Default || variant_ == ButtonVariant::Destructive;
        if (filled) {
            painter.setPen(QPen(t.background, 1));
            // Lies 2.5 px in from the edge, so its 1 px pen covers the third pixel, just inside
            // the ring.
            painter.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, radius - 1.5);
        }
        painter.setPen(QPen(t.ring, 2));
        painter.drawRoundedRect(box, radius, radius);
    }
}

ButtonGroup::ButtonGroup(QWidget* parent) : QWidget(parent) {
    setSlot(this, "button-group");
    setProperty("role", "group");
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

// The layout makes the group the button's parent. All positions are set again, because the former
// last button changes too: adding a third turns "last" into "middle".
void ButtonGroup::addButton(QPushButton* button) {
    buttons_.push_back(button);
    layout_->addWidget(button);
    updatePositions();
}

void ButtonGroup::updatePositions() {
    for (int i = 0; i < buttons_.size(); ++i) {
        QString position = "only";
        if (buttons_.size() > 1) position = i == 0 ? "first" : i == buttons_.size() - 1 ? "last" : "middle";
        setStyleProperty(buttons_[i], "groupPosition", position);
    }
}

}  // namespace tovasco::ui
