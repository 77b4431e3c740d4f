#pragma once
// The imported files of the open project, decoded and with their original
// bytes. The store is not part of the undo history; it is emptied when another
// project is opened or a new one made.

#include "base/signal.h"
#include "media/ffmpeg_media.h"
#include "media/font_import.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace tovasco::engine {

struct ImageAsset {
    QString id;
    QString name;
    QString mime;
    int width = 0;   // natural size
    int height = 0;
    QImage image;    // decoded picture (ARGB32 premultiplied)
    QString svg;     // the cleaned text of an SVG picture, else empty
    QByteArray bytes;  // the file as imported (an SVG before cleaning)
};

struct VideoAsset {
    QString id;
    QString name;
    QString mime;
    int width = 0;   // display size
    int height = 0;
    double durationMs = 0;
    QImage poster;   // first picture
    AudioBufferPtr audio;  // the sound track, or null
    QByteArray bytes;
};

struct AudioAsset {
    QString id;
    QString name;
    QString mime;
    double durationMs = 0;  // rounded
    AudioBufferPtr buffer;
    std::vector<float> peaks;  // peakCount values 0..1
    QByteArray bytes;
};

struct FontAsset {
    QString id;
    QString name;       // the file's full name
    QString family;
    QString extension;
    QByteArray bytes;
    FontFaceHandle face = 0;
    std::optional<int> weight;
    std::optional<QString> style;
};

using ImageAssetPtr = std::shared_ptr<const ImageAsset>;
using VideoAssetPtr = std::shared_ptr<const VideoAsset>;
using AudioAssetPtr = std::shared_ptr<const AudioAsset>;
using FontAssetPtr = std::shared_ptr<const FontAsset>;

class AssetStore {
public:
    AssetStore() = default;
    ~AssetStore();
    AssetStore(const AssetStore&) = delete;
    AssetStore& operator=(const AssetStore&) = delete;

    // Lists, newest first.
    const std::vector<ImageAssetPtr>& assets() const { return images_; }
    const std::vector<AudioAssetPtr>& audioAssets() const { return audio_; }
    const std::vector<VideoAssetPtr>& videoAssets() const { return videos_; }
    const std::vector<FontAssetPtr>& fontAssets() const { return fonts_; }

    void add(ImageAssetPtr asset);
    void addAudio(AudioAssetPtr asset);
    void addVideo(VideoAssetPtr asset);
    // The font's face is owned by the store from here on.
    void addFont(FontAssetPtr asset);
    void remove(const QString& id);
    void removeAudio(const QString& id);
    void removeVideo(const QString& id);
    void removeFont(const QString& id);
    // Unregisters every imported face and empties the four lists.
    void reset();

    ImageAssetPtr getImageAsset(const QString& id) const;
    AudioAssetPtr getAudioAsset(const QString& id) const;
    VideoAssetPtr getVideoAsset(const QString& id) const;
    FontAssetPtr getFontAsset(const QString& id) const;
    bool empty() const { return images_.empty() && audio_.empty() && videos_.empty() && fonts_.empty(); }

    // Moves everything of `other` in front of this store's lists, keeping its
    // order; `other` is left empty and its faces now belong here.
    void takeFrom(AssetStore& other);
    // Replaces the whole content with `other`'s: this store's faces are
    // unregistered, `other` is left empty. One change signal.
    void replaceWith(AssetStore& other);

    // Emitted after every change.
    base::Signal<> changed;

private:
    void dropFonts();
    std::vector<ImageAssetPtr> images_;
    std::vector<AudioAssetPtr> audio_;
    std::vector<VideoAssetPtr> videos_;
    std::vector<FontAssetPtr> fonts_;
};

// A private store over the same records, for work off the window's thread
// while the editor's store goes on changing. Its fonts have no face (the faces
// stay with `store`): it only hands out bytes and decoded pictures.
std::shared_ptr<AssetStore> assetRecordsCopy(const AssetStore& store);

// A new asset id.
QString createAssetId();

}  // namespace tovasco::engine
