/*
 * Builds and owns the stores and services of one editor context and wires them together. The
 * project, UI and asset stores feed the dirty state and the playhead, while the file services
 * share the key-value storage and are handed to the project flows as one bundle. Construction runs
 * from the services used to those using them, and destruction first lets queued autosaves finish.
 */
#include "files/editor_context.h"

#include "document/components.h"
#include "document/layer_tree.h"
#include "files/brand_kit.h"
#include "files/preferences.h"
#include "files/project_hooks.h"
#include "files/prompts.h"
#include "files/storage.h"

namespace tovasco::engine {

namespace {

// Pairs each asset's id with the text that the given function picks, in list order; for fonts that
// is the family.
template <typename List, typename Name>
std::shared_ptr<const model::AssetNameList> namesOf(const List& list, Name name) {
    auto out = std::make_shared<model::AssetNameList>();
    out->reserve(list.size());
    for (const auto& asset : list) out->emplace_back(asset->id, name(*asset));
    return out;
}

}  // namespace

EditorContext::EditorContext(EditorContextDependencies dependencies)
    : keyval_(dependencies.keyval),
      localStorage_(dependencies.localStorage),
      frames_(dependencies.frames ? *dependencies.frames : defaultFrameScheduler()),
      clock_(frames_),
      transitionPreview_(clock_, frames_) {
    dirty_.setAssetSource([this] { return dirtyAssets(); });
    // Drops the cached lists on any asset change; dirtyAssets builds them again when next asked.
    // Without this the dirty state would go on comparing old names.
    assetsConnection_ = assets_.changed.connect([this] { dirtyAssets_.reset(); });

    preferences_ = std::make_unique<PreferencesStore>(&localStorage_);
    recentFiles_ = std::make_unique<RecentFilesStore>(&keyval_, dependencies.wallClock);
    prompts_ = std::make_unique<PromptStore>();
    brandKit_ = std::make_unique<BrandKitStore>(keyval_);
    storedVideos_ = std::make_unique<StoredVideos>(keyval_);
    autosave_ = std::make_unique<AutosaveQueue>(keyval_, *storedVideos_);
    // Built last, because the bundle dereferences the stores and the queue made above.
    flows_ = std::make_unique<ProjectFlows>(FilesContext{keyval_, *storedVideos_, *autosave_, *preferences_,
                                                         *recentFiles_, projectFile_, *prompts_, toasts_},
                                            projectHooks(), dependencies.wallClock);
}

EditorContext::~EditorContext() {
    // Runs still queued finish before the stores they read and write go away.
    if (autosave_) autosave_->waitForIdle();
    // Stopped before the clock is disposed of, since the preview was constructed on that clock.
    transitionPreview_.stop();
    clock_.dispose();
}

model::DirtyAssets EditorContext::dirtyAssets() {
    // The same list objects until the store changes, so that the dirty memo
    // holds between changes.
    if (!dirtyAssets_) {
        dirtyAssets_ = model::DirtyAssets{
            namesOf(assets_.assets(), [](const ImageAsset& a) { return a.name; }),
            namesOf(assets_.audioAssets(), [](const AudioAsset& a) { return a.name; }),
            namesOf(assets_.videoAssets(), [](const VideoAsset& a) { return a.name; }),
            namesOf(assets_.fontAssets(), [](const FontAsset& a) { return a.family; }),
        };
    }
    return *dirtyAssets_;
}

ProjectHooks EditorContext::projectHooks() { return projectHooksFor(*this); }

// The position depends on the clock, the project and the active frame, which the UI state helps
// decide, so signals of all three are watched. The context is held by reference and must outlive
// the connection.
base::Connection watchPlayhead(EditorContext& context, std::function<void(const double&)> slot) {
    return base::watch<double>(
        [&context] {
            return playheadProjectTimeMs(context.clock().state(), *context.project().project(),
                                         model::activeFrameIndex(context.project(), context.ui()));
        },
        std::move(slot), context.clock().changed, context.project().changed, context.ui().changed);
}

}  // namespace tovasco::engine
