#pragma once
// A row (or column) of toggle buttons. With type Single at most one item is
// on (pressing the on item turns it off); with Multiple each item toggles on
// its own. Items take variant and size from their group.

#include <QPushButton>
#include <QStringList>
#include <QWidget>

class QBoxLayout;

namespace tovasco::ui {

enum class ToggleVariant { Default, Outline };
enum class ToggleSize { Default, Sm, Lg };

class ToggleGroupItem : public QPushButton {
    Q_OBJECT
public:
    ToggleGroupItem(const QString& value, const QString& text, QWidget* parent = nullptr);
    QString value() const { return value_; }

private:
    QString value_;
};

class ToggleGroup : public QWidget {
    Q_OBJECT
public:
    enum Type { Single, Multiple };
    explicit ToggleGroup(Type type = Single, QWidget* parent = nullptr);

    ToggleGroupItem* addItem(const QString& value, const QString& text);
    QList<ToggleGroupItem*> items() const { return items_; }
    ToggleGroupItem* item(const QString& value) const;

    void setVariant(ToggleVariant variant);
    void setSize(ToggleSize size);
    // Gap between items in 4 px steps (default 2); 0 joins them.
    void setSpacing(int spacing);
    void setOrientation(Qt::Orientation orientation);

    // Single: the value of the item that is on, or "" when none.
    QString value() const;
    void setValue(const QString& value);
    // Multiple: the values of the items that are on, in item order.
    QStringList values() const;
    void setValues(const QStringList& values);

Q_SIGNALS:
    // The user changed the choice (single: the new value or "").
    void valueChanged(const QString& value);
    void valuesChanged(const QStringList& values);

private:
    void styleItem(ToggleGroupItem* item, int index);
    void restyle();
    Type type_;
    ToggleVariant variant_ = ToggleVariant::Default;
    ToggleSize size_ = ToggleSize::Default;
    int spacing_ = 2;
    QBoxLayout* layout_;
    QList<ToggleGroupItem*> items_;
};

}  // namespace tovasco::ui
