#include "host/path_rules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tovasco::host;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString& dir) { return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name); }

// Limits the size of files this process may write, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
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
    ASSERT_TRUE(write_file_atomically(target, "second").ok());
    EXPECT_EQ(readAll(target), "second");
    EXPECT_EQ(entries(dir.path()), QStringList{"a.tovmo"});
}

TEST(WriteFileAtomically, AReplacedFileKeepsItsPermissions) {
    QTemporaryDir dir;
    const QString target = dir.path() + "/private.tovmo";
    ASSERT_TRUE(write_file_atomically(target, "first").ok());
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(write_file_atomically(target, "second").ok());
    struct stat st;
    ASSERT_EQ(::stat(target.toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(WriteFileAtomically, RefusesPathsWithoutFolderOrName) {
    QTemporaryDir dir;
    EXPECT_EQ(write_file_atomically("/", "x").error(), "The file location has no folder.");
    EXPECT_EQ(write_file_atomically(dir.path() + "/missing/a.tovmo", "x").error(), "The folder doesn't exist any more.");
    EXPECT_EQ(write_file_atomically(dir.path() + "/..", "x").error(), "The file location has no name.");
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST(WriteFileAtomically, FullDiskKeepsTheOldFileAndRemovesTheTemporary) {
    QTemporaryDir dir;
    const QString target = dir.path() + "/clip.mp4";
    ASSERT_TRUE(write_file_atomically(target, "old contents").ok());
    tovasco::engine::HostResult<tovasco::engine::HostNull> r;
    {
        FileSizeLimit limit(4096);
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
    EXPECT_EQ(r.value(), d + "/clip (3).mp4");
    EXPECT_EQ(readAll(d + "/clip (3).mp4"), "video");
    EXPECT_EQ(readAll(d + "/clip.mp4"), "existing");
    EXPECT_EQ(entries(d), (QStringList{"clip (2).mp4", "clip (3).mp4", "clip.mp4"}));
}

TEST(WriteExportFile, ANameTakenBeforeTheMoveIsLeftAlone) {
    QTemporaryDir dir;
    const QString d = dir.path();
    QStringList chosen;
    const auto r = write_export_file(d, "clip.gif", "export", [&](const QString& path) {
        chosen.append(path);
        if (chosen.size() == 1) {
            // Another program creates the chosen name after it was picked.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("theirs");
        }
    });
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(chosen, (QStringList{d + "/clip.gif", d + "/clip (2).gif"}));
    EXPECT_EQ(r.value(), d + "/clip (2).gif");
    EXPECT_EQ(readAll(d + "/clip.gif"), "theirs");
    EXPECT_EQ(readAll(d + "/clip (2).gif"), "export");
    EXPECT_EQ(entries(d), (QStringList{"clip (2).gif", "clip.gif"}));
}
