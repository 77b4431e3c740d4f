/*
 * Implements undo as functions that take a History and return a new one, and a store that swaps
 * the result in and tells its listeners. An edit goes through apply, which copies the present
 * document, runs the recipe and the synchroniser, and commits. Copying a History copies pointers,
 * not documents. During a transaction commits only replace the present, and the document from its
 * start enters the past when it ends.
 */
#include "document/history.h"

#include "document/components.h"
#include "document/factories.h"

namespace tovasco::model {

History createHistory(ProjectPtr present) {
    History h;
    h.present = std::move(present);
    return h;
}

// The oldest entries go first: a push onto 100 entries makes 101, and the front one is dropped.
std::deque<ProjectPtr> pushPast(std::deque<ProjectPtr> past, ProjectPtr entry) {
    past.push_back(std::move(entry));
    while (past.size() > maxUndoSteps) past.pop_front();
    return past;
}

History commitHistory(const History& history, ProjectPtr next) {
    // This compares identity, not content. apply passes the same pointer back for an edit without
    // effect, so such an edit adds no step and keeps the redo list.
    if (next == history.present) return history;
    History h = history;
    // The redo list stays until the transaction ends, so cancelling brings back the full earlier
    // state.
    if (h.transactionBase) {
        h.present = std::move(next);
        return h;
    }
    h.past = pushPast(std::move(h.past), h.present);
    h.present = std::move(next);
    h.future.clear();
    return h;
}

History beginHistoryTransaction(const History& history) {
    // Transactions don't nest: a second begin keeps the first base, and one end closes it.
    if (history.transactionBase) return history;
    History h = history;
    h.transactionBase = h.present;
    return h;
}

History endHistoryTransaction(const History& history) {
    if (!history.transactionBase) return history;
    History h = history;
    ProjectPtr base = std::move(h.transactionBase);
    h.transactionBase = nullptr;
    if (h.present == base) return h;
    h.past = pushPast(std::move(h.past), std::move(base));
    h.future.clear();
    return h;
}

History cancelHistoryTransaction(const History& history) {
    if (!history.transactionBase) return history;
    History h = history;
    h.present = std::move(h.transactionBase);
    h.transactionBase = nullptr;
    return h;
}

bool canUndo(const History& history) { return !history.transactionBase && !history.past.empty(); }
bool canRedo(const History& history) { return !history.transactionBase && !history.future.empty(); }

History undoHistory(const History& history) {
    if (!canUndo(history)) return history;
    History h = history;
    ProjectPtr previous = h.past.back();
    h.past.pop_back();
    h.future.push_front(h.present);
    h.present = std::move(previous);
    return h;
}

History redoHistory(const History& history) {
    if (!canRedo(history)) return history;
    History h = history;
    ProjectPtr next = h.future.front();
    h.future.pop_front();
    h.past = pushPast(std::move(h.past), h.present);
    h.present = std::move(next);
    return h;
}

// ---------------------------------------------------------------- store

ProjectStore::ProjectStore(ProjectPtr initial)
    : history_(createHistory(initial ? initial : createProject())),
      synchronizer_(syncComponentsSince),
      unsynchronised_(history_.present) {}

void ProjectStore::setHistory(History next) {
    const bool samePresent = next.present == history_.present;
    const bool same = samePresent && next.past == history_.past && next.future == history_.future &&
                      next.transactionBase == history_.transactionBase;
    if (same) return;
    // Keeps the old document for the signal; history_ is replaced before either signal, so
    // listeners already see the new state.
    ProjectPtr previous = history_.present;
    history_ = std::move(next);
    if (!samePresent) changed.emit(previous);
    historyChanged.emit();
}

ProjectPtr ProjectStore::apply(const ProjectRecipe& recipe) {
    const ProjectPtr base = history_.present;
    Project draft = *base;
    recipe(draft);
    // Null asks for a full synchronisation, as the document given at creation or reset didn't come
    // out of an apply.
    if (synchronizer_) synchronizer_(draft, base == unsynchronised_ ? nullptr : base.get());
    const bool same = draft == *base;
    // The first document found in step needs no full synchronisation again.
    if (same && base == unsynchronised_) unsynchronised_ = nullptr;
    ProjectPtr next = same ? base : std::make_shared<const Project>(std::move(draft));
    setHistory(commitHistory(history_, next));
    return history_.present;
}

void ProjectStore::beginTransaction() { setHistory(beginHistoryTransaction(history_)); }
void ProjectStore::endTransaction() { setHistory(endHistoryTransaction(history_)); }
void ProjectStore::cancelTransaction() { setHistory(cancelHistoryTransaction(history_)); }
void ProjectStore::undo() { setHistory(undoHistory(history_)); }
void ProjectStore::redo() { setHistory(redoHistory(history_)); }

void ProjectStore::reset(ProjectPtr project) {
    History next = createHistory(project ? std::move(project) : createProject());
    unsynchronised_ = next.present;
    setHistory(std::move(next));
}

TransactionGuard::TransactionGuard(ProjectStore& store) : store_(store) {
    // A guard made inside an open transaction owns nothing: its commit and its destructor leave
    // the outer transaction alone.
    opened_ = !store_.inTransaction();
    if (opened_) store_.beginTransaction();
}

TransactionGuard::~TransactionGuard() {
    if (opened_ && !done_) store_.cancelTransaction();
}

void TransactionGuard::commit() {
    if (opened_ && !done_) store_.endTransaction();
    done_ = true;
}

}  // namespace tovasco::model
