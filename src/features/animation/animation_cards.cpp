#include "features/animation/animation_cards.h"

#include <QLabel>

namespace tovasco::ui::animation {

QWidget* makeAnimationCard(Editor&, const QString&, const AnimationLaneItem& item, bool, QWidget* parent) {
    // A plain row naming the item until the cards' editors are in.
    auto* row = new QLabel(item.label, parent);
    row->setAccessibleName(item.label);
    return row;
}

}  // namespace tovasco::ui::animation
