// The rules behind the font picker and the installed fonts dialog: which
// families are listed under which headings, the dialog's rows and notes.

#include "document/font_catalogue.h"
#include "features/properties/font_picker_logic.h"
#include "media/installed_fonts.h"

#include <gtest/gtest.h>

using namespace tovasco;
using namespace tovasco::ui::properties;

namespace {

// Only the name and category matter to the listing rules, so the CSS name repeats the family name,
// 400 is the one weight, and every other field keeps its default.
model::FontFamilyInfo family(const QString& name, const QString& category) {
    model::FontFamilyInfo f;
    f.family = name;
    f.cssFamily = name;
    f.category = category;
    f.weights = {400};
    return f;
}

// Flattens a list into one string per heading, so a whole result can be compared at once. Brand
// fonts print as indexes into the brand names given to fontPickerList: with {"Acme Sans",
// "Lorem"}, a search for "lorem" gives "Brand:1". "none" comes last and can follow brand fonts,
// because noMatch speaks of the catalogue sections only.
QStringList shape(const FontPickerList& list) {
    QStringList out;
    if (!list.brand.empty()) {
        QStringList brand;
        for (int i : list.brand) brand << QString::number(i);
        out << "Brand:" + brand.join(',');
    }
    for (const auto& s : list.sections) {
        QStringList names;
        for (const auto& f : s.families) names << f.family;
        out << s.label + ":" + names.join(',');
    }
    if (list.noMatch) out << "none";
    return out;
}

// Numbers aren't padded, so the names run "Family 0", "Family 1" up to count - 1 and a search for
// "Family 39" also finds 390 to 399. The face lists stay empty because the rows are chosen by
// name.
std::vector<engine::InstalledFamily> installed(int count, const QString& prefix) {
    std::vector<engine::InstalledFamily> out;
    for (int i = 0; i < count; ++i) out.push_back({prefix + QString::number(i), {}});
    return out;
}

}  // namespace

TEST(FontPickerList, FamiliesAreListedByCategoryInCatalogueOrder) {
    const std::vector<model::FontFamilyInfo> families = {
        family("Inter", "sans"),       family("Lora", "serif"),         family("Fira Code", "mono"),
        family("Caveat", "handwriting"), family("Roboto", "sans"),      family("Acme Display", "uploaded"),
    };
    const QStringList brand = {"Acme Sans", "Lorem"};
    struct Case {
        const char* what;
        QString search;
        QString category;
        QStringList shown;
    };
    // Headings have an order of their own: Fira Code comes before Caveat in the input, yet
    // Handwriting is expected before Monospace. Within a heading the input order holds, as with
    // Inter before Roboto. The "display" case finds nothing although a family is called Acme
    // Display, since its category is "uploaded" and names don't decide the category.
    const Case cases[] = {
        {"everything", "", kAllFontCategories,
         {"Brand:0,1", "Sans serif:Inter,Roboto", "Serif:Lora", "Handwriting:Caveat", "Monospace:Fira Code",
          "Imported:Acme Display"}},
        {"a search ignores case and finds parts of names", "RO", kAllFontCategories, {"Sans serif:Roboto"}},
        {"brand fonts match the search too", "acme", kAllFontCategories,
         {"Brand:0", "Imported:Acme Display"}},
        {"one category hides the brand fonts", "", "serif", {"Serif:Lora"}},
        {"a category with a search", "in", "sans", {"Sans serif:Inter"}},
        {"nothing in the catalogue, a brand font still listed", "lorem", kAllFontCategories, {"Brand:1", "none"}},
        {"nothing at all", "zzz", kAllFontCategories, {"none"}},
        {"an empty category", "", "display", {"none"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shape(fontPickerList(families, brand, c.search, c.category)), c.shown) << c.what;
}

TEST(FontPickerList, TheBuiltInCatalogueIsListedWhole) {
    const FontPickerList list = fontPickerList(model::fontFamilies(), {}, "", kAllFontCategories);
    size_t listed = 0;
    // Adding up the sections catches a built-in family whose category has no heading: it would be
    // listed nowhere and the sum would fall short of the catalogue.
    for (const auto& s : list.sections) listed += s.families.size();
    EXPECT_EQ(listed, model::fontFamilies().size());
    // front() on an empty vector is undefined, so the test has to stop here if there are no
    // sections.
    ASSERT_FALSE(list.sections.empty());
    EXPECT_EQ(list.sections.front().label, "Sans serif");
    EXPECT_EQ(list.sections.front().families.front().family, "Inter");
}

TEST(InstalledFontRows, AtMost150RowsWithANoteWhenMoreMatch) {
    struct Case {
        const char* what;
        int families;
        QString search;
        size_t rows;
        std::optional<QString> note;
        bool noMatch;
    };
    // The limit is tested on both sides: 150 matches fit and need no note, while 151 show 150 rows
    // and a note giving the full number of matches. The absent note is nullopt, not an empty
    // string. noMatch is also expected when nothing is installed and the search is empty.
    const Case cases[] = {
        {"400 matches", 400, "family", 150, "Showing 150 of 400. Search to find others.", false},
        {"exactly 150", 150, "", 150, std::nullopt, false},
        {"151", 151, "", 150, "Showing 150 of 151. Search to find others.", false},
        {"a narrow search", 400, "Family 39", 11, std::nullopt, false},  // 39, 390..399
        {"no match", 400, "serif", 0, std::nullopt, true},
        {"nothing installed", 0, "", 0, std::nullopt, true},
    };
    for (const Case& c : cases) {
        const auto families = installed(c.families, "Family ");
        const InstalledFontRows rows = installedFontRows(families, c.search);
        EXPECT_EQ(rows.shown.size(), c.rows) << c.what;
        EXPECT_EQ(rows.note, c.note) << c.what;
        EXPECT_EQ(rows.noMatch, c.noMatch) << c.what;
    }
    // The rows are the first matches, in the families' order.
    const auto families = installed(400, "Family ");
    // shown holds indexes into the families passed in, not names, so 400 matches give 0 to 149.
    const InstalledFontRows rows = installedFontRows(families, "");
    EXPECT_EQ(rows.shown.front(), 0);
    EXPECT_EQ(rows.shown.back(), 149);
}

TEST(FontTexts, WeightsStylesAndMissingFonts) {
    // A weight without a name of its own is shown as its number, as 450 is here.
    const std::pair<int, const char*> weights[] = {
        {100, "Thin"}, {400, "Regular"}, {600, "Semibold"}, {800, "Extra bold"}, {900, "Black"}, {450, "450"}};
    for (const auto& [w, name] : weights) EXPECT_EQ(fontWeightLabel(w), name) << w;
    EXPECT_EQ(installedStylesText(1), "1 style");
    EXPECT_EQ(installedStylesText(4), "4 styles");
    EXPECT_EQ(skippedStylesTitle("DejaVu Sans"), "Some styles of DejaVu Sans were skipped");
    // The reasons are joined with a full stop and a space, and none is added after the last one.
    EXPECT_EQ(skippedStylesText({"A is larger than 10 MB", "B is a font collection, which can't be used yet"}),
              "A is larger than 10 MB. B is a font collection, which can't be used yet");
    // nullopt means the family is known and no line is needed; an unknown family gets the line
    // naming the font used meanwhile.
    EXPECT_EQ(missingFontLine("Inter"), std::nullopt);
    EXPECT_EQ(missingFontLine("Nowhere Grotesk"),
              "Font missing. This text is using Inter until the font is imported.");
}
