#include "features/stage/gesture_guard.h"

namespace tovasco::ui {

GestureGuard::GestureGuard(model::ProjectStore* store, std::function<void()> revert)
    : store_(store), revert_(std::move(revert)) {
    if (store_) store_->beginTransaction();
}

GestureGuard::~GestureGuard() { cancel(); }

void GestureGuard::commit() {
    if (done_) return;
    done_ = true;
    if (store_) store_->endTransaction();
}

void GestureGuard::cancel() {
    if (done_) return;
    done_ = true;
    if (revert_) revert_();
    if (store_) store_->cancelTransaction();
}

}  // namespace tovasco::ui
