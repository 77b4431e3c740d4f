/*
 * Runs the startup sequence against a fake clock and checks the splash card. StartupRun replaces
 * each outside action with a function that logs a line such as "4000 show_main", where the number
 * is milliseconds since the start. A test sets the flags or swaps a step, calls start(), advances
 * the clock and compares the log, so both order and timing are covered without real waiting. The
 * splash tests at the end need no sequence: they look at the card's texts and at the stripe's
 * geometry for given times.
 */
#include "host/config.h"
#include "host/fakes.h"
#include "host/windows.h"
#include "shell/startup.h"

#include <QAccessible>
#include <gtest/gtest.h>

using namespace std::chrono;
using namespace tovasco;
using namespace tovasco::ui;
using engine::RecoveryResult;

namespace {

// Records every step with the fake clock's time since the editor started.
class StartupRun {
public:
    // The functions capture `this`, so a run must stay where it was constructed. They read the
    // flags when a step is called, which lets tests set them after construction.
    explicit StartupRun(bool desktop = true) {
        steps.desktop = desktop;
        steps.showSplashStep = [this](const QString& t) { log("step " + t); };
        steps.waitForUiFonts = [this](std::function<void()> done) {
            log("fonts");
            if (fontsLoad) done();
            else pendingFonts = done;
        };
        steps.loadRecentFiles = [this] { log("recent"); };
        steps.launchLast = [this] { return launchLast; };
        steps.fetchPendingFiles = [this] {
            log("take " + pending.join(","));
            // Taking empties the list, so a second take gets nothing. With no files the log line
            // is "take " with its trailing space.
            return std::exchange(pending, {});
        };
        steps.recoveryWillAsk = [this](bool silent) { return copyStored && !silent; };
        steps.checkRecovery = [this](const engine::RecoveryOptions& o) {
            log(QString("recovery silent=%1").arg(o.silent));
            if (!copyStored) return RecoveryResult::None;
            // The log line above is written first, so whatever beforeAsking causes to be logged
            // comes after the "recovery" entry.
            if (!o.silent && o.beforeAsking) o.beforeAsking();
            return o.silent || answerRecover ? RecoveryResult::Recovered : RecoveryResult::Discarded;
        };
        steps.openProjectAtPath = [this](const QString& p) {
            log("open " + p);
            return true;
        };
        steps.reopenLastProject = [this] {
            log("reopen");
            return true;
        };
        steps.removeInPageSplash = [this] { log("remove card"); };
        steps.showMain = [this] { log("show_main"); };
        steps.checkForUpdatesOnStart = [this] { log("update check"); };
        steps.listenOpenFiles = [this](std::function<void()> h) { openFiles = std::move(h); };
    }
    // The origin has to be set before runStartup, because the first steps run inside that call and
    // log() subtracts the origin to give them time 0.
    StartupSequence& start() {
        sequence = std::make_unique<StartupSequence>(clock, clock.now(), steps);
        origin = clock.now();
        sequence->runStartup();
        return *sequence;
    }
    void log(const QString& what) {
        entries << QString("%1 %2").arg(duration_cast<milliseconds>(clock.now() - origin).count()).arg(what);
    }

    // Members are destroyed in reverse order, so the clock and the steps outlive the sequence
    // built from them.
    host::fakes::ManualClock clock;
    StartupSteps steps;
    std::unique_ptr<StartupSequence> sequence;
    nanoseconds origin{};
    QStringList entries;
    QStringList pending;
    bool fontsLoad = true;
    std::function<void()> pendingFonts;
    bool launchLast = false;
    bool copyStored = false;
    bool answerRecover = true;
    // Filled when the sequence starts listening; calling it plays another launch of the program
    // handing over files.
    std::function<void()> openFiles;
};

}  // namespace

TEST(Startup, StepsInOrderAndTheEditorNoEarlierThanFourSeconds) {
    StartupRun run;
    run.start();
    run.clock.advance(milliseconds(3999));
    EXPECT_FALSE(run.sequence->ended());
    run.clock.advance(milliseconds(1));
    EXPECT_TRUE(run.sequence->ended());
    EXPECT_EQ(run.entries, QStringList({"0 step Loading fonts…", "0 fonts", "0 recent", "0 step Looking for unsaved work…",
                                        "0 take ", "0 recovery silent=0", "4000 remove card", "4000 show_main"}));
    // The update check comes five seconds after the editor is shown, 4000 + 5000 = 9000, so one
    // millisecond earlier there are still only the eight entries above.
    run.clock.advance(milliseconds(4999));
    EXPECT_EQ(run.entries.size(), 8);
    run.clock.advance(milliseconds(1));
    EXPECT_EQ(run.entries.last(), "9000 update check");
    // Once only.
    run.sequence->runStartup();
    run.clock.advance(seconds(60));
    EXPECT_EQ(run.entries.size(), 9);
}

TEST(Startup, FontsThatNeverLoadHoldTheSequenceForTwoAndAHalfSeconds) {
    StartupRun run;
    run.fontsLoad = false;
    run.start();
    run.clock.advance(milliseconds(2499));
    EXPECT_FALSE(run.entries.contains("2499 recent"));
    // Just the font step and the font request are logged so far; everything else waits for the
    // fonts or the time limit.
    EXPECT_EQ(run.entries.size(), 2);
    run.clock.advance(milliseconds(1));
    EXPECT_EQ(run.entries[2], "2500 recent");
    // Fonts arriving late change nothing.
    run.pendingFonts();
    run.clock.advance(seconds(2));
    // The late callback ran while the clock still read 2500, so a second pass would have logged
    // the same text and raised this count to 2.
    EXPECT_EQ(run.entries.count("2500 recent"), 1);
    EXPECT_TRUE(run.sequence->ended());
}

TEST(Startup, ASlowSequenceShowsTheEditorAsSoonAsItAsks) {
    StartupRun run;
    run.fontsLoad = false;
    // Advances the clock from inside the step: recovery starts at 2500 and returns at 5500. The
    // four-second minimum has passed by then, so the editor is shown at once.
    run.steps.checkRecovery = [&](const engine::RecoveryOptions&) {
        run.clock.advance(seconds(3));  // a slow read of the storage
        return RecoveryResult::None;
    };
    run.start();
    run.clock.advance(milliseconds(2500));
    EXPECT_TRUE(run.sequence->ended());
    EXPECT_EQ(run.entries.filter("show_main"), QStringList{"5500 show_main"});
}

TEST(Startup, LaunchLastWithNothingHandedOverRestoresSilentlyAndDoesNotReopen) {
    StartupRun run;
    run.launchLast = true;
    run.copyStored = true;
    run.start();
    run.clock.advance(seconds(5));
    // Silent recovery counts as recovered here, and work that was recovered takes the place of
    // reopening the last project.
    EXPECT_TRUE(run.entries.contains("0 recovery silent=1"));
    EXPECT_TRUE(run.entries.filter("reopen").isEmpty());
    EXPECT_TRUE(run.entries.filter("Opening your last project").isEmpty());
}

TEST(Startup, LaunchLastWithoutACopyReopensTheLastProject) {
    StartupRun run;
    run.launchLast = true;
    run.start();
    run.clock.advance(seconds(5));
    const qsizetype step = run.entries.indexOf("0 step Opening your last project…");
    // indexOf gives -1 when the entry is missing, and the next line would then compare the first
    // entry instead.
    ASSERT_GE(step, 0);
    EXPECT_EQ(run.entries[step + 1], "0 reopen");
}

TEST(Startup, RecoveryIsAskedWithTheEditorShownBeforeAHandedOverFileOpens) {
    StartupRun run;
    run.launchLast = true;
    run.copyStored = true;
    run.pending = {"/w/first.tovmo", "/w/second.tovmo"};
    run.start();
    run.clock.advance(seconds(10));
    // The files handed over make recovery ask despite launchLast. As the question needs the
    // editor, it waits until 4000, and the first file opens only after the answer.
    const QStringList tail = run.entries.mid(run.entries.indexOf("0 take /w/first.tovmo,/w/second.tovmo") + 1);
    EXPECT_EQ(tail, QStringList({"4000 remove card", "4000 show_main", "4000 recovery silent=0", "4000 open /w/first.tovmo",
                                 "9000 update check"}));
}

TEST(Startup, TwoFilesOpenTheFirstAfterTheHandOver) {
    StartupRun run;
    run.pending = {"/w/a.tovmo", "/w/b.tovmo"};
    run.start();
    run.clock.advance(seconds(4));
    // The trailing space in the filter keeps "reopen" entries out.
    EXPECT_EQ(run.entries.filter("open "), QStringList{"4000 open /w/a.tovmo"});
    EXPECT_LT(run.entries.indexOf("4000 show_main"), run.entries.indexOf("4000 open /w/a.tovmo"));
}

TEST(Startup, LaterLaunchesDuringTheSplashActOnlyAfterTheSequence) {
    StartupRun run;
    run.start();
    // The handler is already registered before any time has passed, so a launch during the splash
    // is not lost.
    ASSERT_TRUE(run.openFiles);
    run.clock.advance(seconds(1));
    run.pending = {"/w/late.tovmo"};
    run.openFiles();
    EXPECT_TRUE(run.entries.filter("open ").isEmpty());
    run.clock.advance(seconds(3));
    EXPECT_EQ(run.entries.filter("open "), QStringList{"4000 open /w/late.tovmo"});
    // Two in a row each take what is pending when handled.
    run.pending = {"/w/x.tovmo"};
    run.openFiles();
    run.openFiles();
    // The first call takes x.tovmo and the second finds the list empty, so one entry joins the one
    // from late.tovmo.
    EXPECT_EQ(run.entries.filter("open ").size(), 2);
}

TEST(Startup, AFailingStepStillEndsTheSplashAndSchedulesTheUpdateCheck) {
    StartupRun run;
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which doesn't fit the step's signature.
    run.steps.checkRecovery = [](const engine::RecoveryOptions&) -> RecoveryResult {
        throw std::runtime_error("storage is broken");
    };
    run.pending = {"/w/a.tovmo"};
    run.start();
    run.clock.advance(seconds(10));
    EXPECT_TRUE(run.sequence->ended());
    EXPECT_TRUE(run.entries.contains("4000 show_main"));
    EXPECT_TRUE(run.entries.contains("9000 update check"));
}

TEST(Startup, OutsideTheDesktopThereIsNoHandOverAndNoUpdateCheck) {
    StartupRun run(false);
    run.pending = {"/w/a.tovmo"};
    run.start();
    // Well past 9000, when the update check would run on the desktop.
    run.clock.advance(seconds(20));
    EXPECT_TRUE(run.entries.filter("take").isEmpty());
    EXPECT_TRUE(run.entries.filter("update check").isEmpty());
    EXPECT_FALSE(run.openFiles);
}

// The splash card reads "Starting…" until the editor sends its first step,
// and screen readers hear it as a status whose text is the current step.
TEST(SplashCard, StartsWithStartingAndAnnouncesEachStep) {
    host::SplashWindow splash(host::generated_context().config.splash);
    EXPECT_EQ(splash.step(), "Starting…");
    // Fetched once and kept, so the description has to follow the current step each time it is
    // read.
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(&splash);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->role(), QAccessible::StatusBar);
    EXPECT_EQ(card->text(QAccessible::Name), "Tovasco Motion is starting");
    EXPECT_EQ(card->text(QAccessible::Description), "Starting…");
    for (const QString& step : {kStepLoadingFonts, kStepLookingForUnsavedWork, kStepOpeningLastProject}) {
        splash.setStep(step);
        EXPECT_EQ(splash.step(), step);
        EXPECT_EQ(card->text(QAccessible::Description), step);
    }
    EXPECT_EQ(splash.windowTitle(), "Tovasco Motion");
}

// The stripe slides from -100 % to +260 % of its width every 1.2 s; with
// reduced motion it stands still over the whole bar, at 60 % opacity.
TEST(SplashCard, StripeSlidesOrStandsStillForReducedMotion) {
    const QRectF bar(28, 300, 300, 3);
    struct Case {
        double ms;
        double left;
    };
    // The stripe is 120 wide, 40 % of the bar. It starts at 28 - 120 = -92, is at 28 + 96 = 124
    // halfway, since 0.8 is the middle of -1 and 2.6, and ends near 340, beyond the bar's right
    // edge at 328. At exactly 1200 ms it is back at the start.
    for (const Case& c : {Case{0, 28 - 120}, Case{600, 28 + 120 * 0.8}, Case{1199.999, 28 + 120 * 2.6}, Case{1200, 28 - 120}}) {
        const host::SplashStripe s = host::splashStripe(bar, c.ms, false);
        EXPECT_NEAR(s.rect.left(), c.left, 0.01) << c.ms;
        EXPECT_DOUBLE_EQ(s.rect.width(), 120);
        EXPECT_EQ(s.rect.top(), 300);
        EXPECT_EQ(s.rect.height(), 3);
        EXPECT_EQ(s.opacity, 1);
    }
    // With reduced motion the time must make no difference, whether at the start, within a cycle
    // or several cycles later.
    for (double ms : {0.0, 400.0, 5000.0}) {
        const host::SplashStripe s = host::splashStripe(bar, ms, true);
        EXPECT_EQ(s.rect, bar) << ms;
        EXPECT_DOUBLE_EQ(s.opacity, 0.6);
    }

}
