#pragma once
// Layout pieces: text field, separator line, scroll area, panel header,
// empty state and the product's logo mark.

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

class QHBoxLayout;
class QScrollBar;
class QVBoxLayout;

namespace tovasco::ui {

class Input : public QLineEdit {
    Q_OBJECT
public:
    explicit Input(QWidget* parent = nullptr);
    explicit Input(const QString& text, QWidget* parent = nullptr);
};

// A 1 px line, horizontal or vertical.
class Separator : public QFrame {
    Q_OBJECT
public:
    explicit Separator(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
    Qt::Orientation orientation() const { return orientation_; }

private:
    Qt::Orientation orientation_;
};

// The thumb of a scroll bar (drawn by the bar): where it is, for tests and
// for parts that point at it.
class ScrollAreaThumb : public QObject {
    Q_OBJECT
public:
    explicit ScrollAreaThumb(QScrollBar* bar);
    // In the bar's coordinates; empty while the bar is hidden.
    QRect geometry() const;
    QScrollBar* bar() const { return bar_; }

private:
    QScrollBar* bar_;
};

// A scroll area with 10 px scroll bars and a round thumb. Vertical by default.
// When its content changes size, the bars follow at once and contentResized
// is sent once at the next turn of the event loop, so displays that depend on
// the scroll position can update without the user scrolling.
class ScrollArea : public QScrollArea {
    Q_OBJECT
public:
    enum Orientation { Vertical = 1, Horizontal = 2, Both = 3 };
    explicit ScrollArea(QWidget* parent = nullptr, Orientation orientation = Vertical);
    void setOrientation(Orientation orientation);
    Orientation orientation() const { return orientation_; }
    // Puts the content in (the area owns it).
    void setContent(QWidget* content);
    ScrollAreaThumb* thumb(Qt::Orientation orientation) const;

Q_SIGNALS:
    void contentResized(const QSize& size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleNotice();
    Orientation orientation_;
    QWidget* watched_ = nullptr;
    bool noticePending_ = false;
};

// The 48 px header row of a side panel: a small semibold title and actions at the right.
class PanelHeader : public QWidget {
    Q_OBJECT
public:
    explicit PanelHeader(const QString& title, QWidget* parent = nullptr);
    void addAction(QWidget* action);
    QLabel* title() const { return title_; }

private:
    QLabel* title_;
    QHBoxLayout* actions_;
};

// A centred block: an icon in a 40 px muted box, a title, a description (at
// most 288 px wide) and optional content below.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QIcon& icon, const QString& title, const QString& description = QString(),
               QWidget* parent = nullptr);
    void setContent(QWidget* content);
    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }
    QWidget* media() const { return media_; }

private:
    QVBoxLayout* box_;
    QWidget* media_;
    QLabel* title_;
    QLabel* description_;
};

// The product logo ":/logo.png" in a 28 px box, the picture enlarged to 52 px
// and clipped to the box. An empty box when the program has no logo picture.
class LogoMark : public QWidget {
    Q_OBJECT
public:
    explicit LogoMark(QWidget* parent = nullptr);
    bool hasPicture() const { return !picture_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

}  // namespace tovasco::ui
