/*
 * Packs a project document and its media into one in-memory ZIP archive, and reads such an archive
 * back into a document plus an asset store. Writing plans a list of entries, checks it against the
 * limits that reading enforces, then has libzip build the archive through a callback source held
 * in memory. Reading scans the raw ZIP directory first, then unpacks under a byte budget, checks
 * the JSON parts, and imports the media into a separate staging store. Import hands out new asset
 * ids, so the document's references are rewritten from the old ones before it is returned. The
 * caller's store changes only in the commit step, which must come after every step of the read
 * that can fail.
 */
#include "files/project_archive.h"

#include "files/file_ref.h"

#include "files/project_json.h"
#include "media/media_import.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <zip.h>

namespace tovasco::engine {

// The extern declaration in the header gives this constant external linkage. Without that include,
// a const at namespace scope would be local to this file.
const char* const appVersion = "1.0.2";

namespace {

const QString kDamaged = QStringLiteral("This file is damaged or isn't a Tovasco Motion project.");
const QString kTooLargeToOpen = QStringLiteral("This project is too large to open (500 MB limit).");
const QString kSafeLimit = QStringLiteral("This project exceeds the safe size or file count limit.");
const QString kSafeSize = QStringLiteral("This project exceeds the safe size limit.");
const QString kTooLargeToSave = QStringLiteral("This project is too large to save (500 MB limit).");
const QString kTooManyToSave = QStringLiteral("This project has too many files to save (2,000 file limit).");

// Being noreturn lets callers test a pointer or iterator, call this, and then use the value with
// no else branch.
[[noreturn]] void fail(const QString& sentence) { throw ProjectFileError(sentence); }

// Little-endian read that works at any alignment. Each byte is widened to unsigned before the
// shift, since a top byte of 0x80 or more shifted by 24 would not fit in a signed int. The bytes
// 50 4B 05 06 give 0x06054B50.
quint32 le32(const uchar* p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
quint16 le16(const uchar* p) { return quint16(p[0] | p[1] << 8); }

// ---------------------------------------------------------------- writing

// A libzip source that writes the archive into one growing buffer.
struct MemorySink {
    // The committed archive, which is what reads and the reported size refer to. It stays empty
    // until a commit.
    QByteArray data;
    // The archive being written. It replaces the committed bytes only on commit, and a rollback
    // drops it.
    QByteArray pending;
    zip_uint64_t readPos = 0;
    zip_uint64_t writePos = 0;
    // Capacity set aside when writing begins. It is a hint only: the buffer still grows if the
    // archive turns out larger.
    qint64 reserve = 0;
    // Must be initialised before libzip can call the callback, because failures are recorded here
    // and handed back through ZIP_SOURCE_ERROR.
    zip_error_t error;
};

// Serves libzip's source commands from a MemorySink. Reads use the committed buffer and readPos,
// writes use the pending buffer and writePos, so the two sides never disturb each other. A failing
// command returns -1.
zip_int64_t sinkCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<MemorySink*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT: {
        if (len < sizeof(zip_stat_t)) return -1;
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = static_cast<zip_uint64_t>(s->data.size());
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN: s->readPos = 0; return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t size = static_cast<zip_uint64_t>(s->data.size());
        // The position is compared first because the subtraction is unsigned and would wrap past
        // the end. With 100 bytes, position 90 and a request for 64, this gives 10; the next read
        // gives 0, which means end of data.
        const zip_uint64_t n = s->readPos >= size ? 0 : std::min(len, size - s->readPos);
        if (n) std::memcpy(data, s->data.constData() + s->readPos, n);
        s->readPos += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t pos = zip_source_seek_compute_offset(s->readPos, static_cast<zip_uint64_t>(s->data.size()),
                                                               data, len, &s->error);
        if (pos < 0) return -1;
        s->readPos = static_cast<zip_uint64_t>(pos);
        return 0;
    }
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(s->readPos);
    case ZIP_SOURCE_BEGIN_WRITE:
        s->pending.clear();
        if (s->reserve > 0) s->pending.reserve(s->reserve);
        s->writePos = 0;
        return 0;
    case ZIP_SOURCE_WRITE: {
        // A write may land inside bytes already written, as when libzip goes back to complete an
        // entry's header. With 500 bytes pending, a 4-byte write at position 30 ends at 34 and
        // overwrites in place; only an end beyond 500 enlarges the buffer.
        const zip_uint64_t end = s->writePos + len;
        if (end > static_cast<zip_uint64_t>(std::numeric_limits<qsizetype>::max() / 2)) {
            zip_error_set(&s->error, ZIP_ER_MEMORY, 0);
            return -1;
        }
        if (end > static_cast<zip_uint64_t>(s->pending.size())) s->pending.resize(static_cast<qsizetype>(end));
        std::memcpy(s->pending.data() + s->writePos, data, len);
        s->writePos = end;
        return static_cast<zip_int64_t>(len);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
        // The offset is checked against the pending size, so the write position cannot pass the
        // end and a later write cannot leave a gap of unset bytes.
        const zip_int64_t pos = zip_source_seek_compute_offset(
            s->writePos, static_cast<zip_uint64_t>(s->pending.size()), data, len, &s->error);
        if (pos < 0) return -1;
        s->writePos = static_cast<zip_uint64_t>(pos);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(s->writePos);
    case ZIP_SOURCE_COMMIT_WRITE:
        s->data = std::move(s->pending);
        s->pending = QByteArray();
        return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE: s->pending = QByteArray(); return 0;
    case ZIP_SOURCE_REMOVE: s->data = QByteArray(); return 0;
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&s->error, data, len);
    // Nothing to release: the sink is a local of packEntries, which still takes the finished bytes
    // from it after libzip has freed the source.
    case ZIP_SOURCE_FREE: return 0;
    default: zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

struct PlannedEntry {
    QString name;
    QByteArray bytes;
    bool stored = false;  // no compression
};

// Builds the archive in memory and returns its bytes. The entries must stay alive and unchanged
// until zip_close, because the sources made here point at their bytes without copying them.
// Failures are thrown as std::runtime_error, which writeProjectArchiveJson turns into a
// ProjectFileError.
QByteArray packEntries(const std::vector<PlannedEntry>& entries, qint64 sizeHint) {
    MemorySink sink;
    sink.reserve = sizeHint;
    zip_error_init(&sink.error);
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_function_create(sinkCallback, &sink, &err);
    if (!src) throw std::runtime_error("zip source");
    zip_t* za = zip_open_from_source(src, ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        // A failed open leaves the source with the caller, whereas a successful one hands it to
        // the archive.
        zip_source_free(src);
        zip_error_fini(&err);
        throw std::runtime_error("zip open");
    }
    for (const PlannedEntry& e : entries) {
        zip_source_t* data = zip_source_buffer(za, e.bytes.constData(), static_cast<zip_uint64_t>(e.bytes.size()), 0);
        const QByteArray name = e.name.toUtf8();
        const zip_int64_t index = data ? zip_file_add(za, name.constData(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The archive owns a source only once zip_file_add has succeeded, so a rejected one is
            // freed here before the archive is discarded.
            if (data) zip_source_free(data);
            zip_discard(za);
            throw std::runtime_error("zip add");
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index), e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 e.stored ? 0 : 6);
    }
    // The compression and the writing into the sink happen here, not in the loop above. When
    // closing fails the archive stays allocated, so it still has to be discarded.
    if (zip_close(za) < 0) {
        zip_discard(za);
        throw std::runtime_error("zip close");
    }
    zip_error_fini(&err);
    zip_error_fini(&sink.error);
    return std::move(sink.data);
}

// Takes the part of the MIME type after the slash, so image/png gives png. The svg case is needed
// because the plus sign in svg+xml would fail validExtension, and the asset would then be skipped
// on reading. Text without a slash is returned whole.
QString imageExtension(const QString& mime) {
    if (mime == QLatin1String("image/jpeg")) return QStringLiteral("jpg");
    if (mime == QLatin1String("image/svg+xml")) return QStringLiteral("svg");
    return mime.mid(mime.indexOf(QLatin1Char('/')) + 1);
}
// Drops an x- prefix, since validExtension refuses the hyphen: audio/x-wav gives wav.
QString audioExtension(const QString& mime) {
    if (mime == QLatin1String("audio/mpeg")) return QStringLiteral("mp3");
    if (mime == QLatin1String("audio/mp4")) return QStringLiteral("m4a");
    QString sub = mime.mid(mime.indexOf(QLatin1Char('/')) + 1);
    if (sub.startsWith(QLatin1String("x-"))) sub = sub.mid(2);
    return sub;
}
// The quicktime subtype has nine letters, one more than validExtension accepts, so it needs its
// own short form.
QString videoExtension(const QString& mime) {
    if (mime == QLatin1String("video/quicktime")) return QStringLiteral("mov");
    return mime.mid(mime.indexOf(QLatin1Char('/')) + 1);
}

// The fields common to image, audio and video entries. The id and extension must be the same ones
// used for the entry's path, because reading rebuilds that path from them.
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

struct Unpacked {
    std::vector<std::pair<QString, QByteArray>> entries;
    // Returns the first entry with this exact name, or null. The pointer is valid only until the
    // list is changed or cleared.
    const QByteArray* find(const QString& name) const {
        for (const auto& [n, b] : entries)
            if (n == name) return &b;
        return nullptr;
    }
    // Gives a writable pointer but leaves the entry in the list, so a second call with the same
    // name finds the same bytes again.
    QByteArray* take(const QString& name) {
        for (auto& [n, b] : entries)
            if (n == name) return &b;
        return nullptr;
    }
};

// Unpacks every entry, counting the bytes really inflated: whatever sizes the
// archive declares, no more than the limit is ever held.
Unpacked unpackAll(const QByteArray& bytes) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &err);
    if (!src) fail(kDamaged);
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
    zip_error_fini(&err);
    if (!za) {
        zip_source_free(src);
        fail(kDamaged);
    }
    // Every fail below leaves by exception, so the archive is released by this destructor. It
    // discards rather than closes, as nothing is to be written.
    struct Closer {
        zip_t* za;
        ~Closer() { zip_discard(za); }
    } closer{za};

    const zip_int64_t count = zip_get_num_entries(za, 0);
    // The count is checked before any memory is reserved for the entries.
    if (count < 0) fail(kDamaged);
    if (count > maxProjectEntries) fail(kSafeLimit);
    Unpacked out;
    out.entries.reserve(static_cast<size_t>(count));
    qint64 total = 0;
    constexpr qint64 kChunk = 256 * 1024;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) < 0 || !(st.valid & ZIP_STAT_NAME)) fail(kDamaged);
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!f) fail(kDamaged);
        QByteArray data;
        // The declared size only sets the starting capacity. How much is really accepted is
        // decided by the loop below.
        const qint64 declared = (st.valid & ZIP_STAT_SIZE) ? static_cast<qint64>(st.size) : 0;
        data.reserve(static_cast<qsizetype>(std::min(declared, maxProjectBytes - total) + 1));
        bool failed = false;
        while (true) {
            const qint64 room = maxProjectBytes - total;
            // Read one byte past the limit so that going over it is seen.
            const qint64 want = std::min(kChunk, room + 1);
            const qsizetype at = data.size();
            data.resize(at + static_cast<qsizetype>(want));
            const zip_int64_t got = zip_fread(f, data.data() + at, static_cast<zip_uint64_t>(want));
            if (got < 0) {
                failed = true;
                break;
            }
            // Cuts the buffer back to what was really read, so the next round appends straight
            // after it.
            data.resize(at + static_cast<qsizetype>(got));
            total += got;
            if (total > maxProjectBytes) {
                zip_fclose(f);
                fail(kSafeLimit);
            }
            if (got == 0) break;
        }
        // The close comes first in the condition so that it also runs after a failed read.
        if (zip_fclose(f) != 0 || failed) fail(kDamaged);
        // Each round enlarges the buffer by up to 256 KB, so a small entry would otherwise keep
        // far more memory than it uses.
        data.squeeze();
        out.entries.emplace_back(QString::fromUtf8(st.name), std::move(data));
    }
    if (static_cast<qint64>(out.entries.size()) > maxProjectEntries) fail(kSafeLimit);
    return out;
}

// A null pointer, meaning the entry wasn't found, and any parsing exception both end as the same
// damaged-file error.
Json parseJsonEntry(const QByteArray* bytes) {
    if (!bytes) fail(kDamaged);
    try {
        return parseProjectJsonText(*bytes);
    } catch (const std::exception&) {
        fail(kDamaged);
    }
}

// One checked item of assets.json. The optional fields tell a key that was absent from one that
// was given.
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

// The value must already be known to be a string; for any other type the JSON library throws its
// own exception instead of a ProjectFileError.
QString text(const Json& j) { return QString::fromStdString(j.get<std::string>()); }

// Checks the shape of the whole list before any asset is restored. One malformed item, or a kind
// outside the four known ones, rejects the project. The characters of ids and extensions are
// judged later by readInto, which skips the item instead.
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
        // An absent key is fine, but a key that is present with another type, null included,
        // counts as damage.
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
            // The range test is written in the negative so that NaN fails too, and it runs first
            // so that the cast to int stays in range. 400 passes, while 400.5 becomes 400 in the
            // cast, differs, and is refused.
            if (!(w >= 1 && w <= 1000) || w != static_cast<double>(static_cast<int>(w))) fail(kDamaged);
            a.weight = static_cast<int>(w);
        }
        a.style = optionalText("style");
        if (a.style && *a.style != QLatin1String("normal") && *a.style != QLatin1String("italic")) fail(kDamaged);
        out.push_back(std::move(a));
    }
    return out;
}

// The id becomes part of an entry path, so only ASCII letters, digits, underscore and hyphen are
// accepted. A slash or a dot can't get into the path this way.
bool validAssetId(const QString& id) {
    if (id.isEmpty()) return false;
    for (QChar c : id) {
        const ushort u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'))
            return false;
    }
    return true;
}

// One to eight ASCII letters or digits. The extensions derived when writing have to meet this as
// well, or their assets are skipped on reading.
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
    // Kept apart by kind, so the same old id may occur once as an image and once as a video. Fonts
    // have no table.
    QHash<QString, QString> image, audio, video;
};

// Rewrites the asset id of an image or video fill in place. Other fill types, and ids without a
// table entry, are left as they are.
void remapFill(Json& fill, const IdMaps& maps) {
    if (!fill.is_object()) return;
    const auto type = fill.find("type");
    const auto id = fill.find("assetId");
    if (type == fill.end() || !type->is_string() || id == fill.end() || !id->is_string()) return;
    const QHash<QString, QString>* map = *type == "image" ? &maps.image : *type == "video" ? &maps.video : nullptr;
    if (!map) return;
    if (const auto it = map->find(text(*id)); it != map->end()) *id = it.value().toStdString();
}

// Works through nested layers by recursion over their children. Each reference is looked up just
// once, so swapped ids come out right: with a mapped to b and b mapped to a, a layer holding a
// ends with b and isn't turned back.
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

// Covers the places where references are rewritten: frame layers with their fills and children,
// frame backgrounds, and audio clips.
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

ZipDirectoryScan scanZipDirectory(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 length = bytes.size();
    // The end record of a ZIP file takes 22 bytes, so nothing shorter can be an archive.
    if (length < 22) fail(kDamaged);
    qint64 end = -1;
    // The end record may be followed by a comment of up to 65535 bytes, so it is searched
    // backwards over at most 22 + 65535 = 65557 bytes. The match nearest the end of the file wins.
    for (qint64 at = length - 22; at >= std::max<qint64>(0, length - 65557); --at) {
        if (le32(data + at) == 0x06054B50u) {
            end = at;
            break;
        }
    }
    if (end < 0) fail(kDamaged);
    const quint16 entries = le16(data + end + 10);
    const quint32 dirSize = le32(data + end + 12);
    const quint32 dirStart = le32(data + end + 16);
    // All bits set in these fields means the real values are in ZIP64 records, which this scan
    // doesn't read, so such archives are refused.
    if (entries == 0xFFFF || dirSize == 0xFFFFFFFFu || dirStart == 0xFFFFFFFFu || entries > maxProjectEntries)
        fail(kSafeLimit);
    // The directory has to lie wholly before the end record. The sum is made in 64 bits because
    // two 32-bit values could wrap.
    if (qint64(dirStart) + qint64(dirSize) > end) fail(kDamaged);
    ZipDirectoryScan scan;
    scan.count = entries;
    qint64 at = dirStart;
    for (int i = 0; i < entries; ++i) {
        // Checked before each header is read: the lengths added below come from the file and may
        // have moved the position past the end record.
        if (at + 46 > end || le32(data + at) != 0x02014B50u) fail(kDamaged);
        const quint32 size = le32(data + at + 24);
        if (size == 0xFFFFFFFFu) fail(kSafeSize);
        scan.total += size;
        // A header is 46 fixed bytes followed by its name, extra field and comment. A 20-byte
        // name, a 9-byte extra field and no comment move the position on by 75.
        at += 46 + qint64(le16(data + at + 28)) + le16(data + at + 30) + le16(data + at + 32);
    }
    return scan;
}

// ---------------------------------------------------------------- write

QByteArray writeProjectArchiveJson(const Json& projectJson, const WriteOptions& options, const AssetStore& store) {
    Json manifest = Json::object();
    manifest["format"] = "tovasco-motion";
    manifest["formatVersion"] = projectFormatVersion;
    manifest["appVersion"] = appVersion;
    manifest["savedAt"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();

    // The version is stamped on a copy, so the document and the manifest always carry the same
    // current version, whatever the caller's JSON said.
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
        // Stops the save at the first asset without bytes, before anything is packed.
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
            // Only the list entry is written. Reading such a project back needs getExternalVideo
            // to supply the bytes for this id, or it fails.
            e["external"] = true;
        } else {
            if (a->bytes.isEmpty()) missing(a->name);
            entries.push_back({"assets/" + a->id + "." + ext, a->bytes, true});
        }
        list.push_back(std::move(e));
    }
    for (const auto& f : store.fontAssets()) {
        // Fonts carry family, weight and style instead of a MIME type; on reading, the missing
        // type falls back to application/octet-stream.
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
    // Added last because the list is complete only after all four asset loops.
    entries.push_back({QStringLiteral("assets.json"), QByteArray::fromStdString(list.dump()), false});

    // Refuse what could not be opened again.
    if (static_cast<qint64>(entries.size()) > maxProjectEntries) fail(kTooManyToSave);
    qint64 total = 0;
    // Counts uncompressed bytes, JSON included, which is the same sum the reader checks while
    // unpacking.
    for (const auto& e : entries) total += e.bytes.size();
    if (total > maxProjectBytes) fail(kTooLargeToSave);

    QByteArray archive;
    try {
        // The hint allows for ZIP headers on top of the raw bytes: ten entries of 1,000,000 bytes
        // in all give 1,000,000 + 65,536 + 1,280 = 1,066,816.
        archive = packEntries(entries, total + 64 * 1024 + 128 * static_cast<qint64>(entries.size()));
    } catch (const std::exception&) {
        fail(QStringLiteral("The project couldn't be packed for saving."));
    }
    // Checked again because data that doesn't compress can grow past the raw total once headers
    // are added, and the reader also limits the size of the archive itself.
    if (archive.size() > maxProjectBytes) fail(kTooLargeToSave);
    return archive;
}

QByteArray writeProjectArchive(const model::Project& project, const WriteOptions& options, const AssetStore& store) {
    return writeProjectArchiveJson(projectToFileJson(project), options, store);
}

// ---------------------------------------------------------------- read

namespace {

// Steps up to the restore: the assets go into `staging`.
Json readInto(const QByteArray& bytes, const ReadOptions& options, AssetStore& staging, const AssetStore& target) {
    // Three limits follow one another: the archive's own size, the sizes its directory declares,
    // and the bytes really inflated by unpackAll. The first two turn away an oversized project
    // before any unpacking.
    if (bytes.size() > maxProjectBytes) fail(kTooLargeToOpen);
    const ZipDirectoryScan scan = scanZipDirectory(bytes);
    if (scan.total > maxProjectBytes) fail(kTooLargeToOpen);
    Unpacked unpacked = unpackAll(bytes);

    const Json manifest = parseJsonEntry(unpacked.find(QStringLiteral("manifest.json")));
    const Json projectJson = parseJsonEntry(unpacked.find(QStringLiteral("project.json")));
    const QByteArray* assetsBytes = unpacked.find(QStringLiteral("assets.json"));
    // The asset list may be absent, which means a project without assets. The manifest and the
    // project document are required.
    const Json assetList = assetsBytes ? parseJsonEntry(assetsBytes) : Json::array();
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
    // Compared as a double so that a fraction isn't rounded away: with format version 3, a value
    // of 3.5 is refused as newer, while 3 and lower go on to validation.
    if (formatVersion->get<double>() > projectFormatVersion) fail(QString::fromLatin1(newerVersionSentence));

    Json project = validateProjectJson(projectJson);

    // Restore the assets aside; they reach the store only when all went well.
    struct Pending {
        // Points into assetEntries, which must therefore outlive this list and keep its elements
        // in place.
        const AssetEntry* entry;
        MediaFile file;
    };
    std::vector<Pending> files;
    for (const AssetEntry& entry : assetEntries) {
        // An entry with an unusable id or extension is skipped without an error, as is one whose
        // file isn't in the archive. References to it keep their old id, since no mapping is made.
        if (!validAssetId(entry.id) || !validExtension(entry.extension)) continue;
        QByteArray data;
        if (entry.external) {
            std::optional<QByteArray> external;
            // Without a callback the result stays empty, so a single external entry makes the read
            // fail.
            if (options.getExternalVideo) external = options.getExternalVideo(entry.id);
            if (!external) fail("A video in this project (" + entry.name + ") is missing from this computer.");
            data = std::move(*external);
        } else {
            QByteArray* stored = unpacked.take("assets/" + entry.id + "." + entry.extension);
            if (!stored) continue;
            data = *stored;  // shared, not copied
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
        files.push_back({&entry, std::move(file)});
    }
    unpacked.entries.clear();  // the asset bytes live on in the files

    ImportOptions importOptions;
    // When the store is to be replaced, its present fonts are about to go, so their families are
    // passed on as released. When adding, those fonts stay and the list is left empty.
    if (options.replaceStore)
        for (const auto& f : target.fontAssets()) importOptions.releasedFamilies << f->family;
    IdMaps maps;
    QStringList errors;
    int done = 0;
    for (Pending& p : files) {
        // Files are imported one per call so that whatever comes back can be tied to this entry's
        // old id.
        MediaImportResult r = importFiles({p.file}, staging, importOptions);
        errors << r.errors;
        const QString& old = p.entry->id;
        if (!r.added.empty()) maps.image.insert(old, r.added.front()->id);
        if (!r.audio.empty()) maps.audio.insert(old, r.audio.front()->id);
        if (!r.video.empty()) maps.video.insert(old, r.video.front()->id);
        // Lets go of this list's hold on the bytes as soon as the file is done, instead of keeping
        // them all until the loop ends.
        p.file.bytes = QByteArray();
        ++done;
        if (options.progress) options.progress(done, static_cast<int>(files.size()));
    }
    // Checked only after every file was tried, so the message names all failures together. A
    // single one fails the read, and staging is dropped with its contents.
    if (!errors.isEmpty()) fail("Some imported files couldn't be restored: " + errors.join(QStringLiteral("; ")));

    remapProject(project, maps);
    return project;
}

AssetStore& targetStore(const ReadOptions& options) {
    // Callers evaluate this among the arguments of readInto, so a missing store is reported before
    // any of the archive is read. It throws std::invalid_argument, not a ProjectFileError.
    if (!options.store) throw std::invalid_argument("reading a project archive needs the asset store to fill");
    return *options.store;
}

// The only step that changes the target store. The callback runs first, so it still sees the old
// contents, and if it throws, the store is untouched.
void commit(const ReadOptions& options, AssetStore& staging) {
    AssetStore& target = targetStore(options);
    if (options.beforeRestore) options.beforeRestore();
    if (options.replaceStore) target.replaceWith(staging);
    else target.takeFrom(staging);
}

}  // namespace

// Returns the document as validated JSON with its ids already rewritten, without converting it to
// the model.
Json readProjectArchiveJson(const QByteArray& bytes, const ReadOptions& options) {
    AssetStore staging;
    Json project = readInto(bytes, options, staging, targetStore(options));
    commit(options, staging);
    return project;
}

model::ProjectPtr readProjectArchive(const QByteArray& bytes, const ReadOptions& options) {
    AssetStore staging;
    const Json json = readInto(bytes, options, staging, targetStore(options));
    // Converted before the commit, so that nothing after it can fail.
    model::ProjectPtr project = projectFromFileJson(json);
    commit(options, staging);
    return project;
}

model::ProjectPtr loadProjectBytes(const QByteArray& bytes,
                                   std::function<std::optional<QByteArray>(const QString&)> getExternalVideo,
                                   const LoadOptions& options) {
    // The steps run in a fixed order: read and convert, clear the file reference, replace the
    // store, rename, install. Since clearing is passed as beforeRestore, a failed read leaves the
    // open reference alone.
    ReadOptions read;
    read.getExternalVideo = std::move(getExternalVideo);
    read.beforeRestore = options.clearFileRef;
    read.replaceStore = true;
    read.store = options.store;
    model::ProjectPtr project = readProjectArchive(bytes, read);
    if (!options.fileName.isEmpty()) {
        // The file name wins over the name saved in the document, cut to its first 100 characters.
        // If nothing is left once the extension is gone, the saved name stays.
        const QString name = stripProjectExtension(options.fileName).left(100);
        if (!name.isEmpty() && name != project->name) {
            // The new name is set on a copy and the pointer moved to it, so the project object
            // that was read is never modified.
            auto copy = std::make_shared<model::Project>(*project);
            copy->name = name;
            project = copy;
        }
    }
    // Runs last, when the store already holds the new assets and the name is final.
    if (options.install) options.install(project, options.ref);
    return project;
}

model::ProjectPtr openProjectFile(const ProjectFile& file, const QString& ref, LoadOptions options) {
    // The ref and fileName given in the options are overwritten, on this function's own copy.
    options.ref = ref;
    options.fileName = file.name;
    // No external video callback is passed, so a project with videos kept outside the archive
    // can't be opened this way.
    return loadProjectBytes(file.bytes, {}, options);
}

}  // namespace tovasco::engine
