// Adding videos and using them as frame backgrounds, with the stores passed
// in: the notices these commands raise and the steps their actions take.

#include "document/factories.h"
#include "document/frame_commands.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/notices.h"
#include "document/ui_state.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace tovasco::model;

namespace {

// Each test builds an Editor, whose frames have the given lengths, and passes its stores and
// notice signal to the frame commands. Notices raised by a command are copied into a vector, where
// the test reads the text and runs the stored action, as a click on the button would. Results are
// then read back from the current project, the UI state and the length of the undo history. The
// signal's handler captures this, so an Editor must stay at the address where it was built.
struct Editor {
    explicit Editor(std::vector<double> frameLengths = {3000}) {
        // The frames that createProject supplies are cleared first, so the frame count and indexes
        // match frameLengths exactly: {3000, 12400} gives frame 0 of 3 s and frame 1 of 12.4 s.
        store.reset(createProject([&](Project& p) {
            p.frames.clear();
            for (double ms : frameLengths) p.frames.push_back(createFrame([&](Frame& f) { f.durationMs = ms; }));
        }));
        connection = raised.raised.connect([this](const Notice& n) { notices.push_back(n); });
    }
    // The reference points into the current project snapshot. A command that changes something
    // swaps in another snapshot, so the tests call frame() again after each change instead of
    // keeping the result.
    const Frame& frame(size_t i) const { return *store.project()->frames.at(i); }

    ProjectStore store;
    EditorUiStore ui;
    Notices raised;
    std::vector<Notice> notices;
    // Declared last and so destroyed first, before the vector that its handler writes to.
    tovasco::base::Connection connection;
};

VideoAssetInfo video(double durationMs) { return VideoAssetInfo{"v1", "Clip", 1920, 1080, durationMs}; }

}  // namespace

TEST(AddVideoLayer, OffersToMatchTheFrameOnlyWhenTheLengthsDifferByMoreThan100Ms) {
    struct Case {
        double videoMs;
        QString title;  // empty: no offer
        QString description;
    };
    // The limit itself raises no offer: 3100 and 2900 are exactly 100 ms from the 3000 ms frame,
    // while 3101 and 2899 are 101 ms away. A 90000 ms video is announced as 60.0 s, so the title
    // shows a capped length and not the file's own.
    const std::vector<Case> cases{
        {12400, "Video is 12.4 s long", "This frame is 3.0 s. Match it to the video?"},
        {3050, {}, {}},
        {3100, {}, {}},
        {2900, {}, {}},
        {2899, "Video is 2.9 s long", "This frame is 3.0 s. Match it to the video?"},
        {3101, "Video is 3.1 s long", "This frame is 3.0 s. Match it to the video?"},
        {90000, "Video is 60.0 s long", "This frame is 3.0 s. Match it to the video?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.videoMs);
        // A fresh Editor for each case keeps an earlier notice or layer out of the next count.
        Editor e;
        LayerPtr layer = addVideoLayer(e.store, e.ui, e.raised, video(c.videoMs));
        ASSERT_TRUE(layer);
        // The rows without an offer stop here, since notices[0] does not exist for them.
        if (c.title.isEmpty()) {
            EXPECT_TRUE(e.notices.empty());
            continue;
        }
        ASSERT_EQ(e.notices.size(), 1u);
        EXPECT_EQ(e.notices[0].title, c.title);
        EXPECT_EQ(e.notices[0].description, c.description);
        EXPECT_EQ(e.notices[0].actionLabel, "Match frame length");
        ASSERT_TRUE(e.notices[0].action);
    }
}

TEST(AddVideoLayer, AddsOneSelectedStepAndTheOfferMatchesTheFrameAsAnotherStep) {
    Editor e;
    LayerPtr layer = addVideoLayer(e.store, e.ui, e.raised, video(12400), Point{300.4, 200.6});
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->type, LayerType::Video);
    EXPECT_EQ(layer->assetId, "v1");
    // The given point is the layer's centre: half the size is taken off first and the result is
    // then rounded, so the fractional 300.4 still ends on a whole pixel.
    EXPECT_EQ(layer->x, std::round(300.4 - layer->width / 2));
    EXPECT_EQ(layer->y, std::round(200.6 - layer->height / 2));
    EXPECT_EQ(e.frame(0).layers.back()->id, layer->id);
    EXPECT_EQ(e.ui.state().selectedLayerIds, std::vector<QString>{layer->id});
    // Adding the layer and selecting it cost a single undo step.
    EXPECT_EQ(e.store.history().past.size(), 1u);

    ASSERT_EQ(e.notices.size(), 1u);
    e.notices[0].action();
    EXPECT_EQ(e.frame(0).durationMs, 12400);
    EXPECT_EQ(e.store.history().past.size(), 2u);
    // Once matched, the action changes nothing.
    e.notices[0].action();
    EXPECT_EQ(e.store.history().past.size(), 2u);
    // This takes back the frame length alone. The layer was added in the step before, so it is
    // still there.
    e.store.undo();
    EXPECT_EQ(e.frame(0).durationMs, 3000);
    EXPECT_EQ(e.frame(0).layers.size(), 1u);
}

TEST(AddVideoLayer, WithoutTheOfferAndById) {
    Editor e;
    // The lengths differ by 9400 ms, so offerMatch = false is what keeps the notice away.
    EXPECT_TRUE(addVideoLayer(e.store, e.ui, e.raised, video(12400), std::nullopt, AddVideoOptions{.offerMatch = false}));
    EXPECT_TRUE(e.notices.empty());

    const VideoAssetLookup videos = [](const QString& id) -> std::optional<VideoAssetInfo> {
        if (id == "v1") return video(12400);
        return std::nullopt;
    };
    const ProjectPtr before = e.store.project();
    // The lookup knows no "photo", so nothing is added. Comparing the project pointers shows that
    // the store did not even swap in an equal copy.
    EXPECT_FALSE(addVideoLayerById(e.store, e.ui, e.raised, videos, "photo"));
    EXPECT_EQ(e.store.project(), before);
    EXPECT_TRUE(e.notices.empty());

    LayerPtr byId = addVideoLayerById(e.store, e.ui, e.raised, videos, "v1", Point{540, 540});
    ASSERT_TRUE(byId);
    // The frame already holds a layer made from the same "Clip" asset, so the second one gets a
    // number.
    EXPECT_EQ(byId->name, "Clip 2");
    EXPECT_EQ(e.notices.size(), 1u);
}

TEST(AddVideoLayer, GoesIntoTheEnteredGroup) {
    Editor e;
    Layer group = createLayerBase("Group", e.store.project()->canvas);
    group.type = LayerType::Group;
    LayerPtr added = addLayer(e.store, e.ui, group);
    ASSERT_TRUE(added);
    e.ui.setEnteredGroupId(added->id);
    LayerPtr layer = addVideoLayer(e.store, e.ui, e.raised, video(3000));
    ASSERT_TRUE(layer);
    // The frame still has one top-level layer, the group; the video went into its children because
    // the group was entered beforehand.
    ASSERT_EQ(e.frame(0).layers.size(), 1u);
    ASSERT_EQ(e.frame(0).layers[0]->children.size(), 1u);
    EXPECT_EQ(e.frame(0).layers[0]->children[0]->id, layer->id);
}

TEST(OfferMatchFrameLength, UsesTheFrameThatHoldsTheLayer) {
    Editor e({3000, 12400});
    e.ui.setActiveFrame(e.frame(1).id);
    LayerPtr layer = addVideoLayer(e.store, e.ui, e.raised, video(12450));
    EXPECT_TRUE(e.notices.empty());  // a 12.4 s frame for a 12.45 s video
    // Frame 0 is made active while the layer stays in frame 1. An offer based on the active frame
    // would read 3.0 s here instead of 12.4 s.
    e.ui.setActiveFrame(e.frame(0).id);
    EXPECT_TRUE(offerMatchFrameLength(e.store, e.raised, *layer, video(20000)));
    ASSERT_EQ(e.notices.size(), 1u);
    EXPECT_EQ(e.notices[0].description, "This frame is 12.4 s. Match it to the video?");
    e.notices[0].action();
    EXPECT_EQ(e.frame(1).durationMs, 20000);
    EXPECT_EQ(e.frame(0).durationMs, 3000);
    EXPECT_FALSE(matchFrameToVideo(e.store, "missing", 5000));
}

TEST(UseVideoAsBackground, CopiesTheSettingsAndOffersToRemoveTheLayerAsOneStep) {
    Editor e({3000, 3000});
    // Without the length offer, the background notice is the first in the vector, which the checks
    // below rely on.
    LayerPtr layer = addVideoLayer(e.store, e.ui, e.raised, video(10000), std::nullopt, {.offerMatch = false});
    e.store.apply([&](Project& p) {
        updateFrameById(p, p.frames[0]->id, [&](Frame& f) {
            f.layers = updateLayerById(f.layers, layer->id, [](Layer& l) {
                l.trimStartMs = 1000;
                l.trimEndMs = 4000;
                l.loop = true;
                l.volume = 0.5;
                l.muted = true;
                l.fit = "contain";
            });
        });
    });
    // Counted after the setup, so the checks can expect one more step for the background and a
    // second one for the removal.
    const size_t steps = e.store.history().past.size();

    ASSERT_TRUE(useVideoAsBackground(e.store, e.ui, e.raised, layer->id));
    const Fill& bg = e.frame(0).background;
    EXPECT_EQ(bg.type, FillType::Video);
    EXPECT_EQ(bg.assetId, "v1");
    EXPECT_EQ(bg.trimStartMs, 1000);
    EXPECT_EQ(bg.trimEndMs, 4000);
    EXPECT_TRUE(bg.loop);
    EXPECT_EQ(bg.volume, 0.5);
    EXPECT_TRUE(bg.muted);
    EXPECT_EQ(bg.fit, "contain");
    EXPECT_EQ(e.frame(1).background.type, FillType::Solid);
    EXPECT_EQ(e.store.history().past.size(), steps + 1);
    EXPECT_EQ(e.frame(0).layers.size(), 1u);  // the layer stays

    ASSERT_EQ(e.notices.size(), 1u);
    // This refers into the notices vector, so it holds only as long as no new notice makes the
    // vector move its contents.
    const Notice& n = e.notices[0];
    EXPECT_EQ(n.title, "Video set as the frame background");
    EXPECT_EQ(n.description, "The layer is still there, so its sound plays twice until you remove one.");
    EXPECT_EQ(n.actionLabel, "Remove layer");
    ASSERT_TRUE(n.action);

    // The layer is selected again so that the action has a selection to clear; a removed layer's
    // id must not stay selected.
    e.ui.setSelection({layer->id});
    n.action();
    EXPECT_TRUE(e.frame(0).layers.empty());
    EXPECT_EQ(e.frame(0).background.assetId, "v1");
    EXPECT_TRUE(e.ui.state().selectedLayerIds.empty());
    EXPECT_EQ(e.store.history().past.size(), steps + 2);
    // Only the removal is undone: the background was set in a step of its own and stays.
    e.store.undo();
    EXPECT_EQ(e.frame(0).layers.size(), 1u);
    EXPECT_EQ(e.frame(0).background.assetId, "v1");

    // The action removes the layer from its own frame, whichever is active.
    e.ui.setActiveFrame(e.frame(1).id);
    n.action();
    EXPECT_TRUE(e.frame(0).layers.empty());
}

TEST(UseVideoAsBackground, RefusesLayersThatAreNoVideos) {
    Editor e;
    LayerPtr rect = addLayer(e.store, e.ui, createRectLayer(e.store.project()->canvas));
    const ProjectPtr before = e.store.project();
    // Two ways to be refused: a layer that exists but is a rectangle, and an id that no layer has.
    EXPECT_FALSE(useVideoAsBackground(e.store, e.ui, e.raised, rect->id));
    EXPECT_FALSE(useVideoAsBackground(e.store, e.ui, e.raised, "missing"));
    EXPECT_EQ(e.store.project(), before);
    EXPECT_TRUE(e.notices.empty());
}
