/*
 * Runs the atomic writer, the export writer and the clean-up of old temporary files in real
 * throwaway folders and judges them by what the disk holds afterwards. Several tests compare the
 * complete folder listing as well as file contents, so a leftover temporary fails them too. The
 * full-disk case lowers this process's file size limit for one scope. The clean-up case builds
 * files whose names and modification times are set relative to one fixed moment.
 */
#include "host/path_rules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tovasco::host;

namespace {

// A file that can't be opened gives a marker text instead of empty bytes, so a failed comparison
// tells a missing file from an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Hidden and System are included so that a dot file or a dangling link shows up as well. Sorting
// by name lets callers compare with a literal list.
QStringList entries(const QString& dir) { return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name); }

// Limits the size of files this process may write, as a full disk would.
class FileSizeLimit {
public:
    // Lowers only the soft limit. The hard limit stays as it was, which lets the destructor raise
    // the soft one again without special rights.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        // The default action of SIGXFSZ ends the process. With the signal ignored, a write beyond
        // the limit fails with an ordinary error that the tested code can report.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back first and the handler second. In the other order there would be a moment
    // when an oversized write could kill the test program.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace

TEST(WriteFileAtomically, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    QTemporaryDir dir;
    const QString target = dir.path() + "/a.tovmo";
    ASSERT_TRUE(write_file_atomically(target, "first").ok());
    // The second write meets an existing file, so this covers replacing while the first covers
    // creating.
    ASSERT_TRUE(write_file_atomically(target, "second").ok());
    EXPECT_EQ(readAll(target), "second");
    EXPECT_EQ(entries(dir.path()), QStringList{"a.tovmo"});
}

TEST(WriteFileAtomically, AReplacedFileKeepsItsPermissions) {
    QTemporaryDir dir;
    const QString target = dir.path() + "/private.tovmo";
    ASSERT_TRUE(write_file_atomically(target, "first").ok());
    // Owner-only access differs from what a new file gets under a usual umask, so a replacement
    // that doesn't carry the old mode over is noticed.
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(write_file_atomically(target, "second").ok());
    struct stat st;
    ASSERT_EQ(::stat(target.toUtf8().constData(), &st), 0);
    // The mask drops the file type bits that st_mode also holds and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(WriteFileAtomically, RefusesPathsWithoutFolderOrName) {
    QTemporaryDir dir;
    EXPECT_EQ(write_file_atomically("/", "x").error(), "The file location has no folder.");
    EXPECT_EQ(write_file_atomically(dir.path() + "/missing/a.tovmo", "x").error(), "The folder doesn't exist any more.");
    EXPECT_EQ(write_file_atomically(dir.path() + "/..", "x").error(), "The file location has no name.");
    // A refusal must leave nothing behind, not even a temporary file.
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST(WriteFileAtomically, FullDiskKeepsTheOldFileAndRemovesTheTemporary) {
    QTemporaryDir dir;
    const QString target = dir.path() + "/clip.mp4";
    ASSERT_TRUE(write_file_atomically(target, "old contents").ok());
    // Declared outside the inner scope so that the normal limit is back before the results are
    // checked and the folder is read.
    tovasco::engine::HostResult<tovasco::engine::HostNull> r;
    {
        FileSizeLimit limit(4096);
        // 64 KiB is sixteen times the limit of 4096 bytes, so the new contents can't fit, while
        // the short old contents were written before the limit applied.
        r = write_file_atomically(target, QByteArray(64 * 1024, 'x'));
    }
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().startsWith("Couldn't write the file: ")) << r.error().toStdString();
    EXPECT_TRUE(r.error().contains("(os error ")) << r.error().toStdString();
    EXPECT_EQ(readAll(target), "old contents");
    EXPECT_EQ(entries(dir.path()), QStringList{"clip.mp4"});
}

TEST(WriteFileAtomically, NeverWritesThroughAPlantedSymlink) {
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.path() + "/victim";
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    // A target that is a symlink is replaced by the new file; the file it
    // pointed at is left as it was.
    const QString target = dir.path() + "/a.json";
    // The first argument is the file pointed at and the second is the link to create, so a.json
    // leads to the victim in the other folder.
    ASSERT_TRUE(QFile::link(victim, target));
    ASSERT_TRUE(write_file_atomically(target, "new").ok());
    EXPECT_EQ(readAll(victim), "keep");
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(readAll(target), "new");
}

TEST(WriteExportFile, PicksAFreeNameAndNeverReplaces) {
    QTemporaryDir dir;
    const QString d = dir.path();
    for (const char* name : {"clip.mp4", "clip (2).mp4"}) {
        QFile f(d + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("existing");
    }
    const auto r = write_export_file(d, "clip.mp4", "video");
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    // The plain name and number 2 are taken, so the count goes on to 3. The number is placed
    // before the extension.
    EXPECT_EQ(r.value(), d + "/clip (3).mp4");
    EXPECT_EQ(readAll(d + "/clip (3).mp4"), "video");
    EXPECT_EQ(readAll(d + "/clip.mp4"), "existing");
    // A space sorts before a dot, which puts the numbered names ahead of the plain one.
    EXPECT_EQ(entries(d), (QStringList{"clip (2).mp4", "clip (3).mp4", "clip.mp4"}));
}

TEST(WriteExportFile, ANameTakenBeforeTheMoveIsLeftAlone) {
    QTemporaryDir dir;
    const QString d = dir.path();
    QStringList chosen;
    // The callback receives each chosen path before the export is moved there, which opens a
    // window for a clash that can be repeated exactly.
    const auto r = write_export_file(d, "clip.gif", "export", [&](const QString& path) {
        chosen.append(path);
        // Only the first pick is spoiled. Taking every pick would leave the export without a free
        // name.
        if (chosen.size() == 1) {
            // Another program creates the chosen name after it was picked.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("theirs");
        }
    });
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    // Two entries prove that the clash led to a fresh pick: clip.gif was lost to the other file,
    // then clip (2).gif was used.
    EXPECT_EQ(chosen, (QStringList{d + "/clip.gif", d + "/clip (2).gif"}));
    EXPECT_EQ(r.value(), d + "/clip (2).gif");
    EXPECT_EQ(readAll(d + "/clip.gif"), "theirs");
    EXPECT_EQ(readAll(d + "/clip (2).gif"), "export");
    EXPECT_EQ(entries(d), (QStringList{"clip (2).gif", "clip.gif"}));
}

namespace {

using Clock = std::chrono::system_clock;

// Gives the decimal count of nanoseconds since 1970, the form of stamp that the temporary names
// below carry after "tmp-".
QString nanos(Clock::time_point t) {
    return QString::number(std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
}

// Sets access and modification time alike. The count is split into seconds and a remainder, so
// 1,500,000,000 becomes 1 s and 500,000,000 ns. Times before 1970 would give a negative remainder,
// which utimensat doesn't accept. A failed assertion here leaves only this helper; the calling
// test goes on.
void setChanged(const QString& path, Clock::time_point changed) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(changed.time_since_epoch()).count();
    const timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    // Without the no-follow flag, a symlink's target would get the new time instead of the link
    // itself.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.toUtf8().constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The file is closed before its time is set, because flushing buffered bytes later would stamp it
// with the current time again.
void makeFile(const QString& path, Clock::time_point changed) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("partial");
    f.close();
    setChanged(path, changed);
}

}  // namespace

TEST(StaleTemporaryFiles, OnlyOldLeftoversOfThatTargetGo) {
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    const Clock::time_point now = Clock::now();
    // Eleven minutes is expected to be old enough and nine minutes is not, so the two rows hold
    // the age limit between them.
    const Clock::time_point old = now - 11min;
    struct Case {
        QString name;
        Clock::time_point changed;
        bool removed;
    };
    // A file goes only when its name fits exactly and both the stamp in the name and the
    // modification time are old. The rows break one condition at a time: a stamp of 20 minutes ago
    // with a change just now stays, and so does a stamp of 30 seconds ago with an old change time.
    const std::vector<Case> cases{
        {"a.tovmo.tmp-" + nanos(old), old, true},
        {"a.tovmo.tmp-" + nanos(now - 1h), now - 1h, true},
        {"a.tovmo.tmp-0", old, true},                             // written with the clock before 1970
        {"a.tovmo.tmp-" + nanos(now - 9min), now - 9min, false},  // a save may still be writing it
        {"a.tovmo.tmp-" + nanos(now - 20min), now, false},        // changed a moment ago
        {"a.tovmo.tmp-" + nanos(now - 30s), old, false},          // began a moment ago
        {"a.tovmo.tmp-", old, false},
        {"a.tovmo.tmp-12a4", old, false},
        {"a.tovmo.tmp-" + nanos(old) + ".bak", old, false},
        {"a.tovmo.tmp-" + nanos(old) + "0000", old, false},       // more digits than nanoseconds since 1970 take
        {"a.tovmo.tmp--" + nanos(old), old, false},
        {"a.tovmo.TMP-" + nanos(old), old, false},
        {"a.tovmo.tmp" + nanos(old), old, false},
        {"xa.tovmo.tmp-" + nanos(old), old, false},
        {"b.tovmo.tmp-" + nanos(old), old, false},
        {"a.tovmo", old, false},
        {"a.mp4.tmp-" + nanos(old), old, false},
        {"notes.txt", old, false},
    };
    for (const Case& c : cases) makeFile(dir.path() + "/" + c.name, c.changed);
    // A folder and a symlink of the pattern stay too.
    const QString folder = "a.tovmo.tmp-" + nanos(now - 2h);
    ASSERT_TRUE(QDir(dir.path()).mkdir(folder));
    const QString link = "a.tovmo.tmp-" + nanos(now - 3h);
    ASSERT_EQ(::symlink((dir.path() + "/notes.txt").toUtf8().constData(), (dir.path() + "/" + link).toUtf8().constData()), 0);
    // The link's own time is made old, so being newly created can't be what saves it.
    setChanged(dir.path() + "/" + link, old);

    int expected = 0;
    // A bool adds 0 or 1, so the total is the number of rows marked for removal, here three.
    for (const Case& c : cases) expected += c.removed;
    EXPECT_EQ(removeStaleTemporaryFiles(dir.path() + "/a.tovmo", now), expected);
    const QStringList left = entries(dir.path());
    for (const Case& c : cases) EXPECT_EQ(left.contains(c.name), !c.removed) << c.name.toStdString();
    EXPECT_TRUE(left.contains(folder));
    EXPECT_TRUE(left.contains(link));
    EXPECT_EQ(readAll(dir.path() + "/notes.txt"), "partial");

    // Nothing to do, or a folder that is gone: nothing happens.
    EXPECT_EQ(removeStaleTemporaryFiles(dir.path() + "/a.tovmo", now), 0);
    EXPECT_EQ(removeStaleTemporaryFiles(dir.path() + "/missing/a.tovmo", now), 0);
}
