/*
 * Covers the path from a spreadsheet to a batch of exports, and the copy of a project at another
 * size. promo() builds a project with two placeholder layers; loadSpreadsheet matches CSV columns
 * to them, and the summary and missing-picture notes are read from the source it returns. Pictures
 * on disk go through folderPictureFiles and addMergePictures first, and their result is handed to
 * loadSpreadsheet. The last two tests weigh batches against their size limits and save a resized
 * copy through a fake platform, which is installed before the save and removed at the end.
 */
#include "document/factories.h"
#include "fake_file_platform.h"
#include "features/export/batch_export.h"
#include "features/export/versions_source.h"
#include "files/project_archive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/test_pictures.h"

using namespace tovasco::engine;
using namespace tovasco::model;

namespace {

// The names in double braces become the mapping keys text:title and image:photo in the first test.
// The box is a plain layer without a placeholder.
ProjectPtr promo() {
    return createProject([](Project& p) {
        p.name = "Promo";
        p.frames = {createFrame([&](Frame& f) {
            Layer title = createTextLayer(p.canvas);
            title.name = "{{title}}";
            Layer photo = createImageLayer(p.canvas, {"design-photo", "photo", 100, 100});
            photo.name = "{{photo}}";
            Layer box = createRectLayer(p.canvas);
            box.x = 500;
            f.layers = {std::make_shared<const Layer>(title), std::make_shared<const Layer>(photo),
                        std::make_shared<const Layer>(box)};
        })};
    });
}


}  // namespace

TEST(VersionsSource, LoadsMapsAndDescribesTheSheet) {
    const ProjectPtr project = promo();
    // The three bytes in front are the UTF-8 byte order mark. It has to be stripped before the
    // header is read, or headers[0] would not equal Title.
    SpreadsheetLoad load = loadSpreadsheet("\xEF\xBB\xBFTitle,Photo,File name\nSummer,a.png,one\nWinter,b.png,two\n",
                                           "sheet.csv", *project);
    ASSERT_TRUE(load.source) << load.error.toStdString();
    const VersionsSource& s = *load.source;
    EXPECT_EQ(s.table.headers[0], "Title");
    // Headers match placeholders whatever their case, so Title finds {{title}}. Columns count from
    // 0, and the file name column is kept apart from the layer columns.
    EXPECT_EQ(s.mapping.columns.at("text:title"), 0);
    EXPECT_EQ(s.mapping.columns.at("image:photo"), 1);
    EXPECT_EQ(s.mapping.nameColumn, 2);
    EXPECT_EQ(spreadsheetSummary(s), "sheet.csv · 2 versions");
    EXPECT_FALSE(spreadsheetRowLimitNote(s));
    EXPECT_EQ(spreadsheetChooseLabel(true), "Choose another CSV…");

    // No pictures were handed to loadSpreadsheet, so both cells of the Photo column count as
    // missing. Rows are numbered from 1, starting below the header.
    auto note = missingPicturesNote(project, s);
    ASSERT_TRUE(note);
    EXPECT_EQ(*note, "2 pictures aren't imported, so those versions keep the design's picture: Row 1: a.png, Row 2: b.png.");
}

TEST(VersionsSource, RefusesLargeOrEmptySheetsAndCapsRows) {
    const ProjectPtr project = promo();
    EXPECT_EQ(loadSpreadsheet(QByteArray(maxSpreadsheetBytes + 1, 'a'), "big.csv", *project).error,
              "That spreadsheet is too large. Use a CSV under 5 MB.");
    // The second line holds a single space, which counts as blank, so the sheet has a header and
    // no rows.
    EXPECT_EQ(loadSpreadsheet("title\n \n", "head.csv", *project).error, "head.csv has no rows under its header.");
    EXPECT_EQ(loadSpreadsheet("", "empty.csv", *project).error, "empty.csv has no rows under its header.");

    QByteArray many = "title,photo\n";
    // Makes rows t0,p0.png to t129,p129.png, thirty more than the cap. Of the 100 used rows the
    // note names four, which leaves its "96 more".
    for (int i = 0; i < 130; ++i) many += "t" + QByteArray::number(i) + ",p" + QByteArray::number(i) + ".png\n";
    // The name ends in .tsv but the cells are split by commas. The picture names still come out
    // whole, so the extension doesn't force tabs.
    SpreadsheetLoad load = loadSpreadsheet(many, "many.tsv", *project);
    ASSERT_TRUE(load.source);
    EXPECT_EQ(usedVersionRows(*load.source), 100);
    EXPECT_EQ(spreadsheetSummary(*load.source), "many.tsv · 100 versions");
    EXPECT_EQ(spreadsheetRowLimitNote(*load.source), QString("Only the first 100 rows are used."));
    // Only the used rows count, four are named.
    EXPECT_EQ(*missingPicturesNote(project, *load.source),
              "100 pictures aren't imported, so those versions keep the design's picture: Row 1: p0.png, "
              "Row 2: p1.png, Row 3: p2.png, Row 4: p3.png, and 96 more.");

    // A file on disk over the limit is refused before it is read.
    QTemporaryDir dir;
    QFile big(dir.filePath("big.csv"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(maxSpreadsheetBytes + 10));
    big.close();
    EXPECT_EQ(loadSpreadsheetFile(big.fileName(), *project).error, "That spreadsheet is too large. Use a CSV under 5 MB.");
}

TEST(VersionsSource, AddedPicturesMatchTheSheetByFileName) {
    const ProjectPtr project = promo();
    AssetStore store;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("sub");
    // A.png has a capital letter and b.png sits in a subfolder, so the pair checks both the case
    // folding and the walk into subfolders.
    for (const char* name : {"A.png", "sub/b.png"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tovasco::test_support::pictureBytes(8, 6));
    }
    // Has a picture's extension but not its contents: folderPictureFiles still lists it, and it
    // fails later, in addMergePictures.
    QFile broken(dir.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    QFile notes(dir.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("x");
    notes.close();

    const auto files = folderPictureFiles(dir.path());
    EXPECT_EQ(files.size(), 3u);  // the text file is passed over
    AddedPictures added = addMergePictures(files, {}, store);
    EXPECT_EQ(added.failed, 1);
    EXPECT_EQ(added.error, QString("1 picture couldn't be read."));
    ASSERT_EQ(added.images.size(), 2u);
    // A.png is stored under its lower-case name, which is what lets a cell match it whatever its
    // case.
    EXPECT_TRUE(added.images.count("a.png"));
    EXPECT_EQ(store.assets().size(), 2u);

    // Row 1 gives a Windows path, of which the file name is what counts, and row 2 leaves out the
    // extension. Both find their picture, so row 3 alone is reported.
    SpreadsheetLoad load = loadSpreadsheet("title,photo\nOne,C:\\pics\\a.png\nTwo,b\nThree,missing.png\n", "s.csv",
                                           *project, added.images);
    ASSERT_TRUE(load.source);
    EXPECT_EQ(*missingPicturesNote(project, *load.source),
              "1 picture isn't imported, so those versions keep the design's picture: Row 3: missing.png.");
    EXPECT_EQ(pictureCountText(1), "1 picture");
}

TEST(BatchGuard, RefusesHugeBatchesAndWarnsLargeOnes) {
    EXPECT_EQ(batchGuard(0, 0).text, "Tick at least one size to export.");
    EXPECT_FALSE(batchGuard(0, 0).allowed);
    // Sizes are in bytes, 1048576 to the MB: 2 MB passes without a warning, 500 MB carries one and
    // 2000 MB is turned down.
    const BatchGuard small = batchGuard(2 * 1048576, 2);
    EXPECT_TRUE(small.allowed);
    EXPECT_FALSE(small.warning);
    EXPECT_EQ(small.text, "Each size is made one after another and saved together as one ZIP. About 2.0 MB in total.");
    EXPECT_TRUE(batchGuard(500.0 * 1048576, 3).warning);
    EXPECT_EQ(batchGuard(2000.0 * 1048576, 3).text,
              "These sizes would make about 2000.0 MB, which is too much for one ZIP. Choose fewer sizes or a lighter format.");

    // Versions follow the same guard: 100 rows of a 60 s 4K video are refused.
    Canvas uhd;
    uhd.width = 3840;
    uhd.height = 2160;
    BatchEstimateOptions video{"mp4", 60000, 1, false, 1, 15, 720};
    const double one = estimateBatchBytes({{3840, 2160, {}, "", ""}}, video);
    // 250 rows are charged as 100, the same cap the sheet has, so the estimate is 100 times that
    // of one video.
    EXPECT_DOUBLE_EQ(estimateVersionsBytes(uhd, 250, video), 100 * one);
    EXPECT_FALSE(batchGuard(estimateVersionsBytes(uhd, 250, video), 100).allowed);
    EXPECT_TRUE(batchGuard(estimateVersionsBytes(uhd, 2, video), 2).allowed);
}

TEST(ResizedCopy, SavesANewProjectFileAndLeavesTheOpenOneAlone) {
    auto platform = std::make_shared<fakes::FakeFilePlatform>();
    setFilePlatform(platform);
    const ProjectPtr project = promo();
    AssetStore store;
    BatchSize story{1080, 1920, QString("story"), "1080x1920", "Story"};

    // The file name joins the project name and the pixel size, written with × where the size key
    // has a plain x.
    const auto name = saveResizedCopy(project, story, QString("/exports"), store);
    EXPECT_EQ(name, QString("Promo (1080×1920).tovmo"));
    EXPECT_EQ(platform->savedName, *name);
    // The copy is read into a store of its own, so its assets don't mix with those of the
    // original.
    AssetStore readBack;
    ReadOptions read;
    read.store = &readBack;
    const ProjectPtr copy = readProjectArchive(platform->savedBytes, read);
    EXPECT_EQ(copy->canvas.width, 1080);
    EXPECT_EQ(copy->canvas.height, 1920);
    EXPECT_EQ(copy->canvas.presetId, QString("story"));
    EXPECT_NE(copy->id, project->id);
    EXPECT_EQ(project->canvas.height, 1080);  // the open project is unchanged

    // A cancelled save returns no name instead of throwing.
    platform->cancel = true;
    EXPECT_FALSE(saveResizedCopy(project, story, std::nullopt, store));

    // Imported files over 500 MB are refused before anything is written.
    platform->cancel = false;
    // The fake may still hold the name from the first save, which would make the isEmpty check at
    // the end fail.
    platform->savedName.clear();
    auto big = std::make_shared<ImageAsset>();
    big->id = "big";
    // One byte over the limit. No layer from promo() refers to this asset, yet it counts because
    // it is in the store.
    big->bytes = QByteArray(maxResizeCopyBytes + 1, '\0');
    store.add(big);
    try {
        saveResizedCopy(project, story, std::nullopt, store);
        // FAIL() records the failure and returns from the test, so the handler below deals with
        // what saveResizedCopy throws.
        FAIL();
    } catch (const ExportError& e) {
        EXPECT_STREQ(e.what(), "This project's imported files are too large to copy (500 MB limit).");
    }
    EXPECT_TRUE(platform->savedName.isEmpty());
    setFilePlatform(nullptr);
}
