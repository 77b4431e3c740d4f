/*
 * Stands in for the real file platform by recording export saves and revealed locations in plain
 * fields, while pickers and project calls do nothing or return an empty result.
 */
#pragma once
// A file platform for export tests: remembers what was saved where, and can
// act as a cancelled save dialog.

#include "files/file_platform.h"

namespace tovasco::engine::fakes {

class FakeFilePlatform : public FilePlatform {
public:
    FilePlatformCapabilities caps{true, true, true};
    // Empty both before any save and after a save that named no folder.
    std::optional<QString> folderSeen;
    QString savedName;
    QByteArray savedBytes;
    QString revealed;
    bool cancel = false;
    FilePlatformCapabilities capabilities() const override { return caps; }
    std::optional<PickedProject> pickProject() override { return std::nullopt; }
    std::optional<FileRef> pickSaveTarget(const QString&) override { return std::nullopt; }
    void writeProject(const FileRef&, const QByteArray&) override {}
    ExportLocation saveExport(const QByteArray& bytes, const QString& name,
                              const std::optional<QString>& folder) override {
        // Recorded before the cancel check, so a cancelled save still shows the requested folder
        // while savedName and savedBytes keep their earlier values.
        folderSeen = folder;
        if (cancel) return {std::nullopt, true};
        savedName = name;
        savedBytes = bytes;
        return {folder.value_or("/picked") + "/" + name, false};
    }
    std::optional<QString> pickFolder() override { return std::nullopt; }
    void reveal(const QString& location) override { revealed = location; }
    std::optional<PickedProject> openRecent(const FileRef&) override { return std::nullopt; }
};

}  // namespace tovasco::engine::fakes
