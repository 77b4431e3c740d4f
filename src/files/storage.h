#pragma once
// Persistent key-value stores of the editor, each an SQLite database in the
// application data folder:
//
//   LocalStorage  "local-storage": small texts (preferences, layout, recent colours)
//   KeyvalStore   "keyval-store", table "keyval": byte values (recent files,
//                 recovery copies, stored videos)
//
// The databases run in WAL mode and every write is one transaction, so a crash
// at any moment leaves either the old or the new value of a key. Large values
// are streamed into and out of the database through SQLite's incremental blob
// I/O: writing a 200 MB video neither builds a second record in memory nor
// copies the bytes we were handed, and reading fills exactly one buffer.
//
// A store may be used from several threads; its operations are serialised.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

struct sqlite3;

namespace tovasco::engine {

// A failure of the storage layer (cannot open, disk full, quota...). The text
// is for logs; the flows show their own sentences.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
class SqliteTable {
public:
    SqliteTable(const QString& path, const char* table);
    ~SqliteTable();
    SqliteTable(const SqliteTable&) = delete;
    SqliteTable& operator=(const SqliteTable&) = delete;

    std::optional<QByteArray> get(const QString& key) const;
    std::optional<qint64> sizeOf(const QString& key) const;
    void set(const QString& key, const QByteArray& value);
    void setMany(const std::vector<std::pair<QString, QByteArray>>& entries);
    void remove(const QString& key);
    void removeMany(const QStringList& keys);
    void update(const std::vector<std::pair<QString, QByteArray>>& sets, const QStringList& removes);
    QStringList keys(const QString& prefix = {}) const;
    void clear();
    const QString& path() const { return path_; }

private:
    void exec(const char* sql) const;
    void writeOne(const QString& key, const QByteArray& value);
    [[noreturn]] void fail(const char* what) const;

    QString path_;
    std::string table_;
    sqlite3* db_ = nullptr;
    mutable std::mutex mutex_;
};
}  // namespace detail

// The editor's byte-valued key-value store (database "keyval-store").
class KeyvalStore {
public:
    // Opens or creates the database file at `path` (its folder is created).
    explicit KeyvalStore(const QString& path);

    // The database in the application data folder.
    static QString defaultPath();

    std::optional<QByteArray> get(const QString& key) const { return table_.get(key); }
    // The stored value's length without reading it.
    std::optional<qint64> sizeOf(const QString& key) const { return table_.sizeOf(key); }
    bool contains(const QString& key) const { return sizeOf(key).has_value(); }
    void set(const QString& key, const QByteArray& value) { table_.set(key, value); }
    // Several keys in one transaction: all of them are written or none.
    void setMany(const std::vector<std::pair<QString, QByteArray>>& entries) { table_.setMany(entries); }
    void remove(const QString& key) { table_.remove(key); }
    void removeMany(const QStringList& keys) { table_.removeMany(keys); }
    // Writes `sets` and deletes `removes` in one transaction.
    void update(const std::vector<std::pair<QString, QByteArray>>& sets, const QStringList& removes) {
        table_.update(sets, removes);
    }
    // Every key, or every key that begins with `prefix`, in key order.
    QStringList keys(const QString& prefix = {}) const { return table_.keys(prefix); }
    void clear() { table_.clear(); }
    const QString& path() const { return table_.path(); }

private:
    detail::SqliteTable table_;
};

// The editor's text-valued local storage (database "local-storage").
class LocalStorage {
public:
    explicit LocalStorage(const QString& path);
    static QString defaultPath();

    std::optional<QString> getItem(const QString& key) const;
    void setItem(const QString& key, const QString& value);
    void removeItem(const QString& key);
    QStringList keys(const QString& prefix = {}) const { return table_.keys(prefix); }
    void clear() { table_.clear(); }
    const QString& path() const { return table_.path(); }

private:
    detail::SqliteTable table_;
};

// The two databases of the data folder, shared by every window of the
// program. A database that can't be opened keeps its values in memory for
// this run.
class EditorStorage {
public:
    // `dataFolder` empty: the application data folder.
    explicit EditorStorage(const QString& dataFolder = {});
    EditorStorage(const EditorStorage&) = delete;
    EditorStorage& operator=(const EditorStorage&) = delete;

    KeyvalStore& keyval() { return *keyval_; }
    LocalStorage& localStorage() { return *local_; }

private:
    std::unique_ptr<KeyvalStore> keyval_;
    std::unique_ptr<LocalStorage> local_;
};

}  // namespace tovasco::engine
