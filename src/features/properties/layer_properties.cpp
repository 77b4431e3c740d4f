/*
 * Builds the inspector panel for one layer and keeps it in step with the document. The constructor
 * picks the sections from the layer's type and lists them in one vector; setLayer then passes each
 * new state of the layer to the header and to that vector. Edits run the other way: a control
 * calls a document command or a section's update function, and the result is shown when the layer
 * comes back through setLayer. Parts of a section carry a key for the state that decides which
 * controls they hold, while refreshers only put new values into existing controls. The inspector
 * itself holds the proportions switch and the starting size of a drag, neither of which is stored
 * in the layer.
 */
#include "features/properties/layer_properties.h"

#include "animation/evaluate.h"
#include "animation/preset_commands.h"
#include "animation/properties.h"
#include "base/numbers.h"
#include "document/arrange.h"
#include "document/clipboard.h"
#include "document/layer_tree.h"
#include "features/properties/kind_sections.h"
#include "features/properties/properties_logic.h"
#include "features/properties/number_field.h"
#include "features/properties/style_sections.h"
#include "features/properties/text_section.h"
#include "shell/primitives/button.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/tooltip.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace tovasco::ui::properties {

using model::Layer;
using model::LayerType;

namespace {

// Decides in one place about the header button, the radius field and the individual corners, so
// these three agree on which types have corners.
bool hasCornerRadius(const Layer& l) {
    return l.type == LayerType::Rect || l.type == LayerType::Image || l.type == LayerType::Video;
}
// Icons have a single size field and groups show just a width. Text and lines do get a height
// field, but heightDisabled turns it off, so it displays the value without taking input.
bool hasHeightField(const Layer& l) { return l.type != LayerType::Icon && l.type != LayerType::Group; }
bool heightDisabled(const Layer& l) { return l.type == LayerType::Text || l.type == LayerType::Line; }
// Leaves exactly the types whose height can be edited: those with a height field that
// heightDisabled doesn't turn off. A new type has to be weighed in all three functions.
bool hasProportions(const Layer& l) {
    return l.type != LayerType::Icon && l.type != LayerType::Group && l.type != LayerType::Text &&
           l.type != LayerType::Line;
}

// `label` is the short text in the field and `name` the one for screen readers. Limits are left to
// the caller, so a field without setRange, setMin or setMax gets none from here.
NumberField* field(const QString& label, const QString& name, const InspectorEnv& env, QWidget* parent) {
    auto* f = new NumberField(label, parent);
    f->setAriaLabel(name);
    f->setTransactionStore(env.controls().project);
    return f;
}

InspectorIcon kindIcon(LayerType type) {
    switch (type) {
    case LayerType::Image: return InspectorIcon::Image;
    case LayerType::Video: return InspectorIcon::Video;
    case LayerType::Group: return InspectorIcon::Group;
    case LayerType::Ellipse: return InspectorIcon::Radial;
    // Text, polygon, star, line and icon layers also end up here and share the rectangle icon.
    default: return InspectorIcon::Rect;
    }
}

// The name in the header: double-clicking it starts a rename.
class NameButton : public QPushButton {
public:
    NameButton(std::function<void()> onDouble, QWidget* parent) : QPushButton(parent), onDouble_(std::move(onDouble)) {
        setFlat(true);
        setSlot(this, "layer-name");
        setStyleSheet("QPushButton { text-align: left; border: none; padding: 0 4px; font-weight: 600; }");
        new Tooltip(this, "Double-click to rename");
    }

protected:
    // The base handler is not called. By default it would treat the second press of a double click
    // as another ordinary press on the button.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && onDouble_) onDouble_();
    }

private:
    std::function<void()> onDouble_;
};

}  // namespace

// Fixes the id and the set of sections for the inspector's whole life. setLayer later changes
// values, not which sections exist, so a layer of another id or type needs a new inspector.
LayerInspector::LayerInspector(const InspectorEnv& env, const model::LayerPtr& layer, QWidget* parent)
    : QWidget(parent), env_(env), id_(layer->id), layer_(layer) {
    setSlot(this, "layer-inspector");
    // Images start with their proportions kept, other types without. This is only the starting
    // value; the button in the Layout section changes it.
    keepProportions_ = layer->type == LayerType::Image;
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    buildHeader();
    box->addWidget(header_);
    // Placed outside body_, like the header, so locking the layer doesn't disable the animation
    // chips.
    auto* animated = buildAnimated();
    box->addWidget(animated);
    sections_.push_back(animated);
    note_ = new HintText(kDesignValueNote, this);
    note_->setContentsMargins(12, 0, 12, 6);
    note_->setVisible(false);
    box->addWidget(note_);

    body_ = new QWidget(this);
    auto* b = new QVBoxLayout(body_);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(0);
    box->addWidget(body_);
    const auto sections = model::layerInspectorSections(*layer).sections;
    // The list holds names as strings, so a name that doesn't match exactly leaves its section out
    // without any error.
    auto has = [&](const char* s) { return std::find(sections.begin(), sections.end(), s) != sections.end(); };
    // A section has to go into both the layout and `sections_`. One missing from the vector would
    // be visible but would not get the layer from setLayer.
    auto add = [&](LayerSection* s) {
        b->addWidget(s);
        sections_.push_back(s);
    };
    add(buildLayout());
    add(buildMotionPath());
    // Text gets its section here because makeKindSection has no case for it; the other kinds go
    // into the slot below.
    if (layer->type == LayerType::Text && has("own")) add(new TextSection(env_, body_));
    kindSlot_ = new QVBoxLayout;
    kindSlot_->setContentsMargins(0, 0, 0, 0);
    kindSlot_->setSpacing(0);
    b->addLayout(kindSlot_);
    // Null for types without a section of their own, such as rectangles, ellipses and text. The
    // slot then stays empty.
    if (auto* kind = buildKindSection(*layer)) {
        kindSlot_->addWidget(kind);
        sections_.push_back(kind);
    }
    add(new LayerPropsSection(env_, body_));
    add(makeRepeatSection(env_, body_));
    if (layer->isGroup()) add(makeComponentSection(env_, body_));
    if (has("fill")) add(new FillSection(env_, *layer, body_));
    if (has("stroke")) add(new StrokeSection(env_, body_));
    if (has("effects")) add(new EffectsSection(env_, body_));
    box->addStretch(1);
    // The controls have no values until now. This first call fills them and needs the header, the
    // note and all sections to exist already.
    setLayer(layer);
}

void LayerInspector::buildHeader() {
    header_ = new QWidget(this);
    setSlot(header_, "inspector-header");
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(12, 10, 8, 6);
    row->setSpacing(2);
    kindLabel_ = new QLabel(header_);
    kindLabel_->setPixmap(inspectorIcon(kindIcon(layer_->type)).pixmap(16, 16));
    row->addWidget(kindLabel_);
    // Uses rename_, which is created on the next line. That works because the lambda runs on a
    // double click and not during construction.
    nameButton_ = new NameButton([this] { rename_->setEditing(true); }, header_);
    rename_ = new InlineRenameField(nameButton_, "Layer name", 80, header_);
    rename_->onRename = [this](const QString& name) { model::renameLayer(env_.store(), env_.ui(), id_, name); };
    row->addWidget(rename_, 1);
    renameButton_ = makeIconButton(InspectorIcon::Pencil, "Rename layer", "Rename layer", header_);
    connect(renameButton_, &QPushButton::clicked, this, [this] { rename_->setEditing(true); });
    visibleButton_ = makeIconButton(InspectorIcon::Eye, "Hide layer", "Hide layer", header_);
    connect(visibleButton_, &QPushButton::clicked, this,
            [this] { model::setLayerVisible(env_.store(), env_.ui(), id_, !layer_->visible); });
    lockButton_ = makeIconButton(InspectorIcon::Unlock, "Lock layer", "Lock layer", header_);
    connect(lockButton_, &QPushButton::clicked, this,
            [this] { model::setLayerLocked(env_.store(), env_.ui(), id_, !layer_->locked); });
    auto* copy = makeIconButton(InspectorIcon::Copy, "Copy style", "Copy style · Ctrl+Alt+C", header_);
    // Copying and pasting a style get the UI state and no layer id, so they act on what that state
    // has selected and not on id_.
    connect(copy, &QPushButton::clicked, this, [this] { model::copyStyle(env_.store(), env_.ui()); });
    auto* paste = makeIconButton(InspectorIcon::Paste, "Paste style", "Paste style · Ctrl+Alt+V", header_);
    connect(paste, &QPushButton::clicked, this, [this] { model::pasteStyle(env_.store(), env_.ui()); });
    delete_ = new DeleteLayersButton(env_, header_);
    for (QWidget* w : {static_cast<QWidget*>(renameButton_), static_cast<QWidget*>(visibleButton_),
                       static_cast<QWidget*>(lockButton_), static_cast<QWidget*>(copy), static_cast<QWidget*>(paste),
                       static_cast<QWidget*>(delete_)})
        row->addWidget(w);
}

// Relies on layer_ being set already, since the delete button takes it from there and not from the
// argument.
void LayerInspector::refreshHeader(const Layer& l) {
    nameButton_->setText(l.name);
    nameButton_->setAccessibleName(l.name);
    rename_->setValue(l.name);
    setButtonIcon(visibleButton_, l.visible ? InspectorIcon::Eye : InspectorIcon::EyeOff);
    // The icon shows the present state and the text names what a click will do: a visible layer
    // has the open eye and the words "Hide layer".
    setButtonTexts(visibleButton_, l.visible ? "Hide layer" : "Show layer", l.visible ? "Hide layer" : "Show layer");
    setButtonIcon(lockButton_, l.locked ? InspectorIcon::Lock : InspectorIcon::Unlock);
    setButtonTexts(lockButton_, l.locked ? "Unlock layer" : "Lock layer", l.locked ? "Unlock layer" : "Lock layer");
    delete_->setLayers({layer_});
}

// Entry point for each new state of the layer. A null layer is ignored and the last one stays, so
// layer_ is never null and the handlers can use it without a test.
void LayerInspector::setLayer(const model::LayerPtr& layer) {
    if (!layer) return;
    // Comes first because refreshHeader and refreshTime read layer_, and a control's handler may
    // do so too.
    layer_ = layer;
    refreshHeader(*layer);
    // A locked layer can't be edited through the body. The header stays enabled, since it holds
    // the button that unlocks the layer.
    body_->setEnabled(!layer->locked);
    for (LayerSection* s : sections_) s->setLayer(layer);
    refreshTime();
}

// Needed by itself as well, because the playhead can move while the layer stays the same. The note
// tells that the fields hold the design value; it is hidden during playback, when it would come
// and go with the animation.
void LayerInspector::refreshTime() {
    note_->setVisible(!env_.playing() && designValueDiffers(*layer_, env_.playheadMs()));
}

// ---------------------------------------------------------------- animated

LayerSection* LayerInspector::buildAnimated() {
    auto* s = new LayerSection("Animated", env_, this);
    s->content()->setAccessibleName("Animated properties");
    // Lists the properties this layer can animate, each with a sign for whether it has a block. A
    // position block without a rotation block gives the entries "+position" and "-rotation". A
    // second position block leaves the key as it is, since the chips stay the same.
    auto key = [](const Layer& l) {
        QStringList k;
        for (const auto& p : model::animatableProperties()) {
            if (!model::canAnimateProperty(l, p.id)) continue;
            const bool has = std::any_of(l.animations.begin(), l.animations.end(),
                                         [&](const model::AnimationBlock& b) { return b.property == p.id; });
            k << (has ? "+" : "-") + p.id;
        }
        return k.join(",");
    };
    s->addPart(key, [this](QVBoxLayout* box, const Layer& l, Refreshers& refreshers) {
        QWidget* parent = box->parentWidget();
        auto* grid = new QWidget(parent);
        auto* flow = new FlowLayout(grid, 4);
        // Two lists keep the animated properties in front of the others, each in the order of the
        // property table.
        std::vector<const model::AnimatableProperty*> with, without;
        for (const auto& p : model::animatableProperties()) {
            if (!model::canAnimateProperty(l, p.id)) continue;
            const bool has = std::any_of(l.animations.begin(), l.animations.end(),
                                         [&](const model::AnimationBlock& b) { return b.property == p.id; });
            (has ? with : without).push_back(&p);
        }
        auto chip = [&](const model::AnimatableProperty* p, bool has) {
            auto* b = new Button(p->label, has ? ButtonVariant::Secondary : ButtonVariant::Outline, ButtonSize::Xs,
                                 grid);
            b->setIcon(inspectorIcon(has ? InspectorIcon::DiamondFilled : InspectorIcon::DiamondEmpty));
            b->setIconSize(QSize(10, 10));
            // The id is copied because the handlers live longer than this build step, which works
            // with pointers into the table.
            const QString id = p->id;
            if (has) {
                b->setAccessibleName(p->label);
                new Tooltip(b, QString());
                // The summary depends on the blocks' timing, which the key doesn't cover, so the
                // tooltip is renewed with each layer. Without an active frame the length counts as
                // 0.
                refreshers.push_back([this, b, id](const Layer& x) {
                    const auto frame = env_.activeFrame();
                    setButtonTexts(b, b->accessibleName(), blockSummary(x, id, false, frame ? frame->durationMs : 0));
                });
            } else {
                setButtonTexts(b, "Add " + p->label + " animation", "Add " + p->label + " animation");
            }
            // A filled chip leads to an existing block, chosen by the playhead; an empty one first
            // adds a block at the playhead. Either way the block is selected and the animation tab
            // opened. If there is no block to show, neither happens.
            connect(b, &QPushButton::clicked, this, [this, id, has] {
                const auto frame = env_.activeFrame();
                const double playhead = env_.playheadMs();
                std::optional<QString> block;
                if (has) block = blockAtPlayhead(*layer_, id, playhead, false, frame ? frame->durationMs : 0);
                else if (auto added = model::addPropertyAnimation(env_.store(), env_.ui(), id_, id, playhead))
                    block = added->id;
                if (!block) return;
                env_.ui().setSelectedBlockId(block);
                env_.ui().setRightTab("animation");
            });
            flow->addWidget(b);
        };
        for (auto* p : with) chip(p, true);
        for (auto* p : without) chip(p, false);
        box->addWidget(grid);
    });
    return s;
}

// ---------------------------------------------------------------- layout

LayerSection* LayerInspector::buildLayout() {
    auto* s = new LayerSection("Layout", env_, body_);
    auto* position = new AnimatedPropertyButton(env_, "position", s);
    auto* rotation = new AnimatedPropertyButton(env_, "rotation", s);
    auto* corner = new AnimatedPropertyButton(env_, "cornerRadius", s);
    auto* align = new AlignButtons(env_, s);
    s->addAction(position);
    s->addAction(rotation);
    s->addAction(corner);
    s->addAction(align);
    s->onHeaderRefresh([position, rotation, corner](const Layer& l) {
        position->setLayer(l);
        rotation->setLayer(l);
        corner->setLayer(l);
        // Runs after the button's own setLayer so that hiding has the last word. A radius
        // animation has no place on types without corners or while the four corners are set one by
        // one.
        if (!hasCornerRadius(l) || l.corners) corner->setVisible(false);
    });
    const LayerUpdate update = s->updater();
    // The four corner fields are built only when the layer has individual corners, so turning
    // these on or off has to change the key. It also makes up for the checkbox having no
    // refresher.
    s->addPart([](const Layer& l) { return QString(l.corners ? "corners" : "radius"); },
               [this, update](QVBoxLayout* box, const Layer& l, Refreshers& refreshers) {
        QWidget* parent = box->parentWidget();
        auto* xy = new FieldGrid(parent);
        auto* x = field("X", "Position X", env_, xy);
        auto* y = field("Y", "Position Y", env_, xy);
        x->onChange = [update](double v) { update([&](Layer& t) { t.x = v; }); };
        y->onChange = [update](double v) { update([&](Layer& t) { t.y = v; }); };
        xy->add(x);
        xy->add(y);
        box->addWidget(xy);

        // Pivot presets and fields.
        auto* pivotRow = new QWidget(parent);
        auto* pr = new QHBoxLayout(pivotRow);
        pr->setContentsMargins(0, 0, 0, 0);
        pr->setSpacing(8);
        auto* presets = new QWidget(pivotRow);
        presets->setAccessibleName("Pivot presets");
        setSlot(presets, "pivot-presets");
        auto* g = new QGridLayout(presets);
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(2);
        std::vector<std::pair<QPushButton*, model::Point>> dots;
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                // Columns give x and rows give y, as fractions of the size: row 0, column 2 is (1,
                // 0), the top right corner. Halves are exact in floating point, so the refresher
                // can find the matching dot with a plain comparison.
                const model::Point p{c * 0.5, r * 0.5};
                auto* dot = new QPushButton(presets);
                dot->setCheckable(true);
                dot->setFixedSize(14, 14);
                dot->setAccessibleName(pivotButtonName(p.x, p.y));
                dot->setStyleSheet("QPushButton { border: 1px solid palette(mid); border-radius: 7px; background: "
                                   "transparent; } QPushButton:checked { background: palette(highlight); "
                                   "border-color: palette(highlight); }");
                const QString id = id_;
                connect(dot, &QPushButton::clicked, this, [this, p] {
                    model::setLayerPivot(env_.store(), env_.ui(), {id_}, p);
                });
                g->addWidget(dot, r, c);
                dots.push_back({dot, p});
            }
        }
        pr->addWidget(presets);
        auto* px = field("Pivot X %", "Pivot X percent", env_, pivotRow);
        auto* py = field("Pivot Y %", "Pivot Y percent", env_, pivotRow);
        // The pivot may lie outside the layer: -100 is one full size before the left or top edge,
        // and 200 one full size past the right or bottom one.
        for (NumberField* f : {px, py}) f->setRange(-100, 200);
        px->onChange = [this](double v) {
            // The command takes both coordinates, so the one not edited is read from the layer as
            // it is now. Typing 25 gives x = 0.25 and leaves y alone; a layer with no pivot of its
            // own supplies the center.
            model::setLayerPivot(env_.store(), env_.ui(), {id_}, {v / 100, layer_->pivotOrCenter().y});
        };
        py->onChange = [this](double v) {
            model::setLayerPivot(env_.store(), env_.ui(), {id_}, {layer_->pivotOrCenter().x, v / 100});
        };
        auto* pivotFields = new QWidget(pivotRow);
        auto* pf = new QVBoxLayout(pivotFields);
        pf->setContentsMargins(0, 0, 0, 0);
        pf->setSpacing(4);
        pf->addWidget(px);
        pf->addWidget(py);
        pr->addWidget(pivotFields, 1);
        box->addWidget(pivotRow);
        auto* reset = new Button("Reset pivot", ButtonVariant::Ghost, ButtonSize::Xs, parent);
        reset->setAccessibleName("Reset pivot");
        new Tooltip(reset, "Reset pivot to the center");
        connect(reset, &QPushButton::clicked, this, [this] { model::resetLayerPivot(env_.store(), env_.ui(), {id_}); });
        box->addWidget(reset, 0, Qt::AlignLeft);
        box->addWidget(new HintText("Hold Alt and drag the dot on the canvas to move it.", parent));

        // Size, proportions and rotation.
        auto* size = new FieldGrid(parent);
        auto* w = field("W", l.type == LayerType::Icon ? "Size" : "Width", env_, size);
        w->setMin(1);
        size->add(w);
        // Remains null for icons and groups. The handlers and the refresher below test it before
        // use.
        NumberField* h = nullptr;
        if (hasHeightField(l)) {
            h = field("H", "Height", env_, size);
            h->setMin(1);
            h->setEnabled(!heightDisabled(l));
            size->add(h);
        }
        // Shared by both size fields; the dimension not being edited is passed as no value. The
        // proportions switch is read at each change, so it also takes effect for controls built
        // earlier.
        const auto resize = [this, update](NumberField* f, std::optional<double> width, std::optional<double> height) {
            const bool keep = keepProportions_;
            update([&](Layer& t) {
                // The first step of a drag stores the layer as it was. Later steps are worked out
                // from that copy and not from the last result: dragging a 200 by 100 layer down to
                // width 1 and back scales from 200 by 100 each time, so rounding can't add up and
                // distort the proportions.
                if (f->isScrubbing() && !sizeScrubStart_) sizeScrubStart_ = t;
                t = resizedLayer(f->isScrubbing() ? *sizeScrubStart_ : t, width, height, keep);
            });
        };
        w->onChange = [w, resize](double v) { resize(w, v, std::nullopt); };
        // Cleared however the drag ended. Otherwise the next drag, in either field, would start
        // from the old copy and bring back outdated values of the whole layer.
        w->onScrubEnded = [this](bool) { sizeScrubStart_.reset(); };
        if (h) {
            h->onChange = [h, resize](double v) { resize(h, std::nullopt, v); };
            h->onScrubEnded = [this](bool) { sizeScrubStart_.reset(); };
        }
        box->addWidget(size);
        Button* keep = nullptr;
        if (hasProportions(l)) {
            keep = makeIconButton(InspectorIcon::Unlink, "Keep proportions", "Keep proportions", parent);
            keep->setCheckable(true);
            // Connected before setChecked below, so a switch that is already on also gets its
            // closed link icon and text. One that is off sends no signal and keeps the look it was
            // built with.
            connect(keep, &QPushButton::toggled, this, [this, keep](bool on) {
                keepProportions_ = on;
                keep->setIcon(inspectorIcon(on ? InspectorIcon::Link : InspectorIcon::Unlink));
                setButtonTexts(keep, "Keep proportions", on ? "Proportions locked" : "Keep proportions");
            });
            keep->setChecked(keepProportions_);
            box->addWidget(keep, 0, Qt::AlignLeft);
        }
        auto* rot = field(QStringLiteral("↻"), "Rotation", env_, parent);
        rot->setSuffix(QStringLiteral("°"));
        // The angle is normalized before it is stored, so the field may show another number than
        // the one typed once the layer comes back.
        rot->onChange = [update](double v) { update([&](Layer& t) { t.rotation = model::normalizeAngle(v); }); };
        auto* rotRow = new FieldGrid(parent);
        rotRow->add(rot);

        // Corners.
        NumberField* radius = nullptr;
        // Starts as four null pointers, which stay null unless the layer was built with individual
        // corners.
        std::array<NumberField*, 4> corners{};
        QLabel* cornerNote = nullptr;
        if (hasCornerRadius(l)) {
            radius = field(QStringLiteral("◜"), "Corner radius", env_, rotRow);
            radius->setMin(0);
            radius->onChange = [update](double v) {
                update([&](Layer& t) {
                    t.cornerRadius = v;
                    // Keeps the four corners equal to the common radius when they exist, so the
                    // new value also shows on a layer that uses them. It doesn't switch them on.
                    if (t.corners) t.corners = std::array<double, 4>{v, v, v, v};
                });
            };
            rotRow->add(radius);
        }
        box->addWidget(rotRow);
        if (hasCornerRadius(l)) {
            auto* individual = new QCheckBox("Individual corners", parent);
            individual->setAccessibleName("Individual corners");
            individual->setChecked(l.corners.has_value());
            // Connected after the box has its starting state, so building the part changes nothing
            // in the document.
            connect(individual, &QCheckBox::toggled, this, [update](bool on) {
                update([&](Layer& t) {
                    if (on) {
                        // The four corners start from the common radius, so turning them on leaves
                        // the shape alone: a radius of 8 becomes 8, 8, 8, 8. Corners that exist
                        // already are kept.
                        if (!t.corners) t.corners = std::array<double, 4>{t.cornerRadius, t.cornerRadius, t.cornerRadius,
                                                                          t.cornerRadius};
                    } else {
                        // The values of the single corners are dropped and cornerRadius applies
                        // again. Editing one corner doesn't touch it, so it still holds the last
                        // common value.
                        t.corners.reset();
                    }
                });
            });
            box->addWidget(individual);
            if (l.corners) {
                auto* grid = new FieldGrid(parent);
                // The order is the index into the layer's array, clockwise from the top left.
                // Labels and names have to keep it, or a field would edit another corner.
                const char* labels[] = {"↖", "↗", "↘", "↙"};
                const char* names[] = {"Top left", "Top right", "Bottom right", "Bottom left"};
                for (size_t i = 0; i < 4; ++i) {
                    corners[i] = field(QString::fromUtf8(labels[i]), QString(names[i]) + " corner radius", env_, grid);
                    corners[i]->setMin(0);
                    corners[i]->onChange = [update, i](double v) {
                        update([&](Layer& t) {
                            // The corners may have been turned off since this field was built;
                            // then the edit is ignored and doesn't bring them back.
                            if (t.corners) (*t.corners)[i] = v;
                        });
                    };
                    grid->add(corners[i]);
                }
                box->addWidget(grid);
                cornerNote = new HintText("Corner radius animation is unavailable while individual corners are on.", parent);
                box->addWidget(cornerNote);
            }
        }

        // Flips.
        auto* flips = new ButtonGroup(parent);
        flips->setAccessibleName("Flip");
        auto* fh = makeIconButton(InspectorIcon::FlipHorizontal, "Flip horizontal", "Flip horizontal · Shift+H", flips);
        auto* fv = makeIconButton(InspectorIcon::FlipVertical, "Flip vertical", "Flip vertical · Shift+V", flips);
        fh->setVariant(ButtonVariant::Outline);
        fv->setVariant(ButtonVariant::Outline);
        flips->addButton(fh);
        flips->addButton(fv);
        // Flips what the UI state has selected, as no layer id is passed.
        connect(fh, &QPushButton::clicked, this, [this] { model::flipSelection(env_.store(), env_.ui(), "horizontal"); });
        connect(fv, &QPushButton::clicked, this, [this] { model::flipSelection(env_.store(), env_.ui(), "vertical"); });
        box->addWidget(flips, 0, Qt::AlignLeft);

        refreshers.push_back([=](const Layer& t) {
            x->setValue(t.x);
            y->setValue(t.y);
            const model::Point pv = t.pivotOrCenter();
            // A pivot that matches none of the nine presets leaves all dots unchecked.
            for (const auto& [dot, p] : dots) dot->setChecked(p == pv);
            px->setValue(pv.x * 100);
            py->setValue(pv.y * 100);
            // Compared with the center itself, so the button is also hidden for a pivot that was
            // explicitly set there.
            reset->setVisible(!(pv == model::Point{0.5, 0.5}));
            w->setValue(t.width);
            if (h) h->setValue(t.height);
            rot->setValue(t.rotation);
            if (radius) {
                // The limit depends on the layer, so it is renewed with each refresh and before
                // the value. In the other order, a larger radius could meet the limit of the
                // previous state.
                radius->setMax(cornerLimit(t));
                radius->setValue(shownCornerRadius(t));
            }
            for (size_t i = 0; i < 4; ++i) {
                // Skips fields that were not built, and layers whose corners are gone while the
                // fields still exist.
                if (!corners[i] || !t.corners) continue;
                corners[i]->setMax(cornerLimit(t));
                corners[i]->setValue((*t.corners)[i]);
            }
            if (cornerNote) {
                // The note matters only to a layer that has a corner radius animation, so it stays
                // hidden for the others.
                const bool animated = std::any_of(t.animations.begin(), t.animations.end(),
                                                  [](const model::AnimationBlock& b) { return b.property == "cornerRadius"; });
                cornerNote->setVisible(animated);
            }
        });
    });
    return s;
}

// ---------------------------------------------------------------- motion path

LayerSection* LayerInspector::buildMotionPath() {
    auto* s = new LayerSection("Motion path", env_, body_);
    const LayerUpdate update = s->updater();
    // The checkbox and the remove button exist only with a path. Adding the first path or removing
    // it changes the key, while going from one preset to another doesn't.
    s->addPart([](const Layer& l) { return QString(l.motionPath ? "path" : "none"); },
               [update](QVBoxLayout* box, const Layer& l, Refreshers& refreshers) {
        QWidget* parent = box->parentWidget();
        auto* kinds = new QWidget(parent);
        auto* row = new QHBoxLayout(kinds);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        const std::pair<const char*, const char*> paths[] = {
            {"arc", "Arc"}, {"s-curve", "S-curve"}, {"orbit", "Orbit"}, {"wave", "Wave"}};
        for (const auto& [kind, label] : paths) {
            auto* b = new Button(label, ButtonVariant::Outline, ButtonSize::Xs, kinds);
            b->setAccessibleName(label);
            const QString k = kind;
            QObject::connect(b, &QPushButton::clicked, b, [update, k] {
                update([&](Layer& t) {
                    model::MotionPath path = model::motionPathPreset(k);
                    // A preset replaces the whole path, so the auto-rotate choice is carried over
                    // from the old one. The first path keeps the setting that comes with its
                    // preset.
                    if (t.motionPath) path.autoOrient = t.motionPath->autoOrient;
                    t.motionPath = path;
                });
            });
            row->addWidget(b);
        }
        row->addStretch(1);
        box->addWidget(kinds);
        if (!l.motionPath) {
            box->addWidget(new HintText("Choose a path, then add Follow path in Animated to move along it.", parent));
            // Without a path nothing here depends on the layer, so no refresher is added.
            return;
        }
        auto* orient = new QCheckBox("Auto-rotate along path", parent);
        orient->setAccessibleName("Auto-rotate along path");
        QObject::connect(orient, &QCheckBox::toggled, orient, [update](bool on) {
            update([&](Layer& t) {
                // Changes an existing path only; ticking the box can't create one.
                if (t.motionPath) t.motionPath->autoOrient = on;
            });
        });
        box->addWidget(orient);
        auto* remove = new Button("Remove path", ButtonVariant::Outline, ButtonSize::Xs, parent);
        remove->setAccessibleName("Remove path");
        new Tooltip(remove, "Remove path");
        QObject::connect(remove, &QPushButton::clicked, remove, [update] { update([](Layer& t) { t.motionPath.reset(); }); });
        box->addWidget(remove, 0, Qt::AlignLeft);
        refreshers.push_back([orient](const Layer& t) {
            // `toggled` also fires when the state is set in code. Without the blocker, showing a
            // layer would write to the document from inside a refresh.
            const QSignalBlocker block(orient);
            orient->setChecked(t.motionPath && t.motionPath->autoOrient);
        });
    });
    return s;
}

// ---------------------------------------------------------------- kind section

LayerSection* LayerInspector::buildKindSection(const Layer& layer) {
    // May return null; the constructor tests for that before it adds the section to the slot and
    // to the vector.
    return makeKindSection(env_, layer, body_);
}

}  // namespace tovasco::ui::properties
