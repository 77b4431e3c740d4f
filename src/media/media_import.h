#pragma once
// The import pipeline: every picture, video, sound and font the user brings
// in, and every file of an opened project, comes through here.

#include "media/asset_store.h"
#include "media/media_files.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace tovasco::engine {

struct MediaImportResult {
    std::vector<ImageAssetPtr> added;
    std::vector<AudioAssetPtr> audio;
    std::vector<VideoAssetPtr> video;
    std::vector<FontAssetPtr> fonts;
    QStringList errors;  // one sentence per refused file, in file order
};

// Each throws MediaImportError with the user sentence.
ImageAssetPtr importImageFile(const MediaFile& file, const QString& mime);
VideoAssetPtr importVideoFile(const MediaFile& file, const QString& mime);
AudioAssetPtr importAudioFile(const MediaFile& file, const QString& mime);

struct ImportOptions {
    // Families that don't count as taken when naming imported fonts (those of
    // a store that the import is about to replace).
    QStringList releasedFamilies;
    // Called after each file with (files done, files in all).
    std::function<void(int, int)> progress;
};

// Imports the files one after another, in order, adding each asset to `store`
// (first in its list). One refused file never stops the others.
MediaImportResult importFiles(const std::vector<MediaFile>& files, AssetStore& store,
                              const ImportOptions& options = {});

}  // namespace tovasco::engine
