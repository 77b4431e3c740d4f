#pragma once
// What the media import needs from the font registry to import font files:
// checking a file, the families that exist, and loading and unloading faces.
// The text engine's registry is used unless another one is installed with
// setImportedFontRegistry().

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace tovasco::engine {

// A loaded face, as the registry knows it. 0 is no face.
using FontFaceHandle = quint64;

class ImportedFontRegistry {
public:
    virtual ~ImportedFontRegistry() = default;
    // The user sentence when the file can't be a font, else nothing.
    virtual std::optional<QString> validateFontFile(const QString& fileName, const QByteArray& bytes) = 0;
    virtual bool isBuiltInFontFamily(const QString& family) = 0;
    // Every family offered to the user, built in and imported.
    virtual QStringList fontFamilies() = 0;
    // Loads and registers a face under `family`; throws MediaImportError with
    // the user sentence when the bytes aren't a font.
    virtual FontFaceHandle loadImportedFont(const QString& family, const QByteArray& bytes,
                                            std::optional<int> weight, std::optional<QString> style) = 0;
    // Removes one face; its family stays while other faces remain.
    virtual void removeImportedFontFace(const QString& family, FontFaceHandle face) = 0;
};

ImportedFontRegistry& importedFontRegistry();
// Installs the registry the import uses (not owned; nullptr restores the basic one).
void setImportedFontRegistry(ImportedFontRegistry* registry);

// The checks of a font file: the extension, empty files, the 10 MB limit.
std::optional<QString> checkFontFile(const QString& fileName, const QByteArray& bytes);
constexpr qint64 maxFontFileBytes = 10485760;

}  // namespace tovasco::engine
