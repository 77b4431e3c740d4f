/*
 * Builds one editor window's stores, wires their signals together and carries out the
 * whole-project actions by passing them to the project flows. The constructor opens the two
 * key-value stores, puts the document context on top of them, then adds sound, theme, layout and
 * updates. Changes to the project, its assets, its dirty state or its file reference come back as
 * signals that refresh the title, the sound and the autosave watcher. Toast and notice signals end
 * up in the one toast store. Start-up receives its steps as callbacks into this object, so the
 * order of construction and teardown matters.
 */
#include "shell/editor.h"

#include "document/dirty.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/ui_state.h"
#include "files/autosave.h"
#include "files/autosave_watcher.h"
#include "files/editor_actions.h"
#include "files/file_platform.h"
#include "files/preferences.h"
#include "files/prompts.h"
#include "files/storage.h"
#include "host/updater.h"
#include "host/windows.h"
#include "media/asset_store.h"
#include "media/audio_engine.h"
#include "media/audio_scheduler.h"
#include "media/project_media.h"
#include "render/playback_clock.h"
#include "shell/editor_commands.h"
#include "shell/system_theme.h"
#include "shell/primitives/theme.h"

#include <QApplication>
#include <QFuture>
#include <QWidget>
#include <utility>

namespace tovasco::ui {

namespace {

// Walks the layers depth first and stops at the first one that has animations. Null entries are
// skipped and an empty list gives false. A group with no animations of its own still counts when a
// child has one, since the walk goes down into children.
bool layersHaveAnimations(const model::LayerList& layers) {
    for (const auto& layer : layers) {
        if (!layer) continue;
        if (!layer->animations.empty()) return true;
        if (layersHaveAnimations(layer->children)) return true;
    }
    return false;
}

// Translates the flows' toast kind into the toaster's own kind. The switch names its cases without
// a default, so a compiler can warn when a new kind is left out.
ToastKind kindOf(engine::Toast::Kind kind) {
    switch (kind) {
        case engine::Toast::Kind::Success: return ToastKind::Success;
        case engine::Toast::Kind::Error: return ToastKind::Error;
        case engine::Toast::Kind::Warning: return ToastKind::Warning;
        case engine::Toast::Kind::Info: return ToastKind::Info;
    }
    // Reached only for a value outside the cases above; it is shown as plain information.
    return ToastKind::Info;
}

// Opens the store at the path or, if that raises a StorageError, opens the same type on SQLite's
// in-memory database. Callers then work as usual, but values written in this run are gone when it
// ends. Other exceptions, or a failure of the second open, leave the function.
template <typename Store>
std::unique_ptr<Store> openOrKeepInMemory(const QString& path) {
    try {
        return std::make_unique<Store>(path);
    } catch (const engine::StorageError& error) {
        qWarning("%s; keeping values in memory for this run", error.what());
        return std::make_unique<Store>(QStringLiteral(":memory:"));
    }
}

}  // namespace

bool projectHasAnimations(const model::Project& project) {
    for (const auto& frame : project.frames)
        if (frame && layersHaveAnimations(frame->layers)) return true;
    return false;
}

// The order here follows the dependencies: the context holds references to both stores, and the
// scheduler uses the audio engine as well as the context's clock and assets. Signals are connected
// before the first project is made, so the title and the sound follow that project too.
Editor::Editor(EditorOptions options) : options_(std::move(options)) {
    if (!options_.clock) {
        ownClock_ = std::make_unique<host::SteadyClock>();
        options_.clock = ownClock_.get();
    }
    // Taken before the stores are opened, so the start-up sequence, which receives this time, can
    // count the time spent on construction.
    const auto startedAt = options_.clock->now();

    // With a data folder set, both databases go there; otherwise each store picks its own default
    // path.
    const QString& data = options_.services.dataFolder;
    keyval_ = openOrKeepInMemory<engine::KeyvalStore>(data.isEmpty() ? engine::KeyvalStore::defaultPath()
                                                                     : data + "/keyval-store.sqlite");
    local_ = openOrKeepInMemory<engine::LocalStorage>(data.isEmpty() ? engine::LocalStorage::defaultPath()
                                                                     : data + "/local-storage.sqlite");
    context_ = std::make_unique<engine::EditorContext>(engine::EditorContextDependencies{*keyval_, *local_});
    audio_ = std::make_unique<engine::AudioEngine>(options_.audioOutput ? options_.audioOutput() : nullptr);
    sound_ = std::make_unique<engine::AudioScheduler>(
        playback(), *audio_,
        engine::projectAudioSources([this] { return project().project(); }, assets(),
                                    [this](const engine::PlaybackClockState& clock) {
                                        return engine::playheadProjectTimeMs(
                                            clock, *project().project(),
                                            model::activeFrameIndex(project(), ui()));
                                    }));
    // A fresh start silences whatever was playing.
    context_->setInterfaceResetSteps({{}, [this] { audio_->stopAll(); }, [this] { warnOnce_.reset(); }});
    // A colour scheme passed in the options wins when its prefersDark is set; otherwise the
    // desktop's setting is read.
    theme_ = std::make_unique<ThemeStore>(local_.get(),
                                          options_.colorScheme.prefersDark ? options_.colorScheme : desktopColorScheme());
    layout_ = std::make_unique<LayoutStore>(local_.get());

    // The flows' toasts go to the editor's toaster.
    connections_.push_back(context_->toasts().shown.connect([this](const engine::Toast& t) {
        ToastEntry entry;
        entry.kind = kindOf(t.kind);
        entry.title = t.title;
        entry.description = t.description;
        toasts_.show(std::move(entry));
    }));

    // What the editing commands have to tell the person.
    connections_.push_back(context_->notices().raised.connect([this](const model::Notice& n) {
        ToastEntry entry;
        entry.kind = n.kind == model::Notice::Kind::Success ? ToastKind::Success
                     : n.kind == model::Notice::Kind::Error ? ToastKind::Error
                                                             : ToastKind::Info;
        entry.title = n.title;
        if (!n.description.isEmpty()) entry.description = n.description;
        if (!n.actionLabel.isEmpty() && n.action) entry.action = ToastAction{n.actionLabel, n.action};
        toasts_.show(std::move(entry));
    }));

    connectUpdates();

    // Adding or removing an asset is a change of the project (the context's
    // dirty state reads this window's asset lists).
    connections_.push_back(assets().changed.connect([this] {
        // This is connected before the watcher is made, and with autosave switched off there is
        // never one, hence the check.
        if (autosave_) autosave_->documentChanged();
        updateTitle();
        sound_->assetsChanged();
    }));


    // The signal brings the project as it was before the change, which the animation check and the
    // scheduler both compare with the present one.
    connections_.push_back(project().changed.connect([this](const model::ProjectPtr& previous) {
        watchFirstAnimation(previous);
        updateTitle();
        sound_->projectChanged(project().project(), previous);
    }));
    connections_.push_back(dirty().revisionChanged.connect([this] { updateTitle(); }));
    connections_.push_back(projectFile().changed.connect([this] { updateTitle(); }));

    connections_.push_back(context_->remounted.connect([this] { remounted.emit(); }));

    startup_ = std::make_unique<StartupSequence>(*options_.clock, startedAt, startupSteps());

    // The editor starts with a new project made from the preferences.
    engine::resetEditor(*context_);
    // No window is attached yet, so the title is only stored and announced; setWindow writes it to
    // the window later.
    updateTitle();
    installEditorCommands(*this, commands_);

    // Watching starts after the first project is in: a clean start must not
    // remove a copy the start-up has yet to offer.
    if (options_.autosave) {
        autosave_ = std::make_unique<engine::AutosaveWatcher>(flows(), engine::makeQtAutosaveClock(),
                                                              preferences().autosaveDelayMs());
        // These handlers use autosave_ without a check because they are connected only once it
        // exists, and the destructor drops the connections before it releases the watcher.
        connections_.push_back(project().changed.connect([this](const model::ProjectPtr&) { autosave_->documentChanged(); }));
        connections_.push_back(dirty().revisionChanged.connect([this] { autosave_->documentChanged(); }));
        connections_.push_back(preferences().changed.connect([this] { autosave_->setDelay(preferences().autosaveDelayMs()); }));
    }
}

// Takes things down from the users to the used. Connections go first so that no signal reaches a
// handler whose target is already gone. The scheduler goes before the audio engine it refers to,
// and the context after both. The key-value stores are left to the member destructors, which run
// later, because the context refers to them.
Editor::~Editor() {
    connections_.clear();
    autosave_.reset();
    startup_.reset();
    sound_.reset();
    audio_.reset();
    context_.reset();
}

// Turns the update controller's signals into toasts. Offers stay until dismissed and their ids are
// kept in a list, while progress has a single toast whose id is 0 when none is shown.
void Editor::connectUpdates() {
    host::UpdateControllerHooks hooks;
    // The same question as before closing the window; Save or "Don't save"
    // lets the install go on.
    hooks.confirmClose = [this](std::function<void(bool)> answer) { answer(confirmCloseWindow()); };
    hooks.restart = options_.services.restart;
    updates_ = std::make_unique<host::UpdateController>(options_.services.updater, std::move(hooks));

    using Controller = host::UpdateController;
    connect(updates_.get(), &Controller::updateAnnounced, this,
            [this](const host::UpdateOffer& offer, const QString& title, const QString& description, const QString& action) {
                ToastEntry toast;
                toast.kind = ToastKind::Info;
                toast.title = title;
                toast.description = description;
                toast.durationMs.reset();  // until the person dismisses it
                // The offer is captured by value because the toast can stay up long after the
                // signal's reference has ended.
                toast.action = ToastAction{action, [this, offer] { updates_->installUpdate(offer); }};
                updateOfferToasts_.push_back(toasts_.show(std::move(toast)));
            });
    connect(updates_.get(), &Controller::announcementClosed, this, [this] {
        // The list is emptied before the loop starts, so the loop runs over its own copy and a new
        // offer begins a fresh list.
        for (const int id : std::exchange(updateOfferToasts_, {})) toasts_.dismiss(id);
    });
    connect(updates_.get(), &Controller::progressShown, this, [this](const QString& text) {
        // A new progress text replaces the toast before it, so two never stand side by side.
        if (updateProgressToast_) toasts_.dismiss(updateProgressToast_);
        updateProgressToast_ = toasts_.loading(text);
    });
    connect(updates_.get(), &Controller::progressHidden, this, [this] {
        toasts_.dismiss(std::exchange(updateProgressToast_, 0));
    });
    connect(updates_.get(), &Controller::messageShown, this,
            [this](Controller::MessageKind kind, const QString& title, const QString& description) {
                std::optional<QString> text;
                if (!description.isEmpty()) text = description;
                // Only the Error kind gets an error toast; other kinds are shown as success.
                if (kind == Controller::MessageKind::Error) toasts_.error(title, text);
                else toasts_.success(title, text);
            });
}

bool Editor::hasInAppUpdates() const { return isDesktop() && updates_->updatesEnabled(); }

// Unlike the check at start-up, this one does not ask whether updates are enabled: on the desktop
// the request goes straight to the controller.
void Editor::checkForUpdatesNow() {
    if (!isDesktop()) {
        toasts_.info(QStringLiteral("Updates come with the desktop app"));
        return;
    }
    updates_->checkForUpdatesNow();
}

// Shows the export hint when a change takes the project from no animations to some: going from 0
// to 1 passes, going from 1 to 2 does not. A missing previous project counts as having none. The
// once-only gate is asked last, so changes that fail the earlier tests never touch its "export"
// key.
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

// Several signals lead here for one edit, so an unchanged title returns early and nothing is
// written or emitted. The new title is stored before it is announced, so a listener that calls
// windowTitle() already gets the new text.
void Editor::updateTitle() {
    const model::ProjectPtr& present = context_->project().project();
    if (!present) return;
    const bool edited = context_->dirty().isProjectDirty(present);
    const QString next = formatWindowTitle(windowTitleName(context_->projectFile().ref(), present->name), edited);
    if (next == title_) return;
    title_ = next;
    if (window_) host::setTitleAsWritten(*window_, title_);
    if (options_.services.setTitle) options_.services.setTitle(title_);
    titleChanged.emit(title_);
}

// Applies the title worked out before the window existed. The pointer is a QPointer, so it turns
// null by itself when the window is destroyed; passing null detaches the window.
void Editor::setWindow(QWidget* window) {
    window_ = window;
    if (window_) host::setTitleAsWritten(*window_, title_);
}

void Editor::pageHidden() {
    if (autosave_) autosave_->pageHidden();
}

// ---- Whole-project actions.

void Editor::newProject() { flows().startNewProject(); }

void Editor::openProjectDialog() { flows().openProjectDialog(); }

std::optional<engine::PickedProject> Editor::readProjectFile(const QString& path) {
    try {
        return engine::readProjectAtPath(path);
    } catch (const std::exception&) {
        // std::current_exception() has a value only while the exception is being handled, so the
        // description must be made inside the catch block.
        toasts_.error(QStringLiteral("Couldn't open project"), engine::errorDescription(std::current_exception()));
        return std::nullopt;
    }
}

// False means either that the file could not be read, in which case a toast has been shown, or
// that the open flow returned false.
bool Editor::openProjectAtPath(const QString& path) {
    const std::optional<engine::PickedProject> picked = readProjectFile(path);
    return picked && flows().openProject(*picked);
}

// The file is read before the question about unsaved changes, so an unreadable file never makes
// the person decide about their work. Only the bytes and the file name are handed on from the
// picked project. A failure while loading gives the same toast title as a failure while reading.
bool Editor::openDroppedProject(const QString& path) {
    const std::optional<engine::PickedProject> picked = readProjectFile(path);
    if (!picked || !flows().confirmDiscardChanges()) return false;
    try {
        flows().loadProjectBytes(picked->bytes, {}, std::nullopt, picked->fileName);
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
    // The callbacks capture this and look up services and stores when they run, not now. That is
    // why the destructor releases the start-up sequence before the context.
    StartupSteps s;
    s.desktop = isDesktop();
    s.showSplashStep = [this](const QString& text) {
        if (options_.services.sendSplashStep) options_.services.sendSplashStep(text);
    };
    // The callback runs within this same call, straight after the fonts are registered.
    s.waitForUiFonts = [](std::function<void()> done) {
        registerInterfaceFonts();
        if (done) done();
    };
    s.loadRecentFiles = [this] { recentFiles().load(); };
    s.launchLast = [this] { return preferences().preferences().launch == QLatin1String("last"); };
    // Without a host there are no pending files, so the list is empty.
    s.fetchPendingFiles = [this] {
        return options_.services.host ? options_.services.host->take_pending_files() : QStringList();
    };
    // A silent check answers false without looking in the store.
    s.recoveryWillAsk = [this](bool silent) {
        // Only whether a copy is there: the recovery check reads it once.
        return !silent && engine::hasAutosave(keyval());
    };
    // A check that ends without a value is reported as None.
    s.checkRecovery = [this](const engine::RecoveryOptions& o) {
        return flows().runRecoveryCheck(o).value_or(engine::RecoveryResult::None);
    };
    s.openProjectAtPath = [this](const QString& path) { return openProjectAtPath(path); };
    s.reopenLastProject = [this] { return flows().reopenLastProject(); };
    s.showMain = [this] {
        if (options_.services.host) options_.services.host->show_main();
    };
    // Without in-app updates this does nothing, whereas the menu command explains itself with a
    // toast outside the desktop.
    s.checkForUpdatesOnStart = [this] {
        if (hasInAppUpdates()) updates_->checkForUpdatesOnStart();
    };
    s.listenOpenFiles = options_.services.listenOpenFiles;
    return s;
}

}  // namespace tovasco::ui
