#pragma once

// Which window may call which of the shell's own commands. The host's six
// commands are not in the table: both windows may call them.

#include <QList>
#include <QMap>
#include <QString>

namespace tovasco::host {

struct Grant {
    QString window;          // the one window label the grant applies to
    bool localOnly = true;   // the program's own windows only, never a remote origin
};

// Plug-in command ("window:set_title", "event:emit") -> its grants.
using PermissionTable = QMap<QString, QList<Grant>>;

PermissionTable resolvedPermissions();

bool isAllowed(const PermissionTable& table, const QString& window, const QString& command);

// The refusal a page sees for a command no grant allows.
QString refusalText(const QString& window, const QString& command);

}  // namespace tovasco::host
