#pragma once
// EasingPicker: the select of named easings, springs and a custom curve,
// with the curve editor under it while the easing is a cubic Bezier curve
// and the spring editor while it is a spring. It reports each new easing to
// its caller and never writes the document; the editors' drags are one
// transaction of the store it is given.

#include "document/records.h"
#include "shell/primitives/select.h"

#include <QWidget>
#include <functional>

namespace tovasco::model {
class ProjectStore;
}

namespace tovasco::ui::animation {

class CurveEditor;
class SpringEditor;

// The select: its closed text names the easing ("Custom curve", "Spring")
// rather than repeating the option's words.
class EasingSelect : public Select {
    Q_OBJECT
public:
    using Select::Select;
    void setClosedText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showClosedText();
    QString closed_;
};

class EasingPicker : public QWidget {
    Q_OBJECT
public:
    EasingPicker(const QString& label, model::ProjectStore* store, bool allowSpring = true,
                 QWidget* parent = nullptr);

    std::function<void(const model::Easing&)> onChange;

    void setValue(const model::Easing& easing);
    const model::Easing& value() const { return easing_; }

    EasingSelect* select() const { return select_; }
    CurveEditor* curveEditor() const { return curve_; }
    SpringEditor* springEditor() const { return spring_; }

private:
    void rebuildChoices();
    void sync();
    void report(const model::Easing& easing);

    QString label_;
    bool allowSpring_;
    model::Easing easing_;
    bool choicesWithSpring_ = false;
    EasingSelect* select_;
    CurveEditor* curve_;
    SpringEditor* spring_;
};

}  // namespace tovasco::ui::animation
