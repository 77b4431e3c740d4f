/*
 * Checks the commands that edit frames, transitions, camera moves and videos, together with the
 * pure helpers behind them. The tests that need a project first open a fresh one with named
 * frames, then run commands one after another, so an expectation depends on the frame order that
 * the earlier calls left. Edits show up in the project store, while commands that also take the UI
 * store can move the active frame. Clamping, timing and patching helpers are called with plain
 * values and need no store.
 */
#include "document/frame_commands.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/ui_state.h"

#include "support/editor_stores.h"

#include <gtest/gtest.h>

using namespace tovasco::model;

namespace {

// Clears the frames that createProject starts with, so indexes in a test match the given names.
// The UI reset drops the active frame of an earlier project, whose id would mean nothing in this
// one.
void openWithFrames(ProjectStore& store, EditorUiStore& ui, std::vector<QString> names) {
    store.reset(createProject([&](Project& p) {
        p.frames.clear();
        for (const QString& n : names) p.frames.push_back(createFrame([&](Frame& f) { f.name = n; }));
    }));
    ui.reset();
}

const Frame& frameAt(ProjectStore& store, size_t i) { return *store.project()->frames.at(i); }

}  // namespace

class Frames : public tovasco::testing::EditorStoresTest {};

TEST_F(Frames, NextFrameName) {
    openWithFrames(store, ui, {"Frame 1", "Frame 7", "Intro"});
    // The highest number in use decides, not the count: three frames would give 4, but Frame 7
    // leads to 8. Without any numbered name the count is used, so five frames give 6 below.
    EXPECT_EQ(nextFrameName(store.project()->frames), "Frame 8");
    openWithFrames(store, ui, {"a", "b", "c", "d", "e"});
    EXPECT_EQ(nextFrameName(store.project()->frames), "Frame 6");
}

TEST_F(Frames, AddDuplicateDeleteMove) {
    openWithFrames(store, ui, {"One", "Two"});
    FramePtr added = addFrame(store, ui);
    EXPECT_EQ(frameAt(store, 1).id, added->id);  // right after the active (first) frame
    EXPECT_EQ(ui.state().activeFrameId, added->id);
    EXPECT_EQ(added->name, "Frame 3");

    // The order is now One, Frame 3, Two; the copy goes right behind its source, giving One, One
    // copy, Frame 3, Two.
    FramePtr copy = duplicateFrame(store, ui, frameAt(store, 0).id);
    EXPECT_EQ(copy->name, "One copy");
    EXPECT_EQ(frameAt(store, 1).id, copy->id);

    // Deleting the active last frame activates the one before it.
    activateFrame(store, ui, frameAt(store, 3).id);
    // The id is copied before the delete, because afterwards index 3 is gone and the active frame
    // must be compared with a value taken earlier.
    const QString before = frameAt(store, 2).id;
    EXPECT_TRUE(deleteFrame(store, ui, frameAt(store, 3).id));
    EXPECT_EQ(ui.state().activeFrameId, before);
    // Index 10 is past the end of the three remaining frames, so the move is clamped to the last
    // place, 2.
    moveFrame(store, frameAt(store, 0).id, 10);
    EXPECT_EQ(frameAt(store, 2).name, "One");

    openWithFrames(store, ui, {"Only"});
    const ProjectPtr p = store.project();
    EXPECT_FALSE(deleteFrame(store, ui, frameAt(store, 0).id));
    EXPECT_FALSE(deleteFrame(store, ui, "missing"));
    // The same pointer shows that the refused deletes, of the only frame and of an unknown id,
    // stored no new project.
    EXPECT_EQ(store.project(), p);
}

TEST_F(Frames, DurationsAndRenames) {
    openWithFrames(store, ui, {"A"});
    const QString id = frameAt(store, 0).id;
    setFrameDuration(store, id, 99.6);
    EXPECT_EQ(frameAt(store, 0).durationMs, 100);
    setFrameDuration(store, id, 70000);
    EXPECT_EQ(frameAt(store, 0).durationMs, 60000);
    renameFrame(store, id, "   ");
    EXPECT_EQ(frameAt(store, 0).name, "A");
    renameFrame(store, id, QString(70, 'n'));
    EXPECT_EQ(frameAt(store, 0).name.size(), 60);
}

class Transitions : public tovasco::testing::EditorStoresTest {};

TEST_F(Transitions, PatchRules) {
    FrameTransition none;
    // The patch lists type, duration, direction, color and easing; an empty entry keeps the old
    // value or, if there is none, takes a default.
    FrameTransition fade = patchedTransition(none, {QString("fade"), {}, {}, {}, {}});
    EXPECT_EQ(fade.durationMs, 500);
    EXPECT_EQ(fade.direction, QString("left"));
    EXPECT_EQ(fade.color, QString("#0f172a"));
    EXPECT_EQ(fade.easing->name, "cubic-in-out");

    FrameTransition diagonal = patchedTransition(fade, {QString("diagonal"), 99999.0, {}, QString("#ff0000"), {}});
    // The old direction, left, is not one a diagonal can use, so it gives way to the default for
    // that type.
    EXPECT_EQ(diagonal.direction, QString("down-right"));
    EXPECT_EQ(diagonal.durationMs, 5000);
    FrameTransition blinds = patchedTransition(diagonal, {QString("blinds"), {}, QString("vertical"), {}, {}});
    EXPECT_EQ(blinds.direction, QString("vertical"));
    EXPECT_EQ(blinds.color, QString("#ff0000"));  // kept between types
    EXPECT_EQ(blinds.durationMs, 5000);

    FrameTransition back = patchedTransition(blinds, {QString("none"), 800.0, {}, {}, {}});
    // Switching to none drops everything else, even the 800 ms given in the same patch.
    EXPECT_EQ(back, FrameTransition{});
}

TEST_F(Transitions, ApplyToAll) {
    openWithFrames(store, ui, {"1", "2", "3"});
    setFrameTransition(store, frameAt(store, 2).id, {QString("slide"), 700.0, QString("up"), {}, {}});
    EXPECT_EQ(applyTransitionToAll(store, frameAt(store, 2).id), 2);
    EXPECT_EQ(frameAt(store, 0).transitionOut.type, "slide");
    EXPECT_EQ(frameAt(store, 1).transitionOut.durationMs, 700);

    openWithFrames(store, ui, {"1", "2", "3"});
    setFrameTransition(store, frameAt(store, 0).id, {QString("zoom"), {}, {}, {}, {}});
    // The source and the last frame are not counted: here only the middle frame changes, while
    // above the source was itself the last, so two did.
    EXPECT_EQ(applyTransitionToAll(store, frameAt(store, 0).id), 1);
    EXPECT_EQ(frameAt(store, 1).transitionOut.type, "zoom");
    EXPECT_EQ(frameAt(store, 2).transitionOut.type, "none");
}

class Camera : public tovasco::testing::EditorStoresTest {};

TEST_F(Camera, ClampAndStore) {
    CameraMove c;
    c.startMs = 2500;
    c.durationMs = 2000;
    EXPECT_EQ(clampCameraMove(c, 3000).durationMs, 500);
    c.startMs = 2950;
    c.durationMs = 10;
    // Only 50 ms are left after 2950, yet the minimum length of 100 ms wins over the fit.
    EXPECT_EQ(clampCameraMove(c, 3000).durationMs, 100);

    openWithFrames(store, ui, {"A"});
    c.strength = 2;
    setFrameCamera(store, frameAt(store, 0).id, c);
    EXPECT_EQ(frameAt(store, 0).camera->strength, 0.5);
    setFrameCamera(store, frameAt(store, 0).id, std::nullopt);
    EXPECT_FALSE(frameAt(store, 0).camera);
}

TEST(VideoTiming, WindowsLoopsAndHolds) {
    VideoSettings s;
    s.trimStartMs = 2000;
    s.trimEndMs = 4000;
    s.loop = true;
    // The window is 2000 ms long, so 5000 ms wraps to 1000 ms into it, and 2000 + 1000 gives 3000.
    // Without the loop it holds 1 ms before the trim end, at 3999.
    EXPECT_EQ(videoSourceTime(s, 10000, 5000), 3000);
    EXPECT_FALSE(isVideoPastEnd(s, 10000, 5000));
    s.loop = false;
    EXPECT_EQ(videoSourceTime(s, 10000, 5000), 3999);
    EXPECT_TRUE(isVideoPastEnd(s, 10000, 5000));
    EXPECT_EQ(matchingFrameLengthMs(s, 10000), 2000);
    EXPECT_EQ(describeVideoWindow(s, 10000), "plays 2.0 s of 10.0 s");

    VideoSettings tiny;
    tiny.trimStartMs = 150;
    tiny.trimEndMs = 160;
    VideoSettings n = normalizeVideoSettings(tiny, 200);
    EXPECT_EQ(n.trimStartMs, 0);
    EXPECT_FALSE(n.trimEndMs);  // the whole 200 ms source
    VideoSettings nearEnd;
    nearEnd.trimEndMs = 9999.5;
    EXPECT_FALSE(normalizeVideoSettings(nearEnd, 10000).trimEndMs);
    nearEnd.volume = 3;
    EXPECT_EQ(normalizeVideoSettings(nearEnd, std::nullopt).volume, 1);
}

class VideoCommands : public tovasco::testing::EditorStoresTest {};

TEST_F(VideoCommands, MatchOfferAndBackground) {
    openWithFrames(store, ui, {"A"});
    const VideoAssetInfo longVideo{"v1", "Long", 1920, 1080, 12400};
    LayerPtr layer = addVideoLayer(store, ui, longVideo, Point{100, 100});
    EXPECT_EQ(layer->x + layer->width / 2, 100);
    auto offer = matchFrameLengthOffer(*layer, frameAt(store, 0), longVideo);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->title, "Video is 12.4 s long");
    EXPECT_EQ(offer->description, "This frame is 3.0 s. Match it to the video?");
    // A difference of 50 ms between video and frame is too small for an offer.
    EXPECT_FALSE(matchFrameLengthOffer(*layer, frameAt(store, 0), {"v2", "Short", 10, 10, 3050}));
    EXPECT_TRUE(matchFrameToVideo(store, layer->id, 12400));
    EXPECT_EQ(frameAt(store, 0).durationMs, 12400);

    EXPECT_TRUE(useVideoAsBackground(store, layer->id));
    EXPECT_EQ(frameAt(store, 0).background.type, FillType::Video);
    EXPECT_EQ(frameAt(store, 0).background.assetId, "v1");
    VideoUses uses = findVideoUses(*store.project(), "v1");
    // The layer stays when its video becomes the background, so both count.
    EXPECT_EQ(uses.count, 2u);

    replaceLayerVideo(store, layer->id, {"v3", "Square", 500, 500, 1000});
    LayerPtr replaced = findActiveLayer(store, ui, layer->id);
    EXPECT_EQ(replaced->assetId, "v3");
    EXPECT_EQ(replaced->height, replaced->width);
}
