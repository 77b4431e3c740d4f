/*
 * Marks objects with the "slot" property and finds them by it, and keeps further style properties
 * in step with how a widget looks. The style sheet reads such properties only when a widget is
 * polished, so the setters here polish again after a change. Keyboard focus is turned into one of
 * these properties by an event filter on each tracked widget. The other helpers keep popups inside
 * their window, detect an open modal panel and carry the focus across a rebuilt form by accessible
 * name.
 */
#include "shell/primitives/slot.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScreen>
#include <QStyle>
#include <QVariant>

namespace tovasco::ui {

namespace {

// The style sheet in theme.cpp matches this name as [focusRing="true"], so both must change
// together.
constexpr char kFocusRing[] = "focusRing";

// Sets the ring from the reason given with each FocusIn. It is a child of the widget it watches
// and is deleted with it.
class KeyboardFocusTracker : public QObject {
public:
    explicit KeyboardFocusTracker(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn) return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (static_cast<QFocusEvent*>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            setStyleProperty(widget, kFocusRing, true);
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            break;  // focus coming back keeps the ring as it was
        default:
            setStyleProperty(widget, kFocusRing, false);
            break;
        }
        // Returning false lets the widget handle the event itself as well.
        return false;
    }
};

// `high` is the last position inside, as in QRect::right(). With 0 to 99, a length of 30 wanted at
// 90 moves to 70 and ends at 99; a length of 120 would give -20, so it starts at 0.
int clampInto(int at, int length, int low, int high) {
    // When it can't fit, its start stays visible.
    return std::max(low, std::min(at, high - length + 1));
}

}  // namespace

void setSlot(QObject* object, const QString& slot) {
    if (!object) return;
    object->setProperty(kSlotProperty, slot);
    // A widget styled already (made by Qt inside another widget) takes the
    // rules of its slot at once.
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}

QString slotOf(const QObject* object) {
    return object ? object->property(kSlotProperty).toString() : QString();
}

void setStyleProperty(QWidget* widget, const char* name, const QVariant& value) {
    if (!widget || widget->property(name) == value) return;
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

QWidget* findBySlot(QWidget* root, const QString& slot) {
    if (!root) return nullptr;
    if (slotOf(root) == slot) return root;
    for (QWidget* child : root->findChildren<QWidget*>())
        if (slotOf(child) == slot) return child;
    return nullptr;
}

QList<QWidget*> findAllBySlot(QWidget* root, const QString& slot) {
    QList<QWidget*> found;
    if (!root) return found;
    if (slotOf(root) == slot) found.push_back(root);
    for (QWidget* child : root->findChildren<QWidget*>())
        if (slotOf(child) == slot) found.push_back(child);
    return found;
}

QObject* findObjectBySlot(QObject* root, const QString& slot) {
    if (!root) return nullptr;
    if (slotOf(root) == slot) return root;
    for (QObject* child : root->findChildren<QObject*>())
        if (slotOf(child) == slot) return child;
    return nullptr;
}

// Only the first call installs a tracker: the property it sets is valid from then on, even when
// false.
void trackKeyboardFocus(QWidget* widget) {
    // A widget has its ring property from the moment it is tracked.
    if (!widget || widget->property(kFocusRing).isValid()) return;
    new KeyboardFocusTracker(widget);
    widget->setProperty(kFocusRing, false);
}

bool showsFocusRing(const QWidget* widget) {
    // The property can stay true after the focus has left, since the tracker reacts to FocusIn
    // alone, so the focus is tested too.
    return widget && widget->hasFocus() && widget->property(kFocusRing).toBool();
}

QRect popupArea(const QWidget* anchor) {
    if (!anchor) return {};
    const QWidget* window = anchor->window();
    QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
    if (QScreen* screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        // A window wholly off the available area keeps its own rectangle, as the intersection
        // would be empty.
        if (available.intersects(area)) area = area.intersected(available);
    }
    return area;
}

QRect keepInsideWindow(const QRect& wanted, const QWidget* anchor, Qt::Orientations directions) {
    QRect r = wanted;
    const QRect area = popupArea(anchor);
    if (area.isEmpty()) return r;
    if (directions & Qt::Horizontal) r.moveLeft(clampInto(r.left(), r.width(), area.left(), area.right()));
    if (directions & Qt::Vertical) r.moveTop(clampInto(r.top(), r.height(), area.top(), area.bottom()));
    return r;
}

bool isModalOpen() {
    if (QApplication::activeModalWidget()) return true;
    // Finds dialogs shown as top-level windows that Qt doesn't count as modal.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        const QString slot = slotOf(w);
        if (slot == u"dialog-content" || slot == u"alert-dialog-content") return true;
    }
    return false;
}

QString labelAsWritten(const QString& text) { return QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")); }

QString focusedNameWithin(const QWidget* root) {
    if (!root) return {};
    // The window remembers its focus widget while inactive, so the name is found then too. Focus
    // on `root` itself gives an empty name.
    const QWidget* owner = root->window()->focusWidget();
    return owner && root->isAncestorOf(owner) ? owner->accessibleName() : QString();
}

void refocusByName(QWidget* root, const QString& name) {
    if (!root || name.isEmpty()) return;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->accessibleName() == name && w->focusPolicy() != Qt::NoFocus) {
            w->setFocus();
            return;
        }
}

}  // namespace tovasco::ui
