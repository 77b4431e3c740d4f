/*
 * Breaks text into positioned lines, words and characters, and edits the style marks that lie on
 * it. layoutText() looks in a shared cache and, on a miss, runs plainLayout() for one font or
 * richLayout() for text with marks, with widths from the installed TextMeasurer. Plain text is
 * measured by words and lines, so kerning counts; rich text is measured character by character.
 * Installing a measurer clears the cache, since cached positions come from the former one.
 * normalizeMarks() brings marks to sorted, disjoint runs, and fitTextBox() turns a layout into the
 * layer's box.
 */
#include "document/text_layout.h"

#include "base/numbers.h"
#include "document/font_catalogue.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace tovasco::model {

// ---------------------------------------------------------------- measurer

std::vector<double> TextMeasurer::prefixWidths(const MeasureFont& font, const QString& text,
                                               const std::vector<int>& ends) {
    // Each prefix is measured from the start of the text, so the cost grows with the number of
    // ends. Adding up single characters would not do, as kerning and ligatures make a prefix
    // differ from the sum of its parts.
    std::vector<double> out;
    out.reserve(ends.size());
    for (int end : ends) out.push_back(end <= 0 ? 0.0 : width(font, text.left(end)));
    return out;
}

TextMeasurer::Measurement TextMeasurer::measure(const MeasureFont& font, const QString& text,
                                                const std::vector<int>& ends) {
    // The whole text is measured on its own and not taken from the last prefix, since `ends` need
    // not reach the end of the text.
    return {width(font, text), prefixWidths(font, text, ends)};
}

namespace {

// Without a text engine every character counts 10 px.
class FixedWidthMeasurer final : public TextMeasurer {
public:
    double width(const MeasureFont&, const QString& text) override {
        // The boundary list has one entry more than there are characters, so "abc" has 4 entries
        // and is 30 wide, and empty text is 0 wide.
        return 10.0 * (static_cast<double>(characterBoundaries(text).size()) - 1.0);
    }
    std::vector<double> prefixWidths(const MeasureFont&, const QString& text, const std::vector<int>& ends) override {
        const std::vector<int> bounds = characterBoundaries(text);
        std::vector<double> out;
        out.reserve(ends.size());
        // k never goes back, so `ends` must be ascending. It counts the boundaries before `end`:
        // for "abc" the ends 0 and 2 give 0 and 20. An end inside a character counts that
        // character in full.
        size_t k = 0;
        for (int end : ends) {
            while (k < bounds.size() && bounds[k] < end) ++k;
            out.push_back(10.0 * static_cast<double>(k));
        }
        return out;
    }
};

std::mutex& measurerMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<TextMeasurer>& measurerSlot() {
    // Starts with the fixed-width measurer, so the slot is never null and layouts work before an
    // engine is installed.
    static std::shared_ptr<TextMeasurer> slot = std::make_shared<FixedWidthMeasurer>();
    return slot;
}

bool isBlank(QChar c) { return c.isSpace(); }

// Judges a character by its first code unit and gives false at or past the end of the text.
bool isBlankCluster(const QString& text, int start) { return start < text.size() && isBlank(text.at(start)); }

}  // namespace

void installTextMeasurer(std::shared_ptr<TextMeasurer> measurer) {
    {
        std::lock_guard lock(measurerMutex());
        measurerSlot() = measurer ? std::move(measurer) : std::make_shared<FixedWidthMeasurer>();
    }
    // Runs after the measurer mutex is released, so the two locks are not held together here.
    clearTextLayoutCache();
}

std::shared_ptr<TextMeasurer> installedTextMeasurer() {
    // Returns a shared owner, so a layout in progress keeps its measurer alive while another
    // thread installs a new one.
    std::lock_guard lock(measurerMutex());
    return measurerSlot();
}

std::vector<int> characterBoundaries(const QString& text) {
    // The result starts at 0, rises strictly and ends at the text's size: "ab" gives 0, 1, 2 and
    // empty text a single 0. Callers subtract 1 from its length without a check and rely on this.
    std::vector<int> out;
    out.reserve(static_cast<size_t>(text.size()) + 1);
    if (text.isEmpty()) {
        out.push_back(0);
        return out;
    }
    // ASCII text has one character per code unit (except CR LF); skip the
    // boundary finder for it.
    bool simple = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80 || c == u'\r') {
            simple = false;
            break;
        }
    if (simple) {
        for (int i = 0; i <= text.size(); ++i) out.push_back(i);
        return out;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    out.push_back(0);
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) break;
        if (next > out.back()) out.push_back(static_cast<int>(next));
        if (next >= text.size()) break;
    }
    // Closes the list even if the finder stops early, as callers take the last entry for the
    // length of the text.
    if (out.back() != text.size()) out.push_back(static_cast<int>(text.size()));
    return out;
}

namespace {

MeasureFont measureFontOf(const QString& family, double weight, double size, bool italic) {
    // The family goes through the catalogue first, so the measurer is asked for the family that
    // getFontFamily() gives and not for the stored name.
    return {getFontFamily(family).family, weight, size, italic};
}

// One layout's measurer for one font and letter spacing: widths memoised per
// string; with tabular digits every digit is measured as the widest one.
class LayoutMeasure {
public:
    LayoutMeasure(TextMeasurer& backend, MeasureFont font, double spacing, bool tabular)
        : backend_(backend), font_(std::move(font)), spacing_(spacing), tabular_(tabular) {}

    double spacing() const { return spacing_; }

    // Raw width (no spacing).
    double raw(const QString& text) {
        if (text.isEmpty()) return 0;
        // The memo is keyed by the prepared text, so with tabular digits "12" and "98" share one
        // entry and one measurement.
        const QString t = prepared(text);
        auto it = memo_.find(t);
        if (it != memo_.end()) return it->second;
        const double w = backend_.width(font_, t);
        memo_.emplace(t, w);
        return w;
    }

    // Width with the spacing after every character.
    double measured(const QString& text) {
        return raw(text) + spacing_ * static_cast<double>(characterBoundaries(text).size() - 1);
    }

    // Width without the spacing after the last character.
    double spaced(const QString& text) {
        if (text.isEmpty()) return 0;
        return std::max(0.0, measured(text) - spacing_);
    }

    // Raw widths of the prefixes ending at `ends`.
    std::vector<double> prefixes(const QString& text, const std::vector<int>& ends) {
        return backend_.prefixWidths(font_, prepared(text), ends);
    }

    // The raw width of the whole text (remembered as raw() would) and the raw
    // widths of its prefixes, from one measuring pass.
    std::vector<double> rawWithPrefixes(const QString& text, const std::vector<int>& ends, double& rawWidth) {
        const QString t = prepared(text);
        if (text.isEmpty()) {
            rawWidth = 0;
            return std::vector<double>(ends.size(), 0.0);
        }
        TextMeasurer::Measurement measured = backend_.measure(font_, t, ends);
        rawWidth = measured.width;
        // Stored under the key that raw() uses, so a later raw() of this text needs no call to the
        // measurer.
        memo_.emplace(t, measured.width);
        // A member of a local object is not moved on return by itself; std::move saves a copy of
        // the vector.
        return std::move(measured.prefixes);
    }

    // Raw prefix widths of a word or a run of blanks at its character
    // boundaries `ends`, measured on its own once per layout.
    const std::vector<double>& tokenPrefixes(const QString& text, const std::vector<int>& ends) {
        auto it = tokens_.find(text);
        // The ends are compared as well, so an entry serves only the split it was measured for.
        // The returned reference stays valid while other tokens are added, as the map does not
        // move its elements.
        if (it == tokens_.end() || it->second.ends != ends) {
            double rawWidth = 0;
            std::vector<double> pre = rawWithPrefixes(text, ends, rawWidth);
            it = tokens_.insert_or_assign(text, Token{ends, std::move(pre)}).first;
        }
        return it->second.prefixes;
    }

    // spaced() of a text of `characters` characters whose raw width is `rawWidth`.
    double spacedFrom(double rawWidth, size_t characters) const {
        if (characters == 0) return 0;
        // A raw width of 30 with 3 characters and a spacing of 2 gives 30 + 6 - 2 = 34, as there
        // are only two gaps inside the text. The limit at 0 matters for a strongly negative
        // spacing.
        return std::max(0.0, rawWidth + spacing_ * static_cast<double>(characters) - spacing_);
    }

private:
    // Swaps digits one for one, so the text keeps its length and offsets such as `ends` stay valid
    // for the prepared text.
    QString prepared(const QString& text) {
        if (!tabular_) return text;
        const QChar digit = widestDigit();
        QString t = text;
        for (QChar& c : t)
            if (c >= u'0' && c <= u'9') c = digit;
        return t;
    }

    QChar widestDigit() {
        // Found on first use and then kept; a null character means that it is not known yet. Among
        // equally wide digits the lowest wins, as only a wider one replaces it.
        if (!digit_.isNull()) return digit_;
        double best = -1;
        QChar bestDigit = u'0';
        for (char16_t d = u'0'; d <= u'9'; ++d) {
            const double w = backend_.width(font_, QString(QChar(d)));
            if (w > best) {
                best = w;
                bestDigit = QChar(d);
            }
        }
        digit_ = bestDigit;
        return digit_;
    }

    TextMeasurer& backend_;
    MeasureFont font_;
    double spacing_;
    bool tabular_;
    QChar digit_;
    std::unordered_map<QString, double> memo_;
    struct Token {
        std::vector<int> ends;
        std::vector<double> prefixes;
    };
    std::unordered_map<QString, Token> tokens_;
};

// Any align other than center and right starts at 0. With a layout width of 200 and a line of 120,
// center gives 40 and right 80; a line wider than the layout gets a negative x from both.
double alignedX(const QString& align, double layoutWidth, double lineWidth) {
    if (align == "center") return (layoutWidth - lineWidth) / 2;
    if (align == "right") return layoutWidth - lineWidth;
    return 0;
}

QString trimmedEnd(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && isBlank(text.at(n - 1))) --n;
    return text.left(n);
}

// A line before it is placed. Empty `bounds` mean that plainLayout() still has to measure it;
// otherwise `bounds` and `prefixes` run in parallel, with offsets from the line's start.
struct RawLine {
    QString text;
    int index = 0;
    // Filled when the line was measured whole already.
    std::vector<int> bounds;
    std::vector<double> prefixes;
    double rawWidth = 0;
};

// How far the width of a candidate line measured on its own may lie from its
// estimate: the widths of its words and blanks measured one by one, with the
// kerning of each join between neighbours (measured on the pair). Contextual
// forms and directions reaching further than one join count per join; a line
// that begins inside a word broken by characters may have cut a ligature.
// A candidate whose estimate comes closer than this to the wrap width is
// measured on its own, so that the breaks are those that measuring every
// candidate gives. (Over the families and scripts of the tests, estimates of
// lines that begin a word are exact, and those of lines that begin inside a
// word lie within 0.65 em.)
double estimateMargin(const MeasureFont& font, bool startsInsideWord, size_t joins) {
    // With a size of 36 and 3 joins, a line that begins a word gets (0.25 + 0.06) * 36 + 1 =
    // 12.16. Too small a margin would let a wrong estimate decide a break, while a larger one only
    // costs more measuring.
    return ((startsInsideWord ? 1.5 : 0.25) + 0.02 * static_cast<double>(joins)) * std::abs(font.size) + 1;
}

// Wraps one paragraph (no "\n") that starts at `start` in the layer's text.
// Every word and run of blanks is measured once per layout; a candidate
// line's width is estimated from them, and only candidates near the wrap
// width are measured on their own. Paragraphs that stay one line are measured
// whole.
void wrapParagraph(const QString& para, int start, double wrapWidth, bool autoWidth, const MeasureFont& font,
                   LayoutMeasure& m, std::vector<RawLine>& out) {
    if (autoWidth) {
        // Left unmeasured with empty bounds, as nothing is compared with the wrap width here;
        // plainLayout() measures it later.
        out.push_back({para, start, {}, {}, 0});
        return;
    }
    if (para.isEmpty()) {
        // The single boundary marks the line as measured, so an empty paragraph takes up one line
        // without a call to the measurer.
        out.push_back({para, start, {0}, {0.0}, 0});
        return;
    }
    const std::vector<int> bounds = characterBoundaries(para);
    // Estimated raw prefix widths at every boundary, where each token begins,
    // and the corrections of the joins between neighbouring tokens: the width
    // of the two measured together less their widths measured apart (kerning
    // across the join). joinSums[t] adds up the corrections of the joins
    // before token t.
    std::vector<double> pre(bounds.size(), 0.0);
    std::vector<size_t> tokenStarts;
    std::vector<double> tokenWidths;
    // Splits the paragraph into alternating runs of blanks and non-blanks. "ab cd" gives tokens at
    // the boundaries 0, 2 and 3, and with the entry added after the loop tokenStarts is 0, 2, 3,
    // 5.
    for (size_t k = 0; k + 1 < bounds.size();) {
        const bool blank = isBlankCluster(para, bounds[k]);
        size_t e = k;
        while (e + 1 < bounds.size() && isBlankCluster(para, bounds[e]) == blank) ++e;
        std::vector<int> ends(bounds.begin() + static_cast<long>(k), bounds.begin() + static_cast<long>(e) + 1);
        // Offsets from the token's own start let equal words at different places share one
        // measurement.
        for (int& v : ends) v -= bounds[k];
        const std::vector<double>& tp = m.tokenPrefixes(para.mid(bounds[k], bounds[e] - bounds[k]), ends);
        for (size_t j = 1; j < tp.size(); ++j) pre[k + j] = pre[k] + tp[j];
        tokenStarts.push_back(k);
        tokenWidths.push_back(tp.back());
        k = e;
    }
    // An end entry, so that token t reaches up to tokenStarts[t + 1] and tokenOf() of the last
    // boundary gives the number of tokens.
    tokenStarts.push_back(bounds.size() - 1);
    std::vector<double> joinSums(tokenWidths.size() + 1, 0.0);
    for (size_t t = 1; t < tokenWidths.size(); ++t) {
        const int from = bounds[tokenStarts[t - 1]];
        const double pair = m.raw(para.mid(from, bounds[tokenStarts[t + 1]] - from));
        // A word of 30 and a blank of 10 that measure 39 together add a correction of -1.
        joinSums[t + 1] = joinSums[t] + (pair - tokenWidths[t - 1] - tokenWidths[t]);
    }
    // The token that holds boundary a (the one that begins there, or inside which it lies).
    auto tokenOf = [&](size_t a) {
        // Finds the first token that starts after a and steps back by one: with the starts 0, 2,
        // 3, 5 boundary 1 lies in token 0 and boundary 3 in token 2.
        return static_cast<size_t>(std::upper_bound(tokenStarts.begin(), tokenStarts.end(), a) - tokenStarts.begin()) -
               1;
    };
    enum class Fit { Yes, No, Unsure };
    // Candidates begin anywhere and end where a token ends.
    auto estimatedFit = [&](size_t a, size_t e) {
        const size_t first = tokenOf(a);
        const size_t end = tokenOf(e);  // the token after the candidate's last one
        const size_t joins = end - first - 1;
        // joinSums[first + 1] already includes the join in front of the first token, so the
        // difference leaves just the joins inside the candidate.
        const double estimate = m.spacedFrom(pre[e] - pre[a] + joinSums[end] - joinSums[first + 1], e - a);
        const double margin = estimateMargin(font, tokenStarts[first] != a, joins);
        // With a wrap width of 200 and a margin of 10, an estimate up to 190 fits, one above 210
        // does not, and the range between is left to a real measurement.
        if (estimate <= wrapWidth - margin) return Fit::Yes;
        if (estimate > wrapWidth + margin) return Fit::No;
        return Fit::Unsure;
    };

    const size_t last = bounds.size() - 1;
    // Tries the whole paragraph first, since text that fits needs no breaking and gets exact
    // prefix widths. The exact width decides even when the estimate was sure. A paragraph kept
    // whole also keeps its leading and trailing blanks, which wrapped lines lose.
    if (estimatedFit(0, last) != Fit::No) {
        double paraRaw = 0;
        std::vector<double> exact = m.rawWithPrefixes(para, bounds, paraRaw);
        if (m.spacedFrom(paraRaw, last) <= wrapWidth) {
            out.push_back({para, start, bounds, std::move(exact), paraRaw});
            return;
        }
    }
    // Whether para[bounds[a], bounds[e]) fits the wrap width on its own.
    auto fits = [&](size_t a, size_t e) {
        switch (estimatedFit(a, e)) {
        case Fit::Yes: return true;
        case Fit::No: return false;
        case Fit::Unsure: break;
        }
        return m.spaced(para.mid(bounds[a], bounds[e] - bounds[a])) <= wrapWidth;
    };

    // Tells at the end whether this paragraph has added a line.
    const size_t produced = out.size();
    // The current line is para[bounds[lineFrom], bounds[lineTo]); it never
    // begins with white space.
    size_t lineFrom = 0;
    size_t lineTo = 0;
    // Closes the current line and leaves an empty one that starts at lineTo. Trailing blanks are
    // cut off, so the end of the trimmed text has to be found again among the boundaries. If it is
    // not there, or the text is empty, `bounds` stays empty and plainLayout() measures the line
    // itself.
    auto emit = [&]() {
        RawLine line;
        line.text = trimmedEnd(para.mid(bounds[lineFrom], bounds[lineTo] - bounds[lineFrom]));
        line.index = start + bounds[lineFrom];
        // Its characters are placed from the widths of its words and blanks
        // and the kerning of the joins inside it.
        const auto end = std::find(bounds.begin() + static_cast<long>(lineFrom),
                                   bounds.begin() + static_cast<long>(lineTo) + 1,
                                   bounds[lineFrom] + static_cast<int>(line.text.size()));
        if (end != bounds.begin() + static_cast<long>(lineTo) + 1 && end != bounds.begin() + static_cast<long>(lineFrom)) {
            const size_t to = static_cast<size_t>(end - bounds.begin());
            const size_t first = tokenOf(lineFrom);
            const size_t lastToken = tokenOf(to - 1);
            for (size_t j = lineFrom; j <= to; ++j) {
                line.bounds.push_back(bounds[j] - bounds[lineFrom]);
                // When the line ends with a token, boundary `to` already belongs to the next one;
                // the limit keeps the kerning towards that token out of this line's width.
                const size_t token = std::min(tokenOf(j), lastToken);
                line.prefixes.push_back(pre[j] - pre[lineFrom] + joinSums[token + 1] - joinSums[first + 1]);
            }
            line.rawWidth = line.prefixes.back();
        }
        out.push_back(std::move(line));
        lineFrom = lineTo;
    };
    size_t k = 0;  // index into bounds
    while (k + 1 < bounds.size()) {
        const bool blank = isBlankCluster(para, bounds[k]);
        size_t e = k;
        while (e + 1 < bounds.size() && isBlankCluster(para, bounds[e]) == blank) ++e;
        const bool lineEmpty = lineFrom == lineTo;
        if (blank) {
            // Blanks never cause a break: at the start of a line they are dropped, and after a
            // word they are added even past the wrap width, as emit() trims them if the line ends
            // there.
            if (!lineEmpty) lineTo = e;
        } else if (lineEmpty ? fits(k, e) : fits(lineFrom, e)) {
            if (lineEmpty) lineFrom = k;
            lineTo = e;
        } else if (fits(k, e)) {
            // The word fits a line of its own, so the current line is closed and the word opens
            // the next one.
            if (!lineEmpty) emit();
            lineFrom = k;
            lineTo = e;
        } else {
            if (!lineEmpty) emit();
            // Break the word by characters, with its prefix widths measured on its own.
            std::vector<int> ends(bounds.begin() + static_cast<long>(k), bounds.begin() + static_cast<long>(e) + 1);
            for (int& v : ends) v -= bounds[k];
            const std::vector<double> wordPre = m.tokenPrefixes(para.mid(bounds[k], bounds[e] - bounds[k]), ends);
            size_t lineFirst = 0;  // index into ends where the current line starts
            for (size_t c = 0; c + 1 < ends.size(); ++c) {
                // A line takes at least one character, even one wider than the wrap width;
                // otherwise empty lines would be emitted.
                if (c > lineFirst) {
                    const double w =
                        wordPre[c + 1] - wordPre[lineFirst] + m.spacing() * static_cast<double>(c - lineFirst);
                    // Six characters of 10 with a wrap width of 25 and no spacing reach 30 at the
                    // third, so the line closes with two and the third opens the next.
                    if (w > wrapWidth) {
                        lineFrom = k + lineFirst;
                        lineTo = k + c;
                        emit();
                        lineFirst = c;
                    }
                }
            }
            // The rest of the word stays open as the current line, so the blanks and words that
            // follow can still join it.
            lineFrom = k + lineFirst;
            lineTo = e;
        }
        k = e;
    }
    if (lineFrom != lineTo || out.size() == produced) {
        // Nothing but blanks was found, so the paragraph gets one empty line placed at its start.
        if (lineFrom == lineTo) lineFrom = lineTo = 0;
        emit();
    }
}

void addWords(TextLine& line, double spacingToDrop) {
    // Groups neighbouring non-blank characters into words. A character's width includes the
    // spacing after it, so plainLayout() passes the spacing to take it off the last character,
    // while richLayout() passes 0 and keeps it.
    const auto& chars = line.chars;
    size_t i = 0;
    while (i < chars.size()) {
        if (isBlankCluster(chars[i].ch, 0)) {
            ++i;
            continue;
        }
        size_t j = i;
        QString text;
        while (j < chars.size() && !isBlankCluster(chars[j].ch, 0)) text += chars[j++].ch;
        const TextChar& first = chars[i];
        const TextChar& last = chars[j - 1];
        // Three characters 12 wide from x 0, with a spacing of 2 to drop, give 24 + 12 - 2 - 0 =
        // 34.
        line.words.push_back({text, first.index, first.x, last.x + last.width - spacingToDrop - first.x});
        i = j;
    }
}

TextLayout plainLayout(const TextBlock& block, bool tabular, TextMeasurer& backend) {
    const FontSpec& font = block.font;
    const MeasureFont measureFont = measureFontOf(font.family, font.weight, font.size, font.italic);
    LayoutMeasure m(backend, measureFont, font.letterSpacing, tabular);
    const double wrapWidth = std::max(1.0, block.width);
    std::vector<RawLine> raw;
    int start = 0;
    while (true) {
        const qsizetype nl = block.text.indexOf(u'\n', start);
        // A length of -1 takes the rest of the text. A line feed at the very end leads to one more
        // round with an empty paragraph, and so to an empty last line.
        const QString para = block.text.mid(start, nl < 0 ? -1 : nl - start);
        wrapParagraph(para, start, wrapWidth, block.autoWidth, measureFont, m, raw);
        if (nl < 0) break;
        start = static_cast<int>(nl) + 1;
    }

    TextLayout layout;
    layout.lineHeight = font.size * font.lineHeight;
    if (tabular) layout.tabular = true;
    // A paragraph that stays one line was measured whole; the lines of a
    // wrapped one come with the prefix widths of their words and blanks.
    std::vector<double> widths;
    std::vector<std::vector<int>> lineBounds;
    std::vector<std::vector<double>> linePrefixes;
    widths.reserve(raw.size());
    lineBounds.reserve(raw.size());
    linePrefixes.reserve(raw.size());
    double widest = 0;
    for (RawLine& r : raw) {
        double lineRaw = r.rawWidth;
        // Only the bounds and prefixes are moved out; the loop that places the lines still reads
        // `text` and `index` from `raw`.
        if (!r.bounds.empty()) {
            lineBounds.push_back(std::move(r.bounds));
            linePrefixes.push_back(std::move(r.prefixes));
        } else {
            lineBounds.push_back(characterBoundaries(r.text));
            linePrefixes.push_back(m.rawWithPrefixes(r.text, lineBounds.back(), lineRaw));
        }
        widths.push_back(m.spacedFrom(lineRaw, lineBounds.back().size() - 1));
        widest = std::max(widest, widths.back());
    }
    // With a fixed width the layout is as wide as the wrap width even if its lines are shorter, so
    // alignment refers to the box.
    layout.width = block.autoWidth ? widest : wrapWidth;
    const double s = font.letterSpacing;
    for (size_t n = 0; n < raw.size(); ++n) {
        TextLine line;
        line.text = raw[n].text;
        line.index = raw[n].index;
        line.width = widths[n];
        line.x = alignedX(block.align, layout.width, line.width);
        line.y = static_cast<double>(n) * layout.lineHeight;
        const std::vector<int>& bounds = lineBounds[n];
        const std::vector<double>& pre = linePrefixes[n];
        line.chars.reserve(bounds.size() - 1);
        for (size_t c = 0; c + 1 < bounds.size(); ++c) {
            TextChar ch;
            ch.ch = line.text.mid(bounds[c], bounds[c + 1] - bounds[c]);
            ch.index = line.index + bounds[c];
            // With the prefixes 0, 10, 20 and a spacing of 2, a line at x 0 has characters at 0
            // and 12, each 12 wide: the spacing belongs to the character before it, so one ends
            // where the next begins.
            ch.x = line.x + pre[c] + s * static_cast<double>(c);
            ch.width = (pre[c + 1] + s * static_cast<double>(c + 1)) - (pre[c] + s * static_cast<double>(c));
            line.chars.push_back(std::move(ch));
        }
        addWords(line, s);
        layout.lines.push_back(std::move(line));
    }
    layout.height = static_cast<double>(std::max<size_t>(1, layout.lines.size())) * layout.lineHeight;
    return layout;
}

// ---------------------------------------------------------------- rich layout

ResolvedMarkStyle resolveStyle(const FontSpec& font, const std::vector<TextMark>& marks, int index) {
    // The first mark that holds the index decides alone: a key it leaves unset comes from the font
    // and not from a later mark over the same place.
    ResolvedMarkStyle style{font.family, font.weight, font.italic, font.size, false, std::nullopt};
    for (const TextMark& mark : marks) {
        if (index >= mark.from && index < mark.to) {
            const MarkStyle& ms = mark.style;
            if (ms.family) style.family = *ms.family;
            if (ms.weight) style.weight = *ms.weight;
            if (ms.italic) style.italic = *ms.italic;
            if (ms.size) style.size = *ms.size;
            if (ms.underline) style.underline = *ms.underline;
            if (ms.color) style.color = *ms.color;
            break;
        }
    }
    return style;
}

// One character of rich text. The lines hold pointers to these, so their vector must not grow once
// lines are being built.
struct RichChar {
    QString ch;
    int index;
    double advance;
    ResolvedMarkStyle style;
    bool blank;
    bool newline;
};

// Underline and colour are left out because they do not change a width, so characters that differ
// just in those share one LayoutMeasure. StyleKeyEq has to compare the same members.
struct StyleKeyHash {
    size_t operator()(const ResolvedMarkStyle& s) const {
        return qHash(s.family) ^ std::hash<double>()(s.weight) ^ (std::hash<double>()(s.size) << 1) ^
               (s.italic ? 0x9e3779b9u : 0u);
    }
};
struct StyleKeyEq {
    bool operator()(const ResolvedMarkStyle& a, const ResolvedMarkStyle& b) const {
        return a.family == b.family && a.weight == b.weight && a.size == b.size && a.italic == b.italic;
    }
};

TextLayout richLayout(const TextBlock& block, TextMeasurer& backend) {
    const FontSpec& font = block.font;
    const double s = font.letterSpacing;
    // Needs marks to be present; layoutText() comes here only with a list that is not empty.
    const std::vector<TextMark>& marks = *block.marks;
    const std::vector<int> bounds = characterBoundaries(block.text);

    std::unordered_map<ResolvedMarkStyle, std::unique_ptr<LayoutMeasure>, StyleKeyHash, StyleKeyEq> measures;
    std::vector<RichChar> chars;
    chars.reserve(bounds.size());
    for (size_t c = 0; c + 1 < bounds.size(); ++c) {
        RichChar rc;
        rc.index = bounds[c];
        rc.ch = block.text.mid(bounds[c], bounds[c + 1] - bounds[c]);
        rc.style = resolveStyle(font, marks, rc.index);
        rc.newline = rc.ch == u"\n" || rc.ch == u"\r\n";
        rc.blank = !rc.newline && isBlankCluster(rc.ch, 0);
        if (rc.newline) {
            rc.advance = 0;
        } else {
            auto& slot = measures[rc.style];
            if (!slot)
                slot = std::make_unique<LayoutMeasure>(
                    backend, measureFontOf(rc.style.family, rc.style.weight, rc.style.size, rc.style.italic), s,
                    false);
            // Each character is measured alone, so kerning between neighbours does not count, and
            // repeated characters of one style come from the memo.
            rc.advance = slot->raw(rc.ch);
        }
        chars.push_back(std::move(rc));
    }

    // No line is wider than infinity, so with auto width only newlines break the text.
    const double wrap = block.autoWidth ? std::numeric_limits<double>::infinity() : std::max(1.0, block.width);
    std::vector<std::vector<const RichChar*>> lines;
    std::vector<const RichChar*> current;
    double used = 0;  // advances plus spacing of the current line
    auto endLine = [&]() {
        while (!current.empty() && current.back()->blank) current.pop_back();
        lines.push_back(std::move(current));
        // The content of a moved-from vector is unspecified, so it is cleared before reuse.
        current.clear();
        used = 0;
    };
    size_t i = 0;
    while (i < chars.size()) {
        const RichChar& rc = chars[i];
        if (rc.newline) {
            endLine();
            ++i;
            continue;
        }
        size_t j = i;
        double run = 0;
        while (j < chars.size() && !chars[j].newline && chars[j].blank == rc.blank) {
            run += chars[j].advance + s;
            ++j;
        }
        if (rc.blank) {
            if (!current.empty() && used + run <= wrap) {
                for (size_t k = i; k < j; ++k) current.push_back(&chars[k]);
                used += run;
            }
        } else {
            // The run counts the spacing after each character; the last one is taken off, as it
            // need not fit on the line.
            const double wordWidth = run - s;
            // A word that does not fit behind the current text starts a new line. If it is wider
            // than a whole line, the loop below breaks it between characters, with at least one on
            // each line.
            if (!current.empty() && used + wordWidth > wrap) endLine();
            for (size_t k = i; k < j; ++k) {
                if (!current.empty() && used + chars[k].advance > wrap) endLine();
                current.push_back(&chars[k]);
                used += chars[k].advance + s;
            }
        }
        i = j;
    }
    const bool endsWithNewline = !chars.empty() && chars.back().newline;
    // A newline at the end of the text leaves an empty line after it, and a text that has produced
    // no line gets one.
    if (!current.empty() || lines.empty() || endsWithNewline) endLine();

    TextLayout layout;
    layout.lineHeight = font.size * font.lineHeight;
    std::vector<double> widths;
    double widest = 0;
    for (const auto& line : lines) {
        double w = 0;
        for (const RichChar* rc : line) w += rc->advance + s;
        if (!line.empty()) w -= s;
        widths.push_back(w);
        widest = std::max(widest, w);
    }
    layout.width = block.autoWidth ? widest : block.width;
    double top = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        TextLine line;
        line.index = lines[n].empty() ? 0 : lines[n].front()->index;
        line.width = widths[n];
        line.x = alignedX(block.align, layout.width, line.width);
        line.y = top;
        // Only larger marks change the height: a font size of 20 with a factor of 1.4 gives 28, a
        // mark of size 40 on the line raises it to 56, and one of size 10 leaves it at 28.
        double size = font.size;
        for (const RichChar* rc : lines[n]) size = std::max(size, rc->style.size);
        line.height = size * font.lineHeight;
        double x = line.x;
        for (const RichChar* rc : lines[n]) {
            TextChar ch;
            ch.ch = rc->ch;
            ch.index = rc->index;
            ch.x = x;
            ch.width = rc->advance + s;
            ch.y = top;
            ch.style = rc->style;
            x += ch.width;
            line.text += rc->ch;
            line.chars.push_back(std::move(ch));
        }
        if (line.width > 0) addWords(line, 0);
        top += *line.height;
        layout.lines.push_back(std::move(line));
    }
    layout.height = std::max(1.0, top);
    return layout;
}

// ---------------------------------------------------------------- cache

struct LayoutCache {
    // Guards `entries` and `order`, which hold the same keys and must change together. Lookups
    // take it shared, so threads can read at the same time.
    std::shared_mutex mutex;
    std::unordered_map<QString, TextLayoutPtr> entries;
    std::deque<QString> order;
};

LayoutCache& cache() {
    static LayoutCache c;
    return c;
}

// Whatever changes a layout has to be part of this text, or a stale one would be served. With auto
// width the box width is left out, so resizing the box still finds the entry.
QString layoutKey(const TextBlock& block, bool tabular) {
    const FontSpec& f = block.font;
    QStringList parts;
    parts << cssFont(f.family, f.weight, f.size, f.italic) << base::formatNumberQ(f.letterSpacing)
          << base::formatNumberQ(f.lineHeight) << block.align
          << (block.autoWidth ? QString() : base::formatNumberQ(std::max(1.0, block.width))) << block.text
          << marksJsonText(block.marks);
    if (tabular) parts << QStringLiteral("tabular");
    return parts.join(u'|');
}

}  // namespace

TextLayoutPtr layoutText(const TextBlock& block, TextLayoutOptions options) {
    const bool rich = block.marks && !block.marks->empty();
    // Tabular digits apply to plain layouts only, and the key follows the same rule, so asking for
    // them on text with marks finds the same entry.
    const bool tabular = options.tabularDigits && !rich;
    const QString key = layoutKey(block, tabular);
    LayoutCache& c = cache();
    {
        std::shared_lock lock(c.mutex);
        auto it = c.entries.find(key);
        if (it != c.entries.end()) return it->second;
    }
    const std::shared_ptr<TextMeasurer> backend = installedTextMeasurer();
    // Laid out without the lock, so a long text does not hold up other threads. Two threads may
    // then lay out the same block; the second lookup settles on the layout stored first.
    auto layout = std::make_shared<const TextLayout>(rich ? richLayout(block, *backend)
                                                          : plainLayout(block, tabular, *backend));
    std::unique_lock lock(c.mutex);
    auto it = c.entries.find(key);
    if (it != c.entries.end()) return it->second;  // another thread laid it out meanwhile
    // Drops the entries stored longest ago; a hit does not move an entry back in the queue.
    while (static_cast<int>(c.entries.size()) >= textLayoutCacheLimit && !c.order.empty()) {
        c.entries.erase(c.order.front());
        c.order.pop_front();
    }
    c.entries.emplace(key, layout);
    c.order.push_back(key);
    return layout;
}

void clearTextLayoutCache() {
    LayoutCache& c = cache();
    std::unique_lock lock(c.mutex);
    // Callers that still hold a layout keep it, as the entries are shared pointers.
    c.entries.clear();
    c.order.clear();
}

int textLayoutCacheSize() {
    LayoutCache& c = cache();
    std::shared_lock lock(c.mutex);
    return static_cast<int>(c.entries.size());
}

double spacedTextWidth(const MeasureFont& font, const QString& text, double letterSpacing) {
    if (text.isEmpty()) return 0;
    const std::shared_ptr<TextMeasurer> backend = installedTextMeasurer();
    LayoutMeasure m(*backend, font, letterSpacing, false);
    return m.spaced(text);
}

// Needs the width from before the change, so that x can be corrected to keep the aligned edge or
// centre in place. From 100 to 60, center moves x by 20 and right by 40. Without auto width only
// the height follows the text.
void fitTextBox(Layer& layer, double previousWidth) {
    if (layer.type != LayerType::Text) return;
    const TextLayoutPtr layout = layoutText(layer);
    if (layer.autoWidth) {
        // Rounded up so that the box is not narrower than its text.
        const double width = std::max(1.0, std::ceil(layout->width));
        if (layer.align == "center")
            layer.x += previousWidth / 2 - width / 2;
        else if (layer.align == "right")
            layer.x += previousWidth - width;
        layer.width = width;
    }
    layer.height = std::ceil(layout->height);
}

// ---------------------------------------------------------------- marks

const std::vector<QString>& markStyleKeys() {
    static const std::vector<QString> keys = {"family", "weight", "italic", "size", "underline", "color"};
    return keys;
}

namespace {

void setStyleKey(MarkStyle& style, const QString& key, const MarkValue& value) {
    // An empty value removes the key, and so does one of the wrong type, as the getters below then
    // return nothing. An unknown key changes nothing.
    const bool none = std::holds_alternative<std::monostate>(value);
    auto text = [&]() -> std::optional<QString> {
        if (const auto* v = std::get_if<QString>(&value)) return *v;
        return std::nullopt;
    };
    auto number = [&]() -> std::optional<double> {
        if (const auto* v = std::get_if<double>(&value)) return *v;
        return std::nullopt;
    };
    auto flag = [&]() -> std::optional<bool> {
        if (const auto* v = std::get_if<bool>(&value)) return *v;
        return std::nullopt;
    };
    if (key == "family") style.family = none ? std::nullopt : text();
    else if (key == "weight") style.weight = none ? std::nullopt : number();
    else if (key == "italic") style.italic = none ? std::nullopt : flag();
    else if (key == "size") style.size = none ? std::nullopt : number();
    else if (key == "underline") style.underline = none ? std::nullopt : flag();
    else if (key == "color") style.color = none ? std::nullopt : text();
}

std::vector<std::pair<QString, MarkValue>> styleEntries(const MarkStyle& style) {
    // The fixed order of the keys makes the text from marksJsonText() comparable. `extra` is not
    // listed, so merged styles do not carry it.
    std::vector<std::pair<QString, MarkValue>> out;
    if (style.family) out.emplace_back("family", *style.family);
    if (style.weight) out.emplace_back("weight", *style.weight);
    if (style.italic) out.emplace_back("italic", *style.italic);
    if (style.size) out.emplace_back("size", *style.size);
    if (style.underline) out.emplace_back("underline", *style.underline);
    if (style.color) out.emplace_back("color", *style.color);
    return out;
}

bool emptyStyle(const MarkStyle& s) {
    return !s.family && !s.weight && !s.italic && !s.size && !s.underline && !s.color;
}

bool sameStyle(const MarkStyle& a, const MarkStyle& b) {
    return a.family == b.family && a.weight == b.weight && a.italic == b.italic && a.size == b.size &&
           a.underline == b.underline && a.color == b.color;
}

void mergeInto(MarkStyle& target, const MarkStyle& source) {
    for (const auto& [key, value] : styleEntries(source)) setStyleKey(target, key, value);
}

int clampPosition(double v) {
    // NaN and minus infinity become 0, plus infinity the upper limit. Half of the int range leaves
    // room to add to a position without overflow.
    if (!std::isfinite(v)) return v > 0 ? std::numeric_limits<int>::max() / 2 : 0;
    return static_cast<int>(std::clamp(std::floor(v), 0.0, static_cast<double>(std::numeric_limits<int>::max() / 2)));
}

}  // namespace

std::vector<TextMark> setMarkStyle(const std::vector<TextMark>& marks, double from, double to, const QString& key,
                                   const MarkValue& value) {
    // The ends may come in either order and are floored: 5.8 and 2.3 give the range 2 to 5. An
    // empty range returns the marks just as they came.
    const int a = clampPosition(std::min(from, to));
    const int b = std::max(a, clampPosition(std::max(from, to)));
    if (a == b) return marks;

    // There is one style slot per character, up to the furthest finite end; a mark that ends at
    // infinity is cut there.
    int end = b;
    for (const TextMark& m : marks)
        if (std::isfinite(m.to)) end = std::max(end, clampPosition(m.to));
    std::vector<std::optional<MarkStyle>> styles(static_cast<size_t>(end));

    // New styles of [a, b): the first mark holding the character, with the key changed.
    std::vector<MarkStyle> changed(static_cast<size_t>(b - a));
    for (int i = a; i < b; ++i) {
        MarkStyle style;
        for (const TextMark& m : marks)
            if (i >= m.from && i < m.to) {
                style = m.style;
                break;
            }
        style.extra = Json::object();
        setStyleKey(style, key, value);
        changed[static_cast<size_t>(i - a)] = std::move(style);
    }
    // Present styles of every marked character, later marks winning key by key.
    for (const TextMark& m : marks) {
        const int mf = clampPosition(m.from);
        const int mt = std::min(end, clampPosition(m.to));
        for (int i = mf; i < mt; ++i) {
            auto& slot = styles[static_cast<size_t>(i)];
            if (!slot) slot = MarkStyle{};
            mergeInto(*slot, m.style);
        }
    }
    // Must follow the merge, since inside the range the prepared styles replace the merged ones.
    for (int i = a; i < b; ++i) styles[static_cast<size_t>(i)] = changed[static_cast<size_t>(i - a)];

    std::vector<TextMark> out;
    int i = 0;
    const int n = static_cast<int>(styles.size());
    // Joins equal neighbours into one mark and skips empty styles, so removing a mark's only key
    // deletes it there. A weight on 0 to 4 with italic set on 2 to 6 gives three marks: 0 to 2
    // with the weight, 2 to 4 with both, 4 to 6 with italic.
    while (i < n) {
        const auto& st = styles[static_cast<size_t>(i)];
        if (!st || emptyStyle(*st)) {
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < n && styles[static_cast<size_t>(j)] && sameStyle(*styles[static_cast<size_t>(j)], *st)) ++j;
        TextMark mark;
        mark.from = i;
        mark.to = j;
        mark.style = *st;
        out.push_back(std::move(mark));
        i = j;
    }
    return out;
}

std::vector<TextMark> normalizeMarks(const std::vector<TextMark>& marks, int textLength) {
    std::vector<TextMark> kept;
    for (const TextMark& m : marks) {
        if (!std::isfinite(m.from) || !std::isfinite(m.to) || !(m.to > m.from)) continue;
        TextMark c = m;
        // Cuts the mark to whole positions inside the text: 1.6 to 9 in a text of length 5 becomes
        // 1 to 5. A mark behind the end of the text becomes empty and is dropped.
        c.from = std::max(0.0, std::floor(m.from));
        c.to = std::min(static_cast<double>(textLength), std::floor(m.to));
        if (c.to <= c.from) continue;
        kept.push_back(std::move(c));
    }
    // Stable, so marks with the same start keep their given order, which decides the winner below.
    std::stable_sort(kept.begin(), kept.end(), [](const TextMark& x, const TextMark& y) { return x.from < y.from; });
    std::vector<TextMark> out;
    // Replays the marks key by key onto a list that is already disjoint, where the later mark
    // wins: red on 0 to 5 and blue on 3 to 8 give red on 0 to 3 and blue on 3 to 8.
    for (const TextMark& m : kept)
        for (const auto& [key, value] : styleEntries(m.style)) out = setMarkStyle(out, m.from, m.to, key, value);
    return out;
}

namespace {

// Number text as the files have it, with a quick path for whole numbers.
QString numberText(double v) {
    // Whole doubles below 1e15 fit qint64 exactly, so the cast loses nothing.
    if (std::isfinite(v) && v == std::floor(v) && std::abs(v) < 1e15) {
        if (v == 0) return QStringLiteral("0");
        return QString::number(static_cast<qint64>(v));
    }
    return base::formatNumberQ(v);
}

}  // namespace

// Absent marks and an empty list both give "[]", so textEditOutcome() sees no difference between
// them. Keys in `extra` do not appear.
QString marksJsonText(const std::optional<std::vector<TextMark>>& marks) {
    // Written by hand: this text is part of every layout's cache key.
    QString out = QStringLiteral("[");
    if (marks) {
        bool firstMark = true;
        for (const TextMark& m : *marks) {
            if (!firstMark) out += u',';
            firstMark = false;
            out += QStringLiteral("{\"from\":") + numberText(m.from) + QStringLiteral(",\"to\":") +
                   numberText(m.to) + QStringLiteral(",\"style\":{");
            bool firstKey = true;
            for (const auto& [key, value] : styleEntries(m.style)) {
                if (!firstKey) out += u',';
                firstKey = false;
                out += u'"' + key + QStringLiteral("\":");
                // Strings go through the JSON library for quoting and escaping, so a quote inside
                // a family name does not end the value early.
                if (const auto* t = std::get_if<QString>(&value))
                    out += QString::fromStdString(Json(t->toStdString()).dump());
                else if (const auto* d = std::get_if<double>(&value))
                    out += numberText(*d);
                else if (const auto* b = std::get_if<bool>(&value))
                    out += *b ? QStringLiteral("true") : QStringLiteral("false");
            }
            out += QStringLiteral("}}");
        }
    }
    out += u']';
    return out;
}

// ---------------------------------------------------------------- text commands

TextEditOutcome textEditOutcome(const Layer& layer, const QString& text,
                                const std::optional<std::vector<TextMark>>& marks) {
    TextEditOutcome outcome;
    // Surrounding blanks are ignored for this test only; text that is kept is stored with them.
    if (text.trimmed().isEmpty()) {
        outcome.kind = TextEditOutcome::Kind::Remove;
        return outcome;
    }
    std::vector<TextMark> normal = normalizeMarks(marks.value_or(std::vector<TextMark>{}), static_cast<int>(text.size()));
    outcome.text = text;
    if (!normal.empty()) outcome.marks = std::move(normal);
    const bool sameText = text == layer.text;
    // The layer's marks are compared as stored, so marks that are not in normal form count as a
    // change even where they look the same.
    const bool sameMarks = marksJsonText(outcome.marks) == marksJsonText(layer.marks);
    outcome.kind = sameText && sameMarks ? TextEditOutcome::Kind::Unchanged : TextEditOutcome::Kind::Update;
    return outcome;
}

void applyTextEdit(Layer& layer, const TextEditOutcome& outcome) {
    if (outcome.kind != TextEditOutcome::Kind::Update) return;
    // Read first, since fitTextBox() overwrites the width and needs the old one.
    const double previousWidth = layer.width;
    layer.text = outcome.text;
    layer.marks = outcome.marks;
    fitTextBox(layer, previousWidth);
}

FontSpec patchedFont(const FontSpec& font, const TextFontPatch& patch) {
    FontSpec out = font;
    if (patch.family) out.family = *patch.family;
    if (patch.weight) out.weight = *patch.weight;
    if (patch.size) out.size = *patch.size;
    if (patch.italic) out.italic = *patch.italic;
    if (patch.lineHeight) out.lineHeight = *patch.lineHeight;
    if (patch.letterSpacing) out.letterSpacing = *patch.letterSpacing;
    // Runs last so that a weight from the same patch is matched to the new family too; a patch
    // without a family keeps its weight as given.
    if (patch.family) out.weight = nearestFontWeight(out.family, out.weight);
    return out;
}

}  // namespace tovasco::model
