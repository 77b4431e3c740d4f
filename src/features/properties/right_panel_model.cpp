/*
 * Picks the right panel's view from the project and UI state alone, changing neither.
 */
#include "features/properties/right_panel_model.h"

#include "document/audio_clips.h"

namespace tovasco::ui {

RightPanelView rightPanelView(const model::Project& project, const model::EditorUiState& ui) {
    // A selected clip id that is no longer in the project is passed over in favour of the
    // transition or the tabs.
    if (ui.selectedAudioClipId && model::audioClipById(project, *ui.selectedAudioClipId))
        return {RightPanelView::Kind::AudioClip, *ui.selectedAudioClipId};
    if (ui.transitionFrameId) return {RightPanelView::Kind::Transition, *ui.transitionFrameId};
    return {RightPanelView::Kind::Tabs, {}};
}

}  // namespace tovasco::ui
