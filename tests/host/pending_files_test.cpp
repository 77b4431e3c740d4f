/*
 * Checks how launch arguments are turned into project paths and how such paths wait until they are
 * taken. The command-line tests pass raw bytes and a working folder to the collector and run
 * against real files in a temporary folder. The queue tests use invented paths, since the queue
 * doesn't look at the disk. One of them adds and takes from different threads at the same time.
 */
#include "host/pending_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace tovasco::host;

namespace {

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path().toUtf8();
        // This makes a folder whose name ends like a project's, to show that the ending alone
        // isn't enough.
        ASSERT_TRUE(QDir(dir.path()).mkpath("w/demo.tovmo"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("My Work"));
        for (const char* name : {"a.tovmo", "w/b.TOVMO", "w/notes.txt", "My Work/é #1.tovmo", "w/back\\slash.tovmo"}) {
            QFile f(dir.path() + "/" + QString::fromUtf8(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    // The collector skips the first argument as the program's own path, so one is put in front
    // here.
    QList<QByteArray> collect(QList<QByteArray> args, QByteArray cwd) {
        args.prepend("/usr/bin/tovasco-motion");
        return collect_project_paths(args, cwd);
    }
    QTemporaryDir dir;
    QByteArray root;
};

}  // namespace

TEST_F(CommandLine, KeepsExistingProjectFilesInOrderWithoutRepeats) {
    const QByteArray a = root + "/a.tovmo";
    // Two of the seven arguments remain. Options are dropped even when they contain a project's
    // path, the relative name is joined to the working folder, and the spellings with "//" and
    // "/./" are recognised as repeats of the first path.
    const auto kept = collect({"-x", a, a, "b.TOVMO", "--flag=" + a, root + "//a.tovmo", root + "/./a.tovmo"}, root + "/w");
    EXPECT_EQ(kept, (QList<QByteArray>{a, root + "/w/b.TOVMO"}));
}

TEST_F(CommandLine, DropsWhatIsNotAnExistingProjectFile) {
    // In turn: a wrong type, a folder named like a project, a missing file, a plain folder, an
    // empty argument and a lone dash.
    const auto kept = collect({"notes.txt", "demo.tovmo", "missing.tovmo", root + "/w", "", "-"}, root + "/w");
    EXPECT_TRUE(kept.isEmpty());
}

TEST_F(CommandLine, TheProgramPathIsNeverAProject) {
    // The file exists and would be kept in any later position.
    EXPECT_TRUE(collect_project_paths({root + "/a.tovmo"}, root).isEmpty());
    EXPECT_TRUE(collect_project_paths({}, root).isEmpty());
}

TEST_F(CommandLine, FileAddressesArePercentDecoded) {
    // Slashes are left unescaped, while the space, hash and accented letter become escapes.
    QByteArray encoded = QUrl::toPercentEncoding(QString::fromUtf8(root + "/My Work/é #1.tovmo"), "/");
    // The second address has four slashes, so its path starts with two, and the third has an
    // upper-case scheme. Both lead to the same file, which is listed once.
    const auto kept = collect({"file://" + encoded, "file:////" + root.mid(1) + "/a.tovmo", "FILE://" + root + "/a.tovmo"}, "/");
    EXPECT_EQ(kept, (QList<QByteArray>{root + "/My Work/\xC3\xA9 #1.tovmo", root + "/a.tovmo"}));
}

TEST_F(CommandLine, AHostNameInAFileAddressMakesARelativePath) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("w/localhost" + dir.path()));
    const QByteArray relative = "localhost" + root + "/a.tovmo";
    QFile f(dir.path() + "/w/" + QString::fromUtf8(relative));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(collect({"file://" + relative}, root + "/w"), (QList<QByteArray>{root + "/w/" + relative}));
    EXPECT_TRUE(collect({"file://" + relative}, root).isEmpty());
}

TEST_F(CommandLine, RelativePathsWithoutAWorkingFolderStayRelative) {
    // With an empty working folder the existence check falls back to the process's current folder,
    // so that has to be the one holding the file.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(collect({"a.tovmo"}, ""), (QList<QByteArray>{"a.tovmo"}));
}

TEST_F(CommandLine, BackslashIsAnOrdinaryCharacter) {
    // The second argument would match only if backslashes were turned into slashes or the reverse;
    // no such file exists, so it is dropped.
    EXPECT_EQ(collect({"back\\slash.tovmo", "back/slash.tovmo"}, root + "/w"),
              (QList<QByteArray>{root + "/w/back\\slash.tovmo"}));
}

TEST(PendingFiles, AddsNewTextsAndTakesEverything) {
    PendingFiles pending;
    // Repeats are dropped within one call and against paths still waiting. Once taken, a path is
    // forgotten and may be added again, as the last step shows.
    pending.add_paths({"/a.tovmo", "/b.tovmo", "/a.tovmo"});
    pending.add_paths({"/b.tovmo", "/c.tovmo"});
    EXPECT_EQ(pending.take(), (QStringList{"/a.tovmo", "/b.tovmo", "/c.tovmo"}));
    EXPECT_TRUE(pending.take().isEmpty());
    pending.add_paths({"/a.tovmo"});
    EXPECT_EQ(pending.take(), QStringList{"/a.tovmo"});
}

TEST(PendingFiles, InvalidUtf8BecomesReplacementCharacters) {
    PendingFiles pending;
    // 0xE9 opens a three-byte UTF-8 sequence, but a dot follows, so that single byte becomes one
    // U+FFFD.
    pending.add_paths({"/caf\xE9.tovmo"});
    EXPECT_EQ(pending.take(), QStringList{QString("/caf") + QChar(0xFFFD) + ".tovmo"});
}

TEST(PendingFiles, NothingIsLostOrTakenTwiceWhileAddingAndTaking) {
    PendingFiles pending;
    constexpr int kPerThread = 500;
    QStringList taken;
    std::atomic<bool> done{false};
    std::thread taker([&] {
        while (!done) taken += pending.take();
    });
    std::vector<std::thread> adders;
    for (int t = 0; t < 4; ++t) {
        adders.emplace_back([&pending, t] {
            // Thread and index make each path unique, for example "/p/2-17", so a repeat in the
            // result can only come from a path being taken twice.
            for (int i = 0; i < kPerThread; ++i) pending.add_paths({"/p/" + QByteArray::number(t) + "-" + QByteArray::number(i)});
        });
    }
    for (auto& a : adders) a.join();
    done = true;
    // The taking thread writes to the list without a lock, so it must have ended before this
    // thread touches it. The final take then collects what was added after its last round.
    taker.join();
    taken += pending.take();
    // This count of 2000 shows loss or surplus; the one after removing repeats shows whether any
    // path came twice.
    EXPECT_EQ(taken.size(), 4 * kPerThread);
    taken.removeDuplicates();
    EXPECT_EQ(taken.size(), 4 * kPerThread);
}
