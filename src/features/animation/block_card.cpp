/*
 * Shows one animation block as a card whose body is built from editors chosen by the block's
 * property. The card keeps only ids: an edit goes through a model command to the document, the
 * change signal calls refresh(), and the stored refreshers write the new values back into the
 * editors. Whether the card is open follows the editor's selected block in the same way, so a
 * click on the header changes the selection and not the card itself. The building code adds each
 * editor together with its refresher, then forces a refresh to fill them.
 */
#include "features/animation/block_card.h"

#include "animation/evaluate.h"
#include "animation/preset_commands.h"
#include "animation/properties.h"
#include "animation/text_split.h"
#include "document/layer_tree.h"
#include "features/animation/card_logic.h"
#include "features/animation/easing_picker.h"
#include "features/animation/value_editors.h"
#include "features/properties/number_field.h"
#include "features/properties/properties_icons.h"
#include "features/properties/properties_parts.h"
#include "features/properties/section.h"
#include "shell/primitives/button.h"
#include "shell/primitives/select.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tovasco::ui::animation {

using model::AnimationBlock;
using model::Json;

BlockCard::BlockCard(Editor& editor, const QString& layerId, const QString& blockId, QWidget* parent)
    : AnimationCard(parent), editor_(editor), layerId_(layerId), blockId_(blockId) {
    // Read once: the label names the buttons and editors and is not updated later. If the block is
    // already gone, the label is looked up with an empty property id.
    const auto b = block();
    label_ = model::propertyLabel(b ? b->property : QString());
    const QString lower = label_.toLower();
    auto* duplicate = properties::makeIconButton(properties::InspectorIcon::Copy,
                                                QStringLiteral("Duplicate ") + lower + QStringLiteral(" animation"),
                                                QStringLiteral("Duplicate (placed after)"), this);
    connect(duplicate, &QPushButton::clicked, this, [this] {
        // The command may return no id, and then the selection stays. Otherwise the copy is
        // selected, and a card opens when its block is the selected one.
        if (const auto id = model::duplicateAnimationItem(editor_.project(), editor_.ui(), layerId_, blockId_))
            editor_.ui().setSelectedBlockId(*id);
    });
    auto* remove = properties::makeIconButton(properties::InspectorIcon::Trash,
                                             QStringLiteral("Delete ") + lower + QStringLiteral(" animation"),
                                             QStringLiteral("Delete animation"), this);
    connect(remove, &QPushButton::clicked, this,
            [this] { model::deleteAnimationBlock(editor_.project(), editor_.ui(), layerId_, blockId_); });
    addAction(duplicate);
    addAction(remove);
    // Only the selection is written. refresh() then sees the change and opens or closes the card,
    // so a click and a selection made elsewhere take the same path.
    onToggle = [this] {
        if (isOpen()) editor_.ui().setSelectedBlockId(std::nullopt);
        else editor_.ui().setSelectedBlockId(blockId_);
    };
    // Set before the first refresh(), which can already open the card if its block is selected.
    buildBody = [this](QVBoxLayout* box) { build(box); };
    editor_.project().changed.connect(this, [this](const model::ProjectPtr&) { refresh(); });
    editor_.ui().changed.connect(this, [this](const model::EditorUiState&) { refresh(); });
    refresh();
}

// Looks the block up anew by id and returns a copy, so callers never hold on to an outdated block.
std::optional<AnimationBlock> BlockCard::block(model::LayerPtr* layerOut) const {
    const model::LayerPtr layer = model::findActiveLayer(editor_.project(), editor_.ui(), layerId_);
    // Written before the check, so the caller gets a null layer when none is found. The layer can
    // also be set while the block is missing, so callers test both.
    if (layerOut) *layerOut = layer;
    if (!layer) return std::nullopt;
    for (const AnimationBlock& b : layer->animations)
        if (b.id == blockId_) return b;
    return std::nullopt;
}

// The recipe is handed on with the ids, not with the card's own copy of the block, so it should
// change just the fields it is about.
void BlockCard::update(const std::function<void(AnimationBlock&)>& recipe) {
    model::updateAnimationBlock(editor_.project(), editor_.ui(), layerId_, blockId_, recipe);
}

void BlockCard::refresh() {
    model::LayerPtr layer;
    const auto b = block(&layer);
    // With the block or layer gone, the card keeps what it last showed.
    if (!b || !layer) return;
    const model::AnimatableProperty* property = model::findAnimatableProperty(b->property);
    const bool instant = property && property->instant;
    const model::FramePtr frame = model::getActiveFrame(editor_.project(), editor_.ui());
    // An instant block has no length, so its span starts and ends at the same time. Other blocks
    // also count their stagger, given the frame's duration if there is an active frame.
    const double end = instant ? b->startMs
                               : model::blockEndWithStaggerMs(*b, *layer, frame ? std::optional(frame->durationMs)
                                                                                : std::nullopt);
    setHeader(label_, timeSpanText(b->startMs, end), property ? QColor(property->color) : QColor());
    header()->showPropertyIcon(b->property);
    const bool open = editor_.ui().state().selectedBlockId == blockId_;
    // Handled before the early return below, because selecting a block changes neither the block
    // nor its layer.
    if (open != isOpen()) {
        setOpen(open);
        if (open) scrollIntoView(this);
    }
    // The block is compared by value and the layer by pointer. A UI change that touches neither
    // stops here and leaves the editors alone.
    if (shown_ == b && shownLayer_ == layer) return;
    shown_ = b;
    shownLayer_ = layer;
    // The layer is passed too, since the value editors need it besides the block.
    for (auto& r : refreshers_) r(*b, *layer);
    if (isOpen()) relayout(this);
}

void BlockCard::build(QVBoxLayout* box) {
    model::LayerPtr layer;
    const auto b = block(&layer);
    if (!b || !layer) return;
    const model::AnimatableProperty* property = model::findAnimatableProperty(b->property);
    if (property && property->instant) {
        buildInstant(box);
    } else {
        model::ProjectStore* store = &editor_.project();
        auto* timing = new TimingFields(label_, store, body());
        timing->onStart = [this](double ms) { update([ms](AnimationBlock& x) { x.startMs = ms; }); };
        timing->onDuration = [this](double ms) { update([ms](AnimationBlock& x) { x.durationMs = ms; }); };
        // Each refresher holds a bare pointer to its editor, so the editors under body() must live
        // as long as the list is used.
        refreshers_.push_back(
            [timing](const AnimationBlock& x, const model::Layer&) { timing->setTimes(x.startMs, x.durationMs); });
        box->addWidget(timing);

        easing_ = new EasingPicker(label_, store, true, body());
        easing_->onChange = [this](const model::Easing& e) { update([e](AnimationBlock& x) { x.easing = e; }); };
        refreshers_.push_back([this](const AnimationBlock& x, const model::Layer&) { easing_->setValue(x.easing); });
        box->addWidget(easing_);

        auto* repeat = new RepeatEditor(label_, store, body());
        repeat->onChange = [this](const model::AnimationRepeat& r) {
            update([r](AnimationBlock& x) { x.repeat = r; });
        };
        refreshers_.push_back([repeat](const AnimationBlock& x, const model::Layer&) { repeat->setRepeat(x.repeat); });
        box->addWidget(repeat);

        // Starts from the block's present options, or from defaults if it has none, and changes
        // one field, so setting a wiggle keeps a stored direction. The closures below copy this
        // helper because they outlive build().
        auto options = [this](const std::function<void(model::AnimationOptions&)>& edit) {
            update([edit](AnimationBlock& x) {
                model::AnimationOptions o = x.options.value_or(model::AnimationOptions{});
                edit(o);
                x.options = o;
            });
        };
        // The property is tested once, while building. The editors that depend on it are not
        // swapped by refresh().
        if (b->property == u"count") {
            auto* count = new CountFormatEditor(body());
            count->onChange = [options](const Json& f) { options([f](model::AnimationOptions& o) { o.format = f; }); };
            refreshers_.push_back([count](const AnimationBlock& x, const model::Layer&) {
                count->setFormat(x.options ? x.options->format : std::nullopt);
            });
            box->addWidget(count);
        }
        if (b->property == u"wiggle") {
            auto* wiggle = new WiggleEditor(label_, store, body());
            wiggle->onChange = [options](const model::WiggleOptions& w) {
                options([w](model::AnimationOptions& o) { o.wiggle = w; });
            };
            refreshers_.push_back([wiggle](const AnimationBlock& x, const model::Layer&) {
                wiggle->setOptions(model::wiggleOptions(x));
            });
            box->addWidget(wiggle);
        }
        // The choices come from the registry entry, so an unknown property cannot get this editor.
        if (b->property == u"reveal" && property) {
            auto* holder = new QWidget(body());
            auto* l = new QVBoxLayout(holder);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(4);
            l->addWidget(new properties::Caption(QStringLiteral("Direction"), holder));
            auto* direction = new Select(holder);
            direction->setSize(SelectSize::Sm);
            direction->setAccessibleName(QStringLiteral("Reveal direction"));
            for (const QString& d : property->options) direction->addItem(d, d);
            connect(direction, &Select::valueChanged, this, [options](const QString& d) {
                options([d](model::AnimationOptions& o) { o.direction = d; });
            });
            refreshers_.push_back([direction](const AnimationBlock& x, const model::Layer&) {
                // A block without a stored direction shows "left"; nothing is written until the
                // user picks a value.
                direction->setValue(x.options && x.options->direction ? *x.options->direction : QStringLiteral("left"));
            });
            l->addWidget(direction);
            box->addWidget(holder);
        }
        if (layer->type == model::LayerType::Text && property && property->splittable) {
            auto* split = new TextSplitEditor(label_, store, body());
            split->onChange = [this](const std::optional<model::TextSplit>& s) {
                // The split has its own command, which takes a list of blocks; this card passes
                // only its own. An empty optional is passed on as it is.
                model::setBlocksTextSplit(editor_.project(), editor_.ui(), layerId_, {blockId_}, s);
            };
            refreshers_.push_back(
                [split](const AnimationBlock& x, const model::Layer&) { split->setSplit(x.textSplit); });
            box->addWidget(split);
        }
        const properties::ControlContext context = properties::controlContext(editor_);
        // Adds From first, then To. The flag picks the same field for writing and for reading, so
        // the two editors cannot mix up their values.
        for (const bool to : {false, true}) {
            auto* value = new AnimationValueEditor(to ? QStringLiteral("To") : QStringLiteral("From"), context,
                                                   b->property, body());
            value->onChange = [this, to](const model::AnimationValue& v) {
                update([to, v](AnimationBlock& x) { (to ? x.to : x.from) = v; });
            };
            refreshers_.push_back([value, to](const AnimationBlock& x, const model::Layer& l) {
                // A wiggle block also passes the target from its options; other properties pass an
                // empty string.
                value->setValue(l, to ? x.to : x.from, x.property == u"wiggle" ? model::wiggleOptions(x).target : QString());
            });
            box->addWidget(value);
        }
    }
    // Without the reset, refresh() could find the block and layer unchanged and return early,
    // leaving the new editors unfilled.
    shown_.reset();
    refresh();
}

void BlockCard::buildInstant(QVBoxLayout* box) {
    auto* at = new properties::NumberField(QStringLiteral("At"), body());
    at->setAriaLabel(label_ + QStringLiteral(" time"));
    // The field works in seconds, so its upper limit is 600 s. Typing 1.25 stores 1250 ms, and the
    // refresher below divides by 1000 to show it again.
    at->setRange(0, 600);
    at->setStep(0.1);
    at->setPrecision(2);
    at->setSuffix(QStringLiteral("s"));
    at->setTransactionStore(&editor_.project());
    at->onChange = [this](double s) { update([ms = secondsToMs(s)](AnimationBlock& x) { x.startMs = ms; }); };
    box->addWidget(at);
    auto* outcome = new QLabel(body());
    box->addWidget(outcome);
    // Stays null for instant blocks other than hideShow; the refresher checks it before use.
    Button* flip = nullptr;
    const auto b = block();
    if (b && b->property == u"hideShow") {
        flip = new Button(QStringLiteral("Show"), ButtonVariant::Outline, ButtonSize::Sm, body());
        connect(flip, &QPushButton::clicked, this, [this] {
            // Read at the time of the click, since the block may have changed since the body was
            // built.
            const auto now = block();
            if (!now) return;
            // The kind and the JSON type are checked before get<bool>(). A value that is not an
            // absolute boolean counts as not shown, so the click stores true.
            const bool shown = now->to.kind == model::ValueKind::Absolute && now->to.value.is_boolean() &&
                               now->to.value.get<bool>();
            update([shown](AnimationBlock& x) {
                // From and to get the same value. If to was true, both become false, the outcome
                // reads "→ Hidden" and the button changes to "Show".
                x.from = model::AnimationValue::absolute(!shown);
                x.to = model::AnimationValue::absolute(!shown);
            });
        });
        box->addWidget(flip, 0, Qt::AlignLeft);
    }
    refreshers_.push_back([at, outcome, flip](const AnimationBlock& x, const model::Layer&) {
        at->setValue(x.startMs / 1000);
        const bool absolute = x.to.kind == model::ValueKind::Absolute && x.to.value.is_boolean();
        if (x.property == u"hideShow") {
            const bool hidden = absolute && !x.to.value.get<bool>();
            outcome->setText(QStringLiteral("→ ") + (hidden ? QStringLiteral("Hidden") : QStringLiteral("Shown")));
        } else {
            outcome->setText(QStringLiteral("→ Text changes"));
        }
        if (flip) {
            // The button names what a click will do, not the present state: a stored true offers
            // "Hide". The accessible name is changed along with the text.
            const QString text = absolute && x.to.value.get<bool>() ? QStringLiteral("Hide") : QStringLiteral("Show");
            flip->setText(text);
            flip->setAccessibleName(text);
        }
    });
}

}  // namespace tovasco::ui::animation
