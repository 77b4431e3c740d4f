/*
 * Connects the asset store with the code that draws and plays a project. The resolvers hand out
 * pictures and videos by id, and the sound functions join the project's own audio clips with clips
 * derived from the videos in its frames. projectAudioSources bundles these for the audio
 * scheduler. Some results keep their own shared pointers to assets, while others go back to the
 * store on each call and must not outlive it.
 */
#include "media/project_media.h"

#include "animation/timeline.h"
#include "document/audio_clips.h"
#include "media/asset_store.h"
#include "render/video_uses.h"

#include <QHash>
#include <memory>

namespace tovasco::engine {

// Takes a picture of the store as it is now: assets added later aren't found, and those captured
// stay alive as long as a copy of the resolver does. The store isn't needed after this returns.
AssetResolver assetResolver(const AssetStore& store) {
    auto images = std::make_shared<QHash<QString, ImageAssetPtr>>();
    for (const ImageAssetPtr& a : store.assets()) images->insert(a->id, a);
    auto videos = std::make_shared<QHash<QString, VideoAssetPtr>>();
    for (const VideoAssetPtr& v : store.videoAssets()) videos->insert(v->id, v);
    AssetResolver resolver;
    resolver.image = [images](const QString& id) -> std::optional<ImageAssetView> {
        // An unknown id gives a null pointer here, which becomes an empty result.
        const ImageAssetPtr a = images->value(id);
        if (!a) return std::nullopt;
        return ImageAssetView{a->image, static_cast<double>(a->width), static_cast<double>(a->height)};
    };
    resolver.video = [videos](const QString& id) -> std::optional<VideoAssetView> {
        const VideoAssetPtr v = videos->value(id);
        if (!v) return std::nullopt;
        return VideoAssetView{v->id, v->poster, static_cast<double>(v->width), static_cast<double>(v->height),
                              v->durationMs};
    };
    return resolver;
}

// Asks the store on each call, so later additions and removals show at once, but the store must
// outlive the resolver.
AssetResolver liveAssetResolver(const AssetStore& store) {
    const AssetStore* assets = &store;
    AssetResolver resolver;
    resolver.image = [assets](const QString& id) -> std::optional<ImageAssetView> {
        const ImageAssetPtr a = assets->getImageAsset(id);
        if (!a) return std::nullopt;
        return ImageAssetView{a->image, static_cast<double>(a->width), static_cast<double>(a->height)};
    };
    resolver.video = [assets](const QString& id) -> std::optional<VideoAssetView> {
        const VideoAssetPtr v = assets->getVideoAsset(id);
        if (!v) return std::nullopt;
        return VideoAssetView{v->id, v->poster, static_cast<double>(v->width), static_cast<double>(v->height),
                              v->durationMs};
    };
    return resolver;
}

// Collects the uses frame by frame and turns them into clips together at the end. A video used in
// two frames gives two uses, each tied to its own frame's span.
std::vector<model::AudioClip> videoSoundClipsOf(const model::Project& project, const AssetResolver& videos,
                                                const std::function<bool(const QString& assetId)>& hasSound) {
    std::vector<model::VideoSoundUse> uses;
    for (const model::FrameSpan& span : model::frameSpans(project)) {
        for (const VideoUse& use : frameVideoUses(*span.frame, 0, videos)) {
            if (!hasSound(use.settings.assetId)) continue;  // a video without sound
            uses.push_back(model::videoSoundUseFor(span, use.key, use.name, use.settings.timing, use.settings.assetId,
                                                   use.asset.durationMs));
        }
    }
    return model::videoSoundClips(uses);
}

std::vector<model::AudioClip> videoSoundClipsOf(const model::Project& project, const AssetStore& store) {
    // Without videos there can be no video sound, so the walk through the frames is skipped.
    if (store.videoAssets().empty()) return {};
    return videoSoundClipsOf(project, liveAssetResolver(store), [&store](const QString& id) {
        const VideoAssetPtr asset = store.getVideoAsset(id);
        // False for a missing video as well as for one whose sound track is absent or couldn't be
        // decoded.
        return asset && asset->audio;
    });
}

std::vector<model::AudioClip> projectSoundClips(const model::Project& project, const AssetStore& store) {
    // Works on a copy, so the project itself stays unchanged; its own clips come first and the
    // video sounds after them.
    std::vector<model::AudioClip> clips = project.audioClips;
    const std::vector<model::AudioClip> video = videoSoundClipsOf(project, store);
    clips.insert(clips.end(), video.begin(), video.end());
    return clips;
}

// The new table is filled before the lock is taken, so find waits only for the exchange and sees
// either the old table or the new one, never a partial one. The lock doesn't cover the store
// itself, which mustn't change during this call.
void VideoAssetSnapshot::refresh(const AssetStore& store) {
    auto videos = std::make_shared<QHash<QString, VideoAssetPtr>>();
    for (const VideoAssetPtr& v : store.videoAssets()) videos->insert(v->id, v);
    std::lock_guard lock(mutex_);
    videos_ = std::move(videos);
}

VideoAssetPtr VideoAssetSnapshot::find(const QString& id) const {
    std::shared_ptr<const QHash<QString, VideoAssetPtr>> videos;
    {
        std::lock_guard lock(mutex_);
        // Only the pointer is copied under the lock. The lookup below can then go on in the old
        // table even while refresh puts in a new one. Before the first refresh there is no table,
        // and the result is null.
        videos = videos_;
    }
    return videos ? videos->value(id) : nullptr;
}

// Audio assets are looked up before videos. Null means either an unknown id or a video without
// sound.
AudioBufferPtr assetAudioSource(const AssetStore& store, const QString& assetId) {
    if (const AudioAssetPtr audio = store.getAudioAsset(assetId)) return audio->buffer;
    if (const VideoAssetPtr video = store.getVideoAsset(assetId)) return video->audio;
    return nullptr;
}

AudioSchedulerSources projectAudioSources(std::function<model::ProjectPtr()> project, const AssetStore& store,
                                          std::function<double(const PlaybackClockState&)> toProjectTime) {
    AudioSchedulerSources sources;
    sources.project = std::move(project);
    // The functions made here hold the store by reference, so it must outlive the returned
    // sources.
    sources.soundClips = [&store](const model::Project& p) { return projectSoundClips(p, store); };
    sources.audioSource = [&store](const QString& id) { return assetAudioSource(store, id); };
    // Built from the video sounds alone, so changes to the project's own audio clips don't go into
    // this key. The clips are worked out anew on each call.
    sources.videoSoundKey = [&store](const model::Project& p) { return model::videoSoundKey(videoSoundClipsOf(p, store)); };
    sources.toProjectTime = std::move(toProjectTime);
    return sources;
}

}  // namespace tovasco::engine
