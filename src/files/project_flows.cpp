/*
 * Runs the whole-project actions through callbacks into the document store and archive code,
 * together with the stores for recent files, prompts and autosave. Opening passes a picked file's
 * bytes to the load hook and then sets the file reference; saving takes the current project
 * through the archive hook to the platform. The inner methods throw, while the ones behind a
 * person's action turn failures into a toast and a result. keepRecoveryCopy_ is the state that
 * ties recovery to the rest: a failed recovery raises it, and saving, starting anew, discarding,
 * closing or autosaving lowers it.
 */
#include "files/project_flows.h"

#include "document/edit.h"
#include "files/preferences.h"
#include "files/prompts.h"
#include "files/recent_files.h"
#include "files/storage.h"

#include <QFuture>

namespace tovasco::engine {

namespace {
Toast success(QString title, std::optional<QString> description = std::nullopt) {
    return {Toast::Kind::Success, std::move(title), std::move(description)};
}
Toast error(QString title, std::optional<QString> description) {
    return {Toast::Kind::Error, std::move(title), std::move(description)};
}
}  // namespace

ProjectFlows::ProjectFlows(FilesContext context, ProjectHooks hooks, WallClock clock)
    : ctx_(context), hooks_(std::move(hooks)), clock_(std::move(clock)) {}

// Throws instead of returning null, so callers handle a missing platform in the same catch as any
// other file failure.
FilePlatform& ProjectFlows::platform() {
    FilePlatform* active = getFilePlatform();
    if (!active) throw FileError(QStringLiteral("Files can't be opened or saved here."));
    return *active;
}

bool ProjectFlows::saveProjectFile(const model::ProjectPtr& project, bool saveAs) {
    FilePlatform& files = platform();
    // The open file is reused unless saveAs is set; the picker also serves a project that has no
    // file yet.
    std::optional<FileRef> target = ctx_.projectFile.ref();
    if (saveAs || !target) {
        target = files.pickSaveTarget(project->name + QStringLiteral(".tovmo"));
        if (!target) return false;
    }

    // The archive carries the new name, but the document is renamed only once
    // the file is written: a failed save leaves the project as it was.
    model::ProjectPtr toWrite = project;
    // Trimming comes after the cut to 100 characters, so a cut just behind a space leaves no
    // trailing space. An empty result keeps the present name.
    const QString newName = stripProjectExtension(target->name).left(100).trimmed();
    const bool rename = !newName.isEmpty() && newName != project->name;
    if (rename) toWrite = model::update(project, [&](model::Project& p) { p.name = newName; });

    const QByteArray archive = hooks_.writeProjectArchive(toWrite);
    // The write comes before the reference and the recent files change, so a throw here leaves
    // both as they were.
    files.writeProject(*target, archive);
    ctx_.projectFile.setRef(*target);
    ctx_.recentFiles.add(*target);

    model::ProjectPtr saved = toWrite;
    if (rename) {
        // Renaming changes the document store, so its project is read again: the saved state has
        // to match the record that later dirty checks look at, not the copy that was written.
        hooks_.renameProject(newName);
        if (hooks_.currentProject) saved = hooks_.currentProject();
    }
    hooks_.markSaved(saved);
    keepRecoveryCopy_ = false;
    return true;
}

// False stands for a cancelled picker as well as a failure, and only the failure shows a toast.
// Callers that go on to replace or close the project must stop in both cases.
bool ProjectFlows::saveProject(bool saveAs) {
    try {
        if (!saveProjectFile(hooks_.currentProject(), saveAs)) return false;
    } catch (...) {
        ctx_.toasts.show(error(QStringLiteral("Couldn't save project"), errorDescription(std::current_exception())));
        return false;
    }
    ctx_.toasts.show(success(QStringLiteral("Project saved")));
    return true;
}

// "save" gives leave to go on only if the save went through. An answer other than "save" or
// "discard" counts as cancel.
bool ProjectFlows::confirmDiscardChanges() {
    if (!hooks_.isDirty()) return true;
    const QString answer = ctx_.prompts.askUnsavedChanges(hooks_.currentProject()->name);
    if (answer == QLatin1String("discard")) return true;
    if (answer == QLatin1String("save")) return saveProject(false);
    return false;
}

void ProjectFlows::startNewProject() {
    if (!confirmDiscardChanges()) return;
    ctx_.autosave.clear(true);
    keepRecoveryCopy_ = false;
    // Without this the next plain save would write the new project over the previous project's
    // file.
    ctx_.projectFile.setRef(std::nullopt);
    hooks_.remountEditor();
    // Must follow the remount, since the project that counts as saved is the fresh one.
    hooks_.markSaved(hooks_.currentProject());
}

model::ProjectPtr ProjectFlows::loadProjectBytes(const QByteArray& bytes, const GetExternalVideo& getExternalVideo,
                                                 const std::optional<FileRef>& ref,
                                                 const std::optional<QString>& fileName) {
    // The old reference is dropped by the callback, partway through the load. If the load fails
    // after that point, the next save asks for a place instead of writing over the earlier file;
    // if it fails before, the reference stays.
    model::ProjectPtr project = hooks_.loadProjectBytes(bytes, getExternalVideo, fileName,
                                                        [this] { ctx_.projectFile.setRef(std::nullopt); });
    ctx_.projectFile.setRef(ref);
    if (ref) ctx_.recentFiles.add(*ref);
    return project;
}

model::ProjectPtr ProjectFlows::openProjectFile(const PickedProject& file) {
    // A picked file gets an empty video callback, as there is no outside store to fetch its videos
    // from.
    return loadProjectBytes(file.bytes, {}, file.ref, file.fileName);
}

model::ProjectPtr ProjectFlows::restoreAutosave(const QByteArray& bytes) {
    VideoStore& videos = ctx_.videos;
    // Autosaved archives leave the videos out, so the reader gets them by id from the video store.
    GetExternalVideo get = [&videos](const QString& id) { return videos.get(id); };
    // With no file name given, the project isn't renamed after a file. The reference is left empty
    // here, and checkRecovery sets it.
    return hooks_.loadProjectBytes(bytes, get, std::nullopt, [this] { ctx_.projectFile.setRef(std::nullopt); });
}

bool ProjectFlows::openProject(const PickedProject& file) {
    if (!confirmDiscardChanges()) return false;
    try {
        openProjectFile(file);
    } catch (...) {
        ctx_.toasts.show(error(QStringLiteral("Couldn't open project"), errorDescription(std::current_exception())));
        return false;
    }
    ctx_.toasts.show(success(QStringLiteral("Project opened")));
    return true;
}

void ProjectFlows::openProjectDialog() {
    std::optional<PickedProject> picked;
    try {
        // Picking comes before the question about unsaved changes, so cancelling the picker asks
        // nothing.
        picked = platform().pickProject();
    } catch (...) {
        ctx_.toasts.show(error(QStringLiteral("Couldn't open project"), errorDescription(std::current_exception())));
        return;
    }
    if (picked) openProject(*picked);
}

void ProjectFlows::openRecentProject(const RecentFile& entry) {
    std::optional<PickedProject> picked;
    try {
        picked = platform().openRecent(entry.ref);
    } catch (...) {
        // An exception is treated like an empty result: both take the entry off the list below.
        picked.reset();
    }
    if (picked) {
        // From here on the entry stays listed, even if the person cancels or the archive can't be
        // read.
        openProject(*picked);
        return;
    }
    ctx_.recentFiles.remove(entry.id);
    ctx_.toasts.show(error(QStringLiteral("Couldn't open \u201c%1\u201d").arg(stripProjectExtension(entry.ref.name)),
                           QStringLiteral("It may have been moved or deleted, or access was refused. "
                                          "It's been taken off the list.")));
}

// Fails without a toast and leaves the recent files alone. It doesn't ask about unsaved changes,
// so call it only when the open project may be replaced.
bool ProjectFlows::reopenLastProject() {
    const auto& items = ctx_.recentFiles.items();
    if (items.empty()) return false;
    try {
        FilePlatform& files = platform();
        if (!files.capabilities().recentFiles) return false;
        const auto picked = files.openRecent(items.front().ref);
        if (!picked) return false;
        openProjectFile(*picked);
        return true;
    } catch (...) {
        return false;
    }
}

bool ProjectFlows::confirmCloseWindow() {
    if (!hooks_.isDirty()) return true;
    // A close request that arrives while the question is still up is refused, so there is never a
    // second prompt.
    if (closePromptOpen_) return false;
    closePromptOpen_ = true;
    // Lowers the flag on every way out, the early returns and the catch included.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{closePromptOpen_};
    try {
        const QString answer = ctx_.prompts.askUnsavedChanges(hooks_.currentProject()->name);
        if (answer != QLatin1String("save") && answer != QLatin1String("discard")) return false;
        if (answer == QLatin1String("save") && !saveProject(false)) return false;
        ctx_.autosave.clear(false);
        keepRecoveryCopy_ = false;
        return true;
    } catch (...) {
        ctx_.toasts.show(
            error(QStringLiteral("Couldn't close the window"), errorDescription(std::current_exception())));
        return false;
    }
}

RecoveryResult ProjectFlows::checkRecovery(const RecoveryOptions& options) {
    std::optional<QByteArray> copy;
    try {
        copy = readAutosave(ctx_.keyval);
    } catch (...) {
        return RecoveryResult::None;  // unreadable storage counts as no copy; nothing is cleared
    }
    if (!copy) {
        ctx_.autosave.clear(true);
        return RecoveryResult::None;
    }
    if (!options.silent) {
        const RecoveryText text = describeRecovery(*copy, clock_());
        if (options.beforeAsking) options.beforeAsking();
        // Any answer but "recover" discards the stored copy.
        if (ctx_.prompts.askRecovery(text.title, text.description) != QLatin1String("recover")) {
            ctx_.autosave.clear(true);
            keepRecoveryCopy_ = false;
            return RecoveryResult::Discarded;
        }
    }
    try {
        // Read before the restore, so that a failure here leaves the open project untouched.
        const std::optional<FileRef> ref = readAutosaveFileRef(ctx_.keyval);
        restoreAutosave(*copy);
        // Loading drops the file reference and marks the project saved, so both this line and
        // markUnsaved have to come after it.
        if (ref) ctx_.projectFile.setRef(ref);
        hooks_.markUnsaved();
    } catch (...) {
        keepRecoveryCopy_ = true;
        ctx_.toasts.show(
            error(QStringLiteral("Couldn't recover project"), errorDescription(std::current_exception())));
        return RecoveryResult::Failed;
    }
    ctx_.toasts.show(success(QStringLiteral("Project recovered"), QStringLiteral("Save it to keep it.")));
    return RecoveryResult::Recovered;
}

std::optional<RecoveryResult> ProjectFlows::runRecoveryCheck(const RecoveryOptions& options) {
    if (recoveryInProgress_) return std::nullopt;
    recoveryInProgress_ = true;
    RecoveryResult result = RecoveryResult::None;
    try {
        result = checkRecovery(options);
    } catch (...) {
        recoveryInProgress_ = false;
        throw;
    }
    // Lowered before the signal, so a listener can start another check. When checkRecovery throws,
    // the flag is lowered too but nothing is emitted.
    recoveryInProgress_ = false;
    recoveryChecked.emit(result);
    return result;
}

QFuture<AutosaveOutcome> ProjectFlows::autosaveNow() {
    AutosaveSnapshot snapshot;
    try {
        snapshot = hooks_.autosaveSnapshot(hooks_.currentProject());
    } catch (...) {
        // A failed snapshot comes back as a finished future, so callers meet every failure in the
        // outcome. The recovery flag isn't touched on this path.
        return QtFuture::makeReadyFuture(AutosaveOutcome{false, std::current_exception()});
    }
    // This copy replaces whatever the store held, a kept one included.
    keepRecoveryCopy_ = false;
    return ctx_.autosave.autosaveProject(std::move(snapshot), ctx_.projectFile.ref());
}

}  // namespace tovasco::engine
