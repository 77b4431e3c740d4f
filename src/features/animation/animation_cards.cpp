#include "features/animation/animation_cards.h"

#include "features/animation/block_card.h"
#include "features/animation/group_card.h"

namespace tovasco::ui::animation {

QWidget* makeAnimationCard(Editor& editor, const QString& layerId, const AnimationLaneItem& item, bool open,
                           QWidget* parent) {
    AnimationCard* card = nullptr;
    if (item.kind == LaneItemKind::Group) card = new PresetGroupCard(editor, layerId, item.id, item.label, parent);
    else card = new BlockCard(editor, layerId, item.id, parent);
    // The card follows the editor's selected block; `open` only says what the
    // list saw when it made it.
    if (open != card->isOpen()) card->setOpen(open);
    return card;
}

}  // namespace tovasco::ui::animation
