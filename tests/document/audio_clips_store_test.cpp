/*
 * Runs the audio clip commands against a real project and selection, with a small lookup standing
 * for the sound library, and follows one clip from adding to undo. The steps build on each other,
 * so their order matters.
 */
#include "document/audio_clips_store.h"
#include "document/factories.h"

#include <gtest/gtest.h>

using namespace tovasco::model;

namespace {

struct Stores {
    // Members are built in this order, so both stores exist before the commands receive them.
    ProjectStore store{createProject()};
    EditorUiStore ui;
    AudioClipCommands commands{store, ui, [](const QString& id) -> std::optional<AudioAssetInfo> {
                                   if (id == "drums") return AudioAssetInfo{"drums", "Drums", 4000};
                                   return std::nullopt;
                               }};
};

}  // namespace

TEST(AudioClipCommands, EachCommandIsOneUndoStepAndSelects) {
    Stores s;
    s.ui.setSelection({"layer-1"});
    // The start is rounded to whole milliseconds, and selecting the clip clears the layer
    // selection.
    const auto clip = s.commands.addAudioClip("drums", 1234.4);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->startMs, 1234);
    EXPECT_EQ(s.store.project()->audioClips.size(), 1u);
    EXPECT_EQ(s.ui.state().selectedAudioClipId, clip->id);
    EXPECT_TRUE(s.ui.state().selectedLayerIds.empty());
    EXPECT_EQ(s.store.history().past.size(), 1u);

    // Not a sound: nothing at all.
    EXPECT_FALSE(s.commands.addAudioClip("photo", 0));
    EXPECT_EQ(s.store.history().past.size(), 1u);

    // The trim uses the asset's length: the end stops at the source's end.
    s.commands.trimAudioClip(clip->id, TrimEdge::End, 99999);
    EXPECT_EQ(s.store.project()->audioClips[0].durationMs, 4000);  // unchanged: no step
    EXPECT_EQ(s.store.history().past.size(), 1u);
    // The edge is a time on the timeline, not a length: 2234 − 1234 = 1000.
    s.commands.trimAudioClip(clip->id, TrimEdge::End, 2234);
    EXPECT_EQ(s.store.project()->audioClips[0].durationMs, 1000);
    EXPECT_EQ(s.store.history().past.size(), 2u);

    const auto copy = s.commands.duplicateAudioClip(clip->id);
    ASSERT_TRUE(copy);
    // The copy starts where its source ends, 1234 + 1000.
    EXPECT_EQ(copy->startMs, 2234);
    EXPECT_EQ(s.ui.state().selectedAudioClipId, copy->id);

    s.commands.deleteAudioClip(copy->id);
    EXPECT_FALSE(s.ui.state().selectedAudioClipId);
    EXPECT_EQ(s.store.project()->audioClips.size(), 1u);

    // Takes back only the deletion, so the copy returns.
    s.store.undo();
    EXPECT_EQ(s.store.project()->audioClips.size(), 2u);
}
