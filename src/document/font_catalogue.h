#pragma once
// The built-in design font families (pure data, no font code) and the family
// registry questions the document and animation code ask. Imported families
// are added by the text engine when their faces are registered; the model only
// keeps their names and weights.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

namespace tovasco::model {

struct FontFamilyInfo {
    QString family;     // shown and stored in documents
    QString cssFamily;  // name of the face that serves it ("Inter Variable")
    QString category;   // "sans", "serif", "display", "handwriting", "mono" or "uploaded"
    std::vector<int> weights;  // ascending
    bool uploaded = false;
    bool operator==(const FontFamilyInfo&) const = default;
};

struct FontCategory {
    QString value;
    QString label;
};

inline const QString defaultFontFamily = QStringLiteral("Inter");
constexpr std::int64_t maxFontFileBytes = 10485760;  // 10 MB

// The built-in families in catalogue order.
const std::vector<FontFamilyInfo>& builtInFonts();

// The usable families: the built-in ones followed by the imported ones in the
// order they were first registered. A snapshot, safe to keep.
std::vector<FontFamilyInfo> fontFamilies();

// Replaces the imported families (called by the text engine's registry).
void setImportedFontFamilies(std::vector<FontFamilyInfo> families);

// The entry of fontFamilies() with that name, else the first one (Inter).
FontFamilyInfo getFontFamily(const QString& family);

// [lightest, heaviest] of getFontFamily(family)'s weights.
std::pair<int, int> fontWeightRange(const QString& family);

// The family's weight closest to `weight`; on a tie the lighter one.
int nearestFontWeight(const QString& family, double weight);

// True for a built-in family served by one variable font with more than one
// weight (weight animation is offered only then).
bool isVariableFontFamily(const QString& family);
bool isBuiltInFontFamily(const QString& family);
// Built in, or imported since the program started.
bool isKnownFontFamily(const QString& family);

// The CSS font text: "italic " when italic, the weight, the size in px, the
// CSS family in double quotes and a generic family:
// 700 48px "Inter Variable", sans-serif
QString cssFont(const QString& family, double weight, double size, bool italic);

const std::vector<FontCategory>& fontCategories();
const std::vector<std::pair<int, QString>>& fontWeightNames();
// "Regular" for 400; empty for a weight without a name.
QString fontWeightName(int weight);

// Accepted font file extensions, in lower case.
const QStringList& fontFileExtensions();

}  // namespace tovasco::model
