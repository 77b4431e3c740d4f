#pragma once
// The one object through which the editor reaches files: opening and saving
// projects, saving exports, the export folder and revealing a written file.
// Which file features the editor shows follows its capabilities.

#include "files/file_ref.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tovasco::engine {

// A failure whose text is one sentence for the person (a host command's
// refusal, a reader's or writer's complaint). Flows show it unchanged.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& sentence) : std::runtime_error(sentence.toStdString()), sentence_(sentence) {}
    const QString& sentence() const { return sentence_; }

private:
    QString sentence_;
};

// The sentence to show for a failure: the error's message, or nothing.
std::optional<QString> errorDescription(std::exception_ptr failure);

struct FilePlatformCapabilities {
    bool revealInFolder = false;  // a written file can be shown in its folder
    bool exportFolder = false;    // exports can go straight into the preferred folder
    bool recentFiles = false;     // recent files can be reopened
};

// A project file that was chosen and read.
struct PickedProject {
    QByteArray bytes;
    QString fileName;
    FileRef ref;
};

struct ExportLocation {
    std::optional<QString> location;  // the path written
    bool cancelled = false;           // the person dismissed the save dialog
};

// Operations fail by throwing (usually a FileError with the host's sentence);
// a dismissed dialog is never a failure.
class FilePlatform {
public:
    virtual ~FilePlatform() = default;
    virtual FilePlatformCapabilities capabilities() const = 0;
    // Null when the person cancelled.
    virtual std::optional<PickedProject> pickProject() = 0;
    virtual std::optional<FileRef> pickSaveTarget(const QString& suggestedName) = 0;
    virtual void writeProject(const FileRef& ref, const QByteArray& bytes) = 0;
    virtual ExportLocation saveExport(const QByteArray& bytes, const QString& fileName,
                                      const std::optional<QString>& folder) = 0;
    virtual std::optional<QString> pickFolder() = 0;
    virtual void reveal(const QString& location) = 0;
    // Null when the file can't be opened now (never throws).
    virtual std::optional<PickedProject> openRecent(const FileRef& ref) = 0;
};

// The active platform. Starts empty; the desktop start-up installs one.
FilePlatform* getFilePlatform();
void setFilePlatform(std::shared_ptr<FilePlatform> platform);

// The shell's native dialogs and opener, as the desktop platform needs them.
// Each dialog returns null when dismissed.
class ShellDialogs {
public:
    struct Filter {
        QString name;
        QStringList extensions;  // without dots
    };
    virtual ~ShellDialogs() = default;
    virtual std::optional<QString> openFile(const Filter& filter) = 0;
    virtual std::optional<QString> saveFile(const QString& defaultPath, const std::optional<Filter>& filter) = 0;
    virtual std::optional<QString> openFolder() = 0;
    virtual void revealInFolder(const QString& path) = 0;
};

// The host's file commands the desktop platform sends (they fail with the
// host's sentences as FileError).
struct HostFileCalls {
    std::function<QByteArray(const QString& path)> readProject;                            // read_project
    std::function<void(const QString& path, const QByteArray& bytes)> writeFile;           // write_file
    std::function<QString(const QString& folder, const QString& name, const QByteArray&)> writeExport;  // write_export
};

extern const ShellDialogs::Filter projectFileFilter;  // "Tovasco Motion project", tovmo

class DesktopFilePlatform final : public FilePlatform {
public:
    DesktopFilePlatform(std::shared_ptr<ShellDialogs> dialogs, HostFileCalls host);

    FilePlatformCapabilities capabilities() const override { return {true, true, true}; }
    std::optional<PickedProject> pickProject() override;
    std::optional<FileRef> pickSaveTarget(const QString& suggestedName) override;
    void writeProject(const FileRef& ref, const QByteArray& bytes) override;
    ExportLocation saveExport(const QByteArray& bytes, const QString& fileName,
                              const std::optional<QString>& folder) override;
    std::optional<QString> pickFolder() override;
    void reveal(const QString& location) override;
    std::optional<PickedProject> openRecent(const FileRef& ref) override;

    // read_project of the path, named after the path's last part.
    PickedProject readProjectFromPath(const QString& path);

private:
    void writeBytesToPath(const QString& path, const QByteArray& bytes);

    std::shared_ptr<ShellDialogs> dialogs_;
    HostFileCalls host_;
};

// The desktop reader of a path, also used for files handed over at start-up.
PickedProject readProjectAtPath(const QString& path);

// A file name for exports and downloads: the characters \ / : * ? < > | and
// the double quote, control characters and white space become single
// spaces; trimmed; at most 80 UTF-16 units (never half a surrogate pair, no
// trailing space); "Untitled" when nothing is left; then "." and `extension`.
QString safeFileName(const QString& name, const QString& extension);

// The ASCII letters and digits after the last "." at the very end, in lower
// case ("a.tar.gz" -> "gz", "a." -> "", "a" -> "").
QString fileExtensionOf(const QString& name);

// The text after the last "/" or "\", or the whole path when that is empty.
QString fileNameOfPath(const QString& path);

}  // namespace tovasco::engine
