/*
 * Runs a Host against a hand-moved clock and recording fake windows, and checks when the editor
 * appears and when the splash goes. The editor comes up through show_main, through the fallback
 * that setup starts, or through a later launch, which leaves the splash open. Time moves only with
 * clock.advance, so both sides of a limit can be checked to the millisecond. Window calls are read
 * back in order from windows.log, which tests clear to look at later calls alone.
 */
#include "fakes.h"
#include "host/host.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tovasco::host;
using namespace std::chrono_literals;
using tovasco::host::fakes::FakeWindows;
using tovasco::host::fakes::ManualClock;

namespace {

// The clock and windows are declared before the host that uses them, so they are built first and
// destroyed last.
class SplashHandOver : public ::testing::Test {
protected:
    bool mainVisible() const { return windows.windows.at(kMainLabel).visible; }
    bool splashOpen() const { return windows.windows.at(kSplashLabel).exists; }
    ManualClock clock;
    FakeWindows windows;
    Host host{clock, windows};
};

}  // namespace

TEST_F(SplashHandOver, AskedOneSecondAfterTheSplashWasSeenShowsAtFourSeconds) {
    host.splash_shown();
    clock.advance(1s);
    auto done = host.show_main();
    EXPECT_FALSE(mainVisible());
    // The wait counts from the splash report, not from the request: 1000 + 2999 = 3999 ms, one
    // short of the four seconds.
    clock.advance(2999ms);
    EXPECT_FALSE(mainVisible());
    EXPECT_FALSE(done.isFinished());
    clock.advance(1ms);
    EXPECT_TRUE(mainVisible());
    EXPECT_FALSE(splashOpen());
    // Asserted first because result() on an unfinished future blocks, and nothing else would move
    // the clock.
    ASSERT_TRUE(done.isFinished());
    EXPECT_TRUE(done.result().ok());
    // Shown before the splash closes, so a window is always on screen.
    EXPECT_EQ(windows.log, (QStringList{"main:show", "main:focus", "splash:close"}));
}

TEST_F(SplashHandOver, AskedAfterTheMinimumShowsAtOnce) {
    host.splash_shown();
    clock.advance(6s);
    auto done = host.show_main();
    EXPECT_TRUE(done.isFinished());
    EXPECT_TRUE(mainVisible());
    EXPECT_FALSE(splashOpen());
}

// Only the first report counts: 3 s + 1 s reaches the minimum, while a restarted wait would end at
// 7 s.
TEST_F(SplashHandOver, LaterSplashReportsDoNotMoveTheMoment) {
    host.splash_shown();
    clock.advance(3s);
    host.splash_shown();
    host.splash_shown();
    auto done = host.show_main();
    clock.advance(1s);
    EXPECT_TRUE(done.isFinished());
    EXPECT_TRUE(mainVisible());
}

TEST_F(SplashHandOver, WithoutASplashReportThereIsNoWait) {
    auto done = host.show_main();
    EXPECT_TRUE(done.isFinished());
    EXPECT_TRUE(mainVisible());
    // A late report is still kept in shownAt, though the hand-over is over.
    host.splash_shown();  // recorded, with no effect
    EXPECT_TRUE(host.shownAt().get().has_value());
}

TEST_F(SplashHandOver, ASecondShowMainShowsAndFocusesAgain) {
    host.show_main();
    windows.log.clear();
    auto again = host.show_main();
    EXPECT_TRUE(again.isFinished());
    EXPECT_TRUE(again.result().ok());
    EXPECT_EQ(windows.log, (QStringList{"main:show", "main:focus"}));
}

TEST_F(SplashHandOver, FallbackRevealsTheEditorAfterFifteenSeconds) {
    host.setup({"/usr/bin/tovasco-motion"}, "/");
    // Neither a splash report nor show_main has come, so the fallback alone acts, at 14999 + 1 ms.
    clock.advance(14999ms);
    EXPECT_FALSE(mainVisible());
    EXPECT_TRUE(splashOpen());
    clock.advance(1ms);
    EXPECT_TRUE(mainVisible());
    EXPECT_FALSE(splashOpen());
    EXPECT_EQ(windows.log, (QStringList{"main:show", "main:focus", "splash:close"}));
}

TEST_F(SplashHandOver, FallbackDoesNothingOnceTheEditorWasHandedOver) {
    host.setup({"/usr/bin/tovasco-motion"}, "/");
    host.show_main();
    windows.log.clear();
    clock.advance(15s);
    EXPECT_TRUE(windows.log.isEmpty());
}

TEST_F(SplashHandOver, FallbackClosesASplashLeftOpenByAnEarlyLaterLaunch) {
    host.setup({"/usr/bin/tovasco-motion"}, "/");
    clock.advance(2s);
    host.single_instance_handoff({"/usr/bin/tovasco-motion"}, "/");
    EXPECT_TRUE(mainVisible());
    EXPECT_TRUE(splashOpen());
    windows.log.clear();
    // At 2 + 13 = 15 s the fallback closes only the splash; the editor is already up and is not
    // focused again.
    clock.advance(13s);
    EXPECT_FALSE(splashOpen());
    EXPECT_EQ(windows.log, QStringList{"splash:close"});
}

TEST_F(SplashHandOver, ALaterLaunchBringsTheEditorForwardAndSignalsOnlyForProjects) {
    QTemporaryDir dir;
    QFile f(dir.path() + "/a.tovmo");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The trailing underscore keeps the name clear of Qt's signals macro.
    int signals_ = 0;
    QObject::connect(&host, &Host::open_files, [&] { ++signals_; });
    windows.windows.at(kMainLabel).minimized = true;

    host.single_instance_handoff({"/usr/bin/tovasco-motion", "-x", "missing.tovmo"}, dir.path().toUtf8());
    EXPECT_EQ(signals_, 0);
    EXPECT_EQ(windows.log, (QStringList{"main:unminimize", "main:show", "main:focus"}));
    EXPECT_TRUE(host.take_pending_files().isEmpty());

    // The relative name is resolved against the folder passed along. Each launch signals, but the
    // same file waits only once, and taking the list empties it.
    host.single_instance_handoff({"/usr/bin/tovasco-motion", "a.tovmo"}, dir.path().toUtf8());
    host.single_instance_handoff({"/usr/bin/tovasco-motion", "a.tovmo"}, dir.path().toUtf8());
    EXPECT_EQ(signals_, 2);
    EXPECT_EQ(host.take_pending_files(), QStringList{dir.path() + "/a.tovmo"});
    EXPECT_TRUE(host.take_pending_files().isEmpty());
}

TEST_F(SplashHandOver, StartUpFillsPendingFilesFromTheCommandLine) {
    QTemporaryDir dir;
    QFile f(dir.path() + "/a.tovmo");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    host.setup({"/usr/bin/tovasco-motion", "a.tovmo", "b.tovmo"}, dir.path().toUtf8());
    EXPECT_EQ(host.take_pending_files(), QStringList{dir.path() + "/a.tovmo"});
}

TEST_F(SplashHandOver, ClosingTheEditorWhileTheSplashIsUpEndsTheStartUpAtAnyMoment) {
    using std::chrono::milliseconds;
    // The first two moments fall before the splash's four-second minimum, 6 s after it, and the
    // last 1 ms before the fallback.
    for (const milliseconds closeAt : {milliseconds(1s), milliseconds(3s), milliseconds(6s), milliseconds(14999)}) {
        SCOPED_TRACE(closeAt.count());
        // A fresh host each round, hiding the fixture's, because a closed editor stays closed.
        ManualClock clock;
        FakeWindows windows;
        Host host{clock, windows};
        host.setup({"/usr/bin/tovasco-motion"}, "/");
        host.splash_shown();
        clock.advance(500ms);
        // A later launch brings the editor forward early; the splash stays.
        if (closeAt > 500ms) host.single_instance_handoff({"/usr/bin/tovasco-motion"}, "/");
        clock.advance(closeAt - 500ms);
        windows.windows.at(kMainLabel).visible = false;  // what the closed window did itself
        windows.log.clear();
        host.mainWindowClosed();
        EXPECT_TRUE(host.isMainClosed());
        EXPECT_EQ(windows.log, QStringList{"splash:close"});

        // Nothing brings the closed editor back: not the fallback, not the
        // editor's own hand-over, not another launch.
        windows.log.clear();
        // Even from the earliest close this runs past the fallback at 15 s.
        clock.advance(20s);
        auto done = host.show_main();
        clock.advance(5s);
        ASSERT_TRUE(done.isFinished());
        EXPECT_TRUE(done.result().ok());
        host.single_instance_handoff({"/usr/bin/tovasco-motion"}, "/");
        EXPECT_TRUE(windows.log.isEmpty()) << windows.log.join(' ').toStdString();
        EXPECT_FALSE(windows.windows.at(kMainLabel).visible);
    }
}

TEST_F(SplashHandOver, AHandOverWaitingWhenTheEditorClosesShowsNothing) {
    host.splash_shown();
    auto done = host.show_main();  // waits for the splash's minimum
    clock.advance(1s);
    host.mainWindowClosed();
    EXPECT_FALSE(splashOpen());
    windows.log.clear();
    // 1 + 3 = 4 s is when the waiting hand-over falls due. It still finishes with ok, so its
    // caller isn't left hanging.
    clock.advance(3s);
    ASSERT_TRUE(done.isFinished());
    EXPECT_TRUE(done.result().ok());
    EXPECT_TRUE(windows.log.isEmpty()) << windows.log.join(' ').toStdString();
    EXPECT_FALSE(mainVisible());
}
