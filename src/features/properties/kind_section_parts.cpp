/*
 * Supplies the ready-configured widgets and the guarded update function that the per-kind sections
 * are built from. The factories create a widget under the given parent, set its accessible name or
 * slot where it needs one, and leave ranges, values and callbacks to the caller. Number and slider
 * fields also receive the project store for their transactions.
 */
#include "features/properties/kind_section_parts.h"

#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/tooltip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace tovasco::ui::properties::kinds {

namespace {

// Keeps the theme's destructive colour across theme switches.
class WarningLabel : public QLabel {
public:
    WarningLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setSlot(this, "kind-warning");
        setWordWrap(true);
        restyle();
    }

protected:
    // Setting a style sheet raises a style change of its own, which comes back here; the
    // comparison in restyle ends that loop.
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) restyle();
    }

private:
    void restyle() {
        const QString sheet = "font-size: 11px; color: " + currentTheme().destructive.name() + ";";
        if (styleSheet() != sheet) setStyleSheet(sheet);
    }
};

}  // namespace

// The type is tested inside the update, on the layer as it is at that moment, so a late edit
// leaves a layer of another kind unchanged.
LayerUpdate kindUpdate(const LayerSection& section, model::LayerType type) {
    const LayerUpdate update = section.updater();
    return [update, type](const LayerRecipe& recipe) {
        // Borrows the recipe by reference, so it may only run during this call and must not be
        // stored.
        update([&](model::Layer& l) {
            if (l.type == type) recipe(l);
        });
    };
}

NumberField* numberField(const QString& label, const QString& name, const InspectorEnv& env, QWidget* parent) {
    auto* f = new NumberField(label, parent);
    f->setAriaLabel(name);
    f->setTransactionStore(env.controls().project);
    return f;
}

SliderField* sliderField(const QString& label, const QString& name, double min, double max, const InspectorEnv& env,
                         QWidget* parent) {
    auto* s = new SliderField(label, min, max, parent);
    s->setAriaLabel(name);
    s->setTransactionStore(env.controls().project);
    return s;
}

Button* textButton(const QString& text, const QString& tooltip, QWidget* parent, ButtonVariant variant) {
    auto* b = new Button(text, variant, ButtonSize::Xs, parent);
    b->setAccessibleName(text);
    // An empty tooltip text creates no tooltip.
    if (!tooltip.isEmpty()) new Tooltip(b, tooltip);
    return b;
}

ToggleGroup* choiceToggle(const QString& name, const std::vector<std::pair<QString, QString>>& items,
                          QWidget* parent) {
    auto* t = new ToggleGroup(ToggleGroup::Single, parent);
    t->setAccessibleName(name);
    t->setVariant(ToggleVariant::Outline);
    t->setSize(ToggleSize::Sm);
    t->setSpacing(0);
    // The first of each pair is the value the toggle works with; the second is both shown and used
    // as the item's accessible name.
    for (const auto& [value, label] : items) t->addItem(value, label)->setAccessibleName(label);
    return t;
}

QLabel* warningText(const QString& text, QWidget* parent) { return new WarningLabel(text, parent); }

QLabel* infoText(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    setSlot(l, "kind-info");
    l->setWordWrap(true);
    l->setStyleSheet("font-size: 12px;");
    return l;
}

QWidget* row(QWidget* parent, const std::vector<QWidget*>& widgets, bool stretch) {
    auto* w = new QWidget(parent);
    auto* box = new QHBoxLayout(w);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    for (QWidget* x : widgets) {
        // Moves each widget into the row whatever its parent was, so callers can create them under
        // the section first. Entries must not be null.
        x->setParent(w);
        box->addWidget(x);
    }
    // The stretch takes the spare width, which keeps the widgets together at the start of the row.
    if (stretch) box->addStretch(1);
    return w;
}

}  // namespace tovasco::ui::properties::kinds
