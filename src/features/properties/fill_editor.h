#pragma once
// FillEditor: the fill type toggle (solid, linear, radial, image, video) and
// the editor of the current type. VideoTrimControls: the start, stop, loop,
// volume and mute controls of a video. Both report new values and never write
// the document.

#include "document/frame_commands.h"
#include "document/records.h"
#include "features/properties/control_context.h"

#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace tovasco::ui {
class ToggleGroup;
class Select;
class Button;
}  // namespace tovasco::ui

namespace tovasco::ui::properties {

class NumberField;
class SliderField;
class ColorField;

// The strip that shows a fill as it is drawn (gradients and colours).
class FillPreview : public QWidget {
    Q_OBJECT
public:
    explicit FillPreview(QWidget* parent = nullptr);
    void setFill(const model::Fill& fill);
    QSize sizeHint() const override { return {200, 20}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    model::Fill fill_;
};

class VideoTrimControls : public QWidget {
    Q_OBJECT
public:
    // `name` names the thing ("Video", "Background video", ...).
    VideoTrimControls(const ControlContext& context, const QString& name = "Video", QWidget* parent = nullptr);
    std::function<void(const model::VideoSettingsPatch&)> onChange;
    // The asset's length (none without an asset) and whether it has sound.
    void setVideo(const model::VideoSettings& settings, std::optional<double> durationMs, bool hasSound);

private:
    QString name_;
    NumberField* start_;
    NumberField* stop_;
    Button* loop_;
    Button* toEnd_;
    SliderField* volume_;
    Button* mute_;
    model::VideoSettings settings_;
    std::optional<double> duration_;
};

class FillEditor : public QWidget {
    Q_OBJECT
public:
    FillEditor(const ControlContext& context, const QString& label, QWidget* parent = nullptr);

    std::function<void(const model::Fill&)> onChange;

    void setValue(const model::Fill& fill);
    model::Fill value() const { return fill_; }
    void setAllowVideo(bool allow);
    void setAllowImage(bool allow);
    QString label() const { return label_; }
    ToggleGroup* typeToggle() const { return types_; }

private:
    void change(const model::Fill& fill);
    void chooseType(const QString& value);
    void syncTypes();
    // Builds the type's editor when its shape changed, else updates its values.
    void syncEditor();
    void buildSolid();
    void buildLinear();
    void buildRadial();
    void buildStops(bool editable);
    void buildPicture(bool video);
    QString structureKey() const;

    ControlContext context_;
    QString label_;
    model::Fill fill_;
    bool allowVideo_ = false;
    bool allowImage_ = true;
    ToggleGroup* types_;
    QWidget* editor_ = nullptr;
    QVBoxLayout* box_;
    QString builtKey_;
    // What the current editor updates when the fill changes in place.
    std::vector<std::function<void(const model::Fill&)>> refreshers_;
};

}  // namespace tovasco::ui::properties
