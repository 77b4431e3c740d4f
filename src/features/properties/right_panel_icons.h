#pragma once
// Outline icons of the icon set for the panels of the right and left side:
// drawn in the palette's text colour when painted, so they follow the theme.
// While the icon set is still loading they paint nothing and the widgets are
// repainted once it has loaded.

#include <QColor>
#include <QIcon>
#include <QString>

namespace tovasco::ui {

// `name` is the icon set's PascalCase name ("ArrowUpRight").
QIcon outlineIcon(const QString& name);
// The same icon in a colour of its own, painted at half opacity when disabled.
// An invalid colour stands for the palette's text colour.
QIcon outlineIcon(const QString& name, const QColor& color);

}  // namespace tovasco::ui
