/*
 * Turns one project into several outputs. exportAllSizes and exportVersions translate their
 * options into a list of jobs, and runBatchExport works through that list in order: it makes a
 * project, exports it through the caller's function and adds the resulting file to the ZIP. Jobs
 * hold functions rather than finished projects, so a copy is made only when its turn comes.
 * resizedProjectCopy serves both the all-sizes batch and resizedCopyArchive, whose result
 * saveResizedCopy hands to the platform for saving.
 */
#include "features/export/batch_export.h"

#include "document/canvas_resize.h"
#include "document/edit.h"
#include "document/factories.h"
#include "features/export/export_names.h"
#include "features/export/save_export.h"
#include "files/file_platform.h"
#include "files/project_archive.h"
#include "files/zip_writer.h"

#include <QSet>

namespace tovasco::engine {

// A job whose size is not supported is recorded and passed over. Any other exception, cancelling
// included, ends the whole batch without a result.
BatchResult runBatchExport(const BatchOptions& o) {
    // Cancelling is polled between the steps of a job. During an export it is up to exportOne,
    // which receives the same signal.
    auto check = [&] {
        if (o.signal && o.signal->aborted()) throw ExportCancelledError();
    };
    ZipWriter zip(o.outputPath);
    BatchResult result;
    QSet<QString> used;
    const int count = static_cast<int>(o.jobs.size());
    for (int index = 0; index < count; ++index) {
        const BatchJob& job = o.jobs[size_t(index)];
        check();
        // Announces the job before its project is made; the exporter's own counts then replace
        // this 0 of 1.
        if (o.onProgress) o.onProgress({index, count, job.label, 0, 1});
        model::ProjectPtr project = job.make();
        check();
        FileExport file;
        try {
            file = o.exportOne(project, o.signal, [&](int done, int total) {
                if (o.onProgress) o.onProgress({index, count, job.label, done, total});
            });
        } catch (const SizeNotSupportedError& e) {
            result.skipped.push_back({job.skipLabel.value_or(job.label), QString::fromUtf8(e.what())});
            continue;
        }
        check();
        // Two jobs can produce the same file name, for example two rows with equal name cells, so
        // the names in use are remembered for the whole batch.
        const QString name = uniqueEntryName(file.fileName, used);
        zip.add(name, std::move(file.data), ZipWriter::Compression::Store);
        result.exported.push_back(name);
    }
    // An empty job list ends here too. The skipped items' reasons are joined to the message, since
    // no result is returned to carry them.
    if (result.exported.empty()) {
        QString message = o.noneMessage;
        for (const SkippedExport& s : result.skipped) message += " " + s.label + ": " + s.reason;
        throw ExportError(message.trimmed().toStdString());
    }
    result.data = zip.finish();
    result.fileName = exportFileName(o.zipName, "zip");
    return result;
}

model::ProjectPtr resizedProjectCopy(const model::ProjectPtr& project, const BatchSize& size) {
    // The clamped sides feed both the name and the target, so the name tells the size the copy
    // really gets.
    const double w = model::clampCanvasSide(size.width), h = model::clampCanvasSide(size.height);
    model::ProjectPtr copy = model::update(project, [&](model::Project& p) {
        p.id = model::createId();
        p.name = resizedCopyName(project->name, static_cast<int>(w), static_cast<int>(h));
    });
    const model::CanvasSize target{w, h, size.presetId};
    return model::resizedProject(copy, target, "smart");
}

qint64 importedBytesTotal(const AssetStore& store) {
    qint64 total = 0;
    for (const auto& a : store.assets()) total += a->bytes.size();
    for (const auto& a : store.audioAssets()) total += a->bytes.size();
    for (const auto& a : store.videoAssets()) total += a->bytes.size();
    for (const auto& a : store.fontAssets()) total += a->bytes.size();
    return total;
}

ResizedCopyArchive resizedCopyArchive(const model::ProjectPtr& project, const BatchSize& size,
                                      const AssetStore& store) {
    // Checked before the copy and the archive are built, to fail early. The whole store counts,
    // whether or not the project uses a file; exactly 524288000 bytes still passes.
    if (importedBytesTotal(store) > maxResizeCopyBytes)
        throw ExportError("This project's imported files are too large to copy (500 MB limit).");
    const model::ProjectPtr copy = resizedProjectCopy(project, size);
    return {writeProjectArchive(*copy, {}, store), safeFileName(copy->name, "tovmo")};
}

std::optional<QString> saveResizedCopy(const model::ProjectPtr& project, const BatchSize& size,
                                       const std::optional<QString>& exportFolder, const AssetStore& store) {
    const ResizedCopyArchive made = resizedCopyArchive(project, size, store);
    const SavedExport saved = saveExportFile(made.archive, made.fileName, exportFolder);
    if (saved.cancelled) return std::nullopt;
    return made.fileName;
}

BatchResult exportAllSizes(const AllSizesOptions& o) {
    if (o.sizes.empty()) throw ExportError("Choose at least one size.");
    BatchOptions b;
    // The longer label with the size is used only when the item is skipped. Project and size are
    // captured by value, so a job does not depend on the loop variable.
    for (const BatchSize& s : o.sizes)
        b.jobs.push_back({s.label, s.label + " (" + QString::number(s.width) + "×" + QString::number(s.height) + ")",
                          [p = o.project, s] { return resizedProjectCopy(p, s); }});
    b.zipName = o.project->name + " – all sizes";
    b.noneMessage = "None of the sizes could be exported.";
    b.exportOne = o.exportOne;
    b.signal = o.signal;
    b.onProgress = o.onProgress;
    b.outputPath = o.outputPath;
    return runBatchExport(b);
}

BatchResult exportVersions(const VersionsOptions& o) {
    // Rows past the limit are left out: 250 rows give 100 jobs.
    const size_t n = std::min(o.rows.size(), static_cast<size_t>(maxVersionRows));
    if (n == 0) throw ExportError("The spreadsheet has no rows to use.");
    BatchOptions b;
    for (size_t i = 0; i < n; ++i) {
        const auto& row = o.rows[i];
        const int index = static_cast<int>(i);
        // The options are captured by reference, which holds because runBatchExport finishes
        // before this function returns. Storing these jobs for later would leave them dangling.
        // Only the project is kept here; missingPictures reports the pictures that were not found.
        b.jobs.push_back({versionName(o.project->name, row, index, o.mapping.nameColumn), std::nullopt,
                          [&o, row, index] { return applyMergeRow(o.project, o.mapping, row, index, o.images).project; }});
    }
    b.zipName = o.project->name + " – versions";
    b.noneMessage = "None of the versions could be exported.";
    b.exportOne = o.exportOne;
    b.signal = o.signal;
    b.onProgress = o.onProgress;
    b.outputPath = o.outputPath;
    return runBatchExport(b);
}

}  // namespace tovasco::engine
