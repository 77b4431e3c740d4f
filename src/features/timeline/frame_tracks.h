#pragma once
// The Frame tracks view: the frames strip on top, then the track with the
// ruler, one bar per frame with its end handle and transition marker, the
// audio lanes and the project playhead.

#include "features/timeline/frame_tracks_logic.h"
#include "features/timeline/timeline_widgets.h"

#include <QHash>
#include <QStaticText>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QScrollArea;

namespace tovasco::ui {

class Editor;
class FrameThumbnails;
class FramesStrip;
class AudioLanes;
class FrameTracksTrack;
class Button;

// One frame's bar as drawn, with its end handle over the right edge.
struct FrameBarBox {
    QString frameId;
    QString name;   // accessible name of the bar
    QString label;  // drawn inside
    QString endName;
    QRect rect;
    bool active = false;
    int inset = 0;  // room at the left for the marker of the transition coming in
    QStaticText text;  // the label as it fits, laid out once
};

class FrameTracksTrack final : public QWidget {
    Q_OBJECT
public:
    FrameTracksTrack(Editor& editor, QWidget* parent = nullptr);
    void refresh();

    double spanMs() const;
    double trackWidth() const;
    int trackLeft() const { return 8; }
    double xAt(double ms) const { return trackLeft() + ms / spanMs() * trackWidth(); }
    // Pointer x to project time, clamped to 0 … the project's length unless `unclamped`.
    double timeAt(double x, bool unclamped = false) const;
    const FrameTracksLayout& layout() const { return layout_; }
    AudioLanes* lanes() const { return lanes_; }
    TimelinePlayhead* playhead() const { return playhead_; }
    // The bar of a frame id, or null.
    const FrameBarBox* bar(const QString& frameId) const;
    const std::vector<FrameBarBox>& bars() const { return bars_; }
    static QRect endHandleRect(const FrameBarBox& bar);

    void freezeSpan() { frozen_ = frozen_ ? frozen_ : std::optional<double>(spanMs()); }
    void releaseSpan();
    std::optional<double> frozenSpan() const { return frozen_; }

    // ---- frame-length handles
    void endPressed(const QString& frameId);
    void endMoved(const QString& frameId, QPointF trackPos, Qt::KeyboardModifiers modifiers);
    void endReleased();
    void cancelGesture();
    bool gestureActive() const { return gesture_.started(); }
    void frameBarClicked(const QString& frameId);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void layoutChildren();
    void paintBar(QPainter& painter, const FrameBarBox& bar) const;
    void placePlayhead();
    void seekAt(double x);

    Editor& editor_;
    FrameTracksLayout layout_;
    std::optional<double> frozen_;
    double projectMs_ = 0;
    std::vector<FrameBarBox> bars_;
    std::optional<QString> pressedBar_;
    std::optional<QString> dragEnd_;
    QHash<QString, Button*> markers_;
    AudioLanes* lanes_;
    TimelinePlayhead* playhead_;
    TimelineGesture gesture_;
    bool seeking_ = false;
};

class FrameTracksView final : public QWidget {
    Q_OBJECT
public:
    FrameTracksView(Editor& editor, FrameThumbnails& thumbnails, QWidget* parent = nullptr);
    FramesStrip* strip() const { return strip_; }
    FrameTracksTrack* track() const { return track_; }
    QScrollArea* trackScroll() const { return scroll_; }

private:
    FramesStrip* strip_;
    QScrollArea* scroll_;
    FrameTracksTrack* track_;
};

}  // namespace tovasco::ui
