#pragma once
// Recovery copies. While a project has unsaved changes the editor keeps its
// archive in the key-value store, with the videos stored beside it once each
// instead of inside it. Runs are written on a worker thread from a snapshot
// taken on the interface thread, one after the other in call order.

#include "files/file_ref.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <vector>

namespace tovasco::engine {

class KeyvalStore;

inline constexpr const char* kLastProjectKey = "tovasco-motion:last-project";
inline constexpr const char* kAutosaveFileKey = "tovasco-motion:autosave-file";
inline constexpr const char* storedVideoKeyPrefix = "tovasco-motion:video:";
inline constexpr const char* recoveryDescription = "Tovasco Motion closed before your changes were saved.";

// Bytes of video assets by asset id.
class VideoStore {
public:
    virtual ~VideoStore() = default;
    virtual std::optional<QByteArray> get(const QString& id) = 0;
    virtual void set(const QString& id, const QByteArray& bytes) = 0;
    virtual QStringList ids() = 0;
    virtual void deleteMany(const QStringList& ids) = 0;
};

// The videos of recovery copies, under "tovasco-motion:video:{id}".
class StoredVideos final : public VideoStore {
public:
    explicit StoredVideos(KeyvalStore& store) : store_(store) {}
    std::optional<QByteArray> get(const QString& id) override;
    void set(const QString& id, const QByteArray& bytes) override;
    QStringList ids() override;
    void deleteMany(const QStringList& ids) override;

private:
    KeyvalStore& store_;
};

// One video asset of the asset store at the moment of the snapshot. A null
// `bytes` means the asset has lost its imported file.
struct VideoAssetBytes {
    QString id;
    QByteArray bytes;  // implicitly shared: no copy is made
};

// Everything one run needs, captured on the interface thread. The document is
// immutable and the bytes are shared, so the worker reads them safely while
// editing goes on.
struct AutosaveSnapshot {
    std::vector<VideoAssetBytes> videos;
    // Builds the archive with external videos. Runs on the worker thread and
    // must only read what it captured.
    std::function<QByteArray()> writeArchive;
};

struct AutosaveOutcome {
    bool ok = true;
    std::exception_ptr error;
};

// The queue of autosave runs (one worker thread, call order).
class AutosaveQueue {
public:
    AutosaveQueue(KeyvalStore& store, VideoStore& videos);
    ~AutosaveQueue();  // waits for queued runs

    // Queues one run: store the videos not stored yet, the archive, the file
    // reference (or delete it), then delete stored videos the project no
    // longer has. A failing step fails the run; later runs still go.
    QFuture<AutosaveOutcome> autosaveProject(AutosaveSnapshot snapshot, std::optional<FileRef> ref);
    // Queues the removal of the copy and its reference (and, with
    // `withVideos`, of every stored video) behind the runs already queued, so
    // that a run still in flight can't bring a removed copy back. Failures
    // are ignored.
    QFuture<void> clear(bool withVideos);
    // Blocks until every queued run has ended.
    void waitForIdle();

private:
    // Runs `task` on the worker after everything queued before it. (Our own
    // thread rather than a thread pool: waiting for a pool's future may run
    // a queued task early on the waiting thread, out of order.)
    void enqueue(std::function<void()> task);
    void work();

    KeyvalStore& store_;
    VideoStore& videos_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

// The stored copy, or nothing; throws when storage can't be read.
std::optional<QByteArray> readAutosave(KeyvalStore& store);
// Whether a copy is stored, without reading it; throws when storage can't be read.
bool hasAutosave(KeyvalStore& store);
// The stored reference when it is an object with a text name; null on any failure.
std::optional<FileRef> readAutosaveFileRef(KeyvalStore& store);
// Removes the copy and its reference (stored videos stay). Failures are ignored.
void clearAutosave(KeyvalStore& store);
// Removes the copy, its reference and every stored video. Failures are ignored.
void clearAutosaveAndVideos(KeyvalStore& store, VideoStore& videos);

struct RecoveryText {
    QString title;
    QString description;
};

// The recovery question for a stored copy; `nowMs` is ms since 1970.
RecoveryText describeRecovery(const QByteArray& archive, qint64 nowMs);

// "just now", "{} min ago", "{} hr ago", "{} days ago".
QString formatTimeAgo(qint64 timeMs, qint64 nowMs);

}  // namespace tovasco::engine
