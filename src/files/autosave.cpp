/*
 * Keeps a recovery copy of the project in a key-value store and words the question that offers it
 * back. AutosaveQueue passes tasks under a mutex to one worker thread, and results come back
 * through futures. The constructor starts that thread, and worker_ is declared last so that the
 * queue's state exists before the thread reads it. Both stores are held by reference and must
 * outlive the queue. The free functions read or clear the stored copy directly on the calling
 * thread, and describeRecovery() looks in the archive for the project's name and save time.
 */
#include "files/autosave.h"

#include "files/storage.h"

#include <QDateTime>
#include <QPromise>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <zip.h>

namespace tovasco::engine {

using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------- stored videos

std::optional<QByteArray> StoredVideos::get(const QString& id) { return store_.get(storedVideoKeyPrefix + id); }

void StoredVideos::set(const QString& id, const QByteArray& bytes) { store_.set(storedVideoKeyPrefix + id, bytes); }

QStringList StoredVideos::ids() {
    const QString prefix = QString::fromLatin1(storedVideoKeyPrefix);
    QStringList result;
    // Cuts the prefix off, so the results can go straight back into get() and deleteMany(), which
    // add it again.
    for (const QString& key : store_.keys(prefix)) result.push_back(key.mid(prefix.size()));
    return result;
}

void StoredVideos::deleteMany(const QStringList& ids) {
    QStringList keys;
    for (const QString& id : ids) keys.push_back(storedVideoKeyPrefix + id);
    store_.removeMany(keys);
}

// ---------------------------------------------------------------- queue

AutosaveQueue::AutosaveQueue(KeyvalStore& store, VideoStore& videos)
    : store_(store), videos_(videos), worker_([this] { work(); }) {}

AutosaveQueue::~AutosaveQueue() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that the worker can't miss the wake-up between testing its
        // condition and going to sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();  // queued runs still finish
}

void AutosaveQueue::enqueue(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void AutosaveQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) return;  // stopping, nothing left
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        busy_ = true;
        // Runs the task unlocked so that others can enqueue meanwhile; busy_ tells waitForIdle()
        // that a task already taken off the queue is still running. Tasks must catch their own
        // exceptions, since one leaving the thread function ends the process.
        lock.unlock();
        task();
        lock.lock();
        busy_ = false;
        if (tasks_.empty()) idle_.notify_all();
    }
}

// Must not be called from a queued task: busy_ stays true while that task runs, so the wait would
// never end.
void AutosaveQueue::waitForIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && !busy_; });
}

QFuture<AutosaveOutcome> AutosaveQueue::autosaveProject(AutosaveSnapshot snapshot, std::optional<FileRef> ref) {
    auto promise = std::make_shared<QPromise<AutosaveOutcome>>();
    QFuture<AutosaveOutcome> future = promise->future();
    promise->start();
    enqueue([this, promise, snapshot = std::move(snapshot), ref = std::move(ref)]() {
        AutosaveOutcome outcome;
        try {
            const QStringList stored = videos_.ids();
            for (const VideoAssetBytes& video : snapshot.videos) {
                // An id already stored is skipped without comparing bytes, so an asset's bytes
                // must not change under the same id.
                if (stored.contains(video.id) || video.bytes.isNull()) continue;
                videos_.set(video.id, video.bytes);
            }
            // The archive comes after the videos it needs and before unused ones are deleted, so a
            // run that fails here hasn't touched the videos of the previous copy.
            const QByteArray archive = snapshot.writeArchive();
            if (ref) {
                store_.update({{kLastProjectKey, archive},
                               {kAutosaveFileKey, QByteArray::fromStdString(fileRefToJson(*ref).dump())}},
                              {});
            } else {
                // Without a file the old reference has to go, or readAutosaveFileRef() would
                // return one that doesn't belong to this archive.
                store_.update({{kLastProjectKey, archive}}, {kAutosaveFileKey});
            }
            QStringList unused;
            for (const QString& id : videos_.ids()) {
                // An asset whose bytes are null still counts as used, so a video stored for it by
                // an earlier run stays.
                const bool used = std::any_of(snapshot.videos.begin(), snapshot.videos.end(),
                                              [&](const VideoAssetBytes& v) { return v.id == id; });
                if (!used) unused.push_back(id);
            }
            if (!unused.isEmpty()) videos_.deleteMany(unused);
        } catch (...) {
            // The failure travels in the outcome, not as an exception of the future, so callers
            // must check ok. It is also false when only the clean-up failed after the archive was
            // stored.
            outcome.ok = false;
            outcome.error = std::current_exception();
        }
        promise->addResult(outcome);
        promise->finish();
    });
    return future;
}

QFuture<void> AutosaveQueue::clear(bool withVideos) {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    enqueue([this, promise, withVideos] {
        if (withVideos) {
            clearAutosaveAndVideos(store_, videos_);
        } else {
            clearAutosave(store_);
        }
        promise->finish();
    });
    return future;
}

// ---------------------------------------------------------------- stored copy

std::optional<QByteArray> readAutosave(KeyvalStore& store) { return store.get(kLastProjectKey); }

bool hasAutosave(KeyvalStore& store) { return store.contains(kLastProjectKey); }

std::optional<FileRef> readAutosaveFileRef(KeyvalStore& store) {
    try {
        const auto bytes = store.get(kAutosaveFileKey);
        if (!bytes) return std::nullopt;
        return fileRefFromJson(Json::parse(bytes->toStdString()));
    } catch (...) {
        return std::nullopt;
    }
}

void clearAutosave(KeyvalStore& store) {
    try {
        store.removeMany({kLastProjectKey, kAutosaveFileKey});
    } catch (...) {
    }
}

void clearAutosaveAndVideos(KeyvalStore& store, VideoStore& videos) {
    clearAutosave(store);
    try {
        videos.deleteMany(videos.ids());
    } catch (...) {
    }
}

// ---------------------------------------------------------------- recovery text

namespace {

// One entry of a ZIP archive in memory; throws when it can't be read.
std::string readZipEntry(zip_t* archive, const char* name) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, name, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        throw std::runtime_error("missing entry");
    }
    zip_file_t* file = zip_fopen(archive, name, 0);
    if (!file) throw std::runtime_error("cannot open entry");
    std::string data(stat.size, '\0');
    const zip_int64_t read = zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    if (read < 0 || zip_uint64_t(read) != stat.size) throw std::runtime_error("cannot read entry");
    return data;
}

struct ZipReader {
    explicit ZipReader(const QByteArray& bytes) {
        zip_error_t error;
        zip_error_init(&error);
        // The 0 leaves the buffer with the caller, so the bytes must stay alive and unchanged as
        // long as the reader.
        zip_source_t* source = zip_source_buffer_create(bytes.constData(), bytes.size(), 0, &error);
        if (!source) {
            zip_error_fini(&error);
            throw std::runtime_error("cannot read archive");
        }
        archive = zip_open_from_source(source, ZIP_RDONLY, &error);
        zip_error_fini(&error);
        if (!archive) {
            // A successful open takes over the source, a failed one doesn't, and the destructor
            // won't run after a throw here, so it is freed by hand.
            zip_source_free(source);
            throw std::runtime_error("cannot read archive");
        }
    }
    ~ZipReader() {
        if (archive) zip_discard(archive);
    }
    zip_t* archive = nullptr;
};

}  // namespace

RecoveryText describeRecovery(const QByteArray& bytes, qint64 nowMs) {
    try {
        ZipReader zip(bytes);
        const Json project = Json::parse(readZipEntry(zip.archive, "project.json"));
        // A missing or malformed manifest throws too, so the general question at the end is used
        // even if the project's name was readable.
        const Json manifest = Json::parse(readZipEntry(zip.archive, "manifest.json"));
        QString name = QStringLiteral("your last project");
        if (project.is_object()) {
            if (auto it = project.find("name"); it != project.end() && it->is_string()) {
                const QString text = QString::fromStdString(it->get<std::string>());
                if (!text.trimmed().isEmpty()) name = text;
            }
        }
        RecoveryText text;
        text.title = QStringLiteral("Recover \u201c%1\u201d?").arg(name);
        text.description = QString::fromLatin1(recoveryDescription);
        if (manifest.is_object()) {
            if (auto it = manifest.find("savedAt"); it != manifest.end() && it->is_string()) {
                const QDateTime savedAt =
                    QDateTime::fromString(QString::fromStdString(it->get<std::string>()), Qt::ISODateWithMs);
                if (savedAt.isValid()) {
                    text.description = QStringLiteral("%1 Last autosave: %2.")
                                           .arg(QString::fromLatin1(recoveryDescription),
                                                formatTimeAgo(savedAt.toMSecsSinceEpoch(), nowMs));
                }
            }
        }
        return text;
    } catch (...) {
        return {QStringLiteral("Recover your last project?"), QString::fromLatin1(recoveryDescription)};
    }
}

QString formatTimeAgo(qint64 timeMs, qint64 nowMs) {
    // A time in the future counts as 0 minutes and reads "just now". 7,500,000 ms make 125
    // minutes, shown as "2 hr ago", since the divisions below drop the remainder.
    const qint64 minutes = std::max<qint64>(0, qint64(std::floor(double(nowMs - timeMs) / 60000.0)));
    if (minutes < 1) return QStringLiteral("just now");
    if (minutes < 60) return QStringLiteral("%1 min ago").arg(minutes);
    if (minutes < 1440) return QStringLiteral("%1 hr ago").arg(minutes / 60);
    return QStringLiteral("%1 days ago").arg(minutes / 1440);
}

}  // namespace tovasco::engine
