/*
 * Checks how a project document read from JSON is judged: damage that can't be mended is refused
 * with one sentence naming the place, and smaller faults are repaired or dropped in the returned
 * copy. Most tests take a fresh sample project, change a few values and pass it through one of two
 * helpers, one giving the refusal sentence and the other the repaired document. The last two tests
 * go on to the typed project model, and one of them writes it back to file JSON. The expectations
 * rely on the sample having exactly three layers in its first frame, so an appended layer is found
 * at index 3.
 */
#include "files/archive_helpers.h"
#include "files/project_json.h"
#include "files/project_schema.h"

#include <functional>
#include <gtest/gtest.h>

using namespace tovasco::engine;
using archive_helpers::sampleProject;

namespace {

// Returns a reference into the given document, so an edit through it changes the caller's project.
// Growing or replacing the layers list invalidates it, which is why the tests copy a layer into a
// Json of its own before adding it.
Json& layer0(Json& p) { return p["frames"][0]["layers"][0]; }

// Turns the outcome into plain text, so a table can compare refusals and acceptance alike. Only
// ProjectFileError is caught; another exception leaves the helper and fails the test.
QString refusal(const Json& doc) {
    try {
        validateProjectJson(doc);
    } catch (const ProjectFileError& e) {
        return e.sentence();
    }
    return "accepted";
}

// Gives the repaired copy. A refusal isn't caught here, so a document that should have been mended
// but was refused ends the test with the exception.
Json accepted(const Json& doc) { return validateProjectJson(doc); }

Json solidStop(const char* color, double offset) { return Json{{"color", color}, {"offset", offset}}; }

}  // namespace

// Each row makes one change to a sound sample, so the sentence can only come from that change.
// List positions appear in the path as plain numbers, as in frames.0.layers.0. The row for a newer
// version expects a sentence without any path, because nothing in that document is damaged.
TEST(ProjectSchema, RefusalsNameTheFirstBreach) {
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        // Null means the changed document must be accepted; the row that changes nothing uses it
        // to show that the sample itself passes.
        const char* sentence;
    };
    const Case cases[] = {
        {"fps", [](Json& p) { p["fps"] = 60; }, "This project is damaged: fps expected exactly 30, found 60."},
        {"canvas", [](Json& p) { p["canvas"]["width"] = 4097; },
         "This project is damaged: canvas.width expected a number from 16 to 4096, found 4097."},
        {"null preset", [](Json& p) { p["canvas"]["presetId"] = nullptr; },
         "This project is damaged: canvas.presetId expected text, found null."},
        {"pivot", [](Json& p) { layer0(p)["pivot"] = {{"x", 3}, {"y", 0}}; },
         "This project is damaged: frames.0.layers.0.pivot.x expected a number from -1 to 2, found 3."},
        {"opacity", [](Json& p) { layer0(p)["opacity"] = 1.5; },
         "This project is damaged: frames.0.layers.0.opacity expected a number from 0 to 1, found 1.5."},
        {"no animations", [](Json& p) { layer0(p).erase("animations"); },
         "This project is damaged: frames.0.layers.0.animations expected a list, found nothing."},
        {"quoted number", [](Json& p) { layer0(p)["x"] = "12"; },
         "This project is damaged: frames.0.layers.0.x expected a number, found the text \"12\"."},
        {"empty frames", [](Json& p) { p["frames"] = Json::array(); },
         "This project is damaged: frames expected a list of at least 1 frame, found a list of 0."},
        {"top level", [](Json&) {}, nullptr},
        {"kind", [](Json& p) { layer0(p)["type"] = "blob"; },
         "This project is damaged: frames.0.layers.0.type expected one of rect, ellipse, text, polygon, star, path, "
         "line, icon, image, video, group, found the text \"blob\"."},
        {"lane", [](Json& p) { p["audioClips"][0]["lane"] = 1.5; },
         "This project is damaged: audioClips.0.lane expected a whole number from 0 to 2, found 1.5."},
        {"corners", [](Json& p) { layer0(p)["corners"] = {1, 2, 3}; },
         "This project is damaged: frames.0.layers.0.corners expected a list of exactly 4 numbers, found a list of 3."},
        {"nested child", [](Json& p) {
             // Both layers are copies, so narrowing the child leaves layer 0 intact. Otherwise the
             // breach would be reported at layers.0 before the group was reached.
             Json child = layer0(p);
             // Zero is the edge of the range: the width must be above it, not merely non-negative.
             child["width"] = 0;
             Json group = layer0(p);
             group["type"] = "group";
             group["children"] = Json::array({child});
             // The sample's own layers hold indexes 0 to 2, so the group lands at 3 and the path
             // reads layers.3.children.0.width. This shows that children are checked by the same
             // rules as top layers.
             p["frames"][0]["layers"].push_back(group);
         },
         "This project is damaged: frames.0.layers.3.children.0.width expected a number above 0, found 0."},
        {"gradient without stops", [](Json& p) { p["frames"][0]["background"] = {{"type", "linear-gradient"}}; },
         "This project is damaged: frames.0.background.stops expected a list of colour stops, found nothing."},
        {"marks without text",
         [](Json& p) { layer0(p)["marks"] = Json::array({{{"from", 0}, {"to", 1}, {"style", Json::object()}}}); },
         "This project is damaged: frames.0.layers.0.text expected text, since the layer has marks, found nothing."},
        {"group without children", [](Json& p) { layer0(p)["type"] = "group"; },
         "This project is damaged: frames.0.layers.0.children expected a list of layers, since the layer is a group, "
         "found nothing."},
        {"missing id", [](Json& p) { p.erase("id"); },
         "This project is damaged: id expected text of at least 1 character, found nothing."},
        {"not an object", [](Json& p) { p = Json::array(); },
         "This project is damaged: project expected an object, found a list of 0."},
        {"newer", [](Json& p) { p["version"] = 4; }, "This project was made with a newer version of Tovasco Motion."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new sample for each row keeps one change from leaking into the next.
        Json p = sampleProject();
        c.change(p);
        if (c.sentence) EXPECT_EQ(refusal(p), c.sentence);
        else EXPECT_EQ(refusal(p), "accepted");
    }
}

// Two breaches at once, of which one is reported. The order of the assignments doesn't count, as
// both keys are expected to be in the sample already and keep their places. An alphabetical walk
// would name opacity first.
TEST(ProjectSchema, FirstBreachFollowsDocumentOrder) {
    Json p = sampleProject();
    layer0(p)["opacity"] = 2;  // "opacity" comes after "x" in the file
    layer0(p)["x"] = "bad";
    EXPECT_EQ(refusal(p), "This project is damaged: frames.0.layers.0.x expected a number, found the text \"bad\".");
}

// Gathers the faults that must not cost the user the project. Depending on the field, a bad value
// is rewritten, replaced by a fallback, or removed together with its key, and the rest of the
// layer stays.
TEST(ProjectSchema, RepairsAndDefaults) {
    Json p = sampleProject();
    p.erase("version");
    p.erase("audioClips");
    Json& l = layer0(p);
    // The old form keeps opacity apart from the colour. It is folded into the alpha digits: 0.25 ×
    // 255 = 63.75, rounded to 64, which is 40 in hex, giving #00000040.
    l["shadow"]["color"] = "#000000";
    l["shadow"]["opacity"] = 0.25;
    // Spaces are trimmed, letters lowered and each short digit doubled, so ABC becomes aabbcc.
    l["fill"]["color"] = " #ABC ";
    l["stroke"]["color"] = "red";
    l["blendMode"] = "plus";
    l["crop"] = {{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}, {"unknown", true}};
    l["pivot"] = {{"x", 0.5}, {"y", 0.5}, {"z", 1}};
    // The object is removed as a whole; the amount isn't pulled back into range.
    l["glassTint"] = {{"color", "#fff"}, {"amount", 2}};
    Json fills = Json::array();
    for (int i = 0; i < 9; ++i) fills.push_back({{"type", "solid"}, {"color", "#ABCDEF"}, {"n", i}});
    // Ten entries now, the bad one in front. Invalid entries must go before the list is cut to
    // eight: n runs from 0 to 7 in the result. Cutting first would leave seven fills, ending at n
    // = 6.
    fills.insert(fills.begin(), Json{{"type", "solid"}});  // invalid: no colour
    l["extraFills"] = fills;
    // The only entry is dropped, and then the key goes too instead of staying as an empty list.
    l["extraStrokes"] = Json::array({{{"enabled", true}, {"color", "X"}, {"width", 600}}});
    l["extraShadows"] = Json::array({{{"enabled", true}, {"color", "KeepMe"}, {"blur", 3}, {"offsetX", 1}, {"offsetY", 2}}});
    p["frames"][0]["camera"] = nullptr;
    // Text where a list belongs is removed here, whereas the same kind of fault in frames or
    // animations is refused.
    p["components"] = "nope";
    const Json out = accepted(p);
    // Reads go through a const reference, which can't add a missing key the way the non-const
    // operator does. A key that may be absent is therefore tested with contains.
    const Json& m = out["frames"][0]["layers"][0];
    EXPECT_EQ(out["version"], 3);
    EXPECT_EQ(out["audioClips"], Json::array());
    EXPECT_EQ(m["shadow"]["color"], "#00000040");
    EXPECT_FALSE(m["shadow"].contains("opacity"));
    EXPECT_EQ(m["fill"]["color"], "#aabbcc");
    EXPECT_EQ(m["stroke"]["color"], "#000000");  // "red" isn't a colour text
    EXPECT_FALSE(m.contains("blendMode"));
    EXPECT_FALSE(m.contains("glassTint"));
    EXPECT_EQ(m["crop"], (Json{{"x", 0}, {"y", 0}, {"width", 1}, {"height", 1}}));
    EXPECT_EQ(m["pivot"], (Json{{"x", 0.5}, {"y", 0.5}}));
    // Stops the test on a wrong size, since index 7 is read below.
    ASSERT_EQ(m["extraFills"].size(), 8u);
    EXPECT_EQ(m["extraFills"][0], (Json{{"type", "solid"}, {"color", "#abcdef"}, {"n", 0}}));
    EXPECT_EQ(m["extraFills"][7]["n"], 7);
    EXPECT_FALSE(m.contains("extraStrokes"));
    EXPECT_EQ(m["extraShadows"][0]["color"], "KeepMe");  // extra shadows keep their colour text
    EXPECT_EQ(m["flipX"], false);
    // Whether an unknown key survives depends on where it stands: it is kept on a layer, in an
    // extra fill and at the top level, but dropped inside crop and pivot.
    EXPECT_EQ(m["futureProperty"], (Json{{"a", {1, 2}}}));
    EXPECT_FALSE(out["frames"][0].contains("camera"));
    EXPECT_FALSE(out.contains("components"));
    EXPECT_EQ(out["futureTopLevel"], "kept");
    // The input is not changed.
    EXPECT_EQ(layer0(p)["shadow"]["opacity"], 0.25);
}

// Gradient stops serve as the probe because their colours are normalised. Three or four digits are
// doubled, a missing # is added, and text that isn't a colour becomes black instead of a refusal.
TEST(ProjectSchema, ColourForms) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Alpha is kept only when it says something: 80 stays, while ff means fully opaque and is cut,
    // so #aabbccff and #aabbcc end up as the same text.
    for (const Case& c : {Case{"#ABC", "#aabbcc"}, Case{"abc", "#aabbcc"}, Case{" #AbCdEf80 ", "#abcdef80"},
                          Case{"#abcd", "#aabbccdd"}, Case{"#aabbccff", "#aabbcc"}, Case{"red", "#000000"},
                          Case{"#12345", "#000000"}}) {
        Json p = sampleProject();
        // The second stop is sound in each round, which shows that a bad neighbour doesn't affect
        // it.
        p["frames"][0]["background"] = {{"type", "radial-gradient"},
                                        {"stops", Json::array({solidStop(c.in, 0), solidStop("#FFF", 1)})}};
        const Json out = accepted(p);
        EXPECT_EQ(out["frames"][0]["background"]["stops"][0]["color"], c.out) << c.in;
        EXPECT_EQ(out["frames"][0]["background"]["stops"][1]["color"], "#ffffff");
    }
    // Image fills keep their colour text.
    Json p = sampleProject();
    p["frames"][0]["background"] = {{"type", "image"}, {"assetId", "x"}, {"color", "Whatever"}};
    EXPECT_EQ(accepted(p)["frames"][0]["background"]["color"], "Whatever");
}

// Beats and tempo are judged separately, so one can be removed while the other stays. A list of
// valid beats is sorted, but a single bad entry costs the whole list.
TEST(ProjectSchema, AudioClipRepairs) {
    struct Case {
        Json beats;
        Json bpm;
        Json beatsOut;  // null: removed
        bool bpmKept;
    };
    // An empty beats list is valid and stays, unlike a removed one. For the tempo, 999.9 is still
    // kept while 1000, 0 and null are removed.
    const Case cases[] = {
        {{3, 1, 2}, 120, {1, 2, 3}, true},
        {{1, -1}, 1000, nullptr, false},
        {Json::array(), 999.9, Json::array(), true},
        {"nope", 0, nullptr, false},
        {{1, "2"}, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        Json p = sampleProject();
        p["audioClips"][0]["beats"] = c.beats;
        p["audioClips"][0]["bpm"] = c.bpm;
        const Json clip = accepted(p)["audioClips"][0];
        SCOPED_TRACE(c.beats.dump());
        if (c.beatsOut.is_null()) EXPECT_FALSE(clip.contains("beats"));
        else EXPECT_EQ(clip["beats"], c.beatsOut);
        EXPECT_EQ(clip.contains("bpm"), c.bpmKept);
    }
    Json big = sampleProject();
    // The value 1.0 is a valid beat, as the first row shows, so it is the length of the list that
    // gets it removed.
    big["audioClips"][0]["beats"] = Json(std::vector<double>(20001, 1.0));
    EXPECT_FALSE(accepted(big)["audioClips"][0].contains("beats"));
}

// Builds one layer for each kind-dependent rule and checks them together. The positions in the new
// list, 0 to 6, are the indexes used in the expectations.
TEST(ProjectSchema, KindSpecificRepairs) {
    Json p = sampleProject();
    Json line = layer0(p);
    line["type"] = "line";
    Json video = p["frames"][0]["layers"][1];
    // These four must come back with defaults: 0, 1, false and false.
    for (const char* k : {"trimStartMs", "volume", "muted", "loop"}) video.erase(k);
    Json icon = layer0(p);
    icon["type"] = "icon";
    icon["iconStyle"] = "outline";
    Json rectStyle = layer0(p);
    rectStyle["type"] = "rect";
    rectStyle["iconStyle"] = "outline";  // only icons are repaired
    Json group = layer0(p);
    group["type"] = "group";
    // The text "yes" isn't a boolean, so the link is dropped while the group and its children
    // stay.
    group["component"] = {{"id", "c1"}, {"main", "yes"}};
    // The icon carries the same fault as the top-level one, to show that repairs reach into
    // groups.
    group["children"] = Json::array({icon});
    Json text = layer0(p);
    text["type"] = "text";
    text["text"] = "Hello!";
    // The text has six characters, so the second range, 3 to 8, runs past the end and has to be
    // cut to 6.
    text["marks"] = Json::array({{{"from", 0}, {"to", 5}, {"style", {{"weight", 700}}}, {"junk", 1}},
                                 {{"from", 3}, {"to", 8}, {"style", {{"italic", true}}}}});
    Json repeater = layer0(p);
    // Settings that don't pass are removed, not completed with defaults, and the layer stays as a
    // plain one.
    repeater["repeater"] = {{"mode", "grid"}, {"count", 3}};
    // Replaced only after the copies above were taken, since they read from the old list.
    p["frames"][0]["layers"] = Json::array({line, video, icon, rectStyle, group, text, repeater});
    p["frames"][0]["camera"] = {{"preset", "zoom-in"}, {"strength", 0.2}, {"startMs", 0}, {"durationMs", 3000},
                                {"easing", {{"type", "preset"}, {"name", "cubic-out"}}}, {"more", 1}};
    const Json out = accepted(p);
    const Json& ls = out["frames"][0]["layers"];
    EXPECT_EQ(ls[0]["dashed"], false);
    EXPECT_EQ(ls[1]["trimStartMs"], 0);
    EXPECT_EQ(ls[1]["volume"], 1);
    EXPECT_EQ(ls[1]["muted"], false);
    EXPECT_EQ(ls[1]["loop"], false);
    EXPECT_FALSE(ls[2].contains("iconStyle"));
    EXPECT_EQ(ls[3]["iconStyle"], "outline");
    EXPECT_FALSE(ls[4].contains("component"));
    EXPECT_FALSE(ls[4]["children"][0].contains("iconStyle"));
    EXPECT_EQ(ls[4]["children"][0]["flipY"], false);
    // The ranges 0–5 and 3–6 overlap, so they are split where a style starts or ends: 0–3 bold,
    // 3–5 both, 5–6 italic. The result has no overlaps, and the unknown junk key is gone.
    EXPECT_EQ(ls[5]["marks"], Json::parse(R"([{"from":0,"to":3,"style":{"weight":700}},
        {"from":3,"to":5,"style":{"weight":700,"italic":true}},{"from":5,"to":6,"style":{"italic":true}}])"));
    EXPECT_FALSE(ls[6].contains("repeater"));
    EXPECT_EQ(out["frames"][0]["camera"]["more"], 1);  // kept as it was
}

// Sound components and links must pass through unchanged, including the unknown key on the
// component. The second half spoils one override to show what a link can lose.
TEST(ProjectSchema, ComponentsAndLinks) {
    Json p = sampleProject();
    p["components"] = Json::array({{{"id", "c1"}, {"name", "Card"}, {"extra", true}}});
    Json group = layer0(p);
    group["type"] = "group";
    // A group needs a children list, but the list may be empty.
    group["children"] = Json::array();
    group["component"] = {{"id", "c1"}, {"main", true}, {"overrides", {{"child", {{"text", "Hi"}}}}}};
    p["frames"][0]["layers"].push_back(group);
    const Json out = accepted(p);
    EXPECT_EQ(out["components"], p["components"]);
    EXPECT_EQ(out["frames"][0]["layers"][3]["component"], group["component"]);
    // Edits the input, which still holds the group, as validation works on a copy. A number as
    // override text removes the whole component link, not just that override.
    p["frames"][0]["layers"][3]["component"]["overrides"]["child"]["text"] = 5;
    EXPECT_FALSE(accepted(p)["frames"][0]["layers"][3].contains("component"));
}

// Follows an old document into the typed model. The separate shadow opacity ends up in the colour,
// and a top-level key the model doesn't know is carried in extra so that it isn't lost.
TEST(ProjectSchema, VersionOneTemplateComesUpToThree) {
    Json p = sampleProject();
    p["version"] = 1;
    layer0(p)["shadow"] = {{"enabled", true}, {"color", "#000000"}, {"blur", 10}, {"offsetX", 0},
                           {"offsetY", 4}, {"opacity", 0.25}};
    const auto project = validateProject(p);
    EXPECT_EQ(project->version, 3);
    EXPECT_EQ(project->frames[0]->layers[0]->shadow.color, "#00000040");
    EXPECT_EQ(project->extra["futureTopLevel"], "kept");
}

// Opening and saving must not add settings the file never had. In memory the missing autoWidth
// reads as false, yet the saver has to leave both keys out.
TEST(ProjectSchema, TextWithoutAlignmentOrWidthModeIsSavedWithoutThem) {
    // Written by another program: a wrapping text box with neither key.
    Json p = sampleProject();
    Json text = p["frames"][0]["layers"][2];
    text["id"] = "t1";
    text["type"] = "text";
    text.erase("cornerRadius");
    text["text"] = "Words that wrap inside a narrow box";
    text["font"] = {{"family", "Inter"}, {"weight", 400}, {"size", 20}, {"lineHeight", 1.2},
                    {"letterSpacing", 0}, {"italic", false}};
    p["frames"][0]["layers"].push_back(text);

    const auto project = validateProject(p);
    const auto& layer = *project->frames[0]->layers[3];
    // False keeps the box at its given width, so the text goes on wrapping.
    EXPECT_FALSE(layer.autoWidth);
    const Json saved = projectToFileJson(*project)["frames"][0]["layers"][3];
    EXPECT_FALSE(saved.contains("align")) << dumpProjectJson(saved).toStdString();
    EXPECT_FALSE(saved.contains("autoWidth")) << dumpProjectJson(saved).toStdString();
    EXPECT_EQ(saved["text"], text["text"]);
}
