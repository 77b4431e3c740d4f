/*
 * Keeps one child panel that fits the current selection and swaps it when the selection calls for
 * another. Project and UI changes both lead to refresh(), which reduces the selected ids to those
 * found in the active frame, derives the mode from their number, and returns early when the
 * present panel still fits. Otherwise the old panel is retired and a new one takes its place in
 * the layout.
 */
#include "features/animation/animation_tab.h"

#include "document/history.h"
#include "document/layer_tree.h"
#include "document/ui_state.h"
#include "features/animation/layer_animation_panel.h"
#include "features/animation/preset_preview.h"
#include "features/properties/right_panel_icons.h"
#include "shell/editor.h"
#include "shell/primitives/panels.h"
#include "shell/primitives/slot.h"

#include <QVBoxLayout>

namespace tovasco::ui::animation {

AnimationTab::AnimationTab(Editor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setSlot(this, "animation-tab");
    box_ = new QVBoxLayout(this);
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(0);
    askDesktopMotion();
    connections_.push_back(editor_.project().changed.connect([this](const model::ProjectPtr&) { refresh(); }));
    connections_.push_back(editor_.ui().changed.connect([this](const model::EditorUiState&) { refresh(); }));
    // Called by hand so that the tab has content before the first signal arrives.
    refresh();
}

AnimationTab::~AnimationTab() = default;

void AnimationTab::refresh() {
    // The selected layers of the active frame, locked ones included.
    std::vector<QString> ids;
    // Without an active frame the list stays empty, which gives the empty state.
    if (const model::FramePtr frame = model::getActiveFrame(editor_.project(), editor_.ui()))
        for (const QString& id : editor_.ui().state().selectedLayerIds)
            if (model::findLayer(frame->layers, id)) ids.push_back(id);
    const Mode mode = ids.empty() ? Mode::None : ids.size() == 1 ? Mode::One : Mode::Several;
    // mode_ starts as None, so without built_ the first refresh with nothing selected would return
    // before the empty state was made.
    if (built_ && mode == mode_) {
        if (mode == Mode::None) return;
        if (mode == Mode::One && ids.front() == layerId_) return;
        if (mode == Mode::Several) {
            if (auto* multi = qobject_cast<MultiLayerAnimationPanel*>(current_.data())) {
                // Several layers reuse their panel. The lists are compared in order, so the same
                // layers selected in another order are handed over again.
                if (multi->layerIds() != ids) multi->setLayers(ids);
                return;
            }
        }
    }
    built_ = true;
    mode_ = mode;
    layerId_ = mode == Mode::One ? ids.front() : QString();
    if (current_) {
        // Deleted once control returns to the event loop: a control of the
        // old panel may be the one whose signal is running.
        box_->removeWidget(current_);
        current_->hide();
        current_->deleteLater();
    }
    QWidget* next = nullptr;
    switch (mode) {
    case Mode::None:
        next = new EmptyState(outlineIcon(QStringLiteral("Sparkles")), QStringLiteral("Select a layer to animate it"),
                              QStringLiteral("Pick something on the canvas, then choose a preset like Fade, Slide or Pop."),
                              this);
        next->setAccessibleName(QStringLiteral("Select a layer to animate it"));
        break;
    case Mode::One: next = new LayerAnimationPanel(editor_, layerId_, this); break;
    case Mode::Several: next = new MultiLayerAnimationPanel(editor_, ids, this); break;
    }
    current_ = next;
    box_->addWidget(next);
}

}  // namespace tovasco::ui::animation
