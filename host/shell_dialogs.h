#pragma once
// The desktop shell's side of the file platform: native open, save and folder
// dialogs, revealing a file in the file manager, and the guard that asks
// about unsaved changes before the editor window closes.

#include "files/file_platform.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace tovasco::host {

class QtShellDialogs final : public engine::ShellDialogs {
public:
    explicit QtShellDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    std::optional<QString> openFile(const Filter& filter) override;
    std::optional<QString> saveFile(const QString& defaultPath, const std::optional<Filter>& filter) override;
    std::optional<QString> openFolder() override;
    // The file manager's ShowItems over D-Bus; without one, the folder opens.
    void revealInFolder(const QString& path) override;

    // "Tovasco Motion project (*.tovmo)"
    static QString filterText(const Filter& filter);

private:
    QPointer<QWidget> parent_;
};

// Installs the desktop file platform: dialogs through `dialogs`, reading and
// writing through the host's file commands.
void initDesktop(std::shared_ptr<engine::ShellDialogs> dialogs, engine::HostFileCalls host);

// Keeps `window` from closing until `confirm` (the unsaved-changes question)
// answers true; the window then closes without asking again.
void installCloseGuard(QWidget* window, std::function<bool()> confirm);

}  // namespace tovasco::host
