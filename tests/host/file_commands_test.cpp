/*
 * Runs the host's file commands on a real temporary folder and checks the exact reply text and
 * what is left on disk. Each test gets its own host, and calling result() on the returned future
 * blocks until the command is done. The refusal tables pair an input with the first message it
 * should get; some inputs break several rules at once, which pins down the order of the checks.
 * After refused writes the folder must still be empty.
 */
#include "fakes.h"
#include "host/host.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>

using namespace tovasco::host;
using tovasco::engine::HostRequest;
using tovasco::engine::makeWriteExportRequest;
using tovasco::engine::makeWriteFileRequest;

namespace {

// Compared as a whole, so the order of the types in the text matters too.
const QString kWritable =
    "Files of this type can't be used here. Allowed: tovmo, mp4, webm, gif, png, jpg, jpeg, zip, json.";

// Hidden and system entries are included so that a stray temporary file can't go unnoticed.
// Sorting by name lets a test compare the result with a fixed list.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

// A failed ASSERT returns from this helper alone; the calling test carries on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class FileCommands : public ::testing::Test {
protected:
    // Members are built from top to bottom and destroyed in reverse, so the clock and windows
    // exist before the host receives them and outlive it.
    fakes::ManualClock clock;
    fakes::FakeWindows windows;
    Host host{clock, windows};
    QTemporaryDir dir;
};

}  // namespace

TEST_F(FileCommands, ReadProjectRefusalsInCheckOrder) {
    // The upper-case ending shows that the type check ignores case, since this file is the one
    // read successfully below.
    writeBytes(dir.path() + "/Demo.TOVMO", "PK");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.tovmo"));
    const std::pair<QString, QString> cases[] = {
        {"  ", "No file was chosen."},
        {"Demo.tovmo", "The file location must be a full path."},
        {dir.path() + "/a.zip", "Files of this type can't be used here. Allowed: tovmo."},
        {dir.path() + "/gone.tovmo", "That file no longer exists."},
    };
    for (const auto& [path, error] : cases) {
        auto r = host.read_project(path);
        EXPECT_EQ(r.result().error(), error) << path.toStdString();
    }
    // A folder with a project's ending passes the type and existence checks and fails at the read
    // itself. The message goes on with a reason that isn't fixed here, so just its start is
    // compared.
    const auto folder = host.read_project(dir.path() + "/folder.tovmo").result();
    EXPECT_TRUE(folder.error().startsWith("Couldn't read the file: ")) << folder.error().toStdString();
    const auto ok = host.read_project(dir.path() + "/Demo.TOVMO").result();
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value(), "PK");
}

TEST_F(FileCommands, ReadProjectRefusesOverLargeFilesBeforeReading) {
    const QString path = dir.path() + "/big.tovmo";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused, so an off-by-one in
        // the comparison would show up here.
        ASSERT_TRUE(f.resize(kMaxProjectBytes + 1));  // sparse: nothing is really written
    }
    EXPECT_EQ(host.read_project(path).result().error(), "This project is too large to open (500 MB limit).");
}

TEST_F(FileCommands, WriteFileRefusalsInCheckOrder) {
    // The body stays unset, so these requests would also fail the body check. Getting a path
    // message instead proves that the path is judged first.
    auto withoutBody = [](const QString& path) {
        HostRequest r;
        r.header("x-path", path);
        return r;
    };
    HostRequest badHeader;
    // Put straight into the map as raw bytes: the unescaped 0xC3 0xA9 is outside ASCII, which the
    // header reader refuses.
    badHeader.headers.insert("x-path", "/tmp/caf\xC3\xA9.tovmo");
    badHeader.body = QByteArray("x");
    HostRequest missing;
    missing.body = QByteArray("x");
    const std::pair<HostRequest, QString> cases[] = {
        {missing, "Missing x-path header."},
        {badHeader, "Bad x-path header."},
        {withoutBody(" "), "No file was chosen."},
        {withoutBody("a.tovmo"), "The file location must be a full path."},
        {withoutBody(dir.path() + "/a.txt"), kWritable},
        {withoutBody(dir.path() + "/a.tovmo"), "Expected the file's bytes."},
        {makeWriteFileRequest(dir.path() + "/missing/a.tovmo", "x"), "The folder doesn't exist any more."},
    };
    for (const auto& [request, error] : cases) EXPECT_EQ(host.write_file(request).result().error(), error);
    // This also catches a temporary file created before a check refused the request.
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST_F(FileCommands, WriteFileWritesAnyNameThroughTheHeader) {
    // The space, percent sign, hash and non-ASCII letters must survive the trip through a header
    // that carries plain ASCII.
    const QString path = dir.path() + QString::fromUtf8("/My Work 100% #1 ünï.tovmo");
    auto r = host.write_file(makeWriteFileRequest(path, "bytes")).result();
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "bytes");
    // One entry means the save left no temporary file next to the result.
    EXPECT_EQ(entries(dir.path()).size(), 1);
}

TEST_F(FileCommands, WriteExportRefusalsInCheckOrder) {
    const QString d = dir.path();
    HostRequest noFolder;
    noFolder.header("x-name", "clip.mp4");
    HostRequest noName;
    noName.header("x-folder", d);
    HostRequest badName;
    badName.header("x-folder", d);
    badName.headers.insert("x-name", "cl\xC3\xADp.mp4");
    // Both headers are good and just the body is absent, so this request gets as far as the last
    // check.
    HostRequest jsonBody;
    jsonBody.header("x-folder", d).header("x-name", "clip.mp4");
    const QString gone = "The export folder doesn't exist. Choose another one in Preferences.";
    // A relative folder, a deleted one and one containing a NUL get the same answer as an empty
    // one. Cut at the NUL, that folder's text would name the existing folder, so the character has
    // to be caught explicitly. The bad names are paired with a good folder so that the name check
    // is reached.
    const std::pair<HostRequest, QString> cases[] = {
        {noFolder, "Missing x-folder header."},
        {noName, "Missing x-name header."},
        {badName, "Bad x-name header."},
        {makeWriteExportRequest("", "clip.mp4", "x"), gone},
        {makeWriteExportRequest("exports", "clip.mp4", "x"), gone},
        {makeWriteExportRequest(d + "/deleted", "clip.mp4", "x"), gone},
        {makeWriteExportRequest(d + QChar(0), "clip.mp4", "x"), gone},
        {makeWriteExportRequest(d, "a/b.mp4", "x"), "That file name can't be used."},
        {makeWriteExportRequest(d, "..", "x"), "That file name can't be used."},
        {makeWriteExportRequest(d, QString("a") + QChar(0) + ".mp4", "x"), "That file name can't be used."},
        {makeWriteExportRequest(d, "clip.mov", "x"), "Files of this type can't be saved here."},
        {makeWriteExportRequest(d, "clip", "x"), "Files of this type can't be saved here."},
        {jsonBody, "Expected the file's bytes."},
    };
    for (const auto& [request, error] : cases) EXPECT_EQ(host.write_export(request).result().error(), error);
    EXPECT_TRUE(entries(d).isEmpty());
}

TEST_F(FileCommands, WriteExportTakesTheNextFreeNameAndRepliesWithIt) {
    const QString d = dir.path();
    writeBytes(d + "/clip.mp4", "one");
    writeBytes(d + "/clip (2).mp4", "two");
    auto r = host.write_export(makeWriteExportRequest(d, "clip.mp4", "three")).result();
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    // Numbering starts at 2, and both the plain name and (2) are taken, so 3 is the first free
    // one. The caller learns the real name from the reply.
    EXPECT_EQ(r.value(), d + "/clip (3).mp4");
    EXPECT_EQ(entries(d), (QStringList{"clip (2).mp4", "clip (3).mp4", "clip.mp4"}));
}

TEST_F(FileCommands, SeveralWritesRunAtOnce) {
    QList<QFuture<tovasco::engine::HostResult<QString>>> runs;
    // The eight exports are started before any is waited for, and they ask for the same name.
    // Picking a free name and claiming it must therefore act as one step, or two runs could settle
    // on the same file.
    for (int i = 0; i < 8; ++i) runs.append(host.write_export(makeWriteExportRequest(dir.path(), "frame.png", QByteArray(1000, 'a' + i))));
    QStringList written;
    for (auto& run : runs) {
        const auto r = run.result();
        ASSERT_TRUE(r.ok()) << r.error().toStdString();
        written.append(r.value());
    }
    // Had two runs replied with the same path, fewer than eight would remain here.
    written.removeDuplicates();
    EXPECT_EQ(written.size(), 8);
    EXPECT_EQ(entries(dir.path()).size(), 8);
}

namespace {

// A leftover of a killed save: "{name}.tmp-{nanoseconds}", last changed then.
QString leftover(const QString& folder, const QString& name, std::chrono::system_clock::time_point at) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    const QString file = name + ".tmp-" + QString::number(ns);
    QFile f(folder + "/" + file);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write("half a project");
    // Closed before the times are set, because buffered data written out later would move the
    // modification time back to the present.
    f.close();
    // Access time first, then modification time, each split into seconds and the rest:
    // 1,500,000,000 ns becomes 1 s and 500,000,000 ns.
    const timespec times[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    if (::utimensat(AT_FDCWD, (folder + "/" + file).toUtf8().constData(), times, 0) != 0) return {};
    return file;
}

}  // namespace

TEST_F(FileCommands, SavingOrOpeningAProjectRemovesItsOldLeftoversOnly) {
    using namespace std::chrono_literals;
    const auto now = std::chrono::system_clock::now();
    const QString project = dir.path() + "/Summer Sale.tovmo";
    writeBytes(project, "PK");
    QStringList old, kept;
    // Ages run from 11 min 0 s to 11 min 5 s. The one-second steps give each file a different
    // number and so a different name.
    for (int i = 0; i < 6; ++i) old << leftover(dir.path(), "Summer Sale.tovmo", now - 11min - i * 1s);
    kept << leftover(dir.path(), "Summer Sale.tovmo", now - 1min)  // a save may still be writing it
         << leftover(dir.path(), "Other.tovmo", now - 1h) << leftover(dir.path(), "clip.mp4", now - 1h);
    // An empty name would make the "is gone" checks below pass without a file ever having existed.
    for (const QString& f : old + kept) ASSERT_FALSE(f.isEmpty());

    ASSERT_TRUE(host.write_file(makeWriteFileRequest(project, "new")).result().ok());
    QStringList left = entries(dir.path());
    for (const QString& f : old) EXPECT_FALSE(left.contains(f)) << f.toStdString();
    for (const QString& f : kept) EXPECT_TRUE(left.contains(f)) << f.toStdString();
    // The extra one is the project itself.
    EXPECT_EQ(left.size(), kept.size() + 1);

    // Opening cleans up the same way.
    const QString again = leftover(dir.path(), "Summer Sale.tovmo", now - 2h);
    // This leftover was made after the save above, so nothing but the read can have removed it.
    ASSERT_TRUE(host.read_project(project).result().ok());
    EXPECT_FALSE(entries(dir.path()).contains(again));

    // Writing an export leaves the leftovers of other writes alone.
    const QString clipOld = leftover(dir.path(), "clip.mp4", now - 2h);
    // At two hours old, this leftover is well past the age at which a project's is removed, so its
    // age isn't what spares it.
    ASSERT_TRUE(host.write_file(makeWriteFileRequest(dir.path() + "/clip.mp4", "video")).result().ok());
    EXPECT_TRUE(entries(dir.path()).contains(clipOld));
}
