#pragma once
// Hands a finished export to the file platform: straight into the export
// folder when the platform has one, else through a save dialog.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace tovasco::engine {

struct SavedExport {
    bool cancelled = false;            // the person dismissed the save dialog
    std::optional<QString> location;   // where the file was written
};

// `exportFolder` is the preference; it is used only when the platform has the
// export-folder capability. Throws the platform's FileError on failure.
SavedExport saveExportFile(const QByteArray& bytes, const QString& fileName,
                           const std::optional<QString>& exportFolder);

struct RevealAction {
    QString label = "Show in folder";
    std::function<void()> run;
};
// Given only when a location came back and the platform can reveal files.
std::optional<RevealAction> revealAction(const std::optional<QString>& location);

}  // namespace tovasco::engine
