#pragma once
// AnimationValueEditor: the "From" or "To" value of a block: the kind select
// (the property's value kinds in their words) and, for exact values and
// changes, the field that suits the property. Typed values commit on Enter
// or when the field loses the focus; a shadow or stroke typed as JSON is
// kept only when it has the value's own keys and types.

#include "document/records.h"
#include "features/properties/control_context.h"

#include <QPlainTextEdit>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tovasco::ui {
class Select;
}

namespace tovasco::ui::animation {

// A text area that reports its text when it loses the focus.
class CommitTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    CommitTextEdit(int rows, QWidget* parent = nullptr);
    std::function<void(const QString&)> onCommit;
    void showText(const QString& text);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString shown_;
};

class AnimationValueEditor : public QWidget {
    Q_OBJECT
public:
    // `label` is "From" or "To"; `wiggleTarget` names what a wiggle block shakes.
    AnimationValueEditor(const QString& label, const properties::ControlContext& context, const QString& propertyId,
                         QWidget* parent = nullptr);

    std::function<void(const model::AnimationValue&)> onChange;

    void setValue(const model::Layer& layer, const model::AnimationValue& value, const QString& wiggleTarget = {});
    const model::AnimationValue& value() const { return value_; }

    Select* kindSelect() const { return kind_; }
    // The sentence shown after a typed value was refused; empty when none.
    QString refusal() const;

private:
    void rebuildField();
    void buildField();
    void report(const model::AnimationValue& value);
    void refuse(const QString& message);

    QString label_;
    properties::ControlContext context_;
    QString propertyId_;
    model::Layer layer_;
    model::AnimationValue value_;
    QString wiggleTarget_;
    QString fieldKey_;  // what the field was built for: kind, target, layer type
    Select* kind_;
    QWidget* field_ = nullptr;
    QVBoxLayout* fieldBox_;
    QLabel* refusal_;
    std::vector<std::function<void()>> refreshers_;
};

}  // namespace tovasco::ui::animation
