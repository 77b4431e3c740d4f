/*
 * Tests how file names are made and taken apart, how exceptions become sentences, and how
 * DesktopFilePlatform turns dialog answers into saved, exported and opened files. The platform
 * tests use no real dialog or disk: ScriptedDialogs gives prepared answers and records what it was
 * asked, and FakeDisk keeps file contents by path. Answers are used up in order, so each list must
 * match the order of the calls below it, and std::nullopt means the user cancelled.
 */
#include "project_flows_fixture.h"

#include <gtest/gtest.h>

using namespace tovasco::engine;
using namespace tovasco::engine::testing;

namespace {

// Forbidden and control characters act as spaces, runs of spaces shrink to one and the ends are
// trimmed; a name with nothing left becomes Untitled. The limit of 80 applies to the name without
// its extension.
TEST(SafeFileName, Cases) {
    struct Case {
        QString name;
        QString ext;
        QString expected;
    };
    // One character on screen but two UTF-16 units in a QString, so a cut by length can fall in
    // its middle.
    const QString emoji = QString::fromUtf8("😀");
    const Case cases[] = {
        {"Sale: \"50%\" off?", "mp4", "Sale 50% off.mp4"},
        {"***", "png", "Untitled.png"},
        {"", "gif", "Untitled.gif"},
        {"  a\\b/c|d<e>f  ", "zip", "a b c d e f.zip"},
        {"tab\tnew\nline\r\x01x", "json", "tab new line x.json"},
        {QString(100, 'x'), "png", QString(80, 'x') + ".png"},
        // the 80th unit would be the first half of a pair: the pair goes
        {QString(79, 'y') + emoji + "zz", "png", QString(79, 'y') + ".png"},
        // the cut lands after a space: no trailing space
        {QString(79, 'w') + " and more", "mp4", QString(79, 'w') + ".mp4"},
    };
    for (const Case& c : cases) EXPECT_EQ(safeFileName(c.name, c.ext), c.expected) << c.name.toStdString();
}

TEST(FileExtension, Cases) {
    // The extension is what follows the last dot in the last path part, in lowercase. A dot in a
    // folder name doesn't count, and a space or an accented letter after the dot means there is no
    // extension.
    const std::pair<const char*, const char*> cases[] = {
        {"a.tar.gz", "gz"}, {"Promo.MP4", "mp4"}, {"a.", ""}, {"final", ""}, {"/x/y.d/final", ""},
        {"C:\\Out\\final", ""}, {"clip.mp4 ", ""}, {".tovmo", "tovmo"}, {"v.wé", ""},
    };
    for (const auto& [name, ext] : cases) EXPECT_EQ(fileExtensionOf(name), ext) << name;
}

TEST(FileNames, FileNameOfPath) {
    EXPECT_EQ(fileNameOfPath("/home/me/Demo.tovmo"), "Demo.tovmo");
    EXPECT_EQ(fileNameOfPath("C:\\Work\\Demo.tovmo"), "Demo.tovmo");
    // Nothing follows the last slash, so the whole path comes back instead of an empty name.
    EXPECT_EQ(fileNameOfPath("/home/me/"), "/home/me/");
}

TEST(ErrorDescriptions, SentencesOfErrors) {
    EXPECT_EQ(errorDescription(std::make_exception_ptr(FileError("That file no longer exists."))),
              QString("That file no longer exists."));
    EXPECT_EQ(errorDescription(std::make_exception_ptr(std::runtime_error("plain"))), QString("plain"));
    // An int isn't a std::exception and carries no text, so there is no description.
    EXPECT_FALSE(errorDescription(std::make_exception_ptr(42)).has_value());
    // Rethrowing a null exception_ptr is undefined behaviour, so null has to be handled before
    // that.
    EXPECT_FALSE(errorDescription(nullptr).has_value());
}

class DesktopPlatformTest : public ::testing::Test {
protected:
    // Shared with the platform, so the test can queue answers and read the records while the
    // platform uses the same object.
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    FakeDisk disk;
    // Comes after dialogs and disk because it is built from both.
    DesktopFilePlatform platform{dialogs, disk.calls()};
};

TEST_F(DesktopPlatformTest, CapabilitiesAreAllOn) {
    const auto caps = platform.capabilities();
    EXPECT_TRUE(caps.revealInFolder && caps.exportFolder && caps.recentFiles);
}

TEST_F(DesktopPlatformTest, SaveTargetGetsTheProjectExtension) {
    // The first answer lacks the extension and gets it; the second has it in capitals and is left
    // as typed; the third is a cancel.
    dialogs->saveAnswers = {QString("/projects/Launch"), QString("/projects/Big.TOVMO"), std::nullopt};
    EXPECT_EQ(platform.pickSaveTarget("Launch.tovmo"), (FileRef{"Launch.tovmo", "/projects/Launch.tovmo"}));
    EXPECT_EQ(platform.pickSaveTarget("Big.tovmo"), (FileRef{"Big.TOVMO", "/projects/Big.TOVMO"}));
    EXPECT_EQ(platform.pickSaveTarget("x.tovmo"), std::nullopt);
    EXPECT_EQ(dialogs->saveDefaults[0], "Launch.tovmo");
    EXPECT_EQ(dialogs->saveFilters[0]->extensions, QStringList{"tovmo"});
    EXPECT_EQ(dialogs->saveFilters[0]->name, "Tovasco Motion project");
}

TEST_F(DesktopPlatformTest, ExportThroughTheDialogAddsTheExtension) {
    dialogs->saveAnswers = {QString("/exports/final"), QString("/exports/keep.MP4"), std::nullopt};
    // With no folder given the dialog is asked. The extension to add, and the filter's name, come
    // from the suggested Promo.mp4.
    const auto first = platform.saveExport("data", "Promo.mp4", std::nullopt);
    EXPECT_EQ(first.location, QString("/exports/final.mp4"));
    EXPECT_EQ(disk.files["/exports/final.mp4"], "data");
    EXPECT_EQ(dialogs->saveFilters[0]->name, "MP4");
    EXPECT_EQ(platform.saveExport("data", "Promo.mp4", std::nullopt).location, QString("/exports/keep.MP4"));
    const auto cancelled = platform.saveExport("data", "Promo.mp4", std::nullopt);
    // Cancelling is an ordinary result without a location, not an exception.
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.location.has_value());
}

TEST_F(DesktopPlatformTest, ExportIntoTheFolderNeverAsks) {
    // The name is taken, so the new file gets (2) before its extension instead of replacing this
    // one.
    disk.files["/exports/Promo.mp4"] = "old";
    const auto result = platform.saveExport("new", "Promo.mp4", QString("/exports"));
    EXPECT_EQ(result.location, QString("/exports/Promo (2).mp4"));
    EXPECT_TRUE(dialogs->saveDefaults.empty());
}

TEST_F(DesktopPlatformTest, WritingNeedsAPathAndPassesTheHostSentenceOn) {
    try {
        // A reference without a path has nowhere to write to, so the sentence points to Save As.
        platform.writeProject(FileRef{"a.tovmo", ""}, "x");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.sentence(), "This file can't be written to again. Use Save As.");
    }
    try {
        // Here there is a path, but its folder isn't on the fake disk, so it is the write that
        // fails.
        platform.writeProject(FileRef{"a.tovmo", "/gone/a.tovmo"}, "x");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.sentence(), "The folder doesn't exist any more.");
    }
}

TEST_F(DesktopPlatformTest, OpeningProjectsAndRecentFiles) {
    disk.files["/projects/Demo.tovmo"] = "zip";
    dialogs->openAnswers = {QString("/projects/Demo.tovmo"), std::nullopt, QString("/projects/Gone.tovmo")};
    const auto picked = platform.pickProject();
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->fileName, "Demo.tovmo");
    EXPECT_EQ(picked->ref, (FileRef{"Demo.tovmo", "/projects/Demo.tovmo"}));
    EXPECT_EQ(picked->bytes, "zip");
    EXPECT_FALSE(platform.pickProject().has_value());
    // A file just picked in the dialog but missing is an error, while openRecent below returns no
    // value for one, since a recent file may well have been moved or deleted.
    EXPECT_THROW(platform.pickProject(), FileError);

    EXPECT_TRUE(platform.openRecent(FileRef{"Demo.tovmo", "/projects/Demo.tovmo"}).has_value());
    EXPECT_FALSE(platform.openRecent(FileRef{"Gone.tovmo", "/projects/Gone.tovmo"}).has_value());
    EXPECT_FALSE(platform.openRecent(FileRef{"NoPath.tovmo", ""}).has_value());

    platform.reveal("/exports/x.mp4");
    EXPECT_EQ(dialogs->revealed, std::vector<QString>{"/exports/x.mp4"});
}

TEST_F(DesktopPlatformTest, ActivePlatformReadsHandedOverFiles) {
    disk.files["/projects/Handed.tovmo"] = "zip";
    // Sets the platform that the free function readProjectAtPath goes through.
    setFilePlatform(std::make_shared<DesktopFilePlatform>(dialogs, disk.calls()));
    EXPECT_EQ(readProjectAtPath("/projects/Handed.tovmo").ref.name, "Handed.tovmo");
    // Clears it again, which shows that reading without a platform throws and keeps this one from
    // outliving the test's disk.
    setFilePlatform(nullptr);
    EXPECT_THROW(readProjectAtPath("/projects/Handed.tovmo"), FileError);
}

}  // namespace
