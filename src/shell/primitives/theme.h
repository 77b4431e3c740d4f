#pragma once
// The editor's two colour themes and the one place that puts a theme on the
// application: the palette and a style sheet generated from the variables.
// Which theme is chosen (stored, or following the system) is the editor
// frame's business; it calls applyTheme with the effective one.

#include "host/interface_fonts.h"

#include <QColor>
#include <QString>

namespace tovasco::ui {

struct ThemeVariables {
    QString name;  // "light" or "dark"
    QColor background;
    QColor foreground;
    QColor muted;
    QColor mutedForeground;
    QColor primary;
    QColor primaryForeground;
    QColor secondary;
    QColor secondaryForeground;
    QColor accent;  // hover and highlighted rows
    QColor accentForeground;
    QColor destructive;
    QColor destructiveForeground;
    QColor border;
    QColor input;
    QColor ring;
    QColor popover;
    QColor popoverForeground;
    QColor overlay;  // behind modal panels
    int radius = 6;  // corner radius of controls, in pixels
};

const ThemeVariables& lightTheme();
const ThemeVariables& darkTheme();
// The variables of "light" or "dark"; anything else counts as "dark".
const ThemeVariables& themeVariables(const QString& effective);

// The variables of the theme applied last ("dark" before any).
const ThemeVariables& currentTheme();

QString themeStyleSheet(const ThemeVariables& theme);

// Puts the theme ("light" or "dark"; anything else counts as "dark") on the
// QApplication: Fusion as the base style, the interface fonts, the palette and
// the style sheet.
void applyTheme(const QString& effective);

// The interface's font families, first choice first.
QStringList interfaceFontFamilies();
using host::registerInterfaceFonts;

}  // namespace tovasco::ui
