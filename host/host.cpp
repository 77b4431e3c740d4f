/*
 * Carries out the editor's commands and hands the screen over from the splash to the main window.
 * The file commands run on a thread pool owned by the host, in free functions that touch none of
 * its state, while the window work stays on the GUI thread. Paths from the first launch and from
 * later ones gather in one pending list until the editor takes them. The editor's own request and
 * the fallback timer both lead to show_main_window, and once the editor has closed, mainClosed_
 * keeps it from being shown again.
 */
#include "host/host.h"

#include "host/path_rules.h"

#include <QMetaObject>
#include <QPromise>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace tovasco::host {

using engine::HostNull;
using engine::HostResult;

// A repeated report changes nothing, so it can't lengthen the splash's minimum time. The lock lets
// the report and the reading come from different threads.
void SplashShownAt::record(std::chrono::nanoseconds now) {
    std::lock_guard lock(mutex_);
    if (!moment_) moment_ = now;
}

std::optional<std::chrono::nanoseconds> SplashShownAt::get() const {
    std::lock_guard lock(mutex_);
    return moment_;
}

namespace {

QString readFailure(int error) { return QStringLiteral("Couldn't read the file: ") + systemErrorText(error); }

const QString kExpectedBytes = QStringLiteral("Expected the file's bytes.");

}  // namespace

HostResult<QByteArray> readProjectNow(const QString& text) {
    const HostResult<QString> path = validate_user_path(text, projectExtensions());
    if (!path) return HostResult<QByteArray>::failure(path.error());
    const QByteArray native = path.value().toUtf8();
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return HostResult<QByteArray>::failure(QStringLiteral("That file no longer exists."));
        return HostResult<QByteArray>::failure(readFailure(error));
    }
    // The checks use the open descriptor, not the path, so they describe the very file that is
    // read even if the path is replaced meanwhile.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return HostResult<QByteArray>::failure(readFailure(error));
    }
    // Opening a directory read-only succeeds, so it has to be refused here.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return HostResult<QByteArray>::failure(readFailure(EISDIR));
    }
    // Refused before reading, so an over-large file never fills the memory.
    if (S_ISREG(st.st_mode) && st.st_size > kMaxProjectBytes) {
        ::close(fd);
        return HostResult<QByteArray>::failure(QStringLiteral("This project is too large to open (500 MB limit)."));
    }
    QByteArray bytes;
    // Only a regular file's size tells how much will come; for anything else the buffer grows as
    // data arrives.
    bytes.reserve(S_ISREG(st.st_mode) ? static_cast<qsizetype>(st.st_size) : 0);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the read before any data came; it is simply tried again.
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return HostResult<QByteArray>::failure(readFailure(error));
        }
        bytes.append(buffer, n);
        // Counted again because the file may have grown since fstat, and a pipe or device had no
        // size check at all. Exactly 524,288,000 bytes still pass; one more is refused. The buffer
        // can exceed the limit by at most one read of 65,536 bytes.
        if (bytes.size() > kMaxProjectBytes) {
            ::close(fd);
            return HostResult<QByteArray>::failure(QStringLiteral("This project is too large to open (500 MB limit)."));
        }
    }
    ::close(fd);
    // Leftovers of saves that were killed pile up beside the project otherwise.
    removeStaleTemporaryFiles(path.value(), std::chrono::system_clock::now());
    return HostResult<QByteArray>::success(std::move(bytes));
}

HostResult<HostNull> writeFileNow(const engine::WriteFileRequest& request) {
    const HostResult<QString> header = read_text_header(request.headers, "x-path");
    if (!header) return HostResult<HostNull>::failure(header.error());
    const HostResult<QString> path = validate_user_path(header.value(), writableExtensions());
    if (!path) return HostResult<HostNull>::failure(path.error());
    // Checked after the path, so a request with both faults reports the path.
    if (!request.body) return HostResult<HostNull>::failure(kExpectedBytes);
    // Only project saves clean up here; other writable types go straight to the write.
    if (lowercase_extension(path.value()) == QStringLiteral("tovmo"))
        removeStaleTemporaryFiles(path.value(), std::chrono::system_clock::now());
    return write_file_atomically(path.value(), *request.body);
}

HostResult<QString> writeExportNow(const engine::WriteExportRequest& request) {
    const HostResult<QString> folder = read_text_header(request.headers, "x-folder");
    if (!folder) return HostResult<QString>::failure(folder.error());
    const HostResult<QString> name = read_text_header(request.headers, "x-name");
    if (!name) return HostResult<QString>::failure(name.error());
    const QString& folderText = folder.value();
    struct stat st;
    const QByteArray nativeFolder = folderText.toUtf8();
    // The folder must be absolute, so the working folder never matters. A NUL is refused because
    // stat would stop at it and test a shorter path than the one given. A symbolic link to a
    // folder passes, since stat follows links.
    if (!folderText.startsWith(u'/') || folderText.contains(QChar(0)) || ::stat(nativeFolder.constData(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
        return HostResult<QString>::failure(QStringLiteral("The export folder doesn't exist. Choose another one in Preferences."));
    const HostResult<HostNull> nameCheck = validate_export_name(name.value());
    if (!nameCheck) return HostResult<QString>::failure(nameCheck.error());
    // Only asks whether a free name is left, before the body is looked at; the path found is not
    // passed on.
    if (!unique_export_path(folderText, name.value())) return HostResult<QString>::failure(kNoFreeExportName);
    if (!request.body) return HostResult<QString>::failure(kExpectedBytes);
    return write_export_file(folderText, name.value(), *request.body);
}

Host::Host(HostClock& clock, WindowControl& windows, QObject* parent)
    : QObject(parent), clock_(clock), windows_(windows) {
    workers_.setObjectName(QStringLiteral("host commands"));
}

Host::~Host() { waitForCommands(); }

void Host::waitForCommands() { workers_.waitForDone(); }

void Host::setup(const QList<QByteArray>& arguments, const QByteArray& workingFolder) {
    pending_.add_paths(collect_project_paths(arguments, workingFolder));
    clock_.callAfter(SPLASH_FALLBACK_DELAY, this, [this] { splash_fallback(); });
}

void Host::single_instance_handoff(const QList<QByteArray>& arguments, const QByteArray& workingFolder) {
    const QList<QByteArray> paths = collect_project_paths(arguments, workingFolder);
    if (!paths.isEmpty()) {
        // Stored before the signal goes out, so a handler that takes the list at once finds the
        // new paths.
        pending_.add_paths(paths);
        Q_EMIT open_files();
    }
    if (!mainClosed_ && windows_.exists(kMainLabel)) {
        windows_.unminimize(kMainLabel);
        windows_.show(kMainLabel);
        windows_.focus(kMainLabel);
    }
}

// Each window is looked up first, because either may be gone by the time a timer gets here. The
// splash closes last, so the screen isn't left empty in between.
void Host::show_main_window() {
    if (!mainClosed_ && windows_.exists(kMainLabel)) {
        windows_.show(kMainLabel);
        windows_.focus(kMainLabel);
    }
    if (windows_.exists(kSplashLabel)) windows_.close(kSplashLabel);
}

void Host::mainWindowClosed() {
    // Set before the splash closes, so whatever that close sets off already sees the editor as
    // gone.
    mainClosed_ = true;
    if (windows_.exists(kSplashLabel)) windows_.close(kSplashLabel);
}

void Host::splash_fallback() {
    if (mainClosed_ || !windows_.exists(kMainLabel)) return;
    const std::optional<bool> visible = windows_.isVisible(kMainLabel);
    // Visibility unknown: both windows stay as they are, and the timer isn't started again.
    if (!visible) return;
    if (!*visible) {
        show_main_window();
        return;
    }
    // The editor was shown early (by a later launch) but never asked for the
    // hand-over: an always-on-top splash must not stay for good.
    if (windows_.exists(kSplashLabel)) windows_.close(kSplashLabel);
}

QStringList Host::take_pending_files() { return pending_.take(); }

void Host::splash_shown() { shownAt_.record(clock_.now()); }

// Holds the editor back until the splash has been up for SPLASH_MIN_DURATION. With the splash
// shown at 10 s and the call at 11.5 s, 10 + 4 - 11.5 leaves a timer of 2500 ms. With no recorded
// moment, or after 14 s, nothing remains and the window is shown at once.
QFuture<HostResult<HostNull>> Host::show_main() {
    // Shared because QPromise can't be copied, while the std::function given to the timer must be
    // copyable. If the host goes away during the wait, the last reference drops and the future
    // ends as cancelled.
    auto promise = std::make_shared<QPromise<HostResult<HostNull>>>();
    promise->start();
    QFuture<HostResult<HostNull>> future = promise->future();
    // The wait is a timer on the GUI thread: no thread is held while waiting.
    auto begin = [this, promise] {
        const std::optional<std::chrono::nanoseconds> moment = shownAt_.get();
        const std::chrono::nanoseconds now = clock_.now();
        std::chrono::nanoseconds remaining{0};
        if (moment && *moment + SPLASH_MIN_DURATION > now) remaining = *moment + SPLASH_MIN_DURATION - now;
        auto finish = [this, promise] {
            // Does nothing to the main window once the editor has closed, yet the future still
            // reports success.
            show_main_window();
            promise->addResult(HostResult<HostNull>::success());
            promise->finish();
        };
        if (remaining.count() == 0) {
            finish();
        } else {
            // Rounded up, so the window never comes before the minimum.
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining);
            clock_.callAfter(ms, this, std::move(finish));
        }
    };
    // On the host's own thread with no wait left, the future is already finished when it is
    // returned. Calls from other threads are queued, so the windows and the timer are touched only
    // on the GUI thread.
    if (QThread::currentThread() == thread()) {
        begin();
    } else {
        QMetaObject::invokeMethod(this, std::move(begin), Qt::QueuedConnection);
    }
    return future;
}

// The path is captured by value, so the task doesn't depend on the caller's string staying alive.
QFuture<HostResult<QByteArray>> Host::read_project(const QString& path) {
    return QtConcurrent::run(&workers_, [path] { return readProjectNow(path); });
}

QFuture<HostResult<HostNull>> Host::write_file(const engine::WriteFileRequest& request) {
    return QtConcurrent::run(&workers_, [request] { return writeFileNow(request); });
}

// Shares the pool with reads and saves, so commands may overlap and finish in another order than
// they were called.
QFuture<HostResult<QString>> Host::write_export(const engine::WriteExportRequest& request) {
    return QtConcurrent::run(&workers_, [request] { return writeExportNow(request); });
}

}  // namespace tovasco::host
