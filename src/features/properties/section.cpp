/*
 * Supplies the building blocks of the inspectors: collapsible sections, a back header, a
 * two-column grid, small labels, an inline rename field and a wrapping layout. A section reads its
 * collapsed state from storage when built, and a click on its header flips and saves it. The
 * rename field swaps a display widget for a line edit; Enter, Escape and loss of focus all end in
 * leave(), which makes sure an edit finishes only once. FlowLayout owns its items and uses one
 * routine for both measuring and placing.
 */
#include "features/properties/section.h"

#include "features/properties/color_logic.h"
#include "features/properties/right_panel_icons.h"
#include "files/storage.h"
#include "shell/primitives/button.h"
#include "shell/primitives/glyphs.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/tooltip.h"

#include <QAccessible>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace tovasco::ui::properties {

// The title is part of the key, so "Position" is kept under "tovasco-properties-section:position".
// Titles that differ only in case share one state, and changing a title loses the saved one.
QString sectionStorageKey(const QString& title) { return "tovasco-properties-section:" + title.toLower(); }

// ---------------------------------------------------------------- section

SectionHeaderButton::SectionHeaderButton(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setSlot(this, "section-header");
    setCheckable(true);
    setChecked(true);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    // Shrinks to its minimum beside the header's actions.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Returns the row with two empty labels for the caller to fill. The widgets belong to owner, but
// the row has no parent yet and must be added to a layout.
BackHeader makeBackHeader(QWidget* owner, std::function<void()> back) {
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    auto* button = new Button(QString(), ButtonVariant::Ghost, ButtonSize::IconSm, owner);
    button->setIcon(outlineIcon(QStringLiteral("ChevronLeft")));
    button->setAccessibleName(QStringLiteral("Back to properties"));
    new Tooltip(button, QStringLiteral("Back to properties"));
    // With owner as the context the callback is disconnected when owner goes.
    QObject::connect(button, &QPushButton::clicked, owner, std::move(back));
    row->addWidget(button, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    auto* title = new QLabel(owner);
    // Plain text keeps Qt from reading markup into a title that happens to contain tags.
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    titles->addWidget(title);
    auto* subtitle = new QLabel(owner);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    return {row, title, subtitle};
}

void SectionHeaderButton::setExpanded(bool expanded) {
    expanded_ = expanded;
    // A click has already flipped the button's checked state before toggle() runs; setting it here
    // keeps it equal to expanded_ whichever way the change came.
    setChecked(expanded);
    setAccessibleDescription(expanded ? "expanded" : "collapsed");
    update();
}

QSize SectionHeaderButton::sizeHint() const { return {120, 32}; }

// Measures with the same font as paintEvent. A title 50 pixels wide asks for 50 + 24 = 74; one of
// 100 stops at 96 and is elided when painted. Keep the two fonts alike, or titles are cut too
// early or too late.
QSize SectionHeaderButton::minimumSizeHint() const {
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    return {std::min(96, QFontMetrics(f).horizontalAdvance(text()) + 24), 28};
}

// Draws everything itself, so the text and chevron take their colours from the theme and not from
// the button style.
void SectionHeaderButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeVariables& t = currentTheme();
    if (underMouse()) p.fillRect(rect(), QColor(t.accent.red(), t.accent.green(), t.accent.blue(), 90));
    paintGlyph(p, expanded_ ? Glyph::ChevronDown : Glyph::ChevronRight, QRectF(0, (height() - 14) / 2.0, 14, 14),
               t.mutedForeground);
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(t.foreground);
    // The first 20 pixels are kept for the 14 pixel chevron and a gap; the title is elided to what
    // is left.
    const QRect box(20, 0, width() - 20, height());
    p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft, p.fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
}

PropertiesSection::PropertiesSection(const QString& title, engine::LocalStorage* storage, QWidget* parent)
    : QWidget(parent), title_(title), storage_(storage) {
    setSlot(this, "properties-section");
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(12, 4, 12, 10);
    box->setSpacing(6);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(2);
    header_ = new SectionHeaderButton(title, this);
    headerRow->addWidget(header_, 1);
    actions_ = new QHBoxLayout;
    actions_->setSpacing(0);
    headerRow->addLayout(actions_);
    box->addLayout(headerRow);
    content_ = new QWidget(this);
    body_ = new QVBoxLayout(content_);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(8);
    box->addWidget(content_);
    connect(header_, &QPushButton::clicked, this, [this] { toggle(); });
    // Read now so the first layout is already right; showEvent reads again
    // only when nothing was read yet.
    if (storage_) {
        read_ = true;
        // Only a stored "true" collapses the section. A missing or different value leaves it open.
        collapsed_ = readSetting(storage_, sectionStorageKey(title_)) == std::optional<QString>("true");
    }
    header_->setExpanded(!collapsed_);
    content_->setVisible(!collapsed_);
}

void PropertiesSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!read_ && storage_) {
        read_ = true;
        setCollapsed(readSetting(storage_, sectionStorageKey(title_)) == std::optional<QString>("true"));
    }
}

void PropertiesSection::addAction(QWidget* action) { actions_->addWidget(action); }

// Changes what is shown without saving it; toggle() is the one that writes.
void PropertiesSection::setCollapsed(bool collapsed) {
    collapsed_ = collapsed;
    header_->setExpanded(!collapsed);
    content_->setVisible(!collapsed);
}

void PropertiesSection::toggle() {
    setCollapsed(!collapsed_);
    writeSetting(storage_, sectionStorageKey(title_), collapsed_ ? "true" : "false");
}

// ---------------------------------------------------------------- layout pieces

FieldGrid::FieldGrid(QWidget* parent) : QWidget(parent), grid_(new QGridLayout(this)) {
    setSlot(this, "field-grid");
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(8);
    grid_->setVerticalSpacing(8);
    grid_->setColumnStretch(0, 1);
    grid_->setColumnStretch(1, 1);
}

// count_ counts half-width cells, not fields: count_ / 2 is the row and count_ % 2 the column, so
// the first three fields land in (0,0), (0,1) and (1,0).
void FieldGrid::add(QWidget* field) {
    grid_->addWidget(field, count_ / 2, count_ % 2);
    ++count_;
}

void FieldGrid::addWide(QWidget* field) {
    // A half-filled row is left with an empty cell, because a wide field needs a row of its own.
    // After three fields count_ goes from 3 to 4, the wide one takes row 2, and count_ ends at 6.
    if (count_ % 2) ++count_;
    grid_->addWidget(field, count_ / 2, 0, 1, 2);
    count_ += 2;
}

HintText::HintText(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setSlot(this, "hint-text");
    setWordWrap(true);
    setStyleSheet("font-size: 11px; color: palette(placeholder-text);");
}

Caption::Caption(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setSlot(this, "caption");
    setStyleSheet("font-size: 11px; font-weight: 500; color: palette(placeholder-text);");
}

// ---------------------------------------------------------------- inline rename

void RenameInput::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape go to the callbacks and never reach QLineEdit, so its returnPressed signal
    // isn't emitted here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (onEnter) onEnter();
    } else if (event->key() == Qt::Key_Escape) {
        if (onEscape) onEscape();
    } else {
        QLineEdit::keyPressEvent(event);
    }
    // Nothing typed here reaches the row around it.
    event->accept();
}

void RenameInput::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    event->accept();
}

// The mouse events are accepted after the normal handling, so clicking or dragging in the text
// doesn't also act on the widget around it.
void RenameInput::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    event->accept();
}
void RenameInput::mouseMoveEvent(QMouseEvent* event) {
    QLineEdit::mouseMoveEvent(event);
    event->accept();
}
void RenameInput::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    event->accept();
}

void RenameInput::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (onLeave) onLeave();
}

bool RenameInput::event(QEvent* event) {
    // Shortcuts of the window don't fire while a name is typed.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as an ordinary key press to this input.
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

// The display widget may be null, in which case the input is the only page. Otherwise the display
// is added first and so is the page shown at the start.
InlineRenameField::InlineRenameField(QWidget* display, const QString& label, int maxLength, QWidget* parent)
    : QWidget(parent), display_(display), input_(new RenameInput(this)) {
    setSlot(this, "inline-rename");
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    if (display_) stack_->addWidget(display_);
    setSlot(input_, "input");
    input_->setAccessibleName(label);
    input_->setMaxLength(maxLength);
    input_->setFixedHeight(26);
    stack_->addWidget(input_);
    input_->onEnter = [this] { leave(true); };
    input_->onEscape = [this] { leave(false); };
    // Clicking elsewhere keeps the typed name, as Enter does; only Escape drops it.
    input_->onLeave = [this] { leave(true); };
}

// Opening fills the input from value_, focuses it and selects the text, so typing replaces the
// name. Closing from here commits nothing: editing_ is already false when the hidden input loses
// focus, so leave() returns at once. onEditingChange isn't called in either direction.
void InlineRenameField::setEditing(bool editing) {
    if (editing == editing_) return;
    editing_ = editing;
    if (editing) {
        input_->setText(value_.left(input_->maxLength()));
        stack_->setCurrentWidget(input_);
        input_->setFocus(Qt::OtherFocusReason);
        input_->selectAll();
    } else {
        if (display_) stack_->setCurrentWidget(display_);
    }
}

void InlineRenameField::leave(bool commit) {
    // Switching back to the display hides the input, which then loses focus and calls leave(true)
    // again. Without this test an Escape would be followed by a commit, and an Enter would rename
    // twice.
    if (!editing_ || leaving_) return;
    leaving_ = true;
    const QString text = input_->text();
    editing_ = false;
    if (display_) stack_->setCurrentWidget(display_);
    // The rename is reported before the end of editing. Handlers must not delete this field
    // directly, since leaving_ is still written after they return.
    if (commit && onRename) onRename(text);
    if (onEditingChange) onEditingChange(false);
    leaving_ = false;
}

}  // namespace tovasco::ui::properties

namespace tovasco::ui::properties {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// Items belong to the layout until takeAt hands them out; from then on the caller has to delete
// them.
FlowLayout::~FlowLayout() {
    for (QLayoutItem* item : items_) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

// Null for an index out of range is how Qt's own loops over a layout find the end.
QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<size_t>(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<size_t>(index)];
    items_.erase(items_.begin() + index);
    return item;
}

QSize FlowLayout::sizeHint() const { return minimumSize(); }

// The largest minimum of any single item, not their sum, since the items can wrap down to one per
// row.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Goes through the items left to right and returns the height they take. With place false nothing
// is moved and only the height is worked out.
int FlowLayout::arrange(const QRect& rect, bool place) const {
    int x = rect.x(), y = rect.y(), rowHeight = 0;
    for (QLayoutItem* item : items_) {
        const QSize hint = item->sizeHint();
        // QRect's right() is one less than x plus width, hence the + 1. The first item of a row
        // never wraps, even if it is too wide. In a width of 100 with a gap of 4, items of 40 by
        // 20 go to x 0 and 44; the third would reach 128, so it starts a row at y 24 and the
        // height is 44.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += rowHeight + gap_;
            rowHeight = 0;
        }
        if (place) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gap_;
        rowHeight = std::max(rowHeight, hint.height());
    }
    return y + rowHeight - rect.y();
}

}  // namespace tovasco::ui::properties
