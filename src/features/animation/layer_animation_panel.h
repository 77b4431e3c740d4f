#pragma once
// The Animation tab's panels: one layer's list of animations with its
// "Add animation" popover, and the panel that adds one preset or property to
// several layers at once with a stagger.

#include "base/signal.h"
#include "animation/presets.h"
#include "document/records.h"
#include "features/timeline/timeline_logic.h"

#include <QPointer>
#include <QWidget>
#include <vector>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tovasco::ui {
class Editor;
class Select;
namespace properties {
class NumberField;
}
}  // namespace tovasco::ui

namespace tovasco::ui::animation {

class AddAnimationPopover;

// The playhead inside the active frame, as new animations use it.
double animationPlayheadMs(Editor& editor);

class LayerAnimationPanel : public QWidget {
    Q_OBJECT
public:
    LayerAnimationPanel(Editor& editor, QString layerId, QWidget* parent = nullptr);
    ~LayerAnimationPanel() override;

    const QString& layerId() const { return layerId_; }
    // The button shown now: the compact one beside the heading while the
    // layer has animations, else the large one.
    AddAnimationPopover* addAnimation() const;
    // The list "Animation blocks" (hidden while the layer has none).
    QWidget* list() const { return list_; }
    int cardCount() const { return int(cards_.size()); }

private:
    void refresh();
    void remakeAdds(const model::Layer& layer);
    model::LayerPtr layer() const;
    void addPreset(const model::AnimationPreset& preset);
    void addProperty(const QString& property);

    Editor& editor_;
    QString layerId_;
    QLabel* icon_;
    QLabel* name_;
    QWidget* section_;
    QHBoxLayout* headingRow_;
    QVBoxLayout* emptyBox_;
    AddAnimationPopover* compact_ = nullptr;
    AddAnimationPopover* large_ = nullptr;
    QWidget* empty_;
    QWidget* list_;
    QVBoxLayout* listBox_;
    std::vector<QPointer<QWidget>> cards_;
    std::vector<std::pair<QString, LaneItemKind>> shownItems_;
    // What the list was built from.
    model::LayerPtr shownLayer_;
    std::optional<QString> shownSelected_;
    double shownFrameMs_ = -1;
    bool built_ = false;
    std::vector<base::Connection> connections_;
};

class MultiLayerAnimationPanel : public QWidget {
    Q_OBJECT
public:
    MultiLayerAnimationPanel(Editor& editor, std::vector<QString> layerIds, QWidget* parent = nullptr);
    ~MultiLayerAnimationPanel() override;

    void setLayers(std::vector<QString> layerIds);
    const std::vector<QString>& layerIds() const { return layerIds_; }
    double delayMs() const { return delayMs_; }
    QString order() const { return order_; }
    AddAnimationPopover* addAnimation() const { return add_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildAdd();
    std::vector<model::LayerPtr> layers() const;
    void resetStagger();

    Editor& editor_;
    std::vector<QString> layerIds_;
    double delayMs_;
    QString order_;
    QLabel* title_;
    properties::NumberField* delay_;
    Select* orderSelect_;
    QVBoxLayout* addBox_;
    AddAnimationPopover* add_ = nullptr;
    std::vector<QString> offeredPresetIds_;
    std::vector<QString> offeredProperties_;
};

}  // namespace tovasco::ui::animation
