/*
 * Builds a strip of checkable buttons and keeps their on/off state in line with the group's type.
 * The buttons themselves hold that state: value() and values() read it back from isChecked(), not
 * from a stored copy. Presses go through the handler set in addItem(), which settles the other
 * items and then emits. Changes to variant, size, spacing or the number of items end in restyle(),
 * which styles every item again.
 */
#include "shell/primitives/toggle_group.h"

#include "shell/primitives/slot.h"

#include <QBoxLayout>

namespace tovasco::ui {

ToggleGroupItem::ToggleGroupItem(const QString& value, const QString& text, QWidget* parent)
    : QPushButton(labelAsWritten(text), parent), value_(value) {
    setSlot(this, "toggle-group-item");
    setCheckable(true);
    // Inside a QDialog an auto-default button would react to the Enter key.
    setAutoDefault(false);
    trackKeyboardFocus(this);
}

ToggleGroup::ToggleGroup(Type type, QWidget* parent) : QWidget(parent), type_(type) {
    setSlot(this, "toggle-group");
    setProperty("role", "group");
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing_ * 4);
}

ToggleGroupItem* ToggleGroup::addItem(const QString& value, const QString& text) {
    auto* item = new ToggleGroupItem(value, text, this);
    items_.push_back(item);
    layout_->addWidget(item);
    // clicked() fires for a press but not for setChecked(), so setValue() and setValues() emit
    // nothing. With Single, pressing the item that is on arrives with on == false; no other item
    // is on, so the signal carries an empty string.
    connect(item, &QPushButton::clicked, this, [this, item](bool on) {
        if (type_ == Single) {
            if (on)
                for (ToggleGroupItem* other : items_)
                    if (other != item) other->setChecked(false);
            Q_EMIT valueChanged(this->value());
        } else {
            Q_EMIT valuesChanged(values());
        }
    });
    // A new item can change its neighbour: with spacing 0, adding a third turns the second from
    // "last" into "middle".
    restyle();
    return item;
}

ToggleGroupItem* ToggleGroup::item(const QString& value) const {
    for (ToggleGroupItem* i : items_)
        if (i->value() == value) return i;
    return nullptr;
}

void ToggleGroup::setVariant(ToggleVariant variant) {
    variant_ = variant;
    restyle();
}

void ToggleGroup::setSize(ToggleSize size) {
    size_ = size;
    restyle();
}

void ToggleGroup::setSpacing(int spacing) {
    spacing_ = std::max(0, spacing);
    layout_->setSpacing(spacing_ * 4);
    restyle();
}

void ToggleGroup::setOrientation(Qt::Orientation orientation) {
    layout_->setDirection(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    setProperty("orientation", orientation == Qt::Horizontal ? "horizontal" : "vertical");
}

void ToggleGroup::styleItem(ToggleGroupItem* item, int index) {
    setStyleProperty(item, "variant", variant_ == ToggleVariant::Outline ? "outline" : "default");
    setStyleProperty(item, "controlSize", size_ == ToggleSize::Sm ? "sm" : size_ == ToggleSize::Lg ? "lg" : "default");
    // First, middle and last apply only to joined items; a lone item or a gap leaves "only".
    QString position = "only";
    if (spacing_ == 0 && items_.size() > 1)
        position = index == 0 ? "first" : index == items_.size() - 1 ? "last" : "middle";
    setStyleProperty(item, "groupPosition", position);
    const int h = size_ == ToggleSize::Sm ? 24 : size_ == ToggleSize::Lg ? 32 : 28;
    item->setFixedHeight(h);
    item->setMinimumWidth(h);
}

void ToggleGroup::restyle() {
    for (int i = 0; i < items_.size(); ++i) styleItem(items_[i], i);
}

QString ToggleGroup::value() const {
    for (ToggleGroupItem* i : items_)
        if (i->isChecked()) return i->value();
    return QString();
}

void ToggleGroup::setValue(const QString& value) {
    // An empty value switches every item off, even one whose own value is empty.
    for (ToggleGroupItem* i : items_) i->setChecked(!value.isEmpty() && i->value() == value);
}

QStringList ToggleGroup::values() const {
    QStringList on;
    for (ToggleGroupItem* i : items_)
        if (i->isChecked()) on.push_back(i->value());
    return on;
}

void ToggleGroup::setValues(const QStringList& values) {
    for (ToggleGroupItem* i : items_) i->setChecked(values.contains(i->value()));
}

}  // namespace tovasco::ui
