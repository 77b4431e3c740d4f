/*
 * Builds small projects in memory, exports them to Lottie JSON and checks the layers, keyframes,
 * embedded pictures and compatibility report that come out. The helpers make layers, frames and a
 * 400 × 300 project; buildLottie turns that into an animation and a report, and the lookup helpers
 * find entries by name. Those lookups return pointers into the result, so the LottieExport has to
 * stay alive while they are used. Times are given in milliseconds and come out as frames at 30 per
 * second, so 1000 ms is sampled at frames 0 to 29.
 */
#include "features/export/lottie_export.h"
#include "render/icon_sets.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

using namespace tovasco::model;
using namespace tovasco::engine;

namespace {

// Returns the shared layer type used in layer lists. Tests that need more fields cast constness
// away first, which is allowed because the object itself was created non-const.
LayerPtr rectLayer(QString id, QString name, double x, double y, double w, double h) {
    auto l = std::make_shared<Layer>();
    l->id = id;
    l->name = name;
    l->type = LayerType::Rect;
    l->x = x;
    l->y = y;
    l->width = w;
    l->height = h;
    l->fill = Fill::solid("#ff0000");
    return l;
}

// A transition length of 0 leaves the model's default duration in place instead of writing a zero,
// so a test that names a transition type should pass its length too.
FramePtr frame(QString id, QString name, double ms, LayerList layers, QString transition = "none",
               double transitionMs = 0) {
    auto f = std::make_shared<Frame>();
    f->id = id;
    f->name = name;
    f->durationMs = ms;
    f->layers = std::move(layers);
    f->transitionOut.type = transition;
    if (transitionMs > 0) f->transitionOut.durationMs = transitionMs;
    return f;
}

Project project(std::vector<FramePtr> frames) {
    Project p;
    p.name = "Sample";
    p.canvas.width = 400;
    p.canvas.height = 300;
    p.frames = std::move(frames);
    return p;
}

// Returns the first match in file order, or null when the export left the layer out. Some tests
// rely on that null to show that nothing was written.
const Json* layerNamed(const Json& animation, const std::string& name) {
    for (const auto& l : animation["layers"])
        if (l["nm"] == name) return &l;
    return nullptr;
}

// Null means the feature was not reported at all, so tests check the pointer before they read its
// level, detail or layers.
const LottieReportItem* item(const std::vector<LottieReportItem>& report, const QString& feature) {
    for (const auto& i : report)
        if (i.feature == feature) return &i;
    return nullptr;
}

std::shared_ptr<Layer> imageLayer(QString id, QString name, QString assetId, double x, double y, double w, double h) {
    auto l = std::make_shared<Layer>();
    l->id = id;
    l->name = name;
    l->type = LayerType::Image;
    l->assetId = assetId;
    l->x = x;
    l->y = y;
    l->width = w;
    l->height = h;
    return l;
}

// The box is 200 × 200 and the position stays at the default. The result is not const, so callers
// can still add a repeater, a flip or animations before building.
std::shared_ptr<Layer> groupLayer(QString id, QString name, double opacity, LayerList children) {
    auto g = std::make_shared<Layer>();
    g->id = id;
    g->name = name;
    g->type = LayerType::Group;
    g->width = 200;
    g->height = 200;
    g->opacity = opacity;
    g->children = std::move(children);
    return g;
}

// Left half red, right half blue.
QImage halvesPicture(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::red);
    QPainter p(&img);
    // The blue part takes w - w / 2 pixels so that an odd width is fully covered: a width of 5
    // gives 2 red and 3 blue columns.
    p.fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
    return img;
}

LottieOptions withPictures(std::map<QString, QImage> pictures) {
    LottieOptions o;
    // The map is captured by value, so the options stay usable after the argument is gone. An
    // unknown id gives an empty result, which stands for a picture that could not be decoded.
    o.resolveImage = [pictures](const QString& id) -> std::optional<ImageAssetView> {
        auto it = pictures.find(id);
        if (it == pictures.end()) return std::nullopt;
        return ImageAssetView{it->second, double(it->second.width()), double(it->second.height())};
    };
    return o;
}

// The PNG inside an asset's data URL.
QImage assetPicture(const Json& asset) {
    const std::string url = asset["p"].get<std::string>();
    const std::string prefix = "data:image/png;base64,";
    // A check that lets the function go on, because the fatal kind cannot be used in a function
    // that returns a value. The test below then returns a null image, so the caller's size check
    // fails too instead of decoding unrelated text.
    EXPECT_EQ(url.rfind(prefix, 0), 0u);
    if (url.rfind(prefix, 0) != 0) return {};
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(url.substr(prefix.size())));
    EXPECT_TRUE(bytes.startsWith("\x89PNG"));
    return QImage::fromData(bytes, "PNG");
}

// Keeps file order, which is topmost first, so the first entry is the copy drawn above the others.
std::vector<const Json*> layersNamed(const Json& animation, const std::string& name) {
    std::vector<const Json*> out;
    for (const auto& l : animation["layers"])
        if (l["nm"] == name) out.push_back(&l);
    return out;
}

}  // namespace

TEST(LottieExport, TransitionBecomesACutHalfwayThrough) {
    Project p = project({frame("f1", "One", 2000, {}, "fade", 500), frame("f2", "Two", 2000, {})});
    const LottieExport out = buildLottie(p);
    const Json& a = out.animation;
    EXPECT_EQ(a["v"], "5.7.0");
    EXPECT_EQ(a["fr"], 30);
    // The 500 ms fade makes the two frames overlap: 2000 + 2000 - 500 = 3500 ms, which is 105
    // frames at 30 per second.
    EXPECT_EQ(a["op"], 105);
    // The composition size is written as integers: players refuse "400.0".
    EXPECT_TRUE(a["w"].is_number_integer());
    EXPECT_TRUE(a["h"].is_number_integer());
    EXPECT_EQ(a["w"], 400);
    EXPECT_EQ(a["h"], 300);
    const Json* one = layerNamed(a, "One background");
    const Json* two = layerNamed(a, "Two background");
    ASSERT_TRUE(one && two);
    EXPECT_EQ((*one)["ip"], 0);
    // The fade runs from 1500 to 2000 ms, so its middle is 1750 ms, or frame 52.5, rounded to 53.
    // The second background starts on that same number, which leaves neither a gap nor an overlap
    // at the cut.
    EXPECT_EQ((*one)["op"], 53);
    EXPECT_EQ((*two)["ip"], 53);
    EXPECT_EQ((*two)["op"], 105);
    const auto* t = item(out.report, "transitions");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->level, "approximated");
    EXPECT_EQ(t->layers, std::vector<QString>{"One"});
}

TEST(LottieExport, StaticRectangleIsWrittenWithStaticProperties) {
    auto rect = std::const_pointer_cast<Layer>(rectLayer("r1", "Box", 10, 20, 100, 50));
    rect->corners = std::array<double, 4>{4, 4, 12, 12};
    Project p = project({frame("f1", "One", 1000, {rect})});
    const LottieExport out = buildLottie(p);
    const Json* box = layerNamed(out.animation, "Box");
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)["ty"], 4);
    // Indexes start at 1 and follow the file order, so the background below gets 2.
    EXPECT_EQ((*box)["ind"], 1);
    EXPECT_EQ((*box)["ip"], 0);
    EXPECT_EQ((*box)["op"], 30);
    const Json& ks = (*box)["ks"];
    for (const char* key : {"a", "p", "s", "r", "o"}) EXPECT_EQ(ks[key]["a"], 0) << key;
    // Position names the point where the anchor lands, not the top left corner: 10 + 100 / 2 = 60
    // and 20 + 50 / 2 = 45. The anchor is the same centre measured inside the box, and scale and
    // opacity are percentages.
    EXPECT_EQ(ks["p"]["k"], Json::array({60, 45, 0}));
    EXPECT_EQ(ks["a"]["k"], Json::array({50, 25, 0}));
    EXPECT_EQ(ks["s"]["k"], Json::array({100, 100, 100}));
    EXPECT_EQ(ks["o"]["k"], 100);
    const Json& group = (*box)["shapes"][0];
    EXPECT_EQ(group["ty"], "gr");
    EXPECT_EQ(group["nm"], "Box");
    const Json& items = group["it"];
    // The order matters to a reader of the group: the outline comes first, then the fill that
    // paints it, and the group's transform closes the list.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]["ty"], "rc");
    EXPECT_EQ(items[0]["s"]["k"], Json::array({100, 50}));
    EXPECT_EQ(items[0]["p"]["k"], Json::array({50, 25}));
    // One rectangle has room for a single radius, so 4, 4, 12, 12 becomes 12. The report entry
    // checked at the end tells the user about this loss.
    EXPECT_EQ(items[0]["r"]["k"], 12);
    EXPECT_EQ(items[1]["ty"], "fl");
    EXPECT_EQ(items[1]["c"]["k"], Json::array({1, 0, 0, 1}));
    EXPECT_EQ(items[2]["ty"], "tr");
    // Topmost first, background last.
    EXPECT_EQ(out.animation["layers"].back()["nm"], "One background");
    EXPECT_EQ(out.animation["layers"].back()["ind"], 2);

    const auto* corner = item(out.report, "cornerList");
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->layers, std::vector<QString>{"Box"});
    EXPECT_EQ(corner->detail, "Different corner radii become one radius (the largest).");
}

// The fade covers half of the frame, so the track has both a changing part and a held part. Values
// are sampled once per frame, hence the last key at 29 rather than 30.
TEST(LottieExport, OpacityAnimationBecomesLinearKeyframes) {
    auto rect = std::const_pointer_cast<Layer>(rectLayer("r1", "Fader", 0, 0, 10, 10));
    AnimationBlock b;
    b.id = "a1";
    b.property = "opacity";
    b.from = AnimationValue::absolute(0);
    b.to = AnimationValue::absolute(1);
    b.startMs = 0;
    b.durationMs = 500;
    b.easing = Easing::preset("linear");
    rect->animations = {b};
    Project p = project({frame("f1", "One", 1000, {rect})});
    const LottieExport out = buildLottie(p);
    const Json& o = (*layerNamed(out.animation, "Fader"))["ks"]["o"];
    ASSERT_EQ(o["a"], 1);
    const Json& keys = o["k"];
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(keys.front()["t"], 0);
    EXPECT_EQ(keys.front()["s"], Json::array({0}));
    // Handles at x = 1 for the incoming side and x = 0 for the outgoing side keep the step to the
    // next key straight, as the easing is already contained in the samples.
    EXPECT_EQ(keys.front()["i"]["x"], Json::array({1}));
    EXPECT_EQ(keys.front()["o"]["x"], Json::array({0}));
    EXPECT_EQ(keys.back()["t"], 29);
    EXPECT_EQ(keys.back()["s"], Json::array({100}));
    // The last keyframe ends the property: no easing handles.
    EXPECT_FALSE(keys.back().contains("i"));
    EXPECT_FALSE(keys.back().contains("o"));
    EXPECT_TRUE(keys[keys.size() - 2].contains("i"));
    // The held run after the animation keeps only its ends.
    int full = 0;
    for (const auto& k : keys)
        if (k["s"] == Json::array({100})) ++full;
    // Opacity reaches 100 at 500 ms, which is frame 15, and stays there until frame 29. Only those
    // two keys remain, and the equal ones between them are dropped.
    EXPECT_EQ(full, 2);
    // Position did not move: static.
    EXPECT_EQ((*layerNamed(out.animation, "Fader"))["ks"]["p"]["a"], 0);
    ASSERT_TRUE(item(out.report, "animation"));
}

TEST(LottieExport, GroupsBecomeNullParentsAndTextBecomesATextLayer) {
    auto child = rectLayer("c1", "Child", 5, 5, 10, 10);
    auto group = std::make_shared<Layer>();
    group->id = "g1";
    group->name = "Group";
    group->type = LayerType::Group;
    group->width = 50;
    group->height = 50;
    group->opacity = 0.5;
    group->children = {child};
    auto text = std::make_shared<Layer>();
    text->id = "t1";
    text->name = "Title";
    text->type = LayerType::Text;
    text->text = "Hello";
    text->width = 200;
    text->height = 50;
    text->font.family = "Open Sans";
    text->font.weight = 700;
    text->fill = Fill::solid("#0000ff");
    Project p = project({frame("f1", "One", 1000, {group, text})});
    const LottieExport out = buildLottie(p);
    const Json* g = layerNamed(out.animation, "Group");
    const Json* c = layerNamed(out.animation, "Child");
    const Json* t = layerNamed(out.animation, "Title");
    ASSERT_TRUE(g && c && t);
    EXPECT_EQ((*g)["ty"], 3);
    // The null layer draws nothing, so its own opacity is written as 0. The group's 0.5 moves to
    // the child instead, where 0.5 × 1 gives 50 percent.
    EXPECT_EQ((*g)["ks"]["o"]["k"], 0);
    EXPECT_EQ((*c)["parent"], (*g)["ind"]);
    EXPECT_EQ((*c)["ks"]["o"]["k"], 50);
    EXPECT_EQ((*t)["ty"], 5);
    const Json& doc = (*t)["t"]["d"]["k"][0]["s"];
    // The font name joins the family without its spaces and a style word taken from the weight:
    // Open Sans at 700 becomes OpenSans-Bold. The font list keeps the family with its space, and
    // the weight as a string.
    EXPECT_EQ(doc["f"], "OpenSans-Bold");
    // Lottie writes centred text as 2. The layer sets no alignment, so this also pins the model's
    // default.
    EXPECT_EQ(doc["j"], 2);
    EXPECT_EQ(doc["fc"], Json::array({0, 0, 1, 1}));
    EXPECT_EQ(doc["t"], "Hello");
    const Json& fonts = out.animation["fonts"]["list"];
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0]["fFamily"], "Open Sans");
    EXPECT_EQ(fonts[0]["fWeight"], "700");
    // Topmost first: the text is above the group.
    EXPECT_EQ(out.animation["layers"][0]["nm"], "Title");
    ASSERT_TRUE(item(out.report, "groupOpacity"));
    ASSERT_TRUE(item(out.report, "text"));
}

// The morph goes from one contour to two. A Lottie outline holds a single contour, so the shape
// needs as many outline items as the largest sample has, and samples with fewer contours must
// still fill all of them.
TEST(LottieExport, PathGainingAContourWritesTwoOutlines) {
    auto path = std::make_shared<Layer>();
    path->id = "p1";
    path->name = "Squiggle";
    path->type = LayerType::Path;
    path->width = 100;
    path->height = 100;
    path->path = "M 0 0 L 100 0 L 100 100 Z";
    AnimationBlock b;
    b.id = "m1";
    b.property = "morph";
    b.from = AnimationValue::base();
    b.to = AnimationValue::absolute(Json("M 0 0 L 100 0 L 100 100 Z M 10 10 L 20 10 L 20 20 Z"));
    b.startMs = 0;
    b.durationMs = 300;
    path->animations = {b};
    Project p = project({frame("f1", "One", 1000, {path})});
    const LottieExport out = buildLottie(p);
    const Json& items = (*layerNamed(out.animation, "Squiggle"))["shapes"][0]["it"];
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0]["nm"], "Outline 1");
    EXPECT_EQ(items[1]["nm"], "Outline 2");
    const Json& second = items[1]["ks"];
    ASSERT_EQ(second["a"], 1);
    // The first sample repeats its first contour in the second outline.
    const Json& firstOfFirst = items[0]["ks"]["a"] == 1 ? items[0]["ks"]["k"][0]["s"][0] : items[0]["ks"]["k"];
    EXPECT_EQ(second["k"][0]["s"][0], firstOfFirst);
    // A hold key shows its shape unchanged until the next key, so the player does not blend
    // outlines that may differ in their number of points.
    EXPECT_EQ(second["k"][0]["h"], 1);
}

// The project combines one loss of each kind: audio is dropped, the shadow and the blend mode land
// in their own entries, and the plain rectangle still appears under shapes.
TEST(LottieExport, ReportOrdersLevelsAndListsAudioWithoutNames) {
    auto rect = std::const_pointer_cast<Layer>(rectLayer("r1", "Box", 0, 0, 10, 10));
    rect->shadow.enabled = true;
    rect->blendMode = "multiply";
    Project p = project({frame("f1", "One", 1000, {rect}, "fade", 300), frame("f2", "Two", 1000, {})});
    AudioClip clip;
    clip.id = "a";
    p.audioClips = {clip};
    const auto report = lottieCompatibilityReport(p);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report[0].feature, "audio");
    EXPECT_EQ(report[0].level, "dropped");
    EXPECT_EQ(report[0].detail, "Lottie has no sound.");
    EXPECT_TRUE(report[0].layers.empty());
    int lastRank = 0;
    for (const auto& i : report) {
        // Dropped ranks 0, approximated 1 and the remaining level 2. The rank may stay equal or
        // rise from entry to entry, which puts the worst losses at the top of the list.
        const int rank = i.level == "dropped" ? 0 : i.level == "approximated" ? 1 : 2;
        EXPECT_GE(rank, lastRank) << i.feature.toStdString();
        lastRank = rank;
    }
    ASSERT_TRUE(item(report, "effects"));
    EXPECT_EQ(item(report, "effects")->layers, std::vector<QString>{"Box"});
    ASSERT_TRUE(item(report, "blend"));
    ASSERT_TRUE(item(report, "shapes"));

    const LottieExport out = buildLottie(p);
    EXPECT_EQ((*layerNamed(out.animation, "Box"))["bm"], 1);
    // The report can be asked for alone or taken from a full build, and both ways have to give the
    // same entries in the same order.
    EXPECT_EQ(out.report, report);
}

TEST(LottieExport, FeatureTableHasEveryFeatureOnce) {
    const auto& features = lottieFeatures();
    // Adding or removing a feature means changing this number as well. The loops then compare each
    // pair of keys by their text, since the keys are C strings and comparing the pointers would
    // prove nothing.
    EXPECT_EQ(features.size(), 27u);
    for (size_t i = 0; i < features.size(); ++i)
        for (size_t j = i + 1; j < features.size(); ++j) EXPECT_STRNE(features[i].key, features[j].key);
    EXPECT_STREQ(lottieFeature("wiggle")->level, "exact");
    EXPECT_STREQ(lottieFeature("maskedMotion")->level, "approximated");
}

TEST(LottieExport, BlendModesAndPropertiesFollowLottieRules) {
    EXPECT_EQ(lottieBlendMode("multiply"), 1);
    EXPECT_EQ(lottieBlendMode("luminosity"), 15);
    EXPECT_EQ(lottieBlendMode("normal"), 0);
    // A mode without a Lottie number falls back to 0, the number of normal.
    EXPECT_EQ(lottieBlendMode("plus-lighter"), 0);
    // Both samples round to 1.000 at three decimals, so the property counts as unchanged and is
    // written as one static value instead of keyframes.
    EXPECT_EQ(lottieProperty({{1.0001}, {1.0002}}, 0, true), (Json{{"a", 0}, {"k", 1}}));
    // The samples belong to frames 10, 11 and 12. The repeated 1 at frame 11 adds no key, so the
    // second key is the change to 2 at frame 12.
    const Json held = lottieHoldProperty({Json(1), Json(1), Json(2)}, 10);
    ASSERT_EQ(held["k"].size(), 2u);
    EXPECT_EQ(held["k"][1]["t"], 12);
    EXPECT_EQ(held["k"][1]["h"], 1);
}

TEST(LottieExport, GradientFillsRunAlongTheLinesTheCompositorPaints) {
    struct Case {
        FillType type;
        double angle;
        Json start;
        Json end;
    };
    // A 200 × 100 box: 0° runs left to right, 90° top to bottom; a radial
    // gradient's end point lies its radius (of the larger side) right of the centre.
    const Case cases[] = {
        {FillType::LinearGradient, 0, Json::array({0, 50}), Json::array({200, 50})},
        {FillType::LinearGradient, 90, Json::array({100, 0}), Json::array({100, 100})},
        {FillType::LinearGradient, 180, Json::array({200, 50}), Json::array({0, 50})},
        {FillType::RadialGradient, 0, Json::array({50, 50}), Json::array({170, 50})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        auto rect = std::const_pointer_cast<Layer>(rectLayer("r1", "Box", 0, 0, 200, 100));
        rect->fill.type = c.type;
        rect->fill.angle = c.angle;
        // Centre and radius are set for the linear cases too, and their expected lines do not
        // depend on them. In the radial case they give 0.25 × 200 = 50 for the centre and 50 + 0.6
        // × 200 = 170 for the end point.
        rect->fill.center = Point{0.25, 0.5};
        rect->fill.radius = 0.6;
        rect->fill.stops = {GradientStop{"#ff0000", 0}, GradientStop{"#0000ff80", 1}};
        const LottieExport out = buildLottie(project({frame("f1", "One", 1000, {rect})}));
        const Json& fill = (*layerNamed(out.animation, "Box"))["shapes"][0]["it"][1];
        ASSERT_EQ(fill["ty"], "gf");
        EXPECT_EQ(fill["t"], c.type == FillType::RadialGradient ? 2 : 1);
        // Compares x and y with a small tolerance, because the end points are computed from an
        // angle and may miss whole numbers by a rounding error.
        const auto near = [](const Json& got, const Json& want) {
            return std::abs(got[0].get<double>() - want[0].get<double>()) < 1e-3 &&
                   std::abs(got[1].get<double>() - want[1].get<double>()) < 1e-3;
        };
        EXPECT_TRUE(near(fill["s"]["k"], c.start)) << fill["s"]["k"].dump();
        EXPECT_TRUE(near(fill["e"]["k"], c.end)) << fill["e"]["k"].dump();
        EXPECT_EQ(fill["g"]["p"], 2);
        // Colours come first as offset, red, green, blue for each of the 2 stops, followed by
        // offset and alpha pairs. The hex colour ends in its alpha, so 80 becomes 128 / 255 =
        // 0.502.
        EXPECT_EQ(fill["g"]["k"]["k"], Json::array({0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0.502}));
    }
}

// The count includes the layer itself, so 3 means the original and two copies. The step is the
// width plus the gap, 30 + 10, and the first centre lies at 10 + 30 / 2 = 25.
TEST(LottieExport, RepeaterCopiesBecomeTracksNamedAfterTheirLayer) {
    auto dots = std::const_pointer_cast<Layer>(rectLayer("d1", "Dots", 10, 20, 30, 30));
    Repeater r;
    r.mode = "linear";
    r.count = 3;
    r.gapX = 10;
    dots->repeater = r;
    const LottieExport out = buildLottie(project({frame("f1", "One", 1000, {dots})}));
    const auto copies = layersNamed(out.animation, "Dots");
    ASSERT_EQ(copies.size(), 3u);
    // Each copy is its own layer, 40 px right of the one before.
    std::vector<double> xs;
    for (const Json* c : copies) {
        EXPECT_EQ((*c)["ty"], 4);
        EXPECT_EQ((*c)["shapes"][0]["nm"], "Dots");
        xs.push_back((*c)["ks"]["p"]["k"][0].get<double>());
    }
    // Sorted because the file lists the copies by stacking, not from left to right.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<double>{25, 65, 105}));
    // The layer itself is the top copy: first in the file.
    EXPECT_EQ((*copies[0])["ks"]["p"]["k"][0], 25);
}

TEST(LottieExport, RepeatedGroupKeepsTheChildrenOfEveryCopy) {
    auto child = rectLayer("c1", "Child", 5, 5, 10, 10);
    auto group = groupLayer("g1", "Row", 1, {child});
    Repeater r;
    r.mode = "linear";
    r.count = 2;
    group->repeater = r;
    const LottieExport out = buildLottie(project({frame("f1", "One", 1000, {group})}));
    const auto groups = layersNamed(out.animation, "Row");
    const auto children = layersNamed(out.animation, "Child");
    ASSERT_EQ(groups.size(), 2u);
    ASSERT_EQ(children.size(), 2u);
    std::set<int> parents, groupIndexes;
    for (const Json* g : groups) groupIndexes.insert((*g)["ind"].get<int>());
    for (const Json* c : children) parents.insert((*c)["parent"].get<int>());
    // Comparing sets shows that each copied group has a child of its own: if both children pointed
    // at the same group, the parents would hold one index and the groups two.
    EXPECT_EQ(parents, groupIndexes);
}

// Two groups are nested to show that opacity is multiplied down the whole chain, with a fixed
// value on the outer group and an animated one on the inner. The animation makes the leaf's
// opacity a keyframed track.
TEST(LottieExport, GroupOpacityIsCarriedByItsMembers) {
    auto child = std::const_pointer_cast<Layer>(rectLayer("c1", "Leaf", 0, 0, 10, 10));
    child->opacity = 0.8;
    auto inner = groupLayer("g2", "Inner", 1, {child});
    AnimationBlock fade;
    fade.id = "fade";
    fade.property = "opacity";
    fade.from = AnimationValue::absolute(0);
    fade.to = AnimationValue::absolute(1);
    fade.durationMs = 1000;
    fade.easing = Easing::preset("linear");
    inner->animations = {fade};
    auto outer = groupLayer("g1", "Outer", 0.5, {inner});
    const LottieExport out = buildLottie(project({frame("f1", "One", 1000, {outer})}));
    const Json* o = layerNamed(out.animation, "Outer");
    const Json* i = layerNamed(out.animation, "Inner");
    const Json* leaf = layerNamed(out.animation, "Leaf");
    ASSERT_TRUE(o && i && leaf);
    // Groups are null layers without opacity of their own.
    EXPECT_EQ((*o)["ty"], 3);
    EXPECT_EQ((*i)["ty"], 3);
    EXPECT_EQ((*o)["ks"]["o"], (Json{{"a", 0}, {"k", 0}}));
    EXPECT_EQ((*i)["ks"]["o"], (Json{{"a", 0}, {"k", 0}}));
    EXPECT_EQ((*i)["parent"], (*o)["ind"]);
    EXPECT_EQ((*leaf)["parent"], (*i)["ind"]);
    // The leaf: its own 0.8 times the outer 0.5 times the inner fade.
    const Json& keys = (*leaf)["ks"]["o"]["k"];
    ASSERT_EQ((*leaf)["ks"]["o"]["a"], 1);
    EXPECT_EQ(keys.front()["t"], 0);
    EXPECT_EQ(keys.front()["s"], Json::array({0}));
    EXPECT_EQ(keys.back()["t"], 29);
    // The last sample is frame 29 of 30, when the fade has reached 29 / 30 and not 1, so the
    // expected value is about 38.67 percent.
    EXPECT_NEAR(keys.back()["s"][0].get<double>(), 0.8 * 0.5 * (29 / 30.0) * 100, 1e-3);
    ASSERT_TRUE(item(out.report, "groupOpacity"));
    EXPECT_EQ(item(out.report, "groupOpacity")->layers, (std::vector<QString>{"Outer", "Inner"}));
}

TEST(LottieExport, PictureBecomesAnEmbeddedImageLayer) {
    auto photo = imageLayer("i1", "Photo", "pic", 20, 30, 120, 80);
    auto missing = imageLayer("i2", "Missing", "nothing", 0, 0, 50, 50);
    auto clip = std::make_shared<Layer>(*imageLayer("v1", "Clip", "pic", 0, 0, 50, 50));
    clip->type = LayerType::Video;
    // The three layers cover the different outcomes: a picture that resolves, one whose id is
    // unknown to the resolver, and a video that shares the id of the good picture.
    Project p = project({frame("f1", "One", 1000, {photo, missing, clip})});
    const LottieExport out = buildLottie(p, withPictures({{"pic", halvesPicture(240, 160)}}));

    const Json& assets = out.animation["assets"];
    ASSERT_EQ(assets.size(), 1u);
    const Json& asset = assets[0];
    EXPECT_EQ(asset["id"], "image_0");
    // The asset takes the size of the layer's box, 120 × 80, and not the 240 × 160 of the source,
    // so no scaling is left for the player to do.
    EXPECT_EQ(asset["w"], 120);
    EXPECT_EQ(asset["h"], 80);
    EXPECT_EQ(asset["u"], "");
    // A value of 1 marks the picture as embedded in the file, so the folder in u stays empty.
    EXPECT_EQ(asset["e"], 1);
    const QImage png = assetPicture(asset);
    EXPECT_EQ(png.size(), QSize(120, 80));

    const Json* layer = layerNamed(out.animation, "Photo");
    ASSERT_TRUE(layer);
    EXPECT_EQ((*layer)["ty"], 2);
    EXPECT_EQ((*layer)["refId"], "image_0");
    EXPECT_FALSE(layer->contains("shapes"));
    EXPECT_EQ((*layer)["ks"]["a"]["k"], Json::array({60, 40, 0}));
    EXPECT_EQ((*layer)["ks"]["p"]["k"], Json::array({80, 70, 0}));
    EXPECT_EQ((*layer)["ks"]["s"]["k"], Json::array({100, 100, 100}));
    // No decoded picture, or a video: no layer.
    EXPECT_FALSE(layerNamed(out.animation, "Missing"));
    EXPECT_FALSE(layerNamed(out.animation, "Clip"));
    ASSERT_TRUE(item(out.report, "images"));
    // The report lists the layer whose picture is missing as well, although no layer was written
    // for it. The video has its own entry.
    EXPECT_EQ(item(out.report, "images")->layers, (std::vector<QString>{"Photo", "Missing"}));
    ASSERT_TRUE(item(out.report, "video"));

    // Without a picture source nothing is embedded.
    const LottieExport bare = buildLottie(p);
    EXPECT_TRUE(bare.animation["assets"].empty());
    EXPECT_FALSE(layerNamed(bare.animation, "Photo"));
}

TEST(LottieExport, PicturesAreCappedAt2048PixelsASide) {
    auto wide = imageLayer("i1", "Banner", "pic", 0, 0, 3000, 1000);
    const LottieExport out =
        buildLottie(project({frame("f1", "One", 1000, {wide})}), withPictures({{"pic", halvesPicture(300, 100)}}));
    const Json& asset = out.animation["assets"][0];
    EXPECT_EQ(asset["w"], 2048);
    // Each side is capped by itself: 3000 becomes 2048 while 1000 stays, so the stored picture has
    // other proportions than the box.
    EXPECT_EQ(asset["h"], 1000);
    EXPECT_EQ(assetPicture(asset).size(), QSize(2048, 1000));
    // The layer stretches the capped picture back over its box.
    const Json& ks = (*layerNamed(out.animation, "Banner"))["ks"];
    EXPECT_EQ(ks["a"]["k"], Json::array({1024, 500, 0}));
    EXPECT_EQ(ks["p"]["k"], Json::array({1500, 500, 0}));
    // The horizontal scale makes up for the cap: 3000 / 2048 × 100 = 146.484. The anchor is
    // measured in the stored picture, 2048 / 2 = 1024, while the position uses the real box, 3000
    // / 2 = 1500.
    EXPECT_EQ(ks["s"]["k"], Json::array({146.484, 100, 100}));
}

// Probes single pixels of the embedded picture. Cover keeps columns 50 to 149 of the source, so
// red meets blue at x = 50. Contain halves the picture, so its band runs from y = 25 to 75 and the
// probes at 10 and 90 hit empty space. With a radius of 30 the pixel at 1, 1 lies outside the
// rounded corner, while 50, 1 is on the straight edge.
TEST(LottieExport, PicturesAreFittedByCoverOrContainAndClippedToTheirCorners) {
    struct Case {
        const char* fit;
        double radius;
        QPoint at;
        QColor want;  // transparent: nothing drawn there
    };
    // A 200 × 100 picture in a 100 × 100 box: cover shows its middle square,
    // contain the whole picture in a 50 px band across the middle.
    const Case cases[] = {
        {"cover", 0, {10, 50}, Qt::red},       {"cover", 0, {90, 50}, Qt::blue},
        {"cover", 0, {50, 3}, Qt::blue},       {"cover", 0, {1, 1}, Qt::red},
        {"contain", 0, {10, 50}, Qt::red},     {"contain", 0, {90, 50}, Qt::blue},
        {"contain", 0, {50, 10}, Qt::transparent}, {"contain", 0, {50, 90}, Qt::transparent},
        {"cover", 30, {1, 1}, Qt::transparent}, {"cover", 30, {50, 1}, Qt::blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fit) + " r" + std::to_string(c.radius) + " at " + std::to_string(c.at.x()) + "," +
                     std::to_string(c.at.y()));
        auto photo = std::const_pointer_cast<Layer>(imageLayer("i1", "Photo", "pic", 0, 0, 100, 100));
        photo->fit = c.fit;
        photo->cornerRadius = c.radius;
        const LottieExport out =
            buildLottie(project({frame("f1", "One", 1000, {photo})}), withPictures({{"pic", halvesPicture(200, 100)}}));
        ASSERT_EQ(out.animation["assets"].size(), 1u);
        const QImage png = assetPicture(out.animation["assets"][0]).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(png.size(), QSize(100, 100));
        const QColor got = png.pixelColor(c.at);
        // A fully transparent pixel has no meaningful colour, so only its alpha is compared.
        if (c.want.alpha() == 0) {
            EXPECT_EQ(got.alpha(), 0) << got.name(QColor::HexArgb).toStdString();
        } else {
            EXPECT_EQ(got.rgba(), c.want.rgba()) << got.name(QColor::HexArgb).toStdString();
        }
    }
}

TEST(LottieExport, FlipsBecomeNegativeScales) {
    auto rect = std::const_pointer_cast<Layer>(rectLayer("r1", "Mirror", 0, 0, 10, 10));
    rect->flipX = true;
    auto group = groupLayer("g1", "Upside", 1, {rectLayer("c1", "Inside", 0, 0, 10, 10)});
    group->flipY = true;
    const LottieExport out = buildLottie(project({frame("f1", "One", 1000, {rect, group})}));
    EXPECT_EQ((*layerNamed(out.animation, "Mirror"))["ks"]["s"]["k"], Json::array({-100, 100, 100}));
    EXPECT_EQ((*layerNamed(out.animation, "Upside"))["ks"]["s"]["k"], Json::array({100, -100, 100}));
    // The child keeps its positive scale because it already inherits the flip through its parent.
    // Flipping it as well would turn it back.
    EXPECT_EQ((*layerNamed(out.animation, "Inside"))["ks"]["s"]["k"], Json::array({100, 100, 100}));
}

// The box goes from 60 × 40 to 140 × 20 with the pivot at a quarter of the width and half of the
// height, so a pivot in the centre would not hide a mistake in either direction.
TEST(LottieExport, SizeAnimationGrowsTheBoxAroundItsPivot) {
    auto rect = std::const_pointer_cast<Layer>(rectLayer("r1", "Bar", 100, 40, 60, 40));
    rect->pivot = Point{0.25, 0.5};
    AnimationBlock b;
    b.id = "s1";
    b.property = "resize";
    b.from = AnimationValue::base();
    b.to = AnimationValue::absolute(Json::array({140, 20}));
    b.startMs = 0;
    b.durationMs = 500;
    b.easing = Easing::preset("linear");
    rect->animations = {b};
    const LottieExport out = buildLottie(project({frame("f1", "One", 1000, {rect})}));
    const Json& ks = (*layerNamed(out.animation, "Bar"))["ks"];
    // The pivot stays where the layer's own box puts it (100 + 0.25 × 60, 40 + 0.5 × 40) ...
    EXPECT_EQ(ks["p"]["a"], 0);
    EXPECT_EQ(ks["p"]["k"], Json::array({115, 60, 0}));
    // ... while the anchor follows the animated box.
    ASSERT_EQ(ks["a"]["a"], 1);
    EXPECT_EQ(ks["a"]["k"].front()["s"], Json::array({15, 20, 0}));
    // The final anchor is 0.25 × 140 = 35 and 0.5 × 20 = 10. As the position stays fixed, the bar
    // grows 20 px to the left of its start and 60 px to the right.
    EXPECT_EQ(ks["a"]["k"].back()["s"], Json::array({35, 10, 0}));
}

TEST(LottieExport, IconsAreEmbeddedSharpAtTheirSize) {
    // Waits until the icon is loaded, since the build below starts at once. Name, colour and style
    // match the layer set up next.
    preloadIcons({{"Circle", "#00ff00", 2, "fill"}}).waitForFinished();
    auto icon = std::make_shared<Layer>();
    icon->id = "ic";
    icon->name = "Badge";
    icon->type = LayerType::Icon;
    icon->width = icon->height = 300;
    icon->iconName = "Circle";
    icon->iconStyle = QString("fill");
    icon->fill = Fill::solid("#00ff00");
    // No picture resolver is passed, so an icon gets its asset without one, unlike the image
    // layers in the tests above.
    const LottieExport out = buildLottie(project({frame("f1", "One", 1000, {icon})}));
    ASSERT_EQ(out.animation["assets"].size(), 1u);
    const QImage png = assetPicture(out.animation["assets"][0]);
    ASSERT_EQ(png.size(), QSize(300, 300));
    EXPECT_EQ(png.pixelColor(150, 150), QColor(0, 255, 0));
    EXPECT_EQ(png.pixelColor(2, 2).alpha(), 0);
    // Drawn afresh at 300 px, not a 96 px picture stretched: a crisp rim.
    int soft = 0;
    for (int x = 0; x < 300; ++x) {
        const int a = png.pixelColor(x, 150).alpha();
        if (a > 30 && a < 225) ++soft;
    }
    // The middle row crosses the rim twice, which leaves two partly covered pixels for each
    // crossing. A 96 px picture stretched to 300 would spread each edge pixel over about three.
    EXPECT_LE(soft, 4);
    const Json* layer = layerNamed(out.animation, "Badge");
    ASSERT_TRUE(layer);
    EXPECT_EQ((*layer)["ty"], 2);
    ASSERT_TRUE(item(out.report, "images"));
}

namespace {

// A 2000 ms frame gives 60 moments to sample. The resolver is used as a hook into the running
// build, which makes the moment of cancelling exact without a second thread.
TEST(LottieExport, CancelStopsTheBuildBetweenSampledMoments) {
    auto photo = imageLayer("i1", "Photo", "pic", 20, 30, 120, 80);
    Project p = project({frame("f1", "One", 2000, {photo})});
    LottieOptions options = withPictures({{"pic", halvesPicture(240, 160)}});
    ExportSignal signal;
    options.signal = &signal;
    // Cancel is pressed while the first moment is being sampled.
    int asked = 0;
    // Copied before the member is replaced; a wrapper that called the member itself would call
    // itself without end.
    const auto resolve = options.resolveImage;
    options.resolveImage = [&](const QString& id) {
        ++asked;
        signal.abort();
        return resolve(id);
    };
    EXPECT_THROW(buildLottie(p, options), ExportCancelledError);
    EXPECT_LE(asked, 2);  // the remaining 59 moments were never drawn

    // The same project with a signal that is not aborted and the plain resolver runs to the end,
    // which shows that having a signal does not stop a build by itself.
    ExportSignal untouched;
    options.signal = &untouched;
    options.resolveImage = resolve;
    EXPECT_EQ(buildLottie(p, options).animation["op"], 60);
}

}  // namespace
