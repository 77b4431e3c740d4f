#pragma once
// One editor window's stores and whole-project actions. The editor owns the
// document store with its history, the UI state, the main playback clock,
// the asset store, the preferences, the prompt store, the recent files, the
// toasts, the app dialogs, the theme and the panel layout, and hands them to
// the panels it makes. Panels subscribe to the stores' change signals and
// keep no document state of their own.

#include "base/signal.h"
#include "files/editor_context.h"
#include "files/file_platform.h"
#include "files/project_flows.h"
#include "shell/command_registry.h"
#include "shell/editor_services.h"
#include "shell/frame_state.h"
#include "shell/startup.h"
#include "shell/toasts.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include <QWidget>

namespace tovasco::model {
class ProjectStore;
class EditorUiStore;
class DirtyTracker;
struct DirtyAssets;
}  // namespace tovasco::model
namespace tovasco::host {
class UpdateController;
}
namespace tovasco::engine {
class AssetStore;
class AudioBackend;
class AudioEngine;
class AudioScheduler;
class AutosaveWatcher;
class PlaybackClock;
}  // namespace tovasco::engine

namespace tovasco::ui {

struct EditorOptions {
    EditorServices services;
    // What the start-up measures its waits with; null: the steady clock.
    host::HostClock* clock = nullptr;
    // The desktop's dark-mode setting; empty: read from the portal or the palette.
    SystemColorScheme colorScheme;
    // Starts the autosave watcher on a real timer (tests may leave it off).
    bool autosave = true;
    // Where the editor's sound goes; empty: the system's output, or silence
    // without a device.
    std::function<std::unique_ptr<engine::AudioBackend>()> audioOutput;
};

class Editor final : public QObject {
    Q_OBJECT
public:
    explicit Editor(EditorOptions options);
    ~Editor() override;
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // ---- The stores.
    engine::EditorContext& context() { return *context_; }
    model::ProjectStore& project() { return context_->project(); }
    model::EditorUiStore& ui() { return context_->ui(); }
    model::DirtyTracker& dirty() { return context_->dirty(); }
    engine::AssetStore& assets() { return context_->assets(); }
    engine::PlaybackClock& playback() { return context_->clock(); }
    engine::PreferencesStore& preferences() { return context_->preferences(); }
    engine::PromptStore& prompts() { return context_->prompts(); }
    engine::RecentFilesStore& recentFiles() { return context_->recentFiles(); }
    engine::ProjectFileStore& projectFile() { return context_->projectFile(); }
    engine::LocalStorage& localStorage() { return context_->localStorage(); }
    engine::KeyvalStore& keyval() { return context_->keyval(); }
    engine::ProjectFlows& flows() { return context_->flows(); }
    bool isDirty() { return dirty().isProjectDirty(project().project()); }
    ToastStore& toasts() { return toasts_; }
    DialogStore& dialogs() { return dialogs_; }
    ThemeStore& theme() { return *theme_; }
    LayoutStore& layout() { return *layout_; }
    host::UpdateController& updates() { return *updates_; }
    StartupSequence& startup() { return *startup_; }
    WarnOnce& warnOnce() { return warnOnce_; }
    // Every command, with the actions this editor carries out.
    CommandRegistry& commands() { return commands_; }
    const EditorServices& services() const { return options_.services; }
    // Where the editor's sound goes (empty: the system's output).
    const std::function<std::unique_ptr<engine::AudioBackend>()>& audioOutput() const { return options_.audioOutput; }
    bool isDesktop() const { return options_.services.isDesktop(); }
    engine::AutosaveWatcher* autosaveWatcher() { return autosave_.get(); }
    // The sound output, shared by the editor's playback and the preview.
    engine::AudioEngine& audio() { return *audio_; }
    // Plays the project's sound in step with the main clock.
    engine::AudioScheduler& sound() { return *sound_; }

    // Grows whenever a new project is started, so the editor screen starts afresh.
    base::Signal<> remounted;

    // ---- Whole-project actions (the menus and keys call these).
    void newProject();
    void openProjectDialog();
    // A file handed over by the host: read and opened, or "Couldn't open project".
    bool openProjectAtPath(const QString& path);
    // A file dropped on the window: opened without a file reference.
    bool openDroppedProject(const QString& path);
    void openRecent(const engine::RecentFile& entry);
    bool save();
    bool saveAs();
    // The unsaved-changes question before the window closes; true when it may.
    bool confirmCloseWindow();
    // Asks the window to close (the close guard asks about unsaved work).
    void closeWindow();
    void resetPanelLayout() { layout_->reset(); }
    void openDialog(const QString& id) { dialogs_.openDialog(id); }
    // Whether "Check for updates…" is offered: on the desktop, with an
    // updater that has its address and key.
    bool hasInAppUpdates() const;
    // "Check for updates…"; outside the desktop it says where updates come from.
    void checkForUpdatesNow();
    void runStartup() { startup_->runStartup(); }

    // ---- The window.
    // Where dialogs and toasts go; the close guard watches it.
    void setWindow(QWidget* window);
    QWidget* window() const { return window_; }
    QString windowTitle() const;
    base::Signal<const QString&> titleChanged;
    // The editor window became hidden or the program ends: write a recovery copy now.
    void pageHidden();

private:
    // The project file's bytes, or none after a toast saying why not.
    std::optional<engine::PickedProject> readProjectFile(const QString& path);
    void updateTitle();
    void watchFirstAnimation(const std::shared_ptr<const model::Project>& previous);
    StartupSteps startupSteps();
    void connectUpdates();

    EditorOptions options_;
    std::unique_ptr<host::SteadyClock> ownClock_;
    std::unique_ptr<engine::KeyvalStore> keyval_;
    std::unique_ptr<engine::LocalStorage> local_;
    std::unique_ptr<engine::EditorContext> context_;
    ToastStore toasts_;
    DialogStore dialogs_;
    std::unique_ptr<ThemeStore> theme_;
    std::unique_ptr<LayoutStore> layout_;
    std::unique_ptr<host::UpdateController> updates_;
    // The update toasts on show: the offers (one per announcement) and the progress.
    std::vector<int> updateOfferToasts_;
    int updateProgressToast_ = 0;
    std::unique_ptr<StartupSequence> startup_;
    std::unique_ptr<engine::AutosaveWatcher> autosave_;
    std::unique_ptr<engine::AudioEngine> audio_;
    std::unique_ptr<engine::AudioScheduler> sound_;
    WarnOnce warnOnce_;
    CommandRegistry commands_;
    QPointer<QWidget> window_;
    QString title_;
    std::vector<base::Connection> connections_;
};

// True when any layer of any frame (groups included) has animation blocks.
bool projectHasAnimations(const model::Project& project);

}  // namespace tovasco::ui
