#pragma once
// The audio lanes of the Frame tracks view: one box per clip with its
// waveform, beats, fades and trim handles, drawn by the lanes in one pass
// (each box and handle is offered to assistive technology by its name);
// dragging and trimming a clip as one undo step; the clip menu; and drops
// of sounds and sound files.

#include "document/audio_clips.h"
#include "features/timeline/frame_tracks_logic.h"
#include "features/timeline/timeline_widgets.h"

#include <QImage>
#include <QStaticText>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace tovasco::engine {
class AssetStore;
}

namespace tovasco::ui {

class Editor;
class Waveform;
class FrameTracksTrack;

// What the clip commands need to know of the asset store's sounds.
model::AudioAssetLookup audioAssetLookup(engine::AssetStore& assets);

// A drop of an audio asset id or of files on the timeline: an asset becomes a
// clip at `timeMs` at once (the clip is returned); files are read and decoded
// away from the window, then, back on the window's thread and while `owner`
// lives, imported (refusals shown as toasts) and each imported sound is
// placed after the one before it, starting at `timeMs`. Without a lane the
// first lane with room is used. One undo step per drop.
std::vector<model::AudioClip> dropAudioOnLane(Editor& editor, QObject* owner, const QMimeData& data, double timeMs,
                                              std::optional<int> lane);

// One clip as drawn.
struct ClipBox {
    model::AudioClip clip;
    QRect rect;  // in the lanes
    bool missing = false;
    bool selected = false;
    double visibleMs = 0;
    double sourceDurationMs = 0;
    std::shared_ptr<const std::vector<float>> peaks;  // none when missing
    SourceSlice slice;
    QString name;
    // The shown part of the waveform (with a margin either side), drawn by the
    // shared waveform at the screen's ratio: a long sound at a close zoom is
    // never drawn whole. It starts waveformLeft px into the waveform's area.
    QImage waveform;
    int waveformLeft = 0;
    QString waveformKey;
    QStaticText text;  // the label as it fits the box, laid out once
    double textLeft = 0;
    std::vector<int> beatXs;  // beat marks inside the visible part, from the box's left
};

class AudioLanes final : public QWidget {
    Q_OBJECT
public:
    AudioLanes(Editor& editor, FrameTracksTrack* track);
    ~AudioLanes() override;
    void refresh();
    int laneCount() const { return laneCount_; }
    const std::vector<ClipBox>& clips() const { return clips_; }
    // The box of a clip id, or null.
    const ClipBox* clip(const QString& clipId) const;
    static QRect startHandleRect(const ClipBox& box);
    static QRect endHandleRect(const ClipBox& box);
    std::optional<double> guideMs() const { return guide_; }
    bool gestureActive() const { return gesture_.started(); }
    void cancelGesture();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int clipAt(QPointF pos) const;
    void paintClip(QPainter& painter, const ClipBox& box) const;
    void updateWaveform(ClipBox& box);
    void updateText(ClipBox& box);
    void openMenu(QString clipId, QPoint globalPos);

    Editor& editor_;
    FrameTracksTrack* track_;
    std::vector<ClipBox> clips_;
    int laneCount_ = 1;
    QWidget* hint_;
    std::unique_ptr<Waveform> waveform_;  // never shown: draws the clips' waveforms
    TimelineGesture gesture_;
    bool dragging_ = false;
    model::AudioClip dragClip_;
    DragMode dragMode_ = DragMode::Move;
    std::vector<double> dragTargets_;
    std::optional<double> guide_;
};

}  // namespace tovasco::ui
