#pragma once
// NumberField: a number input with a short label at its left that is also a
// scrub handle, an optional unit after it, typed arithmetic and relative
// edits, arrow steps and a mixed state. SliderField: a slider joined to a
// NumberField. Both report committed numbers through onChange and never
// write the document; a scrub or slider drag is one transaction.

#include "document/history.h"
#include "features/properties/number_input.h"

#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include <QLabel>

namespace tovasco::ui {
class Slider;
class Tooltip;
}  // namespace tovasco::ui

namespace tovasco::ui::properties {

class NumberField;

// The field's text input: commits on Enter and focus loss, drops on Escape,
// steps on the arrow keys.
class NumberInput : public QLineEdit {
    Q_OBJECT
public:
    explicit NumberInput(NumberField* field);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    NumberField* field_;
};

// The label at the left: pressing and dragging it scrubs the value.
class ScrubHandle : public QLabel {
    Q_OBJECT
public:
    explicit ScrubHandle(NumberField* field);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    NumberField* field_;
};

class NumberField : public QWidget {
    Q_OBJECT
public:
    explicit NumberField(const QString& label, QWidget* parent = nullptr);
    ~NumberField() override;

    // Receives each committed number, clamped and rounded.
    std::function<void(double)> onChange;
    // While the value is mixed, a typed edit that starts with an operator
    // hands over a function from one layer's value to its new value.
    std::function<void(std::function<double(double)>)> onTransform;
    // After a scrub: true once released, false when it was dropped (Escape,
    // focus or grab lost, the field turned off).
    std::function<void(bool released)> onScrubEnded;

    void setAriaLabel(const QString& name);
    QString accessibleFieldName() const;
    QString label() const { return label_; }
    // None: the layers hold different values ("Mixed").
    void setValue(std::optional<double> value);
    std::optional<double> value() const { return value_; }
    void setMin(std::optional<double> min);
    void setMax(std::optional<double> max);
    void setRange(std::optional<double> min, std::optional<double> max);
    void setStep(double step);
    void setPrecision(int precision);
    void setSuffix(const QString& suffix);
    void setScrubStep(double step) { scrubStep_ = step; }
    // Scrubs become one transaction of this store (none: no transaction).
    void setTransactionStore(model::ProjectStore* store) { store_ = store; }
    NumberBounds bounds() const { return bounds_; }
    double step() const { return step_; }

    NumberInput* input() const { return input_; }
    ScrubHandle* handle() const { return handle_; }
    bool isScrubbing() const { return scrubActive_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class NumberInput;
    friend class ScrubHandle;
    double currentOrFallback() const;
    QString shownText() const;
    void showValue();
    void commitTyped();
    void dropTyped();
    void stepBy(double direction, bool big);
    void emitValue(double value);
    void scrubPress(const QPoint& globalPos);
    void scrubMove(const QPoint& globalPos, bool shift);
    void scrubRelease();
    void scrubCancel();

    QString label_;
    QString ariaLabel_;
    std::optional<double> value_;
    NumberBounds bounds_;
    double step_ = 1;
    std::optional<double> scrubStep_;
    model::ProjectStore* store_ = nullptr;

    NumberInput* input_;
    ScrubHandle* handle_;
    QLabel* suffix_;
    Tooltip* tooltip_;

    bool scrubPressed_ = false;
    bool scrubActive_ = false;
    int scrubStartX_ = 0;
    double scrubStartValue_ = 0;
    std::unique_ptr<model::TransactionGuard> scrubGuard_;
};

class SliderField : public QWidget {
    Q_OBJECT
public:
    SliderField(const QString& label, double min, double max, QWidget* parent = nullptr);
    ~SliderField() override;

    std::function<void(double)> onChange;

    void setAriaLabel(const QString& name);
    void setValue(std::optional<double> value);
    std::optional<double> value() const { return field_->value(); }
    void setStep(double step);
    void setPrecision(int precision);
    void setSuffix(const QString& suffix) { field_->setSuffix(suffix); }
    void setTransactionStore(model::ProjectStore* store);

    Slider* slider() const { return slider_; }
    NumberField* field() const { return field_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void slid(double value);
    void slideEnded();

    double min_, max_;
    Slider* slider_;
    NumberField* field_;
    model::ProjectStore* store_ = nullptr;
    std::unique_ptr<model::TransactionGuard> guard_;
};

}  // namespace tovasco::ui::properties
