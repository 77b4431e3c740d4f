/*
 * Passes finished bytes to the registered file platform and wraps its answer for the dialogs,
 * asking for the platform again on each call instead of keeping it.
 */
#include "features/export/save_export.h"

#include "features/export/export_engine.h"
#include "files/file_platform.h"

namespace tovasco::engine {

SavedExport saveExportFile(const QByteArray& bytes, const QString& fileName,
                           const std::optional<QString>& exportFolder) {
    FilePlatform* platform = getFilePlatform();
    if (!platform) throw ExportError("Something went wrong while exporting.");
    const std::optional<QString> folder = platform->capabilities().exportFolder ? exportFolder : std::nullopt;
    const ExportLocation where = platform->saveExport(bytes, fileName, folder);
    return SavedExport{where.cancelled, where.location};
}

std::optional<RevealAction> revealAction(const std::optional<QString>& location) {
    FilePlatform* platform = getFilePlatform();
    if (!location || !platform || !platform->capabilities().revealInFolder) return std::nullopt;
    RevealAction action;
    // The path is copied, since the action runs later from a toast; the platform is looked up
    // again then, and without one nothing happens.
    action.run = [path = *location] {
        if (FilePlatform* p = getFilePlatform()) p->reveal(path);
    };
    return action;
}

}  // namespace tovasco::engine
