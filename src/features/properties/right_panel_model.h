#pragma once
// Which view the right panel shows: the selected audio clip's inspector wins
// over an open transition, which wins over the two tabs.

#include "document/records.h"
#include "document/ui_state.h"

#include <QString>

namespace tovasco::ui {

struct RightPanelView {
    enum class Kind { AudioClip, Transition, Tabs };
    Kind kind = Kind::Tabs;
    QString id;  // the clip's or the frame's id
    bool operator==(const RightPanelView&) const = default;
};

RightPanelView rightPanelView(const model::Project& project, const model::EditorUiState& ui);

}  // namespace tovasco::ui
