#pragma once
// What drawing and sound need of a project's imported media: the pictures and
// videos by asset id for the renderer, and the project's sound view (its own
// clips plus the sound of its videos) with the decoded sound of each asset.

#include "document/records.h"
#include "media/asset_store.h"
#include "media/audio_engine.h"
#include "media/audio_scheduler.h"
#include "render/fills.h"

#include <QHash>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tovasco::engine {

class AssetStore;

// The store's pictures and videos as the renderer sees them. The lists are
// taken now, so the resolver may be used on any thread afterwards.
AssetResolver assetResolver(const AssetStore& store);
// The same looked up in the store at each call: for the window's thread,
// which owns the store; costs nothing to make.
AssetResolver liveAssetResolver(const AssetStore& store);

// The project's clips followed by the clips that play the sound of its
// videos (video layers, video fills and video backgrounds with a sound track).
std::vector<model::AudioClip> projectSoundClips(const model::Project& project, const AssetStore& store);
// Only the clips of the videos' sound.
std::vector<model::AudioClip> videoSoundClipsOf(const model::Project& project, const AssetStore& store);
// The same from resolved videos: `hasSound` tells which video assets have a
// sound track.
std::vector<model::AudioClip> videoSoundClipsOf(const model::Project& project, const AssetResolver& videos,
                                                const std::function<bool(const QString& assetId)>& hasSound);

// The store's videos for threads other than the window's: refreshed on the
// window thread (after every change of the store), read from any thread.
class VideoAssetSnapshot {
public:
    explicit VideoAssetSnapshot(const AssetStore& store) { refresh(store); }
    void refresh(const AssetStore& store);
    VideoAssetPtr find(const QString& id) const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const QHash<QString, VideoAssetPtr>> videos_;
};

// The decoded sound of an audio asset or of a video's sound track, or null.
AudioBufferPtr assetAudioSource(const AssetStore& store, const QString& assetId);

// What a scheduler needs to play `project()` from `store`, with clock time
// taken to project time by `toProjectTime` (empty: the clock's own time).
AudioSchedulerSources projectAudioSources(std::function<model::ProjectPtr()> project, const AssetStore& store,
                                          std::function<double(const PlaybackClockState&)> toProjectTime = {});

}  // namespace tovasco::engine
