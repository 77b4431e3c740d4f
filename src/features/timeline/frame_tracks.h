#pragma once
// The Frame tracks view: the frames strip on top, then the track with the
// ruler, one bar per frame with its end handle and transition marker, the
// audio lanes and the project playhead.

#include "features/timeline/frame_tracks_logic.h"
#include "features/timeline/timeline_widgets.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace tovasco::ui {

class Editor;
class FrameThumbnails;
class FramesStrip;
class AudioLanes;
class FrameTracksTrack;
class Button;

class FrameTrackBar final : public QWidget {
    Q_OBJECT
public:
    FrameTrackBar(FrameTracksTrack* track, QString frameId);
    void setFrame(const model::Frame& frame, bool active);
    // Room at the left for the marker of the transition coming in.
    void setTextInset(int px) { inset_ = px; update(); }
    bool isActive() const { return active_; }
    const QString& frameId() const { return frameId_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    FrameTracksTrack* track_;
    QString frameId_;
    QString name_;
    double durationMs_ = 0;
    bool active_ = false;
    int inset_ = 0;
};

// The 12 px handle over a frame bar's right edge.
class FrameBarEndHandle final : public QWidget {
    Q_OBJECT
public:
    FrameBarEndHandle(FrameTracksTrack* track, QString frameId);
    void setFrame(const model::Frame& frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    FrameTracksTrack* track_;
    QString frameId_;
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
    FrameTrackBar* bar(const QString& frameId) const { return bars_.value(frameId); }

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
    void placePlayhead();
    void seekAt(double x);

    Editor& editor_;
    FrameTracksLayout layout_;
    std::optional<double> frozen_;
    double projectMs_ = 0;
    QHash<QString, FrameTrackBar*> bars_;
    QHash<QString, FrameBarEndHandle*> ends_;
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

private:
    FramesStrip* strip_;
    FrameTracksTrack* track_;
};

}  // namespace tovasco::ui
