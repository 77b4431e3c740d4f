#pragma once
// Batches: one export after another into one ZIP (entries stored), for
// several canvas sizes or one version per spreadsheet row, and the resized
// copy of a project.

#include "features/export/batch_merge.h"
#include "features/export/export_images.h"
#include "media/asset_store.h"

#include <functional>
#include <vector>

namespace tovasco::engine {

struct BatchJob {
    QString label;
    std::optional<QString> skipLabel;
    std::function<model::ProjectPtr()> make;
};

struct BatchProgress {
    int sizeIndex = 0;
    int sizeCount = 0;
    QString label;
    int done = 0;
    int total = 1;
};

struct SkippedExport {
    QString label;
    QString reason;
};

struct BatchResult {
    QByteArray data;  // empty when written to `outputPath`
    QString fileName;
    std::vector<QString> exported;
    std::vector<SkippedExport> skipped;
};

// Exports one project; throws SizeNotSupportedError to have the item skipped.
using ExportOne = std::function<FileExport(const model::ProjectPtr& project, const ExportSignal* signal,
                                           const std::function<void(int done, int total)>& onProgress)>;

struct BatchOptions {
    std::vector<BatchJob> jobs;
    QString zipName;
    QString noneMessage;
    ExportOne exportOne;
    const ExportSignal* signal = nullptr;
    std::function<void(const BatchProgress&)> onProgress;
    // When set, the ZIP is written to this file instead of memory, so that
    // batches of many videos never sit whole in memory.
    QString outputPath;
};
BatchResult runBatchExport(const BatchOptions& options);

model::ProjectPtr resizedProjectCopy(const model::ProjectPtr& project, const BatchSize& size);

// Every imported picture, sound, video and font of the store, in bytes.
qint64 importedBytesTotal(const AssetStore& store);
struct ResizedCopyArchive {
    QByteArray archive;
    QString fileName;
};
// The archive of a resized copy and the name it is saved under; runs off the
// window's thread over a copy of the store's records. Throws ExportError for
// the size limit, else the archive's error.
ResizedCopyArchive resizedCopyArchive(const model::ProjectPtr& project, const BatchSize& size,
                                      const AssetStore& store);
// Saves a resized copy as a new project file (the open project is not
// changed). Returns the file name, or none when the save was cancelled.
// Every failure is an exception whose message is the sentence for the person:
// ExportError for the size limit, else the archive's or the platform's.
std::optional<QString> saveResizedCopy(const model::ProjectPtr& project, const BatchSize& size,
                                       const std::optional<QString>& exportFolder, const AssetStore& store);

struct AllSizesOptions {
    model::ProjectPtr project;
    std::vector<BatchSize> sizes;
    ExportOne exportOne;
    const ExportSignal* signal = nullptr;
    std::function<void(const BatchProgress&)> onProgress;
    QString outputPath;
};
BatchResult exportAllSizes(const AllSizesOptions& options);

struct VersionsOptions {
    model::ProjectPtr project;
    std::vector<std::vector<QString>> rows;
    MergeMapping mapping;
    MergePictures images;
    ExportOne exportOne;
    const ExportSignal* signal = nullptr;
    std::function<void(const BatchProgress&)> onProgress;
    QString outputPath;
};
BatchResult exportVersions(const VersionsOptions& options);

}  // namespace tovasco::engine
