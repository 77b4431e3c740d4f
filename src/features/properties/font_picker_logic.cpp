/*
 * Filters font families and words the messages for the picker and the installed fonts dialog,
 * without holding any state. Both lists go through the same name match, so a search behaves alike
 * in either place. Brand fonts and installed families come back as indexes, which hold only for
 * the very list that was passed in, while catalogue families come back as copies.
 */
#include "features/properties/font_picker_logic.h"

#include "media/installed_fonts.h"

namespace tovasco::ui::properties {

bool matchesFontSearch(const QString& name, const QString& search) {
    // Spaces around the search don't count, so a search of spaces alone matches every name, as an
    // empty one does.
    const QString wanted = search.trimmed();
    return wanted.isEmpty() || name.contains(wanted, Qt::CaseInsensitive);
}

FontPickerList fontPickerList(const std::vector<model::FontFamilyInfo>& families, const QStringList& brandFamilies,
                              const QString& search, const QString& category) {
    FontPickerList list;
    const bool all = category == kAllFontCategories;
    if (all) {
        for (int i = 0; i < brandFamilies.size(); ++i)
            if (matchesFontSearch(brandFamilies[i], search)) list.brand.push_back(i);
    }
    for (const model::FontCategory& c : model::fontCategories()) {
        if (!all && c.value != category) continue;
        FontPickerSection section{c.label, {}};
        for (const model::FontFamilyInfo& f : families)
            if (f.category == c.value && matchesFontSearch(f.family, search)) section.families.push_back(f);
        if (!section.families.empty()) list.sections.push_back(std::move(section));
    }
    // Brand matches don't count here: a search that only a brand font meets fills `brand` and
    // still sets noMatch.
    list.noMatch = list.sections.empty();
    return list;
}

QString fontWeightLabel(int weight) {
    for (const auto& [w, name] : model::fontWeightNames())
        if (w == weight) return name;
    return QString::number(weight);
}

std::optional<QString> missingFontLine(const QString& family) {
    if (model::isKnownFontFamily(family)) return std::nullopt;
    return kFontMissingLine;
}

InstalledFontRows installedFontRows(const std::vector<engine::InstalledFamily>& families, const QString& search) {
    InstalledFontRows rows;
    for (int i = 0; i < static_cast<int>(families.size()); ++i) {
        if (!matchesFontSearch(families[static_cast<size_t>(i)].family, search)) continue;
        ++rows.matches;
        // Counting goes on past the limit so that the note can give the total: 400 matches list
        // the first 150 and read "Showing 150 of 400".
        if (static_cast<int>(rows.shown.size()) < engine::maxListedInstalledFamilies) rows.shown.push_back(i);
    }
    rows.noMatch = rows.matches == 0;
    if (rows.matches > engine::maxListedInstalledFamilies)
        rows.note = QStringLiteral("Showing ") + QString::number(engine::maxListedInstalledFamilies) +
                    QStringLiteral(" of ") + QString::number(rows.matches) +
                    QStringLiteral(". Search to find others.");
    return rows;
}

QString installedStylesText(int faces) {
    return QString::number(faces) + (faces == 1 ? QStringLiteral(" style") : QStringLiteral(" styles"));
}

QString skippedStylesTitle(const QString& family) { return QStringLiteral("Some styles of ") + family + QStringLiteral(" were skipped"); }

QString skippedStylesText(const QStringList& skipped) { return skipped.join(QStringLiteral(". ")); }

}  // namespace tovasco::ui::properties
