/*
 * Asks the person one question at a time and holds the asking function in a nested Qt event loop
 * until the answer comes. Each ask function fills a prompt and hands it to show(), which publishes
 * it through `changed`; answerPrompt() clears it and stops the loop. The answer travels in a
 * waiter shared between the store and the blocked call.
 */
#include "files/prompts.h"

#include <QEventLoop>

namespace tovasco::engine {

struct PromptStore::Waiter {
    PendingPrompt::Kind kind;
    bool answered = false;
    std::optional<QString> answer;
    QEventLoop* loop = nullptr;
};

PromptStore::~PromptStore() {
    if (waiter_) resolve(std::nullopt);
}

namespace {
std::optional<QString> normalise(PendingPrompt::Kind kind, const std::optional<QString>& answer) {
    switch (kind) {
        case PendingPrompt::Kind::FileName:
            return answer;
        case PendingPrompt::Kind::Unsaved:
            if (answer && (*answer == "save" || *answer == "discard" || *answer == "cancel")) return answer;
            return QStringLiteral("cancel");
        case PendingPrompt::Kind::Recovery:
            return QString(answer && *answer == "recover" ? "recover" : "discard");
    }
    return std::nullopt;
}
}  // namespace

// Detaches the waiter before answering it, so a second call finds nothing and a question is
// answered once.
void PromptStore::resolve(const std::optional<QString>& answer) {
    auto waiter = std::exchange(waiter_, nullptr);
    if (!waiter) return;
    waiter->answered = true;
    waiter->answer = normalise(waiter->kind, answer);
    if (waiter->loop) waiter->loop->quit();
}

std::optional<QString> PromptStore::show(PendingPrompt prompt) {
    if (waiter_) {
        // The older question counts as dismissed.
        pending_.reset();
        resolve(std::nullopt);
    }
    auto waiter = std::make_shared<Waiter>();
    waiter->kind = prompt.kind;
    waiter_ = waiter;
    pending_ = std::move(prompt);
    changed.emit();
    // A listener may have answered during changed.emit(), when there was no loop to quit yet.
    // Starting one then would wait for a quit() that has already gone by.
    if (!waiter->answered) {
        QEventLoop loop;
        waiter->loop = &loop;
        loop.exec();
        // From here on only the local waiter is used, because the destructor may have ended the
        // loop and the store be gone.
        waiter->loop = nullptr;
    }
    return waiter->answer;
}

void PromptStore::answerPrompt(const std::optional<QString>& answer) {
    if (!pending_) return;
    pending_.reset();
    resolve(answer);
    changed.emit();
}

std::optional<QString> PromptStore::askFileName(const QString& suggested) {
    PendingPrompt p;
    p.kind = PendingPrompt::Kind::FileName;
    p.suggested = suggested;
    return show(std::move(p));
}

QString PromptStore::askUnsavedChanges(const QString& projectName) {
    PendingPrompt p;
    p.kind = PendingPrompt::Kind::Unsaved;
    p.projectName = projectName;
    return show(std::move(p)).value_or(QStringLiteral("cancel"));
}

QString PromptStore::askRecovery(const QString& title, const QString& description) {
    PendingPrompt p;
    p.kind = PendingPrompt::Kind::Recovery;
    p.title = title;
    p.description = description;
    return show(std::move(p)).value_or(QStringLiteral("discard"));
}

}  // namespace tovasco::engine
