#pragma once
// The editor's toasts: short messages at the bottom centre of the window,
// each of a kind (success, info, warning, error, loading), optionally with a
// description and one action button. The store holds what is shown; the
// Toaster widget draws it.

#include "base/signal.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace tovasco::ui {

enum class ToastKind { Success, Info, Warning, Error, Loading };

struct ToastAction {
    QString label;
    std::function<void()> run;
};

// How long a toast stays unless it says otherwise.
inline constexpr int kDefaultToastMs = 4000;

struct ToastEntry {
    int id = 0;
    ToastKind kind = ToastKind::Info;
    QString title;
    std::optional<QString> description;
    std::optional<ToastAction> action;
    // Milliseconds it stays; none: until dismissed.
    std::optional<int> durationMs = kDefaultToastMs;
};

class ToastStore {
public:
    static constexpr int kMaxShown = 3;

    // Shows a toast and returns its id.
    int show(ToastEntry toast);
    int success(const QString& title, std::optional<QString> description = std::nullopt);
    int info(const QString& title, std::optional<QString> description = std::nullopt);
    int warning(const QString& title, std::optional<QString> description = std::nullopt);
    int error(const QString& title, std::optional<QString> description = std::nullopt);
    int loading(const QString& title);
    void dismiss(int id);
    // Runs the toast's action and dismisses it.
    void runAction(int id);

    // Newest last.
    const std::vector<ToastEntry>& toasts() const { return toasts_; }
    const ToastEntry* find(int id) const;

    base::Signal<> changed;

private:
    std::vector<ToastEntry> toasts_;
    int next_ = 0;
};

}  // namespace tovasco::ui
