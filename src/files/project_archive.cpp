#include "files/project_archive.h"

#include "files/file_ref.h"

#include "files/project_json.h"
#include "media/media_import.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <zip.h>

namespace tovasco::engine {

const char* const appVersion = "1.0.2";

namespace {

const QString kDamaged = QStringLiteral("This file is damaged or isn't a Tovasco Motion project.");
const QString kTooLargeToOpen = QStringLiteral("This project is too large to open (500 MB limit).");
const QString kSafeLimit = QStringLiteral("This project exceeds the safe size or file count limit.");
const QString kSafeSize = QStringLiteral("This project exceeds the safe size limit.");
const QString kTooLargeToSave = QStringLiteral("This project is too large to save (500 MB limit).");
const QString kTooManyToSave = QStringLiteral("This project has too many files to save (2,000 file limit).");

[[noreturn]] void fail(const QString& sentence) { throw ProjectFileError(sentence); }

quint32 le32(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
quint16 le16(const uchar* p) { return quint16(p[0] | p[1] << 8); }

// ---------------------------------------------------------------- writing

// A libzip source that writes the archive straight into a seekable device,
// entry after entry, from wherever the device stood when writing began.
struct DeviceSink {
    QIODevice* device = nullptr;
    qint64 base = 0;     // the device's position where the archive begins
    qint64 written = 0;  // bytes of the archive written so far (its length)
    zip_error_t error;
};

zip_int64_t sinkCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<DeviceSink*>(userdata);
    auto ioFailed = [s]() -> zip_int64_t {
        zip_error_set(&s->error, ZIP_ER_WRITE, 0);
        return -1;
    };
    switch (cmd) {
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_WRITABLE;
    // A new archive: reading sees an empty one.
    case ZIP_SOURCE_STAT: {
        if (len < sizeof(zip_stat_t)) return -1;
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = 0;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN: return 0;
    case ZIP_SOURCE_READ: return 0;
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_SEEK: return 0;
    case ZIP_SOURCE_TELL: return 0;
    case ZIP_SOURCE_BEGIN_WRITE:
        s->base = s->device->pos();
        s->written = 0;
        return 0;
    case ZIP_SOURCE_WRITE: {
        const qint64 n = s->device->write(static_cast<const char*>(data), static_cast<qint64>(len));
        if (n != static_cast<qint64>(len)) return ioFailed();
        s->written = std::max(s->written, s->device->pos() - s->base);
        return static_cast<zip_int64_t>(len);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t pos = zip_source_seek_compute_offset(
            static_cast<zip_uint64_t>(s->device->pos() - s->base), static_cast<zip_uint64_t>(s->written), data, len,
            &s->error);
        if (pos < 0) return -1;
        if (!s->device->seek(s->base + pos)) return ioFailed();
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(s->device->pos() - s->base);
    case ZIP_SOURCE_COMMIT_WRITE:
        if (!s->device->seek(s->base + s->written)) return ioFailed();
        return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE: return 0;
    case ZIP_SOURCE_REMOVE: return 0;
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE: return 0;
    default: zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

struct PlannedEntry {
    QString name;
    QByteArray bytes;
    bool stored = false;  // no compression
};

// Packs the entries into the device, in order, as libzip compresses them: the
// archive is never held whole. Returns the archive's length.
qint64 packEntries(const std::vector<PlannedEntry>& entries, QIODevice& out) {
    DeviceSink sink;
    sink.device = &out;
    zip_error_init(&sink.error);
    struct ErrorFini {
        zip_error_t* e;
        ~ErrorFini() { zip_error_fini(e); }
    } sinkErrorFini{&sink.error};
    zip_error_t err;
    zip_error_init(&err);
    ErrorFini errFini{&err};
    zip_source_t* src = zip_source_function_create(sinkCallback, &sink, &err);
    if (!src) throw std::runtime_error("zip source");
    zip_t* za = zip_open_from_source(src, ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        zip_source_free(src);
        throw std::runtime_error("zip open");
    }
    for (const PlannedEntry& e : entries) {
        zip_source_t* data = zip_source_buffer(za, e.bytes.constData(), static_cast<zip_uint64_t>(e.bytes.size()), 0);
        const QByteArray name = e.name.toUtf8();
        const zip_int64_t index = data ? zip_file_add(za, name.constData(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (data) zip_source_free(data);
            zip_discard(za);
            throw std::runtime_error("zip add");
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 e.stored ? 0 : 6);
    }
    if (zip_close(za) < 0) {
        zip_discard(za);
        throw std::runtime_error("zip close");
    }
    return sink.written;
}

QString imageExtension(const QString& mime) {
    if (mime == QLatin1String("image/jpeg")) return QStringLiteral("jpg");
    if (mime == QLatin1String("image/svg+xml")) return QStringLiteral("svg");
    return mime.mid(mime.indexOf(QLatin1Char('/')) + 1);
}
QString audioExtension(const QString& mime) {
    if (mime == QLatin1String("audio/mpeg")) return QStringLiteral("mp3");
    if (mime == QLatin1String("audio/mp4")) return QStringLiteral("m4a");
    QString sub = mime.mid(mime.indexOf(QLatin1Char('/')) + 1);
    if (sub.startsWith(QLatin1String("x-"))) sub = sub.mid(2);
    return sub;
}
QString videoExtension(const QString& mime) {
    if (mime == QLatin1String("video/quicktime")) return QStringLiteral("mov");
    return mime.mid(mime.indexOf(QLatin1Char('/')) + 1);
}

Json mediaEntry(const QString& id, const char* kind, const QString& name, const QString& mime, const QString& ext) {
    Json e = Json::object();
    e["id"] = id.toStdString();
    e["kind"] = kind;
    e["name"] = name.toStdString();
    e["mime"] = mime.toStdString();
    e["extension"] = ext.toStdString();
    return e;
}

// ---------------------------------------------------------------- reading

// A libzip source that reads the archive from a seekable device.
struct DeviceSource {
    QIODevice* device = nullptr;
    qint64 size = 0;
    zip_error_t error;
};

zip_int64_t sourceCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<DeviceSource*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_SEEKABLE;
    case ZIP_SOURCE_STAT: {
        if (len < sizeof(zip_stat_t)) return -1;
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = static_cast<zip_uint64_t>(s->size);
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN: return s->device->seek(0) ? 0 : -1;
    case ZIP_SOURCE_READ: {
        const qint64 n = s->device->read(static_cast<char*>(data), static_cast<qint64>(std::min<zip_uint64_t>(
                                                                        len, std::numeric_limits<qint32>::max())));
        if (n < 0) {
            zip_error_set(&s->error, ZIP_ER_READ, 0);
            return -1;
        }
        return n;
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t pos = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(s->device->pos()),
                                                               static_cast<zip_uint64_t>(s->size), data, len, &s->error);
        if (pos < 0) return -1;
        if (!s->device->seek(pos)) {
            zip_error_set(&s->error, ZIP_ER_SEEK, 0);
            return -1;
        }
        return 0;
    }
    case ZIP_SOURCE_TELL: return s->device->pos();
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE: return 0;
    default: zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

// The archive opened for reading. The check pass inflates every entry once,
// counting the bytes really inflated, and keeps only the three documents;
// the files are inflated again one at a time when they are restored.
class OpenedArchive {
public:
    explicit OpenedArchive(QIODevice& device) {
        source_.device = &device;
        source_.size = device.size();
        zip_error_init(&source_.error);
        zip_error_t err;
        zip_error_init(&err);
        zip_source_t* src = zip_source_function_create(sourceCallback, &source_, &err);
        if (!src) {
            zip_error_fini(&err);
            fail(kDamaged);
        }
        za_ = zip_open_from_source(src, ZIP_RDONLY, &err);
        zip_error_fini(&err);
        if (!za_) {
            zip_source_free(src);
            fail(kDamaged);
        }
    }
    ~OpenedArchive() {
        if (za_) zip_discard(za_);
        zip_error_fini(&source_.error);
    }
    OpenedArchive(const OpenedArchive&) = delete;
    OpenedArchive& operator=(const OpenedArchive&) = delete;

    // Inflates every entry, refusing damage and going over the limits, and
    // keeps the bytes of the entries named in `keep`.
    void check(const QStringList& keep) {
        const zip_int64_t count = zip_get_num_entries(za_, 0);
        if (count < 0) fail(kDamaged);
        if (count > maxProjectEntries) fail(kSafeLimit);
        qint64 total = 0;
        QByteArray scratch;
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(za_, static_cast<zip_uint64_t>(i), 0, &st) < 0 || !(st.valid & ZIP_STAT_NAME))
                fail(kDamaged);
            const QString name = QString::fromUtf8(st.name);
            // The first entry of a name is the one that counts.
            const bool first = !index_.contains(name);
            const bool kept = first && keep.contains(name);
            QByteArray data;
            const qint64 size = inflate(static_cast<zip_uint64_t>(i), kept ? data : scratch, kept, total);
            if (first) index_.insert(name, {static_cast<zip_uint64_t>(i), size});
            if (kept) kept_.insert(name, std::move(data));
        }
    }

    std::optional<QByteArray> document(const QString& name) const {
        const auto it = kept_.find(name);
        if (it == kept_.end()) return std::nullopt;
        return it.value();
    }
    void dropDocuments() { kept_.clear(); }

    bool contains(const QString& name) const { return index_.contains(name); }

    // The bytes of an entry that the check pass read, inflated again.
    QByteArray read(const QString& name) {
        const Entry entry = index_.value(name);
        QByteArray data;
        data.reserve(static_cast<qsizetype>(entry.size) + 1);  // the probe for one byte more fits too
        qint64 total = 0;
        // The entry must give what it gave before (the file may have changed meanwhile).
        const qint64 size = inflate(entry.index, data, true, total, entry.size);
        if (size != entry.size) fail(kDamaged);
        return data;
    }

private:
    struct Entry {
        zip_uint64_t index = 0;
        qint64 size = 0;
    };

    // Inflates entry `i` into `data` (appended when `keep`, else overwritten
    // chunk by chunk), adding its length to `total`, never past the limit.
    qint64 inflate(zip_uint64_t i, QByteArray& data, bool keep, qint64& total, qint64 limit = maxProjectBytes) {
        zip_file_t* f = zip_fopen_index(za_, i, 0);
        if (!f) fail(kDamaged);
        constexpr qint64 kChunk = 256 * 1024;
        qint64 size = 0;
        bool failed = false;
        while (true) {
            const qint64 room = std::min(maxProjectBytes - total, limit - size);
            // Read one byte past the limit so that going over it is seen.
            const qint64 want = std::min(kChunk, room + 1);
            const qsizetype at = keep ? data.size() : 0;
            if (data.size() < at + want) data.resize(static_cast<qsizetype>(at + want));
            const zip_int64_t got = zip_fread(f, data.data() + at, static_cast<zip_uint64_t>(want));
            if (got < 0) {
                failed = true;
                break;
            }
            if (keep) data.resize(at + static_cast<qsizetype>(got));
            size += got;
            total += got;
            if (total > maxProjectBytes) {
                zip_fclose(f);
                fail(kSafeLimit);
            }
            if (size > limit) {
                zip_fclose(f);
                fail(kDamaged);
            }
            if (got == 0) break;
        }
        if (zip_fclose(f) != 0 || failed) fail(kDamaged);
        return size;
    }

    DeviceSource source_;
    zip_t* za_ = nullptr;
    QHash<QString, Entry> index_;
    QHash<QString, QByteArray> kept_;
};

Json parseJsonEntry(const std::optional<QByteArray>& bytes) {
    if (!bytes) fail(kDamaged);
    try {
        return parseProjectJsonText(*bytes);
    } catch (const std::exception&) {
        fail(kDamaged);
    }
}

struct AssetEntry {
    QString id;
    QString kind;
    QString name;
    std::optional<QString> mime;
    QString extension;
    std::optional<QString> family;
    bool external = false;
    std::optional<int> weight;
    std::optional<QString> style;
};

QString text(const Json& j) { return QString::fromStdString(j.get<std::string>()); }

std::vector<AssetEntry> readAssetEntries(const Json& list) {
    if (!list.is_array()) fail(kDamaged);
    std::vector<AssetEntry> out;
    for (const Json& e : list) {
        if (!e.is_object()) fail(kDamaged);
        AssetEntry a;
        auto requireText = [&](const char* key) -> QString {
            const auto it = e.find(key);
            if (it == e.end() || !it->is_string()) fail(kDamaged);
            return text(*it);
        };
        auto optionalText = [&](const char* key) -> std::optional<QString> {
            const auto it = e.find(key);
            if (it == e.end()) return std::nullopt;
            if (!it->is_string()) fail(kDamaged);
            return text(*it);
        };
        a.id = requireText("id");
        a.kind = requireText("kind");
        if (a.kind != QLatin1String("image") && a.kind != QLatin1String("audio") && a.kind != QLatin1String("video") &&
            a.kind != QLatin1String("font"))
            fail(kDamaged);
        a.name = requireText("name");
        a.mime = optionalText("mime");
        a.extension = requireText("extension");
        a.family = optionalText("family");
        if (const auto it = e.find("external"); it != e.end()) {
            if (!it->is_boolean()) fail(kDamaged);
            a.external = it->get<bool>();
        }
        if (const auto it = e.find("weight"); it != e.end()) {
            if (!it->is_number()) fail(kDamaged);
            const double w = it->get<double>();
            if (!(w >= 1 && w <= 1000) || w != static_cast<double>(static_cast<int>(w))) fail(kDamaged);
            a.weight = static_cast<int>(w);
        }
        a.style = optionalText("style");
        if (a.style && *a.style != QLatin1String("normal") && *a.style != QLatin1String("italic")) fail(kDamaged);
        out.push_back(std::move(a));
    }
    return out;
}

bool validAssetId(const QString& id) {
    if (id.isEmpty()) return false;
    for (QChar c : id) {
        const ushort u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'))
            return false;
    }
    return true;
}

bool validExtension(const QString& ext) {
    if (ext.isEmpty() || ext.size() > 8) return false;
    for (QChar c : ext) {
        const ushort u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))) return false;
    }
    return true;
}

// Old id -> new id, one table per kind.
struct IdMaps {
    QHash<QString, QString> image, audio, video;
};

void remapFill(Json& fill, const IdMaps& maps) {
    if (!fill.is_object()) return;
    const auto type = fill.find("type");
    const auto id = fill.find("assetId");
    if (type == fill.end() || !type->is_string() || id == fill.end() || !id->is_string()) return;
    const QHash<QString, QString>* map = *type == "image" ? &maps.image : *type == "video" ? &maps.video : nullptr;
    if (!map) return;
    if (const auto it = map->find(text(*id)); it != map->end()) *id = it.value().toStdString();
}

void remapLayers(Json& layers, const IdMaps& maps) {
    if (!layers.is_array()) return;
    for (Json& layer : layers) {
        if (!layer.is_object()) continue;
        const std::string type = layer.value("type", std::string());
        if (type == "image" || type == "video") {
            const auto id = layer.find("assetId");
            const auto& map = type == "image" ? maps.image : maps.video;
            if (id != layer.end() && id->is_string())
                if (const auto it = map.find(text(*id)); it != map.end()) *id = it.value().toStdString();
        }
        if (type != "group") {
            if (const auto fill = layer.find("fill"); fill != layer.end()) remapFill(*fill, maps);
        }
        if (const auto children = layer.find("children"); children != layer.end()) remapLayers(*children, maps);
    }
}

void remapProject(Json& project, const IdMaps& maps) {
    if (auto frames = project.find("frames"); frames != project.end() && frames->is_array()) {
        for (Json& frame : *frames) {
            if (auto layers = frame.find("layers"); layers != frame.end()) remapLayers(*layers, maps);
            if (auto bg = frame.find("background"); bg != frame.end()) remapFill(*bg, maps);
        }
    }
    if (auto clips = project.find("audioClips"); clips != project.end() && clips->is_array()) {
        for (Json& clip : *clips) {
            const auto id = clip.find("assetId");
            if (id != clip.end() && id->is_string())
                if (const auto it = maps.audio.find(text(*id)); it != maps.audio.end()) *id = it.value().toStdString();
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- scan

namespace {

// Reads pieces of a device, through a window so that walking the directory
// doesn't read it entry by entry.
class DeviceWindow {
public:
    explicit DeviceWindow(QIODevice& device) : device_(device) {}

    // The bytes [at, at + n), which must lie inside the device.
    const uchar* at(qint64 at, qint64 n) {
        if (at < start_ || at + n > start_ + window_.size()) {
            constexpr qint64 kWindow = 256 * 1024;
            const qint64 length = std::min(std::max(n, kWindow), device_.size() - at);
            if (!device_.seek(at)) fail(kDamaged);
            window_ = device_.read(length);
            start_ = at;
            if (window_.size() < n) fail(kDamaged);
        }
        return reinterpret_cast<const uchar*>(window_.constData()) + (at - start_);
    }

private:
    QIODevice& device_;
    QByteArray window_;
    qint64 start_ = 0;
};

ZipDirectoryScan scanDevice(QIODevice& device) {
    const qint64 length = device.size();
    if (length < 22) fail(kDamaged);
    DeviceWindow window(device);
    const qint64 tailStart = std::max<qint64>(0, length - 65557);
    const uchar* tail = window.at(tailStart, length - tailStart);
    qint64 end = -1;
    for (qint64 at = length - 22; at >= tailStart; --at) {
        if (le32(tail + (at - tailStart)) == 0x06054B50u) {
            end = at;
            break;
        }
    }
    if (end < 0) fail(kDamaged);
    const uchar* record = tail + (end - tailStart);
    const quint16 entries = le16(record + 10);
    const quint32 dirSize = le32(record + 12);
    const quint32 dirStart = le32(record + 16);
    if (entries == 0xFFFF || dirSize == 0xFFFFFFFFu || dirStart == 0xFFFFFFFFu || entries > maxProjectEntries)
        fail(kSafeLimit);
    if (qint64(dirStart) + qint64(dirSize) > end) fail(kDamaged);
    ZipDirectoryScan scan;
    scan.count = entries;
    qint64 at = dirStart;
    for (int i = 0; i < entries; ++i) {
        if (at + 46 > end) fail(kDamaged);
        const uchar* header = window.at(at, 46);
        if (le32(header) != 0x02014B50u) fail(kDamaged);
        const quint32 size = le32(header + 24);
        if (size == 0xFFFFFFFFu) fail(kSafeSize);
        scan.total += size;
        at += 46 + qint64(le16(header + 28)) + le16(header + 30) + le16(header + 32);
    }
    return scan;
}

}  // namespace

ZipDirectoryScan scanZipDirectory(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return scanZipDirectory(buffer);
}

ZipDirectoryScan scanZipDirectory(QIODevice& device) { return scanDevice(device); }

// ---------------------------------------------------------------- write

namespace {

// The entries of the archive in their order, checked against the limits of
// the reader; `total` is the sum of their sizes.
std::vector<PlannedEntry> planArchive(const Json& projectJson, const WriteOptions& options, const AssetStore& store,
                                      qint64& total) {
    Json manifest = Json::object();
    manifest["format"] = "tovasco-motion";
    manifest["formatVersion"] = projectFormatVersion;
    manifest["appVersion"] = appVersion;
    manifest["savedAt"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();

    Json project = projectJson;
    if (project.is_object()) project["version"] = projectFormatVersion;

    std::vector<PlannedEntry> entries;
    entries.push_back({QStringLiteral("manifest.json"), QByteArray::fromStdString(manifest.dump()), false});
    entries.push_back({QStringLiteral("project.json"), dumpProjectJson(project), false});
    Json list = Json::array();

    auto missing = [](const QString& name) {
        fail(name + " is missing its original file. Import it again before saving.");
    };
    for (const auto& a : store.assets()) {
        if (a->bytes.isEmpty()) missing(a->name);
        const QString ext = imageExtension(a->mime);
        list.push_back(mediaEntry(a->id, "image", a->name, a->mime, ext));
        entries.push_back({"assets/" + a->id + "." + ext, a->bytes, false});
    }
    for (const auto& a : store.audioAssets()) {
        if (a->bytes.isEmpty()) missing(a->name);
        const QString ext = audioExtension(a->mime);
        list.push_back(mediaEntry(a->id, "audio", a->name, a->mime, ext));
        entries.push_back({"assets/" + a->id + "." + ext, a->bytes, false});
    }
    for (const auto& a : store.videoAssets()) {
        const QString ext = videoExtension(a->mime);
        Json e = mediaEntry(a->id, "video", a->name, a->mime, ext);
        if (options.externalVideos) {
            e["external"] = true;
        } else {
            if (a->bytes.isEmpty()) missing(a->name);
            entries.push_back({"assets/" + a->id + "." + ext, a->bytes, true});
        }
        list.push_back(std::move(e));
    }
    for (const auto& f : store.fontAssets()) {
        Json e = Json::object();
        e["id"] = f->id.toStdString();
        e["kind"] = "font";
        e["name"] = f->name.toStdString();
        e["family"] = f->family.toStdString();
        e["extension"] = f->extension.toStdString();
        if (f->weight) e["weight"] = *f->weight;
        if (f->style) e["style"] = f->style->toStdString();
        list.push_back(std::move(e));
        entries.push_back({"assets/" + f->id + "." + f->extension, f->bytes, false});
    }
    entries.push_back({QStringLiteral("assets.json"), QByteArray::fromStdString(list.dump()), false});

    // Refuse what could not be opened again.
    if (static_cast<qint64>(entries.size()) > maxProjectEntries) fail(kTooManyToSave);
    total = 0;
    for (const auto& e : entries) total += e.bytes.size();
    if (total > maxProjectBytes) fail(kTooLargeToSave);
    return entries;
}

qint64 packChecked(const std::vector<PlannedEntry>& entries, QIODevice& out) {
    qint64 length = 0;
    try {
        length = packEntries(entries, out);
    } catch (const std::exception&) {
        fail(QStringLiteral("The project couldn't be packed for saving."));
    }
    if (length > maxProjectBytes) fail(kTooLargeToSave);
    return length;
}

}  // namespace

QByteArray writeProjectArchiveJson(const Json& projectJson, const WriteOptions& options, const AssetStore& store) {
    qint64 total = 0;
    const std::vector<PlannedEntry> entries = planArchive(projectJson, options, store, total);
    // Room for the whole archive up front: growing the buffer as it fills
    // would copy it.
    QByteArray archive;
    archive.reserve(static_cast<qsizetype>(total + 64 * 1024 + 128 * static_cast<qint64>(entries.size())));
    QBuffer buffer(&archive);
    buffer.open(QIODevice::WriteOnly);
    packChecked(entries, buffer);
    buffer.close();
    return archive;
}

void writeProjectArchiveJson(QIODevice& out, const Json& projectJson, const WriteOptions& options,
                             const AssetStore& store) {
    qint64 total = 0;
    packChecked(planArchive(projectJson, options, store, total), out);
}

void writeProjectArchive(QIODevice& out, const model::Project& project, const WriteOptions& options,
                         const AssetStore& store) {
    writeProjectArchiveJson(out, projectToFileJson(project), options, store);
}

void writeProjectArchiveFile(const QString& path, const model::Project& project, const WriteOptions& options,
                             const AssetStore& store) {
    const Json json = projectToFileJson(project);
    qint64 total = 0;
    const std::vector<PlannedEntry> entries = planArchive(json, options, store, total);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) fail("Couldn't write the file: " + file.errorString());
    packChecked(entries, file);
    if (!file.commit()) fail("Couldn't write the file: " + file.errorString());
}

QByteArray writeProjectArchive(const model::Project& project, const WriteOptions& options, const AssetStore& store) {
    return writeProjectArchiveJson(projectToFileJson(project), options, store);
}

// ---------------------------------------------------------------- read

namespace {

// Steps up to the restore: the assets go into `staging`.
Json readInto(QIODevice& device, const ReadOptions& options, AssetStore& staging, const AssetStore& target) {
    if (device.size() > maxProjectBytes) fail(kTooLargeToOpen);
    const ZipDirectoryScan scan = scanDevice(device);
    if (scan.total > maxProjectBytes) fail(kTooLargeToOpen);
    OpenedArchive archive(device);
    const QString manifestName = QStringLiteral("manifest.json");
    const QString projectName = QStringLiteral("project.json");
    const QString assetsName = QStringLiteral("assets.json");
    archive.check({manifestName, projectName, assetsName});

    const Json manifest = parseJsonEntry(archive.document(manifestName));
    const Json projectJson = parseJsonEntry(archive.document(projectName));
    const std::optional<QByteArray> assetsBytes = archive.document(assetsName);
    const Json assetList = assetsBytes ? parseJsonEntry(assetsBytes) : Json::array();
    archive.dropDocuments();
    if (!manifest.is_object()) fail(kDamaged);
    const auto format = manifest.find("format");
    const auto formatVersion = manifest.find("formatVersion");
    const auto app = manifest.find("appVersion");
    const auto savedAt = manifest.find("savedAt");
    if (format == manifest.end() || *format != "tovasco-motion") fail(kDamaged);
    if (formatVersion == manifest.end() || !formatVersion->is_number()) fail(kDamaged);
    if (app == manifest.end() || !app->is_string() || savedAt == manifest.end() || !savedAt->is_string())
        fail(kDamaged);
    const std::vector<AssetEntry> assetEntries = readAssetEntries(assetList);
    if (formatVersion->get<double>() > projectFormatVersion) fail(QString::fromLatin1(newerVersionSentence));

    Json project = validateProjectJson(projectJson);

    // Restore the assets aside; they reach the store only when all went well.
    struct Pending {
        const AssetEntry* entry;
        MediaFile file;
        QString stored;  // the entry that holds the bytes, read when restored
    };
    std::vector<Pending> files;
    for (const AssetEntry& entry : assetEntries) {
        if (!validAssetId(entry.id) || !validExtension(entry.extension)) continue;
        QByteArray data;
        QString stored;
        if (entry.external) {
            std::optional<QByteArray> external;
            if (options.getExternalVideo) external = options.getExternalVideo(entry.id);
            if (!external) fail("A video in this project (" + entry.name + ") is missing from this computer.");
            data = std::move(*external);
        } else {
            stored = "assets/" + entry.id + "." + entry.extension;
            if (!archive.contains(stored)) continue;
        }
        MediaFile file;
        const QString base = entry.kind == QLatin1String("font")
                                 ? (entry.family && !entry.family->isEmpty() ? *entry.family
                                                                             : assetNameFromFileName(entry.name, "Font"))
                                 : entry.name;
        file.name = base + "." + entry.extension;
        file.type = entry.mime.value_or(QStringLiteral("application/octet-stream"));
        file.bytes = std::move(data);
        // Every saved family comes back as it was, weight and style or not.
        if (entry.kind == QLatin1String("font") && entry.family && !entry.family->isEmpty())
            file.fontFileMetadata = FontFileFacts{*entry.family, entry.weight, entry.style};
        files.push_back({&entry, std::move(file), stored});
    }

    ImportOptions importOptions;
    if (options.replaceStore)
        for (const auto& f : target.fontAssets()) importOptions.releasedFamilies << f->family;
    IdMaps maps;
    QStringList errors;
    int done = 0;
    for (Pending& p : files) {
        // One file's bytes at a time: those of the files already restored
        // live on in their assets only.
        if (!p.stored.isEmpty()) p.file.bytes = archive.read(p.stored);
        MediaImportResult r = importFiles({p.file}, staging, importOptions);
        errors << r.errors;
        const QString& old = p.entry->id;
        if (!r.added.empty()) maps.image.insert(old, r.added.front()->id);
        if (!r.audio.empty()) maps.audio.insert(old, r.audio.front()->id);
        if (!r.video.empty()) maps.video.insert(old, r.video.front()->id);
        p.file.bytes = QByteArray();
        ++done;
        if (options.progress) options.progress(done, static_cast<int>(files.size()));
    }
    if (!errors.isEmpty()) fail("Some imported files couldn't be restored: " + errors.join(QStringLiteral("; ")));

    remapProject(project, maps);
    return project;
}

AssetStore& targetStore(const ReadOptions& options) {
    if (!options.store) throw std::invalid_argument("reading a project archive needs the asset store to fill");
    return *options.store;
}

void commit(const ReadOptions& options, AssetStore& staging) {
    AssetStore& target = targetStore(options);
    if (options.beforeRestore) options.beforeRestore();
    if (options.replaceStore) target.replaceWith(staging);
    else target.takeFrom(staging);
}

}  // namespace

Json readProjectArchiveJson(QIODevice& device, const ReadOptions& options) {
    AssetStore staging;
    Json project = readInto(device, options, staging, targetStore(options));
    commit(options, staging);
    return project;
}

model::ProjectPtr readProjectArchive(QIODevice& device, const ReadOptions& options) {
    AssetStore staging;
    const Json json = readInto(device, options, staging, targetStore(options));
    // Converted before the commit, so that nothing after it can fail.
    model::ProjectPtr project = projectFromFileJson(json);
    commit(options, staging);
    return project;
}

namespace {

// The bytes as a device, without copying them.
class BytesDevice {
public:
    explicit BytesDevice(const QByteArray& bytes) {
        buffer_.setData(bytes);
        buffer_.open(QIODevice::ReadOnly);
    }
    QBuffer& device() { return buffer_; }

private:
    QBuffer buffer_;
};

}  // namespace

Json readProjectArchiveJson(const QByteArray& bytes, const ReadOptions& options) {
    BytesDevice device(bytes);
    return readProjectArchiveJson(device.device(), options);
}

model::ProjectPtr readProjectArchive(const QByteArray& bytes, const ReadOptions& options) {
    BytesDevice device(bytes);
    return readProjectArchive(device.device(), options);
}

model::ProjectPtr readProjectArchiveFile(const QString& path, const ReadOptions& options) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail("Couldn't read the file: " + file.errorString());
    return readProjectArchive(file, options);
}

model::ProjectPtr loadProjectBytes(const QByteArray& bytes,
                                   std::function<std::optional<QByteArray>(const QString&)> getExternalVideo,
                                   const LoadOptions& options) {
    ReadOptions read;
    read.getExternalVideo = std::move(getExternalVideo);
    read.beforeRestore = options.clearFileRef;
    read.replaceStore = true;
    read.store = options.store;
    model::ProjectPtr project = readProjectArchive(bytes, read);
    if (!options.fileName.isEmpty()) {
        const QString name = stripProjectExtension(options.fileName).left(100);
        if (!name.isEmpty() && name != project->name) {
            auto copy = std::make_shared<model::Project>(*project);
            copy->name = name;
            project = copy;
        }
    }
    if (options.install) options.install(project, options.ref);
    return project;
}

model::ProjectPtr openProjectFile(const ProjectFile& file, const QString& ref, LoadOptions options) {
    options.ref = ref;
    options.fileName = file.name;
    return loadProjectBytes(file.bytes, {}, options);
}

}  // namespace tovasco::engine
