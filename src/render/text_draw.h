#pragma once
// Text and line drawing inside a node's box: text from the text engine's
// glyph outlines (plain, rich, tabular digits, unit by unit) with its own
// stroke pass and shadow; lines with heads, caps, dashes and draw-on.

#include "document/text_layout.h"
#include "render/render_list.h"

#include <QPainter>
#include <QPainterPath>

namespace tovasco::engine {

// Draws a line node in its box (0, 0, w, h); the line runs along y = h/2.
// `pixelRatio` is the canvas pixel ratio (device pixels per stage pixel).
void drawLineNode(QPainter& painter, const RenderNode& node, double pixelRatio = 1);
// Hit area of a line: the full width, max(h, 16) high, centred on the line.
QRectF lineHitRect(const RenderNode& node);

// Parsed CSS font text ("italic 700 48px "Inter Variable", sans-serif").
model::MeasureFont measureFontFromCss(const QString& cssFont);

// Draws a text node in its box; nothing without a layout or a font.
void drawTextNode(QPainter& painter, const RenderNode& node, double pixelRatio = 1);

using TextCursorPlacement = model::CursorPlacement;  // style "bar", "underscore" or "block"
// The typewriter cursor's rectangle; S is the font size of the font text.
QRectF typewriterCursorRect(const TextCursorPlacement& cursor, const QString& cssFont);
void drawTypewriterCursor(QPainter& painter, const TextCursorPlacement& cursor, const QString& cssFont,
                          const RenderFill& paint);

}  // namespace tovasco::engine
