#pragma once
// Small pieces shared by the per-kind sections.

#include "features/properties/number_field.h"
#include "features/properties/properties_parts.h"
#include "shell/primitives/button.h"
#include "shell/primitives/toggle_group.h"

#include <QString>
#include <utility>
#include <vector>

namespace tovasco::ui::properties::kinds {

// The section's update path, applied only while the layer is still of `type`.
LayerUpdate kindUpdate(const LayerSection& section, model::LayerType type);

NumberField* numberField(const QString& label, const QString& name, const InspectorEnv& env, QWidget* parent);
SliderField* sliderField(const QString& label, const QString& name, double min, double max, const InspectorEnv& env,
                         QWidget* parent);
// A small outlined text button named by its text, with a tooltip when given.
Button* textButton(const QString& text, const QString& tooltip, QWidget* parent,
                   ButtonVariant variant = ButtonVariant::Outline);
// A single-choice toggle named `name` with (value, label) items.
ToggleGroup* choiceToggle(const QString& name, const std::vector<std::pair<QString, QString>>& items,
                          QWidget* parent);
// A warning line (the theme's destructive colour).
QLabel* warningText(const QString& text, QWidget* parent);
// A line of body text that wraps.
QLabel* infoText(const QString& text, QWidget* parent);
// A row that holds its widgets side by side.
QWidget* row(QWidget* parent, const std::vector<QWidget*>& widgets, bool stretch = true);

}  // namespace tovasco::ui::properties::kinds
