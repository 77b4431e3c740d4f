#pragma once
// The inspector shown while no layer is selected: the canvas size with its
// presets and the resize question, the active frame's duration and
// background, its camera move, and a place for the transition summary.

#include "document/canvas_resize.h"
#include "features/properties/properties_parts.h"
#include "shell/primitives/select.h"

#include "shell/primitives/dialog.h"

#include <QPointer>
#include <QWidget>


namespace tovasco::ui::animation {
class EasingPicker;
}

namespace tovasco::ui::properties {

class NumberField;
class SliderField;
class FillEditor;

// Select items that show a muted hint under their label (Qt::ToolTipRole).
class HintedItemDelegate : public SelectItemDelegate {
    Q_OBJECT
public:
    using SelectItemDelegate::SelectItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CanvasFrameInspector : public QWidget {
    Q_OBJECT
public:
    CanvasFrameInspector(const InspectorEnv& env, QWidget* parent = nullptr);
    void refresh();
    // A canvas size asked for by the select or the fields: clamped, then
    // resized at once or after the question.
    void requestSize(double width, double height, std::optional<QString> presetId);
    // The open resize question, if any.
    AlertDialogContent* resizeQuestion() const { return question_; }
    // The frame's transition summary goes here.
    QVBoxLayout* transitionSlot() const { return transitionSlot_; }

private:
    void buildCanvas();
    void buildFrame();
    void buildCamera();
    void refreshCamera(const model::Frame& frame);
    void sizeTyped(NumberField* field, double width, double height);

    const InspectorEnv& env_;
    Select* preset_ = nullptr;
    NumberField* width_ = nullptr;
    NumberField* height_ = nullptr;
    PropertiesSection* frameSection_ = nullptr;
    QString frameTitle_;
    NumberField* duration_ = nullptr;
    FillEditor* background_ = nullptr;
    PropertiesSection* camera_ = nullptr;
    Select* cameraMove_ = nullptr;
    QWidget* cameraFields_ = nullptr;
    SliderField* strength_ = nullptr;
    NumberField* cameraStart_ = nullptr;
    NumberField* cameraLength_ = nullptr;
    animation::EasingPicker* cameraEasing_ = nullptr;
    PropertiesSection* transition_ = nullptr;
    QVBoxLayout* transitionSlot_ = nullptr;
    QVBoxLayout* box_ = nullptr;
    QPointer<AlertDialogContent> question_;
    // The size a scrub of W or H has reached; asked about once it is released.
    std::optional<model::CanvasSize> scrubbedSize_;
};

}  // namespace tovasco::ui::properties
