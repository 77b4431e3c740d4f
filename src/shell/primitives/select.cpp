#include "shell/primitives/select.h"

#include "shell/primitives/glyphs.h"
#include "shell/primitives/slot.h"
#include "shell/primitives/theme.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QScreen>
#include <QStandardItemModel>
#include <QStylePainter>

namespace tovasco::ui {

Select::Select(QWidget* parent) : QComboBox(parent) {
    setSlot(this, "select-trigger");
    setSlot(view(), "select-content");
    setItemDelegate(new SelectItemDelegate(this));
    setSize(SelectSize::Default);
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) { syncChecks(); });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { Q_EMIT valueChanged(value()); });
}

void Select::addItem(const QString& label, const QVariant& data) {
    QComboBox::addItem(label, data);
    const int row = count() - 1;
    setItemData(row, "select-item", SlotRole);
    if (!group_.isEmpty()) setItemData(row, group_, GroupRole);
    syncChecks();
}

void Select::addGroup(const QString& label) {
    group_ = label;
    if (label.isEmpty()) return;
    QComboBox::addItem(label);
    const int row = count() - 1;
    setItemData(row, "select-label", SlotRole);
    setItemData(row, label, GroupRole);
    if (auto* m = qobject_cast<QStandardItemModel*>(model()))
        if (QStandardItem* item = m->item(row)) item->setFlags(Qt::NoItemFlags);
}

void Select::addSeparator() {
    insertSeparator(count());
    setItemData(count() - 1, "select-separator", SlotRole);
    group_.clear();
}

void Select::clearItems() {
    clear();
    group_.clear();
}

QString Select::value() const {
    const int i = currentIndex();
    return i < 0 ? QString() : itemData(i).toString();
}

void Select::setValue(const QString& value) {
    for (int i = 0; i < count(); ++i) {
        if (itemData(i, SlotRole).toString() == u"select-item" && itemData(i).toString() == value) {
            setCurrentIndex(i);
            return;
        }
    }
    setCurrentIndex(-1);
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
        if (itemData(i, Qt::CheckStateRole) != want) setItemData(i, want, Qt::CheckStateRole);
    }
}

void Select::showPopup() {
    QComboBox::showPopup();
    QWidget* popup = view()->window();
    if (!popup || popup == window()) return;
    const QRect trigger(mapToGlobal(QPoint(0, 0)), size());
    QRect geometry = popup->geometry();
    geometry.setWidth(std::max(geometry.width(), trigger.width()));
    if (position_ == SelectPosition::ItemAligned && currentIndex() >= 0) {
        const QRect item = view()->visualRect(model()->index(currentIndex(), modelColumn()));
        const QPoint itemInPopup = view()->viewport()->mapTo(popup, item.topLeft());
        geometry.moveTopLeft(QPoint(trigger.left(), trigger.top() - itemInPopup.y() + (trigger.height() - item.height()) / 2));
    } else {
        geometry.moveTopLeft(QPoint(trigger.center().x() - geometry.width() / 2, trigger.bottom() + 1 + 4));
    }
    if (QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        geometry.moveLeft(std::clamp(geometry.left(), area.left(), std::max(area.left(), area.right() - geometry.width())));
        geometry.moveTop(std::clamp(geometry.top(), area.top(), std::max(area.top(), area.bottom() - geometry.height())));
    }
    popup->setGeometry(geometry);
}

void Select::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter p(this);
    const QColor color = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::PlaceholderText);
    const int side = 16;
    paintGlyph(p, Glyph::ChevronDown, QRectF(width() - 8 - side, (height() - side) / 2.0, side, side), color);
}

void SelectItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ThemeVariables& theme = currentTheme();
    const QString slot = index.data(Select::SlotRole).toString();
    const QRect r = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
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
    const int width = option.fontMetrics.horizontalAdvance(index.data().toString()) + 8 + 28;
    return QSize(width, slot == u"select-label" ? 24 : 28);
}

}  // namespace tovasco::ui
