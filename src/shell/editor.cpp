#include "shell/editor.h"

#include "document/dirty.h"
#include "document/history.h"
#include "document/ui_state.h"
#include "files/autosave.h"
#include "files/autosave_watcher.h"
#include "files/file_platform.h"
#include "files/preferences.h"
#include "files/project_hooks.h"
#include "files/prompts.h"
#include "files/storage.h"
#include "media/asset_store.h"
#include "render/playback_clock.h"
#include "shell/system_theme.h"
#include "shell/ui_fonts.h"

#include <QApplication>
#include <QFuture>
#include <QWidget>

namespace tovasco::ui {

namespace {

bool layersHaveAnimations(const model::LayerList& layers) {
    for (const auto& layer : layers) {
        if (!layer) continue;
        if (!layer->animations.empty()) return true;
        if (layersHaveAnimations(layer->children)) return true;
    }
    return false;
}

ToastKind kindOf(engine::Toast::Kind kind) {
    switch (kind) {
        case engine::Toast::Kind::Success: return ToastKind::Success;
        case engine::Toast::Kind::Error: return ToastKind::Error;
        case engine::Toast::Kind::Warning: return ToastKind::Warning;
        case engine::Toast::Kind::Info: return ToastKind::Info;
    }
    return ToastKind::Info;
}

template <typename T>
std::shared_ptr<const model::AssetNameList> namesOf(const std::vector<T>& assets) {
    auto list = std::make_shared<model::AssetNameList>();
    for (const auto& a : assets) list->emplace_back(a->id, a->name);
    return list;
}

}  // namespace

bool projectHasAnimations(const model::Project& project) {
    for (const auto& frame : project.frames)
        if (frame && layersHaveAnimations(frame->layers)) return true;
    return false;
}

Editor::Editor(EditorOptions options) : options_(std::move(options)) {
    if (!options_.clock) {
        ownClock_ = std::make_unique<host::SteadyClock>();
        options_.clock = ownClock_.get();
    }
    const auto startedAt = options_.clock->now();

    files_ = std::make_unique<engine::FilesSession>(engine::defaultProjectHooks([this] { resetEditor(); }),
                                                    options_.services.dataFolder);
    playback_ = std::make_unique<engine::PlaybackClock>(engine::defaultFrameScheduler());
    theme_ = std::make_unique<ThemeStore>(&files_->localStorage(),
                                          options_.colorScheme.prefersDark ? options_.colorScheme : desktopColorScheme());
    layout_ = std::make_unique<LayoutStore>(&files_->localStorage());

    // The flows' toasts go to the editor's toaster.
    connections_.push_back(files_->toasts().shown.connect([this](const engine::Toast& t) {
        ToastEntry entry;
        entry.kind = kindOf(t.kind);
        entry.title = t.title;
        entry.description = t.description;
        toasts_.show(std::move(entry));
    }));

    UpdateDeps updateDeps;
    updateDeps.service = options_.services.updates;
    updateDeps.toasts = &toasts_;
    updateDeps.isDesktop = isDesktop();
    updateDeps.confirmClose = [this] { return confirmCloseWindow(); };
    updateDeps.restart = options_.services.restart;
    updates_ = std::make_unique<UpdateController>(std::move(updateDeps));

    // Adding or removing an asset is a change of the project.
    dirtyAssets_ = std::make_shared<model::DirtyAssets>();
    rebuildDirtyAssets();
    dirty().setAssetSource([assets = dirtyAssets_] { return *assets; });
    connections_.push_back(assets().changed.connect([this] {
        rebuildDirtyAssets();
        if (autosave_) autosave_->documentChanged();
        updateTitle();
    }));

    if (options_.autosave) {
        autosave_ = std::make_unique<engine::AutosaveWatcher>(files_->flows(), engine::makeQtAutosaveClock(),
                                                              preferences().autosaveDelayMs());
        for (auto& c : engine::watchDocumentStore(*autosave_)) connections_.push_back(std::move(c));
        connections_.push_back(preferences().changed.connect([this] { autosave_->setDelay(preferences().autosaveDelayMs()); }));
    }

    connections_.push_back(project().changed.connect([this](const model::ProjectPtr& previous) {
        watchFirstAnimation(previous);
        updateTitle();
    }));
    connections_.push_back(dirty().revisionChanged.connect([this] { updateTitle(); }));
    connections_.push_back(projectFile().changed.connect([this] { updateTitle(); }));

    startup_ = std::make_unique<StartupSequence>(*options_.clock, startedAt, startupSteps());

    // The editor starts with a new project made from the preferences.
    resetEditor();
    editorKey_ = 0;
    updateTitle();
}

Editor::~Editor() {
    connections_.clear();
    dirty().setAssetSource({});
    autosave_.reset();
}

model::ProjectStore& Editor::project() { return model::projectStore(); }
model::EditorUiStore& Editor::ui() { return model::editorUiStore(); }
model::DirtyTracker& Editor::dirty() { return model::dirtyTracker(); }
engine::AssetStore& Editor::assets() { return engine::useAssetStore(); }

void Editor::rebuildDirtyAssets() {
    const engine::AssetStore& store = assets();
    dirtyAssets_->images = namesOf(store.assets());
    dirtyAssets_->audio = namesOf(store.audioAssets());
    dirtyAssets_->video = namesOf(store.videoAssets());
    auto fonts = std::make_shared<model::AssetNameList>();
    for (const auto& f : store.fontAssets()) fonts->emplace_back(f->id, f->family);
    dirtyAssets_->fonts = fonts;
}

void Editor::resetEditor() {
    playback_->stop();
    assets().reset();
    ui().reset();
    project().reset(engine::createProjectFromPreferences(preferences().preferences()));
    dirty().markSaved(*project().project());
    ++editorKey_;
    remounted.emit();
}

void Editor::watchFirstAnimation(const model::ProjectPtr& previous) {
    const model::ProjectPtr& present = project().project();
    if (!present || present == previous) return;
    if (!projectHasAnimations(*present)) return;
    if (previous && projectHasAnimations(*previous)) return;
    if (!warnOnce_(QStringLiteral("export"))) return;
    toasts_.info(QStringLiteral("Your first animation is in"),
                 QStringLiteral("Press Preview to watch the whole video, then Export to save it as MP4 or GIF."));
}

QString Editor::windowTitle() const { return title_; }

void Editor::updateTitle() {
    const model::ProjectPtr& present = model::projectStore().project();
    if (!present) return;
    const bool edited = model::isProjectDirty(present);
    const QString next = formatWindowTitle(windowTitleName(files_->projectFile().ref(), present->name), edited);
    if (next == title_) return;
    title_ = next;
    if (window_) window_->setWindowTitle(title_);
    if (options_.services.setTitle) options_.services.setTitle(title_);
    titleChanged.emit(title_);
}

void Editor::setWindow(QWidget* window) {
    window_ = window;
    if (window_) window_->setWindowTitle(title_);
}

void Editor::pageHidden() {
    if (autosave_) autosave_->pageHidden();
}

// ---- Whole-project actions.

void Editor::newProject() { flows().startNewProject(); }

void Editor::openProjectDialog() { flows().openProjectDialog(); }

bool Editor::openProjectAtPath(const QString& path) {
    engine::PickedProject picked;
    try {
        picked = engine::readProjectAtPath(path);
    } catch (const std::exception&) {
        toasts_.error(QStringLiteral("Couldn't open project"), engine::errorDescription(std::current_exception()));
        return false;
    }
    return flows().openProject(picked);
}

bool Editor::openDroppedProject(const QString& path) {
    engine::PickedProject picked;
    try {
        picked = engine::readProjectAtPath(path);
    } catch (const std::exception&) {
        toasts_.error(QStringLiteral("Couldn't open project"), engine::errorDescription(std::current_exception()));
        return false;
    }
    if (!flows().confirmDiscardChanges()) return false;
    try {
        flows().loadProjectBytes(picked.bytes, {}, std::nullopt, picked.fileName);
    } catch (const std::exception&) {
        toasts_.error(QStringLiteral("Couldn't open project"), engine::errorDescription(std::current_exception()));
        return false;
    }
    toasts_.success(QStringLiteral("Project opened"));
    return true;
}

void Editor::openRecent(const engine::RecentFile& entry) { flows().openRecentProject(entry); }

bool Editor::save() { return flows().saveProject(false); }

bool Editor::saveAs() { return flows().saveProject(true); }

bool Editor::confirmCloseWindow() { return flows().confirmCloseWindow(); }

void Editor::closeWindow() {
    if (window_) window_->close();
}

// ---- Start-up.

StartupSteps Editor::startupSteps() {
    StartupSteps s;
    s.desktop = isDesktop();
    s.showSplashStep = [this](const QString& text) {
        if (options_.services.sendSplashStep) options_.services.sendSplashStep(text);
    };
    s.waitForUiFonts = [](std::function<void()> done) { loadInterfaceFonts(std::move(done)); };
    s.loadRecentFiles = [this] { recentFiles().load(); };
    s.launchLast = [this] { return preferences().preferences().launch == QLatin1String("last"); };
    s.fetchPendingFiles = [this] {
        return options_.services.host ? options_.services.host->take_pending_files() : QStringList();
    };
    s.recoveryWillAsk = [this](bool silent) {
        return !silent && engine::readAutosave(keyval()).has_value();
    };
    s.checkRecovery = [this](const engine::RecoveryOptions& o) {
        return flows().runRecoveryCheck(o).value_or(engine::RecoveryResult::None);
    };
    s.openProjectAtPath = [this](const QString& path) { return openProjectAtPath(path); };
    s.reopenLastProject = [this] { return flows().reopenLastProject(); };
    s.showMain = [this] {
        if (options_.services.host) options_.services.host->show_main();
    };
    s.checkForUpdatesOnStart = [this] { updates_->checkForUpdatesOnStart(); };
    s.listenOpenFiles = options_.services.listenOpenFiles;
    return s;
}

}  // namespace tovasco::ui
