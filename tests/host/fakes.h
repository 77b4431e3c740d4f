/*
 * Fakes that let host code run in a test without real time passing or real windows opening.
 * Callbacks given to the clock are queued with an absolute deadline and run inside the test's own
 * call to advance, on the calling thread. The window fake keeps a small state per label and logs
 * "label:action" for an action that took effect, so a test can check both the end state and the
 * order of calls. Neither class locks its data, so keep each on one thread.
 */
#pragma once

#include "host/clock.h"
#include "host/window_control.h"

#include <QPointer>
#include <QStringList>

#include <map>
#include <vector>

namespace tovasco::host::fakes {

// A clock that moves only when the test says so; due callbacks run in order
// of their deadline as time passes them.
class ManualClock final : public HostClock {
public:
    std::chrono::nanoseconds now() const override { return now_; }
    void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) override {
        pending_.push_back({now_ + delay, QPointer<QObject>(context), std::move(fn)});
    }
    void advance(std::chrono::nanoseconds by) {
        const auto target = now_ + by;
        // Searched afresh each round because a callback may call callAfter and add an entry that
        // is due within this same advance. The strict comparison keeps insertion order for equal
        // deadlines.
        for (;;) {
            auto next = pending_.end();
            for (auto it = pending_.begin(); it != pending_.end(); ++it) {
                if (it->due <= target && (next == pending_.end() || it->due < next->due)) next = it;
            }
            if (next == pending_.end()) break;
            // Taken out of the vector before it runs: a callback that adds entries may reallocate
            // the storage and invalidate the iterator.
            Entry entry = std::move(*next);
            pending_.erase(next);
            // The callback sees its own deadline as the time: with an entry due in 10 ms,
            // advance(50ms) runs it at +10 ms. The max stops a negative delay from turning the
            // clock back.
            now_ = std::max(now_, entry.due);
            // An entry whose context is null or already destroyed is dropped without running.
            if (entry.context) entry.fn();
        }
        now_ = target;
    }
    size_t waiting() const { return pending_.size(); }

private:
    struct Entry {
        std::chrono::nanoseconds due;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    std::chrono::nanoseconds now_{std::chrono::hours(1)};
    std::vector<Entry> pending_;
};

// Two windows that record what the host does to them.
class FakeWindows final : public WindowControl {
public:
    struct State {
        bool exists = true;
        bool visible = false;
        bool minimized = false;
        bool focused = false;
    };
    // Starts as the program does, editor hidden and splash visible. Lookups use at(), so an
    // unknown label throws instead of creating a window.
    std::map<QString, State> windows{{kMainLabel, {true, false, false, false}}, {kSplashLabel, {true, true, false, false}}};
    QStringList log;

    bool exists(const QString& label) const override { return windows.at(label).exists; }
    std::optional<bool> isVisible(const QString& label) const override {
        if (!windows.at(label).exists) return std::nullopt;
        return windows.at(label).visible;
    }
    bool unminimize(const QString& label) override { return act(label, "unminimize", [](State& s) { s.minimized = false; }); }
    bool show(const QString& label) override { return act(label, "show", [](State& s) { s.visible = true; }); }
    bool focus(const QString& label) override { return act(label, "focus", [](State& s) { s.focused = true; }); }
    bool close(const QString& label) override {
        return act(label, "close", [](State& s) {
            s.exists = false;
            s.visible = false;
        });
    }

private:
    // A closed window refuses the action: the state stays as it was, nothing is logged and the
    // caller gets false.
    template <typename F>
    bool act(const QString& label, const char* what, F f) {
        State& s = windows.at(label);
        if (!s.exists) return false;
        f(s);
        log.append(label + u':' + QString::fromLatin1(what));
        return true;
    }
};

}  // namespace tovasco::host::fakes
