// The Group, Repeat and Component sections.

#include "features/properties/kind_logic.h"
#include "features/properties/kind_section_parts.h"
#include "features/properties/kind_sections.h"

#include "base/numbers.h"
#include "document/clipboard.h"
#include "document/components.h"
#include "features/properties/color_field.h"
#include "media/asset_store.h"
#include "render/repeater.h"
#include "shell/editor.h"
#include "shell/primitives/panels.h"
#include "shell/primitives/select.h"
#include "shell/primitives/tooltip.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tovasco::ui::properties {

using model::Layer;
using model::LayerType;
using namespace kinds;

// ---------------------------------------------------------------- group

GroupSection::GroupSection(const InspectorEnv& env, QWidget* parent) : LayerSection("Group", env, parent) {
    auto* ungroup = textButton("Ungroup", QString(), this, ButtonVariant::Ghost);
    auto* tip = new Tooltip(ungroup, "Ungroup");
    tip->setShortcut("Ctrl+Shift+G");
    addAction(ungroup);
    connect(ungroup, &QPushButton::clicked, this, [this] {
        // The section may have no layer, or one that is no longer a group, by the time the button
        // is clicked.
        if (!layer() || !layer()->isGroup()) return;
        model::requestUngroup(env_.store(), env_.ui(), env_.editor().context().ungroupPrompt(), {layer()->id});
    });
    const LayerUpdate update = kindUpdate(*this, LayerType::Group);
    // The key separates the three cases in which the builder makes different controls: "plain" has
    // no mask controls, "mask" adds the invert box, and "mask-shape" adds the feather slider too.
    // Keep it in step with the conditions in the builder.
    addPart(
        [](const Layer& l) { return QString(l.mask ? (l.children.empty() ? "mask" : "mask-shape") : "plain"); },
        [this, update](QVBoxLayout* box, const Layer& layer, Refreshers& refreshers) {
            QWidget* p = box->parentWidget();
            auto* scale = numberField(QStringLiteral("×"), "Group scale", env_, p);
            scale->setRange(0.05, 20);
            scale->setStep(0.05);
            scale->setScrubStep(0.01);
            scale->setPrecision(2);
            scale->onChange = [update](double v) { update([&](Layer& l) { l.scale = v; }); };
            auto* grid = new FieldGrid(p);
            grid->add(scale);
            box->addWidget(grid);
            auto* count = new HintText(QString(), p);
            box->addWidget(count);
            // These stay null when their control isn't built, and the refresher tests them before
            // use.
            QCheckBox* invert = nullptr;
            SliderField* feather = nullptr;
            if (layer.mask) {
                invert = new QCheckBox("Invert mask", p);
                invert->setAccessibleName("Invert mask");
                QObject::connect(invert, &QCheckBox::toggled, invert, [update](bool on) {
                    update([&](Layer& l) {
                        // The mask is tested again inside the update, because it can be gone by
                        // the time the box is toggled.
                        if (l.mask) l.mask->invert = on;
                    });
                });
                box->addWidget(invert);
                // Feather is stored as the blur of the topmost child, so without children there is
                // nothing to hold it.
                if (!layer.children.empty()) {
                    box->addWidget(new Caption("Feather", p));
                    feather = sliderField("px", "Mask feather", 0, 100, env_, p);
                    feather->onChange = [update](double v) {
                        update([&](Layer& l) {
                            if (l.mask) setMaskFeather(l, v);
                        });
                    };
                    box->addWidget(feather);
                }
            }
            // Captures the widget pointers by value, since the refresher runs after the builder's
            // local variables are gone.
            refreshers.push_back([scale, count, invert, feather](const Layer& l) {
                scale->setValue(l.scale);
                count->setText(groupChildrenText(l.children.size()));
                if (invert) {
                    // setChecked emits toggled when the state changes. Without the blocker,
                    // showing a layer would write the value back as an edit.
                    const QSignalBlocker block(invert);
                    invert->setChecked(l.mask && l.mask->invert);
                }
                if (feather) feather->setValue(maskFeather(l));
            });
        });
}

// ---------------------------------------------------------------- repeat

RepeatSection::RepeatSection(const InspectorEnv& env, QWidget* parent) : LayerSection("Repeat", env, parent) {
    // Uses the plain update path instead of kindUpdate, because a layer of any kind can repeat.
    const LayerUpdate update = updater();
    // Changes the repeater while there is one.
    auto repeat = [update](std::function<void(model::Repeater&)> change) {
        // An edit that arrives after the repeater was switched off is dropped here; it can't bring
        // a repeater back.
        update([&](Layer& l) {
            if (l.repeater) change(*l.repeater);
        });
    };
    // The layout value doubles as the key, since "off", "grid", "linear" and "radial" each have
    // their own set of controls.
    addPart(repeatLayoutValue, [this, update, repeat](QVBoxLayout* box, const Layer& layer, Refreshers& refreshers) {
        QWidget* p = box->parentWidget();
        auto* layout = choiceToggle("Repeat layout",
                                    {{"off", "Off"}, {"grid", "Grid"}, {"linear", "Line"}, {"radial", "Ring"}}, p);
        QObject::connect(layout, &ToggleGroup::valueChanged, layout, [update](const QString& v) {
            // An empty value means no item is chosen. It must be dropped here, because
            // repeaterForLayout returns nothing for it and the assignment would remove the
            // repeater.
            if (v.isEmpty()) return;
            update([&](Layer& l) { l.repeater = repeaterForLayout(l, v); });
        });
        box->addWidget(layout, 0, Qt::AlignLeft);
        // Registered before the early return below, so the toggle also follows the layer while
        // repeating is off.
        refreshers.push_back([layout](const Layer& l) { layout->setValue(repeatLayoutValue(l)); });
        if (!layer.repeater) return;
        const QString mode = repeatLayoutValue(layer);
        // Collects one function per control that copies a repeater value into it; the last
        // refresher runs them all.
        std::vector<std::function<void(const model::Repeater&)>> shows;
        // Makes a field bound to one repeater member through the member pointer, which serves both
        // writing and showing. With `round` set, a typed 3.4 is stored as 3. Each call appends
        // exactly one entry to `shows`, and the code below relies on that.
        auto number = [&](const QString& label, const QString& name, double min, double max, double model::Repeater::*f,
                          bool round, FieldGrid* grid) {
            auto* field = numberField(label, name, env_, grid);
            field->setRange(min, max);
            // Captures by value because the callback outlives the builder; a reference to the
            // parameters would dangle.
            field->onChange = [repeat, f, round](double v) {
                repeat([&](model::Repeater& r) { r.*f = round ? base::roundHalfUp(v) : v; });
            };
            shows.push_back([field, f](const model::Repeater& r) { field->setValue(r.*f); });
            grid->add(field);
            return field;
        };
        auto* counts = new FieldGrid(p);
        // Only a grid has separate columns and rows; line and ring share the single count.
        if (mode == u"grid") {
            number("Cols", "Repeat columns", 1, 50, &model::Repeater::columns, true, counts);
            number("Rows", "Repeat rows", 1, 50, &model::Repeater::rows, true, counts);
        } else {
            number("Copies", "Repeat count", 1, 200, &model::Repeater::count, true, counts);
        }
        if (mode == u"radial") {
            auto* radius = number("Radius", "Repeat radius", 0, 4000, &model::Repeater::radius, false, counts);
            radius->setSuffix("px");
            radius->setPrecision(2);  // written as typed, shown rounded
            // Replaces the entry that number() has just appended, so it must come before the next
            // call to number(). A stored radius of 120.4 shows as 120 and stays 120.4 until
            // someone edits it.
            shows.back() = [radius](const model::Repeater& r) { radius->setValue(base::roundHalfUp(r.radius)); };
        }
        box->addWidget(counts);
        if (mode == u"radial") {
            auto* face = new QCheckBox("Turn copies to face outward", p);
            face->setAccessibleName("Turn copies to face outward");
            QObject::connect(face, &QCheckBox::toggled, face,
                             [repeat](bool on) { repeat([&](model::Repeater& r) { r.rotateCopies = on; }); });
            box->addWidget(face);
            shows.push_back([face](const model::Repeater& r) {
                // Blocks toggled for the same reason as the invert box: a refresh must not turn
                // into an edit.
                const QSignalBlocker block(face);
                face->setChecked(r.rotateCopies);
            });
        } else {
            auto* gaps = new FieldGrid(p);
            for (auto [label, f] : {std::pair{"Gap X", &model::Repeater::gapX}, std::pair{"Gap Y", &model::Repeater::gapY}}) {
                // The last letter of the label completes the accessible name, giving "Repeat gap
                // X" and "Repeat gap Y".
                auto* gap = number(label, QString("Repeat gap ") + QString(label).back(), -2000, 2000, f, false, gaps);
                gap->setSuffix("px");
                gap->setPrecision(2);
                // Swaps in a rounded display for the gap just added, as with the radius; it has to
                // stay inside the loop so that each gap replaces its own entry.
                shows.back() = [gap, f](const model::Repeater& r) { gap->setValue(base::roundHalfUp(r.*f)); };
            }
            box->addWidget(gaps);
        }

        box->addWidget(new Caption("Each copy", p));
        auto* each = new FieldGrid(p);
        auto* turn = number(QStringLiteral("↻"), "Repeat turn per copy", -360, 360, &model::Repeater::rotationStep,
                            false, each);
        turn->setSuffix(QStringLiteral("°"));
        auto* size = numberField("Size", "Repeat size per copy", env_, each);
        size->setRange(50, 150);
        size->setSuffix("%");
        // The field works in percent and the repeater in factors: 90 is stored as 0.9, and the
        // range of 50 to 150 allows 0.5 to 1.5.
        size->onChange = [repeat](double v) { repeat([&](model::Repeater& r) { r.scaleStep = v / 100; }); };
        each->add(size);
        box->addWidget(each);
        auto* opacity = sliderField("%", "Repeat opacity per copy", 50, 100, env_, p);
        opacity->setStep(0.05);
        opacity->setPrecision(2);
        // Converted like the size, but with a limit of 100 %, so the slider can't write a factor
        // above 1.
        opacity->onChange = [repeat](double v) { repeat([&](model::Repeater& r) { r.opacityStep = v / 100; }); };
        box->addWidget(opacity);

        box->addWidget(new Caption("Stagger", p));
        auto* staggerRow = new FieldGrid(p);
        auto* stagger = numberField(QStringLiteral("⏱"), "Repeat stagger", env_, staggerRow);
        stagger->setRange(0, 5);
        stagger->setStep(0.05);
        stagger->setPrecision(2);
        stagger->setSuffix("s");
        stagger->onChange = [repeat](double v) {
            // Typed in seconds and stored in whole milliseconds: 0.25 becomes 250, and the upper
            // limit of 5 becomes 5000.
            repeat([&](model::Repeater& r) { r.staggerMs = base::roundHalfUp(v * 1000); });
        };
        staggerRow->add(stagger);
        box->addWidget(staggerRow);
        auto* from = choiceToggle("Stagger from", {{"start", "In order"}, {"center", "From the middle"}}, p);
        QObject::connect(from, &ToggleGroup::valueChanged, from, [repeat](const QString& v) {
            // Ignores an empty choice, so staggerFrom isn't overwritten with an empty string.
            if (v.isEmpty()) return;
            repeat([&](model::Repeater& r) { r.staggerFrom = v; });
        });
        box->addWidget(from, 0, Qt::AlignLeft);
        auto* note = new HintText(QString(), p);
        box->addWidget(note);
        // Takes a copy of `shows`, because the local vector is gone when this runs. It returns
        // early for a layer without a repeater, as every line after that reads from one.
        refreshers.push_back([shows, size, opacity, stagger, from, note](const Layer& l) {
            if (!l.repeater) return;
            const model::Repeater& r = *l.repeater;
            for (const auto& show : shows) show(r);
            size->setValue(base::roundHalfUp(r.scaleStep * 100));
            opacity->setValue(base::roundHalfUp(r.opacityStep * 100));
            stagger->setValue(r.staggerMs / 1000);
            // Any stored value other than "center" shows as in order, so one of the two items is
            // always chosen.
            from->setValue(r.staggerFrom == u"center" ? "center" : "start");
            note->setText(repeatNote(r));
        });
    });
}

// ---------------------------------------------------------------- component

namespace {

// The text of one child in an instance: focusing opens a transaction and
// leaving closes it, so one visit is one undo step; Escape drops the visit.
class OverrideTextInput : public Input {
public:
    // Keeps only a reference to the store, which must therefore outlive this input.
    OverrideTextInput(model::ProjectStore& store, QWidget* parent) : Input(parent), store_(store) {}
    // Commits when the input is destroyed in the middle of a visit, so the text typed so far is
    // kept instead of cancelled.
    ~OverrideTextInput() override {
        if (guard_) guard_->commit();
    }

protected:
    void focusInEvent(QFocusEvent* e) override {
        Input::focusInEvent(e);
        // A transaction that is already open is kept, so a repeated focus event doesn't start a
        // second one.
        if (!guard_) guard_ = std::make_unique<model::TransactionGuard>(store_);
    }
    void focusOutEvent(QFocusEvent* e) override {
        Input::focusOutEvent(e);
        // The commit has to come before the reset, because dropping a guard that wasn't committed
        // cancels its changes.
        if (guard_) guard_->commit();
        guard_.reset();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape && guard_) {
            guard_.reset();  // cancels what this visit typed
            // Must follow the reset: losing focus runs focusOutEvent, which would commit a guard
            // that was still held.
            clearFocus();
            return;
        }
        Input::keyPressEvent(e);
    }

private:
    model::ProjectStore& store_;
    std::unique_ptr<model::TransactionGuard> guard_;
};

// Describes in one string what the section's controls are built from. An instance whose main has
// one text child "Title" with id t1 gives "instance:found|t1/Title/0/", and an asset a1 named
// "Logo" appends "|a:a1/Logo".
QString instanceKey(const InspectorEnv& env, const Layer& l) {
    if (!l.isGroup() || !l.component) return "none";
    // The view of a main has no rows for its children, so neither they nor the assets belong in
    // its key.
    if (l.component->main) return "main";
    QString key = "instance";
    const auto project = env.store().project();
    const auto main = model::findMainComponent(*project, l.component->id);
    key += main ? ":found" : ":lost";
    if (main)
        for (const OverridableChild& c : overridableChildren(main->group->children))
            key += "|" + c.baseId + "/" + c.name + "/" + QString::number(int(c.kind)) + "/" + c.mainAssetId;
    // Asset names are included beside the ids because the picture lists show them.
    if (env.controls().assets)
        for (const engine::ImageAssetPtr& a : env.controls().assets->assets()) key += "|a:" + a->id + "/" + a->name;
    return key;
}

}  // namespace

ComponentSection::ComponentSection(const InspectorEnv& env, QWidget* parent) : LayerSection("Component", env, parent) {
    onHeaderRefresh([this](const Layer& l) { setVisible(l.isGroup() && l.component.has_value()); });
    // The key function keeps this pointer, so the environment must live as long as the section
    // uses it.
    const InspectorEnv* e = &env;
    addPart([e](const Layer& l) { return instanceKey(*e, l); },
            [this](QVBoxLayout* box, const Layer& layer, Refreshers& refreshers) {
        // Matches the "none" key: a layer without a component link gets no controls.
        if (!layer.isGroup() || !layer.component) return;
        QWidget* p = box->parentWidget();
        const InspectorEnv& env = env_;
        const QString componentId = layer.component->id;
        auto* line = infoText(QString(), p);
        box->addWidget(line);
        if (layer.component->main) {
            box->addWidget(new HintText("Edits and animations here change every instance.", p));
            auto* add = textButton("Add instance", QString(), p);
            QObject::connect(add, &QPushButton::clicked, add, [&env, componentId] {
                model::addComponentInstance(env.store(), env.ui(), componentId);
            });
            box->addWidget(add, 0, Qt::AlignLeft);
            // Name and instance count are looked up in the current project on each refresh, so
            // neither is fixed when the controls are built.
            refreshers.push_back([&env, line](const Layer& l) {
                const auto project = env.store().project();
                line->setText(mainComponentLine(componentName(*project, l),
                                                model::findComponentInstances(*project, l.component->id).size()));
            });
            // A main has nothing to override, so the rows and buttons for instances below are
            // skipped.
            return;
        }
        const QString instanceId = layer.id;
        // The main may not be found. The override rows are then left out and "Edit main" is
        // disabled, while "Detach" stays available.
        const auto main = model::findMainComponent(*env.store().project(), componentId);
        std::vector<std::function<void(const Layer&)>> shows;
        if (main) {
            for (const OverridableChild& child : overridableChildren(main->group->children)) {
                auto* head = new QWidget(p);
                auto* hr = new QHBoxLayout(head);
                hr->setContentsMargins(0, 0, 0, 0);
                hr->addWidget(new Caption(child.name, head), 1);
                auto* reset = textButton("Reset", QString(), head, ButtonVariant::Link);
                reset->setAccessibleDescription(child.name);
                const QString baseId = child.baseId;
                // Captures ids by value instead of layer pointers, so the click names the instance
                // and child by id. Passing nullopt asks for no override at all, which differs from
                // an override with empty text.
                QObject::connect(reset, &QPushButton::clicked, reset, [&env, instanceId, baseId] {
                    model::setInstanceOverride(env.store(), instanceId, baseId, std::nullopt);
                });
                hr->addWidget(reset);
                box->addWidget(head);
                // Reset shows only while this child has an override in the instance.
                shows.push_back([reset, baseId](const Layer& l) {
                    reset->setVisible(instanceOverride(l, baseId).has_value());
                });
                if (child.kind == OverrideKind::Text) {
                    auto* input = new OverrideTextInput(env.store(), p);
                    input->setAccessibleName(child.name + " text in this instance");
                    // textEdited fires for typing but not for setText, so the refresher below can
                    // fill the input without writing an override.
                    QObject::connect(input, &QLineEdit::textEdited, input, [&env, instanceId, baseId](const QString& t) {
                        model::ComponentOverride o;
                        o.text = t;
                        model::setInstanceOverride(env.store(), instanceId, baseId, o);
                    });
                    box->addWidget(input);
                    const QString mainText = child.mainText;
                    shows.push_back([input, baseId, mainText](const Layer& l) {
                        const auto o = instanceOverride(l, baseId);
                        // An override with empty text still counts, so a cleared input stays
                        // empty; the main's text shows only when no text override exists.
                        const QString t = o && o->text ? *o->text : mainText;
                        // setText moves the cursor to the end. Skipping it when the text already
                        // matches lets someone type in the middle of a word.
                        if (input->text() != t) input->setText(t);
                    });
                } else if (child.kind == OverrideKind::Picture) {
                    auto* select = new Select(p);
                    select->setAccessibleName(child.name + " picture in this instance");
                    select->addItem("Same as the main", child.mainAssetId);
                    // The main's own picture is skipped here because the first item already
                    // carries its id.
                    if (env.controls().assets)
                        for (const engine::ImageAssetPtr& a : env.controls().assets->assets())
                            if (a->id != child.mainAssetId) select->addItem(a->name, a->id);
                    // activated reports a person's choice only, so setting the value from code
                    // doesn't come through here.
                    QObject::connect(select, &QComboBox::activated, select, [&env, select, instanceId, baseId](int) {
                        model::ComponentOverride o;
                        o.assetId = select->value();
                        model::setInstanceOverride(env.store(), instanceId, baseId, o);
                    });
                    box->addWidget(select);
                    const QString mainAsset = child.mainAssetId;
                    shows.push_back([select, baseId, mainAsset](const Layer& l) {
                        const auto o = instanceOverride(l, baseId);
                        const QSignalBlocker block(select);
                        select->setValue(o && o->assetId ? *o->assetId : mainAsset);
                    });
                } else {
                    auto* color = new ColorField(env.controls(), p);
                    color->setAriaLabel(child.name + " color in this instance");
                    color->onChange = [&env, instanceId, baseId](const QString& c) {
                        // Sets just the colour in a fresh override, as the text and picture rows
                        // do with their own fields.
                        model::ComponentOverride o;
                        o.color = c;
                        model::setInstanceOverride(env.store(), instanceId, baseId, o);
                    };
                    box->addWidget(color);
                    const QString mainColor = child.mainColor;
                    shows.push_back([color, baseId, mainColor](const Layer& l) {
                        const auto o = instanceOverride(l, baseId);
                        color->setValue(o && o->color ? *o->color : mainColor);
                    });
                }
            }
        }
        auto* edit = textButton("Edit main", QString(), p);
        // There is nothing to go to when the main wasn't found.
        edit->setEnabled(main.has_value());
        QObject::connect(edit, &QPushButton::clicked, edit,
                         [&env, componentId] { model::goToMainComponent(env.store(), env.ui(), componentId); });
        auto* detach = textButton("Detach", QString(), p);
        QObject::connect(detach, &QPushButton::clicked, detach,
                         [&env, instanceId] { model::detachInstance(env.store(), env.ui(), instanceId); });
        box->addWidget(row(p, {edit, detach}));
        refreshers.push_back([&env, line, shows](const Layer& l) {
            // A layer that has lost its link, for example after detaching, has no instance line or
            // overrides to show.
            if (!l.component) return;
            line->setText(instanceLine(componentName(*env.store().project(), l)));
            for (const auto& show : shows) show(l);
        });
    });
    // A change in the asset store doesn't alter the layer itself. Setting the same layer again
    // gives the section a chance to work out its key anew, which includes asset ids and names, so
    // the picture lists can follow.
    if (env.controls().assets)
        env.controls().assets->changed.connect(this, [this] {
            if (layer()) setLayer(layer());
        });
}

}  // namespace tovasco::ui::properties
