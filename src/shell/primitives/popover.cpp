/*
 * Shows a framed panel in a popup window beside a widget and reports its opening and hiding. A
 * trigger click reaches open(), which has the panel size, place and show itself; a hide, whether
 * from close() or from Qt dismissing the popup, comes back through hideEvent() and closed as
 * openChanged(false).
 */
#include "shell/primitives/popover.h"

#include "shell/primitives/slot.h"

#include <QAbstractButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tovasco::ui {

namespace {
constexpr int kOffset = 4;  // gap between the anchor and the panel
}  // namespace

PopoverTitle::PopoverTitle(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setSlot(this, "popover-title");
    setTextFormat(Qt::PlainText);
}

PopoverContent::PopoverContent(QWidget* parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setSlot(this, "popover-content");
    setAttribute(Qt::WA_StyledBackground);
    box_ = new QVBoxLayout(this);
    box_->setContentsMargins(12, 12, 12, 12);
    box_->setSpacing(8);
}

void PopoverContent::openBelow(QWidget* anchor) {
    if (!anchor) return;
    // Runs first because the placement below reads width() and height().
    adjustSize();
    const QRect a(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    // bottom() is the last row inside the rectangle: an anchor at y 100, 20 high, gives 119, so
    // the panel starts at 124.
    QRect wanted(QPoint(a.center().x() - width() / 2, a.bottom() + 1 + kOffset), size());
    // Near the window's bottom it opens above its anchor when there is room there.
    const QRect area = popupArea(anchor);
    // A 200 px panel over an anchor at y 500 would start at 296, so it flips only if the area
    // reaches up that far.
    if (!area.isEmpty() && wanted.bottom() > area.bottom() && a.top() - kOffset - height() >= area.top())
        wanted.moveBottom(a.top() - 1 - kOffset);
    // Near a side it shifts along the anchor instead of sticking out.
    setGeometry(keepInsideWindow(wanted, anchor, Qt::Horizontal));
    show();
}

void PopoverContent::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

Popover::Popover(QWidget* trigger, PopoverContent* content)
    : QObject(trigger), trigger_(trigger), content_(content) {
    setSlot(this, "popover");
    setSlot(trigger, "popover-trigger");
    trigger->setProperty("opensPopup", true);
    if (auto* button = qobject_cast<QAbstractButton*>(trigger))
        connect(button, &QAbstractButton::clicked, this, [this] { isOpen() ? close() : open(); });
    connect(content, &PopoverContent::closed, this, [this] { Q_EMIT openChanged(false); });
}

void Popover::open() {
    if (!content_ || isOpen()) return;
    // Both are QPointers, so a destroyed anchor reads as null and the trigger takes over.
    content_->openBelow(anchor_ ? anchor_.data() : trigger_.data());
    Q_EMIT openChanged(true);
}

void Popover::close() {
    if (content_) content_->hide();
}

bool Popover::isOpen() const {
    return content_ && content_->isVisible();
}

}  // namespace tovasco::ui
