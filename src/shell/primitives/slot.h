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

// True while a modal panel is open: a visible "dialog-content" or
// "alert-dialog-content", or any other application-modal window.
bool isModalOpen();

}  // namespace tovasco::ui
