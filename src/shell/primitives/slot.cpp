#include "shell/primitives/slot.h"

#include <QApplication>
#include <QStyle>
#include <QVariant>

namespace tovasco::ui {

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

bool isModalOpen() {
    if (QApplication::activeModalWidget()) return true;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        const QString slot = slotOf(w);
        if (slot == u"dialog-content" || slot == u"alert-dialog-content") return true;
    }
    return false;
}

}  // namespace tovasco::ui
