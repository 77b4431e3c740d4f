#pragma once
// Work for the templates and brand tabs that runs off the window's thread.

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <memory>

namespace tovasco::ui {

// Runs `work` on the pool and hands its result to `done` on the window's
// thread, unless `owner` has gone by then.
template <typename Result>
void runInBackground(QObject* owner, std::function<Result()> work, std::function<void(Result)> done) {
    QPointer<QObject> guard(owner);
    (void)QtConcurrent::run([guard, work = std::move(work), done = std::move(done)] {
        auto result = std::make_shared<Result>(work());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, result] {
                if (guard) done(std::move(*result));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace tovasco::ui
