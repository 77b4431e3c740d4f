/*
 * Hands local files to the desktop's file manager and web, mail and phone links to the system's
 * default handler, checking the scheme of each link before it is opened.
 */
#include "host/opener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

namespace tovasco::host {

void SystemOpener::revealItemInFolder(const QString& path) {
    const QFileInfo info(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)} << QString();
        // Waits up to 5 seconds for an answer, because only a real reply shows that the file
        // manager took the request; an error or a timeout goes on to the fallback below.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage) return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

bool isExternalLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto" || scheme == u"tel");
}

bool openExternalLink(const QUrl& url) {
    if (!isExternalLink(url)) return false;
    return QDesktopServices::openUrl(url);
}

}  // namespace tovasco::host
