#pragma once
// Tabs: a list of triggers (variant "default" or "line") over the content of
// the chosen tab.

#include <QWidget>

class QBoxLayout;
class QPushButton;
class QStackedWidget;

namespace tovasco::ui {

enum class TabsListVariant { Default, Line };

class Tabs : public QWidget {
    Q_OBJECT
public:
    explicit Tabs(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
    // Adds a tab; its content gets the slot "tabs-content". The first tab is chosen.
    QPushButton* addTab(const QString& value, const QString& label, QWidget* content);
    void setListVariant(TabsListVariant variant);
    QString value() const;
    void setValue(const QString& value);
    QWidget* list() const { return list_; }
    QPushButton* trigger(const QString& value) const;

Q_SIGNALS:
    void valueChanged(const QString& value);

private:
    void choose(const QString& value, bool notify);
    QWidget* list_;
    QBoxLayout* listBox_;
    QStackedWidget* stack_;
    QList<QPair<QString, QPushButton*>> triggers_;
    TabsListVariant variant_ = TabsListVariant::Default;
    QString current_;
};

}  // namespace tovasco::ui
