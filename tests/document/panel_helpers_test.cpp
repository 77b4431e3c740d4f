// What the layers panel, the timeline and the animation panel ask of the
// document and the UI state: list clicks, the playhead inside the active
// frame, whether the whole project plays.

#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/ui_state.h"

#include <gtest/gtest.h>

using namespace tovasco::model;

namespace {

// The flags default to a plain click, so a case writes {"c"} for a click and {"c", true} for one
// with shift.
struct Click {
    QString id;
    bool shift = false;
    bool toggle = false;
};

std::vector<QString> ids(std::initializer_list<const char*> list) {
    std::vector<QString> out;
    for (const char* s : list) out.emplace_back(QString::fromLatin1(s));
    return out;
}

}  // namespace

TEST(SelectLayerInList, ShiftSelectsRangesFromTheAnchorAndCtrlToggles) {
    struct Case {
        const char* name;
        std::vector<Click> clicks;
        std::vector<QString> selection;
        // The anchor is the row a shift click measures its range from. Plain and toggle clicks
        // move it, even a toggle that deselects the row; a shift click sets it only if there is
        // none or it is no longer listed.
        std::optional<QString> anchor;
    };
    // A shift click replaces the selection with the range: after b and shift d, shift a leaves a
    // and b. With toggle held too, the range is added: new rows go behind the selected ones
    // without repeats, so b, d and then c give b, d, c and not list order.
    const std::vector<Case> cases{
        {"plain click", {{"c"}}, ids({"c"}), "c"},
        {"plain click replaces", {{"a"}, {"d"}}, ids({"d"}), "d"},
        {"range down", {{"b"}, {"d", true}}, ids({"b", "c", "d"}), "b"},
        {"range up, in list order", {{"d"}, {"b", true}}, ids({"b", "c", "d"}), "d"},
        {"the anchor stays", {{"b"}, {"d", true}, {"a", true}}, ids({"a", "b"}), "b"},
        {"range onto the anchor", {{"c"}, {"c", true}}, ids({"c"}), "c"},
        {"toggle adds", {{"a"}, {"c", false, true}}, ids({"a", "c"}), "c"},
        {"toggle removes", {{"a"}, {"c", false, true}, {"a", false, true}}, ids({"c"}), "a"},
        {"toggle the last one off", {{"a"}, {"a", false, true}}, {}, "a"},
        {"shift with toggle adds the range",
         {{"a"}, {"c", false, true}, {"e", true, true}},
         ids({"a", "c", "d", "e"}),
         "c"},
        {"shift with toggle keeps what is selected",
         {{"b"}, {"d", false, true}, {"c", true, true}},
         ids({"b", "d", "c"}),
         "d"},
        {"shift without an anchor", {{"c", true}, {"e", true}}, ids({"c", "d", "e"}), "c"},
        {"shift and toggle without an anchor", {{"c", true, true}}, ids({"c"}), "c"},
        {"an anchor no longer listed", {{"x"}, {"c", true}}, ids({"c"}), "c"},
    };
    const std::vector<QString> ordered = ids({"a", "b", "c", "d", "e"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty selection and no anchor. The anchor is declared outside
        // the click loop because it has to carry over from one click to the next.
        EditorUiStore ui;
        LayerListAnchor anchor;
        for (const Click& k : c.clicks) selectLayerInList(ui, anchor, k.id, {k.shift, k.toggle}, ordered);
        EXPECT_EQ(ui.state().selectedLayerIds, c.selection);
        EXPECT_EQ(anchor.layerId, c.anchor);
    }
}

TEST(SelectLayerInList, ChoosingLayersClosesTheTransitionPanel) {
    EditorUiStore ui;
    LayerListAnchor anchor;
    ui.openTransition("frame-1");
    // A click in the list must have the same side effect on the transition panel as setting a
    // selection directly.
    selectLayerInList(ui, anchor, "a", {}, ids({"a"}));
    EXPECT_FALSE(ui.state().transitionFrameId);
}

TEST(PlayheadInActiveFrame, FrameScopeReadsTheClockProjectScopeConvertsAndClamps) {
    // Frames of 3 s and 2 s with a 500 ms fade between them: the second
    // frame starts at 2.5 s.
    ProjectStore store(createProject([](Project& p) {
        // Clearing first makes sure that these two frames are the only ones, so the start times
        // below hold.
        p.frames.clear();
        p.frames.push_back(createFrame([](Frame& f) {
            f.id = "one";
            f.durationMs = 3000;
            f.transitionOut.type = "fade";
            f.transitionOut.durationMs = 500;
        }));
        p.frames.push_back(createFrame([](Frame& f) {
            f.id = "two";
            f.durationMs = 2000;
        }));
    }));
    struct Case {
        std::optional<QString> activeFrame;
        PlaybackReading clock;
        double expected;
    };
    // The clock's last flag means project time, the one before it that it is playing. Project time
    // has the frame's start taken off and is held within the frame: for "two", 3500 - 2500 = 1000,
    // 2000 gives 0 and 9000 gives 2000. Frame time passes through unclamped, so 9999 stays
    // although the frame lasts 2000.
    const std::vector<Case> cases{
        {"two", {1234, false, false}, 1234},   // frame scope: the clock's own time
        {"two", {9999, true, false}, 9999},
        {"one", {2000, false, true}, 2000},
        {"two", {2000, false, true}, 0},       // before the frame: its start
        {"two", {3500, true, true}, 1000},
        {"two", {9000, false, true}, 2000},    // after the frame: its end
        {"one", {4000, false, true}, 3000},
        {"gone", {1500, false, true}, 1500},   // an unknown frame is the first
        {std::nullopt, {2600, true, true}, 2600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock.timeMs);
        EditorUiStore ui;
        ui.setActiveFrame(c.activeFrame);
        EXPECT_EQ(activeFrameTimeMs(store, ui, c.clock), c.expected);
    }
}

TEST(PlayheadInActiveFrame, OnlyAPlayingProjectClockPlaysTheProject) {
    // Both flags are needed: a paused project clock and a clock playing a single frame do not
    // count.
    EXPECT_TRUE(isProjectPlaying({0, true, true}));
    EXPECT_FALSE(isProjectPlaying({0, false, true}));
    EXPECT_FALSE(isProjectPlaying({0, true, false}));
    EXPECT_FALSE(isProjectPlaying({0, false, false}));
}
