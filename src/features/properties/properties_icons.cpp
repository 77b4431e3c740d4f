/*
 * Supplies icons as vector drawings that are painted anew at whatever size is asked, instead of
 * loading image files. `inspectorIcon` binds one enum value to `drawIcon` and passes that function
 * to `paintedIcon`, which wraps it in a `PaintedIconEngine` owned by the returned QIcon. Direct
 * painting and pixmap requests both end in the engine's `paint`, which picks the colour, maps the
 * drawing grid onto the target rectangle and runs the function. Nothing is cached here, so each
 * paint sees the palette of that moment.
 */
#include "features/properties/properties_icons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace tovasco::ui::properties {

namespace {

// Expects a painter already scaled to the grid, and leaves its pen and brush changed, so the
// caller has to save and restore it. The pen width is in grid units and grows with the icon: 2
// units become 4 pixels at 48 × 48.
void drawIcon(QPainter& p, InspectorIcon icon, const QColor& color) {
    // Drawn on a 24 × 24 grid.
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // Shapes are outlines unless a case sets a brush. Those cases don't reset it, because one call
    // draws one icon.
    p.setBrush(Qt::NoBrush);
    auto line = [&](double x1, double y1, double x2, double y2) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); };
    auto diamond = [&](bool filled) {
        QPainterPath d;
        d.moveTo(12, 4);
        d.lineTo(20, 12);
        d.lineTo(12, 20);
        d.lineTo(4, 12);
        d.closeSubpath();
        // Filling only adds the brush under the same outline, so the filled and the empty diamond
        // have equal size and can be swapped without a jump.
        if (filled) p.setBrush(color);
        p.drawPath(d);
    };
    switch (icon) {
    case InspectorIcon::Solid:
        p.setBrush(color);
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 3, 3);
        break;
    case InspectorIcon::Linear: {
        // The gradient runs in grid units from the square's left edge (4) to its right edge (20).
        // The far stop keeps an alpha of 30 out of 255, and the outline stays at full strength.
        QLinearGradient g(4, 0, 20, 0);
        g.setColorAt(0, color);
        QColor c = color;
        c.setAlpha(30);
        g.setColorAt(1, c);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 3, 3);
        break;
    }
    case InspectorIcon::Radial: {
        // The radius of 9 reaches past the circle's own 8, so the rim sits at 8/9 of the fade with
        // an alpha of about 55, not 30.
        QRadialGradient g(12, 12, 9);
        g.setColorAt(0, color);
        QColor c = color;
        c.setAlpha(30);
        g.setColorAt(1, c);
        p.setBrush(g);
        p.drawEllipse(QRectF(4, 4, 16, 16));
        break;
    }
    case InspectorIcon::Image:
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
        p.drawEllipse(QRectF(7, 7, 4, 4));
        p.drawPolyline(QPolygonF({QPointF(21, 15), QPointF(16, 10), QPointF(5, 21)}));
        break;
    case InspectorIcon::Video:
        p.drawRoundedRect(QRectF(2, 6, 14, 12), 2, 2);
        p.drawPolygon(QPolygonF({QPointF(16, 10), QPointF(22, 7), QPointF(22, 17), QPointF(16, 14)}));
        break;
    case InspectorIcon::Plus: line(12, 5, 12, 19); line(5, 12, 19, 12); break;
    case InspectorIcon::Minus: line(5, 12, 19, 12); break;
    case InspectorIcon::ArrowUp: line(12, 19, 12, 5); line(6, 11, 12, 5); line(18, 11, 12, 5); break;
    case InspectorIcon::ArrowDown: line(12, 5, 12, 19); line(6, 13, 12, 19); line(18, 13, 12, 19); break;
    case InspectorIcon::Trash:
        line(3, 6, 21, 6);
        p.drawPolyline(QPolygonF({QPointF(19, 6), QPointF(18, 20), QPointF(6, 20), QPointF(5, 6)}));
        p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(9, 3), QPointF(15, 3), QPointF(15, 6)}));
        break;
    case InspectorIcon::Eye:
    case InspectorIcon::EyeOff: {
        QPainterPath e;
        e.moveTo(2, 12);
        // A quadratic curve only goes halfway toward its control point: with ends at y 12 and the
        // control at y 2 the lid peaks at y 7. The eye therefore spans y 7 to 17, which leaves
        // room for the pupil of radius 3.
        e.quadTo(12, 2, 22, 12);
        e.quadTo(12, 22, 2, 12);
        p.drawPath(e);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (icon == InspectorIcon::EyeOff) line(3, 3, 21, 21);
        break;
    }
    case InspectorIcon::Lock:
    case InspectorIcon::Unlock:
        p.drawRoundedRect(QRectF(4, 11, 16, 10), 2, 2);
        // QPainter counts angles in sixteenths of a degree, counterclockwise from three o'clock,
        // hence the factor 16. The closed shackle is the whole upper half; the open one starts at
        // 30°, which leaves a gap on the right.
        if (icon == InspectorIcon::Lock) p.drawArc(QRectF(7, 3, 10, 12), 0, 180 * 16);
        else p.drawArc(QRectF(7, 3, 10, 12), 30 * 16, 150 * 16);
        // The arc's box is centred on y 9 and the body starts at y 11, so short legs bridge the
        // two units. The open lock gets the left leg alone.
        if (icon == InspectorIcon::Lock) { line(7, 9, 7, 11); line(17, 9, 17, 11); }
        else line(7, 9, 7, 11);
        break;
    case InspectorIcon::Copy:
        p.drawRoundedRect(QRectF(8, 8, 13, 13), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(4, 16), QPointF(3, 16), QPointF(3, 3), QPointF(16, 3), QPointF(16, 4)}));
        break;
    case InspectorIcon::Paste:
        p.drawRoundedRect(QRectF(5, 4, 14, 17), 2, 2);
        p.drawRoundedRect(QRectF(9, 2, 6, 4), 1, 1);
        break;
    case InspectorIcon::Pencil:
        p.drawPolygon(QPolygonF({QPointF(16, 3), QPointF(21, 8), QPointF(8, 21), QPointF(3, 21), QPointF(3, 16)}));
        break;
    case InspectorIcon::DiamondFilled: diamond(true); break;
    case InspectorIcon::DiamondEmpty: diamond(false); break;
    case InspectorIcon::Sparkles: {
        QPainterPath s;
        s.moveTo(10, 3);
        // The control points lie close to the centre (10, 10) and pull each side inward, which
        // turns four tips into a concave star.
        s.quadTo(11, 9, 17, 10);
        s.quadTo(11, 11, 10, 17);
        s.quadTo(9, 11, 3, 10);
        s.quadTo(9, 9, 10, 3);
        p.drawPath(s);
        line(19, 15, 19, 21); line(16, 18, 22, 18);
        break;
    }
    case InspectorIcon::Link:
    case InspectorIcon::Unlink:
        p.drawRoundedRect(QRectF(2, 8, 10, 8), 4, 4);
        p.drawRoundedRect(QRectF(12, 8, 10, 8), 4, 4);
        if (icon == InspectorIcon::Unlink) line(4, 4, 20, 20);
        break;
    case InspectorIcon::FlipHorizontal:
        line(12, 3, 12, 21);
        p.drawPolygon(QPolygonF({QPointF(9, 6), QPointF(3, 18), QPointF(9, 18)}));
        p.drawPolygon(QPolygonF({QPointF(15, 6), QPointF(21, 18), QPointF(15, 18)}));
        break;
    case InspectorIcon::FlipVertical:
        line(3, 12, 21, 12);
        p.drawPolygon(QPolygonF({QPointF(6, 9), QPointF(18, 3), QPointF(18, 9)}));
        p.drawPolygon(QPolygonF({QPointF(6, 15), QPointF(18, 21), QPointF(18, 15)}));
        break;
    case InspectorIcon::AlignLeft: line(4, 3, 4, 21); p.drawRect(QRectF(8, 6, 12, 4)); p.drawRect(QRectF(8, 14, 7, 4)); break;
    case InspectorIcon::AlignCenter: line(12, 3, 12, 21); p.drawRect(QRectF(5, 6, 14, 4)); p.drawRect(QRectF(8, 14, 8, 4)); break;
    case InspectorIcon::AlignRight: line(20, 3, 20, 21); p.drawRect(QRectF(4, 6, 12, 4)); p.drawRect(QRectF(9, 14, 7, 4)); break;
    case InspectorIcon::AlignTop: line(3, 4, 21, 4); p.drawRect(QRectF(6, 8, 4, 12)); p.drawRect(QRectF(14, 8, 4, 7)); break;
    case InspectorIcon::AlignMiddle: line(3, 12, 21, 12); p.drawRect(QRectF(6, 5, 4, 14)); p.drawRect(QRectF(14, 8, 4, 8)); break;
    case InspectorIcon::AlignBottom: line(3, 20, 21, 20); p.drawRect(QRectF(6, 4, 4, 12)); p.drawRect(QRectF(14, 9, 4, 7)); break;
    case InspectorIcon::DistributeHorizontal:
        line(3, 3, 3, 21); line(21, 3, 21, 21); p.drawRect(QRectF(9, 7, 6, 10));
        break;
    case InspectorIcon::DistributeVertical:
        line(3, 3, 21, 3); line(3, 21, 21, 21); p.drawRect(QRectF(7, 9, 10, 6));
        break;
    case InspectorIcon::Group:
        p.drawRect(QRectF(3, 3, 18, 18));
        p.drawRect(QRectF(7, 7, 6, 6));
        p.drawRect(QRectF(11, 11, 6, 6));
        break;
    case InspectorIcon::Reset:
        // The arc starts at the top and runs 270° counterclockwise to three o'clock, leaving the
        // upper right quarter open. The arrowhead's lines meet at (12, 4), the arc's starting
        // point.
        p.drawArc(QRectF(4, 4, 16, 16), 90 * 16, 270 * 16);
        line(12, 4, 15, 1); line(12, 4, 15, 7);
        break;
    case InspectorIcon::Pipette:
        line(4, 20, 14, 10);
        p.drawRoundedRect(QRectF(13, 3, 8, 8), 3, 3);
        break;
    case InspectorIcon::Rect: p.drawRoundedRect(QRectF(4, 5, 16, 14), 2, 2); break;
    case InspectorIcon::Stopwatch:
        p.drawEllipse(QPointF(12, 13.5), 7.5, 7.5);
        line(12, 13.5, 12, 9.5);
        line(10, 3, 14, 3);
        break;
    case InspectorIcon::Stop:
        p.setBrush(color);
        p.drawRoundedRect(QRectF(6, 6, 12, 12), 2, 2);
        break;
    }
}

// Adapts a drawing function to Qt's icon interface. The function is its only state, so copies of
// the engine paint alike.
class PaintedIconEngine : public QIconEngine {
public:
    explicit PaintedIconEngine(IconDrawing draw) : draw_(std::move(draw)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // Read at paint time, so a theme change shows on the next repaint. Modes other than
        // Disabled share the active colour, and the on/off state makes no difference.
        const QPalette pal = QApplication::palette();
        const QColor color = pal.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active,
                                       QPalette::WindowText);
        // The painter may belong to a widget that goes on drawing with it, so the shift, the scale
        // and the pen and brush set by the drawing must not leak out.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        // The divisor has to be floating point: in integers a 16-pixel icon would get the scale 0.
        // Width and height scale separately, so a rectangle that isn't square stretches the icon.
        painter->scale(rect.width() / 24.0, rect.height() / 24.0);
        draw_(*painter, color);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // `size` counts as logical units here: 16 × 16 at scale 2 makes a pixmap of 32 × 32
        // pixels. With the ratio set before the painter opens, painting goes on in logical units
        // and the plain `size` covers the whole pixmap.
        QPixmap pm(size * scale);
        pm.setDevicePixelRatio(scale);
        // A new pixmap has undefined contents, which would otherwise show around the strokes.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new PaintedIconEngine(draw_); }

private:
    IconDrawing draw_;
};

}  // namespace

QIcon inspectorIcon(InspectorIcon icon) {
    // `icon` is captured by value because the function runs at paint time, long after this call
    // has returned.
    return paintedIcon([icon](QPainter& p, const QColor& color) { drawIcon(p, icon, color); });
}

// The QIcon takes ownership of the engine. `draw` must not be empty: calling an empty
// std::function throws, and that would surface only at the first paint.
QIcon paintedIcon(IconDrawing draw) { return QIcon(new PaintedIconEngine(std::move(draw))); }

// The whole text has to match, so a symbol followed by a word gets no icon.
std::optional<InspectorIcon> iconForSymbol(const QString& symbol) {
    if (symbol == QStringLiteral("⏱")) return InspectorIcon::Stopwatch;
    if (symbol == QStringLiteral("⏹")) return InspectorIcon::Stop;
    return std::nullopt;
}

}  // namespace tovasco::ui::properties
