#pragma once
// The main() of a program that makes files at build time with the engine:
// it runs `work` (given the output folder) on a worker while the event loop
// runs (drawing waits for the icon sets, which announce themselves on this
// thread), and fails with the sentence `work` returns.

#include "text/font_engine.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>
#include <functional>

namespace tovasco::tools {

inline int runBuildStep(int argc, char** argv, const char* program, const char* what,
                        std::function<QString(const QString& out)> work) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out folder>\n", program);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    engine::installTextMeasurer();
    const QString out = QString::fromLocal8Bit(argv[1]);
    QFutureWatcher<QString> watcher;
    QObject::connect(&watcher, &QFutureWatcher<QString>::finished, &app, &QCoreApplication::quit);
    watcher.setFuture(QtConcurrent::run([out, work] { return work(out); }));
    if (!watcher.isFinished()) app.exec();
    const QString failure = watcher.result();
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", what, qPrintable(failure));
        return 1;
    }
    return 0;
}

}  // namespace tovasco::tools
