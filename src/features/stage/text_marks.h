#pragma once
// The on-canvas text editor's pure parts: a text with its styled ranges as
// HTML (one styled span per run) and back, and the editing buffer that keeps
// the text, its marks and the selection while a person types. No widgets.

#include "document/records.h"
#include "document/text_layout.h"

#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace tovasco::ui {

// "&" → "&amp;", then "<", ">" and the double quote → "&lt;", "&gt;", "&quot;".
QString escapeHtmlText(const QString& text);

// The CSS of a style: font-family, font-weight, font-style, font-size,
// text-decoration and color, in that order and only for the keys present
// (an empty or zero family, weight, size or colour is left out), joined by
// ";" without spaces.
QString markStyleCss(const model::MarkStyle& style);
// The style as compact JSON text.
QString markStyleJsonText(const model::MarkStyle& style);

// The text as HTML: runs between the boundaries of the marks (clamped to the
// text), each with the merged style of the marks that cover it (later marks
// win); a run with a style becomes a span carrying the style as JSON
// (data-text-style) and as CSS (style).
QString marksToHtml(const QString& text, const std::vector<model::TextMark>& marks);

struct TextWithMarks {
    QString text;
    std::vector<model::TextMark> marks;
    bool operator==(const TextWithMarks&) const = default;
};

// Reads HTML back: the text of its text nodes (entities decoded, <br> a line
// break, carriage returns removed) and, for every text node inside an element
// with a readable, non-empty data-text-style, a mark over its characters; the
// marks in normal form.
TextWithMarks htmlToMarks(const QString& html);

// ---------------------------------------------------------------- editing

// The inline style keys a toolbar button toggles.
enum class MarkToggle { Bold, Italic, Underline };

// Toggles bold, italic or underline over [from, to) (a collapsed range does
// nothing). The current value is that of the mark covering the range's first
// character, else the layer's weight (bold) or italic flag, and off for
// underline. Bold sets weight 400 from 700 or more, else 700; italic and
// underline are set when off and removed when on.
std::vector<model::TextMark> toggleMark(const std::vector<model::TextMark>& marks, const model::FontSpec& font,
                                        int from, int to, MarkToggle toggle);

// Removes every inline style key from [from, to).
std::vector<model::TextMark> clearInlineStyle(const std::vector<model::TextMark>& marks, int from, int to);

// The text being edited: characters, marks (normal form) and a selection
// from `anchor` to `caret` (equal: a caret with no selection). Positions are
// UTF-16 offsets on grapheme boundaries.
class TextEditBuffer {
public:
    TextEditBuffer() = default;
    TextEditBuffer(QString text, std::vector<model::TextMark> marks);

    const QString& text() const { return text_; }
    const std::vector<model::TextMark>& marks() const { return marks_; }
    int anchor() const { return anchor_; }
    int caret() const { return caret_; }
    int selectionStart() const { return std::min(anchor_, caret_); }
    int selectionEnd() const { return std::max(anchor_, caret_); }
    bool hasSelection() const { return anchor_ != caret_; }
    QString selectedText() const;

    // Both ends are clamped to the text and moved onto grapheme boundaries.
    void setSelection(int anchor, int caret);
    void selectAll() { setSelection(0, int(text_.size())); }
    // Moves the caret; with `extend` the anchor stays.
    void moveCaret(int position, bool extend);

    // Replaces the selection with `text`. Typed characters take the style of
    // the character before them (at the start, of the first character).
    void insert(const QString& text);
    // Deletes the selection, else the character (or word) before the caret.
    void deleteBackward(bool word = false);
    // Deletes the selection, else the character (or word) after the caret.
    void deleteForward(bool word = false);
    void setMarks(std::vector<model::TextMark> marks);

    // Neighbouring caret stops.
    int previousCharacter(int position) const;
    int nextCharacter(int position) const;
    int previousWord(int position) const;
    int nextWord(int position) const;

private:
    void replace(int from, int to, const QString& with);
    int snap(int position) const;

    QString text_;
    std::vector<model::TextMark> marks_;
    int anchor_ = 0;
    int caret_ = 0;
};

// ---------------------------------------------------------------- caret geometry

// Where a caret stands in a laid-out text: the line and the x in the box.
struct CaretSpot {
    int line = 0;
    double x = 0;
    double top = 0;
    double height = 0;
};
CaretSpot caretSpot(const model::TextLayout& layout, int position);
// The text position nearest to a point of the box.
int positionAt(const model::TextLayout& layout, double x, double y, int textLength);
// The position on the line above (-1) or below (+1) nearest to `x`; the start
// or end of the text past the first or last line.
int positionOnLine(const model::TextLayout& layout, int position, int direction, double x, int textLength);
// Start and end of the line that holds the position.
std::pair<int, int> lineBounds(const model::TextLayout& layout, int position, int textLength);
// Rectangles (in the box) that cover the characters [from, to).
std::vector<QRectF> selectionRects(const model::TextLayout& layout, int from, int to);

}  // namespace tovasco::ui
