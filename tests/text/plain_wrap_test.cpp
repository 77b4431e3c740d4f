// Plain text layout measures each paragraph once and estimates candidate
// lines from its prefix widths. These tests hold the wrapping that measures
// every candidate line on its own and check, with the real shaper, that both
// break every text of a table at the same places.
#include "document/font_catalogue.h"
#include "document/text_layout.h"
#include "text/font_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

using namespace tovasco;
using namespace tovasco::model;

namespace {

// One line of wrapped text: what it shows, and the offset in the block's whole text where it
// starts. Both are compared, so a line with the right words but a wrong start still fails.
struct Break {
    QString text;
    int index = 0;
    bool operator==(const Break&) const = default;
};

void PrintTo(const Break& b, std::ostream* os) { *os << b.index << ":\"" << b.text.toStdString() << '"'; }

// The wrapping as it was: every candidate line measured on its own.
class ReshapingWrapper {
public:
    // Takes font, spacing and digit mode from the block once, so breaks() must get a block with
    // the same font. The family goes through getFontFamily first, as the measurer is asked for the
    // resolved name. The backend is held by reference and has to outlive the wrapper.
    ReshapingWrapper(TextMeasurer& backend, const TextBlock& block, bool tabular)
        : backend_(backend),
          font_{getFontFamily(block.font.family).family, block.font.weight, block.font.size, block.font.italic},
          spacing_(block.font.letterSpacing), tabular_(tabular) {}

    // Splits the text at line breaks and wraps each paragraph on its own, passing along its offset
    // so that line starts count from the beginning of the block. Text ending in a line break has
    // an empty last paragraph, which still gives a line.
    std::vector<Break> breaks(const TextBlock& block) {
        std::vector<Break> out;
        // A zero or negative width wraps as if it were 1 px.
        const double wrap = std::max(1.0, block.width);
        int start = 0;
        while (true) {
            const qsizetype nl = block.text.indexOf(u'\n', start);
            const QString para = block.text.mid(start, nl < 0 ? -1 : nl - start);
            paragraph(para, start, wrap, block.autoWidth, out);
            if (nl < 0) break;
            // Steps over the line break itself: in "a\nb" it is found at 1 and the next paragraph
            // starts at 2.
            start = static_cast<int>(nl) + 1;
        }
        return out;
    }

private:
    // A position at or past the end counts as not blank.
    static bool blankAt(const QString& text, int at) { return at < text.size() && text.at(at).isSpace(); }
    static QString trimmedEnd(const QString& text) {
        qsizetype n = text.size();
        while (n > 0 && text.at(n - 1).isSpace()) --n;
        return text.left(n);
    }

    // With tabular digits, every digit is replaced by the widest one before measuring, so "1111"
    // and "8888" take the same room. One character replaces one, so offsets into the text stay
    // valid for the prepared copy.
    QString prepared(QString text) {
        if (!tabular_) return text;
        // The widest digit is looked up on first use and kept, which works because the font never
        // changes after construction. On a tie the lower digit stays.
        if (digit_.isNull()) {
            double best = -1;
            for (char16_t d = u'0'; d <= u'9'; ++d) {
                const double w = backend_.width(font_, QString(QChar(d)));
                if (w > best) {
                    best = w;
                    digit_ = QChar(d);
                }
            }
        }
        for (QChar& c : text)
            if (c >= u'0' && c <= u'9') c = digit_;
        return text;
    }

    // Width of a text with letter spacing after each character but the last: four characters at
    // 3.5 add 4 * 3.5 - 3.5 = 10.5. Characters are counted by boundaries, so a letter with its
    // combining marks gets one spacing. A strongly negative spacing can't take the width below 0.
    double spaced(const QString& text) {
        if (text.isEmpty()) return 0;
        const double chars = static_cast<double>(characterBoundaries(text).size() - 1);
        return std::max(0.0, backend_.width(font_, prepared(text)) + spacing_ * chars - spacing_);
    }

    // Greedy wrapping of one paragraph. It walks over runs of blanks and runs of other characters,
    // adds each word to the open line while the whole still fits, and splits a word by characters
    // only when it is too wide for a line of its own.
    void paragraph(const QString& para, int start, double wrap, bool autoWidth, std::vector<Break>& out) {
        // A paragraph kept on one line goes out untrimmed, trailing blanks included; only lines
        // made by wrapping are trimmed.
        if (autoWidth || spaced(para) <= wrap) {
            out.push_back({para, start});
            return;
        }
        const std::vector<int> bounds = characterBoundaries(para);
        const size_t produced = out.size();
        QString line;
        int lineStart = start;
        // Closes the open line without touching lineStart, so whoever begins the next line has to
        // set it.
        auto emit = [&]() {
            out.push_back({trimmedEnd(line), lineStart});
            line.clear();
        };
        size_t k = 0;
        while (k + 1 < bounds.size()) {
            const bool blank = blankAt(para, bounds[k]);
            size_t e = k;
            while (e + 1 < bounds.size() && blankAt(para, bounds[e]) == blank) ++e;
            const int from = bounds[k];
            const QString token = para.mid(from, bounds[e] - from);
            if (blank) {
                // Blanks join only a line that has begun. At the start of a wrapped line they are
                // dropped, so the line's index points at its first word.
                if (!line.isEmpty()) line += token;
            } else if (spaced(line + token) <= wrap) {
                if (line.isEmpty()) lineStart = start + from;
                line += token;
            } else if (spaced(token) <= wrap) {
                if (!line.isEmpty()) emit();
                line = token;
                lineStart = start + from;
            } else {
                // The word is too wide even alone: the open line is closed first, then the word is
                // cut into pieces starting on a fresh line.
                if (!trimmedEnd(line).isEmpty()) emit();
                line.clear();
                // The boundaries of this word, both ends included, moved to count from the word's
                // start because prefixWidths gets only the word.
                std::vector<int> ends(bounds.begin() + static_cast<long>(k), bounds.begin() + static_cast<long>(e) + 1);
                for (int& v : ends) v -= from;
                // The word is shaped once as a whole; a piece's width is the difference between
                // two prefix widths.
                const std::vector<double> pre = backend_.prefixWidths(font_, prepared(token), ends);
                size_t first = 0;
                for (size_t c = 0; c + 1 < ends.size(); ++c) {
                    // c > first keeps at least one character on every line, however narrow the
                    // wrap is. The piece up to and including character c has c - first gaps: first
                    // = 0 and c = 3 means four characters and three gaps.
                    if (c > first &&
                        pre[c + 1] - pre[first] + spacing_ * static_cast<double>(c - first) > wrap) {
                        line = token.mid(ends[first], ends[c] - ends[first]);
                        lineStart = start + from + ends[first];
                        emit();
                        first = c;
                    }
                }
                // The rest of the word stays open, so following words can still join it.
                line = token.mid(ends[first], ends.back() - ends[first]);
                lineStart = start + from + ends[first];
            }
            k = e;
        }
        // A paragraph that has given no line yet, such as one of blanks only that doesn't fit,
        // still yields one empty line at its start.
        if (!line.isEmpty() || out.size() == produced) {
            if (line.isEmpty()) lineStart = start;
            emit();
        }
    }

    TextMeasurer& backend_;
    MeasureFont font_;
    double spacing_;
    bool tabular_;
    QChar digit_;
};

// Reduces a layout to the two values that are compared with the reference.
std::vector<Break> layoutBreaks(const TextLayout& layout) {
    std::vector<Break> out;
    for (const TextLine& line : layout.lines) out.push_back({line.text, line.index});
    return out;
}

// Both ways of wrapping measure with the real shaper, so it is installed and the three families
// are loaded before any width is asked for.
class PlainWrapTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::installTextMeasurer();
        for (const char* family : {"Inter", "Playfair Display", "Bebas Neue"}) engine::loadFont(family);
    }
    void TearDown() override { model::installTextMeasurer(nullptr); }
};

// The table mixes kerning pairs, ligatures, overlong words, runs of blanks, line breaks,
// right-to-left scripts, joined emoji, combining marks, text without spaces and digits, down to
// the empty string. It is static because callers keep references into it.
const QStringList& sampleTexts() {
    static const QStringList texts = {
        "Summer Sale: up to 50% off everything, today and tomorrow only. Don't miss it!",
        "AVATAR WAVE Type To You, Yellow Lot. Tavern AWAY wavy Vault \"quoted\" L'Ecole P.A.T.",
        "office affinity fluffy shuffle flask waffle efficient ff fi fl ffi ffl",
        "Pneumonoultramicroscopicsilicovolcanoconiosis is a word; supercalifragilisticexpialidocious too",
        "   leading   blanks and    wide   gaps\tand\ttabs    trailing    ",
        "one two\nthree four five six seven\n\n  eight\n",
        "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
        "\u0647\u0630\u0627 \u0646\u0635 \u0639\u0631\u0628\u064a \u0637\u0648\u064a\u0644 Sale 50% "
        "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd",
        "Party \U0001F389\U0001F389 time \U0001F469\u200D\U0001F469\u200D\U0001F467 family "
        "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7 flags \u2728",
        "e\u0301te\u0301 cafe\u0301 nai\u0308ve co\u0308operate \u00c5ngstr\u00f6m \u0110\u1ea1i Vi\u1ec7t",
        "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8\u306f\u7a7a\u767d\u306a\u3057\u3067"
        "\u6298\u308a\u8fd4\u3055\u308c\u307e\u3059\u3002 \u4e2d\u6587\u6587\u672c",
        "12:30 \u2013 18:45 | 2026 1111 8888 $1,999.00 +44 20 7946 0958",
        "",
        " ",
        "W",
    };
    return texts;
}

// Every text of the table, in three families, sizes and letter spacings,
// at wrap widths from far too narrow to wide enough, breaks as before.
TEST_F(PlainWrapTest, BreaksAsMeasuringEveryCandidate) {
    const auto backend = model::installedTextMeasurer();
    int layouts = 0;
    int wrapped = 0;
    for (const char* family : {"Inter", "Playfair Display", "Bebas Neue"}) {
        for (double size : {9.0, 36.0, 120.0}) {
            for (double spacing : {0.0, 3.5, -1.25}) {
                for (const QString& text : sampleTexts()) {
                    for (double em : {0.3, 1.0, 2.5, 4.0, 5.5, 7.0, 9.0, 11.5, 14.0, 18.0, 23.0, 31.0, 45.0}) {
                        // The width is a multiple of the size plus up to 3 px: 2.5 em at size 36
                        // gives 90 + fmod(19.425, 3) = 91.425.
                        TextBlock block;
                        block.text = text;
                        block.font.family = family;
                        block.font.size = size;
                        block.font.letterSpacing = spacing;
                        block.autoWidth = false;
                        block.align = "left";
                        // Widths off the round numbers too, to meet line widths closely.
                        block.width = em * size + std::fmod(em * 7.77, 3.0);
                        for (bool tabular : {false, true}) {
                            // Tabular digits are tried only on texts holding a "1"; the others run
                            // once.
                            if (tabular && !text.contains(u'1')) continue;
                            SCOPED_TRACE(QString("%1 %2px spacing %3 width %4 tabular %5: %6")
                                             .arg(family)
                                             .arg(size)
                                             .arg(spacing)
                                             .arg(block.width)
                                             .arg(tabular)
                                             .arg(text)
                                             .toStdString());
                            // A fresh wrapper for each case, since its font, spacing and widest
                            // digit belong to one block.
                            ReshapingWrapper reference(*backend, block, tabular);
                            const auto expected = reference.breaks(block);
                            const auto layout = layoutText(block, {.tabularDigits = tabular});
                            ASSERT_EQ(layoutBreaks(*layout), expected);
                            ++layouts;
                            // Counts the cases that really wrapped. Were nearly all of them single
                            // lines, the comparison would pass without testing a break, so the
                            // final check wants more than a third.
                            if (expected.size() > 1) ++wrapped;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(wrapped, layouts / 3);  // the table mostly wraps
}

// A paragraph that stays one line is measured whole; the lines of a wrapped
// one are placed from the widths of their words, which agree with the line
// measured on its own.
TEST_F(PlainWrapTest, LinesAreMeasuredWholeOrFromTheirWords) {
    TextBlock block;
    block.text = "AVATAR Wave To You, office affinity. Yellow Tavern\nShort";
    block.font.family = "Playfair Display";
    block.font.size = 48;
    block.font.letterSpacing = 2;
    block.autoWidth = false;
    block.align = "right";
    block.width = 420;
    const auto layout = layoutText(block);
    // "Short" is one of the lines, so more than three means the first paragraph wrapped into at
    // least three.
    ASSERT_GT(layout->lines.size(), 3u);
    const MeasureFont font{getFontFamily("Playfair Display").family, 400, 48, false};
    for (const TextLine& line : layout->lines) {
        SCOPED_TRACE(line.text.toStdString());
        const double measured = spacedTextWidth(font, line.text, 2);
        if (line.text == "Short")
            EXPECT_DOUBLE_EQ(line.width, measured);
        else
            EXPECT_NEAR(line.width, measured, 1e-6);
        // Right alignment puts each line's end at the block's width of 420.
        EXPECT_DOUBLE_EQ(line.x, 420 - line.width);
        ASSERT_FALSE(line.chars.empty());
        const TextChar& last = line.chars.back();
        // The last character carries the letter spacing of 2 after it, which the line's width
        // leaves out.
        EXPECT_NEAR(last.x + last.width - 2, line.x + line.width, 1e-6);
        // Words end at their last glyph, without the spacing after it.
        const TextWord& word = line.words.back();
        EXPECT_NEAR(word.x + word.width, line.x + line.width, 1e-6);
    }
    // Unwrapped text keeps the width of each paragraph measured whole.
    block.autoWidth = true;
    const auto whole = layoutText(block);
    // With automatic width only the line break splits the text, giving two lines; the block is as
    // wide as the longer one, the first.
    ASSERT_EQ(whole->lines.size(), 2u);
    EXPECT_DOUBLE_EQ(whole->lines[0].width, spacedTextWidth(font, whole->lines[0].text, 2));
    EXPECT_DOUBLE_EQ(whole->width, whole->lines[0].width);
}

}  // namespace
