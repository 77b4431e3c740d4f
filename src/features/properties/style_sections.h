#pragma once
// The style sections of the single-layer inspector: the fill (or "Text
// color") with its gradient loops and extra fills, "Stroke" with extra
// strokes, "Effects" with the shadow, extra shadows and the glass controls;
// the blend mode select and the "Adjust" looks of pictures. Every edit is one
// undo step on the one layer.

#include "features/properties/properties_parts.h"
#include "shell/primitives/select.h"

namespace tovasco::ui::properties {

class BlendModeSelect : public Select {
    Q_OBJECT
public:
    explicit BlendModeSelect(QWidget* parent = nullptr);
    void setMode(const std::optional<QString>& mode);
    // Receives the value to store ("normal" stores none).
    std::function<void(const std::optional<QString>&)> onChange;
};

class FillSection : public LayerSection {
    Q_OBJECT
public:
    FillSection(const InspectorEnv& env, const model::Layer& layer, QWidget* parent = nullptr);

private:
    AnimatedPropertyButton* animated_;
};

class StrokeSection : public LayerSection {
    Q_OBJECT
public:
    StrokeSection(const InspectorEnv& env, QWidget* parent = nullptr);

};

class EffectsSection : public LayerSection {
    Q_OBJECT
public:
    EffectsSection(const InspectorEnv& env, QWidget* parent = nullptr);

private:
    bool moreOptions_ = false;
};

// The "Layer" section: opacity and the blend mode.
class LayerPropsSection : public LayerSection {
    Q_OBJECT
public:
    LayerPropsSection(const InspectorEnv& env, QWidget* parent = nullptr);

private:
    AnimatedPropertyButton* animated_;
};

// Extra fills, strokes or shadows of a shape layer, with their own "Add
// another …" button. Made inside a section's build; `update` is that
// section's one-step change of the layer.
enum class ExtraKind { Fill, Stroke, Shadow };
void buildExtraList(QVBoxLayout* box, ExtraKind kind, const model::Layer& layer, const InspectorEnv& env,
                    const LayerUpdate& update, Refreshers& refreshers);
// The glass controls ("Background blur", tint and the hint).
void buildGlassControls(QVBoxLayout* box, const model::Layer& layer, const InspectorEnv& env,
                        const LayerUpdate& update, Refreshers& refreshers);
// The tint controls and the hint, while the background is blurred.
void buildGlassTint(QVBoxLayout* box, const model::Layer& layer, const InspectorEnv& env,
                    const LayerUpdate& update, Refreshers& refreshers);
// The "Adjust" looks and sliders of an image or video layer; prefix "Image" or "Video".
void buildAdjustControls(QVBoxLayout* box, const QString& prefix, const InspectorEnv& env,
                         const LayerUpdate& update, Refreshers& refreshers);

}  // namespace tovasco::ui::properties
