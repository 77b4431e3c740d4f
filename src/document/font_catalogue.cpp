/*
 * Answers questions about font families from two sources: a fixed built-in table and a list of
 * imported families that can be replaced at run time. The built-in table is only read after its
 * first use and needs no lock, while the imported list is touched only under one mutex. Lookups
 * search the built-in table first and then the imported list, and the ones that return an entry
 * hand out a copy. Unknown names fall back to the first built-in family, so weight and CSS queries
 * still give a usable answer.
 */
#include "document/font_catalogue.h"

#include "base/numbers.h"

#include <cmath>
#include <mutex>

namespace tovasco::model {

namespace {

// Both ends are included, in steps of 100: 300 to 700 gives 300, 400, 500, 600, 700. The ascending
// order is what fontWeightRange and nearestFontWeight rely on.
std::vector<int> range(int from, int to) {
    std::vector<int> out;
    for (int w = from; w <= to; w += 100) out.push_back(w);
    return out;
}

// The " Variable" ending on the CSS name is more than a label: isVariableFontFamily recognises
// these families by it.
FontFamilyInfo variable(const char* family, const char* category, int from, int to) {
    return {QString::fromUtf8(family), QString::fromUtf8(family) + " Variable", QString::fromUtf8(category),
            range(from, to), false};
}

// For families with separate faces per weight. List the weights in ascending order, as nothing
// sorts them.
FontFamilyInfo fixed(const char* family, const char* category, std::vector<int> weights) {
    return {QString::fromUtf8(family), QString::fromUtf8(family), QString::fromUtf8(category), std::move(weights),
            false};
}

// Guards importedFamilies(). It is not recursive, so code holding it must not call fontFamilies,
// getFontFamily or isKnownFontFamily, which lock it themselves. Being a local static, it is
// created on first use and does not depend on start-up order between source files.
std::mutex& importedMutex() {
    static std::mutex m;
    return m;
}

// Hold importedMutex() for as long as the returned reference, or anything inside it, is in use.
std::vector<FontFamilyInfo>& importedFamilies() {
    static std::vector<FontFamilyInfo> families;
    return families;
}

}  // namespace

// The first entry doubles as the fallback of getFontFamily, so it must stay the default family,
// and the table must not be empty.
const std::vector<FontFamilyInfo>& builtInFonts() {
    static const std::vector<FontFamilyInfo> fonts = {
        variable("Inter", "sans", 100, 900),
        fixed("Poppins", "sans", {400, 500, 600, 700, 800}),
        variable("Manrope", "sans", 200, 800),
        variable("Raleway", "sans", 100, 900),
        variable("Space Grotesk", "sans", 300, 700),
        variable("Playfair Display", "serif", 400, 900),
        fixed("DM Serif Display", "serif", {400}),
        fixed("Bebas Neue", "display", {400}),
        variable("Montserrat", "sans", 100, 900),
        variable("Open Sans", "sans", 300, 800),
        fixed("Lato", "sans", {400, 700, 900}),
        variable("Nunito", "sans", 200, 1000),
        variable("DM Sans", "sans", 100, 1000),
        variable("Work Sans", "sans", 100, 900),
        variable("Outfit", "sans", 100, 900),
        variable("Rubik", "sans", 300, 900),
        variable("Lora", "serif", 400, 700),
        variable("Merriweather", "serif", 300, 900),
        variable("EB Garamond", "serif", 400, 800),
        variable("Cormorant Garamond", "serif", 300, 700),
        fixed("Anton", "display", {400}),
        variable("Oswald", "display", 200, 700),
        fixed("Archivo Black", "display", {400}),
        fixed("Abril Fatface", "display", {400}),
        fixed("Righteous", "display", {400}),
        fixed("Pacifico", "handwriting", {400}),
        variable("Caveat", "handwriting", 400, 700),
        variable("Dancing Script", "handwriting", 400, 700),
        fixed("Permanent Marker", "handwriting", {400}),
        fixed("Space Mono", "mono", {400, 700}),
        variable("Fraunces", "serif", 100, 900),
        fixed("Instrument Serif", "serif", {400}),
        variable("Unbounded", "display", 200, 900),
        variable("Syne", "display", 400, 800),
        fixed("Bungee", "display", {400}),
        variable("JetBrains Mono", "mono", 100, 800),
    };
    return fonts;
}

std::vector<FontFamilyInfo> fontFamilies() {
    std::vector<FontFamilyInfo> out = builtInFonts();
    std::lock_guard lock(importedMutex());
    // A reference is enough here because the lock lasts until the copy into `out` is done.
    const auto& imported = importedFamilies();
    out.insert(out.end(), imported.begin(), imported.end());
    return out;
}

// Replaces the whole list, so the caller passes all imported families each time and not just the
// new ones.
void setImportedFontFamilies(std::vector<FontFamilyInfo> families) {
    std::lock_guard lock(importedMutex());
    importedFamilies() = std::move(families);
}

// Built-in families win over imported ones of the same name. Returning a copy matters: a reference
// into the imported list could dangle as soon as setImportedFontFamilies runs on another thread.
FontFamilyInfo getFontFamily(const QString& family) {
    for (const auto& f : builtInFonts())
        if (f.family == family) return f;
    {
        std::lock_guard lock(importedMutex());
        for (const auto& f : importedFamilies())
            if (f.family == family) return f;
    }
    return builtInFonts().front();
}

std::pair<int, int> fontWeightRange(const QString& family) {
    const FontFamilyInfo info = getFontFamily(family);
    // An imported family may come without weights; front() and back() on an empty list would be
    // undefined, so it counts as regular only.
    if (info.weights.empty()) return {400, 400};
    return {info.weights.front(), info.weights.back()};
}

int nearestFontWeight(const QString& family, double weight) {
    const FontFamilyInfo info = getFontFamily(family);
    if (info.weights.empty()) return 400;
    // NaN and infinity have no meaningful distance, so the lightest weight is taken.
    if (!std::isfinite(weight)) return info.weights.front();
    int best = info.weights.front();
    double bestDistance = std::abs(weight - best);
    for (int w : info.weights) {
        const double d = std::abs(weight - w);
        // Strictly less, so an equal distance keeps the earlier, lighter weight. With 400, 700 and
        // 900 on offer, 800 lies 100 from both neighbours and gives 700; 820 gives 900.
        if (d < bestDistance) {
            best = w;
            bestDistance = d;
        }
    }
    return best;
}

// Imported families give false even when their file holds several weights, because only the
// built-in table is searched.
bool isVariableFontFamily(const QString& family) {
    for (const auto& f : builtInFonts())
        if (f.family == family) return f.cssFamily.endsWith(" Variable") && f.weights.size() > 1;
    return false;
}

bool isBuiltInFontFamily(const QString& family) {
    for (const auto& f : builtInFonts())
        if (f.family == family) return true;
    return false;
}

bool isKnownFontFamily(const QString& family) {
    // Checked before the lock is taken, so built-in names never wait for the mutex.
    if (isBuiltInFontFamily(family)) return true;
    std::lock_guard lock(importedMutex());
    for (const auto& f : importedFamilies())
        if (f.family == family) return true;
    return false;
}

QString cssFont(const QString& family, double weight, double size, bool italic) {
    // An unknown family yields the fallback's CSS name here, not the name that was asked for.
    const FontFamilyInfo info = getFontFamily(family);
    // Only serif and mono have a generic of their own; display, handwriting and imported families
    // end up with sans-serif.
    const char* generic = info.category == "serif"  ? "serif"
                          : info.category == "mono" ? "monospace"
                                                    : "sans-serif";
    QString out;
    if (italic) out += "italic ";
    out += base::formatNumberQ(weight) + " " + base::formatNumberQ(size) + "px \"" + info.cssFamily + "\", " +
           QString::fromLatin1(generic);
    return out;
}

// The values match FontFamilyInfo::category. No built-in family uses "uploaded"; it is there for
// imported ones.
const std::vector<FontCategory>& fontCategories() {
    static const std::vector<FontCategory> categories = {
        {"sans", "Sans serif"}, {"serif", "Serif"},          {"display", "Display"},
        {"handwriting", "Handwriting"}, {"mono", "Monospace"}, {"uploaded", "Imported"},
    };
    return categories;
}

const std::vector<std::pair<int, QString>>& fontWeightNames() {
    static const std::vector<std::pair<int, QString>> names = {
        {100, "Thin"},    {200, "Extra light"}, {300, "Light"},      {400, "Regular"},
        {500, "Medium"},  {600, "Semibold"},    {700, "Bold"},       {800, "Extra bold"},
        {900, "Black"},   {1000, "Extra black"},
    };
    return names;
}

// Exact matches only: 450 gives an empty string rather than the nearest name, so pass a weight
// through nearestFontWeight first if a name is needed.
QString fontWeightName(int weight) {
    for (const auto& [w, name] : fontWeightNames())
        if (w == weight) return name;
    return {};
}

const QStringList& fontFileExtensions() {
    static const QStringList extensions = {"ttf", "otf", "woff", "woff2"};
    return extensions;
}

}  // namespace tovasco::model
