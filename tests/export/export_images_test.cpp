/*
 * Runs the still-image, PNG-sequence and GIF exports on small projects built in memory and checks
 * the returned bytes, names, types and errors. All tests but the last swap in a renderer that
 * paints flat rectangles and can log each draw, which shows what frame was drawn at what time.
 * Archives are read back with libzip and the GIF with Qt's image reader. The last test draws
 * through the real compositor, because it is about icon shapes being loaded in time.
 */
#include "document/factories.h"
#include "document/edit.h"
#include "features/export/export_images.h"
#include "render/compositor.h"
#include "render/icon_sets.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>
#include <zip.h>

using namespace tovasco::engine;
using namespace tovasco::model;

namespace {

// Draws a colour per frame; remembers what it was asked to draw.
class FakeRenderer : public ExportRenderer {
public:
    FakeRenderer(const Canvas& c, ExportSize s, std::vector<std::pair<int, double>>* calls)
        : ExportRenderer(c, s), calls_(calls) {}

protected:
    // Whole-project draws are logged as frame -1, so they can't be confused with the indexes that
    // drawFrame logs.
    void drawProject(QPainter& p, double ms, bool transparent) override {
        if (calls_) calls_->push_back({-1, ms});
        if (!transparent) p.fillRect(QRectF(0, 0, 50, 50), QColor(200, 0, 0));
    }
    void drawFrame(QPainter& p, int frame, double ms, bool, bool) override {
        if (calls_) calls_->push_back({frame, ms});
        p.fillRect(QRectF(0, 0, 10, 10), QColor(0, 0, 200));
    }

private:
    // Borrowed from the test and may be null; when set, it must outlive the export.
    std::vector<std::pair<int, double>>* calls_;
};

// Clearing the list first makes the frame count equal to frameMs.size(), so an empty list gives a
// project with no frames at all.
ProjectPtr project(QString name, double w, double h, std::vector<double> frameMs) {
    return createProject([&](Project& p) {
        p.name = name;
        p.canvas.width = w;
        p.canvas.height = h;
        p.frames.clear();
        for (double d : frameMs) p.frames.push_back(createFrame([&](Frame& f) { f.durationMs = d; }));
    });
}

// The lambda holds a shared pointer to the project, but only a raw pointer to the log.
ExportRendererFactory factory(const ProjectPtr& p, std::vector<std::pair<int, double>>* calls = nullptr) {
    return [p, calls](ExportSize s) { return std::make_unique<FakeRenderer>(p->canvas, s, calls); };
}

// Lists the entries in archive order. The 0 passed to zip_source_buffer_create leaves the buffer
// with the caller, so bytes must stay alive until the archive is closed. An archive that can't be
// opened gives an empty list, which the callers' size checks catch.
std::vector<std::string> zipNames(const QByteArray& bytes, std::vector<int>* methods = nullptr) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &err);
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &err);
    std::vector<std::string> names;
    if (!z) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        // st.name belongs to the archive; the copy into a std::string has to happen before
        // zip_close.
        names.push_back(st.name);
        if (methods) methods->push_back(st.comp_method);
    }
    zip_close(z);
    return names;
}

}  // namespace

TEST(ExportImages, AllFramesAtThePlayhead) {
    ProjectPtr p = project("Promo", 1080, 1080, {2000, 2000, 2000});
    std::vector<std::pair<int, double>> calls;
    ImageExportOptions o;
    o.project = p;
    o.allFrames = true;
    // 3000 ms lies 1000 ms into the second frame. Each frame is drawn at the playhead minus its
    // start, held within its duration: 3000 becomes 2000 for the first, 3000 - 2000 = 1000 for the
    // second, and -1000 becomes 0 for the third.
    o.playheadMs = 3000;
    o.makeRenderer = factory(p, &calls);
    FileExport result = exportImages(o);
    EXPECT_EQ(result.type, "application/zip");
    EXPECT_EQ(result.fileName, "Promo.zip");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], (std::pair<int, double>{0, 2000}));
    EXPECT_EQ(calls[1], (std::pair<int, double>{1, 1000}));
    EXPECT_EQ(calls[2], (std::pair<int, double>{2, 0}));
    EXPECT_EQ(zipNames(result.data).size(), 3u);

    o.allFrames = false;
    // The index counts from 0 but the file name from 1, so index 1 gives "Frame 2.jpg".
    o.frameIndex = 1;
    o.format = "jpg";
    FileExport one = exportImages(o);
    EXPECT_EQ(one.type, "image/jpeg");
    EXPECT_TRUE(one.fileName.endsWith("Frame 2.jpg"));

    // With three frames, index 9 must be an error rather than fall back to the last frame.
    o.frameIndex = 9;
    EXPECT_THROW(exportImages(o), ExportError);
}

TEST(ExportImages, CancellingStopsBetweenFrames) {
    ProjectPtr p = project("Promo", 1080, 1080, {2000, 2000, 2000});
    std::vector<std::pair<int, double>> calls;
    ExportSignal signal;
    ImageExportOptions o;
    o.project = p;
    o.allFrames = true;
    o.signal = &signal;
    o.onProgress = [&](int done, int) {
        if (done == 1) signal.abort();
    };
    o.makeRenderer = factory(p, &calls);
    EXPECT_THROW(exportImages(o), ExportCancelledError);
    EXPECT_EQ(calls.size(), 1u);  // the other frames weren't drawn
}

TEST(ExportImages, AProjectWithoutFramesHasNothingToExport) {
    ProjectPtr p = project("Empty", 1080, 1080, {});
    for (const bool all : {false, true}) {
        ImageExportOptions o;
        o.project = p;
        o.allFrames = all;
        o.makeRenderer = factory(p, nullptr);
        try {
            exportImages(o);
            // ADD_FAILURE doesn't leave the test, so the other mode is still tried.
            ADD_FAILURE() << "exported " << (all ? "all frames" : "the current frame") << " of no frames";
        } catch (const ExportError& e) {
            EXPECT_STREQ(e.what(), "There are no frames to export.");
        }
    }
}

TEST(ExportImages, SequenceNamesSizeAndStoredEntries) {
    // 100 ms at 30 fps makes 3 images. The slash must not reach the entry names, where it would
    // read as a folder.
    ProjectPtr p = project("a/b", 1081, 1081, {100});
    SequenceExportOptions o;
    o.project = p;
    o.fps = 30;
    o.transparent = true;
    o.makeRenderer = factory(p);
    FileExport r = exportPngSequence(o);
    EXPECT_EQ(r.total, 3);
    std::vector<int> methods;
    auto names = zipNames(r.data, &methods);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "a b_00001.png");
    EXPECT_EQ(names[2], "a b_00003.png");
    // PNG data is already deflated, so the entries are stored without a second compression.
    for (int m : methods) EXPECT_EQ(m, ZIP_CM_STORE);

    ExportSignal cancelled;
    cancelled.abort();
    o.signal = &cancelled;
    EXPECT_THROW(exportPngSequence(o), ExportCancelledError);
}

TEST(ExportImages, GifHasOneImagePerFrame) {
    ProjectPtr p = project("Loop", 200, 100, {1000});
    GifExportOptions o;
    o.project = p;
    o.fps = 10;
    // The longer side becomes 480, so 200 x 100 scales by 2.4 to 480 x 240.
    o.edge = 480;
    o.makeRenderer = factory(p);
    int lastDone = 0;
    o.onProgress = [&](int done, int) { lastDone = done; };
    FileExport r = exportGif(o);
    EXPECT_EQ(r.type, "image/gif");
    EXPECT_EQ(lastDone, 10);
    QBuffer buffer(&r.data);
    QImageReader reader(&buffer, "gif");
    // Where Qt has no GIF reader, the image checks are skipped and only the type and progress
    // count.
    if (reader.canRead()) {
        EXPECT_EQ(reader.imageCount(), 10);
        EXPECT_EQ(reader.size(), QSize(480, 240));
    }
}

TEST(ExportImages, IconsAreReadyBeforeTheFirstFrame) {
    // A fresh start: no icon set loaded. The export loads what it draws.
    resetIconSetsForTests();
    ProjectPtr p = createProject([](Project& x) {
        x.canvas.width = x.canvas.height = 100;
        x.frames = {createFrame([](Frame& f) {
            f.background = Fill::solid("#ffffff");
            Layer icon;
            icon.id = "icon";
            icon.type = LayerType::Icon;
            icon.width = icon.height = 100;
            icon.iconName = "Square";
            icon.iconStyle = QString("fill");
            icon.fill = Fill::solid("#ff0000");
            f.layers = {freeze(icon)};
        })};
    });
    ImageExportOptions o;
    o.project = p;
    o.makeRenderer = [p](ExportSize size) { return std::make_unique<CompositorExportRenderer>(p, size); };
    const FileExport png = exportImages(o);
    const QImage image = QImage::fromData(png.data, "PNG");
    ASSERT_FALSE(image.isNull());
    // The background is white, so a red centre can only come from the icon's fill.
    EXPECT_EQ(image.pixelColor(50, 50), QColor(255, 0, 0));
}
