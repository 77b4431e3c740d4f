/*
 * Paints the shared pieces of the timeline and tracks one drag. The ruler and stripe painters save
 * the caller's painter state and restore it when they are done. TimelinePlayhead is a narrow
 * widget that is moved over its parent instead of being drawn by it. TimelineGesture goes from
 * press() through move() to commit() or cancel(), and holds a transaction guard from the moment
 * the drag starts until it ends.
 */
#include "features/timeline/timeline_widgets.h"

#include "features/timeline/timeline_logic.h"
#include "shell/primitives/theme.h"

#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <cmath>

namespace tovasco::ui {

void paintTimelineRuler(QPainter& painter, const QRectF& box, double spanMs) {
    const ThemeVariables& theme = currentTheme();
    painter.save();
    painter.fillRect(box, theme.background);
    painter.setPen(theme.border);
    painter.drawLine(QPointF(box.left(), box.bottom() - 0.5), QPointF(box.right(), box.bottom() - 0.5));
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    for (const RulerTick& tick : rulerTicks(spanMs)) {
        // A tick at 500 ms of a 2000 ms span, in a box 400 wide starting at 10, lands at 10 + 0.25
        // * 400 = 110. A label 20 wide then starts at 100 when centred, at 112 for Left and at 88
        // for Right.
        const double x = box.left() + tick.ms / spanMs * box.width();
        painter.setPen(theme.border);
        painter.drawLine(QPointF(x + 0.5, box.bottom() - 6), QPointF(x + 0.5, box.bottom()));
        const double w = metrics.horizontalAdvance(tick.label);
        double left = x - w / 2;
        if (tick.align == LabelAlign::Left) left = x + 2;
        if (tick.align == LabelAlign::Right) left = x - w - 2;
        painter.setPen(theme.mutedForeground);
        painter.drawText(QPointF(left, box.top() + 13), tick.label);
    }
    painter.restore();
}

void paintStripes(QPainter& painter, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setClipRect(box);
    painter.setPen(QPen(color, 3));
    // Each line rises to the right by the box's height, so the first starts that far left of the
    // box; starting at the left edge would leave the upper left corner bare. The clip cuts off
    // what sticks out.
    for (double x = box.left() - box.height(); x < box.right(); x += 8)
        painter.drawLine(QPointF(x, box.bottom()), QPointF(x + box.height(), box.top()));
    painter.restore();
}

QIcon timelineIcon(TimelineIcon icon, const QColor& color) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Icons are laid out on a 16 by 16 grid and doubled to fill the 32 pixel pixmap.
        p.scale(2, 2);
        QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        auto triangle = [&](double x, double y, double w, double h) {
            QPainterPath t;
            t.moveTo(x, y);
            t.lineTo(x + w, y + h / 2);
            t.lineTo(x, y + h);
            t.closeSubpath();
            p.fillPath(t, color);
            p.drawPath(t);
        };
        switch (icon) {
        case TimelineIcon::BackToStart: {
            p.drawLine(QPointF(4, 4), QPointF(4, 12));
            QPainterPath t;
            t.moveTo(12, 4);
            t.lineTo(6, 8);
            t.lineTo(12, 12);
            t.closeSubpath();
            p.fillPath(t, color);
            p.drawPath(t);
            break;
        }
        case TimelineIcon::Play: triangle(5, 3.5, 7.5, 9); break;
        case TimelineIcon::Pause:
            p.fillRect(QRectF(4.5, 3.5, 2.5, 9), color);
            p.fillRect(QRectF(9, 3.5, 2.5, 9), color);
            break;
        case TimelineIcon::Loop: {
            QPainterPath arc;
            arc.arcMoveTo(QRectF(3, 3, 10, 10), 60);
            arc.arcTo(QRectF(3, 3, 10, 10), 60, 290);
            p.drawPath(arc);
            QPainterPath head;
            head.moveTo(12.5, 2.5);
            head.lineTo(11, 6);
            head.lineTo(14.5, 5.8);
            head.closeSubpath();
            p.fillPath(head, color);
            break;
        }
        case TimelineIcon::ZoomOut: p.drawLine(QPointF(4, 8), QPointF(12, 8)); break;
        case TimelineIcon::ZoomIn:
        case TimelineIcon::Add:
            p.drawLine(QPointF(4, 8), QPointF(12, 8));
            p.drawLine(QPointF(8, 4), QPointF(8, 12));
            break;
        case TimelineIcon::Previous:
            p.drawPolyline(QPolygonF({QPointF(10, 4), QPointF(6, 8), QPointF(10, 12)}));
            break;
        case TimelineIcon::Next: p.drawPolyline(QPolygonF({QPointF(6, 4), QPointF(10, 8), QPointF(6, 12)})); break;
        }
    }
    // Set after painting: a painter opened on a pixmap with ratio 2 would scale by itself, and
    // scale(2, 2) would then double the drawing again.
    pixmap.setDevicePixelRatio(2);
    return QIcon(pixmap);
}

QColor blendedOver(const QColor& top, double alpha, const QColor& bottom) {
    // Black over white at alpha 0.06 gives 255 * 0.94 = 239.7, rounded to 240 in each channel. The
    // colours' own alpha is ignored.
    auto mix = [&](int a, int b) { return int(std::lround(a * alpha + b * (1 - alpha))); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

QColor timelineShadeColor() {
    // Opaque: tall fills of translucent colour are slow to draw.
    return blendedOver(currentTheme().foreground, 0.06, currentTheme().background);
}

TimelinePlayhead::TimelinePlayhead(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedWidth(kWidth);
}

void TimelinePlayhead::place(double x, int top, int height) {
    // Centres the widget on x: for x = 100.4 it spans pixels 95 to 105, and the line's columns 4
    // and 5 fall on pixels 99 and 100, either side of position 100.
    const QRect next(int(std::lround(x)) - kWidth / 2, top, kWidth, height);
    if (geometry() != next) setGeometry(next);
}

void TimelinePlayhead::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = currentTheme().primary;
    const double mid = kWidth / 2.0;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(kWidth / 2, 4, 1, height() - 4), color);
    p.fillRect(QRect(kWidth / 2 - 1, 4, 1, height() - 4), color);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath diamond;
    diamond.moveTo(mid, 0);
    diamond.lineTo(mid + 5, 5);
    diamond.lineTo(mid, 10);
    diamond.lineTo(mid - 5, 5);
    diamond.closeSubpath();
    p.fillPath(diamond, color);
}

// The threshold counts only until the drag starts; after that move() returns true even back at the
// origin. With a threshold of 4, a travel of (3, 10) starts a drag only when vertical is set.
bool TimelineGesture::move(QPointF at, double threshold, bool vertical) {
    if (!pressed_ || cancelled_) return false;
    if (!started_) {
        const QPointF d = at - origin_;
        const bool far = std::abs(d.x()) >= threshold || (vertical && std::abs(d.y()) >= threshold);
        if (!far) return false;
        startNow();
    }
    return true;
}

void TimelineGesture::startNow() {
    if (started_) return;
    started_ = true;
    // release() leaves the guard alone, so a started drag must end in commit() or cancel() to
    // close its transaction.
    guard_ = std::make_unique<model::TransactionGuard>(store_);
}

void TimelineGesture::commit() {
    if (guard_) guard_->commit();
    guard_.reset();
    release();
}

void TimelineGesture::cancel() {
    guard_.reset();  // the guard's destruction cancels the transaction
    // pressed_ stays set, so this flag is what makes later moves return false until the next
    // press(). A commit() after it finds no guard and only releases.
    cancelled_ = true;
    started_ = false;
}

}  // namespace tovasco::ui
