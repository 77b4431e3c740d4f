#pragma once
// The Keyframes view: the active frame's layers, one row each, with the bars
// of their animations over the frame's time, the ruler, beat marks, the
// frame-end handle, the snap guide and the playhead. The bars are drawn by
// the view itself (hundreds of them paint in one pass); each is offered to
// assistive technology as a button named like the bar, and the view keeps
// one focused bar for the keyboard.

#include "features/timeline/timeline_logic.h"
#include "features/timeline/timeline_widgets.h"

#include <QPointer>
#include <QStaticText>
#include <QWidget>
#include <optional>
#include <vector>

class QLabel;

namespace tovasco::ui {

class Editor;
class KeyframesView;

// The handle at the frame's end that sets how long the frame lasts.
class FrameEndHandle final : public QWidget {
    Q_OBJECT
public:
    explicit FrameEndHandle(KeyframesView* view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    KeyframesView* view_;
};

// One bar as drawn: its layer, its item and where it sits in the view.
struct KeyframeBar {
    QString layerId;
    AnimationLaneItem item;
    QRect rect;
    bool locked = false;
    bool selected = false;
    std::vector<double> ticks;
    QString name;   // accessible name
    QString title;  // tooltip
    QColor color;
    QStaticText text;  // the label as it fits the bar, laid out once
    bool showText = false;
};

class KeyframesView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 180;
    static constexpr int kRulerHeight = 24;

    explicit KeyframesView(Editor& editor, QWidget* parent = nullptr);
    ~KeyframesView() override;

    // The span shown: the frozen one during a frame-end drag, else the frame's length × 1.15.
    double spanMs() const;
    double trackWidth() const;
    int trackLeft() const { return kColumnWidth; }
    // View x of a frame-local time.
    double xAt(double ms) const;
    std::optional<double> guideMs() const { return guide_; }
    TimelinePlayhead* playhead() const { return playhead_; }
    // Rebuilds rows and bars from the stores (the view calls it on their changes).
    void refresh();

    const std::vector<KeyframeBar>& bars() const { return bars_; }
    // The bar of an item id, or -1.
    int barIndex(const QString& itemId) const;
    // The bar with that accessible name, or -1.
    int findBar(const QString& name) const;
    // The bar the keyboard acts on, or -1.
    int focusedBar() const { return barIndex(focusedItem_); }

    // ---- the frame-end handle's gesture
    void endHandlePressed();
    void endHandleMoved(QPointF viewPos, Qt::KeyboardModifiers modifiers);
    void endHandleReleased();
    // Escape, focus loss: the drag under way is undone.
    void cancelGesture();
    bool gestureActive() const { return gesture_.started(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Row {
        QString layerId;
        QString name;
        model::LayerType type = model::LayerType::Rect;
        int depth = 0;
        bool selected = false;
        bool locked = false;
        int top = 0;
        int height = 0;
        std::vector<AnimationLaneItem> items;
        QStaticText text;
    };
    void layoutBars();
    void layoutChildren();
    void placePlayhead();
    void seekAt(double x);
    int contentHeight() const;
    int barAt(QPointF pos) const;
    void paintBar(QPainter& painter, const KeyframeBar& bar, bool focused) const;
    void pressBar(int index, QPointF pos);
    void moveBar(QPointF pos, Qt::KeyboardModifiers modifiers);
    void releaseBar();

    Editor& editor_;
    std::vector<Row> rows_;
    std::vector<KeyframeBar> bars_;
    FrameEndHandle* endHandle_;
    QLabel* emptyTitle_;
    QLabel* emptyText_;
    TimelinePlayhead* playhead_;
    std::vector<AnimationLaneItem> frameItems_;
    std::vector<double> beats_;
    double frameDurationMs_ = 3000;
    QString frameName_;
    bool hasFrame_ = false;
    std::optional<double> frozenSpan_;
    std::optional<double> guide_;
    TimelineGesture gesture_;
    DragMode dragMode_ = DragMode::Move;
    QString dragLayer_;
    AnimationLaneItem dragItem_;
    std::vector<AnimationLaneItem> dragSiblings_;
    std::vector<double> dragTargets_;
    bool dragging_ = false;
    bool dragLocked_ = false;
    bool seeking_ = false;
    QString focusedItem_;
};

}  // namespace tovasco::ui
