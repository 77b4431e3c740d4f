#pragma once
// The kinds of files that can be imported, their limits, and the small texts
// shared by the media import, the timeline and the export dialog.

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tovasco::engine {

struct AudioBuffer;

// A failure with the sentence shown to the user.
class MediaImportError : public std::runtime_error {
public:
    explicit MediaImportError(const QString& sentence)
        : std::runtime_error(sentence.toStdString()), sentence_(sentence) {}
    const QString& sentence() const { return sentence_; }

private:
    QString sentence_;
};

constexpr qint64 maxImageBytes = 20971520;   // 20 MB
constexpr qint64 maxAudioBytes = 52428800;   // 50 MB
constexpr qint64 maxVideoBytes = 104857600;  // 100 MB
constexpr double maxVideoDurationMs = 600000;  // 10 minutes
constexpr int peakCount = 2000;

extern const char* const imageAcceptTypes;
extern const char* const videoAcceptTypes;
extern const char* const mediaAcceptTypes;

extern const char* const imageAssetDragType;
extern const char* const audioAssetDragType;
extern const char* const videoAssetDragType;

enum class MediaKind { Image, Video, Audio };

// A saved font's facts that the project reader hands to the import, so that
// the font comes back under its saved family, weight and style.
struct FontFileFacts {
    QString family;
    std::optional<int> weight;
    std::optional<QString> style;
};

// A file offered for import: its name, its reported media type (may be empty)
// and its bytes.
struct MediaFile {
    QString name;
    QString type;
    QByteArray bytes;
    std::optional<FontFileFacts> fontFileMetadata;
};

struct MediaFileCheck {
    bool ok = false;
    MediaKind kind = MediaKind::Image;
    QString mime;
    QString reason;  // the sentence for the user when not ok
};

QString fileExtension(const QString& name);
// The media type the file counts as for its kind, or an empty text.
QString imageMimeOf(const MediaFile& file);
QString videoMimeOf(const MediaFile& file);
QString audioMimeOf(const MediaFile& file);
MediaFileCheck classifyMediaFile(const MediaFile& file);
bool isFontFileName(const QString& name);

// The file name without its last extension, trimmed; the fallback when empty.
QString assetNameFromFileName(const QString& fileName, const QString& fallback = QStringLiteral("Image"));

// "1:05.25" for 65250 ms.
QString formatTimecode(double ms);
// "2.5s" for 2500 ms.
QString formatSecondsShort(double ms);

// `count` peak values 0..1 of the loudest channel over equal slices.
std::vector<float> audioPeaks(const AudioBuffer& buffer, int count = peakCount);

}  // namespace tovasco::engine
