#pragma once
// Everything one editor window keeps below its interface, in one object: the
// document store with its history and dirty state, the UI state, the main
// playback clock and the transition preview, the asset store of the open
// project, and the files side (preferences, recent files, the open file
// reference, prompts, toasts, the autosave queue and the whole-project flows).
// The interface makes one per window and hands it, or the few stores a panel
// needs, to its panels; nothing below the interface keeps a store of its own
// for the process.

#include "base/signal.h"
#include "document/clipboard.h"
#include "document/dirty.h"
#include "document/history.h"
#include "document/notices.h"
#include "document/ui_state.h"
#include "files/project_flows.h"
#include "files/recent_files.h"
#include "media/asset_store.h"
#include "render/playback_clock.h"

#include <functional>
#include <memory>

namespace tovasco::engine {

class BrandKitStore;
class KeyvalStore;
class LocalStorage;
class PreferencesStore;
class PromptStore;

// What a window's stores are kept in and run on. The databases are shared by
// every window of the process and outlive the context.
struct EditorContextDependencies {
    KeyvalStore& keyval;
    LocalStorage& localStorage;
    // Display frames for the clocks; null: the application's timer scheduler.
    FrameScheduler* frames = nullptr;
    WallClock wallClock = currentTimeMs;
};

// Steps of a fresh start that belong to the interface (sound, one-time tips);
// the interface installs them, each may be empty.
struct InterfaceResetSteps {
    std::function<void()> stopAudioPreview;
    std::function<void()> closeAudio;
    std::function<void()> resetWarnOnce;
};

class EditorContext {
public:
    explicit EditorContext(EditorContextDependencies dependencies);
    ~EditorContext();
    EditorContext(const EditorContext&) = delete;
    EditorContext& operator=(const EditorContext&) = delete;
    EditorContext(EditorContext&&) = delete;
    EditorContext& operator=(EditorContext&&) = delete;

    // The document store, with component synchronisation installed.
    model::ProjectStore& project() { return project_; }
    const model::ProjectStore& project() const { return project_; }
    model::EditorUiStore& ui() { return ui_; }
    const model::EditorUiStore& ui() const { return ui_; }
    // Whether the present document differs from the saved one; its asset
    // lists come from this window's asset store.
    model::DirtyTracker& dirty() { return dirty_; }
    // The main clock: stage, playhead, sound and video.
    PlaybackClock& clock() { return clock_; }
    TransitionPreview& transitionPreview() { return transitionPreview_; }
    AssetStore& assets() { return assets_; }
    const AssetStore& assets() const { return assets_; }
    // Groups waiting for the ungroup confirmation of this window.
    model::UngroupPromptStore& ungroupPrompt() { return ungroupPrompt_; }
    // What this window's commands have to tell the person.
    model::Notices& notices() { return notices_; }

    PreferencesStore& preferences() { return *preferences_; }
    RecentFilesStore& recentFiles() { return *recentFiles_; }
    ProjectFileStore& projectFile() { return projectFile_; }
    PromptStore& prompts() { return *prompts_; }
    Toasts& toasts() { return toasts_; }
    VideoStore& storedVideos() { return *storedVideos_; }
    AutosaveQueue& autosave() { return *autosave_; }
    ProjectFlows& flows() { return *flows_; }
    // The brand kit, shared by every project; read when first used.
    BrandKitStore& brandKit() { return *brandKit_; }

    KeyvalStore& keyval() { return keyval_; }
    LocalStorage& localStorage() { return localStorage_; }
    FrameScheduler& frames() { return frames_; }

    // The project hooks on this window's stores: saves and autosave copies
    // carry this window's assets, opening a file fills them. `remountEditor`
    // starts the editor afresh (resetEditor) and tells `remounted`.
    ProjectHooks projectHooks();

    void setInterfaceResetSteps(InterfaceResetSteps steps) { interfaceResetSteps_ = std::move(steps); }
    const InterfaceResetSteps& interfaceResetSteps() const { return interfaceResetSteps_; }

    // After the flows started the editor afresh (a new project): the
    // interface rebuilds its view state.
    base::Signal<> remounted;

private:
    model::DirtyAssets dirtyAssets();

    KeyvalStore& keyval_;
    LocalStorage& localStorage_;
    FrameScheduler& frames_;

    model::ProjectStore project_;
    model::EditorUiStore ui_;
    model::DirtyTracker dirty_;
    AssetStore assets_;
    PlaybackClock clock_;
    TransitionPreview transitionPreview_;
    model::UngroupPromptStore ungroupPrompt_;
    model::Notices notices_;

    std::unique_ptr<PreferencesStore> preferences_;
    std::unique_ptr<RecentFilesStore> recentFiles_;
    ProjectFileStore projectFile_;
    std::unique_ptr<PromptStore> prompts_;
    Toasts toasts_;
    std::unique_ptr<VideoStore> storedVideos_;
    std::unique_ptr<AutosaveQueue> autosave_;
    std::unique_ptr<ProjectFlows> flows_;
    std::unique_ptr<BrandKitStore> brandKit_;

    InterfaceResetSteps interfaceResetSteps_;
    std::optional<model::DirtyAssets> dirtyAssets_;  // rebuilt after each asset change
    base::Connection assetsConnection_;
};

// The playhead in project time (the main clock's time, carried to the
// project's time line when the clock runs over one frame): called only when
// it moves, whatever else changes.
[[nodiscard]] base::Connection watchPlayhead(EditorContext& context, std::function<void(const double&)> slot);

}  // namespace tovasco::engine
