/*
 * Switches the right side between an audio clip inspector, a transition panel and the two tabs.
 * Changes of the UI state and of the project both lead to refresh(), which asks rightPanelView
 * what to show and rebuilds only when the kind or id differs. The tabs are built once and merely
 * hidden behind the other views, so their contents survive. A clip or transition view is made anew
 * each time and lives inside its own scroll area.
 */
#include "features/properties/right_panel.h"

#include "document/history.h"
#include "features/properties/audio_clip_properties.h"
#include "features/properties/properties_panel.h"
#include "features/properties/transition_picker.h"
#include "files/brand_kit.h"
#include "shell/editor.h"
#include "shell/editor_frame.h"
#include "shell/primitives/primitives.h"

#include <QVBoxLayout>

namespace tovasco::ui {

namespace {

ScrollArea* scrolling(QWidget* content, QWidget* parent) {
    auto* area = new ScrollArea(parent);
    area->setContent(content);
    return area;
}

// A factory that is missing or returns null both lead to the placeholder, so a tab always has
// content.
QWidget* tabContent(Editor& editor, const std::function<QWidget*(Editor&)>& make, const QString& id,
                    const QString& name) {
    if (make)
        if (QWidget* w = make(editor)) return w;
    return new PanelPlaceholder(id, name);
}

}  // namespace

RightPanel::RightPanel(Editor& editor, RightPanelTabs tabs, QWidget* parent) : QWidget(parent), editor_(editor) {
    setSlot(this, "right-panel");
    setAccessibleName(QStringLiteral("Right panel"));
    box_ = new QVBoxLayout(this);
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(0);

    tabs_ = new Tabs(Qt::Horizontal, this);
    tabs_->setListVariant(TabsListVariant::Line);
    tabs_->list()->setAccessibleName(QStringLiteral("Right panel sections"));
    tabs_->setAccessibleName(QStringLiteral("Right panel sections"));
    // Each tab's content scrolls on its own.
    if (!tabs.properties)
        tabs.properties = [](Editor& e) {
            auto* properties = new properties::Inspector(e);
            // The colour fields' "Brand" palette reads the kit each time it opens.
            properties->setBrandColorSource([&e] { return e.context().brandKit().loadBrandKit().colors; });
            return properties;
        };
    tabs_->addTab(QStringLiteral("properties"), QStringLiteral("Properties"),
                  tabContent(editor, tabs.properties, "properties", "Properties"));
    tabs_->addTab(QStringLiteral("animation"), QStringLiteral("Animation"),
                  tabContent(editor, tabs.animation, "animation", "Animation"));
    // Set before the signal is connected, so taking over the stored tab doesn't write it back.
    tabs_->setValue(editor.ui().state().rightTab);
    connect(tabs_, &Tabs::valueChanged, this, [this](const QString& value) { editor_.ui().setRightTab(value); });
    box_->addWidget(tabs_, 1);

    editor_.ui().changed.connect(this, [this](const model::EditorUiState&) { refresh(); });
    editor_.project().changed.connect(this, [this](const model::ProjectPtr&) { refresh(); });
    refresh();
}

void RightPanel::refresh() {
    const RightPanelView next = rightPanelView(*editor_.project().project(), editor_.ui().state());
    // Done before the early return because the view says nothing about which tab is chosen. The
    // comparison also stops a tab change from going round in circles between the widget and the UI
    // state.
    if (tabs_->value() != editor_.ui().state().rightTab) tabs_->setValue(editor_.ui().state().rightTab);
    // A fresh view_ already equals the tabs view, so shown_ is needed for the first call to get
    // through.
    if (shown_ && next == view_) return;
    shown_ = true;
    view_ = next;
    // The old view stays alive until the event loop deletes it, so it is told to retire now, while
    // current_ still points to it.
    if (auto* panel = qobject_cast<TransitionPanel*>(current_.data())) panel->retire();
    if (auto* clip = qobject_cast<AudioClipInspector*>(current_.data())) clip->retire();
    if (scroll_) {
        // Taken down later: this may run inside a handler of the view on show.
        box_->removeWidget(scroll_);
        scroll_->hide();
        scroll_->deleteLater();
    }
    // The pointers would clear themselves only on deletion; cleared here, they keep a further
    // refresh from taking the same view down twice.
    scroll_ = nullptr;
    current_ = nullptr;
    QWidget* content = nullptr;
    if (view_.kind == RightPanelView::Kind::AudioClip)
        content = new AudioClipInspector(editor_, view_.id);
    else if (view_.kind == RightPanelView::Kind::Transition)
        content = new TransitionPanel(editor_, view_.id);
    tabs_->setVisible(content == nullptr);
    if (!content) return;
    current_ = content;
    scroll_ = scrolling(content, this);
    box_->addWidget(scroll_, 1);
    scroll_->show();
}

}  // namespace tovasco::ui
