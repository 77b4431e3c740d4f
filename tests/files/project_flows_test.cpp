/*
 * Drives the save, open, reopen, new-project and close flows through a harness with scripted
 * answers, then checks what they leave behind: the document, the disk, the recent list, the
 * autosaved copy and the toasts. A test queues its answers for prompts and dialogs first, because
 * the flows use them up before they return. Storage is checked after the queue has gone idle
 * wherever a flow may have left work on it. The later tests leave the FlowsTest fixture and cover
 * new-project preferences, storage in a data folder and the restarting autosave timer.
 */
#include "project_flows_fixture.h"

#include "document/dirty.h"
#include "document/factories.h"
#include "document/history.h"
#include "files/editor_context.h"

#include <gtest/gtest.h>

using namespace tovasco::engine;
using namespace tovasco::engine::testing;
namespace model = tovasco::model;

namespace {

class FlowsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Must stay below dir: its initializer reads dir.path(), and members are built in declaration
    // order and destroyed in reverse, so the folder outlives the harness.
    FilesHarness app{dir.path()};

    // Leaves the project renamed, dirty and with an autosaved copy under kLastProjectKey, so a
    // test can tell whether a flow removed that copy. A failed ASSERT here returns from this
    // helper alone; the calling test carries on.
    void makeDirty(const QString& name = "Draft") {
        app.doc.present = model::update(app.doc.present, [&](model::Project& p) { p.name = name; });
        app.doc.edit("change");
        ASSERT_TRUE(app.doc.dirty());
        settle(app.flows.autosaveNow());
        ASSERT_TRUE(app.keyval.contains(kLastProjectKey));
    }
    std::vector<QString> toastTitles() const {
        std::vector<QString> titles;
        for (const Toast& t : app.shown) titles.push_back(t.title);
        return titles;
    }
};

// One answer to the unsaved question and the state expected afterwards. The flags are separate
// because closing doesn't imply saving: "discard" closes the window and drops the copy, yet the
// document stays dirty.
struct CloseCase {
    const char* answer;
    std::optional<QString> saveTarget;  // the save dialog's answer
    bool closes;
    bool copyRemoved;
    bool dirtyAfter;
    std::vector<QString> toasts;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CloseCase. It names the parameter in test output, which tells the three "save" cases apart by
// their target.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.answer << (c.saveTarget ? " to " + c.saveTarget->toStdString() : std::string(" without a target"));
}

class CloseWindowTest : public FlowsTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseWindowTest, AnswersToTheUnsavedQuestion) {
    const CloseCase c = GetParam();
    makeDirty();
    app.answers = {QString(c.answer)};
    app.dialogs->saveAnswers = {c.saveTarget};
    EXPECT_EQ(app.flows.confirmCloseWindow(), c.closes);
    // Lets queued storage work finish before the key is read; otherwise a removal still on its way
    // would look like a kept copy.
    app.queue.waitForIdle();
    // ASSERT, not EXPECT, since the next lines index the first prompt.
    ASSERT_EQ(app.askedPrompts.size(), 1u);
    EXPECT_EQ(app.askedPrompts[0].kind, PendingPrompt::Kind::Unsaved);
    EXPECT_EQ(app.askedPrompts[0].projectName, "Draft");
    // The key's absence is what counts as removed. After "cancel" the key is still there, so the
    // left side is false and matches copyRemoved.
    EXPECT_EQ(!app.keyval.contains(kLastProjectKey), c.copyRemoved);
    EXPECT_EQ(app.doc.dirty(), c.dirtyAfter);
    EXPECT_EQ(toastTitles(), c.toasts);
    EXPECT_FALSE(app.flows.closePromptOpen());
}

// The last two rows both keep the window open, the copy stored and the project dirty. They differ
// in the toast: backing out of the save dialog says nothing, while a write that fails is reported.
INSTANTIATE_TEST_SUITE_P(
    Answers, CloseWindowTest,
    ::testing::Values(CloseCase{"save", QString("/projects/Draft.tovmo"), true, true, false, {"Project saved"}},
                      CloseCase{"discard", std::nullopt, true, true, true, {}},
                      CloseCase{"cancel", std::nullopt, false, false, true, {}},
                      CloseCase{"save", std::nullopt, false, false, true, {}},  // save dialog cancelled
                      CloseCase{"save", QString("/gone/Draft.tovmo"), false, false, true, {"Couldn't save project"}}));

TEST_F(FlowsTest, ACleanProjectClosesWithoutAQuestion) {
    EXPECT_TRUE(app.flows.confirmCloseWindow());
    EXPECT_TRUE(app.askedPrompts.empty());
}

// The second request comes from inside the first: the changed handler calls confirmCloseWindow
// again while the outer call is still waiting for its answer. The nested call must return false
// without adding a prompt.
TEST_F(FlowsTest, ASecondCloseRequestWhileAskingIsRefused) {
    makeDirty();
    std::optional<bool> second;
    auto c = app.prompts.changed.connect([&] {
        // The handler acts while a question is pending and until second holds a value, so later
        // notifications, such as the one for the answer, don't start another nested request.
        if (!app.prompts.pending() || second) return;
        second = app.flows.confirmCloseWindow();
        // Answers the outer question, which lets the first confirmCloseWindow return false.
        app.prompts.answerPrompt(QString("cancel"));
    });
    EXPECT_FALSE(app.flows.confirmCloseWindow());
    // An empty optional doesn't equal false, so this also proves the nested request really ran.
    EXPECT_EQ(second, false);
    EXPECT_EQ(app.askedPrompts.size(), 1u);
}

TEST_F(FlowsTest, AFailedSaveKeepsTheProjectDirtyAndNamedAsBefore) {
    makeDirty("Draft");
    app.dialogs->saveAnswers = {QString("/gone/Launch.tovmo")};
    EXPECT_FALSE(app.flows.saveProject(true));
    EXPECT_EQ(app.doc.present->name, "Draft");
    // The counter catches a rename that was made and then undone, which the name check above would
    // miss.
    EXPECT_EQ(app.doc.renames, 0);
    EXPECT_TRUE(app.doc.dirty());
    EXPECT_FALSE(app.projectFile.ref().has_value());
    EXPECT_TRUE(app.recent.items().empty());
    ASSERT_EQ(app.shown.size(), 1u);
    EXPECT_EQ(app.shown[0], (Toast{Toast::Kind::Error, "Couldn't save project",
                                   QString("The folder doesn't exist any more.")}));

    // The second attempt has a usable folder but fails while the archive is built. Its message
    // must reach the toast unchanged.
    app.archiveFailure = QString("Logo is missing its original file. Import it again before saving.");
    app.dialogs->saveAnswers = {QString("/projects/Launch.tovmo")};
    EXPECT_FALSE(app.flows.saveProject(true));
    EXPECT_EQ(app.shown.back().description, app.archiveFailure);
    EXPECT_EQ(app.doc.present->name, "Draft");
    // Still zero after both attempts: an archive that can't be built must not touch the target
    // file.
    EXPECT_EQ(app.disk.writes, 0);
}

TEST_F(FlowsTest, SaveAsRenamesAfterTheFileAndSaveWritesBack) {
    makeDirty("Draft");
    // The target has no extension. The flow adds it, giving /projects/Launch.tovmo, and takes the
    // project name from the file name without it.
    app.dialogs->saveAnswers = {QString("/projects/Launch")};
    EXPECT_TRUE(app.flows.saveProject(true));
    EXPECT_EQ(app.dialogs->saveDefaults[0], "Draft.tovmo");
    EXPECT_EQ(app.doc.present->name, "Launch");
    EXPECT_EQ(app.doc.renames, 1);
    EXPECT_FALSE(app.doc.dirty());
    const FileRef launch{"Launch.tovmo", "/projects/Launch.tovmo"};
    EXPECT_EQ(app.projectFile.ref(), launch);
    ASSERT_FALSE(app.recent.items().empty());
    EXPECT_EQ(app.recent.items()[0].ref, launch);
    // Looks inside the written archive, because the new name has to be in the saved project.json
    // as well as in the open document.
    const auto written = readZipEntry(app.disk.files.at("/projects/Launch.tovmo"), "project.json");
    EXPECT_NE(written->indexOf("\"name\":\"Launch\""), -1);
    EXPECT_EQ(app.shown.back(), (Toast{Toast::Kind::Success, "Project saved", std::nullopt}));

    // The project now has a file, so a plain save goes straight back to it: writes goes from 1 to
    // 2, while the dialog and rename counts stay at 1.
    app.doc.edit("more");
    EXPECT_TRUE(app.flows.saveProject());
    EXPECT_EQ(app.dialogs->saveDefaults.size(), 1u);  // no second dialog
    EXPECT_EQ(app.disk.writes, 2);
    EXPECT_EQ(app.doc.renames, 1);
}

TEST_F(FlowsTest, CancellingTheSaveDialogIsQuiet) {
    makeDirty();
    // No save answer is queued, and the project has no file yet, so the flow reaches the dialog
    // and ends as a cancelled one.
    EXPECT_FALSE(app.flows.saveProject());
    EXPECT_TRUE(app.shown.empty());
    EXPECT_TRUE(app.doc.dirty());
}

TEST_F(FlowsTest, OpeningNamesTheProjectAfterItsFile) {
    // The name stored in the archive loses to the file name. The extension is stripped whatever
    // its case, while the file reference keeps the original spelling.
    app.putProjectFile("/projects/Summer Sale.TOVMO", "Something else");
    app.dialogs->openAnswers = {QString("/projects/Summer Sale.TOVMO")};
    app.flows.openProjectDialog();
    EXPECT_EQ(app.doc.present->name, "Summer Sale");
    EXPECT_FALSE(app.doc.dirty());
    const FileRef ref{"Summer Sale.TOVMO", "/projects/Summer Sale.TOVMO"};
    EXPECT_EQ(app.projectFile.ref(), ref);
    EXPECT_EQ(app.recent.items().at(0).ref, ref);
    EXPECT_EQ(toastTitles(), std::vector<QString>{"Project opened"});
}

TEST_F(FlowsTest, OpeningFailuresShowTheSentence) {
    const model::ProjectPtr before = app.doc.present;
    app.disk.files["/projects/notes.tovmo"] = "just text";
    // Each call takes the next answer: a file that isn't an archive, a path absent from the disk,
    // then a cancelled dialog. Three calls therefore give two toasts.
    app.dialogs->openAnswers = {QString("/projects/notes.tovmo"), QString("/projects/deleted.tovmo"), std::nullopt};
    app.flows.openProjectDialog();
    app.flows.openProjectDialog();
    app.flows.openProjectDialog();  // cancelled: nothing
    ASSERT_EQ(app.shown.size(), 2u);
    EXPECT_EQ(app.shown[0], (Toast{Toast::Kind::Error, "Couldn't open project",
                                   QString("This file is damaged or isn't a Tovasco Motion project.")}));
    EXPECT_EQ(app.shown[1].description, QString("That file no longer exists."));
    EXPECT_EQ(app.doc.present, before);
}

TEST_F(FlowsTest, DirtyOpenAbandonedWhenTheSaveIsCancelled) {
    makeDirty("Draft");
    app.putProjectFile("/projects/Other.tovmo", "Other");
    app.dialogs->openAnswers = {QString("/projects/Other.tovmo")};
    app.answers = {QString("save")};
    // Choosing to save and then cancelling the dialog must stop the open too, or the unsaved Draft
    // would be replaced by a file that is ready to load.
    app.dialogs->saveAnswers = {std::nullopt};
    app.flows.openProjectDialog();
    EXPECT_EQ(app.doc.present->name, "Draft");
    EXPECT_TRUE(app.doc.dirty());
    EXPECT_TRUE(app.shown.empty());
}

TEST_F(FlowsTest, DirtyOpenWithDontSaveReplacesTheProject) {
    makeDirty("Draft");
    app.putProjectFile("/projects/Other.tovmo", "Other");
    app.dialogs->openAnswers = {QString("/projects/Other.tovmo")};
    app.answers = {QString("discard")};
    app.flows.openProjectDialog();
    EXPECT_EQ(app.doc.present->name, "Other");
    EXPECT_FALSE(app.doc.dirty());
}

TEST_F(FlowsTest, ARecentFileThatIsGoneLeavesTheList) {
    app.recent.add(FileRef{"Gone.tovmo", "/projects/Gone.tovmo"});
    app.putProjectFile("/projects/Kept.tovmo", "Kept");
    app.recent.add(FileRef{"Kept.tovmo", "/projects/Kept.tovmo"});
    // The newest entry comes first, so Gone, added before Kept, sits at index 1. It is copied
    // because the call below removes it from the list.
    const RecentFile gone = app.recent.items()[1];
    app.flows.openRecentProject(gone);
    ASSERT_EQ(app.recent.items().size(), 1u);
    EXPECT_EQ(app.recent.items()[0].ref.name, "Kept.tovmo");
    EXPECT_EQ(app.shown.back(),
              (Toast{Toast::Kind::Error, QString::fromUtf8("Couldn't open \u201cGone\u201d"),
                     QString("It may have been moved or deleted, or access was refused. It's been taken off the list.")}));

    app.flows.openRecentProject(app.recent.items()[0]);
    EXPECT_EQ(app.doc.present->name, "Kept");
    EXPECT_EQ(app.shown.back().title, "Project opened");
}

TEST_F(FlowsTest, ReopeningTheLastProjectIsSilent) {
    EXPECT_FALSE(app.flows.reopenLastProject());
    app.recent.add(FileRef{"Last.tovmo", "/projects/Last.tovmo"});
    // Unlike openRecentProject, this path neither drops the missing entry nor shows a toast.
    EXPECT_FALSE(app.flows.reopenLastProject());  // the file is gone: the entry stays
    EXPECT_EQ(app.recent.items().size(), 1u);
    app.putProjectFile("/projects/Last.tovmo", "Last");
    EXPECT_TRUE(app.flows.reopenLastProject());
    EXPECT_EQ(app.doc.present->name, "Last");
    EXPECT_EQ(app.projectFile.ref(), (FileRef{"Last.tovmo", "/projects/Last.tovmo"}));
    EXPECT_TRUE(app.shown.empty());
    EXPECT_TRUE(app.askedPrompts.empty());
}

TEST_F(FlowsTest, NewProjectClearsTheCopyAndTheVideos) {
    app.doc.videos = {{"v", "Clip", "bytes"}};
    app.doc.edit("x");
    settle(app.flows.autosaveNow());
    // Marks the project clean while its autosaved copy is still stored, so no question is asked
    // and the clearing below has something to clear.
    app.doc.markSaved(app.doc.present);  // clean again
    app.projectFile.setRef(FileRef{"a.tovmo", "/projects/a.tovmo"});
    app.flows.startNewProject();
    app.queue.waitForIdle();
    EXPECT_TRUE(app.askedPrompts.empty());
    EXPECT_EQ(app.doc.remounts, 1);
    // Checks the whole store, so entries left under keys other than kLastProjectKey would fail
    // too.
    EXPECT_TRUE(app.keyval.keys().isEmpty());
    EXPECT_FALSE(app.projectFile.ref().has_value());
    EXPECT_FALSE(app.doc.dirty());

    // Now the project is dirty and the answer is "cancel": remounts stays at 1 and the fresh copy
    // survives.
    makeDirty();
    app.answers = {QString("cancel")};
    app.flows.startNewProject();
    app.queue.waitForIdle();
    EXPECT_EQ(app.doc.remounts, 1);
    EXPECT_TRUE(app.keyval.contains(kLastProjectKey));
}

TEST(ProjectFromPreferences, CanvasAndFrameLength) {
    Preferences prefs;
    // The length is given in seconds and stored in milliseconds: 2.5 becomes 2500. Without a
    // preset the given size is used and presetId stays empty.
    prefs.newProject = {std::nullopt, 1920, 1080, 2.5};
    const model::ProjectPtr project = createProjectFromPreferences(prefs);
    EXPECT_EQ(project->canvas.width, 1920);
    EXPECT_EQ(project->canvas.height, 1080);
    EXPECT_FALSE(project->canvas.presetId.has_value());
    ASSERT_EQ(project->frames.size(), 1u);
    EXPECT_EQ(project->frames[0]->durationMs, 2500);
    EXPECT_FALSE(project->id.isEmpty());

    const model::ProjectPtr square = createProjectFromPreferences(Preferences{});
    EXPECT_EQ(square->canvas.presetId, QString("square"));
    EXPECT_EQ(square->frames[0]->durationMs, 3000);
}

}  // namespace

namespace {

TEST(EditorStorageTest, KeepsItsStoresInTheDataFolder) {
    QTemporaryDir dir;
    {
        EditorStorage storage(dir.path());
        // Declared after storage so that it is destroyed first, as it works on the stores that
        // storage hands out. The enclosing block ends both before the folder is opened again.
        EditorContext context(EditorContextDependencies{storage.keyval(), storage.localStorage()});
        context.preferences().update(tovasco::model::Json{{"launch", "last"}});
        context.recentFiles().add(FileRef{"a.tovmo", "/projects/a.tovmo"});
    }
    EditorStorage again(dir.path());
    EditorContext context(EditorContextDependencies{again.keyval(), again.localStorage()});
    EXPECT_EQ(context.preferences().preferences().launch, "last");
    EXPECT_EQ(context.recentFiles().load().size(), 1u);
}

TEST(EditorStorageTest, UnusableStorageKeepsValuesForTheRun) {
    QTemporaryDir dir;
    // A plain file takes the path where the data folder should go, so no folder can be made there
    // and values have to be held in memory.
    QFile blocker(dir.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EditorStorage storage(dir.path() + "/blocked");
    EditorContext context(EditorContextDependencies{storage.keyval(), storage.localStorage()});
    context.preferences().update(tovasco::model::Json{{"autosave", "30s"}});
    EXPECT_EQ(context.preferences().autosaveDelayMs(), 30000);
    storage.keyval().set("k", "v");
    EXPECT_EQ(storage.keyval().get("k"), QByteArray("v"));
}

TEST(AutosaveWatcherWiring, DocumentChangesRestartTheTimer) {
    QTemporaryDir dir;
    FilesHarness app(dir.path());
    model::ProjectStore store;
    model::DirtyTracker dirty;
    auto clock = std::make_unique<ManualClock>();
    // Taken before the move, since clock is empty afterwards. The watcher owns the clock, so this
    // pointer is good for as long as the watcher lives.
    ManualClock* time = clock.get();
    AutosaveWatcher watcher(app.flows, std::move(clock));
    const auto connections = watchDocumentStore(watcher, store, dirty);
    time->advance(1500);
    store.apply([](model::Project& p) { p.name = "Changed by the store"; });
    // The change comes at 1500 and the delay is 2000, giving 3500. After another 1000 the time is
    // 2500, so the next change moves the due time to 4500.
    EXPECT_EQ(time->due, 3500);
    dirty.markUnsaved();
    EXPECT_EQ(time->due, 3500);  // the same burst: due 2 s after the last change
    time->advance(1000);
    dirty.markUnsaved();
    EXPECT_EQ(time->due, 4500);
    store.beginTransaction();  // no change yet: nothing to save
    store.cancelTransaction();
    EXPECT_EQ(time->due, 4500);
}

}  // namespace
