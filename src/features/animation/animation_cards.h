#pragma once
// The cards of a layer's animation list: one per lane item, a preset group
// card for a group and a block card for a block or an instant marker. A card
// edits its item through the document's commands and opens when its item is
// the editor's selected block; opening a card selects its item.

#include "features/timeline/timeline_logic.h"

#include <QString>

class QWidget;

namespace tovasco::ui {

class Editor;

namespace animation {

QWidget* makeAnimationCard(Editor& editor, const QString& layerId, const AnimationLaneItem& item, bool open,
                           QWidget* parent = nullptr);

}  // namespace animation
}  // namespace tovasco::ui
