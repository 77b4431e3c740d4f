#include "document/audio_clips.h"
#include "document/edit.h"

#include <gtest/gtest.h>

using namespace tovasco::model;

namespace {

AudioClip clip(QString id, int lane, double start, double length, double trim = 0) {
    AudioClip c;
    c.id = std::move(id);
    c.assetId = "a";
    c.name = "Sound";
    c.lane = lane;
    c.startMs = start;
    c.durationMs = length;
    c.trimStartMs = trim;
    return c;
}

ProjectPtr projectWith(std::vector<AudioClip> clips) {
    Project p;
    p.audioClips = std::move(clips);
    return freeze(std::move(p));
}

}  // namespace

TEST(ClipGain, VolumeAndFades) {
    AudioClip c = clip("c", 0, 1000, 2000);
    c.volume = 0.5;
    c.fadeInMs = 500;
    c.fadeOutMs = 1000;
    EXPECT_DOUBLE_EQ(clipGainAt(c, 999), 0);
    EXPECT_DOUBLE_EQ(clipGainAt(c, 1000), 0);
    EXPECT_DOUBLE_EQ(clipGainAt(c, 1250), 0.25);
    EXPECT_DOUBLE_EQ(clipGainAt(c, 1600), 0.5);
    EXPECT_DOUBLE_EQ(clipGainAt(c, 2500), 0.25);
    EXPECT_DOUBLE_EQ(clipGainAt(c, 3000), 0);  // the end counts, with the fade at 0
    EXPECT_DOUBLE_EQ(clipGainAt(c, 3001), 0);

    c.fadeInMs = c.fadeOutMs = 0;
    EXPECT_DOUBLE_EQ(clipGainAt(c, 3000), 0.5);  // no fade: full volume at the end
    c.muted = true;
    EXPECT_DOUBLE_EQ(clipGainAt(c, 2000), 0);
}

TEST(ClipGain, BothFadesOverlap) {
    AudioClip c = clip("c", 0, 0, 1000);
    c.fadeInMs = 1000;
    c.fadeOutMs = 1000;
    EXPECT_DOUBLE_EQ(clipGainAt(c, 500), 0.25);
}

TEST(ClipGain, EnvelopeHasFadeCorners) {
    AudioClip c = clip("c", 0, 1000, 2000);
    c.volume = 0.8;
    c.fadeInMs = 500;
    c.fadeOutMs = 500;
    const auto env = clipGainEnvelope(c, 1000, 3000);
    ASSERT_EQ(env.size(), 4u);
    EXPECT_EQ(env[0], (GainPoint{1000, 0}));
    EXPECT_EQ(env[1], (GainPoint{1500, 0.8}));
    EXPECT_EQ(env[2], (GainPoint{2500, 0.8}));
    EXPECT_EQ(env[3], (GainPoint{3000, 0}));
    // A window inside the plateau holds only its ends; duplicates collapse.
    EXPECT_EQ(clipGainEnvelope(c, 1500, 2000).size(), 2u);
    EXPECT_EQ(clipGainEnvelope(c, 2000, 2000).size(), 1u);
}

TEST(ClipSegments, SkipsSilentAndCutsToWindow) {
    AudioClip a = clip("a", 0, 1000, 3000, 500);
    AudioClip muted = clip("m", 1, 0, 3000);
    muted.muted = true;
    AudioClip quiet = clip("q", 2, 0, 3000);
    quiet.volume = 0;
    AudioClip other = clip("o", 1, 0, 3000);
    other.assetId = "gone";
    const auto segs = audioClipSegments({a, muted, quiet, other}, 2000, 10000,
                                        [](const QString& id) { return id != "gone"; });
    ASSERT_EQ(segs.size(), 1u);
    EXPECT_EQ(segs[0].clip.id, "a");
    EXPECT_DOUBLE_EQ(segs[0].fromMs, 2000);
    EXPECT_DOUBLE_EQ(segs[0].toMs, 4000);
    EXPECT_DOUBLE_EQ(segs[0].offsetMs, 1500);
    EXPECT_TRUE(audioClipSegments({a}, 4000, 5000).empty());  // zero-length piece
}

TEST(FreePlaces, NearestFreeStart) {
    const std::vector<AudioClip> lane{clip("a", 0, 1000, 2000), clip("b", 0, 5000, 1000)};
    EXPECT_DOUBLE_EQ(nearestFreeStart(lane, 3000, 1000), 3000);  // free as wanted
    EXPECT_DOUBLE_EQ(nearestFreeStart(lane, -40, 500), 0);
    EXPECT_DOUBLE_EQ(nearestFreeStart(lane, 2500, 1000), 3000);
    // Too long for every gap: after the last clip.
    EXPECT_DOUBLE_EQ(nearestFreeStart(lane, 2000, 2500), 6000);
    // A tie goes to the earlier candidate: 0 and 3000 both 1500 from 1500.
    EXPECT_DOUBLE_EQ(nearestFreeStart({clip("a", 0, 1000, 2000)}, 1500, 1000), 0);
}

TEST(FreePlaces, TrimBounds) {
    const AudioClip c = clip("c", 0, 4000, 2000, 1500);
    const std::vector<AudioClip> lane{clip("p", 0, 0, 3000), c, clip("n", 0, 7000, 1000)};
    EXPECT_EQ(clipTrimBounds(c, lane, 10000.0), (ClipTrimBounds{3000, 7000}));
    EXPECT_EQ(clipTrimBounds(c, lane, 4000.0), (ClipTrimBounds{3000, 6500}));
    EXPECT_EQ(clipTrimBounds(c, {c}, std::nullopt), (ClipTrimBounds{2500, 6000}));
}

TEST(ClipCommands, AddPicksLaneWithRoom) {
    const AudioAssetInfo sound{"s", "A very long name for a sound that goes on and on past sixty chars", 10000};
    auto p = projectWith({clip("a", 0, 0, 5000)});
    auto added = addAudioClip(p, sound, "new", 0, 3000.0);
    ASSERT_TRUE(added.clip);
    EXPECT_EQ(added.clip->lane, 1);
    EXPECT_EQ(added.clip->startMs, 3000);
    EXPECT_EQ(added.clip->durationMs, 10000);
    EXPECT_EQ(added.clip->name.size(), 60);
    EXPECT_EQ(added.project->audioClips.size(), 2u);

    // All lanes busy: lane 0 at its nearest free start.
    p = projectWith({clip("a", 0, 0, 5000), clip("b", 1, 0, 5000), clip("c", 2, 0, 5000)});
    added = addAudioClip(p, sound, "new", 3000);
    EXPECT_EQ(added.clip->lane, 0);
    EXPECT_EQ(added.clip->startMs, 5000);

    // Not an audio asset: nothing.
    const auto none = addAudioClip(p, std::nullopt, "x", 0);
    EXPECT_FALSE(none.clip);
    EXPECT_EQ(none.project, p);
}

TEST(ClipCommands, MoveToNearestFreeStart) {
    const auto p = projectWith({clip("a", 0, 0, 2000), clip("b", 0, 3000, 2000), clip("m", 1, 0, 1500)});
    // Into the middle of b: candidates 0, 2000 (a's end), 5000 (b's end), 1500 (b's start - length).
    auto moved = moveAudioClip(p, "m", 3500, 0);
    EXPECT_EQ(audioClipById(*moved, "m")->startMs, 5000);
    EXPECT_EQ(audioClipById(*moved, "m")->lane, 0);
    moved = moveAudioClip(p, "m", 2400, 0);
    EXPECT_EQ(audioClipById(*moved, "m")->startMs, 5000);  // 2000 has room for 1000 only
    EXPECT_EQ(moveAudioClipStart(p, "m", 0), p);           // unchanged: same project
    EXPECT_EQ(moveAudioClip(p, "nope", 100, 0), p);
}

TEST(ClipCommands, TrimStartAndEnd) {
    AudioClip c = clip("c", 0, 2000, 3000, 500);
    c.fadeInMs = 1500;
    c.fadeOutMs = 1500;
    const auto p = projectWith({clip("p", 0, 0, 1000), c, clip("n", 0, 6000, 1000)});
    const double source = 10000;

    // Before the source's beginning: stops at start - trimStartMs.
    auto t = trimAudioClip(p, "c", TrimEdge::Start, 0, source);
    EXPECT_EQ(audioClipById(*t, "c")->startMs, 1500);
    EXPECT_EQ(audioClipById(*t, "c")->trimStartMs, 0);
    EXPECT_EQ(audioClipById(*t, "c")->durationMs, 3500);

    // Past the end: the clip keeps 100 ms; the fades are cut to 50.
    t = trimAudioClip(p, "c", TrimEdge::Start, 9000, source);
    EXPECT_EQ(audioClipById(*t, "c")->startMs, 4900);
    EXPECT_EQ(audioClipById(*t, "c")->trimStartMs, 3400);
    EXPECT_EQ(audioClipById(*t, "c")->durationMs, 100);
    EXPECT_EQ(audioClipById(*t, "c")->fadeInMs, 50);
    EXPECT_EQ(audioClipById(*t, "c")->fadeOutMs, 50);

    // The end stops at the next clip; then at the source's end.
    t = trimAudioClip(p, "c", TrimEdge::End, 9000, source);
    EXPECT_EQ(audioClipById(*t, "c")->durationMs, 4000);
    t = trimAudioClip(p, "c", TrimEdge::End, 9000, 3000.0);
    EXPECT_EQ(audioClipById(*t, "c")->durationMs, 2500);
    t = trimAudioClip(p, "c", TrimEdge::End, 0, source);
    EXPECT_EQ(audioClipById(*t, "c")->durationMs, 100);
    EXPECT_EQ(trimAudioClip(p, "c", TrimEdge::End, 5000, source), p);
}

TEST(ClipCommands, TrimNeverNegativeNorShorterThanTheSoundAllows) {
    // A sound of 60 ms: the clip can't reach 100 ms, so it keeps what the sound has.
    auto p = projectWith({clip("c", 0, 50, 60)});
    auto t = trimAudioClip(p, "c", TrimEdge::Start, 500, 60.0);
    EXPECT_EQ(t, p);
    t = trimAudioClip(p, "c", TrimEdge::End, 0, 60.0);
    EXPECT_EQ(t, p);

    // A 100 ms clip near the start: trimming its start never goes below 0.
    p = projectWith({clip("c", 0, 30, 100, 0)});
    t = trimAudioClip(p, "c", TrimEdge::Start, 80, 1000.0);
    EXPECT_EQ(t, p);

    // A clip 60 ms from the source's start with 150 ms left: its start moves
    // no further back than the source allows and no further on than 100 ms
    // before its end.
    p = projectWith({clip("c", 0, 40, 150, 60)});
    t = trimAudioClip(p, "c", TrimEdge::Start, -1000, 1000.0);
    const AudioClip* c = audioClipById(*t, "c");
    EXPECT_EQ(c->startMs, 0);
    EXPECT_EQ(c->trimStartMs, 20);
    EXPECT_EQ(c->durationMs, 190);
    for (const AudioClip& each : t->audioClips) {
        EXPECT_GE(each.startMs, 0);
        EXPECT_GE(each.trimStartMs, 0);
    }
}

TEST(ClipCommands, UpdateClampsAndKeepsName) {
    AudioClip c = clip("c", 0, 0, 150);
    const auto p = projectWith({c});
    AudioClipChanges changes;
    changes.name = "   ";
    changes.volume = 3;
    changes.fadeInMs = 200;
    changes.fadeOutMs = -5;
    const auto u = updateAudioClip(p, "c", changes);
    const AudioClip* after = audioClipById(*u, "c");
    EXPECT_EQ(after->name, "Sound");
    EXPECT_EQ(after->volume, 1);
    EXPECT_EQ(after->fadeInMs, 75);
    EXPECT_EQ(after->fadeOutMs, 0);
    EXPECT_EQ(updateAudioClip(p, "c", {}), p);
    changes = {};
    changes.name = "  Drums  ";
    EXPECT_EQ(audioClipById(*updateAudioClip(p, "c", changes), "c")->name, "Drums");
}

TEST(ClipCommands, ShorteningCutsFades) {
    AudioClip c = clip("c", 0, 0, 5000);
    c.fadeInMs = 2000;
    c.fadeOutMs = 2000;
    const auto t = trimAudioClip(projectWith({c}), "c", TrimEdge::End, 1000, 5000.0);
    EXPECT_EQ(audioClipById(*t, "c")->fadeInMs, 500);
    EXPECT_EQ(audioClipById(*t, "c")->fadeOutMs, 500);
}

TEST(ClipCommands, DuplicateAndDelete) {
    AudioClip c = clip("c", 1, 0, 2000);
    c.beats = std::vector<double>{100, 600};
    c.fadeInMs = 300;
    auto p = projectWith({c});
    auto d = duplicateAudioClip(p, "c", "copy");
    ASSERT_TRUE(d.clip);
    EXPECT_EQ(d.clip->lane, 1);
    EXPECT_EQ(d.clip->startMs, 2000);
    EXPECT_EQ(d.clip->beats, c.beats);
    EXPECT_EQ(d.clip->fadeInMs, 300);

    // No room after it on its lane: the first lane with room.
    p = projectWith({c, clip("x", 1, 2000, 1000)});
    d = duplicateAudioClip(p, "c", "copy");
    EXPECT_EQ(d.clip->lane, 0);
    EXPECT_EQ(d.clip->startMs, 2000);

    const auto gone = deleteAudioClip(p, "c");
    EXPECT_EQ(gone->audioClips.size(), 1u);
    EXPECT_EQ(deleteAudioClip(p, "nope"), p);
    EXPECT_FALSE(duplicateAudioClip(p, "nope", "copy").clip);
}

TEST(VideoSound, LoopingVideoMakesPieces) {
    VideoSoundUse use;
    use.key = "layer:v";
    use.assetId = "v";
    use.name = "Clip";
    use.frameStartMs = 2000;
    use.frameLengthMs = 10000;
    use.windowStartMs = 500;
    use.windowLengthMs = 3000;
    use.loop = true;
    use.volume = 0.7;
    const auto clips = videoSoundClips({use});
    ASSERT_EQ(clips.size(), 4u);
    EXPECT_EQ(clips[3].id, "video:layer:v:3");
    EXPECT_EQ(clips[3].startMs, 11000);
    EXPECT_EQ(clips[3].durationMs, 1000);
    EXPECT_EQ(clips[0].trimStartMs, 500);
    EXPECT_EQ(clips[0].volume, 0.7);

    use.loop = false;
    EXPECT_EQ(videoSoundClips({use}).size(), 1u);
    use.windowLengthMs = 0;
    EXPECT_TRUE(videoSoundClips({use}).empty());
}

namespace {
struct FakeOutput : AuditionOutput {
    std::vector<QString> played;
    int stops = 0;
    std::function<void()> ended;
    void play(const QString& id, std::function<void()> onEnded) override {
        played.push_back(id);
        ended = std::move(onEnded);
    }
    void stop() override { ++stops; }
};
}  // namespace

TEST(Audition, ToggleAndEnd) {
    FakeOutput out;
    AudioPreview preview(out);
    preview.toggle("a");
    EXPECT_EQ(preview.assetId(), QString("a"));
    auto endedA = out.ended;
    preview.toggle("b");  // stops a, plays b
    EXPECT_EQ(out.stops, 1);
    EXPECT_EQ(preview.assetId(), QString("b"));
    endedA();  // a's late end changes nothing
    EXPECT_EQ(preview.assetId(), QString("b"));
    out.ended();  // b ends by itself
    EXPECT_FALSE(preview.assetId());
    preview.toggle("b");
    preview.toggle("b");  // toggling the playing one stops it
    EXPECT_FALSE(preview.assetId());
    EXPECT_EQ(out.played.size(), 3u);
}
