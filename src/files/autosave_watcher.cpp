/*
 * Gathers a burst of document changes into one recovery run. Each change restarts a single
 * one-shot timer, held under a ceiling counted from the first change of the wait. When it fires
 * and no recovery is in progress, a dirty project gets an autosave run, and a clean one has its
 * copy cleared unless the flows keep it. The clock is passed in, so the timing rules here don't
 * depend on Qt's timers.
 */
#include "files/autosave_watcher.h"

#include "document/dirty.h"
#include "document/history.h"
#include "files/project_flows.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QTimer>
#include <algorithm>

namespace tovasco::engine {

namespace {
class QtAutosaveClock final : public AutosaveClock {
public:
    QtAutosaveClock() {
        elapsed_.start();
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Emptied before the call, because the callback may start the timer again: clearing it
            // afterwards would wipe out the new callback.
            auto fire = std::exchange(fire_, nullptr);
            if (fire) fire();
        });
    }
    qint64 nowMs() const override { return elapsed_.elapsed(); }
    void start(qint64 delayMs, std::function<void()> fire) override {
        fire_ = std::move(fire);
        // QTimer takes its milliseconds as an int; the upper bound of 24 hours, 86,400,000 ms,
        // fits in one.
        timer_.start(int(std::clamp<qint64>(delayMs, 0, 24LL * 3600 * 1000)));
    }
    void cancel() override {
        timer_.stop();
        fire_ = nullptr;
    }

private:
    QElapsedTimer elapsed_;
    QTimer timer_;
    std::function<void()> fire_;
};
}  // namespace

std::unique_ptr<AutosaveClock> makeQtAutosaveClock() { return std::make_unique<QtAutosaveClock>(); }

AutosaveWatcher::AutosaveWatcher(ProjectFlows& flows, std::unique_ptr<AutosaveClock> clock, int delayMs)
    : flows_(flows), clock_(std::move(clock)), delayMs_(delayMs) {
    // No timer until something changes: a clean start must not remove a copy
    // that the start-up has yet to offer.
}

AutosaveWatcher::~AutosaveWatcher() { clock_->cancel(); }

void AutosaveWatcher::setDelay(int delayMs) {
    if (delayMs == delayMs_) return;
    delayMs_ = delayMs;
    if (pendingSince_) restart();
}

void AutosaveWatcher::documentChanged() { restart(); }

void AutosaveWatcher::restart() {
    const qint64 now = clock_->nowMs();
    if (!pendingSince_) pendingSince_ = now;
    const qint64 longest = std::max<qint64>(delayMs_, kLongestWaitMs);
    // With a delay of 2,000 ms and the first change at 0, a change at 29,000 asks for 31,000 but
    // gets 30,000, so the timer waits 1,000. A due time already past, as after a shortened delay,
    // waits 0.
    const qint64 due = std::min(now + delayMs_, *pendingSince_ + longest);
    clock_->start(std::max<qint64>(0, due - now), [this] { fire(); });
}

void AutosaveWatcher::fire() {
    // Ends this wait before any return, so the next change starts counting a new ceiling.
    pendingSince_.reset();
    if (flows_.recoveryInProgress()) return;
    const ProjectHooks& hooks = flows_.hooks();
    if (!hooks.isDirty()) {
        if (!flows_.keepsRecoveryCopy()) flows_.context().autosave.clear(false);
        return;
    }
    lastRun_ = flows_.autosaveNow();
    // The watcher object belongs to the watcher: a run that ends after the
    // view went away reports to no one.
    auto* run = new QFutureWatcher<AutosaveOutcome>(&context_);
    QObject::connect(run, &QFutureWatcherBase::finished, &context_, [this, run] {
        const AutosaveOutcome outcome = run->result();
        run->deleteLater();
        if (outcome.ok || warned_) return;
        warned_ = true;
        flows_.context().toasts.show({Toast::Kind::Warning, QStringLiteral("Autosave is full"),
                                      QStringLiteral("There's no room left for a recovery copy. "
                                                     "Your changes are still open.")});
    });
    // Set after the connection is made, so the end of a run that finishes quickly isn't missed.
    run->setFuture(lastRun_);
}

void AutosaveWatcher::pageHidden() {
    if (flows_.recoveryInProgress() || !flows_.hooks().isDirty()) return;
    lastRun_ = flows_.autosaveNow();
}

std::vector<base::Connection> watchDocumentStore(AutosaveWatcher& watcher, model::ProjectStore& store,
                                                 model::DirtyTracker& dirty) {
    std::vector<base::Connection> connections;
    connections.push_back(store.changed.connect([&watcher](const model::ProjectPtr&) { watcher.documentChanged(); }));
    connections.push_back(dirty.revisionChanged.connect([&watcher] { watcher.documentChanged(); }));
    return connections;
}

}  // namespace tovasco::engine
