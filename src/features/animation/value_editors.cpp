/*
 * Edits one animation value of a property: its kind and, for absolute and offset kinds, the value
 * itself in a control suited to the property. An edit in a control goes to report, which stores
 * the value, rebuilds the control if needed, runs the refreshers and then calls onChange. setValue
 * brings in a value from outside along similar steps without the callback. Controls live as long
 * as the field key stays the same, and the refreshers copy the stored value into them. Text and
 * JSON values use a multi-line box that commits when it loses focus.
 */
#include "features/animation/value_editors.h"

#include "animation/interpolation.h"
#include "animation/properties.h"
#include "base/numbers.h"
#include "document/font_catalogue.h"
#include "features/animation/card_logic.h"
#include "features/animation/morph_picker.h"
#include "features/properties/color_field.h"
#include "features/properties/number_field.h"
#include "features/properties/section.h"
#include "shell/primitives/select.h"
#include "shell/primitives/theme.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

namespace tovasco::ui::animation {

using model::Json;
using model::ValueKind;

// ---------------------------------------------------------------- CommitTextEdit

CommitTextEdit::CommitTextEdit(int rows, QWidget* parent) : QPlainTextEdit(parent) {
    // Tab leaves the box instead of typing a tab character, and leaving the box is what commits
    // the text.
    setTabChangesFocus(true);
    const int line = fontMetrics().lineSpacing();
    // With a line spacing of 16 px, three rows give 3 × 16 + 12 = 60 px.
    setFixedHeight(rows * line + 12);
}

void CommitTextEdit::showText(const QString& text) {
    shown_ = text;
    // Text being typed is not overwritten while the box has focus; shown_ still moves on, so
    // Escape goes back to the newest value. Equal text is not set again because setPlainText
    // resets the cursor and the undo history.
    if (!hasFocus() && toPlainText() != text) setPlainText(text);
}

void CommitTextEdit::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    const QString text = toPlainText();
    // Compared with the text shown last, so merely passing through the box commits nothing.
    if (text != shown_ && onCommit) onCommit(text);
}

void CommitTextEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // After this the text equals shown_, so leaving the box does not commit. The event is
        // accepted to keep Escape from travelling on to a parent, where it might close something.
        setPlainText(shown_);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------- number fields by property

namespace {

// How the single number field of a property looks and behaves. Limits left empty set no bound
// here, and an empty scrub leaves the field's own drag step alone.
struct NumberLook {
    QString label;
    QString name;  // after the editor's label
    std::optional<double> min, max;
    double step = 1;
    int precision = 0;
    double shownFactor = 1;  // shown = stored × factor
    QString suffix;
    std::optional<double> scrub;
};

// Starts from a plain whole-number field without limits and changes only what the property needs.
// The offset flag matters because an offset is a difference, or for opacity a factor, and so often
// needs other limits than an absolute value.
NumberLook numberLook(const QString& id, bool offset, const model::Layer& layer, const QString& wiggleTarget) {
    const model::AnimatableProperty* p = model::findAnimatableProperty(id);
    const QString lower = p ? p->label.toLower() : id;
    NumberLook s;
    s.label = offset ? QStringLiteral("+") : QStringLiteral("Value");
    s.name = QStringLiteral("value");
    if (id == u"opacity") {
        s.name = QStringLiteral("opacity");
        if (offset) {
            // An opacity offset multiplies and is stored as shown, while an absolute opacity is
            // stored as a fraction and shown in percent: 0.25 appears as 25.
            s.label = QStringLiteral("×");
            s.min = 0, s.max = 10, s.step = 0.1, s.precision = 2;
        } else {
            s.label = QStringLiteral("%");
            s.min = 0, s.max = 100, s.shownFactor = 100;
        }
    } else if (id == u"scale") {
        s.label = QStringLiteral("×"), s.name = QStringLiteral("scale");
        s.min = 0, s.max = 20, s.step = 0.1, s.precision = 2, s.scrub = 0.01;
    } else if (id == u"rotation") {
        s.label = offset ? QStringLiteral("+°") : QStringLiteral("°"), s.name = QStringLiteral("rotation");
    } else if (id == u"brightness" || id == u"contrast" || id == u"saturation") {
        s.label = offset ? QStringLiteral("+%") : QStringLiteral("%"), s.name = id;
        // The offset range is twice as wide so that one offset can span the whole absolute range,
        // from -100 to 100.
        s.min = offset ? -200 : -100, s.max = offset ? 200 : 100;
    } else if (id == u"pixelate") {
        s.label = QStringLiteral("px"), s.name = QStringLiteral("pixel size"), s.min = 0, s.max = 200;
    } else if (id == u"dissolve" || id == u"lumaReveal" || id == u"glitch" || id == u"scramble") {
        s.label = QStringLiteral("%"), s.name = lower, s.min = 0, s.max = 100;
    } else if (id == u"barrel") {
        s.label = QStringLiteral("%"), s.name = QStringLiteral("barrel"), s.min = -100, s.max = 100;
    } else if (id == u"imageBlur") {
        s.label = offset ? QStringLiteral("+px") : QStringLiteral("px"), s.name = QStringLiteral("image blur");
        s.min = offset ? -20 : 0, s.max = 20, s.step = 0.5, s.precision = 1;
    } else if (id == u"wiggle") {
        s.label = QStringLiteral("Strength"), s.name = QStringLiteral("strength"), s.min = 0;
        // The target decides the unit as well as the limit: up to 1000 px for position, 180° for
        // rotation and 100 % for anything else. This is why the target is part of the field key.
        s.max = wiggleTarget == u"position" ? 1000 : wiggleTarget == u"rotation" ? 180 : 100;
        s.suffix = wiggleTarget == u"position" ? QStringLiteral("px")
                   : wiggleTarget == u"rotation" ? QStringLiteral("°")
                                                 : QStringLiteral("%");
    } else if (id == u"fontWeight") {
        s.label = offset ? QStringLiteral("+W") : QStringLiteral("W"), s.name = QStringLiteral("font weight");
        const auto [lo, hi] = layer.type == model::LayerType::Text ? model::fontWeightRange(layer.font.family)
                                                                   : std::pair<int, int>{100, 900};
        // An offset may cross the family's full range either way: for weights 100 to 900 it runs
        // from -800 to 800. Layers that are not text have no family to ask and use 100 to 900.
        s.min = offset ? -(hi - lo) : lo, s.max = offset ? hi - lo : hi, s.step = 10;
    } else if (id == u"cornerRadius") {
        s.label = offset ? QStringLiteral("+") : QStringLiteral("◜"), s.name = QStringLiteral("corner radius");
        // Only an absolute radius stops at 0, since an offset may be negative to make corners
        // sharper.
        if (!offset) s.min = 0;
    } else if (id == u"lineHeight") {
        s.precision = 2, s.step = 0.01;
    } else if (id == u"blur" || id == u"drawOn" || id == u"reveal") {
        s.min = 0, s.max = 100;
    }
    // Ids without a branch above arrive here with the defaults: no limits, step 1, no decimals,
    // and the label \"Value\" or \"+\".
    return s;
}

// Null, strings and other non-numbers give the fallback, which spares the callers the type error
// that get would throw.
double numberIn(const Json& v, double fallback = 0) {
    return v.is_number() ? v.get<double>() : fallback;
}

}  // namespace

// ---------------------------------------------------------------- AnimationValueEditor

AnimationValueEditor::AnimationValueEditor(const QString& label, const properties::ControlContext& context,
                                           const QString& propertyId, QWidget* parent)
    : QWidget(parent), label_(label), context_(context), propertyId_(propertyId) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(6);
    box->addWidget(new properties::Caption(label, this));
    kind_ = new Select(this);
    kind_->setSize(SelectSize::Sm);
    kind_->setAccessibleName(label + QStringLiteral(" value type"));
    // The registry decides which kinds a property offers; an unknown id leaves the list empty.
    if (const model::AnimatableProperty* p = model::findAnimatableProperty(propertyId))
        for (ValueKind k : p->refKinds) kind_->addItem(valueKindWord(k), valueKindName(k));
    connect(kind_, &Select::valueChanged, this, [this](const QString& name) {
        // The kind is compared with the stored one so that a change signal for the current kind
        // does not replace the value with a fresh starting value.
        for (ValueKind k : {ValueKind::Base, ValueKind::Current, ValueKind::Offset, ValueKind::Absolute})
            if (valueKindName(k) == name && k != value_.kind) report(startingValue(layer_, propertyId_, k));
    });
    box->addWidget(kind_);
    fieldBox_ = new QVBoxLayout();
    fieldBox_->setContentsMargins(0, 0, 0, 0);
    box->addLayout(fieldBox_);
    refusal_ = new QLabel(this);
    refusal_->setWordWrap(true);
    QFont small = refusal_->font();
    small.setPixelSize(11);
    refusal_->setFont(small);
    refusal_->setAccessibleName(label + QStringLiteral(" value message"));
    refusal_->setVisible(false);
    box->addWidget(refusal_);
}

// isVisible is also false while the editor or one of its parents is hidden, so the message reads
// as empty then.
QString AnimationValueEditor::refusal() const { return refusal_->isVisible() ? refusal_->text() : QString(); }

void AnimationValueEditor::refuse(const QString& message) {
    QPalette pal = refusal_->palette();
    // Set again with each message, so the colour follows the theme in use at that moment.
    pal.setColor(QPalette::WindowText, currentTheme().destructive);
    refusal_->setPalette(pal);
    refusal_->setText(message);
    refusal_->setVisible(!message.isEmpty());
}

void AnimationValueEditor::report(const model::AnimationValue& value) {
    // Cleared before the equality test, so that entering the unchanged value again also removes an
    // old message.
    refuse({});
    if (value == value_) return;
    // Must come before the rebuild and the refreshers, which both read value_. onChange comes
    // last, when the editor already shows the new value.
    value_ = value;
    rebuildField();
    for (auto& r : refreshers_) r();
    if (onChange) onChange(value);
}

void AnimationValueEditor::setValue(const model::Layer& layer, const model::AnimationValue& value,
                                    const QString& wiggleTarget) {
    layer_ = layer;
    value_ = value;
    wiggleTarget_ = wiggleTarget;
    {
        // value_ is already replaced at this point, so if the select signals the change, its
        // handler finds the same kind and reports nothing.
        kind_->setValue(valueKindName(value.kind));
    }
    rebuildField();
    for (auto& r : refreshers_) r();
}

void AnimationValueEditor::rebuildField() {
    const QString before = fieldKey_;
    buildField();
    // The size can change only when the controls were replaced, so plain value edits skip the walk
    // up through the parents.
    if (fieldKey_ == before) return;
    layout()->invalidate();
    for (QWidget* w = this; w && !w->isWindow(); w = w->parentWidget()) w->updateGeometry();
}

void AnimationValueEditor::buildField() {
    const bool shows = value_.kind == ValueKind::Absolute || value_.kind == ValueKind::Offset;
    // The key holds what the controls' make-up depends on: the kind, the wiggle target, the layer
    // type and the font family, which sets the weight limits. The value is left out on purpose:
    // going from 10 to 20 keeps the same field and its focus. Base and current need no control and
    // have an empty key.
    const QString key = shows ? valueKindName(value_.kind) + u'|' + wiggleTarget_ + u'|' +
                                    QString::number(int(layer_.type)) + u'|' + layer_.font.family
                              : QString();
    if (key == fieldKey_) return;
    fieldKey_ = key;
    // The refreshers hold plain pointers to the old controls, so they must go before those
    // controls do.
    refreshers_.clear();
    if (field_) {
        field_->hide();
        // Deleted later because a rebuild can start inside one of the field's own callbacks, for
        // instance when an onChange handler calls setValue. It is hidden first so that it does not
        // show beside its successor until then.
        field_->deleteLater();
        field_ = nullptr;
    }
    if (!shows) return;
    const bool offset = value_.kind == ValueKind::Offset;
    const QString& id = propertyId_;
    const model::AnimatableProperty* property = model::findAnimatableProperty(id);
    field_ = new QWidget(this);
    auto* box = new QVBoxLayout(field_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(6);
    // put reads the kind when it is called, and since controls exist only for offset and absolute,
    // those two cases are enough.
    fieldBox_->addWidget(field_);
    auto put = [this](const Json& v) { report(value_.kind == ValueKind::Offset ? model::AnimationValue::offset(v)
                                                                              : model::AnimationValue::absolute(v)); };
    // Gives the value as read by the registry's property type, with the layer's base value as the
    // reference. The composite editors change one key of this result and report the whole object.
    // Without a registry entry the stored JSON is returned as it is.
    auto resolvedJson = [this, property]() -> Json {
        if (!property) return value_.value;
        const model::PropertyValue base = model::propertyBaseValue(layer_, propertyId_);
        return model::propertyValueToJson(model::propertyValueFromJson(*property, value_.value, base));
    };
    auto number = [this](const QString& lbl, const QString& name, QWidget* parent) {
        auto* f = new properties::NumberField(lbl, parent);
        f->setAriaLabel(label_ + u' ' + name);
        f->setTransactionStore(context_.project);
        return f;
    };

    if (id == u"fill") {
        auto* color = new properties::ColorField(context_, field_);
        color->setAriaLabel(label_ + QStringLiteral(" color"));
        color->onChange = [put](const QString& c) { put(c.toStdString()); };
        refreshers_.push_back([this, color] {
            // A value that is not a string clears the field, because reading it as a string would
            // throw.
            color->setValue(value_.value.is_string() ? QString::fromStdString(value_.value.get<std::string>()) : QString());
        });
        box->addWidget(color);
    } else if (id == u"text" || id == u"shadow" || id == u"stroke") {
        // Shadow and stroke are edited as JSON text in a taller monospace box; text is taken as
        // typed.
        const bool json = id != u"text";
        auto* area = new CommitTextEdit(json ? 4 : 3, field_);
        area->setAccessibleName(label_ + (json ? QStringLiteral(" properties") : QStringLiteral(" text")));
        if (json) {
            QFont mono = area->font();
            mono.setFamilies({QStringLiteral("JetBrains Mono"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
            mono.setPixelSize(11);
            area->setFont(mono);
            area->onCommit = [this, put, area, id](const QString& text) {
                const auto parsed = parseCompositeValue(id, text);
                if (const auto* err = std::get_if<JsonValueError>(&parsed)) {
                    // Text that does not parse is not reported. The box goes back to the stored
                    // value, with null written as an empty object, and the message is shown after
                    // that; since report is not reached, nothing clears it.
                    area->setPlainText(compositeValueText(value_.value.is_null() ? Json::object() : value_.value));
                    refuse(err->message);
                    return;
                }
                put(std::get<Json>(parsed));
            };
            refreshers_.push_back([area, resolvedJson] { area->showText(compositeValueText(resolvedJson())); });
        } else {
            area->onCommit = [put](const QString& text) { put(text.toStdString()); };
            refreshers_.push_back([this, area] {
                area->showText(value_.value.is_string() ? QString::fromStdString(value_.value.get<std::string>()) : QString());
            });
        }
        box->addWidget(area);
    } else if (id == u"morph") {
        auto* picker = new MorphShapePicker(label_, field_);
        picker->onChange = [put](const QString& path) { put(path.toStdString()); };
        refreshers_.push_back([this, picker] {
            picker->setPath(value_.value.is_string() ? QString::fromStdString(value_.value.get<std::string>()) : QString());
        });
        box->addWidget(picker);
    } else if (id == u"hideShow") {
        auto* select = new Select(field_);
        select->setSize(SelectSize::Sm);
        select->setAccessibleName(label_ + QStringLiteral(" visibility"));
        select->addItem(QStringLiteral("Shown"), QStringLiteral("shown"));
        select->addItem(QStringLiteral("Hidden"), QStringLiteral("hidden"));
        // With field_ as the context, the connection ends together with the field that holds the
        // select.
        connect(select, &Select::valueChanged, field_, [put](const QString& v) { put(v == u"shown"); });
        refreshers_.push_back([this, select] {
            // Only a stored false reads as hidden; null or a value of another type shows as
            // \"Shown\".
            select->setValue(value_.value.is_boolean() && !value_.value.get<bool>() ? QStringLiteral("hidden")
                                                                                    : QStringLiteral("shown"));
        });
        box->addWidget(select);
    } else if (id == u"gradient") {
        model::GradientValue g;
        // This reading only decides how many colour fields to make. The refreshers read the value
        // again each time, so they do not depend on g.
        if (property) {
            const auto v = model::propertyValueFromJson(*property, value_.value, model::propertyBaseValue(layer_, id));
            if (const auto* gv = std::get_if<model::GradientValue>(&v)) g = *gv;
        }
        const auto stops = model::gradientValueStops(g);
        for (size_t i = 0; i < stops.size(); ++i) {
            auto* color = new properties::ColorField(context_, field_);
            color->setAriaLabel(label_ + QStringLiteral(" gradient color ") + QString::number(i + 1));
            color->onChange = [this, put, resolvedJson, i, property](const QString& c) {
                // Starts from the resolved object so that the other stops and the angle are
                // reported along with the changed colour.
                Json obj = resolvedJson();
                if (!obj.is_object()) obj = Json::object();
                // The field shows the i-th stop by offset: write that stop's own key.
                size_t index = i;
                if (property) {
                    const auto v = model::propertyValueFromJson(*property, value_.value,
                                                                model::propertyBaseValue(layer_, propertyId_));
                    if (const auto* gv = std::get_if<model::GradientValue>(&v)) {
                        const std::vector<size_t> keys = gradientStopKeys(*gv);
                        // If the keys are {1, 0}, an edit in the first field writes c1, not c0.
                        // Without a key for this stop the field's own position is used.
                        if (i < keys.size()) index = keys[i];
                    }
                }
                obj["c" + std::to_string(index)] = c.toStdString();
                put(obj);
            };
            refreshers_.push_back([this, color, i, property] {
                if (!property) return;
                const auto v = model::propertyValueFromJson(*property, value_.value, model::propertyBaseValue(layer_, propertyId_));
                if (const auto* gv = std::get_if<model::GradientValue>(&v)) {
                    const auto s = model::gradientValueStops(*gv);
                    // The current value may have fewer stops than there are fields, so the index
                    // is checked before it is used.
                    if (i < s.size()) color->setValue(s[i].color);
                }
            });
            box->addWidget(color);
        }
        auto* angle = number(QStringLiteral("∠"), QStringLiteral("gradient angle"), field_);
        angle->setSuffix(QStringLiteral("°"));
        angle->onChange = [put, resolvedJson](double a) {
            Json obj = resolvedJson();
            if (!obj.is_object()) obj = Json::object();
            // Only the angle is replaced; the colours in the resolved object stay as they were.
            obj["angle"] = a;
            put(obj);
        };
        refreshers_.push_back([angle, resolvedJson] {
            const Json obj = resolvedJson();
            angle->setValue(obj.is_object() ? numberIn(obj.value("angle", Json(0))) : 0);
        });
        box->addWidget(angle);
    } else if (id == u"glass") {
        auto edit = [put, resolvedJson](const char* key, const Json& v) {
            // Glass is reported as one object, so each control changes its own key in a fresh copy
            // and leaves the others' values in place.
            Json obj = resolvedJson();
            if (!obj.is_object()) obj = Json::object();
            obj[key] = v;
            put(obj);
        };
        auto* frost = number(QStringLiteral("Frost"), QStringLiteral("frost"), field_);
        frost->setRange(0, 100);
        frost->setSuffix(QStringLiteral("px"));
        // The field is labelled Frost, but its key in the value is \"blur\".
        frost->onChange = [edit](double v) { edit("blur", v); };
        auto* tint = new properties::ColorField(context_, field_);
        tint->setAriaLabel(label_ + QStringLiteral(" tint color"));
        tint->onChange = [edit](const QString& c) { edit("tint", c.toStdString()); };
        auto* amount = number(QStringLiteral("Tint"), QStringLiteral("tint strength"), field_);
        amount->setRange(0, 100);
        amount->setSuffix(QStringLiteral("%"));
        // The strength is stored as a fraction: 35 in the field becomes 0.35.
        amount->onChange = [edit](double v) { edit("tintAmount", v / 100); };
        refreshers_.push_back([frost, tint, amount, resolvedJson] {
            const Json obj = resolvedJson();
            // Without an object there is nothing to show, so the three controls keep what they
            // have.
            if (!obj.is_object()) return;
            frost->setValue(numberIn(obj.value("blur", Json(0))));
            const Json t = obj.value("tint", Json("#ffffff"));
            tint->setValue(t.is_string() ? QString::fromStdString(t.get<std::string>()) : QStringLiteral("#ffffff"));
            // A stored 0.356 gives 35.6 and shows as 36; the stored number changes only when the
            // user edits the field.
            amount->setValue(base::roundHalfUp(numberIn(obj.value("tintAmount", Json(0))) * 100));
        });
        box->addWidget(frost);
        box->addWidget(tint);
        box->addWidget(amount);
    } else if (id == u"position" || id == u"stretch" || id == u"skew" || id == u"resize") {
        QString lx = QStringLiteral("X"), ly = QStringLiteral("Y");
        if (id == u"stretch") lx = QStringLiteral("Scale X"), ly = QStringLiteral("Scale Y");
        if (id == u"skew") lx = QStringLiteral("X°"), ly = QStringLiteral("Y°");
        if (id == u"resize") lx = QStringLiteral("W"), ly = QStringLiteral("H");
        // The plus sign marks the numbers as added to the base; the accessible names stay X and Y
        // for all four properties.
        if (offset) lx.prepend(u'+'), ly.prepend(u'+');
        auto* grid = new properties::FieldGrid(field_);
        auto* fx = number(lx, QStringLiteral("X"), grid);
        auto* fy = number(ly, QStringLiteral("Y"), grid);
        if (id == u"stretch") {
            for (auto* f : {fx, fy}) f->setStep(0.1), f->setPrecision(2);
        }
        grid->add(fx);
        grid->add(fy);
        box->addWidget(grid);
        QCheckBox* keep = nullptr;
        if (id == u"resize") {
            keep = new QCheckBox(QStringLiteral("Keep proportions"), field_);
            keep->setAccessibleName(QStringLiteral("Keep proportions"));
            // The box is not part of the value: it starts checked whenever the field is built, so
            // switching the kind checks it again.
            keep->setChecked(true);
            box->addWidget(keep);
        }
        auto side = [this, put, keep](int index, double v) {
            // Both numbers are reported together, so the untouched side comes from the stored
            // pair: with 100 and 50, setting the second to 80 without keeping proportions reports
            // [100, 80].
            std::array<double, 2> pair = valuePair(value_.value);
            if (keep && keep->isChecked()) pair = keepProportions(pair, index, v);
            else pair[size_t(index)] = v;
            put(Json::array({pair[0], pair[1]}));
        };
        fx->onChange = [side](double v) { side(0, v); };
        fy->onChange = [side](double v) { side(1, v); };
        refreshers_.push_back([this, fx, fy] {
            const auto pair = valuePair(value_.value);
            fx->setValue(pair[0]);
            fy->setValue(pair[1]);
        });
    } else {
        // The limits and unit are fixed when the field is built; a change in what they depend on
        // must change the field key to reach this point again.
        const NumberLook look = numberLook(id, offset, layer_, wiggleTarget_);
        auto* f = number(look.label, look.name, field_);
        f->setRange(look.min, look.max);
        f->setStep(look.step);
        f->setPrecision(look.precision);
        if (!look.suffix.isEmpty()) f->setSuffix(look.suffix);
        if (look.scrub) f->setScrubStep(*look.scrub);
        const double factor = look.shownFactor;
        // Undoes the display factor: for an absolute opacity, 40 in the field is stored as 40 /
        // 100 = 0.4, and the refresher below multiplies it back to 40.
        f->onChange = [put, factor](double shown) { put(factor == 1 ? shown : shown / factor); };
        refreshers_.push_back([this, f, factor] { f->setValue(numberIn(value_.value) * factor); });
        box->addWidget(f);
    }
}

}  // namespace tovasco::ui::animation
