#include "media/font_import.h"

#include "document/font_catalogue.h"
#include "media/media_files.h"

#include <QHash>
#include <mutex>
#include <vector>

namespace tovasco::engine {

namespace {

bool looksLikeFont(const QByteArray& bytes) {
    if (bytes.size() < 12) return false;
    const QByteArray tag = bytes.left(4);
    return tag == QByteArray("\x00\x01\x00\x00", 4) || tag == "OTTO" || tag == "true" || tag == "typ1" ||
           tag == "wOFF" || tag == "wOF2" || tag == "ttcf";
}

// Checks files and remembers imported families; draws nothing.
class BasicFontRegistry final : public ImportedFontRegistry {
public:
    std::optional<QString> validateFontFile(const QString& fileName, const QByteArray& bytes) override {
        return checkFontFile(fileName, bytes);
    }
    bool isBuiltInFontFamily(const QString& family) override {
        for (const auto& f : model::builtInFonts())
            if (f.family == family) return true;
        return false;
    }
    QStringList fontFamilies() override {
        QStringList out;
        for (const auto& f : model::builtInFonts()) out << f.family;
        std::lock_guard lock(mutex_);
        for (const auto& face : faces_)
            if (!out.contains(face.family)) out << face.family;
        return out;
    }
    FontFaceHandle loadImportedFont(const QString& family, const QByteArray& bytes, std::optional<int>,
                                    std::optional<QString>) override {
        if (!looksLikeFont(bytes)) throw MediaImportError(family + " couldn't be read as a font.");
        std::lock_guard lock(mutex_);
        faces_.push_back({++next_, family});
        return next_;
    }
    void removeImportedFontFace(const QString&, FontFaceHandle face) override {
        std::lock_guard lock(mutex_);
        std::erase_if(faces_, [face](const Face& f) { return f.handle == face; });
    }

private:
    struct Face {
        FontFaceHandle handle;
        QString family;
    };
    std::mutex mutex_;
    std::vector<Face> faces_;
    FontFaceHandle next_ = 0;
};

BasicFontRegistry& basicRegistry() {
    // Never destroyed: stores may still unregister faces while the program exits.
    static auto* registry = new BasicFontRegistry;
    return *registry;
}

ImportedFontRegistry* installed = nullptr;

}  // namespace

ImportedFontRegistry& importedFontRegistry() { return installed ? *installed : basicRegistry(); }

void setImportedFontRegistry(ImportedFontRegistry* registry) { installed = registry; }

std::optional<QString> checkFontFile(const QString& fileName, const QByteArray& bytes) {
    if (!isFontFileName(fileName)) return fileName + " must be a TTF, OTF, WOFF or WOFF2 font.";
    if (bytes.isEmpty()) return fileName + " is empty.";
    if (bytes.size() > maxFontFileBytes) return fileName + " exceeds the 10 MB font limit.";
    return std::nullopt;
}

}  // namespace tovasco::engine
