#include "render/text_draw.h"

#include "document/factories.h"
#include "document/font_catalogue.h"
#include "document/text_layout.h"
#include "render/colors.h"
#include "render/decorations.h"
#include "render/fills.h"
#include "text/font_engine.h"

#include <QPainterPathStroker>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tovasco::engine {

namespace {

struct AbsScale {
    double x = 1, y = 1;
};
AbsScale absoluteScale(const QPainter& p) {
    const QTransform m = p.deviceTransform();
    return {std::hypot(m.m11(), m.m12()), std::hypot(m.m21(), m.m22())};
}

// Canvas shadows ignore transforms: blur and offsets in device pixels.
void castShadow(QPainter& p, const QPainterPath& path, const model::Shadow& shadow) {
    if (!shadow.enabled || path.isEmpty()) return;
    const AbsScale s = absoluteScale(p);
    drawPathShadow(p, path, colorFromText(shadow.color), std::max(0.0, shadow.blur) * std::min(s.x, s.y),
                   shadow.offsetX * s.x, shadow.offsetY * s.y);
}

QString solidColorOf(const RenderFill& paint) {
    if (auto f = std::get_if<model::Fill>(&paint); f && f->type == model::FillType::Solid) return f->color;
    return "#000000";
}

}  // namespace

QRectF lineHitRect(const RenderNode& node) {
    const double h = std::max(node.height, 16.0);
    return {0, node.height / 2 - h / 2, node.width, h};
}

void drawLineNode(QPainter& p, const RenderNode& node, double) {
    const double lw = std::max({0.5, node.stroke.width});
    const QColor color = colorFromText(node.stroke.color.isEmpty() ? "#000000" : node.stroke.color);
    const double hs = model::lineHeadSize(lw);
    const double d = std::clamp(node.drawOn / 70.0, 0.0, 1.0);
    const double w = node.width, y = node.height / 2;
    auto inset = [&](const QString& head) {
        if (head == "triangle") return 0.9 * hs;
        if (head == "circle") return hs / 2;
        if (head == "open") return lw / 2;
        return 0.0;
    };
    const bool bothNone = node.startHead == "none" && node.endHead == "none";
    QPainterPath filled, stroked;  // heads filled, shaft and open heads stroked
    QPen shaftPen(color, lw);
    shaftPen.setCapStyle(bothNone ? Qt::RoundCap : Qt::FlatCap);
    shaftPen.setJoinStyle(Qt::RoundJoin);
    if (node.dashed) shaftPen.setDashPattern({2.0, 1.5});  // in pen widths: [2 lw, 1.5 lw]
    const double x0 = inset(node.startHead), x1 = w * d - inset(node.endHead);
    QPainterPath shaft;
    if (x1 - x0 > 0) {
        shaft.moveTo(x0, y);
        shaft.lineTo(x1, y);
    }
    QPainterPath openHeads;
    auto head = [&](const QString& kind, double tip, double g) {
        const double xb = tip - g * hs;
        if (kind == "triangle") {
            QPainterPath t;
            t.moveTo(tip, y);
            t.lineTo(xb, y - hs / 2);
            t.lineTo(xb, y + hs / 2);
            t.closeSubpath();
            filled.addPath(t);
        } else if (kind == "open") {
            openHeads.moveTo(xb, y - hs / 2);
            openHeads.lineTo(tip - g * lw / 2, y);
            openHeads.lineTo(xb, y + hs / 2);
        } else if (kind == "circle") {
            filled.addEllipse(QPointF(tip - g * hs / 2, y), hs / 2, hs / 2);
        }
    };
    if (d > 0) {
        head(node.startHead, 0, -1);
        head(node.endHead, w * d, 1);
    }
    QPainterPath all = filled;
    if (!shaft.isEmpty()) {
        QPainterPathStroker st(shaftPen);
        all.addPath(st.createStroke(shaft));
    }
    if (!openHeads.isEmpty()) {
        QPen hp(color, lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        QPainterPathStroker st(hp);
        all.addPath(st.createStroke(openHeads));
    }
    if (all.isEmpty()) return;
    castShadow(p, all, node.shadow);
    p.save();
    p.setBrush(Qt::NoBrush);
    if (!shaft.isEmpty()) p.strokePath(shaft, shaftPen);
    if (!openHeads.isEmpty()) p.strokePath(openHeads, QPen(color, lw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (!filled.isEmpty()) p.fillPath(filled, color);
    p.restore();
}

model::MeasureFont measureFontFromCss(const QString& css) {
    model::MeasureFont f;
    f.family = model::defaultFontFamily;
    static const QRegularExpression re(
        QStringLiteral("^\\s*(italic\\s+)?(?:(\\d+(?:\\.\\d+)?)\\s+)?(\\d+(?:\\.\\d+)?)px\\s+\"?([^\",]+)\"?"));
    const auto m = re.match(css);
    if (!m.hasMatch()) return f;
    f.italic = !m.captured(1).isEmpty();
    if (!m.captured(2).isEmpty()) f.weight = m.captured(2).toDouble();
    f.size = m.captured(3).toDouble();
    const QString family = m.captured(4).trimmed();
    f.family = family;
    for (const auto& info : model::fontFamilies())
        if (info.cssFamily == family || info.family == family) {
            f.family = info.family;
            break;
        }
    return f;
}

namespace {

double fontSizeOf(const QString& css, double fallback) {
    static const QRegularExpression re(QStringLiteral("(\\d+(?:\\.\\d+)?)px"));
    const auto m = re.match(css);
    return m.hasMatch() ? m.captured(1).toDouble() : fallback;
}

QBrush paintBrush(const RenderFill& paint, double w, double h) {
    const FillAttrs a = fillAttrs(paint, QRectF(0, 0, w, h));
    return a.brush();
}

struct Glyphs {
    QPainterPath path;
    std::vector<std::pair<QPainterPath, QBrush>> coloured;  // rich characters with their own fill
    QPainterPath underlines;
};

// The text placed with its middle at y (canvas "middle" baseline).
QPainterPath textAt(const model::MeasureFont& font, const QString& text, double spacing, double x, double middle) {
    const double base = middle + fontMetrics(font).middleToBaseline();
    return textPath(font, text, spacing, QPointF(x, base));
}

}  // namespace

void drawTextNode(QPainter& p, const RenderNode& node, double pixelRatio) {
    (void)pixelRatio;
    if (!node.layout || node.font.isEmpty()) return;
    const model::TextLayout& layout = *node.layout;
    const model::MeasureFont font = measureFontFromCss(node.font);
    const QBrush layerBrush = paintBrush(node.fill, node.width, node.height);
    const bool hasStroke = node.stroke.enabled && node.stroke.width > 0;
    QPen strokePen(colorFromText(node.stroke.color), 2 * node.stroke.width, Qt::SolidLine, Qt::RoundCap,
                   Qt::RoundJoin);

    // Each drawn piece: outline path and its brush.
    struct Piece {
        QPainterPath path;
        QBrush brush;
        QTransform transform;
        double opacity = 1;
    };
    std::vector<Piece> pieces;

    if (node.units) {
        for (const RenderTextUnit& u : *node.units) {
            if (u.opacity <= 0 || u.scale <= 0) continue;
            const double uh = u.height > 0 ? u.height : layout.lineHeight;
            QTransform t;
            t.translate(u.x + u.width / 2 + u.dx, u.y + uh / 2 + u.dy);
            t.rotate(u.rotation);
            t.scale(u.scale, u.scale);
            Piece piece;
            piece.path = textAt(font, u.text, node.letterSpacing, -u.width / 2, 0);
            piece.transform = t;
            piece.opacity = u.opacity;
            // The paint as laid over the whole text box, seen from the unit.
            QBrush b = layerBrush;
            b.setTransform(b.transform() * QTransform::fromTranslate(-(u.x + u.width / 2), -(u.y + uh / 2)));
            piece.brush = b;
            pieces.push_back(std::move(piece));
        }
    } else {
        bool rich = false;
        for (const auto& line : layout.lines)
            for (const auto& c : line.chars)
                if (c.style) rich = true;
        for (const auto& line : layout.lines) {
            const double lh = line.height.value_or(layout.lineHeight);
            if (rich) {
                for (const auto& c : line.chars) {
                    model::MeasureFont cf = font;
                    QBrush brush = layerBrush;
                    bool underline = false;
                    if (c.style) {
                        cf = {c.style->family, c.style->weight, c.style->size, c.style->italic};
                        for (const auto& info : model::fontFamilies())
                            if (info.family == cf.family || info.cssFamily == cf.family) cf.family = info.family;
                        if (c.style->color) brush = QBrush(colorFromText(*c.style->color));
                        underline = c.style->underline;
                    }
                    const double middle = c.y.value_or(line.y) + lh / 2;
                    Piece piece{textAt(cf, c.ch, 0, c.x, middle), brush, {}, 1};
                    if (underline) {
                        const double size = cf.size;
                        const QColor uc = c.style && c.style->color ? colorFromText(*c.style->color)
                                                                     : colorFromText(solidColorOf(node.fill));
                        QPainterPath u;
                        u.addRect(QRectF(c.x, middle + 0.12 * size - std::max(1.0, size / 18) / 2, c.width,
                                         std::max(1.0, size / 18)));
                        pieces.push_back({u, QBrush(uc), {}, 1});
                    }
                    pieces.push_back(std::move(piece));
                }
            } else if (layout.tabular.value_or(false)) {
                QPainterPath path;
                for (const auto& c : line.chars) {
                    double x = c.x;
                    if (c.ch.size() == 1 && c.ch[0].isDigit()) {
                        const double measured = shapeText(font, c.ch).width;
                        x += (c.width - node.letterSpacing - measured) / 2;
                    }
                    path.addPath(textAt(font, c.ch, 0, x, line.y + lh / 2));
                }
                pieces.push_back({path, layerBrush, {}, 1});
            } else {
                pieces.push_back({textAt(font, line.text, node.letterSpacing, line.x, line.y + lh / 2), layerBrush, {}, 1});
            }
        }
    }

    const QTransform base = p.transform();
    const double baseOpacity = p.opacity();
    // Shadow: cast by the stroke when there is one, else by the fill.
    if (node.shadow.enabled) {
        for (const Piece& piece : pieces) {
            p.setTransform(piece.transform * base);
            p.setOpacity(baseOpacity * piece.opacity);
            QPainterPath caster = piece.path;
            if (hasStroke) caster = QPainterPathStroker(strokePen).createStroke(piece.path).united(piece.path);
            castShadow(p, caster, node.shadow);
        }
    }
    if (hasStroke) {
        for (const Piece& piece : pieces) {
            p.setTransform(piece.transform * base);
            p.setOpacity(baseOpacity * piece.opacity);
            p.strokePath(piece.path, strokePen);
        }
    }
    for (const Piece& piece : pieces) {
        p.setTransform(piece.transform * base);
        p.setOpacity(baseOpacity * piece.opacity);
        p.fillPath(piece.path, piece.brush);
    }
    p.setTransform(base);
    p.setOpacity(baseOpacity);
}

QRectF typewriterCursorRect(const TextCursorPlacement& c, const QString& cssFont) {
    const double S = fontSizeOf(cssFont, c.height);
    const double yc = c.y + c.height / 2;
    const double h = std::min(c.height, 1.1 * S);
    const double thickness = std::max(2.0, 0.07 * S);
    const double width = 0.55 * S;
    const double x = c.x + 0.04 * S;
    if (c.style == "underscore") return {x, yc + 0.38 * S, width, thickness};
    if (c.style == "block") return {x, yc - h / 2, width, h};
    return {x, yc - h / 2, thickness, h};
}

void drawTypewriterCursor(QPainter& p, const TextCursorPlacement& c, const QString& cssFont, const RenderFill& paint) {
    QString color = "#000000";
    if (auto f = std::get_if<model::Fill>(&paint)) {
        if (f->type == model::FillType::Solid) color = f->color;
        else if (f->isGradient() && !f->stops.empty()) color = f->stops.front().color;
    }
    p.fillRect(typewriterCursorRect(c, cssFont), colorFromText(color));
}

}  // namespace tovasco::engine
