#pragma once
// The Keyframes view: the active frame's layers, one row each, with the bars
// of their animations over the frame's time, the ruler, beat marks, the
// frame-end handle, the snap guide and the playhead.

#include "features/timeline/timeline_logic.h"
#include "features/timeline/timeline_widgets.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

namespace tovasco::ui {

class Editor;
class KeyframesView;
}  // namespace tovasco::ui
class QLabel;
namespace tovasco::ui {

// One animation item of a layer, drawn as a bar (or a diamond for an instant marker).
class AnimationBar final : public QWidget {
    Q_OBJECT
public:
    AnimationBar(KeyframesView* view, QString layerId);
    void setItem(const AnimationLaneItem& item, double frameDurationMs, bool locked, bool selected);
    const AnimationLaneItem& item() const { return item_; }
    const QString& layerId() const { return layerId_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    KeyframesView* view_;
    QString layerId_;
    AnimationLaneItem item_;
    std::vector<double> ticks_;
    double frameDurationMs_ = 0;
    bool locked_ = false;
    bool selected_ = false;
};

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
    void keyPressEvent(QKeyEvent* event) override;

private:
    KeyframesView* view_;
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
    // Track x (inside the view) of a frame-local time.
    double xAt(double ms) const;
    std::optional<double> guideMs() const { return guide_; }
    const std::vector<AnimationBar*>& bars() const { return barList_; }
    TimelinePlayhead* playhead() const { return playhead_; }
    // Rebuilds rows and bars from the stores (the view calls it on their changes).
    void refresh();

    // ---- gestures of the children
    void barPressed(AnimationBar* bar, QPointF viewPos);
    void barMoved(AnimationBar* bar, QPointF viewPos, Qt::KeyboardModifiers modifiers);
    void barReleased(AnimationBar* bar);
    void barKey(AnimationBar* bar, QKeyEvent* event);
    void endHandlePressed();
    void endHandleMoved(QPointF viewPos, Qt::KeyboardModifiers modifiers);
    void endHandleReleased();
    // Escape, focus loss: the drag under way is undone.
    void cancelGesture();
    bool gestureActive() const { return gesture_.started(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Row {
        QString layerId;
        QString name;
        QString type;
        int depth = 0;
        bool selected = false;
        bool locked = false;
        int top = 0;
        int height = 0;
        std::vector<AnimationLaneItem> items;
    };
    void layoutChildren();
    void placePlayhead();
    void seekAt(double x);
    int contentHeight() const;

    Editor& editor_;
    std::vector<Row> rows_;
    QHash<QString, AnimationBar*> bars_;
    std::vector<AnimationBar*> barList_;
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
    QPointer<AnimationBar> dragBar_;
    AnimationLaneItem dragItem_;
    std::vector<AnimationLaneItem> dragSiblings_;
    std::vector<double> dragTargets_;
    bool seeking_ = false;
    bool dragLocked_ = false;
};

}  // namespace tovasco::ui
