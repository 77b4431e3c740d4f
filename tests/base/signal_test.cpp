/*
 * Pins down what a Signal does when its subscribers change the subscriber list, or destroy the
 * signal, in the middle of an emit. The tests log the calls and compare their order: subscribers
 * run in order of connection, one disconnected before its turn is skipped, and one added during an
 * emit waits for the next. A subscription lasts as long as its Connection, or as the QObject given
 * as its owner.
 */
#include "base/signal.h"

#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using tovasco::base::Connection;
using tovasco::base::Signal;

namespace {

// A subscriber that owns its connection, as a panel does.
struct Panel {
    Panel(Signal<int>& signal, std::vector<std::string>& log, std::string name, std::function<void()> extra = {})
        : name(std::move(name)) {
        // The slot captures this, so a Panel must stay at one address while connected; the tests
        // hold rebuilt panels through unique_ptr.
        connection = signal.connect([this, &log, extra](int) {
            // The name is logged before extra runs, because extra may destroy this Panel, and name
            // with it.
            log.push_back(this->name);
            if (extra) extra();
        });
    }
    std::string name;
    // Declared after name, so it is destroyed first and the slot is disconnected while name still
    // exists.
    Connection connection;
};

}  // namespace

TEST(Signal, CallsSubscribersInOrderUntilTheyDisconnect) {
    Signal<int> signal;
    std::vector<int> seen;
    Connection a = signal.connect([&](int v) { seen.push_back(v); });
    Connection b = signal.connect([&](int v) { seen.push_back(v * 10); });
    signal.emit(1);
    b.reset();
    signal.emit(2);
    EXPECT_EQ(seen, (std::vector<int>{1, 10, 2}));
    EXPECT_EQ(signal.size(), 1u);
    { Connection scoped = std::move(a); }
    // The move handed the subscription to scoped, and the end of that block ended it, so 3 reaches
    // nobody.
    signal.emit(3);
    EXPECT_EQ(seen.size(), 3u);
}

TEST(Signal, ASubscriberDisconnectedDuringAnEmitIsNotCalledInIt) {
    Signal<int> signal;
    std::vector<std::string> log;
    // Declared empty ahead of first, so that first's slot can refer to it; the real connection is
    // assigned below.
    Connection later;
    Connection first = signal.connect([&](int) {
        log.push_back("first");
        later.reset();
    });
    later = signal.connect([&](int) { log.push_back("later"); });
    Connection last = signal.connect([&](int) { log.push_back("last"); });
    signal.emit(0);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "last"}));
}

TEST(Signal, APanelThatRebuildsItsChildrenNeverCallsTheOldOnes) {
    Signal<int> signal;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Panel>> children;
    int generation = 0;
    auto rebuild = [&] {
        children.clear();  // destroys the old children and their connections
        ++generation;
        for (int i = 0; i < 2; ++i)
            children.push_back(
                std::make_unique<Panel>(signal, log, "child" + std::to_string(generation) + std::to_string(i)));
    };
    Panel parent(signal, log, "parent", rebuild);
    // Connects generation 1 after the parent, so each emit reaches the parent before any child.
    rebuild();
    log.clear();

    signal.emit(0);  // children of generation 1 connected after the parent
    EXPECT_EQ(log, (std::vector<std::string>{"parent"}));
    log.clear();
    // Generation 2 is connected by now, but the parent destroys it before its turn and the new
    // generation 3 has to wait, so only the parent logs again.
    signal.emit(0);
    EXPECT_EQ(log, (std::vector<std::string>{"parent"}));
    EXPECT_EQ(signal.size(), 3u);

    // Children that come first are called before the parent rebuilds them.
    Signal<int> other;
    std::vector<std::unique_ptr<Panel>> kids;
    kids.push_back(std::make_unique<Panel>(other, log, "kid"));
    Panel owner(other, log, "owner", [&] {
        kids.clear();
        kids.push_back(std::make_unique<Panel>(other, log, "new kid"));
    });
    log.clear();
    // The kid connected first and has already run when the owner replaces it.
    other.emit(0);
    EXPECT_EQ(log, (std::vector<std::string>{"kid", "owner"}));
    log.clear();
    other.emit(0);  // the new kid, after the owner, is rebuilt before its turn
    EXPECT_EQ(log, (std::vector<std::string>{"owner"}));
    EXPECT_EQ(other.size(), 2u);
}

TEST(Signal, ASubscriberMayDestroyItsOwnOwner) {
    Signal<int> signal;
    std::vector<std::string> log;
    std::unique_ptr<Panel> self;
    const std::string captured = "still alive after its owner went";
    self = std::make_unique<Panel>(signal, log, "self", [&self, &log, captured] {
        self.reset();             // destroys the connection that holds this slot
        // Runs after the Panel and its connection are gone, so the signal has to keep the running
        // slot's function object alive until the call returns.
        log.push_back(captured);  // the slot's captures outlive its own call
    });
    Connection after = signal.connect([&](int) { log.push_back("after"); });
    signal.emit(0);
    EXPECT_EQ(log, (std::vector<std::string>{"self", captured, "after"}));
    EXPECT_FALSE(self);
    EXPECT_EQ(signal.size(), 1u);
    log.clear();
    signal.emit(0);
    EXPECT_EQ(log, (std::vector<std::string>{"after"}));
}

TEST(Signal, ASubscriberMayDestroyTheSignalsOwner) {
    struct Store {
        Signal<const std::string&> changed;
    };
    auto store = std::make_unique<Store>();
    std::vector<std::string> log;
    Connection first = store->changed.connect([&](const std::string& v) {
        log.push_back("first " + v);
        // Destroys the signal inside its own emit. After this call emit may neither touch the
        // signal's members nor go on to second.
        store.reset();
    });
    Connection second = store->changed.connect([&](const std::string& v) { log.push_back("second " + v); });
    store->changed.emit("x");
    EXPECT_EQ(log, (std::vector<std::string>{"first x"}));
    EXPECT_FALSE(store);
    first.reset();  // the signal is gone: nothing to do
    second.reset();
}

TEST(Signal, SubscribersConnectedDuringAnEmitWaitForTheNext) {
    Signal<> signal;
    int added = 0;
    std::vector<Connection> connections;
    // The first emit adds one inner subscriber. The second calls that one and adds another, which
    // must not run yet, so added is 1 and not 2.
    connections.push_back(signal.connect([&] { connections.push_back(signal.connect([&] { ++added; })); }));
    signal.emit();
    EXPECT_EQ(added, 0);
    signal.emit();
    EXPECT_EQ(added, 1);
}

TEST(Signal, AQObjectOwnedSubscriptionEndsWithItsOwner) {
    Signal<int> signal;
    std::vector<int> seen;
    auto* owner = new QObject;
    // The returned value is not kept: the subscription hangs on owner, not on a Connection.
    signal.connect(owner, [&](int v) { seen.push_back(v); });
    signal.emit(1);
    EXPECT_EQ(signal.size(), 1u);
    delete owner;
    EXPECT_EQ(signal.size(), 0u);
    signal.emit(2);
    EXPECT_EQ(seen, std::vector<int>{1});

    // An owner destroyed by an earlier subscriber of the same emit is skipped.
    auto* doomed = new QObject;
    // Connected before doomed's subscription, so it runs first. The exchange leaves doomed null,
    // and deleting null on a later emit would do nothing.
    Connection killer = signal.connect([&](int) { delete std::exchange(doomed, nullptr); });
    signal.connect(doomed, [&](int v) { seen.push_back(v); });
    signal.emit(3);
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_FALSE(doomed);

    // The owner may outlive the signal.
    QObject survivor;
    {
        Signal<int> shortLived;
        shortLived.connect(&survivor, [&](int v) { seen.push_back(v); });
        shortLived.emit(4);
    }
    // survivor is destroyed at the end of the test, after shortLived, so its clean-up must cope
    // with a signal that no longer exists.
    EXPECT_EQ(seen, (std::vector<int>{1, 4}));
}
