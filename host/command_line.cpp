/*
 * Prints the help or version text to standard output and hands back exit code 0, or returns
 * nothing so that start-up goes on. A plain scan of argv comes first; the Qt core application and
 * the parser are built only when it finds a matching word.
 */
#include "host/command_line.h"

#include "host/config.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

namespace tovasco::host {

std::optional<int> answerCommandLine(int argc, char** argv) {
    bool asks = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h") || !std::strcmp(a, "--version") ||
            !std::strcmp(a, "-v") || !std::strcmp(a, "--help-all"))
            asks = true;
    }
    // An ordinary launch leaves before the application object below exists, so the caller can
    // still create its own.
    if (!asks) return std::nullopt;

    const AppConfig config = generated_context().config;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(config.productName);
    QCoreApplication::setApplicationVersion(config.version);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A desktop editor for short animated designs."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Project files (.tovmo) to open; the first is opened."),
                                 QStringLiteral("[files...]"));
    // Other options are left to the editor, which ignores them.
    parser.parse(QCoreApplication::arguments());
    // Version is tested before help, so a launch with both prints only the version.
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(config.productName), qPrintable(config.version));
        return 0;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::printf("%s", qPrintable(parser.helpText()));
        return 0;
    }
    // Reached when the scan matched but the parser didn't, as with "-- --help", where the word
    // after "--" counts as a file.
    return std::nullopt;
}

}  // namespace tovasco::host
