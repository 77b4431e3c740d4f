#pragma once
// One gesture on the stage is one transaction: the guard opens it when the
// gesture starts and either commits it or cancels it. Escape, focus loss,
// losing the mouse grab and the guard's destruction all cancel: the revert
// step puts what the gesture showed back, and nothing reaches the history.

#include "document/history.h"

#include <functional>

namespace tovasco::ui {

class GestureGuard {
public:
    // `store` may be null for a gesture that changes no document (a marquee).
    GestureGuard(model::ProjectStore* store, std::function<void()> revert);
    ~GestureGuard();
    GestureGuard(const GestureGuard&) = delete;
    GestureGuard& operator=(const GestureGuard&) = delete;

    // Ends the transaction as one step.
    void commit();
    // Reverts and drops the transaction; nothing after commit.
    void cancel();
    bool open() const { return !done_; }

private:
    model::ProjectStore* store_;
    std::function<void()> revert_;
    bool owns_ = false;  // the guard opened the transaction
    bool done_ = false;
};

}  // namespace tovasco::ui
