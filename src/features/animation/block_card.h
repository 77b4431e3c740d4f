#pragma once
// BlockCard: the card of one animation block (or an instant marker). Its body
// edits the block's timing, easing, repeat, the options of its property, its
// text split and its From and To values; every edit is one block update.

#include "features/animation/card_parts.h"
#include "shell/editor.h"

#include <QPointer>
#include <vector>

namespace tovasco::ui::animation {

class EasingPicker;
class AnimationValueEditor;

class BlockCard : public AnimationCard {
    Q_OBJECT
public:
    BlockCard(Editor& editor, const QString& layerId, const QString& blockId, QWidget* parent = nullptr);

    // Shows the document's present state of the block.
    void refresh();
    EasingPicker* easingPicker() const { return easing_; }

private:
    void build(QVBoxLayout* box);
    void buildInstant(QVBoxLayout* box);
    void update(const std::function<void(model::AnimationBlock&)>& recipe);
    std::optional<model::AnimationBlock> block(model::LayerPtr* layer = nullptr) const;

    Editor& editor_;
    QString layerId_;
    QString blockId_;
    QString label_;
    std::optional<model::AnimationBlock> shown_;
    model::LayerPtr shownLayer_;
    EasingPicker* easing_ = nullptr;
    std::vector<std::function<void(const model::AnimationBlock&, const model::Layer&)>> refreshers_;
};

}  // namespace tovasco::ui::animation
