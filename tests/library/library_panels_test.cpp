// The navigation rail, the left panel and the Elements and Text tabs, driven
// as a person would: by accessible names, clicks and typing.

#include "document/factories.h"
#include "document/history.h"
#include "document/ui_state.h"
#include "features/library/icon_browser.h"
#include "features/library/library_panels.h"
#include "features/library/library_picture.h"
#include "features/library/library_search.h"
#include "render/icon_sets.h"
#include "shell/editor_fixture.h"
#include "shell/primitives/panels.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/tooltip.h"
#include "support/screenshots.h"
#include "text/font_engine.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QtConcurrent>
#include <gtest/gtest.h>

using namespace tovasco;
using namespace tovasco::ui;

namespace {

// Lets new content lay itself out before a picture is taken.
void settle() {
    // Handling one round of events can post further ones, such as the layout requests of new child
    // widgets, so a single pass may leave the layout half done.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

void waitForOutlineIcons() {
    // Waits for the outline icons alone. A test that also needs the categories has to wait for
    // those itself first; the event passes below then deliver both notices.
    engine::loadOutlineIcons().waitForFinished();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Turns pointers into ids, so that a failed comparison prints readable names and checks the order
// as well.
QStringList ids(const std::vector<const LibraryItem*>& items) {
    QStringList out;
    for (const LibraryItem* i : items) out << i->id;
    return out;
}

// Lists the names of every T below the widget, at any depth, in child order. Choosing T narrows
// the answer: LibraryTile for catalogue items, IconItemTile for icons.
template <typename T>
QStringList accessibleNames(const QWidget* within) {
    QStringList out;
    for (const T* w : within->findChildren<T*>()) out << w->accessibleName();
    return out;
}

// Returns the first match, or null when there is none. The comparison is exact and case-sensitive,
// so "Add heart icon" in the overview and "Add Heart icon" in the icon browser are different
// tiles.
template <typename T = QAbstractButton>
T* byName(const QWidget* within, const QString& name) {
    for (T* w : within->findChildren<T*>())
        if (w->accessibleName() == name) return w;
    return nullptr;
}

// Gives panels hooks that only record what they are asked to do, so a test can check requests
// without an editor. The panels, the rail and the test share one ui store.
class LibraryPanelsTest : public ::testing::Test {
protected:
    // Runs once for the suite, before its first test builds a panel.
    static void SetUpTestSuite() { engine::installTextMeasurer(); }
    void SetUp() override {
        applyTheme("dark");
        engine::resetIconSetsForTests();
        // The hooks point into this fixture, and so do the two lambdas below. A panel using them
        // must not outlive the test.
        hooks.ui = &ui;
        hooks.insert = [this](const QString& id) { inserted << id; };
        hooks.importCaptions = [this] { ++captionRequests; };
    }
    void TearDown() override {
        engine::resetIconSetsForTests();
        QCoreApplication::processEvents();
    }
    // A panel in a window of the left panel's size.
    template <typename Panel>
    std::unique_ptr<Panel> show() {
        // The caller owns the panel as a local of the test body, so it is gone before TearDown
        // unloads the icon sets.
        auto panel = std::make_unique<Panel>(hooks);
        panel->resize(300, 900);
        panel->show();
        QCoreApplication::processEvents();
        return panel;
    }

    // Holds the chosen tool and left tab. Tests change it directly to check that the widgets
    // follow.
    model::EditorUiStore ui;
    LibraryPanelHooks hooks;
    // The ids passed to the insert hook, in order and with repeats. Drag tests expect it to stay
    // empty.
    QStringList inserted;
    int captionRequests = 0;
};

// ---------------------------------------------------------------- search rules

TEST_F(LibraryPanelsTest, SearchingArrowFindsTheArrowItemsOfEverySection) {
    // The spaces around the word and its capital are deliberate: neither may affect the result.
    const ElementsSearchResult found = searchElements("  Arrow ");
    EXPECT_EQ(ids(found.shapes),
              (QStringList{"shape.chevron", "shape.block-arrow-right", "shape.block-arrow-left", "shape.block-arrow-up",
                           "shape.block-arrow-down", "shape.double-block-arrow", "shape.pentagon-arrow",
                           "shape.chevron-arrow", "shape.curved-arrow"}));
    // The label of this sticker is "Click here", without the searched word, so it is found through
    // its keywords.
    EXPECT_EQ(ids(found.stickers), QStringList{"sticker.click-here"});
    EXPECT_EQ(ids(found.decorations),
              (QStringList{"decor.curved-arrow", "decor.loop-arrow", "decor.straight-arrow"}));
    EXPECT_EQ(ids(found.lines), (QStringList{"line.arrow", "line.double-arrow", "line.open-arrow"}));
}

// Words are combined with "and", whichever of the two texts each one is found in. "block arrow up"
// therefore leaves one of the block arrows, while "arrow" alone finds nine shapes.
TEST_F(LibraryPanelsTest, EveryWordMustOccurInLabelOrKeywords) {
    struct Case {
        const char* query;
        QStringList shapes;
    };
    const Case cases[] = {
        {"block arrow up", {"shape.block-arrow-up"}},
        {"ARROW   back", {"shape.block-arrow-left"}},
        // "left right" is one keyword; the words may come from label and keywords.
        {"double swap", {"shape.double-block-arrow"}},
        {"organic round", {"shape.blob-4", "shape.pebble"}},
        {"zzzz", {}},
    };
    for (const Case& c : cases) {
        // Adds the query to any failure message from this round, since the check itself prints
        // only ids.
        SCOPED_TRACE(c.query);
        EXPECT_EQ(ids(searchElements(c.query).shapes), c.shapes);
    }
    // Splits at any white space, tabs included, puts the words in lower case and drops empty
    // pieces. Text made of spaces alone gives no words at all.
    EXPECT_EQ(librarySearchWords("  Big\tRed  star "), (QStringList{"big", "red", "star"}));
    EXPECT_TRUE(librarySearchWords("   ").isEmpty());
}

TEST_F(LibraryPanelsTest, GroupsFollowTheirOrderAndTheRestGoesUnderMore) {
    // The group is optional: an item without one is a separate case from an item whose group is
    // not in the order.
    auto item = [](const char* id, std::optional<QString> group) {
        LibraryItem i;
        i.id = id;
        i.group = std::move(group);
        return i;
    };
    const LibraryItem a = item("a", "Two"), b = item("b", "One"), c = item("c", std::nullopt), d = item("d", "Other"),
                      e = item("e", "Two");
    // Groups come out in the order of the second argument, not of the items, so "One" precedes
    // "Two" although item a comes first. "Empty" has no items and is left out, which makes three
    // groups with "More".
    const auto groups = groupLibraryItems({&a, &b, &c, &d, &e}, {"One", "Two", "Empty"});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].title, "One");
    EXPECT_EQ(ids(groups[0].items), QStringList{"b"});
    EXPECT_EQ(groups[1].title, "Two");
    // Within a group the items keep their input order: a before e.
    EXPECT_EQ(ids(groups[1].items), (QStringList{"a", "e"}));
    EXPECT_EQ(groups[2].title, "More");
    // Both leftovers land here: c has no group, and d names "Other", which the order doesn't list.
    EXPECT_EQ(ids(groups[2].items), (QStringList{"c", "d"}));
}

TEST_F(LibraryPanelsTest, AWidePictureFirstMakesTwoColumns) {
    // The first item decides for the whole grid: a wide picture gives two columns, anything else
    // three. Later items have no say, as the mixed list below shows.
    EXPECT_EQ(libraryGridColumns(libraryItemsOfSection("text-style")), 2);
    EXPECT_EQ(libraryGridColumns(libraryItemsOfSection("text-pairing")), 2);
    EXPECT_EQ(libraryGridColumns(libraryItemsOfSection("stickers")), 3);
    EXPECT_EQ(libraryGridColumns(libraryItemsOfSection("shapes")), 3);
    // The price tag pairing is square: a grid that starts with it has 3.
    EXPECT_EQ(libraryGridColumns({findLibraryItem("text.pairing.price-tag"), findLibraryItem("text.pairing.journal")}),
              3);
    // With no first item to look at, the count falls back to three.
    EXPECT_EQ(libraryGridColumns({}), 3);
}

// ---------------------------------------------------------------- tiles

TEST_F(LibraryPanelsTest, ATileIsAnAddButtonThatInsertsAndDragsItsItem) {
    // The tile receives the insert hook directly, so it can be tested without a panel around it.
    LibraryTile tile(*findLibraryItem("shape.rounded-square"), hooks.insert);
    tile.resize(90, 110);
    tile.show();
    EXPECT_EQ(tile.accessibleName(), "Add Rounded square");
    EXPECT_EQ(tile.tooltip()->text(), "add rounded square");
    QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(inserted, QStringList{"shape.rounded-square"});
    // The keyboard reaches it too.
    tile.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&tile, Qt::Key_Space);
    EXPECT_EQ(inserted, (QStringList{"shape.rounded-square", "shape.rounded-square"}));

    // No drag takes over this data here, so the test owns it and must delete it.
    std::unique_ptr<QMimeData> data(libraryItemMimeData("sticker.wow"));
    EXPECT_EQ(data->formats(), QStringList{"application/x-tovasco-library-item"});
    EXPECT_EQ(data->data(libraryItemDragType), QByteArray("sticker.wow"));
    // Wide pictures are half as high as their tiles are wide.
    EXPECT_EQ(LibraryTile(*findLibraryItem("text.neon"), {}).previewRatio(), 0.5);
    EXPECT_EQ(LibraryTile(*findLibraryItem("sticker.wow"), {}).previewRatio(), 1);
}

TEST_F(LibraryPanelsTest, PressingAndMovingATileDragsItsIdInsteadOfClicking) {
    QStringList dragged;
    std::vector<Qt::DropActions> actions;
    // Takes the place of the real drag, which would wait for a drop that never comes in a test.
    // The id is read inside the callback, while the drag object is known to exist.
    LibraryDragSource::setDragRunner([&](QDrag& drag, Qt::DropActions offered) {
        dragged << QString::fromUtf8(drag.mimeData()->data(libraryItemDragType));
        actions.push_back(offered);
    });
    auto panel = show<TextPanel>();
    struct Case {
        const char* name;
        const char* id;
    };
    // One ordinary catalogue tile and one of the plain text buttons, since both have to act as
    // drag sources.
    const Case cases[] = {{"Add Bold title", "text.bold-title"}, {"Add a text box", "text.default.body"}};
    for (const Case& c : cases) {
        QWidget* source = byName<QWidget>(panel->body(), c.name);
        ASSERT_NE(source, nullptr) << c.name;
        const QPoint at = source->rect().center();
        QTest::mousePress(source, Qt::LeftButton, {}, at);
        // Built by hand so that it reports the left button as held during the move, which is what
        // makes it a drag. The 30 pixels are well beyond Qt's default start distance of 10.
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(30, 0)), source->mapToGlobal(QPointF(at + QPoint(30, 0))),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(source, &move);
        // Finishes the gesture. After a drag this release must not count as a click, which the
        // empty inserted list confirms.
        QTest::mouseRelease(source, Qt::LeftButton, {}, at + QPoint(30, 0));
    }
    // The runner is shared by all drag sources and refers to local variables of this test, so it
    // has to be removed before they go out of scope.
    LibraryDragSource::setDragRunner({});
    EXPECT_EQ(dragged, (QStringList{"text.bold-title", "text.default.body"}));
    // Only copying is offered: dragging an item out of the library never moves it away.
    for (Qt::DropActions a : actions) EXPECT_EQ(a, Qt::DropActions(Qt::CopyAction));
    EXPECT_TRUE(inserted.isEmpty());
}

TEST_F(LibraryPanelsTest, IconTilesDragTheirIconItem) {
    QStringList dragged;
    LibraryDragSource::setDragRunner([&](QDrag& drag, Qt::DropActions) {
        dragged << QString::fromUtf8(drag.mimeData()->data(libraryItemDragType));
    });
    // The same press, move and release as for the tiles above, but downwards, so a vertical
    // movement starts a drag as well.
    const auto drag = [](QWidget* source) {
        const QPoint at = source->rect().center();
        QTest::mousePress(source, Qt::LeftButton, {}, at);
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(0, 30)), source->mapToGlobal(QPointF(at + QPoint(0, 30))),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(source, &move);
        QTest::mouseRelease(source, Qt::LeftButton, {}, at + QPoint(0, 30));
    };
    auto panel = show<ElementsPanel>();
    QWidget* featured = byName<QWidget>(panel->body(), "Add heart icon");
    ASSERT_NE(featured, nullptr);
    drag(featured);
    // The icon browser's tiles carry the style they show.
    QTest::mouseClick(panel->shownSection("Icons")->seeAllButton(), Qt::LeftButton);
    auto* browser = panel->body()->findChild<IconBrowser*>();
    ASSERT_NE(browser, nullptr);
    browser->setIconStyle("fill");
    engine::loadFilledIcons().waitForFinished();
    // The style switch completes through the event loop, and QTRY_VERIFY keeps that running until
    // the condition holds. The next line waits for the tiles too, since they are what gets
    // dragged.
    QTRY_VERIFY(browser->isReady());
    QTRY_VERIFY(byName<QWidget>(browser, "Add Heart icon"));
    QWidget* filled = byName<QWidget>(browser, "Add Heart icon");
    drag(filled);
    LibraryDragSource::setDragRunner({});
    // The prefix carries the style: "icon:" for outline and "icon-fill:" for filled. Without it
    // both drags would name the same icon.
    EXPECT_EQ(dragged, (QStringList{"icon:Heart", "icon-fill:Heart"}));
    EXPECT_TRUE(inserted.isEmpty());
}

TEST_F(LibraryPanelsTest, EveryPicturePreviewIsCompiledIn) {
    for (const LibraryItem& item : allLibraryItems()) {
        // Only items whose preview is an image have a stored picture. Those without a preview or
        // with another kind are passed over.
        if (!item.preview || item.preview->kind != "image") continue;
        const QImage picture(libraryPicturePath(item.id));
        ASSERT_FALSE(picture.isNull()) << item.id.toStdString();
        // The stored picture must also have the size that libraryPictureSize reports for the item,
        // not merely exist.
        EXPECT_EQ(picture.size(), libraryPictureSize(item)) << item.id.toStdString();
    }
}

// ---------------------------------------------------------------- Elements

TEST_F(LibraryPanelsTest, TheOverviewShowsTheFirstItemsOfEachSectionWithoutLoadingIcons) {
    auto panel = show<ElementsPanel>();
    EXPECT_EQ(panel->shownSections(),
              (QStringList{"Shapes", "Stickers", "Decorations", "Lines & arrows", "Icons"}));
    // Asks for LibraryTile only, so the icons, which use another tile type, are listed separately
    // below.
    auto tileNames = [&](const QString& section) { return accessibleNames<LibraryTile>(panel->shownSection(section)); };
    EXPECT_EQ(tileNames("Shapes"), (QStringList{"Add Square", "Add Rounded square", "Add Circle", "Add Triangle",
                                                "Add Diamond", "Add Pentagon"}));
    EXPECT_EQ(tileNames("Stickers").size(), 6);
    EXPECT_EQ(tileNames("Decorations").first(), "Add Swoosh underline");
    EXPECT_EQ(tileNames("Lines & arrows"), (QStringList{"Add Line", "Add Dashed line", "Add Arrow"}));
    EXPECT_EQ(panel->shownSection("Shapes")->findChild<LibraryTileGrid*>()->columns(), 3);
    // Still null after the panel was built and shown: the overview names its few icons without the
    // set. This has to come before anything that loads icons.
    EXPECT_EQ(engine::getOutlineIcons(), nullptr);

    EXPECT_EQ(accessibleNames<IconItemTile>(panel->shownSection("Icons")),
              (QStringList{"Add heart icon", "Add star icon", "Add sparkles icon", "Add zap icon",
                           "Add circle check icon", "Add arrow right icon", "Add play icon", "Add rocket icon"}));
    // Both names begin with "Add" and "circle", so this also relies on byName matching the full
    // text exactly.
    QTest::mouseClick(byName(panel->body(), "Add circle check icon"), Qt::LeftButton);
    QTest::mouseClick(byName(panel->body(), "Add Circle"), Qt::LeftButton);
    EXPECT_EQ(inserted, (QStringList{"icon:CircleCheck", "shape.circle"}));
}

TEST_F(LibraryPanelsTest, SearchListsEachSectionThenTheIcons) {
    auto panel = show<ElementsPanel>();
    // Typed into the field rather than set, so the path from the field to the search is covered
    // too.
    QTest::keyClicks(panel->searchField(), "arrow");
    EXPECT_EQ(panel->searchText(), "arrow");
    // Until the panel hears that the icons are read it shows the loading row
    // (they may be read on their thread just before it hears of it).
    if (!panel->loadingRow()) {
        EXPECT_NE(engine::getOutlineIcons(), nullptr) << "no loading row while the icons load";
    }
    waitForOutlineIcons();
    EXPECT_EQ(panel->loadingRow(), nullptr);
    EXPECT_EQ(panel->shownSections(),
              (QStringList{"Shapes", "Stickers", "Decorations", "Lines & arrows", "Icons"}));
    EXPECT_EQ(accessibleNames<LibraryTile>(panel->shownSection("Shapes")).size(), 9);
    EXPECT_EQ(accessibleNames<LibraryTile>(panel->shownSection("Stickers")), QStringList{"Add Click here"});
    EXPECT_EQ(accessibleNames<LibraryTile>(panel->shownSection("Decorations")).size(), 3);
    EXPECT_EQ(accessibleNames<LibraryTile>(panel->shownSection("Lines & arrows")),
              (QStringList{"Add Arrow", "Add Double arrow", "Add Open arrow"}));
    const QStringList icons = accessibleNames<IconItemTile>(panel->shownSection("Icons"));
    // Asks the engine the same question with the same limit of 120, so the expectation follows the
    // icon set instead of repeating its contents here.
    const QStringList expected = engine::searchOutlineIcons(*engine::getOutlineIcons(), "arrow", 120);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_LE(icons.size(), 120);
    EXPECT_EQ(icons.size(), expected.size());
    for (const QString& name : icons) {
        EXPECT_TRUE(name.startsWith("Add ") && name.endsWith(" icon")) << name.toStdString();
        EXPECT_TRUE(name.toLower().contains("arrow")) << name.toStdString();
    }
    // Checks the order as well as the number: the best match of the engine must be the first tile.
    EXPECT_EQ(icons.first(), "Add " + engine::iconDisplayName(expected.first()) + " icon");
    QTest::mouseClick(byName(panel->body(), icons.first()), Qt::LeftButton);
    EXPECT_EQ(inserted, QStringList{"icon:" + expected.first()});
}

TEST_F(LibraryPanelsTest, ANoMatchSearchSaysSoOnceTheIconsHaveLoaded) {
    auto panel = show<ElementsPanel>();
    panel->setSearchText("zzzz");
    // While icons are loading, one of them might still match. The panel may not say that nothing
    // was found until it knows.
    ASSERT_NE(panel->loadingRow(), nullptr);
    EXPECT_EQ(panel->messageLabel(), nullptr);
    EXPECT_NE(byName<QWidget>(panel->loadingRow(), QString::fromUtf8("Loading icons…")), nullptr);
    waitForOutlineIcons();
    EXPECT_EQ(panel->loadingRow(), nullptr);
    ASSERT_NE(panel->messageLabel(), nullptr);
    EXPECT_EQ(panel->messageLabel()->text(), QString::fromUtf8("No elements match \u201czzzz\u201d."));
    EXPECT_TRUE(panel->shownSections().isEmpty());
    // Clearing the search brings the overview back.
    panel->searchField()->clear();
    EXPECT_EQ(panel->shownSections().first(), "Shapes");
}

TEST_F(LibraryPanelsTest, SeeAllOpensASectionAndBackClosesIt) {
    auto panel = show<ElementsPanel>();
    // Starts with an active search on purpose: opening a section has to clear both the panel's
    // search text and what the field shows.
    panel->setSearchText("heart");
    panel->openSectionView("shapes");
    EXPECT_TRUE(panel->searchText().isEmpty());
    EXPECT_TRUE(panel->searchField()->text().isEmpty());
    panel->closeSectionView();

    QTest::mouseClick(panel->shownSection("Shapes")->seeAllButton(), Qt::LeftButton);
    // value_or turns "no section open" into an empty string, so a failure is reported as a
    // mismatch instead of an exception.
    ASSERT_EQ(panel->openSection().value_or(""), "shapes");
    auto* grouped = panel->body()->findChild<LibraryGroupedGrid*>();
    ASSERT_NE(grouped, nullptr);
    // Groups without items are dropped and leftovers go under "More", as the grouping test shows.
    // An exact match with the full order therefore means every group is used and no shape is left
    // over.
    EXPECT_EQ(grouped->groupTitles(), shapeGroupOrder());
    EXPECT_EQ(grouped->findChildren<LibraryTile*>().size(), 69);
    // The back button bears the name of the tab it returns to.
    QTest::mouseClick(byName(panel->body(), "Elements"), Qt::LeftButton);
    EXPECT_FALSE(panel->openSection().has_value());

    // From here sections are opened one after another without going back. The tile counts below
    // would be too high if the previous section's tiles were still in the body.
    panel->openSectionView("decor");
    EXPECT_EQ(panel->body()->findChild<LibraryGroupedGrid*>()->groupTitles(), decorationGroupOrder());
    panel->openSectionView("lines");
    EXPECT_EQ(panel->body()->findChild<LibraryTileGrid*>()->columns(), 3);
    EXPECT_EQ(panel->body()->findChildren<LibraryTile*>().size(), 6);
    panel->openSectionView("stickers");
    EXPECT_EQ(panel->body()->findChildren<LibraryTile*>().size(), 16);
}

TEST_F(LibraryPanelsTest, TheIconsSectionIsTheIconBrowserWithAddButtons) {
    auto panel = show<ElementsPanel>();
    QTest::mouseClick(panel->shownSection("Icons")->seeAllButton(), Qt::LeftButton);
    auto* browser = panel->body()->findChild<IconBrowser*>();
    ASSERT_NE(browser, nullptr);
    // Waited for first because waitForOutlineIcons handles only the icons. Its event passes then
    // deliver the notices of both loads.
    engine::loadOutlineIconCategories().waitForFinished();
    waitForOutlineIcons();
    ASSERT_TRUE(browser->isReady());
    auto* heart = byName(browser, "Add Heart icon");
    ASSERT_NE(heart, nullptr);
    QTest::mouseClick(heart, Qt::LeftButton);
    EXPECT_EQ(inserted, QStringList{"icon:Heart"});

    // The browser takes the rest of the tab's height and scrolls its icons
    // itself, rather than sitting short inside the tab's own scrolling.
    browser->setSearchText("arrow");
    // The search replaces the tiles and the layouts then follow in several rounds, so this takes
    // more passes than one settle gives.
    settle();
    settle();
    // The browser's lower edge in the panel's coordinates, since the two are nested several levels
    // deep. In a 900 high panel it must reach at least 876.
    const int bottom = browser->mapTo(panel.get(), QPoint(0, browser->height())).y();
    EXPECT_GE(bottom, panel->height() - 24);
    auto* inner = browser->findChild<QScrollArea*>();
    ASSERT_NE(inner, nullptr);
    // A maximum above 0 means the icons are taller than the visible area, so the browser's own
    // scroll bar has something to scroll.
    EXPECT_GT(inner->verticalScrollBar()->maximum(), 0);
}

// What a person reads on the controls: names, placeholders and tooltips.
TEST_F(LibraryPanelsTest, ControlsCarryTheirTexts) {
    // Accepts null and answers "(none)" for a missing widget or tooltip, so the failure shows as a
    // text mismatch instead of a crash.
    const auto tipOf = [](QWidget* w) -> QString {
        auto* tip = w ? w->findChild<Tooltip*>() : nullptr;
        return tip ? tip->text() : QStringLiteral("(none)");
    };
    auto elements = show<ElementsPanel>();
    EXPECT_EQ(tipOf(elements->penButton()), "Draw your own shape or line (P)");
    EXPECT_EQ(elements->searchField()->accessibleName(), "Search elements");
    EXPECT_EQ(elements->searchField()->placeholderText(), "Search elements");
    QAbstractButton* seeAll = elements->shownSection("Shapes")->seeAllButton();
    // The spoken name leaves out the arrow that the visible text has.
    EXPECT_EQ(seeAll->accessibleName(), "See all");
    EXPECT_EQ(seeAll->text(), QString::fromUtf8("See all →"));
    EXPECT_EQ(tipOf(byName(elements->body(), "Add heart icon")), "add heart icon");

    auto text = show<TextPanel>();
    // For this button the tooltip is a text of its own, not the lower-case form of its name as on
    // the tiles.
    EXPECT_EQ(tipOf(byName(text->body(), "Add a text box")), "Add body text");
    EXPECT_EQ(tipOf(byName(text->body(), "Add Subheading")), "add subheading");
    QTest::mouseClick(text->shownSection("Font pairings")->seeAllButton(), Qt::LeftButton);
    EXPECT_NE(byName(text->body(), "Text"), nullptr);  // the way back
    EXPECT_EQ(tipOf(byName(text->body(), "Add Headline & subhead")), "add headline & subhead");
}

// The button and the store are linked in both directions: a click changes the tool, a second click
// returns to "select", and a tool set elsewhere checks the button.
TEST_F(LibraryPanelsTest, PenSwitchesTheToolAndFollowsIt) {
    auto panel = show<ElementsPanel>();
    QAbstractButton* pen = panel->penButton();
    EXPECT_EQ(pen->accessibleName(), "Pen");
    EXPECT_FALSE(pen->isChecked());
    QTest::mouseClick(pen, Qt::LeftButton);
    EXPECT_EQ(ui.state().tool, "pen");
    EXPECT_TRUE(pen->isChecked());
    QTest::mouseClick(pen, Qt::LeftButton);
    EXPECT_EQ(ui.state().tool, "select");
    EXPECT_FALSE(pen->isChecked());
    // Set from outside, as another part of the editor would do. The button has to follow without
    // being clicked.
    ui.setTool("pen");
    EXPECT_TRUE(pen->isChecked());
}

// ---------------------------------------------------------------- Text

TEST_F(LibraryPanelsTest, TheTextTabOffersTextBoxesCaptionsAndTheCatalogues) {
    auto panel = show<TextPanel>();
    EXPECT_EQ(panel->shownSections(),
              (QStringList{"Add text", "Captions", "Text styles", "Font pairings", "Animated text"}));
    QTest::mouseClick(byName(panel->body(), "Add a text box"), Qt::LeftButton);
    QTest::mouseClick(byName(panel->body(), "Add Heading"), Qt::LeftButton);
    // Captions come from a file the user must choose, so this goes to importCaptions and must not
    // appear among the inserted ids.
    QTest::mouseClick(byName(panel->body(), QString::fromUtf8("Import captions…")), Qt::LeftButton);
    EXPECT_EQ(inserted, (QStringList{"text.default.body", "text.default.heading"}));
    EXPECT_EQ(captionRequests, 1);
    // The note is found by its text among all labels of the section, so its position doesn't
    // matter.
    QStringList notes;
    for (QLabel* l : panel->shownSection("Captions")->findChildren<QLabel*>()) notes << l->text();
    EXPECT_TRUE(notes.contains("Add timed captions from an SRT or VTT subtitle file."));

    // The overview shows four tiles of each catalogue. The full numbers, 45, 6 and 12, appear only
    // once a section is opened.
    for (const char* title : {"Text styles", "Font pairings", "Animated text"})
        EXPECT_EQ(panel->shownSection(title)->findChildren<LibraryTile*>().size(), 4) << title;
    EXPECT_EQ(panel->shownSection("Animated text")->findChild<LibraryTileGrid*>()->columns(), 2);
    EXPECT_EQ(panel->shownSection("Text styles")->findChild<LibraryTileGrid*>()->columns(), 2);

    QTest::mouseClick(panel->shownSection("Text styles")->seeAllButton(), Qt::LeftButton);
    auto* moods = panel->body()->findChild<LibraryGroupedGrid*>();
    ASSERT_NE(moods, nullptr);
    // As with the shapes, an exact match means every style has a known mood and no mood is empty.
    EXPECT_EQ(moods->groupTitles(), textStyleMoods());
    EXPECT_EQ(moods->findChildren<LibraryTile*>().size(), 45);
    QTest::mouseClick(byName(panel->body(), "Text"), Qt::LeftButton);
    EXPECT_FALSE(panel->openSection().has_value());

    panel->openSectionView("text-animated");
    EXPECT_EQ(panel->body()->findChildren<LibraryTile*>().size(), 6);
    panel->openSectionView("text-pairing");
    EXPECT_EQ(panel->body()->findChildren<LibraryTile*>().size(), 12);
}

// A preview drawn in a big heavy font (the animated texts' words) leaves
// the label under it in the tile's own small font.
TEST_F(LibraryPanelsTest, APreviewLeavesTheLabelsFontAlone) {
    // The two tiles share one item and differ only in their preview painter.
    const LibraryItem& item = *findLibraryItem("text.animated.typewriter");
    LibraryTile plain(item, {});
    plain.setPreviewPainter([](QPainter&, const QRectF&, const QColor&) {});
    LibraryTile heavy(item, {});
    // Changes the painter's font and pen but draws nothing. Any difference between the two
    // pictures can then only come from settings that leaked into the label.
    heavy.setPreviewPainter([](QPainter& p, const QRectF&, const QColor& ink) {
        QFont f = p.font();
        f.setPixelSize(60);
        f.setWeight(QFont::Black);
        p.setFont(f);
        p.setPen(ink);
    });
    for (LibraryTile* tile : {&plain, &heavy}) {
        tile->resize(130, 150);
        tile->show();
    }
    settle();
    const QImage a = plain.grab().toImage();
    const QImage b = heavy.grab().toImage();
    // Compared first, so that a difference in size is reported as such and not as a difference in
    // the picture.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a, b);
}

TEST_F(LibraryPanelsTest, AnimatedTextsShowTheirPreviewWords) {
    const std::vector<std::pair<QString, QString>> words = {
        {"text.animated.typewriter", QString::fromUtf8("TYPE…")}, {"text.animated.letter-rise", "RISE"},
        {"text.animated.word-fade", "FADE"},                       {"text.animated.line-slide", "SLIDE"},
        {"text.animated.letter-pop", "POP!"},                      {"text.animated.count-up", "1,234"}};
    for (const auto& [id, word] : words) EXPECT_EQ(TextPanel::animatedPreviewWord(id), word);
}

// ---------------------------------------------------------------- rail and left panel

TEST_F(LibraryPanelsTest, TheRailChoosesTheLeftPanelSection) {
    // The rail and the panel don't know each other. Both watch the same store, and that is how a
    // click on one changes the other.
    LeftPanelNav nav(ui);
    QStringList made;
    LeftPanel panel(ui, [&](const QString& s) {
        made << s;
        auto* w = new QWidget;
        w->setObjectName(s);
        return w;
    });
    nav.show();
    panel.show();
    EXPECT_EQ(nav.accessibleName(), "Editor sections");
    EXPECT_EQ(nav.tabStrip()->accessibleName(), "Left panel sections");
    EXPECT_EQ(panel.accessibleName(), "Left panel");
    EXPECT_EQ(accessibleNames<QAbstractButton>(nav.tabStrip()),
              (QStringList{"Templates", "Layers", "Text", "Elements", "Media", "Brand"}));
    // All six sections are built up front and in rail order, before any is chosen. Switching tabs
    // later shows an existing widget.
    EXPECT_EQ(made, (QStringList{"templates", "layers", "text", "elements", "media", "brand"}));
    for (const LeftPanelSection& section : leftPanelSections()) {
        auto* tip = nav.tab(section.value)->findChild<Tooltip*>();
        ASSERT_NE(tip, nullptr) << section.value.toStdString();
        EXPECT_EQ(tip->text(), section.label);
        EXPECT_EQ(tip->side(), Side::Right);
    }
    // Nothing has been chosen yet, so this is the store's initial tab.
    EXPECT_TRUE(nav.tab("layers")->isChecked());
    EXPECT_EQ(panel.currentSection()->objectName(), "layers");

    QTest::mouseClick(nav.tab("elements"), Qt::LeftButton);
    EXPECT_EQ(ui.state().leftTab, "elements");
    EXPECT_TRUE(nav.tab("elements")->isChecked());
    EXPECT_FALSE(nav.tab("layers")->isChecked());
    EXPECT_EQ(panel.currentSection()->objectName(), "elements");
    // A name that matches no section leaves the panel on the one it was showing, rather than
    // blank.
    ui.setLeftTab("bogus");
    EXPECT_EQ(panel.currentSection()->objectName(), "elements");
    ui.setLeftTab("media");
    EXPECT_TRUE(nav.tab("media")->isChecked());
    EXPECT_EQ(panel.currentSection()->objectName(), "media");
    EXPECT_EQ(nav.property("role").toString(), "navigation");
    EXPECT_EQ(nav.tabStrip()->property("role").toString(), "tablist");
    EXPECT_EQ(panel.property("role").toString(), "region");

    // The keyboard moves along the strip, round from either end.
    struct Step {
        Qt::Key key;
        const char* chosen;
    };
    nav.activateWindow();
    // Keyboard focus needs an active window. Without one, QApplication::focusWidget() could be
    // null and the key presses below would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&nav));
    nav.tab("media")->setFocus(Qt::TabFocusReason);
    // Starting at "media", the fifth of six: Down gives "brand", Down again wraps to "templates",
    // and Up wraps back to "brand". Home and End jump to the ends, and the last Up returns to
    // "media".
    for (const Step& step : {Step{Qt::Key_Down, "brand"}, Step{Qt::Key_Down, "templates"}, Step{Qt::Key_Up, "brand"},
                             Step{Qt::Key_Home, "templates"}, Step{Qt::Key_End, "brand"}, Step{Qt::Key_Up, "media"}}) {
        // Each key goes to whichever widget has focus, so the steps work only if the focus moves
        // along with the chosen tab.
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(ui.state().leftTab, step.chosen);
        EXPECT_EQ(QApplication::focusWidget(), nav.tab(step.chosen));
        EXPECT_EQ(panel.currentSection()->objectName(), step.chosen);
    }
}

// ---------------------------------------------------------------- in the editor

class LibraryEditorTest : public test::EditorFixture {};

TEST_F(LibraryEditorTest, ATileClickedInTheEditorAddsItsLayerAsOneStep) {
    // Needed here too: this fixture is separate from LibraryPanelsTest, whose suite setup does not
    // run for it.
    engine::installTextMeasurer();
    make();
    auto* rail = find("Editor sections");
    ASSERT_NE(rail, nullptr);
    QTest::mouseClick(byName(rail, "Elements"), Qt::LeftButton);
    EXPECT_EQ(editor->ui().state().leftTab, "elements");
    auto* left = find("Left panel");
    ASSERT_NE(left, nullptr);
    auto* elements = left->findChild<ElementsPanel*>();
    ASSERT_NE(elements, nullptr);
    QTest::mouseClick(elements->shownSection("Shapes")->seeAllButton(), Qt::LeftButton);
    // The shape, not the icon: icon tiles have names that end in "icon".
    auto* heart = byName(elements->body(), "Add Heart");
    ASSERT_NE(heart, nullptr);
    QTest::mouseClick(heart, Qt::LeftButton);
    const auto& layers = editor->project().project()->frames[0]->layers;
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0]->name, "Heart");
    EXPECT_EQ(layers[0]->shapeId, "heart");
    // Compares the layer's centre rather than its left edge, so the check doesn't depend on how
    // wide the heart is.
    EXPECT_DOUBLE_EQ(layers[0]->x + layers[0]->width / 2, 540);
    // A single undo must leave the frame empty. If adding took two steps in the history, the layer
    // would still be there.
    editor->project().undo();
    EXPECT_TRUE(editor->project().project()->frames[0]->layers.empty());

    QTest::mouseClick(byName(rail, "Text"), Qt::LeftButton);
    auto* text = left->findChild<TextPanel*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisibleTo(left));
    // The panel for the other tab is hidden but not deleted, which is why the pointer found
    // earlier can still be used.
    EXPECT_FALSE(elements->isVisibleTo(left));
}

// The left panel's tabs in the whole editor, at its own width.
TEST_F(LibraryEditorTest, ScreenshotsOfTheLeftPanelTabsInTheEditor) {
    if (!test_support::screenshotsWanted()) GTEST_SKIP() << "TOVASCO_SCREENSHOTS is not set";
    engine::installTextMeasurer();
    make();
    auto* rail = find("Editor sections");
    ASSERT_NE(rail, nullptr);
    for (const char* tab : {"Templates", "Text", "Elements", "Brand"}) {
        QTest::mouseClick(byName(rail, tab), Qt::LeftButton);
        // Twenty rounds of at least 10 ms each give background work about 200 ms to finish and its
        // results a chance to be drawn.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        test_support::saveScreenshot(window.get(), QStringLiteral("library-editor-%1").arg(QString(tab).toLower()));
    }
}

// ---------------------------------------------------------------- pictures

TEST_F(LibraryPanelsTest, ScreenshotsOfTheElementsAndTextTabs) {
    if (!test_support::screenshotsWanted()) GTEST_SKIP() << "TOVASCO_SCREENSHOTS is not set";
    for (const char* theme : {"dark", "light"}) {
        applyTheme(theme);
        auto elements = show<ElementsPanel>();
        test_support::saveScreenshot(elements.get(), QStringLiteral("library-elements-%1").arg(theme));
        // Tall enough to show the icons below the other sections.
        elements->resize(300, 1700);
        elements->setSearchText("arrow");
        waitForOutlineIcons();
        // The icons have arrived, but their tiles still need to be laid out before the picture is
        // taken.
        settle();
        test_support::saveScreenshot(elements.get(), QStringLiteral("library-elements-search-%1").arg(theme));
        elements->setSearchText("");
        settle();
        test_support::saveScreenshot(elements.get(), QStringLiteral("library-elements-overview-icons-%1").arg(theme));
        elements->openSectionView("shapes");
        settle();
        test_support::saveScreenshot(elements.get(), QStringLiteral("library-elements-shapes-%1").arg(theme));
        // Goes straight from one section to the next in the same panel, which keeps its 1700
        // height so that more of each list is visible.
        for (const char* section : {"decor", "stickers", "lines"}) {
            elements->openSectionView(section);
            settle();
            test_support::saveScreenshot(elements.get(),
                                         QStringLiteral("library-elements-%1-%2").arg(section, theme));
        }
        elements->resize(300, 900);
        elements->openSectionView("icons");
        // The icons were loaded for the search above; the browser's categories are a separate
        // load.
        engine::loadOutlineIconCategories().waitForFinished();
        settle();
        settle();
        test_support::saveScreenshot(elements.get(), QStringLiteral("library-elements-icons-%1").arg(theme));
        elements->body()->findChild<IconBrowser*>()->setSearchText("arrow");
        settle();
        settle();
        test_support::saveScreenshot(elements.get(), QStringLiteral("library-elements-icons-search-%1").arg(theme));
        auto text = show<TextPanel>();
        test_support::saveScreenshot(text.get(), QStringLiteral("library-text-%1").arg(theme));
        // The left panel at its narrowest: the small text tiles keep their words.
        text->resize(224, 600);
        settle();
        test_support::saveScreenshot(text.get(), QStringLiteral("library-text-narrow-%1").arg(theme));
        text->resize(300, 900);
        settle();
        text->openSectionView("text-style");
        settle();
        test_support::saveScreenshot(text.get(), QStringLiteral("library-text-styles-%1").arg(theme));
        text->openSectionView("text-pairing");
        settle();
        test_support::saveScreenshot(text.get(), QStringLiteral("library-text-pairings-%1").arg(theme));
        text->openSectionView("text-animated");
        settle();
        test_support::saveScreenshot(text.get(), QStringLiteral("library-text-animated-%1").arg(theme));
        QWidget lines;
        auto* row = new QHBoxLayout(&lines);
        // The layout belongs to the widget and makes each tile its child, so the tiles are deleted
        // together with it at the end of the round.
        for (const LibraryItem* item : libraryItemsOfSection("lines")) row->addWidget(new LibraryTile(*item, {}));
        lines.resize(900, 170);
        lines.show();
        settle();
        test_support::saveScreenshot(&lines, QStringLiteral("library-line-tiles-%1").arg(theme));
        LeftPanelNav nav(ui);
        nav.resize(64, 420);
        nav.show();
        test_support::saveScreenshot(&nav, QStringLiteral("library-rail-%1").arg(theme));
    }
}

// Every shape, line, decoration and sticker at 96 px with its label, on one sheet.
TEST_F(LibraryPanelsTest, ContactSheetOfTheGraphicCatalogues) {
    if (!test_support::screenshotsWanted()) GTEST_SKIP() << "TOVASCO_SCREENSHOTS is not set";
    std::vector<const LibraryItem*> items;
    for (const char* section : {"shapes", "lines", "decor", "stickers"})
        for (const LibraryItem* item : libraryItemsOfSection(section)) items.push_back(item);
    // Drawing may wait for an icon set, which announces itself on this thread.
    auto future = QtConcurrent::run([&items] {
        std::vector<QImage> pictures;
        for (const LibraryItem* item : items) pictures.push_back(renderLibraryItemPicture(*item, QSize(96, 96), 0.06));
        return pictures;
    });
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const std::vector<QImage> pictures = future.result();
    const int columns = 10, cellW = 112, cellH = 126;
    // Division rounded up, so a partly filled last row gets its space: 23 items give (23 + 9) / 10
    // = 3 rows.
    const int rows = int((items.size() + columns - 1) / columns);
    QImage sheet(columns * cellW, rows * cellH, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    QFont f = QApplication::font();
    f.setPixelSize(10);
    p.setFont(f);
    for (size_t i = 0; i < items.size(); ++i) {
        // Column from the remainder, row from the quotient. Item 23 falls in column 3 of row 2, so
        // its cell starts at x = 336, y = 252.
        const int x = int(i % columns) * cellW, y = int(i / columns) * cellH;
        // The picture is 96 wide in a cell of 112, which leaves 8 on each side.
        p.fillRect(QRect(x + 8, y + 6, 96, 96), QColor("#f4f4f5"));
        p.drawImage(QPoint(x + 8, y + 6), pictures[i]);
        p.setPen(QColor("#52525b"));
        // The picture ends at y + 102, so the label's band from y + 104 to y + 122 clears it and
        // stays inside the 126 high cell. Longer labels are cut to 108 pixels.
        p.drawText(QRect(x, y + 104, cellW, 18), Qt::AlignCenter,
                   p.fontMetrics().elidedText(items[i]->label, Qt::ElideRight, cellW - 4));
    }
    // Painting on the image must be finished before it is saved.
    p.end();
    // Saving doesn't create missing folders, so the folder is made first. mkpath also succeeds
    // when it already exists.
    QDir().mkpath(test_support::screenshotFolder());
    ASSERT_TRUE(sheet.save(QDir(test_support::screenshotFolder()).filePath("library-contact-sheet.png")));
}

}  // namespace
