#pragma once
// The inspector of one selected layer: its header (name, visibility, lock,
// style copy and delete), the animated properties, the design value note,
// and the sections Layout, Motion path, the kind's own section, Layer, the
// fill, Stroke and Effects. A fresh one is made whenever another layer is
// selected; edits of the same layer refresh its fields in place.

#include "features/properties/properties_parts.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tovasco::ui::properties {

class InlineRenameField;

class LayerInspector : public QWidget {
    Q_OBJECT
public:
    LayerInspector(const InspectorEnv& env, const model::LayerPtr& layer, QWidget* parent = nullptr);
    void setLayer(const model::LayerPtr& layer);
    // The playhead or the clock moved.
    void refreshTime();
    const QString& layerId() const { return id_; }
    bool keepsProportions() const { return keepProportions_; }
    // Where the text and kind sections go (between Motion path and Layer).
    QVBoxLayout* kindSectionSlot() const { return kindSlot_; }
    QWidget* sectionsBody() const { return body_; }

private:
    void buildHeader();
    LayerSection* buildAnimated();
    LayerSection* buildLayout();
    LayerSection* buildMotionPath();
    LayerSection* buildKindSection(const model::Layer& layer);
    void refreshHeader(const model::Layer& layer);

    const InspectorEnv& env_;
    QString id_;
    model::LayerPtr layer_;
    bool keepProportions_ = false;
    // The layer as a size scrub found it: every step of the scrub scales
    // from it, so rounding never adds up.
    std::optional<model::Layer> sizeScrubStart_;
    std::vector<LayerSection*> sections_;
    QWidget* header_ = nullptr;
    QLabel* kindLabel_ = nullptr;
    QPushButton* nameButton_ = nullptr;
    InlineRenameField* rename_ = nullptr;
    Button* renameButton_ = nullptr;
    Button* visibleButton_ = nullptr;
    Button* lockButton_ = nullptr;
    DeleteLayersButton* delete_ = nullptr;
    QLabel* note_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* kindSlot_ = nullptr;
};

}  // namespace tovasco::ui::properties
