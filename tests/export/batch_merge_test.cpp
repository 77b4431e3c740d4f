/*
 * Covers the steps that come before a batch export: listing sizes, estimating and printing file
 * sizes, reading a spreadsheet and filling a design from its rows. In the merge, slots are found
 * in the design first, columns are then mapped to slot ids, and each row is applied through that
 * mapping to give a separate project.
 */
#include "document/factories.h"
#include "features/export/batch_merge.h"

#include <gtest/gtest.h>

using namespace tovasco::engine;
using namespace tovasco::model;

TEST(BatchSizes, CurrentFirstThenOtherPresets) {
    std::vector<QString> labels;
    for (const auto& s : batchSizes(defaultCanvas())) labels.push_back(s.label);
    EXPECT_EQ(labels, (std::vector<QString>{"Current size", "Portrait", "Story", "Landscape", "Standard"}));
    EXPECT_EQ(batchSizes(defaultCanvas())[2].key, "1080x1920");
}

TEST(BatchNames, EstimatesAndSizeText) {
    EXPECT_EQ(formatExportSize(1048576 * 1.25), "1.3 MB");
    // 100 bytes is well under a kilobyte, yet the text shows 1 KB and not 0.
    EXPECT_EQ(formatExportSize(100), "1 KB");
    BatchEstimateOptions video{"mp4", 10000, 1, false, 1, 15, 720};
    EXPECT_DOUBLE_EQ(estimateBatchBytes({{1920, 1080, {}, "", ""}}, video), 12500000);
}

TEST(Spreadsheet, DelimitersQuotesAndPadding) {
    EXPECT_EQ(detectDelimiter("a;b;c,d\n1;2;3"), u';');
    // One semicolon against one comma is a tie, which the comma wins.
    EXPECT_EQ(detectDelimiter("a;b,c\n"), u',');
    EXPECT_EQ(detectDelimiter("a\tb\tc\n"), u'\t');

    // The byte order mark is dropped, headers are trimmed and the empty third one becomes "Column
    // 3". Quoted cells keep their line break and turn a doubled quote into one, while a quote
    // inside an unquoted cell stays literal. The row of blank cells disappears, and "last" is
    // padded to three cells.
    MergeTable t = parseSpreadsheet(QString(QChar(0xFEFF)) + "name, title ,\r\n\"Multi\nline\",\"a\"\"b\",x\"y\n  ,  ,  \nlast");
    EXPECT_EQ(t.headers, (std::vector<QString>{"name", "title", "Column 3"}));
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0], (std::vector<QString>{"Multi\nline", "a\"b", "x\"y"}));
    EXPECT_EQ(t.rows[1], (std::vector<QString>{"last", "", ""}));
    EXPECT_TRUE(parseSpreadsheet("\n  \n").headers.empty());
}

namespace {

ProjectPtr mergeProject() {
    return createProject([](Project& p) {
        p.name = "Promo";
        p.frames = {createFrame([&](Frame& f) {
            Layer title = createTextLayer(p.canvas);
            title.id = "title";
            // A marker in the layer's name stands for the whole content, while one inside the text
            // replaces just that part. This layer has both, so the tests can see which wins.
            title.name = "{{title}}";
            title.text = "Hello {{ who }}";
            Layer photo = createImageLayer(p.canvas, {"old", "photo", 100, 100});
            photo.id = "photo";
            photo.name = "{{ Photo_Name }}";
            f.layers = {std::make_shared<const Layer>(title), std::make_shared<const Layer>(photo)};
        })};
    });
}

}  // namespace

TEST(DataMerge, SlotsMappingAndVersions) {
    ProjectPtr project = mergeProject();
    auto slots = findMergeSlots(*project);
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0].id(), "text:title");
    EXPECT_EQ(slots[1].id(), "text:who");
    EXPECT_EQ(slots[2].id(), "image:Photo_Name");

    // Headers match slots regardless of case and of the dash or underscore. "File" fits no slot
    // and is taken as the name column.
    MergeMapping m = autoMapColumns(slots, {"Title", "WHO", "PHOTO-NAME", "File"});
    EXPECT_EQ(m.columns["text:title"], 0);
    EXPECT_EQ(m.columns["text:who"], 1);
    EXPECT_EQ(m.columns["image:Photo_Name"], 2);
    EXPECT_EQ(m.nameColumn, 3);

    MergePictures pictures = {{"beach.png", "asset-beach"}};
    // The title cell replaces the whole text, so "Ann" does not appear. The picture is found
    // although the cell has a folder, other capitals and another extension. With an empty name
    // cell, row index 0 gives "Promo 1".
    MergedVersion withTitle = applyMergeRow(project, m, {"Big news", "Ann", "C:\\pics\\Beach.JPG", ""}, 0, pictures);
    EXPECT_EQ(withTitle.project->name, "Promo 1");
    EXPECT_EQ(withTitle.project->frames[0]->layers[0]->text, "Big news");
    EXPECT_EQ(withTitle.project->frames[0]->layers[1]->assetId, "asset-beach");
    EXPECT_TRUE(withTitle.missing.empty());

    // A blank title leaves the text in place, so its own marker is filled with "Bo". The unmatched
    // picture keeps the old asset and is reported as row 2, counted from 1.
    MergedVersion noTitle = applyMergeRow(project, m, {"  ", "Bo", "gone.jpg", "a/b:c"}, 1, pictures);
    EXPECT_EQ(noTitle.project->frames[0]->layers[0]->text, "Hello Bo");
    EXPECT_EQ(noTitle.project->frames[0]->layers[1]->assetId, "old");
    EXPECT_EQ(noTitle.missing, std::vector<QString>{"Row 2: gone.jpg"});
    EXPECT_EQ(noTitle.project->name, "a b c");
    EXPECT_NE(noTitle.project->id, project->id);
    EXPECT_EQ(project->frames[0]->layers[0]->text, "Hello {{ who }}");  // the design is untouched
}
