/*
 * Drives the editor from launch to a usable window as a chain of callbacks: runStartup waits for
 * the fonts, afterFonts leads into the recovery check, afterRecovery picks a project to open, and
 * finish releases the work queued by afterStartup. Each link has to call the next, so a new early
 * return must still reach finish or the queued work never runs. Steps run through guarded may
 * throw a std::exception without stopping the chain. hideSplash has its own queue and flags
 * because several links call it, possibly while an earlier call is still waiting.
 */
#include "shell/startup.h"

#include <QtGlobal>
#include <exception>
#include <memory>

namespace tovasco::ui {

using namespace std::chrono;

StartupSequence::StartupSequence(host::HostClock& clock, nanoseconds startedAt, StartupSteps steps)
    : clock_(clock), startedAt_(startedAt), steps_(std::move(steps)) {}

StartupSequence::~StartupSequence() = default;

void StartupSequence::later(milliseconds delay, std::function<void()> fn) { clock_.callAfter(delay, &context_, std::move(fn)); }

namespace {
// The result only tells whether fn threw a std::exception. A bool returned by the step itself is
// dropped, so a reopen that reports false still counts as done. Other exception types pass through
// to the caller.
template <typename Fn>
bool guarded(const char* what, Fn&& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        qWarning("Start-up: %s failed: %s", what, e.what());
        return false;
    }
}
}  // namespace

void StartupSequence::runStartup() {
    if (started_) return;
    started_ = true;
    if (steps_.desktop && steps_.listenOpenFiles) {
        guarded("listening for open-files", [&] { steps_.listenOpenFiles([this] { onOpenFiles(); }); });
    }
    if (steps_.showSplashStep) steps_.showSplashStep(kStepLoadingFonts);

    // Whichever comes first: the fonts, or the wait limit.
    auto settled = std::make_shared<bool>(false);
    // The timer and the font step hold copies of go that share settled, so afterFonts runs a
    // single time. With fonts ready after 300 ms, the timer's call at 2500 ms finds settled true
    // and returns.
    auto go = [this, settled] {
        if (*settled) return;
        *settled = true;
        afterFonts();
    };
    later(milliseconds(kFontWaitLimitMs), go);
    // A missing font step, or one that throws, moves on at once instead of waiting out the limit.
    // If it had called go before throwing, the second call does nothing.
    if (!steps_.waitForUiFonts || !guarded("loading the interface fonts", [&] { steps_.waitForUiFonts(go); })) go();
}

void StartupSequence::afterFonts() {
    if (steps_.loadRecentFiles) guarded("loading the recent files", [&] { steps_.loadRecentFiles(); });
    if (steps_.showSplashStep) steps_.showSplashStep(kStepLookingForUnsavedWork);

    const bool launchLast = steps_.launchLast && steps_.launchLast();
    QStringList pending;
    if (steps_.desktop && steps_.fetchPendingFiles) guarded("taking the pending files", [&] { pending = steps_.fetchPendingFiles(); });

    // Silent needs both conditions: with launchLast true and one file handed over, pending isn't
    // empty and the check may ask.
    const bool silent = launchLast && pending.isEmpty();
    // Captures its values by copy because hideSplash may run it from a timer, long after
    // afterFonts has returned.
    auto recover = [this, pending, launchLast, silent] {
        engine::RecoveryResult result = engine::RecoveryResult::Failed;
    const bool ok = guarded("the recovery check", [&] {
            engine::RecoveryOptions options;
            // The editor is up already when a question comes.
            options.beforeAsking = [this] { hideSplash(); };
            options.silent = silent;
            result = steps_.checkRecovery ? steps_.checkRecovery(options) : engine::RecoveryResult::None;
        });
        // A check that threw goes straight to finish, skipping afterRecovery and the projects it
        // would open.
        if (!ok) {
            finish();
            return;
        }
        afterRecovery(result, pending, launchLast);
    };
    bool asks = false;
    if (steps_.recoveryWillAsk) guarded("looking for unsaved work", [&] { asks = steps_.recoveryWillAsk(silent); });
    // The question needs the editor window, so the splash ends before it.
    if (asks) hideSplash(recover);
    else recover();
}

// A handed-over file wins over the last project, and only the first of the list is opened. The
// last project is reopened only on None, so a reopen doesn't follow work that was just recovered.
void StartupSequence::afterRecovery(engine::RecoveryResult result, const QStringList& pending, bool launchLast) {
    if (!pending.isEmpty()) {
        const QString first = pending.first();
        hideSplash([this, first] {
            if (steps_.openProjectAtPath) guarded("opening a handed-over file", [&] { steps_.openProjectAtPath(first); });
            finish();
        });
        return;
    }
    if (launchLast && result == engine::RecoveryResult::None) {
        if (steps_.showSplashStep) steps_.showSplashStep(kStepOpeningLastProject);
        if (steps_.reopenLastProject) guarded("reopening the last project", [&] { steps_.reopenLastProject(); });
    }
    finish();
}

// Goes through hideSplash so that ended_ turns true only after the splash is down and the main
// window has been asked for.
void StartupSequence::finish() {
    hideSplash([this] {
        if (ended_) return;
        ended_ = true;
        // With ended_ already true and the list moved out, a callback that calls afterStartup
        // again gets its function run at once, rather than growing the vector this loop walks.
        auto waiting = std::move(afterStartup_);
        afterStartup_.clear();
        for (auto& fn : waiting) fn();
        if (steps_.desktop && steps_.checkForUpdatesOnStart) {
            later(milliseconds(kUpdateCheckDelayMs), [this] {
                guarded("the update check", [&] { steps_.checkForUpdatesOnStart(); });
            });
        }
    });
}

// hiding_ means a hide is under way and hidden_ that it is complete. A call between the two only
// queues `then`; a call after both runs it immediately.
void StartupSequence::hideSplash(std::function<void()> then) {
    if (hidden_) {
        if (then) then();
        return;
    }
    if (then) afterHide_.push_back(std::move(then));
    if (hiding_) return;
    hiding_ = true;
    auto done = [this] {
        if (steps_.removeInPageSplash) steps_.removeInPageSplash();
        if (!shownMain_) {
            shownMain_ = true;
            if (steps_.showMain) guarded("show_main", [&] { steps_.showMain(); });
        }
        hidden_ = true;
        auto waiting = std::move(afterHide_);
        afterHide_.clear();
        for (auto& fn : waiting) fn();
    };
    // Called 1500 ms after the start, this leaves 4000 - 1500 = 2500 ms to wait; at 4200 ms the
    // rest is -200 and done runs inside this call. The cast drops fractions of a millisecond from
    // the elapsed time, so the minimum is never cut short.
    const auto elapsed = duration_cast<milliseconds>(clock_.now() - startedAt_);
    const auto left = milliseconds(kSplashMinimumMs) - elapsed;
    if (left <= milliseconds(0)) done();
    else later(left, done);
}

void StartupSequence::afterStartup(std::function<void()> fn) {
    if (ended_) fn();
    else afterStartup_.push_back(std::move(fn));
}

// The signal carries no path, so the list is fetched when the queued function runs. During
// start-up that is put off until the end, which keeps a new file from being opened in the middle
// of recovery.
void StartupSequence::onOpenFiles() {
    afterStartup([this] {
        QStringList pending;
        if (steps_.fetchPendingFiles) guarded("taking the pending files", [&] { pending = steps_.fetchPendingFiles(); });
        if (pending.isEmpty() || !steps_.openProjectAtPath) return;
        guarded("opening a handed-over file", [&] { steps_.openProjectAtPath(pending.first()); });
    });
}

}  // namespace tovasco::ui
