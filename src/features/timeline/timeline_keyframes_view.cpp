#include "features/timeline/timeline_keyframes_view.h"

#include "animation/preset_commands.h"
#include "animation/properties.h"
#include "animation/timeline.h"
#include "document/layer_tree.h"
#include "render/playback_clock.h"
#include "shell/editor.h"
#include "shell/primitives/theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace tovasco::ui {

namespace {

constexpr int kTrimHandle = 8;
constexpr int kMarkerSize = 12;

QColor itemColor(const AnimationLaneItem& item) {
    if (item.kind == LaneItemKind::Group) return currentTheme().primary;
    const model::AnimatableProperty* p = model::findAnimatableProperty(item.property);
    return p && !p->color.isEmpty() ? QColor(p->color) : currentTheme().primary;
}

}  // namespace

// ---------------------------------------------------------------- bar

AnimationBar::AnimationBar(KeyframesView* view, QString layerId)
    : QWidget(view), view_(view), layerId_(std::move(layerId)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
}

void AnimationBar::setItem(const AnimationLaneItem& item, double frameDurationMs, bool locked, bool selected) {
    item_ = item;
    frameDurationMs_ = frameDurationMs;
    locked_ = locked;
    selected_ = selected;
    ticks_ = repeatTicks(item, frameDurationMs);
    const QString name = animationBarName(item);
    if (accessibleName() != name) setAccessibleName(name);
    const QString title = animationBarTitle(item, frameDurationMs);
    if (toolTip() != title) setToolTip(title);
    setCursor(locked ? Qt::ArrowCursor : Qt::OpenHandCursor);
    update();
}

void AnimationBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = itemColor(item_);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (item_.kind == LaneItemKind::Marker) {
        QPainterPath diamond;
        const QPointF c = box.center();
        const double r = std::min(box.width(), box.height()) / 2;
        diamond.moveTo(c.x(), c.y() - r);
        diamond.lineTo(c.x() + r, c.y());
        diamond.lineTo(c.x(), c.y() + r);
        diamond.lineTo(c.x() - r, c.y());
        diamond.closeSubpath();
        p.fillPath(diamond, color);
        if (selected_ || hasFocus()) p.strokePath(diamond, QPen(currentTheme().foreground, 1.5));
        return;
    }
    QColor fill = color;
    fill.setAlphaF(selected_ ? 0.95 : 0.8);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 4, 4);
    const double w = box.width();
    if (item_.endMs > frameDurationMs_ && item_.endMs > item_.startMs) {
        // The part past the frame's end is striped.
        const double cut = (frameDurationMs_ - item_.startMs) / (item_.endMs - item_.startMs) * w;
        QColor stripe(255, 255, 255, 70);
        paintStripes(p, QRectF(box.left() + std::max(0.0, cut), box.top(), w - std::max(0.0, cut), box.height()),
                     stripe);
    }
    if (!ticks_.empty() && item_.endMs > item_.startMs) {
        p.setPen(QPen(QColor(255, 255, 255, 200), 1));
        for (double t : ticks_) {
            const double x = box.left() + (t - item_.startMs) / (item_.endMs - item_.startMs) * w;
            p.drawLine(QPointF(x, box.top() + 4), QPointF(x, box.bottom() - 4));
        }
    }
    if (selected_ || hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(currentTheme().foreground, 1.5));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    if (!locked_ && w > 3 * kTrimHandle) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 90));
        p.drawRoundedRect(QRectF(box.left() + 2, box.top() + 5, 2, box.height() - 10), 1, 1);
        p.drawRoundedRect(QRectF(box.right() - 4, box.top() + 5, 2, box.height() - 10), 1, 1);
    }
    if (w > 2 * kTrimHandle + 12) {
        QFont f = font();
        f.setPixelSize(11);
        f.setWeight(QFont::Medium);
        p.setFont(f);
        p.setPen(Qt::white);
        const QRectF textBox = box.adjusted(kTrimHandle + 2, 0, -kTrimHandle - 2, 0);
        p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(item_.label, Qt::ElideRight, int(textBox.width())));
    }
}

void AnimationBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    view_->barPressed(this, view_->mapFromGlobal(event->globalPosition()));
}

void AnimationBar::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        if (!locked_ && item_.kind != LaneItemKind::Marker) {
            const double x = event->position().x();
            setCursor(x < kTrimHandle || x > width() - kTrimHandle ? Qt::SizeHorCursor : Qt::OpenHandCursor);
        }
        return;
    }
    view_->barMoved(this, view_->mapFromGlobal(event->globalPosition()), event->modifiers());
}

void AnimationBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    view_->barReleased(this);
}

void AnimationBar::keyPressEvent(QKeyEvent* event) { view_->barKey(this, event); }

void AnimationBar::focusOutEvent(QFocusEvent* event) {
    if (view_->gestureActive()) view_->cancelGesture();
    QWidget::focusOutEvent(event);
    update();
}

// ---------------------------------------------------------------- frame end handle

FrameEndHandle::FrameEndHandle(KeyframesView* view) : QWidget(view), view_(view) {
    setAccessibleName(QStringLiteral("Frame end"));
    setToolTip(QStringLiteral("Drag to change how long this frame lasts"));
    setCursor(Qt::SizeHorCursor);
    setFocusPolicy(Qt::ClickFocus);
}

void FrameEndHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = currentTheme().foreground;
    const double mid = width() / 2.0;
    p.fillRect(QRectF(mid - 1, 0, 2, height()), c);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(mid - 4, 2, 8, 16), 2, 2);
}

void FrameEndHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    view_->endHandlePressed();
}

void FrameEndHandle::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) view_->endHandleMoved(view_->mapFromGlobal(event->globalPosition()), event->modifiers());
}

void FrameEndHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) view_->endHandleReleased();
}

void FrameEndHandle::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && view_->gestureActive()) {
        view_->cancelGesture();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- view

KeyframesView::KeyframesView(Editor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor), gesture_(editor.project()) {
    setAccessibleName(QStringLiteral("Keyframes"));
    setFocusPolicy(Qt::ClickFocus);
    endHandle_ = new FrameEndHandle(this);
    playhead_ = new TimelinePlayhead(this);
    emptyTitle_ = new QLabel(this);
    emptyText_ = new QLabel(
        QStringLiteral("Add a layer, then animate it from the Animation tab. Each layer gets a track here."), this);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setWordWrap(true);
    QFont title = emptyTitle_->font();
    title.setWeight(QFont::DemiBold);
    emptyTitle_->setFont(title);
    editor.project().changed.connect(this, [this](const model::ProjectPtr&) { refresh(); });
    editor.ui().changed.connect(this, [this](const model::EditorUiState&) { refresh(); });
    editor.playback().changed.connect(this, [this](const engine::PlaybackClockState& now,
                                                   const engine::PlaybackClockState& before) {
        if (now.durationMs != before.durationMs || now.scope != before.scope) refresh();
        else placePlayhead();
    });
    refresh();
}

KeyframesView::~KeyframesView() = default;

double KeyframesView::spanMs() const {
    if (frozenSpan_) return *frozenSpan_;
    return frameDurationMs_ * keyframeSpanFactor;
}

double KeyframesView::trackWidth() const {
    const auto zoom = editor_.ui().state().timelineZoom;
    return trackWidthPx(spanMs(), zoom, std::max(1, width() - kColumnWidth - 8));
}

double KeyframesView::xAt(double ms) const { return trackLeft() + ms / spanMs() * trackWidth(); }

int KeyframesView::contentHeight() const {
    int h = kRulerHeight;
    for (const Row& r : rows_) h = std::max(h, kRulerHeight + r.top + r.height);
    return h + 8;
}

void KeyframesView::refresh() {
    const model::FramePtr frame = model::getActiveFrame(editor_.project(), editor_.ui());
    const model::ProjectPtr& project = editor_.project().project();
    const auto& ui = editor_.ui().state();
    rows_.clear();
    hasFrame_ = frame != nullptr;
    frameDurationMs_ = frame ? frame->durationMs : 3000;
    frameName_ = frame ? frame->name : QString();
    frameItems_ = frame ? frameLaneItems(*frame) : std::vector<AnimationLaneItem>{};
    beats_ = frame && project ? frameBeatTimes(*project, frame->id) : std::vector<double>{};
    int top = 0;
    if (frame) {
        for (const model::OutlineRow& outline : model::layerOutlineRows(frame->layers)) {
            Row row;
            row.layerId = outline.layer->id;
            row.name = outline.layer->name;
            row.type = QString::fromLatin1(model::layerTypeName(outline.layer->type));
            row.depth = outline.depth;
            row.locked = outline.layer->locked;
            row.selected = std::find(ui.selectedLayerIds.begin(), ui.selectedLayerIds.end(), row.layerId) !=
                           ui.selectedLayerIds.end();
            AnimationLaneItems lanes = animationLaneItems(*outline.layer, frameDurationMs_);
            row.items = std::move(lanes.items);
            row.top = top;
            row.height = lanes.lanes * int(keyframeRowLaneHeight);
            top += row.height;
            rows_.push_back(std::move(row));
        }
    }
    QHash<QString, AnimationBar*> kept;
    barList_.clear();
    for (const Row& row : rows_) {
        for (const AnimationLaneItem& item : row.items) {
            const QString key = row.layerId + QChar(0x1f) + item.id;
            AnimationBar* bar = bars_.take(key);
            if (!bar) {
                bar = new AnimationBar(this, row.layerId);
                bar->show();
            }
            bar->setItem(item, frameDurationMs_, row.locked, ui.selectedBlockId == item.id);
            kept.insert(key, bar);
            barList_.push_back(bar);
        }
    }
    for (AnimationBar* stale : std::as_const(bars_)) {
        if (stale == dragBar_) {
            // The item went away under the drag (an undo, say): the drag ends here.
            gesture_.cancel();
            guide_.reset();
            dragBar_ = nullptr;
        }
        stale->hide();
        stale->deleteLater();
    }
    bars_ = std::move(kept);
    const bool empty = !frame || frame->layers.empty();
    emptyTitle_->setText(QStringLiteral("Animations in ") + frameName_);
    emptyTitle_->setVisible(empty);
    emptyText_->setVisible(empty);
    endHandle_->setVisible(hasFrame_);
    setMinimumHeight(std::max(contentHeight(), empty ? 140 : 0));
    setMinimumWidth(ui.timelineZoom ? int(std::ceil(kColumnWidth + trackWidth() + 8)) : 0);
    layoutChildren();
    update();
}

void KeyframesView::layoutChildren() {
    const double S = spanMs();
    const double W = trackWidth();
    std::size_t index = 0;
    for (const Row& row : rows_) {
        for (const AnimationLaneItem& item : row.items) {
            AnimationBar* bar = barList_[index++];
            const int top = kRulerHeight + row.top + item.lane * int(keyframeRowLaneHeight) + int(keyframeBarTop);
            if (item.kind == LaneItemKind::Marker) {
                const double cx = trackLeft() + item.startMs / S * W;
                bar->setGeometry(int(std::lround(cx - kMarkerSize / 2.0)), top + (int(keyframeBarHeight) - kMarkerSize) / 2,
                                 kMarkerSize, kMarkerSize);
            } else {
                const double left = trackLeft() + item.startMs / S * W;
                const double w = std::max(4.0, (item.endMs - item.startMs) / S * W);
                bar->setGeometry(int(std::lround(left)), top, int(std::lround(w)), int(keyframeBarHeight));
            }
        }
    }
    const int bottom = std::max(height(), contentHeight());
    endHandle_->setGeometry(int(std::lround(xAt(frameDurationMs_))) - 5, 0, 10, bottom);
    endHandle_->raise();
    const QRect track(trackLeft(), kRulerHeight, int(W), std::max(0, height() - kRulerHeight));
    emptyTitle_->setGeometry(track.x(), track.y() + 24, track.width(), 24);
    emptyText_->setGeometry(track.x() + 16, track.y() + 50, std::max(0, track.width() - 32), 40);
    placePlayhead();
}

void KeyframesView::placePlayhead() {
    const auto& clock = editor_.playback().state();
    const double t = std::clamp(clock.timeMs, 0.0, spanMs());
    playhead_->place(xAt(t), 0, std::max(height(), contentHeight()));
    playhead_->raise();
}

void KeyframesView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void KeyframesView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const ThemeVariables& theme = currentTheme();
    const QRect dirty = event->rect();
    p.fillRect(dirty, theme.background);
    const double S = spanMs();
    const double W = trackWidth();
    const int left = trackLeft();
    // The layer column.
    QFont small = font();
    small.setPixelSize(12);
    p.setFont(small);
    for (const Row& row : rows_) {
        const QRect r(0, kRulerHeight + row.top, kColumnWidth, row.height);
        if (!r.intersects(dirty) && !QRect(left, r.y(), int(W), r.height()).intersects(dirty)) continue;
        if (row.selected) p.fillRect(r, theme.accent);
        p.setPen(theme.border);
        p.drawLine(0, r.bottom(), left + int(W), r.bottom());
        const int indent = 12 + row.depth * 14;
        const QRect icon(indent, r.top() + 7, 14, 14);
        p.setPen(theme.mutedForeground);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(icon, 3, 3);
        QFont tiny = small;
        tiny.setPixelSize(9);
        p.setFont(tiny);
        p.drawText(icon, Qt::AlignCenter, row.type.left(1).toUpper());
        p.setFont(small);
        p.setPen(row.selected ? theme.accentForeground : theme.foreground);
        const QRect text(indent + 20, r.top(), kColumnWidth - indent - 26, int(keyframeRowLaneHeight));
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, p.fontMetrics().elidedText(row.name, Qt::ElideRight, text.width()));
    }
    p.setPen(theme.border);
    p.drawLine(left - 1, 0, left - 1, height());
    // The ruler over the track.
    paintTimelineRuler(p, QRectF(left, 0, W, kRulerHeight), S);
    if (!hasFrame_) return;
    // Beyond the frame's end.
    const double endX = xAt(frameDurationMs_);
    p.fillRect(QRectF(endX, kRulerHeight, left + W - endX, height() - kRulerHeight), timelineShadeColor());
    // Beat marks, always shown.
    QColor beat(245, 158, 11);
    for (double t : beats_) {
        const double x = xAt(t);
        QColor line = beat;
        line.setAlphaF(0.25);
        p.fillRect(QRectF(x, kRulerHeight, 1, height() - kRulerHeight), line);
        p.setPen(Qt::NoPen);
        p.setBrush(beat);
        p.drawEllipse(QPointF(x + 0.5, kRulerHeight + 4), 2.5, 2.5);
    }
    if (guide_) {
        p.fillRect(QRectF(xAt(*guide_), 0, 1, height()), theme.ring);
    }
}

void KeyframesView::seekAt(double x) {
    const double t = timeAtX(x - trackLeft(), trackWidth(), spanMs(), spanMs());
    editor_.playback().pause();
    editor_.playback().seek(t);
}

void KeyframesView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPointF pos = event->position();
    if (pos.x() < trackLeft()) {
        for (const Row& row : rows_) {
            if (pos.y() >= kRulerHeight + row.top && pos.y() < kRulerHeight + row.top + row.height) {
                model::selectLayers(editor_.ui(), {row.layerId});
                return;
            }
        }
        return;
    }
    if (!hasFrame_) return;
    seeking_ = true;
    seekAt(pos.x());
}

void KeyframesView::mouseMoveEvent(QMouseEvent* event) {
    if (seeking_ && (event->buttons() & Qt::LeftButton)) seekAt(event->position().x());
}

void KeyframesView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) seeking_ = false;
}

void KeyframesView::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) return QWidget::wheelEvent(event);
    const auto& ui = editor_.ui().state();
    editor_.ui().setTimelineZoom(wheelZoom(ui.timelineZoom, trackWidth(), spanMs(), -event->angleDelta().y()));
    event->accept();
}

void KeyframesView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && gesture_.started()) {
        cancelGesture();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KeyframesView::barPressed(AnimationBar* bar, QPointF viewPos) {
    dragBar_ = bar;
    dragItem_ = bar->item();
    const QPointF local = bar->mapFrom(this, viewPos);
    dragMode_ = DragMode::Move;
    if (dragItem_.kind != LaneItemKind::Marker) {
        if (local.x() < kTrimHandle) dragMode_ = DragMode::Start;
        else if (local.x() > bar->width() - kTrimHandle) dragMode_ = DragMode::End;
    }
    dragSiblings_.clear();
    bool locked = false;
    for (const Row& row : rows_)
        if (row.layerId == bar->layerId()) {
            dragSiblings_ = row.items;
            locked = row.locked;
        }
    const auto& ui = editor_.ui().state();
    dragTargets_ = keyframeSnapTargets(dragItem_.id, frameItems_, frameDurationMs_, editor_.playback().state().timeMs,
                                       ui.snapToBeats ? beats_ : std::vector<double>{});
    gesture_.press(viewPos);
    dragLocked_ = locked;  // a locked layer's bars only select on click
}

void KeyframesView::barMoved(AnimationBar* bar, QPointF viewPos, Qt::KeyboardModifiers modifiers) {
    if (bar != dragBar_ || dragLocked_ || !gesture_.move(viewPos, dragThresholdPx)) return;
    TimelineDrag drag;
    drag.mode = dragMode_;
    drag.item = &dragItem_;
    drag.siblings = &dragSiblings_;
    drag.deltaMs = (viewPos.x() - gesture_.origin().x()) / trackWidth() * spanMs();
    drag.snapTargets = dragTargets_;
    drag.snapThresholdMs = snapThresholdMs(spanMs(), trackWidth());
    drag.snapping = !(modifiers & Qt::AltModifier);
    const TimelineDragResult r = dragTimelineItem(drag);
    guide_ = r.snappedTo;
    model::retimeAnimationItem(editor_.project(), editor_.ui(), bar->layerId(), dragItem_.id, r.startMs, r.endMs);
    update();
}

void KeyframesView::barReleased(AnimationBar* bar) {
    if (bar != dragBar_) return;
    const bool wasClick = !gesture_.started() && !gesture_.cancelled() && gesture_.pressed();
    if (gesture_.started()) gesture_.commit();
    else gesture_.release();
    guide_.reset();
    const QString layerId = bar->layerId();
    const QString itemId = dragItem_.id;
    dragBar_ = nullptr;
    if (wasClick) {
        model::selectLayers(editor_.ui(), {layerId});
        editor_.ui().setSelectedBlockId(itemId);
        editor_.ui().setRightTab(QStringLiteral("animation"));
    }
    update();
}

void KeyframesView::barKey(AnimationBar* bar, QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && gesture_.started()) {
        cancelGesture();
        event->accept();
        return;
    }
    if (gesture_.started()) return event->accept();
    const QString layerId = bar->layerId();
    const QString itemId = bar->item().id;
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        event->accept();
        model::deleteAnimationItem(editor_.project(), editor_.ui(), layerId, itemId);
        return;
    }
    if (event->key() == Qt::Key_D && (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        event->accept();
        if (auto copy = model::duplicateAnimationItem(editor_.project(), editor_.ui(), layerId, itemId))
            editor_.ui().setSelectedBlockId(*copy);
        return;
    }
    event->ignore();
}

void KeyframesView::endHandlePressed() {
    frozenSpan_ = spanMs();
    gesture_.press({});
    gesture_.startNow();
}

void KeyframesView::endHandleMoved(QPointF viewPos, Qt::KeyboardModifiers modifiers) {
    if (!gesture_.started()) return;
    double t = timeAtX(viewPos.x() - trackLeft(), trackWidth(), spanMs(), unboundedMs);
    if (!(modifiers & Qt::AltModifier)) t = model::snapTimeMs(t);
    model::setActiveFrameDuration(editor_.project(), editor_.ui(), t);
}

void KeyframesView::endHandleReleased() {
    if (gesture_.started()) gesture_.commit();
    else gesture_.release();
    frozenSpan_.reset();
    refresh();
}

void KeyframesView::cancelGesture() {
    const bool had = gesture_.started();
    gesture_.cancel();
    guide_.reset();
    if (frozenSpan_) frozenSpan_.reset();
    if (had) refresh();
}

}  // namespace tovasco::ui
