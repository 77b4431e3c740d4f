#include "features/export/save_export.h"
#include "files/file_platform.h"

#include <gtest/gtest.h>

using namespace tovasco::engine;

namespace {

class FakePlatform : public FilePlatform {
public:
    FilePlatformCapabilities caps{true, true, true};
    std::optional<QString> folderSeen;
    QString revealed;
    bool cancel = false;
    FilePlatformCapabilities capabilities() const override { return caps; }
    std::optional<PickedProject> pickProject() override { return std::nullopt; }
    std::optional<FileRef> pickSaveTarget(const QString&) override { return std::nullopt; }
    void writeProject(const FileRef&, const QByteArray&) override {}
    ExportLocation saveExport(const QByteArray&, const QString& name, const std::optional<QString>& folder) override {
        folderSeen = folder;
        if (cancel) return {std::nullopt, true};
        return {folder.value_or("/picked") + "/" + name, false};
    }
    std::optional<QString> pickFolder() override { return std::nullopt; }
    void reveal(const QString& location) override { revealed = location; }
    std::optional<PickedProject> openRecent(const FileRef&) override { return std::nullopt; }
};

}  // namespace

TEST(SaveExport, UsesTheExportFolderOnlyWhenThePlatformHasOne) {
    auto platform = std::make_shared<FakePlatform>();
    setFilePlatform(platform);
    SavedExport saved = saveExportFile("bytes", "Promo.mp4", QString("/exports"));
    EXPECT_EQ(platform->folderSeen, QString("/exports"));
    EXPECT_EQ(saved.location, QString("/exports/Promo.mp4"));
    auto action = revealAction(saved.location);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->label, "Show in folder");
    action->run();
    EXPECT_EQ(platform->revealed, "/exports/Promo.mp4");

    platform->caps = {false, false, false};
    saveExportFile("bytes", "Promo.mp4", QString("/exports"));
    EXPECT_FALSE(platform->folderSeen);
    EXPECT_FALSE(revealAction(QString("/x")));

    platform->cancel = true;
    EXPECT_TRUE(saveExportFile("bytes", "Promo.mp4", std::nullopt).cancelled);
    EXPECT_FALSE(revealAction(std::nullopt));
    setFilePlatform(nullptr);
}
