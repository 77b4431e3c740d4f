// The Templates tab driven as a person would: chips, search and the size
// toggle found by their names, tiles clicked, with the index and the files
// handed in as small archives made by our own writer.

#include "document/factories.h"
#include "document/history.h"
#include "document/ui_state.h"
#include "features/library/library_panels.h"
#include "features/templates/brand_panel.h"
#include "features/templates/template_texts.h"
#include "features/templates/templates_panel.h"
#include "files/project_archive.h"
#include "media/asset_store.h"
#include "shell/editor_fixture.h"
#include "shell/primitives/panels.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/toggle_group.h"
#include "support/screenshots.h"
#include "text/font_engine.h"

#include <QLabel>
#include <QMutex>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <map>

using namespace tovasco;
using namespace tovasco::ui;

namespace {

// Keeps the panel's own tile order, and the tests compare the result with literal lists, so they
// pin the order of the tiles as well as which ones are listed.
QStringList tileIds(const TemplatesPanel& panel) {
    QStringList out;
    for (TemplateTile* t : panel.tiles()) out << t->entry().id;
    return out;
}

// Gives an empty list when the panel has no chip row, so callers needn't test categoryChips() for
// null. These are the accessible names such as "All", while categoryChip() is asked by value, such
// as "all".
QStringList chipNames(const TemplatesPanel& panel) {
    QStringList out;
    if (QWidget* chips = panel.categoryChips())
        for (QAbstractButton* b : chips->findChildren<QAbstractButton*>()) out << b->accessibleName();
    return out;
}

model::Canvas canvasOf(double w, double h) {
    model::Canvas c;
    c.width = w;
    c.height = h;
    return c;
}

// A template project of `frames` frames, each with one rectangle, saved as a file.
QByteArray templateFile(double w, double h, int frames) {
    // The frames createProject supplies are cleared first, so the archive holds exactly `frames`
    // of them. The canvas has to be set before the loop because the rectangle is built from
    // p.canvas.
    const auto project = model::createProject([&](model::Project& p) {
        p.canvas = canvasOf(w, h);
        p.frames.clear();
        for (int i = 0; i < frames; ++i)
            p.frames.push_back(model::createFrame([&](model::Frame& f) {
                f.layers.push_back(std::make_shared<const model::Layer>(model::createRectLayer(p.canvas)));
            }));
    });
    // An empty store is enough here: the project holds nothing but rectangles, so there are no
    // media files to pack.
    engine::AssetStore none;
    return engine::writeProjectArchive(*project, {}, none);
}

// `extra` is pasted raw before the closing brace, so it must bring its own leading comma, as in
// ,"animated":true. The id and name aren't escaped and must hold no quotes. The first arg() call
// fills %1 in all three places together with %2; the later ones take %3, %4 and %5 in turn. "size"
// stays "Portrait" whatever the width and height.
QByteArray entryJson(const QString& id, const QString& name, int w, int h, const QString& extra = {}) {
    return QStringLiteral(R"({"id":"%1","name":"%2","size":"Portrait","width":%3,"height":%4,)"
                          R"("thumbnail":"/templates/%1.png","file":"/templates/%1.tovmo"%5})")
        .arg(id, name)
        .arg(w)
        .arg(h)
        .arg(extra)
        .toUtf8();
}

// Tests follow one pattern: openCanvas() picks the project size that "This size" is measured
// against, show() builds a panel over the shipped sources or over memory(), then widgets are
// clicked and the toasts and project read back. The panel belongs to the test body, so it is gone
// before the fixture takes down the editor it refers to.
class TemplatesPanelTest : public test::EditorFixture {
protected:
    // Runs once before the first test of the suite, so text can be measured by the time a project
    // or panel is built.
    static void SetUpTestSuite() { engine::installTextMeasurer(); }
    void SetUp() override {
        EditorFixture::SetUp();
        applyTheme("dark");
        make();
    }

    // Replaces the whole project, so a panel that is already showing sees a new canvas. `frames`
    // must be at least 1, since the first frame is made the active one.
    void openCanvas(double w, double h, int frames = 1) {
        editor->project().reset(model::createProject([&](model::Project& p) {
            p.canvas = canvasOf(w, h);
            p.frames.clear();
            for (int i = 0; i < frames; ++i) p.frames.push_back(model::createFrame());
        }));
        // The active frame is held in the UI state, apart from the project, so it has to be
        // pointed at a frame of the new project.
        editor->ui().setActiveFrame(editor->project().project()->frames.front()->id);
    }

    // A panel in a window of the left panel's size, its index read.
    std::unique_ptr<TemplatesPanel> show(TemplateSources sources = shippedTemplateSources()) {
        // The panel has no parent: it is a window of its own and the returned pointer is its sole
        // owner.
        auto panel = std::make_unique<TemplatesPanel>(editor->context(), editor->toasts(), std::move(sources));
        panel->resize(300, 900);
        panel->show();
        // qWaitFor keeps the event loop running, which the panel needs to receive its index. After
        // five seconds the test is marked failed but goes on with the panel as it is.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->loading(); }, 5000));
        QCoreApplication::processEvents();
        return panel;
    }

    // Sources over in-memory files: the index text and files by id.
    TemplateSources memory(QByteArray index, std::map<QString, QByteArray> files = {}) {
        // The lambdas hold copies of the index and the map, so the sources stay valid after this
        // call returns and wherever the panel runs them.
        TemplateSources s;
        s.index = [index]() -> std::optional<QByteArray> { return index; };
        // An id that isn't in the map yields nullopt, which is how a test stages a missing
        // template file.
        s.file = [files](const QString& id) -> std::optional<QByteArray> {
            auto it = files.find(id);
            if (it == files.end()) return std::nullopt;
            return it->second;
        };
        // A null picture for each id: tests that don't look at thumbnails need none.
        s.thumbnail = [](const QString&) { return QImage(); };
        return s;
    }

    std::vector<ToastEntry> toasts() const { return editor->toasts().toasts(); }
    // The address is taken through the editor's own list, because the copy returned by toasts()
    // above dies with the expression. The pointer goes stale once the toasts change, so tests call
    // this again for each check instead of keeping it.
    const ToastEntry* lastToast() const { return toasts().empty() ? nullptr : &editor->toasts().toasts().back(); }
};

}  // namespace

// ---------------------------------------------------------------- the shipped index

TEST_F(TemplatesPanelTest, TheSquareCanvasListsFourteenWithEveryCategoryChip) {
    openCanvas(1080, 1080);
    auto panel = show();
    // index() counts all that was read, whatever the filters list: 30 entries here against 14
    // tiles for the square canvas. Both numbers recur in other tests of this file, so adding a
    // shipped template means updating them together.
    EXPECT_EQ(panel->index().size(), 30u);
    EXPECT_TRUE(toasts().empty());  // every shipped entry is listed
    EXPECT_EQ(panel->tiles().size(), 14);
    EXPECT_EQ(chipNames(*panel), QStringList({"All", "Social media", "Video titles", "Text", "Backgrounds"}));
    EXPECT_TRUE(panel->categoryChip("all")->isChecked());

    // A tile: "Add " + name, its size under the name, no size label on the picture.
    TemplateTile* quote = panel->tile("quote-card");
    ASSERT_NE(quote, nullptr);
    EXPECT_EQ(quote->accessibleName(), "Add Quote card");
    EXPECT_EQ(quote->caption(), "Square · 1080×1080");
    EXPECT_FALSE(quote->showsSizeBadge());

    EXPECT_EQ(panel->sizeToggle()->accessibleName(), "Template size");
    EXPECT_EQ(panel->categoryChips()->accessibleName(), "Template category");
    EXPECT_EQ(panel->searchField()->accessibleName(), "Search templates");

    // Chips are fetched by category value. A click must relist at once, as the tiles are compared
    // right after it with no wait.
    QTest::mouseClick(panel->categoryChip("Text"), Qt::LeftButton);
    EXPECT_EQ(tileIds(*panel), QStringList({"quote-card"}));
    EXPECT_TRUE(panel->categoryChip("Text")->isChecked());
    EXPECT_FALSE(panel->categoryChip("all")->isChecked());
    // Pressing the chosen chip again keeps it chosen.
    QTest::mouseClick(panel->categoryChip("Text"), Qt::LeftButton);
    EXPECT_TRUE(panel->categoryChip("Text")->isChecked());
    EXPECT_EQ(tileIds(*panel), QStringList({"quote-card"}));

    QTest::mouseClick(panel->categoryChip("Backgrounds"), Qt::LeftButton);
    EXPECT_EQ(tileIds(*panel), QStringList({"floating-shapes", "gradient-sunset"}));
    QTest::mouseClick(panel->categoryChip("all"), Qt::LeftButton);
    EXPECT_EQ(panel->tiles().size(), 14);
}

TEST_F(TemplatesPanelTest, CategoryChipsWrapOntoNewRowsWithoutLosingOne) {
    openCanvas(1080, 1080);
    // The list ends by widening from 224 back to 300, so the row is checked when it gives space
    // back as well as when it wraps further.
    auto panel = show();
    // From the widest left panel to the narrowest: every chip stays in view.
    for (int width : {432, 300, 224, 300}) {
        SCOPED_TRACE(width);
        panel->resize(width, 900);
        // One resize can post further layout events, so several passes run before positions are
        // read.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QWidget* chips = panel->categoryChips();
        ASSERT_NE(chips, nullptr);
        for (const char* value : {"all", "Social media", "Video titles", "Text", "Backgrounds"}) {
            QAbstractButton* chip = panel->categoryChip(value);
            ASSERT_NE(chip, nullptr) << value;
            // Both rectangles are in the coordinates of the chip row, which holds as long as the
            // chips are its direct children.
            EXPECT_TRUE(chips->rect().contains(chip->geometry())) << value;
            // Nor does the row run under the list below it.
            const QRect onPanel(chip->mapTo(panel.get(), QPoint(0, 0)), chip->size());
            // Chips and tiles have different parents, so both are mapped to the panel before
            // comparing. Just the top of this 1×1 rectangle matters; "social-intro" stands for the
            // start of the list, so it has to stay in the first row for this canvas.
            const QRect list(panel->tile("social-intro")->mapTo(panel.get(), QPoint(0, 0)), QSize(1, 1));
            // bottom() is the last row of pixels inside the chip: one at y 100 with a height of 28
            // ends at 127, so a tile starting at 128 passes and one starting at 127 fails.
            EXPECT_LT(onPanel.bottom(), list.top()) << value;
        }
    }
}

TEST_F(TemplatesPanelTest, ALoneSizeSaysSoUntilAllSizesAreListed) {
    // 1440×1080 is 4:3, a proportion no shipped template has, so the default filter lists nothing.
    openCanvas(1440, 1080);
    auto panel = show();
    EXPECT_TRUE(panel->tiles().isEmpty());
    ASSERT_NE(panel->listMessage(), nullptr);
    EXPECT_EQ(panel->listMessage()->text(), "No templates for this size. Try All sizes.");
    EXPECT_EQ(panel->categoryChips(), nullptr);  // nothing to choose between

    auto* all = panel->sizeToggle()->item("all");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->accessibleName(), "All sizes");
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(panel->sizeFilter(), "all");
    // Under "All sizes" the tile count equals the size of the whole shipped index.
    EXPECT_EQ(panel->tiles().size(), 30);
    EXPECT_EQ(chipNames(*panel).size(), 5);
    // None of them fits this canvas: each shows its size label.
    for (TemplateTile* t : panel->tiles()) EXPECT_TRUE(t->showsSizeBadge()) << t->entry().id.toStdString();

    // Search words narrow the list; nothing found says so.
    QTest::keyClicks(panel->searchField(), "zzz");
    // The search applies on top of "All sizes", so the message no longer suggests switching to it.
    EXPECT_EQ(panel->listMessage()->text(), "No templates match.");
    // With a search, the size hint isn't what's missing.
    QTest::mouseClick(panel->sizeToggle()->item("this"), Qt::LeftButton);
    EXPECT_EQ(panel->listMessage()->text(), "No templates match.");
}

TEST_F(TemplatesPanelTest, SameProportionsCountAsThisSizeAndSearchReachesFamilies) {
    // 2160×2700 and 1080×1350 both come to 0.8, so templates made for the smaller canvas count as
    // this size.
    openCanvas(2160, 2700);
    auto panel = show();
    EXPECT_EQ(tileIds(*panel), QStringList({"event-announcement", "tip-carousel", "word-fade-quote", "glass-card",
                                            "double-exposure"}));
    // The chips come from what is listed, not from a fixed set: no template of this size is a
    // background, so that chip is absent.
    EXPECT_EQ(chipNames(*panel), QStringList({"All", "Social media", "Video titles", "Text"}));
    QTest::mouseClick(panel->sizeToggle()->item("all"), Qt::LeftButton);
    // The size label follows proportions, not pixels: "glass-card" was listed under "This size"
    // and has none, while "story-promo" wasn't and shows one.
    EXPECT_FALSE(panel->tile("glass-card")->showsSizeBadge());
    EXPECT_TRUE(panel->tile("story-promo")->showsSizeBadge());

    QTest::keyClicks(panel->searchField(), "loops");
    // None of these ids contains "loops", so the match comes from other text in the entries.
    // "gradient-aurora" is not among the square backgrounds, which shows the search reaching
    // across sizes.
    EXPECT_EQ(tileIds(*panel), QStringList({"floating-shapes", "gradient-sunset", "gradient-aurora"}));
    EXPECT_EQ(panel->searchField()->placeholderText(), "Search templates or tags");

    // The canvas changing size changes what "This size" lists.
    QTest::mouseClick(panel->sizeToggle()->item("this"), Qt::LeftButton);
    panel->setSearchText("");
    // The edit goes through the project while the panel is open, and the tiles are counted
    // straight after. The panel therefore has to relist within apply(), without waiting for the
    // event loop.
    editor->project().apply([](model::Project& p) { p.canvas = canvasOf(1080, 1920); });
    EXPECT_EQ(panel->tiles().size(), 6);
}

// ---------------------------------------------------------------- broken indexes

TEST_F(TemplatesPanelTest, IndexesThatCantBeListedWarnOrFail) {
    // One row per bad index. `index` is nullopt when the source can't deliver at all, `tiles` is
    // how many good entries survive, and a row with no `message` skips the check of the list text.
    struct Case {
        const char* what;
        std::optional<QByteArray> index;
        int tiles;
        ToastKind kind;
        QString title;
        QString message;
    };
    // Its size matches the canvas opened below, so this entry is listed without touching the size
    // toggle.
    const QByteArray one = entryJson("a", "First", 1080, 1350);
    // JSON that parses gives a warning with a count of what was dropped; text that doesn't parse,
    // or no text, gives an error. In "two broken entries" the first is kept, the object without a
    // name or size and the bare 5 are dropped, so one tile is left and the title says 2. A
    // top-level object counts as one.
    const std::vector<Case> cases = {
        {"an object", QByteArray("{}"), 0, ToastKind::Warning, "1 template couldn't be listed", "No templates match."},
        {"a repeated id", "[" + one + "," + entryJson("a", "Again", 1080, 1350) + "]", 1, ToastKind::Warning,
         "1 template couldn't be listed", ""},
        {"two broken entries", "[" + one + ",{\"id\":\"b\"},5]", 1, ToastKind::Warning,
         "2 templates couldn't be listed", ""},
        {"not JSON", QByteArray("[{"), 0, ToastKind::Error, "Couldn't load templates", "No templates match."},
        {"no index", std::nullopt, 0, ToastKind::Error, "Couldn't load templates", "No templates match."},
    };
    openCanvas(1080, 1350);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // toasts() returns a copy, so dismissing entries doesn't disturb the loop. Clearing them
        // lets each case expect exactly one toast.
        for (const ToastEntry& t : toasts()) editor->toasts().dismiss(t.id);
        TemplateSources sources = memory({});
        // Copied to a local so that the lambda owns its value instead of referring into the table.
        const auto index = c.index;
        sources.index = [index] { return index; };
        auto panel = show(sources);
        EXPECT_EQ(panel->tiles().size(), c.tiles);
        ASSERT_EQ(toasts().size(), 1u);
        EXPECT_EQ(toasts()[0].kind, c.kind);
        EXPECT_EQ(toasts()[0].title, c.title);
        if (!c.message.isEmpty()) {
            ASSERT_NE(panel->listMessage(), nullptr);
            EXPECT_EQ(panel->listMessage()->text(), c.message);
        }
    }
}

TEST_F(TemplatesPanelTest, TheListSaysItIsLoadingUntilTheIndexArrives) {
    openCanvas(1080, 1350);
    TemplateSources sources = memory("[" + entryJson("a", "First", 1080, 1350) + "]");
    // The original function is saved first: the replacement below is stored in the same member and
    // would otherwise end up calling itself.
    auto index = sources.index;
    QMutex gate;
    // Held by the test from before the panel exists, so the index function blocks at its own
    // lock() and the loading state lasts as long as needed. This relies on the panel reading the
    // index on another thread; on this one it would deadlock.
    gate.lock();
    sources.index = [index, &gate] {
        gate.lock();
        gate.unlock();
        return index();
    };
    // Built by hand because show() waits for loading to end, which can't happen while the gate is
    // shut. Declared after `gate`, so it is destroyed before the mutex its source refers to.
    TemplatesPanel panel(editor->context(), editor->toasts(), sources);
    panel.resize(300, 600);
    panel.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel.loading());
    ASSERT_NE(panel.listMessage(), nullptr);
    EXPECT_EQ(panel.listMessage()->text(), "Loading templates…");
    // Unlocked by the thread that locked it, as QMutex requires. The index then arrives through
    // the event loop that QTRY_VERIFY runs.
    gate.unlock();
    QTRY_VERIFY(!panel.loading());
    EXPECT_EQ(tileIds(panel), QStringList({"a"}));
}

// ---------------------------------------------------------------- adding

TEST_F(TemplatesPanelTest, AddingPutsTheFramesAfterTheActiveOneAsOneStep) {
    // Two frames, with the first made active below, so that inserting after the active frame can
    // be told from appending at the end.
    openCanvas(2160, 2700, 2);
    const QByteArray index = "[" + entryJson("pair", "Pair", 1080, 1350) + "," +
                             entryJson("other", "Other", 1080, 1350, R"(,"animated":true)") + "]";
    auto panel = show(memory(index, {{"pair", templateFile(1080, 1350, 2)}, {"other", templateFile(1080, 1350, 1)}}));
    EXPECT_EQ(tileIds(*panel), QStringList({"pair", "other"}));
    // Kept as a pointer so that later comparisons are by identity. Holding it also keeps the old
    // state alive, so no newer project can turn up at the same address.
    const model::ProjectPtr before = editor->project().project();
    editor->ui().setActiveFrame(before->frames[0]->id);

    QTest::mouseClick(panel->tile("pair"), Qt::LeftButton);
    // Busy while its file is read; no other template can be added meanwhile.
    EXPECT_EQ(panel->addingId(), QString("pair"));
    EXPECT_TRUE(panel->tile("pair")->busy());
    EXPECT_FALSE(panel->tile("other")->isEnabled());
    // Called directly, since a click on the disabled tile wouldn't get this far. The panel itself
    // must ignore a second request while one is running.
    panel->addTemplate("other");
    QTRY_VERIFY(!panel->addingId());
    EXPECT_TRUE(panel->tile("other")->isEnabled());
    EXPECT_FALSE(panel->tile("pair")->busy());

    ASSERT_NE(lastToast(), nullptr);
    EXPECT_EQ(lastToast()->kind, ToastKind::Success);
    EXPECT_EQ(lastToast()->title, "Added 2 frames");
    // This refers into the current project, so all reads through it come before the undo below.
    const auto& frames = editor->project().project()->frames;
    // Two frames of its own plus two from "pair"; had "other" been let in as well, there would be
    // five.
    ASSERT_EQ(frames.size(), 4u);  // only "pair" went in
    // Existing frames are carried over as the same objects, so pointers suffice to check the
    // order: old first, two new, old second.
    EXPECT_EQ(frames[0], before->frames[0]);
    EXPECT_EQ(frames[3], before->frames[1]);
    // The first of the added frames becomes the active one.
    EXPECT_EQ(editor->ui().state().activeFrameId, frames[1]->id);
    // Re-laid out to the bigger canvas of the same proportions.
    EXPECT_GT(frames[1]->layers.front()->width, 0);
    // A single undo must bring back the very same project object, which shows both frames went in
    // as one step.
    editor->project().undo();
    EXPECT_EQ(editor->project().project(), before);
}

TEST_F(TemplatesPanelTest, AFailedTemplateSaysWhyAndCanBeTriedAgain) {
    openCanvas(1080, 1350);
    // "gone" is left out on purpose and so fails as a missing file, while "broken" has bytes that
    // can't be opened as an archive.
    std::map<QString, QByteArray> files{{"broken", QByteArray("not an archive")}};
    const QByteArray index = "[" + entryJson("gone", "Gone", 1080, 1350) + "," +
                             entryJson("broken", "Broken", 1080, 1350) + "]";
    auto sources = memory(index, files);
    // Captured by reference, so the test can make the file appear later. It is declared before the
    // panel and changed while no add is running.
    bool fileBack = false;
    const QByteArray good = templateFile(1080, 1350, 1);
    auto missing = sources.file;
    sources.file = [missing, &fileBack, good](const QString& id) -> std::optional<QByteArray> {
        if (id == "gone" && fileBack) return good;
        return missing(id);
    };
    auto panel = show(sources);
    const model::ProjectPtr before = editor->project().project();

    QTest::mouseClick(panel->tile("gone"), Qt::LeftButton);
    QTRY_VERIFY(!panel->addingId());
    ASSERT_NE(lastToast(), nullptr);
    EXPECT_EQ(lastToast()->kind, ToastKind::Error);
    EXPECT_EQ(lastToast()->title, "Couldn't add Gone");
    EXPECT_EQ(lastToast()->description, QString("Template file is missing."));
    EXPECT_TRUE(panel->tile("gone")->failed());
    EXPECT_EQ(panel->tile("gone")->caption(), "Couldn't add, click to retry");
    // The same pointer as before the click: a failed add leaves the project untouched and adds no
    // undo step.
    EXPECT_EQ(editor->project().project(), before);

    QTest::mouseClick(panel->tile("broken"), Qt::LeftButton);
    QTRY_VERIFY(!panel->addingId());
    EXPECT_EQ(lastToast()->title, "Couldn't add Broken");
    ASSERT_TRUE(lastToast()->description);
    // The wording of this reason isn't pinned, just that there is one.
    EXPECT_FALSE(lastToast()->description->isEmpty());
    EXPECT_EQ(editor->project().project(), before);
    // Failures are kept by id and add up: the second doesn't clear the first.
    EXPECT_EQ(panel->failedIds(), QSet<QString>({"gone", "broken"}));

    // The failure survives a new listing and goes with a success.
    QTest::keyClicks(panel->searchField(), "go");
    // The tile is looked up again after the search has relisted, so the mark has to come from the
    // panel's record and not from the old widget.
    EXPECT_TRUE(panel->tile("gone")->failed());
    fileBack = true;
    // Tried again from the keyboard.
    panel->tile("gone")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(panel->tile("gone"), Qt::Key_Space);
    EXPECT_TRUE(panel->addingId());
    QTRY_VERIFY(!panel->addingId());
    EXPECT_EQ(lastToast()->title, "Added 1 frame");
    EXPECT_FALSE(panel->tile("gone")->failed());
    EXPECT_EQ(panel->tile("gone")->caption(), "Portrait · 1080×1350");
    // The starting frame plus one from the retry; the two failed attempts contributed nothing.
    EXPECT_EQ(editor->project().project()->frames.size(), 2u);
}

TEST_F(TemplatesPanelTest, ThumbnailsAreDecodedAwayFromTheWindow) {
    openCanvas(1080, 1350);
    auto sources = memory("[" + entryJson("a", "First", 1080, 1350) + "," + entryJson("b", "Second", 1080, 1350) + "]");
    // Shared and captured by value, so a thumbnail still being decoded when the test ends has a
    // list and a lock to write to.
    auto threads = std::make_shared<std::vector<QThread*>>();
    auto lock = std::make_shared<QMutex>();
    sources.thumbnail = [threads, lock](const QString& id) {
        {
            // Thumbnails may be decoded on several threads at once, so the list is guarded. The
            // braces release the lock before the slower work on the picture.
            QMutexLocker hold(lock.get());
            threads->push_back(QThread::currentThread());
        }
        if (id == "b") return QImage();  // none: the muted box stays
        QImage picture(1080, 1350, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::red);
        return picture;
    };
    auto panel = show(sources);
    QTRY_VERIFY(panel->tile("a")->hasThumbnail());
    EXPECT_FALSE(panel->tile("b")->hasThumbnail());
    // Other decodes may still be adding to the list, so it is read under the same lock.
    QMutexLocker hold(lock.get());
    ASSERT_FALSE(threads->empty());
    // The test body runs on the window's thread, so finding that thread in the list would mean a
    // decode had held up the window.
    for (QThread* t : *threads) EXPECT_NE(t, QThread::currentThread());
}

// ---------------------------------------------------------------- in the editor

TEST_F(TemplatesPanelTest, TheLeftPanelShowsBothTabs) {
    auto* left = find<LeftPanel>("Left panel");
    ASSERT_NE(left, nullptr);
    // Both sections must be there before a tab is pressed; the click below just decides which is
    // current.
    EXPECT_NE(qobject_cast<TemplatesPanel*>(left->section("templates")), nullptr);
    EXPECT_NE(qobject_cast<BrandKitPanel*>(left->section("brand")), nullptr);
    auto* rail = find<LeftPanelNav>("Editor sections");
    ASSERT_NE(rail, nullptr);
    QTest::mouseClick(rail->tab("templates"), Qt::LeftButton);
    auto* templates = qobject_cast<TemplatesPanel*>(left->currentSection());
    ASSERT_NE(templates, nullptr);
    // This panel is the editor's own and wasn't made by show(), so its index has to be waited for
    // here.
    QTRY_VERIFY(!templates->loading());
    EXPECT_EQ(templates->tiles().size(), 14);  // the new project is square
}

// ---------------------------------------------------------------- pictures

TEST_F(TemplatesPanelTest, EveryShippedTemplateHasItsFileAndThumbnail) {
    // Calls the sources directly, without a panel, so each template is read whether or not a
    // filter would list it.
    const TemplateSources sources = shippedTemplateSources();
    const auto index = engine::parseTemplateIndex(model::Json::parse(engine::shippedTemplateIndexJson()));
    ASSERT_EQ(index.templates.size(), 30u);
    for (const auto& e : index.templates) {
        const auto file = sources.file(e.id);
        EXPECT_TRUE(file && !file->isEmpty()) << e.id.toStdString();
        const QImage thumbnail = sources.thumbnail(e.id);
        // The longer side is fixed and the other follows the proportions: a 1080×1920 template
        // gives 180×320. A thumbnail that can't be loaded measures 0 and fails here too.
        EXPECT_EQ(std::max(thumbnail.width(), thumbnail.height()), 320) << e.id.toStdString();
    }
}

TEST_F(TemplatesPanelTest, Screenshots) {
    if (!test_support::screenshotsWanted()) GTEST_SKIP() << "TOVASCO_SCREENSHOTS is not set";
    for (const char* theme : {"dark", "light"}) {
        applyTheme(theme);
        // Needed in each round, as the previous theme leaves the project at 1440×1080.
        openCanvas(1080, 1080);
        const TemplateSources sources = shippedTemplateSources();
        auto panel = show(sources);
        // Thumbnails arrive after the list does, so the picture has to wait for one.
        QTRY_VERIFY(panel->tile("quote-card")->hasThumbnail());
        // Set on the tile by hand to picture the failed look without a real failure.
        panel->tile("quote-card")->setFailed(true);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        test_support::saveScreenshot(panel.get(), QStringLiteral("templates-square-%1").arg(theme));
        QTest::mouseClick(panel->sizeToggle()->item("all"), Qt::LeftButton);
        QTRY_VERIFY(panel->tile("story-promo")->hasThumbnail());
        // Given focus as if by the Tab key, so the picture shows a tile reached from the keyboard.
        panel->tile("story-promo")->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        test_support::saveScreenshot(panel.get(), QStringLiteral("templates-all-sizes-%1").arg(theme));
        // The left panel at its narrowest.
        panel->resize(224, 700);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        test_support::saveScreenshot(panel.get(), QStringLiteral("templates-narrow-%1").arg(theme));
        panel->resize(300, 900);
        openCanvas(1440, 1080);
        // The toggle is still on "All sizes" from above; back on "This size", the 4:3 canvas
        // leaves the list empty and its message is what gets pictured.
        QTest::mouseClick(panel->sizeToggle()->item("this"), Qt::LeftButton);
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        test_support::saveScreenshot(panel.get(), QStringLiteral("templates-none-%1").arg(theme));
    }
    // The theme isn't tied to a panel, so the one SetUp() chose is put back after the light round.
    applyTheme("dark");
}
