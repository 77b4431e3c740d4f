#include "host/app.h"
#include "host/command_line.h"
#include "host/shell_dialogs.h"
#include "host/updater.h"
#include "shell/editor_window.h"

#include <QCoreApplication>
#include <QTimer>

using namespace tovasco;

namespace {

// The editor in window "main": it reaches the host only through its commands,
// the two events and the window's title.
void installEditor(host::Application& app) {
    ui::EditorOptions options;
    ui::EditorServices& services = options.services;
    services.host = &app.host();
    host::WindowShell* mainShell = &app.mainShell();
    services.sendSplashStep = [mainShell](const QString& text) { mainShell->emitTo(host::kSplashLabel, "splash-step", text); };
    services.listenOpenFiles = [mainShell, &app](std::function<void()> handler) {
        mainShell->listen(QStringLiteral("open-files"), &app, [handler](const QVariant&) { handler(); });
    };
    services.setTitle = [mainShell](const QString& title) { mainShell->setTitle(title); };
    services.restart = [&app] {
        if (!app.restart())
            throw host::UpdateError(QStringLiteral(
                "The new version is installed, but Tovasco Motion couldn't start again. Open it again to use it."));
    };
    // The updater exists only with an update address and a public key. It is
    // made now, before an install could replace the program file: it takes
    // the program's path (which the restart then uses too) while that still
    // names this program.
    if (app.updater().enabled()) {
        host::NetworkUpdaterOptions updaterOptions;
        updaterOptions.settings = app.updater();
        updaterOptions.currentVersion = app.context().config.version;
        services.updater = new host::NetworkUpdater(std::move(updaterOptions), &app);
    }
    host::EditorWindow* window = app.mainWindow();
    ui::Editor* editor = ui::startEditorWindow(std::move(options), window, &app);
    // Closing the editor window ends the program, whatever else is still open.
    host::installCloseGuard(window, [editor] {
        if (!editor->confirmCloseWindow()) return false;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return true;
    });
    QObject::connect(window, &host::EditorWindow::minimized, editor, [editor] { editor->pageHidden(); });
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto answered = host::answerCommandLine(argc, argv)) return *answered;
    return host::process_entry(argc, argv, installEditor);
}
