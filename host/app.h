#pragma once

// Assembly of the program: the compiled-in context built on its own thread,
// the single instance, the two windows, the host and the start-up hook.

#include "host/config.h"
#include "host/host.h"
#include "host/opener.h"
#include "host/shell.h"
#include "host/single_instance.h"
#include "host/window_state.h"
#include "host/windows.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace tovasco::host {

inline constexpr int kContextStackBytes = 8 * 1024 * 1024;
inline constexpr int kContextPanicExitCode = 101;

// Runs body on a thread with an 8 MiB stack and waits for it. None when the
// body failed (threw).
std::optional<AppContext> runContextThread(const std::function<AppContext()>& body);

// The body of the context thread.
AppContext context_thread_body();

class Application final : public QObject {
    Q_OBJECT
public:
    Application(AppContext context, QList<QByteArray> arguments, QByteArray workingFolder,
                std::unique_ptr<SingleInstanceServer> server, QObject* parent = nullptr);
    ~Application() override;

    // Creates the windows ("main" hidden, "splash" shown) and runs setup_app.
    void start();

    Host& host() { return host_; }
    const AppContext& context() const { return context_; }
    WidgetWindows& windows() { return windows_; }
    EventBus& events() { return events_; }
    WindowShell& mainShell() { return *mainShell_; }
    WindowShell& splashShell() { return *splashShell_; }
    EditorWindow* mainWindow() const { return windows_.main(); }
    const UpdaterSettings& updater() const { return updater_; }

    // Starts the program again with this launch's arguments and quits; false
    // (and still running) when the new process couldn't be started.
    bool restart();

private:
    void setup_app();
    void saveWindowState();

    AppContext context_;
    QList<QByteArray> arguments_;
    QByteArray workingFolder_;
    std::unique_ptr<SingleInstanceServer> server_;
    SteadyClock clock_;
    WidgetWindows windows_;
    Host host_;
    EventBus events_;
    SystemOpener opener_;
    WindowStateStore windowState_;
    UpdaterSettings updater_;
    std::unique_ptr<EditorWindow> main_;
    std::unique_ptr<WindowShell> mainShell_;
    std::unique_ptr<WindowShell> splashShell_;
};

// The process entry: returns the exit code. installEditor, when given, runs
// once the windows exist and before the event loop starts.
int process_entry(int argc, char** argv, const std::function<void(Application&)>& installEditor = {});
int app_main(int argc, char** argv, const std::function<void(Application&)>& installEditor);
int run(int argc, char** argv, const std::function<void(Application&)>& installEditor);

}  // namespace tovasco::host
