/*
 * Pairs native dialogs with host file calls to choose, read and write project files and exports,
 * and holds the platform shared by the process. A path from a dialog or a stored ref goes to a
 * host call, and for projects it becomes the ref's handle, so a later save needs no dialog. A
 * dismissed dialog comes back as an empty or cancelled result, while failures travel as
 * exceptions, except when a recent file is reopened. setFilePlatform has to install a desktop
 * platform before readProjectAtPath can succeed. The name helpers work on text alone and never
 * touch the disk.
 */
#include "files/file_platform.h"

#include <mutex>

namespace tovasco::engine {

// FileError is caught before its base std::exception so that its own sentence is returned
// unchanged. An empty what() or a thrown value of another type gives nothing, leaving the wording
// to the caller.
std::optional<QString> errorDescription(std::exception_ptr failure) {
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const FileError& error) {
        return error.sentence();
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        if (text.isEmpty()) return std::nullopt;
        return text;
    } catch (...) {
        return std::nullopt;
    }
}

namespace {
std::mutex platformMutex;
std::shared_ptr<FilePlatform> activePlatform;
}  // namespace

// The lock covers only the reading of the pointer. The caller gets no ownership, so the pointer
// must not be kept across a setFilePlatform call that replaces the platform.
FilePlatform* getFilePlatform() {
    std::lock_guard lock(platformMutex);
    return activePlatform.get();
}

void setFilePlatform(std::shared_ptr<FilePlatform> platform) {
    std::lock_guard lock(platformMutex);
    // The previous platform is released while the mutex is held, so a platform's destructor must
    // not call either of these two functions.
    activePlatform = std::move(platform);
}

const ShellDialogs::Filter projectFileFilter{QStringLiteral("Tovasco Motion project"), {QStringLiteral("tovmo")}};

DesktopFilePlatform::DesktopFilePlatform(std::shared_ptr<ShellDialogs> dialogs, HostFileCalls host)
    : dialogs_(std::move(dialogs)), host_(std::move(host)) {}

PickedProject DesktopFilePlatform::readProjectFromPath(const QString& path) {
    PickedProject picked;
    picked.bytes = host_.readProject(path);
    picked.fileName = fileNameOfPath(path);
    picked.ref = FileRef{picked.fileName, path};
    return picked;
}

std::optional<PickedProject> DesktopFilePlatform::pickProject() {
    const auto path = dialogs_->openFile(projectFileFilter);
    if (!path) return std::nullopt;
    return readProjectFromPath(*path);
}

std::optional<FileRef> DesktopFilePlatform::pickSaveTarget(const QString& suggestedName) {
    auto path = dialogs_->saveFile(suggestedName, projectFileFilter);
    if (!path) return std::nullopt;
    // The extension is compared in lower case, so "Clip.TOVMO" stays as it is, while "clip.v2"
    // becomes "clip.v2.tovmo".
    if (fileExtensionOf(*path) != QLatin1String("tovmo")) *path += QStringLiteral(".tovmo");
    return FileRef{fileNameOfPath(*path), *path};
}

void DesktopFilePlatform::writeBytesToPath(const QString& path, const QByteArray& bytes) {
    host_.writeFile(path, bytes);
}

void DesktopFilePlatform::writeProject(const FileRef& ref, const QByteArray& bytes) {
    if (ref.handle.isEmpty()) throw FileError(QStringLiteral("This file can't be written to again. Use Save As."));
    writeBytesToPath(ref.handle, bytes);
}

ExportLocation DesktopFilePlatform::saveExport(const QByteArray& bytes, const QString& fileName,
                                               const std::optional<QString>& folder) {
    // With a folder no dialog appears, and the location is the path the host reports, which may
    // carry another name than `fileName`.
    if (folder) return ExportLocation{host_.writeExport(*folder, fileName, bytes), false};
    const QString ext = fileExtensionOf(fileName);
    std::optional<ShellDialogs::Filter> filter;
    if (!ext.isEmpty()) filter = ShellDialogs::Filter{ext.toUpper(), {ext}};
    auto path = dialogs_->saveFile(fileName, filter);
    if (!path) return ExportLocation{std::nullopt, true};
    // The wanted extension is added, not swapped: for an export named "clip.mp4", a chosen
    // "take.mov" becomes "take.mov.mp4".
    if (!ext.isEmpty() && fileExtensionOf(*path) != ext) *path += "." + ext;
    writeBytesToPath(*path, bytes);
    return ExportLocation{*path, false};
}

std::optional<QString> DesktopFilePlatform::pickFolder() { return dialogs_->openFolder(); }

void DesktopFilePlatform::reveal(const QString& location) { dialogs_->revealInFolder(location); }

std::optional<PickedProject> DesktopFilePlatform::openRecent(const FileRef& ref) {
    if (ref.handle.isEmpty()) return std::nullopt;
    try {
        return readProjectFromPath(ref.handle);
    } catch (...) {
        return std::nullopt;
    }
}

PickedProject readProjectAtPath(const QString& path) {
    // The cast gives null for a null pointer too, so one check covers both an empty slot and a
    // platform of another kind.
    auto* desktop = dynamic_cast<DesktopFilePlatform*>(getFilePlatform());
    if (!desktop) throw FileError(QStringLiteral("Files can only be opened in the desktop application."));
    return desktop->readProjectFromPath(path);
}

namespace {
bool isReservedChar(QChar c) {
    switch (c.unicode()) {
        case '\\': case '/': case ':': case '*': case '?': case '<': case '>': case '|': case '"':
            return true;
        default:
            return false;
    }
}
bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    return c.isSpace() || u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0xfeff;
}
}  // namespace

QString safeFileName(const QString& name, const QString& extension) {
    QString out;
    out.reserve(name.size());
    bool pendingSpace = false;
    for (const QChar c : name) {
        if (isReservedChar(c) || isBlank(c)) {
            // A run of dropped characters is only remembered here and becomes one space once a
            // kept character follows: "a / b" gives "a b", and runs at either end vanish.
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && !out.isEmpty()) out += QLatin1Char(' ');
        pendingSpace = false;
        out += c;
    }
    // `out` has no leading or trailing space and no runs of them.
    constexpr qsizetype kMax = 80;
    if (out.size() > kMax) {
        qsizetype cut = kMax;
        // Unit 79 is the last one kept. If it is the first half of a surrogate pair, the cut moves
        // to 79 and the whole character goes.
        if (out.at(cut - 1).isHighSurrogate() && out.at(cut).isLowSurrogate()) --cut;
        out.truncate(cut);
        while (!out.isEmpty() && out.back() == QLatin1Char(' ')) out.chop(1);
    }
    if (out.isEmpty()) out = QStringLiteral("Untitled");
    return out + "." + extension;
}

QString fileExtensionOf(const QString& name) {
    qsizetype i = name.size();
    while (i > 0) {
        const QChar c = name.at(i - 1);
        const bool alnum = c.unicode() < 128 && c.isLetterOrNumber();
        if (!alnum) break;
        --i;
    }
    // `i` is now the start of the trailing run of letters and digits. The three tests reject an
    // empty run ("a."), a name that is nothing but the run ("readme") and a run after something
    // other than a dot ("a.b-c").
    if (i == name.size() || i == 0 || name.at(i - 1) != QLatin1Char('.')) return {};
    return name.mid(i).toLower();
}

QString fileNameOfPath(const QString& path) {
    // Without a separator both searches give -1, so the tail starts at 0 and is the whole name.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString tail = path.mid(slash + 1);
    return tail.isEmpty() ? path : tail;
}

}  // namespace tovasco::engine
