#include "features/stage/gesture_guard.h"

namespace tovasco::ui {

GestureGuard::GestureGuard(model::ProjectStore* store, std::function<void()> revert)
    : store_(store), revert_(std::move(revert)) {
    // Inside a transaction someone else opened (transactions don't nest),
    // the gesture's edits belong to that one: it is not ended or dropped here.
    owns_ = store_ && !store_->inTransaction();
    if (owns_) store_->beginTransaction();
}

GestureGuard::~GestureGuard() { cancel(); }

void GestureGuard::commit() {
    if (done_) return;
    done_ = true;
    if (owns_) store_->endTransaction();
}

void GestureGuard::cancel() {
    if (done_) return;
    done_ = true;
    if (revert_) revert_();
    if (owns_) store_->cancelTransaction();
}

}  // namespace tovasco::ui
