/*
 * Builds project archives in memory and offers small tools to inspect or damage their bytes. A
 * JSON project, an asset list and a manifest are turned into text, joined with extra entries and
 * packed by libzip into one byte array. The little-endian helpers then read or overwrite fields of
 * such an array in place, with the end record as the usual starting point for finding them.
 * Nothing touches the disk.
 */
#pragma once
// Project documents and ZIP archives made in code for the project file tests.

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

namespace archive_helpers {

using Json = nlohmann::ordered_json;

// A valid version 3 document: one frame with an image layer, a video layer and
// a rectangle with an image fill, one audio clip, and keys the format doesn't name.
inline Json sampleProject() {
    // The layers and the clip refer to img1, vid1 and aud1, but the assets aren't described here;
    // a test that needs them passes its own list to projectArchive. img1 is used twice, by the
    // image layer and by the fill of the rectangle. futureProperty and futureTopLevel are the
    // unnamed keys, one nested and one at the top.
    return Json::parse(R"({
  "version": 3, "id": "p1", "name": "Sample",
  "canvas": {"width": 1080, "height": 1080, "presetId": "square"},
  "fps": 30,
  "frames": [{
    "id": "f1", "name": "Frame 1", "durationMs": 3000,
    "background": {"type": "solid", "color": "#ffffff"},
    "layers": [
      {"id": "l1", "type": "image", "name": "Photo", "visible": true, "locked": false,
       "x": 10, "y": 20, "width": 300, "height": 200, "rotation": 0, "scale": 1, "opacity": 1,
       "animations": [], "fill": {"type": "solid", "color": "#000000"},
       "stroke": {"enabled": false, "color": "#1c1917", "width": 4},
       "shadow": {"enabled": false, "color": "#00000040", "blur": 24, "offsetX": 0, "offsetY": 12},
       "assetId": "img1", "fit": "cover", "futureProperty": {"a": [1, 2]}},
      {"id": "l2", "type": "video", "name": "Clip", "visible": true, "locked": false,
       "x": 0, "y": 0, "width": 64, "height": 48, "rotation": 0, "scale": 1, "opacity": 1,
       "animations": [], "fill": {"type": "solid", "color": "#000000"},
       "stroke": {"enabled": false, "color": "#1c1917", "width": 4},
       "shadow": {"enabled": false, "color": "#00000040", "blur": 24, "offsetX": 0, "offsetY": 12},
       "assetId": "vid1", "fit": "cover", "trimStartMs": 0, "volume": 1, "muted": false, "loop": false},
      {"id": "l3", "type": "rect", "name": "Box", "visible": true, "locked": false,
       "x": 0, "y": 0, "width": 50, "height": 50, "rotation": 0, "scale": 1, "opacity": 0.5,
       "animations": [], "fill": {"type": "image", "assetId": "img1", "fit": "cover"},
       "stroke": {"enabled": false, "color": "#1c1917", "width": 4},
       "shadow": {"enabled": false, "color": "#00000040", "blur": 24, "offsetX": 0, "offsetY": 12},
       "cornerRadius": 0}
    ],
    "transitionOut": {"type": "none"}
  }],
  "audioClips": [{"id": "c1", "assetId": "aud1", "name": "Beat", "lane": 0, "startMs": 0,
                  "trimStartMs": 0, "durationMs": 1000, "volume": 1, "fadeInMs": 0, "fadeOutMs": 0,
                  "muted": false}],
  "futureTopLevel": "kept"
})");
}

// The version is a double so that a test can also pass a fraction. The default is therefore
// written as 3.0, not 3.
inline Json manifest(double formatVersion = 3) {
    return Json{{"format", "tovasco-motion"}, {"formatVersion", formatVersion}, {"appVersion", "1.0.2"},
                {"savedAt", "2026-12-05T08:09:33.155Z"}};
}

struct Entry {
    std::string name;
    QByteArray bytes;
};

// A ZIP archive of these entries, made with libzip.
inline QByteArray zipOf(const std::vector<Entry>& entries) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
    // The archive takes over one reference to the source and gives it up in zip_close. This second
    // reference keeps the buffer alive so that the finished bytes can be read afterwards.
    zip_source_keep(src);
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
    if (!za) throw std::runtime_error("zip");
    for (const auto& e : entries) {
        // The last argument, 0, means libzip neither copies nor frees the bytes. It reads them
        // during zip_close, so the entries must stay alive and unchanged until then.
        zip_source_t* s = zip_source_buffer(za, e.bytes.constData(), static_cast<zip_uint64_t>(e.bytes.size()), 0);
        zip_file_add(za, e.name.c_str(), s, ZIP_FL_ENC_UTF_8);
    }
    // The archive is written into the source here; before this call there is nothing complete to
    // read.
    zip_close(za);
    zip_source_open(src);
    // The size is found by seeking to the end, and the position must go back to 0 before reading.
    zip_source_seek(src, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(src);
    zip_source_seek(src, 0, SEEK_SET);
    QByteArray out(static_cast<qsizetype>(size), '\0');
    zip_source_read(src, out.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(src);
    // Gives back the reference taken with zip_source_keep.
    zip_source_free(src);
    return out;
}

inline QByteArray text(const Json& j) { return QByteArray::fromStdString(j.dump()); }

// An archive with the three documents and extra entries.
inline QByteArray projectArchive(const Json& project, const Json& assets = Json::array(),
                                 std::vector<Entry> extra = {}, const Json& man = manifest()) {
    // The extra entries go between project.json and assets.json, so the asset list is the last
    // entry. Names aren't checked for duplicates here.
    std::vector<Entry> entries{{"manifest.json", text(man)}, {"project.json", text(project)}};
    for (auto& e : extra) entries.push_back(std::move(e));
    entries.push_back({"assets.json", text(assets)});
    return zipOf(entries);
}

// The cast to unsigned bytes matters: a plain char above 0x7f could be negative and would spill
// ones into the higher bits. The bytes 50 4B 05 06 give 0x06054B50. The caller must make sure that
// four bytes exist at this position.
inline quint32 le32(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
// Overwrites two bytes, low byte first, without changing the length: 0x1234 is stored as 34 12.
inline void put16(QByteArray& b, qsizetype at, quint16 v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}
inline void put32(QByteArray& b, qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xff);
}
// An end record without a comment is 22 bytes long, so that is the last place it can start.
// Searching backwards also finds it in front of an archive comment. Arrays shorter than 22 bytes
// skip the loop and give -1.
inline qsizetype endRecord(const QByteArray& b) {
    for (qsizetype at = b.size() - 22; at >= 0; --at)
        if (le32(b, at) == 0x06054B50u) return at;
    return -1;
}

}  // namespace archive_helpers
