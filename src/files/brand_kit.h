#pragma once
// The brand kit: colours, font files and logo pictures kept outside any
// project, in the editor's key-value store, at hand in every project. Using a
// font or a logo copies it into the open project's assets once.
//
// Stored as one small record (the colours and the names of the files) and
// one entry per file's bytes, so a change writes only what changed, in one
// transaction.

#include "base/signal.h"
#include "document/records.h"
#include "media/media_files.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tovasco::model {
class ProjectStore;
class EditorUiStore;
}  // namespace tovasco::model

namespace tovasco::engine {

class AssetStore;
class KeyvalStore;

// A refused change or use, with the sentence shown to the person.
class BrandKitError : public std::runtime_error {
public:
    explicit BrandKitError(const QString& sentence)
        : std::runtime_error(sentence.toStdString()), sentence_(sentence) {}
    const QString& sentence() const { return sentence_; }

private:
    QString sentence_;
};

struct BrandFont {
    QString id;
    QString family;     // the file name without its extension
    QString fileName;
    QString extension;  // lower case
    QByteArray bytes;
};

struct BrandLogo {
    QString id;
    QString name;
    QString fileName;
    QString mime;
    QByteArray bytes;
};

struct BrandKit {
    QStringList colors;  // "#rrggbb" or "#rrggbbaa", lower case, no duplicates
    std::vector<BrandFont> fonts;
    std::vector<BrandLogo> logos;
};

constexpr int maxBrandColors = 24;
constexpr int maxBrandFonts = 8;
constexpr int maxBrandLogos = 20;

// The key of the record; each file's bytes are kept under this key followed
// by ":font:" or ":logo:" and the file's id.
extern const char* const brandKitKey;

class BrandKitStore {
public:
    explicit BrandKitStore(KeyvalStore& storage);

    const BrandKit& kit() const { return kit_; }
    bool loaded() const { return loaded_; }

    // Reads the kit once; later calls give the loaded kit. An unreadable
    // record gives the empty kit.
    const BrandKit& loadBrandKit();

    // Each change shows at once and is then written; a failed write throws
    // StorageError (the change stays shown). Refusals throw BrandKitError
    // and change nothing.
    void addBrandColor(const QString& text);
    void removeBrandColor(const QString& color);
    BrandFont addBrandFont(const MediaFile& file);
    void removeBrandFont(const QString& id);
    BrandLogo addBrandLogo(const MediaFile& file);
    void removeBrandLogo(const QString& id);

    base::Signal<> changed;

private:
    // Loads the kit for a change; throws StorageError when the stored kit
    // can't be read, so a change never replaces it.
    void loadForChange();
    void write(const std::vector<std::pair<QString, QByteArray>>& files, const QStringList& removed);
    KeyvalStore& storage_;
    BrandKit kit_;
    bool loaded_ = false;
    bool readable_ = true;  // the last read of the stored kit worked
};

// The kit a stored record holds: the valid entries, in order, each list cut
// to its limit. `fileBytes` gives a file's bytes by its key, or nothing.
BrandKit readBrandKit(const QByteArray& record,
                      const std::function<std::optional<QByteArray>(const QString& key)>& fileBytes);
QByteArray brandKitRecord(const BrandKit& kit);

// The family of the project's font with the same bytes, or the family of the
// font imported now. Throws BrandKitError with the import's sentence.
QString importBrandFont(const BrandFont& font, AssetStore& assets);
// The id of the project's picture with the same bytes, or of the one
// imported now. Throws BrandKitError with the import's sentence.
QString importBrandLogo(const BrandLogo& logo, AssetStore& assets);

// Paints the selected unlocked layers that can take a colour (a line its
// stroke, others a solid fill) in one step; the info sentence when none did.
std::optional<QString> useBrandColor(model::ProjectStore& store, const model::EditorUiStore& ui, const QString& color);
// Gives the selected text layers the font's family; the info sentence when
// no text layer is selected. Throws BrandKitError when the font can't be imported.
std::optional<QString> useBrandFont(model::ProjectStore& store, const model::EditorUiStore& ui, AssetStore& assets,
                                    const BrandFont& font);
// A new image layer of the logo, centred on the canvas. Throws BrandKitError
// when the picture can't be imported.
model::LayerPtr useBrandLogo(model::ProjectStore& store, model::EditorUiStore& ui, AssetStore& assets,
                             const BrandLogo& logo);

}  // namespace tovasco::engine
