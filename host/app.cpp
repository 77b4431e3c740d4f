#include "host/app.h"

#include "host/interface_fonts.h"

#include "host/probe.h"
#include "host/shell_dialogs.h"
#include "text/font_engine.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <exception>
#include <unistd.h>

static void initHostResources() { Q_INIT_RESOURCE(host); }

namespace tovasco::host {

std::optional<AppContext> runContextThread(const std::function<AppContext()>& body) {
    std::optional<AppContext> result;
    bool panicked = false;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            result = body();
        } catch (const std::exception& e) {
            panicked = true;
            std::fprintf(stderr, "Creating the generated context panicked: %s\n", e.what());
        } catch (...) {
            panicked = true;
            std::fprintf(stderr, "Creating the generated context panicked.\n");
        }
    }));
    thread->setObjectName(QStringLiteral("create generated context"));
    thread->setStackSize(kContextStackBytes);
    thread->start();
    thread->wait();
    if (!thread->isFinished()) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
        std::abort();
    }
    if (panicked) return std::nullopt;
    return result;
}

AppContext context_thread_body() { return generated_context(); }

Application::Application(AppContext context, QList<QByteArray> arguments, QByteArray workingFolder,
                         std::unique_ptr<SingleInstanceServer> server, QObject* parent)
    : QObject(parent),
      context_(std::move(context)),
      arguments_(std::move(arguments)),
      workingFolder_(std::move(workingFolder)),
      server_(std::move(server)),
      host_(clock_, windows_),
      windowState_(WindowStateStore::defaultFilePath()) {
    const QString settingsFile =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/settings.ini");
    updater_ = loadUpdaterSettings(settingsFile, context_.config);
    if (server_) {
        connect(server_.get(), &SingleInstanceServer::handedOver, this,
                [this](const QList<QByteArray>& args, const QByteArray& folder) { host_.single_instance_handoff(args, folder); });
    }
    connect(&host_, &Host::open_files, this, [this] { events_.deliver(kMainLabel, QStringLiteral("open-files"), QVariant()); });
}

Application::~Application() {
    // The platform's calls go to this host and its dialogs to this window.
    engine::setFilePlatform(nullptr);
    saveWindowState();
    host_.waitForCommands();
    if (SplashWindow* splash = windows_.splash()) delete splash;
}

void Application::start() {
    ShellServices services{&context_.permissions, &windows_, &events_, &opener_, [this] { restart(); }};
    mainShell_ = std::make_unique<WindowShell>(kMainLabel, services);
    splashShell_ = std::make_unique<WindowShell>(kSplashLabel, services);

    // "main" first, hidden, at its remembered geometry; visibility is never restored.
    main_ = std::make_unique<EditorWindow>(context_.config.main);
    if (const auto saved = windowState_.load(kMainLabel)) WindowStateStore::restore(*main_, *saved);
    windows_.setMain(main_.get());
    // Projects open and save through native dialogs and the host's file commands.
    installDesktopFilePlatform(host_, opener_, main_.get());
    connect(main_.get(), &EditorWindow::hidden, this, &Application::saveWindowState);
    // Closing the editor ends the program at any moment, the splash phase
    // included: the splash closes with it, and neither a waiting hand-over
    // nor the fallback brings the closed editor back meanwhile.
    connect(main_.get(), &EditorWindow::closed, this, [this] {
        saveWindowState();
        host_.mainWindowClosed();
        QCoreApplication::quit();
    });

    auto* splash = new SplashWindow(context_.config.splash);
    windows_.setSplash(splash);
    connect(splash, &SplashWindow::firstShown, &host_, [this] { host_.splash_shown(); });
    splashShell_->listen(QStringLiteral("splash-step"), splash,
                         [splash](const QVariant& payload) { splash->setStep(payload.toString()); });
    splash->show();

    setup_app();
}

void Application::setup_app() { host_.setup(arguments_, workingFolder_); }

void Application::saveWindowState() {
    if (!main_ || !main_->wasShown()) return;
    windowState_.save(kMainLabel, WindowStateStore::capture(*main_));
}

bool Application::restart() {
    // The new process must become the first instance, so the old one lets go
    // of the socket before it starts it.
    if (server_) server_->close();
    QStringList args;
    for (qsizetype i = 1; i < arguments_.size(); ++i) args.append(QString::fromLocal8Bit(arguments_[i]));
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), args, QString::fromLocal8Bit(workingFolder_))) {
        // Nothing took over: this instance goes on serving later launches.
        if (server_) server_->listen();
        return false;
    }
    QCoreApplication::quit();
    return true;
}

namespace {

QByteArray currentFolder() {
    QByteArray buffer(4096, '\0');
    for (int i = 0; i < 8; ++i) {
        if (::getcwd(buffer.data(), static_cast<size_t>(buffer.size()))) return QByteArray(buffer.constData());
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

}  // namespace

int run(int argc, char** argv, const std::function<void(Application&)>& installEditor) {
    initHostResources();
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i) arguments.append(QByteArray(argv[i]));
    const QByteArray workingFolder = currentFolder();

    std::optional<AppContext> context = runContextThread(context_thread_body);
    if (!context) return kContextPanicExitCode;

    // A later launch hands its command line to the running instance and ends
    // before it makes any window.
    const QString socketPath = singleInstanceSocketPath(context->config.identifier);
    switch (handOverToRunningInstance(socketPath, arguments, workingFolder)) {
        case HandOverResult::HandedOver:
            return 0;
        case HandOverResult::Failed:
            std::fprintf(stderr, "Tovasco Motion is already running but didn't take the files.\n");
            return 1;
        case HandOverResult::NoInstance:
            break;
    }

    QCoreApplication::setApplicationName(context->config.identifier);
    QCoreApplication::setApplicationVersion(context->config.version);
    QGuiApplication::setApplicationDisplayName(context->config.productName);
    QGuiApplication::setDesktopFileName(context->config.identifier);
    QApplication app(argc, argv);
    registerInterfaceFonts();
    // Text layers are laid out with the real font engine from here on.
    engine::installTextMeasurer();

    auto server = std::make_unique<SingleInstanceServer>(socketPath);
    if (!server->listen()) {
        // Another launch became the first instance a moment ago.
        if (handOverToRunningInstance(socketPath, arguments, workingFolder) == HandOverResult::HandedOver) return 0;
        std::fprintf(stderr, "Tovasco Motion can't watch for later launches: %s\n", qPrintable(server->errorString()));
        server.reset();
    }

    Application application(std::move(*context), arguments, workingFolder, std::move(server));
    std::unique_ptr<Probe> probe;
    if (qEnvironmentVariableIsSet("TOVASCO_HOST_PROBE")) probe = std::make_unique<Probe>(application);
    application.start();
    if (installEditor) installEditor(application);
    if (probe) probe->ready();
    const int code = app.exec();
    probe.reset();
    return code;
}

int app_main(int argc, char** argv, const std::function<void(Application&)>& installEditor) {
    return run(argc, argv, installEditor);
}

int process_entry(int argc, char** argv, const std::function<void(Application&)>& installEditor) {
    return app_main(argc, argv, installEditor);
}

}  // namespace tovasco::host
