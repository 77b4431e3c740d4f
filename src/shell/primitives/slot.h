#pragma once
// Every styled part of the interface names itself in the dynamic property
// "slot" ("button", "dialog-content", ...). The style sheet selects on it and a
// few behaviours look for it (a modal test, focus handling).

#include <QString>
#include <QWidget>

class QAction;

namespace tovasco::ui {

inline constexpr char kSlotProperty[] = "slot";

void setSlot(QObject* object, const QString& slot);
QString slotOf(const QObject* object);

// Sets a dynamic property the style sheet selects on and re-polishes the
// widget so the new rule applies at once.
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value);

// The first descendant of `root` (or `root` itself) whose slot is `slot`.
QWidget* findBySlot(QWidget* root, const QString& slot);
QList<QWidget*> findAllBySlot(QWidget* root, const QString& slot);
// The same among all objects (parts without a picture of their own: roots,
// groups, shortcut texts).
QObject* findObjectBySlot(QObject* root, const QString& slot);

// Shows the widget's focus ring only while it has focus that came from the
// keyboard (Tab, Shift+Tab, a mnemonic), not after a click or a call to
// setFocus: it keeps the dynamic property "focusRing" true while that holds.
void trackKeyboardFocus(QWidget* widget);
bool showsFocusRing(const QWidget* widget);

// `wanted` (global coordinates) moved the least along `directions` so that it
// lies inside the window of `anchor` and its screen: a popup beside a control
// near the window's edge shifts along that side instead of sticking out.
QRect keepInsideWindow(const QRect& wanted, const QWidget* anchor,
                       Qt::Orientations directions = Qt::Horizontal | Qt::Vertical);
// The area keepInsideWindow keeps popups of `anchor` in (global coordinates).
QRect popupArea(const QWidget* anchor);

// A label as written for a button, tab or menu item: an "&" ("Black & white")
// is no shortcut mark.
QString labelAsWritten(const QString& text);

// The accessible name of the control with the keyboard focus when it lies in
// `root` (empty otherwise), and giving the focus back to the first control
// of that name in `root`: for a form built again under the person's hands.
QString focusedNameWithin(const QWidget* root);
void refocusByName(QWidget* root, const QString& name);

// True while a modal panel is open: a visible "dialog-content" or
// "alert-dialog-content", or any other application-modal window.
bool isModalOpen();

}  // namespace tovasco::ui
