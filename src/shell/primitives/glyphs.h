#pragma once
// The few line glyphs the primitives draw themselves (close cross, check mark,
// chevrons), in the 24 x 24 outline style of the editor's icons. Icons made
// here take the colour of the application palette when they are painted, so
// they follow a theme switch.

#include <QColor>
#include <QIcon>
#include <QRectF>

#include <optional>

class QPainter;

namespace tovasco::ui {

enum class Glyph { Close, Check, ChevronDown, ChevronUp, ChevronRight, Circle };

void paintGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& color);
// An icon of the glyph in the palette's text colour (disabled text when disabled).
QIcon glyphIcon(Glyph glyph);
// An icon of the glyph in one colour (the text colour of a filled button).
QIcon glyphIcon(Glyph glyph, const QColor& color);
// The glyph an icon made by glyphIcon draws; none for other icons.
std::optional<Glyph> glyphOf(const QIcon& icon);

}  // namespace tovasco::ui
