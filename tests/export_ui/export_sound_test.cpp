// The sound an export carries: the timeline's clips and the sound of videos.
#include "document/factories.h"
#include "document/layer_tree.h"
#include "features/export/ui/export_run.h"
#include "media/media_fixtures.h"
#include "media/media_import.h"
#include "support/engine_stores.h"

#include <gtest/gtest.h>

using namespace tovasco;

namespace {
class ExportSound : public tovasco::testing::EngineStoresTest {};
}  // namespace

TEST_F(ExportSound, AVideoWithSoundMakesTheExportAudible) {
    fixtures::VideoRecipe loud;
    loud.audio = true;
    loud.frames = 30;
    // Copying the recipe keeps the frame count and the other settings equal, so the audio flag is
    // the one difference between the two videos.
    fixtures::VideoRecipe quiet = loud;
    quiet.audio = false;
    const auto imported = engine::importFiles(
        {{"loud.mp4", "", fixtures::makeVideo(loud), {}}, {"quiet.mp4", "", fixtures::makeVideo(quiet), {}}}, assets);
    ASSERT_EQ(imported.video.size(), 2u);
    // The results are told apart by whether they have audio, so the test doesn't depend on the
    // order in which they come back.
    const engine::VideoAssetPtr withSound = imported.video[0]->audio ? imported.video[0] : imported.video[1];
    const engine::VideoAssetPtr silent = withSound == imported.video[0] ? imported.video[1] : imported.video[0];
    const model::Canvas& canvas = store.project()->canvas;

    model::addLayer(store, ui, model::createVideoLayer(canvas, {silent->id, "Quiet", 64, 48}));
    // The silent video goes in first: a video layer by itself doesn't count as sound. The later
    // change to true can then come from nothing but the second layer.
    EXPECT_FALSE(ui::projectHasSound(*store.project(), *ui::exportMediaOf(assets)));
    model::addLayer(store, ui, model::createVideoLayer(canvas, {withSound->id, "Loud", 64, 48}));
    EXPECT_TRUE(ui::projectHasSound(*store.project(), *ui::exportMediaOf(assets)));
}
