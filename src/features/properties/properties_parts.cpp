/*
 * Builds the controls that the inspectors share and ties them to the project and UI stores.
 * InspectorEnv is the way in: the widgets keep a reference to it, so it must outlive them, and
 * edits to a layer go through its updateLayers, which drops locked layers. LayerSection drives its
 * parts from setLayer, rebuilding a part's widgets or only refreshing them. The diamond, align and
 * delete buttons change nothing until clicked, then call the document functions with the stores as
 * they are at that moment. Their setLayer, setCount and setLayers only bring icons, texts and
 * enabled states up to date.
 */
#include "features/properties/properties_parts.h"

#include "animation/preset_commands.h"
#include "animation/properties.h"
#include "document/arrange.h"
#include "document/layer_tree.h"
#include "features/properties/properties_logic.h"
#include "render/playback_clock.h"
#include "shell/editor.h"
#include "shell/primitives/button.h"
#include "shell/primitives/panels.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/tooltip.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tovasco::ui::properties {

// ---------------------------------------------------------------- environment

InspectorEnv::InspectorEnv(Editor& editor, ControlContext controls) : editor_(editor), controls_(std::move(controls)) {}

model::ProjectStore& InspectorEnv::store() const { return editor_.project(); }
model::EditorUiStore& InspectorEnv::ui() const { return editor_.ui(); }
model::FramePtr InspectorEnv::activeFrame() const { return model::getActiveFrame(store(), ui()); }

// The clock can run over the whole project instead of one frame, so the scope goes along with the
// time to get a position inside the active frame.
double InspectorEnv::playheadMs() const {
    const auto& s = editor_.playback().state();
    return model::activeFrameTimeMs(store(), ui(),
                                    {s.timeMs, s.playing, s.scope == engine::PlaybackScope::Project});
}

bool InspectorEnv::playing() const { return editor_.playback().state().playing; }

// Filters the ids before handing them on: an id that isn't in the active frame, a locked layer and
// a layer under a locked ancestor are all dropped. Without an active frame nothing happens.
void InspectorEnv::updateLayers(const std::vector<QString>& ids,
                                const std::function<void(model::Layer&)>& recipe) const {
    const auto frame = activeFrame();
    if (!frame) return;
    std::vector<QString> unlocked;
    for (const QString& id : ids) {
        const auto where = model::findLayerLocation(frame->layers, id);
        if (!where || where->layer->locked) continue;
        // The layer's own flag isn't enough: an unlocked layer inside a locked group counts as
        // locked too, however deep it sits.
        const bool lockedAbove = std::any_of(where->ancestors.begin(), where->ancestors.end(),
                                             [](const model::LayerPtr& a) { return a->locked; });
        if (!lockedAbove) unlocked.push_back(id);
    }
    model::updateLayers(store(), ui(), unlocked, recipe);
}

// ---------------------------------------------------------------- buttons

Button* makeIconButton(InspectorIcon icon, const QString& name, const QString& tooltip, QWidget* parent) {
    auto* b = new Button(QString(), ButtonVariant::Ghost, ButtonSize::IconXs, parent);
    setButtonIcon(b, icon);
    b->setIconSize(QSize(14, 14));
    setButtonTexts(b, name, tooltip);
    return b;
}

// The icon kind is kept in a dynamic property on the button and compared on the next call. Change
// the icon of such a button only through here, or the stored kind no longer matches and a later
// call may skip the update.
void setButtonIcon(Button* button, InspectorIcon icon) {
    const QVariant kind(static_cast<int>(icon));
    if (button->property("inspectorIcon") == kind) return;
    button->setProperty("inspectorIcon", kind);
    button->setIcon(inspectorIcon(icon));
}

// Writes only what differs, so it can be called on every refresh. The first call for a button
// creates its tooltip, later ones reuse it.
void setButtonTexts(Button* button, const QString& name, const QString& tooltip) {
    if (button->accessibleName() != name) button->setAccessibleName(name);
    Tooltip* tip = nullptr;
    // Looks among the direct children only. After a full pass without a match the last cast leaves
    // tip null, which is what the test below relies on.
    for (QObject* o : button->children())
        if ((tip = qobject_cast<Tooltip*>(o))) break;
    if (!tip) new Tooltip(button, tooltip);
    else if (tip->text() != tooltip) tip->setText(tooltip);
}

// ---------------------------------------------------------------- layer section

LayerSection::LayerSection(const QString& title, const InspectorEnv& env, QWidget* parent)
    : PropertiesSection(title, env.controls().storage, parent), env_(env) {}

// Only queues the part; its widgets appear at the next setLayer. Parts stand in the section in the
// order they were added. A null key means the part is built once and never rebuilt.
void LayerSection::addPart(Key key, Builder build) {
    auto part = std::make_unique<Part>();
    part->key = std::move(key);
    part->build = std::move(build);
    parts_.push_back(std::move(part));
}

// A null layer is ignored, so the section keeps showing the last one. For each part the key is
// worked out for the new layer and compared with the key it was built for; only a difference, or a
// part not built yet, leads to new widgets.
void LayerSection::setLayer(const model::LayerPtr& layer) {
    if (!layer) return;
    layer_ = layer;
    for (auto& part : parts_) {
        const QString key = part->key ? part->key(*layer) : QString();
        if (!part->holder || key != part->built) {
            QWidget* old = part->holder;
            // The refreshers may point at widgets in the old holder, so they go before the builder
            // adds new ones.
            part->refreshers.clear();
            part->holder = new QWidget(content());
            auto* box = new QVBoxLayout(part->holder);
            box->setContentsMargins(0, 0, 0, 0);
            box->setSpacing(8);
            if (old) {
                // Swapping in place keeps the part's position among its neighbours; removing and
                // adding would move it to the end.
                delete body()->replaceWidget(old, part->holder);  // the old item is ours
                old->hide();
                // Deletion waits for the event loop, because the rebuild may have been set off by
                // a signal of a widget inside the old holder.
                old->deleteLater();
            } else {
                body()->addWidget(part->holder);
            }
            part->built = key;
            part->build(box, *layer, part->refreshers);
            // A part that built nothing for this layer is hidden so that it takes no spacing in
            // the section.
            part->holder->setVisible(box->count() > 0);
        }
        // Runs straight after a build as well, so a builder can leave filling in the values to its
        // refreshers.
        for (auto& r : part->refreshers) r(*layer);
    }
    for (auto& r : headerRefreshers_) r(*layer);
}

// The layer is looked up when the update is applied, not when the updater is made. Controls that
// survive a change of layer therefore edit the layer now shown. The updater holds a pointer to
// this section and must not outlive it.
LayerUpdate LayerSection::updater() const {
    return [this](const LayerRecipe& recipe) {
        if (layer_) env_.updateLayers({layer_->id}, recipe);
    };
}

// ---------------------------------------------------------------- animated property button

AnimatedPropertyButton::AnimatedPropertyButton(const InspectorEnv& env, const QString& property, QWidget* parent)
    : QWidget(parent), env_(env), property_(property) {
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    button_ = makeIconButton(InspectorIcon::DiamondEmpty, QString(), QString(), this);
    button_->setFixedSize(20, 20);
    box->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, [this] { clicked(); });
}

// Keeps its own copy of the layer for clicked() to search. Call it again after setPropertyId,
// which stores the id without touching the icon, the texts or the visibility.
void AnimatedPropertyButton::setLayer(const model::Layer& layer) {
    layerId_ = layer.id;
    layer_ = std::make_shared<const model::Layer>(layer);
    const bool can = model::canAnimateProperty(layer, property_);
    setVisible(can);
    // A hidden button keeps its old icon and texts; they are brought up to date when a layer that
    // can animate the property comes in.
    if (!can) return;
    const bool has = std::any_of(layer.animations.begin(), layer.animations.end(),
                                 [&](const model::AnimationBlock& b) { return b.property == property_; });
    const auto frame = env_.activeFrame();
    const double length = frame ? frame->durationMs : 0;
    const QString text = has ? blockSummary(layer, property_, true, length)
                             : "Add " + model::propertyLabel(property_) + " animation";
    setButtonIcon(button_, has ? InspectorIcon::DiamondFilled : InspectorIcon::DiamondEmpty);
    setButtonTexts(button_, text, text);
}

// Looks for a block of the property at the playhead first and adds one there only if none is
// found. Either way the block ends up selected with the "animation" tab open; if adding fails,
// selection and tab stay as they were.
void AnimatedPropertyButton::clicked() {
    if (!layer_) return;
    const double playhead = env_.playheadMs();
    const auto frame = env_.activeFrame();
    const double length = frame ? frame->durationMs : 0;
    std::optional<QString> block = blockAtPlayhead(*layer_, property_, playhead, true, length);
    if (!block) {
        if (auto added = model::addPropertyAnimation(env_.store(), env_.ui(), layerId_, property_, playhead))
            block = added->id;
    }
    if (!block) return;
    env_.ui().setSelectedBlockId(block);
    env_.ui().setRightTab("animation");
}

// ---------------------------------------------------------------- align buttons

AlignButtons::AlignButtons(const InspectorEnv& env, QWidget* parent) : QWidget(parent), env_(env) {
    setSlot(this, "align-buttons");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    struct Edge {
        const char* name;
        const char* mode;
        InspectorIcon icon;
    };
    const Edge edges[] = {{"Align left", "left", InspectorIcon::AlignLeft},
                          {"Align center", "center-x", InspectorIcon::AlignCenter},
                          {"Align right", "right", InspectorIcon::AlignRight},
                          {"Align top", "top", InspectorIcon::AlignTop},
                          {"Align middle", "center-y", InspectorIcon::AlignMiddle},
                          {"Align bottom", "bottom", InspectorIcon::AlignBottom}};
    for (const Edge& e : edges) {
        auto* b = makeIconButton(e.icon, e.name, e.name, this);
        b->setFixedSize(20, 20);
        // Copied into a QString for the lambda to hold, as the loop variable is gone by the time
        // of a click.
        const QString mode = e.mode;
        connect(b, &QPushButton::clicked, this, [this, mode] { model::alignSelectedLayers(env_.store(), env_.ui(), mode); });
        row->addWidget(b);
        align_.push_back({b, e.name});
    }
    separator_ = new Separator(Qt::Vertical, this);
    separator_->setFixedHeight(16);
    row->addSpacing(4);
    row->addWidget(separator_);
    row->addSpacing(4);
    distributeX_ = makeIconButton(InspectorIcon::DistributeHorizontal, "Distribute horizontally",
                                  "Distribute horizontally", this);
    distributeY_ = makeIconButton(InspectorIcon::DistributeVertical, "Distribute vertically", "Distribute vertically",
                                  this);
    connect(distributeX_, &QPushButton::clicked, this,
            [this] { model::distributeSelectedLayers(env_.store(), env_.ui(), "x"); });
    connect(distributeY_, &QPushButton::clicked, this,
            [this] { model::distributeSelectedLayers(env_.store(), env_.ui(), "y"); });
    for (Button* b : {distributeX_, distributeY_}) {
        b->setFixedSize(20, 20);
        row->addWidget(b);
    }
    // Starts in the state for one layer: align works on the canvas, and the separator and
    // distribute buttons are hidden.
    setCount(1);
}

// Count is the number of layers to arrange. With 0 the align buttons are disabled, with 1 their
// tooltips speak of the canvas, from 2 on of the selection. With 2 the distribute buttons show but
// are disabled and their tooltips ask for a third layer; with 3 they work.
void AlignButtons::setCount(size_t count) {
    for (auto& [button, name] : align_) {
        // Only the tooltip follows the count; the accessible name stays the plain one kept in
        // align_.
        setButtonTexts(button, name, name + (count == 1 ? " to the canvas" : " to the selection"));
        button->setEnabled(count >= 1);
    }
    const bool many = count > 1;
    separator_->setVisible(many);
    for (Button* b : {distributeX_, distributeY_}) {
        b->setVisible(many);
        b->setEnabled(count >= 3);
    }
    const QString tipX = count >= 3 ? QStringLiteral("Distribute horizontally") : "Select 3 or more layers to distribute";
    const QString tipY = count >= 3 ? QStringLiteral("Distribute vertically") : "Select 3 or more layers to distribute";
    setButtonTexts(distributeX_, "Distribute horizontally", tipX);
    setButtonTexts(distributeY_, "Distribute vertically", tipY);
}

// ---------------------------------------------------------------- delete button

DeleteLayersButton::DeleteLayersButton(const InspectorEnv& env, QWidget* parent) : QWidget(parent), env_(env) {
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    button_ = makeIconButton(InspectorIcon::Trash, "Delete layer", "Delete layer", this);
    box->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, [this] { model::deleteSelection(env_.store(), env_.ui()); });
}

// Uses two counts: the button's name follows the layers passed in, while the enabled state follows
// the selection in the stores, which must already be current. With two locked layers selected the
// name is for two, and the disabled button's tooltip says to unlock them.
void DeleteLayersButton::setLayers(const std::vector<model::LayerPtr>& layers) {
    const size_t deletable = model::getSelectedLayers(env_.store(), env_.ui()).size();
    const QString name = deleteButtonName(layers.size());
    button_->setEnabled(deletable > 0);
    if (deletable == 0)
        setButtonTexts(button_, name, layers.size() == 1 ? "Unlock it to delete it" : "Unlock them to delete them");
    else
        setButtonTexts(button_, name, name + " · Del");
}

}  // namespace tovasco::ui::properties
