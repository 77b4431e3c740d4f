/*
 * Tests the project store with its undo history, the sharing of records between successive
 * documents, and the tracker that tells whether a document differs from the saved one. Documents
 * are reached through shared pointers to records that are replaced rather than altered, so most
 * checks compare pointers: equal ones prove that nothing was rebuilt. An edit goes through apply,
 * which puts the old document on the past list and clears the redo list, unless the recipe changes
 * nothing. Between the begin and end of a transaction the edits are visible at once, but they
 * become a single step only at the end.
 */
#include "document/dirty.h"
#include "document/edit.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/json_io.h"

#include <gtest/gtest.h>

using namespace tovasco::model;

namespace {

ProjectPtr projectWithLayers(int frames, int layers) {
    return createProject([&](Project& p) {
        // Drops whatever frames createProject has supplied, so that the document holds exactly the
        // number asked for.
        p.frames.clear();
        for (int f = 0; f < frames; ++f) {
            p.frames.push_back(createFrame([&](Frame& fr) {
                for (int l = 0; l < layers; ++l)
                    fr.layers.push_back(std::make_shared<const Layer>(createRectLayer(p.canvas)));
            }));
        }
    });
}

// Rebuilds the first frame and its first layer and leaves the rest shared. Passing the x the layer
// already has makes this a change of nothing, which several tests use.
void moveFirstLayer(ProjectStore& store, double x) {
    store.apply([&](Project& p) {
        p.frames[0] = update(p.frames[0], [&](Frame& f) {
            f.layers[0] = update(f.layers[0], [&](Layer& l) { l.x = x; });
        });
    });
}

}  // namespace

TEST(History, KeepsAtMostOneHundredSteps) {
    ProjectStore store(projectWithLayers(1, 1));
    const ProjectPtr first = store.project();
    // One edit more than the limit. The oldest entry falls off, so undoing everything ends at the
    // result of the first edit, x = 1.
    for (int i = 1; i <= 101; ++i) moveFirstLayer(store, i);
    EXPECT_EQ(store.history().past.size(), 100u);
    while (store.canUndo()) store.undo();
    EXPECT_EQ(store.project()->frames[0]->layers[0]->x, 1);  // the very first document is gone
    EXPECT_NE(store.project(), first);
}

TEST(History, NoOpChangeKeepsEverything) {
    ProjectStore store(projectWithLayers(1, 1));
    moveFirstLayer(store, 10);
    // The undo leaves a redo step, which a change that was wrongly recorded would wipe out.
    store.undo();
    ASSERT_TRUE(store.canRedo());
    const ProjectPtr before = store.project();
    const auto past = store.history().past;
    moveFirstLayer(store, store.project()->frames[0]->layers[0]->x);  // same value
    store.apply([](Project&) {});
    EXPECT_EQ(store.project(), before);
    EXPECT_EQ(store.history().past, past);
    EXPECT_TRUE(store.canRedo());
}

TEST(History, Transactions) {
    ProjectStore store(projectWithLayers(1, 1));
    const ProjectPtr base = store.project();

    store.beginTransaction();
    moveFirstLayer(store, 1);
    // Begins are not counted: the single end below closes the transaction although it was begun
    // twice.
    store.beginTransaction();  // does not move the base
    moveFirstLayer(store, 2);
    EXPECT_FALSE(store.canUndo());
    store.undo();  // ignored while open
    EXPECT_EQ(store.project()->frames[0]->layers[0]->x, 2);
    store.endTransaction();
    EXPECT_EQ(store.history().past.size(), 1u);
    // The step leads back to the document of the first begin, not to the one with x = 1 that was
    // current at the second.
    EXPECT_EQ(store.history().past.back(), base);

    store.beginTransaction();
    // A transaction without edits must not leave a step that undoes nothing.
    store.endTransaction();
    EXPECT_EQ(store.history().past.size(), 1u);

    const ProjectPtr atBegin = store.project();
    store.beginTransaction();
    moveFirstLayer(store, 50);
    store.cancelTransaction();
    EXPECT_EQ(store.project(), atBegin);
    EXPECT_EQ(store.history().past.size(), 1u);
}

TEST(History, GuardCancelsOnEveryExitPath) {
    ProjectStore store(projectWithLayers(1, 1));
    const ProjectPtr base = store.project();
    try {
        // The exception leaves the block before any commit, so the guard's destructor cancels
        // while the stack unwinds.
        TransactionGuard tx(store);
        moveFirstLayer(store, 7);
        throw std::runtime_error("failed half way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(store.inTransaction());
    EXPECT_EQ(store.project(), base);
    {
        TransactionGuard tx(store);
        moveFirstLayer(store, 7);
        moveFirstLayer(store, 8);
        // Without this call the destructor would cancel here too. With it, the two moves become
        // one step.
        tx.commit();
    }
    EXPECT_EQ(store.history().past.size(), 1u);
}

TEST(History, ThrowingRecipeLeavesStoreAlone) {
    ProjectStore store(projectWithLayers(1, 1));
    const ProjectPtr base = store.project();
    EXPECT_THROW(store.apply([](Project& p) {
        // The name is changed before the throw on purpose: a store that let the recipe work on the
        // current document itself would be left half edited.
        p.name = "changed";
        throw std::runtime_error("no");
    }),
                 std::runtime_error);
    EXPECT_EQ(store.project(), base);
    EXPECT_FALSE(store.canUndo());
}

TEST(History, NewChangeClearsRedoAndSignalsFire) {
    ProjectStore store(projectWithLayers(1, 1));
    int signals = 0;
    auto conn = store.changed.connect([&](const ProjectPtr&) { ++signals; });
    moveFirstLayer(store, 1);
    store.undo();
    moveFirstLayer(store, 2);
    EXPECT_FALSE(store.canRedo());
    // The three signals are the first move, the undo and the second move.
    EXPECT_EQ(signals, 3);
    moveFirstLayer(store, 2);  // nothing changes: no signal
    EXPECT_EQ(signals, 3);
}

TEST(StructuralSharing, AnEditSharesEverythingElse) {
    ProjectStore store(projectWithLayers(3, 4));
    const ProjectPtr before = store.project();
    moveFirstLayer(store, 999);
    const ProjectPtr after = store.project();
    ASSERT_NE(before, after);
    EXPECT_NE(before->frames[0], after->frames[0]);
    EXPECT_NE(before->frames[0]->layers[0], after->frames[0]->layers[0]);
    // Pointer comparison: the other layers of the edited frame, and below them the other frames,
    // are the same records in both documents.
    for (size_t l = 1; l < 4; ++l) EXPECT_EQ(before->frames[0]->layers[l], after->frames[0]->layers[l]);
    for (size_t f = 1; f < 3; ++f) EXPECT_EQ(before->frames[f], after->frames[f]);
}

TEST(StructuralSharing, UpdateLayerByIdFindsNestedLayers) {
    const Canvas c = defaultCanvas();
    auto leaf = std::make_shared<const Layer>(createRectLayer(c));
    auto other = std::make_shared<const Layer>(createEllipseLayer(c));
    Layer g = createRectLayer(c);
    g.type = LayerType::Group;
    g.children = {leaf};
    LayerList list = {std::make_shared<const Layer>(g), other};
    LayerList next = updateLayerById(list, leaf->id, [](Layer& l) { l.opacity = 0.5; });
    // The group itself was not edited, but it holds the changed child and therefore has to be a
    // new record. The ellipse beside it is reused.
    EXPECT_NE(next[0], list[0]);
    EXPECT_EQ(next[1], list[1]);
    EXPECT_EQ(next[0]->children[0]->opacity, 0.5);
    // With an unknown id the recipe touches no layer, and the list comes back with the same
    // pointers.
    EXPECT_EQ(updateLayerById(list, "missing", [](Layer& l) { l.opacity = 0; }), list);
}

TEST(Dirty, FollowsTheSignature) {
    DirtyTracker dirty;
    auto images = std::make_shared<const AssetNameList>();
    // The source reads the variable each time it is asked, so assigning a new list to images later
    // is enough to change the answer.
    dirty.setAssetSource([&] { return DirtyAssets{images, nullptr, nullptr, nullptr}; });
    ProjectStore store(projectWithLayers(1, 1));
    EXPECT_FALSE(dirty.isProjectDirty(store.project()));  // the first question adopts the document
    dirty.markSaved(*store.project());
    const double x = store.project()->frames[0]->layers[0]->x;
    moveFirstLayer(store, x + 10);
    EXPECT_TRUE(dirty.isProjectDirty(store.project()));
    moveFirstLayer(store, x);  // changed back by hand
    // The document is a new record here but has the saved content, so the tracker cannot be
    // comparing pointers alone.
    EXPECT_FALSE(dirty.isProjectDirty(store.project()));
    // Two undos for the two moves lead back to the document that was saved.
    store.undo();
    store.undo();
    EXPECT_FALSE(dirty.isProjectDirty(store.project()));

    images = std::make_shared<const AssetNameList>(AssetNameList{{"img-1", "photo.png"}});
    EXPECT_TRUE(dirty.isProjectDirty(store.project()));  // an unused import still counts

    dirty.markSaved(*store.project());
    EXPECT_FALSE(dirty.isProjectDirty(store.project()));
    // Makes the project dirty although its content still equals what was just saved.
    dirty.markUnsaved();
    EXPECT_TRUE(dirty.isProjectDirty(store.project()));
    const int revision = dirty.revision();
    dirty.markSaved(*store.project());
    EXPECT_EQ(dirty.revision(), revision + 1);
}
