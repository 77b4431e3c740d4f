/*
 * Turns QComboBox into a styled select with groups, separators and a separate label for the chosen
 * text. Items, group labels and separators are all rows of the combo's model, told apart by
 * SlotRole, which the delegate reads to paint and measure them. A change of the current index runs
 * syncChecks(), which writes the check mark into the model, and syncValue(), which refreshes the
 * trigger's label. showPopup() lets Qt open the list first and then moves the popup, whose
 * background and arrows come from an event filter.
 */
#include "shell/primitives/select.h"

#include "shell/primitives/glyphs.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFrame>
#include <QPainter>
#include <QScreen>
#include <QStandardItemModel>
#include <QStylePainter>

namespace tovasco::ui {

namespace {

// Room at the trigger's ends: text inset on the left, chevron on the right.
constexpr int kValueLeft = 9;
constexpr int kValueRight = 30;

// Paints the open list's panel (rounded, in the popover's colours) behind the
// list and its scroll arrows, and the arrows as chevrons.
class PanelPainter : public QObject {
public:
    explicit PanelPainter(QObject* parent) : QObject(parent) {}

protected:
    // Returning true for a paint event keeps the widget's own painting from running, so what is
    // drawn here is the whole picture. Other events pass through untouched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        auto* widget = static_cast<QWidget*>(watched);
        const ThemeVariables& theme = currentTheme();
        QPainter p(widget);
        p.setRenderHint(QPainter::Antialiasing);
        const QString slot = slotOf(widget);
        if (slot == u"select-scroll-up-button" || slot == u"select-scroll-down-button") {
            // The chevron is at most 12 px and shrinks with a lower button.
            const double side = std::min(widget->height(), 12);
            paintGlyph(p, slot == u"select-scroll-up-button" ? Glyph::ChevronUp : Glyph::ChevronDown,
                       QRectF((widget->width() - side) / 2.0, (widget->height() - side) / 2.0, side, side),
                       theme.mutedForeground);
            return true;
        }
        p.setPen(theme.border);
        p.setBrush(theme.popover);
        // The half pixel inset puts the 1 px border on pixel centres, so antialiasing doesn't
        // smear it over two rows.
        p.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), theme.radius, theme.radius);
        return true;
    }
};

QList<QWidget*> scrollers(const QComboBox* box) {
    QList<QWidget*> found;
    if (QWidget* container = box->view()->parentWidget())
        for (QWidget* child : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (qstrcmp(child->metaObject()->className(), "QComboBoxPrivateScroller") == 0) found.push_back(child);
    return found;
}

}  // namespace

Select::Select(QWidget* parent) : QComboBox(parent) {
    setSlot(this, "select-trigger");
    setSlot(view(), "select-content");
    // The list sits on a rounded panel with its arrows; Qt's square frame goes.
    auto* panel = new PanelPainter(this);
    // The view() call above has already made Qt build the popup container, so the view has its
    // parent by now.
    if (auto* container = qobject_cast<QFrame*>(view()->parentWidget())) {
        container->setFrameShape(QFrame::NoFrame);
        container->setAttribute(Qt::WA_TranslucentBackground);
        container->setContentsMargins(1, 4, 1, 4);
        container->installEventFilter(panel);
    }
    // Qt makes the arrows with the list, the one for scrolling up first.
    const QList<QWidget*> arrows = scrollers(this);
    // Slots are given out by position, so this relies on finding exactly the pair; otherwise
    // scrollUpButton() and scrollDownButton() have nothing to find.
    if (arrows.size() == 2) {
        setSlot(arrows[0], "select-scroll-up-button");
        setSlot(arrows[1], "select-scroll-down-button");
        for (QWidget* arrow : arrows) arrow->installEventFilter(panel);
    }
    // resizeEvent() and changeEvent() both lead to syncValue(), which dereferences value_, so the
    // label is made before the sizing and styling calls below.
    value_ = new QLabel(this);
    setSlot(value_, "select-value");
    // Clicks on the text go through to the combo box, which opens the list.
    value_->setAttribute(Qt::WA_TransparentForMouseEvents);
    value_->setTextFormat(Qt::PlainText);
    setItemDelegate(new SelectItemDelegate(this));
    trackKeyboardFocus(this);
    setSize(SelectSize::Default);
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
        syncChecks();
        syncValue();
    });
    // activated comes only from a choice by the user, whereas currentIndexChanged also follows
    // setCurrentIndex(). That is why setValue() sends no valueChanged.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { Q_EMIT valueChanged(value()); });
    // The chosen item relabelled (its label or chosen text): the trigger shows the new one.
    connect(model(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        // The check marks written by syncChecks() arrive here as well. That can't loop, as
        // syncValue() writes nothing to the model.
        if (currentIndex() >= from.row() && currentIndex() <= to.row()) syncValue();
    });
    syncValue();
}

QWidget* Select::scrollUpButton() const {
    return findBySlot(view()->parentWidget(), "select-scroll-up-button");
}

QWidget* Select::scrollDownButton() const {
    return findBySlot(view()->parentWidget(), "select-scroll-down-button");
}

void Select::syncValue() {
    // The trigger's text size ("sm" is smaller) comes from the style sheet.
    if (value_->font() != font()) value_->setFont(font());
    const bool none = currentIndex() < 0;
    const QString chosen = none ? QString() : itemData(currentIndex(), ChosenTextRole).toString();
    // The order is placeholder for no choice, then the item's chosen text, then its label.
    const QString text = none ? placeholderText() : chosen.isEmpty() ? currentText() : chosen;
    const QRect box = rect().adjusted(kValueLeft, 0, -kValueRight, 0);
    value_->setGeometry(box);
    // The label holds the shortened text, so read the choice from value() or currentText(), not
    // from the label. A 150 px trigger leaves 150 - 9 - 30 = 111 px for it.
    const QString shown = value_->fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, box.width()));
    if (value_->text() != shown) value_->setText(shown);
    value_->setProperty("placeholder", none);
    // The placeholder and a disabled value read muted.
    const ThemeVariables& theme = currentTheme();
    const QColor color = none || !isEnabled() ? theme.mutedForeground : theme.foreground;
    if (value_->palette().color(QPalette::WindowText) != color) {
        QPalette palette = value_->palette();
        palette.setColor(QPalette::WindowText, color);
        value_->setPalette(palette);
    }
}

void Select::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    syncValue();
}

void Select::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::EnabledChange ||
        event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        syncValue();
}

void Select::addItem(const QString& label, const QVariant& data, const QString& chosenText) {
    QComboBox::addItem(label, data);
    const int row = count() - 1;
    setItemData(row, "select-item", SlotRole);
    if (!group_.isEmpty()) setItemData(row, group_, GroupRole);
    if (!chosenText.isEmpty()) setItemData(row, chosenText, ChosenTextRole);
    // Inserting into an empty combo can make the new row current before its SlotRole is set, and
    // isItemChecked() then says no. This pass gives the row its mark.
    syncChecks();
}

QObject* Select::addGroup(const QString& label) {
    // Stays in force for the items added next, until another addGroup(), addSeparator() or
    // clearItems().
    group_ = label;
    auto* group = new QObject(this);
    setSlot(group, "select-group");
    group->setObjectName(label);
    group->setProperty("label", label);
    groups_.push_back(group);
    // An unlabelled group has its object but no row, and its items get no GroupRole.
    if (label.isEmpty()) return group;
    QComboBox::addItem(label);
    const int row = count() - 1;
    setItemData(row, "select-label", SlotRole);
    setItemData(row, label, GroupRole);
    // Without flags the label row is neither enabled nor selectable, so the user can't choose it.
    if (auto* m = qobject_cast<QStandardItemModel*>(model()))
        if (QStandardItem* item = m->item(row)) item->setFlags(Qt::NoItemFlags);
    return group;
}

void Select::addSeparator() {
    insertSeparator(count());
    // The separator was inserted at the end, so it is now the last row.
    setItemData(count() - 1, "select-separator", SlotRole);
    group_.clear();
}

void Select::clearItems() {
    clear();
    group_.clear();
    // Pointers handed out by addGroup() are invalid from here on.
    qDeleteAll(groups_);
    groups_.clear();
    syncValue();
}

QString Select::value() const {
    const int i = currentIndex();
    return i < 0 ? QString() : itemData(i).toString();
}

void Select::setValue(const QString& value) {
    for (int i = 0; i < count(); ++i) {
        // The role check matters for an empty value: a label row has no data, which also reads as
        // empty text and would match. Values are compared as text, so the number 5 matches "5",
        // and the first match wins.
        if (itemData(i, SlotRole).toString() == u"select-item" && itemData(i).toString() == value) {
            setCurrentIndex(i);
            return;
        }
    }
    setCurrentIndex(-1);
    // If nothing was chosen before, the index doesn't change and no signal comes, so the label is
    // refreshed directly.
    syncValue();
}

void Select::setSize(SelectSize size) {
    size_ = size;
    setStyleProperty(this, "controlSize", size == SelectSize::Sm ? "sm" : "default");
    setFixedHeight(size == SelectSize::Sm ? 24 : 28);
}

bool Select::isItemChecked(int index) const {
    return index >= 0 && index == currentIndex() && itemData(index, SlotRole).toString() == u"select-item";
}

void Select::syncChecks() {
    for (int i = 0; i < count(); ++i) {
        const QVariant want = isItemChecked(i) ? QVariant(Qt::Checked) : QVariant();
        // Writes only rows whose mark differs, so moving the choice from row 2 to row 5 touches
        // just those two and sends few dataChanged signals.
        if (itemData(i, Qt::CheckStateRole) != want) setItemData(i, want, Qt::CheckStateRole);
    }
}

void Select::showPopup() {
    // Qt sizes the popup and lays out its rows here; the geometry and visualRect() read below
    // depend on that.
    QComboBox::showPopup();
    QWidget* popup = view()->window();
    if (!popup || popup == window()) return;
    const QRect trigger(mapToGlobal(QPoint(0, 0)), size());
    QRect geometry = popup->geometry();
    geometry.setWidth(std::max(geometry.width(), trigger.width()));
    if (position_ == SelectPosition::ItemAligned && currentIndex() >= 0) {
        const QRect item = view()->visualRect(model()->index(currentIndex(), modelColumn()));
        const QPoint itemInPopup = view()->viewport()->mapTo(popup, item.topLeft());
        // Puts the chosen row's middle on the trigger's middle. With a 24 px trigger at y 300 and
        // a 28 px row 60 px down the popup, the popup goes to 300 - 60 - 2 = 238 and the row
        // covers 298 to 326.
        geometry.moveTopLeft(QPoint(trigger.left(), trigger.top() - itemInPopup.y() + (trigger.height() - item.height()) / 2));
    } else {
        geometry.moveTopLeft(QPoint(trigger.center().x() - geometry.width() / 2, trigger.bottom() + 1 + 4));
    }
    // A long list is cut to the window's height; its arrows scroll it.
    const QRect area = popupArea(this);
    if (!area.isEmpty() && geometry.height() > area.height()) geometry.setHeight(area.height());
    popup->setGeometry(keepInsideWindow(geometry, this));
    // Scrolls last, because cutting or shifting the popup changes which rows are in view.
    if (currentIndex() >= 0)
        view()->scrollTo(model()->index(currentIndex(), modelColumn()), QAbstractItemView::PositionAtCenter);
}

void Select::paintEvent(QPaintEvent*) {
    // The frame only; the value label shows the text.
    QStylePainter frame(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    frame.drawComplexControl(QStyle::CC_ComboBox, option);
    // A widget takes one active painter at a time, so this one ends before the next begins.
    frame.end();
    QPainter p(this);
    const QColor color = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::PlaceholderText);
    const int side = 16;
    // The chevron fills the 16 px that end 8 px from the right edge, inside the 30 px kept free by
    // kValueRight.
    paintGlyph(p, Glyph::ChevronDown, QRectF(width() - 8 - side, (height() - side) / 2.0, side, side), color);
}

void SelectItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ThemeVariables& theme = currentTheme();
    const QString slot = index.data(Select::SlotRole).toString();
    // Rows keep 4 px from the panel's sides.
    const QRect r = option.rect.adjusted(4, 0, -4, 0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // insertSeparator() marks its rows through the accessible description, so a separator without
    // a SlotRole is recognised too.
    if (slot == u"select-separator" || index.data(Qt::AccessibleDescriptionRole).toString() == u"separator") {
        painter->fillRect(QRect(r.left(), r.center().y(), r.width(), 1), theme.border);
    } else if (slot == u"select-label") {
        QFont f = option.font;
        f.setPixelSize(11);
        painter->setFont(f);
        painter->setPen(theme.mutedForeground);
        painter->drawText(r.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
    } else {
        const bool enabled = option.state & QStyle::State_Enabled;
        const bool hot = enabled && (option.state & (QStyle::State_Selected | QStyle::State_MouseOver));
        if (hot) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(theme.accent);
            painter->drawRoundedRect(QRectF(r), 4, 4);
        }
        painter->setPen(!enabled ? theme.mutedForeground : hot ? theme.accentForeground : theme.popoverForeground);
        painter->setFont(option.font);
        const int inset = 8;
        // The 28 px kept at the right hold the 14 px check mark, so long labels are elided before
        // they reach it.
        painter->drawText(r.adjusted(inset, 0, -28, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, r.width() - inset - 28));
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
            paintGlyph(*painter, Glyph::Check, QRectF(r.right() - 22, r.center().y() - 7, 14, 14), painter->pen().color());
    }
    painter->restore();
}

QSize SelectItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString slot = index.data(Select::SlotRole).toString();
    if (slot == u"select-separator" || index.data(Qt::AccessibleDescriptionRole).toString() == u"separator")
        return QSize(0, 9);
    // Mirrors the insets in paint(): 8 left, 28 right and 4 at each side of the row. A 100 px
    // label asks for 144 and gets exactly its 100 back.
    const int width = option.fontMetrics.horizontalAdvance(index.data().toString()) + 8 + 28 + 8;
    return QSize(width, slot == u"select-label" ? 24 : 28);
}

}  // namespace tovasco::ui
