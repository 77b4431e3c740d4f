/*
 * Keeps one inspector widget in step with the selection of the active frame. Document and
 * interface changes run `sync`, which condenses the selection into a key: an unchanged key
 * refreshes the present widget, a new one replaces it. Playback changes take the lighter path
 * through `syncTime`. `current_` and one of the three typed pointers refer to the same widget, so
 * they have to change together.
 */
#include "features/properties/properties_panel.h"

#include "document/clipboard.h"
#include "document/layer_tree.h"
#include "features/properties/canvas_properties.h"
#include "features/properties/properties_parts.h"
#include "features/properties/layer_properties.h"
#include "features/properties/multi_properties.h"
#include "render/playback_clock.h"
#include "shell/editor.h"
#include "shell/primitives/slot.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tovasco::ui::properties {

namespace {

// The selected layers of the active frame, locked ones included, in
// selection order.
std::vector<model::LayerPtr> selectedLayers(Editor& editor) {
    std::vector<model::LayerPtr> out;
    const auto frame = model::getActiveFrame(editor.project(), editor.ui());
    if (!frame) return out;
    // Ids without a layer in this frame are dropped, so two selected ids with one missing show the
    // inspector for a single layer.
    for (const QString& id : editor.ui().state().selectedLayerIds)
        if (auto layer = model::findLayer(frame->layers, id)) out.push_back(layer);
    return out;
}

}  // namespace

Inspector::Inspector(Editor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor), env_(std::make_unique<InspectorEnv>(editor, controlContext(editor))) {
    setSlot(this, "inspector");
    setAccessibleName("Properties");
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->addWidget(scroll_);
    editor.project().changed.connect(this, [this](const model::ProjectPtr&) { sync(); });
    editor.ui().changed.connect(this, [this](const model::EditorUiState&) { sync(); });
    editor.playback().changed.connect(this, [this](const engine::PlaybackClockState&, const engine::PlaybackClockState&) {
        syncTime();
    });
    editor.remounted.connect(this, [this] {
        // Clearing the key forces a rebuild even when the selection is the same.
        shownKey_.clear();
        sync();
    });
    sync();
}

// Defined here because destroying the unique_ptr needs the full InspectorEnv type, which the
// header only declares.
Inspector::~Inspector() = default;

void Inspector::setBrandColorSource(std::function<QStringList()> source) {
    ControlContext controls = env_->controls();
    controls.brandColors = std::move(source);
    // Controls copy their context when they are made: start afresh.
    auto fresh = std::make_unique<InspectorEnv>(editor_, controls);
    if (current_) {
        // Deleted at once, not later, because this widget was built on the `env_` that is replaced
        // just below.
        delete scroll_->takeWidget();
        current_ = nullptr;
        canvas_ = nullptr;
        layer_ = nullptr;
        multi_ = nullptr;
    }
    env_ = std::move(fresh);
    shownKey_.clear();
    sync();
}

void Inspector::sync() {
    const auto layers = selectedLayers(editor_);
    QString key;
    if (layers.empty()) {
        key = "canvas";
    } else if (layers.size() == 1) {
        key = "layer:" + layers.front()->id;
    } else {
        // The ids in order and the shared section names form the key, so a change in either
        // rebuilds the widget, while an edit that leaves both alone only refreshes it. That keeps
        // the controls alive during editing.
        key = "multi";
        for (const auto& l : layers) key += ":" + l->id;
        for (const QString& s : model::commonInspectorSections(layers)) key += "/" + s;
    }
    if (key == shownKey_ && current_) {
        if (canvas_) canvas_->refresh();
        if (layer_) layer_->setLayer(layers.front());
        if (multi_) multi_->setLayers(layers);
        return;
    }
    shownKey_ = key;
    const int scrolled = scroll_->verticalScrollBar()->value();
    // Has to be worked out before the pointers are cleared. Moving from one layer to another
    // doesn't count as the same kind, so that inspector opens at the top.
    const bool sameKind = current_ && ((canvas_ && layers.empty()) || (multi_ && layers.size() > 1));
    QWidget* next = nullptr;
    canvas_ = nullptr;
    layer_ = nullptr;
    multi_ = nullptr;
    if (layers.empty()) next = canvas_ = new CanvasFrameInspector(*env_);
    else if (layers.size() == 1) next = layer_ = new LayerInspector(*env_, layers.front());
    else next = multi_ = new MultiLayerInspector(*env_, layers);
    // Taking the widget out first stops `setWidget` from deleting it on the spot. The change may
    // have come from one of its own controls, whose handler is still running, so deletion waits
    // for the event loop.
    if (QWidget* old = scroll_->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    scroll_->setWidget(next);
    current_ = next;
    if (sameKind) scroll_->verticalScrollBar()->setValue(scrolled);
}

void Inspector::syncTime() {
    if (layer_) layer_->refreshTime();
}

}  // namespace tovasco::ui::properties
