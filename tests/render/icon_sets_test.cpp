/*
 * Checks the loading, searching, picture cache and drawing of two icon sets, outline and filled.
 * Icons can be had as SVG text or as decoded images, and both need their set in memory. A request
 * for an image starts the load and returns a null image until the set is there, while a request
 * for text leaves the set unloaded. Loaded sets, load counts and cached pictures are shared by the
 * whole process, so the fixture resets them around each of its tests. The last tests draw icon
 * layers through the compositor and check single pixels.
 */
#include "render/icon_sets.h"

#include "document/edit.h"
#include "document/factories.h"
#include "render/compositor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>

using namespace tovasco::engine;
namespace m = tovasco::model;

namespace {

// The cache sizes and load counts below are absolute numbers, which holds only because the fixture
// starts from empty state.
class IconSets : public ::testing::Test {
protected:
    void SetUp() override { resetIconSetsForTests(); }
    void TearDown() override { resetIconSetsForTests(); }

    // result() blocks until the future has its value, so calling outline() or filled() also serves
    // as the step that makes a set ready for the calls that follow.
    static OutlineIconSetPtr outline() { return loadOutlineIcons().result(); }
    static FilledIconSetPtr filled() { return loadFilledIcons().result(); }
};

// Counts pixels that are nearly opaque and nearly pure red; each test adds 0 or 1. pixelColor
// undoes the premultiplication, so a faint rim pixel still reads as red and only the alpha limit
// leaves it out.
int redPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.alpha() > 200 && c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    return n;
}

}  // namespace

TEST_F(IconSets, SetsLoadFromTheCompiledInData) {
    const OutlineIconSetPtr o = outline();
    ASSERT_TRUE(o);
    EXPECT_GT(o->names.size(), 1500);
    // The list gives the order and the map the lookup; equal sizes rule out a name listed twice.
    EXPECT_EQ(o->names.size(), o->icons.size());
    for (const char* name : {"ArrowUpRight", "Building2", "ArrowUp01", "CircleCheck"})
        EXPECT_TRUE(o->icons.contains(name)) << name;
    EXPECT_EQ(getOutlineIcons(), o);

    const FilledIconSetPtr f = filled();
    ASSERT_TRUE(f);
    EXPECT_GT(f->names.size(), 1500);
    EXPECT_EQ(f->categories.size(), 18);
    EXPECT_EQ(f->categories.front(), "arrows");
    EXPECT_TRUE(f->categories.contains("technology & development"));
    ASSERT_TRUE(f->icons.contains("YoutubeLogo"));
    const FilledIcon& yt = f->icons["YoutubeLogo"];
    QStringList cats;
    // An icon stores its categories as indices into the set's category list, not as text, so they
    // must be mapped back before comparing.
    for (int i : yt.categories) cats.push_back(f->categories[i]);
    EXPECT_EQ(cats, QStringList({"brands", "communications", "media"}));
    EXPECT_TRUE(yt.tags.contains("social media"));
    EXPECT_TRUE(yt.markup.startsWith("<path"));

    // Every popular icon is in the pinned sets.
    EXPECT_EQ(searchOutlineIcons(*o, ""), popularOutlineIcons());
    // A query of spaces alone counts as empty, and an empty query without a category gives the
    // popular list.
    EXPECT_EQ(searchFilledIcons(*f, "  "), popularFilledIcons());
    EXPECT_EQ(popularOutlineIcons().size(), 32);
    EXPECT_EQ(popularFilledIcons().size(), 32);

    // No published package carries the outline category data.
    const OutlineIconCategoriesPtr c = loadOutlineIconCategories().result();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->categories.empty());
    EXPECT_TRUE(iconCategories("outline").empty());
}

TEST_F(IconSets, MarkupText) {
    // Before its set is loaded an icon has no markup, even under a valid name.
    EXPECT_FALSE(iconSvgMarkup("CirclePlus", "#ff0000", 1.5));
    outline();
    filled();
    EXPECT_EQ(iconSvgMarkup("CirclePlus", "#ff0000", 1.5),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"96\" viewBox=\"0 0 24 24\" "
              "fill=\"none\" stroke=\"#ff0000\" stroke-width=\"1.5\" stroke-linecap=\"round\" "
              "stroke-linejoin=\"round\"><circle cx=\"12\" cy=\"12\" r=\"10\"/><path d=\"M8 12h8\"/>"
              "<path d=\"M12 8v8\"/></svg>");
    // The width of 7 appears nowhere in the expected text: filled icons have no stroke, and their
    // view box is 256 units wide instead of 24.
    EXPECT_EQ(iconSvgMarkup("Heart", "#00ff00", 7, "fill"),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"96\" viewBox=\"0 0 256 256\" "
              "fill=\"#00ff00\"><path d=\"M240,102c0,70-103.79,126.66-108.21,129a8,8,0,0,1-7.58,0C119.79,228.66,"
              "16,172,16,102A62.07,62.07,0,0,1,78,40c20.65,0,38.73,8.88,50,23.89C139.27,48.88,157.35,40,178,40A62."
              "07,62.07,0,0,1,240,102Z\"/></svg>");
    // Attribute values are escaped.
    const auto escaped = iconSvgMarkup("Minus", "a\"<&b", 2);
    ASSERT_TRUE(escaped);
    EXPECT_TRUE(escaped->contains("stroke=\"a&quot;&lt;&amp;b\"")) << escaped->toStdString();
    EXPECT_TRUE(iconSvgMarkup("Heart", "x\"y", 2, "fill")->contains("fill=\"x&quot;y\""));
    // Unknown names and names of the other set.
    EXPECT_FALSE(iconSvgMarkup("NoSuchIcon", "#000000", 2));
    // Lightning exists only as a filled icon and Zap is not one, so a style must not fall back to
    // the other set.
    EXPECT_FALSE(iconSvgMarkup("Lightning", "#000000", 2, "outline"));
    EXPECT_FALSE(iconSvgMarkup("Zap", "#000000", 2, "fill"));
}

TEST_F(IconSets, MarkupNeverLoadsButPicturesDo) {
    EXPECT_FALSE(iconSvgMarkup("Heart", "#ff0000", 2));
    EXPECT_FALSE(iconSvgMarkup("Heart", "#ff0000", 2, "fill"));
    // The reset returns how many loads were started since the previous one. Zero shows that the
    // two markup requests started none.
    EXPECT_EQ(resetIconSetsForTests(), 0);

    // The image is null because the set is not in memory yet, but the request has started its
    // load, which the next count shows.
    EXPECT_TRUE(iconImage("Heart", "#ff0000", 2).isNull());
    EXPECT_EQ(resetIconSetsForTests(), 1);
    EXPECT_TRUE(iconImage("Heart", "#ff0000", 2, "fill").isNull());
    // The filled picture must start the filled set alone; the outline load from above was dropped
    // by the reset in between.
    EXPECT_FALSE(getOutlineIcons());
    EXPECT_EQ(resetIconSetsForTests(), 1);
}

// The load is started on a second thread, while the listener must run on the thread of the
// application object. That thread is blocked or busy until loop.exec(), so the call can only
// arrive there.
TEST_F(IconSets, ListenersAreToldOnTheApplicationThread) {
    QCoreApplication::processEvents();  // calls still queued by earlier loads
    int calls = 0;
    bool onAppThread = true;
    QEventLoop loop;
    const auto remove = onIconSetsLoaded([&] {
        ++calls;
        // Once false the flag stays false, so a single call on a wrong thread is enough to fail
        // the test.
        onAppThread = onAppThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        loop.quit();
    });
    int otherCalls = 0;
    const auto removeOther = onIconSetsLoaded([&] { ++otherCalls; });
    // Removed before any load starts, so its count must stay 0 when the other listener is told.
    removeOther();
    // Started from another thread, as an export would.
    std::thread([] { iconImage("Heart", "#ff0000", 2, "fill"); }).join();
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);  // only when the listener never runs
    // Calls queued for this thread are delivered only while an event loop runs. Joining the thread
    // above waits for the picture request to return, not for the load to end.
    loop.exec();
    // The listener holds references to locals of this test, so it must be gone before they are.
    remove();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onAppThread);
    EXPECT_EQ(otherCalls, 0);
    EXPECT_TRUE(getFilledIcons());
    // Later loads share the finished result.
    EXPECT_EQ(loadFilledIcons().result(), getFilledIcons());
    // The picture request and the later loadFilledIcons() together count as one load.
    EXPECT_EQ(resetIconSetsForTests(), 1);
}

TEST_F(IconSets, PicturesAreCachedPerNameColourAndWidth) {
    outline();
    filled();
    const QImage red = iconImage("Square", "#ff0000", 2);
    ASSERT_FALSE(red.isNull());
    // The picture is square and its size does not depend on the stroke width or the colour.
    EXPECT_EQ(red.size(), QSize(iconPictureSize, iconPictureSize));
    EXPECT_GT(redPixels(red), 100);
    EXPECT_EQ(iconPictureCacheSize(), 1);
    EXPECT_FALSE(iconImage("Square", "#0000ff", 2).isNull());
    EXPECT_EQ(iconPictureCacheSize(), 2);
    iconImage("Square", "#ff0000", 2);
    EXPECT_EQ(iconPictureCacheSize(), 2);
    // Copies of a QImage that share their data have the same cacheKey, and a newly decoded image
    // gets another one. Equal keys therefore prove that the cached picture was handed out again.
    EXPECT_EQ(iconImage("Square", "#ff0000", 2).cacheKey(), red.cacheKey());
    iconImage("Square", "#ff0000", 3);
    EXPECT_EQ(iconPictureCacheSize(), 3);
    // Filled pictures ignore the stroke width.
    const QImage heart = iconImage("Heart", "#ff0000", 2, "fill");
    iconImage("Heart", "#ff0000", 9, "fill");
    // Three outline squares (red, blue, and red at width 3) plus one heart: widths 2 and 9 share
    // an entry, so the count is 4 and not 5.
    EXPECT_EQ(iconPictureCacheSize(), 4);
    EXPECT_GT(redPixels(heart), 3000);
    // Unknown names give nothing and are not cached.
    EXPECT_TRUE(iconImage("NoSuchIcon", "#ff0000", 2).isNull());
    EXPECT_EQ(iconPictureCacheSize(), 4);
}

// The last two digits of the colour are its alpha: 0x80 is 128 of 255. The sampled point lies
// inside the filled square, away from its smooth edges.
TEST_F(IconSets, TranslucentColoursKeepTheirAlpha) {
    filled();
    const QImage half = iconImage("Square", "#ff000080", 2, "fill");
    ASSERT_FALSE(half.isNull());
    const QColor c = half.pixelColor(48, 48);
    EXPECT_NEAR(c.alpha(), 128, 2);
    EXPECT_EQ(c.red(), 255);
    EXPECT_EQ(c.green(), 0);
}

TEST_F(IconSets, PicturesFromSeveralThreads) {
    // The set must be loaded first, or the threads would get null images and nothing would be
    // cached.
    outline();
    std::vector<std::thread> threads;
    std::vector<qint64> keys(8);
    // Each thread writes only its own element and the vector is never resized meanwhile, so the
    // keys need no lock.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([i, &keys] { keys[i] = iconImage("Star", "#ff0000", 2).cacheKey(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(iconPictureCacheSize(), 1);
    // Even threads that ask at the same moment must end up with one shared picture, whichever of
    // them decoded it.
    for (qint64 k : keys) EXPECT_EQ(k, keys[0]);
}

TEST_F(IconSets, OutlineSearch) {
    const OutlineIconSetPtr set = outline();
    // The query is split at spaces and case is ignored; each word must occur somewhere in the
    // display name. "ArrowUpRight" reads "arrow up right" and matches, "ArrowRight" lacks "up".
    const QStringList found = searchOutlineIcons(*set, "Arrow  UP", 1000);
    QStringList expected;
    for (const QString& name : set->names) {
        const QString label = iconDisplayName(name).toLower();
        if (label.contains("arrow") && label.contains("up")) expected.push_back(name);
    }
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(found.contains("ArrowUpRight"));
    EXPECT_FALSE(found.contains("ArrowRight"));

    // Limits: 120 by default, 240 in the browser; the scan keeps the set's order.
    const QStringList all = searchOutlineIcons(*set, "e", 100000);
    ASSERT_GT(all.size(), 240);
    EXPECT_EQ(searchOutlineIcons(*set, "e"), all.mid(0, 120));
    EXPECT_EQ(searchOutlineIcons(*set, "e", 240), all.mid(0, 240));

    // A category with the (empty) category data loaded matches nothing; before
    // that data is loaded the category is not a filter.
    EXPECT_EQ(searchOutlineIcons(*set, "arrow up", 1000, QString("arrows")), expected);
    loadOutlineIconCategories().waitForFinished();
    EXPECT_TRUE(searchOutlineIcons(*set, "arrow up", 1000, QString("arrows")).isEmpty());
}

TEST_F(IconSets, FilledSearchAndCategories) {
    const FilledIconSetPtr set = filled();
    const QStringList found = searchFilledIcons(*set, "arrow up", 1000);
    ASSERT_FALSE(found.isEmpty());
    for (const QString& name : found) {
        // A filled icon matches on its display name and tags together, so one word may come from
        // the name and the other from a tag.
        const QString text = (iconDisplayName(name) + " " + set->icons[name].tags.join(" ")).toLower();
        EXPECT_TRUE(text.contains("arrow") && text.contains("up")) << name.toStdString();
    }
    EXPECT_TRUE(found.contains("ArrowUpRight"));
    // Tags are searched too: "Lightning" is tagged "thunderbolt".
    EXPECT_TRUE(searchFilledIcons(*set, "thunderbolt", 1000).contains("Lightning"));

    EXPECT_TRUE(searchFilledIcons(*set, "", 240, QString("no such category")).isEmpty());
    EXPECT_TRUE(searchFilledIcons(*set, "heart", 240, QString("Arrows")).isEmpty());
    // With a category an empty query lists that category instead of the popular icons: more than
    // 50 names come back, where the popular list has 32.
    const QStringList arrows = searchFilledIcons(*set, "", 1000, QString("arrows"));
    ASSERT_GT(arrows.size(), 50);
    const int arrowsIndex = int(set->categories.indexOf("arrows"));
    for (const QString& name : arrows) {
        const auto& cats = set->icons[name].categories;
        EXPECT_NE(std::find(cats.begin(), cats.end(), arrowsIndex), cats.end()) << name.toStdString();
    }
    // The limit applies to a category listing as well.
    EXPECT_EQ(searchFilledIcons(*set, "", 120, QString("arrows")).size(), 120);

    const auto categories = iconCategories("fill");
    ASSERT_EQ(categories.size(), 18);
    EXPECT_EQ(categories[0].id, "arrows");
    EXPECT_EQ(categories[0].title, "Arrows");
    const auto tech = std::find_if(categories.begin(), categories.end(),
                                   [](const IconCategory& c) { return c.id == "technology & development"; });
    ASSERT_NE(tech, categories.end());
    // The title is the id with its first letter in upper case; the id itself is what the search
    // takes as its category.
    EXPECT_EQ(tech->title, "Technology & development");
}

// A word starts at a capital or digit that follows a lower-case letter, and all but the first
// letter become lower case. Letters straight after a digit stay with it ("3d"), and a run of
// capitals is not split ("ABC" gives "Abc"). No set has to be loaded for this.
TEST(IconNames, DisplayNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"ArrowUpRight", "Arrow up right"}, {"Building2", "Building 2"}, {"ArrowUp01", "Arrow up 01"},
        {"Heart", "Heart"},                 {"Dice6", "Dice 6"},        {"Clock10", "Clock 10"},
        {"Axis3dX", "Axis 3d x"},           {"ABC", "Abc"},             {"", ""},
    };
    for (const auto& [name, label] : cases) EXPECT_EQ(iconDisplayName(name), label) << name;
}

TEST_F(IconSets, PreloadIcons) {
    // Before the sets are loaded: the future finishes once they are and the
    // pictures are decoded.
    QFuture<void> pending = preloadIcons({{"Heart", "#ff0000", 2, "outline"}, {"Heart", "#ff0000", 2, "fill"}});
    // waitForFinished() runs no event loop here, so neither loading nor decoding may depend on a
    // call queued for this thread, or the wait would never end.
    pending.waitForFinished();
    EXPECT_TRUE(getOutlineIcons());
    EXPECT_TRUE(getFilledIcons());
    EXPECT_EQ(iconPictureCacheSize(), 2);
    EXPECT_FALSE(iconImage("Heart", "#ff0000", 2).isNull());

    // With the sets loaded an unknown name (or nothing at all) is ready at once.
    EXPECT_TRUE(preloadIcons({{"NoSuchIcon", "#ff0000", 2, "outline"}, {"Nope", "#000000", 2, "fill"}}).isFinished());
    EXPECT_TRUE(preloadIcons({}).isFinished());
    EXPECT_EQ(iconPictureCacheSize(), 2);
}

TEST_F(IconSets, IconLayerDrawnByTheCompositor) {
    // Builds an icon layer in a 40 × 40 box whose top is at y = 20. With x = 5 the middle is at
    // (25, 40), with x = 55 at (75, 40).
    auto icon = [](const char* id, const char* name, const char* style, double x, const char* color) {
        m::Layer l;
        l.id = id;
        l.name = id;
        l.type = m::LayerType::Icon;
        l.x = x;
        l.y = 20;
        l.width = 40;
        l.height = 40;
        l.iconName = name;
        l.iconStyle = QString(style);
        l.iconStrokeWidth = 3;
        l.fill = m::Fill::solid(color);
        return m::freeze(std::move(l));
    };
    const auto p = m::createProject([&](m::Project& pr) {
        pr.canvas.width = 100;
        pr.canvas.height = 100;
        pr.frames = {m::createFrame([&](m::Frame& f) {
            f.id = "f";
            f.durationMs = 1000;
            f.background = m::Fill::solid("#ffffff");
            f.layers = {icon("a", "Circle", "fill", 5, "#ff0000"), icon("b", "Minus", "outline", 55, "#0000ff")};
        })};
    });
    // Neither set is loaded at this point, and an icon whose set is still loading has no picture,
    // so the frame may only be rendered after this wait.
    preloadIcons({{"Circle", "#ff0000", 3, "fill"}, {"Minus", "#0000ff", 3, "outline"}}).waitForFinished();
    ProjectCompositor compositor;
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    renderProjectImage(compositor, *p, 0, image, {});
    // The filled disc fills the middle of its box; the stroke of the minus
    // crosses the middle of its box; outside the boxes only the background.
    EXPECT_EQ(image.pixelColor(25, 40), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(75, 40), QColor(0, 0, 255));
    // Inside the box of the minus but 10 px above its stroke. A width of 3 in a view box of 24 is
    // 5 px in a 40 px box, so the stroke does not reach this pixel.
    EXPECT_EQ(image.pixelColor(75, 30), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(6, 21), QColor(255, 255, 255));  // corner of the disc's box
    EXPECT_EQ(image.pixelColor(50, 90), QColor(255, 255, 255));
}

TEST_F(IconSets, LargeIconsAreDrawnSharp) {
    filled();
    // Up to the picture's own size the picture itself; above, the next size.
    EXPECT_EQ(iconImageAtSize("Square", "#ff0000", 2, "fill", 90).width(), iconPictureSize);
    // The sizes fit doubling from 96 until the wanted size is covered, with a ceiling of 2048: 97
    // needs 192, 500 passes 384 and takes 768, 1600 passes 1536 and would take 3072, so it gets
    // 2048.
    EXPECT_EQ(iconImageAtSize("Square", "#ff0000", 2, "fill", 97).width(), 192);
    EXPECT_EQ(iconImageAtSize("Square", "#ff0000", 2, "fill", 500).width(), 768);
    EXPECT_EQ(iconImageAtSize("Square", "#ff0000", 2, "fill", 1600).width(), 2048);
    EXPECT_EQ(iconImageAtSize("Square", "#ff0000", 2, "fill", 9000).width(), 2048);
    EXPECT_TRUE(iconImageAtSize("NoSuchIcon", "#ff0000", 2, "fill", 500).isNull());

    // A 400 px disc drawn by the compositor has a crisp rim: from inside to
    // outside its edge the colour changes within two pixels.
    m::Layer l;
    l.id = "disc";
    l.type = m::LayerType::Icon;
    l.width = l.height = 400;
    l.iconName = "Circle";
    l.iconStyle = QString("fill");
    l.fill = m::Fill::solid("#000000");
    const auto p = m::createProject([&](m::Project& pr) {
        pr.canvas.width = pr.canvas.height = 400;
        pr.frames = {m::createFrame([&](m::Frame& f) {
            f.background = m::Fill::solid("#ffffff");
            f.layers = {m::freeze(l)};
        })};
    });
    ProjectCompositor compositor;
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    renderProjectImage(compositor, *p, 0, image, {});
    // The middle row crosses the rim twice, so a limit of 4 allows two soft pixels on each side. A
    // 96 px picture stretched to 400 px would spread every source pixel over about four.
    int soft = 0;  // grey pixels along the middle row
    for (int x = 0; x < 400; ++x) {
        const int g = qGray(image.pixel(x, 200));
        if (g > 30 && g < 225) ++soft;
    }
    EXPECT_LE(soft, 4) << "the rim is blurred over " << soft << " pixels";
}
