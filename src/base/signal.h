#pragma once
// A small synchronous change signal for the program's stores. Subscribers are
// called in the order they connected, on the thread that emits.
//
// Emitting is safe against what subscribers do meanwhile: a subscriber
// disconnected (or whose connection is destroyed) while a signal is being
// emitted is not called afterwards in that emit, one connected meanwhile is
// first called by the next emit, and the signal itself may be destroyed by a
// subscriber: the emit then calls nobody else and touches nothing of it.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tovasco::base {

// Disconnects its subscription when destroyed (or on reset()).
class Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
    Connection(Connection&& other) noexcept : disconnect_(std::exchange(other.disconnect_, {})) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            reset();
            disconnect_ = std::exchange(other.disconnect_, {});
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { reset(); }
    void reset() {
        if (disconnect_) std::exchange(disconnect_, {})();
    }
    bool connected() const { return static_cast<bool>(disconnect_); }

private:
    std::function<void()> disconnect_;
};

template <typename... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() : slots_(std::make_shared<Slots>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal() {
        // An emit still running holds the list: it stops calling.
        slots_->closed = true;
        for (const auto& entry : slots_->entries) entry->connected = false;
    }

    [[nodiscard]] Connection connect(Slot slot) {
        auto entry = std::make_shared<Entry>(Entry{std::move(slot), true});
        slots_->entries.push_back(entry);
        std::weak_ptr<Slots> weakSlots = slots_;
        std::weak_ptr<Entry> weakEntry = entry;
        return Connection([weakSlots, weakEntry] { disconnect(weakSlots, weakEntry); });
    }

    // A subscription that lasts as long as `owner` (a widget, say): it ends
    // when the owner's QObject destructor begins.
    void connect(QObject* owner, Slot slot);

    void emit(Args... args) const {
        // The list and its entries are kept alive by this copy even when a
        // subscriber destroys the signal; each entry is checked before its
        // call, so a subscriber removed meanwhile is skipped.
        const std::shared_ptr<Slots> slots = slots_;
        const std::vector<std::shared_ptr<Entry>> entries = slots->entries;
        for (const auto& entry : entries) {
            if (slots->closed) return;
            if (!entry->connected) continue;
            entry->slot(args...);
        }
    }

    size_t size() const { return slots_->entries.size(); }

private:
    struct Entry {
        Slot slot;
        bool connected = true;
    };
    struct Slots {
        std::vector<std::shared_ptr<Entry>> entries;
        bool closed = false;
    };

    static void disconnect(const std::weak_ptr<Slots>& weakSlots, const std::weak_ptr<Entry>& weakEntry) {
        auto entry = weakEntry.lock();
        if (!entry) return;
        entry->connected = false;
        if (auto slots = weakSlots.lock()) std::erase(slots->entries, entry);
    }

    std::shared_ptr<Slots> slots_;
};

// Keeps `connection` until `owner`'s QObject destructor begins, so that a
// widget's subscriptions end with the widget.
inline void bindToOwner(QObject* owner, Connection connection) {
    auto held = std::make_shared<Connection>(std::move(connection));
    QObject::connect(owner, &QObject::destroyed, [held] { held->reset(); });
}

template <typename... Args>
void Signal<Args...>::connect(QObject* owner, Slot slot) {
    bindToOwner(owner, connect(std::move(slot)));
}

namespace detail {
template <typename T>
struct Watched {
    std::function<T()> read;
    std::function<void(const T&)> slot;
    T last;
    void check() {
        T now = read();
        if (now == last) return;
        last = now;
        slot(now);
    }
};
}  // namespace detail

// A subscription to a part of one or more stores: `read` projects the part
// (the active frame, the selection, one layer, ...), and `slot` is called
// with the new value only when it differs from the last one seen (by ==,
// which for shared records is their identity) after an emit of any of the
// signals. Nothing is called at connection.
template <typename T, typename... Signals>
[[nodiscard]] Connection watch(std::function<T()> read, std::function<void(const T&)> slot, Signals&... signals) {
    auto state = std::make_shared<detail::Watched<T>>();
    state->read = std::move(read);
    state->slot = std::move(slot);
    state->last = state->read();
    auto connections = std::make_shared<std::vector<Connection>>();
    std::weak_ptr<detail::Watched<T>> weak = state;
    (connections->push_back(signals.connect([weak](const auto&...) {
        // Held for the call: the slot may end this very subscription.
        if (auto s = weak.lock()) s->check();
    })),
     ...);
    return Connection([connections, state] { connections->clear(); });
}

}  // namespace tovasco::base
