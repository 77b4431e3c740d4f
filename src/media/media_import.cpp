/*
 * Turns offered files into finished assets and puts them into the store. importFiles goes through
 * the list in order: a font name leads straight to importFontFile, and other files go through
 * classifyMediaFile to the importer for their kind. The importers build a complete asset or throw,
 * and only importFiles adds to the store, so a refused file leaves no asset there.
 * MediaImportError carries a sentence for the user, while other exceptions are replaced by a
 * general sentence on the way out.
 */
#include "media/media_import.h"

#include "base/numbers.h"
#include "media/svg_sanitizer.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

namespace tovasco::engine {

namespace {

// SVG pictures are drawn at their natural size, but never larger than this
// on their longer side (their natural size is kept in the asset).
constexpr int kMaxSvgRasterSide = 4096;

// The caller must pass a width and height above zero, since the longer side is a divisor. A null
// image comes back when the pixels can't be allocated, and the caller has to test for it.
QImage renderSvg(QSvgRenderer& renderer, int width, int height) {
    // The scale only ever shrinks: 8192 x 2048 gives 0.5 and a picture of 4096 x 1024, while
    // smaller drawings keep their size.
    const double scale = std::min(1.0, double(kMaxSvgRasterSide) / std::max(width, height));
    // A very thin drawing could round to nothing: 10000 x 1 would get a height of 0.41, so each
    // side is kept at one pixel or more.
    const int w = std::max(1, static_cast<int>(base::roundHalfUp(width * scale)));
    const int h = std::max(1, static_cast<int>(base::roundHalfUp(height * scale)));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    // A new QImage has undefined pixels, which would show through wherever the drawing leaves
    // gaps.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, w, h));
    return image;
}

ImageAssetPtr decodeImage(const MediaFile& file, const QString& mime) {
    auto asset = std::make_shared<ImageAsset>();
    asset->id = createAssetId();
    asset->name = assetNameFromFileName(file.name, QStringLiteral("Image"));
    asset->mime = mime;
    asset->bytes = file.bytes;
    if (mime == QLatin1String("image/svg+xml")) {
        // The renderer and the asset's svg text both get the cleaned text; the asset's bytes stay
        // as they were in the file.
        const auto cleaned = sanitizeSvg(QString::fromUtf8(file.bytes));
        if (!cleaned) throw MediaImportError(file.name + " isn't a valid SVG file.");
        QSvgRenderer renderer(cleaned->toUtf8());
        if (!renderer.isValid()) throw MediaImportError(file.name + " isn't a valid SVG file.");
        const QSize size = renderer.defaultSize();
        if (size.width() <= 0 || size.height() <= 0) throw MediaImportError(file.name + " has no size.");
        asset->width = size.width();
        asset->height = size.height();
        asset->svg = *cleaned;
        asset->image = renderSvg(renderer, size.width(), size.height());
        // This isn't a sentence for the user; importImageFile turns it into its general one.
        if (asset->image.isNull()) throw std::runtime_error("no memory for the picture");
        return asset;
    }
    QBuffer buffer;
    buffer.setData(file.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The buffer has no file name to go by, and the extension may be wrong, so the content
    // decides: a JPEG named ".png" still opens.
    reader.setDecideFormatFromContent(true);
    // Applies the orientation stored in the picture. The size is therefore taken from the image
    // after reading: a 4000 x 3000 photo stored with a quarter turn becomes 3000 x 4000.
    reader.setAutoTransform(true);
    // Only the picture formats we accept are decoded, whatever the content.
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "webp")
        throw std::runtime_error("not an accepted picture format");
    QImage image = reader.read();
    if (image.isNull()) {
        // A readable but empty size gets its own sentence; other read failures end in the general
        // one.
        if (reader.size().isValid() && reader.size().isEmpty()) throw MediaImportError(file.name + " has no size.");
        throw std::runtime_error(reader.errorString().toStdString());
    }
    if (image.width() <= 0 || image.height() <= 0) throw MediaImportError(file.name + " has no size.");
    asset->width = image.width();
    asset->height = image.height();
    asset->image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return asset;
}

// Counts up from 2 until a name is free: with "Sans" and "Sans 2" taken, "Sans" becomes "Sans 3".
// The comparison is case-sensitive.
QString uniqueFamily(const QString& wanted, const QStringList& taken) {
    if (!taken.contains(wanted)) return wanted;
    for (int n = 2;; ++n) {
        const QString candidate = wanted + " " + QString::number(n);
        if (!taken.contains(candidate)) return candidate;
    }
}

FontAssetPtr importFontFile(const MediaFile& file, AssetStore& store, const ImportOptions& options) {
    ImportedFontRegistry& registry = importedFontRegistry();
    // Checked before anything is loaded; the returned problem is already the sentence for the
    // user.
    if (auto problem = registry.validateFontFile(file.name, file.bytes)) throw MediaImportError(*problem);
    auto asset = std::make_shared<FontAsset>();
    const auto& facts = file.fontFileMetadata;
    if (facts && !facts->family.isEmpty()) {
        // A saved family comes back under its name, so that several faces of
        // one family stay one family.
        asset->family = registry.isBuiltInFontFamily(facts->family) ? facts->family + " (imported)" : facts->family;
        asset->weight = facts->weight;
        asset->style = facts->style;
    } else {
        // Released families are removed before the store's own are added, so a family the store
        // still holds counts as taken even when it is listed as released.
        QStringList taken = registry.fontFamilies();
        for (const QString& released : options.releasedFamilies) taken.removeAll(released);
        for (const auto& f : store.fontAssets()) taken << f->family;
        asset->family = uniqueFamily(assetNameFromFileName(file.name, QStringLiteral("Font")), taken);
    }
    asset->id = createAssetId();
    asset->name = file.name;
    asset->extension = fileExtension(file.name);
    asset->bytes = file.bytes;
    // Loaded last because the face is registered under the family name settled above. If this
    // throws, the half-built asset is dropped.
    asset->face = registry.loadImportedFont(asset->family, file.bytes, asset->weight, asset->style);
    return asset;
}

}  // namespace

ImageAssetPtr importImageFile(const MediaFile& file, const QString& mime) {
    try {
        return decodeImage(file, mime);
    } catch (const MediaImportError& e) {
        // Only a sentence that begins with the file's name goes through unchanged, as those from
        // decodeImage do.
        if (e.sentence().startsWith(file.name)) throw;
        throw MediaImportError(file.name + " couldn't be opened as an image.");
    } catch (const std::exception&) {
        throw MediaImportError(file.name + " couldn't be opened as an image.");
    }
}

VideoAssetPtr importVideoFile(const MediaFile& file, const QString& mime) {
    auto probe = probeVideoBytes(file.bytes);
    if (!probe) throw MediaImportError(file.name + " couldn't be opened as a video. Try an H.264 MP4 or a WebM file.");
    if (probe->durationMs <= 0) throw MediaImportError(file.name + " has no length.");
    // Exactly 600000 ms is still accepted.
    if (probe->durationMs > maxVideoDurationMs)
        throw MediaImportError(file.name + " is longer than 10 minutes, which is the limit.");
    auto asset = std::make_shared<VideoAsset>();
    asset->id = createAssetId();
    asset->name = assetNameFromFileName(file.name, QStringLiteral("Video"));
    asset->mime = mime;
    asset->width = probe->width;
    asset->height = probe->height;
    asset->durationMs = probe->durationMs;
    asset->poster = std::move(probe->poster);
    asset->bytes = file.bytes;
    // The asset's audio stays null for a silent video, and videoSoundClipsOf relies on that to
    // leave the video out of the sound clips.
    if (probe->hasAudio) {
        // A sound track that can't be decoded leaves the video silent.
        if (auto sound = decodeAudioBytes(file.bytes); sound && sound->frames() > 0)
            asset->audio = std::make_shared<const AudioBuffer>(std::move(*sound));
    }
    return asset;
}

AudioAssetPtr importAudioFile(const MediaFile& file, const QString& mime) {
    auto sound = decodeAudioBytes(file.bytes);
    if (!sound) throw MediaImportError(file.name + " couldn't be read as sound. Try an MP3, WAV, M4A or OGG file.");
    // Written as a negation so that a length of NaN is refused too.
    if (sound->frames() == 0 || !(sound->durationSeconds() > 0))
        throw MediaImportError(file.name + " has no sound in it.");
    auto asset = std::make_shared<AudioAsset>();
    asset->id = createAssetId();
    asset->name = assetNameFromFileName(file.name, QStringLiteral("Audio"));
    asset->mime = mime;
    asset->durationMs = base::roundHalfUp(sound->durationSeconds() * 1000.0);
    // The peaks have to be taken before the next line moves the samples out of `sound`.
    asset->peaks = audioPeaks(*sound);
    asset->buffer = std::make_shared<const AudioBuffer>(std::move(*sound));
    asset->bytes = file.bytes;
    return asset;
}

MediaImportResult importFiles(const std::vector<MediaFile>& files, AssetStore& store, const ImportOptions& options) {
    MediaImportResult result;
    int done = 0;
    for (const MediaFile& file : files) {
        // The name alone decides for fonts, before the reported type is looked at. The size limits
        // of classifyMediaFile don't apply to them; validateFontFile judges them instead.
        if (isFontFileName(file.name)) {
            try {
                FontAssetPtr font = importFontFile(file, store, options);
                // Added before the next file is read, so that its family already counts as taken:
                // "Sans.ttf" and "Sans.otf" in one import become "Sans" and "Sans 2".
                store.addFont(font);
                result.fonts.push_back(std::move(font));
            } catch (const MediaImportError& e) {
                result.errors << e.sentence();
            } catch (const std::exception&) {
                result.errors << file.name + " couldn't be read as a font.";
            }
        } else {
            const MediaFileCheck check = classifyMediaFile(file);
            if (!check.ok) {
                result.errors << check.reason;
            } else {
                // The try block surrounds a single file, so a failure adds one sentence and the
                // loop goes on.
                try {
                    switch (check.kind) {
                    case MediaKind::Image: {
                        auto a = importImageFile(file, check.mime);
                        store.add(a);
                        result.added.push_back(std::move(a));
                        break;
                    }
                    case MediaKind::Video: {
                        auto a = importVideoFile(file, check.mime);
                        store.addVideo(a);
                        result.video.push_back(std::move(a));
                        break;
                    }
                    case MediaKind::Audio: {
                        auto a = importAudioFile(file, check.mime);
                        store.addAudio(a);
                        result.audio.push_back(std::move(a));
                        break;
                    }
                    }
                } catch (const MediaImportError& e) {
                    result.errors << e.sentence();
                } catch (const std::exception&) {
                    result.errors << file.name + " couldn't be opened.";
                }
            }
        }
        // Refused files count as done too, so the progress reaches the total. The callback runs
        // outside the try blocks, and an exception from it would end the import.
        ++done;
        if (options.progress) options.progress(done, static_cast<int>(files.size()));
    }
    return result;
}

}  // namespace tovasco::engine
