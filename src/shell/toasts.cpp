/*
 * Keeps the list of toasts and emits changed when it grows or shrinks. The helpers for each kind
 * build an entry and go through show, which assigns its id. No timer runs here: durationMs is only
 * stored, and a toast leaves through dismiss.
 */
#include "shell/toasts.h"

#include <algorithm>

namespace tovasco::ui {

int ToastStore::show(ToastEntry toast) {
    // Replaces any id the caller set. Ids count up from 1, so an entry's default of 0 doesn't name
    // a shown toast.
    toast.id = ++next_;
    // Clears even the default 4000 ms, since loading ends when the work does and not after a fixed
    // time.
    if (toast.kind == ToastKind::Loading) toast.durationMs.reset();
    toasts_.push_back(std::move(toast));
    changed.emit();
    return next_;
}

namespace {
ToastEntry make(ToastKind kind, const QString& title, std::optional<QString> description) {
    ToastEntry t;
    t.kind = kind;
    t.title = title;
    t.description = std::move(description);
    return t;
}
}  // namespace

int ToastStore::success(const QString& title, std::optional<QString> d) { return show(make(ToastKind::Success, title, d)); }
int ToastStore::info(const QString& title, std::optional<QString> d) { return show(make(ToastKind::Info, title, d)); }
int ToastStore::warning(const QString& title, std::optional<QString> d) { return show(make(ToastKind::Warning, title, d)); }
int ToastStore::error(const QString& title, std::optional<QString> d) { return show(make(ToastKind::Error, title, d)); }
int ToastStore::loading(const QString& title) { return show(make(ToastKind::Loading, title, std::nullopt)); }

// An unknown id, such as one dismissed twice, emits nothing.
void ToastStore::dismiss(int id) {
    const auto before = toasts_.size();
    std::erase_if(toasts_, [id](const ToastEntry& t) { return t.id == id; });
    if (toasts_.size() != before) changed.emit();
}

void ToastStore::runAction(int id) {
    const ToastEntry* t = find(id);
    if (!t || !t->action) return;
    // Copied first because dismiss erases the entry that t points into. The toast is gone before
    // the action runs, so the action can show a new one.
    auto run = t->action->run;
    dismiss(id);
    if (run) run();
}

// The pointer leads into the vector, so use it before the next show or dismiss, which may move or
// erase entries.
const ToastEntry* ToastStore::find(int id) const {
    auto it = std::find_if(toasts_.begin(), toasts_.end(), [id](const ToastEntry& t) { return t.id == id; });
    return it == toasts_.end() ? nullptr : &*it;
}

}  // namespace tovasco::ui
