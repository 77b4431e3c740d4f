/*
 * Strokes simple glyphs as vector paths on a 24 x 24 grid and wraps them in icons that redraw
 * themselves at the requested size. The icon engine sends both direct painting and pixmap requests
 * through paintGlyph, so the two look alike. Its icon name carries the glyph's number, which
 * glyphOf parses to recover the glyph from a QIcon.
 */
#include "shell/primitives/glyphs.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace tovasco::ui {

namespace {

QPainterPath glyphPath(Glyph glyph) {
    QPainterPath path;
    switch (glyph) {
    case Glyph::Close:
        path.moveTo(18, 6), path.lineTo(6, 18);
        path.moveTo(6, 6), path.lineTo(18, 18);
        break;
    case Glyph::Check:
        path.moveTo(20, 6), path.lineTo(9, 17), path.lineTo(4, 12);
        break;
    case Glyph::ChevronDown:
        path.moveTo(6, 9), path.lineTo(12, 15), path.lineTo(18, 9);
        break;
    case Glyph::ChevronUp:
        path.moveTo(6, 15), path.lineTo(12, 9), path.lineTo(18, 15);
        break;
    case Glyph::ChevronRight:
        path.moveTo(9, 6), path.lineTo(15, 12), path.lineTo(9, 18);
        break;
    case Glyph::Circle:
        path.addEllipse(QPointF(12, 12), 4, 4);
        break;
    }
    return path;
}

// Followed by the enum value, so Check gives "tovasco-glyph:1".
constexpr char kGlyphName[] = "tovasco-glyph:";

class GlyphEngine : public QIconEngine {
public:
    explicit GlyphEngine(Glyph glyph, std::optional<QColor> color = std::nullopt) : glyph_(glyph), color_(color) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QColor color;
        if (color_) {
            // A fixed colour ignores the mode, so such an icon looks the same when disabled.
            color = *color_;
        } else {
            const QPalette palette = QApplication::palette();
            color = palette.color(mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
        }
        paintGlyph(*painter, glyph_, rect, color);
    }
    QString iconName() override { return QString::fromLatin1(kGlyphName) + QString::number(int(glyph_)); }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new QPixmap holds undefined pixels, so it is cleared before the glyph is drawn.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }
    QIconEngine* clone() const override { return new GlyphEngine(glyph_, color_); }

private:
    Glyph glyph_;
    std::optional<QColor> color_;
};

}  // namespace

void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The glyph keeps its square shape, centred in the box: a 40 x 20 box gives side 20, starting
    // 10 px from the left. The pen is scaled too, so its width of 2 becomes about 1.67 px there.
    const double side = std::min(box.width(), box.height());
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(glyph == Glyph::Circle ? QBrush(color) : Qt::NoBrush);
    painter.drawPath(glyphPath(glyph));
    painter.restore();
}

QIcon glyphIcon(Glyph glyph) {
    return QIcon(new GlyphEngine(glyph));
}

QIcon glyphIcon(Glyph glyph, const QColor& color) {
    return QIcon(new GlyphEngine(glyph, color));
}

std::optional<Glyph> glyphOf(const QIcon& icon) {
    const QString name = icon.name();
    if (!name.startsWith(QLatin1String(kGlyphName))) return std::nullopt;
    bool ok = false;
    const int value = name.mid(int(sizeof(kGlyphName)) - 1).toInt(&ok);
    // The range check relies on Close being the first enum value and Circle the last; a glyph
    // added after Circle would be rejected here.
    if (!ok || value < int(Glyph::Close) || value > int(Glyph::Circle)) return std::nullopt;
    return Glyph(value);
}

}  // namespace tovasco::ui
