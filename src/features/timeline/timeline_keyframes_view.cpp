/*
 * Shows a frame's animations as bars and diamonds on a time axis, one row per layer, and turns
 * mouse and keyboard input into edits. refresh() rebuilds rows and bars from the project and UI
 * state when either changes, and layoutBars() then gives each bar the rectangle that painting, hit
 * testing, tooltips and accessibility share. A drag never edits the bars: it writes to the
 * project, whose change signal leads back to refresh(). What must outlast a rebuild is therefore
 * held by item id or as a copy. Bar drags and the frame end handle share one gesture, ended by
 * commit, release or cancel.
 */
#include "features/timeline/timeline_keyframes_view.h"

#include "animation/preset_commands.h"
#include "animation/properties.h"
#include "animation/timeline.h"
#include "document/layer_tree.h"
#include "features/properties/layers_panel_model.h"
#include "features/timeline/painted_accessible.h"
#include "render/playback_clock.h"
#include "shell/editor.h"
#include "shell/primitives/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace tovasco::ui {

namespace {

constexpr int kTrimHandle = 8;
constexpr int kMarkerSize = 12;

// The theme's primary colour stands in for groups, for unknown properties and for properties
// without a colour of their own.
QColor itemColor(const AnimationLaneItem& item) {
    if (item.kind == LaneItemKind::Group) return currentTheme().primary;
    const model::AnimatableProperty* p = model::findAnimatableProperty(item.property);
    return p && !p->color.isEmpty() ? QColor(p->color) : currentTheme().primary;
}

// ---------------------------------------------------------------- accessibility

// One bar as a button for assistive technology.
class BarAccessible final : public PaintedPartAccessible {
public:
    // Holds the item's id instead of an index or pointer, because refresh() replaces the bars.
    // Each query looks the bar up again, and once the item or the view is gone index() gives -1
    // and isValid() turns false.
    BarAccessible(KeyframesView* view, QString itemId) : PaintedPartAccessible(view), itemId_(std::move(itemId)) {}
    bool isValid() const override { return index() >= 0; }
    QString text(QAccessible::Text t) const override {
        const int i = index();
        if (i < 0) return {};
        if (t == QAccessible::Name) return view()->bars()[std::size_t(i)].name;
        if (t == QAccessible::Description) return view()->bars()[std::size_t(i)].title;
        return {};
    }
    QRect rect() const override {
        const int i = index();
        return i < 0 ? QRect() : onScreen(view()->bars()[std::size_t(i)].rect);
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.focusable = true;
        const int i = index();
        if (i >= 0) {
            s.focused = view()->hasFocus() && view()->focusedBar() == i;
            s.selected = view()->bars()[std::size_t(i)].selected;
        }
        return s;
    }

private:
    // The cast holds because the constructor accepts only a KeyframesView. Callers go through
    // index() first, which checks that the view still exists.
    KeyframesView* view() const { return static_cast<KeyframesView*>(view_.data()); }
    int index() const { return view_ ? view()->barIndex(itemId_) : -1; }
    QString itemId_;
};

class KeyframesAccessible final : public PaintedPartsAccessible {
public:
    explicit KeyframesAccessible(KeyframesView* view) : PaintedPartsAccessible(view, 1) {}

protected:
    KeyframesView* view() const { return static_cast<KeyframesView*>(widget()); }
    // With one part per bar, accessible child i is bars_[i]; the real child widgets, such as the
    // end handle and the playhead, follow after the last bar.
    int itemCount() const override { return int(view()->bars().size()); }
    QString itemId(int item) const override { return view()->bars()[std::size_t(item)].item.id; }
    QAccessibleInterface* makePart(const QString& id, int) const override { return new BarAccessible(view(), id); }
};

// Qt asks installed factories by class name, which includes the namespace for this class.
// Returning null lets Qt go on to other factories or to a base class.
QAccessibleInterface* keyframesAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("tovasco::ui::KeyframesView") && object && object->isWidgetType())
        return new KeyframesAccessible(static_cast<KeyframesView*>(object));
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- frame end handle

FrameEndHandle::FrameEndHandle(KeyframesView* view) : QWidget(view), view_(view) {
    setAccessibleName(QStringLiteral("Frame end"));
    setToolTip(QStringLiteral("Drag to change how long this frame lasts"));
    setCursor(Qt::SizeHorCursor);
    // Focus on click is what brings Escape to keyPressEvent during a drag.
    setFocusPolicy(Qt::ClickFocus);
}

void FrameEndHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = currentTheme().foreground;
    // layoutChildren() makes the handle 10 pixels wide and starts it 5 pixels left of the frame's
    // end, so the line drawn at the middle stands on the end time itself.
    const double mid = width() / 2.0;
    p.fillRect(QRectF(mid - 0.75, 0, 1.5, height()), c);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(mid - 3, 3, 6, 14), 2, 2);
}

void FrameEndHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Focus has to move before the gesture starts. If the view had the focus, its focusOutEvent
    // would find a started gesture and cancel it.
    setFocus(Qt::MouseFocusReason);
    view_->endHandlePressed();
}

void FrameEndHandle::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        view_->endHandleMoved(view_->mapFromGlobal(event->globalPosition()), event->modifiers());
}

void FrameEndHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) view_->endHandleReleased();
}

bool FrameEndHandle::event(QEvent* event) {
    // The handle holds the grab and the focus while it is dragged.
    const QEvent::Type type = event->type();
    // FocusOut is handled here because the handle, not the view, has the focus during its drag, so
    // the view's focusOutEvent would not run.
    if ((type == QEvent::UngrabMouse || type == QEvent::Hide || type == QEvent::WindowDeactivate ||
         type == QEvent::FocusOut) &&
        view_->gestureActive())
        view_->cancelGesture();
    return QWidget::event(event);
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
    // A function-local static installs the factory once per process, however many views are
    // created.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(keyframesAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setAccessibleName(QStringLiteral("Keyframes"));
    setFocusPolicy(Qt::StrongFocus);
    // Move events without a pressed button are needed for the hover cursor.
    setMouseTracking(true);
    // Promises Qt that paintEvent covers all it is asked to paint, which it does by first filling
    // the dirty rectangle with the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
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
        // Only a new duration or scope calls for a rebuild. A change of time alone moves the
        // playhead and leaves the bars as they are.
        if (now.durationMs != before.durationMs || now.scope != before.scope) refresh();
        else placePlayhead();
    });
    refresh();
}

KeyframesView::~KeyframesView() = default;

double KeyframesView::spanMs() const {
    // Frozen while the frame end is dragged. The span is otherwise a multiple of the duration, so
    // for a given track width the end would always fall at the same x, and the handle could not
    // follow the pointer.
    if (frozenSpan_) return *frozenSpan_;
    return frameDurationMs_ * keyframeSpanFactor;
}

double KeyframesView::trackWidth() const {
    const auto zoom = editor_.ui().state().timelineZoom;
    // The room beside the layer column is taken as at least 1 pixel, so a very narrow view never
    // passes on a zero or negative width.
    return trackWidthPx(spanMs(), zoom, std::max(1, width() - kColumnWidth - 8));
}

// Maps a time linearly onto the track: with a span of 4000 ms on 800 pixels, 1000 ms lies 200
// pixels right of trackLeft().
double KeyframesView::xAt(double ms) const { return trackLeft() + ms / spanMs() * trackWidth(); }

int KeyframesView::contentHeight() const {
    int h = kRulerHeight;
    for (const Row& r : rows_) h = std::max(h, kRulerHeight + r.top + r.height);
    return h + 8;
}

int KeyframesView::barIndex(const QString& itemId) const {
    // An empty id means no item, so it must not match a bar.
    if (itemId.isEmpty()) return -1;
    for (std::size_t i = 0; i < bars_.size(); ++i)
        if (bars_[i].item.id == itemId) return int(i);
    return -1;
}

// Names need not be unique; the first bar with the name wins.
int KeyframesView::findBar(const QString& name) const {
    for (std::size_t i = 0; i < bars_.size(); ++i)
        if (bars_[i].name == name) return int(i);
    return -1;
}

void KeyframesView::refresh() {
    const model::FramePtr frame = model::getActiveFrame(editor_.project(), editor_.ui());
    const model::ProjectPtr& project = editor_.project().project();
    const auto& ui = editor_.ui().state();
    rows_.clear();
    hasFrame_ = frame != nullptr;
    // Without a frame a duration of 3000 ms keeps the span above zero, since xAt() and
    // layoutBars() divide by it.
    frameDurationMs_ = frame ? frame->durationMs : 3000;
    frameName_ = frame ? frame->name : QString();
    frameItems_ = frame ? frameLaneItems(*frame) : std::vector<AnimationLaneItem>{};
    beats_ = frame && project ? frameBeatTimes(*project, frame->id) : std::vector<double>{};
    int top = 0;
    bars_.clear();
    if (frame) {
        for (const model::OutlineRow& outline : model::layerOutlineRows(frame->layers)) {
            Row row;
            row.layerId = outline.layer->id;
            row.name = outline.layer->name;
            row.type = outline.layer->type;
            row.depth = outline.depth;
            row.locked = outline.layer->locked;
            row.selected = std::find(ui.selectedLayerIds.begin(), ui.selectedLayerIds.end(), row.layerId) !=
                           ui.selectedLayerIds.end();
            AnimationLaneItems lanes = animationLaneItems(*outline.layer, frameDurationMs_);
            row.items = std::move(lanes.items);
            row.top = top;
            // A row is as tall as its lanes need, and the next row starts where it ends.
            // layoutBars() places each item inside the row by its lane number.
            row.height = lanes.lanes * int(keyframeRowLaneHeight);
            top += row.height;
            for (const AnimationLaneItem& item : row.items) {
                KeyframeBar bar;
                bar.layerId = row.layerId;
                bar.item = item;
                bar.locked = row.locked;
                bar.selected = ui.selectedBlockId == item.id;
                bar.ticks = repeatTicks(item, frameDurationMs_);
                bar.name = animationBarName(item);
                bar.title = animationBarTitle(item, frameDurationMs_);
                bar.color = itemColor(item);
                // Bars are appended row by row in item order. layoutBars() walks rows_ the same
                // way with a running index, so both orders have to stay equal.
                bars_.push_back(std::move(bar));
            }
            rows_.push_back(std::move(row));
        }
    }
    // The lookup is by id in the bars just rebuilt, so the refreshes a drag causes by its own
    // edits do not end it.
    if (dragging_ && barIndex(dragItem_.id) < 0) {
        // The item went away under the drag (an undo, say): the drag ends here.
        gesture_.cancel();
        dragging_ = false;
        guide_.reset();
    }
    const bool empty = !frame || frame->layers.empty();
    emptyTitle_->setText(QStringLiteral("Animations in ") + frameName_);
    emptyTitle_->setVisible(empty);
    emptyText_->setVisible(empty);
    endHandle_->setVisible(hasFrame_);
    // The 140 pixels leave room for the two labels of the empty state when there are few or no
    // rows.
    setMinimumHeight(std::max(contentHeight(), empty ? 140 : 0));
    // With a zoom set the view asks for its full width and can outgrow its container. Without one
    // the minimum is 0 and the track fits the width it gets.
    setMinimumWidth(ui.timelineZoom ? int(std::ceil(kColumnWidth + trackWidth() + 8)) : 0);
    layoutChildren();
    update();
}

namespace {
// Used both to prepare a bar's text and to paint it. The two must agree, or the prepared layout
// would not fit the painter's font and would be made again.
QFont barFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(11);
    f.setWeight(QFont::Medium);
    return f;
}
QFont rowFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(12);
    return f;
}
}  // namespace

// Computes elided texts and rectangles from the rows refresh() built. It also runs on every
// resize, so texts are prepared again only when the elided string differs.
void KeyframesView::layoutBars() {
    const double S = spanMs();
    const double W = trackWidth();
    const QFont label = barFont(font());
    const QFontMetrics metrics(label);
    const QFontMetrics rowMetrics(rowFont(font()));
    for (Row& row : rows_) {
        // paintEvent repeats this indent and has to match it. At depth 2 it is 40: the icon starts
        // at 40, the name at 60, and the name may use kColumnWidth - 66 pixels, leaving 6 free at
        // the right.
        const int indent = 12 + row.depth * 14;
        const QString name = rowMetrics.elidedText(row.name, Qt::ElideRight, kColumnWidth - indent - 26);
        if (row.text.text() != name) {
            row.text.setText(name);
            row.text.setTextFormat(Qt::PlainText);
            row.text.prepare(QTransform(), rowFont(font()));
        }
    }
    std::size_t index = 0;
    for (const Row& row : rows_) {
        for (const AnimationLaneItem& item : row.items) {
            KeyframeBar& bar = bars_[index++];
            const int top = kRulerHeight + row.top + item.lane * int(keyframeRowLaneHeight) + int(keyframeBarTop);
            if (item.kind == LaneItemKind::Marker) {
                const double cx = trackLeft() + item.startMs / S * W;
                // A marker is centred on its time, while a bar begins at its start: a marker at x
                // 200 covers 194 to 206.
                bar.rect = QRect(int(std::lround(cx - kMarkerSize / 2.0)),
                                 top + (int(keyframeBarHeight) - kMarkerSize) / 2, kMarkerSize, kMarkerSize);
            } else {
                const double left = trackLeft() + item.startMs / S * W;
                // At least 4 pixels wide, so a very short item can still be seen and clicked.
                const double w = std::max(4.0, (item.endMs - item.startMs) / S * W);
                bar.rect = QRect(int(std::lround(left)), top, int(std::lround(w)), int(keyframeBarHeight));
            }
            // Text keeps clear of both trim zones plus 4 pixels. A 60 pixel bar leaves 40 for it;
            // at 28 or less no text is shown, so the room is never used when it is tiny or
            // negative.
            const int room = bar.rect.width() - 2 * kTrimHandle - 4;
            bar.showText = item.kind != LaneItemKind::Marker && bar.rect.width() > 2 * kTrimHandle + 12;
            if (bar.showText) {
                const QString text = metrics.elidedText(item.label, Qt::ElideRight, room);
                if (bar.text.text() != text) {
                    bar.text.setText(text);
                    bar.text.setTextFormat(Qt::PlainText);
                    bar.text.prepare(QTransform(), label);
                }
            }
        }
    }
}

void KeyframesView::layoutChildren() {
    layoutBars();
    const int bottom = std::max(height(), contentHeight());
    endHandle_->setGeometry(int(std::lround(xAt(frameDurationMs_))) - 5, 0, 10, bottom);
    // The handle is raised first and the playhead afterwards, in placePlayhead(), so the playhead
    // ends up on top.
    endHandle_->raise();
    const QRect track(trackLeft(), kRulerHeight, int(trackWidth()), std::max(0, height() - kRulerHeight));
    emptyTitle_->setGeometry(track.x(), track.y() + 24, track.width(), 24);
    emptyText_->setGeometry(track.x() + 16, track.y() + 50, std::max(0, track.width() - 32), 40);
    placePlayhead();
}

void KeyframesView::placePlayhead() {
    const auto& clock = editor_.playback().state();
    // A clock time outside the visible span leaves the playhead at the nearer edge of the track.
    const double t = std::clamp(clock.timeMs, 0.0, spanMs());
    playhead_->place(xAt(t), 0, std::max(height(), contentHeight()));
    playhead_->raise();
}

void KeyframesView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

int KeyframesView::barAt(QPointF pos) const {
    // The last drawn is on top.
    for (int i = int(bars_.size()) - 1; i >= 0; --i) {
        const QRect r = bars_[std::size_t(i)].rect;
        // One extra pixel on either side makes narrow bars easier to hit. The index returned is
        // good only until the next refresh().
        if (r.adjusted(-1, 0, 1, 0).contains(pos.toPoint())) return i;
    }
    return -1;
}

void KeyframesView::paintBar(QPainter& p, const KeyframeBar& bar, bool focused) const {
    const AnimationLaneItem& item = bar.item;
    // Drawn inside the bar's rectangle, because paintEvent decides from that rectangle alone
    // whether the bar needs repainting.
    const QRectF box = QRectF(bar.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const ThemeVariables& theme = currentTheme();
    if (item.kind == LaneItemKind::Marker) {
        QPainterPath diamond;
        const QPointF c = box.center();
        const double r = std::min(box.width(), box.height()) / 2;
        diamond.moveTo(c.x(), c.y() - r);
        diamond.lineTo(c.x() + r, c.y());
        diamond.lineTo(c.x(), c.y() + r);
        diamond.lineTo(c.x() - r, c.y());
        diamond.closeSubpath();
        p.fillPath(diamond, bar.color);
        if (bar.selected || focused) p.strokePath(diamond, QPen(theme.foreground, 1.5));
        return;
    }
    QColor fill = bar.color;
    fill.setAlphaF(bar.selected ? 0.95 : 0.8);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 4, 4);
    const double w = box.width();
    const double length = item.endMs - item.startMs;
    if (item.endMs > frameDurationMs_ && length > 0) {
        // The part past the frame's end is striped.
        const double cut = std::max(0.0, (frameDurationMs_ - item.startMs) / length * w);
        paintStripes(p, QRectF(box.left() + cut, box.top(), w - cut, box.height()), QColor(255, 255, 255, 70));
    }
    if (!bar.ticks.empty() && length > 0) {
        const QColor tick(255, 255, 255, 200);
        for (double t : bar.ticks) {
            const int x = int(std::lround(box.left() + (t - item.startMs) / length * w));
            p.fillRect(QRect(x, bar.rect.top() + 4, 1, bar.rect.height() - 8), tick);
        }
    }
    if (bar.selected || focused) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(focused && !bar.selected ? theme.ring : theme.foreground, 1.5));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
    // Grips need more than 24 pixels. A narrower bar can still be trimmed at its edges, since
    // pressBar() does not look at this limit.
    if (!bar.locked && w > 3 * kTrimHandle) {
        const QColor grip(255, 255, 255, 90);
        p.fillRect(QRect(bar.rect.left() + 2, bar.rect.top() + 5, 2, bar.rect.height() - 10), grip);
        p.fillRect(QRect(bar.rect.right() - 3, bar.rect.top() + 5, 2, bar.rect.height() - 10), grip);
    }
    if (bar.showText) {
        p.setPen(Qt::white);
        const QSizeF size = bar.text.size();
        p.drawStaticText(QPointF(box.left() + kTrimHandle + 2, box.center().y() - size.height() / 2), bar.text);
    }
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
    p.setFont(rowFont(font()));
    for (const Row& row : rows_) {
        // Rows outside the dirty rectangle are skipped; a moving playhead, for instance, need not
        // redraw the whole column.
        const QRect r(0, kRulerHeight + row.top, left + int(W), row.height);
        if (!r.intersects(dirty)) continue;
        if (row.selected) p.fillRect(QRect(0, r.top(), kColumnWidth, r.height()), theme.accent);
        p.setPen(theme.border);
        p.drawLine(0, r.bottom(), left + int(W), r.bottom());
        const int indent = 12 + row.depth * 14;
        layerTypeIcon(row.type).paint(&p, QRect(indent, r.top() + 7, 14, 14));
        p.setPen(row.selected ? theme.accentForeground : theme.foreground);
        p.drawStaticText(QPointF(indent + 20, r.top() + (keyframeRowLaneHeight - row.text.size().height()) / 2), row.text);
    }
    p.setPen(theme.border);
    p.drawLine(left - 1, 0, left - 1, height());
    if (dirty.top() < kRulerHeight) paintTimelineRuler(p, QRectF(left, 0, W, kRulerHeight), S);
    if (!hasFrame_) return;
    // Beyond the frame's end.
    // Tall fills are whole pixels in opaque colours: the fast path of the raster engine.
    const int endX = int(std::lround(xAt(frameDurationMs_)));
    const int bodyTop = std::max(kRulerHeight, dirty.top());
    const int bodyHeight = dirty.bottom() + 1 - bodyTop;
    p.fillRect(QRect(endX, bodyTop, left + int(W) - endX, bodyHeight), timelineShadeColor());
    // Beat marks, always shown.
    const QColor beat(245, 158, 11);
    const QColor beatLine = blendedOver(beat, 0.25, theme.background);
    for (double t : beats_) {
        const int x = int(std::lround(xAt(t)));
        if (x < dirty.left() - 3 || x > dirty.right() + 3) continue;
        p.fillRect(QRect(x, bodyTop, 1, bodyHeight), beatLine);
    }
    p.setRenderHint(QPainter::Antialiasing);
    // The dots reach 6.5 pixels below the ruler, so a repaint that starts at 8 or more below it
    // cannot touch them.
    if (dirty.top() < kRulerHeight + 8) {
        p.setPen(Qt::NoPen);
        p.setBrush(beat);
        for (double t : beats_) p.drawEllipse(QPointF(std::lround(xAt(t)) + 0.5, kRulerHeight + 4), 2.5, 2.5);
    }
    // The bars.
    p.setFont(barFont(font()));
    const int focused = hasFocus() ? focusedBar() : -1;
    // The region can consist of separate pieces. Testing it instead of its bounding rectangle
    // spares the bars that lie between them.
    const QRegion region = event->region();
    for (std::size_t i = 0; i < bars_.size(); ++i)
        if (region.intersects(bars_[i].rect)) paintBar(p, bars_[i], int(i) == focused);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (guide_) p.fillRect(QRect(int(std::lround(xAt(*guide_))), dirty.top(), 1, dirty.height()), theme.ring);
}

bool KeyframesView::event(QEvent* event) {
    // A drag whose release can no longer come is cancelled.
    const QEvent::Type type = event->type();
    if ((type == QEvent::UngrabMouse || type == QEvent::Hide || type == QEvent::WindowDeactivate) && gestureActive())
        cancelGesture();
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = barAt(help->pos());
        if (i >= 0) QToolTip::showText(help->globalPos(), bars_[std::size_t(i)].title, this, bars_[std::size_t(i)].rect);
        else QToolTip::hideText();
        // Handled even when no bar is hit, so QWidget does not show a tooltip of its own.
        return true;
    }
    return QWidget::event(event);
}

void KeyframesView::seekAt(double x) {
    const double t = timeAtX(x - trackLeft(), trackWidth(), spanMs(), spanMs());
    // Paused first, so that playback does not run on from the chosen time.
    editor_.playback().pause();
    editor_.playback().seek(t);
}

// A press in the layer column selects that row's layer. On the track a bar takes the press if
// there is one; anywhere else it moves the playhead and goes on seeking while the button is held.
void KeyframesView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPointF pos = event->position();
    if (pos.x() < trackLeft()) {
        for (const Row& row : rows_) {
            if (pos.y() >= kRulerHeight + row.top && pos.y() < kRulerHeight + row.top + row.height) {
                model::selectLayers(editor_.ui(), {row.layerId});
                // Must leave the loop at once: the selection changes the UI state, refresh()
                // rebuilds rows_, and row then refers to nothing.
                return;
            }
        }
        return;
    }
    if (!hasFrame_) return;
    if (const int i = barAt(pos); i >= 0) return pressBar(i, pos);
    seeking_ = true;
    seekAt(pos.x());
}

void KeyframesView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    if (dragging_ && (event->buttons() & Qt::LeftButton)) return moveBar(pos, event->modifiers());
    if (seeking_ && (event->buttons() & Qt::LeftButton)) return seekAt(pos.x());
    // The pointer tells what a press would do.
    const int i = barAt(pos);
    if (i < 0) return unsetCursor();
    const KeyframeBar& bar = bars_[std::size_t(i)];
    if (bar.locked) return setCursor(Qt::ArrowCursor);
    // The same edge test as in pressBar(); the two must stay in step or the cursor would announce
    // a different drag from the one that starts.
    const bool edge = bar.item.kind != LaneItemKind::Marker &&
                      (pos.x() < bar.rect.left() + kTrimHandle || pos.x() > bar.rect.right() - kTrimHandle);
    setCursor(edge ? Qt::SizeHorCursor : Qt::OpenHandCursor);
}

void KeyframesView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    seeking_ = false;
    if (dragging_) releaseBar();
}

void KeyframesView::wheelEvent(QWheelEvent* event) {
    // Without Ctrl the base class leaves the event unaccepted, so an enclosing scroll area can
    // scroll with it.
    if (!(event->modifiers() & Qt::ControlModifier)) return QWidget::wheelEvent(event);
    const auto& ui = editor_.ui().state();
    editor_.ui().setTimelineZoom(wheelZoom(ui.timelineZoom, trackWidth(), spanMs(), -event->angleDelta().y()));
    event->accept();
}

void KeyframesView::focusOutEvent(QFocusEvent* event) {
    // A popup taking the focus does not end a drag; other losses of focus do. A press that has not
    // yet become a drag is left alone.
    if (gesture_.started() && event->reason() != Qt::PopupFocusReason) cancelGesture();
    QWidget::focusOutEvent(event);
    update();
}

void KeyframesView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && gesture_.started()) {
        cancelGesture();
        event->accept();
        return;
    }
    // Other keys are swallowed during a drag, so Delete cannot remove the item being dragged.
    if (gesture_.started()) return event->accept();
    const int i = focusedBar();
    if (i < 0) return QWidget::keyPressEvent(event);
    // Both ids are copied, because the commands below change the project and so rebuild bars_.
    const QString layerId = bars_[std::size_t(i)].layerId;
    const QString itemId = bars_[std::size_t(i)].item.id;
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        event->accept();
        focusedItem_.clear();
        model::deleteAnimationItem(editor_.project(), editor_.ui(), layerId, itemId);
        return;
    }
    if (event->key() == Qt::Key_D && (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        event->accept();
        // Yields the new item's id on success. Focus and selection then both move to the copy; on
        // failure they stay where they were.
        if (auto copy = model::duplicateAnimationItem(editor_.project(), editor_.ui(), layerId, itemId)) {
            focusedItem_ = *copy;
            editor_.ui().setSelectedBlockId(*copy);
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void KeyframesView::pressBar(int index, QPointF pos) {
    const KeyframeBar bar = bars_[std::size_t(index)];  // a copy: store changes rebuild the bars
    setFocus(Qt::MouseFocusReason);
    focusedItem_ = bar.item.id;
    dragging_ = true;
    dragLayer_ = bar.layerId;
    dragItem_ = bar.item;
    dragLocked_ = bar.locked;
    // The outer 8 pixels of a bar trim, the rest moves. With its left edge at 100 and a width of
    // 60, x below 108 drags the start and x above 151 the end. On a bar too narrow for both zones
    // the start is tested first and wins. Markers can only be moved.
    dragMode_ = DragMode::Move;
    if (dragItem_.kind != LaneItemKind::Marker) {
        if (pos.x() < bar.rect.left() + kTrimHandle) dragMode_ = DragMode::Start;
        else if (pos.x() > bar.rect.right() - kTrimHandle) dragMode_ = DragMode::End;
    }
    // Siblings and snap targets are taken once, at the press. Later steps are thus measured
    // against the layout before the drag, not against one the drag has already changed.
    dragSiblings_.clear();
    for (const Row& row : rows_)
        if (row.layerId == bar.layerId) dragSiblings_ = row.items;
    const auto& ui = editor_.ui().state();
    dragTargets_ = keyframeSnapTargets(dragItem_.id, frameItems_, frameDurationMs_, editor_.playback().state().timeMs,
                                       ui.snapToBeats ? beats_ : std::vector<double>{});
    gesture_.press(pos);
    update();
}

void KeyframesView::moveBar(QPointF pos, Qt::KeyboardModifiers modifiers) {
    // A locked bar returns before the gesture sees the move, so it never starts a drag and its
    // release still counts as a click that selects it.
    if (dragLocked_ || !gesture_.move(pos, dragThresholdPx)) return;
    TimelineDrag drag;
    drag.mode = dragMode_;
    drag.item = &dragItem_;
    drag.siblings = &dragSiblings_;
    // Measured from the press and applied to the item as it was then, so rounding and snapping do
    // not add up over many moves. On an 800 pixel track spanning 4000 ms, 50 pixels to the right
    // are 250 ms.
    drag.deltaMs = (pos.x() - gesture_.origin().x()) / trackWidth() * spanMs();
    drag.snapTargets = dragTargets_;
    drag.snapThresholdMs = snapThresholdMs(spanMs(), trackWidth());
    drag.snapping = !(modifiers & Qt::AltModifier);
    const TimelineDragResult r = dragTimelineItem(drag);
    guide_ = r.snappedTo;
    // Each step is written to the project, and the bars follow through refresh(). dragItem_ keeps
    // the original times for the next step.
    model::retimeAnimationItem(editor_.project(), editor_.ui(), dragLayer_, dragItem_.id, r.startMs, r.endMs);
    update();
}

void KeyframesView::releaseBar() {
    // Read before the gesture is ended below. A click is a press that never passed the drag
    // threshold and was not cancelled, so letting go of the button after Escape selects nothing.
    const bool wasClick = !gesture_.started() && !gesture_.cancelled() && gesture_.pressed();
    if (gesture_.started()) gesture_.commit();
    else gesture_.release();
    dragging_ = false;
    guide_.reset();
    if (wasClick) {
        model::selectLayers(editor_.ui(), {dragLayer_});
        editor_.ui().setSelectedBlockId(dragItem_.id);
        editor_.ui().setRightTab(QStringLiteral("animation"));
    }
    update();
}

void KeyframesView::endHandlePressed() {
    // The span is frozen before the first change of duration, so the time scale stays fixed for
    // the whole drag.
    frozenSpan_ = spanMs();
    gesture_.press({});
    // Skips the drag threshold: a press on the handle has no meaning as a click, so it counts as a
    // drag at once.
    gesture_.startNow();
}

void KeyframesView::endHandleMoved(QPointF viewPos, Qt::KeyboardModifiers modifiers) {
    if (!gesture_.started()) return;
    double t = timeAtX(viewPos.x() - trackLeft(), trackWidth(), spanMs(), unboundedMs);
    // Times snap unless Alt is held, as with bars.
    if (!(modifiers & Qt::AltModifier)) t = model::snapTimeMs(t);
    model::setActiveFrameDuration(editor_.project(), editor_.ui(), t);
}

void KeyframesView::endHandleReleased() {
    if (gesture_.started()) gesture_.commit();
    else gesture_.release();
    // The span thaws only after the gesture has ended; refresh() then lays out the track again for
    // the final duration.
    frozenSpan_.reset();
    refresh();
}

void KeyframesView::cancelGesture() {
    // Asked before cancelling, which ends the gesture. A press that never started has changed
    // nothing and needs no rebuild. The refresh comes after the span is thawed, so it does not lay
    // out with the frozen one.
    const bool had = gesture_.started();
    gesture_.cancel();
    guide_.reset();
    frozenSpan_.reset();
    if (had) refresh();
}

}  // namespace tovasco::ui
