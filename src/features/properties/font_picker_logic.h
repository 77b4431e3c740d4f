#pragma once
// The rules behind the text section, the font picker and the installed fonts
// dialog, without widgets: which families the picker lists under which
// headings, the rows and notes of the installed fonts dialog, and the texts
// both show.

#include "document/font_catalogue.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tovasco::engine {
struct InstalledFamily;
}

namespace tovasco::ui::properties {

// The category select's value for every category.
inline const QString kAllFontCategories = QStringLiteral("all");

inline const QString kFontMissingLine =
    QStringLiteral("Font missing. This text is using Inter until the font is imported.");
inline const QString kInstalledFontsNote = QStringLiteral(
    "The font is copied into this project, so it looks the same on other computers. Check that its license lets "
    "you share it before you send the project to anyone.");
inline const QString kNoFontsMatch = QStringLiteral("No fonts match.");
inline const QString kNoInstalledFontsMatch = QStringLiteral("No installed fonts match.");
inline const QString kTextEditHint = QStringLiteral("Double-click the text on the canvas to edit it.");

// Case-insensitive substring of the name; an empty search matches everything.
bool matchesFontSearch(const QString& name, const QString& search);

// One heading of the picker's list and the families under it.
struct FontPickerSection {
    QString label;
    std::vector<model::FontFamilyInfo> families;
};

struct FontPickerList {
    // The brand fonts (by index into the brand list) that match: shown under
    // "Brand" with "All categories" only.
    std::vector<int> brand;
    // The catalogue's categories in order (or only the chosen one), each
    // with the families that match; categories without a match are left out.
    std::vector<FontPickerSection> sections;
    // True when no catalogue family matches ("No fonts match.").
    bool noMatch = false;
};

// `families` in catalogue order (fontFamilies()); `brandFamilies` the brand
// kit's font families in its order; `category` a category value or
// kAllFontCategories.
FontPickerList fontPickerList(const std::vector<model::FontFamilyInfo>& families, const QStringList& brandFamilies,
                              const QString& search, const QString& category);

// The weight's name ("Regular", "Bold") or, without one, its number.
QString fontWeightLabel(int weight);

// The missing-font line for a family that is neither built in nor imported.
std::optional<QString> missingFontLine(const QString& family);

// What the installed fonts dialog lists for a search.
struct InstalledFontRows {
    std::vector<int> shown;  // indexes into the families, at most 150
    int matches = 0;         // every family that matches
    // "Showing 150 of N. Search to find others." when more match than are shown.
    std::optional<QString> note;
    bool noMatch = false;
};
InstalledFontRows installedFontRows(const std::vector<engine::InstalledFamily>& families, const QString& search);

// "1 style", "3 styles".
QString installedStylesText(int faces);

// The warning toast after some faces were left out of an addition.
QString skippedStylesTitle(const QString& family);
QString skippedStylesText(const QStringList& skipped);

}  // namespace tovasco::ui::properties
