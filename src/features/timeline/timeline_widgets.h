#pragma once
// Pieces both timeline views draw with: the ruler, the playhead line that
// moves with the clock without repainting what lies under it, and the
// gesture that wraps one drag in one history transaction.

#include "document/history.h"

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QWidget>
#include <memory>
#include <optional>

namespace tovasco::ui {

// The ruler's ticks and labels over `spanMs` in `box` (the track's width).
void paintTimelineRuler(QPainter& painter, const QRectF& box, double spanMs);
// Diagonal stripes over a box (bars past the frame's end, missing clips).
void paintStripes(QPainter& painter, const QRectF& box, const QColor& color);
// `top` at `alpha` over `bottom`, as an opaque colour.
QColor blendedOver(const QColor& top, double alpha, const QColor& bottom);
// The shade over the part of a track beyond the design's end (opaque).
QColor timelineShadeColor();

enum class TimelineIcon { BackToStart, Play, Pause, Loop, ZoomOut, ZoomIn, Previous, Next, Add };
// The bar's icons in a colour, drawn at twice their size for sharp screens.
QIcon timelineIcon(TimelineIcon icon, const QColor& color);

// A line with a diamond at its top; it ignores the mouse. The view moves it
// to the clock's time, so playback repaints only the strip it passes.
class TimelinePlayhead final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 11;
    explicit TimelinePlayhead(QWidget* parent = nullptr);
    // Puts the line at x (in the parent) over the given height.
    void place(double x, int top, int height);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One drag of the timeline: nothing happens until the pointer has travelled
// the threshold; then a transaction opens, and the drag ends by commit()
// (release) or cancel() (Escape, focus loss, a lost grab, destruction).
class TimelineGesture {
public:
    explicit TimelineGesture(model::ProjectStore& store) : store_(store) {}
    void press(QPointF at) {
        pressed_ = true;
        started_ = false;
        cancelled_ = false;
        origin_ = at;
    }
    // True once the drag has begun (opening the transaction on the first call past the threshold).
    bool move(QPointF at, double threshold, bool vertical = false);
    // Opens the transaction at once (frame-length handles).
    void startNow();
    void commit();
    void cancel();
    void release() {
        pressed_ = false;
        started_ = false;
    }
    bool pressed() const { return pressed_; }
    bool started() const { return started_; }
    bool cancelled() const { return cancelled_; }
    QPointF origin() const { return origin_; }

private:
    model::ProjectStore& store_;
    std::unique_ptr<model::TransactionGuard> guard_;
    bool pressed_ = false;
    bool started_ = false;
    bool cancelled_ = false;
    QPointF origin_;
};

}  // namespace tovasco::ui
