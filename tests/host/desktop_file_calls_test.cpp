// The desktop file platform's calls over the real host commands.

#include "fakes.h"
#include "host/host.h"
#include "host/shell_dialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tovasco::host;
using tovasco::engine::FileError;

namespace {

TEST(DesktopFileCalls, WriteReadAndExportGoThroughTheHost) {
    fakes::ManualClock clock;
    fakes::FakeWindows windows;
    // Clock and windows are fakes, but the file commands work on the real disk.
    Host host{clock, windows};
    QTemporaryDir dir;
    const tovasco::engine::HostFileCalls calls = hostFileCalls(host);

    const QString path = dir.path() + "/Poster.tovmo";
    calls.writeFile(path, "PK-bytes");
    EXPECT_EQ(calls.readProject(path), QByteArray("PK-bytes"));

    const QString first = calls.writeExport(dir.path(), "Poster.png", "png");
    // The same folder and name again: the second export must get a path of its own instead of
    // replacing the first.
    const QString second = calls.writeExport(dir.path(), "Poster.png", "png");
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_NE(first, second);
    // Lets commands finish while the host and the folder still exist.
    host.waitForCommands();
}

TEST(DesktopFileCalls, TheHostsRefusalBecomesTheErrorSentence) {
    fakes::ManualClock clock;
    fakes::FakeWindows windows;
    Host host{clock, windows};
    QTemporaryDir dir;
    const tovasco::engine::HostFileCalls calls = hostFileCalls(host);
    try {
        calls.readProject(dir.path() + "/gone.tovmo");
        // Reached only when the read doesn't throw; it then fails the test and leaves it.
        FAIL() << "a missing file was read";
    } catch (const FileError& error) {
        EXPECT_EQ(error.sentence(), "That file no longer exists.");
    }
    // The folder is absent, so the write is refused and surfaces as the same exception type.
    EXPECT_THROW(calls.writeFile(dir.path() + "/missing/Poster.tovmo", "PK"), FileError);
    host.waitForCommands();
}

}  // namespace
