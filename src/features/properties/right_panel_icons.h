#pragma once
// Outline icons of the icon set for the panels of the right and left side:
// drawn in the palette's text colour when painted, so they follow the theme.
// While the icon set is still loading they paint nothing and the widgets are
// repainted once it has loaded.

#include <QIcon>
#include <QString>

namespace tovasco::ui {

// `name` is the icon set's PascalCase name ("ArrowUpRight").
QIcon outlineIcon(const QString& name);

}  // namespace tovasco::ui
