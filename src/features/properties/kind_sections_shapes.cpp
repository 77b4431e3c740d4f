// Polygon, Star, Line and Icon sections, the icon picker, and the choice of
// a layer's kind section.

#include "features/properties/kind_logic.h"
#include "features/properties/kind_section_parts.h"
#include "features/properties/kind_sections.h"

#include "animation/fill_color.h"
#include "features/properties/color_field.h"
#include "features/library/icon_browser.h"
#include "features/stage/canvas_panel.h"
#include "render/icon_sets.h"
#include "shell/editor.h"
#include "shell/primitives/panels.h"
#include "shell/primitives/select.h"
#include "shell/primitives/tooltip.h"

#include <QFileDialog>
#include <QFutureWatcher>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace tovasco::ui::properties {

using model::Layer;
using model::LayerType;
using namespace kinds;

// ---------------------------------------------------------------- hooks

KindSectionHooks& kindSectionHooks() {
    // Made on the first call and shared from then on. The reference is not const, so a caller can
    // swap a hook, and later file choices and crop requests from the sections go to the new one.
    static KindSectionHooks hooks{
        [](QWidget* parent, const QString& title, const QString& filter) {
            // The dialog belongs to the whole window, not to the small section that asked. A
            // cancelled dialog gives an empty list, which chooseReplacement takes as no choice.
            return QFileDialog::getOpenFileNames(parent ? parent->window() : nullptr, title, QString(), filter);
        },
        [](Editor& editor, const QString& layerId) {
            // The canvas of this window takes the request.
            QWidget* window = editor.window();
            // Without a window or a canvas in it, the request is dropped silently.
            if (!window) return;
            if (auto* canvas = window->findChild<CanvasPanel*>()) canvas->requestCrop(layerId);
        }};
    return hooks;
}

// Returns null for the types not listed, so the caller has to test the result. Text is one of
// them: LayerInspector adds its section itself. A new kind with its own section needs a case here.
LayerSection* makeKindSection(const InspectorEnv& env, const Layer& layer, QWidget* parent) {
    switch (layer.type) {
    case LayerType::Polygon: return new PolygonSection(env, parent);
    case LayerType::Star: return new StarSection(env, parent);
    case LayerType::Line: return new LineSection(env, parent);
    case LayerType::Icon: return new IconSection(env, parent);
    case LayerType::Image: return new ImageSection(env, parent);
    case LayerType::Video: return new VideoSection(env, parent);
    case LayerType::Group: return new GroupSection(env, parent);
    default: return nullptr;
    }
}

// These two don't depend on the kind switch above. LayerInspector adds the repeat section to all
// layers and the component section to groups.
LayerSection* makeRepeatSection(const InspectorEnv& env, QWidget* parent) { return new RepeatSection(env, parent); }
LayerSection* makeComponentSection(const InspectorEnv& env, QWidget* parent) {
    return new ComponentSection(env, parent);
}

// ---------------------------------------------------------------- polygon

PolygonSection::PolygonSection(const InspectorEnv& env, QWidget* parent) : LayerSection("Polygon", env, parent) {
    const LayerUpdate update = kindUpdate(*this, LayerType::Polygon);
    addPart({}, [this, update](QVBoxLayout* box, const Layer&, Refreshers& refreshers) {
        QWidget* p = box->parentWidget();
        box->addWidget(new Caption("Sides", p));
        auto* sides = sliderField("#", "Sides", 3, 12, env_, p);
        // The inner lambda refers to `v` by reference, so this relies on `update` applying the
        // change before it returns. The other field handlers in these sections do the same.
        sides->onChange = [update](double v) { update([&](Layer& l) { l.sides = v; }); };
        box->addWidget(sides);
        refreshers.push_back([sides](const Layer& l) { sides->setValue(l.sides); });
    });
}

// ---------------------------------------------------------------- star

StarSection::StarSection(const InspectorEnv& env, QWidget* parent) : LayerSection("Star", env, parent) {
    const LayerUpdate update = kindUpdate(*this, LayerType::Star);
    addPart({}, [this, update](QVBoxLayout* box, const Layer&, Refreshers& refreshers) {
        QWidget* p = box->parentWidget();
        box->addWidget(new Caption("Points", p));
        auto* points = sliderField("#", "Points", 3, 20, env_, p);
        points->onChange = [update](double v) { update([&](Layer& l) { l.points = v; }); };
        box->addWidget(points);
        box->addWidget(new Caption("Inner size", p));
        auto* inner = sliderField("%", "Inner size", 10, 95, env_, p);
        // The layer stores a ratio while the slider works in percent. The value is converted here
        // on the way in and by innerSizePercent on the way back, so the two have to stay inverse
        // to each other.
        inner->onChange = [update](double v) { update([&](Layer& l) { l.innerRatio = innerRatioFromPercent(v); }); };
        box->addWidget(inner);
        refreshers.push_back([points, inner](const Layer& l) {
            points->setValue(l.points);
            inner->setValue(innerSizePercent(l.innerRatio));
        });
    });
}

// ---------------------------------------------------------------- line

LineSection::LineSection(const InspectorEnv& env, QWidget* parent) : LayerSection("Line", env, parent) {
    auto* animated = new AnimatedPropertyButton(env, "fill", this);
    addAction(animated);
    // The button sits in the header, outside the parts, so the part's refreshers below don't cover
    // it. It gets the layer through this hook.
    onHeaderRefresh([animated](const Layer& l) { animated->setLayer(l); });
    const LayerUpdate update = kindUpdate(*this, LayerType::Line);
    addPart({}, [this, update](QVBoxLayout* box, const Layer&, Refreshers& refreshers) {
        QWidget* p = box->parentWidget();
        auto* color = new ColorField(env_.controls(), p);
        color->setAriaLabel("Line color");
        color->onChange = [update](const QString& c) { update([&](Layer& l) { l.stroke.color = c; }); };
        box->addWidget(color);
        auto* width = numberField("W", "Line thickness", env_, p);
        width->setRange(1, 120);
        width->onChange = [update](double v) { update([&](Layer& l) { l.stroke.width = v; }); };
        auto* widthRow = new FieldGrid(p);
        widthRow->add(width);
        box->addWidget(widthRow);

        auto* heads = new FieldGrid(p);
        // Builds one captioned list and ties it to the layer member given by `field`, so start and
        // end share the code but write to different members.
        auto head = [&](const QString& name, QString Layer::*field) {
            auto* column = new QWidget(heads);
            auto* c = new QVBoxLayout(column);
            c->setContentsMargins(0, 0, 0, 0);
            c->setSpacing(4);
            c->addWidget(new Caption(name, column));
            auto* select = new Select(column);
            select->setAccessibleName(name);
            for (const LineHeadChoice& h : lineHeadChoices()) select->addItem(h.label, QString(h.value));
            // `activated` comes from a choice by the user and not from setting the value in code.
            // The refresher can therefore show a layer's heads without writing them back.
            QObject::connect(select, &QComboBox::activated, select, [update, select, field](int) {
                const QString v = select->value();
                update([&](Layer& l) { l.*field = v; });
            });
            c->addWidget(select);
            heads->add(column);
            return select;
        };
        Select* start = head("Start", &Layer::startHead);
        Select* end = head("End", &Layer::endHead);
        box->addWidget(heads);

        auto* dashed = textButton("Dashed", QString(), p);
        dashed->setCheckable(true);
        QObject::connect(dashed, &QPushButton::clicked, dashed, [update] {
            update([](Layer& l) {
                // Off is stored as no value, not as false. Clicking goes from unset to true and
                // back to unset; a layer that holds an explicit false also goes to true.
                if (l.dashed.value_or(false)) l.dashed.reset();
                else l.dashed = true;
            });
        });
        box->addWidget(dashed, 0, Qt::AlignLeft);
        refreshers.push_back([=](const Layer& l) {
            color->setValue(l.stroke.color);
            width->setValue(l.stroke.width);
            start->setValue(l.startHead);
            end->setValue(l.endHead);
            // A click flips the button by itself, but the layer decides what is shown. The state
            // is set from the layer here with signals held back, so showing it can't pass for a
            // change by the user.
            const QSignalBlocker block(dashed);
            dashed->setChecked(l.dashed.value_or(false));
        });
    });
}

// ---------------------------------------------------------------- icon picker

IconPickerDialog::IconPickerDialog(QWidget* parent, const QString& title, const QString& initialStyle)
    : DialogContent(parent), style_(initialStyle) {
    setTitle(title);
    setDescription("Click an icon to use it.");
    holder_ = new QWidget(this);
    auto* box = new QVBoxLayout(holder_);
    box->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(holder_);
    // Opening and closing, from code or by the user, both arrive here through the dialog's own
    // signal, so the browser is made and removed in one place.
    connect(dialog(), &Dialog::openChanged, this, [this](bool open) { opened(open); });
}

void IconPickerDialog::setOpen(bool open) { dialog()->setOpen(open); }

// The icon browser exists only while the dialog is open: it is built on opening and dropped on
// closing. A repeated call with the same state changes nothing here except that onOpenChange is
// called again.
void IconPickerDialog::opened(bool open) {
    if (open && !browser_) {
        // min(28 rem, 60 % of the window height)
        QWidget* w = parentWidget() ? parentWidget()->window() : nullptr;
        // Falls back from the parent's window to the screen and then to 900. A window 1000 high
        // gives min(448, 600) = 448, while one 600 high gives min(448, 360) = 360.
        const int windowHeight = w ? w->height() : (screen() ? screen()->availableGeometry().height() : 900);
        const int height = std::min(28 * 16, static_cast<int>(windowHeight * 0.6));
        IconBrowserOptions options;
        options.initialStyle = style_;
        options.columns = 6;
        options.autofocus = true;
        browser_ = new IconBrowser(options, holder_);
        browser_->setFixedHeight(height);
        holder_->layout()->addWidget(browser_);
        connect(browser_, &IconBrowser::picked, this, [this](const QString& name, const QString& style) {
            // The pick is handed on before the dialog closes, since closing removes the browser
            // that is sending this signal.
            if (onPick) onPick(name, style);
            setOpen(false);
        });
        setMinimumWidth(440);
    } else if (!open && browser_) {
        browser_->hide();
        // Closing may happen inside the browser's own `picked` signal, so it can't be deleted on
        // the spot. It is hidden at once, and the cleared pointer makes the next opening build a
        // new one.
        browser_->deleteLater();
        browser_ = nullptr;
    }
    if (onOpenChange) onOpenChange(open);
}

// ---------------------------------------------------------------- icon

IconSection::IconSection(const InspectorEnv& env, QWidget* parent) : LayerSection("Icon", env, parent) {
    auto* animated = new AnimatedPropertyButton(env, "fill", this);
    addAction(animated);
    auto* replace = textButton("Replace", "Choose a different icon", this, ButtonVariant::Ghost);
    addAction(replace);
    connect(replace, &QPushButton::clicked, this, [this] { openPicker(); });
    onHeaderRefresh([animated](const Layer& l) { animated->setLayer(l); });
    const LayerUpdate update = kindUpdate(*this, LayerType::Icon);
    // The switch label and the line weight slider are chosen while building, so the key has to
    // change with the style.
    addPart([](const Layer& l) { return QString(isFilledIcon(l) ? "fill" : "outline"); },
            [this, update](QVBoxLayout* box, const Layer& layer, Refreshers& refreshers) {
        QWidget* p = box->parentWidget();
        auto* info = infoText(QString(), p);
        auto* toggle = textButton(iconStyleSwitchLabel(layer), QString(), p, ButtonVariant::Link);
        connect(toggle, &QPushButton::clicked, this, [this] { switchStyle(); });
        auto* line = new QWidget(p);
        auto* lr = new QHBoxLayout(line);
        lr->setContentsMargins(0, 0, 0, 0);
        lr->addWidget(info, 1);
        lr->addWidget(toggle);
        box->addWidget(line);
        box->addWidget(new Caption("Color", p));
        auto* color = new ColorField(env_.controls(), p);
        color->setAriaLabel("Icon color");
        // Replaces the whole fill with a solid one, so picking a color here drops a gradient or
        // other fill the icon had.
        color->onChange = [update](const QString& c) { update([&](Layer& l) { l.fill = model::Fill::solid(c); }); };
        box->addWidget(color);
        // Stays null for a filled icon, which gets no weight slider; the refresher tests for that.
        SliderField* weight = nullptr;
        if (!isFilledIcon(layer)) {
            box->addWidget(new Caption("Line weight", p));
            weight = sliderField("W", "Icon line weight", 0.5, 3, env_, p);
            // Quarter steps need two decimals to show in full, as in 0.75 or 1.25.
            weight->setStep(0.25);
            weight->setPrecision(2);
            weight->onChange = [update](double v) { update([&](Layer& l) { l.iconStrokeWidth = v; }); };
            box->addWidget(weight);
        }
        refreshers.push_back([info, color, weight](const Layer& l) {
            info->setText(iconInfoLine(l));
            color->setValue(model::fillBaseColor(l.fill));
            if (weight) weight->setValue(l.iconStrokeWidth);
        });
    });
}

IconSection::~IconSection() {
    // The picker's parent is the window, not this section, so it would stay behind when the
    // section goes.
    if (picker_) picker_->deleteLater();
}

// Changes the icon between filled and outline. The set of the other style may still have to load,
// so the decision is put into `decide`, which runs now or when loading ends.
void IconSection::switchStyle() {
    if (!layer()) return;
    const QString id = layer()->id;
    // The target is fixed at the click. If the style changes during loading, the click still leads
    // to the style it asked for and does not flip twice.
    const QString target = otherIconStyle(*layer());
    QPointer<IconSection> self(this);
    // Runs once the other set is loaded (at once when it is).
    auto decide = [self, id, target] {
        if (!self) return;
        const InspectorEnv& env = self->env_;
        // Loading may have taken a while, so the layer is looked up again by id. If it is gone,
        // not found, or no longer an icon, the request ends without a message.
        const model::LayerPtr now = model::findActiveLayer(env.store(), env.ui(), id);
        if (!now || now->type != LayerType::Icon) return;
        // Used only to learn whether the other set has an icon of this name; the markup and its
        // black color are thrown away. If there is none, the user gets a notice and the layer
        // stays as it is.
        if (!engine::iconSvgMarkup(now->iconName, "#000000", now->iconStrokeWidth, target)) {
            const IconStyleMissing t = iconStyleMissingToast(now->iconName, target);
            env.editor().toasts().info(t.title, t.description);
            return;
        }
        env.updateLayers({id}, [&](Layer& l) {
            if (l.type == LayerType::Icon) setIconStyle(l, target);
        });
    };
    QFuture<void> loading = engine::loadIconSet(target);
    if (loading.isFinished()) {
        decide();
        return;
    }
    // As a child of the section, the watcher goes away with it, and then `decide` is not called.
    auto* watcher = new QFutureWatcher<void>(this);
    // Connected before the future is set, so that the end of a load finishing in between is not
    // missed.
    connect(watcher, &QFutureWatcher<void>::finished, this, [watcher, decide] {
        watcher->deleteLater();
        decide();
    });
    watcher->setFuture(loading);
}

void IconSection::openPicker() {
    if (!layer()) return;
    // At most one picker should be around for this section, so an earlier one is dropped before
    // the new one takes its place.
    if (picker_) picker_->deleteLater();
    QWidget* window = env_.editor().window() ? env_.editor().window() : this->window();
    picker_ = new IconPickerDialog(window, "Replace icon", isFilledIcon(*layer()) ? "fill" : "outline");
    picker_->setAttribute(Qt::WA_DeleteOnClose);
    const QString id = layer()->id;
    QPointer<IconSection> self(this);
    // The pick applies to the layer shown when the picker was opened, even if the section has
    // moved on to another one. The type is tested again inside the update, as the layer may have
    // changed.
    picker_->onPick = [self, id](const QString& name, const QString& style) {
        if (!self) return;
        self->env_.updateLayers({id}, [&](Layer& l) {
            if (l.type != LayerType::Icon) return;
            // Name and style go into one update, so there is no state in between where the new
            // name is paired with the old style.
            l.iconName = name;
            setIconStyle(l, style);
        });
    };
    // Comes last because opening builds the browser, and a pick needs onPick to be in place.
    picker_->setOpen(true);
}

}  // namespace tovasco::ui::properties
