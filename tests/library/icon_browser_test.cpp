/*
 * Drives a real icon browser widget through its public accessors and checks its icons, controls,
 * texts, layout and signals. The icon sets are shared by the whole process and load in the
 * background, so the fixture unloads them around each test. A typical test builds a browser, calls
 * waitForSets to finish the loads and deliver their notices, then changes the search, style or
 * category and reads the result back. Checks made before waitForSets see the loading state, so
 * that order matters.
 */
#include "features/library/icon_browser.h"

#include "render/icon_sets.h"
#include "shell/primitives/primitives.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tovasco::ui;
namespace engine = tovasco::engine;

namespace {

class IconBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        applyTheme("dark");
        // The sets outlive a single test. Without this reset, a browser could be ready at
        // construction because an earlier test had loaded them, and the loading checks would
        // depend on test order.
        engine::resetIconSetsForTests();
    }
    void TearDown() override {
        engine::resetIconSetsForTests();
        // Runs notices still in the queue now, so that they don't arrive in the middle of the next
        // test.
        QCoreApplication::processEvents();
    }
};

// Waits for every pending set and delivers the queued load notices.
void waitForSets() {
    // waitForFinished blocks this thread without running its event loop, so a finished load is not
    // yet known to the browser. The processEvents calls below deliver that news.
    engine::loadOutlineIcons().waitForFinished();
    engine::loadOutlineIconCategories().waitForFinished();
    engine::loadFilledIcons().waitForFinished();
    QCoreApplication::processEvents();
    // A second pass picks up events that were posted while the first pass was handling its own.
    QCoreApplication::processEvents();
}

// The search is recursive and by type: widgets from a custom tileMaker that are not IconTiles
// don't appear here.
QList<IconTile*> tiles(const IconBrowser& browser) { return browser.grid()->findChildren<IconTile*>(); }

// Built from the browser's list of names, not from its widgets, so comparing its size with tiles()
// checks that the list and the drawn grid agree.
QStringList tileLabels(const IconBrowser& browser) {
    QStringList labels;
    for (const QString& name : browser.shownIcons()) labels.append(engine::iconDisplayName(name));
    return labels;
}

IconBrowserOptions withStyle(const QString& style) {
    IconBrowserOptions options;
    options.initialStyle = style;
    return options;
}

IconBrowserOptions withColumns(int columns) {
    IconBrowserOptions options;
    options.columns = columns;
    return options;
}

// Most tests never show the browser, so isVisible would be false for every part. isVisibleTo asks
// whether the part would appear if the browser itself were shown.
bool shown(const QWidget* part, const IconBrowser& browser) { return part->isVisibleTo(&browser); }

}  // namespace

TEST_F(IconBrowserTest, ShowsLoadingUntilTheSetsArriveThenThePopularIcons) {
    IconBrowser browser;
    EXPECT_EQ(browser.iconStyle(), "outline");
    EXPECT_EQ(browser.category(), "all");
    // Holds because SetUp unloaded the sets and no event has been processed since construction.
    // Everything down to waitForSets relies on this.
    ASSERT_FALSE(browser.isReady());
    EXPECT_TRUE(shown(browser.loadingRow(), browser));
    auto* loadingText = qobject_cast<QLabel*>(findBySlot(browser.loadingRow(), "icon-browser-loading-text"));
    ASSERT_NE(loadingText, nullptr);
    EXPECT_EQ(loadingText->text(), "Loading icons…");
    EXPECT_NE(findBySlot(browser.loadingRow(), "spinner"), nullptr);
    EXPECT_FALSE(shown(browser.hintLabel(), browser));
    EXPECT_FALSE(shown(browser.messageLabel(), browser));
    EXPECT_TRUE(tiles(browser).isEmpty());

    // Nothing but the load notice redraws the browser.
    waitForSets();
    ASSERT_TRUE(browser.isReady());
    EXPECT_FALSE(shown(browser.loadingRow(), browser));
    EXPECT_TRUE(shown(browser.hintLabel(), browser));
    EXPECT_EQ(browser.hintLabel()->text(), "Popular icons. Search or pick a category to see more.");
    EXPECT_FALSE(shown(browser.messageLabel(), browser));
    EXPECT_TRUE(shown(browser.grid(), browser));
    EXPECT_EQ(browser.grid()->accessibleName(), "Icons");
    EXPECT_EQ(browser.shownIcons(), engine::popularOutlineIcons());
    EXPECT_EQ(browser.shownIcons().size(), 32);
    EXPECT_EQ(tiles(browser).size(), 32);
}

// The icons a person sees before searching, in their order, for both styles.
TEST_F(IconBrowserTest, PopularIconsAreTheChosenThirtyTwoOfEachStyle) {
    const QStringList outline{"Heart",        "Star",     "Sparkles",  "Zap",   "Check",         "CircleCheck",
                              "ArrowRight",   "ArrowUpRight", "Play",  "Music", "Camera",        "Sun",
                              "Moon",         "Flame",    "Rocket",    "Gift",  "ShoppingCart",  "Tag",
                              "ThumbsUp",     "Smile",    "MessageCircle", "Bell", "Mail",       "Phone",
                              "MapPin",       "Calendar", "Clock",     "Trophy", "Crown",        "Coffee",
                              "Leaf",         "Globe"};
    const QStringList filled{"Heart",      "Star",       "Sparkle",  "Lightning", "Check",      "CheckCircle",
                             "ArrowRight", "ArrowUpRight", "Play",   "MusicNote", "Camera",     "Sun",
                             "Moon",       "Fire",       "Rocket",   "Gift",      "ShoppingCart", "Tag",
                             "ThumbsUp",   "Smiley",     "ChatCircle", "Bell",    "Envelope",   "Phone",
                             "MapPin",     "Calendar",   "Clock",    "Trophy",    "Crown",      "Coffee",
                             "Leaf",       "Globe"};
    // The sets are loaded before the browser exists, which covers construction with the icons
    // already at hand. The loading test covers the other order, where they arrive later.
    waitForSets();
    IconBrowser browser;
    EXPECT_EQ(browser.shownIcons(), outline);
    browser.setIconStyle("fill");
    // The first wait already loaded both styles. This one delivers whatever the style switch may
    // have queued.
    waitForSets();
    EXPECT_EQ(browser.shownIcons(), filled);
}

TEST_F(IconBrowserTest, ControlsCarryTheirNames) {
    IconBrowser browser;
    waitForSets();
    EXPECT_EQ(browser.styleToggle()->accessibleName(), "Icon style");
    // A fatal check, because the lines below index entries 0 and 1.
    ASSERT_EQ(browser.styleToggle()->items().size(), 2);
    EXPECT_EQ(browser.styleToggle()->items()[0]->text(), "Outline");
    EXPECT_EQ(browser.styleToggle()->items()[1]->text(), "Filled");
    EXPECT_EQ(browser.styleToggle()->value(), "outline");
    EXPECT_EQ(browser.searchField()->accessibleName(), "Search icons");
    EXPECT_EQ(browser.searchField()->placeholderText(), "Search");
    EXPECT_EQ(browser.categorySelect()->accessibleName(), "Icon category");
    // The outline set has no category data: only the catch-all entry.
    ASSERT_EQ(browser.categorySelect()->count(), 1);
    EXPECT_EQ(browser.categorySelect()->itemText(0), "All categories");
    EXPECT_EQ(browser.categorySelect()->value(), "all");
}

TEST_F(IconBrowserTest, SearchKeepsOnlyIconsHoldingEveryWord) {
    IconBrowser browser;
    waitForSets();
    // Typing goes through the field and must reach searchText(). The setSearchText call further
    // down goes the other way and must show up in the field.
    QTest::keyClicks(browser.searchField(), "arrow up");
    EXPECT_EQ(browser.searchText(), "arrow up");
    const QStringList labels = tileLabels(browser);
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_LE(labels.size(), IconBrowser::resultLimit);
    EXPECT_EQ(tiles(browser).size(), labels.size());
    for (const QString& label : labels) {
        // Each word is looked for on its own, in lower case and anywhere in the label, so the
        // words need not be adjacent or in the typed order.
        EXPECT_TRUE(label.toLower().contains("arrow") && label.toLower().contains("up")) << label.toStdString();
    }
    EXPECT_TRUE(browser.shownIcons().contains("ArrowUpRight"));
    EXPECT_FALSE(shown(browser.hintLabel(), browser));
    EXPECT_FALSE(shown(browser.messageLabel(), browser));

    // A broad search stops at the browser's limit, not the library's 120.
    browser.setSearchText("e");
    // The letter matches more icons than fit, so the count has to equal the limit exactly. A
    // smaller number would mean the cut came too early.
    EXPECT_EQ(browser.shownIcons().size(), IconBrowser::resultLimit);
    EXPECT_EQ(browser.searchField()->text(), "e");
}

TEST_F(IconBrowserTest, SaysWhenNothingMatches) {
    IconBrowser browser;
    waitForSets();
    browser.setSearchText("zzzz");
    EXPECT_TRUE(shown(browser.messageLabel(), browser));
    EXPECT_EQ(browser.messageLabel()->text(), "No icons match “zzzz”.");
    EXPECT_FALSE(shown(browser.hintLabel(), browser));
    // The grid is hidden as well as emptied, which leaves its place to the message.
    EXPECT_FALSE(shown(browser.grid(), browser));
    EXPECT_TRUE(tiles(browser).isEmpty());

    // Clearing the search brings the popular icons and the hint back.
    browser.setSearchText("");
    EXPECT_FALSE(shown(browser.messageLabel(), browser));
    EXPECT_TRUE(shown(browser.hintLabel(), browser));
    EXPECT_EQ(tiles(browser).size(), 32);
}

TEST_F(IconBrowserTest, FilledCategoryNarrowsAndSwitchingBackToOutlineResetsIt) {
    IconBrowser browser(withStyle("fill"));
    waitForSets();
    ASSERT_TRUE(browser.isReady());
    EXPECT_EQ(browser.shownIcons(), engine::popularFilledIcons());

    const std::vector<engine::IconCategory> categories = engine::iconCategories("fill");
    ASSERT_FALSE(categories.empty());
    Select* select = browser.categorySelect();
    // One more than the categories, for the "All categories" entry at index 0. Category i of the
    // set therefore sits at index i + 1, which is why index 1 is compared with categories[0].
    ASSERT_EQ(select->count(), static_cast<int>(categories.size()) + 1);
    EXPECT_EQ(select->itemText(0), "All categories");
    EXPECT_EQ(select->itemText(1), categories[0].title);

    // Choosing a category from the list, as the user does.
    const QString id = categories[0].id;
    select->setCurrentIndex(1);
    // Selecting an index from code is not a user's choice, so the test sends the signal itself to
    // take the browser down the same path. The value must be read after setCurrentIndex.
    Q_EMIT select->valueChanged(select->value());
    EXPECT_EQ(browser.category(), id);
    EXPECT_FALSE(shown(browser.hintLabel(), browser));
    const engine::FilledIconSetPtr set = engine::getFilledIcons();
    // Icons store their categories as positions in the set's category list, not as ids, so the id
    // is turned into its position before the comparison.
    const int index = static_cast<int>(set->categories.indexOf(id));
    ASSERT_FALSE(browser.shownIcons().isEmpty());
    for (const QString& name : browser.shownIcons()) {
        const auto& own = set->icons.value(name).categories;
        // An icon may belong to several categories. It is enough that the chosen one is among
        // them.
        EXPECT_NE(std::find(own.begin(), own.end(), index), own.end()) << name.toStdString();
    }

    // Back to outline: category reset, only the catch-all entry, popular icons.
    browser.styleToggle()->item("outline")->click();
    EXPECT_EQ(browser.iconStyle(), "outline");
    EXPECT_EQ(browser.category(), "all");
    waitForSets();
    EXPECT_EQ(select->count(), 1);
    EXPECT_EQ(select->value(), "all");
    EXPECT_TRUE(shown(browser.hintLabel(), browser));
    EXPECT_EQ(browser.shownIcons(), engine::popularOutlineIcons());

    // And to filled again: the whole list, from "all".
    browser.styleToggle()->item("fill")->click();
    EXPECT_EQ(browser.category(), "all");
    // There is no wait after this click: the filled set was loaded by the first waitForSets, so
    // the list must be complete as soon as the click returns.
    EXPECT_EQ(select->count(), static_cast<int>(categories.size()) + 1);
    EXPECT_EQ(select->value(), "all");
}

TEST_F(IconBrowserTest, PressingTheChosenStyleKeepsIt) {
    IconBrowser browser;
    waitForSets();
    // A click on the pressed button of a toggle could release it and leave no style chosen. The
    // browser must always keep one.
    browser.styleToggle()->item("outline")->click();
    EXPECT_EQ(browser.iconStyle(), "outline");
    EXPECT_EQ(browser.styleToggle()->value(), "outline");
}

TEST_F(IconBrowserTest, UnknownFilledCategoryListsNothing) {
    IconBrowser browser(withStyle("fill"));
    waitForSets();
    browser.setCategory("no-such-category");
    EXPECT_TRUE(browser.shownIcons().isEmpty());
    EXPECT_TRUE(tiles(browser).isEmpty());
    // With no search text there is nothing to quote, so the message is the short form, unlike the
    // one for "zzzz".
    EXPECT_EQ(browser.messageLabel()->text(), "No icons match.");
    EXPECT_TRUE(shown(browser.messageLabel(), browser));
}

TEST_F(IconBrowserTest, GridHasSixColumnsOnlyWhenAskedForSix) {
    // Pairs of the columns asked for and the columns used. Only 6 is taken as asked; 5, 0 and 8
    // fall back to 4, just as 4 itself gives 4.
    const std::pair<int, int> cases[] = {{6, 6}, {4, 4}, {5, 4}, {0, 4}, {8, 4}};
    for (const auto& [asked, expected] : cases) {
        IconBrowser browser(withColumns(asked));
        waitForSets();
        EXPECT_EQ(browser.columns(), expected) << asked;
        auto* layout = qobject_cast<QGridLayout*>(browser.grid()->layout());
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->columnCount(), expected) << asked;
        // The first tile of the second row is the one after a full row.
        QWidget* tile = layout->itemAtPosition(1, 0)->widget();
        ASSERT_NE(tile, nullptr);
        // Names count from 0, so the first name of row two has the index of the column count: with
        // 4 columns it is popular icon 4, "Check", and with 6 it is icon 6, "ArrowRight".
        EXPECT_EQ(static_cast<IconTile*>(tile)->name(), engine::popularOutlineIcons()[expected]) << asked;
    }
}

TEST_F(IconBrowserTest, DefaultTileShowsTheIconAndSendsPicked) {
    IconBrowser browser(withStyle("fill"));
    waitForSets();
    // Must be attached before the click, since a spy records only what is emitted after it was
    // made. Each record holds the icon name first and the style second.
    QSignalSpy spy(&browser, &IconBrowser::picked);
    const QList<IconTile*> all = tiles(browser);
    ASSERT_FALSE(all.isEmpty());
    IconTile* heart = nullptr;
    for (IconTile* t : all)
        if (t->name() == "Heart") heart = t;
    ASSERT_NE(heart, nullptr);
    EXPECT_EQ(heart->toolTip(), "Heart");
    EXPECT_EQ(heart->accessibleName(), "Heart");
    EXPECT_FALSE(heart->icon().isNull());
    heart->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), "Heart");
    EXPECT_EQ(spy[0][1].toString(), "fill");
}

TEST_F(IconBrowserTest, TileMakerGetsNameLabelAndMarkup) {
    std::vector<IconTileInfo> made;
    IconBrowserOptions options;
    // The lambda writes into made by reference and runs on every redraw. made is declared before
    // the browser, so it is destroyed after it and stays valid for late redraws.
    options.tileMaker = [&made](const IconTileInfo& info) -> QWidget* {
        made.push_back(info);
        return new QLabel(info.label);
    };
    IconBrowser browser(options);
    waitForSets();
    // Drops the records of the popular icons drawn at load time, leaving only the tiles of the
    // search below.
    made.clear();
    browser.setSearchText("arrow up right");
    ASSERT_FALSE(made.empty());
    const QString color = browser.palette().color(QPalette::WindowText).name();
    for (const IconTileInfo& info : made) {
        EXPECT_EQ(info.style, "outline");
        EXPECT_EQ(info.label, engine::iconDisplayName(info.name));
        EXPECT_EQ(info.markup, engine::iconSvgMarkup(info.name, color, 2, "outline").value());
        EXPECT_TRUE(info.markup.contains("stroke-width=\"2\"")) << info.markup.toStdString();
        EXPECT_TRUE(info.markup.contains(color)) << info.markup.toStdString();
    }
    // Tiles of the earlier list that were still children of the grid would make this count larger
    // than the number just made.
    EXPECT_EQ(browser.grid()->findChildren<QLabel*>().size(), static_cast<int>(made.size()));

    // A theme switch redraws the tiles in the new text colour.
    made.clear();
    applyTheme("light");
    QCoreApplication::processEvents();
    const QString light = browser.palette().color(QPalette::WindowText).name();
    // If both themes had the same text colour, finding the light one in the markup would prove
    // nothing.
    ASSERT_NE(light, color);
    ASSERT_FALSE(made.empty());
    // The last record belongs to the latest redraw, so it carries the final colour even if the
    // switch caused more than one.
    EXPECT_TRUE(made.back().markup.contains(light)) << made.back().markup.toStdString();
    applyTheme("dark");
}

TEST_F(IconBrowserTest, ForgetsItsListenerWhenDestroyed) {
    // Compared as a difference, so listeners registered elsewhere don't disturb the test.
    const size_t before = engine::iconSetsListenerCount();
    auto* browser = new IconBrowser;
    EXPECT_EQ(engine::iconSetsListenerCount(), before + 1);
    delete browser;
    EXPECT_EQ(engine::iconSetsListenerCount(), before);
    // Loads finishing after the browser is gone must not reach it.
    waitForSets();
    EXPECT_EQ(engine::iconSetsListenerCount(), before);
}

TEST_F(IconBrowserTest, AutofocusPutsTheCaretInTheSearchField) {
    IconBrowserOptions options;
    options.autofocus = true;
    IconBrowser browser(options);
    browser.show();
    QApplication::setActiveWindow(&browser);
    QCoreApplication::processEvents();
    // focusWidget() on a window names the child that has focus or would get it on activation, so
    // this doesn't depend on the platform really activating the window.
    EXPECT_EQ(browser.focusWidget(), browser.searchField());
    browser.hide();
}

TEST_F(IconBrowserTest, NothingFoundKeepsTheControlsAndTheMessageAtTheTop) {
    IconBrowser browser;
    browser.resize(300, 600);
    // Shown so that the layout assigns real positions. The geometry checks below need them.
    browser.show();
    waitForSets();
    browser.setSearchText("zzzz");
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown(browser.messageLabel(), browser));
    const QRect toggle = browser.styleToggle()->geometry();
    const QRect search = browser.searchField()->geometry();
    const QRect category = browser.categorySelect()->geometry();
    const QRect message = browser.messageLabel()->geometry();
    EXPECT_EQ(toggle.top(), 12) << "padded from the edge";
    EXPECT_EQ(search.left(), 12);
    // QRect's right and bottom are the last pixel inside. In a 300 wide browser with 12 of
    // padding, the field runs from 12 to 300 - 1 - 12 = 287.
    EXPECT_EQ(search.right(), browser.width() - 1 - 12);
    // bottom() + 1 is the first row below the toggle, and 8 is the gap between the controls.
    EXPECT_EQ(search.top(), toggle.bottom() + 1 + 8);
    EXPECT_EQ(category.top(), search.bottom() + 1 + 8);
    EXPECT_EQ(message.top(), category.bottom() + 1 + 8) << "the message right under the controls";
    EXPECT_LE(message.height(), 2 * browser.messageLabel()->fontMetrics().height()) << "not stretched";

    // With icons the grid takes the rest of the height.
    browser.setSearchText("");
    QCoreApplication::processEvents();
    ASSERT_FALSE(browser.shownIcons().isEmpty());
    // The grid lies two levels inside the area that the layout stretches, so the area is measured
    // rather than the grid. At height 600 its last row is 587.
    const QWidget* area = browser.grid()->parentWidget()->parentWidget();
    EXPECT_EQ(area->geometry().bottom(), browser.height() - 1 - 12);
}

// Inherits SetUp and TearDown from the plain fixture, so each theme starts with unloaded sets. The
// test then replaces the dark theme with its own.
class IconBrowserScreenshots : public IconBrowserTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(IconBrowserScreenshots, PopularSearchAndNothingFound) {
    applyTheme(GetParam());
    const QString theme = GetParam();
    for (const char* style : {"outline", "fill"}) {
        IconBrowser browser(withStyle(style));
        browser.resize(300, 520);
        browser.show();
        waitForSets();
        tovasco::test_support::saveScreenshot(&browser, QString("icon-browser-%1-%2").arg(style, theme));
        if (QString(style) == "outline") {
            browser.setSearchText("arrow");
            QCoreApplication::processEvents();
            tovasco::test_support::saveScreenshot(&browser, "icon-browser-search-" + theme);
            browser.setSearchText("zzzz");
            QCoreApplication::processEvents();
            tovasco::test_support::saveScreenshot(&browser, "icon-browser-nothing-found-" + theme);
        }
    }
    // The loop above has loaded the sets, and a browser made now would be ready at once. Unloading
    // them brings back the loading row for the last picture.
    engine::resetIconSetsForTests();
    IconBrowser loading;
    loading.resize(300, 320);
    loading.show();
    tovasco::test_support::saveScreenshot(&loading, "icon-browser-loading-" + theme);
    // Comes after the picture, because delivering the load notices ends the loading state.
    waitForSets();
    applyTheme("dark");
}

// Names the runs after their theme, "dark" and "light", instead of by number.
INSTANTIATE_TEST_SUITE_P(Themes, IconBrowserScreenshots, ::testing::Values("dark", "light"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
