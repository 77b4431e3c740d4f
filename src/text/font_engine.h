#pragma once
// The text engine: our own font registry (the built-in families compiled in
// as resources, fonts imported by the user, fallback fonts found through
// fontconfig), HarfBuzz shaping and FreeType glyph outlines. Every function is
// safe to call from several threads; layout, drawing, text split and the
// on-canvas editor all measure through it, so text looks the same everywhere.

#include "document/font_catalogue.h"
#include "document/records.h"
#include "document/text_layout.h"

#include <QByteArray>
#include <QPainterPath>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tovasco::engine {

class FontFace;  // one font file (or one subset of a family), shared
using FontFacePtr = std::shared_ptr<FontFace>;

// ---------------------------------------------------------------- loading

// Makes the family's faces ready for measuring and drawing. Unknown families
// are served by the default family. Returns false when the family has no face
// of its own (it is then drawn with the default family).
bool loadFont(const QString& family);
inline bool loadFont(const model::FontSpec& font) { return loadFont(font.family); }

// Installs the HarfBuzz measurer into text layout (clears the layout cache)
// and the font loader of the text commands.
void installTextMeasurer();

// The licence text that ships with a built-in family's font files.
QString fontLicenceText(const QString& family);

// Every compiled-in family (design and interface fonts) with its licence
// text, in catalogue order, for the open-source notices.
std::vector<std::pair<QString, QString>> fontLicences();

// Decoded (TrueType/OpenType) data of the interface fonts, "Instrument Sans
// Variable" then "Geist Variable", one entry per file, for the interface's own
// font database.
std::vector<QByteArray> interfaceFontData();

// ---------------------------------------------------------------- imported fonts

// Null when the file may be imported, else the message to show:
// "{} must be a TTF, OTF, WOFF or WOFF2 font.", "{} is empty.",
// "{} exceeds the 10 MB font limit." with the file name.
std::optional<QString> validateFontFile(const QString& fileName, std::int64_t sizeBytes);

// `wanted` made unique against every usable family by appending " 2", " 3", ...
QString uniqueFontFamilyName(const QString& wanted);

struct ImportedFontResult {
    FontFacePtr face;  // null on failure
    QString error;     // "{} couldn't be read as a font." with the family
};

// Reads the bytes (TTF, OTF, WOFF or WOFF2) as a face of `family` and
// registers it. `style` is "normal" or "italic".
ImportedFontResult loadImportedFont(const QString& family, const QByteArray& bytes,
                                    std::optional<int> weight = std::nullopt,
                                    std::optional<QString> style = std::nullopt);

// Adds a face to an imported family (the family is created on its first face).
void registerImportedFontFace(const QString& family, const FontFacePtr& face, std::optional<int> weight,
                              std::optional<QString> style = std::nullopt);
void removeImportedFontFamily(const QString& family);
void removeImportedFontFace(const QString& family, const FontFacePtr& face);
// Forgets every imported family (a project was closed).
void clearImportedFonts();

// ---------------------------------------------------------------- shaping and outlines

struct ShapedGlyph {
    FontFacePtr face;
    std::uint32_t glyph = 0;
    int cluster = 0;       // UTF-16 index of the first character it shows
    double x = 0;          // pen position in px from the start of the text
    double y = 0;          // offset in px, downwards
    double advance = 0;    // px
};

struct ShapedText {
    std::vector<ShapedGlyph> glyphs;  // in visual order
    double width = 0;                 // px, without letter spacing
    double weight = 400;              // weight the faces were set to
    bool syntheticItalic = false;     // slanted outlines (the family has no italic)
};

ShapedText shapeText(const model::MeasureFont& font, const QString& text);

// One glyph's outline at `size` px with its pen origin at (0, 0) and y downwards.
QPainterPath glyphPath(const ShapedGlyph& glyph, double size, double weight, bool syntheticItalic);

// The outline of a text with its first pen position at `origin` (on the
// baseline), `letterSpacing` px added after every character.
QPainterPath textPath(const model::MeasureFont& font, const QString& text, double letterSpacing = 0,
                      QPointF origin = {});

struct FontMetrics {
    double ascent = 0;   // px above the baseline
    double descent = 0;  // px below the baseline (positive)
    double size = 0;     // the em, px
    // How far the baseline lies below the middle of the em box, for text
    // placed by its middle (the 2D canvas's "middle" baseline): the ascent
    // and descent are scaled so that together they make one em.
    double middleToBaseline() const {
        const double height = ascent + descent;
        if (!(height > 0) || !(size > 0)) return (ascent - descent) / 2;
        return (ascent - descent) / 2 * (size / height);
    }
};
FontMetrics fontMetrics(const model::MeasureFont& font);

// The family name a face's file declares (empty when it has none).
QString faceFamilyName(const FontFacePtr& face);
// True when the face is a variable font with a weight axis.
bool faceHasWeightAxis(const FontFacePtr& face);
// The face that serves `codePoint` in `font` after fallback (null when no
// installed font has it).
FontFacePtr faceForCodePoint(const model::MeasureFont& font, char32_t codePoint);

}  // namespace tovasco::engine
