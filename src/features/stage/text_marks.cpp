/*
 * Carries styled text through editing: it converts text and marks to HTML and back, changes the
 * style of a range, edits text while its marks follow, and maps between text positions and places
 * in a finished layout. Positions count UTF-16 units, and ranges include their start but not their
 * end. The free functions keep no state and return new values; only TextEditBuffer holds any,
 * namely the text, its marks and the two ends of the selection. The buffer passes its marks
 * through model::normalizeMarks whenever it stores them, and HTML reading does the same with its
 * result. The geometry functions read a layout made elsewhere, which must belong to the same text
 * as the positions given.
 */
#include "features/stage/text_marks.h"

#include "base/numbers.h"
#include "document/json_io.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace tovasco::ui {

using model::Json;
using model::MarkStyle;
using model::TextMark;

// ---------------------------------------------------------------- HTML form

QString escapeHtmlText(const QString& text) { return text.toHtmlEscaped(); }

namespace {

// The JSON form brings its own quotes and escapes, which lets a family name with spaces stand as
// one quoted CSS value.
QString jsonString(const QString& text) { return model::jsonTextQ(Json(text.toStdString())); }

// Fields set in `from` win and unset ones leave `into` alone: weight 700 merged with size 20 keeps
// both. Extra entries are replaced key by key.
void mergeStyle(MarkStyle& into, const MarkStyle& from) {
    if (from.family) into.family = from.family;
    if (from.weight) into.weight = from.weight;
    if (from.italic) into.italic = from.italic;
    if (from.size) into.size = from.size;
    if (from.underline) into.underline = from.underline;
    if (from.color) into.color = from.color;
    for (auto it = from.extra.begin(); it != from.extra.end(); ++it) into.extra[it.key()] = it.value();
}

bool isEmptyStyle(const MarkStyle& style) { return style == MarkStyle{}; }

// Mark offsets are doubles, and infinity or NaN must not reach the cast to int. Plus infinity
// becomes the length; minus infinity and NaN become 0, since NaN > 0 is false. Fractions are cut
// off: 3.7 gives 3.
int clampOffset(double value, int length) {
    if (!std::isfinite(value)) return value > 0 ? length : 0;
    return std::clamp(static_cast<int>(value), 0, length);
}

}  // namespace

// An unset field is left out, as are an empty family or colour and a zero weight or size. Italic
// and underline are written even when false, because "normal" and "none" are statements of their
// own, not the absence of one. Extra entries have no CSS form here.
QString markStyleCss(const MarkStyle& s) {
    QStringList parts;
    if (s.family && !s.family->isEmpty()) parts << "font-family:" + jsonString(*s.family);
    if (s.weight && *s.weight != 0) parts << "font-weight:" + base::formatNumberQ(*s.weight);
    if (s.italic) parts << QString("font-style:") + (*s.italic ? "italic" : "normal");
    if (s.size && *s.size != 0) parts << "font-size:" + base::formatNumberQ(*s.size) + "px";
    if (s.underline) parts << QString("text-decoration:") + (*s.underline ? "underline" : "none");
    if (s.color && !s.color->isEmpty()) parts << "color:" + *s.color;
    return parts.join(u';');
}

QString markStyleJsonText(const MarkStyle& style) { return model::jsonTextQ(model::toJson(style)); }

// Cuts the text at each mark edge, so the set of marks covering a piece is the same from its start
// to its end. With "abcd", bold on 0–3 and italic on 2–4, the bounds 0, 2, 3, 4 give "ab" bold,
// "c" both and "d" italic. Where marks overlap, the later one wins field by field. The spans come
// out flat, never nested.
QString marksToHtml(const QString& text, const std::vector<TextMark>& marks) {
    const int length = int(text.size());
    std::vector<int> bounds{0, length};
    for (const TextMark& m : marks) {
        bounds.push_back(clampOffset(m.from, length));
        bounds.push_back(clampOffset(m.to, length));
    }
    std::sort(bounds.begin(), bounds.end());
    // Dropping equal bounds removes empty pieces. For empty text only the bound 0 remains, the
    // loop does not run and the result is empty.
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    QString html;
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        const int a = bounds[i], b = bounds[i + 1];
        MarkStyle style;
        for (const TextMark& m : marks)
            if (m.from <= a && m.to >= b) mergeStyle(style, m.style);
        const QString piece = escapeHtmlText(text.mid(a, b - a));
        if (isEmptyStyle(style)) {
            html += piece;
            continue;
        }
        // The JSON attribute is what htmlToMarks reads back; the CSS only serves display. Both can
        // contain double quotes and must be escaped to stay inside their attributes.
        html += "<span data-text-style=\"" + escapeHtmlText(markStyleJsonText(style)) + "\" style=\"" +
                escapeHtmlText(markStyleCss(style)) + "\">" + piece + "</span>";
    }
    return html;
}

namespace {

// Decodes character references: the named ones HTML text commonly holds and
// numeric ones; anything else stays as written.
QString decodeEntities(QStringView in) {
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        if (c != u'&') {
            out += c;
            continue;
        }
        const qsizetype semi = in.indexOf(u';', i + 1);
        // The semicolon must come within 12 characters of the ampersand. This keeps a plain "&"
        // from being paired with a semicolon far along in the sentence.
        if (semi < 0 || semi - i > 12) {
            out += c;
            continue;
        }
        const QStringView name = in.mid(i + 1, semi - i - 1);
        std::optional<char32_t> code;
        if (name == u"amp") code = U'&';
        else if (name == u"lt") code = U'<';
        else if (name == u"gt") code = U'>';
        else if (name == u"quot") code = U'"';
        else if (name == u"apos") code = U'\'';
        else if (name == u"nbsp") code = U'\u00a0';
        else if (name.startsWith(u'#') && name.size() > 1) {
            bool ok = false;
            const bool hex = name[1] == u'x' || name[1] == u'X';
            // "&#65;" and "&#x41;" both give "A". Zero, surrogates and values above 0x10FFFF are
            // no characters of their own and leave the reference undecoded.
            const uint v = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            if (ok && v > 0 && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) code = char32_t(v);
        }
        // Only the ampersand is copied here; the rest of the unknown reference follows as ordinary
        // characters in the next rounds.
        if (!code) {
            out += c;
            continue;
        }
        out += QString::fromUcs4(&*code, 1);
        // Leaves the index on the semicolon, which the loop's own increment then steps over.
        i = semi;
    }
    return out;
}

// An element that is open at the current point of the scan. Without a textStyle it is transparent:
// the search for a style goes on to the element around it.
struct OpenElement {
    QString name;
    std::optional<QString> textStyle;  // the data-text-style attribute, decoded
};

// These elements have no end tag. Kept on the open stack they would stay there until an enclosing
// element closes.
bool isVoidElement(const QString& name) {
    static const QStringList names = {"br", "img", "hr", "input", "meta", "link", "wbr", "area", "base", "col",
                                      "embed", "source", "track"};
    return names.contains(name);
}

// Reads "<name attr="v" ...>" from the text between "<" and ">".
OpenElement readStartTag(QStringView tag, bool& selfClosing) {
    OpenElement e;
    qsizetype i = 0;
    while (i < tag.size() && !tag[i].isSpace() && tag[i] != u'/') ++i;
    e.name = tag.left(i).toString().toLower();
    selfClosing = tag.endsWith(u'/');
    while (i < tag.size()) {
        while (i < tag.size() && (tag[i].isSpace() || tag[i] == u'/')) ++i;
        const qsizetype nameStart = i;
        while (i < tag.size() && !tag[i].isSpace() && tag[i] != u'=' && tag[i] != u'/') ++i;
        const QString attr = tag.mid(nameStart, i - nameStart).toString().toLower();
        while (i < tag.size() && tag[i].isSpace()) ++i;
        QString value;
        if (i < tag.size() && tag[i] == u'=') {
            ++i;
            while (i < tag.size() && tag[i].isSpace()) ++i;
            if (i < tag.size() && (tag[i] == u'"' || tag[i] == u'\'')) {
                const QChar quote = tag[i];
                const qsizetype end = tag.indexOf(quote, i + 1);
                // A quote that is never closed takes the rest of the tag as its value.
                const qsizetype stop = end < 0 ? tag.size() : end;
                value = decodeEntities(tag.mid(i + 1, stop - i - 1));
                i = stop + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < tag.size() && !tag[i].isSpace()) ++i;
                value = decodeEntities(tag.mid(valueStart, i - valueStart));
            }
        }
        if (attr == u"data-text-style") e.textStyle = value;
        if (attr.isEmpty() && i == nameStart) ++i;
    }
    return e;
}

// Parsing is told not to throw, so broken JSON arrives as a discarded value. That, anything but an
// object, an empty object and one that yields an empty style all count as no style.
std::optional<MarkStyle> readTextStyle(const QString& jsonText) {
    const Json j = Json::parse(jsonText.toStdString(), nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.empty()) return std::nullopt;
    MarkStyle style = model::markStyleFromJson(j);
    if (isEmptyStyle(style)) return std::nullopt;
    return style;
}

// The end of a tag that starts at `from` ("<"), skipping quoted values.
qsizetype tagEnd(const QString& html, qsizetype from) {
    // While `quote` is set, ">" is part of a value: in <a title="1>0"> the second ">" ends the
    // tag. Only the kind of quote that opened the value closes it. The result is -1 when no ">"
    // ends the tag.
    QChar quote;
    for (qsizetype i = from + 1; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i;
        }
    }
    return -1;
}

}  // namespace

// Scans the HTML once, keeping a stack of open elements and adding one mark per styled stretch of
// text. Only the innermost element with a style attribute counts; styles of nested elements are
// not merged. That fits marksToHtml, which already merges overlapping marks into one span.
TextWithMarks htmlToMarks(const QString& html) {
    TextWithMarks out;
    std::vector<OpenElement> open;
    std::vector<TextMark> marks;
    const auto addText = [&](QString node) {
        // Carriage returns go before the offset and length are taken, so marks count only
        // characters that are kept, and "\r\n" becomes a single line break.
        node.remove(u'\r');
        if (node.isEmpty()) return;
        const int offset = int(out.text.size());
        out.text += node;
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            if (!it->textStyle) continue;
            if (const auto style = readTextStyle(*it->textStyle)) {
                TextMark m;
                m.from = offset;
                m.to = offset + int(node.size());
                m.style = *style;
                marks.push_back(std::move(m));
            }
            // Stops at the first element carrying the attribute even if its style could not be
            // read, so a broken inner style does not let an outer one through.
            break;
        }
    };
    qsizetype i = 0;
    while (i < html.size()) {
        if (html[i] != u'<') {
            qsizetype next = html.indexOf(u'<', i);
            if (next < 0) next = html.size();
            addText(decodeEntities(QStringView(html).mid(i, next - i)));
            i = next;
            continue;
        }
        if (html.mid(i, 4) == u"<!--") {
            const qsizetype end = html.indexOf(QStringLiteral("-->"), i + 4);
            // An unclosed comment swallows the rest of the input.
            i = end < 0 ? html.size() : end + 3;
            continue;
        }
        const qsizetype end = tagEnd(html, i);
        if (end < 0) {  // a lone "<" is text
            addText(html.mid(i));
            break;
        }
        const QStringView tag = QStringView(html).mid(i + 1, end - i - 1);
        i = end + 1;
        if (tag.startsWith(u'/')) {
            const QString name = tag.mid(1).trimmed().toString().toLower();
            // An end tag closes the nearest open element of its name along with everything opened
            // inside it: "</span>" after "<span><b>" removes both. If no open element has the
            // name, the tag is ignored.
            for (auto it = open.rbegin(); it != open.rend(); ++it)
                if (it->name == name) {
                    // The base() of a reverse iterator points one element further on; stepping by
                    // one first makes it point at the matched element, so that one is erased too.
                    open.erase(std::next(it).base(), open.end());
                    break;
                }
            continue;
        }
        if (tag.startsWith(u'!') || tag.startsWith(u'?')) continue;
        bool selfClosing = false;
        OpenElement e = readStartTag(tag, selfClosing);
        if (e.name == u"br") {
            addText(QStringLiteral("\n"));
            continue;
        }
        if (selfClosing || isVoidElement(e.name)) continue;
        open.push_back(std::move(e));
    }
    // Normalizing needs the final text length and so has to wait until the scan is over.
    out.marks = model::normalizeMarks(marks, int(out.text.size()));
    return out;
}

// ---------------------------------------------------------------- styling a range

namespace {

const TextMark* markAt(const std::vector<TextMark>& marks, int index) {
    for (const TextMark& m : marks)
        if (m.from <= index && index < m.to) return &m;
    return nullptr;
}

}  // namespace

// The first character of the range alone decides between on and off, and the whole range then gets
// the same value, so a mixed range becomes uniform. Where that character has no value of its own,
// the layer's font answers for bold and italic. The range may be given in either direction; an
// empty one changes nothing.
std::vector<TextMark> toggleMark(const std::vector<TextMark>& marks, const model::FontSpec& font, int from, int to,
                                 MarkToggle toggle) {
    const int a = std::min(from, to), b = std::max(from, to);
    if (a == b) return marks;
    const TextMark* first = markAt(marks, a);
    switch (toggle) {
    case MarkToggle::Bold: {
        // Weights from 700 up count as bold: 600 turns into 700, and 800 into 400. Both directions
        // write an explicit weight, so a range on a bold layer can still become regular.
        const double weight = first && first->style.weight ? *first->style.weight : font.weight;
        return model::setMarkStyle(marks, a, b, "weight", weight >= 700 ? 400.0 : 700.0);
    }
    case MarkToggle::Italic: {
        const bool on = first && first->style.italic ? *first->style.italic : font.italic;
        if (!on) return model::setMarkStyle(marks, a, b, "italic", true);
        // On an italic layer, taking the key away would leave the range italic.
        return font.italic ? model::setMarkStyle(marks, a, b, "italic", false)
                           : model::setMarkStyle(marks, a, b, "italic", std::monostate{});
    }
    case MarkToggle::Underline: {
        // The layer's font is not asked about underline, so a character without the key counts as
        // not underlined and switching off just removes the key.
        const bool on = first && first->style.underline ? *first->style.underline : false;
        return on ? model::setMarkStyle(marks, a, b, "underline", std::monostate{})
                  : model::setMarkStyle(marks, a, b, "underline", true);
    }
    }
    return marks;
}

// Goes through the known style keys one at a time, each pass working on the marks the last one
// left; the monostate value takes a key away.
std::vector<TextMark> clearInlineStyle(const std::vector<TextMark>& marks, int from, int to) {
    std::vector<TextMark> out = marks;
    for (const QString& key : model::markStyleKeys()) out = model::setMarkStyle(out, from, to, key, std::monostate{});
    return out;
}

// ---------------------------------------------------------------- buffer

TextEditBuffer::TextEditBuffer(QString text, std::vector<TextMark> marks) : text_(std::move(text)) {
    // The length must come from text_, because the parameter has already been moved from.
    marks_ = model::normalizeMarks(marks, int(text_.size()));
}

QString TextEditBuffer::selectedText() const { return text_.mid(selectionStart(), selectionEnd() - selectionStart()); }

// Rounds down to a character boundary, so neither end of the selection stands inside a surrogate
// pair or combined character. With boundaries 0, 1 and 3, position 2 gives 1. Positions outside
// the text are clamped first.
int TextEditBuffer::snap(int position) const {
    position = std::clamp(position, 0, int(text_.size()));
    const std::vector<int> bounds = model::characterBoundaries(text_);
    const auto it = std::upper_bound(bounds.begin(), bounds.end(), position);
    return it == bounds.begin() ? 0 : *std::prev(it);
}

void TextEditBuffer::setSelection(int anchor, int caret) {
    anchor_ = snap(anchor);
    caret_ = snap(caret);
}

// With `extend` the anchor stays and the selection grows or shrinks; without it both ends meet at
// the caret.
void TextEditBuffer::moveCaret(int position, bool extend) {
    caret_ = snap(position);
    if (!extend) anchor_ = caret_;
}

void TextEditBuffer::setMarks(std::vector<TextMark> marks) {
    marks_ = model::normalizeMarks(marks, int(text_.size()));
}

// Spreads the marks out to one optional style per UTF-16 unit, makes the same cut and insertion in
// styles and text, then gathers the styles into marks again. This spares the code from treating
// each way a mark can overlap the range. The caller must keep 0 <= from <= to <= length, since
// nothing here clamps them. Afterwards the selection is collapsed behind the inserted text.
void TextEditBuffer::replace(int from, int to, const QString& with) {
    const int length = int(text_.size());
    std::vector<std::optional<MarkStyle>> styles(static_cast<size_t>(length));
    for (const TextMark& m : marks_)
        for (int i = clampOffset(m.from, length); i < clampOffset(m.to, length); ++i)
            styles[static_cast<size_t>(i)] = m.style;
    // What the new characters look like: the first replaced one, else the
    // one before, else the one after.
    std::optional<MarkStyle> inherited;
    // In "abcd" with "bc" bold, typing at 3 takes the style of "c" and extends the bold run, while
    // typing at 1 takes that of "a" and stays plain. The style is copied before the erase below
    // removes it.
    if (from < to) inherited = styles[static_cast<size_t>(from)];
    else if (from > 0) inherited = styles[static_cast<size_t>(from - 1)];
    else if (length > 0) inherited = styles[0];
    styles.erase(styles.begin() + from, styles.begin() + to);
    styles.insert(styles.begin() + from, static_cast<size_t>(with.size()), inherited);
    text_ = text_.left(from) + with + text_.mid(to);

    std::vector<TextMark> marks;
    const int n = int(styles.size());
    // Equal neighbours join into one mark and unstyled units end a run: bold, bold, none, italic
    // gives the marks 0–2 and 3–4. Deleting what stood between two equal runs therefore merges
    // them.
    for (int i = 0; i < n;) {
        if (!styles[static_cast<size_t>(i)]) {
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < n && styles[static_cast<size_t>(j)] == styles[static_cast<size_t>(i)]) ++j;
        TextMark m;
        m.from = i;
        m.to = j;
        m.style = *styles[static_cast<size_t>(i)];
        marks.push_back(std::move(m));
        i = j;
    }
    marks_ = model::normalizeMarks(marks, n);
    anchor_ = caret_ = from + int(with.size());
}

void TextEditBuffer::insert(const QString& text) { replace(selectionStart(), selectionEnd(), text); }

// A selection is deleted as a whole, whatever `word` says. At the start of the text the previous
// position is 0 as well, so nothing is replaced.
void TextEditBuffer::deleteBackward(bool word) {
    if (hasSelection()) return replace(selectionStart(), selectionEnd(), {});
    const int from = word ? previousWord(caret_) : previousCharacter(caret_);
    if (from < caret_) replace(from, caret_, {});
}

void TextEditBuffer::deleteForward(bool word) {
    if (hasSelection()) return replace(selectionStart(), selectionEnd(), {});
    const int to = word ? nextWord(caret_) : nextCharacter(caret_);
    if (to > caret_) replace(caret_, to, {});
}

// lower_bound makes the result strictly smaller than the position: with boundaries 0, 1 and 3,
// position 3 gives 1. At the start it stays 0.
int TextEditBuffer::previousCharacter(int position) const {
    const std::vector<int> bounds = model::characterBoundaries(text_);
    const auto it = std::lower_bound(bounds.begin(), bounds.end(), position);
    return it == bounds.begin() ? 0 : *std::prev(it);
}

// upper_bound makes the result strictly greater: with boundaries 0, 1 and 3, position 1 gives 3.
// Past the last boundary it is the text's length.
int TextEditBuffer::nextCharacter(int position) const {
    const std::vector<int> bounds = model::characterBoundaries(text_);
    const auto it = std::upper_bound(bounds.begin(), bounds.end(), position);
    return it == bounds.end() ? int(text_.size()) : *it;
}

// Accepts only boundaries where a word starts, passing over those where one merely ends. In "one
// two" it goes from 7 to 4 and from there to 0. The finder's -1 for no further boundary also ends
// the loop and gives 0.
int TextEditBuffer::previousWord(int position) const {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text_);
    finder.setPosition(std::clamp(position, 0, int(text_.size())));
    while (finder.toPreviousBoundary() > 0)
        if (finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem)) return int(finder.position());
    return 0;
}

// The counterpart stops where a word ends: in "one two" it goes from 0 to 3, then past the word
// start at 4 to the end at 7.
int TextEditBuffer::nextWord(int position) const {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text_);
    finder.setPosition(std::clamp(position, 0, int(text_.size())));
    qsizetype p;
    while ((p = finder.toNextBoundary()) >= 0 && p < text_.size())
        if (finder.boundaryReasons().testFlag(QTextBoundaryFinder::EndOfItem)) return int(p);
    return int(text_.size());
}

// ---------------------------------------------------------------- caret geometry

namespace {

double lineHeightOf(const model::TextLayout& layout, const model::TextLine& line) {
    return line.height.value_or(layout.lineHeight);
}

// The position just behind the line's last character, whose text may be more than one unit long. A
// line without characters falls back on its start and its text's length.
int lineEnd(const model::TextLine& line) {
    if (line.chars.empty()) return line.index + int(line.text.size());
    const model::TextChar& last = line.chars.back();
    return last.index + int(last.ch.size());
}

// The last line starting at or before the position. Where one line ends exactly where the next
// begins, the position belongs to the next: with lines starting at 0 and 5, position 5 is on the
// second.
int lineOf(const model::TextLayout& layout, int position) {
    int found = 0;
    for (size_t i = 0; i < layout.lines.size(); ++i)
        if (layout.lines[i].index <= position) found = int(i);
    return found;
}

}  // namespace

// The caret stands at the left edge of the first character at or after the position, or at the
// right edge of the line's last character when none follows. With two characters 10 wide from x 0,
// positions 0, 1 and 2 give x 0, 10 and 20. A line without characters gives the line's own x.
CaretSpot caretSpot(const model::TextLayout& layout, int position) {
    CaretSpot spot;
    spot.height = layout.lineHeight;
    if (layout.lines.empty()) return spot;
    spot.line = lineOf(layout, position);
    const model::TextLine& line = layout.lines[static_cast<size_t>(spot.line)];
    spot.top = line.y;
    spot.height = lineHeightOf(layout, line);
    spot.x = line.x;
    for (const model::TextChar& c : line.chars) {
        if (c.index >= position) {
            spot.x = c.x;
            return spot;
        }
        spot.x = c.x + c.width;
    }
    return spot;
}

int positionAt(const model::TextLayout& layout, double x, double y, int textLength) {
    if (layout.lines.empty()) return 0;
    // Points below all lines keep this last line; points above the first pass its test below and
    // land on it.
    size_t li = layout.lines.size() - 1;
    for (size_t i = 0; i < layout.lines.size(); ++i)
        if (y < layout.lines[i].y + lineHeightOf(layout, layout.lines[i])) {
            li = i;
            break;
        }
    const model::TextLine& line = layout.lines[li];
    // A character's middle separates before from after: for one at x 10 and 10 wide, 14 gives its
    // own position and 16 the next one.
    for (const model::TextChar& c : line.chars)
        if (x < c.x + c.width / 2) return c.index;
    return std::min(textLength, lineEnd(line));
}

// Moves by whole lines: above the first line gives the start of the text, below the last its end.
// The caller supplies x rather than having it taken from `position`, so a column can survive a
// pass over shorter lines.
int positionOnLine(const model::TextLayout& layout, int position, int direction, double x, int textLength) {
    const int current = lineOf(layout, position);
    const int target = current + direction;
    if (target < 0) return 0;
    if (target >= int(layout.lines.size())) return textLength;
    const model::TextLine& line = layout.lines[static_cast<size_t>(target)];
    // Half the line's height down is a point inside the target line, so positionAt finds that line
    // again by its y.
    return positionAt(layout, x, line.y + lineHeightOf(layout, line) / 2, textLength);
}

std::pair<int, int> lineBounds(const model::TextLayout& layout, int position, int textLength) {
    if (layout.lines.empty()) return {0, textLength};
    const model::TextLine& line = layout.lines[static_cast<size_t>(lineOf(layout, position))];
    return {line.index, std::min(textLength, lineEnd(line))};
}

// Gives at most one rectangle per line, reaching from the first selected character to the last. An
// empty line inside the selection still gets one through its line break.
std::vector<QRectF> selectionRects(const model::TextLayout& layout, int from, int to) {
    std::vector<QRectF> rects;
    if (from >= to) return rects;
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const model::TextLine& line = layout.lines[i];
        double left = 0, right = 0;
        bool any = false;
        for (const model::TextChar& c : line.chars) {
            if (c.index < from || c.index >= to) continue;
            if (!any) left = c.x;
            right = c.x + c.width;
            any = true;
        }
        // A selected line break (the character between this line and the
        // next) shows as a sliver at the line's end.
        const int end = lineEnd(line);
        // A gap between this line's end and the next line's start means a character lies between
        // them. In "ab\ncd" the first line ends at 2 and the second starts at 3, so selecting 0–3
        // includes the break and 0–2 does not. A line wrapped without dropping a character has no
        // gap and gets no sliver.
        const bool breakAfter = i + 1 < layout.lines.size() && layout.lines[i + 1].index > end;
        if (breakAfter && end >= from && end < to) {
            // The next line starts after `end`, so caretSpot stays on this line and returns its
            // right edge.
            const double x = caretSpot(layout, end).x;
            if (!any) left = x;
            right = x + layout.lineHeight * 0.25;
            any = true;
        }
        // The minimum width of 1 keeps selected characters without any width visible.
        if (any) rects.emplace_back(left, line.y, std::max(1.0, right - left), lineHeightOf(layout, line));
    }
    return rects;
}

}  // namespace tovasco::ui
