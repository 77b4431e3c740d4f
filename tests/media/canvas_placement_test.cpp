/*
 * Brings generated pictures, videos and sounds into a project and checks where they land on the
 * canvas and how a layer takes on a new picture. Imported pictures become layers at once, while
 * videos are handed to a callback with a point and a flag for the offer to match lengths. The
 * later test replaces a layer's image and sets image fills, including cases that must leave the
 * project alone. Expected positions follow from the pixel sizes of the generated files.
 */
#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "media/canvas_placement.h"
#include "media/media_fixtures.h"
#include "support/engine_stores.h"

#include <gtest/gtest.h>

using namespace tovasco::engine;
namespace model = tovasco::model;

namespace {

struct Placement : tovasco::testing::EngineStoresTest {
    // Looks up the active frame on each call, so a read after an import sees the new layers.
    const model::LayerList& layers() { return model::getActiveFrame(store, ui)->layers; }
};

}  // namespace

TEST_F(Placement, DroppedPicturesAndVideosStepDiagonally) {
    fixtures::VideoRecipe recipe;
    const QByteArray video = fixtures::makeVideo(recipe);
    std::vector<std::pair<bool, std::optional<model::Point>>> videos;
    const auto result =
        importFilesToCanvas(store, ui, assets,
                            {{"a.png", "", fixtures::makeImage(100, 50), {}},
                             {"b.png", "", fixtures::makeImage(100, 50), {}},
                             {"c.mp4", "", video, {}},
                             {"d.mp4", "", video, {}},
                             {"s.wav", "", fixtures::makeWav(0.2), {}}},
                            model::Point{500, 400}, [&](const VideoAsset&, std::optional<model::Point> p, bool offer) {
                                videos.push_back({offer, p});
                            });
    ASSERT_EQ(layers().size(), 2u);
    // The drop point is the centre of the first picture: 500 - 100 / 2 = 450 and 400 - 50 / 2 =
    // 375. Each further file moves 24 right and 24 down, which puts the second at 474, 399.
    EXPECT_EQ(layers()[0]->x, 450);
    EXPECT_EQ(layers()[0]->y, 375);
    EXPECT_EQ(layers()[1]->x, 474);
    EXPECT_EQ(layers()[1]->y, 399);
    EXPECT_EQ(layers()[0]->assetId, result.added[0]->id);
    ASSERT_EQ(videos.size(), 2u);
    EXPECT_FALSE(videos[0].first);  // two videos: no offer to match the length
    // Videos continue the count of the pictures: the third file is two steps on, 500 + 48 = 548,
    // and the fourth three steps, 400 + 72 = 472. The callback gets the centre point itself, not a
    // corner.
    EXPECT_EQ(videos[0].second->x, 548);
    EXPECT_EQ(videos[1].second->y, 472);
    // The sound is listed in the result but makes no layer and doesn't reach the video callback.
    EXPECT_EQ(result.audio.size(), 1u);

    // One video alone, dropped without a point: the offer is made, and it is
    // placed where the canvas places it.
    videos.clear();
    importFilesToCanvas(store, ui, assets, {{"e.mp4", "", video, {}}}, std::nullopt,
                        [&](const VideoAsset&, std::optional<model::Point> p, bool offer) {
                            videos.push_back({offer, p});
                        });
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_TRUE(videos[0].first);
    EXPECT_FALSE(videos[0].second);

    QStringList toasts;
    MediaImportResult failed;
    // Each error gets a toast of its own under the same title, in the order of the list.
    failed.errors = {"x.txt isn't ...", "y is empty."};
    reportImportErrors(failed, [&](const QString& title, const QString& text) { toasts << title + ": " + text; });
    EXPECT_EQ(toasts, (QStringList{"Couldn't import a file: x.txt isn't ...", "Couldn't import a file: y is empty."}));
}

TEST_F(Placement, ReplaceImageAndImageFill) {
    const auto r = importFiles(
        {{"wide.png", "", fixtures::makeImage(200, 100), {}}, {"tall.png", "", fixtures::makeImage(100, 300), {}}},
        assets);
    const auto layer = insertImageLayer(store, ui, *r.added[0]);
    // Noted before the swap, because the replacement grows or shrinks around this line instead of
    // from its top edge.
    const double centre = layer->y + layer->height / 2;
    replaceLayerImage(store, ui, layer->id, *r.added[1]);
    const auto changed = model::findActiveLayer(store, ui, layer->id);
    EXPECT_EQ(changed->width, layer->width);
    // The width stays and the height follows the new picture: 100 x 300 is three times as tall as
    // wide. Rounding to whole pixels with a floor of 1 keeps a very flat picture from getting no
    // height.
    EXPECT_EQ(changed->height, std::max(1.0, std::round(layer->width * 3)));
    EXPECT_DOUBLE_EQ(changed->y + changed->height / 2, centre);
    EXPECT_EQ(changed->assetId, r.added[1]->id);
    // The layer's name changes too, to the new file's name without its extension.
    EXPECT_EQ(changed->name, "tall");

    const auto rect = model::addLayer(store, ui, model::createRectLayer(store.project()->canvas));
    setLayerImageFill(store, ui, assets, rect->id, r.added[0]->id);
    EXPECT_EQ(model::findActiveLayer(store, ui, rect->id)->fill.type, model::FillType::Image);
    EXPECT_EQ(model::findActiveLayer(store, ui, rect->id)->fill.assetId, r.added[0]->id);
    setLayerImageFill(store, ui, assets, layer->id, r.added[0]->id);  // image layers keep their fill
    EXPECT_EQ(model::findActiveLayer(store, ui, layer->id)->fill.type, model::FillType::Solid);
    const auto before = store.project();
    // An unknown asset id must change nothing. Comparing the snapshots themselves is stricter than
    // comparing the fill: it also shows that no new project was put in the store.
    setLayerImageFill(store, ui, assets, rect->id, "unknown");
    EXPECT_EQ(store.project(), before);
}
