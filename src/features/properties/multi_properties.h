#pragma once
// The inspector of two or more selected layers: the header with the count,
// "Align" (group, align, distribute, flip), "Layout" on the union box,
// "Layer" (opacity and fill), "Stroke" and "Effects" when every layer has
// them. Only unlocked layers change; fields show "Mixed" where layers differ.

#include "features/properties/properties_parts.h"

#include <QWidget>

class QLabel;

namespace tovasco::ui::properties {

class NumberField;
class SliderField;
class ColorField;
class FillEditor;

class MultiLayerInspector : public QWidget {
    Q_OBJECT
public:
    MultiLayerInspector(const InspectorEnv& env, const std::vector<model::LayerPtr>& layers, QWidget* parent = nullptr);
    void setLayers(const std::vector<model::LayerPtr>& layers);
    bool keepsProportions() const { return keepProportions_; }

private:
    std::vector<QString> unlockedIds() const;
    std::vector<model::LayerPtr> unlocked() const;
    void scaleBox(std::optional<double> width, std::optional<double> height);
    void perLayer(const std::function<void(model::Layer&)>& recipe) const;

    const InspectorEnv& env_;
    std::vector<model::LayerPtr> layers_;
    bool keepProportions_ = false;
    QLabel* count_;
    QLabel* lockedNote_;
    DeleteLayersButton* delete_;
    AlignButtons* align_;
    NumberField* x_;
    NumberField* y_;
    NumberField* w_;
    NumberField* h_;
    NumberField* rotation_;
    SliderField* opacity_;
    QLabel* fillCaption_ = nullptr;
    FillEditor* fill_ = nullptr;
    ColorField* strokeColor_ = nullptr;
    NumberField* strokeWidth_ = nullptr;
    ColorField* shadowColor_ = nullptr;
    NumberField* shadowBlur_ = nullptr;
};

}  // namespace tovasco::ui::properties
