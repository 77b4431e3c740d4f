#pragma once
// The undo history as a pure value, and the document store that owns it.

#include "base/signal.h"
#include "document/records.h"

#include <deque>
#include <functional>
#include <optional>

namespace tovasco::model {

inline constexpr size_t maxUndoSteps = 100;

struct History {
    ProjectPtr present;
    std::deque<ProjectPtr> past;    // oldest first
    std::deque<ProjectPtr> future;  // next redo first
    ProjectPtr transactionBase;     // null when no transaction is open
};

History createHistory(ProjectPtr present);
std::deque<ProjectPtr> pushPast(std::deque<ProjectPtr> past, ProjectPtr entry);
History commitHistory(const History& history, ProjectPtr next);
History beginHistoryTransaction(const History& history);
History endHistoryTransaction(const History& history);
History cancelHistoryTransaction(const History& history);
bool canUndo(const History& history);
bool canRedo(const History& history);
History undoHistory(const History& history);
History redoHistory(const History& history);

// A recipe changes a working copy of the project in place. Frames and layers
// inside it are shared pointers to const: change them through update() and
// the helpers of edit.h, so that untouched records stay shared.
using ProjectRecipe = std::function<void(Project&)>;

// Runs on the working copy after every recipe. `previous` is the document the
// copy was made from when that document is known to be in step (it came out
// of an earlier apply), else null. Component synchronisation is installed by
// default.
using ProjectSynchronizer = std::function<void(Project& next, const Project* previous)>;

class ProjectStore {
public:
    explicit ProjectStore(ProjectPtr initial = nullptr);

    const History& history() const { return history_; }
    const ProjectPtr& project() const { return history_.present; }

    // Runs the recipe on a copy of the present document, then the
    // synchroniser, and commits the result. A recipe that throws leaves the
    // store unchanged and the exception reaches the caller. Returns the new
    // present document.
    ProjectPtr apply(const ProjectRecipe& recipe);
    void beginTransaction();
    void endTransaction();
    void cancelTransaction();
    bool inTransaction() const { return history_.transactionBase != nullptr; }
    void undo();
    void redo();
    bool canUndo() const { return model::canUndo(history_); }
    bool canRedo() const { return model::canRedo(history_); }
    void reset(ProjectPtr project = nullptr);

    void setSynchronizer(ProjectSynchronizer sync) { synchronizer_ = std::move(sync); }

    // Emitted after every action that changed the present document (its
    // identity); the argument is the previous present document. Opening,
    // ending or cancelling a transaction that changes nothing, and ending one
    // whose document was already published by its applies, tell nobody here.
    base::Signal<const ProjectPtr&> changed;
    // Emitted after every action that changed the history in any way (the
    // present, the undo or redo lists, an open transaction): whatever shows
    // whether undo and redo can run listens here.
    base::Signal<> historyChanged;

private:
    void setHistory(History next);

    History history_;
    ProjectSynchronizer synchronizer_;
    // The document the store was created or reset with, until an apply finds
    // it in step; every other document in the history came out of an apply.
    ProjectPtr unsynchronised_;
};

// Opens a transaction for its lifetime: commit() ends it as one step; leaving
// the scope without commit() (early return, exception) cancels it.
class TransactionGuard {
public:
    explicit TransactionGuard(ProjectStore& store);
    ~TransactionGuard();
    void commit();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

private:
    ProjectStore& store_;
    bool opened_ = false;
    bool done_ = false;
};

}  // namespace tovasco::model
