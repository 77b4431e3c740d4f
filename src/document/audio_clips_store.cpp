/*
 * Runs each clip edit as a function from the current project pointer to a next one, then writes
 * the result to the document store. commit compares the two pointers, so an edit that hands back
 * the same project leaves the store untouched. Adding and duplicating select the new clip after
 * the commit, and deleting clears the selection if it named the deleted clip.
 */
#include "document/audio_clips_store.h"

#include "document/factories.h"

namespace tovasco::model {

AudioClipCommands::AudioClipCommands(ProjectStore& store, EditorUiStore& ui, AudioAssetLookup assets)
    : store_(store), ui_(ui), assets_(std::move(assets)) {}

void AudioClipCommands::commit(const ProjectPtr& next) {
    if (next == store_.project()) return;  // nothing changed: no undo step
    // Only the clip list is carried over, so a change made elsewhere in next would be lost.
    store_.apply([&](Project& draft) { draft.audioClips = next->audioClips; });
}

std::optional<AudioClip> AudioClipCommands::addAudioClip(const QString& assetId, double playheadMs,
                                                         std::optional<double> startMs, std::optional<int> lane) {
    // Without a lookup function each id counts as unknown, and no clip is added.
    const std::optional<AudioAssetInfo> asset = assets_ ? assets_(assetId) : std::nullopt;
    if (!asset) return std::nullopt;
    const AddedClip added = model::addAudioClip(store_.project(), asset, createId(), playheadMs, startMs, lane);
    if (!added.clip) return std::nullopt;
    commit(added.project);
    ui_.selectAudioClip(added.clip->id);
    return added.clip;
}

void AudioClipCommands::moveAudioClip(const QString& clipId, double startMs, int lane) {
    commit(model::moveAudioClip(store_.project(), clipId, startMs, lane));
}

void AudioClipCommands::moveAudioClipStart(const QString& clipId, double startMs) {
    commit(model::moveAudioClipStart(store_.project(), clipId, startMs));
}

void AudioClipCommands::trimAudioClip(const QString& clipId, TrimEdge edge, double timeMs) {
    const AudioClip* clip = audioClipById(*store_.project(), clipId);
    if (!clip) return;
    // Stays empty without a lookup or a known asset; the trim then gets no source length.
    std::optional<double> sourceMs;
    if (assets_)
        if (const auto asset = assets_(clip->assetId)) sourceMs = asset->durationMs;
    commit(model::trimAudioClip(store_.project(), clipId, edge, timeMs, sourceMs));
}

void AudioClipCommands::updateAudioClip(const QString& clipId, const AudioClipChanges& changes) {
    commit(model::updateAudioClip(store_.project(), clipId, changes));
}

void AudioClipCommands::deleteAudioClip(const QString& clipId) {
    const ProjectPtr next = model::deleteAudioClip(store_.project(), clipId);
    // Tested here as well as in commit, so that the selection stays when nothing was deleted.
    if (next == store_.project()) return;
    commit(next);
    if (ui_.state().selectedAudioClipId == clipId) ui_.selectAudioClip(std::nullopt);
}

std::optional<AudioClip> AudioClipCommands::duplicateAudioClip(const QString& clipId) {
    const AddedClip added = model::duplicateAudioClip(store_.project(), clipId, createId());
    if (!added.clip) return std::nullopt;
    commit(added.project);
    ui_.selectAudioClip(added.clip->id);
    return added.clip;
}

}  // namespace tovasco::model
