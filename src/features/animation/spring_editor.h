#pragma once
// SpringEditor: the spring's curve drawn from 65 samples, its bounce, and
// under "Advanced" the damping and speed that override the fitted spring,
// with a button that goes back to the fitted one.

#include "document/records.h"

#include <QWidget>
#include <functional>

class QLabel;

namespace tovasco::model {
class ProjectStore;
}
namespace tovasco::ui {
class Button;
}
namespace tovasco::ui::properties {
class NumberField;
class SliderField;
}  // namespace tovasco::ui::properties

namespace tovasco::ui::animation {

class SpringPlot : public QWidget {
    Q_OBJECT
public:
    explicit SpringPlot(QWidget* parent = nullptr);
    void setSpring(const model::Easing& spring);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    model::Easing spring_ = model::Easing::spring(0.6);
};

class SpringEditor : public QWidget {
    Q_OBJECT
public:
    SpringEditor(const QString& label, model::ProjectStore* store, QWidget* parent = nullptr);

    std::function<void(const model::Easing&)> onChange;

    void setSpring(const model::Easing& spring);
    const model::Easing& spring() const { return spring_; }

    SpringPlot* plot() const { return plot_; }
    properties::SliderField* bounce() const { return bounce_; }
    Button* advancedToggle() const { return advancedToggle_; }
    properties::NumberField* damping() const { return damping_; }
    properties::NumberField* speed() const { return speed_; }
    Button* resetButton() const { return reset_; }

private:
    void sync();
    void report(const model::Easing& spring);

    model::Easing spring_ = model::Easing::spring(0.6);
    SpringPlot* plot_;
    properties::SliderField* bounce_;
    Button* advancedToggle_;
    QWidget* advanced_;
    properties::NumberField* damping_;
    properties::NumberField* speed_;
    Button* reset_;
};

}  // namespace tovasco::ui::animation
