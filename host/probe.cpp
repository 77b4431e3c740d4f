/*
 * Lets text lines drive the program and reports its state as text lines. Once ready has started
 * the input, each line goes to command, which acts on the application and answers through say;
 * report describes the windows that exist at that moment. Newly opened files and the splash's
 * first showing are announced through signals, without a request. Probe holds a plain reference to
 * the Application, which must outlive it.
 */
#include "host/probe.h"

#include "host/app.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>
#include <unistd.h>

namespace tovasco::host {

namespace {

QByteArray json(const QStringList& list) {
    return QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact);
}

QByteArray size(const QSize& s) { return QByteArray::number(s.width()) + 'x' + QByteArray::number(s.height()); }

}  // namespace

Probe::Probe(Application& app) : app_(app) {
    // Connected here and not in ready, so files opened before ready are announced too. The
    // snapshot leaves them waiting.
    connect(&app_.host(), &Host::open_files, this,
            [this] { say("open-files " + json(app_.host().pending().snapshot())); });
}

Probe::~Probe() = default;

void Probe::ready() {
    if (SplashWindow* splash = app_.windows().splash())
        connect(splash, &SplashWindow::firstShown, this, [this] { say("splash-shown"); });
    // Input starts before "ready" is said, so a command sent in response already has a reader.
    input_ = std::make_unique<StdinLines>([this](const QByteArray& line) { command(line); });
    say("ready");
    report();
}

void Probe::say(const QByteArray& line) { sayLine(line); }

void Probe::report() {
    QByteArray line = "windows";
    if (SplashWindow* s = app_.windows().splash()) {
        // The line is split by spaces, so those in a title become "_". Flags print as 0 or 1, and
        // fixed is 1 when the minimum and maximum sizes are equal.
        const Qt::WindowFlags f = s->windowFlags();
        line += " splash=" + QByteArray(s->isVisible() ? "visible" : "hidden") + ' ' + size(s->size()) +
                " frameless=" + QByteArray::number(bool(f & Qt::FramelessWindowHint)) +
                " ontop=" + QByteArray::number(bool(f & Qt::WindowStaysOnTopHint)) +
                " translucent=" + QByteArray::number(s->testAttribute(Qt::WA_TranslucentBackground)) +
                " fixed=" + QByteArray::number(s->minimumSize() == s->maximumSize()) +
                " title=" + s->windowTitle().toUtf8().replace(' ', '_');
    } else {
        line += " splash=closed";
    }
    if (EditorWindow* m = app_.mainWindow()) {
        line += " main=" + QByteArray(m->isVisible() ? "visible" : "hidden") + ' ' + size(m->size()) +
                " min=" + size(m->minimumSize()) + " title=" + m->windowTitle().toUtf8().replace(' ', '_');
    }
    say(line);
}

void Probe::command(const QByteArray& line) {
    if (line == "state") {
        report();
    } else if (line == "pending") {
        say("pending " + json(app_.host().pending().snapshot()));
    } else if (line == "take") {
        say("taken " + json(app_.host().take_pending_files()));
    } else if (line == "splash_shown") {
        app_.host().splash_shown();
        say("splash_shown done");
    } else if (line == "show_main") {
        // The answer comes once show_main has its result, and report follows it to show the
        // windows as they are then.
        app_.host().show_main().then(this, [this](const engine::HostResult<engine::HostNull>& r) {
            say(r.ok() ? "show_main done" : "show_main failed " + r.error().toUtf8());
            report();
        });
    } else if (line == "close_main") {
        // As the window manager's close button: through the close event.
        if (EditorWindow* m = app_.mainWindow()) m->close();
        say("close_main done");
    } else if (line == "quit") {
        QCoreApplication::quit();
    } else if (!line.isEmpty()) {
        say("unknown " + line);
    }
}

}  // namespace tovasco::host
