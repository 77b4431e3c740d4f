/*
 * Builds a table of which window may call which command, and answers lookups in it. The small
 * lists are pieces that mainCommands joins into one; resolvedPermissions turns that list into
 * grants for "main" and gives "splash" the event commands alone. isAllowed searches such a table,
 * and refusalText words the message for a refused call.
 */
#include "host/permissions.h"

#include <QStringList>

namespace tovasco::host {

namespace {

// The shells' default sets: read-only queries and harmless operations.
const QStringList kDefaultApp{"app:version", "app:name", "app:identifier"};
const QStringList kDefaultImage{"image:from_bytes", "image:from_path", "image:size"};
const QStringList kDefaultMenu{"menu:get", "menu:items"};
const QStringList kDefaultPath{"path:resolve_directory", "path:join", "path:basename", "path:dirname", "path:extname"};
const QStringList kDefaultResources{"resources:close"};
const QStringList kDefaultTray{"tray:get_by_id"};
const QStringList kDefaultWebview{"webview:get_all", "webview:position", "webview:size"};
const QStringList kDefaultWindow{"window:get_all", "window:is_visible", "window:is_minimized", "window:is_maximized",
                                 "window:is_fullscreen", "window:is_focused", "window:inner_size", "window:outer_size",
                                 "window:inner_position", "window:outer_position", "window:scale_factor", "window:title",
                                 "window:current_monitor"};

const QStringList kEvents{"event:emit", "event:emit_to", "event:listen", "event:unlisten"};

QStringList mainCommands() {
    QStringList c;
    c << kDefaultApp << "dialog:open" << "dialog:save" << kEvents << kDefaultImage << kDefaultMenu
      << "opener:reveal_item_in_dir" << kDefaultPath << "process:restart" << kDefaultResources << kDefaultTray
      << "updater:check" << "updater:download" << "updater:install" << "updater:download_and_install"
      << kDefaultWebview << kDefaultWindow << "window:set_title" << "window:close" << "window:destroy";
    return c;
}

}  // namespace

PermissionTable resolvedPermissions() {
    PermissionTable table;
    // Indexing creates an empty list for a new command, and the second loop adds to what is there:
    // "event:emit" ends up with two grants, "window:close" with one.
    for (const QString& command : mainCommands()) table[command].append(Grant{QStringLiteral("main"), true});
    for (const QString& command : kEvents) table[command].append(Grant{QStringLiteral("splash"), true});
    return table;
}

// A command that isn't in the table is refused, so a new one must be listed above before a window
// can call it. Names must match exactly, case included.
bool isAllowed(const PermissionTable& table, const QString& window, const QString& command) {
    const auto it = table.constFind(command);
    if (it == table.constEnd()) return false;
    for (const Grant& grant : it.value()) {
        if (grant.window == window) return true;
    }
    return false;
}

QString refusalText(const QString& window, const QString& command) {
    return QStringLiteral("%1 is not allowed in the window \"%2\".").arg(command, window);
}

}  // namespace tovasco::host
