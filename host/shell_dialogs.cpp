#include "host/shell_dialogs.h"

#include <QCloseEvent>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace tovasco::host {

QString QtShellDialogs::filterText(const Filter& filter) {
    QStringList patterns;
    for (const QString& ext : filter.extensions) patterns.push_back("*." + ext);
    return QStringLiteral("%1 (%2)").arg(filter.name, patterns.join(' '));
}

namespace {
std::optional<QString> chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path;
}
}  // namespace

std::optional<QString> QtShellDialogs::openFile(const Filter& filter) {
    return chosen(QFileDialog::getOpenFileName(parent_, QString(), QString(), filterText(filter)));
}

std::optional<QString> QtShellDialogs::saveFile(const QString& defaultPath, const std::optional<Filter>& filter) {
    // The dialog appends nothing itself: the platform adds a missing extension.
    return chosen(QFileDialog::getSaveFileName(parent_, QString(), defaultPath, filter ? filterText(*filter) : QString(),
                                               nullptr, QFileDialog::DontConfirmOverwrite));
}

std::optional<QString> QtShellDialogs::openFolder() {
    return chosen(QFileDialog::getExistingDirectory(parent_, QString(), QString(), QFileDialog::ShowDirsOnly));
}

void QtShellDialogs::revealInFolder(const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void initDesktop(std::shared_ptr<engine::ShellDialogs> dialogs, engine::HostFileCalls host) {
    engine::setFilePlatform(std::make_shared<engine::DesktopFilePlatform>(std::move(dialogs), std::move(host)));
}

namespace {
class CloseGuard final : public QObject {
public:
    CloseGuard(QWidget* window, std::function<bool()> confirm)
        : QObject(window), window_(window), confirm_(std::move(confirm)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::Close || allowed_) return false;
        event->ignore();
        // Ask outside the close event, then close for good when allowed.
        QTimer::singleShot(0, this, [this] {
            if (!confirm_()) return;
            allowed_ = true;
            if (window_) window_->close();
        });
        return true;
    }

private:
    QPointer<QWidget> window_;
    std::function<bool()> confirm_;
    bool allowed_ = false;
};
}  // namespace

void installCloseGuard(QWidget* window, std::function<bool()> confirm) {
    window->installEventFilter(new CloseGuard(window, std::move(confirm)));
}

}  // namespace tovasco::host
