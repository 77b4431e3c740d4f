#pragma once
// Pieces shared by the canvas, layer and multi-selection inspectors: what
// they read of the editor, sections that follow one layer, the animated
// property button, the align buttons and the delete button.

#include "document/records.h"
#include "features/properties/control_context.h"
#include "features/properties/properties_icons.h"
#include "features/properties/section.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace tovasco::model {
class ProjectStore;
class EditorUiStore;
}  // namespace tovasco::model

namespace tovasco::ui {
class Editor;
class Button;
class Tooltip;
}  // namespace tovasco::ui

namespace tovasco::ui::properties {

// What an inspector reads and changes.
class InspectorEnv {
public:
    InspectorEnv(Editor& editor, ControlContext controls);
    Editor& editor() const { return editor_; }
    const ControlContext& controls() const { return controls_; }
    model::ProjectStore& store() const;
    model::EditorUiStore& ui() const;
    model::FramePtr activeFrame() const;
    // The playhead within the active frame, and whether the clock plays.
    double playheadMs() const;
    bool playing() const;
    // One undo step on the layers of the active frame; locked ones are left alone.
    void updateLayers(const std::vector<QString>& ids, const std::function<void(model::Layer&)>& recipe) const;

private:
    Editor& editor_;
    ControlContext controls_;
};

// An icon button with a tooltip; its accessible name is `name`.
Button* makeIconButton(InspectorIcon icon, const QString& name, const QString& tooltip, QWidget* parent);
void setButtonTexts(Button* button, const QString& name, const QString& tooltip);
// Sets the icon only when it is another one (no repaint otherwise).
void setButtonIcon(Button* button, InspectorIcon icon);

using LayerRecipe = std::function<void(model::Layer&)>;
using Refreshers = std::vector<std::function<void(const model::Layer&)>>;
// Applies a recipe to the shown layer as one undo step.
using LayerUpdate = std::function<void(const LayerRecipe&)>;

// A section that shows one layer, made of parts. Each part's content is
// built by its builder and rebuilt only when its key for the layer changes;
// every change of the layer runs the refreshers, which update the fields in
// place.
class LayerSection : public PropertiesSection {
    Q_OBJECT
public:
    using Key = std::function<QString(const model::Layer&)>;
    using Builder = std::function<void(QVBoxLayout*, const model::Layer&, Refreshers&)>;

    LayerSection(const QString& title, const InspectorEnv& env, QWidget* parent = nullptr);
    void setLayer(const model::LayerPtr& layer);
    const model::LayerPtr& layer() const { return layer_; }
    void addPart(Key key, Builder build);
    // Header actions refreshed with the layer (made once).
    void onHeaderRefresh(std::function<void(const model::Layer&)> refresh) {
        headerRefreshers_.push_back(std::move(refresh));
    }
    // One undo step on this layer.
    LayerUpdate updater() const;

protected:
    const InspectorEnv& env_;

private:
    struct Part {
        Key key;
        Builder build;
        QWidget* holder = nullptr;
        QString built;
        Refreshers refreshers;
    };
    model::LayerPtr layer_;
    std::vector<std::unique_ptr<Part>> parts_;
    Refreshers headerRefreshers_;
};

// The diamond in section headers that jumps to, or adds, the property's animation.
class AnimatedPropertyButton : public QWidget {
    Q_OBJECT
public:
    AnimatedPropertyButton(const InspectorEnv& env, const QString& property, QWidget* parent = nullptr);
    void setLayer(const model::Layer& layer);
    void setPropertyId(const QString& property) { property_ = property; }
    Button* button() const { return button_; }

private:
    void clicked();
    const InspectorEnv& env_;
    QString property_;
    QString layerId_;
    model::LayerPtr layer_;
    Button* button_;
};

// The six align buttons and, for more than one layer, the two distribute ones.
class AlignButtons : public QWidget {
    Q_OBJECT
public:
    AlignButtons(const InspectorEnv& env, QWidget* parent = nullptr);
    void setCount(size_t count);

private:
    const InspectorEnv& env_;
    std::vector<std::pair<Button*, QString>> align_;
    QWidget* separator_;
    Button* distributeX_;
    Button* distributeY_;
};

class DeleteLayersButton : public QWidget {
    Q_OBJECT
public:
    DeleteLayersButton(const InspectorEnv& env, QWidget* parent = nullptr);
    // The selected layers (locked ones included).
    void setLayers(const std::vector<model::LayerPtr>& layers);
    Button* button() const { return button_; }

private:
    const InspectorEnv& env_;
    Button* button_;
};

}  // namespace tovasco::ui::properties
