#pragma once
// The whole inspector of an editor window: the canvas and frame inspector
// while nothing is selected, the layer inspector for one selected layer and
// the multi-selection inspector for more, in a scroll area. It follows the
// document, the selection and the playhead.

#include "features/properties/control_context.h"

#include <QWidget>
#include <memory>
#include <vector>

class QScrollArea;

namespace tovasco::ui {
class Editor;
}

namespace tovasco::ui::properties {

class InspectorEnv;
class CanvasFrameInspector;
class LayerInspector;
class MultiLayerInspector;

class Inspector : public QWidget {
    Q_OBJECT
public:
    explicit Inspector(Editor& editor, QWidget* parent = nullptr);
    ~Inspector() override;

    // The brand kit's colours for the colour fields' "Brand" palette.
    void setBrandColorSource(std::function<QStringList()> source);

    // The inspector on show (one of the three is non-null).
    CanvasFrameInspector* canvasInspector() const { return canvas_; }
    LayerInspector* layerInspector() const { return layer_; }
    MultiLayerInspector* multiInspector() const { return multi_; }

private:
    void sync();
    void syncTime();

    Editor& editor_;
    std::unique_ptr<InspectorEnv> env_;
    QScrollArea* scroll_;
    QWidget* current_ = nullptr;
    CanvasFrameInspector* canvas_ = nullptr;
    LayerInspector* layer_ = nullptr;
    MultiLayerInspector* multi_ = nullptr;
    QString shownKey_;
};

}  // namespace tovasco::ui::properties
