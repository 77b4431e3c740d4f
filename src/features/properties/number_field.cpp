/*
 * Turns typing, arrow keys and horizontal drags into clamped, rounded numbers and hands them to
 * onChange. NumberInput and ScrubHandle pass key, focus and mouse events to their NumberField,
 * which keeps the value, the limits and the scrub state. Typed numbers, steps and scrubs meet in
 * emitValue(), which drops repeats. A scrub runs from scrubPress() through scrubMove() to
 * scrubRelease() or scrubCancel(), and its transaction opens once the pointer has really moved.
 * SliderField pairs a slider with such a field, mirrors changes between them and has a transaction
 * of its own for slider drags.
 */
#include "features/properties/number_field.h"

#include "features/properties/properties_icons.h"
#include "shell/primitives/slider.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/tooltip.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace tovasco::ui::properties {

namespace {
constexpr int kFieldHeight = 28;
// Horizontal travel in pixels that turns a press into a scrub: 1 still counts as a click, 2 starts
// the drag.
constexpr int kScrubThreshold = 2;
}  // namespace

// ---------------------------------------------------------------- input

NumberInput::NumberInput(NumberField* field) : QLineEdit(field), field_(field) {
    // The field paints the border and focus ring around the whole row, so the input's own frame,
    // background and macOS focus ring are off.
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setStyleSheet("QLineEdit { background: transparent; border: none; padding: 0; }");
}

// Clearing the focus runs commitTyped() again through focusOutEvent(). That second call finds the
// shown text and does nothing, because commitTyped() and dropTyped() have already reset it; Escape
// must therefore drop the text before the focus goes.
void NumberInput::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        field_->commitTyped();
        clearFocus();
        return;
    case Qt::Key_Escape:
        field_->dropTyped();
        clearFocus();
        return;
    case Qt::Key_Up:
        field_->stepBy(1, event->modifiers() & Qt::ShiftModifier);
        return;
    case Qt::Key_Down:
        field_->stepBy(-1, event->modifiers() & Qt::ShiftModifier);
        return;
    default: QLineEdit::keyPressEvent(event);
    }
}

void NumberInput::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // After the click that focused it has placed the cursor.
    QTimer::singleShot(0, this, [this] {
        // The focus may have moved on before the timer fires.
        if (hasFocus()) selectAll();
    });
    // The field's border colour depends on the input's focus, so the field has to repaint too.
    field_->update();
}

void NumberInput::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    field_->commitTyped();
    field_->update();
}

// ---------------------------------------------------------------- scrub handle

ScrubHandle::ScrubHandle(NumberField* field) : QLabel(field), field_(field) {
    setCursor(Qt::SizeHorCursor);
    setAlignment(Qt::AlignCenter);
    setSlot(this, "number-field-label");
}

void ScrubHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !field_->isEnabled()) return QLabel::mousePressEvent(event);
    field_->scrubPress(event->globalPosition().toPoint());
    event->accept();
}

void ScrubHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return QLabel::mouseMoveEvent(event);
    field_->scrubMove(event->globalPosition().toPoint(), event->modifiers() & Qt::ShiftModifier);
    event->accept();
}

void ScrubHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QLabel::mouseReleaseEvent(event);
    field_->scrubRelease();
    event->accept();
}

void ScrubHandle::keyPressEvent(QKeyEvent* event) {
    // Key presses arrive here during a scrub because scrubPress() moves the focus to the handle.
    if (event->key() == Qt::Key_Escape && field_->scrubPressed_) {
        field_->scrubCancel();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ScrubHandle::paintEvent(QPaintEvent* event) {
    // A symbol the interface fonts lack is drawn as an icon of the same meaning.
    const auto icon = iconForSymbol(text());
    if (!icon || QFontMetrics(font()).inFontUcs4(text().toUcs4().value(0))) return QLabel::paintEvent(event);
    QPainter p(this);
    const int size = 14;
    inspectorIcon(*icon).paint(&p, QRect((width() - size) / 2, (height() - size) / 2, size, size), Qt::AlignCenter,
                               isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

// ---------------------------------------------------------------- field

NumberField::NumberField(const QString& label, QWidget* parent)
    : QWidget(parent), label_(label), input_(new NumberInput(this)), handle_(new ScrubHandle(this)),
      suffix_(new QLabel(this)) {
    setSlot(this, "number-field");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 6, 1);
    row->setSpacing(2);
    handle_->setText(label);
    handle_->setMinimumWidth(22);
    // Keeps the handle out of the tab order; scrubPress() still focuses it explicitly.
    handle_->setFocusPolicy(Qt::NoFocus);
    suffix_->setVisible(false);
    row->addWidget(handle_);
    row->addWidget(input_, 1);
    row->addWidget(suffix_);
    tooltip_ = new Tooltip(handle_);
    setFixedHeight(kFieldHeight);
    // Needs tooltip_ to exist already. The empty name makes the label serve as the accessible
    // name.
    setAriaLabel({});
    showValue();
}

NumberField::~NumberField() = default;

void NumberField::setAriaLabel(const QString& name) {
    ariaLabel_ = name;
    const QString n = accessibleFieldName();
    input_->setAccessibleName(n);
    handle_->setAccessibleName("Drag to adjust " + n);
    tooltip_->setText("Drag to adjust " + n);
}

QString NumberField::accessibleFieldName() const { return ariaLabel_.isEmpty() ? label_ : ariaLabel_; }

void NumberField::setValue(std::optional<double> value) {
    // NaN and infinity count as no value, so the field shows "Mixed" for them.
    if (value && !std::isfinite(*value)) value.reset();
    value_ = value;
    // Text the person is typing stays; anything else follows the value.
    if (!input_->hasFocus() || !input_->isModified()) showValue();
}

// New limits leave the held value and its text as they are; they take effect at the next edit.
void NumberField::setMin(std::optional<double> min) { bounds_.min = min; }
void NumberField::setMax(std::optional<double> max) { bounds_.max = max; }
void NumberField::setRange(std::optional<double> min, std::optional<double> max) {
    bounds_.min = min;
    bounds_.max = max;
}
void NumberField::setStep(double step) { step_ = step > 0 ? step : 1; }
void NumberField::setPrecision(int precision) {
    bounds_.precision = std::max(0, precision);
    if (!input_->hasFocus() || !input_->isModified()) showValue();
}

void NumberField::setSuffix(const QString& suffix) {
    suffix_->setText(suffix);
    suffix_->setVisible(!suffix.isEmpty());
}

// Starting number for scrubs and typed arithmetic. A mixed field starts from its minimum, or from
// 0 without one.
double NumberField::currentOrFallback() const {
    if (value_) return *value_;
    return bounds_.min.value_or(0);
}

QString NumberField::shownText() const {
    return value_ ? formatFieldNumber(*value_, bounds_.precision) : QString();
}

void NumberField::showValue() {
    // Unchanged text is left alone, so an edit elsewhere repaints nothing here.
    const QString placeholder = value_ ? QString() : QStringLiteral("Mixed");
    if (input_->placeholderText() != placeholder) input_->setPlaceholderText(placeholder);
    const QString text = shownText();
    if (input_->text() != text) input_->setText(text);
    // setText() clears this flag, but it is skipped when the text already matches. A flag left set
    // would make setValue() treat the text as still being typed.
    input_->setModified(false);
}

void NumberField::emitValue(double value) {
    // The held value is compared as it would be committed: at precision 0, a held 10.4 counts as
    // 10, so committing 10 is not reported. A mixed field has nothing to compare with and reports
    // its first number.
    const bool same = value_ && clampAndRound(*value_, bounds_) == value;
    value_ = value;
    showValue();
    if (same) return;
    if (onChange) onChange(value);
}

void NumberField::commitTyped() {
    const QString text = input_->text();
    // Leaving the field without an edit must not commit the rounded text over a more exact value,
    // such as 10 over 10.4 at precision 0.
    if (text == shownText()) {
        showValue();
        return;
    }
    // With differing values there is no single number to compute from, so "+10" goes out as a
    // function for each layer. The text is reset first; otherwise the focus loss that follows
    // Enter would apply the edit a second time.
    if (!value_ && onTransform && startsWithOperator(text)) {
        showValue();
        onTransform(relativeEdit(text, bounds_));
        return;
    }
    const auto number = readTypedNumber(text, currentOrFallback(), bounds_);
    if (!number) {
        showValue();
        return;
    }
    emitValue(*number);
}

void NumberField::dropTyped() { showValue(); }

// Steps from the text in the input, so an uncommitted "50" goes to 51 with step 1, or to 60 with
// Shift. Text that is not a plain number falls back to the held value, or to 0 when mixed.
void NumberField::stepBy(double direction, bool big) {
    const double delta = direction * step_ * (big ? 10 : 1);
    const double next = steppedNumber(input_->text(), value_.value_or(0), delta, bounds_);
    emitValue(next);
    if (input_->hasFocus()) input_->selectAll();
}

void NumberField::scrubPress(const QPoint& globalPos) {
    // Taking the focus first commits a number still being typed, so the
    // scrub starts from it rather than writing over it.
    const QPointer<NumberField> self(this);
    handle_->setFocus(Qt::MouseFocusReason);
    // The commit runs onChange or onTransform, and a handler may rebuild the inspector and delete
    // this field.
    if (!self) return;
    scrubPressed_ = true;
    scrubActive_ = false;
    scrubStartX_ = globalPos.x();
    scrubStartValue_ = currentOrFallback();
}

// Each move is computed from the press position and starting value, not from the last move, so
// rounding does not add up and dragging back returns to the start. From 100 with step 1, 15 pixels
// right give 115. Shift scales the whole distance, giving 250.
void NumberField::scrubMove(const QPoint& globalPos, bool shift) {
    if (!scrubPressed_) return;
    const int dx = globalPos.x() - scrubStartX_;
    if (!scrubActive_) {
        if (std::abs(dx) < kScrubThreshold) return;
        scrubActive_ = true;
        // Opened here rather than on press, so a plain click leaves no transaction behind.
        if (store_) scrubGuard_ = std::make_unique<model::TransactionGuard>(*store_);
    }
    const double perPixel = scrubStep_.value_or(step_) * (shift ? 10 : 1);
    emitValue(clampAndRound(scrubStartValue_ + dx * perPixel, bounds_));
}

void NumberField::scrubRelease() {
    if (!scrubPressed_) return;
    scrubPressed_ = false;
    if (scrubActive_) {
        scrubActive_ = false;
        // The transaction is committed and closed before onScrubEnded runs, so the handler sees it
        // finished.
        if (scrubGuard_) scrubGuard_->commit();
        scrubGuard_.reset();
        if (onScrubEnded) onScrubEnded(true);
        return;
    }
    // The pointer never passed the threshold: this was a click, which starts typing instead.
    input_->setFocus(Qt::MouseFocusReason);
    input_->selectAll();
}

// Also called when the field is disabled with no scrub running; then there is no guard to drop and
// onScrubEnded stays silent.
void NumberField::scrubCancel() {
    const bool wasActive = scrubActive_;
    scrubPressed_ = false;
    scrubActive_ = false;
    // The guard's end without commit puts the document back.
    scrubGuard_.reset();
    if (wasActive && onScrubEnded) onScrubEnded(false);
}

QSize NumberField::sizeHint() const { return {96, kFieldHeight}; }

void NumberField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeVariables& t = currentTheme();
    // The half-pixel inset puts the 1-pixel pen on whole pixels, inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(input_->hasFocus() ? t.ring : t.input, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, t.radius, t.radius);
}

void NumberField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // A disabled handle receives no mouse release, which would leave the transaction open.
        if (!isEnabled()) scrubCancel();
        setStyleProperty(handle_, "disabled", !isEnabled());
        update();
    }
}

// ---------------------------------------------------------------- slider field

SliderField::SliderField(const QString& label, double min, double max, QWidget* parent)
    : QWidget(parent), min_(min), max_(max), slider_(new Slider(this, {min}, min, max)),
      field_(new NumberField(label, this)) {
    setSlot(this, "slider-field");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(slider_, 1);
    field_->setFixedWidth(80);
    field_->setRange(min, max);
    row->addWidget(field_);
    // Numbers typed, stepped or scrubbed in the field move the slider before they are reported.
    field_->onChange = [this](double v) {
        slider_->setValues({v});
        if (onChange) onChange(v);
    };
    connect(slider_, &Slider::valuesChanged, this, [this](const QList<double>& v) {
        if (!v.isEmpty()) slid(v.front());
    });
    connect(slider_, &Slider::valueCommitted, this, [this] { slideEnded(); });
    // Escape, or the slider going away or off in mid-drag, drops the drag.
    slider_->installEventFilter(this);
    for (QWidget* thumb : slider_->thumbs()) thumb->installEventFilter(this);
    setAriaLabel({});
}

// Acts only while a slider drag has a transaction open. Escape is consumed so that it does nothing
// else; disabling and hiding drop the drag but are still passed on.
bool SliderField::eventFilter(QObject* watched, QEvent* event) {
    if (guard_) {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            guard_.reset();  // cancels: nothing reaches the history
            return true;
        }
        if (type == QEvent::EnabledChange || type == QEvent::Hide) guard_.reset();
    }
    return QWidget::eventFilter(watched, event);
}

SliderField::~SliderField() = default;

void SliderField::setAriaLabel(const QString& name) {
    field_->setAriaLabel(name);
    slider_->setAccessibleName(field_->accessibleFieldName());
}

void SliderField::setValue(std::optional<double> value) {
    field_->setValue(value);
    // The slider cannot show a mixed state, so it rests at the minimum while the field says
    // "Mixed". Values outside the range are clamped for the slider alone.
    const QList<double> at{std::clamp(value.value_or(min_), min_, max_)};
    if (slider_->values() != at) slider_->setValues(at);
}

void SliderField::setStep(double step) {
    field_->setStep(step);
    slider_->setStep(step);
}

void SliderField::setPrecision(int precision) { field_->setPrecision(precision); }

void SliderField::setTransactionStore(model::ProjectStore* store) {
    store_ = store;
    // The field needs the store as well, since scrubbing its label opens a separate transaction.
    field_->setTransactionStore(store);
}

// Runs for each slider movement; the first one opens the transaction that slideEnded() commits.
void SliderField::slid(double value) {
    if (!guard_ && store_) guard_ = std::make_unique<model::TransactionGuard>(*store_);
    const double v = clampAndRound(value, field_->bounds());
    // Must be read before setValue() replaces it, or the comparison below would always match. At
    // precision 0, sliding from 41.2 to 41.4 stays at 41 and is not reported again.
    const auto before = field_->value();
    field_->setValue(v);
    if (before && clampAndRound(*before, field_->bounds()) == v) return;
    if (onChange) onChange(v);
}

void SliderField::slideEnded() {
    // There is no guard without a store, or after the drag was dropped; then nothing is committed.
    if (guard_) guard_->commit();
    guard_.reset();
}

}  // namespace tovasco::ui::properties
