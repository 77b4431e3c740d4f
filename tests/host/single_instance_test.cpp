/*
 * Checks how a later launch passes its arguments and working folder to the running instance. The
 * message is first encoded and decoded as plain bytes, then sent over a real local socket in a
 * temporary folder. The server answers from the event loop of the test's thread, so the blocking
 * client call runs on a pool thread.
 */
#include "host/single_instance.h"

#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

using namespace tovasco::host;

TEST(HandOverMessage, RoundTripsBytesAndRefusesDamage) {
    // Covers a byte that isn't valid UTF-8, an empty argument and an embedded NUL. The explicit
    // length of 3 is needed because the constructor would otherwise stop at the NUL.
    const QList<QByteArray> args{"/usr/bin/tovasco-motion", "caf\xE9.tovmo", "", QByteArray("a\0b", 3)};
    const QByteArray message = encodeHandOver(args, "/home/u");
    QList<QByteArray> out;
    QByteArray folder;
    qsizetype used = 0;
    ASSERT_TRUE(decodeHandOver(message, out, folder, used));
    EXPECT_EQ(out, args);
    EXPECT_EQ(folder, "/home/u");
    EXPECT_EQ(used, message.size());
    // Tries each shorter length, from nothing to one byte short, so a partly received message is
    // never mistaken for a whole one.
    for (qsizetype cut = 0; cut < message.size(); ++cut) EXPECT_FALSE(decodeHandOver(message.left(cut), out, folder, used));
    QByteArray wrong = message;
    wrong[0] = 'X';
    EXPECT_FALSE(decodeHandOver(wrong, out, folder, used));
}

TEST(SingleInstance, NobodyListeningMeansFirstInstance) {
    QTemporaryDir dir;
    EXPECT_EQ(handOverToRunningInstance(dir.path() + "/none.instance", {"x"}, "/"), HandOverResult::NoInstance);
}

TEST(SingleInstance, HandsOverToTheServerAndReplacesAStaleSocket) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/app.instance";
    {
        QFile stale(path);  // left behind by an instance that died
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    // The file in the way would make binding the socket fail, so listen has to clear it first.
    SingleInstanceServer server(path);
    ASSERT_TRUE(server.listen()) << server.errorString().toStdString();

    QList<QByteArray> got;
    QByteArray gotFolder;
    QEventLoop loop;
    QObject::connect(&server, &SingleInstanceServer::handedOver, [&](const QList<QByteArray>& a, const QByteArray& f) {
        got = a;
        gotFolder = f;
    });
    auto client = QtConcurrent::run([&] { return handOverToRunningInstance(path, {"prog", "a.tovmo"}, "/work"); });
    QFutureWatcher<HandOverResult> watcher;
    QObject::connect(&watcher, &QFutureWatcher<HandOverResult>::finished, &loop, &QEventLoop::quit);
    // Set after the signal is connected, so that a client finishing at once isn't missed.
    watcher.setFuture(client);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    // Reached after the time limit too; without this check, result() would block on a client that
    // hangs.
    ASSERT_TRUE(client.isFinished());
    EXPECT_EQ(client.result(), HandOverResult::HandedOver);
    EXPECT_EQ(got, (QList<QByteArray>{"prog", "a.tovmo"}));
    EXPECT_EQ(gotFolder, "/work");

    // A second server on the same name doesn't take over a live one.
    SingleInstanceServer other(path);
    EXPECT_FALSE(other.listen());
}
