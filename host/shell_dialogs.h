#pragma once
// The desktop shell's side of the file platform: native open, save and folder
// dialogs, revealing a file in the file manager, and the guard that asks
// about unsaved changes before the editor window closes.

#include "files/file_platform.h"
#include "files/host_commands.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace tovasco::host {

class QtShellDialogs final : public engine::ShellDialogs {
public:
    // `opener` reveals written files; without one, revealing does nothing.
    explicit QtShellDialogs(QWidget* parent = nullptr, engine::HostOpener* opener = nullptr)
        : parent_(parent), opener_(opener) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    std::optional<QString> openFile(const Filter& filter) override;
    std::optional<QString> saveFile(const QString& defaultPath, const std::optional<Filter>& filter) override;
    std::optional<QString> openFolder() override;
    void revealInFolder(const QString& path) override;

    // "Tovasco Motion project (*.tovmo)"
    static QString filterText(const Filter& filter);

private:
    QPointer<QWidget> parent_;
    engine::HostOpener* opener_ = nullptr;
};

// Installs the desktop file platform: dialogs through `dialogs`, reading and
// writing through the host's file commands.
void initDesktop(std::shared_ptr<engine::ShellDialogs> dialogs, engine::HostFileCalls host);

// read_project, write_file and write_export of `host` as the platform calls
// them: each waits for its command and throws the host's sentence as a
// FileError. `host` must outlive the calls.
engine::HostFileCalls hostFileCalls(engine::HostCommands& host);

// Installs the desktop file platform over `host`, with dialogs parented to
// `window` and `opener` for revealing files; returns the dialogs.
std::shared_ptr<QtShellDialogs> installDesktopFilePlatform(engine::HostCommands& host, engine::HostOpener& opener,
                                                           QWidget* window);

// Keeps `window` from closing until `confirm` (the unsaved-changes question)
// answers true; the window then closes without asking again.
void installCloseGuard(QWidget* window, std::function<bool()> confirm);

}  // namespace tovasco::host
