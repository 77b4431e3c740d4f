/*
 * Shows a painted bubble beside a widget when the pointer or keyboard focus reaches it. Tooltip
 * filters the events of its watched widgets, asks the nearest TooltipProvider for the delay, and
 * then has its TooltipContent place and show itself. The content measures itself first, is shifted
 * to fit the window, and remembers where the trigger's centre lies so that painting can aim the
 * arrow there. TooltipButton puts a button inside a wrapper that serves as the trigger, and swaps
 * focus and cursor between the two as the button is enabled or disabled.
 */
#include "shell/primitives/tooltip.h"

#include "shell/primitives/shortcut_text.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace tovasco::ui {

namespace {
constexpr int kArrow = 5;   // arrow depth
constexpr int kOffset = 4;  // gap between trigger and bubble
// The dynamic property on a scope widget that holds its provider; find() looks for it on the way
// up the parents.
constexpr char kDelayProperty[] = "tovascoTooltipProvider";
}  // namespace

// ---------------------------------------------------------------- provider

TooltipProvider::TooltipProvider(QWidget* scope, int delayMs) : QObject(scope), scope_(scope), delay_(delayMs) {
    setSlot(this, "tooltip-provider");
    // A second provider on the same scope replaces the first here, and find() then returns the
    // newer one.
    if (scope) scope->setProperty(kDelayProperty, QVariant::fromValue<QObject*>(this));
}

TooltipProvider::~TooltipProvider() {
    // Clears the property only if it still names this provider, so a later one on the same scope
    // stays registered. scope_ is a QPointer and reads as null once the widget is gone.
    if (scope_ && scope_->property(kDelayProperty).value<QObject*>() == this)
        scope_->setProperty(kDelayProperty, QVariant());
}

TooltipProvider* TooltipProvider::find(const QWidget* widget) {
    // Walks from the widget itself outwards, so an inner scope's provider wins over an outer one.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kDelayProperty);
        if (v.isValid())
            if (auto* provider = qobject_cast<TooltipProvider*>(v.value<QObject*>())) return provider;
    }
    return nullptr;
}

int TooltipProvider::delayFor(const QWidget* widget) {
    const TooltipProvider* provider = find(widget);
    return provider ? provider->delay() : 0;
}

// ---------------------------------------------------------------- content

TooltipContent::TooltipContent(QWidget* parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setSlot(this, "tooltip-content");
    // Leaves the pixels outside the painted shape see-through: the rounded corners and the strip
    // beside the arrow.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(6);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText);
    key_ = new QLabel(this);
    key_->setTextFormat(Qt::PlainText);
    setSlot(key_, "kbd");
    key_->hide();
    row->addWidget(text_);
    row->addWidget(key_);
    // Sets the first margins; it needs the layout created above.
    setSide(Side::Top);
}

void TooltipContent::setText(const QString& text) {
    // The text is stored after conversion, so text() returns the converted form and not
    // necessarily the argument.
    text_->setText(platformShortcutText(text));
    adjustSize();
}

void TooltipContent::setShortcut(const QString& shortcut) {
    key_->setText(platformShortcutLabel(shortcut));
    key_->setVisible(!shortcut.isEmpty());
    adjustSize();
}

QString TooltipContent::text() const {
    return text_->text();
}

QString TooltipContent::shortcut() const {
    return key_->text();
}

void TooltipContent::setSide(Side side) {
    side_ = side;
    // Room for the arrow on the side facing the trigger.
    const int l = side == Side::Right ? kArrow : 0, r = side == Side::Left ? kArrow : 0;
    const int t = side == Side::Bottom ? kArrow : 0, b = side == Side::Top ? kArrow : 0;
    // The bubble's widget includes the arrow. For Side::Top the bottom margin is 4 + 5 = 9, which
    // keeps the labels clear of the 5 px that the arrow takes.
    layout()->setContentsMargins(8 + l, 4 + t, 8 + r, 4 + b);
    adjustSize();
}

void TooltipContent::showBeside(QWidget* trigger) {
    if (!trigger) return;
    // The size must be current before the position is worked out from it.
    adjustSize();
    const QRect t(trigger->mapToGlobal(QPoint(0, 0)), trigger->size());
    const QSize s = size();
    QPoint at;
    // QRect::right() and bottom() name the last pixel inside, hence the + 1 on those sides. For a
    // trigger at x 200 and 100 wide, center().x() is 249, so a bubble 60 wide above it starts at
    // 249 - 30 = 219. kOffset is measured from the arrow's tip, as the widget ends there.
    switch (side_) {
    case Side::Top: at = QPoint(t.center().x() - s.width() / 2, t.top() - kOffset - s.height()); break;
    case Side::Bottom: at = QPoint(t.center().x() - s.width() / 2, t.bottom() + 1 + kOffset); break;
    case Side::Left: at = QPoint(t.left() - kOffset - s.width(), t.center().y() - s.height() / 2); break;
    case Side::Right: at = QPoint(t.right() + 1 + kOffset, t.center().y() - s.height() / 2); break;
    }
    // Near the window's edge it shifts along its side of the trigger.
    const bool vertical = side_ == Side::Top || side_ == Side::Bottom;
    const QRect placed = keepInsideWindow(QRect(at, s), trigger, vertical ? Qt::Horizontal : Qt::Vertical);
    // The arrow keeps pointing at the trigger's centre.
    arrowAt_ = vertical ? t.center().x() + 0.5 - placed.left() : t.center().y() + 0.5 - placed.top();
    setGeometry(placed);
    show();
    raise();
}

void TooltipContent::paintEvent(QPaintEvent*) {
    // Read at each paint, so a repaint after a theme change uses the new colours.
    const ThemeVariables& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF body = QRectF(rect());
    QPolygonF arrow;
    QPointF c = body.center();
    // Keeps the arrow's base on the straight part of the edge: with radius 6 its centre stays at
    // least 11 px from either end.
    const double margin = theme.radius + kArrow;
    if (arrowAt_ >= 0) {
        if (side_ == Side::Top || side_ == Side::Bottom)
            c.setX(std::clamp(arrowAt_, margin, std::max(margin, width() - margin)));
        else
            c.setY(std::clamp(arrowAt_, margin, std::max(margin, height() - margin)));
    }
    // Each case cuts the arrow's depth off the body on the side facing the trigger and puts the
    // triangle in the freed strip, with its tip on the widget's edge.
    switch (side_) {
    case Side::Top:
        body.setBottom(body.bottom() - kArrow);
        arrow << QPointF(c.x() - kArrow, body.bottom()) << QPointF(c.x(), body.bottom() + kArrow)
              << QPointF(c.x() + kArrow, body.bottom());
        break;
    case Side::Bottom:
        body.setTop(body.top() + kArrow);
        arrow << QPointF(c.x() - kArrow, body.top()) << QPointF(c.x(), body.top() - kArrow)
              << QPointF(c.x() + kArrow, body.top());
        break;
    case Side::Left:
        body.setRight(body.right() - kArrow);
        arrow << QPointF(body.right(), c.y() - kArrow) << QPointF(body.right() + kArrow, c.y())
              << QPointF(body.right(), c.y() + kArrow);
        break;
    case Side::Right:
        body.setLeft(body.left() + kArrow);
        arrow << QPointF(body.left(), c.y() - kArrow) << QPointF(body.left() - kArrow, c.y())
              << QPointF(body.left(), c.y() + kArrow);
        break;
    }
    QPainterPath path;
    path.addRoundedRect(body, theme.radius, theme.radius);
    path.addPolygon(arrow);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.foreground);
    // Merges body and arrow into a single outline before filling.
    p.drawPath(path.simplified());
}

// ---------------------------------------------------------------- tooltip

Tooltip::Tooltip(QWidget* trigger, const QString& text, Side side)
    : QObject(trigger), trigger_(trigger), content_(new TooltipContent()) {
    setSlot(this, "tooltip");
    setSlot(trigger, "tooltip-trigger");
    // The content has no parent widget, so the destructor has to delete it; the Tooltip itself is
    // a child of the trigger.
    content_->setText(text);
    content_->setSide(side);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &Tooltip::show);
    watch(trigger);
}

Tooltip::~Tooltip() {
    delete content_;
}

void Tooltip::setText(const QString& text) {
    content_->setText(text);
}

QString Tooltip::text() const {
    return content_->text();
}

void Tooltip::setShortcut(const QString& shortcut) {
    content_->setShortcut(shortcut);
}

void Tooltip::setSide(Side side) {
    content_->setSide(side);
}

Side Tooltip::side() const {
    return content_->side();
}

void Tooltip::watch(QWidget* widget) {
    if (widget) widget->installEventFilter(this);
}

bool Tooltip::isShown() const {
    return content_->isVisible();
}

void Tooltip::show() {
    // A direct call may come while a delayed one is pending; stopping the timer keeps the bubble
    // from being shown again later.
    timer_.stop();
    // Checked when the delay ends, since the trigger may have been hidden or destroyed in the
    // meantime. An empty text shows nothing, even with a shortcut set.
    if (!trigger_ || !trigger_->isVisible() || content_->text().isEmpty()) return;
    content_->showBeside(trigger_);
}

void Tooltip::hide() {
    timer_.stop();
    content_->hide();
}

void Tooltip::scheduleShow() {
    const int delay = TooltipProvider::delayFor(trigger_);
    // Starting a running timer restarts it, so moving from one watched widget to another begins
    // the wait anew.
    if (delay <= 0) show();
    else timer_.start(delay);
}

bool Tooltip::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
        scheduleShow();
        break;
    case QEvent::FocusIn: {
        // Keyboard focus shows it; a click that focuses doesn't need to.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::MouseFocusReason) scheduleShow();
        break;
    }
    case QEvent::Leave:
    case QEvent::FocusOut:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
        // Leaving an inner watched widget for another part of the trigger keeps the bubble up. The
        // other events, and leaving the trigger itself, hide it and cancel a pending show.
        if (event->type() == QEvent::Leave && trigger_ && watched != trigger_.data() &&
            trigger_->underMouse())
            break;
        hide();
        break;
    case QEvent::ToolTip:
        return true;  // Qt's own tooltip stays away
    default:
        break;
    }
    // Apart from ToolTip, events are only observed and still reach the widget.
    return false;
}

// ---------------------------------------------------------------- button

TooltipButton::TooltipButton(const QString& tooltip, const QString& shortcut, QWidget* parent)
    : QWidget(parent), button_(new Button(QString(), this)) {
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(button_);
    setSizePolicy(button_->sizePolicy());
    tooltip_ = new Tooltip(this, tooltip, Side::Bottom);
    tooltip_->setShortcut(shortcut);
    // The wrapper is the trigger, but the button receives its own hover and focus events while
    // enabled, so both are watched.
    tooltip_->watch(button_);
    button_->setAccessibleDescription(tooltip);
    button_->installEventFilter(this);
    connect(button_, &QPushButton::clicked, this, &TooltipButton::clicked);
    // Comes last because it reads tooltip_; later changes arrive through the event filter.
    syncEnabled();
}

void TooltipButton::setTooltip(const QString& tooltip, const QString& shortcut) {
    tooltip_->setText(tooltip);
    // Leaving out the shortcut argument passes an empty string, which hides the key cap.
    tooltip_->setShortcut(shortcut);
    button_->setAccessibleDescription(tooltip);
}

void TooltipButton::setButtonEnabled(bool enabled) {
    // The resulting EnabledChange event runs syncEnabled(), so calling setEnabled() on button()
    // directly has the same effect.
    button_->setEnabled(enabled);
}

void TooltipButton::syncEnabled() {
    const bool enabled = button_->isEnabled();
    // A disabled button can't take focus, so the wrapper does instead; once the button is enabled,
    // the wrapper steps out of the tab order.
    setFocusPolicy(enabled ? Qt::NoFocus : Qt::StrongFocus);
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(button_)}) {
        if (enabled) w->unsetCursor();
        else w->setCursor(Qt::ForbiddenCursor);
    }
    // The wrapper needs a name only while it takes focus: the button's own accessible name, or the
    // tooltip text if that is empty.
    setAccessibleName(enabled ? QString() : button_->accessibleName().isEmpty() ? tooltip_->text()
                                                                                : button_->accessibleName());
}

bool TooltipButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == button_ && event->type() == QEvent::EnabledChange) {
        syncEnabled();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tovasco::ui
