#pragma once
// Text layout of text layers. The model holds no font code: layout measures
// through a TextMeasurer that the text engine installs at start-up
// (tovasco::engine::installTextMeasurer). Positions count UTF-16 code units;
// one laid-out character is one grapheme cluster, so a surrogate pair or a
// letter with its combining marks is never split.

#include "document/records.h"

#include <QString>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tovasco::model {

// ---------------------------------------------------------------- measuring

// The font a piece of text is measured in (the family already resolved to a
// known one, as its CSS font text names it).
struct MeasureFont {
    QString family;
    double weight = 400;
    double size = 36;
    bool italic = false;
};

// Measures text in px without letter spacing. Implementations must be safe to
// call from several threads at once.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual double width(const MeasureFont& font, const QString& text) = 0;
    // Widths of text[0, ends[i]) for ascending code-unit positions `ends`,
    // measured in one pass over the text. The default measures every prefix.
    virtual std::vector<double> prefixWidths(const MeasureFont& font, const QString& text,
                                             const std::vector<int>& ends);

    struct Measurement {
        double width = 0;              // as width() gives it
        std::vector<double> prefixes;  // as prefixWidths() gives them
    };
    // Both of the above from one pass over the text. The default calls them in turn.
    virtual Measurement measure(const MeasureFont& font, const QString& text, const std::vector<int>& ends);
};

// Installs the measurer (nothing: every character counts 10 px) and clears
// the layout cache.
void installTextMeasurer(std::shared_ptr<TextMeasurer> measurer);
std::shared_ptr<TextMeasurer> installedTextMeasurer();

// Start positions of the grapheme clusters of `text`, followed by its length.
std::vector<int> characterBoundaries(const QString& text);

// ---------------------------------------------------------------- layout records

struct ResolvedMarkStyle {
    QString family;
    double weight = 400;
    bool italic = false;
    double size = 36;
    bool underline = false;
    std::optional<QString> color;
    bool operator==(const ResolvedMarkStyle&) const = default;
};

struct TextChar {
    QString ch;  // the character (one grapheme cluster, may be several code units)
    int index = 0;
    double x = 0;
    double width = 0;  // advance including the letter spacing after it
    std::optional<double> y;                 // rich text: the line's top
    std::optional<ResolvedMarkStyle> style;  // rich text
};

struct TextWord {
    QString text;
    int index = 0;
    double x = 0;
    double width = 0;
};

struct TextLine {
    QString text;
    int index = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    std::vector<TextChar> chars;
    std::vector<TextWord> words;
    std::optional<double> height;  // rich text
};

struct TextLayout {
    std::vector<TextLine> lines;
    double width = 0;
    double height = 1;
    double lineHeight = 0;
    std::optional<bool> tabular;
};
using TextLayoutPtr = std::shared_ptr<const TextLayout>;

// What layout reads from a text layer.
struct TextBlock {
    QString text;
    FontSpec font;
    double width = 1;
    bool autoWidth = true;
    QString align = "center";
    std::optional<std::vector<TextMark>> marks;

    TextBlock() = default;
    explicit TextBlock(const Layer& layer)
        : text(layer.text), font(layer.font), width(layer.width), autoWidth(layer.autoWidth),
          align(layer.align), marks(layer.marks) {}
};

struct TextLayoutOptions {
    bool tabularDigits = false;
};

constexpr int textLayoutCacheLimit = 300;

// Lays out the text (cached by font, spacing, line height, alignment, wrap
// width, text, marks and tabular digits). Thread-safe.
TextLayoutPtr layoutText(const TextBlock& block, TextLayoutOptions options = {});
inline TextLayoutPtr layoutText(const Layer& layer, TextLayoutOptions options = {}) {
    return layoutText(TextBlock(layer), options);
}

// Empties the layout cache; called whenever fonts finish loading or change.
void clearTextLayoutCache();
int textLayoutCacheSize();

// Width of `text` measured with spacing after every character, minus one
// spacing (never below 0); 0 for an empty text.
double spacedTextWidth(const MeasureFont& font, const QString& text, double letterSpacing);

// Sizes a text layer's box from its laid-out text: height always, width too
// when `autoWidth`, keeping the alignment anchor in place. `previousWidth` is
// the width before the change that led here.
void fitTextBox(Layer& layer, double previousWidth);
inline void fitTextBox(Layer& layer) { fitTextBox(layer, layer.width); }

// ---------------------------------------------------------------- marks

// A style value: nothing (remove the key), text (family, color), number
// (weight, size) or flag (italic, underline).
using MarkValue = std::variant<std::monostate, QString, double, bool>;

// The style keys in their fixed order.
const std::vector<QString>& markStyleKeys();

// Sets `key` to `value` (or removes it) on the characters [min(from, to),
// max(from, to)); the result is sorted, disjoint, without empty styles and
// without touching marks of equal style.
std::vector<TextMark> setMarkStyle(const std::vector<TextMark>& marks, double from, double to, const QString& key,
                                   const MarkValue& value);

// The normal form of a mark list for a text of `textLength` code units.
std::vector<TextMark> normalizeMarks(const std::vector<TextMark>& marks, int textLength);

// The marks as JSON text ("[]" for none), as stored in files.
QString marksJsonText(const std::optional<std::vector<TextMark>>& marks);

// ---------------------------------------------------------------- text commands (pure parts)

// What committing an on-canvas edit does to a text layer.
struct TextEditOutcome {
    enum class Kind { Unchanged, Remove, Update };
    Kind kind = Kind::Unchanged;
    QString text;
    std::optional<std::vector<TextMark>> marks;  // nothing: remove the field
};
TextEditOutcome textEditOutcome(const Layer& layer, const QString& text,
                                const std::optional<std::vector<TextMark>>& marks);
// Writes an Update outcome into the layer and re-fits its box.
void applyTextEdit(Layer& layer, const TextEditOutcome& outcome);

struct TextFontPatch {
    std::optional<QString> family;
    std::optional<double> weight;
    std::optional<double> size;
    std::optional<bool> italic;
    std::optional<double> lineHeight;
    std::optional<double> letterSpacing;
};
// The font that a patch gives a text layer: the patch's keys, and when it
// names a family the weight moved to the nearest one that family has.
FontSpec patchedFont(const FontSpec& font, const TextFontPatch& patch);

}  // namespace tovasco::model
