// The templates index, its filters and listing, and inserting a template's
// frames with fresh ids.
#include "document/canvas_resize.h"
#include "document/components.h"
#include "document/factories.h"
#include "document/layer_tree.h"
#include "files/project_archive.h"
#include "files/templates.h"
#include "support/engine_stores.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace tovasco::engine;
namespace model = tovasco::model;
using model::Json;

namespace {

// Parsed once and kept for the whole run, so the returned reference stays valid.
const std::vector<TemplateEntry>& shipped() {
    static const TemplateIndex index = parseTemplateIndex(Json::parse(shippedTemplateIndexJson()));
    return index.templates;
}

// Keeps the order of the entries, so comparisons check the sorting as well as the selection.
QStringList ids(const std::vector<TemplateEntry>& entries) {
    QStringList out;
    for (const auto& e : entries) out.append(e.id);
    return out;
}

model::Canvas canvas(double w, double h) {
    model::Canvas c;
    c.width = w;
    c.height = h;
    return c;
}

// Has the required fields and no optional ones, so it passes as it stands. Tests spoil one field
// to make it invalid, or add optional fields to fill it out.
Json entry(const std::string& id) {
    return Json{{"id", id},        {"name", "Name"},      {"size", "Square"},         {"width", 1080},
                {"height", 1080},  {"thumbnail", "t.png"}, {"file", "f.tovmo"}};
}

}  // namespace

// A bad entry is skipped and counted, and the good ones around it are still listed. The count
// feeds the message shown to the user.
TEST(TemplateIndex, EntriesAreValidatedAndIdsKeptUnique) {
    const TemplateIndex object = parseTemplateIndex(Json::object());
    EXPECT_TRUE(object.templates.empty());
    // An index that isn't a list counts as one invalid entry instead of raising an error.
    EXPECT_EQ(object.invalid, 1);
    EXPECT_EQ(unlistedTemplatesText(object.invalid), "1 template couldn't be listed");
    EXPECT_EQ(unlistedTemplatesText(3), "3 templates couldn't be listed");

    const std::vector<std::pair<const char*, std::function<void(Json&)>>> breaks = {
        {"no name", [](Json& e) { e.erase("name"); }},
        {"empty id", [](Json& e) { e["id"] = ""; }},
        {"zero width", [](Json& e) { e["width"] = 0; }},
        {"fractional height", [](Json& e) { e["height"] = 1080.5; }},
        {"width as text", [](Json& e) { e["width"] = "1080"; }},
        {"unknown category", [](Json& e) { e["category"] = "Posters"; }},
        {"tags not a list", [](Json& e) { e["tags"] = "a, b"; }},
        {"a tag not text", [](Json& e) { e["tags"] = Json::array({"a", 2}); }},
        {"animated as text", [](Json& e) { e["animated"] = "yes"; }},
        {"empty family", [](Json& e) { e["family"] = ""; }},
        {"negative length", [](Json& e) { e["durationMs"] = -1; }},
        {"no file", [](Json& e) { e.erase("file"); }},
    };
    // The second entry with the same id is left out and counted as invalid, and so is the text
    // that isn't an object.
    Json index = Json::array({entry("kept"), entry("kept"), "not an entry"});
    for (const auto& [what, change] : breaks) {
        // Each broken entry has its own id, so it can't be rejected as a duplicate in place of the
        // fault under test.
        Json e = entry(what);
        change(e);
        index.push_back(e);
    }
    Json full = entry("full");
    full["category"] = "Backgrounds";
    full["family"] = "Soft Loops";
    full["animated"] = true;
    full["durationMs"] = 6000;
    full["tags"] = {"loop", "calm"};
    full["unknown"] = "ignored";
    index.push_back(full);
    const TemplateIndex read = parseTemplateIndex(index);
    EXPECT_EQ(ids(read.templates), QStringList({"kept", "full"}));
    // Twelve broken entries, the duplicate and the stray text make 14.
    EXPECT_EQ(read.invalid, static_cast<int>(breaks.size()) + 2);
    const TemplateEntry& plain = read.templates[0];
    // A missing category gets this default, whereas an unknown one makes the entry invalid.
    EXPECT_EQ(plain.category, "Social media");
    EXPECT_FALSE(plain.animated);
    EXPECT_TRUE(plain.tags.isEmpty());
    EXPECT_FALSE(plain.family.has_value());
    EXPECT_EQ(read.templates[1].family, QString("Soft Loops"));
    EXPECT_EQ(read.templates[1].durationMs, 6000);
}

// Guards the index data that is built in. An added or removed template has to be reflected in the
// total and in its category: 14 + 9 + 4 + 3 = 30.
TEST(TemplateIndex, TheShippedIndexListsThirtyTemplates) {
    const TemplateIndex index = parseTemplateIndex(Json::parse(shippedTemplateIndexJson()));
    EXPECT_EQ(index.invalid, 0);
    ASSERT_EQ(index.templates.size(), 30u);
    std::map<QString, int> categories;
    for (const auto& e : index.templates) {
        ++categories[e.category];
        // Both paths follow from the id, so renaming a template means renaming its two files as
        // well.
        EXPECT_EQ(e.thumbnail, "/templates/" + e.id + ".png");
        EXPECT_EQ(e.file, "/templates/" + e.id + ".tovmo");
    }
    EXPECT_EQ(categories["Social media"], 14);
    EXPECT_EQ(categories["Video titles"], 9);
    EXPECT_EQ(categories["Text"], 4);
    EXPECT_EQ(categories["Backgrounds"], 3);
}

// 1080 × 1350 is 4:5, and 2160 × 2700 is the same shape at twice the size, so both match. Turned
// on its side it is 5:4, which is another shape.
TEST(TemplateIndex, SizesMatchByValueOrProportion) {
    TemplateEntry portrait;
    portrait.width = 1080;
    portrait.height = 1350;
    EXPECT_TRUE(matchesCanvasSize(portrait, canvas(1080, 1350)));
    EXPECT_TRUE(matchesCanvasSize(portrait, canvas(2160, 2700)));
    EXPECT_FALSE(matchesCanvasSize(portrait, canvas(1080, 1080)));
    EXPECT_FALSE(matchesCanvasSize(portrait, canvas(1350, 1080)));
}

// A listing gives the templates to show, the categories on offer for the chosen size, and the text
// for an empty result. Those three have to agree with one another as the filters change.
TEST(TemplateIndex, ListingFiltersBySizeCategoryAndWords) {
    const TemplateListing square = listTemplates(shipped(), canvas(1080, 1080), "this", "all", "");
    EXPECT_EQ(square.shown.size(), 14u);
    EXPECT_EQ(square.categories, QStringList({"Social media", "Video titles", "Text", "Backgrounds"}));

    const TemplateListing none = listTemplates(shipped(), canvas(1440, 1080), "this", "all", "");
    EXPECT_TRUE(none.shown.empty());
    EXPECT_TRUE(none.categories.isEmpty());
    // Trying all sizes is suggested only when the size alone hides everything. With search words,
    // or with no templates at all, the advice might not help, so the general text is used.
    EXPECT_EQ(none.emptyText, "No templates for this size. Try All sizes.");
    EXPECT_EQ(listTemplates(shipped(), canvas(1440, 1080), "this", "all", "quote").emptyText, "No templates match.");
    EXPECT_EQ(listTemplates(shipped(), canvas(1440, 1080), "all", "all", "zzzz").emptyText, "No templates match.");
    EXPECT_EQ(listTemplates({}, canvas(1080, 1080), "this", "all", "").emptyText, "No templates match.");

    // The portrait size: a chosen category that isn't offered counts as all.
    const TemplateListing portrait = listTemplates(shipped(), canvas(2160, 2700), "this", "Backgrounds", "");
    // Backgrounds has nothing in this shape, so it is missing here, and choosing it must not leave
    // the list empty.
    EXPECT_EQ(portrait.categories, QStringList({"Social media", "Video titles", "Text"}));
    EXPECT_EQ(ids(portrait.shown), QStringList({"event-announcement", "tip-carousel", "word-fade-quote", "glass-card",
                                                "double-exposure"}));

    // Family and tags are searched as well as the name.
    EXPECT_EQ(ids(listTemplates(shipped(), canvas(1080, 1080), "all", "all", "  LOOPS ").shown),
              QStringList({"floating-shapes", "gradient-sunset", "gradient-aurora"}));
    // Calls the filter directly with a named size, where the listing above was asked for the
    // canvas's own size or for all. Size and category must both match.
    TemplateFilter story;
    story.size = "story";
    story.category = "Social media";
    EXPECT_EQ(ids(filterTemplates(shipped(), story)),
              QStringList({"story-promo", "sale-countdown", "stack-livestream", "stack-sale"}));
}

namespace {

// A template with three frames, an animated text and a component with an
// instance, saved as a template file.
struct TemplateFile : tovasco::testing::EngineStoresTest {
    QByteArray bytes;
    // The project as it was before saving, kept to compare the inserted copies with.
    model::ProjectPtr source;

    void SetUp() override {
        // A store of its own, so that building the template leaves no trace in the project or undo
        // history the test works with.
        model::ProjectStore tmpl(model::createProject([](model::Project& p) {
            p.canvas = canvas(1080, 1350);
            p.frames = {model::createFrame(), model::createFrame(), model::createFrame()};
        }));
        model::EditorUiStore tui;
        // New layers go into the active frame, so it has to be set first. The main component goes
        // into frame 0; frame 1 later gets the instance and then the text.
        tui.setActiveFrame(tmpl.project()->frames[0]->id);
        auto rect = model::addLayer(tmpl, tui, model::createRectLayer(tmpl.project()->canvas));
        // createComponent is given no layer; it works on the selection.
        model::selectLayers(tui, {rect->id});
        const auto component = model::createComponent(tmpl, tui);
        // Stops here on failure, as the result is dereferenced below.
        ASSERT_TRUE(component);
        tui.setActiveFrame(tmpl.project()->frames[1]->id);
        model::addComponentInstance(tmpl, tui, *component);
        auto text = model::createTextLayer(tmpl.project()->canvas);
        model::AnimationBlock block;
        // A fixed id, so a test can tell whether the block was given a new one.
        block.id = "block-1";
        block.property = "opacity";
        text.animations.push_back(block);
        model::addLayer(tmpl, tui, text);
        // Read after the last edit, so that it holds all three frames as they are saved.
        source = tmpl.project();
        AssetStore none;
        bytes = writeProjectArchive(*source, {}, none);
    }

    // Opens the project that receives the template, with exactly the given number of frames; those
    // it was created with are cleared first.
    void openProjectOf(int frames, double w, double h) {
        store.reset(model::createProject([&](model::Project& p) {
            p.canvas = canvas(w, h);
            p.frames.clear();
            for (int i = 0; i < frames; ++i) p.frames.push_back(model::createFrame());
        }));
    }
};

// Flattening brings in layers nested in groups, so ids of component children are compared too.
QSet<QString> allLayerIds(const model::Project& p) {
    QSet<QString> out;
    for (const auto& f : p.frames)
        for (const auto& l : model::flattenLayers(f->layers)) out.insert(l->id);
    return out;
}

}  // namespace

TEST_F(TemplateFile, FramesGoAfterTheActiveOneAsOneStep) {
    openProjectOf(3, 1080, 1350);
    const auto before = store.project();
    // The middle frame is active, so the result must be [0, 1, T0, T1, T2, 2]. A plain append at
    // the end would fail at index 5.
    ui.setActiveFrame(before->frames[1]->id);
    const int added = insertTemplate(store, ui, assets, bytes);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(addedFramesText(added), "Added 3 frames");
    EXPECT_EQ(addedFramesText(1), "Added 1 frame");
    const auto& frames = store.project()->frames;
    ASSERT_EQ(frames.size(), 6u);
    // The frames already there are compared with those from before, so they must be carried over
    // and not copied anew.
    EXPECT_EQ(frames[0], before->frames[0]);
    EXPECT_EQ(frames[1], before->frames[1]);
    EXPECT_EQ(frames[5], before->frames[2]);
    // The first inserted frame becomes active. A further insertion therefore lands after it,
    // between the frames of this copy.
    EXPECT_EQ(ui.state().activeFrameId, frames[2]->id);
    // Same canvas: the layers keep their places.
    EXPECT_EQ(frames[2]->layers.front()->x, source->frames[0]->layers.front()->x);
    store.undo();
    // A single undo has to bring back the project from before, with the frames and components of
    // the template gone together.
    EXPECT_EQ(store.project(), before);
}

// Inserting the same file twice is the hard case for ids: frames, layers, components and animation
// blocks must not clash, and links inside each copy must follow the new ids.
TEST_F(TemplateFile, EveryInsertionGetsItsOwnIdsAndComponents) {
    openProjectOf(1, 1080, 1350);
    insertTemplate(store, ui, assets, bytes);
    insertTemplate(store, ui, assets, bytes);
    const model::Project& p = *store.project();
    // One frame of its own and two copies of three.
    ASSERT_EQ(p.frames.size(), 7u);
    ASSERT_TRUE(p.components);
    // The second copy brings its own component instead of sharing the first one's, so editing one
    // doesn't affect the other.
    ASSERT_EQ(p.components->size(), 2u);
    EXPECT_NE((*p.components)[0].id, (*p.components)[1].id);
    QSet<QString> frameIds;
    for (const auto& f : p.frames) frameIds.insert(f->id);
    EXPECT_EQ(frameIds.size(), 7);
    // Compared with the template itself: not a single layer id may be taken over from the file.
    EXPECT_FALSE(allLayerIds(p).intersects(allLayerIds(*source)));
    // The second copy went after the first copy's first frame, which was
    // active: [project, A1, B1, B2, B3, A2, A3]. Each copy's instance points
    // at its own copy's component.
    QSet<QString> components;
    // Pairs of frame indexes, first the main component, then its instance: A1 at 1 with A2 at 5,
    // and B1 at 2 with B2 at 3.
    for (const auto& [main, instance] : {std::pair{1, 5}, std::pair{2, 3}}) {
        const model::FramePtr& withInstance = p.frames[instance];
        const model::FramePtr& withMain = p.frames[main];
        // The instance was added before the text, so it is the first layer and the animated text
        // the last.
        const auto instanceGroup = withInstance->layers.front();
        const auto mainGroup = withMain->layers.front();
        ASSERT_TRUE(instanceGroup->component && mainGroup->component);
        // Neither list may be empty, since the first child of both is read next.
        ASSERT_FALSE(instanceGroup->children.empty() || mainGroup->children.empty());
        EXPECT_EQ(instanceGroup->component->id, mainGroup->component->id);
        components.insert(mainGroup->component->id);
        // Children of the instance are named after the instance and the main child.
        const QString childId = instanceGroup->children.front()->id;
        // With new ids such as i for the instance and m for the main child, the child must be
        // called i~m. Renaming it independently would break the tie to the main child.
        EXPECT_EQ(childId, instanceGroup->id + "~" + mainGroup->children.front()->id);
        // Blocks get new ids.
        ASSERT_FALSE(withInstance->layers.back()->animations.empty());
        EXPECT_NE(withInstance->layers.back()->animations.front().id, "block-1");
    }
    EXPECT_EQ(components.size(), 2);
}

// The open canvas has the same shape at twice the size. The expected layer is worked out with
// relayoutLayers itself, so this tests that insertion applies it in the "smart" mode, not the
// arithmetic.
TEST_F(TemplateFile, ADifferentCanvasIsReLaidOut) {
    openProjectOf(1, 2160, 2700);
    insertTemplate(store, ui, assets, bytes);
    const auto& copied = store.project()->frames[1]->layers.front();
    const auto expected =
        model::relayoutLayers(source->frames[0]->layers, canvas(1080, 1350), canvas(2160, 2700), "smart").front();
    // Makes sure the canvas change really moves the layer; otherwise the comparisons below would
    // also pass for a plain copy.
    EXPECT_NE(copied->x, source->frames[0]->layers.front()->x);
    EXPECT_EQ(copied->x, expected->x);
    EXPECT_EQ(copied->y, expected->y);
    EXPECT_EQ(copied->width, expected->width);
    EXPECT_EQ(copied->scale, expected->scale);
}

// Ids of nested instances are chains joined by ~. Each part has to be replaced by the same new id
// wherever it appears, or the links between the layers break.
TEST(TemplateCopy, InstanceChildIdsMapEveryPartOnce) {
    auto child = std::make_shared<model::Layer>(model::createRectLayer(model::defaultCanvas()));
    child->id = "a~b~c";
    auto base = std::make_shared<model::Layer>(model::createRectLayer(model::defaultCanvas()));
    base->id = "c";
    auto nested = std::make_shared<model::Layer>(model::createRectLayer(model::defaultCanvas()));
    nested->id = "a~b";
    model::Project p = model::createProjectRecord();
    // The longest id comes first, so its parts are met before the layers that carry them as their
    // own ids.
    p.frames = {model::createFrame([&](model::Frame& f) { f.layers = {child, base, nested}; })};
    const CopiedTemplate copy = copyTemplateContent(p);
    const auto& layers = copy.frames.front()->layers;
    const QStringList parts = layers[0]->id.split('~');
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[2], layers[1]->id);  // "c" maps to one new id everywhere
    // The shared start a~b must be translated alike in both ids, part by part, and not replaced as
    // one piece.
    EXPECT_EQ(layers[2]->id, parts[0] + "~" + parts[1]);
    // A part left as it was would clash when the template is inserted again.
    for (const QString& part : parts) EXPECT_FALSE(part == "a" || part == "b" || part == "c");
}
