/*
 * Builds the inspector sections for a layer's fill, stroke, effects, opacity and blend mode, and
 * helpers for extra entries, glass and image adjustments. Data goes round in a loop: a control's
 * onChange passes a small edit to the LayerUpdate function, and a refresher pushed while building
 * copies the layer's values back into the control. Section constructors register parts, pairing a
 * key computed from the layer with a builder that fills a box, so widgets that depend on a state,
 * such as an enabled stroke or an entry count, are tied to a key that changes with it. Refreshers
 * hold raw widget pointers and must not run after those widgets are gone.
 */
#include "features/properties/style_sections.h"

#include "animation/preset_commands.h"
#include "animation/properties.h"
#include "base/numbers.h"
#include "document/frame_commands.h"
#include "features/properties/color_field.h"
#include "features/properties/fill_editor.h"
#include "features/properties/properties_logic.h"
#include "features/properties/number_field.h"
#include "render/fills.h"
#include "shell/primitives/button.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/tooltip.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tovasco::ui::properties {

using model::Layer;

namespace {

// Ties a number field to the project store it uses for transactions. The label is the short text,
// such as "W", and the name is the full accessible one, such as "Fill 2 width". Range and onChange
// are left to the caller; the offset fields keep the default range.
NumberField* numberField(const QString& label, const QString& name, const InspectorEnv& env, QWidget* parent) {
    auto* f = new NumberField(label, parent);
    f->setAriaLabel(name);
    f->setTransactionStore(env.controls().project);
    return f;
}

// Puts existing widgets side by side inside a new container, which takes over their ownership. The
// caller still has to add the returned container to a layout.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    // A colour field (first) gets the larger share: its hex text needs it.
    bool first = true;
    for (QWidget* c : widgets) {
        c->setParent(w);
        // Stretch is 3 to 2 when exactly two widgets are given and the first is a ColorField, so
        // color and width split the row 60 to 40 by stretch. Two plain number fields get 2 and 2,
        // equal shares.
        h->addWidget(c, first && widgets.size() == 2 && qobject_cast<ColorField*>(c) ? 3 : 2);
        first = false;
    }
    return w;
}

// Treats a missing list as an empty one. The result is a copy, so changing it does not touch the
// layer until storeList writes it back.
template <typename T>
std::vector<T> listOf(const std::optional<std::vector<T>>& list) {
    return list.value_or(std::vector<T>{});
}

// Keeps the rule that an extra list is either missing or has at least one entry: removing the last
// entry clears the optional instead of leaving an empty vector in the layer.
template <typename T>
void storeList(std::optional<std::vector<T>>& target, std::vector<T> list) {
    if (list.empty()) target.reset();
    else target = std::move(list);
}

// A button in a header that adds or removes the main stroke or shadow.
Button* toggleButton(const QString& word, QWidget* parent) {
    // Starts in the "Add" state; syncToggleButton sets the real one when the header is refreshed
    // with a layer.
    return makeIconButton(InspectorIcon::Plus, "Add " + word, "Add " + word, parent);
}

// Icon, accessible name and tooltip must change together, so that the button always announces what
// the next click does: "Remove stroke" while it is on, "Add stroke" while it is off.
void syncToggleButton(Button* b, const QString& word, bool on) {
    setButtonIcon(b, on ? InspectorIcon::Minus : InspectorIcon::Plus);
    const QString text = (on ? "Remove " : "Add ") + word;
    setButtonTexts(b, text, text);
}

}  // namespace

// ---------------------------------------------------------------- blend mode

BlendModeSelect::BlendModeSelect(QWidget* parent) : Select(parent) {
    setAccessibleName("Blend mode");
    // The first group is listed without a separator or heading; each later group gets both before
    // its modes.
    bool first = true;
    for (const auto& group : blendModeGroups()) {
        if (!first) {
            addSeparator();
            addGroup(group.name);
        }
        first = false;
        for (const auto& [value, label] : group.modes) addItem(label, value);
    }
    // Set before the connection below exists, so choosing the initial value cannot reach onChange.
    setValue("normal");
    // The list works with plain strings, while the layer holds an optional mode; storedBlendMode
    // converts on the way out and setMode on the way in. The callback may be unset, hence the
    // check.
    connect(this, &Select::valueChanged, this, [this](const QString& v) {
        if (onChange) onChange(storedBlendMode(v));
    });
}

// A layer without a stored mode is shown as "normal".
void BlendModeSelect::setMode(const std::optional<QString>& mode) { setValue(mode.value_or("normal")); }

// ---------------------------------------------------------------- extra lists

void buildExtraList(QVBoxLayout* box, ExtraKind kind, const Layer& layer, const InspectorEnv& env,
                    const LayerUpdate& update, Refreshers& refreshers) {
    // One function serves three lists with different element types, so the kind is tested wherever
    // a list is read or written.
    const QString word = kind == ExtraKind::Fill ? "Fill" : kind == ExtraKind::Stroke ? "Stroke" : "Shadow";
    // The count is taken once, at build time, and decides how many groups appear and which buttons
    // are enabled. The sections use the list size as the part's key for this reason: an added or
    // removed entry needs a new build, while a move keeps the size and only needs the refreshers
    // to show the swapped values.
    const size_t count = kind == ExtraKind::Fill     ? listOf(layer.extraFills).size()
                         : kind == ExtraKind::Stroke ? listOf(layer.extraStrokes).size()
                                                     : listOf(layer.extraShadows).size();
    QWidget* parent = box->parentWidget();
    // Moves, removes or changes entry i of the list as one step.
    auto edit = [kind, update](const std::function<void(std::vector<model::Fill>&)>& fills,
                               const std::function<void(std::vector<model::Stroke>&)>& strokes,
                               const std::function<void(std::vector<model::Shadow>&)>& shadows) {
        // Takes one callback per element type and runs only the one for this kind. The lambda
        // captures the callbacks by reference, so update has to run it before returning. Copying
        // the list out, changing it and storing it back within one update makes the whole change a
        // single edit of the layer.
        update([&](Layer& l) {
            if (kind == ExtraKind::Fill) {
                auto list = listOf(l.extraFills);
                fills(list);
                storeList(l.extraFills, std::move(list));
            } else if (kind == ExtraKind::Stroke) {
                auto list = listOf(l.extraStrokes);
                strokes(list);
                storeList(l.extraStrokes, std::move(list));
            } else {
                auto list = listOf(l.extraShadows);
                shadows(list);
                storeList(l.extraShadows, std::move(list));
            }
        });
    };
    for (size_t i = 0; i < count; ++i) {
        // The layer's main fill, stroke or shadow counts as number 1, so extra entry 0 is named
        // "Fill 2", entry 1 "Fill 3" and so on.
        const QString name = word + " " + QString::number(i + 2);
        auto* group = new QFrame(parent);
        setSlot(group, "extra-entry");
        group->setAccessibleName(name);
        group->setObjectName("extraEntry");
        // The border is limited to this frame by its object name. A bare QFrame selector would
        // also match the labels inside, because QLabel derives from QFrame, and would draw a box
        // around each of them.
        group->setStyleSheet("QFrame#extraEntry { border: 1px solid palette(mid); border-radius: 6px; }");
        auto* g = new QVBoxLayout(group);
        g->setContentsMargins(8, 6, 8, 8);
        g->setSpacing(6);
        auto* head = new QHBoxLayout;
        head->setSpacing(2);
        auto* title = new Caption(name, group);
        head->addWidget(title, 1);
        const QString lower = name.toLower();
        auto* up = makeIconButton(InspectorIcon::ArrowUp, "Move " + lower + " up", "Move up", group);
        auto* down = makeIconButton(InspectorIcon::ArrowDown, "Move " + lower + " down", "Move down", group);
        auto* remove = makeIconButton(InspectorIcon::Trash, "Remove " + lower, "Remove", group);
        // The ends of the list have nowhere to go: with three entries, entry 0 cannot move up and
        // entry 2 cannot move down.
        up->setEnabled(i > 0);
        down->setEnabled(i + 1 < count);
        head->addWidget(up);
        head->addWidget(down);
        head->addWidget(remove);
        g->addLayout(head);
        // Both indexes are checked against the list as it is at the click, which may be shorter
        // than when the buttons were built. The check also covers i - 1 for entry 0: the unsigned
        // result wraps to a huge number, fails j < list.size() and leaves the list alone.
        auto swap = [i](auto& list, size_t j) {
            if (i < list.size() && j < list.size()) std::swap(list[i], list[j]);
        };
        // An index that is no longer in the list removes nothing.
        auto erase = [i](auto& list) {
            if (i < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        };
        // The same generic lambda is given three times because edit expects a separate function
        // type for each list; only the one matching the kind runs. Using group as the context
        // object ends the connection when the group is destroyed.
        QObject::connect(up, &QPushButton::clicked, group, [edit, swap, i] {
            edit([&](auto& l) { swap(l, i - 1); }, [&](auto& l) { swap(l, i - 1); }, [&](auto& l) { swap(l, i - 1); });
        });
        QObject::connect(down, &QPushButton::clicked, group, [edit, swap, i] {
            edit([&](auto& l) { swap(l, i + 1); }, [&](auto& l) { swap(l, i + 1); }, [&](auto& l) { swap(l, i + 1); });
        });
        QObject::connect(remove, &QPushButton::clicked, group,
                         [edit, erase] { edit([&](auto& l) { erase(l); }, [&](auto& l) { erase(l); }, [&](auto& l) { erase(l); }); });

        if (kind == ExtraKind::Fill) {
            auto* fill = new FillEditor(env.controls(), name, group);
            // Extra fills do not offer images; only the main fill editor is left with its default
            // for that.
            fill->setAllowImage(false);
            // Replaces the whole fill at position i, not single parts of it. If the entry has gone
            // in the meantime, the change is dropped and the list is stored back as it was.
            fill->onChange = [update, i](const model::Fill& f) {
                update([&](Layer& l) {
                    auto list = listOf(l.extraFills);
                    if (i < list.size()) list[i] = f;
                    storeList(l.extraFills, std::move(list));
                });
            };
            g->addWidget(fill);
            // Looks the entry up by position on every refresh, so after a move this group shows
            // whatever fill now stands at i. A missing entry leaves the editor unchanged.
            refreshers.push_back([fill, i](const Layer& l) {
                const auto list = listOf(l.extraFills);
                if (i < list.size()) fill->setValue(list[i]);
            });
        } else if (kind == ExtraKind::Stroke) {
            auto* color = new ColorField(env.controls(), group);
            color->setAriaLabel(name + " color");
            auto* width = numberField("W", name + " width", env, group);
            // The same limits as for the main stroke's width.
            width->setRange(0, 200);
            // Color and width each write only their own member of the freshly read entry, so an
            // edit to one does not put back an old value of the other.
            color->onChange = [update, i](const QString& c) {
                update([&](Layer& l) {
                    auto list = listOf(l.extraStrokes);
                    if (i < list.size()) list[i].color = c;
                    storeList(l.extraStrokes, std::move(list));
                });
            };
            width->onChange = [update, i](double w) {
                update([&](Layer& l) {
                    auto list = listOf(l.extraStrokes);
                    if (i < list.size()) list[i].width = w;
                    storeList(l.extraStrokes, std::move(list));
                });
            };
            g->addWidget(row(group, {color, width}));
            refreshers.push_back([color, width, i](const Layer& l) {
                const auto list = listOf(l.extraStrokes);
                // Skips the refresh when the list has become shorter than this group expects,
                // since the entry can vanish before the group does.
                if (i >= list.size()) return;
                color->setValue(list[i].color);
                width->setValue(list[i].width);
            });
        } else {
            auto* color = new ColorField(env.controls(), group);
            color->setAriaLabel(name + " color");
            auto* blur = numberField("Blur", name + " blur", env, group);
            blur->setRange(0, 300);
            auto* x = numberField("X", name + " offset X", env, group);
            auto* y = numberField("Y", name + " offset Y", env, group);
            // Shared path for the four shadow fields: finds shadow i in the current list, lets fn
            // change one member and stores the list. The bounds check therefore lives in one
            // place.
            auto set = [update, i](const std::function<void(model::Shadow&)>& fn) {
                update([&](Layer& l) {
                    auto list = listOf(l.extraShadows);
                    if (i < list.size()) fn(list[i]);
                    storeList(l.extraShadows, std::move(list));
                });
            };
            // The inner lambdas refer to the handler's argument, which works only because set and
            // update finish before the handler returns.
            color->onChange = [set](const QString& c) { set([&](model::Shadow& s) { s.color = c; }); };
            blur->onChange = [set](double v) { set([&](model::Shadow& s) { s.blur = v; }); };
            x->onChange = [set](double v) { set([&](model::Shadow& s) { s.offsetX = v; }); };
            y->onChange = [set](double v) { set([&](model::Shadow& s) { s.offsetY = v; }); };
            g->addWidget(row(group, {color, blur}));
            g->addWidget(row(group, {x, y}));
            refreshers.push_back([color, blur, x, y, i](const Layer& l) {
                const auto list = listOf(l.extraShadows);
                if (i >= list.size()) return;
                color->setValue(list[i].color);
                blur->setValue(list[i].blur);
                x->setValue(list[i].offsetX);
                y->setValue(list[i].offsetY);
            });
        }
        box->addWidget(group);
    }
    auto* add = new Button("Add another " + word.toLower(), ButtonVariant::Outline, ButtonSize::Xs, parent);
    add->setIcon(inspectorIcon(InspectorIcon::Plus));
    add->setAccessibleName("Add another " + word.toLower());
    // Only disables the button at the limit; the click handler tests the limit again on the
    // current list, which may have grown since the build.
    add->setEnabled(count < kMaxExtraEntries);
    QObject::connect(add, &QPushButton::clicked, add, [update, kind] {
        update([&](Layer& l) {
            if (kind == ExtraKind::Fill) {
                auto list = listOf(l.extraFills);
                if (list.size() < kMaxExtraEntries) list.push_back(newExtraFill());
                storeList(l.extraFills, std::move(list));
            } else if (kind == ExtraKind::Stroke) {
                auto list = listOf(l.extraStrokes);
                // A new stroke is created from the main stroke's current width, while a new fill
                // or shadow needs nothing from the layer.
                if (list.size() < kMaxExtraEntries) list.push_back(newExtraStroke(l.stroke.width));
                storeList(l.extraStrokes, std::move(list));
            } else {
                auto list = listOf(l.extraShadows);
                if (list.size() < kMaxExtraEntries) list.push_back(newExtraShadow());
                storeList(l.extraShadows, std::move(list));
            }
        });
    });
    box->addWidget(add, 0, Qt::AlignLeft);
}

// ---------------------------------------------------------------- glass

void buildGlassControls(QVBoxLayout* box, const Layer&, const InspectorEnv& env, const LayerUpdate& update,
                        Refreshers& refreshers) {
    QWidget* parent = box->parentWidget();
    box->addWidget(new Caption("Background blur", parent));
    auto* frosted = new Button("Frosted glass", ButtonVariant::Outline, ButtonSize::Xs, parent);
    frosted->setIcon(inspectorIcon(InspectorIcon::Sparkles));
    frosted->setAccessibleName("Frosted glass");
    new Tooltip(frosted, "A see-through, blurred card with a soft edge");
    // The preset edits the layer in one update; the slider below then picks up its blur through
    // the refresher.
    QObject::connect(frosted, &QPushButton::clicked, frosted, [update] { update([](Layer& l) { applyFrostedGlass(l); }); });
    box->addWidget(frosted, 0, Qt::AlignLeft);
    auto* blur = new SliderField("px", 0, 100, parent);
    blur->setAriaLabel("Background blur");
    blur->setTransactionStore(env.controls().project);
    // A blur of zero is stored as no blur at all, so the layer has one form for "off". Dragging to
    // 12 stores 12, and dragging back to 0 clears the value; the refresher shows a cleared value
    // as 0.
    blur->onChange = [update](double v) {
        update([&](Layer& l) {
            if (v <= 0) l.backdropBlur.reset();
            else l.backdropBlur = v;
        });
    };
    box->addWidget(blur);
    refreshers.push_back([blur](const Layer& l) { blur->setValue(l.backdropBlur.value_or(0)); });
}

void buildGlassTint(QVBoxLayout* box, const Layer& layer, const InspectorEnv& env, const LayerUpdate& update,
                    Refreshers& refreshers) {
    // Without a background blur there is nothing to tint, so the box stays empty. EffectsSection
    // includes the same test in the part's key, which lets the tint controls appear once the blur
    // rises above zero.
    if (layer.backdropBlur.value_or(0) <= 0) return;
    QWidget* parent = box->parentWidget();
    box->addWidget(new Caption("Tint", parent));
    auto* tint = new ColorField(env.controls(), parent);
    tint->setAriaLabel("Glass tint color");
    // Color and strength belong to one optional tint, so each handler hands the current tint,
    // possibly missing, to a helper and stores the complete result.
    tint->onChange = [update](const QString& c) { update([&](Layer& l) { l.glassTint = tintWithColor(l.glassTint, c); }); };
    auto* strength = new SliderField("%", 0, 100, parent);
    strength->setAriaLabel("Glass tint strength");
    strength->setTransactionStore(env.controls().project);
    strength->onChange = [update](double v) {
        update([&](Layer& l) { l.glassTint = tintWithStrength(l.glassTint, v); });
    };
    box->addWidget(tint);
    box->addWidget(strength);
    box->addWidget(new HintText("Blurs the layers behind this one in the same frame. Inside masked or blended groups, "
                                "and during transitions, only layers in the same group are blurred.",
                                parent));
    refreshers.push_back([tint, strength](const Layer& l) {
        // A missing tint is displayed as white at strength 0; showing it this way writes nothing
        // to the layer.
        tint->setValue(l.glassTint ? l.glassTint->color : QStringLiteral("#ffffff"));
        // The amount is kept as a fraction and shown in percent. Rounding hides floating point
        // noise: 0.29 times 100 comes out just under 29 and is shown as 29.
        strength->setValue(l.glassTint ? base::roundHalfUp(l.glassTint->amount * 100) : 0);
    });
}

// ---------------------------------------------------------------- adjust

void buildAdjustControls(QVBoxLayout* box, const QString& prefix, const InspectorEnv& env, const LayerUpdate& update,
                         Refreshers& refreshers) {
    QWidget* parent = box->parentWidget();
    box->addWidget(new Caption("Adjust", parent));
    auto* looks = new QWidget(parent);
    auto* flow = new QHBoxLayout(looks);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setSpacing(4);
    for (const auto& look : engine::adjustmentPresets()) {
        auto* b = new Button(look.name, ButtonVariant::Outline, ButtonSize::Xs, looks);
        b->setAccessibleName(look.name);
        new Tooltip(b, look.name + " look");
        // Copied so that the click handler owns its values and does not depend on the loop
        // variable, which is gone by then.
        const model::ImageAdjustments values = look.adjustments;
        QObject::connect(b, &QPushButton::clicked, b, [update, values] {
            update([&](Layer& l) {
                model::ImageAdjustments a = values;
                // A look replaces all the adjustment values but keeps the layer's existing extra
                // data, which does not belong to the look.
                if (l.adjustments) a.extra = l.adjustments->extra;
                l.adjustments = a;
            });
        });
        flow->addWidget(b);
    }
    flow->addStretch(1);
    box->addWidget(looks);
    auto* reset = new Button("Reset", ButtonVariant::Ghost, ButtonSize::Xs, parent);
    reset->setAccessibleName("Reset");
    new Tooltip(reset, "Reset " + prefix.toLower() + " adjustments");
    // Stores the neutral set instead of clearing the field, so the layer still has adjustments
    // after a reset.
    QObject::connect(reset, &QPushButton::clicked, reset,
                     [update] { update([](Layer& l) { l.adjustments = engine::neutralAdjustments(); }); });
    box->addWidget(reset, 0, Qt::AlignLeft);
    // One row per slider. The member pointer names the value the slider edits, so a single loop
    // can build, write and refresh all of them; another plain double adjustment needs only another
    // row.
    struct Slider {
        const char* caption;
        const char* suffix;
        const char* name;
        double min, max, step;
        int precision;
        double model::ImageAdjustments::*field;
    };
    // The names start with a space because they are appended to the prefix: "Photo" gives "Photo
    // brightness". The first three run from -100 to 100 in whole steps, while blur cannot be
    // negative and moves by 0.5 with one decimal.
    const Slider sliders[] = {
        {"Brightness", "%", " brightness", -100, 100, 1, 0, &model::ImageAdjustments::brightness},
        {"Contrast", "%", " contrast", -100, 100, 1, 0, &model::ImageAdjustments::contrast},
        {"Saturation", "%", " saturation", -100, 100, 1, 0, &model::ImageAdjustments::saturation},
        {"Blur", "px", " blur", 0, 20, 0.5, 1, &model::ImageAdjustments::blur},
    };
    for (const Slider& s : sliders) {
        box->addWidget(new Caption(s.caption, parent));
        auto* slider = new SliderField(s.suffix, s.min, s.max, parent);
        slider->setAriaLabel(prefix + s.name);
        slider->setStep(s.step);
        slider->setPrecision(s.precision);
        slider->setTransactionStore(env.controls().project);
        // Copied out of the table, which is local to this function and no longer exists when the
        // handlers run.
        auto field = s.field;
        slider->onChange = [update, field](double v) {
            update([&](Layer& l) {
                // Starts from the neutral set when the layer has no adjustments yet, so moving
                // contrast to 20 leaves the other values neutral. With existing adjustments, only
                // this one member changes.
                model::ImageAdjustments a = l.adjustments.value_or(engine::neutralAdjustments());
                a.*field = v;
                l.adjustments = a;
            });
        };
        refreshers.push_back([slider, field](const Layer& l) {
            // A layer without adjustments puts the sliders at their neutral values.
            slider->setValue(l.adjustments.value_or(engine::neutralAdjustments()).*field);
        });
        box->addWidget(slider);
    }
}

// ---------------------------------------------------------------- fill

FillSection::FillSection(const InspectorEnv& env, const Layer& layer, QWidget* parent)
    : LayerSection(layer.type == model::LayerType::Text ? "Text color" : "Fill", env, parent) {
    animated_ = new AnimatedPropertyButton(env, "fill", this);
    addAction(animated_);
    onHeaderRefresh([this](const Layer& l) {
        // The button follows the fill: it stands for "gradient" only when the fill is a gradient
        // and this layer can animate one, otherwise for "fill". The property is chosen before the
        // layer is passed on, so that the button reads the layer with the right property.
        animated_->setPropertyId(l.fill.isGradient() && model::canAnimateProperty(l, "gradient") ? "gradient" : "fill");
        animated_->setLayer(l);
    });
    const LayerUpdate update = updater();
    // The title was chosen from the layer type at construction, so the editor is labelled "Text
    // color" for text and "Fill" for anything else.
    const QString label = title();
    // No key is given because the same editor serves every state of the fill; whatever varies with
    // the layer is set in the refresher.
    addPart({}, [this, label, update](QVBoxLayout* box, const Layer&, Refreshers& refreshers) {
        auto* editor = new FillEditor(env_.controls(), label, box->parentWidget());
        editor->onChange = [update](const model::Fill& f) { update([&](Layer& l) { l.fill = f; }); };
        box->addWidget(editor);
        refreshers.push_back([editor](const Layer& l) {
            // Whether video is offered depends on the layer, so it is updated at each refresh,
            // ahead of the value.
            editor->setAllowVideo(model::acceptsVideoFill(l));
            editor->setValue(l.fill);
        });
    });
    // The joined kinds form the key, for example "spin,shift", so the buttons are tied to the
    // exact set of loops on offer. No kinds give an empty key and an empty box.
    addPart([](const Layer& l) {
                QStringList kinds;
                for (const QString& k : model::gradientLoopKinds(l)) kinds << k;
                return kinds.join(",");
            },
            [this](QVBoxLayout* box, const Layer& l, Refreshers&) {
                const auto kinds = model::gradientLoopKinds(l);
                if (kinds.empty()) return;
                QWidget* parent = box->parentWidget();
                box->addWidget(new Caption("Animate gradient", parent));
                auto* buttons = new QWidget(parent);
                auto* h = new QHBoxLayout(buttons);
                h->setContentsMargins(0, 0, 0, 0);
                h->setSpacing(4);
                for (const QString& kind : kinds) {
                    // Any kind other than "spin" and "shift" is labelled as the pulse, here and in
                    // the tooltip; a new kind needs its own case in both.
                    const QString text = kind == "spin" ? "Spin" : kind == "shift" ? "Shift colors" : "Pulse";
                    const QString tip = kind == "spin"    ? "Turn the gradient round and round"
                                        : kind == "shift" ? "Move the colors along, back and forth"
                                                          : "Grow and shrink the radial gradient";
                    auto* b = new Button(text, ButtonVariant::Outline, ButtonSize::Xs, buttons);
                    b->setAccessibleName(text);
                    new Tooltip(b, tip);
                    const QString id = l.id;
                    QObject::connect(b, &QPushButton::clicked, b, [this, id, kind] {
                        model::addGradientLoop(env_.store(), env_.ui(), id, kind);
                    });
                    h->addWidget(b);
                }
                h->addStretch(1);
                box->addWidget(buttons);
            });
    // The key tells a visible but empty list, "0", from lists that are not shown, which give an
    // empty string. The "Add another" button is needed in the first case and not in the second.
    addPart([](const Layer& l) { return showsExtraLists(l) ? QString::number(listOf(l.extraFills).size()) : QString(); },
            [this, update](QVBoxLayout* box, const Layer& l, Refreshers& refreshers) {
                if (showsExtraLists(l)) buildExtraList(box, ExtraKind::Fill, l, env_, update, refreshers);
            });
}

// ---------------------------------------------------------------- stroke

StrokeSection::StrokeSection(const InspectorEnv& env, QWidget* parent) : LayerSection("Stroke", env, parent) {
    auto* toggle = toggleButton("stroke", this);
    addAction(toggle);
    const LayerUpdate update = updater();
    // Flips only the enabled flag. Color and width stay in the layer, so switching the stroke off
    // and on again brings back the same look.
    QObject::connect(toggle, &QPushButton::clicked, this,
                     [update] { update([](Layer& l) { l.stroke.enabled = !l.stroke.enabled; }); });
    onHeaderRefresh([toggle](const Layer& l) { syncToggleButton(toggle, "stroke", l.stroke.enabled); });
    // The key changes only when the stroke is switched on or off. Editing the color or width
    // leaves it alone, so the field in use is not replaced during the edit.
    addPart([](const Layer& l) { return l.stroke.enabled ? QStringLiteral("on") : QString(); },
            [this, update](QVBoxLayout* box, const Layer& l, Refreshers& refreshers) {
                if (!l.stroke.enabled) return;
                auto* color = new ColorField(env_.controls(), box->parentWidget());
                color->setAriaLabel("Stroke color");
                auto* width = numberField("W", "Stroke width", env_, box->parentWidget());
                width->setRange(0, 200);
                color->onChange = [update](const QString& c) { update([&](Layer& x) { x.stroke.color = c; }); };
                width->onChange = [update](double w) { update([&](Layer& x) { x.stroke.width = w; }); };
                box->addWidget(row(box->parentWidget(), {color, width}));
                refreshers.push_back([color, width](const Layer& x) {
                    color->setValue(x.stroke.color);
                    width->setValue(x.stroke.width);
                });
            });
    // Kept apart from the main stroke's part so that adding or removing an extra stroke does not
    // call for new main fields.
    addPart([](const Layer& l) { return showsExtraLists(l) ? QString::number(listOf(l.extraStrokes).size()) : QString(); },
            [this, update](QVBoxLayout* box, const Layer& l, Refreshers& refreshers) {
                if (showsExtraLists(l)) buildExtraList(box, ExtraKind::Stroke, l, env_, update, refreshers);
            });
}

// ---------------------------------------------------------------- effects

EffectsSection::EffectsSection(const InspectorEnv& env, QWidget* parent) : LayerSection("Effects", env, parent) {
    auto* toggle = toggleButton("shadow", this);
    addAction(toggle);
    const LayerUpdate update = updater();
    // As with the stroke, only the flag changes and the shadow's other values are kept.
    QObject::connect(toggle, &QPushButton::clicked, this,
                     [update] { update([](Layer& l) { l.shadow.enabled = !l.shadow.enabled; }); });
    onHeaderRefresh([toggle](const Layer& l) { syncToggleButton(toggle, "shadow", l.shadow.enabled); });
    // The key joins the layer's flag with this section's own moreOptions_: an enabled shadow gives
    // "1:0" with the offsets hidden and "1:1" with them shown. Without the second part, opening
    // the options would not count as a change.
    addPart([this](const Layer& l) { return QString("%1:%2").arg(l.shadow.enabled).arg(moreOptions_); },
            [this, update](QVBoxLayout* box, const Layer& l, Refreshers& refreshers) {
                if (!l.shadow.enabled) return;
                QWidget* parent = box->parentWidget();
                auto* color = new ColorField(env_.controls(), parent);
                color->setAriaLabel("Shadow color");
                auto* blur = numberField("Blur", "Shadow blur", env_, parent);
                blur->setRange(0, 300);
                color->onChange = [update](const QString& c) { update([&](Layer& x) { x.shadow.color = c; }); };
                blur->onChange = [update](double v) { update([&](Layer& x) { x.shadow.blur = v; }); };
                box->addWidget(row(parent, {color, blur}));
                auto* more = new Button(moreOptions_ ? "Fewer options" : "More options", ButtonVariant::Link,
                                        ButtonSize::Xs, parent);
                more->setAccessibleName(more->text());
                QObject::connect(more, &QPushButton::clicked, this, [this] {
                    // This state belongs to the section, not the layer, so no update is made;
                    // passing the same layer again lets the changed key take effect. The call is
                    // queued because a rebuild replaces this very button, which must not be
                    // destroyed while its clicked signal is still being delivered.
                    moreOptions_ = !moreOptions_;
                    // Rebuilt after this click has finished.
                    QMetaObject::invokeMethod(this, [this] { setLayer(layer()); }, Qt::QueuedConnection);
                });
                box->addWidget(more, 0, Qt::AlignLeft);
                // Both stay null while the options are hidden, and the refresher below tests for
                // that. The shadow's offsets still apply and keep their values.
                NumberField* x = nullptr;
                NumberField* y = nullptr;
                if (moreOptions_) {
                    x = numberField("X", "Shadow offset X", env_, parent);
                    y = numberField("Y", "Shadow offset Y", env_, parent);
                    x->onChange = [update](double v) { update([&](Layer& s) { s.shadow.offsetX = v; }); };
                    y->onChange = [update](double v) { update([&](Layer& s) { s.shadow.offsetY = v; }); };
                    box->addWidget(row(parent, {x, y}));
                }
                refreshers.push_back([color, blur, x, y](const Layer& s) {
                    color->setValue(s.shadow.color);
                    blur->setValue(s.shadow.blur);
                    if (x) x->setValue(s.shadow.offsetX);
                    if (y) y->setValue(s.shadow.offsetY);
                });
            });
    // Has its own part and count, independent of whether the main shadow is enabled or its options
    // are open.
    addPart([](const Layer& l) { return showsExtraLists(l) ? QString::number(listOf(l.extraShadows).size()) : QString(); },
            [this, update](QVBoxLayout* box, const Layer& l, Refreshers& refreshers) {
                if (showsExtraLists(l)) buildExtraList(box, ExtraKind::Shadow, l, env_, update, refreshers);
            });
    // The blur slider stays while its drag makes the tint appear.
    addPart([](const Layer& l) { return showsGlass(l) ? QStringLiteral("glass") : QString(); },
            [this, update](QVBoxLayout* box, const Layer& l, Refreshers& refreshers) {
                if (showsGlass(l)) buildGlassControls(box, l, env_, update, refreshers);
            });
    // The key depends on the blur being above zero, not on its size: dragging from 5 to 40 keeps
    // "tint" and the same controls, while reaching 0 empties the key and removes them.
    addPart([](const Layer& l) {
                return showsGlass(l) && l.backdropBlur.value_or(0) > 0 ? QStringLiteral("tint") : QString();
            },
            [this, update](QVBoxLayout* box, const Layer& l, Refreshers& refreshers) {
                if (showsGlass(l)) buildGlassTint(box, l, env_, update, refreshers);
            });
}

// ---------------------------------------------------------------- layer

LayerPropsSection::LayerPropsSection(const InspectorEnv& env, QWidget* parent) : LayerSection("Layer", env, parent) {
    animated_ = new AnimatedPropertyButton(env, "opacity", this);
    addAction(animated_);
    onHeaderRefresh([this](const Layer& l) { animated_->setLayer(l); });
    const LayerUpdate update = updater();
    // Opacity and blend mode always have the same widgets, so the part needs no key and relies on
    // its refresher alone.
    addPart({}, [this, update](QVBoxLayout* box, const Layer&, Refreshers& refreshers) {
        QWidget* parent = box->parentWidget();
        box->addWidget(new Caption("Opacity", parent));
        auto* opacity = new SliderField("%", 0, 100, parent);
        opacity->setAriaLabel("Opacity");
        opacity->setTransactionStore(env_.controls().project);
        // The slider works in percent and the layer stores a fraction: 45 becomes 0.45.
        opacity->onChange = [update](double v) { update([&](Layer& l) { l.opacity = v / 100; }); };
        box->addWidget(opacity);
        box->addWidget(new Caption("Blend", parent));
        auto* blend = new BlendModeSelect(parent);
        blend->onChange = [update](const std::optional<QString>& mode) {
            // The optional is stored as it comes, so a missing mode stays missing in the layer.
            update([&](Layer& l) { l.blendMode = mode; });
        };
        box->addWidget(blend);
        refreshers.push_back([opacity, blend](const Layer& l) {
            // Rounded to a whole percent because the stored fraction may not convert exactly: 0.57
            // times 100 is slightly below 57 and would otherwise not match what was set.
            opacity->setValue(base::roundTo(l.opacity * 100, 0));
            blend->setMode(l.blendMode);
        });
    });
}

}  // namespace tovasco::ui::properties
