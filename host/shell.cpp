/*
 * Carries out one window's requests to the desktop shell, each behind a permission check. An
 * operation first calls refuse() with its own command name and returns any sentence it gives as
 * the failure, before a service is touched. The work then goes to a service given at construction
 * or straight to Qt's file dialogs. Events share one EventBus: emitEvent() and emitTo() put them
 * on it, and handlers made by listen() pick out their own.
 */
#include "host/shell.h"

#include "host/windows.h"

#include <QFileDialog>

namespace tovasco::host {

using Result = WindowShell::Result;

// ShellServices holds plain pointers, so what they point to must outlive this shell.
WindowShell::WindowShell(QString window, ShellServices services) : window_(std::move(window)), services_(std::move(services)) {}

// Without a permission table nothing is allowed, so default services refuse each command.
bool WindowShell::allows(const QString& command) const {
    return services_.permissions && isAllowed(*services_.permissions, window_, command);
}

// Turned round for the callers: no value means go ahead, a value is the sentence to fail with.
std::optional<QString> WindowShell::refuse(const QString& command) const {
    if (allows(command)) return std::nullopt;
    return refusalText(window_, command);
}

namespace {
// False covers both a missing windows service and a call that the service turned down.
Result windowResult(bool ok) {
    return ok ? Result::success() : Result::failure(QStringLiteral("The window is no longer there."));
}
}  // namespace

Result WindowShell::emitEvent(const QString& event, const QVariant& payload) {
    if (auto r = refuse(QStringLiteral("event:emit"))) return Result::failure(*r);
    // The empty target matches in every listening window, this one included. Without a bus nothing
    // is delivered and the call still succeeds.
    if (services_.events) services_.events->deliver(QString(), event, payload);
    return Result::success();
}

Result WindowShell::emitTo(const QString& target, const QString& event, const QVariant& payload) {
    if (auto r = refuse(QStringLiteral("event:emit_to"))) return Result::failure(*r);
    if (services_.events) services_.events->deliver(target, event, payload);
    return Result::success();
}

engine::HostResult<QMetaObject::Connection> WindowShell::listen(const QString& event, QObject* context,
                                                                std::function<void(const QVariant&)> handler) {
    using R = engine::HostResult<QMetaObject::Connection>;
    if (auto r = refuse(QStringLiteral("event:listen"))) return R::failure(*r);
    // Unlike emitting, listening fails without a bus, because there is no connection to give back.
    if (!services_.events) return R::failure(QStringLiteral("Events are not available."));
    // The name is copied so the handler doesn't depend on this shell, which may be gone when an
    // event arrives.
    const QString me = window_;
    return R::success(QObject::connect(services_.events, &EventBus::delivered, context,
                                       [me, event, handler = std::move(handler)](const QString& target, const QString& name,
                                                                                 const QVariant& payload) {
                                           // The bus emits to all listeners, so filtering happens
                                           // here: in "main", an event for "splash" is dropped.
                                           if (name == event && (target.isEmpty() || target == me)) handler(payload);
                                       }));
}

Result WindowShell::unlisten(const QMetaObject::Connection& connection) {
    if (auto r = refuse(QStringLiteral("event:unlisten"))) return Result::failure(*r);
    QObject::disconnect(connection);
    return Result::success();
}

Result WindowShell::setTitle(const QString& title) {
    if (auto r = refuse(QStringLiteral("window:set_title"))) return Result::failure(*r);
    return windowResult(services_.windows && services_.windows->setTitle(window_, title));
}

Result WindowShell::close() {
    if (auto r = refuse(QStringLiteral("window:close"))) return Result::failure(*r);
    return windowResult(services_.windows && services_.windows->close(window_));
}

Result WindowShell::destroy() {
    if (auto r = refuse(QStringLiteral("window:destroy"))) return Result::failure(*r);
    // Takes the same path as close(); only the permission asked for differs.
    return windowResult(services_.windows && services_.windows->close(window_));
}

Result WindowShell::show() {
    if (auto r = refuse(QStringLiteral("window:show"))) return Result::failure(*r);
    return windowResult(services_.windows && services_.windows->show(window_));
}

Result WindowShell::hide() {
    if (auto r = refuse(QStringLiteral("window:hide"))) return Result::failure(*r);
    return windowResult(services_.windows && services_.windows->hide(window_));
}

Result WindowShell::setSize(const QSize& size) {
    if (auto r = refuse(QStringLiteral("window:set_size"))) return Result::failure(*r);
    return windowResult(services_.windows && services_.windows->setSize(window_, size));
}

engine::HostResult<QString> WindowShell::openFileDialog(const QString& caption, const QString& filter) {
    using R = engine::HostResult<QString>;
    if (auto r = refuse(QStringLiteral("dialog:open"))) return R::failure(*r);
    // A cancelled dialog gives an empty path and still counts as success, so callers must test the
    // string.
    return R::success(QFileDialog::getOpenFileName(nullptr, caption, QString(), filter));
}

engine::HostResult<QString> WindowShell::saveFileDialog(const QString& caption, const QString& suggested,
                                                        const QString& filter) {
    using R = engine::HostResult<QString>;
    if (auto r = refuse(QStringLiteral("dialog:save"))) return R::failure(*r);
    return R::success(QFileDialog::getSaveFileName(nullptr, caption, suggested, filter));
}

engine::HostResult<QString> WindowShell::pickFolderDialog(const QString& caption) {
    using R = engine::HostResult<QString>;
    // The folder picker is the open dialog in folder mode.
    if (auto r = refuse(QStringLiteral("dialog:open"))) return R::failure(*r);
    return R::success(QFileDialog::getExistingDirectory(nullptr, caption));
}

Result WindowShell::revealItemInDir(const QString& path) {
    if (auto r = refuse(QStringLiteral("opener:reveal_item_in_dir"))) return Result::failure(*r);
    if (services_.opener) services_.opener->revealItemInFolder(path);
    return Result::success();
}

Result WindowShell::restart() {
    if (auto r = refuse(QStringLiteral("process:restart"))) return Result::failure(*r);
    if (services_.restart) services_.restart();
    return Result::success();
}

}  // namespace tovasco::host
