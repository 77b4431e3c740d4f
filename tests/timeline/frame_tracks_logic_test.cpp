// The Frame tracks view's and the frames strip's pure rules.

#include "features/timeline/frame_tracks_logic.h"
#include "features/timeline/frames_strip_logic.h"

#include "document/factories.h"

#include <gtest/gtest.h>

namespace tovasco {
namespace {

// The id feeds the other texts: clip("a", ...) gets the asset id "a-a" and the name "Clip a",
// which the name test below relies on. The numbers go lane, start, length.
model::AudioClip clip(const QString& id, double lane, double start, double length) {
    model::AudioClip c;
    c.id = id;
    c.assetId = "a-" + id;
    c.name = "Clip " + id;
    c.lane = lane;
    c.startMs = start;
    c.durationMs = length;
    return c;
}

model::ProjectPtr projectOf(std::vector<double> frameLengths, std::vector<model::AudioClip> clips = {}) {
    return model::createProject([&](model::Project& p) {
        // Clearing first leaves the listed lengths as the project's only frames; one put in by the
        // factory would add to the spans and totals.
        p.frames.clear();
        int n = 0;
        for (double len : frameLengths)
            p.frames.push_back(model::createFrame([&](model::Frame& f) {
                f.id = "f" + QString::number(++n);
                f.name = "Frame " + QString::number(n);
                f.durationMs = len;
            }));
        // The lambda captures by reference and moves the clips out, so it may run just once,
        // before projectOf returns.
        p.audioClips = std::move(clips);
    });
}

TEST(FrameTracks, SpanFollowsTheProjectAndItsClips) {
    // A clip that starts past the frames stretches the span to 1000 ms after its start, not to its
    // end: 12000 + 1000 = 13000, although it ends at 15000.
    EXPECT_DOUBLE_EQ(ui::frameTracksSpan(*projectOf({10000}, {clip("a", 0, 12000, 3000)})), 13000);
    EXPECT_DOUBLE_EQ(ui::frameTracksSpan(*projectOf({10000})), 11000);
    EXPECT_DOUBLE_EQ(ui::frameTracksSpan(*projectOf({500})), 1000);
    // A clip at 0 adds nothing; one inside the project neither.
    EXPECT_DOUBLE_EQ(ui::frameTracksSpan(*projectOf({10000}, {clip("a", 0, 0, 3000), clip("b", 1, 5000, 900)})), 11000);
    EXPECT_EQ(ui::frameTracksSpan(*projectOf({10000}), 4321.0), 4321);
}

TEST(FrameTracks, LayoutsForClipLaneAndAudio) {
    // The first two flags follow the clip lane or audio, the third the clip lane alone. The last
    // number is the one before it plus 36 per lane plus 8: 28 + 2 × 36 + 8 = 108.
    struct Case {
        bool clipLane, audio;
        int lanes;
        ui::FrameTracksLayout layout;
    } cases[] = {
        {false, false, 1, {false, false, false, 4, 48}},
        {false, true, 2, {true, true, false, 28, 108}},
        {true, true, 3, {true, true, true, 124, 240}},
        {true, false, 1, {true, true, true, 124, 168}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::frameTracksLayout(c.clipLane, c.audio, c.lanes), c.layout) << c.clipLane << c.audio << c.lanes;
}

TEST(FrameTracks, LaneCountsAndLaneUnderThePointer) {
    // One lane past the highest used is shown, up to three in all: lane 1 in use gives 3, and so
    // does lane 2.
    EXPECT_EQ(ui::visibleLaneCount({}), 1);
    EXPECT_EQ(ui::visibleLaneCount({clip("a", 0, 0, 1000)}), 2);
    EXPECT_EQ(ui::visibleLaneCount({clip("a", 0, 0, 1000), clip("b", 1, 0, 1000)}), 3);
    EXPECT_EQ(ui::visibleLaneCount({clip("c", 2, 0, 1000)}), 3);
    // Lanes are 36 px high, so 35.9 is still lane 0. Past the last lane the index is held: 200
    // would be 5 and becomes 2 of three lanes or 1 of two.
    struct Case {
        double y;
        int lanes, lane;
    } cases[] = {{0, 3, 0}, {35.9, 3, 0}, {36, 3, 1}, {200, 3, 2}, {200, 2, 1}, {-20, 3, 0}, {500, 9, 2}};
    for (const Case& c : cases) EXPECT_EQ(ui::laneAtY(c.y, ui::laneHeightPx, c.lanes), c.lane) << c.y << " " << c.lanes;
}

TEST(FrameTracks, AudioSnapTargetsLeaveOutTheClipAndMutedBeats) {
    auto other = clip("b", 1, 4000, 2000);
    // Beats count from the clip's start, so these become 4100 and 4700 on the timeline.
    other.beats = std::vector<double>{100, 700};
    auto muted = clip("m", 2, 0, 2000);
    muted.muted = true;
    muted.beats = std::vector<double>{300};
    // The expected list runs 0, the given time, both ends of each frame, both ends of the other
    // clips, then beats. Duplicates stay, and the muted clip keeps its ends but loses its beat.
    const auto project = projectOf({2000, 3000}, {clip("a", 0, 500, 1000), other, muted});
    EXPECT_EQ(ui::audioSnapTargets(*project, "a", 1234, {true}),
              (std::vector<double>{0, 1234, 0, 2000, 2000, 5000, 4000, 6000, 0, 2000, 4100, 4700}));
    EXPECT_EQ(ui::audioSnapTargets(*project, "a", 1234, {false}).size(), 10u);
}

TEST(FrameTracks, ClipDragMovesAndTrims) {
    const auto c = clip("a", 0, 1000, 2000);
    struct Case {
        ui::DragMode mode;
        double delta;
        std::vector<double> targets;
        bool snapping;
        // The time of the dragged edge: the start for Move and Start, the end for End, where 3000
        // − 333.4 = 2666.6 rounds to 2667.
        double time;
        std::optional<double> snapped;
    } cases[] = {
        {ui::DragMode::Move, 995, {4000}, true, 2000, 4000},   // the end meets 4000
        {ui::DragMode::Move, -3000, {}, false, 0, std::nullopt},
        {ui::DragMode::Move, 10, {}, true, 1000, std::nullopt},  // grid: 1010 → 1000
        {ui::DragMode::Move, 10, {}, false, 1010, std::nullopt},
        {ui::DragMode::Start, 496, {1500}, true, 1500, 1500},
        {ui::DragMode::End, -333.4, {}, false, 2667, std::nullopt},
    };
    for (const Case& k : cases) {
        ui::AudioClipDragInput in{k.mode, c, k.delta, k.targets, 8, k.snapping};
        const auto r = ui::audioClipDrag(in);
        EXPECT_EQ(r.timeMs, k.time) << int(k.mode) << " " << k.delta;
        EXPECT_EQ(r.snappedTo, k.snapped) << int(k.mode) << " " << k.delta;
    }
}

TEST(FrameTracks, ClipNamesVisiblePartAndDrops) {
    auto c = clip("a", 1, 12000, 3000);
    EXPECT_EQ(ui::clipAccessibleName(c, false), "Clip a, audio lane 2");
    c.muted = true;
    EXPECT_EQ(ui::clipAccessibleName(c, true), "Clip a, audio lane 2, muted, missing file");
    EXPECT_EQ(ui::clipVisibleLengthMs(c, 13000), 1000);
    EXPECT_EQ(ui::clipVisibleLengthMs(c, 11000), 0);
    c.trimStartMs = 2000;
    // The slice is in fractions of the whole sound: trimmed by 2000 with 1000 shown of 10000 gives
    // 0.2 to 0.3. In the next case 2000 + 3000 passes the end at 4000, so it stops at 1.
    const auto slice = ui::clipWaveformSlice(c, 1000, 10000);
    EXPECT_DOUBLE_EQ(slice.from, 0.2);
    EXPECT_DOUBLE_EQ(slice.to, 0.3);
    EXPECT_EQ(ui::clipWaveformSlice(c, 3000, 4000).to, 1);
    EXPECT_TRUE(ui::acceptsAudioDrop({"application/x-tovasco-audio"}));
    EXPECT_TRUE(ui::acceptsAudioDrop({"text/uri-list"}));
    EXPECT_FALSE(ui::acceptsAudioDrop({"application/x-tovasco-asset", "text/plain"}));
}

TEST(FrameTracks, BarMarkerAndToggleTexts) {
    // 2.25 s lies halfway between two tenths and is expected to round up, to 2.3.
    auto frame = model::createFrameRecord([](model::Frame& f) { f.name = "Intro"; f.durationMs = 2250; });
    EXPECT_EQ(ui::frameBarName(frame), "Intro, 2.3s");
    EXPECT_EQ(ui::transitionMarkerName(frame, 0), "Add a transition after Intro");
    EXPECT_EQ(ui::transitionMarkerTitle(frame, 0), "Add a transition");
    frame.transitionOut.type = "fade";
    EXPECT_EQ(ui::transitionMarkerName(frame, 400), "Dissolve transition after Intro");
    EXPECT_EQ(ui::transitionMarkerTitle(frame, 400), "Dissolve, 0.40s");
    EXPECT_EQ(ui::clipLaneTooltip(true, true), "Hide clip lane");
    EXPECT_EQ(ui::clipLaneTooltip(false, false), "Show clip lane, ruler and time marker");
    EXPECT_EQ(ui::frameBarTop(0), 4);
    EXPECT_EQ(ui::frameBarTop(3), 48);
}

TEST(FramesStrip, ThumbnailSizesAndKeys) {
    // The width is 288 in every case and the height follows the canvas: 288 × 1920 / 1080 = 512. A
    // very flat canvas still gets 1 px, and a very tall one isn't capped.
    struct Case {
        double w, h;
        QSize size;
    } cases[] = {{1080, 1920, {288, 512}}, {1920, 1080, {288, 162}}, {1080, 1080, {288, 288}}, {4096, 16, {288, 1}},
                 {16, 4096, {288, 73728}}};
    for (const Case& c : cases) {
        model::Canvas canvas;
        canvas.width = c.w;
        canvas.height = c.h;
        EXPECT_EQ(ui::thumbnailSize(canvas), c.size) << c.w << "x" << c.h;
    }
    ui::ThumbnailInputs in{1080, 1920, {"i1", "i2"}, {"v1"}, 3, 1};
    EXPECT_EQ(ui::thumbnailKey(in), "1080|1920|i1,i2|v1|3|1");
    auto other = in;
    other.fontsVersion = 4;
    EXPECT_NE(ui::thumbnailKey(other), ui::thumbnailKey(in));
}

TEST(FramesStrip, CardAndNavigatorTexts) {
    const auto project = projectOf({2000, 500});
    const model::Frame& a = *project->frames[0];
    const model::Frame& b = *project->frames[1];
    EXPECT_EQ(ui::framesHeaderTotal(*project), "2 frames · 2.5s total");
    EXPECT_EQ(ui::framesHeaderCount(1), "1 frame");
    EXPECT_EQ(ui::frameCardName(a), "Frame 1, 2.0s");
    EXPECT_EQ(ui::frameNameTitle(a), "Frame 1 (double-click to rename)");
    EXPECT_EQ(ui::frameMenuName(a), "Frame 1 options");
    EXPECT_EQ(ui::deleteFrameLabel(1), "Delete (needs another frame)");
    EXPECT_EQ(ui::deleteFrameLabel(2), "Delete");
    EXPECT_EQ(ui::transitionButtonName(a, b), "Add transition between Frame 1 and Frame 2");
    EXPECT_EQ(ui::transitionButtonTitle(a), "Add a transition");
    auto withFade = a;
    withFade.transitionOut.type = "fade";
    EXPECT_EQ(ui::transitionButtonName(withFade, b), "Dissolve transition between Frame 1 and Frame 2");
    EXPECT_EQ(ui::transitionButtonTitle(withFade), "Dissolve");
    EXPECT_EQ(ui::navigatorPickerText(1, 2), "Frame 2 of 2");
    EXPECT_EQ(ui::navigatorPickerName(b, 1, 2), "Frame 2, frame 2 of 2");
    EXPECT_EQ(ui::navigatorEntryName(b), "Go to Frame 2");
    EXPECT_EQ(ui::navigatorEntryText(b, 1), "2. Frame 2");
    // Rows are 84 px high and at most three show: four entries take two rows, 168, while 30
    // entries stay at 252.
    struct Case {
        int count, height;
    } heights[] = {{9, 252}, {2, 84}, {1, 84}, {4, 168}, {30, 252}};
    for (const Case& c : heights) EXPECT_EQ(ui::navigatorGridHeight(c.count), c.height) << c.count;
}

}  // namespace
}  // namespace tovasco
