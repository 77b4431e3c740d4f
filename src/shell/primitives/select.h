#pragma once
// Select: a closed trigger that shows the chosen item's label and opens a
// list of items, optionally in labelled groups with separators between them.
// The chosen item carries a check mark. By default the open list puts the
// chosen item over the trigger; the other position opens it 4 px below,
// centred.

#include <QComboBox>
#include <QLabel>
#include <QStyledItemDelegate>

namespace tovasco::ui {

enum class SelectSize { Default, Sm };
enum class SelectPosition { ItemAligned, Popper };

class Select : public QComboBox {
    Q_OBJECT
public:
    // Item data roles: the part ("select-item", "select-label",
    // "select-separator") and the group label an item belongs to.
    static constexpr int SlotRole = Qt::UserRole + 40;
    static constexpr int GroupRole = Qt::UserRole + 41;
    // What the closed trigger shows when the item is chosen, if not its label.
    static constexpr int ChosenTextRole = Qt::UserRole + 42;

    explicit Select(QWidget* parent = nullptr);

    // An item with its label and value (the item's data; value() gives it as
    // text); `chosenText`, when given, is what the closed trigger shows for it.
    void addItem(const QString& label, const QVariant& value = QVariant(), const QString& chosenText = QString());
    // Starts a group: its label (none when empty) and the items added after
    // it. Returns the object that stands for the group ("select-group").
    QObject* addGroup(const QString& label = QString());
    void addSeparator();
    void clearItems();

    QString value() const;
    // Chooses the item with this value (none when there is no such item).
    void setValue(const QString& value);
    void setPlaceholder(const QString& text) {
        setPlaceholderText(text);
        syncValue();
    }

    void setSize(SelectSize size);
    SelectSize selectSize() const { return size_; }
    void setPosition(SelectPosition position) { position_ = position; }
    SelectPosition position() const { return position_; }

    // Whether the item at `index` shows the check mark (it is the chosen one).
    bool isItemChecked(int index) const;

    // The chosen item's label or chosen text (or the placeholder, muted) in the trigger.
    QLabel* valueLabel() const { return value_; }
    // The arrows at the ends of a list too long for the window (made by Qt
    // with the list; none when the style has none).
    QWidget* scrollUpButton() const;
    QWidget* scrollDownButton() const;

    void showPopup() override;

Q_SIGNALS:
    // The user chose an item (not sent for setValue).
    void valueChanged(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void syncChecks();
    void syncValue();
    SelectSize size_ = SelectSize::Default;
    SelectPosition position_ = SelectPosition::ItemAligned;
    QString group_;
    QLabel* value_;
    QList<QObject*> groups_;
};

// Paints the open list's rows: items with hover and check mark, group labels
// and separators.
class SelectItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace tovasco::ui
