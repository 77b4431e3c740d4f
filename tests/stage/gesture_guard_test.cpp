// A stage gesture is one transaction, and never ends one it didn't open.
#include "document/factories.h"
#include "document/history.h"
#include "features/stage/gesture_guard.h"

#include <gtest/gtest.h>

using namespace tovasco;

namespace {
void rename(model::ProjectStore& store, const QString& name) {
    store.apply([&](model::Project& p) { p.name = name; });
}
}  // namespace

TEST(GestureGuard, OwnsItsTransactionOrLeavesTheOpenOneAlone) {
    model::ProjectStore store(model::createProject());
    const auto start = store.project();
    {
        ui::GestureGuard g(&store, {});
        rename(store, "a");
        rename(store, "b");
        g.commit();
    }
    EXPECT_EQ(store.project()->name, "b");
    store.undo();
    EXPECT_EQ(store.project(), start);  // one step

    int reverted = 0;
    {
        ui::GestureGuard g(&store, [&] { ++reverted; });
        rename(store, "c");
    }  // destroyed: cancelled
    EXPECT_EQ(reverted, 1);
    EXPECT_EQ(store.project(), start);
    EXPECT_FALSE(store.inTransaction());

    // Inside a transaction another part opened, the gesture neither ends
    // nor drops it: the owner decides.
    {
        model::TransactionGuard outer(store);
        rename(store, "outer");
        {
            ui::GestureGuard g(&store, {});
            rename(store, "inner");
            g.cancel();
        }
        EXPECT_TRUE(store.inTransaction());
        EXPECT_EQ(store.project()->name, "inner");
        outer.commit();
    }
    EXPECT_EQ(store.project()->name, "inner");
    store.undo();
    EXPECT_EQ(store.project(), start);
}
