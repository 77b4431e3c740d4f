/*
 * Binds the project flows to one editor context: each hook looks up the document store, dirty
 * state or asset store when it is called, so it acts on the present project. Loading hands the
 * archive reader an install callback that swaps the project in, and autosaving packs what a later
 * archive write needs into a snapshot.
 */
#include "files/project_hooks.h"

#include "document/layer_tree.h"
#include "files/editor_actions.h"
#include "files/editor_context.h"
#include "files/project_archive.h"
#include "media/asset_store.h"

namespace tovasco::engine {

AutosaveSnapshot takeAutosaveSnapshot(const model::ProjectPtr& project, const AssetStore& store) {
    // The closure below owns this copy and the project pointer, so later changes to the live store
    // don't reach an archive write still to come.
    std::shared_ptr<AssetStore> copy = assetRecordsCopy(store);

    AutosaveSnapshot snapshot;
    // The videos travel beside the archive, because externalVideos keeps them out of it.
    for (const auto& video : store.videoAssets()) snapshot.videos.push_back({video->id, video->bytes});
    snapshot.writeArchive = [project, copy] {
        WriteOptions options;
        options.externalVideos = true;
        return writeProjectArchive(*project, options, *copy);
    };
    return snapshot;
}

// The hooks hold the context by reference, so they must not outlive it.
ProjectHooks projectHooksFor(EditorContext& context) {
    ProjectHooks hooks;
    hooks.currentProject = [&context] { return context.project().project(); };
    hooks.isDirty = [&context] { return context.dirty().isProjectDirty(context.project().project()); };
    hooks.markSaved = [&context](const model::ProjectPtr& project) { context.dirty().markSaved(*project); };
    hooks.markUnsaved = [&context] { context.dirty().markUnsaved(); };
    hooks.renameProject = [&context](const QString& name) { model::renameProject(context.project(), name); };
    hooks.remountEditor = [&context] {
        resetEditor(context);
        // Emitted after the reset, so listeners find the fresh state.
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
            // Comes last and uses the record just installed, so the opened project starts out
            // clean.
            context.dirty().markSaved(*project);
        };
        return loadProjectBytes(bytes, getExternalVideo, options);
    };
    return hooks;
}

}  // namespace tovasco::engine
