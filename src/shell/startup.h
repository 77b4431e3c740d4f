#pragma once
// The editor's start-up sequence: interface fonts (at most 2.5 s), recent
// files, recovery of unsaved work, the project files handed over by the host,
// reopening the last project, the hand-over from the splash (never before
// 4 s after the editor started) and the first update check 5 s after the end.
// Pure logic over injected steps and a clock, so tests drive it with a fake one.

#include "files/project_flows.h"
#include "host/clock.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

namespace tovasco::ui {

inline constexpr int kSplashMinimumMs = 4000;
inline constexpr int kFontWaitLimitMs = 2500;
inline constexpr int kUpdateCheckDelayMs = 5000;

inline const QString kStepLoadingFonts = QStringLiteral("Loading fonts…");
inline const QString kStepLookingForUnsavedWork = QStringLiteral("Looking for unsaved work…");
inline const QString kStepOpeningLastProject = QStringLiteral("Opening your last project…");

struct StartupSteps {
    bool desktop = false;
    // Writes a step's text on the in-window card and sends it to the splash.
    std::function<void(const QString& text)> showSplashStep;
    // Loads the interface fonts and calls `done` (at once or later).
    std::function<void(std::function<void()> done)> waitForUiFonts;
    std::function<void()> loadRecentFiles;
    // The preference `launch` is "last".
    std::function<bool()> launchLast;
    // take_pending_files; failures give an empty list.
    std::function<QStringList()> fetchPendingFiles;
    // Whether the recovery check will ask (a copy is stored and it isn't silent).
    std::function<bool(bool silent)> recoveryWillAsk;
    std::function<engine::RecoveryResult(const engine::RecoveryOptions&)> checkRecovery;
    // Reads and opens a handed-over file; shows its own failure toast.
    std::function<bool(const QString& path)> openProjectAtPath;
    std::function<bool()> reopenLastProject;
    // Removes the card inside the editor window.
    std::function<void()> removeInPageSplash;
    // show_main; asked at most once.
    std::function<void()> showMain;
    std::function<void()> checkForUpdatesOnStart;
    // Subscribes to "open-files" for the window's lifetime.
    std::function<void(std::function<void()> handler)> listenOpenFiles;
};

class StartupSequence {
public:
    // `startedAt` is when the editor started, on `clock`.
    StartupSequence(host::HostClock& clock, std::chrono::nanoseconds startedAt, StartupSteps steps);
    ~StartupSequence();

    // Runs the sequence once; later calls do nothing.
    void runStartup();
    // Ends the splash: waits for the 4 s minimum, removes the in-window card,
    // asks show_main once; then runs `then`. Safe to call several times.
    void hideSplash(std::function<void()> then = {});

    bool started() const { return started_; }
    bool ended() const { return ended_; }
    bool splashHidden() const { return hidden_; }
    // Runs `fn` once the sequence has ended (at once when it has).
    void afterStartup(std::function<void()> fn);

private:
    void afterFonts();
    void afterRecovery(engine::RecoveryResult result, const QStringList& pending, bool launchLast);
    void finish();
    void onOpenFiles();
    void later(std::chrono::milliseconds delay, std::function<void()> fn);

    host::HostClock& clock_;
    std::chrono::nanoseconds startedAt_;
    StartupSteps steps_;
    QObject context_;
    bool started_ = false;
    bool ended_ = false;
    bool hiding_ = false;
    bool hidden_ = false;
    bool shownMain_ = false;
    std::vector<std::function<void()>> afterHide_;
    std::vector<std::function<void()>> afterStartup_;
};

}  // namespace tovasco::ui
