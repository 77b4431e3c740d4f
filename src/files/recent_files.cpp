/*
 * Holds the recent files in memory and mirrors them as a JSON array in the key-value store. add()
 * and remove() build a new list from the current one and pass it to store(), which replaces,
 * writes and announces it; load() goes the other way. Call load() before the first add(): new
 * lists grow from memory alone, so an add() on a fresh object writes over what an earlier run
 * stored.
 */
#include "files/recent_files.h"

#include "files/storage.h"

#include <QDateTime>
#include <QUuid>
#include <exception>

namespace tovasco::engine {

using model::Json;

qint64 currentTimeMs() { return QDateTime::currentMSecsSinceEpoch(); }

RecentFilesStore::RecentFilesStore(KeyvalStore* store, WallClock clock)
    : store_(store), clock_(std::move(clock)) {}

std::vector<RecentFile> RecentFilesStore::load() {
    if (!store_) return {};
    std::vector<RecentFile> list;
    try {
        const auto bytes = store_->get(kRecentFilesKey);
        if (bytes) {
            const Json stored = Json::parse(bytes->toStdString());
            if (stored.is_array()) {
                for (const Json& entry : stored) {
                    // Counts kept entries, not entries read: with 13 stored and the first two
                    // malformed, the third to the twelfth are kept.
                    if (list.size() >= size_t(kMaxRecentFiles)) break;
                    if (!entry.is_object()) continue;
                    const auto id = entry.find("id");
                    if (id == entry.end() || !id->is_string()) continue;
                    const auto ref = entry.find("ref");
                    if (ref == entry.end()) continue;
                    auto fileRef = fileRefFromJson(*ref);
                    if (!fileRef) continue;
                    qint64 openedAt = 0;
                    if (auto at = entry.find("openedAt"); at != entry.end() && at->is_number()) {
                        // Accepts whole and fractional numbers and cuts off the fraction; an entry
                        // without a numeric time stays in the list with 0.
                        openedAt = qint64(at->get<double>());
                    }
                    list.push_back({QString::fromStdString(id->get<std::string>()), *fileRef, openedAt});
                }
            }
        }
    } catch (const std::exception&) {
        return {};
    }
    items_ = list;
    changed.emit();
    return list;
}

void RecentFilesStore::add(const FileRef& ref) {
    std::vector<RecentFile> next;
    next.push_back({QUuid::createUuid().toString(QUuid::WithoutBraces), ref, clock_()});
    // The new entry already fills one place, so at most nine older ones follow and the oldest
    // falls out. items_ stays untouched until store(), so `ref` may point into items().
    for (const RecentFile& item : items_) {
        if (next.size() >= size_t(kMaxRecentFiles)) break;
        if (!isSameFileRef(item.ref, ref)) next.push_back(item);
    }
    store(std::move(next));
}

void RecentFilesStore::remove(const QString& id) {
    std::vector<RecentFile> next;
    for (const RecentFile& item : items_) {
        if (item.id != id) next.push_back(item);
    }
    store(std::move(next));
}

void RecentFilesStore::clear() {
    items_.clear();
    if (store_) {
        try {
            store_->remove(kRecentFilesKey);
        } catch (const std::exception&) {
        }
    }
    changed.emit();
}

void RecentFilesStore::store(std::vector<RecentFile> items) {
    items_ = std::move(items);
    if (store_) {
        Json list = Json::array();
        for (const RecentFile& item : items_) {
            // Three pairs that each begin with text make nlohmann build an object here, not an
            // array of arrays.
            list.push_back({{"id", item.id.toStdString()},
                            {"ref", fileRefToJson(item.ref)},
                            {"openedAt", item.openedAt}});
        }
        try {
            store_->set(kRecentFilesKey, QByteArray::fromStdString(list.dump()));
        } catch (const std::exception&) {
            // Kept for the running program only.
        }
    }
    changed.emit();
}

}  // namespace tovasco::engine
