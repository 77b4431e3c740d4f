#pragma once
// The editor view's autosave watcher. Every change of the document or of its
// dirty state restarts a timer; when it fires a dirty project gets a recovery
// copy and a clean one has its copy removed. Continuous editing still gets a
// copy: the wait after the first unsaved change never exceeds
// max(delay, 30 s), so "Every 2 minutes" writes at least every two minutes.

#include "base/signal.h"
#include "document/dirty.h"
#include "document/history.h"
#include "files/autosave.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace tovasco::engine {

class ProjectFlows;

// The watcher's time source: a monotonic clock and one restartable timer.
class AutosaveClock {
public:
    virtual ~AutosaveClock() = default;
    virtual qint64 nowMs() const = 0;
    // Replaces any pending timer.
    virtual void start(qint64 delayMs, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
};

// QTimer and QElapsedTimer, on the thread that creates it.
std::unique_ptr<AutosaveClock> makeQtAutosaveClock();

class AutosaveWatcher {
public:
    AutosaveWatcher(ProjectFlows& flows, std::unique_ptr<AutosaveClock> clock, int delayMs = kDelayMs);
    ~AutosaveWatcher();
    AutosaveWatcher(const AutosaveWatcher&) = delete;
    AutosaveWatcher& operator=(const AutosaveWatcher&) = delete;

    static constexpr int kDelayMs = 2000;
    static constexpr int kLongestWaitMs = 30000;

    void setDelay(int delayMs);
    // Call on every change of the present document or of its dirty state.
    void documentChanged();
    // The window is hidden or the program is about to end: a dirty project
    // gets its copy at once (a failure stays silent).
    void pageHidden();

    // The last run started by the watcher (for whoever must wait for it).
    QFuture<AutosaveOutcome> lastRun() const { return lastRun_; }

private:
    void restart();
    void fire();

    ProjectFlows& flows_;
    std::unique_ptr<AutosaveClock> clock_;
    int delayMs_;
    std::optional<qint64> pendingSince_;
    bool warned_ = false;
    QFuture<AutosaveOutcome> lastRun_;
    QObject context_;  // continuations of runs end with the watcher
};

// Connects the watcher to a window's document store and dirty state.
std::vector<base::Connection> watchDocumentStore(AutosaveWatcher& watcher, model::ProjectStore& store,
                                                 model::DirtyTracker& dirty);

}  // namespace tovasco::engine
