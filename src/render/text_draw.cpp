/*
 * Draws line, text and typewriter cursor layers onto a QPainter in the layer's own box
 * coordinates. Text goes through two stages: the layout or the split-text units are first turned
 * into a list of pieces, each an outline with its brush, transform, opacity, clip and blur, and
 * then shadow, stroke and fill passes run over that list. The CSS font string of the node is
 * parsed here into the font used for shaping, and its pixel size also sets the size of the cursor.
 * Shadows are cast from the finished outlines before anything is painted over them, so the order
 * of the passes decides what covers what.
 */
#include "render/text_draw.h"

#include "document/factories.h"
#include "document/font_catalogue.h"
#include "document/text_layout.h"
#include "render/colors.h"
#include "render/decorations.h"
#include "render/fills.h"
#include "render/image_filter.h"
#include "base/numbers.h"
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
// The lengths of the mapped unit vectors, so rotation does not disturb them: scale 2 turned by 90
// degrees has m11 = 0 and m12 = 2, which still gives x = 2. The translation plays no part.
AbsScale absoluteScale(const QPainter& p) {
    const QTransform m = p.deviceTransform();
    return {std::hypot(m.m11(), m.m12()), std::hypot(m.m21(), m.m22())};
}

// Canvas shadows ignore transforms: blur and offsets in device pixels.
void castShadow(QPainter& p, const QPainterPath& path, const model::Shadow& shadow) {
    if (!shadow.enabled || path.isEmpty()) return;
    // Offsets grow with the scale but are not turned with the layer: an offsetX of 4 at a uniform
    // scale of 2 is passed as 8 whatever the rotation. With uneven scales the blur follows the
    // smaller one.
    const AbsScale s = absoluteScale(p);
    drawPathShadow(p, path, colorFromText(shadow.color), std::max(0.0, shadow.blur) * std::min(s.x, s.y),
                   shadow.offsetX * s.x, shadow.offsetY * s.y);
}

// One flat colour for underlines and for runs without a colour. Any paint that is not a solid fill
// gives black, so gradients do not come through here.
QString solidColorOf(const RenderFill& paint) {
    if (auto f = std::get_if<model::Fill>(&paint); f && f->type == model::FillType::Solid) return f->color;
    return "#000000";
}

}  // namespace

// Thin lines stay easy to hit: the rectangle is at least 16 high and centred on the line. For a
// node height of 4 it runs from y = -6 to y = 10.
QRectF lineHitRect(const RenderNode& node) {
    const double h = std::max(node.height, 16.0);
    return {0, node.height / 2 - h / 2, node.width, h};
}

void drawLineNode(QPainter& p, const RenderNode& node, double) {
    const double lw = std::max({0.5, node.stroke.width});
    const QColor color = colorFromText(node.stroke.color.isEmpty() ? "#000000" : node.stroke.color);
    const double hs = model::lineHeadSize(lw);
    // Draw-on is complete at 70, not at 100: a value of 35 draws half the length and anything from
    // 70 up draws all of it.
    const double d = std::clamp(node.drawOn / 70.0, 0.0, 1.0);
    const double w = node.width, y = node.height / 2;
    // How far the shaft stops short of a tip so that it ends inside the head. A triangle is
    // overlapped by a tenth of its length, a circle is entered up to its centre, and an open head
    // is met at its apex, which itself sits lw / 2 behind the tip.
    auto inset = [&](const QString& head) {
        if (head == "triangle") return 0.9 * hs;
        if (head == "circle") return hs / 2;
        if (head == "open") return lw / 2;
        return 0.0;
    };
    const bool bothNone = node.startHead == "none" && node.endHead == "none";
    QPainterPath filled, stroked;  // heads filled, shaft and open heads stroked
    QPen shaftPen(color, lw);
    // Round caps reach lw / 2 beyond the ends of the shaft. As soon as one end has a head both
    // caps are flat, so the shaft keeps exactly to its inset.
    shaftPen.setCapStyle(bothNone ? Qt::RoundCap : Qt::FlatCap);
    shaftPen.setJoinStyle(Qt::RoundJoin);
    if (node.dashed) shaftPen.setDashPattern({2.0, 1.5});  // in pen widths: [2 lw, 1.5 lw]
    // The end follows the drawn length w * d, so the end head travels along during draw-on. When
    // the insets use up that length, x1 - x0 is not positive and the shaft is left out while the
    // heads are still drawn.
    const double x0 = inset(node.startHead), x1 = w * d - inset(node.endHead);
    QPainterPath shaft;
    if (x1 - x0 > 0) {
        shaft.moveTo(x0, y);
        shaft.lineTo(x1, y);
    }
    QPainterPath openHeads;
    // `g` is the direction the head points in, -1 for the start and 1 for the end, and xb is the
    // back of the head. For the start head the tip is 0 and xb is +hs, inside the line.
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
    // At d = 0 there is no shaft either, since x1 is then not beyond x0, so the function returns
    // below without painting.
    if (d > 0) {
        head(node.startHead, 0, -1);
        head(node.endHead, w * d, 1);
    }
    // Collects shaft and heads as filled outlines so that the shadow is cast in one call for the
    // whole arrow, before any part is painted. The stroker takes the dash pattern from the pen, so
    // a dashed shaft casts a dashed shadow.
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

namespace {

// The catalogue's family name for a family or CSS family name.
QString catalogueFamily(const QString& family) {
    for (const auto& info : model::fontFamilies())
        if (info.family == family || info.cssFamily == family) return info.family;
    return family;
}

}  // namespace

// Reads an optional "italic", an optional numeric weight, the size in px and the first family of
// the list. `italic 700 24px "Noto Sans", sans-serif` gives italic, 700, 24 and Noto Sans. A
// weight written as a word, such as "bold", does not match, and the result is then the default
// family with the default values of MeasureFont.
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
    f.family = catalogueFamily(m.captured(4).trimmed());
    return f;
}

namespace {

// Searches anywhere in the string for a number directly followed by px, so "700 24px" gives 24 and
// a string that measureFontFromCss rejects can still give its size.
double fontSizeOf(const QString& css, double fallback) {
    static const QRegularExpression re(QStringLiteral("(\\d+(?:\\.\\d+)?)px"));
    const auto m = re.match(css);
    return m.hasMatch() ? m.captured(1).toDouble() : fallback;
}

// The paint is laid out over the whole w x h box from the origin, so a gradient spans the text box
// and not the single glyph.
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
    // Glyph outlines are placed by their baseline, so the font's distance from middle to baseline
    // is added. This lets characters of different sizes in one line share the same middle.
    const double base = middle + fontMetrics(font).middleToBaseline();
    return textPath(font, text, spacing, QPointF(x, base));
}

}  // namespace

void drawTextNode(QPainter& p, const RenderNode& node, double pixelRatio) {
    (void)pixelRatio;
    // Without a layout or a font the cursor is not drawn either.
    if (!node.layout || node.font.isEmpty()) return;
    const model::TextLayout& layout = *node.layout;
    const model::MeasureFont font = measureFontFromCss(node.font);
    const QBrush layerBrush = paintBrush(node.fill, node.width, node.height);
    const bool hasStroke = node.stroke.enabled && node.stroke.width > 0;
    // The pen is centred on the outline and the fill is painted later over its inner half, so
    // twice the width is needed: a stroke of 3 uses a pen of 6 and shows 3 outside the glyph.
    QPen strokePen(colorFromText(node.stroke.color), 2 * node.stroke.width, Qt::SolidLine, Qt::RoundCap,
                   Qt::RoundJoin);

    // Each drawn piece: outline path and its brush.
    struct Piece {
        // In the piece's own coordinates: about the unit's centre for split text, in the text box
        // for whole text.
        QPainterPath path;
        QBrush brush;
        // From the piece's coordinates to the text box; the identity for whole text.
        QTransform transform;
        double opacity = 1;
        std::optional<QRectF> clip;  // in the text box, under the piece's transform
        double blur = 0;             // layer pixels
    };
    std::vector<Piece> pieces;
    // Split text is drawn unit by unit: each unit's shadow, stroke and fill
    // before the next unit. Whole text: all shadows, all strokes, then fills.
    bool perUnit = false;

    if (node.units) {
        perUnit = true;
        for (const RenderTextUnit& u : *node.units) {
            if (u.opacity <= 0 || u.scale <= 0) continue;
            // A zero factor would flatten the unit to nothing and leave a transform that cannot be
            // inverted. Negative factors pass and mirror the unit.
            if ((u.scaleX && *u.scaleX == 0) || (u.scaleY && *u.scaleY == 0)) continue;
            const double uh = u.height.value_or(layout.lineHeight);
            const double cx = u.x + u.width / 2, cy = u.y + uh / 2;
            // Each QTransform call acts before the ones already made, so a point is sheared first,
            // then scaled, rotated and moved. The origin is the unit's centre, which is why the
            // text below starts at -u.width / 2.
            QTransform t;
            t.translate(cx + u.dx, cy + u.dy);
            t.rotate(u.rotation);
            t.scale(u.scale * u.scaleX.value_or(1), u.scale * u.scaleY.value_or(1));
            // Limiting the angle keeps the shear away from the pole of the tangent at 90 degrees:
            // a skew of 80 counts as 60, a factor of about 1.73.
            const auto tanOf = [](std::optional<double> deg) {
                return std::tan(std::clamp(deg.value_or(0), -60.0, 60.0) * M_PI / 180);
            };
            t.shear(tanOf(u.skewX), tanOf(u.skewY));
            std::optional<QRectF> clip;
            // The clip gets 15% of its height as extra room on each side and 2% above and below. A
            // clip of 100 x 40 at the origin becomes x = -6, y = -0.8, 112 wide and 41.6 high.
            if (u.clip)
                clip = QRectF(u.clip->x - 0.15 * u.clip->height, u.clip->y - 0.02 * u.clip->height,
                              u.clip->width + 0.3 * u.clip->height, u.clip->height * 1.04);
            const double blur = u.blur.value_or(0) > 0 ? *u.blur : 0;
            // The paint as laid over the whole text box, seen from the unit.
            QBrush paint = layerBrush;
            // The unit's origin lies at (cx, cy) of the text box, so the brush moves back by that
            // amount. dx and dy are left out on purpose of the result: a unit that is moved away
            // takes its own section of the gradient along.
            paint.setTransform(paint.transform() * QTransform::fromTranslate(-cx, -cy));
            std::optional<QBrush> own;
            if (u.fill) own = QBrush(colorFromText(*u.fill));
            auto add = [&](QPainterPath path, QBrush brush) {
                pieces.push_back({std::move(path), std::move(brush), t, u.opacity, clip, blur});
            };
            auto underline = [&](double x, double width, double size, const QColor& color) {
                QPainterPath line;
                // An eighteenth of the font size but at least 1: size 36 gives 2, and sizes below
                // 18 stay at 1.
                const double thickness = std::max(1.0, size / 18);
                line.addRect(QRectF(x, 0.12 * size - thickness / 2, width, thickness));
                add(line, QBrush(color));
            };
            // Runs replace the unit's own text and style, hence the `continue` after the loop. The
            // colour comes from the unit's fill first, then from the run's style, then from the
            // layer's solid colour.
            if (!u.runs.empty()) {
                for (const model::TextUnitRun& run : u.runs) {
                    // A run without a style of its own is in the layer's font.
                    model::MeasureFont rf = font;
                    if (run.style)
                        rf = {catalogueFamily(run.style->family), run.style->weight, run.style->size, run.style->italic};
                    const QColor plain = colorFromText(solidColorOf(node.fill));
                    const QBrush brush = own ? *own
                                             : run.style && run.style->color ? QBrush(colorFromText(*run.style->color))
                                                                             : QBrush(plain);
                    // run.x counts from the left edge of the unit, while the piece's origin is its
                    // centre.
                    const double x = -u.width / 2 + run.x;
                    add(textAt(rf, run.text, node.letterSpacing, x, 0), brush);
                    if (run.style && run.style->underline) underline(x, run.width, rf.size, brush.color());
                }
                continue;
            }
            model::MeasureFont uf = font;
            if (u.style) uf = {catalogueFamily(u.style->family), u.style->weight, u.style->size, u.style->italic};
            // Without runs the last choice is the shifted layer paint, so here a gradient does
            // continue across the units.
            const QBrush brush = own ? *own : u.style && u.style->color ? QBrush(colorFromText(*u.style->color)) : paint;
            add(textAt(uf, u.text, node.letterSpacing, -u.width / 2, 0), brush);
            if (u.style && u.style->underline) {
                const QColor color = u.style->color ? colorFromText(*u.style->color)
                                                    : colorFromText(solidColorOf(node.fill));
                underline(-u.width / 2, u.width, uf.size, color);
            }
        }
    } else {
        // A single styled character switches every line to drawing character by character, because
        // fonts and fills may then differ within a line.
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
                        cf = {catalogueFamily(c.style->family), c.style->weight, c.style->size, c.style->italic};
                        if (c.style->color) brush = QBrush(colorFromText(*c.style->color));
                        underline = c.style->underline;
                    }
                    const double middle = c.y.value_or(line.y) + lh / 2;
                    // Letter spacing is passed as 0 since each character is placed by its own c.x
                    // from the layout.
                    Piece piece{textAt(cf, c.ch, 0, c.x, middle), brush, {}, 1, std::nullopt, 0};
                    if (underline) {
                        const double size = cf.size;
                        const QColor uc = c.style && c.style->color ? colorFromText(*c.style->color)
                                                                     : colorFromText(solidColorOf(node.fill));
                        QPainterPath u;
                        u.addRect(QRectF(c.x, middle + 0.12 * size - std::max(1.0, size / 18) / 2, c.width,
                                         std::max(1.0, size / 18)));
                        // The underline is added before its character, so in the fill pass the
                        // glyph is painted over it.
                        pieces.push_back({u, QBrush(uc), {}, 1, std::nullopt, 0});
                    }
                    pieces.push_back(std::move(piece));
                }
            } else if (layout.tabular.value_or(false)) {
                QPainterPath path;
                for (const auto& c : line.chars) {
                    double x = c.x;
                    // A digit is centred in its cell, without the letter spacing that the cell
                    // includes. With a cell of 14, a spacing of 2 and a digit 8 wide, it moves
                    // right by 2. Other characters stay at c.x.
                    if (c.ch.size() == 1 && c.ch[0].isDigit()) {
                        const double measured = shapeText(font, c.ch).width;
                        x += (c.width - node.letterSpacing - measured) / 2;
                    }
                    path.addPath(textAt(font, c.ch, 0, x, line.y + lh / 2));
                }
                pieces.push_back({path, layerBrush, {}, 1, std::nullopt, 0});
            } else {
                pieces.push_back({textAt(font, line.text, node.letterSpacing, line.x, line.y + lh / 2), layerBrush, {}, 1,
                                  std::nullopt, 0});
            }
        }
    }

    // setOpacity replaces the painter's value instead of multiplying it, so the opacity on entry
    // is kept here and multiplied into each piece's own.
    const double baseOpacity = p.opacity();
    // Runs `pass` with the painter set up for the piece, then puts it back.
    auto onPiece = [&](QPainter& target, const Piece& piece, double opacity, auto pass) {
        target.save();
        // The clip must be set before the piece's transform: it then stays fixed in the text box
        // while the unit moves, turns or scales behind it.
        if (piece.clip) target.setClipRect(*piece.clip, Qt::IntersectClip);
        target.setTransform(piece.transform, true);
        target.setOpacity(opacity * piece.opacity);
        pass(target);
        target.restore();
    };
    // Shadow: cast by the stroke when there is one, else by the fill.
    auto shadowPass = [&](QPainter& target, const Piece& piece, double opacity) {
        if (!node.shadow.enabled) return;
        onPiece(target, piece, opacity, [&](QPainter& q) {
            QPainterPath caster = piece.path;
            // Stroke and glyph are united so that the shadow has the full outlined shape, without
            // the gap a stroke alone would leave inside thick letters.
            if (hasStroke) caster = QPainterPathStroker(strokePen).createStroke(piece.path).united(piece.path);
            castShadow(q, caster, node.shadow);
        });
    };
    auto strokePass = [&](QPainter& target, const Piece& piece, double opacity) {
        if (!hasStroke) return;
        onPiece(target, piece, opacity, [&](QPainter& q) { q.strokePath(piece.path, strokePen); });
    };
    auto fillPass = [&](QPainter& target, const Piece& piece, double opacity) {
        onPiece(target, piece, opacity, [&](QPainter& q) { q.fillPath(piece.path, piece.brush); });
    };
    if (perUnit) {
        // Taken before a piece's transform is applied, so a unit's own scale does not change its
        // blur: a blur of 3 on a painter scaled by 1.5 becomes 4.5.
        const double scale = currentTransformScale(p);
        for (const Piece& piece : pieces) {
            if (!(piece.blur > 0)) {
                shadowPass(p, piece, baseOpacity);
                strokePass(p, piece, baseOpacity);
                fillPass(p, piece, baseOpacity);
                continue;
            }
            // A blurred unit is drawn off-screen, blurred, and put in place.
            CanvasFilter filter;
            filter.blur = base::roundTo(piece.blur * scale, 2);
            QRectF bounds = piece.path.boundingRect();
            // Room for what is painted outside the glyph outline. A stroke of 2 with a shadow blur
            // of 5 and offsets of 3 and -4 adds 2 + 10 + 3 + 4 = 19 on each side, measured before
            // the piece's transform so that it scales with the unit.
            const double grow = (hasStroke ? node.stroke.width : 0) +
                                (node.shadow.enabled ? node.shadow.blur * 2 + std::abs(node.shadow.offsetX) +
                                                           std::abs(node.shadow.offsetY)
                                                     : 0);
            bounds.adjust(-grow, -grow, grow, grow);
            const QRectF device = (piece.transform * p.deviceTransform()).mapRect(bounds);
            p.save();
            p.setOpacity(baseOpacity * piece.opacity);
            // The opacity is set on the painter around drawFiltered, so the copy drawn inside has
            // opacity 1; otherwise it would count twice. Drawn this way, shadow and stroke do not
            // show through a half-faded fill.
            Piece opaque = piece;
            opaque.opacity = 1;
            drawFiltered(p, device, filter, [&](QPainter& target) {
                shadowPass(target, opaque, 1);
                strokePass(target, opaque, 1);
                fillPass(target, opaque, 1);
            });
            p.restore();
        }
    } else {
        // Separate loops keep the stroke or shadow of one piece from covering the fill of its
        // neighbour, which matters where characters stand close together.
        for (const Piece& piece : pieces) shadowPass(p, piece, baseOpacity);
        for (const Piece& piece : pieces) strokePass(p, piece, baseOpacity);
        for (const Piece& piece : pieces) fillPass(p, piece, baseOpacity);
    }
    if (node.cursor) drawTypewriterCursor(p, *node.cursor, node.font, node.fill);
}

// With a size of 40 and a placement at x = 100, y = 0 of height 48, the bar is at x = 101.6, y =
// 2, 2.8 wide and 44 high; an underscore has its top at y = 39.2 and is 22 wide. If the font
// string has no px size, the placement's height stands in for it.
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

// A gradient gives the cursor the colour of its first stop; paints that are neither solid nor a
// gradient with stops give black.
void drawTypewriterCursor(QPainter& p, const TextCursorPlacement& c, const QString& cssFont, const RenderFill& paint) {
    QString color = "#000000";
    if (auto f = std::get_if<model::Fill>(&paint)) {
        if (f->type == model::FillType::Solid) color = f->color;
        else if (f->isGradient() && !f->stops.empty()) color = f->stops.front().color;
    }
    p.fillRect(typewriterCursorRect(c, cssFont), colorFromText(color));
}

}  // namespace tovasco::engine
