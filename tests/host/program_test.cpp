// Starts the real program (with its test hook on) in private folders, so it
// never meets an instance the user runs.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Limits a single wait, not a whole test. A wait ends as soon as its event happens, so a large
// value costs time only on failure.
constexpr int kTimeoutMs = 60000;

// Holds one running program and talks to it in lines of text: commands go to its standard input,
// replies come from its standard output. Tests that start one without the probe send it nothing
// and just wait for it to exit.
class Program {
public:
    Program(const QTemporaryDir& home, const QString& workingFolder, const QStringList& args, bool probe) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Programs given the same home share these folders and so can find each other, while those
        // of another test have a different home and can't.
        env.insert("HOME", home.path());
        env.insert("XDG_RUNTIME_DIR", home.path() + "/run");
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        env.insert("XDG_CACHE_HOME", home.path() + "/cache");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Keeps the program from reaching the desktop session's bus through the inherited address.
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        if (probe) env.insert("TOVASCO_HOST_PROBE", "1");
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(workingFolder);
        // Messages on standard error stay out of the replies that waitFor reads.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(TOVASCO_EXE, args);
    }
    // Asks politely first and kills after the time limit. The second wait lets the process really
    // end before QProcess is destroyed and the test's folders are removed.
    ~Program() {
        if (process.state() != QProcess::NotRunning) {
            process.write("quit\n");
            if (!process.waitForFinished(kTimeoutMs)) {
                process.kill();
                process.waitForFinished(kTimeoutMs);
            }
        }
    }
    // The next output line that starts with prefix; earlier lines are kept in seen.
    QByteArray waitFor(const QByteArray& prefix) {
        for (;;) {
            // Buffered lines are used up first, because waitForReadyRead waits for new data and
            // could time out while the wanted line is already here. Lines passed over are
            // consumed, so a later call can't find them again; wait for replies in the order they
            // arrive.
            while (process.canReadLine()) {
                const QByteArray line = process.readLine().trimmed();
                seen.append(line);
                if (line.startsWith(prefix)) return line;
            }
            // Timeout or the end of the process gives an empty result, which then fails the
            // caller's comparison.
            if (!process.waitForReadyRead(kTimeoutMs)) return {};
        }
    }
    void send(const QByteArray& line) { process.write(line + '\n'); }
    QProcess process;
    QList<QByteArray> seen;
};

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath("run"));
        // An XDG runtime folder has to be accessible to its owner alone, which is mode 0700.
        QFile::setPermissions(home.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(QDir(home.path()).mkpath("work"));
        work = home.path() + "/work";
        // An empty file will do, since these tests hand over its path and don't open the project.
        // The space in the name checks that the argument stays in one piece.
        QFile f(work + "/Demo Project.tovmo");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QTemporaryDir home;
    QString work;
};

}  // namespace

TEST_F(ProgramRun, StartsWithTheSplashAndKeepsTheEditorHiddenUntilShowMain) {
    Program first(home, work, {}, true);
    ASSERT_TRUE(first.process.waitForStarted(kTimeoutMs));
    const QByteArray windows = first.waitFor("windows");
    // Compared in full, so a change to a default size, the editor's minimum size, a window flag or
    // a title shows up here.
    EXPECT_EQ(windows, "windows splash=visible 640x360 frameless=1 ontop=1 translucent=1 fixed=1 title=Tovasco_Motion "
                       "main=hidden 1440x900 min=1024x640 title=Untitled_project_-_Tovasco_Motion");
    first.send("pending");
    EXPECT_EQ(first.waitFor("pending"), "pending []");
    // The splash reports its first paint itself; the hand-over then waits for
    // the splash's minimum time.
    EXPECT_EQ(first.waitFor("splash-shown"), "splash-shown");
    // Asked again after the splash has painted, to show that this alone doesn't bring up the
    // editor.
    first.send("state");
    EXPECT_TRUE(first.waitFor("windows").contains("main=hidden"));
    first.send("show_main");
    EXPECT_EQ(first.waitFor("show_main"), "show_main done");
    // No state request was sent after show_main, so this report comes from the program itself.
    EXPECT_TRUE(first.waitFor("windows").contains("splash=closed main=visible"));
}

TEST_F(ProgramRun, ASecondLaunchHandsItsProjectToTheFirstAndEnds) {
    // Runs in a different folder than the later launches. A relative name can then be resolved
    // correctly only with the folder of the launch that received it.
    Program first(home, home.path(), {}, true);
    ASSERT_TRUE(first.process.waitForStarted(kTimeoutMs));
    ASSERT_TRUE(first.waitFor("windows").contains("main=hidden"));

    // Only options: nothing handed over, yet the editor comes forward.
    Program options(home, work, {"--verbose"}, false);
    // No quit is sent: a launch that finds a running instance must end by itself, and with exit
    // code 0.
    ASSERT_TRUE(options.process.waitForFinished(kTimeoutMs));
    EXPECT_EQ(options.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(options.process.exitCode(), 0);
    first.send("state");
    const QByteArray state = first.waitFor("windows");
    // The editor is shown early while the splash stays up, unlike after show_main, where the
    // splash is closed.
    EXPECT_TRUE(state.contains("splash=visible")) << state.constData();
    EXPECT_TRUE(state.contains("main=visible")) << state.constData();

    Program second(home, work, {"Demo Project.tovmo", "missing.tovmo"}, true);
    ASSERT_TRUE(second.process.waitForFinished(kTimeoutMs));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_FALSE(second.process.readAllStandardOutput().contains("ready"));  // no windows of its own

    // The missing file is left out, and the other name has become a full path based on the second
    // launch's folder.
    const QByteArray expected = QJsonDocument(QJsonArray{work + "/Demo Project.tovmo"}).toJson(QJsonDocument::Compact);
    EXPECT_EQ(first.waitFor("open-files"), "open-files " + expected);
    // Looks through the lines read so far for any other report, such as one with an empty list
    // from the launch that had only options.
    for (const QByteArray& line : first.seen) EXPECT_FALSE(line.startsWith("open-files") && line != "open-files " + expected);
    first.send("take");
    EXPECT_EQ(first.waitFor("taken"), "taken " + expected);
    // Taking empties the list, so the same project isn't opened twice.
    first.send("take");
    EXPECT_EQ(first.waitFor("taken"), "taken []");
}

TEST_F(ProgramRun, RestoresTheEditorGeometryButNeverItsVisibility) {
    const QString folder = home.path() + "/config/com.tovasco.motion";
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile f(folder + "/.window-state.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Carries a "visible" flag and an entry for the splash, both of which must have no effect:
        // the editor starts hidden and the splash keeps its 640x360.
        f.write(R"({"main":{"width":1200,"height":700,"x":4,"y":6,"maximized":false,"fullscreen":false,"decorated":true,"visible":true},
                    "splash":{"width":100,"height":100,"x":0,"y":0}})");
    }
    {
        Program first(home, home.path(), {}, true);
        ASSERT_TRUE(first.process.waitForStarted(kTimeoutMs));
        const QByteArray windows = first.waitFor("windows");
        EXPECT_TRUE(windows.contains("splash=visible 640x360")) << windows.constData();
        EXPECT_TRUE(windows.contains("main=hidden 1200x700")) << windows.constData();
        first.send("show_main");
        EXPECT_EQ(first.waitFor("show_main"), "show_main done");
        first.send("quit");
        // The program must have ended before the file is read below. It must also be gone before
        // the next launch, which would otherwise hand over to it and exit without reporting
        // windows.
        ASSERT_TRUE(first.process.waitForFinished(kTimeoutMs));
        EXPECT_EQ(first.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.process.exitCode(), 0);
    }
    QFile f(folder + "/.window-state.json");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(f.readAll()).object();
    const QJsonObject main = saved.value("main").toObject();
    EXPECT_EQ(main.value("width").toInt(), 1200);
    EXPECT_EQ(main.value("height").toInt(), 700);
    // The seeded file had both this flag and a splash entry, so their absence proves that the file
    // was rewritten on exit and not just left alone.
    EXPECT_FALSE(main.contains("visible"));
    EXPECT_FALSE(saved.contains("splash"));
    // Saving the state must not leave a temporary file behind either.
    for (const QString& entry : QDir(folder).entryList(QDir::Files | QDir::Hidden)) EXPECT_FALSE(entry.contains(".tmp-"));

    // A remembered size below the minimum is raised to it.
    {
        QFile w(folder + "/.window-state.json");
        ASSERT_TRUE(w.open(QIODevice::WriteOnly));
        // The block closes the file, which writes out the buffered text before the program starts
        // and reads it.
        w.write(R"({"main":{"width":300,"height":200,"x":0,"y":0}})");
    }
    Program again(home, home.path(), {}, true);
    ASSERT_TRUE(again.process.waitForStarted(kTimeoutMs));
    // Both sides are raised separately, 300 to 1024 and 200 to 640.
    EXPECT_TRUE(again.waitFor("windows").contains("main=hidden 1024x640"));
}

TEST_F(ProgramRun, ClosingTheEditorWhileTheSplashIsUpEndsTheProgramAndKeepsItsGeometry) {
    const QString stateFile = home.path() + "/config/com.tovasco.motion/.window-state.json";
    Program first(home, home.path(), {}, true);
    ASSERT_TRUE(first.process.waitForStarted(kTimeoutMs));
    ASSERT_TRUE(first.waitFor("windows").contains("main=hidden"));

    // A later launch shows the editor early; the splash stays up.
    Program later(home, work, {}, false);
    // This launch ends by itself after making the first instance show its editor, which sets up
    // the unusual state of both windows being visible.
    ASSERT_TRUE(later.process.waitForFinished(kTimeoutMs));
    first.send("state");
    const QByteArray state = first.waitFor("windows");
    ASSERT_TRUE(state.contains("splash=visible")) << state.constData();
    ASSERT_TRUE(state.contains("main=visible")) << state.constData();

    // The splash is still open, so the program has to end because the editor closed, not because
    // no window is left.
    first.send("close_main");
    ASSERT_TRUE(first.process.waitForFinished(kTimeoutMs)) << "still running after the editor closed";
    EXPECT_EQ(first.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.process.exitCode(), 0);
    QFile f(stateFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no window state saved";
    // No state file existed before, so the width is the editor's default. A missing key or broken
    // JSON would give 0 here and fail the check.
    EXPECT_EQ(QJsonDocument::fromJson(f.readAll()).object().value("main").toObject().value("width").toInt(), 1440);
}
