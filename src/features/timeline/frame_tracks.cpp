#include "features/timeline/frame_tracks.h"

#include "animation/timeline.h"
#include "document/frame_commands.h"
#include "document/layer_tree.h"
#include "document/transition_types.h"
#include "features/timeline/audio_lanes.h"
#include "features/timeline/frames_strip.h"
#include "render/playback_clock.h"
#include "shell/editor.h"
#include "shell/primitives/primitives.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace tovasco::ui {

namespace {

constexpr int kEndHandleWidth = 12;

double rulerTop(const FrameTracksLayout&) { return 0; }
double rowsTop(const FrameTracksLayout& layout) { return layout.showRuler ? timelineRulerHeight : 0; }

}  // namespace

// ---------------------------------------------------------------- frame bar

FrameTrackBar::FrameTrackBar(FrameTracksTrack* track, QString frameId)
    : QWidget(track), track_(track), frameId_(std::move(frameId)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void FrameTrackBar::setFrame(const model::Frame& frame, bool active) {
    name_ = frame.name;
    durationMs_ = frame.durationMs;
    active_ = active;
    setAccessibleName(frameBarName(frame));
    setProperty("pressed", active);
    update();
}

void FrameTrackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeVariables& theme = currentTheme();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = active_ ? theme.primary : theme.secondary;
    p.setPen(QPen(active_ ? theme.primary : theme.border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 6, 6);
    if (hasFocus()) {
        p.setPen(QPen(theme.ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 5, 5);
    }
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::Medium);
    p.setFont(f);
    p.setPen(active_ ? theme.primaryForeground : theme.secondaryForeground);
    const QRectF text = box.adjusted(8 + inset_, 0, -kEndHandleWidth - 4, 0);
    const QString label = name_ + "  " + secondsText(durationMs_, 1);
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(label, Qt::ElideRight, int(std::max(0.0, text.width()))));
}

void FrameTrackBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) event->accept();
    else QWidget::mousePressEvent(event);
}

void FrameTrackBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        track_->frameBarClicked(frameId_);
}

void FrameTrackBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        track_->frameBarClicked(frameId_);
        return event->accept();
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- end handle

FrameBarEndHandle::FrameBarEndHandle(FrameTracksTrack* track, QString frameId)
    : QWidget(track), track_(track), frameId_(std::move(frameId)) {
    setCursor(Qt::SizeHorCursor);
    setToolTip(QStringLiteral("Drag to change how long this frame lasts"));
    setFocusPolicy(Qt::ClickFocus);
}

void FrameBarEndHandle::setFrame(const model::Frame& frame) { setAccessibleName(frame.name + " end"); }

void FrameBarEndHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = currentTheme().foreground;
    c.setAlphaF(underMouse() ? 0.7 : 0.35);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(width() / 2.0 - 1.5, 8, 3, height() - 16), 1.5, 1.5);
}

void FrameBarEndHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    track_->endPressed(frameId_);
}

void FrameBarEndHandle::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        track_->endMoved(frameId_, track_->mapFromGlobal(event->globalPosition()), event->modifiers());
}

void FrameBarEndHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) track_->endReleased();
}

void FrameBarEndHandle::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && track_->gestureActive()) {
        track_->cancelGesture();
        return event->accept();
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- track

FrameTracksTrack::FrameTracksTrack(Editor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor), gesture_(editor.project()) {
    setAccessibleName(QStringLiteral("Frame tracks"));
    setAcceptDrops(true);
    lanes_ = new AudioLanes(editor, this);
    playhead_ = new TimelinePlayhead(this);
    editor.project().changed.connect(this, [this](const model::ProjectPtr&) { refresh(); });
    editor.ui().changed.connect(this, [this](const model::EditorUiState&) { refresh(); });
    editor.assets().changed.connect(this, [this] { refresh(); });
    editor.playback().changed.connect(this, [this](const engine::PlaybackClockState& now,
                                                   const engine::PlaybackClockState& before) {
        if (now.scope != before.scope) refresh();
        else placePlayhead();
    });
    refresh();
}

double FrameTracksTrack::spanMs() const {
    const model::ProjectPtr& project = editor_.project().project();
    return project ? frameTracksSpan(*project, frozen_) : 1000;
}

double FrameTracksTrack::trackWidth() const {
    return trackWidthPx(spanMs(), editor_.ui().state().timelineZoom, std::max(1, width() - 2 * trackLeft()));
}

double FrameTracksTrack::timeAt(double x, bool unclamped) const {
    return timeAtX(x - trackLeft(), trackWidth(), spanMs(), unclamped ? unboundedMs : projectMs_);
}

void FrameTracksTrack::releaseSpan() {
    if (!frozen_) return;
    frozen_.reset();
    refresh();
}

void FrameTracksTrack::refresh() {
    const model::ProjectPtr& project = editor_.project().project();
    if (!project) return;
    const auto& ui = editor_.ui().state();
    projectMs_ = model::projectDurationMs(*project);
    layout_ = frameTracksLayout(ui.showClipLane, !project->audioClips.empty(), visibleLaneCount(project->audioClips));
    const model::FramePtr active = model::getActiveFrame(editor_.project(), editor_.ui());
    const auto spans = model::frameSpans(*project);
    QHash<QString, FrameTrackBar*> bars;
    QHash<QString, FrameBarEndHandle*> ends;
    QHash<QString, Button*> markers;
    for (const model::FrameSpan& span : spans) {
        const QString id = span.frame->id;
        FrameTrackBar* bar = bars_.take(id);
        if (!bar) bar = new FrameTrackBar(this, id);
        bar->setFrame(*span.frame, active && active->id == id);
        bars.insert(id, bar);
        FrameBarEndHandle* end = ends_.take(id);
        if (!end) end = new FrameBarEndHandle(this, id);
        end->setFrame(*span.frame);
        ends.insert(id, end);
        if (span.index + 1 < int(spans.size())) {
            Button* marker = markers_.take(id);
            if (!marker) {
                marker = new Button(QString(), ButtonVariant::Outline, ButtonSize::Xs, this);
                connect(marker, &QPushButton::clicked, this, [this, id] { editor_.ui().openTransition(id); });
            }
            const double overlap = model::transitionOverlapMs(*project, span.index);
            marker->setAccessibleName(transitionMarkerName(*span.frame, overlap));
            marker->setToolTip(transitionMarkerTitle(*span.frame, overlap));
            marker->setText(overlap > 0 ? model::transitionLabel(span.frame->transitionOut.type) : QStringLiteral("+"));
            marker->setProperty("overlap", overlap);
            markers.insert(id, marker);
        }
    }
    for (auto* w : std::as_const(bars_)) w->deleteLater();
    for (auto* w : std::as_const(ends_)) {
        if (gesture_.started()) gesture_.cancel();  // its frame went away under the drag
        w->deleteLater();
    }
    for (auto* w : std::as_const(markers_)) w->deleteLater();
    bars_ = std::move(bars);
    ends_ = std::move(ends);
    markers_ = std::move(markers);
    setMinimumHeight(int(layout_.trackHeight));
    setMinimumWidth(ui.timelineZoom ? int(std::ceil(trackWidth() + 2 * trackLeft())) : 0);
    layoutChildren();
    lanes_->refresh();
    update();
}

void FrameTracksTrack::layoutChildren() {
    const model::ProjectPtr& project = editor_.project().project();
    if (!project) return;
    const double rows = rowsTop(layout_);
    for (const model::FrameSpan& span : model::frameSpans(*project)) {
        FrameTrackBar* bar = bars_.value(span.frame->id);
        FrameBarEndHandle* end = ends_.value(span.frame->id);
        const double left = xAt(span.startMs);
        const double w = std::max(2.0, (span.endMs - span.startMs) / spanMs() * trackWidth());
        const int top = int(rows + frameBarTop(span.index));
        if (bar) {
            bar->setTextInset(int(std::lround(span.inMs / spanMs() * trackWidth())));
            bar->setGeometry(int(std::lround(left)), top, int(std::lround(w)), int(frameBarHeight));
            bar->setVisible(layout_.showClips);
        }
        if (end) {
            end->setGeometry(int(std::lround(left + w)) - kEndHandleWidth, top, kEndHandleWidth, int(frameBarHeight));
            end->setVisible(layout_.showClips);
            end->raise();
        }
        if (Button* marker = markers_.value(span.frame->id)) {
            const double overlap = marker->property("overlap").toDouble();
            const double endX = xAt(span.endMs);
            if (overlap > 0) {
                const double mw = std::max(12.0, overlap / spanMs() * trackWidth());
                marker->setMinimumSize(0, 0);
                const QString label = model::transitionLabel(span.frame->transitionOut.type);
                // The label only where it fits inside the overlap.
                marker->setText(marker->fontMetrics().horizontalAdvance(label) + 12 <= mw ? label : QString());
                marker->setGeometry(int(std::lround(endX - overlap / spanMs() * trackWidth())), int(rows + 50),
                                    int(std::lround(mw)), 44);
            } else {
                marker->setGeometry(int(std::lround(endX)) - 9, int(rows + 50 + 13), 18, 18);
            }
            marker->setVisible(layout_.showClips);
            marker->raise();
        }
    }
    lanes_->setGeometry(0, int(layout_.audioTop), width(), lanes_->laneCount() * int(laneHeightPx) + 4);
    placePlayhead();
}

void FrameTracksTrack::placePlayhead() {
    const auto& clock = editor_.playback().state();
    const bool shown = layout_.showPlayhead && clock.scope == engine::PlaybackScope::Project;
    playhead_->setVisible(shown);
    if (!shown) return;
    playhead_->place(xAt(std::min(clock.timeMs, spanMs())), 0, int(layout_.trackHeight));
    playhead_->raise();
}

void FrameTracksTrack::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!editor_.ui().state().timelineZoom) {
        layoutChildren();
        lanes_->refresh();
    }
}

void FrameTracksTrack::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ThemeVariables& theme = currentTheme();
    p.fillRect(rect(), theme.background);
    const double W = trackWidth();
    if (layout_.showRuler) paintTimelineRuler(p, QRectF(trackLeft(), rulerTop(layout_), W, timelineRulerHeight), spanMs());
    const double endX = xAt(projectMs_);
    if (layout_.showClips) {
        const QRectF rows(trackLeft(), rowsTop(layout_), W, frameRowsHeight);
        p.fillRect(QRectF(endX, rows.top(), rows.right() - endX, rows.height()), timelineShadeColor());
        p.setPen(theme.border);
        p.drawLine(QPointF(rows.left(), rows.bottom() + 0.5), QPointF(rows.right(), rows.bottom() + 0.5));
    }
    if (lanes_->guideMs() || gesture_.started()) {
        // The guide of a snapped drag is drawn by the lanes; nothing more here.
    }
}

void FrameTracksTrack::seekAt(double x) {
    const model::ProjectPtr& project = editor_.project().project();
    if (!project) return;
    const double t = timeAt(x);
    editor_.playback().pause();
    if (auto index = model::displayFrameIndexAt(*project, t))
        model::activateFrame(editor_.project(), editor_.ui(), project->frames[std::size_t(*index)]->id);
    editor_.playback().seek(t);
}

void FrameTracksTrack::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    seeking_ = true;
    seekAt(event->position().x());
}

void FrameTracksTrack::mouseMoveEvent(QMouseEvent* event) {
    if (seeking_ && (event->buttons() & Qt::LeftButton)) seekAt(event->position().x());
}

void FrameTracksTrack::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) seeking_ = false;
}

void FrameTracksTrack::frameBarClicked(const QString& frameId) {
    const model::ProjectPtr& project = editor_.project().project();
    if (!project) return;
    model::activateFrame(editor_.project(), editor_.ui(), frameId);
    editor_.playback().pause();
    for (const model::FrameSpan& span : model::frameSpans(*project))
        if (span.frame->id == frameId) editor_.playback().seek(span.startMs);
}

void FrameTracksTrack::endPressed(const QString&) {
    freezeSpan();
    gesture_.press({});
    gesture_.startNow();
}

void FrameTracksTrack::endMoved(const QString& frameId, QPointF trackPos, Qt::KeyboardModifiers modifiers) {
    if (!gesture_.started()) return;
    const model::ProjectPtr& project = editor_.project().project();
    if (!project) return;
    for (const model::FrameSpan& span : model::frameSpans(*project)) {
        if (span.frame->id != frameId) continue;
        double length = timeAt(trackPos.x(), true) - span.startMs;
        if (!(modifiers & Qt::AltModifier)) length = model::snapTimeMs(length);
        model::setFrameDuration(editor_.project(), frameId, length);
        return;
    }
}

void FrameTracksTrack::endReleased() {
    if (gesture_.started()) gesture_.commit();
    else gesture_.release();
    releaseSpan();
}

void FrameTracksTrack::cancelGesture() {
    gesture_.cancel();
    releaseSpan();
    refresh();
}

void FrameTracksTrack::dragEnterEvent(QDragEnterEvent* event) {
    if (!acceptsAudioDrop(event->mimeData()->formats())) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FrameTracksTrack::dragMoveEvent(QDragMoveEvent* event) {
    if (!acceptsAudioDrop(event->mimeData()->formats())) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void FrameTracksTrack::dropEvent(QDropEvent* event) {
    if (!acceptsAudioDrop(event->mimeData()->formats())) return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Off the lanes: no lane given, the time within the project.
    dropAudioOnLane(editor_, *event->mimeData(), timeAt(event->position().x()), std::nullopt);
}

// ---------------------------------------------------------------- view

FrameTracksView::FrameTracksView(Editor& editor, FrameThumbnails& thumbnails, QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Frame tracks view"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    strip_ = new FramesStrip(editor, thumbnails, this);
    track_ = new FrameTracksTrack(editor, this);
    box->addWidget(strip_);
    box->addWidget(track_);
    box->addStretch(1);
}

}  // namespace tovasco::ui
