/*
 * Exercises the font engine with the compiled-in font files: loading, shaping, outlines, fallback
 * faces, imports, metrics and licences, and the text layout that measures through it. Most checks
 * shape a short sample and compare widths, glyphs or face pointers, so they test relations between
 * results more than fixed numbers. Imported families and the installed measurer are state shared
 * by the whole process; the fixture installs the measurer before each test and clears both
 * afterwards. Import tests take their bytes from the compiled-in resources or from the test data
 * folder and register them under new family names.
 */
#include "text/font_engine.h"

#include <QFile>
#include <QDir>
#include <gtest/gtest.h>

#include <future>
#include <thread>

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to sit in the
// namespace QString lives in. The macros open that namespace when Qt is built with one and expand
// to nothing otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace tovasco;
using namespace tovasco::engine;

namespace {

// The default size of 100 makes widths read as hundredths of an em: an advance of 600 units in a
// 1000-unit font measures 60.
model::MeasureFont font(const QString& family, double weight = 400, double size = 100, bool italic = false) {
    return {family, weight, size, italic};
}

// Gives an empty array when the file can't be opened, so callers test isEmpty() before using the
// bytes.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first compiled-in file of a package (resources are ready once a family loaded).
QByteArray builtInFile(const QString& package, const QString& contains) {
    loadFont("Inter");
    const QString dir = ":/fonts/" + package;
    // The match is on a part of the file name, and the first hit in directory order wins. No hit
    // gives an empty array.
    for (const QString& name : QDir(dir).entryList(QDir::Files))
        if (name.contains(contains)) return readFile(dir + "/" + name);
    return {};
}

class FontEngineTest : public ::testing::Test {
protected:
    void SetUp() override { installTextMeasurer(); }
    // Runs after failed tests too, so an import left behind by an early ASSERT can't change the
    // family list the next test sees.
    void TearDown() override {
        clearImportedFonts();
        model::installTextMeasurer(nullptr);
    }
};

TEST_F(FontEngineTest, EveryCatalogueFamilyLoadsAndShapesWithItsOwnFace) {
    for (const auto& info : model::builtInFonts()) {
        SCOPED_TRACE(info.family.toStdString());
        EXPECT_TRUE(loadFont(info.family));
        // Two families get an upper-case sample. Both samples have twelve characters, and the
        // checks below want one glyph for each.
        const QString sample = info.family == "Bebas Neue" || info.family == "Bungee" ? "HAMBURG 2026" : "Hamburg 2026";
        const ShapedText shaped = shapeText(font(info.family, info.weights.front()), sample);
        // An ASSERT, because the weight-axis check below reads front() of this list.
        ASSERT_EQ(shaped.glyphs.size(), static_cast<size_t>(sample.size()));
        for (const ShapedGlyph& g : shaped.glyphs) {
            EXPECT_NE(g.glyph, 0u);  // no missing-glyph boxes
            // The face's own name may be longer than the catalogue's, so only its beginning has to
            // match. A glyph taken from a fallback face would fail here.
            EXPECT_TRUE(faceFamilyName(g.face).startsWith(info.family)) << faceFamilyName(g.face).toStdString();
        }
        EXPECT_GT(shaped.width, 100);
        EXPECT_FALSE(textPath(font(info.family), sample).isEmpty());
        EXPECT_EQ(faceHasWeightAxis(shaped.glyphs.front().face), model::isVariableFontFamily(info.family));
        EXPECT_FALSE(fontLicenceText(info.family).isEmpty());
    }
}

TEST_F(FontEngineTest, VariableWeightsAreExactIncludingInBetweenOnes) {
    for (const QString family : {"Inter", "Montserrat", "Oswald"}) {
        SCOPED_TRACE(family.toStdString());
        // The outline of a lone "l" is about as wide as its stem, so its bounding box follows the
        // weight directly.
        auto stem = [&](double weight) { return textPath(font(family, weight), "l").boundingRect().width(); };
        const double w600 = stem(600);
        const double w650 = stem(650);
        const double w700 = stem(700);
        // Both comparisons are strict: if 650 were rounded to the 600 or the 700 instance, one of
        // them would see equal widths and fail.
        EXPECT_GT(w650, w600);
        EXPECT_LT(w650, w700);
        EXPECT_GT(shapeText(font(family, 900), "Hamburg").width, shapeText(font(family, 400), "Hamburg").width);
    }
}

TEST_F(FontEngineTest, StaticFamiliesPickTheirNearestFaceAndSlantMissingItalics) {
    // Poppins ships five weights: 650 takes the 700 face (heavier first above 500).
    const auto w650 = shapeText(font("Poppins", 650), "Hamburg").width;
    EXPECT_DOUBLE_EQ(w650, shapeText(font("Poppins", 700), "Hamburg").width);
    // Shows that the two faces really differ in width; without it the equality above could hold
    // for any choice of face.
    EXPECT_NE(w650, shapeText(font("Poppins", 400), "Hamburg").width);
    // Instrument Serif has a real italic; Lora is slanted.
    EXPECT_FALSE(shapeText(font("Instrument Serif", 400, 100, true), "a").syntheticItalic);
    EXPECT_TRUE(shapeText(font("Lora", 400, 100, true), "a").syntheticItalic);
    const QRectF upright = textPath(font("Lora"), "l").boundingRect();
    const QRectF slanted = textPath(font("Lora", 400, 100, true), "l").boundingRect();
    // Slanting moves the top of the stem sideways against its foot, so the bounding box of the
    // same letter grows, here by more than 5 px at size 100.
    EXPECT_GT(slanted.width(), upright.width() + 5);
    // Fraunces ships its variable italic.
    EXPECT_FALSE(shapeText(font("Fraunces", 500, 100, true), "a").syntheticItalic);
}

TEST_F(FontEngineTest, UnknownFamiliesUseTheDefaultFamily) {
    EXPECT_FALSE(loadFont("No Such Family"));
    // loadFont reports the failure, yet shaping still gives a result: the same width as Inter.
    EXPECT_DOUBLE_EQ(shapeText(font("No Such Family"), "Hamburg").width, shapeText(font("Inter"), "Hamburg").width);
}

TEST_F(FontEngineTest, MissingGlyphsFallBackToAnInstalledFont) {
    const char32_t alef = 0x05D0;  // Hebrew: none of the design fonts has it
    const FontFacePtr face = faceForCodePoint(font("Inter"), alef);
    ASSERT_TRUE(face) << "no installed font covers Hebrew (fonts-dejavu-core)";
    EXPECT_NE(faceFamilyName(face), "Inter");
    // The bytes D7 90 are U+05D0 in UTF-8. The literal is split before "b" because b is a hex
    // digit and would otherwise be read as part of the \x90 escape.
    const ShapedText shaped = shapeText(font("Inter"), QString::fromUtf8("a\xD7\x90" "b"));
    ASSERT_EQ(shaped.glyphs.size(), 3u);
    // Shaping has to pick the very face that faceForCodePoint returned, compared by pointer, while
    // the letters on either side stay in Inter.
    EXPECT_EQ(shaped.glyphs[1].face, face);
    EXPECT_NE(shaped.glyphs[1].glyph, 0u);
    EXPECT_EQ(faceFamilyName(shaped.glyphs[0].face), "Inter");
    EXPECT_EQ(faceFamilyName(shaped.glyphs[2].face), "Inter");
}

TEST_F(FontEngineTest, FontFilesAreValidatedByNameAndSize) {
    // The extension decides, in any letter case, and the message repeats the name as it was given.
    EXPECT_EQ(validateFontFile("logo.PNG", 100), "logo.PNG must be a TTF, OTF, WOFF or WOFF2 font.");
    EXPECT_EQ(validateFontFile("noextension", 100), "noextension must be a TTF, OTF, WOFF or WOFF2 font.");
    EXPECT_EQ(validateFontFile("empty.ttf", 0), "empty.ttf is empty.");
    // 11 * 1024 * 1024 is 11534336 bytes, over the limit of 10 * 1024 * 1024 = 10485760. A file of
    // exactly 10485760 bytes is still accepted by the next check.
    EXPECT_EQ(validateFontFile("big.otf", 11 * 1024 * 1024), "big.otf exceeds the 10 MB font limit.");
    EXPECT_EQ(validateFontFile("limit.WOFF2", 10485760), std::nullopt);
    // Only the part after the last dot counts as the extension.
    EXPECT_EQ(validateFontFile("a.b.woff", 1), std::nullopt);
}

TEST_F(FontEngineTest, ImportedWoff2AndOtfRegisterUnderTheirFamily) {
    const QByteArray woff2 = builtInFile("righteous", "latin-400-normal");
    ASSERT_FALSE(woff2.isEmpty());
    const ImportedFontResult brand = loadImportedFont("Brand", woff2, 400);
    ASSERT_TRUE(brand.face) << brand.error.toStdString();
    EXPECT_TRUE(model::isKnownFontFamily("Brand"));
    // An imported family is appended after the families already in the list.
    EXPECT_EQ(model::fontFamilies().back().family, "Brand");
    EXPECT_EQ(model::getFontFamily("Brand").category, "uploaded");
    EXPECT_EQ(model::cssFont("Brand", 400, 10, false), "400 10px \"Brand\", sans-serif");
    EXPECT_EQ(shapeText(font("Brand"), "R").glyphs.at(0).face, brand.face);

    const QByteArray otf = readFile(QStringLiteral(TOVASCO_TEST_DATA) + "/text/SampleCff.otf");
    ASSERT_FALSE(otf.isEmpty());
    const ImportedFontResult sample = loadImportedFont("Sample", otf);
    ASSERT_TRUE(sample.face) << sample.error.toStdString();
    const ShapedText ab = shapeText(font("Sample", 400, 100), "AB");
    ASSERT_EQ(ab.glyphs.size(), 2u);
    // (600 + 640) / 1000 * 100 = 124.
    EXPECT_DOUBLE_EQ(ab.width, 124);  // advances 600 + 640 per 1000 units
    EXPECT_NEAR(textPath(font("Sample", 400, 100), "A").boundingRect().width(), 50, 1e-6);
    EXPECT_EQ(model::getFontFamily("Sample").weights.size(), 9u);  // no weight given: 100-900

    // A failed import gives a null face and a message naming the family, and registers nothing.
    const ImportedFontResult broken = loadImportedFont("Broken", QByteArray("not a font at all, no."));
    EXPECT_FALSE(broken.face);
    EXPECT_EQ(broken.error, "Broken couldn't be read as a font.");
    EXPECT_FALSE(model::isKnownFontFamily("Broken"));
}

TEST_F(FontEngineTest, ImportedFamiliesAreNumberedAndKeepTheirWeights) {
    const QByteArray regular = builtInFile("lato", "latin-400-normal");
    const QByteArray bold = builtInFile("lato", "latin-700-normal");
    // A free name comes back unchanged; a taken one gets the first free number, starting at 2.
    // Asking doesn't reserve the name, only the import does.
    EXPECT_EQ(uniqueFontFamilyName("Brand"), "Brand");
    ASSERT_TRUE(loadImportedFont(uniqueFontFamilyName("Brand"), regular, 400).face);
    const QString second = uniqueFontFamilyName("Brand");
    EXPECT_EQ(second, "Brand 2");
    ASSERT_TRUE(loadImportedFont(second, regular).face);
    EXPECT_EQ(uniqueFontFamilyName("Brand"), "Brand 3");
    // Built-in names count as taken too.
    EXPECT_EQ(uniqueFontFamilyName("Inter"), "Inter 2");

    // Importing under a registered name adds a face to that family instead of making a new one.
    const ImportedFontResult boldFace = loadImportedFont("Brand", bold, 700);
    EXPECT_EQ(model::getFontFamily("Brand").weights, (std::vector<int>{400, 700}));
    const double boldWidth = shapeText(font("Brand", 700), "Hamburg").width;
    EXPECT_NE(boldWidth, shapeText(font("Brand", 400), "Hamburg").width);

    // Removing one of two faces keeps the family with the other face's weight.
    const auto regularFace = shapeText(font("Brand", 400), "H").glyphs.at(0).face;
    removeImportedFontFace("Brand", regularFace);
    EXPECT_EQ(model::getFontFamily("Brand").weights, (std::vector<int>{700}));
    // With only the 700 face left, a request for 400 is drawn with it and measures the same as
    // bold.
    EXPECT_DOUBLE_EQ(shapeText(font("Brand", 400), "Hamburg").width, boldWidth);
    // Taking away the last face removes the family itself, but not its numbered neighbour.
    removeImportedFontFace("Brand", boldFace.face);
    EXPECT_FALSE(model::isKnownFontFamily("Brand"));
    EXPECT_TRUE(model::isKnownFontFamily("Brand 2"));
    removeImportedFontFamily("Brand 2");
    EXPECT_EQ(model::fontFamilies().size(), model::builtInFonts().size());
}

TEST_F(FontEngineTest, ImportingClearsLayoutsMeasuredWithTheStandInFont) {
    model::TextBlock block;
    block.text = "Hamburg";
    block.font.family = "Brand";
    block.font.size = 40;
    const double before = model::layoutText(block)->width;  // measured as Inter
    ASSERT_TRUE(loadImportedFont("Brand", builtInFile("bungee", "latin-400-normal"), 400).face);
    // The block is unchanged since the first call, so a layout kept from before the import would
    // return the old width.
    EXPECT_NE(model::layoutText(block)->width, before);
}

TEST_F(FontEngineTest, LayoutMeasuresWithShapedAdvances) {
    model::TextBlock block;
    block.text = "Hamburg fonts";
    block.font.size = 50;
    block.font.letterSpacing = 3;
    block.autoWidth = true;
    const auto layout = model::layoutText(block);
    const auto& line = layout->lines.at(0);
    const double shaped = shapeText(font("Inter", 400, 50), block.text).width;
    // Spacing goes between characters only: 13 characters have 12 gaps, which adds 36 px at a
    // spacing of 3.
    EXPECT_NEAR(line.width, shaped + 3 * (block.text.size() - 1), 1e-9);
    // Characters tile the line: each starts where the previous one ended.
    for (size_t i = 1; i < line.chars.size(); ++i)
        EXPECT_NEAR(line.chars[i].x, line.chars[i - 1].x + line.chars[i - 1].width, 1e-9);
    // The last character's width includes the spacing after it, and the line's width doesn't,
    // hence the 3 taken off.
    EXPECT_NEAR(line.chars.back().x + line.chars.back().width - 3, line.x + line.width, 1e-9);
}

TEST_F(FontEngineTest, LayoutIsSafeOnSeveralThreads) {
    // Builds the same block for the same n on any thread. The family index needs at least 36
    // built-in families; weights run from 100 to 900, and n up to 71 visits those families twice.
    auto blockFor = [](int n) {
        model::TextBlock b;
        b.text = QStringLiteral("Frame %1 of the export, with some words to wrap").arg(n);
        b.font.family = model::builtInFonts()[static_cast<size_t>(n) % 36].family;
        b.font.weight = 100 + (n % 9) * 100;
        b.width = 300;
        b.autoWidth = false;
        return b;
    };
    std::vector<double> serial;
    for (int n = 0; n < 72; ++n) serial.push_back(model::layoutText(blockFor(n))->height);
    // Empties the cache so the workers can't simply read back the layouts of the serial run.
    model::clearTextLayoutCache();
    std::vector<std::future<std::vector<double>>> workers;
    for (int t = 0; t < 6; ++t)
        workers.push_back(std::async(std::launch::async, [&, t] {
            std::vector<double> out;
            for (int n = 0; n < 72; ++n) {
                // Each worker starts 11 blocks after the one before, so worker 2 begins at 22 and
                // they all cover the same blocks in a different order.
                const int k = (n + t * 11) % 72;
                out.push_back(model::layoutText(blockFor(k))->height);
                textPath(font(blockFor(k).font.family, 650, 30), "Wg");
                // Clears the shared cache at n = 0, 10, ... 70, while other workers may be using
                // it.
                if (n % 10 == 0) model::clearTextLayoutCache();
            }
            return out;
        }));
    for (int t = 0; t < 6; ++t) {
        const std::vector<double> got = workers[static_cast<size_t>(t)].get();
        // Uses the index formula of the worker to find the matching serial height. The comparison
        // is exact, with no tolerance.
        for (int n = 0; n < 72; ++n) EXPECT_EQ(got[static_cast<size_t>(n)], serial[static_cast<size_t>((n + t * 11) % 72)]);
    }
}

TEST_F(FontEngineTest, MetricsScaleWithTheSize) {
    const FontMetrics m = fontMetrics(font("Inter", 400, 100));
    EXPECT_GT(m.ascent, 80);
    EXPECT_LT(m.ascent, 110);
    EXPECT_GT(m.descent, 15);
    EXPECT_NEAR(fontMetrics(font("Inter", 400, 50)).ascent, m.ascent / 2, 1e-9);
    // The baseline below the middle of the em box: ascent and descent
    // scaled to one em together; 0.30 em for Inter.
    EXPECT_EQ(m.size, 100);
    // With an ascent of 96 and a descent of 24, for example, this gives 72 / 2 * 100 / 120 = 30.
    EXPECT_NEAR(m.middleToBaseline(), (m.ascent - m.descent) / 2 * 100 / (m.ascent + m.descent), 1e-12);
    EXPECT_NEAR(m.middleToBaseline(), 30, 0.1);
}

TEST_F(FontEngineTest, EveryCompiledInFamilyCarriesItsLicence) {
    const auto licences = fontLicences();
    // The list holds two entries beyond the built-in families.
    EXPECT_EQ(licences.size(), model::builtInFonts().size() + 2);
    for (const auto& [family, text] : licences) {
        SCOPED_TRACE(family.toStdString());
        EXPECT_TRUE(text.contains("License", Qt::CaseInsensitive));
    }
}

TEST_F(FontEngineTest, InterfaceFontsAreAvailableAsPlainFontData) {
    const std::vector<QByteArray> data = interfaceFontData();
    ASSERT_GE(data.size(), 2u);
    // 00 01 00 00 is the version tag of a plain TrueType file, so WOFF data would fail. The length
    // is passed explicitly because the tag starts with a zero byte.
    for (const QByteArray& d : data) EXPECT_EQ(d.left(4), QByteArray("\0\1\0\0", 4));
}

}  // namespace
