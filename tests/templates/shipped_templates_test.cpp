// The template designs that come with the program, as the templates panel
// reads them: every file of the index opens as a project of its entry's size,
// length and kind, every frame draws, a short video exports, and inserting
// the carousel adds its frames as one step.
#include "animation/timeline.h"
#include "document/factories.h"
#include "document/font_catalogue.h"
#include "document/layer_tree.h"
#include "features/export/export_video.h"
#include "files/project_archive.h"
#include "files/templates.h"
#include "render/compositor.h"
#include "render/prepare_render.h"
#include "support/engine_stores.h"
#include "support/screenshots.h"
#include "text/font_engine.h"

#include <QFile>
#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

#include <cmath>

// The designs are compiled into the interface library; this program reads
// them without the panel, so it registers them itself.
static void initTemplateDesigns() { Q_INIT_RESOURCE(template_designs); }

using namespace tovasco::engine;
namespace model = tovasco::model;
using model::Json;

namespace {

// The entries of the index, parsed on the first call and kept for the whole run, so the returned
// reference stays valid. The two statics are set up in the order they stand: a test that takes its
// entries from here has the text measurer installed before it opens a template.
const std::vector<TemplateEntry>& shipped() {
    // Text is measured with the real fonts, as in the editor.
    static const bool measured = (installTextMeasurer(), true);
    (void)measured;
    static const TemplateIndex index = parseTemplateIndex(Json::parse(shippedTemplateIndexJson()));
    return index.templates;
}

QByteArray resourceBytes(const QString& path) {
    // Q_INIT_RESOURCE can't be used inside a namespace, so it sits in a function at file scope and
    // is called from here before the file is opened. A path that doesn't exist gives empty bytes,
    // which the callers notice when they parse or decode them.
    initTemplateDesigns();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The resource behind an address of the index ("/templates/x.tovmo").
QByteArray shippedFile(const QString& address) { return resourceBytes(QStringLiteral(":") + address); }

// Reads one template into a project. The caller's store is handed to the reader through the
// options, so a test can look afterwards at what the archive brought along.
model::ProjectPtr openTemplate(const TemplateEntry& entry, AssetStore& store) {
    ReadOptions options;
    options.store = &store;
    return readProjectArchive(shippedFile(entry.file), options);
}

// Tells whether a project moves: a camera on a frame is enough, and so is one animation on a
// layer, nested ones included through flattenLayers. Transitions between frames don't count, which
// is why the carousel passes as a still template although its frames are joined by them.
bool hasMotion(const model::Project& project) {
    for (const model::FramePtr& f : project.frames) {
        if (f->camera) return true;
        for (const model::LayerPtr& l : model::flattenLayers(f->layers))
            if (!l->animations.empty()) return true;
    }
    return false;
}

// How many clearly different colours a picture holds (on a coarse grid):
// a placeholder or an empty frame has one or two.
int distinctColours(const QImage& image) {
    QSet<QRgb> colours;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Looks at every fourth pixel in both directions and keeps the top three bits of red, green
    // and blue. 0x21 and 0x3f both become 0x20 and count as one shade, while 0x40 is another, so
    // soft noise adds little to the count.
    for (int y = 0; y < rgb.height(); y += 4)
        for (int x = 0; x < rgb.width(); x += 4) colours.insert(rgb.pixel(x, y) & 0xe0e0e0);
    return int(colours.size());
}

// Scales the canvas so that its longer side becomes `longer`, rounding both sides to whole pixels.
// With 320, a canvas of 1080 x 1350 gives 256 x 320 and one of 1920 x 1080 gives 320 x 180. One
// side at least must be above zero, as the longer one is the divisor.
QSize pictureSize(const model::Canvas& canvas, double longer) {
    const double k = longer / std::max(canvas.width, canvas.height);
    return {int(std::lround(canvas.width * k)), int(std::lround(canvas.height * k))};
}

QImage drawAt(ProjectCompositor& compositor, const model::Project& project, double ms, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds whatever was in its memory, so it is cleared before the project is drawn
    // over it.
    image.fill(Qt::transparent);
    renderProjectImage(compositor, project, ms, image);
    return image;
}

// Pictures side by side with their captions, several to a row.
QImage contactSheet(const std::vector<std::pair<QString, QImage>>& pictures, int columns) {
    const int cell = 340, caption = 28;
    // Rounds up, so that a last row that isn't full still gets its space: 30 pictures in 6 columns
    // give (30 + 5) / 6 = 5 rows, and the sheet is 2040 x 1840. `columns` must be above zero.
    const int rows = int((pictures.size() + std::size_t(columns) - 1) / std::size_t(columns));
    QImage sheet(columns * cell, rows * (cell + caption), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x6b, 0x6b, 0x6b));
    QPainter p(&sheet);
    p.setPen(Qt::white);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto& [name, picture] = pictures[i];
        // The remainder gives the column and the quotient the row: picture 7 of a sheet with 6
        // columns stands in column 1 of row 1, at 340, 368.
        const int cx = int(i % std::size_t(columns)) * cell, cy = int(i / std::size_t(columns)) * (cell + caption);
        // Centres the picture in its cell; one of 256 x 320 is set in by 42 and 10. The caption
        // starts 6 pixels above the end of the cell, which still lies below a picture 320 high.
        // Larger pictures would run into it.
        p.drawImage(QPoint(cx + (cell - picture.width()) / 2, cy + (cell - picture.height()) / 2), picture);
        p.drawText(QRect(cx, cy + cell - 6, cell, caption), Qt::AlignHCenter | Qt::AlignTop, name);
    }
    return sheet;
}

// The sheet arrives finished, so the tests draw it on every run and just the writing depends on
// the environment variable.
void saveSheet(const QImage& sheet, const QString& name) {
    if (!tovasco::test_support::screenshotsWanted()) return;
    QDir().mkpath(tovasco::test_support::screenshotFolder());
    sheet.save(QDir(tovasco::test_support::screenshotFolder()).filePath(name + QStringLiteral(".png")));
}

}  // namespace

// The index as a person meets it on the tiles, the chips and the search:
// every entry's name, size, canvas, category, family, badge, length and tags,
// in order.
TEST(ShippedTemplates, TheIndexListsEveryTemplateAsDesigned) {
    // One expected entry, written with plain strings to keep the table readable. A null family
    // stands for an entry that has none.
    struct Row {
        const char* id;
        const char* name;
        const char* size;
        int width;
        int height;
        const char* category;
        const char* family;  // none: no family
        bool animated;
        double durationMs;
        QStringList tags;
    };
    // The rows are compared with the index by position. A new template needs its row at the same
    // place as in the index, and the fixed count in the next test has to go up with it.
    const std::vector<Row> rows = {
        {"social-intro", "Social post intro", "Square", 1080, 1080, "Social media", nullptr, false, 3000, {"social", "intro", "square"}},
        {"story-promo", "Story promo", "Story", 1080, 1920, "Social media", nullptr, false, 3000, {"story", "promo", "sale"}},
        {"quote-card", "Quote card", "Square", 1080, 1080, "Text", nullptr, false, 3000, {"quote", "social", "square"}},
        {"event-announcement", "Event announcement", "Portrait", 1080, 1350, "Social media", nullptr, false, 3000, {"event", "announcement"}},
        {"product-launch", "Product launch", "Square", 1080, 1080, "Social media", nullptr, false, 3000, {"product", "launch"}},
        {"sale-countdown", "Sale countdown", "Story", 1080, 1920, "Social media", nullptr, false, 3000, {"sale", "countdown", "story"}},
        {"logo-reveal", "Logo reveal", "Square", 1080, 1080, "Video titles", nullptr, false, 3000, {"logo", "reveal", "brand"}},
        {"tip-carousel", "Tip carousel", "Portrait", 1080, 1350, "Social media", nullptr, false, 9000, {"tips", "carousel"}},
        {"testimonial", "Testimonial", "Square", 1080, 1080, "Social media", nullptr, false, 3000, {"testimonial", "review"}},
        {"thank-you", "Thank-you outro", "Landscape", 1920, 1080, "Video titles", nullptr, false, 3000, {"thank-you", "outro", "video"}},
        {"stack-testimonial", "Testimonial card", "Square", 1080, 1080, "Social media", "Bold Stack", true, 4500, {"testimonial", "review", "quote", "social"}},
        {"stack-livestream", "Going live", "Story", 1080, 1920, "Social media", "Bold Stack", true, 4000, {"live", "stream", "story", "announcement"}},
        {"stack-sale", "Flash sale", "Story", 1080, 1920, "Social media", "Bold Stack", true, 4000, {"sale", "discount", "offer", "story"}},
        {"stack-promo", "Product promo", "Landscape", 1920, 1080, "Social media", "Bold Stack", true, 4500, {"product", "promo", "launch", "landscape"}},
        {"snappy-text-stretch", "Snappy text stretch", "Square", 1080, 1080, "Video titles", "Kinetic Type", true, 3500, {"title", "stretch", "bounce", "intro"}},
        {"blurry-text-spin", "Blurry text spin", "Square", 1080, 1080, "Video titles", "Kinetic Type", true, 3500, {"title", "blur", "spin", "intro"}},
        {"lower-third", "Lower third", "Landscape", 1920, 1080, "Video titles", "Kinetic Type", true, 5000, {"lower third", "name", "interview", "video"}},
        {"logo-pop", "Logo pop", "Square", 1080, 1080, "Video titles", "Kinetic Type", true, 3000, {"logo", "brand", "reveal", "intro"}},
        {"word-fade-quote", "Word by word quote", "Portrait", 1080, 1350, "Text", "Quiet Words", true, 5000, {"quote", "words", "calm", "portrait"}},
        {"typewriter-caption", "Typewriter caption", "Story", 1080, 1920, "Text", "Quiet Words", true, 5000, {"caption", "typewriter", "story", "text"}},
        {"letter-rise-headline", "Letter rise headline", "Landscape", 1920, 1080, "Text", "Quiet Words", true, 4000, {"headline", "letters", "underline", "landscape"}},
        {"floating-shapes", "Floating shapes", "Square", 1080, 1080, "Backgrounds", "Soft Loops", true, 6000, {"background", "loop", "shapes", "calm"}},
        {"countdown", "Countdown", "Square", 1080, 1080, "Social media", "Pulse", true, 6000, {"countdown", "timer", "counter", "launch"}},
        {"ripple", "Ripple", "Square", 1080, 1080, "Social media", "Pulse", true, 4000, {"ripple", "live", "rings", "pulse"}},
        {"glass-card", "Glass card", "Portrait", 1080, 1350, "Social media", "Pulse", true, 4500, {"glass", "frosted", "card", "tips"}},
        {"gradient-sunset", "Sunset gradient loop", "Square", 1080, 1080, "Backgrounds", "Gradient Loops", true, 8000, {"gradient", "background", "loop", "warm"}},
        {"gradient-aurora", "Aurora gradient loop", "Story", 1080, 1920, "Backgrounds", "Gradient Loops", true, 6000, {"gradient", "background", "loop", "story", "cool"}},
        {"product-push-in", "Product push-in", "Landscape", 1920, 1080, "Video titles", "Studio", true, 5000, {"product", "camera", "push in", "landscape"}},
        {"double-exposure", "Double exposure", "Portrait", 1080, 1350, "Video titles", "Studio", true, 5000, {"blend", "photo", "double exposure", "portrait"}},
        {"brand-intro", "Brand intro", "Square", 1080, 1080, "Video titles", "Studio", true, 3500, {"logo", "brand", "intro", "reveal"}},
    };
    // Stops here when the counts differ, because the loop below reads both lists with the same
    // index.
    ASSERT_EQ(shipped().size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const TemplateEntry& e = shipped()[i];
        SCOPED_TRACE(r.id);
        EXPECT_EQ(e.id, r.id);
        EXPECT_EQ(e.name, QString::fromUtf8(r.name));
        EXPECT_EQ(e.size, r.size);
        EXPECT_EQ(e.width, r.width);
        EXPECT_EQ(e.height, r.height);
        EXPECT_EQ(e.category, r.category);
        // The null pointer has to be turned into nullopt by hand: a QString made from it would be
        // an empty string inside a filled optional, which isn't equal to an entry without a
        // family.
        EXPECT_EQ(e.family, r.family ? std::optional<QString>(r.family) : std::nullopt);
        EXPECT_EQ(e.animated, r.animated);
        EXPECT_EQ(e.durationMs, std::optional<double>(r.durationMs));
        EXPECT_EQ(e.tags, r.tags);
    }
}

// Opens each archive and holds it against its index entry, then goes through the layers for what a
// shipped design may contain.
TEST(ShippedTemplates, EachFileIsAProjectOfItsEntry) {
    ASSERT_EQ(shipped().size(), 30u);
    for (const TemplateEntry& entry : shipped()) {
        SCOPED_TRACE(entry.id.toStdString());
        // A new store for each template, so that the check for an empty store further down speaks
        // of this archive alone.
        AssetStore store;
        model::ProjectPtr project;
        // The project is declared outside the macro because the macro runs its statement in a
        // block of its own. A file that can't be read ends the test here, before the pointer is
        // used.
        ASSERT_NO_THROW(project = openTemplate(entry, store));
        EXPECT_EQ(project->canvas.width, entry.width);
        EXPECT_EQ(project->canvas.height, entry.height);
        EXPECT_EQ(project->frames.size(), entry.id == "tip-carousel" ? 3u : 1u);
        // The length is optional in an entry, so it must be there before it is dereferenced on the
        // next line.
        ASSERT_TRUE(entry.durationMs);
        EXPECT_NEAR(model::projectDurationMs(*project), *entry.durationMs, 0.5);
        // Animated templates move; still ones hold no animation at all.
        EXPECT_EQ(hasMotion(*project), entry.animated);
        // No imported files: everything is drawn from our fonts, shapes and icons.
        EXPECT_TRUE(store.empty());
        for (const model::FramePtr& f : project->frames)
            for (const model::LayerPtr& l : model::flattenLayers(f->layers)) {
                EXPECT_NE(l->type, model::LayerType::Image) << l->name.toStdString();
                EXPECT_NE(l->type, model::LayerType::Video) << l->name.toStdString();
                // The margin is 40 on all four sides and the limit itself is allowed: on a canvas
                // 1080 wide, a text at x = 440 may be 600 wide, as it then ends at 1040. The check
                // uses the layer's box, not the drawn letters.
                if (l->type == model::LayerType::Text) {
                    EXPECT_TRUE(model::isBuiltInFontFamily(l->font.family)) << l->font.family.toStdString();
                    EXPECT_FALSE(l->text.contains(QStringLiteral("lorem"), Qt::CaseInsensitive));
                    // Text keeps clear of the edges of the canvas.
                    EXPECT_TRUE(l->x >= 40 && l->y >= 40 && l->x + l->width <= entry.width - 40 &&
                                l->y + l->height <= entry.height - 40)
                        << l->name.toStdString() << " at " << l->x << ", " << l->y << " size " << l->width << " x "
                        << l->height;
                }
            }
    }
}

TEST(ShippedTemplates, CarouselFramesAreJoinedByTransitions) {
    // Found by its id rather than its position, so moving the entry within the index doesn't
    // disturb this test.
    const auto it = std::find_if(shipped().begin(), shipped().end(), [](const auto& e) { return e.id == "tip-carousel"; });
    ASSERT_NE(it, shipped().end());
    AssetStore store;
    const model::ProjectPtr project = openTemplate(*it, store);
    ASSERT_EQ(project->frames.size(), 3u);
    // Three frames have two joins between them, hence the indices 0 and 1.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(model::effectiveTransition(*project, i)) << i;
}

TEST(ShippedTemplates, ThumbnailsShowTheDesignAtItsOwnProportions) {
    std::vector<std::pair<QString, QImage>> sheet;
    for (const TemplateEntry& entry : shipped()) {
        SCOPED_TRACE(entry.id.toStdString());
        QImage thumbnail;
        // A thumbnail missing from the resources comes back as empty bytes and fails here as well.
        ASSERT_TRUE(thumbnail.loadFromData(shippedFile(entry.thumbnail), "PNG"));
        // The canvas is filled from the index entry and not from the archive, so the picture is
        // measured against what the index promises: 180 x 320 for a story of 1080 x 1920.
        model::Canvas canvas;
        canvas.width = entry.width;
        canvas.height = entry.height;
        EXPECT_EQ(thumbnail.size(), pictureSize(canvas, 320));
        EXPECT_GE(distinctColours(thumbnail), 8);
        sheet.emplace_back(entry.name, thumbnail);
    }
    saveSheet(contactSheet(sheet, 6), QStringLiteral("templates-contact-sheet"));
}

TEST(ShippedTemplates, EveryMomentDraws) {
    // Every frame of every template, ten moments a second, in a small picture.
    std::vector<std::pair<QString, QImage>> moments;
    for (const TemplateEntry& entry : shipped()) {
        SCOPED_TRACE(entry.id.toStdString());
        AssetStore store;
        const model::ProjectPtr project = openTemplate(entry, store);
        // Done once for each project, before the first moment is drawn.
        prepareProjectForRender(*project);
        // One compositor serves all moments of a template, so whatever it keeps from one drawing
        // to the next is exercised too.
        ProjectCompositor compositor;
        const QSize size = pictureSize(project->canvas, 160);
        const double length = model::projectDurationMs(*project);
        // The end itself is left out: a template of 3000 ms is drawn at 0, 100 and so on up to
        // 2900, which makes 30 moments.
        for (double ms = 0; ms < length; ms += 100) {
            // The picture is dropped, as the check here is that drawing doesn't throw. The moment
            // is printed when it does.
            ASSERT_NO_THROW(drawAt(compositor, *project, ms, size)) << ms;
        }
        // A still template with several frames adds one picture for each, taken a second after the
        // frame starts. Still templates with a single frame add nothing to the sheet.
        if (!entry.animated && project->frames.size() > 1)
            for (int i = 0; i < int(project->frames.size()); ++i)
                moments.emplace_back(QStringLiteral("%1 frame %2").arg(entry.id).arg(i + 1),
                                     drawAt(compositor, *project, model::frameStartMs(*project, i) + 1000,
                                            pictureSize(project->canvas, 320)));
        // Animated templates add an early, a middle and a late moment: for 4500 ms these are 675,
        // 2250 and 4050.
        if (entry.animated)
            for (double share : {0.15, 0.5, 0.9})
                moments.emplace_back(QStringLiteral("%1 at %2 ms").arg(entry.id).arg(std::lround(share * length)),
                                     drawAt(compositor, *project, share * length, pictureSize(project->canvas, 320)));
    }
    saveSheet(contactSheet(moments, 6), QStringLiteral("templates-moments"));
}

TEST(ShippedTemplates, EachExportsAShortVideo) {
    // Two seconds at half size and a low frame rate: every template through
    // the real export, kept short.
    for (const TemplateEntry& entry : shipped()) {
        SCOPED_TRACE(entry.id.toStdString());
        AssetStore store;
        const model::ProjectPtr project = openTemplate(entry, store);
        VideoExportOptions options;
        options.project = project;
        // Shorter than the shortest template of 3000 ms, so the export has to stop in the middle
        // of the design.
        options.durationMs = 2000;
        options.format = QStringLiteral("mp4");
        options.codec = QStringLiteral("avc");
        options.scale = 0.5;
        options.fps = 6;
        options.drawingThreads = 2;
        // The project pointer is captured by value, so the factory holds its own and doesn't refer
        // to the local variable.
        options.makeRenderer = [project](ExportSize size) {
            return std::make_unique<CompositorExportRenderer>(project, size);
        };
        int encoded = 0, total = 0;
        // Writes into the two counters by reference. They are read after exportVideo has returned,
        // when the last report must have been that of the final frame.
        options.onProgress = [&](int done, int all) {
            encoded = done;
            total = all;
        };
        ExportBlob blob;
        ASSERT_NO_THROW(blob = exportVideo(options));
        EXPECT_EQ(blob.type, "video/mp4");
        EXPECT_EQ(total, exportFrameCount(2000, 6));
        EXPECT_EQ(encoded, total);
        // An MP4 of H.264 with its index at the front.
        ASSERT_GT(blob.data.size(), 1000);
        // An MP4 file starts with a box: four bytes of length, then the four letters of its type,
        // which is why the comparison begins at byte 4.
        EXPECT_EQ(blob.data.mid(4, 4), "ftyp");
        EXPECT_TRUE(blob.data.contains("avc1"));
        // The moov box holds the index and mdat the pictures; with moov in front, playback can
        // start before the whole file is there. indexOf gives -1 for a box that is missing, and
        // the condition below fails for either one.
        const qsizetype moov = blob.data.indexOf("moov"), mdat = blob.data.indexOf("mdat");
        EXPECT_TRUE(moov > 0 && mdat > moov);
    }
}

namespace {

// Gives the insert test its own stores under a telling name; nothing is added to the base fixture.
struct CarouselInsert : tovasco::testing::EngineStoresTest {};

}  // namespace

TEST_F(CarouselInsert, AfterTheSecondOfThreeFramesGivesFramesThreeToFive) {
    const QByteArray bytes = shippedFile(QStringLiteral("/templates/tip-carousel.tovmo"));
    ASSERT_FALSE(bytes.isEmpty());
    // A project with the carousel's canvas size and three empty frames, so the frames already
    // there can be told from the inserted ones.
    store.reset(model::createProject([](model::Project& p) {
        p.canvas.width = 1080;
        p.canvas.height = 1350;
        p.frames = {model::createFrame(), model::createFrame(), model::createFrame()};
    }));
    const model::ProjectPtr before = store.project();
    // The middle frame is the active one, and the new frames are expected right behind it: A, B, C
    // becomes A, B, Tip 1, Tip 2, Tip 3, C.
    ui.setActiveFrame(before->frames[1]->id);

    const int added = insertTemplate(store, ui, assets, bytes);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(addedFramesText(added), "Added 3 frames");
    const auto& frames = store.project()->frames;
    ASSERT_EQ(frames.size(), 6u);
    // Frames are compared by pointer: those that were there before must be the very same objects,
    // with the last one moved from place 2 to place 5.
    EXPECT_EQ(frames[0], before->frames[0]);
    EXPECT_EQ(frames[1], before->frames[1]);
    EXPECT_EQ(frames[5], before->frames[2]);
    EXPECT_EQ(ui.state().activeFrameId, frames[2]->id);
    // The carousel's own frames, in order, with their tips.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(frames[std::size_t(2 + i)]->name, QStringLiteral("Tip %1").arg(i + 1));

    // A single undo must bring back the earlier project object itself. Three separate steps, one
    // for each frame, would leave two of the new frames behind.
    store.undo();
    EXPECT_EQ(store.project(), before);
}
