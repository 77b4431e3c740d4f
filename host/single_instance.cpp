/*
 * Lets a later launch pass its command line to the instance already running, over a local socket.
 * The launch calls handOverToRunningInstance(), which connects, sends one encoded message and
 * waits for a single acknowledging byte. On the other side SingleInstanceServer gathers bytes per
 * connection until decodeHandOver() accepts them, emits handedOver() and then answers. Both sides
 * must use the same socket path and message layout, and each checks the peer's user id before
 * exchanging data.
 */
#include "host/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tovasco::host {

namespace {

constexpr char kMagic[] = "TOVMO-HANDOVER-1\n";
// Leaves out the terminating zero, which is not sent.
constexpr qsizetype kMagicSize = sizeof(kMagic) - 1;
constexpr quint32 kMaxField = 1u << 20;
constexpr quint32 kMaxArguments = 4096;
constexpr char kAck = 'K';

// Lowest byte first, whatever the machine's own order: 258 becomes 02 01 00 00.
void putU32(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool getU32(const QByteArray& in, qsizetype& pos, quint32& v) {
    if (pos + 4 > in.size()) return false;
    v = 0;
    // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended into the higher
    // bits.
    for (int i = 0; i < 4; ++i) v |= static_cast<quint32>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
    pos += 4;
    return true;
}

bool sameUserPeer(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == ::getuid();
}

bool waitFd(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs);
        // A signal restarts the wait with the full timeout, so the total can exceed timeoutMs.
        if (r < 0 && errno == EINTR) continue;
        return r > 0 && (p.revents & events);
    }
}

}  // namespace

QString singleInstanceSocketPath(const QString& identifier) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        struct stat st;
        // The variable is used only when it names an existing folder owned by this user; otherwise
        // the path falls back to the temporary folder.
        if (::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
            return QString::fromLocal8Bit(runtime) + u'/' + identifier + QStringLiteral(".instance");
    }
    return QDir::tempPath() + u'/' + identifier + QStringLiteral("-%1.instance").arg(::getuid());
}

// The layout is magic, argument count, each argument after its length, then the folder after its
// length. One argument "a" with folder "/b" takes 17 + 4 + (4 + 1) + (4 + 2) = 32 bytes.
QByteArray encodeHandOver(const QList<QByteArray>& arguments, const QByteArray& workingFolder) {
    QByteArray out(kMagic, kMagicSize);
    putU32(out, static_cast<quint32>(arguments.size()));
    for (const QByteArray& a : arguments) {
        putU32(out, static_cast<quint32>(a.size()));
        out.append(a);
    }
    putU32(out, static_cast<quint32>(workingFolder.size()));
    out.append(workingFolder);
    return out;
}

// False means incomplete as well as malformed, so a reader may try again with more bytes. The
// outputs are set only once the whole message has been read, and used then tells how many bytes it
// took.
bool decodeHandOver(const QByteArray& message, QList<QByteArray>& arguments, QByteArray& workingFolder, qsizetype& used) {
    if (message.size() < kMagicSize || !message.startsWith(QByteArray(kMagic, kMagicSize))) return false;
    qsizetype pos = kMagicSize;
    quint32 count = 0;
    if (!getU32(message, pos, count) || count > kMaxArguments) return false;
    QList<QByteArray> args;
    for (quint32 i = 0; i < count; ++i) {
        quint32 size = 0;
        // The length is checked against the limit and the bytes present before anything is copied.
        if (!getU32(message, pos, size) || size > kMaxField || pos + size > message.size()) return false;
        args.append(message.mid(pos, size));
        pos += size;
    }
    quint32 size = 0;
    if (!getU32(message, pos, size) || size > kMaxField || pos + size > message.size()) return false;
    workingFolder = message.mid(pos, size);
    pos += size;
    arguments = std::move(args);
    used = pos;
    return true;
}

HandOverResult handOverToRunningInstance(const QString& socketPath, const QList<QByteArray>& arguments,
                                         const QByteArray& workingFolder) {
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path needs room for its closing zero, which the zeroed addr supplies. Cutting a longer
    // path short would connect to another name.
    if (static_cast<size_t>(path.size()) >= sizeof addr.sun_path) return HandOverResult::NoInstance;
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return HandOverResult::NoInstance;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return HandOverResult::NoInstance;
    }
    // Never hand our command line to a socket some other user put there.
    if (!sameUserPeer(fd)) {
        ::close(fd);
        return HandOverResult::Failed;
    }
    const QByteArray message = encodeHandOver(arguments, workingFolder);
    qsizetype sent = 0;
    while (sent < message.size()) {
        if (!waitFd(fd, POLLOUT, 5000)) break;
        // One send may take only part of the message, so sent moves on by what was accepted.
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that would end the
        // process.
        const ssize_t n = ::send(fd, message.constData() + sent, static_cast<size_t>(message.size() - sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            break;
        }
        sent += n;
    }
    char ack = 0;
    bool acknowledged = false;
    if (sent == message.size() && waitFd(fd, POLLIN, 10000)) acknowledged = ::recv(fd, &ack, 1, 0) == 1 && ack == kAck;
    ::close(fd);
    return acknowledged ? HandOverResult::HandedOver : HandOverResult::Failed;
}

SingleInstanceServer::SingleInstanceServer(QString socketPath, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstanceServer::accept);
}

SingleInstanceServer::~SingleInstanceServer() { close(); }

bool SingleInstanceServer::listen() {
    // One launch at a time decides whether it is the first instance.
    const QByteArray lockPath = QFile::encodeName(path_ + QStringLiteral(".lock"));
    // O_NOFOLLOW refuses a symbolic link under the lock's name. If the lock can't be opened, the
    // start goes on without it.
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock >= 0) {
        while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    bool listening = false;
    {
        // A live instance keeps its socket; one that nobody answers on was
        // left by an instance that died.
        QLocalSocket probe;
        probe.connectToServer(path_);
        const bool live = probe.waitForConnected(1000);
        probe.abort();
        if (!live) {
            // A leftover socket file would make listen() fail with the address in use.
            QLocalServer::removeServer(path_);
            listening = server_.listen(path_);
        }
    }
    // Closing releases the lock. It is held until listening has been tried, so the next launch's
    // probe finds this instance instead of removing its socket.
    if (lock >= 0) ::close(lock);
    return listening;
}

void SingleInstanceServer::close() {
    if (server_.isListening()) server_.close();
}

void SingleInstanceServer::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (!sameUserPeer(static_cast<int>(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A message may arrive in several pieces. The buffer belongs to this connection and lives
        // as long as the handler that captures it.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            QList<QByteArray> arguments;
            QByteArray folder;
            qsizetype used = 0;
            if (decodeHandOver(*buffer, arguments, folder, used)) {
                // Emptied before the signal, so later bytes can't deliver the same message twice.
                buffer->clear();
                Q_EMIT handedOver(arguments, folder);
                // Sent after the signal, so directly connected receivers have run before the
                // launch learns that it may end.
                socket->write(&kAck, 1);
                socket->flush();
                socket->disconnectFromServer();
                return;
            }
            // Refuse what can never become a message.
            const bool prefixOk = QByteArray(kMagic, kMagicSize).startsWith(buffer->left(kMagicSize));
            if (!prefixOk || buffer->size() > 64 * 1024 * 1024) socket->abort();
        });
    }
}

}  // namespace tovasco::host
