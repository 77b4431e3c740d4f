#pragma once

// The host: its two shared states, the splash hand-over, the launch hand-over
// and the six commands the editor calls.

#include "files/host_commands.h"
#include "host/clock.h"
#include "host/pending_files.h"
#include "host/window_control.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QThreadPool>

#include <chrono>
#include <mutex>
#include <optional>

namespace tovasco::host {

inline constexpr std::chrono::milliseconds SPLASH_MIN_DURATION{4000};
inline constexpr std::chrono::milliseconds SPLASH_FALLBACK_DELAY{15000};

// The first moment the splash window reported itself shown.
class SplashShownAt {
public:
    // Records now unless a moment is recorded already.
    void record(std::chrono::nanoseconds now);
    std::optional<std::chrono::nanoseconds> get() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::chrono::nanoseconds> moment_;
};

// The body of read_project, write_file and write_export, run on a worker.
engine::HostResult<QByteArray> readProjectNow(const QString& path);
engine::HostResult<engine::HostNull> writeFileNow(const engine::WriteFileRequest& request);
engine::HostResult<QString> writeExportNow(const engine::WriteExportRequest& request);

inline constexpr qint64 kMaxProjectBytes = 524'288'000;

class Host final : public QObject, public engine::HostCommands {
    Q_OBJECT
public:
    // The host lives on the GUI thread; clock and windows outlive it.
    Host(HostClock& clock, WindowControl& windows, QObject* parent = nullptr);
    ~Host() override;

    // Start-up: the first launch's command line into PendingFiles, then the
    // splash fallback timer.
    void setup(const QList<QByteArray>& arguments, const QByteArray& workingFolder);

    // A later launch's command line and working folder, delivered on the GUI thread.
    void single_instance_handoff(const QList<QByteArray>& arguments, const QByteArray& workingFolder);

    // Shows and focuses "main", then closes "splash".
    void show_main_window();
    // What the fallback timer runs SPLASH_FALLBACK_DELAY after setup.
    void splash_fallback();

    // The editor window has closed for good (nothing refused its close), at
    // any moment of the start-up: the splash closes with it, and neither a
    // waiting show_main, the fallback nor a later launch shows the editor
    // again. The program then ends as after any close of the editor.
    void mainWindowClosed();
    bool isMainClosed() const { return mainClosed_; }

    PendingFiles& pending() { return pending_; }
    const SplashShownAt& shownAt() const { return shownAt_; }

    QStringList take_pending_files() override;
    void splash_shown() override;
    QFuture<engine::HostResult<engine::HostNull>> show_main() override;
    QFuture<engine::HostResult<QByteArray>> read_project(const QString& path) override;
    QFuture<engine::HostResult<engine::HostNull>> write_file(const engine::WriteFileRequest& request) override;
    QFuture<engine::HostResult<QString>> write_export(const engine::WriteExportRequest& request) override;

    // Finishes every running file command; used before the host goes away.
    void waitForCommands();

Q_SIGNALS:
    // Project files are waiting in PendingFiles (sent to "main" only).
    void open_files();

private:
    HostClock& clock_;
    WindowControl& windows_;
    PendingFiles pending_;
    SplashShownAt shownAt_;
    bool mainClosed_ = false;  // GUI thread only
    QThreadPool workers_;
};

}  // namespace tovasco::host
