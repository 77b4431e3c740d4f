/*
 * Tests text layout, the normal form of text marks, the outcome of a text edit and the font
 * catalogue. Layout tests use a measurer with fixed character widths, so the expected numbers can
 * be worked out by hand and do not depend on installed fonts. A block without marks takes the
 * plain layout and one with marks the rich layout; several tests run both to hold them to the same
 * lines. The measurer, the layout cache and the imported font families are global, so the tests
 * set them up and clear them again around their checks.
 */
#include "document/font_catalogue.h"
#include "document/text_layout.h"

#include <gtest/gtest.h>

// Styles are written with designated initialisers; the keys left out stay unset.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <atomic>
#include <cmath>

// gtest finds PrintTo by looking in the namespace of the argument's type, so it has to stand in
// Qt's own. Failed comparisons then show the text in quotes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace tovasco::model;

namespace {

// Widths per character: digits 1 are narrow, W is wide, everything else 10
// px; the size scales them (font size 10 gives these numbers).
class TableMeasurer : public TextMeasurer {
public:
    // Lets a test put a limit on the number of measurements.
    std::atomic<int> calls{0};
    // Uses only the size of the font. Letter spacing is not included, so the spacing in the
    // expected widths is added by the layout.
    double width(const MeasureFont& font, const QString& text) override {
        ++calls;
        double w = 0;
        for (QChar c : text) {
            // A surrogate pair is two code units but one character. Skipping the second unit makes
            // the pair 10 wide instead of 20.
            if (c.isLowSurrogate()) continue;
            // A combining mark sits on the character before it and adds no width: e with an accent
            // is 10.
            if (c.category() == QChar::Mark_NonSpacing) continue;
            w += c == u'1' ? 5 : c == u'W' ? 20 : c == u'8' ? 12 : 10;
        }
        return w * font.size / 10.0;
    }
};

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A new measurer for each test starts its counter at 0.
        measurer = std::make_shared<TableMeasurer>();
        installTextMeasurer(measurer);
    }
    // The measurer is global, so it is removed to keep these widths out of the tests that do not
    // use this fixture.
    void TearDown() override { installTextMeasurer(nullptr); }

    // At the default size a line is 10 * 1.2 = 12 high. With autoWidth the layout takes its width
    // from the text and not from the width given: "ab  " in 100 gives 40.
    static TextBlock block(const QString& text, double width, bool autoWidth, const QString& align = "left",
                           double size = 10, double spacing = 0) {
        TextBlock b;
        b.text = text;
        b.width = width;
        b.autoWidth = autoWidth;
        b.align = align;
        b.font.size = size;
        b.font.lineHeight = 1.2;
        b.font.letterSpacing = spacing;
        return b;
    }

    static QStringList lineTexts(const TextLayout& layout) {
        QStringList out;
        for (const auto& l : layout.lines) out << l.text;
        return out;
    }

    std::shared_ptr<TableMeasurer> measurer;
};

TEST_F(TextLayoutTest, EmptyTextHasOneEmptyLineAndAOnePixelBox) {
    for (bool rich : {false, true}) {
        TextBlock b = block("", 200, true);
        // The text is empty, so the mark covers nothing; it is there to choose the rich layout.
        if (rich) b.marks = std::vector<TextMark>{{0, 1, MarkStyle{.weight = 700}, Json::object()}};
        const auto layout = layoutText(b);
        ASSERT_EQ(layout->lines.size(), 1u) << rich;
        EXPECT_EQ(layout->lines[0].text, "");
        EXPECT_DOUBLE_EQ(layout->height, 12);
        EXPECT_DOUBLE_EQ(layout->width, 0);
    }
    Layer layer;
    layer.type = LayerType::Text;
    layer.font.size = 10;
    layer.font.lineHeight = 1.2;
    layer.autoWidth = true;
    layer.width = 50;
    // The layout is 0 wide, but the box is given 1, and the 50 set before does not survive.
    fitTextBox(layer);
    EXPECT_EQ(layer.width, 1);
    EXPECT_EQ(layer.height, 12);
}

TEST_F(TextLayoutTest, TrailingNewlineGivesAnEmptySecondLineInBothLayouts) {
    TextBlock plain = block("a\n", 100, false);
    TextBlock rich = plain;
    // The mark covers only the "a" and is there to send the same text through the rich layout.
    rich.marks = std::vector<TextMark>{{0, 1, MarkStyle{.italic = true}, Json::object()}};
    for (const TextBlock& b : {plain, rich}) {
        const auto layout = layoutText(b);
        ASSERT_EQ(layout->lines.size(), 2u);
        EXPECT_EQ(layout->lines[0].text, "a");
        EXPECT_EQ(layout->lines[1].text, "");
        EXPECT_DOUBLE_EQ(layout->height, 24);
    }
}

TEST_F(TextLayoutTest, PlainWrappingRules) {
    struct Case {
        QString text;
        double width;
        QStringList lines;
        // Where each line starts in the whole text. Blanks and newlines dropped at a break show up
        // as gaps between these positions.
        std::vector<int> indexes;
    };
    // All characters here are 10 wide, so 75 holds seven and 35 holds three. A line may fill the
    // width exactly: "bbb  c" is 60 wide in a box of 60. In the first case the blank at position 7
    // is dropped, so the second line starts at 8.
    const std::vector<Case> cases = {
        // Words move to the next line; the blank at the break is dropped.
        {"aaa bbb ccc", 75, {"aaa bbb", "ccc"}, {0, 8}},
        // Leading blanks of a wrapped line are skipped, blanks between words stay.
        {"aaa   bbb  c", 60, {"aaa", "bbb  c"}, {0, 6}},
        // A word wider than the line is broken by characters.
        {"abcdefghij", 35, {"abc", "def", "ghi", "j"}, {0, 3, 6, 9}},
        // The current line ends before the long word is broken.
        {"xy abcdefgh", 40, {"xy", "abcd", "efgh"}, {0, 3, 7}},
        // Narrower than one character: one character per line, never none.
        {"abc", 1, {"a", "b", "c"}, {0, 1, 2}},
        // A paragraph that fits stays as it is, trailing blanks included.
        {"ab  ", 100, {"ab  "}, {0}},
        {"ab\ncd", 100, {"ab", "cd"}, {0, 3}},
    };
    for (const Case& c : cases) {
        const auto layout = layoutText(block(c.text, c.width, false));
        EXPECT_EQ(lineTexts(*layout), c.lines) << c.text.toStdString();
        std::vector<int> indexes;
        for (const auto& l : layout->lines) indexes.push_back(l.index);
        EXPECT_EQ(indexes, c.indexes) << c.text.toStdString();
    }
}

TEST_F(TextLayoutTest, WidthsAndLetterSpacing) {
    // Unwrapped paragraphs keep trailing blanks in their width.
    auto layout = layoutText(block("ab  ", 100, true));
    EXPECT_DOUBLE_EQ(layout->lines[0].width, 40);
    EXPECT_DOUBLE_EQ(layout->width, 40);

    // Spacing s: measured width has s after every character; the line and a
    // plain word exclude the last one, a rich word keeps it.
    layout = layoutText(block("ab cd", 200, true, "left", 10, 2));
    const TextLine& line = layout->lines[0];
    // Five characters of 10 with a spacing of 2 after each make 60, less the last spacing: 58.
    EXPECT_DOUBLE_EQ(line.width, 50 + 5 * 2 - 2);
    ASSERT_EQ(line.words.size(), 2u);
    EXPECT_DOUBLE_EQ(line.words[0].width, 20 + 2 * 2 - 2);
    // The second word comes after three characters, each 10 + 2 wide.
    EXPECT_DOUBLE_EQ(line.words[1].x, 36);
    ASSERT_EQ(line.chars.size(), 5u);
    EXPECT_DOUBLE_EQ(line.chars[1].x, 12);
    // A single character keeps the spacing that follows it, unlike the line and the plain word.
    EXPECT_DOUBLE_EQ(line.chars[1].width, 12);

    TextBlock rich = block("ab cd", 200, true, "left", 10, 2);
    rich.marks = std::vector<TextMark>{{0, 1, MarkStyle{.underline = true}, Json::object()}};
    layout = layoutText(rich);
    EXPECT_DOUBLE_EQ(layout->lines[0].width, 58);
    // The rich word keeps its last spacing, 20 + 2 * 2 = 24, where the plain one is 22. The line
    // is 58 in both layouts.
    EXPECT_DOUBLE_EQ(layout->lines[0].words[0].width, 24);
}

TEST_F(TextLayoutTest, AlignmentPlacesLines) {
    const auto layout = layoutText(block("aaaa\nbb", 100, false, "center"));
    // The lines are 40 and 20 wide, so centring in 100 leaves (100 - 40) / 2 = 30 and (100 - 20) /
    // 2 = 40 before them.
    EXPECT_DOUBLE_EQ(layout->lines[0].x, 30);
    EXPECT_DOUBLE_EQ(layout->lines[1].x, 40);
    EXPECT_DOUBLE_EQ(layout->lines[1].y, 12);
    // Character positions already include the offset of their line.
    EXPECT_DOUBLE_EQ(layout->lines[1].chars[0].x, 40);
    const auto right = layoutText(block("aaaa\nbb", 100, true, "right"));
    EXPECT_DOUBLE_EQ(right->width, 40);
    // With autoWidth the lines are aligned within the widest one, not within the 100 given: 40 -
    // 20 = 20.
    EXPECT_DOUBLE_EQ(right->lines[1].x, 20);
}

TEST_F(TextLayoutTest, AutoWidthBoxKeepsItsAnchorWhileTyping) {
    Layer layer;
    layer.type = LayerType::Text;
    layer.font.size = 10;
    layer.font.lineHeight = 1.2;
    layer.text = "abc";
    layer.align = "right";
    layer.x = 100;
    layer.width = 1;
    fitTextBox(layer, 1);
    // Taken after the first fit, because the right edge is what has to stay in place for
    // right-aligned text.
    const double right = layer.x + layer.width;
    layer.text = "abcdef";
    fitTextBox(layer);
    EXPECT_EQ(layer.width, 60);
    // The box grows from 30 to 60, so x has to move left by 30.
    EXPECT_DOUBLE_EQ(layer.x + layer.width, right);

    layer.align = "center";
    const double centre = layer.x + layer.width / 2;
    layer.text = "ab";
    fitTextBox(layer);
    EXPECT_EQ(layer.width, 20);
    // The box shrinks from 60 to 20, so x moves right by half the difference, 20.
    EXPECT_DOUBLE_EQ(layer.x + layer.width / 2, centre);

    layer.align = "left";
    const double left = layer.x;
    layer.text = "abcdefgh";
    fitTextBox(layer);
    EXPECT_DOUBLE_EQ(layer.x, left);

    // A fixed-width box only takes its height from the lines.
    layer.autoWidth = false;
    layer.width = 35;
    // Three characters fit into 35, so the eight characters make three lines.
    fitTextBox(layer);
    EXPECT_EQ(layer.width, 35);
    EXPECT_EQ(layer.height, std::ceil(3 * 12.0));
}

TEST_F(TextLayoutTest, RichLineHeightsFollowTheLargestCharacter) {
    TextBlock b = block("aXb\ncd", 1000, true, "left", 36, 0);
    b.marks = std::vector<TextMark>{{1, 2, MarkStyle{.size = 96}, Json::object()}};
    const auto layout = layoutText(b);
    ASSERT_EQ(layout->lines.size(), 2u);
    // The one character of size 96 sets the height of its whole line, 96 * 1.2 = 115.2. The second
    // line has only the base size and gets 36 * 1.2 = 43.2.
    EXPECT_NEAR(*layout->lines[0].height, 115.2, 1e-9);
    EXPECT_NEAR(*layout->lines[1].height, 43.2, 1e-9);
    EXPECT_NEAR(layout->lines[1].y, 115.2, 1e-9);
    // The sum of the two lines. The layout's lineHeight below stays that of the base font.
    EXPECT_NEAR(layout->height, 158.4, 1e-9);
    EXPECT_NEAR(layout->lineHeight, 43.2, 1e-9);
    // Characters carry their resolved style and their line's top.
    const TextChar& big = layout->lines[0].chars[1];
    EXPECT_EQ(big.style->size, 96);
    // The mark sets only the size; the family is filled in from the font of the block.
    EXPECT_EQ(big.style->family, "Inter");
    EXPECT_DOUBLE_EQ(big.width, 96);
    EXPECT_NEAR(*layout->lines[1].chars[0].y, 115.2, 1e-9);
}

TEST_F(TextLayoutTest, RichWrappingDropsBlanksAndBreaksLongWords) {
    TextBlock b = block("aaa bbb  abcdefghij", 45, false);
    b.marks = std::vector<TextMark>{{0, 3, MarkStyle{.weight = 700}, Json::object()}};
    const auto layout = layoutText(b);
    // Four characters fit into 45. "aaa bbb" would need 70, and the ten letters of the last word
    // are cut into 4, 4 and 2.
    EXPECT_EQ(lineTexts(*layout), (QStringList{"aaa", "bbb", "abcd", "efgh", "ij"}));
    EXPECT_EQ(layout->lines[1].index, 4);
    // Counted over both blanks before the word: 3 + 1 + 3 + 2 = 9.
    EXPECT_EQ(layout->lines[2].index, 9);
    // With a fixed width the layout reports the width of the box, although its longest line is
    // only 40.
    EXPECT_DOUBLE_EQ(layout->width, 45);
}

TEST_F(TextLayoutTest, BreakingNeverSplitsSurrogatePairsOrCombiningSequences) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two code units
    const QString accented = QString::fromUtf8("e\xCC\x81");      // e + combining acute
    const QString text = emoji + accented + emoji + "ab";
    for (bool rich : {false, true}) {
        // A width of 12 holds one character of 10, so each must land on a line of its own. A break
        // inside a pair or before the accent would show as extra lines.
        TextBlock b = block(text, 12, false);
        if (rich) b.marks = std::vector<TextMark>{{0, 2, MarkStyle{.italic = true}, Json::object()}};
        const auto layout = layoutText(b);
        QStringList chars;
        std::vector<int> indexes;
        for (const auto& l : layout->lines)
            for (const auto& c : l.chars) {
                chars << c.ch;
                indexes.push_back(c.index);
            }
        EXPECT_EQ(chars, (QStringList{emoji, accented, emoji, "a", "b"})) << rich;
        // Positions count code units: both emoji and the accented e take two, so "a" is at 6 and
        // "b" at 7.
        EXPECT_EQ(indexes, (std::vector<int>{0, 2, 4, 6, 7})) << rich;
        EXPECT_EQ(layout->lines.size(), 5u);
    }
}

TEST_F(TextLayoutTest, TabularDigitsKeepCountersAtOneWidth) {
    const auto a = layoutText(block("1:11", 100, true), {.tabularDigits = true});
    const auto b = layoutText(block("8:88", 100, true), {.tabularDigits = true});
    EXPECT_TRUE(a->tabular.value_or(false));
    EXPECT_DOUBLE_EQ(a->width, b->width);
    // Each digit gets the width of the widest one, 12, and the colon keeps its 10, which makes 46.
    // With their own widths "1:11" is only 5 + 10 + 5 + 5 = 25.
    EXPECT_DOUBLE_EQ(a->width, 12 * 3 + 10);
    // Without the option, or with marks, digits keep their own widths.
    EXPECT_NE(layoutText(block("1:11", 100, true))->width, b->width);
    TextBlock marked = block("1:11", 100, true);
    marked.marks = std::vector<TextMark>{{0, 1, MarkStyle{.italic = true}, Json::object()}};
    const auto rich = layoutText(marked, {.tabularDigits = true});
    // The rich layout ignores the option and leaves the flag unset rather than false.
    EXPECT_FALSE(rich->tabular.has_value());
}

TEST_F(TextLayoutTest, CacheReturnsTheSameLayoutAndDropsTheOldest) {
    // Entries left by other tests would upset the size checked below.
    clearTextLayoutCache();
    const TextBlock first = block("first", 100, true);
    const auto a = layoutText(first);
    // Compares pointers: the second call hands out the stored layout.
    EXPECT_EQ(layoutText(first), a);
    // These entries alone fill the cache, which forces out the one made before them.
    for (int i = 0; i < textLayoutCacheLimit; ++i) layoutText(block(QString::number(i), 100, true));
    EXPECT_EQ(textLayoutCacheSize(), textLayoutCacheLimit);
    EXPECT_NE(layoutText(first), a);  // dropped as the oldest, laid out again
    // Any change of box, font or option is another entry.
    const auto narrow = layoutText(block("first", 20, false));
    // At a width of 20 "first" breaks into "fi", "rs" and "t", while the earlier layout has one
    // line.
    EXPECT_NE(narrow->lines.size(), a->lines.size());
    clearTextLayoutCache();
    EXPECT_EQ(textLayoutCacheSize(), 0);
}

TEST_F(TextLayoutTest, PrefixWidthsAreMeasuredOncePerLine) {
    // A layout already in the cache needs no measuring, and the limit below would then prove
    // nothing.
    clearTextLayoutCache();
    QString text;
    for (int i = 0; i < 200; ++i) text += "word ";
    measurer->calls = 0;
    layoutText(block(text, 1e6, true));
    // One whole-line measurement plus the prefix pass over it, not one per prefix.
    EXPECT_LT(measurer->calls.load(), 1200);
}

TEST(MarkNormalFormTest, NormalizeMarksCases) {
    // The ends are doubles, so the cases below can pass fractions and even NaN.
    auto mark = [](double from, double to, MarkStyle style) { return TextMark{from, to, style, Json::object()}; };
    {
        const auto out = normalizeMarks({mark(0, 5, {.weight = 700}), mark(3, 8, {.italic = true})}, 6);
        // The ranges 0 to 5 and 3 to 8 overlap from 3 to 5, and the text ends at 6. Cutting at
        // each of these places gives three marks, the middle one with both styles.
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0], mark(0, 3, {.weight = 700}));
        EXPECT_EQ(out[1], mark(3, 5, {.weight = 700, .italic = true}));
        EXPECT_EQ(out[2], mark(5, 6, {.italic = true}));
    }
    {
        // Fractions floored, ends cut to the text, empty or reversed ranges dropped.
        const auto out = normalizeMarks({mark(1.7, 3.9, {.size = 20}), mark(4, 4, {.italic = true}),
                                         mark(5, 2, {.italic = true}), mark(3, 100, {.color = "#ff0000"}),
                                         mark(12, 20, {.italic = true}), mark(std::nan(""), 3, {.italic = true})},
                                        10);
        // Two of the six survive: 1.7 to 3.9 becomes 1 to 3, and 3 to 100 becomes 3 to 10. The
        // others are empty, reversed, beyond the end of the text or start at NaN.
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0], mark(1, 3, {.size = 20}));
        EXPECT_EQ(out[1], mark(3, 10, {.color = "#ff0000"}));
    }
    {
        // Later marks override earlier ones key by key; equal neighbours merge.
        const auto out = normalizeMarks({mark(0, 4, {.weight = 700}), mark(2, 4, {.weight = 400}),
                                         mark(4, 6, {.weight = 400})},
                                        6);
        // The later mark turns 2 to 4 into weight 400. That equals the mark from 4 to 6, so the
        // two become one.
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0], mark(0, 2, {.weight = 700}));
        EXPECT_EQ(out[1], mark(2, 6, {.weight = 400}));
    }
}

TEST(MarkNormalFormTest, SetMarkStyleSetsAndRemovesKeys) {
    auto mark = [](double from, double to, MarkStyle style) { return TextMark{from, to, style, Json::object()}; };
    const std::vector<TextMark> bold = {mark(0, 6, {.weight = 700})};
    // Reversed range, only the selection changes.
    auto out = setMarkStyle(bold, 4, 2, "italic", true);
    // The ends 4 and 2 are swapped, and the bold mark is split into 0 to 2, 2 to 4 and 4 to 6.
    // Only the middle part gains the italic.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1], mark(2, 4, {.weight = 700, .italic = true}));
    // Removing the only key leaves no mark there.
    out = setMarkStyle(bold, 0, 3, "weight", std::monostate{});
    // A monostate value removes the key. From 0 to 3 no key is left, so just the rest of the bold
    // mark remains.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], mark(3, 6, {.weight = 700}));
    // An empty range changes nothing.
    EXPECT_EQ(setMarkStyle(bold, 3, 3, "size", 20.0), bold);
    // On unmarked text a mark appears.
    out = setMarkStyle({}, -5, 2, "color", QString("#00ff00"));
    ASSERT_EQ(out.size(), 1u);
    // The start of -5 is raised to 0.
    EXPECT_EQ(out[0], mark(0, 2, {.color = "#00ff00"}));
    // Positions are held as doubles but written as whole numbers.
    EXPECT_EQ(marksJsonText(out), R"([{"from":0,"to":2,"style":{"color":"#00ff00"}}])");
    EXPECT_EQ(marksJsonText(std::nullopt), "[]");
}

TEST(TextCommandTest, CommittingAnEditGivesRemoveUpdateOrNothing) {
    Layer layer;
    layer.type = LayerType::Text;
    layer.text = "Hello";
    EXPECT_EQ(textEditOutcome(layer, "  \n ", std::nullopt).kind, TextEditOutcome::Kind::Remove);
    EXPECT_EQ(textEditOutcome(layer, "Hello", std::vector<TextMark>{}).kind, TextEditOutcome::Kind::Unchanged);
    const auto outcome = textEditOutcome(
        layer, "Hi", std::vector<TextMark>{{0, 9, MarkStyle{.weight = 700}, Json::object()}});
    EXPECT_EQ(outcome.kind, TextEditOutcome::Kind::Update);
    ASSERT_TRUE(outcome.marks);
    // The end at 9 is cut to the two characters of "Hi".
    EXPECT_EQ(outcome.marks->at(0).to, 2);
    applyTextEdit(layer, outcome);
    EXPECT_EQ(layer.text, "Hi");
    EXPECT_TRUE(layer.marks.has_value());
    // Marks that normalise to nothing remove the field.
    const auto plain = textEditOutcome(layer, "Hi", std::vector<TextMark>{{1, 1, MarkStyle{}, Json::object()}});
    // The text is the same and the new mark is empty, but the layer still has the mark from the
    // first edit. Taking that away counts as an update.
    EXPECT_EQ(plain.kind, TextEditOutcome::Kind::Update);
    applyTextEdit(layer, plain);
    EXPECT_FALSE(layer.marks.has_value());
}

TEST(TextCommandTest, ANewFamilySnapsTheWeight) {
    FontSpec font;
    font.weight = 650;
    EXPECT_EQ(patchedFont(font, {.family = QString("Poppins")}).weight, 600);
    // A new family may move the weight a long way, here from 650 to 400.
    EXPECT_EQ(patchedFont(font, {.family = QString("Bebas Neue")}).weight, 400);
    EXPECT_EQ(patchedFont(font, {.weight = 300.0}).weight, 300);  // no family: kept as asked
    EXPECT_EQ(patchedFont(font, {.size = 20.0, .italic = true}).size, 20);
}

TEST(FontCatalogueTest, CatalogueData) {
    const auto& fonts = builtInFonts();
    // Adding or removing a built-in font means changing this number, and the number of variable
    // families below as well.
    ASSERT_EQ(fonts.size(), 36u);
    EXPECT_EQ(fonts.front().family, "Inter");
    EXPECT_EQ(fonts.back().family, "JetBrains Mono");
    int variable = 0;
    for (const auto& f : fonts) {
        // The order has to hold for code that takes the last weight as the heaviest, as the check
        // on Nunito does.
        EXPECT_TRUE(std::is_sorted(f.weights.begin(), f.weights.end())) << f.family.toStdString();
        EXPECT_FALSE(f.uploaded);
        if (isVariableFontFamily(f.family)) {
            ++variable;
            // A variable family goes by a different name in CSS, while the others use their plain
            // one.
            EXPECT_EQ(f.cssFamily, f.family + " Variable");
        } else {
            EXPECT_EQ(f.cssFamily, f.family);
        }
    }
    EXPECT_EQ(variable, 23);
    EXPECT_EQ(getFontFamily("Nunito").weights.back(), 1000);
    EXPECT_EQ(getFontFamily("Lato").weights, (std::vector<int>{400, 700, 900}));
    EXPECT_EQ(getFontFamily("Syne").category, "display");
}

TEST(FontCatalogueTest, WeightsAndNames) {
    EXPECT_EQ(nearestFontWeight("Poppins", 650), 600);
    EXPECT_EQ(nearestFontWeight("Poppins", 300), 400);
    // Lato has 700 and 900, both 100 away from 800. On a tie the lighter weight wins.
    EXPECT_EQ(nearestFontWeight("Lato", 800), 700);
    // An unknown family gets the full range here, although getFontFamily answers with Inter for
    // it.
    EXPECT_EQ(fontWeightRange("No Such Family"), (std::pair<int, int>{100, 900}));
    EXPECT_EQ(fontWeightRange("Space Grotesk"), (std::pair<int, int>{300, 700}));
    EXPECT_TRUE(isVariableFontFamily("Inter"));
    EXPECT_FALSE(isVariableFontFamily("Poppins"));
    EXPECT_FALSE(isVariableFontFamily("Bebas Neue"));
    EXPECT_FALSE(isKnownFontFamily("No Such Family"));
    EXPECT_EQ(getFontFamily("No Such Family").family, "Inter");
    // The quoted name is the CSS one, and the generic family after it follows the font's category:
    // serif for Lora, monospace for Space Mono.
    EXPECT_EQ(cssFont("Inter", 700, 48, false), "700 48px \"Inter Variable\", sans-serif");
    EXPECT_EQ(cssFont("Lora", 400, 20, true), "italic 400 20px \"Lora Variable\", serif");
    EXPECT_EQ(cssFont("Space Mono", 400, 12.5, false), "400 12.5px \"Space Mono\", monospace");
    EXPECT_EQ(cssFont("Unknown", 400, 10, false), "400 10px \"Inter Variable\", sans-serif");
    EXPECT_EQ(fontWeightName(600), "Semibold");
    EXPECT_EQ(fontWeightName(1000), "Extra black");
    EXPECT_EQ(fontCategories().back().label, "Imported");
}

TEST(FontCatalogueTest, ImportedFamiliesFollowTheBuiltInOnes) {
    // The list passed in replaces the imported families as a whole.
    setImportedFontFamilies({{"Brand", "Brand", "uploaded", {400, 700}, true}});
    const auto families = fontFamilies();
    // The 36 built-in families plus the imported one, which has to come last.
    ASSERT_EQ(families.size(), 37u);
    EXPECT_EQ(families.back().family, "Brand");
    EXPECT_TRUE(isKnownFontFamily("Brand"));
    EXPECT_FALSE(isBuiltInFontFamily("Brand"));
    EXPECT_FALSE(isVariableFontFamily("Brand"));
    EXPECT_EQ(cssFont("Brand", 700, 10, false), "700 10px \"Brand\", sans-serif");
    // 550 is 150 away from both 400 and 700, and again the lighter one wins.
    EXPECT_EQ(nearestFontWeight("Brand", 550), 400);
    // Passing an empty list removes "Brand" and keeps it from showing up in other tests.
    setImportedFontFamilies({});
    EXPECT_FALSE(isKnownFontFamily("Brand"));
}

}  // namespace
