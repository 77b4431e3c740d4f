/*
 * Runs saveExportFile and revealAction against a fake platform installed through the global
 * setFilePlatform, first with a usable folder, then without one, then with a cancelled save.
 */
#include "features/export/save_export.h"
#include "fake_file_platform.h"

#include <gtest/gtest.h>

using namespace tovasco::engine;

using FakePlatform = fakes::FakeFilePlatform;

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

    // With these flags off, the same folder argument is withheld from the platform and no reveal
    // action is built.
    platform->caps = {false, false, false};
    saveExportFile("bytes", "Promo.mp4", QString("/exports"));
    EXPECT_FALSE(platform->folderSeen);
    EXPECT_FALSE(revealAction(QString("/x")));

    platform->cancel = true;
    EXPECT_TRUE(saveExportFile("bytes", "Promo.mp4", std::nullopt).cancelled);
    EXPECT_FALSE(revealAction(std::nullopt));
    // Uninstalls the fake so it doesn't stay behind for later tests.
    setFilePlatform(nullptr);
}
