#pragma once
// A small synchronous change signal for the program's stores. Subscribers are
// called in the order they connected, on the thread that emits.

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

    [[nodiscard]] Connection connect(Slot slot) {
        const std::uint64_t id = ++slots_->next;
        slots_->entries.push_back({id, std::make_shared<Slot>(std::move(slot))});
        std::weak_ptr<Slots> weak = slots_;
        return Connection([weak, id] {
            if (auto s = weak.lock()) std::erase_if(s->entries, [id](const Entry& e) { return e.id == id; });
        });
    }

    void emit(Args... args) const {
        // Copy so that slots may connect or disconnect while being called.
        auto entries = slots_->entries;
        for (const auto& e : entries) (*e.slot)(args...);
    }

    size_t size() const { return slots_->entries.size(); }

private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<Slot> slot;
    };
    struct Slots {
        std::uint64_t next = 0;
        std::vector<Entry> entries;
    };
    std::shared_ptr<Slots> slots_;
};

}  // namespace tovasco::base
