#pragma once

// The monotonic clock and timers the host measures its waits with. Tests put a
// manual clock in its place.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace tovasco::host {

class HostClock {
public:
    virtual ~HostClock() = default;
    // Time on a clock that changes of the system time don't move.
    virtual std::chrono::nanoseconds now() const = 0;
    // Runs fn on context's thread after delay, unless context is gone by then.
    virtual void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) = 0;
};

class SteadyClock final : public HostClock {
public:
    std::chrono::nanoseconds now() const override { return std::chrono::steady_clock::now().time_since_epoch(); }
    void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) override {
        QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(fn));
    }
};

}  // namespace tovasco::host
