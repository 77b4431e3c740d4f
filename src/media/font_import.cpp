/*
 * Puts the text engine's free functions behind the ImportedFontRegistry interface and decides
 * which registry the media import talks to. Loaded faces sit in a mutex-guarded table under a
 * numeric handle, so callers pass a number around while the face pointer stays here.
 * importedFontRegistry() hands out the installed registry if there is one, else the adapter,
 * created on first use.
 */
#include "media/font_import.h"

#include "document/font_catalogue.h"
#include "media/media_files.h"
#include "text/font_engine.h"

#include <QHash>
#include <mutex>

namespace tovasco::engine {

namespace {

// The text engine's registry: imported faces are measured and drawn from here.
class TextEngineFontRegistry final : public ImportedFontRegistry {
public:
    std::optional<QString> validateFontFile(const QString& fileName, const QByteArray& bytes) override {
        return engine::validateFontFile(fileName, bytes.size());
    }
    bool isBuiltInFontFamily(const QString& family) override { return model::isBuiltInFontFamily(family); }
    QStringList fontFamilies() override {
        QStringList out;
        for (const auto& f : model::fontFamilies()) out << f.family;
        return out;
    }
    FontFaceHandle loadImportedFont(const QString& family, const QByteArray& bytes, std::optional<int> weight,
                                    std::optional<QString> style) override {
        // Loading runs before the lock is taken, so parsing a font doesn't hold up other threads
        // that use the table.
        ImportedFontResult result = engine::loadImportedFont(family, bytes, weight, style);
        if (!result.face) throw MediaImportError(result.error);
        std::lock_guard lock(mutex_);
        // Counting up before the insert makes the first handle 1, which keeps 0 free to mean no
        // face.
        faces_.insert(++next_, result.face);
        return next_;
    }
    void removeImportedFontFace(const QString& family, FontFaceHandle handle) override {
        FontFacePtr face;
        {
            std::lock_guard lock(mutex_);
            // take() gives a null pointer for an unknown handle, so removing 0 or the same handle
            // twice does nothing.
            face = faces_.take(handle);
        }
        if (face) engine::removeImportedFontFace(family, face);
    }

private:
    std::mutex mutex_;
    QHash<FontFaceHandle, FontFacePtr> faces_;
    FontFaceHandle next_ = 0;
};

TextEngineFontRegistry& defaultRegistry() {
    // Never destroyed: stores may still unregister faces while the program exits.
    static auto* registry = new TextEngineFontRegistry;
    return *registry;
}

ImportedFontRegistry* installed = nullptr;

}  // namespace

ImportedFontRegistry& importedFontRegistry() { return installed ? *installed : defaultRegistry(); }

void setImportedFontRegistry(ImportedFontRegistry* registry) { installed = registry; }

std::optional<QString> checkFontFile(const QString& fileName, const QByteArray& bytes) {
    return engine::validateFontFile(fileName, bytes.size());
}

}  // namespace tovasco::engine
