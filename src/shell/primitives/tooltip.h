#pragma once
// Tooltips in the editor's look: a small dark bubble with an arrow, beside its
// trigger, shown on hover and on keyboard focus after the provider's delay.
// Unlike Qt's own tooltips they also show for a trigger that holds a disabled
// control (TooltipButton keeps its disabled button reachable this way).

#include "shell/primitives/button.h"

#include <QFrame>
#include <QPointer>
#include <QTimer>

class QLabel;

namespace tovasco::ui {

enum class Side { Top, Bottom, Left, Right };

// The delay before tooltips inside `scope` show (0 unless a provider says
// otherwise; the editor's root uses 400 ms).
class TooltipProvider : public QObject {
    Q_OBJECT
public:
    explicit TooltipProvider(QWidget* scope, int delayMs = 0);
    ~TooltipProvider() override;
    int delay() const { return delay_; }
    void setDelay(int delayMs) { delay_ = delayMs; }
    // The provider of the nearest ancestor of `widget` (itself included) that has one.
    static TooltipProvider* find(const QWidget* widget);
    static int delayFor(const QWidget* widget);

private:
    QPointer<QWidget> scope_;
    int delay_;
};

// The bubble: text, an optional key cap after it, and an arrow towards the trigger.
class TooltipContent : public QFrame {
    Q_OBJECT
public:
    explicit TooltipContent(QWidget* parent = nullptr);
    void setText(const QString& text);
    void setShortcut(const QString& shortcut);
    QString text() const;
    QString shortcut() const;
    void setSide(Side side);
    Side side() const { return side_; }
    // Places the bubble beside `trigger` (4 px away, centred on it) and shows it.
    void showBeside(QWidget* trigger);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* text_;
    QLabel* key_;
    Side side_ = Side::Top;
    double arrowAt_ = -1;  // along the side facing the trigger; < 0: the middle
};

// Attaches a tooltip to a trigger widget (which gets the slot "tooltip-trigger").
class Tooltip : public QObject {
    Q_OBJECT
public:
    explicit Tooltip(QWidget* trigger, const QString& text = QString(), Side side = Side::Top);
    ~Tooltip() override;
    void setText(const QString& text);
    QString text() const;
    void setShortcut(const QString& shortcut);
    void setSide(Side side);
    Side side() const;
    // Also show on hover and focus of these widgets (inside the trigger).
    void watch(QWidget* widget);
    bool isShown() const;
    TooltipContent* content() const { return content_; }
    void show();
    void hide();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleShow();
    QPointer<QWidget> trigger_;
    TooltipContent* content_;
    QTimer timer_;
};

// A Button with a tooltip (side "bottom" by default) whose text may mention
// shortcuts and may end with a shortcut key cap. The button sits in a
// trigger that becomes focusable while the button is disabled, so a disabled
// TooltipButton still explains itself on hover and on focus (with the
// not-allowed cursor).
class TooltipButton : public QWidget {
    Q_OBJECT
public:
    explicit TooltipButton(const QString& tooltip, const QString& shortcut = QString(), QWidget* parent = nullptr);
    Button* button() const { return button_; }
    Tooltip* tooltip() const { return tooltip_; }
    void setTooltip(const QString& tooltip, const QString& shortcut = QString());
    // Enables or disables the button (the trigger stays reachable).
    void setButtonEnabled(bool enabled);

Q_SIGNALS:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncEnabled();
    Button* button_;
    Tooltip* tooltip_;
};

}  // namespace tovasco::ui
