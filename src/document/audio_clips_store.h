#pragma once
// The clip commands as the editor issues them: each is one undoable step of
// the document store, and adding, duplicating or deleting a clip updates the
// clip selection of the UI state.

#include "document/audio_clips.h"
#include "document/history.h"
#include "document/ui_state.h"

namespace tovasco::model {

class AudioClipCommands {
public:
    // `assets` tells which ids are sounds of the asset store, with their
    // names and lengths.
    AudioClipCommands(ProjectStore& store, EditorUiStore& ui, AudioAssetLookup assets);

    // `playheadMs`: the playhead in project time, used when no start is given.
    std::optional<AudioClip> addAudioClip(const QString& assetId, double playheadMs,
                                          std::optional<double> startMs = {}, std::optional<int> lane = {});
    void moveAudioClip(const QString& clipId, double startMs, int lane);
    void moveAudioClipStart(const QString& clipId, double startMs);
    void trimAudioClip(const QString& clipId, TrimEdge edge, double timeMs);
    void updateAudioClip(const QString& clipId, const AudioClipChanges& changes);
    void deleteAudioClip(const QString& clipId);
    std::optional<AudioClip> duplicateAudioClip(const QString& clipId);

private:
    void commit(const ProjectPtr& next);

    ProjectStore& store_;
    EditorUiStore& ui_;
    AudioAssetLookup assets_;
};

}  // namespace tovasco::model
