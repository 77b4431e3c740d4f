/*
 * Runs the two batch exports, one design in several sizes and one design per spreadsheet row, with
 * a fake in place of the real encoder. The fake refuses canvases 1920 wide and returns a tiny file
 * for others, so the tests can check how a batch skips refusals, names its entries and words its
 * errors.
 */
#include "document/factories.h"
#include "features/export/batch_export.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace tovasco::engine;
using namespace tovasco::model;

namespace {

// made may be null when a test has no use for the names. A refused size throws before its name is
// recorded, so made lists successes only.
ExportOne fakeExport(std::vector<QString>* made) {
    return [made](const ProjectPtr& p, const ExportSignal*, const std::function<void(int, int)>& progress) {
        if (p->canvas.width == 1920) throw SizeNotSupportedError("MP4 can't be encoded at 1920 × 1080 here.");
        if (made) made->push_back(p->name);
        progress(1, 1);
        return FileExport{QByteArray("video"), "video/mp4", p->name + ".mp4", 1};
    };
}

// The sentence a failing export gives the person.
std::string failureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const ExportError& e) {
        return e.what();
    }
    // A text that no expected sentence equals, so a run that fails to throw shows up as a
    // mismatch.
    return "(no failure)";
}

}  // namespace

TEST(BatchExport, AllSizesSkipsRefusedSizes) {
    ProjectPtr p = createProject([](Project& x) { x.name = "Promo"; });
    std::vector<QString> made;
    AllSizesOptions o;
    o.project = p;
    o.sizes = batchSizes(p->canvas);
    o.exportOne = fakeExport(&made);
    BatchResult r = exportAllSizes(o);
    EXPECT_EQ(r.fileName, "Promo – all sizes.zip");
    // Five sizes go in and the 1920 × 1080 one is refused, which leaves four. One refusal does not
    // end the batch.
    EXPECT_EQ(r.exported.size(), 4u);
    ASSERT_EQ(r.skipped.size(), 1u);
    EXPECT_EQ(r.skipped[0].label, "Landscape (1920×1080)");
    EXPECT_EQ(made[1], "Promo (1080×1350)");
    EXPECT_FALSE(r.data.isEmpty());

    o.sizes = {batchSizes(p->canvas)[3]};  // only the refused one
    try {
        exportAllSizes(o);
        // Without this, a call that throws nothing would pass the test.
        FAIL();
    } catch (const ExportError& e) {
        EXPECT_STREQ(e.what(),
                     "None of the sizes could be exported. Landscape (1920×1080): MP4 can't be encoded at 1920 × 1080 here.");
    }
    o.sizes.clear();
    EXPECT_EQ(failureOf([&] { exportAllSizes(o); }), "Choose at least one size.");
}

TEST(BatchExport, VersionsWithEqualNamesGetDistinctEntries) {
    ProjectPtr p = createProject([](Project& x) { x.name = "Promo"; });
    VersionsOptions o;
    o.project = p;
    // The repeated name gets a number, and the blank one falls back to the project name with its
    // row number, hence "Promo 3".
    o.rows = {{"Same"}, {"Same"}, {""}};
    o.mapping.nameColumn = 0;
    o.exportOne = fakeExport(nullptr);
    BatchResult r = exportVersions(o);
    EXPECT_EQ(r.exported, (std::vector<QString>{"Same.mp4", "Same 2.mp4", "Promo 3.mp4"}));
    o.rows.clear();
    EXPECT_EQ(failureOf([&] { exportVersions(o); }), "The spreadsheet has no rows to use.");

    // Every version refused: the reasons follow, one per version.
    Project wide = *p;
    wide.canvas.width = 1920;
    wide.canvas.height = 1080;
    o.project = std::make_shared<const Project>(wide);
    o.rows = {{"Anna"}, {"Ben"}};
    EXPECT_EQ(failureOf([&] { exportVersions(o); }),
              "None of the versions could be exported. Anna: MP4 can't be encoded at 1920 × 1080 here. "
              "Ben: MP4 can't be encoded at 1920 × 1080 here.");
    // Back to the accepted canvas, so that the cancel below is not mixed up with a refused size.
    o.project = p;

    ExportSignal cancel;
    cancel.abort();
    o.rows = {{"x"}};
    // The options hold a plain pointer, so cancel has to outlive the call.
    o.signal = &cancel;
    EXPECT_THROW(exportVersions(o), ExportCancelledError);
}
