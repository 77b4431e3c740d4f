#pragma once
// Popover: a floating panel below its trigger (or an anchor widget), 4 px
// away and centred on it, opened and closed by clicking the trigger; a click
// outside or Escape closes it.

#include <QFrame>
#include <QLabel>
#include <QPointer>

class QVBoxLayout;

namespace tovasco::ui {

class PopoverTitle : public QLabel {
    Q_OBJECT
public:
    explicit PopoverTitle(const QString& text, QWidget* parent = nullptr);
};

class PopoverContent : public QFrame {
    Q_OBJECT
public:
    explicit PopoverContent(QWidget* parent = nullptr);
    QVBoxLayout* box() const { return box_; }
    // Shows the panel below `anchor`.
    void openBelow(QWidget* anchor);

Q_SIGNALS:
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QVBoxLayout* box_;
};

class Popover : public QObject {
    Q_OBJECT
public:
    // The trigger (slot "popover-trigger") opens the content when clicked.
    Popover(QWidget* trigger, PopoverContent* content);
    void setAnchor(QWidget* anchor) { anchor_ = anchor; }
    void open();
    void close();
    bool isOpen() const;
    PopoverContent* content() const { return content_; }

Q_SIGNALS:
    void openChanged(bool open);

private:
    QPointer<QWidget> trigger_;
    QPointer<QWidget> anchor_;
    QPointer<PopoverContent> content_;
};

}  // namespace tovasco::ui
