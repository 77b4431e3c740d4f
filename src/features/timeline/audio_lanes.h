#pragma once
// The audio lanes of the Frame tracks view: one box per clip with its
// waveform, beats, fades and trim handles; dragging and trimming a clip as
// one undo step; the clip menu; and drops of sounds and sound files.

#include "document/audio_clips.h"
#include "features/timeline/frame_tracks_logic.h"
#include "features/timeline/timeline_widgets.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QMimeData;

namespace tovasco::engine {
class AssetStore;
}

namespace tovasco::ui {

class Editor;
class Waveform;
class AudioLanes;
class FrameTracksTrack;

// What the clip commands need to know of the asset store's sounds.
model::AudioAssetLookup audioAssetLookup(engine::AssetStore& assets);

// A drop of an audio asset id or of files on the timeline: an asset becomes a
// clip at `timeMs`; files are imported (refusals shown as toasts) and each
// imported sound is placed after the one before it, starting at `timeMs`.
// Without a lane the first lane with room is used. One undo step.
std::vector<model::AudioClip> dropAudioOnLane(Editor& editor, const QMimeData& data, double timeMs,
                                              std::optional<int> lane);

class AudioClipBox final : public QWidget {
    Q_OBJECT
public:
    AudioClipBox(AudioLanes* lanes, QString clipId);
    void setClip(const model::AudioClip& clip, bool missing, bool selected, const std::vector<float>& peaks,
                 double sourceDurationMs, double visibleMs, double pxPerMs);
    const QString& clipId() const { return clipId_; }
    const model::AudioClip& clip() const { return clip_; }
    bool isSelected() const { return selected_; }
    Waveform* waveform() const { return waveform_; }
    QWidget* startHandle() const { return startHandle_; }
    QWidget* endHandle() const { return endHandle_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AudioLanes* lanes_;
    QString clipId_;
    model::AudioClip clip_;
    bool missing_ = false;
    bool selected_ = false;
    double pxPerMs_ = 0;
    double visibleMs_ = 0;
    Waveform* waveform_;
    QWidget* startHandle_;
    QWidget* endHandle_;
};

class AudioLanes final : public QWidget {
    Q_OBJECT
public:
    AudioLanes(Editor& editor, FrameTracksTrack* track);
    void refresh();
    int laneCount() const { return laneCount_; }
    const std::vector<AudioClipBox*>& boxes() const { return boxList_; }
    AudioClipBox* box(const QString& clipId) const { return boxes_.value(clipId); }
    std::optional<double> guideMs() const { return guide_; }
    bool gestureActive() const { return gesture_.started(); }

    // ---- the boxes' gestures
    void clipPressed(AudioClipBox* box, DragMode mode, QPointF pos);
    void clipMoved(AudioClipBox* box, QPointF pos, Qt::KeyboardModifiers modifiers);
    void clipReleased(AudioClipBox* box);
    void clipKey(AudioClipBox* box, QKeyEvent* event);
    void clipMenu(AudioClipBox* box, QPoint globalPos);
    void cancelGesture();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Editor& editor_;
    FrameTracksTrack* track_;
    QHash<QString, AudioClipBox*> boxes_;
    std::vector<AudioClipBox*> boxList_;
    int laneCount_ = 1;
    QWidget* hint_;
    TimelineGesture gesture_;
    QPointer<AudioClipBox> dragBox_;
    model::AudioClip dragClip_;
    DragMode dragMode_ = DragMode::Move;
    std::vector<double> dragTargets_;
    std::optional<double> guide_;
    double lastSelectedScroll_ = -1;
    std::optional<QString> scrolledTo_;
};

}  // namespace tovasco::ui
