/*
 * Connects the file platform to Qt's native dialogs and to the host's file commands, and holds
 * back a window's closing until a question is answered. installDesktopFilePlatform() ties the
 * first two together: it makes the dialogs, wraps the host's asynchronous commands as blocking
 * calls and registers both through initDesktop(). Failures of those commands come out as
 * FileError, while a cancelled dialog is just an empty optional. The close guard works apart from
 * this, as an event filter on the window.
 */
#include "host/shell_dialogs.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace tovasco::host {

QString QtShellDialogs::filterText(const Filter& filter) {
    QStringList patterns;
    for (const QString& ext : filter.extensions) patterns.push_back("*." + ext);
    // A filter named "Images" with png and jpg gives "Images (*.png *.jpg)". Both values go into
    // one arg() call, so a "%2" inside the name isn't taken for a placeholder.
    return QStringLiteral("%1 (%2)").arg(filter.name, patterns.join(' '));
}

namespace {
// Qt's dialogs report a cancel as an empty path.
std::optional<QString> chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path;
}
}  // namespace

std::optional<QString> QtShellDialogs::openFile(const Filter& filter) {
    return chosen(QFileDialog::getOpenFileName(parent_, QString(), QString(), filterText(filter)));
}

std::optional<QString> QtShellDialogs::saveFile(const QString& defaultPath, const std::optional<Filter>& filter) {
    QFileDialog dialog(parent_, QString(), defaultPath, filter ? filterText(*filter) : QString());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog adds the file type's extension itself, so its question
    // before replacing a file is about the name that will be written.
    if (filter && !filter->extensions.isEmpty()) dialog.setDefaultSuffix(filter->extensions.front());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    QString path = dialog.selectedFiles().front();
    // A name with another extension ("Campaign v1.2") gets the file type's
    // own; the dialog asked about the name as typed, so ask about this one.
    if (filter && !filter->extensions.isEmpty() &&
        !filter->extensions.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive)) {
        // "Campaign v1.2" has the suffix "2", so with the extension tovmo it becomes "Campaign
        // v1.2.tovmo". The comparison ignores case, so "a.TOVMO" stays as it is.
        path += QLatin1Char('.') + filter->extensions.front();
        if (QFileInfo::exists(path) &&
            QMessageBox::question(parent_, QString(),
                                  QStringLiteral("“%1” already exists. Do you want to replace it?")
                                      .arg(QFileInfo(path).fileName())) != QMessageBox::Yes)
            return std::nullopt;
    }
    return chosen(path);
}

std::optional<QString> QtShellDialogs::openFolder() {
    return chosen(QFileDialog::getExistingDirectory(parent_, QString(), QString(), QFileDialog::ShowDirsOnly));
}

void QtShellDialogs::revealInFolder(const QString& path) {
    if (opener_) opener_->revealItemInFolder(path);
}

void initDesktop(std::shared_ptr<engine::ShellDialogs> dialogs, engine::HostFileCalls host) {
    engine::setFilePlatform(std::make_shared<engine::DesktopFilePlatform>(std::move(dialogs), std::move(host)));
}

namespace {
// The command's value; its failure sentence (or, when the host went away
// before answering, a sentence of our own) as a FileError.
template <typename T>
T awaitHost(QFuture<engine::HostResult<T>> future) {
    // Blocks the calling thread, so the command must be able to finish without it.
    future.waitForFinished();
    // Checked before result(), which needs a result to be there.
    if (future.isCanceled() || future.resultCount() == 0)
        throw engine::FileError(QStringLiteral("The file command didn't finish. Try again."));
    engine::HostResult<T> result = future.result();
    if (!result.ok()) throw engine::FileError(result.error());
    return std::move(result.value());
}
}  // namespace

engine::HostFileCalls hostFileCalls(engine::HostCommands& host) {
    engine::HostFileCalls calls;
    // The calls keep a reference to the host, which must outlive the file platform they are
    // installed in.
    calls.readProject = [&host](const QString& path) { return awaitHost(host.read_project(path)); };
    calls.writeFile = [&host](const QString& path, const QByteArray& bytes) {
        awaitHost(host.write_file(engine::makeWriteFileRequest(path, bytes)));
    };
    calls.writeExport = [&host](const QString& folder, const QString& name, const QByteArray& bytes) {
        return awaitHost(host.write_export(engine::makeWriteExportRequest(folder, name, bytes)));
    };
    return calls;
}

std::shared_ptr<QtShellDialogs> installDesktopFilePlatform(engine::HostCommands& host, engine::HostOpener& opener,
                                                           QWidget* window) {
    auto dialogs = std::make_shared<QtShellDialogs>(window, &opener);
    initDesktop(dialogs, hostFileCalls(host));
    return dialogs;
}

namespace {
class CloseGuard final : public QObject {
public:
    CloseGuard(QWidget* window, std::function<bool()> confirm)
        : QObject(window), window_(window), confirm_(std::move(confirm)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::Close || allowed_) return false;
        // A close event starts out accepted and QWidget::close() reads that state afterwards, so
        // stopping the event alone wouldn't keep the window open.
        event->ignore();
        // Ask outside the close event, then close for good when allowed.
        QTimer::singleShot(0, this, [this] {
            if (!confirm_()) return;
            // Set before close(), whose new close event comes through this same filter and must
            // now pass.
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
    // The window owns the guard as its child, so it is deleted with the window.
    window->installEventFilter(new CloseGuard(window, std::move(confirm)));
}

}  // namespace tovasco::host
