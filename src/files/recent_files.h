#pragma once
// The last ten project files opened or saved, newest first, kept in the
// key-value store under "tovasco-motion:recent-files".

#include "base/signal.h"
#include "files/file_ref.h"

#include <QString>
#include <functional>
#include <vector>

namespace tovasco::engine {

class KeyvalStore;

inline constexpr const char* kRecentFilesKey = "tovasco-motion:recent-files";
inline constexpr int kMaxRecentFiles = 10;

struct RecentFile {
    QString id;       // a random UUID made when the entry was added
    FileRef ref;
    qint64 openedAt;  // ms since 1970-01-01 UTC
    bool operator==(const RecentFile&) const = default;
};

// Milliseconds since 1970-01-01 UTC.
using WallClock = std::function<qint64()>;
qint64 currentTimeMs();

class RecentFilesStore {
public:
    // `store` may be null (nothing persists).
    explicit RecentFilesStore(KeyvalStore* store, WallClock clock = currentTimeMs);

    const std::vector<RecentFile>& items() const { return items_; }

    // Reads the stored list: keeps entries with a text id and a ref with a
    // text name, the first ten. A failure gives an empty list and leaves the
    // store's list as it was.
    std::vector<RecentFile> load();
    // Puts a new entry for `ref` first, dropping every entry of the same file.
    void add(const FileRef& ref);
    void remove(const QString& id);
    // Empties the list and deletes the key.
    void clear();
    // Makes `items` current and writes them; a failed write is ignored.
    void store(std::vector<RecentFile> items);

    base::Signal<> changed;

private:
    KeyvalStore* store_;
    WallClock clock_;
    std::vector<RecentFile> items_;
};

}  // namespace tovasco::engine
