#pragma once
// The person's whole-project actions: new, open (dialog, recent, handed-over
// file), save, save as, closing the window, and the recovery check at start.
// They share one rule: before the open project is replaced or the window
// closes, unsaved changes are asked about (Save, Don't save, Cancel). Each
// flow reports its outcome as a toast.

#include "base/signal.h"
#include "document/records.h"
#include "files/autosave.h"
#include "files/file_platform.h"
#include "files/file_ref.h"
#include "files/recent_files.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace tovasco::engine {

class KeyvalStore;
class LocalStorage;
class PreferencesStore;
class PromptStore;

struct Toast {
    enum class Kind { Success, Error, Warning, Info };
    Kind kind = Kind::Info;
    QString title;
    std::optional<QString> description;
    bool operator==(const Toast&) const = default;
};

// Where the flows send their toasts; the interface shows them.
class Toasts {
public:
    void show(Toast toast) { shown.emit(toast); }
    base::Signal<const Toast&> shown;
};

using GetExternalVideo = std::function<std::optional<QByteArray>(const QString& id)>;

// What the flows need from the document store and the project file code.
struct ProjectHooks {
    // Document store.
    std::function<model::ProjectPtr()> currentProject;
    std::function<bool()> isDirty;                                  // isProjectDirty of the present document
    std::function<void(const model::ProjectPtr&)> markSaved;        // after open and save
    std::function<void()> markUnsaved;                              // after recovery
    std::function<void(const QString& name)> renameProject;         // one undoable change
    // Starts the editor afresh with a project made from the preferences.
    std::function<void()> remountEditor;

    // Project file.
    // The project archive of `project` with the assets of the asset store.
    std::function<QByteArray(const model::ProjectPtr& project)> writeProjectArchive;
    // A snapshot for one autosave run (archive with external videos).
    std::function<AutosaveSnapshot(const model::ProjectPtr& project)> autosaveSnapshot;
    // Reads an archive and makes it the open project: checks, calls
    // `beforeRestore` before the assets are restored, names the project
    // after `fileName` when given, resets the document store and UI state,
    // marks it saved. Throws with the reader's sentence.
    std::function<model::ProjectPtr(const QByteArray& bytes, const GetExternalVideo& getExternalVideo,
                                    const std::optional<QString>& fileName,
                                    const std::function<void()>& beforeRestore)>
        loadProjectBytes;
};

struct FilesContext {
    KeyvalStore& keyval;
    VideoStore& videos;
    AutosaveQueue& autosave;
    PreferencesStore& preferences;
    RecentFilesStore& recentFiles;
    ProjectFileStore& projectFile;
    PromptStore& prompts;
    Toasts& toasts;
};

enum class RecoveryResult { None, Discarded, Recovered, Failed };

struct RecoveryOptions {
    std::function<void()> beforeAsking;  // brings the editor window up first
    bool silent = false;                 // recover without asking
};

class ProjectFlows {
public:
    ProjectFlows(FilesContext context, ProjectHooks hooks, WallClock clock = currentTimeMs);

    // True when written, false when the person cancelled; throws on failure.
    // A failure leaves the document as it was (its name included).
    bool saveProjectFile(const model::ProjectPtr& project, bool saveAs);
    // saveProjectFile of the current project with its toasts.
    bool saveProject(bool saveAs = false);
    bool confirmDiscardChanges();
    void startNewProject();
    bool openProject(const PickedProject& file);
    void openRecentProject(const RecentFile& entry);
    bool reopenLastProject();
    void openProjectDialog();
    // True when the window may close.
    bool confirmCloseWindow();
    bool closePromptOpen() const { return closePromptOpen_; }

    // Reads an archive into the open project; the open file reference becomes
    // `ref`, which also goes first in the recent files.
    model::ProjectPtr loadProjectBytes(const QByteArray& bytes, const GetExternalVideo& getExternalVideo,
                                       const std::optional<FileRef>& ref, const std::optional<QString>& fileName);
    model::ProjectPtr openProjectFile(const PickedProject& file);
    model::ProjectPtr restoreAutosave(const QByteArray& bytes);

    RecoveryResult checkRecovery(const RecoveryOptions& options);
    // As checkRecovery; while a check runs, a second call returns nothing at
    // once and the running check's result is emitted by recoveryChecked.
    std::optional<RecoveryResult> runRecoveryCheck(const RecoveryOptions& options);
    bool recoveryInProgress() const { return recoveryInProgress_; }
    base::Signal<RecoveryResult> recoveryChecked;

    // One autosave run of the current project now.
    QFuture<AutosaveOutcome> autosaveNow();
    // After a recovery that failed, the stored copy is kept until the person
    // saves, starts anew, discards it or closes: a clean project doesn't
    // remove it.
    bool keepsRecoveryCopy() const { return keepRecoveryCopy_; }

    FilesContext& context() { return ctx_; }
    const ProjectHooks& hooks() const { return hooks_; }

private:
    FilePlatform& platform();

    FilesContext ctx_;
    ProjectHooks hooks_;
    WallClock clock_;
    bool closePromptOpen_ = false;
    bool recoveryInProgress_ = false;
    bool keepRecoveryCopy_ = false;
};

}  // namespace tovasco::engine
