/*
 * Checks, with small hand-worked examples, how style marks over a text become HTML and CSS and are
 * read back, how toggles and clearing rewrite them, how an edit buffer moves them while text
 * changes, and how caret positions map to laid-out lines. Marks are half-open character ranges,
 * and almost every expectation is an exact string, mark list or coordinate, so a change in key
 * order, merging or rounding shows up here. The conversion tests feed one direction's output into
 * the other. The geometry tests share a fixture that fixes character width, which makes each
 * expected pixel a plain multiple.
 */
#include "features/stage/text_marks.h"

#include "document/text_layout.h"

#include <gtest/gtest.h>

using namespace tovasco;
using model::MarkStyle;
using model::TextMark;

namespace {

// The range is half-open: mark(2, 6, ...) covers characters 2 to 5.
TextMark mark(double from, double to, MarkStyle style) {
    TextMark m;
    m.from = from;
    m.to = to;
    m.style = std::move(style);
    return m;
}

// Sets the weight alone. An unset key differs from one set to false or zero, so comparing with
// this style also proves that no other key crept in.
MarkStyle bold() {
    MarkStyle s;
    s.weight = 700;
    return s;
}

MarkStyle red() {
    MarkStyle s;
    s.color = "#ff0000";
    return s;
}

// ---------------------------------------------------------------- HTML form

TEST(MarksToHtml, EscapesTextWithoutMarksAndAddsNoSpan) {
    // Order matters here: escaping the ampersand after the angle bracket would give a&amp;lt;b.
    EXPECT_EQ(ui::marksToHtml("a<b>&\"c\"", {}), "a&lt;b&gt;&amp;&quot;c&quot;");
    EXPECT_EQ(ui::marksToHtml("&lt;", {}), "&amp;lt;") << "the ampersand goes first";
    EXPECT_EQ(ui::marksToHtml("", {}), "");
}

TEST(MarksToHtml, OverlappingMarksGiveOneSpanPerRun) {
    // The ranges [0, 4) and [2, 6) are cut at every edge, giving ab, cd and ef. Only the middle
    // run carries both keys.
    const QString html = ui::marksToHtml("abcdef", {mark(0, 4, bold()), mark(2, 6, red())});
    EXPECT_EQ(html,
              "<span data-text-style=\"{&quot;weight&quot;:700}\" style=\"font-weight:700\">ab</span>"
              "<span data-text-style=\"{&quot;weight&quot;:700,&quot;color&quot;:&quot;#ff0000&quot;}\" "
              "style=\"font-weight:700;color:#ff0000\">cd</span>"
              "<span data-text-style=\"{&quot;color&quot;:&quot;#ff0000&quot;}\" style=\"color:#ff0000\">ef</span>");
}

TEST(MarksToHtml, RunsBetweenMarksAndPastTheTextStayPlain) {
    // [1, 2) bold, [4, 99) red over 6 characters: the red mark stops at the end.
    const QString html = ui::marksToHtml("a<cdef", {mark(1, 2, bold()), mark(4, 99, red())});
    EXPECT_EQ(html,
              "a<span data-text-style=\"{&quot;weight&quot;:700}\" style=\"font-weight:700\">&lt;</span>cd"
              "<span data-text-style=\"{&quot;color&quot;:&quot;#ff0000&quot;}\" style=\"color:#ff0000\">ef</span>");
}

TEST(MarksToHtml, LaterMarksWinKeyByKey) {
    // Both marks cover the whole text. The later weight 700 replaces 300, while italic survives
    // because the later mark doesn't set it.
    MarkStyle light;
    light.weight = 300;
    light.italic = true;
    const QString html = ui::marksToHtml("ab", {mark(0, 2, light), mark(0, 2, bold())});
    EXPECT_EQ(html, "<span data-text-style=\"{&quot;weight&quot;:700,&quot;italic&quot;:true}\" "
                    "style=\"font-weight:700;font-style:italic\">ab</span>");
}

TEST(MarkStyleCss, KeysInFixedOrderAndEmptyValuesLeftOut) {
    struct Case {
        MarkStyle style;
        QString css;
    };
    // The keys are assigned in a different order from the expected CSS, so the output order can't
    // come from the assignments.
    MarkStyle all;
    all.color = "#112233";
    all.underline = true;
    all.size = 24.5;
    all.italic = false;
    all.weight = 600;
    all.family = "Playfair \"Display\"";
    // Every key but italic is set, yet to an empty value. Only underline still prints, since false
    // is a real choice that becomes text-decoration:none.
    MarkStyle zeros;
    zeros.family = "";
    zeros.weight = 0;
    zeros.size = 0;
    zeros.color = "";
    zeros.underline = false;
    const std::vector<Case> cases = {
        {all, "font-family:\"Playfair \\\"Display\\\"\";font-weight:600;font-style:normal;font-size:24.5px;"
              "text-decoration:underline;color:#112233"},
        {zeros, "text-decoration:none"},
        {MarkStyle{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::markStyleCss(c.style), c.css);
}

// Every key survives HTML and back.
TEST(HtmlToMarks, RoundTripOfEveryMarkKey) {
    // One key per style, so a failure points at the key that got lost.
    std::vector<MarkStyle> styles(6);
    styles[0].family = "Space Grotesk";
    styles[1].weight = 800;
    styles[2].italic = true;
    styles[3].size = 72;
    styles[4].underline = true;
    styles[5].color = "#00ff88";
    // The text is full of characters that need escaping, and the mark [2, 9) starts on the < and
    // ends just after the opening quote. Offsets must therefore count decoded characters, not the
    // longer entities.
    const QString text = "x < y & \"z\" > w";
    for (const MarkStyle& style : styles) {
        const std::vector<TextMark> marks = {mark(2, 9, style)};
        const ui::TextWithMarks back = ui::htmlToMarks(ui::marksToHtml(text, marks));
        EXPECT_EQ(back.text, text);
        // Normalized marks are the common form to compare with, because the HTML keeps runs and
        // not the marks as they were passed in.
        EXPECT_EQ(back.marks, model::normalizeMarks(marks, int(text.size())))
            << ui::markStyleJsonText(style).toStdString();
    }
    // All keys at once, over overlapping marks.
    MarkStyle many = styles[0];
    many.weight = 300;
    many.size = 12;
    // The marks are out of order on purpose. Their edges cut the text into [0, 1), [1, 2), [2, 3),
    // [3, 5) and [5, 14), with the last character plain.
    const std::vector<TextMark> overlapping = {mark(0, 5, many), mark(3, 14, styles[5]), mark(1, 2, styles[4])};
    const ui::TextWithMarks back = ui::htmlToMarks(ui::marksToHtml(text, overlapping));
    EXPECT_EQ(back.text, text);
    EXPECT_EQ(back.marks, model::normalizeMarks(overlapping, int(text.size())));
}

TEST(HtmlToMarks, ReadsWhatTheBoxMayHold) {
    struct Case {
        QString html;
        QString text;
        std::vector<TextMark> marks;
    };
    const QString b = "data-text-style=\"{&quot;weight&quot;:700}\"";
    // Malformed input never costs text: an unknown entity stays as written, a style that is broken
    // JSON, an array or a wrongly typed value gives no mark, and an unclosed span runs to the end.
    // In the nested case cd is red only, as the inner style replaces the outer one instead of
    // adding to it.
    const std::vector<Case> cases = {
        {"plain &amp; simple", "plain & simple", {}},
        {"a\r\nb", "a\nb", {}},
        {"one<br>two", "one\ntwo", {}},
        {"&#65;&#x42;&nbsp;&unknown;", QString("AB") + QChar(0xa0) + "&unknown;", {}},
        {"<span " + b + ">bold</span> tail", "bold tail", {mark(0, 4, bold())}},
        // The nearest element with the attribute counts; plain ones inside it don't break it.
        {"<span " + b + "><b>ab</b><span data-text-style='{\"color\":\"#ff0000\"}'>cd</span></span>", "abcd",
         {mark(0, 2, bold()), mark(2, 4, red())}},
        {"<span data-text-style=\"{not json\">ab</span>c", "abc", {}},
        {"<span data-text-style=\"{}\">ab</span>", "ab", {}},
        {"<span data-text-style=\"[1]\">ab</span>", "ab", {}},
        {"<span data-text-style=\"{&quot;weight&quot;:&quot;heavy&quot;}\">ab</span>", "ab", {}},
        {"<!-- note -->x<span " + b + ">y", "xy", {mark(1, 2, bold())}},
        {"a < b", "a < b", {}},
    };
    for (const Case& c : cases) {
        const ui::TextWithMarks r = ui::htmlToMarks(c.html);
        EXPECT_EQ(r.text, c.text) << c.html.toStdString();
        EXPECT_EQ(r.marks, c.marks) << c.html.toStdString();
    }
}

// ---------------------------------------------------------------- toggles

TEST(ToggleMark, BoldItalicUnderlineFromTheFirstCharacter) {
    // Stands for the layer's own font, which decides the current state wherever no mark sets the
    // key.
    model::FontSpec font;
    font.weight = 400;
    font.italic = false;
    // Bold over plain text, then again over the now bold range.
    auto marks = ui::toggleMark({}, font, 1, 3, ui::MarkToggle::Bold);
    EXPECT_EQ(marks, std::vector<TextMark>{mark(1, 3, bold())});
    marks = ui::toggleMark(marks, font, 1, 3, ui::MarkToggle::Bold);
    // Turning bold off writes an explicit 400 and keeps the mark, even though the layer is 400
    // already.
    MarkStyle regular;
    regular.weight = 400;
    EXPECT_EQ(marks, std::vector<TextMark>{mark(1, 3, regular)});

    // A heavy layer turns regular; the range's first character decides.
    model::FontSpec heavy = font;
    // 800 counts as bold with no mark present, so the first toggle goes to 400.
    heavy.weight = 800;
    EXPECT_EQ(ui::toggleMark({}, heavy, 0, 2, ui::MarkToggle::Bold), std::vector<TextMark>{mark(0, 2, regular)});
    // The first character is regular through its mark, so the whole range turns bold although the
    // second character is already 800.
    EXPECT_EQ(ui::toggleMark({mark(0, 1, regular)}, heavy, 0, 2, ui::MarkToggle::Bold),
              std::vector<TextMark>{mark(0, 2, bold())});

    MarkStyle italic;
    italic.italic = true;
    // The range is given backwards, 2 to 0, and still yields [0, 2).
    EXPECT_EQ(ui::toggleMark({}, font, 2, 0, ui::MarkToggle::Italic), std::vector<TextMark>{mark(0, 2, italic)});
    // Unlike bold, italic switched off over an upright layer leaves no mark at all.
    EXPECT_TRUE(ui::toggleMark({mark(0, 2, italic)}, font, 0, 2, ui::MarkToggle::Italic).empty());
    // On an italic layer the range turns upright, and back.
    model::FontSpec slanted = font;
    slanted.italic = true;
    // An explicit false is needed here, since dropping the key would let the layer's italic show
    // again.
    MarkStyle upright;
    upright.italic = false;
    marks = ui::toggleMark({}, slanted, 0, 2, ui::MarkToggle::Italic);
    EXPECT_EQ(marks, std::vector<TextMark>{mark(0, 2, upright)});
    EXPECT_EQ(ui::toggleMark(marks, slanted, 0, 2, ui::MarkToggle::Italic), std::vector<TextMark>{mark(0, 2, italic)});
    MarkStyle underline;
    underline.underline = true;
    EXPECT_EQ(ui::toggleMark({}, font, 0, 2, ui::MarkToggle::Underline), std::vector<TextMark>{mark(0, 2, underline)});
    EXPECT_TRUE(ui::toggleMark({mark(0, 4, underline)}, font, 0, 4, ui::MarkToggle::Underline).empty());

    EXPECT_EQ(ui::toggleMark({mark(0, 2, red())}, font, 1, 1, ui::MarkToggle::Bold),
              std::vector<TextMark>{mark(0, 2, red())})
        << "a collapsed range does nothing";
}

TEST(ClearInlineStyle, RemovesEveryKeyFromTheRangeOnly) {
    MarkStyle all = bold();
    all.color = "#ff0000";
    all.family = "Inter";
    all.italic = true;
    all.size = 20;
    all.underline = true;
    // Clearing the middle splits one mark in two, and both remaining parts keep all six keys.
    EXPECT_EQ(ui::clearInlineStyle({mark(0, 6, all)}, 2, 4), (std::vector<TextMark>{mark(0, 2, all), mark(4, 6, all)}));
}

// ---------------------------------------------------------------- buffer

TEST(TextEditBuffer, TypedCharactersTakeTheStyleBeforeThem) {
    ui::TextEditBuffer buffer("abcd", {mark(0, 2, bold())});
    buffer.moveCaret(2, false);
    buffer.insert("XY");  // at the end of the bold run
    EXPECT_EQ(buffer.text(), "abXYcd");
    EXPECT_EQ(buffer.marks(), std::vector<TextMark>{mark(0, 4, bold())});
    EXPECT_EQ(buffer.caret(), 4);

    buffer.moveCaret(6, false);
    buffer.insert("!");  // after plain text: plain
    EXPECT_EQ(buffer.marks(), std::vector<TextMark>{mark(0, 4, bold())});

    buffer.moveCaret(0, false);
    buffer.insert(">");  // at the start: like the first character
    EXPECT_EQ(buffer.text(), ">abXYcd!");
    EXPECT_EQ(buffer.marks(), std::vector<TextMark>{mark(0, 5, bold())});
}

TEST(TextEditBuffer, ReplacingASelectionKeepsTheFirstReplacedStyleAndShiftsLaterMarks) {
    ui::TextEditBuffer buffer("abcdef", {mark(1, 3, bold()), mark(4, 6, red())});
    // The selection runs backwards, from 3 to 1. Replacing two characters with one moves
    // everything after it left by one, so red goes from [4, 6) to [3, 5).
    buffer.setSelection(3, 1);
    EXPECT_EQ(buffer.selectedText(), "bc");
    buffer.insert("Q");
    EXPECT_EQ(buffer.text(), "aQdef");
    EXPECT_EQ(buffer.marks(), (std::vector<TextMark>{mark(1, 2, bold()), mark(3, 5, red())}));
    EXPECT_FALSE(buffer.hasSelection());

    buffer.selectAll();
    // With a selection, deleting removes exactly that selection, and no empty marks stay behind.
    buffer.deleteBackward();
    EXPECT_EQ(buffer.text(), "");
    EXPECT_TRUE(buffer.marks().empty());
}

TEST(TextEditBuffer, DeletesWholeCharactersAndWords) {
    const QString emoji = QString::fromUtf8("\U0001F600");       // a surrogate pair
    const QString accented = QString::fromUtf8("e\u0301");       // e and a combining accent
    ui::TextEditBuffer buffer("hi " + emoji + accented, {});
    // A position past the end is clamped to the text length, 7 here: three plain units, two for
    // the emoji and two for the accented letter.
    buffer.moveCaret(999, false);
    EXPECT_EQ(buffer.caret(), int(buffer.text().size()));
    buffer.deleteBackward();
    EXPECT_EQ(buffer.text(), "hi " + emoji);
    buffer.deleteBackward();
    EXPECT_EQ(buffer.text(), "hi ");
    buffer.moveCaret(1, false);  // inside no cluster: stays
    buffer.deleteForward();
    EXPECT_EQ(buffer.text(), "h ");

    ui::TextEditBuffer words("one two  three", {});
    words.moveCaret(14, false);
    // Backwards, a word delete first skips spaces and then takes the word: "three" goes first,
    // then both spaces together with "two".
    words.deleteBackward(true);
    EXPECT_EQ(words.text(), "one two  ");
    words.deleteBackward(true);
    EXPECT_EQ(words.text(), "one ");
    words.moveCaret(0, false);
    // Forwards it stops at the end of the word, so the space after "one" stays.
    words.deleteForward(true);
    EXPECT_EQ(words.text(), " ");
}

TEST(TextEditBuffer, CaretStopsNeverSplitACluster) {
    const QString text = "a" + QString::fromUtf8("\U0001F600") + "b";
    ui::TextEditBuffer buffer(text, {});
    // Offsets count UTF-16 units: the emoji fills 1 and 2, so the next stop after 1 is 3.
    EXPECT_EQ(buffer.nextCharacter(1), 3);
    EXPECT_EQ(buffer.previousCharacter(3), 1);
    buffer.setSelection(2, 2);  // the middle of the pair snaps back
    EXPECT_EQ(buffer.caret(), 1);
    ui::TextEditBuffer words("alpha, beta gamma", {});
    // Forward moves stop at word ends and backward moves at word starts. From 5 the comma and
    // space are skipped and "beta" ends at 11; from 17 the start of "gamma" is 12.
    EXPECT_EQ(words.nextWord(0), 5);
    EXPECT_EQ(words.nextWord(5), 11);
    EXPECT_EQ(words.previousWord(17), 12);
    EXPECT_EQ(words.previousWord(12), 7);
    EXPECT_EQ(words.previousWord(3), 0);
}

// ---------------------------------------------------------------- caret geometry

class CaretGeometry : public ::testing::Test {
protected:
    // Every character measures 10 px.
    void SetUp() override { model::installTextMeasurer(nullptr); }
    // Size 20 times 1.5 gives 30 px lines. Without letter spacing and aligned left, x is ten times
    // the column, and with automatic width lines break only at newlines.
    static model::TextLayoutPtr layout(const QString& text) {
        model::TextBlock block;
        block.text = text;
        block.font.size = 20;
        block.font.lineHeight = 1.5;
        block.font.letterSpacing = 0;
        block.align = "left";
        block.autoWidth = true;
        return model::layoutText(block);
    }
};

TEST_F(CaretGeometry, CaretsPositionsAndLines) {
    // The lines start at offsets 0, 4 and 5. The 7 passed to the calls below is the text length.
    const auto l = layout("abc\n\nde");  // lines of 30 px line height
    ASSERT_EQ(l->lines.size(), 3u);
    EXPECT_EQ(ui::caretSpot(*l, 0).x, 0);
    EXPECT_EQ(ui::caretSpot(*l, 2).x, 20);
    // The offset just before a newline belongs to the line it ends, not to the next one.
    const ui::CaretSpot end = ui::caretSpot(*l, 3);
    EXPECT_EQ(end.x, 30);
    EXPECT_EQ(end.line, 0);
    EXPECT_EQ(ui::caretSpot(*l, 4).line, 1);
    EXPECT_EQ(ui::caretSpot(*l, 7).line, 2);
    EXPECT_EQ(ui::caretSpot(*l, 7).top, 60);
    EXPECT_EQ(ui::caretSpot(*l, 7).height, 30);

    // A click goes to the nearer character edge: 14 px rounds to 1 and 16 px to 2. Points beyond a
    // line or below the text are clamped to its end.
    EXPECT_EQ(ui::positionAt(*l, 14, 5, 7), 1);
    EXPECT_EQ(ui::positionAt(*l, 16, 5, 7), 2);
    EXPECT_EQ(ui::positionAt(*l, 500, 5, 7), 3);
    EXPECT_EQ(ui::positionAt(*l, 5, 40, 7), 4) << "the empty line";
    EXPECT_EQ(ui::positionAt(*l, 500, 999, 7), 7);

    // The wanted x is passed in separately from the position, so moving down through the empty
    // line at 4 still lands at column 2 of the last line, 5 + 2 = 7.
    EXPECT_EQ(ui::positionOnLine(*l, 2, +1, 20, 7), 4);
    EXPECT_EQ(ui::positionOnLine(*l, 4, +1, 20, 7), 7);
    EXPECT_EQ(ui::positionOnLine(*l, 6, -1, 0, 7), 4);
    EXPECT_EQ(ui::positionOnLine(*l, 1, -1, 0, 7), 0);
    // Moving down from the last line goes to the end of the text, even though x 0 would mean
    // offset 5.
    EXPECT_EQ(ui::positionOnLine(*l, 6, +1, 0, 7), 7);
    EXPECT_EQ(ui::lineBounds(*l, 1, 7), std::make_pair(0, 3));
    EXPECT_EQ(ui::lineBounds(*l, 6, 7), std::make_pair(5, 7));
}

TEST_F(CaretGeometry, WrappedLinesOfAFixedWidthBox) {
    model::TextBlock block;
    block.text = "abc defg hi";
    block.font.size = 20;
    block.font.lineHeight = 1;
    block.font.letterSpacing = 0;
    block.align = "left";
    block.autoWidth = false;
    // Four characters take 40 px and a fifth would need 50, so the lines start at offsets 0, 4 and
    // 9.
    block.width = 45;  // four characters
    const auto l = model::layoutText(block);
    ASSERT_EQ(l->lines.size(), 3u);
    const int n = int(block.text.size());
    // Each line's characters, then the next line from its first character.
    EXPECT_EQ(ui::caretSpot(*l, 4).line, 1);
    EXPECT_EQ(ui::caretSpot(*l, 4).x, 0);
    EXPECT_EQ(ui::caretSpot(*l, 9).line, 2);
    // 12 px is nearest to column 1, so the target is 4 + 1 = 5. Going up with 16 px rounds to
    // column 2, which gives 6.
    EXPECT_EQ(ui::positionOnLine(*l, 1, +1, 12, n), 5);
    EXPECT_EQ(ui::positionOnLine(*l, 10, -1, 16, n), 6);
    EXPECT_EQ(ui::lineBounds(*l, 6, n).first, 4);
    EXPECT_EQ(ui::positionAt(*l, 1, 25, n), 4);
    EXPECT_EQ(ui::selectionRects(*l, 0, n).size(), 3u);
}

TEST_F(CaretGeometry, SelectionCoversTheCharactersOfEachLine) {
    const auto l = layout("abc\nde");
    // The selection holds b, c, the newline and d, hence one rectangle per line. The second is one
    // character wide and starts 30 px down.
    const std::vector<QRectF> rects = ui::selectionRects(*l, 1, 5);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].left(), 10);
    EXPECT_GT(rects[0].right(), 30) << "the selected line break shows";
    EXPECT_EQ(rects[1], QRectF(0, 30, 10, 30));
    EXPECT_TRUE(ui::selectionRects(*l, 2, 2).empty());
}

}  // namespace
