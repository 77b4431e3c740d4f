/*
 * Finds the project files named on a command line and holds them until they are taken. Plain
 * arguments stay raw bytes up to the file check, so a name that isn't valid UTF-8 can still be
 * found; PendingFiles turns paths into text when they are added. One mutex guards its list, so its
 * methods may be called from different threads.
 */
#include "host/pending_files.h"

#include "host/path_rules.h"

#include <sys/stat.h>

namespace tovasco::host {

namespace {

// A path as its root flag and name components, so that "a//b" and "a/./b"
// compare equal to "a/b".
struct PathKey {
    bool rooted = false;
    QList<QByteArray> parts;
    bool operator==(const PathKey&) const = default;
};

// Compares spelling only: "/a//b/./c" gives the parts a, b and c, but ".." stays a part and
// symlinks aren't followed.
PathKey keyOf(const QByteArray& path) {
    PathKey k;
    k.rooted = path.startsWith('/');
    bool first = true;
    for (const QByteArray& part : path.split('/')) {
        // A leading "." stays (it is a component of its own), later ones don't.
        if (part.isEmpty() || (part == "." && !(first && !k.rooted))) {
            first = false;
            continue;
        }
        first = false;
        k.parts.append(part);
    }
    return k;
}

bool isExistingFile(const QByteArray& path) {
    // stat would stop at a zero byte and test a different, shorter path.
    if (path.contains('\0')) return false;
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

QList<QByteArray> collect_project_paths(const QList<QByteArray>& arguments, const QByteArray& workingFolder) {
    QList<QByteArray> kept;
    QList<PathKey> keys;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments[i];
        if (argument.startsWith('-')) continue;
        QByteArray path;
        if (argument.startsWith("file://")) {
            path = percent_decode_lossy(argument.mid(7)).toUtf8();
            // An absolute address keeps one leading "/".
            qsizetype slashes = 0;
            while (slashes < path.size() && path[slashes] == '/') ++slashes;
            if (slashes > 0) path = path.mid(slashes - 1);
        } else {
            path = argument;
        }
        if (path.isEmpty()) continue;
        if (!path.startsWith('/') && !workingFolder.isEmpty())
            path = (workingFolder.endsWith('/') ? workingFolder : workingFolder + '/') + path;
        const std::optional<QString> ext = lowercase_extension(decodeUtf8Lossy(path));
        if (!ext || *ext != u"tovmo" || !isExistingFile(path)) continue;
        const PathKey key = keyOf(path);
        // The first spelling of a path is the one kept.
        if (keys.contains(key)) continue;
        keys.append(key);
        kept.append(path);
    }
    return kept;
}

void PendingFiles::add_paths(const QList<QByteArray>& paths) {
    std::lock_guard lock(mutex_);
    for (const QByteArray& path : paths) {
        const QString text = decodeUtf8Lossy(path);
        if (!paths_.contains(text)) paths_.append(text);
    }
}

QStringList PendingFiles::take() {
    QStringList taken;
    std::lock_guard lock(mutex_);
    // Swapping under the lock means a path added meanwhile is either in this result or waits for
    // the next call.
    taken.swap(paths_);
    return taken;
}

QStringList PendingFiles::snapshot() const {
    std::lock_guard lock(mutex_);
    return paths_;
}

}  // namespace tovasco::host
