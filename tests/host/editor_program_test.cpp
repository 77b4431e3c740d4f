// The real program with the editor's test hook: edits, saves, quits and
// starts again in private folders; a program killed after an edit offers its
// recovery copy on the next start.

#include "document/factories.h"
#include "files/project_archive.h"
#include "media/asset_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace tovasco;

namespace {

// Upper bound for a single wait. An ask that keeps receiving other lines can take longer in total.
constexpr int kTimeoutMs = 60000;

// Runs the program as a child process and talks to it in lines: commands go to its standard input
// and answers come from its standard output. Two instances given the same home see the same
// settings and data, which is how the tests imitate a restart.
class Editor {
public:
    Editor(const QString& home, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        // The runtime, config, data and cache folders all move under the private home, so the
        // child neither reads nor changes those of the user running the tests.
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        // The offscreen platform needs no display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.remove("TOVASCO_HOST_PROBE");
        env.insert("TOVASCO_EDITOR_PROBE", "1");
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home);
        // start() doesn't report a failed launch here; it shows up later as empty answers from
        // ask.
        process.start(TOVASCO_EXE, args);
    }
    // A failed assertion can leave a test while the child still runs, so it is killed and waited
    // for before the process object goes.
    ~Editor() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kTimeoutMs);
        }
    }
    // Sends one command and returns the first line with the given prefix, dropping the others. The
    // result is empty when the time runs out or the child has ended. An unread earlier line with
    // the same prefix would be taken as the answer, so prefixes should be specific.
    QByteArray ask(const QByteArray& command, const QByteArray& prefix) {
        process.write(command + '\n');
        for (;;) {
            // Buffered lines are used up before waiting, because waitForReadyRead waits for new
            // data and would ignore an answer that is already here.
            while (process.canReadLine()) {
                const QByteArray line = process.readLine().trimmed();
                if (line.startsWith(prefix)) return line;
            }
            if (!process.waitForReadyRead(kTimeoutMs)) return {};
        }
    }
    // Asks for the state until it contains `part` (or the time is up).
    QByteArray waitForState(const QByteArray& part) {
        QElapsedTimer timer;
        timer.start();
        QByteArray state;
        while (timer.elapsed() < kTimeoutMs) {
            state = ask("state", "editor name=");
            if (state.contains(part)) return state;
            QThread::msleep(100);
        }
        return state;
    }
    QProcess process;
};

class EditorProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath("run"));
        // A runtime folder is expected to be accessible to its owner only.
        QFile::setPermissions(home.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        project = home.path() + "/Demo.tovmo";
        engine::AssetStore none;
        QFile f(project);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Writes a newly created project with no assets, giving each test a valid file to open.
        f.write(engine::writeProjectArchive(*model::createProject(), {}, none));
    }
    // Each test gets its own fixture and so its own home, which is removed afterwards.
    QTemporaryDir home;
    QString project;
};

}  // namespace

TEST_F(EditorProgram, AnEditSavedBeforeQuittingIsThereOnTheNextStart) {
    {
        Editor editor(home.path(), {project});
        const QByteArray opened = editor.waitForState("started=1");
        // The trailing space ends the value, so a longer name that starts with Demo wouldn't
        // match.
        EXPECT_TRUE(opened.contains("name=Demo ")) << opened.constData();
        EXPECT_TRUE(opened.contains("title=Demo_-_Tovasco_Motion")) << opened.constData();
        editor.ask("set-width 640", "editor width set");
        // The asterisk in the title marks unsaved changes.
        EXPECT_TRUE(editor.ask("state", "editor name=").contains("title=*Demo_-_Tovasco_Motion"));
        EXPECT_EQ(editor.ask("save", "editor saved"), "editor saved 1");
        editor.ask("close", "editor closing");
        ASSERT_TRUE(editor.process.waitForFinished(kTimeoutMs));
        EXPECT_EQ(editor.process.exitCode(), 0);
    }
    Editor again(home.path(), {project});
    const QByteArray state = again.waitForState("started=1");
    EXPECT_TRUE(state.contains("width=640")) << state.constData();
    EXPECT_TRUE(state.contains("dirty=0 prompt=none")) << state.constData();
}

TEST_F(EditorProgram, AProgramKilledAfterAnEditOffersRecoveryOnTheNextStart) {
    {
        Editor editor(home.path(), {project});
        editor.waitForState("started=1");
        editor.ask("set-width 720", "editor width set");
        // The recovery copy is written two seconds after the last change.
        QThread::msleep(3500);
        // Killing gives the program no chance to save or tidy up, so only what is already on disk
        // can survive.
        editor.process.kill();
        ASSERT_TRUE(editor.process.waitForFinished(kTimeoutMs));
    }
    Editor again(home.path(), {project});
    const QByteArray asked = again.waitForState("prompt=recovery");
    ASSERT_TRUE(asked.contains("prompt=recovery")) << asked.constData();
    again.ask("answer recover", "editor answered");
    // The handed-over file opens next; the recovered work counts as unsaved.
    const QByteArray unsaved = again.waitForState("prompt=unsaved");
    ASSERT_TRUE(unsaved.contains("prompt=unsaved")) << unsaved.constData();
    EXPECT_TRUE(unsaved.contains("width=720")) << unsaved.constData();
    again.ask("answer cancel", "editor answered");
    const QByteArray kept = again.waitForState("started=1");
    // Cancelling keeps the recovered document open: the width is still 720 and the work still
    // counts as unsaved.
    EXPECT_TRUE(kept.contains("width=720 ")) << kept.constData();
    EXPECT_TRUE(kept.contains("dirty=1")) << kept.constData();
}

TEST_F(EditorProgram, HelpAndVersionAreAnsweredWithoutStartingTheEditor) {
    QProcess p;
    p.start(TOVASCO_EXE, {"--version"});
    ASSERT_TRUE(p.waitForFinished(kTimeoutMs));
    EXPECT_EQ(p.exitCode(), 0);
    // The version is also a literal in config_test.cpp, so a version change touches both places.
    EXPECT_EQ(p.readAllStandardOutput().trimmed(), "Tovasco Motion 1.0.2");
    p.start(TOVASCO_EXE, {"--help"});
    ASSERT_TRUE(p.waitForFinished(kTimeoutMs));
    const QByteArray help = p.readAllStandardOutput();
    EXPECT_TRUE(help.contains("--version")) << help.constData();
    EXPECT_TRUE(help.contains("files")) << help.constData();
}
