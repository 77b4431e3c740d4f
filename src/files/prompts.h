#pragma once
// The one question waiting for the person. The interface shows the pending
// prompt as a dialog and answers it with answerPrompt(); the flows wait for
// the answer. A new question first answers the old one as dismissed.

#include "base/signal.h"

#include <QString>
#include <memory>
#include <optional>

namespace tovasco::engine {

struct PendingPrompt {
    enum class Kind { FileName, Unsaved, Recovery };
    Kind kind = Kind::Unsaved;
    QString suggested;    // file-name: the project's name
    QString projectName;  // unsaved
    QString title;        // recovery
    QString description;  // recovery
};

class PromptStore {
public:
    PromptStore() = default;
    PromptStore(const PromptStore&) = delete;
    PromptStore& operator=(const PromptStore&) = delete;
    ~PromptStore();

    const std::optional<PendingPrompt>& pending() const { return pending_; }

    // Each shows its prompt and waits (running the event loop) for the answer.
    // The typed name, or null.
    std::optional<QString> askFileName(const QString& suggested);
    // "save", "discard" or "cancel".
    QString askUnsavedChanges(const QString& projectName);
    // "recover" or "discard".
    QString askRecovery(const QString& title, const QString& description);

    // Clears the pending prompt and answers it: a file-name prompt gets the
    // answer unchanged, an unsaved prompt the answer or "cancel", a recovery
    // prompt "recover" only for exactly "recover", else "discard".
    void answerPrompt(const std::optional<QString>& answer);

    // Emitted whenever `pending` changes (also when it is cleared).
    base::Signal<> changed;

private:
    struct Waiter;
    std::optional<QString> show(PendingPrompt prompt);
    void resolve(const std::optional<QString>& answer);

    std::optional<PendingPrompt> pending_;
    std::shared_ptr<Waiter> waiter_;
};

}  // namespace tovasco::engine
