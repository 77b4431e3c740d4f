/*
 * Keeps images, audio, videos and fonts in four lists, newest first, and emits changed once a list
 * has been updated. Records are shared and constant, so they pass between stores by pointer. Fonts
 * need more care: a nonzero face is also known to the imported font registry, and the store that
 * lists the font is the one that unregisters it.
 */
#include "media/asset_store.h"

#include "document/factories.h"
#include <algorithm>

namespace tovasco::engine {

namespace {

// Takes the first match, so if an id was added twice the newest asset is found; eraseById also
// removes just that one.
template <typename T>
std::shared_ptr<const T> findById(const std::vector<std::shared_ptr<const T>>& list, const QString& id) {
    for (const auto& a : list)
        if (a->id == id) return a;
    return nullptr;
}

template <typename T>
bool eraseById(std::vector<std::shared_ptr<const T>>& list, const QString& id) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a->id == id; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// Appending to from and moving it back puts its items first: into [c, d] and from [a, b] end as
// [a, b, c, d] and an empty list.
template <typename T>
void prepend(std::vector<T>& into, std::vector<T>& from) {
    from.insert(from.end(), std::make_move_iterator(into.begin()), std::make_move_iterator(into.end()));
    into = std::move(from);
    from.clear();
}

}  // namespace

AssetStore::~AssetStore() { dropFonts(); }

void AssetStore::add(ImageAssetPtr asset) {
    images_.insert(images_.begin(), std::move(asset));
    changed.emit();
}
void AssetStore::addAudio(AudioAssetPtr asset) {
    audio_.insert(audio_.begin(), std::move(asset));
    changed.emit();
}
void AssetStore::addVideo(VideoAssetPtr asset) {
    videos_.insert(videos_.begin(), std::move(asset));
    changed.emit();
}
void AssetStore::addFont(FontAssetPtr asset) {
    fonts_.insert(fonts_.begin(), std::move(asset));
    changed.emit();
}

void AssetStore::remove(const QString& id) {
    if (eraseById(images_, id)) changed.emit();
}
void AssetStore::removeAudio(const QString& id) {
    if (eraseById(audio_, id)) changed.emit();
}
void AssetStore::removeVideo(const QString& id) {
    if (eraseById(videos_, id)) changed.emit();
}
void AssetStore::removeFont(const QString& id) {
    const FontAssetPtr font = getFontAsset(id);
    if (!font) return;
    // Only this face goes: other imported faces of the family stay usable.
    if (font->face) importedFontRegistry().removeImportedFontFace(font->family, font->face);
    eraseById(fonts_, id);
    changed.emit();
}

// Unregisters the faces while their records are still at hand, and leaves emitting changed to the
// callers. A face of 0 has nothing to unregister.
void AssetStore::dropFonts() {
    for (const auto& f : fonts_)
        if (f->face) importedFontRegistry().removeImportedFontFace(f->family, f->face);
    fonts_.clear();
}

void AssetStore::reset() {
    // Read before anything is cleared, so an already empty store stays silent.
    const bool wasEmpty = empty();
    dropFonts();
    images_.clear();
    audio_.clear();
    videos_.clear();
    if (!wasEmpty) changed.emit();
}

ImageAssetPtr AssetStore::getImageAsset(const QString& id) const { return findById(images_, id); }
AudioAssetPtr AssetStore::getAudioAsset(const QString& id) const { return findById(audio_, id); }
VideoAssetPtr AssetStore::getVideoAsset(const QString& id) const { return findById(videos_, id); }
FontAssetPtr AssetStore::getFontAsset(const QString& id) const { return findById(fonts_, id); }

void AssetStore::takeFrom(AssetStore& other) {
    if (&other == this || other.empty()) return;
    prepend(images_, other.images_);
    prepend(audio_, other.audio_);
    prepend(videos_, other.videos_);
    // The faces stay registered: they now belong to this store, and other no longer lists them, so
    // its destructor won't unregister them.
    prepend(fonts_, other.fonts_);
    other.changed.emit();
    changed.emit();
}

void AssetStore::replaceWith(AssetStore& other) {
    // Without this check dropFonts would discard the store's own fonts. An empty other is not
    // skipped as in takeFrom, because it has to empty this store too.
    if (&other == this) return;
    dropFonts();
    images_ = std::exchange(other.images_, {});
    audio_ = std::exchange(other.audio_, {});
    videos_ = std::exchange(other.videos_, {});
    fonts_ = std::exchange(other.fonts_, {});
    other.changed.emit();
    changed.emit();
}

std::shared_ptr<AssetStore> assetRecordsCopy(const AssetStore& store) {
    // The lists are newest first and each add puts its asset in front, so
    // they are walked from the back.
    auto copy = std::make_shared<AssetStore>();
    for (auto it = store.assets().rbegin(); it != store.assets().rend(); ++it) copy->add(*it);
    for (auto it = store.audioAssets().rbegin(); it != store.audioAssets().rend(); ++it) copy->addAudio(*it);
    for (auto it = store.videoAssets().rbegin(); it != store.videoAssets().rend(); ++it) copy->addVideo(*it);
    for (auto it = store.fontAssets().rbegin(); it != store.fontAssets().rend(); ++it) {
        auto font = std::make_shared<FontAsset>(**it);
        // A copy that kept the face would unregister it on destruction while the original still
        // uses it.
        font->face = 0;
        copy->addFont(std::move(font));
    }
    return copy;
}

QString createAssetId() { return model::createId(); }

}  // namespace tovasco::engine
