// The README's picture of the editor: the dark theme at 1440 × 900 with a
// small design on the canvas (a title, a shape, two frames, a sound on a
// lane), and its 1200 px wide copy for the README. Written only when
// TOVASCO_SCREENSHOTS names a folder.

#include "journey_harness.h"

#include "media/asset_store.h"
#include "media/media_fixtures.h"
#include "shell/primitives/theme.h"
#include "support/screenshots.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace tovasco;
using namespace tovasco::journeys;

TEST(ReadmePicture, TheEditorInTheDarkTheme) {
    if (!test_support::screenshotsWanted()) GTEST_SKIP() << "TOVASCO_SCREENSHOTS is not set";
    Journey person;
    ui::Editor& e = person.start();
    person.window()->resize(1440, 900);
    person.settle();
    ASSERT_EQ(e.theme().effective(), QStringLiteral("dark"));
    ASSERT_EQ(ui::currentTheme().name, QStringLiteral("dark"));

    // A title near the top and a shape under it, on the first frame.
    ASSERT_TRUE(person.click("Text", person.find("Editor sections")));
    ASSERT_TRUE(person.click("Add Heading")) << person.visibleNames(person.find("Left panel")).join(" | ").toStdString();
    const auto centre = [&](size_t i) {
        const auto& l = *e.project().project()->frames[0]->layers.at(i);
        return model::Point{l.x + l.width / 2, l.y + l.height / 2};
    };
    person.dragOnCanvas(centre(0), {540, 300});
    ASSERT_TRUE(person.click("Elements", person.find("Editor sections")));
    ASSERT_TRUE(person.click("Add Rounded square"));
    ASSERT_EQ(e.project().project()->frames[0]->layers.size(), 2u);
    person.dragOnCanvas(centre(1), {540, 700});

    // A second frame, and a sound on a lane.
    ASSERT_TRUE(person.click("Add frame"));
    ASSERT_TRUE(person.click("Previous frame"));
    const QString song = person.path("Soft beat.wav");
    {
        QFile f(song);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fixtures::makeWav(4, 2, 44100, 0.4));
    }
    ASSERT_TRUE(person.click("Media", person.find("Editor sections")));
    person.mediaPicks.push_back({song});
    ASSERT_TRUE(person.click("Import media"));
    ASSERT_TRUE(person.waitUntil([&] { return !e.assets().audioAssets().empty(); }));
    QWidget* add = person.waitFor("Add " + e.assets().audioAssets().front()->name + " to timeline");
    ASSERT_NE(add, nullptr);
    person.click(add);
    ASSERT_EQ(e.project().project()->audioClips.size(), 1u);
    ASSERT_TRUE(person.click("Frame tracks"));

    // The title selected, so the properties panel shows a layer.
    person.clickOnCanvas(centre(0));
    person.waitUntil([] { return false; }, 300);
    test_support::saveScreenshot(person.window(), "editor-dark");
    // The README's copy (docs/editor-dark.png): 1200 px wide, fully compressed.
    const QImage readme = person.window()->grab().toImage().scaledToWidth(1200, Qt::SmoothTransformation);
    EXPECT_TRUE(readme.convertToFormat(QImage::Format_RGB32)
                    .save(QDir(test_support::screenshotFolder()).filePath("editor-dark-1200.png"), "PNG", 0));
}
