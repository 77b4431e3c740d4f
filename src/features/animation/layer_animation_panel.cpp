/*
 * Holds two panels: one lists a layer's animations as cards, the other adds one animation to
 * several layers with a stagger between them. The single panel listens to the project and the UI
 * state, and its refresh() compares what it last showed with the present state to redo as little
 * as possible. The other panel is driven by setLayers() and keeps its delay and order to itself
 * until something is added. Both replace their add popover when its offers change, and their
 * callbacks read the playhead at the time they are called.
 */
#include "features/animation/layer_animation_panel.h"

#include "animation/preset_commands.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/ui_state.h"
#include "features/animation/add_animation_popover.h"
#include "features/animation/preset_gallery.h"
#include "shell/primitives/popover.h"
#include "shell/primitives/tabs.h"
#include "features/animation/animation_cards.h"
#include "features/animation/animation_panel_logic.h"
#include "features/properties/layers_panel_model.h"
#include "features/properties/number_field.h"
#include "features/properties/right_panel_icons.h"
#include "features/properties/section.h"
#include "features/timeline/timeline_logic.h"
#include "render/playback_clock.h"
#include "shell/editor.h"
#include "shell/primitives/select.h"
#include "shell/primitives/slot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace tovasco::ui::animation {

// Both the popovers' footers and the commands that add animations take their time from here, so
// the time shown and the time used are worked out alike.
double animationPlayheadMs(Editor& editor) {
    const auto& s = editor.playback().state();
    return model::activeFrameTimeMs(editor.project(), editor.ui(),
                                    {s.timeMs, s.playing, s.scope == engine::PlaybackScope::Project});
}

namespace {

QLabel* iconLabel(const QIcon& icon, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(icon.pixmap(16, 16));
    label->setFixedSize(16, 16);
    return label;
}

QLabel* headerTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Layer names are the user's own text; as plain text, a name such as "<b>" is shown as typed
    // and not read as markup.
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    // With the width hint ignored, a long layer name cannot make the panel wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// A section's title over its body ("Animations", "Stagger").
QLabel* sectionTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
}

// Removes a widget from its layout and deletes it once control returns to
// the event loop: it may be the one whose signal is running.
void retire(QWidget* widget) {
    if (!widget) return;
    if (QWidget* parent = widget->parentWidget())
        if (QLayout* layout = parent->layout()) layout->removeWidget(widget);
    // The widget lives until the deferred delete, so it is hidden now to keep it from showing
    // beside its replacement.
    widget->hide();
    widget->deleteLater();
}

}  // namespace

// ---------------------------------------------------------------- one layer

LayerAnimationPanel::LayerAnimationPanel(Editor& editor, QString layerId, QWidget* parent)
    : QWidget(parent), editor_(editor), layerId_(std::move(layerId)) {
    setSlot(this, "layer-animation-panel");
    setAccessibleName(QStringLiteral("Layer animations"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(12, 12, 12, 16);
    box->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    icon_ = new QLabel(this);
    icon_->setFixedSize(16, 16);
    header->addWidget(icon_);
    name_ = headerTitle(QString(), this);
    header->addWidget(name_, 1);
    box->addLayout(header);

    auto* section = new QWidget(this);
    section->setAccessibleName(QStringLiteral("Animations"));
    auto* sectionBox = new QVBoxLayout(section);
    sectionBox->setContentsMargins(0, 0, 0, 0);
    sectionBox->setSpacing(8);
    sectionBox->addWidget(sectionTitle(QStringLiteral("Animations"), section));

    headingRow_ = new QHBoxLayout();
    headingRow_->setContentsMargins(0, 0, 0, 0);
    headingRow_->addWidget(new properties::Caption(QStringLiteral("On this layer"), section), 1);
    sectionBox->addLayout(headingRow_);

    // Stands in for the card list while the layer has no animations, with the large add button
    // above this hint.
    empty_ = new QWidget(section);
    emptyBox_ = new QVBoxLayout(empty_);
    emptyBox_->setContentsMargins(0, 0, 0, 0);
    emptyBox_->setSpacing(8);
    emptyBox_->addWidget(new properties::HintText(
        QStringLiteral("Pick a preset like Fade or Slide, or animate one property."), empty_));
    sectionBox->addWidget(empty_);
    section_ = section;

    list_ = new QWidget(section);
    list_->setAccessibleName(QStringLiteral("Animation blocks"));
    listBox_ = new QVBoxLayout(list_);
    listBox_->setContentsMargins(0, 0, 0, 0);
    listBox_->setSpacing(6);
    sectionBox->addWidget(list_);
    box->addWidget(section);
    box->addStretch(1);

    connections_.push_back(editor_.project().changed.connect([this](const model::ProjectPtr&) { refresh(); }));
    connections_.push_back(editor_.ui().changed.connect([this](const model::EditorUiState&) { refresh(); }));
    refresh();
}

LayerAnimationPanel::~LayerAnimationPanel() = default;

// isHidden() asks about the widget's own flag, so the right popover is returned even while the
// panel is not on screen.
AddAnimationPopover* LayerAnimationPanel::addAnimation() const { return empty_->isHidden() ? compact_ : large_; }

// Both popovers are made whether or not the layer has animations; refresh() then shows the one
// that fits, so going from no animations to the first needs no special case.
void LayerAnimationPanel::remakeAdds(const model::Layer& l) {
    const std::vector<const model::AnimationPreset*> presets = offeredPresets(l);
    const std::vector<QString> properties = offeredProperties(l);
    auto remake = [&](AddAnimationPopover*& add, AddAnimationVariant variant) {
        // An open popover keeps its offers until it closes.
        if (add && add->isOpen()) {
            // The lock still takes effect at once, though the offers stay as they are.
            add->setDisabled(l.locked);
            return;
        }
        AddAnimationOptions options;
        options.presets = presets;
        options.properties = properties;
        options.disabled = l.locked;
        options.variant = variant;
        // A function and not a text, because the playhead moves on after the popover is made.
        options.footer = [this] { return playheadFooter(animationPlayheadMs(editor_)); };
        options.onAddPreset = [this](const model::AnimationPreset& preset) { addPreset(preset); };
        options.onAddProperty = [this](const QString& property) { addProperty(property); };
        if (variant == AddAnimationVariant::Compact) {
            auto* next = new AddAnimationPopover(std::move(options), section_);
            // Index 1 is the place right after the caption, which stays correct while the old
            // button is still in the row. On the first pass the old button is null, and retire()
            // accepts that.
            headingRow_->insertWidget(1, next, 0, Qt::AlignRight);
            retire(add);
            // This writes to the member itself, as add is a reference to compact_ or large_.
            add = next;
        } else {
            auto* next = new AddAnimationPopover(std::move(options), empty_);
            emptyBox_->insertWidget(0, next);
            retire(add);
            add = next;
        }
    };
    remake(compact_, AddAnimationVariant::Compact);
    remake(large_, AddAnimationVariant::Large);
}

model::LayerPtr LayerAnimationPanel::layer() const {
    return model::findActiveLayer(editor_.project(), editor_.ui(), layerId_);
}

void LayerAnimationPanel::refresh() {
    const model::LayerPtr l = layer();
    const model::FramePtr frame = model::getActiveFrame(editor_.project(), editor_.ui());
    const double frameMs = frame ? frame->durationMs : 0;
    const std::optional<QString> selected = editor_.ui().state().selectedBlockId;
    // Layers are compared by pointer, so UI signals that change neither the layer, the selection
    // nor the frame length end here. built_ lets the first pass through whatever the remembered
    // values start as.
    if (built_ && l == shownLayer_ && selected == shownSelected_ && frameMs == shownFrameMs_) return;
    built_ = true;
    // Worked out before shownLayer_ is overwritten on the next line.
    const bool layerChanged = l != shownLayer_;
    shownLayer_ = l;
    shownSelected_ = selected;
    shownFrameMs_ = frameMs;
    // The cards are kept while the panel is hidden; if the layer comes back with the same items,
    // they are shown again as they were.
    if (!l) {
        setVisible(false);
        return;
    }
    // Name, icon and offers depend on the layer alone, so a new selection does not replace the
    // popovers.
    if (layerChanged) {
        icon_->setPixmap(layerTypeIcon(l->type).pixmap(16, 16));
        name_->setText(l->name);
        remakeAdds(*l);
    }

    const AnimationLaneItems lanes = animationLaneItems(*l, frameMs);
    const bool any = !lanes.items.empty();
    compact_->setVisible(any);
    empty_->setVisible(!any);
    list_->setVisible(any);
    // Cards follow their item and the open card by themselves: they are made
    // again only when items come, go or change places, so an edit inside a
    // card (a curve drag, a typed value) is never cut off by its own change.
    std::vector<std::pair<QString, LaneItemKind>> items;
    for (const AnimationLaneItem& item : lanes.items) items.emplace_back(item.id, item.kind);
    // The order counts as well as the content. If items a and b become b and a, all cards are made
    // again; if b only gets a new duration and stays second, both cards remain and update
    // themselves.
    if (items == shownItems_ && cards_.size() == items.size()) {
        setVisible(true);
        return;
    }
    shownItems_ = std::move(items);
    // A card that was already deleted elsewhere reads as null through its QPointer, and retire()
    // skips it.
    for (QPointer<QWidget>& card : cards_) retire(card);
    cards_.clear();
    for (const AnimationLaneItem& item : lanes.items) {
        // The selection is passed along so that the card of the selected item can be open from the
        // start after a rebuild.
        QWidget* card = makeAnimationCard(editor_, layerId_, item, selected && *selected == item.id, list_);
        listBox_->addWidget(card);
        cards_.emplace_back(card);
    }
    setVisible(true);
}

void LayerAnimationPanel::addPreset(const model::AnimationPreset& preset) {
    const std::vector<model::AnimationBlock> blocks =
        model::applyPreset(editor_.project(), editor_.ui(), layerId_, preset.id, animationPlayheadMs(editor_));
    // Nothing was added, so the selection stays as it is.
    if (blocks.empty()) return;
    const model::AnimationBlock& first = blocks.front();
    // A group's card is found by its group id and a lone block's card by the block id, so the
    // selection has to use the same one for the new card to open.
    editor_.ui().setSelectedBlockId(first.presetGroupId ? *first.presetGroupId : first.id);
}

void LayerAnimationPanel::addProperty(const QString& property) {
    const std::optional<model::AnimationBlock> block =
        model::addPropertyAnimation(editor_.project(), editor_.ui(), layerId_, property, animationPlayheadMs(editor_));
    // Without a block, the selection is left alone here too.
    if (block) editor_.ui().setSelectedBlockId(block->id);
}

// ---------------------------------------------------------------- several layers

MultiLayerAnimationPanel::MultiLayerAnimationPanel(Editor& editor, std::vector<QString> layerIds, QWidget* parent)
    : QWidget(parent), editor_(editor), delayMs_(staggerDelayDefault), order_(staggerOrderDefault) {
    setSlot(this, "multi-layer-animation-panel");
    setAccessibleName(QStringLiteral("Animate several layers"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(12, 12, 12, 16);
    box->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(iconLabel(outlineIcon(QStringLiteral("MousePointer2")), this));
    title_ = headerTitle(QString(), this);
    header->addWidget(title_, 1);
    box->addLayout(header);

    auto* stagger = new QWidget(this);
    stagger->setAccessibleName(QStringLiteral("Stagger"));
    auto* staggerBox = new QVBoxLayout(stagger);
    staggerBox->setContentsMargins(0, 0, 0, 0);
    staggerBox->setSpacing(8);
    staggerBox->addWidget(sectionTitle(QStringLiteral("Stagger"), stagger));
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    delay_ = new properties::NumberField(QStringLiteral("Delay"), stagger);
    delay_->setAriaLabel(QStringLiteral("Stagger delay"));
    delay_->setRange(staggerDelayMin, staggerDelayMax);
    delay_->setStep(staggerDelayStep);
    delay_->setPrecision(0);
    delay_->setSuffix(QStringLiteral("ms"));
    // The value is clamped and written back, so the field shows the delay that will be used. This
    // does not edit the project; the delay counts only for the next animation added.
    delay_->onChange = [this](double value) {
        delayMs_ = clampStaggerDelay(value);
        delay_->setValue(delayMs_);
    };
    row->addWidget(delay_, 1, Qt::AlignBottom);
    auto* orderColumn = new QVBoxLayout();
    orderColumn->setSpacing(4);
    auto* orderLabel = new properties::Caption(QStringLiteral("Order"), stagger);
    orderColumn->addWidget(orderLabel);
    orderSelect_ = new Select(stagger);
    orderSelect_->setAccessibleName(QStringLiteral("Stagger order"));
    orderSelect_->setSize(SelectSize::Sm);
    for (const StaggerOrderChoice& choice : staggerOrderChoices()) orderSelect_->addItem(choice.label, choice.value);
    // Likewise only remembered, and read when an animation is added.
    connect(orderSelect_, &Select::valueChanged, this, [this](const QString& value) { order_ = value; });
    orderColumn->addWidget(orderSelect_);
    row->addLayout(orderColumn, 1);
    staggerBox->addLayout(row);
    box->addWidget(stagger);

    // A layout of its own keeps the popover's place between the stagger controls and the hint each
    // time it is replaced.
    addBox_ = new QVBoxLayout();
    addBox_->setContentsMargins(0, 0, 0, 0);
    box->addLayout(addBox_);
    box->addWidget(new properties::HintText(QStringLiteral("Select one layer to edit its animations."), this));
    box->addStretch(1);

    // The delay field and the order select were made without values and get them here; setLayers()
    // then writes the title and makes the first popover.
    resetStagger();
    setLayers(std::move(layerIds));
}

MultiLayerAnimationPanel::~MultiLayerAnimationPanel() = default;

void MultiLayerAnimationPanel::resetStagger() {
    delayMs_ = staggerDelayDefault;
    order_ = staggerOrderDefault;
    delay_->setValue(delayMs_);
    orderSelect_->setValue(order_);
}

// Each time the panel is shown the stagger starts from its defaults again, so a delay set for one
// selection is not carried over to a later one.
void MultiLayerAnimationPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    resetStagger();
}

// Looks the layers up afresh on each call and leaves out ids that no longer lead to one.
std::vector<model::LayerPtr> MultiLayerAnimationPanel::layers() const {
    std::vector<model::LayerPtr> out;
    for (const QString& id : layerIds_)
        if (model::LayerPtr l = model::findActiveLayer(editor_.project(), editor_.ui(), id)) out.push_back(l);
    return out;
}

void MultiLayerAnimationPanel::setLayers(std::vector<QString> layerIds) {
    layerIds_ = std::move(layerIds);
    title_->setText(QStringLiteral("Add to ") + QString::number(layerIds_.size()) + QStringLiteral(" layers"));
    rebuildAdd();
}

void MultiLayerAnimationPanel::rebuildAdd() {
    const std::vector<model::LayerPtr> ls = layers();
    const std::vector<const model::AnimationPreset*> presets = offeredPresets(ls);
    std::vector<QString> presetIds;
    // The offers are compared by preset id, which says whether the user would see the same
    // choices.
    for (const model::AnimationPreset* p : presets) presetIds.push_back(p->id);
    std::vector<QString> properties = offeredProperties(ls);
    // The callbacks read layerIds_ when they run, so a popover kept for a new selection with equal
    // offers still adds to the new layers.
    if (add_ && (presetIds == offeredPresetIds_ && properties == offeredProperties_)) return;
    // An open popover is kept, and the remembered offers are deliberately not updated before this
    // point: they still describe the kept popover, so the next call sees the difference and
    // replaces it.
    if (add_ && add_->isOpen()) return;
    offeredPresetIds_ = presetIds;
    offeredProperties_ = properties;
    AddAnimationOptions options;
    options.presets = presets;
    options.properties = std::move(properties);
    options.variant = AddAnimationVariant::Large;
    // The delay is read on each call, so a change in the field reaches the footer without a new
    // popover.
    options.footer = [this] { return staggerFooter(animationPlayheadMs(editor_), delayMs_); };
    options.onAddPreset = [this](const model::AnimationPreset& preset) {
        // One call covers all layers, with the delay and order deciding how their starts are
        // spread. Unlike in the panel for one layer, the selection is not changed afterwards.
        model::applyPresetToLayers(editor_.project(), editor_.ui(), layerIds_, preset.id,
                                   animationPlayheadMs(editor_), delayMs_, order_);
    };
    options.onAddProperty = [this](const QString& property) {
        model::addPropertyAnimationToLayers(editor_.project(), editor_.ui(), layerIds_, property,
                                            animationPlayheadMs(editor_), delayMs_, order_);
    };
    auto* next = new AddAnimationPopover(std::move(options), this);
    addBox_->addWidget(next);
    // The old popover may be the one whose callback led here, so it is retired and not deleted
    // directly.
    retire(add_);
    add_ = next;
}

}  // namespace tovasco::ui::animation
