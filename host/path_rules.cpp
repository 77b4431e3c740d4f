/*
 * Decodes text that arrives as bytes, checks names and paths, and writes files so that readers of
 * a target don't meet half-written content. Both writers split the path, confirm the folder, fill
 * and flush a temporary file beside the target, then move it into place: write_file_atomically
 * over the old file, write_export_file onto a free name. Renames and hard links can't cross file
 * systems, hence the shared folder. Helpers pass errno values, which become readable text at the
 * end. removeStaleTemporaryFiles depends on the names writeTemporary makes, so the two must change
 * together.
 */
#include "host/path_rules.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tovasco::host {

namespace {

const QString kNoFile = QStringLiteral("No file was chosen.");
const QString kNotFullPath = QStringLiteral("The file location must be a full path.");
const QString kBadName = QStringLiteral("That file name can't be used.");
const QString kBadExportType = QStringLiteral("Files of this type can't be saved here.");
const QString kNoFolder = QStringLiteral("The file location has no folder.");
const QString kFolderGone = QStringLiteral("The folder doesn't exist any more.");
const QString kNoName = QStringLiteral("The file location has no name.");

// Gives -1 for a character that isn't a hex digit, which makes percentDecodeBytes leave the "%" as
// it stands.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// File system calls take bytes; text paths become UTF-8 here, whatever the locale is.
QByteArray encodePath(const QString& path) { return path.toUtf8(); }

// lstat looks at the name itself, so a symlink to nothing still counts as taken. So does a name
// that can't be examined, for example for lack of permission: unique_export_path then tries
// another.
bool pathExists(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 || errno != ENOENT;
}

// stat follows symlinks, so a link to a folder passes as a folder.
bool isDirectory(const QByteArray& path) {
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Parent folder and file name of an absolute path, the way the move needs them.
struct SplitPath {
    // Unset for "/", for an empty path and for one without a slash.
    std::optional<QString> folder;
    // Unset when nothing is left to name, or when the path ends in "..", whose real name the text
    // alone can't tell.
    std::optional<QString> name;
};

// Works on the text and never touches the disk. "/work/clip.tovmo/" loses its final slash, the
// last one left is at 5, and the result is folder "/work" and name "clip.tovmo". "/work/." gives
// folder "/" and name "work".
SplitPath splitPath(const QString& path) {
    SplitPath s;
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/')) trimmed.chop(1);
    // Trailing "." components name the folder itself.
    while (trimmed.endsWith(u"/.")) {
        trimmed.chop(2);
        if (trimmed.isEmpty()) trimmed = QStringLiteral("/");
    }
    if (trimmed == u"/" || trimmed.isEmpty()) return s;
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    const QString last = trimmed.mid(slash + 1);
    QString folder = slash < 0 ? QString() : trimmed.left(slash);
    // For "/clip.json" left(0) is empty, which callers would take for a path without a folder.
    if (slash == 0) folder = QStringLiteral("/");
    if (slash >= 0) s.folder = folder;
    if (last != u"..") s.name = last;
    return s;
}

// A clock set before 1970 gives 0 and not a negative number, so the name suffix consists of digits
// only, as removeStaleTemporaryFiles expects.
qint64 nanosSinceEpoch() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return ns < 0 ? 0 : ns;
}

// write may take only part of the data: of 10 bytes it may accept 4, and the next round offers the
// other 6. A call interrupted by a signal is repeated. On false, errno holds the reason.
bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// Flushes the folder's entries, since flushing a file doesn't by itself make its new name survive
// a power loss. Errors are passed over because the file is already in place by then.
void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Creates "{name}.tmp-{nanoseconds}" in folder exclusively and fills it with
// bytes, flushed to the device. Returns the temporary path, or the errno value.
struct TempFile {
    // Empty exactly when the write failed; only then does error have a meaning.
    QByteArray path;
    int error = 0;
};

TempFile writeTemporary(const QString& folder, const QString& name, const QByteArray& bytes) {
    TempFile t;
    const QString base = (folder == u"/" ? QString() : folder) + u'/' + name + QStringLiteral(".tmp-");
    int fd = -1;
    // The nanosecond name is practically unique; a clash (or a planted file or
    // symlink of that name) is never opened, only skipped.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // Adding attempt changes the name even when the clock still reads the same.
        t.path = encodePath(base + QString::number(nanosSinceEpoch() + attempt));
        fd = ::open(t.path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        t.error = errno;
        t.path.clear();
        return t;
    }
    // A replaced file keeps its permissions.
    struct stat old;
    const QByteArray target = encodePath((folder == u"/" ? QString() : folder) + u'/' + name);
    // Done through the open descriptor before the content goes in. Without a regular file at the
    // target, the new file keeps the mode from open: 0666 less the process's umask.
    if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    // The data must reach the device before the caller moves the file; otherwise a power loss
    // could leave the final name on an empty or partial file.
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        // Saved first, because close and unlink may overwrite errno.
        t.error = errno;
        ::close(fd);
        ::unlink(t.path.constData());
        t.path.clear();
        return t;
    }
    // Some file systems report a failed write only at close, so the file counts as written only
    // after this.
    if (::close(fd) != 0) {
        t.error = errno;
        ::unlink(t.path.constData());
        t.path.clear();
    }
    return t;
}

QString writeFailure(int error) { return QStringLiteral("Couldn't write the file: ") + systemErrorText(error); }

// Moves from over to without ever replacing a file at to. Returns 0 or errno.
int moveNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    // Only errors that mean the flag or the call isn't supported lead to the fallback. EEXIST has
    // to get back to write_export_file, which answers it with another name.
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP) return error;
    // File systems without the no-replace move: a hard link fails the same way
    // when the name is taken.
    if (::link(from.constData(), to.constData()) != 0) return errno;
    ::unlink(from.constData());
    return 0;
}

}  // namespace

// Builds each code point from its lead byte and 6 bits of every following byte. For E2 82 AC, need
// is 2 and cp starts at 0x2; it becomes 0x82 and then 0x20AC, the euro sign.
QString decodeUtf8Lossy(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            out.append(QChar(c));
            ++i;
            continue;
        }
        int need = 0;
        char32_t cp = 0;
        // Range of the first following byte only; later ones may be 80 to BF. The narrower limits
        // keep out longer-than-needed forms (after E0 and F0), surrogates (after ED) and values
        // above U+10FFFF (after F4).
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            cp = c & 0x0F;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            cp = c & 0x07;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            // A stray following byte, C0, C1 or anything from F5 up can't start a character, so it
            // is replaced alone.
            out.append(QChar(0xFFFD));
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool bad = false;
        for (int k = 0; k < need; ++k, ++j) {
            const unsigned char lower = k == 0 ? lo : 0x80;
            const unsigned char upper = k == 0 ? hi : 0xBF;
            if (j >= n || s[j] < lower || s[j] > upper) {
                bad = true;
                break;
            }
            cp = (cp << 6) | (s[j] & 0x3F);
        }
        if (bad) {
            // The maximal valid prefix is replaced by one U+FFFD.
            out.append(QChar(0xFFFD));
            // j is at the byte that didn't fit, which is then read afresh: E2 82 41 gives U+FFFD
            // and "A". As j is at least i + 1, the loop always advances.
            i = j;
            continue;
        }
        // QString holds UTF-16, so higher code points take two units. For U+1F600, v is 0xF600,
        // its upper bits give D83D and its lower ten bits DE00.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            out.append(QChar(static_cast<char16_t>(0xD800 + (v >> 10))));
            out.append(QChar(static_cast<char16_t>(0xDC00 + (v & 0x3FF))));
        } else {
            out.append(QChar(static_cast<char16_t>(cp)));
        }
        i = j;
    }
    return out;
}

QByteArray percentDecodeBytes(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Needs two characters after the "%", so "%4" at the end passes unchanged. Output isn't
        // decoded again: "%2541" becomes "%41", not "A".
        if (text[i] == '%' && i + 2 < n) {
            const int h = hexValue(text[i + 1]);
            const int l = hexValue(text[i + 2]);
            if (h >= 0 && l >= 0) {
                out.append(static_cast<char>(h * 16 + l));
                i += 2;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

// Bytes are decoded before UTF-8 is read, because one character may span several escapes: "%C3%A9"
// is a single "é".
QString percent_decode_lossy(const QByteArray& text) { return decodeUtf8Lossy(percentDecodeBytes(text)); }

HostResult<QString> read_text_header(const QMap<QByteArray, QByteArray>& headers, const QByteArray& name) {
    // The name is lower-cased for the lookup, so the map's keys must be lower case already.
    const auto it = headers.constFind(name.toLower());
    if (it == headers.constEnd()) return HostResult<QString>::failure(QStringLiteral("Missing %1 header.").arg(QString::fromLatin1(name)));
    for (const char ch : it.value()) {
        const auto b = static_cast<unsigned char>(ch);
        // Tests the value as sent, before decoding. Escapes can therefore bring in other
        // characters: "%0A" passes and yields a line break.
        if ((b < 0x20 || b > 0x7E) && b != '\t')
            return HostResult<QString>::failure(QStringLiteral("Bad %1 header.").arg(QString::fromLatin1(name)));
    }
    return HostResult<QString>::success(percent_decode_lossy(it.value()));
}

std::optional<QString> fileNameOf(const QString& path) {
    const SplitPath s = splitPath(path);
    return s.name;
}

std::optional<QString> lowercase_extension(const QString& path) {
    const std::optional<QString> name = fileNameOf(path);
    if (!name) return std::nullopt;
    const qsizetype dot = name->lastIndexOf(u'.');
    // ".tovmo" has its dot at 0 and counts as a name without extension. "clip." has one, but it is
    // empty.
    if (dot <= 0) return std::nullopt;
    QString ext = name->mid(dot + 1);
    for (QChar& c : ext) {
        // Changes ASCII letters only, 32 apart in code ("P" is 80, "p" is 112), so the result
        // doesn't depend on the locale.
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    }
    return ext;
}

// Checks the text only, not whether the file exists, and returns it unchanged. Trimming serves
// just the test for blank input: a path with a space in front fails as not full.
HostResult<QString> validate_user_path(const QString& text, const QStringList& allowList) {
    if (text.trimmed().isEmpty()) return HostResult<QString>::failure(kNoFile);
    if (!text.startsWith(u'/') || text.contains(QChar(0))) return HostResult<QString>::failure(kNotFullPath);
    const std::optional<QString> ext = lowercase_extension(text);
    if (!ext || !allowList.contains(*ext))
        return HostResult<QString>::failure(
            QStringLiteral("Files of this type can't be used here. Allowed: %1.").arg(allowList.join(QStringLiteral(", "))));
    return HostResult<QString>::success(text);
}

// Takes a bare name, since a slash would lead out of the export folder. The extension is compared
// in lower case, so "Clip.MP4" passes.
HostResult<HostNull> validate_export_name(const QString& name) {
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(u':') || name.contains(QChar(0)) ||
        name == u"." || name == u"..")
        return HostResult<HostNull>::failure(kBadName);
    const std::optional<QString> ext = lowercase_extension(name);
    if (!ext || !exportExtensions().contains(*ext)) return HostResult<HostNull>::failure(kBadExportType);
    return HostResult<HostNull>::success();
}

std::optional<QString> unique_export_path(const QString& folder, const QString& name) {
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    const QString first = prefix + name;
    if (!pathExists(encodePath(first))) return first;
    // Splits at the last dot so that the number goes before the extension: "clip.mp4" has its dot
    // at 4, giving "clip" and ".mp4". For ".mp4" the dot is at 0 and the whole name is the stem.
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool hasExt = dot > 0;
    const QString stem = hasExt ? name.left(dot) : name;
    const QString ext = hasExt ? name.mid(dot) : QString();
    for (int n = 2; n <= 9999; ++n) {
        const QString candidate = prefix + QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ext);
        if (!pathExists(encodePath(candidate))) return candidate;
    }
    return std::nullopt;
}

// strerror answers in the locale's encoding, hence fromLocal8Bit. ENOENT, for example, is code 2.
QString systemErrorText(int error) {
    return QStringLiteral("%1 (os error %2)").arg(QString::fromLocal8Bit(std::strerror(error))).arg(error);
}

HostResult<HostNull> write_file_atomically(const QString& path, const QByteArray& bytes) {
    const SplitPath s = splitPath(path);
    if (!s.folder || s.folder->isEmpty()) return HostResult<HostNull>::failure(kNoFolder);
    if (!isDirectory(encodePath(*s.folder))) return HostResult<HostNull>::failure(kFolderGone);
    if (!s.name) return HostResult<HostNull>::failure(kNoName);
    const TempFile t = writeTemporary(*s.folder, *s.name, bytes);
    if (t.path.isEmpty()) return HostResult<HostNull>::failure(writeFailure(t.error));
    const QByteArray target = encodePath((*s.folder == u"/" ? QString() : *s.folder) + u'/' + *s.name);
    // rename swaps the file in one step: whoever opens the target gets the old content or the new,
    // and a failure leaves the old file as it was.
    if (::rename(t.path.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(t.path.constData());
        return HostResult<HostNull>::failure(writeFailure(error));
    }
    syncFolder(encodePath(*s.folder));
    return HostResult<HostNull>::success();
}

// A file has to pass every test to be removed; when the folder can't be opened or path can't be
// split, the answer is 0.
int removeStaleTemporaryFiles(const QString& path, std::chrono::system_clock::time_point now) {
    const SplitPath s = splitPath(path);
    if (!s.folder || s.folder->isEmpty() || !s.name) return 0;
    const QByteArray prefix = encodePath(*s.name) + ".tmp-";
    const auto cutoff = now - kStaleTemporaryAge;
    const qint64 cutoffNs = std::chrono::duration_cast<std::chrono::nanoseconds>(cutoff.time_since_epoch()).count();
    const int dirFd = ::open(encodePath(*s.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return 0;
    // On success the stream owns dirFd, which stays usable for fstatat and unlinkat until
    // closedir. On failure it must be closed here.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    // Names first, removals after: the folder isn't changed while it is read.
    std::vector<QByteArray> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix)) continue;
        const QByteArray digits = name.mid(prefix.size());
        // Nanoseconds since 1970 fit 19 digits until the year 2262.
        if (digits.isEmpty() || digits.size() > 19) continue;
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        if (digits.toLongLong() >= cutoffNs) continue;
        struct stat st;
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        const auto changed = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
        // The second age test spares a file whose name is old but which was written to recently.
        if (changed >= cutoff) continue;
        stale.push_back(name);
    }
    int removed = 0;
    for (const QByteArray& name : stale)
        if (::unlinkat(dirFd, name.constData(), 0) == 0) ++removed;
    ::closedir(dir);  // closes dirFd too
    return removed;
}

// The content is written once, under a temporary name made from the first choice; a clash changes
// only the destination. So beforeMove may be called several times, and only the last name it saw
// can be the one written.
HostResult<QString> write_export_file(const QString& folder, const QString& name, const QByteArray& bytes,
                                      const std::function<void(const QString&)>& beforeMove) {
    std::optional<QString> chosen = unique_export_path(folder, name);
    if (!chosen) return HostResult<QString>::failure(kNoFreeExportName);
    const SplitPath s = splitPath(*chosen);
    if (!s.folder || s.folder->isEmpty()) return HostResult<QString>::failure(kNoFolder);
    if (!isDirectory(encodePath(*s.folder))) return HostResult<QString>::failure(kFolderGone);
    if (!s.name) return HostResult<QString>::failure(kNoName);
    const TempFile t = writeTemporary(*s.folder, *s.name, bytes);
    if (t.path.isEmpty()) return HostResult<QString>::failure(writeFailure(t.error));
    // Another program may take the chosen name meanwhile: never replace it,
    // take the next free name instead.
    for (int attempt = 0; attempt < 10000; ++attempt) {
        if (beforeMove) beforeMove(*chosen);
        const int error = moveNoReplace(t.path, encodePath(*chosen));
        if (error == 0) {
            syncFolder(encodePath(*s.folder));
            return HostResult<QString>::success(*chosen);
        }
        // Only a taken name is worth another try. Any other error ends the export and removes the
        // temporary file.
        if (error != EEXIST) {
            ::unlink(t.path.constData());
            return HostResult<QString>::failure(writeFailure(error));
        }
        chosen = unique_export_path(folder, name);
        if (!chosen) break;
    }
    ::unlink(t.path.constData());
    return HostResult<QString>::failure(kNoFreeExportName);
}

}  // namespace tovasco::host
