/*
 * Drives the spreadsheet panel the way a user would, through its buttons, column lists and file
 * loading, and checks the texts, signals and value that result. Widgets are looked up by object
 * name or accessible name, so renaming one in the panel breaks these tests. A small project whose
 * layer names hold slots such as {{title}} is set before a sheet is loaded, because the columns
 * are matched to those slots. Pictures are read asynchronously, so that test runs an event loop
 * until the panel calls back.
 */
#include "document/edit.h"
#include "document/factories.h"
#include "features/export/ui/spreadsheet_panel.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "support/test_pictures.h"

using namespace tovasco;
using namespace tovasco::engine;
using namespace tovasco::model;
using tovasco::ui::SpreadsheetPanel;

namespace {

// The slots live in the layer names, not in the text or picture content. Without them the layers
// are the same but have plain names, which gives the panel nothing to fill.
ProjectPtr promo(bool withSlots = true) {
    return createProject([&](Project& p) {
        p.name = "Promo";
        p.frames = {createFrame([&](Frame& f) {
            Layer title = createTextLayer(p.canvas);
            title.name = withSlots ? "{{title}}" : "Title";
            Layer photo = createImageLayer(p.canvas, {"design-photo", "photo", 100, 100});
            photo.name = withSlots ? "{{photo}}" : "Photo";
            f.layers = {freeze(title), freeze(photo)};
        })};
    });
}

// The file is closed when f goes out of scope on return, so the bytes are on disk before the
// caller passes the path on. Writing the same name twice in one directory replaces the first
// content.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}


QString labelText(const SpreadsheetPanel& panel, const char* name) {
    auto* label = panel.findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

// Returns null when no list has this accessible name, so a wrong name shows up as a null pointer
// and not as a wrong list.
QComboBox* select(const SpreadsheetPanel& panel, const QString& accessibleName) {
    for (QComboBox* c : panel.findChildren<QComboBox*>())
        if (c->accessibleName() == accessibleName) return c;
    return nullptr;
}

// Runs the event loop until `done` runs (or a generous guard expires).
void waitFor(const std::function<void(std::function<void()>)>& start) {
    // The callback may run before start returns, and quitting a loop that isn't running yet has no
    // effect. The flag covers that case: exec is skipped when the work is already done, as it
    // would otherwise wait out the whole 30 seconds.
    QEventLoop loop;
    bool finished = false;
    start([&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!finished) loop.exec();
    ASSERT_TRUE(finished);
}

}  // namespace

TEST(SpreadsheetPanel, HintOnlyWhenTheDesignHasNoSlots) {
    AssetStore store;
    SpreadsheetPanel panel(store);
    panel.setProject(promo(false));
    EXPECT_TRUE(labelText(panel, "spreadsheet-hint").contains("<code>{{title}}</code>"));
    EXPECT_EQ(panel.findChild<QPushButton*>("spreadsheet-add-pictures"), nullptr);
    panel.setProject(promo(true));
    // The same panel is given a second project, so this also shows that the widgets of the earlier
    // state are gone and not just hidden.
    EXPECT_EQ(panel.findChild<QLabel*>("spreadsheet-hint"), nullptr);
    EXPECT_NE(panel.findChild<QPushButton*>("spreadsheet-add-pictures"), nullptr);
}

TEST(SpreadsheetPanel, LoadingMapsColumnsAndReportsErrors) {
    QTemporaryDir dir;
    AssetStore store;
    SpreadsheetPanel panel(store);
    panel.setProject(promo());
    std::vector<QString> toasts;
    QObject::connect(&panel, &SpreadsheetPanel::toast, [&](const QString&, const QString& t) { toasts.push_back(t); });
    int changes = 0;
    QObject::connect(&panel, &SpreadsheetPanel::changed, [&](const auto&) { ++changes; });

    // A header without rows is refused: one toast, no value. The count of 1 after the next load
    // also proves that this attempt didn't emit changed.
    const QString empty = write(dir, "empty.csv", "title,photo\n");
    panel.pickSpreadsheet = [&]() -> std::optional<QString> { return empty; };
    panel.findChild<QPushButton*>("spreadsheet-choose")->click();
    EXPECT_EQ(toasts, (std::vector<QString>{"empty.csv has no rows under its header."}));
    EXPECT_FALSE(panel.value());

    // The headers differ from the slot names in case, and an unrelated column sits between them,
    // so the match is by name without regard to case and not by position.
    panel.loadSpreadsheetFile(write(dir, "sheet.csv", "Title,Other,Photo\nSummer,x,a.png\n"));
    ASSERT_TRUE(panel.value());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(labelText(panel, "spreadsheet-summary"), "sheet.csv · 1 version");
    EXPECT_EQ(panel.findChild<QPushButton*>("spreadsheet-choose")->text(), "Choose another CSV…");
    QComboBox* title = select(panel, "Column for title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->currentText(), "Title");
    EXPECT_EQ(title->itemText(0), "Leave as is");
    EXPECT_EQ(select(panel, "Column for photo")->currentText(), "Photo");
    EXPECT_EQ(select(panel, "Column for file names")->currentText(), "Numbered");
    // The sheet names a.png and no picture has been added, hence one missing picture.
    EXPECT_TRUE(labelText(panel, "spreadsheet-missing").startsWith("1 picture isn't imported"));

    // Choosing another column changes the mapping.
    title->setCurrentIndex(2);
    // Setting the index from code doesn't emit activated, which Qt keeps for choices by the user,
    // so the test emits it. Entry 0 is "Leave as is", so entry 2 is the second column, "Other",
    // stored as zero-based column 1.
    Q_EMIT title->activated(2);
    EXPECT_EQ(panel.value()->mapping.columns.at("text:title"), 1);
    EXPECT_EQ(changes, 2);
}

TEST(SpreadsheetPanel, PicturesAreReadAwayFromTheWindow) {
    QTemporaryDir dir;
    AssetStore store;
    SpreadsheetPanel panel(store);
    panel.setProject(promo());
    std::vector<QString> toasts;
    QObject::connect(&panel, &SpreadsheetPanel::toast, [&](const QString&, const QString& t) { toasts.push_back(t); });

    // Pictures added before the sheet is chosen are kept for it.
    const QStringList paths = {write(dir, "A.png", tovasco::test_support::pictureBytes(4, 4, Qt::blue)), write(dir, "broken.png", "nope")};
    waitFor([&](std::function<void()> done) {
        panel.addPictureFiles(paths, done);
        // Checked before the event loop gets to run, so the panel must report that it is busy as
        // soon as addPictureFiles returns.
        EXPECT_TRUE(panel.readingPictures());
        EXPECT_EQ(labelText(panel, "spreadsheet-picture-status"), "Reading pictures…");
    });
    EXPECT_FALSE(panel.readingPictures());
    EXPECT_EQ(labelText(panel, "spreadsheet-picture-status"), "1 picture");
    // One unreadable picture doesn't stop the batch: the good one is stored and counted, and the
    // bad one ends up in a single toast.
    EXPECT_EQ(toasts, (std::vector<QString>{"1 picture couldn't be read."}));
    EXPECT_EQ(store.assets().size(), 1u);

    panel.loadSpreadsheetFile(write(dir, "sheet.csv", "title,photo\nOne,a.png\n"));
    ASSERT_TRUE(panel.value());
    // The picture was added as A.png but the sheet says a.png; the value is keyed by the
    // lower-case name, so the two still meet.
    EXPECT_EQ(panel.value()->images.count("a.png"), 1u);
    EXPECT_EQ(panel.findChild<QLabel*>("spreadsheet-missing"), nullptr);
}
