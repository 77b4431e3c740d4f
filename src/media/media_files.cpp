/*
 * Decides what an offered file counts as, first by its reported media type and then by its
 * extension, and makes the short texts and waveform peaks that other media code shows.
 * classifyMediaFile tries image, video and audio in that order and then checks the size. The tests
 * search small constant tables and look at nothing in the file but its name, type and byte count,
 * so a mislabelled file is only found out when it is decoded.
 */
#include "media/media_files.h"

#include "base/numbers.h"
#include "media/ffmpeg_media.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tovasco::engine {

const char* const imageAcceptTypes = "image/png,image/jpeg,image/webp,image/svg+xml,.svg";
const char* const videoAcceptTypes = "video/mp4,video/webm,video/quicktime,.mp4,.m4v,.webm,.mov";
const char* const mediaAcceptTypes =
    "image/png,image/jpeg,image/webp,image/svg+xml,.svg,audio/mpeg,audio/wav,audio/mp4,audio/aac,audio/ogg,"
    ".mp3,.wav,.m4a,.aac,.ogg,video/mp4,video/webm,video/quicktime,.mp4,.m4v,.webm,.mov,.ttf,.otf,.woff,.woff2";

const char* const imageAssetDragType = "application/x-tovasco-asset";
const char* const audioAssetDragType = "application/x-tovasco-audio";
const char* const videoAssetDragType = "application/x-tovasco-video";

namespace {

using Table = std::vector<std::pair<const char*, const char*>>;

const Table& imageMimeLabels() {
    static const Table t{{"image/png", "PNG"}, {"image/jpeg", "JPG"}, {"image/webp", "WebP"}, {"image/svg+xml", "SVG"}};
    return t;
}
const Table& videoMimeLabels() {
    static const Table t{{"video/mp4", "MP4"}, {"video/webm", "WebM"}, {"video/quicktime", "MOV"}};
    return t;
}
const Table& audioMimeLabels() {
    static const Table t{{"audio/mpeg", "MP3"}, {"audio/mp3", "MP3"},  {"audio/wav", "WAV"},
                         {"audio/x-wav", "WAV"}, {"audio/wave", "WAV"}, {"audio/mp4", "M4A"},
                         {"audio/x-m4a", "M4A"}, {"audio/m4a", "M4A"},  {"audio/aac", "AAC"},
                         {"audio/ogg", "OGG"}};
    return t;
}
const Table& imageExtensions() {
    static const Table t{{"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
                         {"webp", "image/webp"}, {"svg", "image/svg+xml"}};
    return t;
}
const Table& videoExtensionMimes() {
    static const Table t{{"mp4", "video/mp4"}, {"m4v", "video/mp4"}, {"webm", "video/webm"}, {"mov", "video/quicktime"}};
    return t;
}
const Table& audioExtensions() {
    static const Table t{{"mp3", "audio/mpeg"}, {"wav", "audio/wav"}, {"m4a", "audio/mp4"},
                         {"aac", "audio/aac"},  {"ogg", "audio/ogg"}, {"oga", "audio/ogg"}};
    return t;
}

// The match is exact and case-sensitive, so extensions have to come through fileExtension, which
// lowercases them. With the label tables the callers only test the result for null.
const char* lookup(const Table& table, const QString& key) {
    for (const auto& [k, v] : table)
        if (key == QLatin1String(k)) return v;
    return nullptr;
}

// Such a type says nothing about the content, so the extension may decide instead.
bool isUntyped(const QString& type) { return type.isEmpty() || type == QLatin1String("application/octet-stream"); }

}  // namespace

QString fileExtension(const QString& name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last dot counts: "Clip.MP4" gives "mp4" and "a.tar.gz" gives "gz". A name without a
    // dot comes back whole, so a file called just "mp3" passes for an MP3.
    return (dot < 0 ? name : name.mid(dot + 1)).toLower();
}

bool isFontFileName(const QString& name) {
    const QString ext = fileExtension(name);
    return ext == QLatin1String("ttf") || ext == QLatin1String("otf") || ext == QLatin1String("woff") ||
           ext == QLatin1String("woff2");
}

QString imageMimeOf(const MediaFile& file) {
    if (lookup(imageMimeLabels(), file.type)) return file.type;
    // Any other stated type rules a picture out, even when the name ends in ".png".
    if (!isUntyped(file.type)) return {};
    const char* mime = lookup(imageExtensions(), fileExtension(file.name));
    return mime ? QString::fromLatin1(mime) : QString();
}

QString videoMimeOf(const MediaFile& file) {
    const QString ext = fileExtension(file.name);
    if (lookup(videoMimeLabels(), file.type)) {
        // Sound files may be reported under a video type. "song.m4a" with "video/mp4" isn't
        // accepted here, finds nothing in the video extensions below and comes back empty, so
        // audioMimeOf gets its turn and answers "audio/mp4".
        if (!lookup(audioExtensions(), ext)) return file.type;
    } else if (!isUntyped(file.type) && !file.type.startsWith(QLatin1String("video/"))) {
        // A stated type outside video ends the test, so "audio/mp4" isn't video even with ".mp4".
        // An unlisted video type goes on to the extension.
        return {};
    }
    const char* mime = lookup(videoExtensionMimes(), ext);
    return mime ? QString::fromLatin1(mime) : QString();
}

QString audioMimeOf(const MediaFile& file) {
    if (lookup(audioMimeLabels(), file.type)) return file.type;
    // Video types pass here too, as the counterpart of the audio extension check in videoMimeOf.
    if (!isUntyped(file.type) && !file.type.startsWith(QLatin1String("video/"))) return {};
    const char* mime = lookup(audioExtensions(), fileExtension(file.name));
    return mime ? QString::fromLatin1(mime) : QString();
}

// The first kind that yields a media type wins. A refusal leaves kind and mime at their defaults,
// so callers should read them only when ok is true.
MediaFileCheck classifyMediaFile(const MediaFile& file) {
    MediaFileCheck check;
    QString mime = imageMimeOf(file);
    MediaKind kind = MediaKind::Image;
    if (mime.isEmpty()) {
        mime = videoMimeOf(file);
        kind = MediaKind::Video;
    }
    if (mime.isEmpty()) {
        mime = audioMimeOf(file);
        kind = MediaKind::Audio;
    }
    if (mime.isEmpty()) {
        check.reason = file.name +
                       " isn't a PNG, JPG, WebP or SVG image, an MP4, WebM or MOV video, or an MP3, WAV, M4A or OGG sound.";
        return check;
    }
    // The limit depends on the kind and is itself still allowed. A picture of 26214400 bytes is
    // refused as "25.0 MB" against 20 MB.
    const qint64 limit = kind == MediaKind::Video ? maxVideoBytes : kind == MediaKind::Audio ? maxAudioBytes : maxImageBytes;
    const qint64 size = file.bytes.size();
    if (size > limit) {
        check.reason = file.name + " is " + QString::fromStdString(base::toFixed(double(size) / 1048576.0, 1)) +
                       " MB. The limit is " + QString::number(limit / 1048576) + " MB.";
        return check;
    }
    if (size == 0) {
        check.reason = file.name + " is empty.";
        return check;
    }
    check.ok = true;
    check.kind = kind;
    check.mime = mime;
    return check;
}

QString assetNameFromFileName(const QString& fileName, const QString& fallback) {
    // Only the last extension goes: "photo.final.png" becomes "photo.final", while ".png" leaves
    // nothing and gives the fallback.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString name = (dot < 0 ? fileName : fileName.left(dot)).trimmed();
    return name.isEmpty() ? fallback : name;
}

QString formatTimecode(double ms) {
    // Infinity and NaN become 0 because converting them to an integer below would be undefined.
    if (!std::isfinite(ms)) ms = 0;
    // Everything is derived from whole hundredths, rounded down, so the parts always agree: 59999
    // ms is 5999 hundredths and shows "0:59.99", not "0:60.00". Minutes run on past 59, as there
    // is no hour part.
    const long long h = static_cast<long long>(std::floor(std::max(0.0, ms) / 10.0));
    const long long minutes = h / 6000;
    const long long seconds = (h % 6000) / 100;
    const long long hundredths = h % 100;
    return QString::number(minutes) + ":" + QString::number(seconds).rightJustified(2, QLatin1Char('0')) + "." +
           QString::number(hundredths).rightJustified(2, QLatin1Char('0'));
}

QString formatSecondsShort(double ms) {
    return QString::fromStdString(base::toFixed(std::max(0.0, ms) / 1000.0, 1)) + "s";
}

std::vector<float> audioPeaks(const AudioBuffer& buffer, int count) {
    std::vector<float> peaks(static_cast<size_t>(std::max(0, count)), 0.0f);
    const size_t length = buffer.frames();
    // Without sound the result is `count` zeros, and a count of zero or less gives an empty list;
    // the division below needs both to be positive.
    if (length == 0 || count <= 0) return peaks;
    const double r = double(length) / count;
    for (int i = 0; i < count; ++i) {
        const size_t start = static_cast<size_t>(std::floor(i * r));
        // Each slice covers at least one frame, even with more peaks than frames: 3 frames in 6
        // peaks start at 0, 0, 1, 1, 2, 2.
        const size_t end = std::min(length, std::max(start + 1, static_cast<size_t>(std::floor((i + 1) * r))));
        float peak = 0;
        // Samples of all channels lie side by side within a frame, so frame numbers are multiplied
        // by the channel count.
        for (size_t s = start * audioChannels; s < end * audioChannels; ++s)
            peak = std::max(peak, std::fabs(buffer.samples[s]));
        peaks[static_cast<size_t>(i)] = std::min(1.0f, peak);
    }
    return peaks;
}

}  // namespace tovasco::engine
