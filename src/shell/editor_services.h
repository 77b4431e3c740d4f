#pragma once
// What one editor window gets from the program around it. The editor reaches
// the host only through its commands and these few window operations, each
// of which may be left empty (tests, or a window without a splash).

#include "files/host_commands.h"

#include <QString>
#include <functional>

class QWidget;

namespace tovasco::host {
class Updater;
}

namespace tovasco::ui {

struct EditorServices {
    // The host's commands; null when the editor runs without a host.
    engine::HostCommands* host = nullptr;
    // Sends "splash-step" with the text to the splash window.
    std::function<void(const QString& text)> sendSplashStep;
    // Calls `handler` on every "open-files" event for the window's lifetime.
    std::function<void(std::function<void()> handler)> listenOpenFiles;
    // The editor window's title (set_title).
    std::function<void(const QString& title)> setTitle;
    // Restarts the program (after an update was installed).
    std::function<void()> restart;
    // The in-app updater, owned by the host; null (or one that is not
    // enabled): updates are off and "Check for updates…" is hidden.
    host::Updater* updater = nullptr;
    // Where the editor's stores live; empty: the application data folder.
    QString dataFolder;

    bool isDesktop() const { return host != nullptr; }
};

}  // namespace tovasco::ui
