// Installed fonts, listed by fontconfig from a folder of real font files and
// copied into a project's assets.
#include "support/font_files.h"
#include "media/asset_store.h"
#include "media/font_import.h"
#include "media/installed_fonts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace tovasco::engine;

namespace {

using tovasco::test_support::collectionOf;
using tovasco::test_support::kDejaVu;
using tovasco::test_support::readFile;
using tovasco::test_support::writeFile;

// Builds a face with no font file behind it, so its path and PostScript name stay unset. With no
// style given, the style is made from the numbers, which lets a test name its expected picks:
// face(700, true) gets the style "700 Italic" and the full name "Family 700 Italic".
InstalledFace face(int weight, bool italic, const QString& style = {}) {
    InstalledFace f;
    f.family = QStringLiteral("Family");
    f.style = style.isEmpty() ? QString::number(weight) + (italic ? QStringLiteral(" Italic") : QString()) : style;
    f.fullName = QStringLiteral("Family ") + f.style;
    f.weight = weight;
    f.italic = italic;
    return f;
}

// Keeps the order of the faces, so comparing the result with an expected list also checks the
// order in which they were picked.
QStringList styles(const std::vector<InstalledFace>& faces) {
    QStringList out;
    for (const auto& f : faces) out.append(f.style);
    return out;
}

}  // namespace

TEST(InstalledFonts, StyleNamesGiveWeightAndItalic) {
    struct Case {
        const char* style;
        int weight;
        bool italic;
    };
    // "Semi Bold", "Demi-Bold" and "Extra Bold" contain the word Bold but have weights of their
    // own, while "Boldface" only starts with those letters and stays at 400. Words may be joined,
    // spaced or hyphenated. Oblique counts as italic, and an empty name means 400 upright.
    const Case cases[] = {
        {"Thin", 100, false},          {"Hairline", 100, false},      {"ExtraLight Italic", 200, true},
        {"Extra Light", 200, false},   {"ultra-light", 200, false},   {"Light Oblique", 300, true},
        {"Semi Bold", 600, false},     {"SemiBold", 600, false},      {"Demi-Bold Italic", 600, true},
        {"ExtraBold", 800, false},     {"Extra Bold", 800, false},    {"Ultra Bold", 800, false},
        {"Ultra-Bold", 800, false},    {"Bold", 700, false},          {"Bold Oblique", 700, true},
        {"Medium", 500, false},        {"Heavy", 900, false},         {"Black Italic", 900, true},
        {"Regular", 400, false},       {"Book", 400, false},          {"Boldface", 400, false},
        {"Italic", 400, true},         {"", 400, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(weightFromStyleName(QString::fromUtf8(c.style)), c.weight) << c.style;
        EXPECT_EQ(isItalicStyleName(QString::fromUtf8(c.style)), c.italic) << c.style;
    }
}

TEST(InstalledFonts, FacesArePickedForRegularBoldAndTheirItalics) {
    struct Case {
        const char* what;
        std::vector<InstalledFace> faces;
        QStringList picked;
    };
    // Picks come in the order regular, bold, regular italic, bold italic, and a face that serves
    // twice is listed once. In the tie row 300 and 500 are both 100 away from 400, so the earlier
    // A is the regular face, and B is then the nearer one to 700. In the Black row the one upright
    // face and the one italic face each fill both of their places.
    const std::vector<Case> cases = {
        {"regular, medium and bold", {face(400, false, "Regular"), face(500, false, "Medium"), face(700, false, "Bold")},
         {"Regular", "Bold"}},
        {"light alone", {face(300, false, "Light")}, {"Light"}},
        {"regular and italic", {face(400, false, "Regular"), face(400, true, "Italic")}, {"Regular", "Italic"}},
        {"a whole family",
         {face(100, false), face(400, false), face(700, false), face(900, false), face(400, true), face(700, true),
          face(900, true)},
         {"400", "700", "400 Italic", "700 Italic"}},
        {"the earlier face on a tie", {face(300, false, "A"), face(500, false, "B")}, {"A", "B"}},
        {"a heavier face already chosen", {face(900, false, "Black"), face(800, true, "ExtraBold Italic")},
         {"Black", "ExtraBold Italic"}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(styles(pickInstalledFaces(c.faces)), c.picked) << c.what;
}

TEST(InstalledFonts, FileKindsComeFromTheFirstFourBytes) {
    // The row that starts with a zero byte passes its length of 8, because a QByteArray made from
    // a plain literal ends at the first zero and would be empty here. A collection (ttcf) gives no
    // kind, and neither do fewer than four bytes.
    const std::pair<QByteArray, std::optional<QString>> cases[] = {
        {"wOF2....", "woff2"},
        {"wOFF....", "woff"},
        {"OTTO....", "otf"},
        {"true....", "ttf"},
        {QByteArray("\x00\x01\x00\x00....", 8), "ttf"},
        {"ttcf....", std::nullopt},
        {"wOF", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [bytes, kind] : cases) EXPECT_EQ(sniffFontKind(bytes), kind) << bytes.toStdString();
    EXPECT_EQ(sniffFontKind(readFile(kDejaVu + "DejaVuSans.ttf")), QString("ttf"));
}

TEST(InstalledFonts, SavedFileNamesKeepOnlySafeCharacters) {
    // In these rows each replaced character becomes one hyphen, and dots at the start are dropped.
    // So "../../etc/passwd" turns into "..-..-etc-passwd" and then loses its two leading dots,
    // while the inner dots stay. When nothing is left, as with "...", the name is "font".
    const std::pair<QString, QString> cases[] = {
        {"DejaVuSans-Bold", "DejaVuSans-Bold.ttf"},
        {"../../etc/passwd", "-..-etc-passwd.ttf"},
        {"My Font/Bold\\Italic", "My-Font-Bold-Italic.ttf"},
        {"Schön Grotesk", "Sch-n-Grotesk.ttf"},
        {"...", "font.ttf"},
    };
    for (const auto& [postscript, name] : cases) {
        InstalledFace f;
        f.postscriptName = postscript;
        EXPECT_EQ(installedFaceFileName(f, "ttf"), name) << postscript.toStdString();
    }
    // Without a PostScript name the file name is made from the full name, with the space replaced
    // in the same way.
    InstalledFace unnamed;
    unnamed.fullName = QStringLiteral("Family Regular");
    EXPECT_EQ(installedFaceFileName(unnamed, "otf"), "Family-Regular.otf");
}

// Gives each test a fresh folder of DejaVu files and the families listed from it. Beside ordinary
// fonts the folder holds one face that is too large and one collection, so tests can reach both
// the accepting and the refusing paths of addInstalledFamily.
class InstalledFontFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf",
                                 "DejaVuSans-ExtraLight.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"})
            ASSERT_TRUE(QFile::copy(kDejaVu + name, dir_.filePath(name))) << name;
        // A bold face over the size limit, still a font fontconfig lists.
        QByteArray big = readFile(kDejaVu + "DejaVuSans-Bold.ttf");
        // 12 MB is above the 10 MB named in the skip sentence. The zeros go after the font's own
        // data, so the offsets of its tables still hold.
        big.append(QByteArray(12 * 1024 * 1024 - big.size(), '\0'));
        writeFile(dir_.filePath("DejaVuSans-Bold.ttf"), big);
        writeFile(dir_.filePath("DejaVuSansMono.ttc"), collectionOf(readFile(kDejaVu + "DejaVuSansMono.ttf")));
        // Listing comes last because it has to find every file written above.
        families_ = listInstalledFamilies({dir_.path()});
    }

    // Returns a reference into families_, valid until that list changes. An unknown name is
    // recorded as a failure but doesn't end the test, so there must still be something to return.
    const InstalledFamily& family(const QString& name) {
        for (const auto& f : families_)
            if (f.family == name) return f;
        ADD_FAILURE() << "no family " << name.toStdString();
        // Static, so that the returned reference outlives the call.
        static const InstalledFamily none;
        return none;
    }

    // Deletes the folder when the fixture is destroyed. The listed faces carry paths into it, so
    // they can be imported only while the test runs.
    QTemporaryDir dir_;
    std::vector<InstalledFamily> families_;
};

TEST_F(InstalledFontFolder, FamiliesAreGroupedAndSortedByName) {
    QStringList names;
    for (const auto& f : families_) names.append(f.family);
    EXPECT_EQ(names, QStringList({"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"}));
    QStringList sans;
    for (const auto& f : family("DejaVu Sans").faces)
        sans.append(f.style + ' ' + QString::number(f.weight) + (f.italic ? " italic" : ""));
    // Upright faces come first by weight, then the italic ones by weight; sorting by weight alone
    // would put Oblique 400 before Bold 700.
    EXPECT_EQ(sans, QStringList({"ExtraLight 200", "Book 400", "Bold 700", "Oblique 400 italic",
                                 "Bold Oblique 700 italic"}));
    // Index 1 relies on the order checked above, where Book follows ExtraLight.
    const InstalledFace& book = family("DejaVu Sans").faces[1];
    EXPECT_EQ(book.fullName, "DejaVu Sans");
    EXPECT_EQ(book.postscriptName, "DejaVuSans");
    EXPECT_EQ(book.filePath, dir_.filePath("DejaVuSans.ttf"));
}

TEST_F(InstalledFontFolder, AddingCopiesTheChosenFacesAndSkipsTooLargeOnes) {
    AssetStore assets;
    const InstalledFamilyResult first = addInstalledFamily(family("DejaVu Sans"), assets);
    EXPECT_EQ(first.family, "DejaVu Sans");
    // Of the five faces four are picked: 400, 700 and their italics. Bold is too large, which
    // leaves three. ExtraLight was not picked, so it isn't reported as skipped either.
    EXPECT_EQ(first.added, 3);
    EXPECT_EQ(first.skipped, QStringList({"DejaVu Sans Bold is larger than 10 MB"}));
    QStringList copied;
    for (const auto& font : assets.fontAssets())
        copied.append(font->name + ' ' + QString::number(font->weight.value_or(0)) + ' ' + font->style.value_or(""));
    // The store lists the newest font first, so this is the order of the picks turned round.
    EXPECT_EQ(copied, QStringList({"DejaVuSans-BoldOblique.ttf 700 italic", "DejaVuSans-Oblique.ttf 400 italic",
                                   "DejaVuSans.ttf 400 normal"}));
    for (const auto& font : assets.fontAssets()) EXPECT_EQ(font->family, "DejaVu Sans");

    // A second time nothing is copied, and the family is still the one to use.
    const InstalledFamilyResult again = addInstalledFamily(family("DejaVu Sans"), assets);
    EXPECT_EQ(again.family, "DejaVu Sans");
    EXPECT_EQ(again.added, 0);
    // Faces that are already in the store aren't named here; the oversized one is, as on the first
    // call.
    EXPECT_EQ(again.skipped, QStringList({"DejaVu Sans Bold is larger than 10 MB"}));
    EXPECT_EQ(assets.fontAssets().size(), 3u);
}

TEST_F(InstalledFontFolder, ACollectionAloneCannotBeAdded) {
    AssetStore assets;
    try {
        addInstalledFamily(family("DejaVu Sans Mono"), assets);
        // Reached only when nothing was thrown; the expected path goes to the handler below.
        FAIL() << "a collection was added";
    } catch (const InstalledFontsError& e) {
        EXPECT_EQ(e.sentence(), "DejaVu Sans Mono couldn't be added: DejaVu Sans Mono is a font collection, "
                                "which can't be used yet.");
    }
    EXPECT_TRUE(assets.fontAssets().empty());
    try {
        // A family without faces gets a sentence of its own, since there is no face to give a
        // reason.
        addInstalledFamily(InstalledFamily{QStringLiteral("Empty"), {}}, assets);
        FAIL() << "an empty family was added";
    } catch (const InstalledFontsError& e) {
        EXPECT_EQ(e.sentence(), "Empty has no faces that can be used.");
    }
}

TEST_F(InstalledFontFolder, AFamilyNamedLikeABuiltInOneIsImportedBesideIt) {
    // An installed family that shares the name of a built-in one.
    InstalledFamily inter = family("DejaVu Serif");
    inter.family = QStringLiteral("Inter");
    // The name is held by the family and again by each face, so both are changed to keep them in
    // agreement. The fixture's own list is untouched, because inter is a copy.
    for (auto& f : inter.faces) f.family = inter.family;
    // The suffix expected below depends on this name being built in, so the test stops here if it
    // isn't.
    ASSERT_TRUE(importedFontRegistry().isBuiltInFontFamily("Inter"));
    AssetStore assets;
    const InstalledFamilyResult first = addInstalledFamily(inter, assets);
    EXPECT_EQ(first.family, "Inter (imported)");
    EXPECT_EQ(first.added, 2);
    // The second call must find the faces under the name they were given, not under "Inter", or it
    // would import them once more.
    const InstalledFamilyResult again = addInstalledFamily(inter, assets);
    EXPECT_EQ(again.family, "Inter (imported)");
    EXPECT_EQ(again.added, 0);
    EXPECT_TRUE(again.skipped.isEmpty());
}

// Called without folders, the listing covers the fonts of the machine, so DejaVu Sans has to be
// installed there.
TEST(InstalledFonts, TheSystemsOwnFontsAreListed) {
    bool dejaVu = false;
    for (const auto& f : listInstalledFamilies()) dejaVu = dejaVu || f.family == "DejaVu Sans";
    EXPECT_TRUE(dejaVu);
}

TEST(InstalledFonts, AFamilyWhoseFacesAllFailToImportIsRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Broken.ttf");
    // The first four bytes are those of a TTF, as in the table of file kinds above, but no font
    // tables follow. The file therefore gets past the check of its kind and fails when it is read
    // as a font.
    writeFile(path, QByteArray("\x00\x01\x00\x00", 4) + QByteArray(64, 'x'));
    InstalledFace broken = face(400, false, "Regular");
    broken.family = QStringLiteral("Broken Sans");
    broken.fullName = QStringLiteral("Broken Sans Regular");
    broken.postscriptName = QStringLiteral("BrokenSans-Regular");
    broken.filePath = path;
    AssetStore assets;
    try {
        addInstalledFamily(InstalledFamily{QStringLiteral("Broken Sans"), {broken}}, assets);
        FAIL() << "a family with no usable face was added";
    } catch (const InstalledFontsError& e) {
        // Only the start of the sentence is fixed here; the reason after it may change its
        // wording.
        EXPECT_TRUE(e.sentence().startsWith("Broken Sans couldn't be added: ")) << e.sentence().toStdString();
    }
    EXPECT_TRUE(assets.fontAssets().empty());
}
