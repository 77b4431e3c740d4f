/*
 * Pairs a row or column of checkable buttons with a stack of pages. Each added tab appends one
 * button and one page, so a position in triggers_ is also the page's index in stack_. Clicks,
 * setValue and the first addTab all go through choose, which updates the buttons, the page and
 * current_ together; only a click can emit valueChanged.
 */
#include "shell/primitives/tabs.h"

#include "shell/primitives/slot.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QStackedWidget>

namespace tovasco::ui {

Tabs::Tabs(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
    setSlot(this, "tabs");
    setProperty("orientation", orientation == Qt::Horizontal ? "horizontal" : "vertical");
    // The two boxes run crosswise: horizontal tabs lie side by side with the page below them,
    // vertical ones lie under each other with the page to their right.
    auto* box = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    list_ = new QWidget(this);
    setSlot(list_, "tabs-list");
    list_->setAttribute(Qt::WA_StyledBackground);
    list_->setProperty("variant", "default");
    listBox_ = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, list_);
    listBox_->setContentsMargins(3, 3, 3, 3);
    listBox_->setSpacing(2);
    stack_ = new QStackedWidget(this);
    box->addWidget(list_, 0, orientation == Qt::Horizontal ? Qt::AlignLeft : Qt::AlignTop);
    box->addWidget(stack_, 1);
}

QPushButton* Tabs::addTab(const QString& value, const QString& label, QWidget* content) {
    auto* trigger = new QPushButton(labelAsWritten(label), list_);
    // The accessible name keeps the plain label, without the doubled "&" of the button's text.
    trigger->setAccessibleName(label);
    setSlot(trigger, "tabs-trigger");
    trigger->setProperty("variant", variant_ == TabsListVariant::Line ? "line" : "default");
    trigger->setCheckable(true);
    trigger->setAutoDefault(false);
    trigger->setFixedHeight(24);
    trackKeyboardFocus(trigger);
    listBox_->addWidget(trigger);
    setSlot(content, "tabs-content");
    stack_->addWidget(content);
    triggers_.push_back({value, trigger});
    // A click on the chosen tab unchecks its button, as it is checkable; choose checks it again
    // and emits nothing, because the value is the same.
    connect(trigger, &QPushButton::clicked, this, [this, value] { choose(value, true); });
    if (triggers_.size() == 1) choose(value, false);
    return trigger;
}

void Tabs::setListVariant(TabsListVariant variant) {
    variant_ = variant;
    const QString name = variant == TabsListVariant::Line ? "line" : "default";
    setStyleProperty(list_, "variant", name);
    // Restyles the tabs there are; later ones take variant_ in addTab.
    for (const auto& [v, t] : triggers_) setStyleProperty(t, "variant", name);
}

QString Tabs::value() const {
    return current_;
}

void Tabs::setValue(const QString& value) {
    choose(value, false);
}

QPushButton* Tabs::trigger(const QString& value) const {
    for (const auto& [v, t] : triggers_)
        if (v == value) return t;
    return nullptr;
}

void Tabs::choose(const QString& value, bool notify) {
    const QString before = current_;
    for (int i = 0; i < triggers_.size(); ++i) {
        const bool on = triggers_[i].first == value;
        triggers_[i].second->setChecked(on);
        if (on) stack_->setCurrentIndex(i), current_ = value;
    }
    if (notify && before != current_) Q_EMIT valueChanged(current_);
}

}  // namespace tovasco::ui
