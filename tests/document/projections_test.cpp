// Subscriptions to a part of the stores, and a gesture as one transaction.

#include "document/factories.h"
#include "document/layer_tree.h"
#include "document/projections.h"
#include "support/editor_stores.h"

#include <gtest/gtest.h>

using namespace tovasco::model;

namespace {

// x defaults to 0, and the layer test counts on it: moving "a" to 0 must be no change.
LayerPtr rect(const QString& id, double x = 0) {
    return freeze(createRectLayer(defaultCanvas(), [&](Layer& l) {
        l.id = id;
        l.x = x;
    }));
}

class Projections : public tovasco::testing::EditorStoresTest {
protected:
    // Two frames: "a" and "b" in the first, "c" in the second.
    void SetUp() override {
        // The order of the frames matters. The tests begin without choosing a frame, so "f1" is
        // active because it comes first, and "a" and "b" can be found through the active frame.
        store.reset(createProject([](Project& p) {
            p.frames = {createFrame([](Frame& f) {
                            f.id = "f1";
                            f.layers = {rect("a"), rect("b")};
                        }),
                        createFrame([](Frame& f) {
                            f.id = "f2";
                            f.layers = {rect("c")};
                        })};
        }));
    }
    // Each call that alters x outside a transaction is one undo step. Writing the x a layer
    // already has leaves the same document and adds no step.
    void moveLayer(const QString& frameId, const QString& id, double x) {
        store.apply([&](Project& p) {
            updateFrameById(p, frameId,
                            [&](Frame& f) { f.layers = updateLayerById(f.layers, id, [&](Layer& l) { l.x = x; }); });
        });
    }
};

}  // namespace

TEST_F(Projections, TheActiveFrameCallsOnlyWhenItsRecordChanges) {
    std::vector<QString> seen;
    // The connection has to stay in a variable, since destroying it ends the subscription.
    auto c = watchActiveFrame(store, ui, [&](const FramePtr& f) { seen.push_back(f ? f->id : QString()); });
    moveLayer("f2", "c", 10);          // another frame
    ui.setViewport({2, 0, 0, false});  // another part of the UI state
    ui.setActiveFrame("f1");           // the same frame as before (the first one)
    EXPECT_TRUE(seen.empty());
    moveLayer("f1", "a", 10);
    ui.setActiveFrame("f2");
    // One call comes from the edit inside "f1" and one from the switch to "f2". Subscribing alone
    // made no call, as the empty list above shows.
    EXPECT_EQ(seen, (std::vector<QString>{"f1", "f2"}));
}

TEST_F(Projections, ALayerCallsOnlyForItselfAndOnceWhenItGoes) {
    std::vector<double> seen;
    int gone = 0;
    // A null pointer is how the callback learns that the layer is no longer there.
    auto c = watchLayer(store, ui, "a", [&](const LayerPtr& l) {
        if (l) seen.push_back(l->x);
        else ++gone;
    });
    moveLayer("f1", "b", 50);
    moveLayer("f1", "a", 0);  // no change at all: the same document
    EXPECT_TRUE(seen.empty());
    moveLayer("f1", "a", 20);
    ui.setSelection({"a"});
    ui.setSelection({});
    deleteSelection(store, ui);  // nothing selected
    ui.setSelection({"a"});
    deleteSelection(store, ui);
    // This edit changes the document while "a" is absent. The absence has been reported once
    // already, so gone has to stay at 1.
    moveLayer("f1", "b", 60);
    EXPECT_EQ(seen, std::vector<double>{20});
    EXPECT_EQ(gone, 1);
    store.undo();  // b's move: a is still gone
    EXPECT_EQ(seen, std::vector<double>{20});
    // The history held a to 20, the deletion, then b to 60, so the second undo is the one that
    // reaches the deletion.
    store.undo();  // the deletion: a is back, the same record as before
    EXPECT_EQ(seen, (std::vector<double>{20, 20}));
}

TEST_F(Projections, SelectionAndViewportCallOnlyForTheirOwnValues) {
    int selections = 0, viewports = 0;
    auto s = watchSelection(ui, [&](const std::vector<QString>&) { ++selections; });
    auto v = watchViewport(ui, [&](const Viewport&) { ++viewports; });
    ui.setSelection({"a"});
    ui.setSelection({"a"});
    ui.setViewport({1.5, 10, 0, false});
    ui.setViewport({1.5, 10, 0, false});
    ui.setLeftTab("media");
    moveLayer("f1", "a", 5);
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(viewports, 1);
    // Ending the subscription by hand: the selection still changes below, but the count stays at
    // 1.
    s.reset();
    ui.setSelection({"b"});
    EXPECT_EQ(selections, 1);
}

TEST_F(Projections, ASubscriberMayEndItsOwnSubscription) {
    // The optional is declared before the callback so that the callback can destroy the connection
    // while it is itself being called.
    std::optional<tovasco::base::Connection> c;
    int calls = 0;
    c = watchSelection(ui, [&](const std::vector<QString>&) {
        ++calls;
        c.reset();
    });
    ui.setSelection({"a"});
    ui.setSelection({"b"});
    EXPECT_EQ(calls, 1);
}

TEST_F(Projections, AnEmptyTransactionTellsDocumentSubscribersNothing) {
    int documents = 0, histories = 0;
    auto d = store.changed.connect([&](const ProjectPtr&) { ++documents; });
    auto h = store.historyChanged.connect([&] { ++histories; });
    store.beginTransaction();
    store.endTransaction();
    store.beginTransaction();
    store.cancelTransaction();
    {
        TransactionGuard guard(store);
        // Begin and commit signal once each. The guard's destructor must add nothing after a
        // commit, or the total of 2 for each of the three transactions would be exceeded.
        guard.commit();
    }
    EXPECT_EQ(documents, 0);
    EXPECT_EQ(histories, 6);  // whatever shows undo and redo still hears of it
}

TEST_F(Projections, ADragIsOneTransactionAndOneUndoStep) {
    ui.setSelection({"a"});
    const ProjectPtr start = store.project();
    int documents = 0;
    auto d = store.changed.connect([&](const ProjectPtr&) { ++documents; });
    {
        TransactionGuard drag(store);
        // The last step leaves "a" at x = 30 * 4 = 120 and y = 30 * 2 = 60.
        for (int step = 1; step <= 30; ++step)
            setLayerBoxes(store, ui, {LayerBox{"a", step * 4.0, step * 2.0, {}, {}, {}}});
        drag.commit();
    }
    EXPECT_EQ(documents, 30);  // the stage follows every move
    EXPECT_EQ(store.history().past.size(), 1u);
    EXPECT_EQ(findActiveLayer(store, ui, "a")->x, 120);
    EXPECT_EQ(findActiveLayer(store, ui, "a")->y, 60);
    store.undo();
    // Compares pointers: undo brings back the very document held before the drag, not an equal
    // copy.
    EXPECT_EQ(store.project(), start);
    store.redo();
    EXPECT_EQ(findActiveLayer(store, ui, "a")->x, 120);

    // Escape: a cancelled drag puts everything back and leaves no step.
    const ProjectPtr before = store.project();
    const auto past = store.history().past;
    const auto future = store.history().future;
    {
        // There is no commit in this block, so the guard cancels when it goes out of scope.
        TransactionGuard drag(store);
        for (int step = 1; step <= 10; ++step) setLayerBoxes(store, ui, {LayerBox{"a", -step * 3.0, 0, {}, {}, {}}});
        EXPECT_EQ(findActiveLayer(store, ui, "a")->x, -30);
        EXPECT_FALSE(store.canUndo());  // no undo in the middle of a gesture
    }
    EXPECT_EQ(store.project(), before);
    EXPECT_EQ(store.history().past, past);
    EXPECT_EQ(store.history().future, future);
}
