/*
 * Builds the inspector for several selected layers and writes field edits back to the unlocked
 * ones. The constructor creates the sections once, and setLayers refills their widgets from a new
 * snapshot of the layers. Field callbacks end in perLayer, which hands a recipe and the unlocked
 * ids to env_.updateLayers; width and height pass through scaleBox first. Position and size edits
 * are measured against layers_, so setLayers has to run after the document changes, or the next
 * edit starts from old values.
 */
#include "features/properties/multi_properties.h"

#include "base/numbers.h"
#include "document/arrange.h"
#include "document/clipboard.h"
#include "document/frame_commands.h"
#include "document/layer_tree.h"
#include "features/properties/color_field.h"
#include "features/properties/fill_editor.h"
#include "features/properties/properties_logic.h"
#include "features/properties/number_field.h"
#include "shell/primitives/button.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/tooltip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tovasco::ui::properties {

using model::Layer;

namespace {

// Gives the value shared by all layers, or nullopt when one differs or the list is empty. The
// comparison is exact: opacities 0.5 and 0.501 count as different although both would show as 50.
template <typename T, typename Fn>
std::optional<T> common(const std::vector<model::LayerPtr>& layers, Fn get) {
    if (layers.empty()) return std::nullopt;
    const T first = get(*layers.front());
    for (const auto& l : layers)
        if (!(get(*l) == first)) return std::nullopt;
    return first;
}

bool has(const std::vector<QString>& list, const char* s) { return std::find(list.begin(), list.end(), s) != list.end(); }

// The label is the short text given to the field, while name is what assistive technology gets, so
// "W" can serve both "Width" and "Stroke width".
NumberField* field(const QString& label, const QString& name, const InspectorEnv& env, QWidget* parent) {
    auto* f = new NumberField(label, parent);
    f->setAriaLabel(name);
    f->setTransactionStore(env.controls().project);
    return f;
}

}  // namespace

// Which optional sections exist is settled here from the layers passed in. setLayers neither adds
// nor removes sections, so a selection with other common sections needs a new inspector.
MultiLayerInspector::MultiLayerInspector(const InspectorEnv& env, const std::vector<model::LayerPtr>& layers,
                                         QWidget* parent)
    : QWidget(parent), env_(env), layers_(layers) {
    setSlot(this, "multi-layer-inspector");
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* storage = env.controls().storage;

    // Header.
    auto* header = new QWidget(this);
    setSlot(header, "inspector-header");
    auto* hr = new QHBoxLayout(header);
    hr->setContentsMargins(12, 10, 8, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    count_ = new QLabel(header);
    count_->setStyleSheet("font-weight: 600;");
    lockedNote_ = new HintText(kLockedLayersNote, header);
    texts->addWidget(count_);
    texts->addWidget(lockedNote_);
    hr->addLayout(texts, 1);
    delete_ = new DeleteLayersButton(env_, header);
    hr->addWidget(delete_, 0, Qt::AlignTop);
    box->addWidget(header);

    // Align.
    auto* alignSection = new PropertiesSection("Align", storage, this);
    auto* group = new Button("Group", ButtonVariant::Ghost, ButtonSize::Xs, alignSection);
    setButtonTexts(group, "Group", "Group the selected layers · Ctrl+G");
    // Grouping, like flipping below, works from the store and the UI state, not from layers_, so
    // it bypasses perLayer and its filter for locked layers.
    connect(group, &QPushButton::clicked, this, [this] { model::groupSelectedLayers(env_.store(), env_.ui()); });
    alignSection->addAction(group);
    align_ = new AlignButtons(env_, alignSection);
    alignSection->body()->addWidget(align_);
    auto* flips = new ButtonGroup(alignSection);
    auto* fh = makeIconButton(InspectorIcon::FlipHorizontal, "Flip horizontal", "Flip horizontal · Shift+H", flips);
    auto* fv = makeIconButton(InspectorIcon::FlipVertical, "Flip vertical", "Flip vertical · Shift+V", flips);
    for (Button* b : {fh, fv}) {
        b->setVariant(ButtonVariant::Outline);
        flips->addButton(b);
    }
    connect(fh, &QPushButton::clicked, this, [this] { model::flipSelection(env_.store(), env_.ui(), "horizontal"); });
    connect(fv, &QPushButton::clicked, this, [this] { model::flipSelection(env_.store(), env_.ui(), "vertical"); });
    alignSection->body()->addWidget(flips, 0, Qt::AlignLeft);
    box->addWidget(alignSection);

    // Layout.
    auto* layout = new PropertiesSection("Layout", storage, this);
    auto* grid = new FieldGrid(layout);
    x_ = field("X", "Position X", env_, grid);
    y_ = field("Y", "Position Y", env_, grid);
    w_ = field("W", "Width", env_, grid);
    h_ = field("H", "Height", env_, grid);
    // The same lower bound of 1 is used in setLayers for the shown size and in scaleBox for the
    // divisor; change them together.
    w_->setMin(1);
    h_->setMin(1);
    rotation_ = field(QStringLiteral("↻"), "Rotation", env_, grid);
    rotation_->setSuffix(QStringLiteral("°"));
    for (NumberField* f : {x_, y_, w_, h_, rotation_}) grid->add(f);
    layout->body()->addWidget(grid);
    auto* keep = makeIconButton(InspectorIcon::Unlink, "Keep proportions", "Keep proportions", layout);
    keep->setCheckable(true);
    // Toggling changes no layer. scaleBox reads the flag at the next width or height edit.
    connect(keep, &QPushButton::toggled, this, [this, keep](bool on) {
        keepProportions_ = on;
        keep->setIcon(inspectorIcon(on ? InspectorIcon::Link : InspectorIcon::Unlink));
        setButtonTexts(keep, "Keep proportions", on ? "Proportions locked" : "Keep proportions");
    });
    layout->body()->addWidget(keep, 0, Qt::AlignLeft);
    box->addWidget(layout);
    x_->onChange = [this](double v) {
        // The difference is taken from the rounded edge the field shows, not the exact one. With a
        // box at 10.4 the field shows 10, and typing 15 moves the layers by 5, to 15.4, so
        // fractions and the spacing between moved layers survive. Locked layers count towards the
        // box but stay where they are.
        const double dx = v - base::roundHalfUp(selectionBox(layers_).x);
        perLayer([dx](Layer& l) { l.x = base::roundToHundredths(l.x + dx); });
    };
    y_->onChange = [this](double v) {
        const double dy = v - base::roundHalfUp(selectionBox(layers_).y);
        perLayer([dy](Layer& l) { l.y = base::roundToHundredths(l.y + dy); });
    };
    // Only the edited side is passed, which tells scaleBox the side that drives the other when
    // proportions are kept.
    w_->onChange = [this](double v) { scaleBox(v, std::nullopt); };
    h_->onChange = [this](double v) { scaleBox(std::nullopt, v); };
    rotation_->onChange = [this](double v) { perLayer([v](Layer& l) { l.rotation = model::normalizeAngle(v); }); };
    // Applies fn to each layer's own angle, so differences survive: adding 10 turns 0 and 45 into
    // 10 and 55. A plain value through onChange gives all unlocked layers the same angle instead.
    rotation_->onTransform = [this](std::function<double(double)> fn) {
        perLayer([fn](Layer& l) { l.rotation = model::normalizeAngle(fn(l.rotation)); });
    };

    // Layer.
    const auto sections = model::commonInspectorSections(layers);
    auto* layerSection = new PropertiesSection("Layer", storage, this);
    layerSection->body()->addWidget(new Caption("Opacity", layerSection));
    opacity_ = new SliderField("%", 0, 100, layerSection);
    opacity_->setAriaLabel("Opacity");
    opacity_->setTransactionStore(env_.controls().project);
    // The slider works in percent and the layer stores a fraction, so 50 is written as 0.5;
    // setLayers does the reverse.
    opacity_->onChange = [this](double v) { perLayer([v](Layer& l) { l.opacity = v / 100; }); };
    layerSection->body()->addWidget(opacity_);
    // The caption and the editor are created together, which lets setLayers test fill_ alone
    // before using both.
    if (has(sections, "fill")) {
        fillCaption_ = new Caption("Fill", layerSection);
        layerSection->body()->addWidget(fillCaption_);
        fill_ = new FillEditor(env_.controls(), "Fill", layerSection);
        fill_->onChange = [this](const model::Fill& f) { perLayer([f](Layer& l) { l.fill = f; }); };
        layerSection->body()->addWidget(fill_);
    }
    box->addWidget(layerSection);

    if (has(sections, "stroke")) {
        auto* s = new PropertiesSection("Stroke", storage, this);
        strokeColor_ = new ColorField(env_.controls(), s);
        strokeColor_->setAriaLabel("Stroke color");
        strokeWidth_ = field("W", "Stroke width", env_, s);
        strokeWidth_->setRange(0, 200);
        // Writes only the color, so layers with different stroke widths keep them. The shadow
        // callbacks below likewise change one member each.
        strokeColor_->onChange = [this](const QString& c) { perLayer([c](Layer& l) { l.stroke.color = c; }); };
        strokeWidth_->onChange = [this](double v) { perLayer([v](Layer& l) { l.stroke.width = v; }); };
        strokeWidth_->onTransform = [this](std::function<double(double)> fn) {
            perLayer([fn](Layer& l) { l.stroke.width = fn(l.stroke.width); });
        };
        auto* grid2 = new FieldGrid(s);
        grid2->add(strokeColor_);
        grid2->add(strokeWidth_);
        s->body()->addWidget(grid2);
        box->addWidget(s);
    }
    if (has(sections, "effects")) {
        auto* s = new PropertiesSection("Effects", storage, this);
        shadowColor_ = new ColorField(env_.controls(), s);
        shadowColor_->setAriaLabel("Shadow color");
        shadowBlur_ = field("Blur", "Shadow blur", env_, s);
        shadowBlur_->setRange(0, 300);
        shadowColor_->onChange = [this](const QString& c) { perLayer([c](Layer& l) { l.shadow.color = c; }); };
        shadowBlur_->onChange = [this](double v) { perLayer([v](Layer& l) { l.shadow.blur = v; }); };
        shadowBlur_->onTransform = [this](std::function<double(double)> fn) {
            perLayer([fn](Layer& l) { l.shadow.blur = fn(l.shadow.blur); });
        };
        auto* grid3 = new FieldGrid(s);
        grid3->add(shadowColor_);
        grid3->add(shadowBlur_);
        s->body()->addWidget(grid3);
        box->addWidget(s);
    }
    // Has to come after the last section: the stretch takes the spare height and keeps the
    // sections at the top.
    box->addStretch(1);
    // Must run last, since it fills the widgets created above and decides by their pointers which
    // optional sections to update.
    setLayers(layers);
}

// Lock states come from the snapshot of the last setLayers call, and the order of layers_ is kept.
std::vector<model::LayerPtr> MultiLayerInspector::unlocked() const {
    std::vector<model::LayerPtr> out;
    for (const auto& l : layers_)
        if (!l->locked) out.push_back(l);
    return out;
}

std::vector<QString> MultiLayerInspector::unlockedIds() const {
    std::vector<QString> ids;
    for (const auto& l : unlocked()) ids.push_back(l->id);
    return ids;
}

// Passes ids because layers_ is only a snapshot; the recipe changes whatever layer updateLayers
// hands it. It may run once per layer, so the recipes here capture their values by copy. When all
// layers are locked the id list is empty.
void MultiLayerInspector::perLayer(const std::function<void(Layer&)>& recipe) const {
    env_.updateLayers(unlockedIds(), recipe);
}

// Turns a typed width or height into scale factors for the whole selection box. For a 200 by 100
// box, typing width 300 gives fx = 1.5; with proportions kept fy is 1.5 too and the height becomes
// 150, otherwise fy stays 1. If both sides were given with proportions kept, width would win.
void MultiLayerInspector::scaleBox(std::optional<double> width, std::optional<double> height) {
    const model::Rect box = selectionBox(layers_);
    // Dividing by the rounded size the field shows makes retyping that number a factor of 1. A
    // width of 99.6 shows as 100, so typing 50 gives 0.5. The bound of 1 prevents a division by
    // zero for a flat box, such as one of height 0.
    const double oldW = std::max(1.0, base::roundHalfUp(box.width));
    const double oldH = std::max(1.0, base::roundHalfUp(box.height));
    double fx = 1, fy = 1;
    // Keeps the factor above zero, so a size can neither vanish nor flip: 1 typed for a width of
    // 5000 would give 0.0002 and is raised to 0.001.
    if (width) fx = std::max(0.001, *width / oldW);
    if (height) fy = std::max(0.001, *height / oldH);
    if (keepProportions_) {
        if (width) fy = fx;
        else fx = fy;
    }
    // All layers are scaled against the one box measured before the edit, so the result does not
    // depend on the order in which they are updated.
    perLayer([box, fx, fy](Layer& l) { l = scaledInBox(l, box, fx, fy); });
}

// The list must not be empty when a fill, stroke or effects section exists, because those parts
// read layers.front().
void MultiLayerInspector::setLayers(const std::vector<model::LayerPtr>& layers) {
    layers_ = layers;
    const bool anyLocked = std::any_of(layers.begin(), layers.end(), [](const model::LayerPtr& l) { return l->locked; });
    count_->setText(selectionHeader(layers.size()));
    lockedNote_->setVisible(anyLocked);
    delete_->setLayers(layers);
    // Counts unlocked layers only, while the header counts all of them: with three selected and
    // one locked, the header gets 3 and the align buttons get 2.
    align_->setCount(unlocked().size());
    const model::Rect box = selectionBox(layers);
    x_->setValue(base::roundHalfUp(box.x));
    y_->setValue(base::roundHalfUp(box.y));
    w_->setValue(std::max(1.0, base::roundHalfUp(box.width)));
    h_->setValue(std::max(1.0, base::roundHalfUp(box.height)));
    // Differing angles give nullopt, so the field receives no value instead of one layer's angle.
    rotation_->setValue(common<double>(layers, [](const Layer& l) { return l.rotation; }));
    const auto opacity = common<double>(layers, [](const Layer& l) { return l.opacity; });
    // Rounded only after the comparison, so layers at 0.5 and 0.501 are still treated as mixed.
    opacity_->setValue(opacity ? std::optional<double>(base::roundTo(*opacity * 100, 0)) : std::nullopt);
    if (fill_) {
        const bool same = common<model::Fill>(layers, [](const Layer& l) { return l.fill; }).has_value();
        fillCaption_->setText(same ? "Fill" : "Fill (layers differ; editing sets all)");
        // A single layer that does not accept video fills turns the option off, since an edit
        // writes the same fill to all unlocked layers.
        fill_->setAllowVideo(std::all_of(layers.begin(), layers.end(),
                                         [](const model::LayerPtr& l) { return model::acceptsVideoFill(*l); }));
        // The editor needs one concrete fill, so it gets the first layer's even when they differ;
        // the caption above tells the user so.
        fill_->setValue(layers.front()->fill);
    }
    if (strokeColor_) {
        // The color field also gets a concrete value, the first layer's color when they differ,
        // whereas the width below is passed as nullopt in that case. The shadow fields follow the
        // same pattern.
        strokeColor_->setValue(common<QString>(layers, [](const Layer& l) { return l.stroke.color; })
                                   .value_or(layers.front()->stroke.color));
        strokeWidth_->setValue(common<double>(layers, [](const Layer& l) { return l.stroke.width; }));
    }
    if (shadowColor_) {
        shadowColor_->setValue(common<QString>(layers, [](const Layer& l) { return l.shadow.color; })
                                   .value_or(layers.front()->shadow.color));
        shadowBlur_->setValue(common<double>(layers, [](const Layer& l) { return l.shadow.blur; }));
    }
}

}  // namespace tovasco::ui::properties
