// The brand kit: its limits and sentences, what is stored and read back,
// and using its colours, fonts and logos in a project.
#include "document/arrange.h"
#include "document/factories.h"
#include "document/layer_tree.h"
#include "files/brand_kit.h"
#include "files/storage.h"
#include "media/media_fixtures.h"
#include "support/engine_stores.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tovasco::engine;
namespace model = tovasco::model;

namespace {

// Reads real font bytes from the DejaVu folder on the machine running the tests. If the file is
// missing, EXPECT_TRUE marks the test as failed but doesn't stop it, and readAll on the unopened
// file gives no bytes, so later font failures may start here.
QByteArray dejaVu(const char* name = "DejaVuSans.ttf") {
    QFile f(QStringLiteral("/usr/share/fonts/truetype/dejavu/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Runs the change and turns a BrandKitError into its sentence, so a test can compare the wording
// directly. An empty result means the change threw nothing; an exception of another type isn't
// caught and fails the test.
QString sentenceOf(const std::function<void()>& change) {
    try {
        change();
    } catch (const BrandKitError& e) {
        return e.sentence();
    }
    return {};
}

class BrandKitTest : public tovasco::testing::EngineStoresTest {
protected:
    // The order of these three matters: the store opens its database inside dir, and kit is built
    // on keyval. They are destroyed in reverse, so the database is finished with before its folder
    // is deleted.
    QTemporaryDir dir;
    KeyvalStore keyval{dir.path() + "/keyval-store.sqlite"};
    BrandKitStore kit{keyval};

    // A second window (or the next start) reading what this one stored.
    BrandKit reread() {
        // A second store shares the database but not kit's memory, so what comes back must have
        // been written.
        BrandKitStore other(keyval);
        return other.loadBrandKit();
    }

    model::LayerPtr add(model::Layer layer) { return model::addLayer(store, ui, std::move(layer)); }
    const model::Canvas& canvas() { return store.project()->canvas; }
    // Finds the layer again by id in the active frame. Tests use it to see what the last change
    // left, because the pointer they got from add still shows the layer as it was then.
    model::LayerPtr layer(const QString& id) {
        return model::findLayer(model::getActiveFrame(store, ui)->layers, id);
    }
};

}  // namespace

// Follows one kit from first use to full, which fixes the order of the checks: is it a color, is
// it already there, is there room.
TEST_F(BrandKitTest, ColorsAreNormalisedKeptOnceAndLimited) {
    // Nothing is read when the store is built; the first change loads the kit.
    EXPECT_FALSE(kit.loaded());
    // The short form has each digit doubled and lowercased, so #ABC is kept as #aabbcc.
    EXPECT_EQ(sentenceOf([&] { kit.addBrandColor("#ABC"); }), "");
    EXPECT_TRUE(kit.loaded());
    EXPECT_EQ(kit.kit().colors, QStringList({"#aabbcc"}));
    int changes = 0;
    auto c = kit.changed.connect([&] { ++changes; });
    EXPECT_EQ(sentenceOf([&] { kit.addBrandColor("#aabbcc"); }), "");  // already there: nothing, silently
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(sentenceOf([&] { kit.addBrandColor("teal-ish"); }), "teal-ish isn't a color.");
    // Starts at 1 because #aabbcc already holds a place: i runs to 23, adding #000001 to #000017,
    // which makes 24.
    for (int i = 1; i < maxBrandColors; ++i) kit.addBrandColor(QStringLiteral("#0000%1").arg(i, 2, 16, QChar('0')));
    EXPECT_EQ(kit.kit().colors.size(), 24);
    EXPECT_EQ(sentenceOf([&] { kit.addBrandColor("#123456"); }), "A brand kit holds up to 24 colors.");
    EXPECT_EQ(sentenceOf([&] { kit.addBrandColor("#AABBCC"); }), "");  // present in a full kit: no message
    // The kit is full here, yet the answer is about the color and not the limit.
    EXPECT_EQ(sentenceOf([&] { kit.addBrandColor("not a colour"); }), "not a colour isn't a color.");
    // Removal normalises its argument too; otherwise the uppercase form would match nothing.
    kit.removeBrandColor("#AABBCC");
    EXPECT_FALSE(kit.kit().colors.contains("#aabbcc"));
    EXPECT_EQ(reread().colors, kit.kit().colors);
}

TEST_F(BrandKitTest, FontsAndLogosAreCheckedNamedAndLimited) {
    const QByteArray font = dejaVu();
    // Family and extension both come from the file name. The bytes are really a TTF, so adding a
    // font doesn't compare its content with the extension; that waits until importBrandFont.
    const BrandFont added = kit.addBrandFont({"Acme Sans.woff2", "", font, {}});
    EXPECT_EQ(added.family, "Acme Sans");
    EXPECT_EQ(added.extension, "woff2");
    EXPECT_EQ(added.fileName, "Acme Sans.woff2");
    // Nothing is left of this name once the extension and the space are gone, so a fallback family
    // is used. The uppercase extension is accepted.
    EXPECT_EQ(kit.addBrandFont({" .TTF", "", font, {}}).family, "Brand font");
    EXPECT_EQ(sentenceOf([&] { kit.addBrandFont({"logo.png", "", font, {}}); }),
              "logo.png must be a TTF, OTF, WOFF or WOFF2 font.");
    EXPECT_EQ(sentenceOf([&] { kit.addBrandFont({"empty.otf", "", QByteArray(), {}}); }), "empty.otf is empty.");
    // Two fonts are already stored, so i runs from 2 to 7 and fills the kit to 8.
    for (int i = 2; i < maxBrandFonts; ++i) kit.addBrandFont({QStringLiteral("F%1.ttf").arg(i), "", font, {}});
    EXPECT_EQ(sentenceOf([&] { kit.addBrandFont({"Ninth.ttf", "", font, {}}); }), "A brand kit holds up to 8 fonts.");
    // The file check comes before the count.
    EXPECT_EQ(sentenceOf([&] { kit.addBrandFont({"ninth.txt", "", font, {}}); }),
              "ninth.txt must be a TTF, OTF, WOFF or WOFF2 font.");

    const BrandLogo logo = kit.addBrandLogo({"Acme logo.png", "", fixtures::makeImage(40, 20), {}});
    EXPECT_EQ(logo.name, "Acme logo");
    EXPECT_EQ(logo.mime, "image/png");
    EXPECT_EQ(sentenceOf([&] { kit.addBrandLogo({"jingle.wav", "", fixtures::makeWav(0.1), {}}); }),
              "jingle.wav isn't an image. Logos can be PNG, JPG, WebP, SVG.");
    // One logo is in already; i from 1 to 19 brings the count to 20.
    for (int i = 1; i < maxBrandLogos; ++i)
        kit.addBrandLogo({QStringLiteral("L%1.png").arg(i), "", fixtures::makeImage(4, 4), {}});
    EXPECT_EQ(sentenceOf([&] { kit.addBrandLogo({"more.png", "", fixtures::makeImage(4, 4), {}}); }),
              "A brand kit holds up to 20 logos.");

    const BrandKit back = reread();
    ASSERT_EQ(back.fonts.size(), 8u);
    EXPECT_EQ(back.fonts[0].family, "Acme Sans");
    EXPECT_EQ(back.fonts[0].bytes, font);
    ASSERT_EQ(back.logos.size(), 20u);
    EXPECT_EQ(back.logos[0].bytes, logo.bytes);

    kit.removeBrandFont(added.id);
    kit.removeBrandLogo(logo.id);
    EXPECT_EQ(reread().fonts.size(), 7u);
    EXPECT_EQ(reread().logos.size(), 19u);
    // Each file has a key of its own, so dropping the entry from the record isn't enough: the
    // bytes would stay in the database with nothing naming them.
    EXPECT_FALSE(keyval.contains(QString(brandKitKey) + ":font:" + added.id));
    EXPECT_FALSE(keyval.contains(QString(brandKitKey) + ":logo:" + logo.id));
}

// The font goes in first, so a record that embedded its bytes would be far above the 1024 bytes
// allowed below.
TEST_F(BrandKitTest, AColorChangeRewritesOnlyTheSmallRecord) {
    const BrandFont font = kit.addBrandFont({"Acme.ttf", "", dejaVu(), {}});
    kit.addBrandColor("#7c3aed");
    // The files live beside the record, each under its own key.
    EXPECT_LT(*keyval.sizeOf(brandKitKey), 1024);
    EXPECT_EQ(keyval.get(QString(brandKitKey) + ":font:" + font.id), dejaVu());
}

// Needs no fixture: readBrandKit takes the record and a function that finds a file's bytes by key,
// so a lambda can stand in for the database.
TEST(BrandKitRecord, StoredRecordsAreReadWithTheirValidEntriesUpToTheLimits) {
    model::Json colors = model::Json::array();
    // Gives #000000 to #00001d. The first 24 are kept, so the last one is number 23, which is 17
    // in hex.
    for (int i = 0; i < 30; ++i) colors.push_back(QStringLiteral("#%1").arg(i, 6, 16, QChar('0')).toStdString());
    colors.push_back("#000000");  // a duplicate
    model::Json fonts = model::Json::array();
    fonts.push_back({{"id", "gone"}, {"family", "A"}, {"fileName", "A.ttf"}, {"extension", "ttf"}});  // no bytes
    // This id is a number, not a string, so the entry is dropped although the lookup would return
    // bytes for it.
    fonts.push_back({{"id", 7}, {"family", "B"}, {"fileName", "B.ttf"}, {"extension", "ttf"}});
    for (int i = 0; i < 10; ++i)
        fonts.push_back({{"id", "f" + std::to_string(i)}, {"family", "F"}, {"fileName", "F.ttf"}, {"extension", "ttf"}});
    model::Json logos = model::Json::array();
    logos.push_back({{"id", "l1"}, {"name", "Logo"}, {"fileName", "logo.png"}, {"mime", "image/png"}});
    logos.push_back({{"id", "l2"}, {"name", "No type"}, {"fileName", "x.png"}});
    logos.push_back("not a logo");
    const model::Json record{{"colors", colors}, {"fonts", fonts}, {"logos", logos}};
    // Returns the key itself as the bytes, so the check on the first font also shows which key was
    // asked for.
    const auto files = [](const QString& key) -> std::optional<QByteArray> {
        if (key.endsWith(":font:gone")) return std::nullopt;
        return key.toUtf8();
    };
    const BrandKit kit = readBrandKit(QByteArray::fromStdString(record.dump()), files);
    ASSERT_EQ(kit.colors.size(), 24);
    EXPECT_EQ(kit.colors.front(), "#000000");
    EXPECT_EQ(kit.colors.back(), "#000017");
    ASSERT_EQ(kit.fonts.size(), 8u);
    // The two bad entries before f0 are skipped without using up places: 8 of the 10 good ones
    // still fit.
    EXPECT_EQ(kit.fonts.front().id, "f0");
    EXPECT_EQ(kit.fonts.front().bytes, QByteArray(brandKitKey) + ":font:f0");
    ASSERT_EQ(kit.logos.size(), 1u);
    EXPECT_EQ(kit.logos.front().name, "Logo");

    // Text that doesn't parse, an array at the top and a number where a list belongs each give an
    // empty kit instead of an exception.
    for (const char* broken : {"", "[1,2]", "{\"colors\": 5}", "not json"}) {
        const BrandKit empty = readBrandKit(broken, files);
        EXPECT_TRUE(empty.colors.isEmpty() && empty.fonts.empty() && empty.logos.empty()) << broken;
    }
    // What is written reads back the same.
    const BrandKit again = readBrandKit(brandKitRecord(kit), files);
    EXPECT_EQ(again.colors, kit.colors);
    EXPECT_EQ(again.fonts.size(), kit.fonts.size());
    EXPECT_EQ(again.logos.front().fileName, "logo.png");
}

// The kit may hold the same bytes twice under different names; a project may not. Importing
// compares the bytes and returns the family already in the project, which is why the second import
// answers with the first name.
TEST_F(BrandKitTest, FontsAndLogosAreCopiedIntoTheProjectOnce) {
    const QByteArray bytes = dejaVu("DejaVuSerif.ttf");
    const BrandFont first = kit.addBrandFont({"Acme Serif.ttf", "", bytes, {}});
    const BrandFont renamed = kit.addBrandFont({"acme-serif-copy.ttf", "", bytes, {}});
    const QString family = importBrandFont(first, assets);
    EXPECT_EQ(family, "Acme Serif");
    // The same bytes under another file name are the same font.
    EXPECT_EQ(importBrandFont(renamed, assets), "Acme Serif");
    EXPECT_EQ(assets.fontAssets().size(), 1u);
    BrandFont broken = first;
    broken.family = "Broken";
    // The bytes must differ from the imported font, or the match on bytes would answer before they
    // are read as a font.
    broken.bytes = "not a font at all";
    EXPECT_EQ(sentenceOf([&] { importBrandFont(broken, assets); }), "Broken couldn't be read as a font.");

    const BrandLogo logo = kit.addBrandLogo({"mark.png", "", fixtures::makeImage(200, 100), {}});
    const auto a = useBrandLogo(store, ui, assets, logo);
    const auto b = useBrandLogo(store, ui, assets, logo);
    ASSERT_TRUE(a && b);
    // Each use makes a new layer, but both layers point to one stored image.
    EXPECT_NE(a->id, b->id);
    EXPECT_EQ(a->assetId, b->assetId);
    EXPECT_EQ(assets.assets().size(), 1u);
}

TEST_F(BrandKitTest, UsingAColorPaintsWhatCanTakeIt) {
    const auto rect = add(model::createRectLayer(canvas()));
    const auto line = add(model::createLineLayer(canvas()));
    const auto locked = add(model::createEllipseLayer(canvas()));
    // Locked after it was added, so the pointer in locked still has the original fill to compare
    // with below.
    model::setLayerLocked(store, ui, locked->id, true);
    const auto text = add(model::createTextLayer(canvas()));
    model::selectLayers(ui, {rect->id, line->id, locked->id, text->id});
    const auto before = store.project();
    // No value means the color was applied; otherwise the result is the message to show.
    EXPECT_EQ(useBrandColor(store, ui, "#7c3aed"), std::nullopt);
    EXPECT_EQ(layer(rect->id)->fill, model::Fill::solid("#7c3aed"));
    EXPECT_EQ(layer(text->id)->fill, model::Fill::solid("#7c3aed"));
    // A line takes the color on its stroke, where the shape and the text take it as their fill.
    EXPECT_EQ(layer(line->id)->stroke.color, "#7c3aed");
    EXPECT_EQ(layer(locked->id)->fill, locked->fill);
    store.undo();
    // Compares project pointers: a single undo must bring back the very project from before, so
    // the three painted layers form one step.
    EXPECT_EQ(store.project(), before);  // one step

    // A group alone takes nothing.
    model::selectLayers(ui, {rect->id, line->id});
    const auto group = model::groupSelectedLayers(store, ui);
    model::selectLayers(ui, {group->id});
    EXPECT_EQ(useBrandColor(store, ui, "#7c3aed"), QString("Select a shape or text to color it"));
}

TEST_F(BrandKitTest, UsingAFontNeedsATextLayer) {
    const BrandFont font = kit.addBrandFont({"Acme Mono.ttf", "", dejaVu("DejaVuSansMono.ttf"), {}});
    const auto rect = add(model::createRectLayer(canvas()));
    model::selectLayers(ui, {rect->id});
    EXPECT_EQ(useBrandFont(store, ui, assets, font), QString("Select a text layer to use this font"));
    // The refusal comes before the import, so no unused font is left in the project.
    EXPECT_TRUE(assets.fontAssets().empty());
    const auto text = add(model::createTextLayer(canvas()));
    // One text layer in the selection is enough; the rectangle beside it doesn't block the change.
    model::selectLayers(ui, {text->id, rect->id});
    EXPECT_EQ(useBrandFont(store, ui, assets, font), std::nullopt);
    EXPECT_EQ(layer(text->id)->font.family, "Acme Mono");
}
