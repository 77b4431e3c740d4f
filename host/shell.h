#pragma once

// What a window may ask of the shell beside the host's own commands: events
// between windows, its title, closing, dialogs, revealing a file, a restart.
// Every call is checked against the permission table for the calling window.

#include "files/host_commands.h"
#include "host/permissions.h"

#include <QObject>
#include <QSize>
#include <QVariant>

#include <functional>

namespace tovasco::host {

class WidgetWindows;

// Events between windows ("open-files" to "main", "splash-step" to "splash").
class EventBus final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // target empty: every window.
    void deliver(const QString& target, const QString& event, const QVariant& payload) {
        Q_EMIT delivered(target, event, payload);
    }
Q_SIGNALS:
    void delivered(const QString& target, const QString& event, const QVariant& payload);
};

struct ShellServices {
    const PermissionTable* permissions = nullptr;
    WidgetWindows* windows = nullptr;
    EventBus* events = nullptr;
    engine::HostOpener* opener = nullptr;
    std::function<void()> restart;
};

class WindowShell {
public:
    WindowShell(QString window, ShellServices services);
    const QString& window() const { return window_; }
    bool allows(const QString& command) const;

    using Result = engine::HostResult<engine::HostNull>;

    Result emitEvent(const QString& event, const QVariant& payload = {});
    Result emitTo(const QString& target, const QString& event, const QVariant& payload = {});
    // Calls handler on context's thread for each event of that name sent to
    // this window; the connection goes with context.
    engine::HostResult<QMetaObject::Connection> listen(const QString& event, QObject* context,
                                                       std::function<void(const QVariant&)> handler);
    Result unlisten(const QMetaObject::Connection& connection);

    Result setTitle(const QString& title);
    Result close();
    Result destroy();
    Result show();
    Result hide();
    Result setSize(const QSize& size);

    engine::HostResult<QString> openFileDialog(const QString& caption, const QString& filter);
    engine::HostResult<QString> saveFileDialog(const QString& caption, const QString& suggested, const QString& filter);
    engine::HostResult<QString> pickFolderDialog(const QString& caption);
    Result revealItemInDir(const QString& path);
    Result restart();

private:
    std::optional<QString> refuse(const QString& command) const;
    QString window_;
    ShellServices services_;
};

}  // namespace tovasco::host
