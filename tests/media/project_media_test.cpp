// The project's media as drawing and sound see them: pictures and videos by
// id, and the sound of videos joined to the project's own clips.
#include "document/factories.h"
#include "document/layer_tree.h"
#include "media/media_fixtures.h"
#include "media/media_import.h"
#include "media/project_media.h"
#include "support/engine_stores.h"

#include <gtest/gtest.h>

using namespace tovasco::engine;
namespace model = tovasco::model;

namespace {

// Adds an import helper to the shared store fixture, so that each test fills the same assets store
// that its resolver and sound lookups read from.
struct ProjectMedia : tovasco::testing::EngineStoresTest {
    MediaImportResult import(const std::vector<MediaFile>& files) { return importFiles(files, assets); }
};

// A one-second video with or without an audio track; the tests tell the two kinds apart by whether
// the imported asset has audio.
fixtures::VideoRecipe withSound(bool audio) {
    fixtures::VideoRecipe r;
    r.audio = audio;
    r.frames = 30;  // one second
    return r;
}

}  // namespace

TEST_F(ProjectMedia, PicturesAndVideosAreFoundByIdFromASnapshot) {
    const auto imported = import({{"p.png", "", fixtures::makeImage(40, 20), {}},
                                  {"v.mp4", "", fixtures::makeVideo(withSound(false)), {}}});
    // Pictures land in added and videos in video, so one of each is expected from the two files.
    ASSERT_EQ(imported.added.size(), 1u);
    ASSERT_EQ(imported.video.size(), 1u);
    const AssetResolver resolver = assetResolver(assets);
    const auto picture = resolver.findImage(imported.added[0]->id);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 40);
    EXPECT_EQ(picture->height, 20);
    EXPECT_FALSE(picture->image.isNull());
    const auto video = resolver.findVideo(imported.video[0]->id);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->width, 64);
    // The tolerance of 40 ms is a little more than one frame at 30 fps, which lasts 33.3 ms.
    EXPECT_NEAR(video->durationMs, 1000, 40);
    EXPECT_FALSE(resolver.findImage("unknown"));
    // Taken when made: a later removal doesn't reach it.
    assets.remove(imported.added[0]->id);
    EXPECT_TRUE(resolver.findImage(imported.added[0]->id));
}

TEST_F(ProjectMedia, VideosWithSoundJoinTheProjectsClips) {
    const auto imported = import({{"loud.mp4", "", fixtures::makeVideo(withSound(true)), {}},
                                  {"quiet.mp4", "", fixtures::makeVideo(withSound(false)), {}},
                                  {"song.wav", "", fixtures::makeWav(2), {}}});
    ASSERT_EQ(imported.video.size(), 2u);
    // The pair is told apart by its sound, so the test doesn't depend on the order in which the
    // import lists the videos. If neither had sound, the assertion on loud would stop the test
    // here.
    const VideoAssetPtr loud = imported.video[1]->audio ? imported.video[1] : imported.video[0];
    const VideoAssetPtr quiet = loud == imported.video[0] ? imported.video[1] : imported.video[0];
    ASSERT_TRUE(loud->audio);
    ASSERT_FALSE(quiet->audio);
    const model::Canvas& canvas = store.project()->canvas;
    const auto a = model::addLayer(store, ui, model::createVideoLayer(canvas, {loud->id, "Loud", 64, 48}));
    model::addLayer(store, ui, model::createVideoLayer(canvas, {quiet->id, "Quiet", 64, 48}));
    // The project's own clip goes in after the video layers, yet is expected first in the joined
    // list: project clips come before the sound of videos.
    store.apply([&](model::Project& p) {
        model::AudioClip clip;
        clip.id = "music";
        clip.assetId = imported.audio[0]->id;
        clip.durationMs = 2000;
        p.audioClips = {clip};
    });

    const auto clips = projectSoundClips(*store.project(), assets);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].id, "music");
    EXPECT_EQ(clips[1].id, "video:layer:" + a->id + ":0");
    EXPECT_EQ(clips[1].assetId, loud->id);
    // Counts the sound of videos alone: the music clip isn't part of it and the quiet video adds
    // nothing.
    EXPECT_EQ(videoSoundClipsOf(*store.project(), assets).size(), 1u);

    // One lookup serves both kinds of asset: a sound file gives its buffer, a video its audio
    // track, and a video without sound gives null.
    EXPECT_EQ(assetAudioSource(assets, imported.audio[0]->id), imported.audio[0]->buffer);
    EXPECT_EQ(assetAudioSource(assets, loud->id), loud->audio);
    EXPECT_EQ(assetAudioSource(assets, quiet->id), nullptr);

    // The key that tells the scheduler the video sound changed.
    const AudioSchedulerSources sources = projectAudioSources([this] { return store.project(); }, assets);
    const std::string before = sources.videoSoundKey(*store.project());
    // Hiding the layer silences its video, so the key has to change and the two clips drop to the
    // music alone.
    model::setLayerVisible(store, ui, a->id, false);
    EXPECT_NE(sources.videoSoundKey(*store.project()), before);
    EXPECT_EQ(sources.soundClips(*store.project()).size(), 1u);
}
