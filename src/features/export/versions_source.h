#pragma once
// The spreadsheet behind a versions export: reading the chosen file, the
// pictures added for it, and the texts its panel shows.

#include "features/export/batch_merge.h"
#include "media/asset_store.h"
#include "media/media_files.h"

#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace tovasco::engine {

struct VersionsSource {
    QString fileName;
    MergeTable table;
    MergeMapping mapping;
    MergePictures images;
};

// The result of reading a spreadsheet: the loaded source, or the sentence of
// the error toast.
struct SpreadsheetLoad {
    std::optional<VersionsSource> source;
    QString error;
};

// Reads the chosen file's bytes (UTF-8) into a source mapped automatically
// onto the design's slots; `pictures` are the ones already added.
SpreadsheetLoad loadSpreadsheet(const QByteArray& bytes, const QString& fileName, const model::Project& project,
                                const MergePictures& pictures = {});
// The same from a file on disk; a file over the limit is refused before it is read.
SpreadsheetLoad loadSpreadsheetFile(const QString& path, const model::Project& project,
                                    const MergePictures& pictures = {});

// The rows a versions export uses (at most the first 100).
int usedVersionRows(const VersionsSource& source);

// Panel texts.
QString spreadsheetNoSlotsHint();
QString spreadsheetChooseLabel(bool loaded);
QString spreadsheetSummary(const VersionsSource& source);
std::optional<QString> spreadsheetRowLimitNote(const VersionsSource& source);
QString pictureCountText(int count);
// The note about pictures the sheet names but that were not added; none when
// every picture was found.
std::optional<QString> missingPicturesNote(const model::ProjectPtr& project, const VersionsSource& source);

struct AddedPictures {
    MergePictures images;  // the source's pictures with the new ones
    int failed = 0;
    std::optional<QString> error;  // the error toast, when any failed
};
// Imports every file with a picture type into `store` and maps it by its
// lower-case file name; other files are passed over.
AddedPictures addMergePictures(const std::vector<MediaFile>& files, const MergePictures& images, AssetStore& store);
// The files of a chosen folder and its subfolders whose names are pictures'.
std::vector<MediaFile> folderPictureFiles(const QString& folder);

}  // namespace tovasco::engine
