#include "files/project_hooks.h"

#include "document/dirty.h"
#include "document/history.h"
#include "document/ui_state.h"
#include "files/project_archive.h"
#include "media/asset_store.h"

namespace tovasco::engine {

AutosaveSnapshot takeAutosaveSnapshot(const model::ProjectPtr& project, const AssetStore& store) {
    // A private store over the same records. The lists are newest first and
    // each add puts its asset in front, so they are walked from the back.
    auto copy = std::make_shared<AssetStore>();
    for (auto it = store.assets().rbegin(); it != store.assets().rend(); ++it) copy->add(*it);
    for (auto it = store.audioAssets().rbegin(); it != store.audioAssets().rend(); ++it) copy->addAudio(*it);
    for (auto it = store.videoAssets().rbegin(); it != store.videoAssets().rend(); ++it) copy->addVideo(*it);
    for (auto it = store.fontAssets().rbegin(); it != store.fontAssets().rend(); ++it) {
        // The face stays with the editor's store: this one only writes bytes.
        auto font = std::make_shared<FontAsset>(**it);
        font->face = 0;
        copy->addFont(std::move(font));
    }

    AutosaveSnapshot snapshot;
    for (const auto& video : store.videoAssets()) snapshot.videos.push_back({video->id, video->bytes});
    snapshot.writeArchive = [project, copy] {
        WriteOptions options;
        options.externalVideos = true;
        return writeProjectArchive(*project, options, *copy);
    };
    return snapshot;
}

ProjectHooks defaultProjectHooks(std::function<void()> remountEditor) {
    ProjectHooks hooks = documentStoreHooks(std::move(remountEditor));
    hooks.writeProjectArchive = [](const model::ProjectPtr& project) {
        return writeProjectArchive(*project, {}, useAssetStore());
    };
    hooks.autosaveSnapshot = [](const model::ProjectPtr& project) {
        return takeAutosaveSnapshot(project, useAssetStore());
    };
    hooks.loadProjectBytes = [](const QByteArray& bytes, const GetExternalVideo& getExternalVideo,
                                const std::optional<QString>& fileName, const std::function<void()>& beforeRestore) {
        LoadOptions options;
        if (fileName) options.fileName = *fileName;
        options.clearFileRef = beforeRestore;
        options.install = [](const model::ProjectPtr& project, const QString&) {
            model::projectStore().reset(project);
            model::editorUiStore().reset();
            model::markSaved(*project);
        };
        return loadProjectBytes(bytes, getExternalVideo, options);
    };
    return hooks;
}

}  // namespace tovasco::engine
