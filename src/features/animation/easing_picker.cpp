/*
 * Shows one easing in a select and, under it, the editor that fits its kind. A user's edit goes
 * through report(), which stores it, redraws with sync() and then calls onChange; a value from
 * outside goes through setValue(), which does the same without the callback. The select keeps its
 * full closed text apart from the label, so that it can be cut to fit again after a resize.
 */
#include "features/animation/easing_picker.h"

#include "features/animation/card_logic.h"
#include "features/animation/curve_editor.h"
#include "features/animation/spring_editor.h"

#include <QEvent>
#include <QVBoxLayout>

namespace tovasco::ui::animation {

// ---------------------------------------------------------------- EasingSelect

void EasingSelect::setClosedText(const QString& text) {
    closed_ = text;
    showClosedText();
}

void EasingSelect::showClosedText() {
    // With no option chosen, the label is left to the placeholder that sync() sets.
    if (closed_.isEmpty() || currentIndex() < 0) return;
    const QString shown =
        valueLabel()->fontMetrics().elidedText(closed_, Qt::ElideRight, std::max(0, valueLabel()->width()));
    if (valueLabel()->text() != shown) valueLabel()->setText(shown);
}

void EasingSelect::resizeEvent(QResizeEvent* event) {
    // The base goes first, so the width is measured and the text written after its own handling.
    Select::resizeEvent(event);
    showClosedText();
}

void EasingSelect::changeEvent(QEvent* event) {
    Select::changeEvent(event);
    showClosedText();
}

// ---------------------------------------------------------------- EasingPicker

EasingPicker::EasingPicker(const QString& label, model::ProjectStore* store, bool allowSpring, QWidget* parent)
    : QWidget(parent), label_(label), allowSpring_(allowSpring) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    select_ = new EasingSelect(this);
    select_->setAccessibleName(label + QStringLiteral(" easing"));
    box->addWidget(select_);
    connect(select_, &Select::valueChanged, this, [this](const QString& key) {
        // A key that gives no easing makes sync() put the select back on the current one.
        if (const auto next = easingForKey(key, easing_)) report(*next);
        else sync();
    });
    connect(select_, &QComboBox::currentIndexChanged, this,
            [this] { select_->setClosedText(easingClosedText(easing_)); });

    curve_ = new CurveEditor(label, store, this);
    curve_->onChange = [this](const CurvePoints& points) {
        report(model::Easing::cubicBezier(points[0], points[1], points[2], points[3]));
    };
    box->addWidget(curve_);
    spring_ = new SpringEditor(label, store, this);
    spring_->onChange = [this](const model::Easing& spring) { report(spring); };
    box->addWidget(spring_);
    // These come last because sync() uses the select and both editors.
    rebuildChoices();
    sync();
}

void EasingPicker::rebuildChoices() {
    choicesWithSpring_ = allowSpring_ || easing_.type == model::Easing::Type::Spring;
    select_->clearItems();
    for (const EasingChoice& choice : easingChoices(allowSpring_, easing_)) {
        if (choice.key.isEmpty()) select_->addSeparator();
        else select_->addItem(choice.label, choice.key);
    }
}

void EasingPicker::setValue(const model::Easing& easing) {
    if (easing == easing_) return;
    easing_ = easing;
    sync();
}

void EasingPicker::report(const model::Easing& easing) {
    if (easing == easing_) return;
    // Stored before the callback, so a caller that answers with setValue() of the same easing is
    // stopped by the equality test.
    easing_ = easing;
    sync();
    if (onChange) onChange(easing);
}

void EasingPicker::sync() {
    const bool withSpring = allowSpring_ || easing_.type == model::Easing::Type::Spring;
    // Where springs are not allowed, a spring set from outside has the list built again, and so
    // does the next easing that is not a spring.
    if (withSpring != choicesWithSpring_) rebuildChoices();
    {
        const QString key = easingKey(easing_);
        select_->setValue(key);
        // A name no option carries still reads as itself.
        if (select_->currentIndex() < 0) select_->setPlaceholder(easingClosedText(easing_));
    }
    select_->setClosedText(easingClosedText(easing_));
    const bool curve = easing_.type == model::Easing::Type::CubicBezier;
    const bool spring = easing_.type == model::Easing::Type::Spring;
    if (curve) curve_->setPoints(easing_.points);
    if (spring) spring_->setSpring(easing_);
    // isVisibleTo() does not depend on the picker itself being on screen, so the comparison also
    // holds while it is hidden.
    if (curve_->isVisibleTo(this) != curve || spring_->isVisibleTo(this) != spring) {
        curve_->setVisible(curve);
        spring_->setVisible(spring);
        layout()->invalidate();
        updateGeometry();
    }
}

}  // namespace tovasco::ui::animation
