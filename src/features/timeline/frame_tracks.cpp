/*
 * Shows the frames as bars on a time axis, with transition buttons, a ruler, audio lanes and a
 * playhead, and turns mouse input into seeking, frame selection and duration drags. Store signals
 * lead to refresh(), which rebuilds the bars and buttons; layoutChildren() then gives them their
 * geometry, and painting, hit testing and accessibility read the same bar boxes. While a frame's
 * end is dragged the time span is frozen, so the scale stays put under the pointer until
 * releaseSpan(). The view at the end places the frame strip above this scrolling track.
 */
#include "features/timeline/frame_tracks.h"

#include "animation/timeline.h"
#include "document/frame_commands.h"
#include "document/layer_tree.h"
#include "document/transition_types.h"
#include "features/properties/transition_picker.h"
#include "features/timeline/audio_lanes.h"
#include "features/timeline/frames_strip.h"
#include "features/timeline/painted_accessible.h"
#include "render/playback_clock.h"
#include "shell/editor.h"
#include "shell/primitives/primitives.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <map>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace tovasco::ui {

namespace {

// Pixels at a bar's right edge that take the duration drag; the label's room leaves the same width
// free.
constexpr int kEndHandleWidth = 12;

double rulerTop(const FrameTracksLayout&) { return 0; }
// The bar rows move up to the top when the ruler is hidden.
double rowsTop(const FrameTracksLayout& layout) { return layout.showRuler ? timelineRulerHeight : 0; }

}  // namespace

// ---------------------------------------------------------------- accessibility

namespace {

// A frame bar (piece 0) or its end handle (piece 1).
class FrameBarAccessible final : public PaintedPartAccessible {
public:
    // Keeps the frame id instead of a pointer to the box, because each refresh replaces the boxes.
    FrameBarAccessible(FrameTracksTrack* track, QString frameId, int part)
        : PaintedPartAccessible(track), frameId_(std::move(frameId)), part_(part) {}
    bool isValid() const override { return box() != nullptr; }
    QString text(QAccessible::Text t) const override {
        const FrameBarBox* b = box();
        if (!b) return {};
        if (t == QAccessible::Name) return part_ == 0 ? b->name : b->endName;
        if (t == QAccessible::Description && part_ == 1) return QStringLiteral("Drag to change how long this frame lasts");
        return {};
    }
    QRect rect() const override {
        const FrameBarBox* b = box();
        // With the clip rows hidden, the part has no place on screen, though its bar still exists.
        if (!b || !track()->layout().showClips) return {};
        return onScreen(part_ == 0 ? b->rect : FrameTracksTrack::endHandleRect(*b));
    }
    QAccessible::Role role() const override { return part_ == 0 ? QAccessible::Button : QAccessible::Grip; }
    QAccessible::State state() const override {
        QAccessible::State s;
        const FrameBarBox* b = box();
        s.invisible = !b || !track()->layout().showClips;
        if (b && part_ == 0) s.pressed = b->active;
        return s;
    }

private:
    FrameTracksTrack* track() const { return static_cast<FrameTracksTrack*>(view_.data()); }
    // The view is checked first, since it may be gone while an assistive tool still holds this
    // object; track() would then have nothing to look in.
    const FrameBarBox* box() const { return view_ ? track()->bar(frameId_) : nullptr; }
    QString frameId_;
    int part_;
};

class TrackAccessible final : public PaintedPartsAccessible {
public:
    // Two parts per frame: the bar and its end handle, in the order the part numbers above expect.
    explicit TrackAccessible(FrameTracksTrack* track) : PaintedPartsAccessible(track, 2) {}

protected:
    FrameTracksTrack* track() const { return static_cast<FrameTracksTrack*>(widget()); }
    int itemCount() const override { return int(track()->bars().size()); }
    QString itemId(int item) const override { return track()->bars()[std::size_t(item)].frameId; }
    QAccessibleInterface* makePart(const QString& id, int part) const override {
        return new FrameBarAccessible(track(), id, part);
    }
};

QAccessibleInterface* trackAccessibleFactory(const QString& className, QObject* object) {
    // The name is the full meta-object name with its namespaces. For other classes the factory
    // returns null, which leaves them to other factories.
    if (className == QLatin1String("tovasco::ui::FrameTracksTrack") && object && object->isWidgetType())
        return new TrackAccessible(static_cast<FrameTracksTrack*>(object));
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- track

FrameTracksTrack::FrameTracksTrack(Editor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor), gesture_(editor.project()) {
    // Factories are registered for the whole application, so the static makes this happen once
    // however many tracks are created.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(trackAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setAccessibleName(QStringLiteral("Frame tracks"));
    setAcceptDrops(true);
    // Without tracking, moves arrive only while a button is held, and the hover cursors would not
    // change.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // The lanes and the playhead must exist before the first refresh() below, which uses both.
    lanes_ = new AudioLanes(editor, this);
    playhead_ = new TimelinePlayhead(this);
    editor.project().changed.connect(this, [this](const model::ProjectPtr&) { refresh(); });
    editor.ui().changed.connect(this, [this](const model::EditorUiState&) { refresh(); });
    editor.assets().changed.connect(this, [this] { refresh(); });
    editor.playback().changed.connect(this, [this](const engine::PlaybackClockState& now,
                                                   const engine::PlaybackClockState& before) {
        // Clock ticks only move the playhead; a full rebuild is kept for a change of scope.
        if (now.scope != before.scope) refresh();
        else placePlayhead();
    });
    refresh();
}

double FrameTracksTrack::spanMs() const {
    const model::ProjectPtr& project = editor_.project().project();
    // frozen_ holds the span steady during an end drag. The 1000 ms fallback keeps the divisions
    // by the span valid without a project.
    return project ? frameTracksSpan(*project, frozen_) : 1000;
}

double FrameTracksTrack::trackWidth() const {
    // The margin is taken off both sides, and at least 1 px is left for a widget that has no width
    // yet.
    return trackWidthPx(spanMs(), editor_.ui().state().timelineZoom, std::max(1, width() - 2 * trackLeft()));
}

double FrameTracksTrack::timeAt(double x, bool unclamped) const {
    // Seeking and drops stay within the project. An end drag asks for unclamped time, as
    // lengthening the last frame means pointing past the current end.
    return timeAtX(x - trackLeft(), trackWidth(), spanMs(), unclamped ? unboundedMs : projectMs_);
}

void FrameTracksTrack::releaseSpan() {
    // Does nothing unless a span was frozen, so callers can use it freely; otherwise the axis
    // returns to the live span at once.
    if (!frozen_) return;
    frozen_.reset();
    refresh();
}

// Bars are made anew each time, but transition buttons are carried over by frame id, so a refresh
// does not replace a button that is still needed. New boxes have no geometry until
// layoutChildren() runs, and pointers from bar() do not outlive this call.
void FrameTracksTrack::refresh() {
    const model::ProjectPtr& project = editor_.project().project();
    if (!project) return;
    const auto& ui = editor_.ui().state();
    projectMs_ = model::projectDurationMs(*project);
    layout_ = frameTracksLayout(ui.showClipLane, !project->audioClips.empty(), visibleLaneCount(project->audioClips));
    const model::FramePtr active = model::getActiveFrame(editor_.project(), editor_.ui());
    const auto spans = model::frameSpans(*project);
    std::vector<FrameBarBox> bars;
    QHash<QString, Button*> markers;
    for (const model::FrameSpan& span : spans) {
        const QString id = span.frame->id;
        FrameBarBox bar;
        bar.frameId = id;
        bar.name = frameBarName(*span.frame);
        bar.label = span.frame->name + "  " + secondsText(span.frame->durationMs, 1);
        bar.endName = span.frame->name + " end";
        bar.active = active && active->id == id;
        bars.push_back(std::move(bar));
        // A button stands between a frame and the next, so the last frame has none: three frames
        // give two buttons.
        if (span.index + 1 < int(spans.size())) {
            // take() moves the button out of the old map; what remains there after the loop
            // belongs to frames that were removed or became last.
            Button* marker = markers_.take(id);
            if (!marker) {
                marker = new Button(QString(), ButtonVariant::Outline, ButtonSize::Xs, this);
                connect(marker, &QPushButton::clicked, this, [this, id] { editor_.ui().openTransition(id); });
            }
            const double overlap = model::transitionOverlapMs(*project, span.index);
            marker->setAccessibleName(transitionMarkerName(*span.frame, overlap));
            marker->setToolTip(transitionMarkerTitle(*span.frame, overlap));
            marker->setText(overlap > 0 ? model::transitionLabel(span.frame->transitionOut.type) : QString());
            marker->setIcon(overlap > 0 ? transitionTypeIcon(span.frame->transitionOut.type)
                                        : timelineIcon(TimelineIcon::Add, currentTheme().foreground));
            // Stored for layoutChildren(), which chooses the button's shape by it.
            marker->setProperty("overlap", overlap);
            markers.insert(id, marker);
        }
    }
    // Deletion is deferred so that a button is not destroyed while its own click may still be
    // running.
    for (auto* w : std::as_const(markers_)) w->deleteLater();
    bars_ = std::move(bars);
    markers_ = std::move(markers);
    if (dragEnd_ && !bar(*dragEnd_) && gesture_.started()) {
        // The frame went away under the drag.
        gesture_.cancel();
        dragEnd_.reset();
        // This calls refresh() again, but dragEnd_ is already empty, so the nested call does not
        // enter this branch.
        releaseSpan();
    }
    setMinimumHeight(int(layout_.trackHeight));
    // With a zoom set, the minimum width makes the surrounding area scroll; without one, 0 lets
    // the track shrink to the space available.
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
        const double left = xAt(span.startMs);
        // A frame's share of the span becomes its share of the track: 2000 ms of 10000 ms on an
        // 800 px track is 160 px. The floor of 2 px keeps very short frames visible.
        const double w = std::max(2.0, (span.endMs - span.startMs) / spanMs() * trackWidth());
        const int top = int(rows + frameBarTop(span.index));
        // Bars and spans share the same order. The check covers a layout that runs while the
        // project has more frames than the last refresh() saw.
        if (span.index < int(bars_.size())) {
            FrameBarBox& bar = bars_[std::size_t(span.index)];
            bar.inset = int(std::lround(span.inMs / spanMs() * trackWidth()));
            bar.rect = QRect(int(std::lround(left)), top, int(std::lround(w)), int(frameBarHeight));
            QFont f = font();
            // Must match the font set in paintEvent(), or the label would be measured and drawn at
            // different widths.
            f.setPixelSize(11);
            f.setWeight(QFont::Medium);
            // What remains after the left padding, the inset, the handle and a gap: a 160 px bar
            // with a 30 px inset leaves 160 - 8 - 30 - 12 - 4 = 106 px. At 8 px or less the label
            // is dropped.
            const int room = bar.rect.width() - 8 - bar.inset - kEndHandleWidth - 4;
            const QString text = room > 8 ? QFontMetrics(f).elidedText(bar.label, Qt::ElideRight, room) : QString();
            // The text is laid out again only when its elided form changes, which spares work on
            // resizes.
            if (bar.text.text() != text) {
                bar.text.setText(text);
                bar.text.setTextFormat(Qt::PlainText);
                bar.text.prepare(QTransform(), f);
            }
        }
        if (Button* marker = markers_.value(span.frame->id)) {
            const double overlap = marker->property("overlap").toDouble();
            const double endX = xAt(span.endMs);
            // The bar's own button height would cut the marker to a text line.
            marker->setMinimumSize(0, 0);
            marker->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            if (overlap > 0) {
                // An overlap of 500 ms in a 10000 ms span on an 800 px track is 40 px, so the
                // button starts 40 px before the frame's end. Shorter overlaps still get 12 px to
                // click on.
                const double mw = std::max(12.0, overlap / spanMs() * trackWidth());
                const QString label = model::transitionLabel(span.frame->transitionOut.type);
                // The icon, then the label where it fits inside the overlap.
                const int iconRoom = marker->iconSize().width() + 4;
                // Replaces the text set by refresh(), since whether the label fits depends on the
                // current scale.
                marker->setText(marker->fontMetrics().horizontalAdvance(label) + iconRoom + 12 <= mw ? label : QString());
                marker->setGeometry(int(std::lround(endX - overlap / spanMs() * trackWidth())), int(rows + 50),
                                    int(std::lround(mw)), 44);
            } else {
                // Without an overlap, a small square is centred on the cut: 9 is half its width,
                // and 13 centres its 18 px in the 44 px height used above.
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
    // The playhead belongs to project time, so it is hidden while the clock runs in another scope.
    const bool shown = layout_.showPlayhead && clock.scope == engine::PlaybackScope::Project;
    playhead_->setVisible(shown);
    if (!shown) return;
    // Capped at the span so that the playhead cannot leave the track.
    playhead_->place(xAt(std::min(clock.timeMs, spanMs())), 0, int(layout_.trackHeight));
    playhead_->raise();
}

void FrameTracksTrack::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only the fitted layout is redone when the widget's size changes.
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
        // Shades the part of the axis after the project's end, which exists when the span is
        // longer than the project.
        p.fillRect(QRect(int(std::lround(endX)), int(rows.top()), int(rows.right() - endX), int(rows.height())),
                   timelineShadeColor());
        p.setPen(theme.border);
        p.drawLine(QPointF(rows.left(), rows.bottom() + 0.5), QPointF(rows.right(), rows.bottom() + 0.5));
    }
    if (layout_.showClips) {
        p.setRenderHint(QPainter::Antialiasing);
        QFont f = font();
        f.setPixelSize(11);
        f.setWeight(QFont::Medium);
        p.setFont(f);
        for (const FrameBarBox& bar : bars_) paintBar(p, bar);
    }
}

// The pointer is valid only until the next refresh(); hold on to the frame id across store
// changes.
const FrameBarBox* FrameTracksTrack::bar(const QString& frameId) const {
    for (const FrameBarBox& b : bars_)
        if (b.frameId == frameId) return &b;
    return nullptr;
}

QRect FrameTracksTrack::endHandleRect(const FrameBarBox& bar) {
    // QRect::right() is the last pixel inside, hence the + 1: a bar at x 100 and 160 px wide has
    // its handle on 248 to 259. On a bar narrower than the handle, it reaches out to the left, so
    // even a 2 px bar can be grabbed.
    return QRect(bar.rect.right() + 1 - kEndHandleWidth, bar.rect.top(), kEndHandleWidth, bar.rect.height());
}

void FrameTracksTrack::paintBar(QPainter& p, const FrameBarBox& bar) const {
    const ThemeVariables& theme = currentTheme();
    // Half a pixel inward puts the 1 px outline on whole pixels inside the bar.
    const QRectF box = QRectF(bar.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(bar.active ? theme.primary : theme.border, 1));
    p.setBrush(bar.active ? theme.primary : theme.secondary);
    p.drawRoundedRect(box, 6, 6);
    p.setPen(bar.active ? theme.primaryForeground : theme.secondaryForeground);
    if (!bar.text.text().isEmpty())
        p.drawStaticText(QPointF(box.left() + 8 + bar.inset, box.center().y() - bar.text.size().height() / 2), bar.text);
    // The end handle's grip.
    QColor grip = bar.active ? theme.primaryForeground : theme.foreground;
    grip.setAlphaF(0.45);
    const QRect end = endHandleRect(bar);
    p.fillRect(QRect(end.center().x() - 1, end.top() + 8, 3, end.height() - 16), grip);
}

bool FrameTracksTrack::event(QEvent* event) {
    // A drag whose release can no longer come is cancelled.
    const QEvent::Type type = event->type();
    if ((type == QEvent::UngrabMouse || type == QEvent::Hide || type == QEvent::WindowDeactivate ||
         type == QEvent::FocusOut) &&
        gesture_.started())
        cancelGesture();
    // The bars are painted rather than being widgets, so the tip is found by hit testing; anywhere
    // else on the track an open tip is closed.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (const FrameBarBox& b : bars_)
            if (layout_.showClips && endHandleRect(b).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), QStringLiteral("Drag to change how long this frame lasts"), this);
                return true;
            }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void FrameTracksTrack::keyPressEvent(QKeyEvent* event) {
    // Escape is consumed only during a drag; otherwise it goes on to the default handling.
    if (event->key() == Qt::Key_Escape && gesture_.started()) {
        cancelGesture();
        return event->accept();
    }
    QWidget::keyPressEvent(event);
}

void FrameTracksTrack::seekAt(double x) {
    const model::ProjectPtr& project = editor_.project().project();
    if (!project) return;
    const double t = timeAt(x);
    editor_.playback().pause();
    // Also selects the frame shown at that time. If there is none, the clock still moves.
    if (auto index = model::displayFrameIndexAt(*project, t))
        model::activateFrame(editor_.project(), editor_.ui(), project->frames[std::size_t(*index)]->id);
    editor_.playback().seek(t);
}

void FrameTracksTrack::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    if (layout_.showClips) {
        // Handles are tested before bodies, because a handle lies inside its own bar and the body
        // would otherwise take each press.
        for (const FrameBarBox& b : bars_)
            if (endHandleRect(b).contains(pos)) {
                const QString id = b.frameId;  // a copy: store changes rebuild the bars
                setFocus(Qt::MouseFocusReason);
                return endPressed(id);
            }
        for (const FrameBarBox& b : bars_)
            if (b.rect.contains(pos)) {
                // Only remembered here: the click counts on release, and only if the pointer is
                // still on that bar.
                pressedBar_ = b.frameId;
                return;
            }
    }
    // A press outside the bars starts scrubbing, which goes on with each move until the release.
    seeking_ = true;
    seekAt(event->position().x());
}

void FrameTracksTrack::mouseMoveEvent(QMouseEvent* event) {
    // The button state is checked as well, so a move without the left button falls through to the
    // hover cursors.
    if (dragEnd_ && (event->buttons() & Qt::LeftButton)) return endMoved(*dragEnd_, event->position(), event->modifiers());
    if (seeking_ && (event->buttons() & Qt::LeftButton)) return seekAt(event->position().x());
    const QPoint pos = event->position().toPoint();
    for (const FrameBarBox& b : bars_) {
        if (!layout_.showClips) break;
        if (endHandleRect(b).contains(pos)) return setCursor(Qt::SizeHorCursor);
        if (b.rect.contains(pos)) return setCursor(Qt::PointingHandCursor);
    }
    unsetCursor();
}

void FrameTracksTrack::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    seeking_ = false;
    // An end drag is settled first, and its release is not also taken as a click.
    if (dragEnd_) return endReleased();
    if (pressedBar_) {
        const QString id = *pressedBar_;
        pressedBar_.reset();
        // Looked up again by id, since a refresh between press and release replaces the boxes and
        // may have removed the frame.
        if (const FrameBarBox* b = bar(id); b && b->rect.contains(event->position().toPoint())) frameBarClicked(id);
    }
}

void FrameTracksTrack::frameBarClicked(const QString& frameId) {
    const model::ProjectPtr& project = editor_.project().project();
    if (!project) return;
    // Activates the clicked frame by id, while seekAt() picks one by time; the clock then goes to
    // the start of that frame.
    model::activateFrame(editor_.project(), editor_.ui(), frameId);
    editor_.playback().pause();
    for (const model::FrameSpan& span : model::frameSpans(*project))
        if (span.frame->id == frameId) editor_.playback().seek(span.startMs);
}

void FrameTracksTrack::endPressed(const QString& frameId) {
    dragEnd_ = frameId;
    // Frozen before any duration changes: otherwise the axis would rescale with each move and the
    // end would slip away from the pointer.
    freezeSpan();
    gesture_.press({});
    // endMoved() ignores moves until the gesture has started, so it is started on the press
    // itself.
    gesture_.startNow();
}

void FrameTracksTrack::endMoved(const QString& frameId, QPointF trackPos, Qt::KeyboardModifiers modifiers) {
    if (!gesture_.started()) return;
    const model::ProjectPtr& project = editor_.project().project();
    if (!project) return;
    for (const model::FrameSpan& span : model::frameSpans(*project)) {
        if (span.frame->id != frameId) continue;
        // The length follows the pointer's position, not the distance moved: for a frame starting
        // at 3000 ms, a pointer at 5230 ms asks for 2230 ms. Holding Alt skips the snapping.
        double length = timeAt(trackPos.x(), true) - span.startMs;
        if (!(modifiers & Qt::AltModifier)) length = model::snapTimeMs(length);
        model::setFrameDuration(editor_.project(), frameId, length);
        return;
    }
}

void FrameTracksTrack::endReleased() {
    dragEnd_.reset();
    if (gesture_.started()) gesture_.commit();
    else gesture_.release();
    // Released last, so the axis takes its new scale only once the drag is settled.
    releaseSpan();
}

void FrameTracksTrack::cancelGesture() {
    // Cleared before the cancel, so a refresh set off by restoring the project finds no drag in
    // progress.
    dragEnd_.reset();
    gesture_.cancel();
    releaseSpan();
    // releaseSpan() refreshes only if the span was frozen, so this call covers the other case.
    refresh();
}

void FrameTracksTrack::dragEnterEvent(QDragEnterEvent* event) {
    // Decided from the offered formats alone, the same test as on move and drop, so the three
    // answers agree.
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
    dropAudioOnLane(editor_, this, *event->mimeData(), timeAt(event->position().x()), std::nullopt);
}

// ---------------------------------------------------------------- view

FrameTracksView::FrameTracksView(Editor& editor, FrameThumbnails& thumbnails, QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Frame tracks view"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    strip_ = new FramesStrip(editor, thumbnails, this);
    // The track scrolls under the strip, which stays in place.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Lets the track fill the viewport when it asks for no minimum width; the width it asks for
    // when zoomed is what brings up scrolling.
    scroll_->setWidgetResizable(true);
    // Created without a parent because setWidget() takes ownership of it.
    track_ = new FrameTracksTrack(editor);
    scroll_->setWidget(track_);
    box->addWidget(strip_);
    // The stretch gives spare height to the track, while the strip keeps its own.
    box->addWidget(scroll_, 1);
}

}  // namespace tovasco::ui
