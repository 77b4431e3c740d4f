#pragma once
// Fonts installed on the computer: listed through fontconfig, grouped by
// family, and copied into the project (up to four faces of one family) so
// the design looks the same on other computers.

#include "media/media_import.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tovasco::engine {

class AssetStore;

// A failure with the sentence shown to the user.
class InstalledFontsError : public std::runtime_error {
public:
    explicit InstalledFontsError(const QString& sentence)
        : std::runtime_error(sentence.toStdString()), sentence_(sentence) {}
    const QString& sentence() const { return sentence_; }

private:
    QString sentence_;
};

// One installed face: what the system says about it and where its bytes are.
struct InstalledFace {
    QString family;
    QString fullName;
    QString postscriptName;
    QString style;
    QString filePath;
    int weight = 400;  // read from the style name
    bool italic = false;
};

struct InstalledFamily {
    QString family;
    std::vector<InstalledFace> faces;
};

// At most this many families are shown at once.
constexpr int maxListedInstalledFamilies = 150;
// At most this many faces of one family are copied.
constexpr int maxCopiedInstalledFaces = 4;

// The weight a style name says ("Semi Bold" 600, "Heavy" 900; 400 when no
// word matches) and whether it is italic or oblique.
int weightFromStyleName(const QString& style);
bool isItalicStyleName(const QString& style);

// The installed families, sorted by name in the user's locale order, with
// their faces. `folders` replaces the system's font folders (for tests);
// empty: the fonts the system's configuration lists. Throws
// InstalledFontsError when fonts can't be listed.
std::vector<InstalledFamily> listInstalledFamilies(const QStringList& folders = {});

// The faces to copy: the closest to regular, bold, italic and bold italic,
// each at most once.
std::vector<InstalledFace> pickInstalledFaces(const std::vector<InstalledFace>& faces);

// "woff2", "woff", "otf" or "ttf" by the file's first four bytes; nothing
// for anything else (a font collection, for one).
std::optional<QString> sniffFontKind(const QByteArray& bytes);

// The file name a copied face is saved under: its PostScript name (or full
// name) reduced to letters, digits, "-", "_" and ".", with the kind as
// extension.
QString installedFaceFileName(const InstalledFace& face, const QString& kind);

struct InstalledFamilyResult {
    QString family;       // the family the text should use
    int added = 0;        // faces copied into the project
    QStringList skipped;  // one sentence per face left out
};

// Copies the family's chosen faces into `assets` (faces of the same weight
// and style already there are not copied again). Throws InstalledFontsError
// when the family has nothing that can be used.
InstalledFamilyResult addInstalledFamily(const InstalledFamily& family, AssetStore& assets,
                                         const ImportOptions& options = {});

}  // namespace tovasco::engine
