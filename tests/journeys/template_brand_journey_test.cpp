// A design from a template to a ZIP of every size: the Testimonial template
// from the Templates tab, a photo imported in the Media panel and dropped on
// its round avatar, then replaced by another photo dragged from the panel,
// the card coloured with a new brand colour from the Brand tab, and the
// design exported in all sizes at once as one ZIP that is read back.

#include "journey_harness.h"

#include "document/layer_tree.h"
#include "features/export/ui/export_dialog.h"
#include "features/stage/canvas_panel.h"
#include "features/timeline/media_panel.h"
#include "media/asset_store.h"
#include "shell/primitives/select.h"
#include "support/screenshots.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <zip.h>

using namespace tovasco;
using namespace tovasco::journeys;

namespace {

const model::Frame& activeFrame(ui::Editor& e) {
    const model::ProjectPtr project = e.project().project();
    for (const model::FramePtr& f : project->frames)
        if (f->id == e.ui().state().activeFrameId) return *f;
    return *project->frames.front();
}

// The layer of the shown frame with this name (the template's own names).
model::LayerPtr layerNamed(ui::Editor& e, const QString& name) {
    for (const model::LayerPtr& l : activeFrame(e).layers)
        if (l->name == name) return l;
    return nullptr;
}

model::Point centreOf(const model::Layer& l) { return {l.x + l.width / 2, l.y + l.height / 2}; }

// The share of a picture's pixels near `color`, looked at on a grid of every fourth pixel.
double sampledShare(const QImage& picture, QColor color) {
    int hits = 0, seen = 0;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4, ++seen)
            if (near(picture.pixelColor(x, y), color, 16)) ++hits;
    return seen ? double(hits) / seen : 0;
}

bool inside(const model::Layer& l, model::Point p) {
    return p.x >= l.x && p.x <= l.x + l.width && p.y >= l.y && p.y <= l.y + l.height;
}

// A photo of one colour, written where the file chooser finds it.
QString writePhoto(Journey& person, const QString& name, QColor color) {
    QImage photo(120, 120, QImage::Format_RGB32);
    photo.fill(color);
    const QString path = person.path(name);
    EXPECT_TRUE(photo.save(path, "PNG"));
    return path;
}

// Imports one photo through the Media panel's "Import media" and returns its asset.
engine::ImageAssetPtr importPhoto(Journey& person, const QString& path) {
    ui::Editor& e = person.editor();
    const size_t before = e.assets().assets().size();
    person.mediaPicks.push_back({path});
    EXPECT_TRUE(person.click("Import media")) << names(person.visibleNames(person.find("Left panel"))).toStdString();
    if (!person.waitUntil([&] { return e.assets().assets().size() > before; })) return nullptr;
    // Newest first.
    const engine::ImageAssetPtr asset = e.assets().assets().front();
    // Its tile shows in the panel.
    EXPECT_TRUE(person.waitFor("Add " + asset->name)) << names(person.visibleNames(person.find("Left panel"))).toStdString();
    return asset;
}

// Every entry of a ZIP: its name and its bytes.
std::map<QString, QByteArray> readZip(const QByteArray& bytes) {
    std::map<QString, QByteArray> entries;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        if (source) zip_source_free(source);
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) != 0) continue;
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        if (zip_file_t* f = zip_fopen_index(archive, zip_uint64_t(i), 0)) {
            const zip_int64_t read = zip_fread(f, data.data(), st.size);
            zip_fclose(f);
            if (read != zip_int64_t(st.size)) data.clear();
        } else {
            data.clear();
        }
        entries[QString::fromUtf8(st.name)] = data;
    }
    zip_close(archive);
    return entries;
}

}  // namespace

TEST(TemplateBrandJourney, FromATemplateToEverySizeInOneZip) {
    Journey person;
    ui::Editor& e = person.start();
    ASSERT_EQ(e.project().project()->frames.size(), 1u);
    const QString projectName = e.project().project()->name;

    // ---- The Testimonial template from the Templates tab.
    ASSERT_TRUE(person.click("Templates", person.find("Editor sections")));
    ASSERT_TRUE(person.waitFor("Search templates")) << names(person.visibleNames(person.find("Left panel"))).toStdString();
    ASSERT_TRUE(person.typeInto("Search templates", "Testimonial", Qt::Key_unknown));
    QWidget* tile = person.waitFor("Add Testimonial");
    ASSERT_NE(tile, nullptr) << names(person.visibleNames(person.find("Left panel"))).toStdString();
    const size_t toastsBefore = e.toasts().toasts().size();
    person.click(tile);
    ASSERT_TRUE(person.waitUntil([&] { return e.project().project()->frames.size() == 2; }));
    ASSERT_TRUE(person.waitUntil([&] { return e.toasts().toasts().size() > toastsBefore; }));
    EXPECT_EQ(e.toasts().toasts().back().title, "Added 1 frame");
    EXPECT_TRUE(person.waitUntil([&] { return person.shows("Added 1 frame"); }, 5000))
        << names(person.visibleTexts()).toStdString();
    // The template's frame comes after the empty one and is the one shown.
    EXPECT_EQ(e.project().project()->frames[1]->id, e.ui().state().activeFrameId);
    const model::LayerPtr avatar = layerNamed(e, "Avatar");
    const model::LayerPtr card = layerNamed(e, "Card");
    const model::LayerPtr star = layerNamed(e, "Star 1");
    const model::LayerPtr initials = layerNamed(e, "Initials");
    ASSERT_TRUE(avatar && card && star && initials);
    EXPECT_EQ(avatar->type, model::LayerType::Ellipse);
    const QString avatarId = avatar->id;
    const QString cardId = card->id;
    // The stage draws the template: a white card with golden stars.
    const model::Point onStar = centreOf(*star);
    const model::Point onCard{card->x + card->width / 2, card->y + card->height - 40};
    EXPECT_TRUE(near(person.colorAt(onStar), QColor("#f59e0b"), 24)) << person.colorAt(onStar).name().toStdString();
    EXPECT_TRUE(near(person.colorAt(onCard), Qt::white)) << person.colorAt(onCard).name().toStdString();
    // The photo is let go over the avatar above its initials, clear of the
    // handles and the pivot its selection will have.
    const model::Point onAvatar{avatar->x + avatar->width / 4, avatar->y + avatar->height / 4};
    ASSERT_FALSE(inside(*initials, onAvatar));
    test_support::saveScreenshot(person.window(), "template-journey-1-template");
    const QRect avatarArea(person.toWorkspace({avatar->x, avatar->y}),
                           person.toWorkspace({avatar->x + avatar->width, avatar->y + avatar->height}));
    // Before: the avatar's violet gradient, nothing of the photos.
    EXPECT_EQ(pixelsNear(person.stagePicture(), avatarArea, QColor("#e11d48"), 16), 0);

    // ---- A photo imported in the Media panel and dragged onto the avatar.
    ASSERT_TRUE(person.click("Media", person.find("Editor sections")));
    const engine::ImageAssetPtr rose = importPhoto(person, writePhoto(person, "rose.png", QColor("#e11d48")));
    ASSERT_NE(rose, nullptr);
    // Importing alone leaves the design as it was.
    EXPECT_EQ(activeFrame(e).layers.size(), 13u);
    {
        // While the photo is over the avatar, the canvas outlines the avatar's box.
        const auto mime = ui::mediaAssetMimeData(ui::MediaAssetKind::Image, rose->id);
        std::optional<QRectF> highlight;
        ASSERT_TRUE(person.dropOnCanvas(*mime, onAvatar, [&] { highlight = person.canvas()->dropHighlight(); }));
        ASSERT_TRUE(highlight.has_value());
        EXPECT_LE((highlight->toAlignedRect().center() - avatarArea.center()).manhattanLength(), 2);
        EXPECT_NEAR(highlight->width(), avatarArea.width(), 2);
        EXPECT_FALSE(person.canvas()->dropHighlight()) << "the outline goes with the drop";
    }
    test_support::saveScreenshot(person.window(), "template-journey-2-photo");
    auto avatarNow = [&] { return model::findLayer(activeFrame(e).layers, avatarId); };
    ASSERT_NE(avatarNow(), nullptr);
    EXPECT_EQ(avatarNow()->fill.type, model::FillType::Image);
    EXPECT_EQ(avatarNow()->fill.assetId.toStdString(), rose->id.toStdString());
    EXPECT_EQ(activeFrame(e).layers.size(), 13u) << "the photo went into the shape, not beside it";
    EXPECT_EQ(e.ui().state().selectedLayerIds, std::vector<QString>{avatarId});
    // The properties panel names the avatar's picture.
    auto fillPicture = [&] { return person.find<ui::Select>("Fill image", person.find("Right panel")); };
    ASSERT_TRUE(person.waitUntil([&] { return fillPicture() != nullptr; }, 5000))
        << names(person.visibleNames(person.find("Right panel"))).toStdString();
    EXPECT_EQ(fillPicture()->currentText(), rose->name);
    // Much of the avatar's box shows the photo (the circle, less the initials
    // and the selection's handles).
    const int boxPixels = avatarArea.width() * avatarArea.height();
    EXPECT_TRUE(person.waitUntil([&] { return pixelsNear(person.stagePicture(), avatarArea, QColor("#e11d48"), 16) > boxPixels / 4; }, 5000))
        << pixelsNear(person.stagePicture(), avatarArea, QColor("#e11d48"), 16) << " of " << boxPixels;

    // ---- Replaced by another photo from the panel, dragged onto the same picture.
    const engine::ImageAssetPtr sea = importPhoto(person, writePhoto(person, "sea.png", QColor("#0891b2")));
    ASSERT_NE(sea, nullptr);
    EXPECT_TRUE(person.find("Add " + rose->name)) << "both photos stay in the panel";
    {
        const auto mime = ui::mediaAssetMimeData(ui::MediaAssetKind::Image, sea->id);
        ASSERT_TRUE(person.dropOnCanvas(*mime, onAvatar));
    }
    test_support::saveScreenshot(person.window(), "template-journey-3-replaced");
    EXPECT_EQ(avatarNow()->fill.type, model::FillType::Image);
    EXPECT_EQ(avatarNow()->fill.assetId.toStdString(), sea->id.toStdString());
    EXPECT_EQ(activeFrame(e).layers.size(), 13u);
    EXPECT_TRUE(person.waitUntil([&] { return fillPicture() && fillPicture()->currentText() == sea->name; }, 5000));
    EXPECT_TRUE(person.waitUntil([&] { return pixelsNear(person.stagePicture(), avatarArea, QColor("#0891b2"), 16) > boxPixels / 4; }, 5000))
        << pixelsNear(person.stagePicture(), avatarArea, QColor("#0891b2"), 16) << " of " << boxPixels;
    EXPECT_EQ(pixelsNear(person.stagePicture(), avatarArea, QColor("#e11d48"), 16), 0);
    // The replacement is one step: undo brings the first photo back, redo the second.
    person.press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(avatarNow()->fill.assetId.toStdString(), rose->id.toStdString());
    person.press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(avatarNow()->fill.assetId.toStdString(), sea->id.toStdString());

    // ---- A new brand colour, used on the card.
    ASSERT_TRUE(person.click("Brand", person.find("Editor sections")));
    ASSERT_TRUE(person.waitFor("New brand color")) << names(person.visibleNames(person.find("Left panel"))).toStdString();
    EXPECT_TRUE(person.shows("No brand colors yet.")) << names(person.visibleTexts(person.find("Left panel"))).toStdString();
    EXPECT_TRUE(person.shows("Colors · 0/24"));
    ASSERT_TRUE(person.typeInto("New brand color", "4f46e5"));
    ASSERT_TRUE(person.click("Add color"));
    QWidget* swatch = person.waitFor("Use brand color #4f46e5");
    ASSERT_NE(swatch, nullptr) << names(person.visibleNames(person.find("Left panel"))).toStdString();
    EXPECT_FALSE(person.shows("No brand colors yet."));
    EXPECT_TRUE(person.shows("Colors · 1/24")) << names(person.visibleTexts(person.find("Left panel"))).toStdString();
    // The card is picked on the canvas, where it shows.
    person.clickOnCanvas(onCard);
    ASSERT_EQ(e.ui().state().selectedLayerIds, std::vector<QString>{cardId});
    person.click(swatch);
    const model::LayerPtr coloured = model::findLayer(activeFrame(e).layers, cardId);
    ASSERT_NE(coloured, nullptr);
    EXPECT_EQ(coloured->fill.type, model::FillType::Solid);
    EXPECT_EQ(coloured->fill.color, "#4f46e5");
    test_support::saveScreenshot(person.window(), "template-journey-4-brand");
    EXPECT_EQ(avatarNow()->fill.assetId.toStdString(), sea->id.toStdString()) << "only the selection takes the colour";
    EXPECT_TRUE(person.waitUntil([&] { return near(person.colorAt(onCard), QColor("#4f46e5"), 16); }, 5000))
        << person.colorAt(onCard).name().toStdString();
    EXPECT_GT(pixelsNear(person.stagePicture(), avatarArea, QColor("#0891b2"), 16), boxPixels / 4);

    // ---- Every size at once, as one ZIP of PNGs.
    ASSERT_TRUE(person.click("Export", person.find("Top bar")));
    auto* dialog = person.window()->findChild<ui::ExportDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(person.waitUntil([&] { return dialog->isVisible() && person.find<ui::Select>("Format", dialog); }));
    ASSERT_TRUE(chooseFormat(person, dialog, "png"));
    ASSERT_TRUE(person.click("Export several sizes at once", dialog)) << names(person.visibleNames(dialog)).toStdString();
    ASSERT_TRUE(person.waitFor("Sizes to export", dialog)) << names(person.visibleNames(dialog)).toStdString();
    // The current size first, then every other canvas size, all ticked.
    const std::vector<std::pair<QString, QSize>> sizes = {{"Current size", {1080, 1080}}, {"Portrait", {1080, 1350}},
                                                          {"Story", {1080, 1920}},         {"Landscape", {1920, 1080}},
                                                          {"Standard", {1440, 1080}}};
    for (const auto& [label, size] : sizes) {
        auto* tick = person.find<QCheckBox>(label, dialog);
        ASSERT_NE(tick, nullptr) << label.toStdString() << ": " << names(person.visibleNames(dialog)).toStdString();
        EXPECT_TRUE(tick->isChecked()) << label.toStdString();
        EXPECT_EQ(tick->text(), label + "  " + QString::number(size.width()) + " × " + QString::number(size.height()));
    }
    EXPECT_FALSE(person.find("Square", dialog)) << "the current size is offered once";
    test_support::saveScreenshot(person.window(), "template-journey-5-all-sizes", {dialog->window()});
    const QStringList dialogTexts = person.visibleTexts(dialog);
    EXPECT_TRUE(std::any_of(dialogTexts.begin(), dialogTexts.end(), [](const QString& t) {
        return t.startsWith("Each size is made one after another and saved together as one ZIP. About ");
    })) << names(dialogTexts).toStdString();
    const QString exportLabel = exportButtonName(dialog);
    EXPECT_EQ(exportLabel, "Export 5 sizes as PNG");
    ASSERT_TRUE(person.waitUntil([&] {
        QWidget* b = person.find(exportLabel, dialog);
        return b && b->isEnabled();
    })) << exportLabel.toStdString();
    const size_t toasts = e.toasts().toasts().size();
    const QString zipPath = person.path("Testimonial sizes.zip");
    person.dialogs().saveAnswers.push_back(zipPath);
    ASSERT_TRUE(person.click(exportLabel, dialog));
    ASSERT_TRUE(person.waitUntil([&] { return e.toasts().toasts().size() > toasts && !dialog->isVisible(); }, 120000))
        << names(person.visibleTexts(dialog)).toStdString();
    EXPECT_EQ(e.toasts().toasts().back().title, "5 sizes are ready");

    // The ZIP holds one picture per size, named by its resized copy, at its size.
    const std::map<QString, QByteArray> entries = readZip(readAll(zipPath));
    ASSERT_EQ(entries.size(), sizes.size()) << "entries in " << zipPath.toStdString();
    for (const auto& [label, size] : sizes) {
        // The shown frame's still, under the name of the size's copy.
        const QString entry = projectName + " (" + QString::number(size.width()) + "×" + QString::number(size.height()) +
                              ") – Frame 2.png";
        const auto found = entries.find(entry);
        ASSERT_NE(found, entries.end()) << entry.toStdString() << " among " << [&] {
            QStringList all;
            for (const auto& [name, bytes] : entries) all << name;
            return names(all).toStdString();
        }();
        const QImage picture = QImage::fromData(found->second, "PNG");
        ASSERT_FALSE(picture.isNull()) << entry.toStdString();
        EXPECT_EQ(picture.size(), size) << label.toStdString();
        // Each size is the design laid out anew: the brand-coloured card and the photo are there.
        EXPECT_GT(sampledShare(picture, QColor("#4f46e5")), 0.2) << label.toStdString();
        EXPECT_GT(sampledShare(picture, QColor("#0891b2")), 0.0) << label.toStdString();
    }
    // The current size is the design as the stage shows it: the brand-coloured card and the photo.
    const QImage current = QImage::fromData(entries.at(projectName + " (1080×1080) – Frame 2.png"), "PNG");
    EXPECT_TRUE(near(current.pixelColor(int(onCard.x), int(onCard.y)), QColor("#4f46e5"), 16))
        << current.pixelColor(int(onCard.x), int(onCard.y)).name().toStdString();
    EXPECT_TRUE(near(current.pixelColor(int(onAvatar.x), int(onAvatar.y)), QColor("#0891b2"), 16))
        << current.pixelColor(int(onAvatar.x), int(onAvatar.y)).name().toStdString();
    // The open design keeps its own size.
    EXPECT_EQ(e.project().project()->canvas.width, 1080);
    EXPECT_EQ(e.project().project()->canvas.height, 1080);
}
