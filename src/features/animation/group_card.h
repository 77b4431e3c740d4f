#pragma once
// PresetGroupCard: the card of the blocks one preset made. Its body moves or
// rescales the whole group, sets one easing for all its blocks, edits the
// preset's settings (the preset rebuilds the blocks) and lists the parts.

#include "animation/preset_commands.h"
#include "features/animation/card_parts.h"
#include "shell/editor.h"

#include <vector>

namespace tovasco::ui::animation {

class EasingPicker;

// The controls of a preset's settings; rebuilt when the settings it offers change.
class PresetSettingsEditor : public QWidget {
    Q_OBJECT
public:
    PresetSettingsEditor(const QString& label, Editor& editor, const QString& layerId, const QString& groupId,
                         QWidget* parent = nullptr);
    void refresh(const model::Layer& layer, const std::vector<model::AnimationBlock>& blocks);

private:
    void change(const model::PresetSettingsChange& change);
    QString label_;
    Editor& editor_;
    QString layerId_, groupId_;
    QString builtFor_;
    QWidget* content_ = nullptr;
    model::PresetSettings shownSettings_;
    std::vector<std::function<void(const model::PresetSettings&)>> refreshers_;
};

class PresetGroupCard : public AnimationCard {
    Q_OBJECT
public:
    PresetGroupCard(Editor& editor, const QString& layerId, const QString& groupId, const QString& label,
                    QWidget* parent = nullptr);
    void refresh();
    EasingPicker* easingPicker() const { return easing_; }

private:
    void build(QVBoxLayout* box);

    Editor& editor_;
    QString layerId_, groupId_, label_;
    std::vector<model::AnimationBlock> shown_;
    model::LayerPtr shownLayer_;
    bool shownOnce_ = false;
    double start_ = 0, end_ = 0;
    EasingPicker* easing_ = nullptr;
    std::vector<std::function<void(const model::Layer&, const std::vector<model::AnimationBlock>&, double start,
                                   double end)>>
        refreshers_;
};

}  // namespace tovasco::ui::animation
