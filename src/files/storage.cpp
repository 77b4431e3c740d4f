/*
 * Stores byte values under text keys in SQLite files, one table per file. SqliteTable does the
 * work: its public calls lock the mutex, and those that write run in one transaction, so a group
 * of changes lands whole or not at all. Values pass through incremental blob handles, while small
 * RAII classes release statements and handles before the transaction ends. KeyvalStore and
 * LocalStorage put a table name and a default path on top, and EditorStorage opens both, falling
 * back to memory when a file cannot be opened.
 */
#include "files/storage.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <sqlite3.h>
#include <string>

namespace tovasco::engine {
namespace detail {
namespace {

// Large values move through the blob handle in pieces of this size, so SQLite
// never needs a second buffer of the whole value.
constexpr int kChunk = 4 * 1024 * 1024;

// Owns one prepared statement and turns SQLite error codes into StorageError. Parameter indexes
// start at 1, column indexes at 0.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
            throw StorageError(std::string("storage: cannot prepare statement: ") + sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bindText(int index, const QString& text) {
        // SQLITE_STATIC tells SQLite not to copy the text, so bound_ keeps the bytes alive until
        // the destructor has finalized the statement. Growth of the vector moves the QByteArray
        // objects but not the character data they point to.
        bound_.push_back(text.toUtf8());
        const QByteArray& utf8 = bound_.back();
        check(sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_STATIC));
    }
    void bindInt64(int index, sqlite3_int64 value) { check(sqlite3_bind_int64(stmt_, index, value)); }
    // True while there is a row.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StorageError(std::string("storage: ") + sqlite3_errmsg(db_));
    }
    sqlite3_int64 columnInt64(int i) { return sqlite3_column_int64(stmt_, i); }
    QString columnText(int i) {
        // Fetch the text before asking for its byte count: sqlite3_column_text() may convert the
        // value, and the count must belong to the converted form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, i));
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) throw StorageError(std::string("storage: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<QByteArray> bound_;
};

// Opens the "value" column of one row for piecewise access. Such a handle cannot change the
// value's size, so a writer has to give the row its full length first.
class BlobHandle {
public:
    BlobHandle(sqlite3* db, const char* table, sqlite3_int64 rowid, bool write) : db_(db) {
        if (sqlite3_blob_open(db, "main", table, "value", rowid, write ? 1 : 0, &blob_) != SQLITE_OK) {
            throw StorageError(std::string("storage: cannot open value: ") + sqlite3_errmsg(db));
        }
    }
    ~BlobHandle() { sqlite3_blob_close(blob_); }
    BlobHandle(const BlobHandle&) = delete;
    BlobHandle& operator=(const BlobHandle&) = delete;
    void read(char* out, qint64 size) {
        for (qint64 at = 0; at < size;) {
            // The last piece takes what is left: a 10 MiB value is read as 4, 4 and 2 MiB at
            // offsets 0, 4 and 8 MiB.
            const int n = int(std::min<qint64>(kChunk, size - at));
            if (sqlite3_blob_read(blob_, out + at, n, int(at)) != SQLITE_OK) {
                throw StorageError(std::string("storage: cannot read value: ") + sqlite3_errmsg(db_));
            }
            at += n;
        }
    }
    void write(const char* data, qint64 size) {
        for (qint64 at = 0; at < size;) {
            const int n = int(std::min<qint64>(kChunk, size - at));
            if (sqlite3_blob_write(blob_, data + at, n, int(at)) != SQLITE_OK) {
                throw StorageError(std::string("storage: cannot write value: ") + sqlite3_errmsg(db_));
            }
            at += n;
        }
    }

private:
    sqlite3* db_;
    sqlite3_blob* blob_ = nullptr;
};

}  // namespace

SqliteTable::SqliteTable(const QString& path, const char* table) : path_(path), table_(table) {
    const QFileInfo info(path);
    // For ":memory:" the absolute path is the current folder, so nothing new is created.
    QDir().mkpath(info.absolutePath());
    const QByteArray file = QFile::encodeName(path);
    // NOMUTEX turns off SQLite's own locking of the connection, which makes mutex_ the guard that
    // keeps two threads from using db_ at once.
    const int rc = sqlite3_open_v2(file.constData(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails. The message belongs to that
        // handle, so it is copied before the close.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StorageError("storage: cannot open " + file.toStdString() + ": " + message);
    }
    // Waits up to ten seconds for a lock held by another connection before a call fails as busy.
    sqlite3_busy_timeout(db_, 10000);
    try {
        exec("PRAGMA journal_mode=WAL");
        // The log of a 200 MB write shrinks back after its checkpoint.
        exec("PRAGMA journal_size_limit=67108864");
        // FULL also syncs the log on every commit: a committed value survives a
        // power cut, not only a crash of the program.
        exec("PRAGMA synchronous=FULL");
        exec(("CREATE TABLE IF NOT EXISTS " + table_ + " (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL)").c_str());
    } catch (...) {
        // A constructor that throws never runs its destructor, so the connection is closed here.
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteTable::~SqliteTable() {
    if (db_) sqlite3_close(db_);
}

void SqliteTable::fail(const char* what) const {
    throw StorageError(std::string("storage: ") + what + ": " + sqlite3_errmsg(db_));
}

void SqliteTable::exec(const char* sql) const {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw StorageError(std::string("storage: ") + message);
    }
}

namespace {
// Runs `body` inside a transaction; rolls back when it throws.
template <typename Fn>
void inTransaction(sqlite3* db, bool write, Fn&& body) {
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens before
    // any work is done. A plain BEGIN gives the reads inside it one common snapshot.
    if (sqlite3_exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw StorageError(std::string("storage: cannot begin: ") + sqlite3_errmsg(db));
    }
    try {
        body();
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Copied first, because the ROLLBACK below replaces the connection's last error.
        const std::string message = sqlite3_errmsg(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw StorageError("storage: cannot commit: " + message);
    }
}
}  // namespace

std::optional<QByteArray> SqliteTable::get(const QString& key) const {
    std::lock_guard lock(mutex_);
    std::optional<QByteArray> result;
    // The transaction ties the row id and length to the blob opened afterwards; without it another
    // connection could replace the row in between.
    inTransaction(db_, false, [&] {
        Statement find(db_, "SELECT rowid, length(value) FROM " + table_ + " WHERE key = ?1");
        find.bindText(1, key);
        // Leaves only the lambda: the transaction still commits and the result stays empty. A
        // stored value of length 0 gives an empty QByteArray instead, so the two cases can be told
        // apart.
        if (!find.step()) return;
        const sqlite3_int64 rowid = find.columnInt64(0);
        const qint64 size = find.columnInt64(1);
        QByteArray bytes(size, Qt::Uninitialized);
        if (size > 0) {
            BlobHandle blob(db_, table_.c_str(), rowid, false);
            blob.read(bytes.data(), size);
        }
        result = std::move(bytes);
    });
    return result;
}

std::optional<qint64> SqliteTable::sizeOf(const QString& key) const {
    std::lock_guard lock(mutex_);
    Statement find(db_, "SELECT length(value) FROM " + table_ + " WHERE key = ?1");
    find.bindText(1, key);
    if (!find.step()) return std::nullopt;
    return find.columnInt64(0);
}

// Call with mutex_ held and inside a transaction. Otherwise the zero-filled row would be committed
// before its bytes arrive, and a failure in between would leave zeros under the key.
void SqliteTable::writeOne(const QString& key, const QByteArray& value) {
    // Reserve the value's room, then stream the bytes into it.
    Statement put(db_, "INSERT OR REPLACE INTO " + table_ + " (key, value) VALUES (?1, zeroblob(?2))");
    put.bindText(1, key);
    put.bindInt64(2, value.size());
    put.step();
    // Replacing a key deletes the old row and inserts a new one, so the row id has to be read
    // after the insert. It is kept per connection, and the mutex keeps another insert from
    // changing it.
    const sqlite3_int64 rowid = sqlite3_last_insert_rowid(db_);
    if (!value.isEmpty()) {
        BlobHandle blob(db_, table_.c_str(), rowid, true);
        blob.write(value.constData(), value.size());
    }
}

void SqliteTable::set(const QString& key, const QByteArray& value) {
    std::lock_guard lock(mutex_);
    inTransaction(db_, true, [&] { writeOne(key, value); });
}

void SqliteTable::setMany(const std::vector<std::pair<QString, QByteArray>>& entries) {
    std::lock_guard lock(mutex_);
    inTransaction(db_, true, [&] {
        // Entries are written in order, so the last one wins when a key occurs twice.
        for (const auto& [key, value] : entries) writeOne(key, value);
    });
}

void SqliteTable::remove(const QString& key) { removeMany({key}); }

void SqliteTable::removeMany(const QStringList& keys) { update({}, keys); }

void SqliteTable::update(const std::vector<std::pair<QString, QByteArray>>& sets, const QStringList& removes) {
    std::lock_guard lock(mutex_);
    inTransaction(db_, true, [&] {
        for (const auto& [key, value] : sets) writeOne(key, value);
        // Deletes run after the writes: a key in both `sets` and `removes` ends up absent.
        // Deleting an unknown key changes nothing.
        for (const QString& key : removes) {
            Statement one(db_, "DELETE FROM " + table_ + " WHERE key = ?1");
            one.bindText(1, key);
            one.step();
        }
    });
}

// The match is case-sensitive and an empty prefix returns all keys. Sorting goes by bytes, so "B"
// comes before "a".
QStringList SqliteTable::keys(const QString& prefix) const {
    std::lock_guard lock(mutex_);
    // substr() compares the prefix literally: no pattern characters to escape.
    Statement list(db_, "SELECT key FROM " + table_ +
                            " WHERE substr(key, 1, length(?1)) = ?1 ORDER BY key");
    list.bindText(1, prefix);
    QStringList result;
    while (list.step()) result.push_back(list.columnText(0));
    return result;
}

void SqliteTable::clear() {
    std::lock_guard lock(mutex_);
    inTransaction(db_, true, [&] { exec(("DELETE FROM " + table_).c_str()); });
}

}  // namespace detail

namespace {
// Qt builds this path from the application and organisation names, so they must be set before a
// default path is requested.
QString dataFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }
}  // namespace

KeyvalStore::KeyvalStore(const QString& path) : table_(path, "keyval") {}
QString KeyvalStore::defaultPath() { return dataFolder() + "/keyval-store.sqlite"; }

LocalStorage::LocalStorage(const QString& path) : table_(path, "items") {}
QString LocalStorage::defaultPath() { return dataFolder() + "/local-storage.sqlite"; }

std::optional<QString> LocalStorage::getItem(const QString& key) const {
    auto bytes = table_.get(key);
    if (!bytes) return std::nullopt;
    return QString::fromUtf8(*bytes);
}
void LocalStorage::setItem(const QString& key, const QString& value) { table_.set(key, value.toUtf8()); }
void LocalStorage::removeItem(const QString& key) { table_.remove(key); }

namespace {
// Each store falls back by itself, so one may be on disk while the other is in memory. Values in
// memory vanish with the store object, and an error from the second attempt reaches the caller.
template <typename Store>
std::unique_ptr<Store> openOrKeepInMemory(const QString& path) {
    try {
        return std::make_unique<Store>(path);
    } catch (const StorageError& error) {
        qWarning("%s; keeping values in memory for this run", error.what());
        return std::make_unique<Store>(QStringLiteral(":memory:"));
    }
}
}  // namespace

EditorStorage::EditorStorage(const QString& dataFolder)
    : keyval_(openOrKeepInMemory<KeyvalStore>(dataFolder.isEmpty() ? KeyvalStore::defaultPath()
                                                                   : dataFolder + "/keyval-store.sqlite")),
      local_(openOrKeepInMemory<LocalStorage>(dataFolder.isEmpty() ? LocalStorage::defaultPath()
                                                                   : dataFolder + "/local-storage.sqlite")) {}

}  // namespace tovasco::engine
