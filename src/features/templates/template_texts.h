#pragma once
// What the templates and brand tabs say and show, without widgets: tile
// captions, when a tile shows its size, the brand kit's headings and hints,
// and the project colours offered for the kit.

#include "document/records.h"
#include "files/templates.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace tovasco::ui {

// "Square · 1080×1080": the size label, then the width and height.
QString templateSizeCaption(const engine::TemplateEntry& entry);

// A tile shows its size label in the thumbnail's corner when every size is
// listed and the template doesn't fit the canvas.
bool templateShowsSizeBadge(const engine::TemplateEntry& entry, const model::Canvas& canvas,
                            const QString& sizeFilter);

// A picture of `picture` size fitted inside `box`, centred, never enlarged
// past the box.
QRectF fitPictureInside(const QSizeF& picture, const QRectF& box);

// The brand tab's note on where the kit is kept.
QString brandKitNote();
// "Colors · 3/24", "Fonts · 1/8", "Logos · 0/20".
QString brandColorsHeading(int count);
QString brandFontsHeading(int count);
QString brandLogosHeading(int count);
// What a swatch's tooltip says: how it is used while something is selected,
// else the colour.
QString brandColorHint(const QString& color, bool somethingSelected);

// Up to 8 of the project's colours, most used first, that the kit doesn't hold.
QStringList brandColorSuggestions(const model::Project& project, const QStringList& kitColors);

}  // namespace tovasco::ui
