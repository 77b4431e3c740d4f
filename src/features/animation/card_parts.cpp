/*
 * Builds the widgets an animation card is made of: the collapsible shell with its header, actions
 * and body, and the small editors for timing, repeat, text split, count format and wiggle. Data
 * goes one way through the editors: a setter shows the given value, a user's change is turned into
 * a new value and handed to a callback, and the owner is expected to call the setter again with
 * what was stored. Editors that keep a copy of the value don't change it themselves, and toggles
 * go back to the stored state until the setter runs. The body of a card is built at its first
 * opening, so buildBody must be set before setOpen(true).
 */
#include "features/animation/card_parts.h"

#include "animation/interpolation.h"
#include "features/animation/card_logic.h"
#include "features/animation/property_icon.h"
#include "features/properties/number_field.h"
#include "features/properties/section.h"
#include "shell/primitives/button.h"
#include "shell/primitives/glyphs.h"
#include "shell/primitives/select.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/toggle_group.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tovasco::ui::animation {

using model::Json;

namespace {

// The labels lie on top of the button; letting mouse events through makes the whole header act as
// one button.
QLabel* passive(QLabel* label) {
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

// ---------------------------------------------------------------- shell

CardHeaderButton::CardHeaderButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, and QPushButton doesn't take its size hint from a layout
    // placed inside it, so the height has to be given here.
    setMinimumHeight(32);
    setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"));
    auto* row = new QHBoxLayout(this);
    row_ = row;
    row->setContentsMargins(6, 0, 4, 0);
    row->setSpacing(6);
    chevron_ = passive(new QLabel(this));
    marker_ = passive(new QLabel(this));
    label_ = passive(new QLabel(this));
    QFont bold = label_->font();
    bold.setBold(true);
    bold.setPixelSize(12);
    label_->setFont(bold);
    span_ = passive(new QLabel(this));
    QFont small = span_->font();
    small.setPixelSize(11);
    span_->setFont(small);
    span_->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(chevron_);
    row->addWidget(marker_);
    row->addWidget(label_);
    row->addWidget(span_);
    row->addStretch(1);
}

void CardHeaderButton::show(const QString& label, const QString& span, const QColor& marker, bool open) {
    chevron_->setPixmap(glyphIcon(open ? Glyph::ChevronDown : Glyph::ChevronRight).pixmap(12, 12));
    // The dot is 8 units wide in a 10 unit pixmap, which leaves a margin of 1 for the smoothed
    // edge. The inner block ends the painter before the pixmap is handed to the label.
    QPixmap dot(10, 10);
    dot.fill(Qt::transparent);
    {
        QPainter p(&dot);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // An invalid colour stands for no marker colour and is drawn in the theme's muted one.
        p.setBrush(marker.isValid() ? marker : currentTheme().mutedForeground);
        p.drawEllipse(QRectF(1, 1, 8, 8));
    }
    marker_->setPixmap(dot);
    label_->setText(label);
    span_->setText(span);
    // A screen reader would find no text on the button itself, so the name is taken from the label
    // and the open state goes into the description.
    setAccessibleName(label);
    setAccessibleDescription(open ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
    setProperty("expanded", open);
}

void CardHeaderButton::showPropertyIcon(const QString& propertyId) {
    // Repeated calls for the same property keep the present icon, so a refresh doesn't build a new
    // widget. The cast gives null when there is no icon yet.
    if (auto* shown = qobject_cast<PropertyIcon*>(icon_); shown && shown->property() == propertyId) return;
    delete icon_;
    icon_ = new PropertyIcon(propertyId, 14, this);
    // The icon takes the place just before the dot. A hidden widget stays in its layout, so
    // indexOf still finds the dot when the icon is replaced later.
    row_->insertWidget(row_->indexOf(marker_), icon_);
    marker_->hide();
}

QString CardHeaderButton::spanText() const { return span_->text(); }

AnimationCard::AnimationCard(QWidget* parent) : QFrame(parent) {
    setProperty("role", QStringLiteral("listitem"));
    auto* box = new QVBoxLayout(this);
    // The margin of 1 keeps the children off the border that paintEvent draws.
    box->setContentsMargins(1, 1, 1, 1);
    box->setSpacing(0);
    auto* top = new QHBoxLayout();
    top->setContentsMargins(0, 0, 4, 0);
    top->setSpacing(2);
    header_ = new CardHeaderButton(this);
    // A click doesn't open the card by itself. It asks the owner, who decides and calls setOpen.
    connect(header_, &QPushButton::clicked, this, [this] {
        if (onToggle) onToggle();
    });
    top->addWidget(header_, 1);
    actions_ = new QHBoxLayout();
    actions_->setSpacing(2);
    top->addLayout(actions_);
    box->addLayout(top);
    body_ = new QWidget(this);
    bodyBox_ = new QVBoxLayout(body_);
    bodyBox_->setContentsMargins(10, 4, 10, 12);
    bodyBox_->setSpacing(10);
    body_->setVisible(false);
    box->addWidget(body_);
}

void AnimationCard::setHeader(const QString& label, const QString& span, const QColor& marker) {
    // The three values are kept because setOpen draws the header again with a new chevron and has
    // no other source for them.
    label_ = label;
    span_ = span;
    marker_ = marker;
    setAccessibleName(label + QStringLiteral(" animation"));
    header_->show(label, span, marker, open_);
}

void AnimationCard::setOpen(bool open) {
    // The body is built once, and closed cards never pay for it. built_ is set before the call, so
    // a setOpen(true) from inside buildBody can't build it twice. Without a buildBody the flag
    // stays false, and a later opening tries again.
    if (open && !built_ && buildBody) {
        built_ = true;
        buildBody(bodyBox_);
    }
    // Compared before open_ is overwritten. A repeated call still refreshes the header but skips
    // the relayout, which walks the whole widget tree below and the parents above.
    const bool changed = open != open_;
    open_ = open;
    body_->setVisible(open);
    header_->show(label_, span_, marker_, open);
    // The border colour depends on open_, so the card has to be painted again.
    update();
    if (changed) relayout(this);
}

void AnimationCard::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // A card may have been opened while a parent was hidden, when sizes could not settle, so the
    // layout is renewed as it appears.
    if (open_) relayout(this);
}

void AnimationCard::addAction(QWidget* action) { actions_->addWidget(action); }

void AnimationCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeVariables& theme = currentTheme();
    p.setPen(QPen(open_ ? theme.ring : theme.border, 1));
    p.setBrush(theme.background);
    // Moving the outline in by half a unit puts the pen of width 1 on the middle of the pixels, so
    // the edge is sharp and isn't cut off at the card's rim.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme.radius + 2, theme.radius + 2);
}

void relayout(QWidget* widget) {
    // Parts built or shown while their parents were hidden keep the sizes
    // their layouts cached then: drop every cached size below the widget.
    for (QLayout* l : widget->findChildren<QLayout*>()) l->invalidate();
    if (widget->layout()) widget->layout()->invalidate();
    // After the caches below are dropped, each parent up to the window is told that its size hint
    // may have changed. Stopping at the card would leave the containers around it with the old
    // height.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        w->updateGeometry();
        if (w->isWindow()) break;
    }
}

void scrollIntoView(QWidget* widget) {
    // The scrolling waits for the event loop, so the caller can finish building or opening first.
    // The guarded pointer turns null if the widget is deleted in the meantime.
    QPointer<QWidget> target(widget);
    QTimer::singleShot(0, widget, [target] {
        if (!target) return;
        for (QWidget* w = target->parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                // The search ends at the nearest scroll area; areas further out aren't moved.
                // Without one nothing happens.
                area->ensureWidgetVisible(target, 0, 0);
                return;
            }
    });
}

QWidget* captioned(const QString& caption, QWidget* control, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    l->addWidget(new properties::Caption(caption, box));
    // Adding the control to the layout makes the box its parent, whatever parent it was created
    // with. The box then owns it, and caption and control can be hidden together through the box.
    l->addWidget(control);
    return box;
}

// ---------------------------------------------------------------- timing

TimingFields::TimingFields(const QString& label, model::ProjectStore* store, QWidget* parent) : QWidget(parent) {
    auto* grid = new properties::FieldGrid(this);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(grid);
    start_ = new properties::NumberField(QStringLiteral("Start"), grid);
    start_->setAriaLabel(label + QStringLiteral(" start"));
    start_->setRange(0, 600);
    length_ = new properties::NumberField(QStringLiteral("Length"), grid);
    length_->setAriaLabel(label + QStringLiteral(" duration"));
    // The lower limit of 0.05 seconds keeps a length from reaching zero; the start may be 0.
    length_->setRange(0.05, 600);
    for (auto* f : {start_, length_}) {
        f->setStep(0.1);
        f->setScrubStep(0.01);
        f->setPrecision(2);
        f->setSuffix(QStringLiteral("s"));
        f->setTransactionStore(store);
        grid->add(f);
    }
    // The field works in seconds and the callbacks in whole milliseconds, so 1.25 is reported as
    // 1250. setTimes makes the opposite conversion.
    start_->onChange = [this](double s) {
        if (onStart) onStart(secondsToMs(s));
    };
    length_->onChange = [this](double s) {
        if (onDuration) onDuration(secondsToMs(s));
    };
}

void TimingFields::setTimes(double startMs, double durationMs) {
    start_->setValue(startMs / 1000);
    length_->setValue(durationMs / 1000);
}

// ---------------------------------------------------------------- repeat

RepeatEditor::RepeatEditor(const QString& label, model::ProjectStore* store, QWidget* parent) : QWidget(parent) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    l->addWidget(new properties::Caption(QStringLiteral("Repeat"), this));
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    times_ = new properties::NumberField(QStringLiteral("Times"), this);
    times_->setAriaLabel(label + QStringLiteral(" repeat count"));
    times_->setRange(1, 99);
    times_->setPrecision(0);
    times_->setTransactionStore(store);
    times_->onChange = [this](double n) {
        // The stored repeat is passed along so that a new count keeps its yoyo setting.
        if (onChange) onChange(repeatWithCount(repeat_, n));
    };
    // Stands in the row where the count field is; setRepeat shows one of the two at a time.
    forever_ = new QLabel(QStringLiteral("Forever"), this);
    forever_->setMinimumHeight(28);
    mode_ = new Select(this);
    mode_->setSize(SelectSize::Sm);
    mode_->setAccessibleName(label + QStringLiteral(" repeat mode"));
    mode_->addItem(QStringLiteral("Count"), QStringLiteral("count"));
    mode_->addItem(QStringLiteral("Forever"), QStringLiteral("forever"));
    connect(mode_, &Select::valueChanged, this, [this](const QString& v) {
        const bool forever = v == u"forever";
        // No repeat counts as "count". setRepeat stores repeat_ before it sets the select, so a
        // change signal caused by that already matches and isn't reported as an edit.
        if (forever == (repeat_ && repeat_->forever)) return;
        if (onChange) onChange(repeatWithMode(repeat_, forever));
    });
    yoyo_ = new Button(QStringLiteral("Yoyo"), ButtonVariant::Outline, ButtonSize::Sm, this);
    yoyo_->setAccessibleName(label + QStringLiteral(" yoyo"));
    yoyo_->setCheckable(true);
    connect(yoyo_, &QPushButton::clicked, this, [this] {
        // A checkable button has flipped by the time clicked arrives. It is put back to the stored
        // state first, so that it shows the new one only after setRepeat brings it.
        yoyo_->setChecked(repeat_ && repeat_->yoyo && yoyoUsable(repeat_));
        if (onChange) onChange(repeatWithYoyoFlipped(repeat_));
    });
    row->addWidget(times_, 1);
    row->addWidget(forever_, 1);
    row->addWidget(mode_, 1);
    row->addWidget(yoyo_);
    l->addLayout(row);
    setRepeat(std::nullopt);
}

void RepeatEditor::setRepeat(const std::optional<model::AnimationRepeat>& repeat) {
    // Has to come before the controls are set, because their handlers compare against repeat_.
    repeat_ = repeat;
    const bool forever = repeat && repeat->forever;
    times_->setVisible(!forever);
    forever_->setVisible(forever);
    // Shows the stored count the way repeatWithMode reads it: 2.7 is shown as 2 and 0 as 1. The
    // field is filled even while it is hidden, so it is right when the mode goes back to a count.
    times_->setValue(repeat ? std::clamp(std::floor(repeat->count), 1.0, 99.0) : 1);
    {
        mode_->setValue(forever ? QStringLiteral("forever") : QStringLiteral("count"));
    }
    const bool usable = yoyoUsable(repeat);
    yoyo_->setEnabled(usable);
    // usable is true only with a repeat present, so the pointer access is valid. A stored yoyo
    // with a count of 1 is shown as off but stays in the record, and it shows again once the count
    // reaches 2.
    yoyo_->setChecked(usable && repeat->yoyo);
    yoyo_->setToolTip(yoyoTooltip(usable));
}

// ---------------------------------------------------------------- cursor and mask

CursorEditor::CursorEditor(const QString& label, QWidget* parent) : QWidget(parent) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(4);
    l->addWidget(new properties::Caption(QStringLiteral("Cursor"), this));
    auto* row = new QHBoxLayout();
    row->setSpacing(6);
    style_ = new ToggleGroup(ToggleGroup::Single, this);
    style_->setAccessibleName(label + QStringLiteral(" cursor"));
    style_->setVariant(ToggleVariant::Outline);
    style_->setSize(ToggleSize::Sm);
    for (const auto& c : cursorStyleChoices()) style_->addItem(c.value, c.label)->setAccessibleName(c.label);
    connect(style_, &ToggleGroup::valueChanged, this, [this](const QString& v) {
        if (v.isEmpty()) {  // the chosen style pressed again stays chosen
            setCursorValue(cursor_);
            return;
        }
        std::optional<model::TypingCursor> next;
        // A change of style keeps the blink setting, and a cursor chosen after "off" starts with
        // blinking on. "off" leaves next empty, which stands for no cursor.
        if (v != u"off") next = model::TypingCursor{v, cursor_ ? cursor_->blink : true};
        // Stops changes that alter nothing, such as a signal caused by setCursorValue, which
        // stores cursor_ before it sets the group.
        if (next == cursor_) return;
        if (onChange) onChange(next);
    });
    blink_ = new Button(QStringLiteral("Blink"), ButtonVariant::Outline, ButtonSize::Sm, this);
    blink_->setAccessibleName(label + QStringLiteral(" cursor blink"));
    blink_->setCheckable(true);
    connect(blink_, &QPushButton::clicked, this, [this] {
        if (!cursor_) return;
        model::TypingCursor next = *cursor_;
        next.blink = !next.blink;
        // Undoes the flip that the click itself made; the new state is shown when setCursorValue
        // is called with it.
        blink_->setChecked(cursor_->blink);
        if (onChange) onChange(next);
    });
    row->addWidget(style_);
    row->addWidget(blink_);
    row->addStretch(1);
    l->addLayout(row);
    setCursorValue(std::nullopt);
}

void CursorEditor::setCursorValue(const std::optional<model::TypingCursor>& cursor) {
    cursor_ = cursor;
    style_->setValue(cursor ? cursor->style : QStringLiteral("off"));
    blink_->setEnabled(cursor.has_value());
    blink_->setChecked(cursor && cursor->blink);
    blink_->setToolTip(cursor ? QStringLiteral("Blink while typing pauses or ends")
                              : QStringLiteral("Choose a cursor to use Blink"));
}

MaskToggle::MaskToggle(const QString& label, QWidget* parent) : QWidget(parent) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    button_ = new Button(QStringLiteral("Mask"), ButtonVariant::Outline, ButtonSize::Sm, this);
    button_->setAccessibleName(label + QStringLiteral(" mask"));
    button_->setToolTip(QStringLiteral("Show it only inside its own box while it moves"));
    button_->setCheckable(true);
    // on is the state after the click. The button is set back and the wish is reported, so it
    // shows what is stored until setOn is called.
    connect(button_, &QPushButton::clicked, this, [this](bool on) {
        button_->setChecked(!on);
        if (onToggle) onToggle(on);
    });
    l->addWidget(button_);
    l->addStretch(1);
}

void MaskToggle::setOn(bool on) { button_->setChecked(on); }

StaggerRow::StaggerRow(const QString& label, model::ProjectStore* store, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    gap_ = new properties::NumberField(QStringLiteral("Gap"), this);
    gap_->setAriaLabel(label + QStringLiteral(" stagger"));
    gap_->setRange(0, 5);
    gap_->setStep(0.01);
    gap_->setScrubStep(0.005);
    // Three decimals of a second are whole milliseconds, the unit in which the gap is reported:
    // 0.035 becomes 35. Dragging moves in steps of 5 ms and stepping in steps of 10 ms.
    gap_->setPrecision(3);
    gap_->setSuffix(QStringLiteral("s"));
    gap_->setTransactionStore(store);
    gap_->onChange = [this](double s) {
        if (onStagger) onStagger(secondsToMs(s));
    };
    order_ = new Select(this);
    order_->setSize(SelectSize::Sm);
    order_->setAccessibleName(label + QStringLiteral(" order"));
    for (const auto& c : splitOrderChoices()) order_->addItem(c.label, c.value);
    // The order is passed on without a comparison, as this row keeps no copy of its values. In a
    // text split, TextSplitEditor::change drops an order that is already stored.
    connect(order_, &Select::valueChanged, this, [this](const QString& v) {
        if (onOrder) onOrder(v);
    });
    row->addWidget(gap_, 1);
    row->addWidget(order_, 1);
}

void StaggerRow::setValues(double staggerMs, const QString& order) {
    gap_->setValue(staggerMs / 1000);
    order_->setValue(order);
}

TextSplitEditor::TextSplitEditor(const QString& label, model::ProjectStore* store, QWidget* parent)
    : QWidget(parent) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    unit_ = new Select(this);
    unit_->setSize(SelectSize::Sm);
    unit_->setAccessibleName(label + QStringLiteral(" animate by"));
    for (const auto& c : splitUnitChoices()) unit_->addItem(c.label, c.value);
    connect(unit_, &Select::valueChanged, this, [this](const QString& unit) {
        // No split counts as "whole". split_ is stored before the select is set in setSplit, so
        // setting it can't come back as an edit.
        if (unit == (split_ ? split_->by : QStringLiteral("whole"))) return;
        if (onChange) onChange(splitForUnit(split_, unit));
    });
    l->addWidget(captioned(QStringLiteral("Animate by"), unit_, this));
    // Holds the controls that need a split, so one call in setSplit shows or hides them together.
    details_ = new QWidget(this);
    auto* d = new QVBoxLayout(details_);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(8);
    stagger_ = new StaggerRow(label, store, details_);
    stagger_->onStagger = [this](double ms) { change([ms](model::TextSplit& s) { s.staggerMs = ms; }); };
    stagger_->onOrder = [this](const QString& o) { change([o](model::TextSplit& s) { s.order = o; }); };
    d->addWidget(stagger_);
    mask_ = new MaskToggle(label, details_);
    mask_->onToggle = [this](bool on) {
        // Off is stored as an absent value and not as false, so a mask turned on and off again
        // leaves the split equal to one that never had it.
        change([on](model::TextSplit& s) { s.mask = on ? std::optional<bool>(true) : std::nullopt; });
    };
    d->addWidget(mask_);
    cursor_ = new CursorEditor(label, details_);
    cursor_->onChange = [this](const std::optional<model::TypingCursor>& c) {
        change([c](model::TextSplit& s) { s.cursor = c; });
    };
    d->addWidget(cursor_);
    l->addWidget(details_);
    setSplit(std::nullopt);
}

void TextSplitEditor::change(const std::function<void(model::TextSplit&)>& edit) {
    // The detail controls mean nothing without a split, so a late signal from one of them is
    // ignored. Otherwise the edit is made on a copy and reported only if the copy differs, which
    // leaves split_ as the last stored state.
    if (!split_) return;
    model::TextSplit next = *split_;
    edit(next);
    if (next != *split_ && onChange) onChange(next);
}

void TextSplitEditor::setSplit(const std::optional<model::TextSplit>& split) {
    split_ = split;
    {
        unit_->setValue(split ? split->by : QStringLiteral("whole"));
    }
    details_->setVisible(split.has_value());
    // Without a split the hidden details keep their former values; they are filled again before
    // they are next of use.
    if (!split) return;
    stagger_->setValues(split->staggerMs, split->order);
    mask_->setOn(split->mask.value_or(false));
    // The cursor belongs to typing by letters, in line with splitForUnit, which keeps it just for
    // "char".
    cursor_->setVisible(split->by == u"char");
    cursor_->setCursorValue(split->cursor);
}

// ---------------------------------------------------------------- count format

CountFormatEditor::CountFormatEditor(QWidget* parent) : QWidget(parent) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    auto* grid = new properties::FieldGrid(this);
    prefix_ = new QLineEdit(grid);
    prefix_->setAccessibleName(QStringLiteral("Count prefix"));
    prefix_->setMaxLength(12);
    prefix_->setPlaceholderText(QStringLiteral("$"));
    suffix_ = new QLineEdit(grid);
    suffix_->setAccessibleName(QStringLiteral("Count suffix"));
    suffix_->setMaxLength(24);
    suffix_->setPlaceholderText(QStringLiteral("%"));
    // editingFinished comes on Enter and on loss of focus, so a text is reported once it is
    // complete and not at each key. Leaving a field untouched also fires it, and change drops that
    // case.
    connect(prefix_, &QLineEdit::editingFinished, this, [this] { change("prefix", prefix_->text().toStdString()); });
    connect(suffix_, &QLineEdit::editingFinished, this, [this] { change("suffix", suffix_->text().toStdString()); });
    decimals_ = new Select(grid);
    decimals_->setSize(SelectSize::Sm);
    decimals_->setAccessibleName(QStringLiteral("Count decimals"));
    for (int d = 0; d <= 3; ++d) decimals_->addItem(QString::number(d), QString::number(d));
    // Converted to a number so that it is stored as one and can equal the number that change
    // compares with; as a JSON text "2" it would never match 2.
    connect(decimals_, &Select::valueChanged, this, [this](const QString& v) { change("decimals", v.toInt()); });
    separator_ = new Select(grid);
    separator_->setSize(SelectSize::Sm);
    separator_->setAccessibleName(QStringLiteral("Count separator"));
    // The first argument is the sample shown in the list and the second the separator that is
    // stored.
    separator_->addItem(QStringLiteral("1,000"), QStringLiteral(","));
    separator_->addItem(QStringLiteral("1.000"), QStringLiteral("."));
    separator_->addItem(QStringLiteral("1 000"), QStringLiteral(" "));
    separator_->addItem(QStringLiteral("1000"), QString());
    connect(separator_, &Select::valueChanged, this, [this](const QString& v) { change("separator", v.toStdString()); });
    grid->add(captioned(QStringLiteral("Before"), prefix_, grid));
    grid->add(captioned(QStringLiteral("After"), suffix_, grid));
    grid->add(captioned(QStringLiteral("Decimals"), decimals_, grid));
    grid->add(captioned(QStringLiteral("Thousands"), separator_, grid));
    l->addWidget(grid);
    preview_ = new QLabel(this);
    preview_->setAccessibleName(QStringLiteral("Count preview"));
    preview_->setForegroundRole(QPalette::PlaceholderText);
    l->addWidget(preview_);
    setFormat(std::nullopt);
}

void CountFormatEditor::change(const char* key, const Json& value) {
    // The comparison uses the format with its defaults filled in. Choosing what a default already
    // gives therefore writes nothing, and the key stays absent from the stored object.
    const model::CountFormat now = model::countFormatFromJson(stored_.value_or(Json()));
    // A key that isn't one of the three named here is compared with the separator, so a new key
    // needs its own branch.
    const Json current = std::string(key) == "prefix"      ? Json(now.prefix.toStdString())
                         : std::string(key) == "suffix"    ? Json(now.suffix.toStdString())
                         : std::string(key) == "decimals"  ? Json(int(now.decimals))
                                                           : Json(now.separator.toStdString());
    if (current == value) return;
    if (onChange) onChange(countFormatWith(stored_, key, value));
}

void CountFormatEditor::setFormat(const std::optional<Json>& stored) {
    stored_ = stored;
    const model::CountFormat f = model::countFormatFromJson(stored.value_or(Json()));
    // A field with the focus is left alone, because setting its text would overwrite what is being
    // typed and move the text cursor. It may differ from the stored value until editing ends.
    if (!prefix_->hasFocus()) prefix_->setText(f.prefix);
    if (!suffix_->hasFocus()) suffix_->setText(f.suffix);
    decimals_->setValue(QString::number(int(f.decimals)));
    separator_->setValue(f.separator);
    // Made from the stored format and not from the fields, so text that is still being typed
    // doesn't show in it.
    preview_->setText(countPreview(stored.value_or(Json())));
}

// ---------------------------------------------------------------- wiggle

WiggleEditor::WiggleEditor(const QString& label, model::ProjectStore* store, QWidget* parent) : QWidget(parent) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    target_ = new ToggleGroup(ToggleGroup::Single, this);
    target_->setAccessibleName(label + QStringLiteral(" shakes"));
    target_->setVariant(ToggleVariant::Outline);
    target_->setSize(ToggleSize::Sm);
    const std::pair<const char*, const char*> targets[] = {
        {"position", "Move"}, {"rotation", "Rotate"}, {"scale", "Scale"}, {"opacity", "Opacity"}};
    for (const auto& [value, text] : targets) target_->addItem(value, text)->setAccessibleName(text);
    connect(target_, &ToggleGroup::valueChanged, this, [this](const QString& v) {
        // An empty value comes from pressing the chosen target again. A wiggle must have a target,
        // so the stored one is selected again and nothing is reported.
        if (v.isEmpty() || v == options_.target) {
            target_->setValue(options_.target);
            return;
        }
        // The edit starts from a copy of the stored options, so a new target keeps the speed, and
        // the speed handler keeps the target in the same way.
        model::WiggleOptions next = options_;
        next.target = v;
        if (onChange) onChange(next);
    });
    l->addWidget(captioned(QStringLiteral("Shake"), target_, this));
    speed_ = new properties::NumberField(QStringLiteral("Speed"), this);
    speed_->setAriaLabel(label + QStringLiteral(" speed"));
    speed_->setRange(0.1, 30);
    speed_->setStep(0.5);
    speed_->setPrecision(1);
    speed_->setSuffix(QStringLiteral("/s"));
    speed_->setTransactionStore(store);
    speed_->onChange = [this](double s) {
        model::WiggleOptions next = options_;
        next.speed = s;
        if (next != options_ && onChange) onChange(next);
    };
    l->addWidget(speed_);
}

void WiggleEditor::setOptions(const model::WiggleOptions& options) {
    // Stored before the controls are set, so the handlers above compare with the new options. The
    // constructor doesn't fill the controls, so the owner has to call this once before the editor
    // shows a block's values.
    options_ = options;
    target_->setValue(options.target);
    speed_->setValue(options.speed);
}

}  // namespace tovasco::ui::animation
