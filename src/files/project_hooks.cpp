#include "files/project_hooks.h"

#include "document/layer_tree.h"
#include "files/editor_actions.h"
#include "files/editor_context.h"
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

ProjectHooks projectHooksFor(EditorContext& context) {
    ProjectHooks hooks;
    hooks.currentProject = [&context] { return context.project().project(); };
    hooks.isDirty = [&context] { return context.dirty().isProjectDirty(context.project().project()); };
    hooks.markSaved = [&context](const model::ProjectPtr& project) { context.dirty().markSaved(*project); };
    hooks.markUnsaved = [&context] { context.dirty().markUnsaved(); };
    hooks.renameProject = [&context](const QString& name) { model::renameProject(context.project(), name); };
    hooks.remountEditor = [&context] {
        resetEditor(context);
        context.remounted.emit();
    };
    hooks.writeProjectArchive = [&context](const model::ProjectPtr& project) {
        return writeProjectArchive(*project, {}, context.assets());
    };
    hooks.autosaveSnapshot = [&context](const model::ProjectPtr& project) {
        return takeAutosaveSnapshot(project, context.assets());
    };
    hooks.loadProjectBytes = [&context](const QByteArray& bytes, const GetExternalVideo& getExternalVideo,
                                        const std::optional<QString>& fileName,
                                        const std::function<void()>& beforeRestore) {
        LoadOptions options;
        if (fileName) options.fileName = *fileName;
        options.store = &context.assets();
        options.clearFileRef = beforeRestore;
        options.install = [&context](const model::ProjectPtr& project, const QString&) {
            context.project().reset(project);
            context.ui().reset();
            context.dirty().markSaved(*project);
        };
        return loadProjectBytes(bytes, getExternalVideo, options);
    };
    return hooks;
}

}  // namespace tovasco::engine
