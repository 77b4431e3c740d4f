// The library's catalogues, builds and insertion: exact numbers of every
// rule, path text to the hundredth, and one undo step per insertion.

#include "base/numbers.h"
#include "document/edit.h"
#include "document/factories.h"
#include "document/layer_tree.h"
#include "document/path_geometry.h"
#include "features/library/library_insert.h"
#include "features/library/library_items.h"
#include "features/library/shape_paths.h"
#include "render/compositor.h"
#include "support/editor_stores.h"
#include "text/font_engine.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace tovasco;
using namespace tovasco::ui;
using model::Canvas;
using model::Layer;

namespace {

// Sets just the two sides; whatever else a Canvas holds keeps its default. The size matters
// because builders derive sizes and positions from it.
Canvas canvasOf(double w, double h) {
    Canvas c;
    c.width = w;
    c.height = h;
    return c;
}

// Goes through resolveLibraryItem rather than findLibraryItem, so it accepts icon ids made on the
// spot as well as registry ids. A wrong id throws instead of returning an empty layer; GoogleTest
// reports the exception as a failure of the running test, and the id in the message shows which
// one was mistyped.
Layer build(const QString& id, const Canvas& canvas) {
    const auto item = resolveLibraryItem(id);
    if (!item) throw std::runtime_error("no item " + id.toStdString());
    return item->build(canvas);
}

// Looks at direct children alone, not deeper groups, and returns the first one with that name. The
// result is a reference into the group, so the group has to outlive it: keep the built layer in a
// local, or finish with the child inside the same statement.
const Layer& child(const Layer& group, const QString& name) {
    for (const auto& c : group.children)
        if (c->name == name) return *c;
    throw std::runtime_error("no child " + name.toStdString());
}

// Shared fixture for the tests that build items directly, with no editor stores involved.
class LibraryCatalogueTest : public ::testing::Test {
protected:
    // Text builds take their box from measured text, and many expectations below are written in
    // terms of that width and height, so a measurer has to be in place before the first build.
    // Once per suite is enough, since the tests do not replace it.
    static void SetUpTestSuite() { engine::installTextMeasurer(); }
};

// ---------------------------------------------------------------- registry

TEST_F(LibraryCatalogueTest, RegistryHoldsEverySectionInOrderWithUniqueIds) {
    const auto& items = allLibraryItems();
    // An ASSERT, not an EXPECT: the loop below walks items by a running index, and a shorter
    // registry would send it past the end.
    ASSERT_EQ(items.size(), 180u);
    // The sections as consecutive runs in display order. The counts add up to the size checked
    // above: 69 + 6 + 23 + 16 + 3 + 45 + 12 + 6 = 180. The shapes run is written as 11 + 58
    // because 58 of them are the path shapes of libraryShapes(). Adding an item means changing its
    // run here and the total.
    const std::vector<std::pair<QString, size_t>> runs = {
        {"shapes", 11 + 58}, {"lines", 6},        {"decor", 23},        {"stickers", 16},
        {"text-default", 3}, {"text-style", 45}, {"text-pairing", 12}, {"text-animated", 6}};
    // Carries on from one run to the next and is not reset, so "lines" is expected from index 69,
    // "decor" from 75 and "stickers" from 98. One item in the wrong place therefore fails at its
    // own index.
    size_t at = 0;
    for (const auto& [section, count] : runs) {
        for (size_t i = 0; i < count; ++i, ++at)
            EXPECT_EQ(items[at].section, section) << items[at].id.toStdString();
    }
    QSet<QString> ids;
    // A known prefix, a dot, then lower-case words or digits joined by single hyphens.
    // "text.animated.letter-rise" matches through the longer prefix and "text.bold-title" through
    // the plain one, while a capital, a double hyphen or a trailing hyphen fails. Ids such as
    // "icon:Heart" would not match, and they are not in the registry.
    const QRegularExpression idForm(QStringLiteral("^(shape|line|decor|sticker|text(\\.default|\\.pairing|\\.animated)?)"
                                                   "\\.[a-z0-9]+(-[a-z0-9]+)*$"));
    for (const LibraryItem& item : items) {
        EXPECT_FALSE(ids.contains(item.id)) << item.id.toStdString();
        ids.insert(item.id);
        EXPECT_TRUE(idForm.match(item.id).hasMatch()) << item.id.toStdString();
        EXPECT_FALSE(item.label.isEmpty());
        // Compares addresses, not contents: a lookup must return the registry's own entry. Callers
        // can then hold the pointer, as the table tests below do, without owning a copy.
        EXPECT_EQ(findLibraryItem(item.id), &item);
    }
    EXPECT_EQ(findLibraryItem("shape.nothing"), nullptr);
}

// Runs each registered builder once, which catches an item whose builder fails or leaves an empty
// box even when no table below covers its geometry. The layer's name has to equal the label
// exactly, since insertion numbers its duplicates from that name.
TEST_F(LibraryCatalogueTest, EveryItemBuildsALayerNamedAfterItsLabel) {
    const Canvas canvas = canvasOf(1080, 1080);
    for (const LibraryItem& item : allLibraryItems()) {
        Layer l = item.build(canvas);
        EXPECT_EQ(l.name, item.label) << item.id.toStdString();
        EXPECT_GT(l.width, 0) << item.id.toStdString();
        EXPECT_GT(l.height, 0) << item.id.toStdString();
    }
}

TEST_F(LibraryCatalogueTest, IconIdsResolveToIconItemsMadeOnTheSpot) {
    // A prefix with no icon name behind it resolves to nothing, and so does a near miss such as
    // "icons:". The prefix has to match up to and including the colon.
    EXPECT_FALSE(resolveLibraryItem("icon:").has_value());
    EXPECT_FALSE(resolveLibraryItem("icon-fill:").has_value());
    EXPECT_FALSE(resolveLibraryItem("icons:Heart").has_value());

    const auto heart = resolveLibraryItem("icon:Heart");
    ASSERT_TRUE(heart.has_value());
    EXPECT_EQ(heart->id, "icon:Heart");
    EXPECT_EQ(heart->label, "Heart");
    // The first keyword is the icon's name in lower case as one word, followed by the shared word
    // "icon".
    EXPECT_EQ(heart->keywords, (QStringList{"heart", "icon"}));
    // Icon items report the shapes section although they are not among the registry's entries, so
    // the section counts above do not include them.
    EXPECT_EQ(heart->section, "shapes");
    Layer h = heart->build(canvasOf(1080, 1080));
    EXPECT_EQ(h.type, model::LayerType::Icon);
    EXPECT_EQ(h.iconName, "Heart");
    EXPECT_EQ(h.name, "Heart");
    // Written with value_or because an unset style counts as outline; the builder may leave the
    // field empty or say "outline", but it must not say "fill".
    EXPECT_NE(h.iconStyle.value_or("outline"), "fill");

    const auto arrow = resolveLibraryItem("icon-fill:ArrowUpRight");
    ASSERT_TRUE(arrow.has_value());
    // The label is made from the name by splitting at the capitals and keeping just the first one:
    // "ArrowUpRight" becomes "Arrow up right". The keyword stays unsplit, "arrowupright".
    EXPECT_EQ(arrow->label, "Arrow up right");
    EXPECT_EQ(arrow->keywords, (QStringList{"arrowupright", "icon"}));
    Layer a = arrow->build(canvasOf(1080, 1080));
    EXPECT_EQ(a.iconName, "ArrowUpRight");
    EXPECT_EQ(a.iconStyle.value_or(""), "fill");

    // The reverse direction, from a name and style to an id. Outline, whether given or left out,
    // maps to the plain "icon:" prefix, so an outline icon has a single id and equal icons compare
    // equal.
    EXPECT_EQ(iconItemId("Heart"), "icon:Heart");
    EXPECT_EQ(iconItemId("Heart", "fill"), "icon-fill:Heart");
    EXPECT_EQ(iconItemId("Heart", "outline"), "icon:Heart");
}

// ---------------------------------------------------------------- insertion

class LibraryInsertTest : public tovasco::testing::EditorStoresTest {
protected:
    // Repeated here because this fixture derives from the editor stores test and not from the
    // catalogue fixture, yet inserted texts need measuring just the same.
    static void SetUpTestSuite() { engine::installTextMeasurer(); }
    void SetUp() override {
        // The project has to be in the store first, because the frame made active on the next line
        // is taken from it. Insertion is given no frame as an argument; these tests then read the
        // result from that same first frame.
        store.reset(model::createProject());
        ui.setActiveFrame(store.project()->frames[0]->id);
    }
    // Fetches the list from the store on each call, so a test sees the state after its latest
    // insertion or undo. A reference kept from an earlier call belongs to the earlier project
    // state.
    const model::LayerList& layers() const { return store.project()->frames[0]->layers; }
};

// Covers both placements. With a point, the layer's centre lands exactly on it, so the corner is
// the point minus half the size. Without one, the layer is centred on the default canvas, whose
// middle is 540, 540.
TEST_F(LibraryInsertTest, ADropPointCentresTheLayerAndNoPointCentresOnTheCanvas) {
    model::LayerPtr dropped = insertLibraryItem(store, ui, "shape.square", model::Point{500, 300});
    ASSERT_TRUE(dropped);
    EXPECT_DOUBLE_EQ(dropped->x + dropped->width / 2, 500);
    EXPECT_DOUBLE_EQ(dropped->y + dropped->height / 2, 300);
    EXPECT_EQ(dropped->name, "Square");
    // The selection is compared as a whole list: the new layer is selected alone, in place of
    // whatever was selected before.
    EXPECT_EQ(ui.state().selectedLayerIds, std::vector<QString>{dropped->id});

    model::LayerPtr clicked = insertLibraryItem(store, ui, "decor.brace");
    ASSERT_TRUE(clicked);
    // The half pixel of slack is needed because centring rounds the corner to whole pixels. With a
    // smaller side of 1080 the brace is 194 x 485, so its y is (1080 - 485) / 2 = 297.5, rounded
    // up to 298, and its middle falls at 540.5.
    EXPECT_NEAR(clicked->x + clicked->width / 2, 540, 0.5);
    EXPECT_NEAR(clicked->y + clicked->height / 2, 540, 0.5);
    // A second square is named apart from the first.
    EXPECT_EQ(insertLibraryItem(store, ui, "shape.square")->name, "Square 2");
    // Square, brace and the second square. Each insertion added one layer and replaced none.
    EXPECT_EQ(layers().size(), 3u);
}

TEST_F(LibraryInsertTest, AnUnknownIdChangesNothing) {
    // Kept as a handle on the current project, to be compared by identity at the end. An edit that
    // produced an equal but new project would still be noticed.
    const auto before = store.project();
    // A valid drop point does not help an unknown id: the call returns null before anything is
    // written. The bare "icon:" takes the same path, since it resolves to no item.
    EXPECT_EQ(insertLibraryItem(store, ui, "shape.nothing", model::Point{1, 1}), nullptr);
    EXPECT_EQ(insertLibraryItem(store, ui, "icon:"), nullptr);
    EXPECT_EQ(store.project(), before);
    // An insertion that fails must not leave an empty step behind, or the next undo would appear
    // to do nothing.
    EXPECT_FALSE(store.canUndo());
}

// Inserting an animated text takes two changes, adding the layer and applying its preset. The test
// checks the result of both, then that they are recorded together.
TEST_F(LibraryInsertTest, AnAnimatedTextAndItsPresetAreOneUndoStep) {
    model::LayerPtr added = insertLibraryItem(store, ui, "text.animated.letter-rise", std::nullopt, 500);
    ASSERT_TRUE(added);
    ASSERT_EQ(layers().size(), 1u);
    // Refers into the project as it is now, so it is used just up to the undo further down.
    const Layer& layer = *layers()[0];
    EXPECT_EQ(layer.name, "Letter rise");
    EXPECT_EQ(layer.text, "Add a heading");
    EXPECT_EQ(layer.font.family, "Inter");
    EXPECT_EQ(layer.font.weight, 800);
    EXPECT_EQ(layer.font.size, 96);
    EXPECT_EQ(layer.font.lineHeight, 1.1);
    EXPECT_EQ(layer.font.letterSpacing, -1);
    ASSERT_FALSE(layer.animations.empty());
    // The returned layer already carries the animation blocks; it is the finished layer and not
    // the one from before the preset was applied.
    EXPECT_EQ(added->animations.size(), layer.animations.size());
    for (const auto& block : layer.animations) EXPECT_EQ(block.presetId.value_or(""), "letter-rise");
    // The 500 passed to the insertion moves the animation's start: the first block may not begin
    // before 490, which leaves 10 of slack. Blocks placed from zero would fail here.
    EXPECT_GE(layer.animations[0].startMs, 490.0);
    // The transaction that joins the two changes has to be closed by the time the call returns;
    // left open, it would swallow later edits into the same step.
    EXPECT_FALSE(store.inTransaction());

    // A single undo has to empty the frame and exhaust the history. Were the preset a step of its
    // own, this undo would leave the text behind without its animation and canUndo would still be
    // true.
    store.undo();
    EXPECT_TRUE(layers().empty());
    EXPECT_FALSE(store.canUndo());
}

// This preset counts, so its sample is a number and not the heading words the letter-rise item
// starts with. The call also exercises the defaults: no drop point and no start time.
TEST_F(LibraryInsertTest, CountUpStartsFromItsNumber) {
    insertLibraryItem(store, ui, "text.animated.count-up");
    ASSERT_EQ(layers().size(), 1u);
    EXPECT_EQ(layers()[0]->text, "1,000");
    EXPECT_FALSE(layers()[0]->animations.empty());
}

// ---------------------------------------------------------------- text builds

TEST_F(LibraryCatalogueTest, TextStylesKeepTheirSizeAndCentreEvenOnATinyCanvas) {
    // A canvas far narrower than the text shows that a plain text style is not shrunk to fit: the
    // size stays 112 and the box grows beyond 200.
    const Layer l = build("text.bold-title", canvasOf(200, 200));
    EXPECT_EQ(l.type, model::LayerType::Text);
    EXPECT_EQ(l.font.family, "Bebas Neue");
    EXPECT_EQ(l.font.size, 112);
    EXPECT_EQ(l.font.lineHeight, 1.12);
    EXPECT_EQ(l.text, "MAKE IT MOVE");
    EXPECT_GT(l.width, 200);
    // Centring still applies when the text is too wide, which makes x negative. A box 480 wide,
    // for example, would sit at (200 - 480) / 2 = -140 and overhang both sides equally.
    EXPECT_EQ(l.x, base::roundHalfUp((200 - l.width) / 2));
    EXPECT_EQ(l.y, base::roundHalfUp((200 - l.height) / 2));
    EXPECT_FALSE(l.stroke.enabled);
    EXPECT_FALSE(l.shadow.enabled);
    EXPECT_EQ(l.fill.color, "#18181b");
    // What turning the stroke or the shadow on in the inspector starts from.
    EXPECT_EQ(l.stroke.color, "#18181b");
    EXPECT_EQ(l.stroke.width, 4);
    EXPECT_EQ(l.shadow.color, "#00000040");
    EXPECT_EQ(l.shadow.blur, 24);
    EXPECT_EQ(l.shadow.offsetX, 0);
    EXPECT_EQ(l.shadow.offsetY, 12);
}

// Every style's name, mood, font and sample, as a person sees them on the
// tile and on the canvas.
TEST_F(LibraryCatalogueTest, EveryTextStyleHasItsFontAndSample) {
    // One expected style. The strings are plain UTF-8 literals, and a null text marks a sample
    // whose wording is not pinned, where the test asks just that it is not empty.
    struct Row {
        const char* id;
        const char* label;
        const char* mood;
        const char* family;
        double weight;
        double size;
        const char* text;  // none: free words
        bool italic;
    };
    // Looked up by id, so the order of the rows here carries no meaning; the registry test checks
    // sections, not the order inside one.
    const std::vector<Row> rows = {
        {"text.bold-title", "Bold title", "Bold display", "Bebas Neue", 400, 112, "MAKE IT MOVE", false},
        {"text.elegant-serif", "Elegant serif", "Editorial", "Playfair Display", 600, 76, "A beautiful day", true},
        {"text.outlined", "Outlined", "Bold display", "Poppins", 800, 88, "OUTLINE", false},
        {"text.shadow-pop", "Shadow pop", "Playful", "Manrope", 800, 84, "POP!", false},
        {"text.gradient-headline", "Gradient headline", "Bold display", "Space Grotesk", 700, 82, "COLOR STORY", false},
        {"text.neon", "Neon", "Retro", "Poppins", 700, 88, "NIGHT LIGHTS", false},
        {"text.quote", "Quote", "Editorial", "DM Serif Display", 400, 72, "“Make room\nfor wonder.”", true},
        {"text.spaced-caps", "Spaced caps", "Minimal", "Raleway", 700, 44, "SLOW LIVING", false},
        {"text.pill-label", "Pill label", "Playful", "Poppins", 800, 34, "JUST DROPPED", false},
        {"text.caption-bar", "Caption bar", "Minimal", "Inter", 600, 30, "A LITTLE MOMENT", false},
        {"text.impact-block", "Impact block", "Bold display", "Anton", 400, 124, "BREAKING", false},
        {"text.heavy-yellow", "Heavy yellow", "Bold display", "Archivo Black", 400, 92, "BIG NEWS", false},
        {"text.tall-stack", "Tall stack", "Bold display", "Oswald", 700, 108, "GO\nFURTHER", false},
        {"text.wide-launch", "Wide launch", "Bold display", "Unbounded", 800, 76, "LAUNCH DAY", false},
        {"text.future-forms", "Future forms", "Bold display", "Syne", 800, 92, "Future\nForms", false},
        {"text.comic-boom", "Comic boom", "Bold display", "Bungee", 400, 88, "BOOM!", false},
        {"text.soft-italic", "Soft italic", "Editorial", "Fraunces", 500, 86, "The good life", true},
        {"text.quiet-luxury", "Quiet luxury", "Editorial", "Instrument Serif", 400, 104, "Quiet luxury", false},
        {"text.chapter-one", "Chapter one", "Editorial", "EB Garamond", 500, 78, "Chapter One", false},
        {"text.romance", "Romance", "Editorial", "Cormorant Garamond", 400, 96, "Romance", true},
        {"text.cover-story", "Cover story", "Editorial", "Abril Fatface", 400, 96, "Cover Story", false},
        {"text.established", "Established", "Editorial", "Lora", 600, 40, "EST. 2026", false},
        {"text.groovy", "Groovy", "Retro", "Righteous", 400, 96, "GROOVY", false},
        {"text.sunset-script", "Sunset script", "Retro", "Pacifico", 400, 84, "Sunset Vibes", false},
        {"text.retro-3d", "Retro 3D", "Retro", "Archivo Black", 400, 92, "RETRO", false},
        {"text.arcade", "Arcade", "Retro", "Bungee", 400, 76, "PLAYER 1", false},
        {"text.open-late", "Open late", "Retro", "Dancing Script", 700, 96, "Open late", false},
        {"text.vintage-tag", "Vintage tag", "Retro", "Oswald", 600, 36, "SINCE 1987", false},
        {"text.terminal", "Terminal", "Tech", "JetBrains Mono", 700, 64, nullptr, false},
        {"text.version-label", "Version label", "Tech", "Space Mono", 700, 46, "V2.0 RELEASE", false},
        {"text.ship-it", "Ship it", "Tech", "Space Grotesk", 700, 100, "Ship it.", false},
        {"text.ai-gradient", "AI gradient", "Tech", "Unbounded", 700, 74, "AI POWERED", false},
        {"text.glitch", "Glitch", "Tech", "Rubik", 900, 92, "GLITCH", false},
        {"text.code-chip", "Code chip", "Tech", "JetBrains Mono", 500, 40, nullptr, false},
        {"text.marker-note", "Marker note", "Playful", "Permanent Marker", 400, 80, "Don't forget!", false},
        {"text.thank-you-note", "Thank-you note", "Playful", "Caveat", 700, 104, "thank you ♡", false},
        {"text.bubbly", "Bubbly", "Playful", "Nunito", 900, 104, "Yay!", false},
        {"text.candy", "Candy", "Playful", "Rubik", 800, 96, "SWEET", false},
        {"text.highlighter", "Highlighter", "Playful", "Inter", 700, 52, "highlight this", false},
        {"text.hot-deal", "Hot deal", "Playful", "Outfit", 800, 40, "HOT DEAL", false},
        {"text.less-is-more", "Less is more", "Minimal", "Inter", 200, 88, "less is more", false},
        {"text.airy-caps", "Airy caps", "Minimal", "Montserrat", 300, 40, "MINIMAL", false},
        {"text.small-label", "Small label", "Minimal", "DM Sans", 600, 28, "NEW COLLECTION", false},
        {"text.simple-clean", "Simple & clean", "Minimal", "Work Sans", 500, 72, "Simple & clean", false},
        {"text.hairline", "Hairline", "Minimal", "Outfit", 300, 104, "Outline", false},
    };
    // Keeps the table complete: a style added to the library without a row here changes the count
    // and fails. The rows must have distinct ids for this to hold, as a repeated row would hide a
    // missing one.
    ASSERT_EQ(rows.size(), libraryItemsOfSection("text-style").size());
    const Canvas c = canvasOf(1080, 1080);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const LibraryItem* item = findLibraryItem(r.id);
        // Stops the whole test, not just this row, because the next lines use the pointer. The
        // trace above names the row that was missing.
        ASSERT_NE(item, nullptr);
        // Converted explicitly as UTF-8, since the tables contain curly quotes, a heart and a
        // middle dot beside plain ASCII.
        EXPECT_EQ(item->label, QString::fromUtf8(r.label));
        EXPECT_EQ(item->group.value_or(""), r.mood);
        // Held in a local because the reference below points either at this layer or at one of its
        // children.
        const Layer built = build(r.id, c);
        // With a plate the text is the group's top layer.
        const Layer& text = built.isGroup() ? *built.children.back() : built;
        EXPECT_EQ(text.type, model::LayerType::Text);
        EXPECT_EQ(text.font.family, r.family);
        EXPECT_EQ(text.font.weight, r.weight);
        EXPECT_EQ(text.font.size, r.size);
        EXPECT_EQ(text.font.italic, r.italic);
        // A null sample must not reach fromUtf8, where it would turn into an empty string and
        // demand an empty text.
        if (r.text) EXPECT_EQ(text.text, QString::fromUtf8(r.text));
        else EXPECT_FALSE(text.text.isEmpty());
    }
}

// Every pairing's rows: their words, fonts and alignment, top to bottom.
TEST_F(LibraryCatalogueTest, EveryPairingStacksItsRows) {
    // One line of a pairing, with the font as laid out at full size.
    struct TextRow {
        const char* text;  // none: free words
        const char* family;
        double weight;
        double size;
        bool italic;
    };
    // A pairing has one alignment shared by its rows, so it stands here and not in TextRow. The
    // rows are listed top to bottom, the order in which the text layers are expected.
    struct Row {
        const char* id;
        const char* label;
        const char* align;
        std::vector<TextRow> rows;
    };
    // The rows hold just the texts; plates, pills and accent bars are left out here and checked in
    // tests of their own further down.
    const std::vector<Row> pairings = {
        {"text.pairing.headline-subhead", "Headline & subhead", "left", {{"Big announcement", "Inter", 800, 84, false}, {"Coming this spring", "Inter", 400, 40, false}}},
        {"text.pairing.journal", "Journal", "center", {{"Slow mornings", "Fraunces", 500, 84, true}, {"A WEEKEND JOURNAL", "DM Sans", 600, 24, false}}},
        {"text.pairing.price-tag", "Price tag", "center", {{"NOW ONLY", "Space Grotesk", 600, 26, false}, {"$29", "Anton", 400, 170, false}, {"was $49", "Inter", 500, 30, false}}},
        {"text.pairing.quote-author", "Quote & author", "left", {{nullptr, "Instrument Serif", 400, 76, false}, {nullptr, "Inter", 500, 28, false}}},
        {"text.pairing.big-stat", "Big stat", "center", {{"98%", "Unbounded", 800, 150, false}, {"of customers recommend us", "Inter", 500, 30, false}}},
        {"text.pairing.sale", "Sale", "center", {{"SALE", "Bungee", 400, 128, false}, {"UP TO 50% OFF", "Poppins", 800, 30, false}}},
        {"text.pairing.event-date", "Event date", "center", {{"SAT", "Oswald", 600, 34, false}, {"24", "Anton", 400, 150, false}, {"JUNE · 7 PM", "Inter", 600, 28, false}}},
        {"text.pairing.lower-third", "Lower third", "left", {{nullptr, "Inter", 700, 52, false}, {nullptr, "Inter", 400, 28, false}}},
        {"text.pairing.coming-soon", "Coming soon", "center", {{"COMING", "Archivo Black", 400, 96, false}, {"SOON", "Archivo Black", 400, 140, false}}},
        {"text.pairing.numbered-step", "Numbered step", "left", {{"01", "Space Mono", 700, 96, false}, {"Choose your plan", "Inter", 700, 52, false}, {"Switch plans any time.", "Inter", 400, 28, false}}},
        {"text.pairing.hello-friend", "Hello friend", "center", {{"hello", "Caveat", 700, 140, false}, {"FRIEND", "Montserrat", 800, 44, false}}},
        {"text.pairing.product-launch", "Product launch", "left", {{"NEW", "Inter", 700, 22, false}, {"Meet Nova 2", "Space Grotesk", 700, 88, false}, {"Faster. Smarter. Yours.", "JetBrains Mono", 400, 28, false}}},
    };
    ASSERT_EQ(pairings.size(), libraryItemsOfSection("text-pairing").size());
    // A pairing shrinks when its block exceeds 0.86 of the canvas. Here that limit is 0.86 x 4000
    // = 3440 px, so the font sizes in the table can be compared exactly.
    const Canvas roomy = canvasOf(4000, 4000);  // laid out at scale 1
    for (const Row& p : pairings) {
        SCOPED_TRACE(p.id);
        ASSERT_NE(findLibraryItem(p.id), nullptr);
        EXPECT_EQ(findLibraryItem(p.id)->label, QString::fromUtf8(p.label));
        const Layer g = build(p.id, roomy);
        ASSERT_TRUE(g.isGroup());
        EXPECT_EQ(g.name, QString::fromUtf8(p.label));
        // Collects the text layers in stacking order and skips the rectangles between them, so
        // index i is row i whatever decoration a pairing has. The raw pointers rely on g keeping
        // the layers alive through the loop below.
        std::vector<const Layer*> texts;
        for (const auto& l : model::flattenLayers(g.children))
            if (l->type == model::LayerType::Text) texts.push_back(l.get());
        // Has to stop the test on a mismatch, because the loop indexes both lists with the same i.
        ASSERT_EQ(texts.size(), p.rows.size());
        // Rows are named by position and not by role. In the price tag, "Subhead" is therefore the
        // big "$29" and "Headline" the small line above it. Three names are enough because no
        // pairing in the table has more than three rows.
        const QStringList names{"Headline", "Subhead", "Text 3"};
        for (size_t i = 0; i < texts.size(); ++i) {
            const Layer& t = *texts[i];
            const TextRow& r = p.rows[i];
            EXPECT_EQ(t.name, names[qsizetype(i)]);
            EXPECT_EQ(t.font.family, r.family);
            EXPECT_EQ(t.font.weight, r.weight);
            EXPECT_EQ(t.font.size, r.size);
            EXPECT_EQ(t.font.italic, r.italic);
            EXPECT_EQ(t.align, p.align);
            if (r.text) EXPECT_EQ(t.text, QString::fromUtf8(r.text));
            else EXPECT_FALSE(t.text.isEmpty());
        }
    }
    // The rows described in words: a two-line quotation in typographic
    // quotes over a dashed author line; a name over "title · organisation".
    const Layer quote = build("text.pairing.quote-author", roomy);
    // Copies the text, so the checks below do not depend on the reference child returns.
    const QString quotation = child(quote, "Headline").text;
    // The code points are the opening and closing double quotation marks. Straight quotes would
    // fail.
    EXPECT_TRUE(quotation.startsWith(QChar(0x201c)) && quotation.endsWith(QChar(0x201d))) << quotation.toStdString();
    EXPECT_EQ(quotation.count(u'\n'), 1);
    const QString author = child(quote, "Subhead").text;
    // An em dash, an en dash or a plain hyphen will do; the wording is left free and just the form
    // of the line is fixed.
    EXPECT_TRUE(author.startsWith(QChar(0x2014)) || author.startsWith(QChar(0x2013)) || author.startsWith(u'-'))
        << author.toStdString();
    // The built group is a temporary, but it lives to the end of this statement, so the reference
    // child returns into it is still valid when contains runs.
    EXPECT_TRUE(child(build("text.pairing.lower-third", roomy), "Subhead").text.contains(QString::fromUtf8(" · ")));
}

TEST_F(LibraryCatalogueTest, PlainAndAnimatedTextsHaveTheirNamesWordsAndPresets) {
    // The preset is null for the three plain texts, which carry no animation.
    struct Row {
        const char* id;
        const char* label;
        QStringList keywords;
        const char* preset;  // none: no animation
    };
    const std::vector<Row> rows = {
        {"text.default.heading", "Heading", {"title"}, nullptr},
        {"text.default.subheading", "Subheading", {"subtitle"}, nullptr},
        {"text.default.body", "Body", {"paragraph", "text box"}, nullptr},
        {"text.animated.typewriter", "Typewriter", {"typing", "text"}, "typewriter"},
        {"text.animated.letter-rise", "Letter rise", {"letters", "text", "rise"}, "letter-rise"},
        {"text.animated.word-fade", "Word fade", {"words", "fade", "text"}, "word-fade"},
        {"text.animated.line-slide", "Line slide", {"lines", "slide", "text"}, "line-slide"},
        {"text.animated.letter-pop", "Letter pop", {"letters", "pop", "text"}, "letter-pop"},
        {"text.animated.count-up", "Count up", {"counter", "number", "stats"}, "count-up"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const LibraryItem* item = findLibraryItem(r.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->label, r.label);
        EXPECT_EQ(item->keywords, r.keywords);
        // These items are listed without a group, unlike the text styles, whose group is their
        // mood.
        EXPECT_FALSE(item->group.has_value());
        // Both sides are mapped to the marker "(none)", so an absent preset and a null in the
        // table compare equal, while a preset that is present but empty still fails.
        EXPECT_EQ(item->presetId.value_or("(none)"), r.preset ? QString(r.preset) : QString("(none)"));
        EXPECT_EQ(build(r.id, canvasOf(1080, 1080)).type, model::LayerType::Text);
    }
    // The preview is optional and this item has none, so code that walks the items has to check
    // before reading it.
    EXPECT_FALSE(findLibraryItem("text.default.body")->preview.has_value());
}

// Takes one or two styles for each kind of extra and checks that it lands in the matching layer
// property: stroke, shadow, gradient fill, line height, slant or letter spacing.
TEST_F(LibraryCatalogueTest, TextStyleExtrasBecomeFillStrokeAndShadow) {
    const Canvas c = canvasOf(1080, 1080);
    const Layer outlined = build("text.outlined", c);
    EXPECT_EQ(outlined.fill.color, "#ffffff");
    EXPECT_TRUE(outlined.stroke.enabled);
    EXPECT_EQ(outlined.stroke.color, "#18181b");
    EXPECT_EQ(outlined.stroke.width, 8);

    // No blur and an equal offset to the right and down give a hard-edged copy behind the letters,
    // not a soft shadow.
    const Layer pop = build("text.shadow-pop", c);
    EXPECT_TRUE(pop.shadow.enabled);
    EXPECT_EQ(pop.shadow.blur, 0);
    EXPECT_EQ(pop.shadow.offsetX, 8);
    EXPECT_EQ(pop.shadow.offsetY, 8);

    // The same shadow property used the other way round: no offset and a wide blur, so the colour
    // spreads evenly around the letters as a glow.
    const Layer neon = build("text.neon", c);
    EXPECT_TRUE(neon.shadow.enabled);
    EXPECT_EQ(neon.shadow.color, "#a855f7f2");
    EXPECT_EQ(neon.shadow.blur, 30);
    EXPECT_EQ(neon.shadow.offsetX, 0);
    EXPECT_EQ(neon.shadow.offsetY, 0);

    const Layer groovy = build("text.groovy", c);
    EXPECT_EQ(groovy.fill.type, model::FillType::LinearGradient);
    EXPECT_EQ(groovy.fill.angle, 90);
    // Checked with ASSERT since the two lines below index the stops.
    ASSERT_EQ(groovy.fill.stops.size(), 2u);
    EXPECT_EQ(groovy.fill.stops[0].color, "#f97316");
    EXPECT_EQ(groovy.fill.stops[1].color, "#db2777");

    const Layer stack = build("text.tall-stack", c);
    EXPECT_EQ(stack.font.lineHeight, 0.95);
    EXPECT_EQ(stack.text, "GO\nFURTHER");
    EXPECT_TRUE(build("text.elegant-serif", c).font.italic);
    EXPECT_EQ(build("text.airy-caps", c).font.letterSpacing, 16);
}

// A style with a background cannot be a single text layer, so it builds a group: the rectangle
// first, at the bottom, and the text over it. Code that reads a text style has to allow for both
// forms, as the style table test does.
TEST_F(LibraryCatalogueTest, APlateStyleIsAGroupOfItsRectangleAndText) {
    const Canvas c = canvasOf(1080, 1080);
    const Layer g = build("text.pill-label", c);
    ASSERT_TRUE(g.isGroup());
    EXPECT_EQ(g.name, "Pill label");
    ASSERT_EQ(g.children.size(), 2u);
    const Layer& plate = *g.children[0];
    const Layer& text = *g.children[1];
    EXPECT_EQ(plate.type, model::LayerType::Rect);
    // The plate takes the label plus " background", while the text takes the label itself, the
    // same name as the group. Looking up "Pill label" among the children therefore finds the text.
    EXPECT_EQ(plate.name, "Pill label background");
    EXPECT_EQ(plate.fill.color, "#18181b");
    EXPECT_EQ(plate.cornerRadius, 48);
    EXPECT_FALSE(plate.stroke.enabled);
    EXPECT_EQ(text.name, "Pill label");
    EXPECT_EQ(text.fill.color, "#ffffff");
    // The padding is added on both sides: 32 left and right makes 64, and 16 above and below makes
    // 32.
    EXPECT_DOUBLE_EQ(plate.width, text.width + 64);
    EXPECT_DOUBLE_EQ(plate.height, text.height + 32);
    // Both were centred on the canvas: the group keeps those places.
    EXPECT_EQ(g.x + plate.x, base::roundHalfUp((1080 - plate.width) / 2));
    // Children are placed relative to their group, so the group's corner is added to get canvas
    // positions. Plate and text are rounded separately, yet they stay exactly 32 and 16 apart:
    // half the padding is a whole number, so both corners have the same fraction and round the
    // same way.
    EXPECT_EQ(g.y + plate.y, base::roundHalfUp((1080 - plate.height) / 2));
    EXPECT_EQ(g.x + text.x, base::roundHalfUp((1080 - text.width) / 2));
    EXPECT_EQ(g.y + text.y, base::roundHalfUp((1080 - text.height) / 2));
}

// The layout runs from left to right as padding, accent bar, gap and text: 32 + 10 + 20 puts the
// text at 62. The block fits this canvas at scale 1, so the distances appear unscaled.
TEST_F(LibraryCatalogueTest, TheLowerThirdStacksItsRowsBesideTheAccentOnThePlate) {
    const Layer g = build("text.pairing.lower-third", canvasOf(1920, 1080));
    ASSERT_TRUE(g.isGroup());
    ASSERT_EQ(g.children.size(), 4u);
    EXPECT_EQ(g.children[0]->name, "Background");
    EXPECT_EQ(g.children[1]->name, "Accent");
    EXPECT_EQ(g.children[2]->name, "Headline");
    EXPECT_EQ(g.children[3]->name, "Subhead");
    const Layer& bg = *g.children[0];
    const Layer& bar = *g.children[1];
    const Layer& name = *g.children[2];
    const Layer& title = *g.children[3];
    // The wider of the two rows sets the plate's width, whichever it happens to be with the font
    // in use.
    const double w = std::max(name.width, title.width);
    // The plate covers the whole block, so its corner is the group's corner. That is why the
    // children's positions below are plain paddings.
    EXPECT_EQ(bg.x, 0);
    EXPECT_EQ(bg.y, 0);
    EXPECT_DOUBLE_EQ(bg.width, 62 + w + 32);
    // Top padding, name, a gap of 6, title, bottom padding. The sum is not rounded, unlike the row
    // positions.
    EXPECT_DOUBLE_EQ(bg.height, 32 + name.height + 6 + title.height + 32);
    EXPECT_EQ(bg.cornerRadius, 16);
    EXPECT_EQ(bg.fill.color, "#18181b");
    EXPECT_EQ(bar.x, 32);
    EXPECT_EQ(bar.y, 32);
    EXPECT_EQ(bar.width, 10);
    // The bar spans the text rows without the padding: name height + 6 + title height.
    EXPECT_DOUBLE_EQ(bar.height, bg.height - 64);
    EXPECT_EQ(bar.cornerRadius, 5);
    EXPECT_EQ(bar.fill.color, "#a3e635");
    EXPECT_EQ(name.x, 62);
    EXPECT_EQ(name.y, 32);
    EXPECT_EQ(name.align, "left");
    EXPECT_EQ(name.fill.color, "#ffffff");
    EXPECT_EQ(title.x, 62);
    // Measured heights may be fractional, so the second row's y is rounded to a whole pixel after
    // the sum, not part by part.
    EXPECT_EQ(title.y, base::roundHalfUp(32 + name.height + 6));
    EXPECT_EQ(title.fill.color, "#a1a1aa");
    for (const auto& c : g.children) EXPECT_FALSE(c->shadow.enabled) << c->name.toStdString();
    // Centred on the canvas.
    EXPECT_EQ(g.x, base::roundHalfUp((1920 - bg.width) / 2));
}

// Builds the same pairing on three canvases. The block may take up to 0.86 of a side; below that
// limit its sizes stay as designed, above it the layout is repeated with smaller ones.
TEST_F(LibraryCatalogueTest, ThePriceTagKeepsScaleOneWhenItFitsAndShrinksToTheCanvasWhenNot) {
    const Layer big = build("text.pairing.price-tag", canvasOf(1080, 1080));
    ASSERT_EQ(big.children.size(), 3u);
    // "Subhead" is the second row, here the price, and 170 is its full size. The test uses it to
    // read off the scale.
    EXPECT_EQ(child(big, "Subhead").font.size, 170);
    EXPECT_EQ(child(big, "Headline").font.letterSpacing, 6);
    EXPECT_EQ(child(big, "Text 3").font.size, 30);
    // The limit for this canvas: 0.86 x 1080 = 928.8.
    EXPECT_LT(big.width, 928.8);
    EXPECT_LT(big.height, 928.8);
    // Centred rows.
    const Layer& price = child(big, "Subhead");
    // A pixel of slack, because the rows' positions are rounded to whole pixels.
    EXPECT_NEAR(price.x + price.width / 2, big.width / 2, 1);

    // The block is about 200 x 258 at scale 1: a 250 px canvas (0.86 x 250 =
    // 215) lays it out again.
    const Layer small = build("text.pairing.price-tag", canvasOf(250, 250));
    // The scale is read back from the built layer and not assumed, since it depends on measured
    // text. With a block about 258 high and a limit of 215 it comes to roughly 0.83, a price of
    // about 142.
    const double s = child(small, "Subhead").font.size / 170;
    EXPECT_LT(s, 1);
    // Font size and letter spacing follow the same factor without rounding, hence the tiny
    // tolerance. If one of them stayed fixed, the rows would lose their proportions on small
    // canvases.
    EXPECT_NEAR(child(small, "Headline").font.size, 26 * s, 1e-9);
    EXPECT_NEAR(child(small, "Headline").font.letterSpacing, 6 * s, 1e-9);
    // The larger side lands near the limit but not exactly on it: the text is measured again at
    // its new size and positions are rounded, so a few pixels of difference are allowed.
    EXPECT_NEAR(std::max(small.width, small.height), 215, 4);
    EXPECT_NEAR(small.x + small.width / 2, 125, 1);
    EXPECT_NEAR(small.y + small.height / 2, 125, 1);
    // On 400 x 400 the block already fits under 344 px and keeps its sizes.
    const Layer mid = build("text.pairing.price-tag", canvasOf(400, 400));
    // The limit is 0.86 x 400 = 344, more than the block's 258, so nothing shrinks. A small canvas
    // by itself is no reason to scale.
    EXPECT_EQ(child(mid, "Subhead").font.size, 170);
    EXPECT_LT(std::max(mid.width, mid.height), 344);
}

TEST_F(LibraryCatalogueTest, PairingPillsAndStrokesScaleWithTheLayout) {
    const Layer sale = build("text.pairing.sale", canvasOf(1080, 1080));
    const Layer& pill = child(sale, "Subhead background");
    const Layer& text = child(sale, "Subhead");
    // The pill is sized from its text, with 28 on the left and right and 12 above and below, hence
    // 56 and 24. The offsets two lines further down check that the text sits in the middle and is
    // not pushed to one side.
    EXPECT_DOUBLE_EQ(pill.width, text.width + 56);
    EXPECT_DOUBLE_EQ(pill.height, text.height + 24);
    EXPECT_EQ(pill.cornerRadius, 40);
    EXPECT_EQ(text.x - pill.x, 28);
    EXPECT_EQ(text.y - pill.y, 12);

    // Small enough to force a second layout: the limit is 0.86 x 300 = 258 px.
    const Layer soon = build("text.pairing.coming-soon", canvasOf(300, 300));
    const Layer& outline = child(soon, "Subhead");
    // 140 is this row's size at scale 1, so the quotient is the scale the layout settled on.
    const double s = outline.font.size / 140;
    EXPECT_LT(s, 1);
    EXPECT_TRUE(outline.stroke.enabled);
    // The outline has to shrink along with the letters; a fixed 3 px stroke would look heavier the
    // smaller the text gets.
    EXPECT_NEAR(outline.stroke.width, 3 * s, 1e-9);
    // The fill is fully transparent, so the stroke is what shows of this row. Turning that stroke
    // off would make the word vanish.
    EXPECT_EQ(outline.fill.color, "#00000000");
}

// ---------------------------------------------------------------- graphics

TEST_F(LibraryCatalogueTest, DecorationsSizeFromTheSmallerCanvasSide) {
    // Canvas sides first, then the whole-pixel box and the stroke width expected on them.
    struct Case {
        const char* id;
        double cw, ch;
        double w, h, stroke;
    };
    // The longer side of the drawing is 0.45 of the smaller canvas side, and the other follows
    // from the aspect. On 1080 that is 486, so the swoosh is 486 x 0.22 = 106.92, rounded to 107.
    // The brace is taller than wide: 486 / 2.5 gives a width of 194, and 194 x 2.5 = 485. The last
    // two rows check the lower bounds: the divider on 40 would be 18 x 0.15 = 2.7 high but gets 8,
    // and the stroke stays at 4.
    const Case cases[] = {
        {"decor.swoosh", 1920, 1080, 486, 107, 13},
        {"decor.brace", 1920, 1080, 194, 485, 13},
        {"decor.divider", 1920, 1080, 486, 73, 13},
        {"decor.sparkle-lines", 1080, 1920, 486, 486, 13},
        {"decor.divider", 40, 40, 18, 8, 4},
        {"decor.brace", 16, 16, 3, 8, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Layer l = build(c.id, canvasOf(c.cw, c.ch));
        EXPECT_EQ(l.type, model::LayerType::Path);
        EXPECT_EQ(l.width, c.w);
        EXPECT_EQ(l.height, c.h);
        // Both corners are rounded half up to whole pixels. The divider on 1920 x 1080 has y =
        // (1080 - 73) / 2 = 503.5, which becomes 504.
        EXPECT_EQ(l.x, base::roundHalfUp((c.cw - c.w) / 2));
        EXPECT_EQ(l.y, base::roundHalfUp((c.ch - c.h) / 2));
        EXPECT_TRUE(l.stroke.enabled);
        EXPECT_EQ(l.stroke.width, c.stroke);
        EXPECT_EQ(l.stroke.color, "#18181b");
        // Decorations are drawn with the stroke alone. The fill is transparent, so open curves do
        // not get filled in across their ends.
        EXPECT_EQ(l.fill.color, "#00000000");
        EXPECT_FALSE(l.shadow.enabled);
        // Keeps the whole item id including "decor.", unlike a library shape used in a sticker,
        // which carries the bare shape id such as "heart".
        EXPECT_EQ(l.shapeId, QString::fromUtf8(c.id));
    }
}

TEST_F(LibraryCatalogueTest, StickersAreFortyPercentOfTheSmallerSideAndCentred) {
    // Both canvases have the same smaller side, so the sizes must agree and just the position may
    // differ: y is 744 on the tall canvas and 324 on the square one.
    for (const auto& [w, h] : std::vector<std::pair<double, double>>{{1080, 1920}, {1080, 1080}}) {
        // The sum is enough to tell the two runs apart in a failure: 3000 or 2160.
        SCOPED_TRACE(w + h);
        const Layer heart = build("sticker.heart-badge", canvasOf(w, h));
        // 0.4 x 1080 = 432. Sticker parts are designed on a 400-unit grid, which makes their scale
        // k = 432 / 400 = 1.08.
        EXPECT_EQ(heart.width, 432);
        EXPECT_EQ(heart.height, 432);
        EXPECT_EQ(heart.x, (w - 432) / 2);
        EXPECT_EQ(heart.y, (h - 432) / 2);
        ASSERT_EQ(heart.children.size(), 2u);
        EXPECT_EQ(heart.children[0]->name, "Circle");
        const Layer& shape = *heart.children[1];
        EXPECT_EQ(shape.name, "Shape");
        EXPECT_EQ(shape.shapeId, "heart");
        // (95, 100) 210 x 210 on the grid, k = 1.08.
        EXPECT_EQ(heart.x + shape.x, base::roundHalfUp((w - 432) / 2 + 95 * 1.08));
        // The rounding applies to the position on the canvas and not to the offset inside the
        // group, so the group's corner is added before comparing. On the square canvas y is 324 +
        // 108 = 432, and x is 324 + 102.6 = 426.6, rounded to 427.
        EXPECT_EQ(heart.y + shape.y, base::roundHalfUp((h - 432) / 2 + 100 * 1.08));
        EXPECT_EQ(shape.width, base::roundHalfUp(210 * 1.08));

        const Layer wow = build("sticker.wow", canvasOf(w, h));
        const Layer& bubble = *wow.children[0];
        EXPECT_TRUE(bubble.stroke.enabled);
        EXPECT_EQ(bubble.stroke.width, 9);
        EXPECT_EQ(bubble.width, 410);
        const Layer& text = *wow.children[1];
        EXPECT_EQ(text.name, "Text");
        // The font size keeps its fraction, 75.6, whereas boxes are rounded to whole pixels.
        EXPECT_NEAR(text.font.size, 70 * 1.08, 1e-9);
        EXPECT_EQ(text.align, "center");
        // The design gives the middle of the text, (207, 177) on the grid, and the measured box is
        // centred on it. That way the words stay in place whatever their width. Half a pixel is
        // allowed for rounding the corner.
        EXPECT_NEAR(wow.x + text.x + text.width / 2, (w - 432) / 2 + 207 * 1.08, 0.5);
        EXPECT_NEAR(wow.y + text.y + text.height / 2, (h - 432) / 2 + 177 * 1.08, 0.5);
    }
}

TEST_F(LibraryCatalogueTest, StickerPartsMapToTheirLayerKinds) {
    // At 1000 px the sticker is 400 px wide, exactly its grid, so the numbers below are the
    // design's own and need no scaling.
    const Canvas c = canvasOf(1000, 1000);  // k = 1
    const Layer smiley = build("sticker.smiley", c);
    ASSERT_EQ(smiley.children.size(), 4u);
    const Layer& mouth = *smiley.children[3];
    EXPECT_EQ(mouth.name, "Line");
    // A drawn line in a sticker has no library shape behind it, so it carries this fixed id in
    // place of a shape's.
    EXPECT_EQ(mouth.shapeId, "sticker-line");
    // An open line needs a transparent fill and an enabled stroke; the filled part checked at the
    // end of this block has the stroke off instead.
    EXPECT_EQ(mouth.fill.color, "#00000000");
    EXPECT_TRUE(mouth.stroke.enabled);
    EXPECT_EQ(mouth.stroke.width, 22);
    EXPECT_FALSE(smiley.children[1]->stroke.enabled);

    const Layer thumbs = build("sticker.thumbs-up", c);
    const Layer& icon = *thumbs.children[1];
    EXPECT_EQ(icon.type, model::LayerType::Icon);
    EXPECT_EQ(icon.name, "Icon");
    EXPECT_EQ(icon.iconName, "ThumbsUp");
    EXPECT_EQ(icon.iconStrokeWidth, 2.25);
    EXPECT_EQ(icon.fill.color, "#ffffff");

    const Layer stars = build("sticker.five-stars", c);
    // A rounded plate at index 0 and the five stars over it, which is why the loop starts at 1.
    // The ASSERT protects its indexing.
    ASSERT_EQ(stars.children.size(), 6u);
    EXPECT_EQ(stars.children[0]->cornerRadius, 55);
    for (size_t i = 1; i < 6; ++i) {
        EXPECT_EQ(stars.children[i]->name, "Star");
        EXPECT_EQ(stars.children[i]->points, 5);
        EXPECT_EQ(stars.children[i]->innerRatio, 0.45);
    }
    const Layer limited = build("sticker.limited", c);
    // The line break is part of the text, so the two words stay on separate lines whatever the box
    // width. The line height of 1 keeps them close together.
    EXPECT_EQ(limited.children[1]->text, "LIMITED\nEDITION");
    EXPECT_EQ(limited.children[1]->font.lineHeight, 1);
    EXPECT_EQ(limited.children[1]->font.letterSpacing, 3);
}

TEST_F(LibraryCatalogueTest, LinesCarryTheirHeadsAndDashes) {
    struct Case {
        const char* id;
        const char* start;
        const char* end;
        bool dashed;
    };
    // A head is named by its kind, with "none" for a bare end. Dashed and dotted lines both count
    // as dashed here.
    const Case cases[] = {{"line.line", "none", "none", false},        {"line.dashed", "none", "none", true},
                          {"line.arrow", "none", "triangle", false},   {"line.double-arrow", "triangle", "triangle", false},
                          {"line.open-arrow", "none", "open", false},  {"line.dot-line", "none", "none", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Layer l = build(c.id, canvasOf(1080, 1080));
        EXPECT_EQ(l.type, model::LayerType::Line);
        EXPECT_EQ(l.startHead, c.start);
        EXPECT_EQ(l.endHead, c.end);
        // The flag is optional, and an unset one means a solid line.
        EXPECT_EQ(l.dashed.value_or(false), c.dashed);
        // The box has to leave room for the arrow heads as well as the stroke, so its height is
        // compared with the model's own calculation and not with a fixed number. If the two
        // disagreed, a line would change its box once the model recomputed it.
        EXPECT_EQ(l.height, model::lineBoxHeight(l.stroke.width, l.startHead, l.endHead));
        EXPECT_EQ(l.y, base::roundHalfUp((1080 - l.height) / 2));
    }
}

// ---------------------------------------------------------------- path shapes

// Every shape, line, decoration and sticker: the name on its tile, the
// group it is listed under, the words the search finds it by and, for a
// decoration, its proportions and drawing.
TEST_F(LibraryCatalogueTest, EveryGraphicItemHasItsLabelGroupAndWords) {
    // Aspect and path are filled for decorations; the other rows hold 0 and null, and the null
    // path is what makes the loop skip the drawing checks.
    struct Row {
        const char* id;
        const char* label;
        const char* group;  // none: listed without one
        QStringList keywords;
        double aspect;     // decorations only
        const char* path;  // decorations only
    };
    // The aspect is height divided by width, so 0.22 is a low, wide drawing and the brace's 2.5 a
    // tall one. Paths are written in a 0..100 box in both directions, whatever the aspect, and
    // stretched into the layer's box.
    const std::vector<Row> rows = {
        {"shape.square", "Square", "Basic", {"rectangle", "box"}, 0, nullptr},
        {"shape.rounded-square", "Rounded square", "Basic", {"rectangle", "round", "box"}, 0, nullptr},
        {"shape.circle", "Circle", "Basic", {"ellipse", "round"}, 0, nullptr},
        {"shape.triangle", "Triangle", "Basic", {"polygon"}, 0, nullptr},
        {"shape.diamond", "Diamond", "Basic", {"polygon", "rhombus"}, 0, nullptr},
        {"shape.pentagon", "Pentagon", "Basic", {"polygon"}, 0, nullptr},
        {"shape.hexagon", "Hexagon", "Basic", {"polygon"}, 0, nullptr},
        {"shape.octagon", "Octagon", "Basic", {"polygon"}, 0, nullptr},
        {"shape.star", "Star", "Basic", {"five point", "star", "spark"}, 0, nullptr},
        {"shape.star-4", "4-point star", "Basic", {"star", "sparkle", "spark"}, 0, nullptr},
        {"shape.burst", "Burst", "Basic", {"star", "sun", "sunburst", "explosion"}, 0, nullptr},
        {"shape.heart", "Heart", "Symbols", {"love", "romance", "valentine"}, 0, nullptr},
        {"shape.cloud", "Cloud", "Symbols", {"weather", "sky", "puffy"}, 0, nullptr},
        {"shape.crescent-moon", "Crescent moon", "Symbols", {"night", "space", "moon"}, 0, nullptr},
        {"shape.drop", "Drop", "Symbols", {"water", "tear", "liquid"}, 0, nullptr},
        {"shape.lightning-bolt", "Lightning bolt", "Symbols", {"electric", "energy", "flash"}, 0, nullptr},
        {"shape.leaf", "Leaf", "Symbols", {"nature", "plant", "eco", "green"}, 0, nullptr},
        {"shape.cross", "Cross", "Geometric", {"plus", "medical", "add"}, 0, nullptr},
        {"shape.plus", "Plus", "Geometric", {"cross", "add", "math"}, 0, nullptr},
        {"shape.x-cross", "X", "Geometric", {"cross", "close", "multiply", "no"}, 0, nullptr},
        {"shape.ring", "Ring", "Geometric", {"donut", "circle", "hole", "o"}, 0, nullptr},
        {"shape.pill", "Pill", "Geometric", {"capsule", "rounded", "button"}, 0, nullptr},
        {"shape.kite", "Kite", "Geometric", {"diamond", "quadrilateral"}, 0, nullptr},
        {"shape.right-triangle", "Right triangle", "Geometric", {"triangle", "corner"}, 0, nullptr},
        {"shape.rounded-triangle", "Rounded triangle", "Geometric", {"triangle", "soft", "play"}, 0, nullptr},
        {"shape.half-circle", "Half circle", "Geometric", {"semicircle", "round"}, 0, nullptr},
        {"shape.quarter-circle", "Quarter circle", "Geometric", {"pie", "corner", "round"}, 0, nullptr},
        {"shape.parallelogram", "Parallelogram", "Geometric", {"slanted", "quadrilateral"}, 0, nullptr},
        {"shape.trapezoid", "Trapezoid", "Geometric", {"quadrilateral", "geometry"}, 0, nullptr},
        {"shape.arch", "Arch", "Geometric", {"door", "window", "rainbow"}, 0, nullptr},
        {"shape.square-frame", "Square frame", "Frames", {"border", "box", "outline"}, 0, nullptr},
        {"shape.rounded-frame", "Rounded frame", "Frames", {"border", "box", "outline", "rounded"}, 0, nullptr},
        {"shape.circle-frame", "Circle frame", "Frames", {"border", "round", "outline", "ring"}, 0, nullptr},
        {"shape.photo-frame", "Photo frame", "Frames", {"picture", "snapshot"}, 0, nullptr},
        {"shape.arch-frame", "Arch frame", "Frames", {"window", "door", "border"}, 0, nullptr},
        {"shape.ticket", "Ticket", "Frames", {"coupon", "voucher", "pass", "event"}, 0, nullptr},
        {"shape.speech-bubble", "Speech bubble", "Callouts", {"chat", "message", "rounded"}, 0, nullptr},
        {"shape.speech-bubble-round", "Speech bubble round", "Callouts", {"chat", "message", "circle"}, 0, nullptr},
        {"shape.thought-bubble", "Thought bubble", "Callouts", {"chat", "think", "cloud"}, 0, nullptr},
        {"shape.callout-left", "Callout left", "Callouts", {"speech", "chat", "message", "tooltip"}, 0, nullptr},
        {"shape.callout-right", "Callout right", "Callouts", {"speech", "chat", "message", "tooltip"}, 0, nullptr},
        {"shape.callout-top", "Callout top", "Callouts", {"speech", "tooltip", "label"}, 0, nullptr},
        {"shape.callout-square", "Square callout", "Callouts", {"speech", "comic", "chat"}, 0, nullptr},
        {"shape.shout-bubble", "Shout bubble", "Callouts", {"comic", "loud", "exclaim", "burst", "wow"}, 0, nullptr},
        {"shape.chevron", "Chevron", "Arrows", {"arrow", "angle", "down"}, 0, nullptr},
        {"shape.block-arrow-right", "Block arrow right", "Arrows", {"arrow", "direction"}, 0, nullptr},
        {"shape.block-arrow-left", "Block arrow left", "Arrows", {"arrow", "direction", "back"}, 0, nullptr},
        {"shape.block-arrow-up", "Block arrow up", "Arrows", {"arrow", "direction"}, 0, nullptr},
        {"shape.block-arrow-down", "Block arrow down", "Arrows", {"arrow", "direction"}, 0, nullptr},
        {"shape.double-block-arrow", "Double arrow", "Arrows", {"arrow", "both", "left right", "swap"}, 0, nullptr},
        {"shape.pentagon-arrow", "Pointer", "Arrows", {"arrow", "label", "tag", "step"}, 0, nullptr},
        {"shape.chevron-arrow", "Process step", "Arrows", {"arrow", "chevron", "step", "process"}, 0, nullptr},
        {"shape.curved-arrow", "Curved arrow", "Arrows", {"arrow", "turn", "curve", "redo"}, 0, nullptr},
        {"shape.shield", "Shield", "Badges & stamps", {"crest", "protect", "badge"}, 0, nullptr},
        {"shape.badge", "Badge", "Badges & stamps", {"award", "seal", "rosette"}, 0, nullptr},
        {"shape.ribbon-banner", "Ribbon banner", "Badges & stamps", {"award", "flag", "label"}, 0, nullptr},
        {"shape.seal", "Seal", "Badges & stamps", {"badge", "scalloped", "award", "quality"}, 0, nullptr},
        {"shape.starburst-badge", "Starburst badge", "Badges & stamps", {"badge", "sale", "new", "sticker", "burst"}, 0, nullptr},
        {"shape.stamp", "Stamp", "Badges & stamps", {"postage", "mail", "perforated"}, 0, nullptr},
        {"shape.bookmark", "Bookmark", "Badges & stamps", {"save", "ribbon", "tag"}, 0, nullptr},
        {"shape.price-tag", "Price tag", "Badges & stamps", {"tag", "label", "sale", "shop"}, 0, nullptr},
        {"shape.flag-ribbon", "Flag ribbon", "Badges & stamps", {"banner", "label", "ribbon"}, 0, nullptr},
        {"shape.blob-1", "Blob 1", "Organic", {"organic", "abstract", "amoeba"}, 0, nullptr},
        {"shape.blob-2", "Blob 2", "Organic", {"organic", "abstract", "amoeba"}, 0, nullptr},
        {"shape.blob-3", "Blob 3", "Organic", {"organic", "abstract", "amoeba"}, 0, nullptr},
        {"shape.blob-4", "Blob 4", "Organic", {"organic", "abstract", "round"}, 0, nullptr},
        {"shape.blob-5", "Blob 5", "Organic", {"organic", "abstract", "amoeba"}, 0, nullptr},
        {"shape.pebble", "Pebble", "Organic", {"stone", "organic", "round", "soft"}, 0, nullptr},
        {"shape.wave-band", "Wave band", "Organic", {"wave", "water", "flow", "stripe"}, 0, nullptr},
        {"line.line", "Line", nullptr, {"straight", "stroke"}, 0, nullptr},
        {"line.dashed", "Dashed line", nullptr, {"dash", "dotted", "stroke"}, 0, nullptr},
        {"line.arrow", "Arrow", nullptr, {"right", "direction"}, 0, nullptr},
        {"line.double-arrow", "Double arrow", nullptr, {"two headed", "direction"}, 0, nullptr},
        {"line.open-arrow", "Open arrow", nullptr, {"line", "right", "chevron"}, 0, nullptr},
        {"line.dot-line", "Dot line", nullptr, {"dotted", "dots", "line"}, 0, nullptr},
        {"decor.swoosh", "Swoosh underline", "Underlines", {"underline", "swash", "brush", "decoration", "doodle"}, 0.22, "M4 80 C30 20 70 10 96 40"},
        {"decor.double-underline", "Double underline", "Underlines", {"underline", "emphasis", "two", "decoration", "doodle"}, 0.25, "M4 30 C35 10 65 10 96 25 M10 85 C38 65 62 65 90 80"},
        {"decor.squiggle", "Squiggle", "Underlines", {"wave", "wiggle", "underline", "decoration", "doodle"}, 0.3, "M4 50 C15 5 25 5 35 50 C45 95 55 95 65 50 C75 5 85 5 96 50"},
        {"decor.zigzag", "Zigzag", "Underlines", {"zig zag", "underline", "jagged", "decoration", "doodle"}, 0.25, "M4 90 L19 10 L34 90 L49 10 L64 90 L79 10 L96 90"},
        {"decor.wavy-line", "Wavy line", "Underlines", {"wave", "water", "divider", "decoration", "doodle"}, 0.2, "M4 50 Q14 10 24 50 Q34 90 44 50 Q54 10 64 50 Q74 90 84 50 Q90 26 96 40"},
        {"decor.loop-underline", "Loop underline", "Underlines", {"underline", "loop", "swirl", "decoration", "doodle"}, 0.35, "M4 60 C30 60 40 20 54 30 C68 40 50 70 44 54 C38 36 70 50 96 50"},
        {"decor.circled", "Circle highlight", "Accents", {"circle", "highlight", "emphasis", "ring", "decoration", "doodle"}, 0.6, "M14 55 C10 20 80 6 92 40 C100 70 40 98 14 76 C4 66 12 40 40 22"},
        {"decor.sparkle-lines", "Sparkle", "Accents", {"sparkle", "twinkle", "shine", "star", "decoration", "doodle"}, 1, "M50 4 L50 36 M50 64 L50 96 M4 50 L36 50 M64 50 L96 50"},
        {"decor.shine", "Shine", "Accents", {"sun", "rays", "burst", "light", "decoration", "doodle"}, 1, "M50 4 L50 24 M50 76 L50 96 M4 50 L24 50 M76 50 L96 50 M17 17 L31 31 M69 69 L83 83 M83 17 L69 31 M31 69 L17 83"},
        {"decor.emphasis-marks", "Emphasis marks", "Accents", {"surprise", "pop", "lines", "accent", "decoration", "doodle"}, 0.6, "M18 20 L34 70 M50 4 L50 62 M82 20 L66 70"},
        {"decor.speed-lines", "Speed lines", "Accents", {"motion", "fast", "lines", "whoosh", "decoration", "doodle"}, 0.45, "M4 14 L70 14 M20 50 L96 50 M4 86 L60 86"},
        {"decor.divider", "Diamond divider", "Accents", {"divider", "separator", "line", "ornament", "decoration", "doodle"}, 0.15, "M4 50 L38 50 M62 50 L96 50 M50 30 L60 50 L50 70 L40 50 Z"},
        {"decor.corners", "Corner marks", "Accents", {"frame", "focus", "corners", "viewfinder", "decoration", "doodle"}, 0.75, "M4 30 L4 4 L30 4 M70 4 L96 4 L96 30 M96 70 L96 96 L70 96 M30 96 L4 96 L4 70"},
        {"decor.curved-arrow", "Curved arrow", "Arrows", {"arrow", "hand drawn", "point", "curve", "decoration", "doodle"}, 0.7, "M6 92 C24 22 56 10 88 22 M70 6 L90 22 L74 42"},
        {"decor.loop-arrow", "Loop arrow", "Arrows", {"arrow", "loop", "hand drawn", "swirl", "decoration", "doodle"}, 0.6, "M4 80 C26 80 36 20 52 34 C66 46 48 70 42 52 C36 32 66 22 92 28 M80 14 L94 28 L82 42"},
        {"decor.straight-arrow", "Sketch arrow", "Arrows", {"arrow", "hand drawn", "right", "decoration", "doodle"}, 0.35, "M4 52 C30 48 60 50 92 50 M72 14 L94 50 L72 86"},
        {"decor.scribble", "Scribble", "Doodles", {"scribble", "messy", "hand drawn", "decoration", "doodle"}, 0.45, "M6 70 C20 10 26 96 40 40 C50 6 56 94 70 36 C78 14 86 70 96 46"},
        {"decor.brace", "Curly brace", "Doodles", {"bracket", "brace", "group", "decoration", "doodle"}, 2.5, "M70 4 C40 4 50 46 30 50 C50 54 40 96 70 96"},
        {"decor.check", "Check mark", "Doodles", {"check", "tick", "done", "yes", "decoration", "doodle"}, 0.8, "M6 52 L36 90 L94 8"},
        {"decor.cross-out", "Cross out", "Doodles", {"x", "no", "wrong", "cross", "decoration", "doodle"}, 1, "M8 8 L92 92 M92 8 L8 92"},
        {"decor.heart-doodle", "Heart doodle", "Doodles", {"heart", "love", "hand drawn", "decoration", "doodle"}, 0.9, "M50 94 C20 72 4 50 10 26 C16 6 42 6 50 30 C58 6 84 6 90 26 C96 50 80 72 54 92"},
        {"decor.star-doodle", "Star doodle", "Doodles", {"star", "hand drawn", "favorite", "decoration", "doodle"}, 0.95, "M50 4 L61 36 L96 37 L68 58 L78 94 L50 72 L22 94 L32 58 L4 37 L39 36 L50 4"},
        {"decor.spiral", "Spiral", "Doodles", {"spiral", "swirl", "hypnotic", "decoration", "doodle"}, 1, "M52 50 C58 44 64 52 60 58 C54 66 40 62 42 50 C44 36 62 34 70 46 C80 62 62 80 44 76 C22 70 18 42 32 28 C46 14 76 16 90 36"},
        {"sticker.wow", "WOW bubble", nullptr, {"wow", "comic", "speech", "shout", "pop", "sticker"}, 0, nullptr},
        {"sticker.new-burst", "NEW burst", nullptr, {"new", "badge", "starburst", "launch", "sticker"}, 0, nullptr},
        {"sticker.price-tag", "Price tag", nullptr, {"price", "tag", "sale", "shop", "deal", "sticker"}, 0, nullptr},
        {"sticker.sale-ribbon", "SALE ribbon", nullptr, {"sale", "ribbon", "banner", "discount", "sticker"}, 0, nullptr},
        {"sticker.heart-badge", "Heart badge", nullptr, {"heart", "love", "like", "favorite", "sticker"}, 0, nullptr},
        {"sticker.live", "LIVE pill", nullptr, {"live", "stream", "broadcast", "on air", "sticker"}, 0, nullptr},
        {"sticker.thumbs-up", "Thumbs up", nullptr, {"like", "approve", "good", "yes", "sticker"}, 0, nullptr},
        {"sticker.smiley", "Smiley", nullptr, {"smile", "happy", "face", "emoji", "sticker"}, 0, nullptr},
        {"sticker.swipe-up", "Swipe up", nullptr, {"swipe", "story", "link", "up", "more", "sticker"}, 0, nullptr},
        {"sticker.five-stars", "Five stars", nullptr, {"rating", "review", "stars", "5 stars", "sticker"}, 0, nullptr},
        {"sticker.hot", "Hot", nullptr, {"hot", "fire", "trending", "flame", "sticker"}, 0, nullptr},
        {"sticker.limited", "Limited edition", nullptr, {"limited", "edition", "exclusive", "seal", "badge", "sticker"}, 0, nullptr},
        {"sticker.sparkles", "Sparkles", nullptr, {"sparkle", "shine", "magic", "stars", "new", "sticker"}, 0, nullptr},
        {"sticker.done", "Done check", nullptr, {"check", "done", "complete", "yes", "success", "sticker"}, 0, nullptr},
        {"sticker.click-here", "Click here", nullptr, {"click", "arrow", "button", "here", "cta", "sticker"}, 0, nullptr},
        {"sticker.omg", "OMG bubble", nullptr, {"omg", "wow", "think", "bubble", "comic", "sticker"}, 0, nullptr},
    };
    // Adds up the four graphic sections so that the table has to cover them completely: an item
    // without a row here makes the counts differ.
    size_t graphic = 0;
    for (const char* section : {"shapes", "lines", "decor", "stickers"})
        graphic += libraryItemsOfSection(section).size();
    ASSERT_EQ(rows.size(), graphic);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const LibraryItem* item = findLibraryItem(r.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->label, QString::fromUtf8(r.label));
        // Lines and stickers are listed without a group, which the table marks with null. The
        // value must then be absent, not an empty string.
        if (r.group) EXPECT_EQ(item->group.value_or("(none)"), QString::fromUtf8(r.group));
        else EXPECT_FALSE(item->group.has_value());
        // The photo frame has one more word of its own choosing.
        if (QString(r.id) == "shape.photo-frame") EXPECT_EQ(item->keywords.mid(0, r.keywords.size()), r.keywords);
        else EXPECT_EQ(item->keywords, r.keywords);
        // The tile's preview and the built layer are compared with the same string, so what is
        // shown in the library is what lands on the canvas, unchanged. The ASSERT inside guards
        // the reads of the optional preview.
        if (r.path) {
            ASSERT_TRUE(item->preview.has_value());
            EXPECT_EQ(item->preview->kind, "path");
            EXPECT_TRUE(item->preview->stroke);
            EXPECT_EQ(item->preview->pathAspect, r.aspect);
            EXPECT_EQ(item->preview->path, r.path);
            EXPECT_EQ(build(r.id, canvasOf(1080, 1080)).path, r.path);
        }
    }
}

TEST_F(LibraryCatalogueTest, FiftyEightPathShapesInDisplayOrder) {
    // The ids stand without the "shape." prefix that the registry adds. The order matters, since
    // the lists are compared as a whole.
    const QStringList expected = {
        "heart", "cloud", "crescent-moon", "drop", "lightning-bolt", "leaf", "cross", "plus", "x-cross", "ring",
        "pill", "kite", "right-triangle", "rounded-triangle", "half-circle", "quarter-circle", "parallelogram",
        "trapezoid", "arch", "square-frame", "rounded-frame", "circle-frame", "photo-frame", "arch-frame", "ticket",
        "speech-bubble", "speech-bubble-round", "thought-bubble", "callout-left", "callout-right", "callout-top",
        "callout-square", "shout-bubble", "chevron", "block-arrow-right", "block-arrow-left", "block-arrow-up",
        "block-arrow-down", "double-block-arrow", "pentagon-arrow", "chevron-arrow", "curved-arrow", "shield",
        "badge", "ribbon-banner", "seal", "starburst-badge", "stamp", "bookmark", "price-tag", "flag-ribbon",
        "blob-1", "blob-2", "blob-3", "blob-4", "blob-5", "pebble", "wave-band"};
    QStringList ids;
    for (const LibraryShape& s : libraryShapes()) ids << s.id;
    EXPECT_EQ(ids, expected);
    QSet<QString> groups;
    for (const LibraryShape& s : libraryShapes()) groups.insert(s.group);
    const QStringList order = shapeGroupOrder();
    EXPECT_EQ(order.front(), "Basic");
    EXPECT_EQ(order.back(), "Organic");
    // "Basic" is skipped because no path shape belongs to it. The comparison works both ways: a
    // shape in an unlisted group fails, and so does a listed group left without shapes.
    EXPECT_EQ(groups, QSet<QString>(order.begin() + 1, order.end()));
    // Two of these are in the table above, which checks just that beginning for the photo frame;
    // the third is left open there.
    EXPECT_EQ(findLibraryShape("photo-frame")->keywords.size(), 3);
}

TEST_F(LibraryCatalogueTest, EveryPathParsesAndStaysInsideItsBox) {
    // Gathers both sources of hand-drawn or computed paths, the library shapes and the
    // decorations, with ids for the failure messages.
    std::vector<std::pair<QString, QString>> paths;
    for (const LibraryShape& s : libraryShapes()) paths.emplace_back(s.id, s.path);
    for (const LibraryItem* item : libraryItemsOfSection("decor")) paths.emplace_back(item->id, item->preview->path);
    // Finds numbers not in their shortest form: three or more decimals, a lone ".0", or two
    // decimals ending in zero. "25.405", "4.0" and "4.50" match, while "4.05" and "4.5" do not.
    const QRegularExpression longNumber(QStringLiteral("\\d\\.\\d{3}|\\.0\\b|\\.\\d0\\b"));
    for (const auto& [id, path] : paths) {
        SCOPED_TRACE(id.toStdString());
        const auto commands = model::parsePathData(path);
        // Must stop here when nothing was parsed, because the next line reads the first command.
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.front().command, 'M');
        for (const auto& c : commands)
            for (double v : c.values) {
                // The values include the control points of curves, not just the end points. This
                // is stricter than the outline staying inside the box, since a curve never leaves
                // the hull of its points.
                EXPECT_GE(v, 0);
                EXPECT_LE(v, 100);
            }
        EXPECT_FALSE(longNumber.match(path).hasMatch()) << path.toStdString();
    }
}

TEST_F(LibraryCatalogueTest, RingIsACircleWithAReversedInnerCircle) {
    // Two circles about (50, 50), of radius 46 and 26. The first sets off to the right and the
    // second to the left, so under the nonzero rule their windings cancel and the middle stays
    // empty. The control offsets are 0.5523 times the radius: 46 gives 25.41, hence 75.41, and 26
    // gives 14.36, hence 64.36.
    EXPECT_EQ(findLibraryShape("ring")->path,
              "M50 4 C75.41 4 96 24.59 96 50 C96 75.41 75.41 96 50 96 C24.59 96 4 75.41 4 50 C4 24.59 24.59 4 50 4 Z "
              "M50 24 C35.64 24 24 35.64 24 50 C24 64.36 35.64 76 50 76 C64.36 76 76 64.36 76 50 C76 35.64 64.36 24 50 "
              "24 Z");
}

// Holes are drawn as holes: each shape is drawn red over white across a
// 200 x 200 canvas (2 px per unit of its 0..100 box).
TEST_F(LibraryCatalogueTest, ShapesWithHolesAreDrawnWithTheirHoles) {
    // One point that must be covered and one that must show the background, both in shape units.
    struct Case {
        const char* id;
        QPoint filled;  // in the 0..100 box
        QPoint hole;
    };
    // The points lie well away from the edges, so antialiasing cannot tint them and exact colours
    // can be compared. The ring covers 4 to 24 along its top, and 14 is the middle of that band;
    // the price tag's hole is centred on (28, 50).
    const std::vector<Case> cases = {
        {"shape.ring", {50, 14}, {50, 50}},          {"shape.price-tag", {60, 50}, {28, 50}},
        {"shape.square-frame", {10, 50}, {50, 50}},  {"shape.circle-frame", {50, 9}, {50, 50}},
        {"shape.rounded-frame", {10, 50}, {50, 50}}, {"shape.photo-frame", {12, 50}, {50, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Layer l = build(c.id, canvasOf(200, 200));
        // Overrides the box the builder chose, so that the shape fills the image and a unit is
        // exactly 2 px. Otherwise the test points would depend on the item's default size and
        // position.
        l.x = 0;
        l.y = 0;
        l.width = 200;
        l.height = 200;
        l.rotation = 0;
        // Plain red without stroke or shadow: either of those could paint into the hole and hide a
        // wrong winding, or colour it in a correct shape.
        l.fill = model::Fill::solid("#ff0000");
        l.stroke.enabled = false;
        l.shadow.enabled = false;
        const auto project = model::createProject([&](model::Project& p) {
            p.canvas = canvasOf(200, 200);
            p.frames = {model::createFrame([&](model::Frame& f) {
                f.background = model::Fill::solid("#ffffff");
                f.layers = {model::freeze(l)};
            })};
        });
        engine::ProjectCompositor compositor;
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        engine::renderProjectImage(compositor, *project, 0, image, {});
        // Multiplying by 2 turns shape units into pixels: (50, 14) is read at pixel (100, 28).
        EXPECT_EQ(image.pixelColor(c.filled * 2), QColor(255, 0, 0));
        EXPECT_EQ(image.pixelColor(c.hole * 2), QColor(255, 255, 255));
    }
}

TEST_F(LibraryCatalogueTest, RuleBuiltShapesBeginWithTheirComputedPoints) {
    // The beginning of a path is enough here: it fixes the start point, the direction and the
    // first computed steps, and the remaining points follow the same rule.
    struct Case {
        const char* id;
        const char* begins;
    };
    // The seal's anchors lie on a radius of 38 every 22.5 degrees, with control points on radius
    // 50 halfway between. The starburst alternates radii 48 and 40 every 9 degrees. The stamp's
    // notches are 88 / 6 = 14.67 apart, so the first is centred at 6 + 7.33 = 13.33 and reaches
    // 4.4 to either side. In the pill the corner radius is half the height, which leaves sides of
    // no length, such as the step to 96 50 where the path already is.
    const Case cases[] = {
        {"seal", "M50 12 Q59.75 0.96 64.54 14.89 Q77.78 8.43 76.87 23.13 "},
        {"starburst-badge", "M50 2 L56.26 10.49 L64.83 4.35 L68.16 14.36 "},
        {"stamp", "M6 6 L8.93 6 Q13.33 11.72 17.73 6 L23.6 6 "},
        {"pill", "M24 30 L76 30 Q96 30 96 50 L96 50 Q96 70 76 70 L24 70 Q4 70 4 50 L4 50 Q4 30 24 30 Z"},
        {"square-frame", "M4 4 L96 4 L96 96 L4 96 Z M16 16 L16 84 L84 84 L84 16 Z"},
        {"rounded-frame", "M22 4 L78 4 Q96 4 96 22 L96 78 Q96 96 78 96 L22 96 Q4 96 4 78 L4 22 Q4 4 22 4 Z "
                          "M24 16 Q16 16 16 24 L16 76 Q16 84 24 84 L76 84 Q84 84 84 76 L84 24 Q84 16 76 16 Z"},
        {"photo-frame", "M10 4 L90 4 Q92 4 92 6 L92 94 Q92 96 90 96 L10 96 Q8 96 8 94 L8 6 Q8 4 10 4 Z "
                        "M16 12 L16 74 L84 74 L84 12 Z"},
        {"price-tag", "M30 10 L92 10 L92 90 L30 90 L6 50 Z M28 44 C24.69 44 22 46.69 22 50 "},
        {"x-cross", "M20 8 L50 38 L80 8 L92 20 L62 50 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(findLibraryShape(c.id)->path.startsWith(QString::fromUtf8(c.begins)))
            << findLibraryShape(c.id)->path.toStdString();
    }
    // The seal closes its sixteen scallops back on the first anchor.
    EXPECT_EQ(findLibraryShape("seal")->path.count(u'Q'), 16);
    EXPECT_TRUE(findLibraryShape("seal")->path.endsWith(" 50 12 Z"));
    // Six notches on each of the four sides.
    EXPECT_EQ(findLibraryShape("stamp")->path.count(u'Q'), 24);
    // Twenty spikes make 40 corners; the first is the opening M, so 39 line commands follow.
    EXPECT_EQ(findLibraryShape("starburst-badge")->path.count(u'L'), 39);
}

// The bubble is a spiky outline of 22 points about a centre, with one point pulled out to form the
// tail. The test finds it by its index in the command list, so a different number of spikes would
// move it.
TEST_F(LibraryCatalogueTest, TheShoutBubbleTailReplacesTheSixteenthPoint) {
    const auto commands = model::parsePathData(findLibraryShape("shout-bubble")->path);
    ASSERT_EQ(commands.size(), 23u);  // M, 21 L, Z
    // Index 15 is the sixteenth point, as the opening M is index 0. The tip lies about 69 units
    // from the centre, well beyond the spikes next to it.
    EXPECT_EQ(commands[15].values, (std::vector<double>{6, 96}));
    // Its neighbours keep the alternating radii about (52, 44).
    const double r14 = std::hypot(commands[14].values[0] - 52, commands[14].values[1] - 44);
    // Points 14 and 16 are both even and so share one radius, which shows that the tail took the
    // place of an odd point and was not inserted as an extra one. An extra point would shift the
    // alternation after it.
    const double r16 = std::hypot(commands[16].values[0] - 52, commands[16].values[1] - 44);
    // The tolerance covers coordinates rounded to hundredths: at most 0.005 on each axis, together
    // about 0.007.
    EXPECT_NEAR(r14, 42, 0.01);
    EXPECT_NEAR(r16, 42, 0.01);
}

TEST_F(LibraryCatalogueTest, PathNumbersAreRoundedToHundredthsInShortestForm) {
    // This is the control offset of the ring's outer circle, 46 x 0.5523, so the rounding can be
    // compared with the ring path above.
    EXPECT_EQ(paths::num(25.405098), "25.41");
    EXPECT_EQ(paths::num(50.0), "50");
    EXPECT_EQ(paths::num(23.6000001), "23.6");
    // A tiny negative value must become "0" and not "-0", which would otherwise appear in paths
    // whose computed points fall on an axis.
    EXPECT_EQ(paths::num(-0.001), "0");
    // 0.125 is exact in binary, so this is a true tie, and it goes up.
    EXPECT_EQ(paths::num(0.125), "0.13");
    // The smallest full example of the circle rule: 5 x 0.5523 = 2.76, giving 12.76 and 7.24
    // around the centre. It starts at the top and runs through right, bottom and left before
    // closing.
    EXPECT_EQ(paths::circle(10, 10, 5), "M10 5 C12.76 5 15 7.24 15 10 C15 12.76 12.76 15 10 15 C7.24 15 5 12.76 5 10 "
                                        "C5 7.24 7.24 5 10 5 Z");
}

// Asking for a path by an unknown id throws, while the find functions for items return null. The
// caught type matters: another exception would pass this handler and fail the test.
TEST_F(LibraryCatalogueTest, AnUnknownShapeFailsWithItsName) {
    try {
        libraryShapePath("nope");
        // Reached just when the call above returned normally; without it a missing exception would
        // let the test pass.
        FAIL() << "no error";
    } catch (const LibraryError& e) {
        EXPECT_STREQ(e.what(), "Unknown shape \"nope\"");
    }
}

TEST_F(LibraryCatalogueTest, TextStylesCarryTheirMoodAsGroupAndKeyword) {
    const auto styles = libraryItemsOfSection("text-style");
    ASSERT_EQ(styles.size(), 45u);
    QStringList moods;
    for (const LibraryItem* s : styles) {
        ASSERT_TRUE(s->group.has_value());
        // The group has to be one of the listed moods, so a misspelt mood fails here and does not
        // quietly form a group of its own.
        EXPECT_TRUE(textStyleMoods().contains(*s->group)) << s->id.toStdString();
        // The mood is appended as the last keyword in lower case, so a search for "retro" finds
        // styles whose names do not mention it.
        EXPECT_EQ(s->keywords.back(), s->group->toLower());
        EXPECT_EQ(s->preview->kind, "image");
    }
    const auto pairings = libraryItemsOfSection("text-pairing");
    ASSERT_EQ(pairings.size(), 12u);
    for (const LibraryItem* p : pairings) {
        EXPECT_TRUE(p->keywords.contains("pairing"));
        EXPECT_TRUE(p->keywords.contains("combination"));
    }
    // Two pairings with a tall middle row get a square tile, while the journal, with its two flat
    // rows, gets a wide one.
    EXPECT_EQ(findLibraryItem("text.pairing.price-tag")->preview->aspect, "square");
    EXPECT_EQ(findLibraryItem("text.pairing.event-date")->preview->aspect, "square");
    EXPECT_EQ(findLibraryItem("text.pairing.journal")->preview->aspect, "wide");
    // The neon tile brings its own dark background.
    EXPECT_EQ(findLibraryItem("text.neon")->preview->background.value_or(""), "#0f172a");
    EXPECT_EQ(findLibraryItem("text.animated.typewriter")->presetId.value_or(""), "typewriter");
    // The decoration's own words come first, three for the swoosh, and the two words shared by the
    // decorations follow. Skipping three leaves exactly that shared ending.
    EXPECT_EQ(findLibraryItem("decor.swoosh")->keywords.mid(3), (QStringList{"decoration", "doodle"}));
    EXPECT_EQ(findLibraryItem("sticker.hot")->keywords.back(), "sticker");
}

}  // namespace
