#pragma once

// One running instance per user. A later launch connects to the running
// instance's local socket, hands over its arguments and working folder, and
// ends; the running instance gets them as handedOver().
//
// The socket lives in $XDG_RUNTIME_DIR (private to the user), otherwise in
// the temporary folder under a name with the user id. Both sides check that
// the other end belongs to the same user.

#include <QByteArray>
#include <QList>
#include <QLocalServer>
#include <QObject>

namespace tovasco::host {

QString singleInstanceSocketPath(const QString& identifier);

// The message a later launch sends; parse gives false for anything malformed.
QByteArray encodeHandOver(const QList<QByteArray>& arguments, const QByteArray& workingFolder);
bool decodeHandOver(const QByteArray& message, QList<QByteArray>& arguments, QByteArray& workingFolder, qsizetype& used);

enum class HandOverResult {
    NoInstance,  // nobody listens: this launch is the first instance
    HandedOver,  // the running instance took the arguments
    Failed,      // an instance answered but the hand-over didn't complete
};

// Run by a launch before it makes any window. Blocking, with short timeouts.
HandOverResult handOverToRunningInstance(const QString& socketPath, const QList<QByteArray>& arguments,
                                         const QByteArray& workingFolder);

class SingleInstanceServer final : public QObject {
    Q_OBJECT
public:
    explicit SingleInstanceServer(QString socketPath, QObject* parent = nullptr);
    ~SingleInstanceServer() override;
    // Starts listening, replacing a stale socket that nobody answers on.
    bool listen();
    void close();
    QString errorString() const { return server_.errorString(); }

Q_SIGNALS:
    void handedOver(const QList<QByteArray>& arguments, const QByteArray& workingFolder);

private:
    void accept();
    QString path_;
    QLocalServer server_;
};

}  // namespace tovasco::host
