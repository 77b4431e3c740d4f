/*
 * Checks the life of a recovery copy from the first edit to its recovery or removal. Edits reach a
 * watcher, whose timer starts a run; the run snapshots the document and hands it to a queue, which
 * writes the archive, the videos and the file reference to a key-value store. The tests drive time
 * through a manual clock and wait for the returned futures or the idle queue before looking at the
 * store, since writing happens in the background. A restart is played by replacing the harness
 * over the same directory, so what is found afterwards must have come from disk.
 */
#include "project_flows_fixture.h"

#include <QThread>
#include <future>
#include <gtest/gtest.h>

using namespace tovasco::engine;
using namespace tovasco::engine::testing;
using tovasco::model::Json;

namespace {

constexpr qint64 kMinute = 60000;

// The cases sit on both sides of each change of unit, and parts of a unit are dropped: 1439
// minutes are 23.98 hours and read "23 hr ago", 2879 minutes are still 1 day. A time in the
// future, as after a clock change, reads "just now".
TEST(FormatTimeAgo, Table) {
    const qint64 now = 1'800'000'000'000;
    const std::pair<qint64, const char*> cases[] = {
        {0, "just now"},           {59'999, "just now"},         {-5000, "just now"},
        {kMinute, "1 min ago"},    {59 * kMinute, "59 min ago"}, {60 * kMinute, "1 hr ago"},
        {1439 * kMinute, "23 hr ago"}, {1440 * kMinute, "1 days ago"}, {2879 * kMinute, "1 days ago"},
        {2880 * kMinute, "2 days ago"},
    };
    for (const auto& [ago, text] : cases) EXPECT_EQ(formatTimeAgo(now - ago, now), text) << ago;
}

// Each missing piece has its own fallback. A name of spaces counts as no name, an unreadable date
// drops the sentence about the age, and bytes that aren't an archive still give a usable question,
// this time without quotation marks.
TEST(DescribeRecovery, TitleAndAge) {
    const qint64 now = 1'800'000'000'000;
    tovasco::model::Project named;
    named.name = "Launch";
    const RecoveryText text = describeRecovery(projectArchive(named, {}, true, isoNow(now - 5 * kMinute)), now);
    EXPECT_EQ(text.title, QString::fromUtf8("Recover \u201cLaunch\u201d?"));
    EXPECT_EQ(text.description, "Tovasco Motion closed before your changes were saved. Last autosave: 5 min ago.");

    tovasco::model::Project blank;
    blank.name = "   ";
    const RecoveryText noDate = describeRecovery(projectArchive(blank, {}, true, QString("yesterday")), now);
    EXPECT_EQ(noDate.title, QString::fromUtf8("Recover \u201cyour last project\u201d?"));
    EXPECT_EQ(noDate.description, "Tovasco Motion closed before your changes were saved.");

    const RecoveryText broken = describeRecovery("not a zip", now);
    EXPECT_EQ(broken.title, "Recover your last project?");
    EXPECT_EQ(broken.description, "Tovasco Motion closed before your changes were saved.");
}

// The directory is declared before the harness, so it is destroyed after it and the store is
// closed before its files are deleted.
class AutosaveTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<FilesHarness> app = std::make_unique<FilesHarness>(dir.path());

    // The old harness must be gone before the new one opens the same directory; a plain assignment
    // would build the second while the first still holds the store. Answers, toasts and counters
    // start afresh, so a test sets its answers after calling this.
    void restart() {
        app.reset();
        app = std::make_unique<FilesHarness>(dir.path());
    }
    // No value means there is no copy at all; JSON null means there is a copy without an
    // assets.json.
    std::optional<Json> storedAssets() {
        const auto copy = app->keyval.get(kLastProjectKey);
        if (!copy) return std::nullopt;
        return Json::parse(readZipEntry(*copy, "assets.json").value_or("null").toStdString());
    }
};

TEST_F(AutosaveTest, ALargeVideoIsStoredOnceAndRemovedWhenUnused) {
    QByteArray video(200 * 1024 * 1024, 'v');
    video[12345] = 'x';
    app->doc.videos = {{"vid1", "Clip", video}};
    app->doc.edit("one");
    settle(app->flows.autosaveNow());
    EXPECT_EQ(app->videos.writes, 1);
    EXPECT_EQ(app->keyval.sizeOf(QString(storedVideoKeyPrefix) + "vid1"), video.size());
    const auto copy = app->keyval.get(kLastProjectKey);
    ASSERT_TRUE(copy.has_value());
    // 200 MiB of video leave the archive under 64 KiB, so the repeated autosaves while editing
    // don't rewrite the video.
    EXPECT_LT(copy->size(), 64 * 1024);  // the archive holds only the video's entry
    EXPECT_EQ((*storedAssets())[0]["external"], true);
    EXPECT_FALSE(readZipEntry(*copy, "assets/vid1.mp4").has_value());

    app->doc.edit("two");
    settle(app->flows.autosaveNow());
    settle(app->flows.autosaveNow());
    // Three runs, one of them without a new edit, and still the single write from the first.
    EXPECT_EQ(app->videos.writes, 1);

    app->doc.videos.clear();
    settle(app->flows.autosaveNow());
    // The video is removed by the same run that stores a copy without it; no separate cleaning
    // step is called.
    EXPECT_TRUE(app->storedVideos.ids().isEmpty());
    EXPECT_TRUE(storedAssets()->empty());
}

TEST_F(AutosaveTest, TheFileReferenceTravelsWithTheCopy) {
    app->projectFile.setRef(FileRef{"Launch.tovmo", "/projects/Launch.tovmo"});
    app->doc.edit("x");
    settle(app->flows.autosaveNow());
    EXPECT_EQ(readAutosaveFileRef(app->keyval), (FileRef{"Launch.tovmo", "/projects/Launch.tovmo"}));
    app->projectFile.setRef(std::nullopt);
    settle(app->flows.autosaveNow());
    // Saving without a reference must delete the old one, or a recovered untitled project would be
    // tied to a file it doesn't belong to.
    EXPECT_FALSE(app->keyval.contains(kAutosaveFileKey));
    // A stored reference without a name is treated as none, even though its path is present.
    app->keyval.set(kAutosaveFileKey, R"({"handle":"/no/name"})");
    EXPECT_FALSE(readAutosaveFileRef(app->keyval).has_value());
}

TEST_F(AutosaveTest, ClearingKeepsOrDropsTheVideos) {
    app->doc.videos = {{"v", "Clip", "bytes"}};
    app->doc.edit("x");
    settle(app->flows.autosaveNow());
    clearAutosave(app->keyval);
    EXPECT_FALSE(app->keyval.contains(kLastProjectKey));
    // clearAutosave drops the copy but leaves the videos in the store; the call below removes
    // both.
    EXPECT_EQ(app->storedVideos.ids(), QStringList{"v"});
    clearAutosaveAndVideos(app->keyval, app->videos);
    EXPECT_TRUE(app->keyval.keys().isEmpty());
}

TEST_F(AutosaveTest, ARemovalWaitsForTheRunsBeforeIt) {
    // A slow run is still writing when the project becomes clean and the
    // copy is removed: the removal must not be undone by that run.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> started{false};
    app->doc.edit("x");
    AutosaveSnapshot slow;
    // The shared future is captured by value while started is captured by reference, so the test
    // can see that the run has begun and then hold it at the wait.
    slow.writeArchive = [&, released] {
        started = true;
        released.wait();
        return projectArchive(*app->doc.present, {}, true);
    };
    const auto run = app->queue.autosaveProject(slow, std::nullopt);
    while (!started) QThread::yieldCurrentThread();
    // Queued while the run is known to be inside writeArchive. Releasing the run before this line
    // could let it finish first, and the order of the two would no longer be tested.
    const auto removal = app->queue.clear(false);
    release.set_value();
    const_cast<QFuture<void>&>(removal).waitForFinished();
    EXPECT_TRUE(const_cast<QFuture<AutosaveOutcome>&>(run).result().ok);
    // The run succeeded, so it did write its copy; the key is absent because the removal came
    // after it.
    EXPECT_FALSE(app->keyval.contains(kLastProjectKey));
}

// ---------------------------------------------------------------- the watcher's timing

struct TimingCase {
    // The watcher's delay. The last field is the expected time of the first copy, measured from
    // the first edit.
    int delayMs;
    qint64 editEveryMs;  // 0: a single change
    // How long the edits go on. With 600000 they outlast the wait for the first copy, so the
    // watcher sees no pause.
    qint64 editForMs;
    qint64 firstCopyAtMs;
};

// GoogleTest finds this by its name and argument type and uses it to describe a failing case in
// words instead of raw bytes.
void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << "delay " << c.delayMs << " ms, an edit every " << c.editEveryMs << " ms for " << c.editForMs << " ms";
}

class AutosaveTimingTest : public AutosaveTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(AutosaveTimingTest, FirstCopyComesWhenDue) {
    const TimingCase c = GetParam();
    auto clock = std::make_unique<ManualClock>();
    // The watcher takes ownership of the clock; this pointer is how the test moves time, and it is
    // valid as long as the watcher lives.
    ManualClock* time = clock.get();
    AutosaveWatcher watcher(app->flows, std::move(clock), c.delayMs);
    // A clean start writes nothing.
    time->advance(c.delayMs);
    EXPECT_EQ(app->snapshots, 0);

    const qint64 start = time->now;
    int edits = 0;
    auto edit = [&] {
        app->doc.edit(std::to_string(++edits));
        watcher.documentChanged();
    };
    edit();
    // The limit of 10 minutes ends the loop when no copy comes, and the comparison below then
    // fails instead of the test hanging.
    while (app->snapshots == 0 && time->now - start < 10 * kMinute) {
        const qint64 elapsed = time->now - start;
        // With an edit every 1000 ms for 5000 ms, edits fall at 0, 1, 2, 3, 4 and 5 seconds. A
        // further one would pass 5000, so time then moves in small steps until the copy appears at
        // 7000.
        if (c.editEveryMs && elapsed + c.editEveryMs <= c.editForMs) {
            time->advance(c.editEveryMs);
            // Time has just moved and may have triggered the copy, in which case a further edit
            // would start another wait.
            if (app->snapshots == 0) edit();
        } else {
            // Steps of 100 ms set the precision with which the time of the copy is known.
            time->advance(100);
        }
    }
    EXPECT_EQ(time->now - start, c.firstCopyAtMs);
    settle(watcher.lastRun());
    EXPECT_TRUE(app->keyval.contains(kLastProjectKey));
}

// The expected times follow one pattern: the delay after the last edit, but no later than 30
// seconds after the first edit, or the delay itself if that is longer. Edits each second with a
// delay of 2 seconds keep pushing the copy back until the 30 second limit; with a delay of 120
// seconds the limit is 120.
INSTANTIATE_TEST_SUITE_P(Delays, AutosaveTimingTest,
                         ::testing::Values(TimingCase{2000, 0, 0, 2000},             // one change
                                           TimingCase{2000, 1000, 5000, 7000},       // 2 s after the last change
                                           TimingCase{2000, 1000, 600000, 30000},    // continuous: by 30 s
                                           TimingCase{30000, 0, 0, 30000},
                                           TimingCase{30000, 5000, 600000, 30000},
                                           TimingCase{120000, 0, 0, 120000},
                                           TimingCase{120000, 5000, 600000, 120000}));  // every 2 minutes at least

TEST_F(AutosaveTest, ContinuousEditingKeepsWritingEveryTwoMinutes) {
    auto clock = std::make_unique<ManualClock>();
    ManualClock* time = clock.get();
    AutosaveWatcher watcher(app->flows, std::move(clock), 120000);
    // The edits fall at 0 to 595 seconds and the last step reaches 600. Each copy is followed by
    // an edit that starts a new wait, which puts the copies at 120, 240, 360, 480 and 600 seconds:
    // five.
    for (int i = 0; i < 120; ++i) {  // 10 minutes of an edit every 5 s
        app->doc.edit(std::to_string(i));
        watcher.documentChanged();
        time->advance(5000);
    }
    EXPECT_EQ(app->snapshots, 5);
    settle(watcher.lastRun());
}

TEST_F(AutosaveTest, ACleanProjectHasItsCopyRemoved) {
    auto clock = std::make_unique<ManualClock>();
    ManualClock* time = clock.get();
    AutosaveWatcher watcher(app->flows, std::move(clock));
    app->doc.edit("x");
    watcher.documentChanged();
    time->advance(2000);
    settle(watcher.lastRun());
    ASSERT_TRUE(app->keyval.contains(kLastProjectKey));

    // Marking the present state as saved makes the document clean without changing it. The watcher
    // then treats the same timer as a reason to remove the copy, not to write one.
    app->doc.markSaved(app->doc.present);  // saved
    watcher.documentChanged();
    time->advance(2000);
    app->queue.waitForIdle();
    EXPECT_FALSE(app->keyval.contains(kLastProjectKey));
    restart();
    // With the copy gone, the next start has nothing to offer and shows no question.
    EXPECT_EQ(app->flows.runRecoveryCheck({}), RecoveryResult::None);
    EXPECT_TRUE(app->askedPrompts.empty());
}

TEST_F(AutosaveTest, AFullStoreWarnsOncePerView) {
    auto clock = std::make_unique<ManualClock>();
    ManualClock* time = clock.get();
    AutosaveWatcher watcher(app->flows, std::move(clock));
    // Makes the archive fail on each run. The message set here isn't what the user sees: the toast
    // has its own fixed text.
    app->archiveFailure = QString("Logo is missing its original file. Import it again before saving.");
    for (int i = 0; i < 3; ++i) {
        app->doc.edit(std::to_string(i));
        watcher.documentChanged();
        time->advance(2000);
        settle(watcher.lastRun());
    }
    // Three failed runs give one warning, so someone who goes on typing isn't interrupted every
    // two seconds.
    ASSERT_EQ(app->shown.size(), 1u);
    EXPECT_EQ(app->shown[0], (Toast{Toast::Kind::Warning, "Autosave is full",
                                    QString("There's no room left for a recovery copy. Your changes are still open.")}));
    watcher.pageHidden();  // silent
    settle(watcher.lastRun());
    EXPECT_EQ(app->shown.size(), 1u);
}

TEST_F(AutosaveTest, HidingThePageWritesAtOnce) {
    auto clock = std::make_unique<ManualClock>();
    AutosaveWatcher watcher(app->flows, std::move(clock), 120000);
    watcher.pageHidden();  // clean: nothing
    EXPECT_EQ(app->snapshots, 0);
    app->doc.edit("x");
    watcher.documentChanged();
    // The clock isn't moved in this test, so a copy can't come from the timer, which is still 120
    // seconds away.
    watcher.pageHidden();
    settle(watcher.lastRun());
    EXPECT_TRUE(app->keyval.contains(kLastProjectKey));
}

// ---------------------------------------------------------------- recovery

TEST_F(AutosaveTest, RecoveringAFileBackedProject) {
    app->doc.present = tovasco::model::freeze(tovasco::model::Project{});
    app->doc.edit("work");
    app->doc.present = tovasco::model::update(app->doc.present, [](auto& p) { p.name = "Launch"; });
    app->projectFile.setRef(FileRef{"Launch.tovmo", "/projects/Launch.tovmo"});
    // The copy is stamped three minutes early. The new harness after the restart has its own time
    // again, which makes the prompt say "3 min ago".
    app->nowMs -= 3 * kMinute;
    settle(app->flows.autosaveNow());

    restart();  // the program ended before saving
    bool raised = false;
    // Must be set before the check, which asks and finishes within the one call.
    app->answers = {QString("recover")};
    EXPECT_EQ(app->flows.runRecoveryCheck({[&] { raised = true; }, false}), RecoveryResult::Recovered);
    EXPECT_TRUE(raised);
    ASSERT_EQ(app->askedPrompts.size(), 1u);
    EXPECT_EQ(app->askedPrompts[0].kind, PendingPrompt::Kind::Recovery);
    EXPECT_EQ(app->askedPrompts[0].title, QString::fromUtf8("Recover \u201cLaunch\u201d?"));
    EXPECT_EQ(app->askedPrompts[0].description,
              "Tovasco Motion closed before your changes were saved. Last autosave: 3 min ago.");
    EXPECT_EQ(app->doc.present->name, "Launch");
    // The name and the edit both came back from the store, as the new harness had neither.
    EXPECT_EQ(app->doc.present->extra["edit"], "work");
    // Recovery isn't saving: the content isn't in the user's file yet, so the document must count
    // as changed.
    EXPECT_TRUE(app->doc.dirty());
    EXPECT_EQ(app->projectFile.ref(), (FileRef{"Launch.tovmo", "/projects/Launch.tovmo"}));
    EXPECT_EQ(app->shown.back(), (Toast{Toast::Kind::Success, "Project recovered", QString("Save it to keep it.")}));

    // Save writes back to the same file without asking.
    EXPECT_TRUE(app->flows.saveProject());
    // No save dialog was opened; the path came from the recovered file reference.
    EXPECT_TRUE(app->dialogs->saveDefaults.empty());
    EXPECT_TRUE(app->disk.files.count("/projects/Launch.tovmo"));
    EXPECT_FALSE(app->doc.dirty());
}

TEST_F(AutosaveTest, DiscardingAndFindingNothing) {
    app->doc.videos = {{"v", "Clip", "bytes"}};
    app->doc.edit("x");
    settle(app->flows.autosaveNow());
    restart();
    app->answers = {QString("discard")};
    EXPECT_EQ(app->flows.runRecoveryCheck({}), RecoveryResult::Discarded);
    app->queue.waitForIdle();
    // Discarding clears the videos along with the copy, so the store ends up without a single key.
    EXPECT_TRUE(app->keyval.keys().isEmpty());

    // A video without any copy referring to it. The check reports None but still cleans it up, so
    // leftovers don't pile up on disk.
    app->storedVideos.set("orphan", "x");
    EXPECT_EQ(app->flows.runRecoveryCheck({}), RecoveryResult::None);
    app->queue.waitForIdle();
    EXPECT_TRUE(app->storedVideos.ids().isEmpty());
}

TEST_F(AutosaveTest, SilentRecoveryAsksNothing) {
    app->doc.edit("x");
    settle(app->flows.autosaveNow());
    restart();
    // The second value asks for silent recovery. No answer has been prepared, and the copy is
    // restored without one.
    EXPECT_EQ(app->flows.runRecoveryCheck({nullptr, true}), RecoveryResult::Recovered);
    EXPECT_TRUE(app->askedPrompts.empty());
}

TEST_F(AutosaveTest, AFailedRecoveryKeepsItsCopyUntilSavedOrDiscarded) {
    app->doc.videos = {{"v", "Clip", "bytes"}};
    app->doc.edit("x");
    settle(app->flows.autosaveNow());
    restart();
    // The archive stays intact and still lists the video, so the failure comes from the lookup of
    // its bytes. The message names the video by the name in that list.
    app->storedVideos.deleteMany({"v"});  // the video's bytes are gone
    const QByteArray copy = *app->keyval.get(kLastProjectKey);

    app->answers = {QString("recover")};
    EXPECT_EQ(app->flows.runRecoveryCheck({}), RecoveryResult::Failed);
    EXPECT_EQ(app->shown.back(), (Toast{Toast::Kind::Error, "Couldn't recover project",
                                        QString("A video in this project (Clip) is missing from this computer.")}));

    // The editor goes on with a clean project: its timer must not remove the copy.
    auto clock = std::make_unique<ManualClock>();
    ManualClock* time = clock.get();
    AutosaveWatcher watcher(app->flows, std::move(clock));
    watcher.documentChanged();
    time->advance(10000);
    app->queue.waitForIdle();
    // Compared byte for byte: the copy must be neither removed nor rewritten, although the timer
    // fired on a clean document, which would normally remove it.
    EXPECT_EQ(app->keyval.get(kLastProjectKey), copy);

    // The next start offers it again.
    restart();
    app->answers = {QString("recover")};
    // A failed attempt doesn't use up the copy. The fresh harness asks again and fails in the same
    // way, as the video is still missing.
    EXPECT_EQ(app->flows.runRecoveryCheck({}), RecoveryResult::Failed);
    EXPECT_EQ(app->askedPrompts.size(), 1u);

    // An explicit save ends the keeping; the next clean timer removes it.
    app->dialogs->saveAnswers = {QString("/projects/New.tovmo")};
    // The document has no file yet, so this save goes through the dialog and takes the answer
    // prepared above.
    EXPECT_TRUE(app->flows.saveProject());
    AutosaveWatcher later(app->flows, std::make_unique<ManualClock>());
    auto clock2 = std::make_unique<ManualClock>();
    ManualClock* time2 = clock2.get();
    AutosaveWatcher watcher2(app->flows, std::move(clock2));
    watcher2.documentChanged();
    time2->advance(2000);
    app->queue.waitForIdle();
    EXPECT_FALSE(app->keyval.contains(kLastProjectKey));
}

TEST_F(AutosaveTest, OneRecoveryCheckAtATime) {
    app->doc.edit("x");
    settle(app->flows.autosaveNow());
    restart();
    // The outer optional says whether the nested call was made, the inner one what it returned. A
    // check refused because another is running gives an empty inner value, unlike
    // RecoveryResult::None, which means there was nothing to recover.
    std::optional<std::optional<RecoveryResult>> second;
    int snapshotsDuringCheck = -1;
    auto clock = std::make_unique<ManualClock>();
    ManualClock* time = clock.get();
    AutosaveWatcher watcher(app->flows, std::move(clock));
    auto c = app->prompts.changed.connect([&] {
        // The signal also fires when no prompt is waiting, and may fire again after the answer;
        // the second condition keeps the nested call to a single one.
        if (!app->prompts.pending() || second) return;
        EXPECT_TRUE(app->flows.recoveryInProgress());
        // Runs while the outer check is still waiting on its prompt, so the two really overlap.
        second = app->flows.runRecoveryCheck({});
        app->doc.edit("during");
        watcher.documentChanged();
        time->advance(5000);  // the timer fires during the check: no run
        snapshotsDuringCheck = app->snapshots;
        // Answers the outer prompt, so that the outer check can end as Discarded.
        app->prompts.answerPrompt(QString("discard"));
    });
    std::vector<RecoveryResult> announced;
    auto c2 = app->flows.recoveryChecked.connect([&](RecoveryResult r) { announced.push_back(r); });
    EXPECT_EQ(app->flows.runRecoveryCheck({}), RecoveryResult::Discarded);
    ASSERT_TRUE(second.has_value());
    EXPECT_FALSE(second->has_value());
    // The start value of -1 would show that the handler didn't run; 0 means the edit and the
    // elapsed delay wrote no copy over the one being offered.
    EXPECT_EQ(snapshotsDuringCheck, 0);
    // One announcement for two calls: the refused check announces nothing.
    EXPECT_EQ(announced, std::vector<RecoveryResult>{RecoveryResult::Discarded});
    EXPECT_FALSE(app->flows.recoveryInProgress());
}

}  // namespace

namespace {
TEST(AutosaveStart, MountingTheWatcherLeavesAnOfferedCopyAlone) {
    QTemporaryDir dir;
    {
        // This harness ends with the block, so the copy is on disk and the store closed before the
        // second one opens it.
        FilesHarness app(dir.path());
        app.doc.edit("x");
        settle(app.flows.autosaveNow());
    }
    FilesHarness app(dir.path());
    auto clock = std::make_unique<ManualClock>();
    ManualClock* time = clock.get();
    AutosaveWatcher watcher(app.flows, std::move(clock));
    // The new document is clean, and a clean document normally has its copy removed. Here no
    // change has been reported to the watcher, so even a long wait must not start that removal.
    time->advance(60000);  // the start-up takes its time before asking
    app.queue.waitForIdle();
    EXPECT_TRUE(app.keyval.contains(kLastProjectKey));
    watcher.setDelay(30000);
    // Changing the delay with nothing pending must not arm the timer, or the offered copy would be
    // removed that way.
    EXPECT_FALSE(time->due.has_value());
}
}  // namespace
