/*
 * Checks that documents survive the way from JSON to typed records and back without losing or
 * inventing keys. Keys that a record has no field for are kept in its extra object and written out
 * again, so a plain round trip cannot tell a typed field from one that was merely passed through.
 * One test therefore walks the records for leftovers, and another clears optional fields and looks
 * for keys that come back. Both read the same large sample project and depend on its ids and on
 * the order of its animations.
 */
#include "document/factories.h"
#include "document/edit.h"
#include "document/json_io.h"
#include "document/text_layout.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tovasco::model;

// Whole doubles lose their fraction, so 100.0 becomes 100. The exponent has no padding zero, so
// 1.5e-7 does not turn into 1.5e-07, and negative zero comes out as a bare 0. The sample
// comparison further down works on text and leans on this form.
TEST(JsonText, UsesProgramNumberText) {
    Json j{{"a", 100.0}, {"b", 0.1}, {"c", Json::array({1.5e-7, -0.0})}, {"d", "q\"\n"}, {"e", Json::object()}};
    EXPECT_EQ(jsonText(j), R"({"a":100,"b":0.1,"c":[1.5e-7,0],"d":"q\"\n","e":{}})");
    // With an indent of 2, an array element goes on a line of its own, one level deeper than its
    // key, and the closing bracket returns to the level of the key.
    EXPECT_EQ(jsonText(Json{{"a", Json::array({1})}}, 2), "{\n  \"a\": [\n    1\n  ]\n}");
}

TEST(JsonIo, RoundTripKeepsEveryFieldAndUnknownKeysInOrder) {
    // The sample mixes known keys with three that have no field: futureKey and anotherKey on the
    // text layer and projectExtra on the project. It also leaves out optional keys in places, such
    // as pivot on the group, so a writer that filled in a default for an absent key would fail the
    // comparison too.
    const Json source = parseJson(R"({
      "version": 3, "id": "p1", "name": "Demo", "canvas": {"width": 1080, "height": 1920, "presetId": "story"},
      "fps": 30,
      "frames": [{
        "id": "f1", "name": "Frame 1", "durationMs": 2500,
        "background": {"type": "linear-gradient", "angle": 45,
                       "stops": [{"color": "#ff0000", "offset": 0}, {"color": "#0000ff", "offset": 1}]},
        "layers": [
          {"id": "t", "type": "text", "name": "Title", "visible": true, "locked": false, "x": 1.5, "y": 2,
           "width": 300, "height": 80, "rotation": 0, "scale": 1, "opacity": 1, "pivot": {"x": 0, "y": 1},
           "animations": [{"id": "b1", "property": "position", "from": {"kind": "offset", "value": [0, 120]},
                           "to": {"kind": "base"}, "startMs": 0, "durationMs": 600,
                           "easing": {"type": "spring", "bounce": 0.4, "advanced": {"damping": 0.3, "stiffness": 40}},
                           "repeat": {"count": "forever", "yoyo": true},
                           "textSplit": {"by": "word", "staggerMs": 120, "order": "center"}, "presetId": "rise"}],
           "fill": {"type": "solid", "color": "#1c1917"},
           "stroke": {"enabled": false, "color": "#1c1917", "width": 4},
           "shadow": {"enabled": true, "color": "#00000040", "blur": 24, "offsetX": 0, "offsetY": 12},
           "text": "Hello", "font": {"family": "Inter", "weight": 800, "size": 96, "lineHeight": 1.1,
                                      "letterSpacing": -1, "italic": false},
           "align": "left", "autoWidth": false,
           "marks": [{"from": 0, "to": 2, "style": {"underline": true, "color": "#ff0000"}}],
           "futureKey": {"keep": [1, 2]}, "anotherKey": "x"},
          {"id": "g", "type": "group", "name": "Group", "visible": true, "locked": false, "x": 0, "y": 0,
           "width": 10, "height": 10, "rotation": 0, "scale": 2, "opacity": 1, "animations": [],
           "fill": {"type": "solid", "color": "#000000"},
           "stroke": {"enabled": false, "color": "#1c1917", "width": 4},
           "shadow": {"enabled": false, "color": "#00000040", "blur": 24, "offsetX": 0, "offsetY": 12},
           "children": [
             {"id": "v", "type": "video", "name": "Clip", "visible": true, "locked": false, "x": 0, "y": 0,
              "width": 10, "height": 10, "rotation": 0, "scale": 1, "opacity": 1, "animations": [],
              "fill": {"type": "solid", "color": "#84cc16"},
              "stroke": {"enabled": false, "color": "#1c1917", "width": 4},
              "shadow": {"enabled": false, "color": "#00000040", "blur": 24, "offsetX": 0, "offsetY": 12},
              "assetId": "a1", "fit": "contain", "cornerRadius": 4, "corners": [1, 2, 3, 4],
              "crop": {"x": 0.1, "y": 0, "width": 0.5, "height": 1}, "trimStartMs": 250, "trimEndMs": 900,
              "loop": true, "volume": 0.5, "muted": true}
           ],
           "mask": {"invert": true},
           "component": {"id": "c1", "main": true, "overrides": {"t": {"text": "Hi"}}}}
        ],
        "transitionOut": {"type": "slide", "durationMs": 500, "direction": "left",
                          "easing": {"type": "cubic-bezier", "points": [0.1, 0.2, 0.3, 1.4]}},
        "camera": {"preset": "zoom-in", "strength": 0.2, "startMs": 0, "durationMs": 2500,
                   "easing": {"type": "preset", "name": "linear"}}
      }],
      "audioClips": [{"id": "c", "assetId": "s", "name": "Song", "lane": 1, "startMs": 0, "trimStartMs": 10,
                      "durationMs": 2000, "volume": 0.8, "fadeInMs": 100, "fadeOutMs": 200, "muted": false,
                      "beats": [100, 600], "bpm": 120}],
      "components": [{"id": "c1", "name": "Card"}],
      "projectExtra": true
    })");
    ProjectPtr p = projectFromJson(source);
    // An assertion rather than an expectation, because the lines below index the first frame and
    // would read out of range without it.
    ASSERT_EQ(p->frames.size(), 1u);
    const Layer& text = *p->frames[0]->layers[0];
    // Just the two unknown keys may be left over. A higher count would mean that a known text key
    // was not taken up by a field, a lower one that an unknown key was dropped.
    EXPECT_EQ(text.extra.size(), 2u);
    // Sorted by name, anotherKey would come first, so futureKey at the front shows that extra
    // keeps the order of reading.
    EXPECT_EQ(text.extra.begin().key(), "futureKey");
    // A repeat count is either a number, as the 3 in the larger sample, or the word forever, which
    // is read into a flag of its own.
    EXPECT_TRUE(text.animations[0].repeat->forever);
    EXPECT_EQ(text.animations[0].easing.type, Easing::Type::Spring);
    // The video sits inside the group, so this shows that nested layers get their typed fields as
    // well; index 3 is the last of the four corners 1, 2, 3, 4.
    EXPECT_EQ(p->frames[0]->layers[1]->children[0]->corners->at(3), 4);

    const Json again = toJson(*p);
    EXPECT_EQ(again, source) << jsonText(again, 2);
    // The second pass starts from the writer's own output, so saving an opened project again must
    // not add, drop or reshape anything.
    EXPECT_EQ(toJson(*projectFromJson(again)), again);
}

// Covers what the samples cannot: layers built in code that were never read from JSON. If a
// factory set a field that the writer leaves out, or that the reader fills with another default,
// the layer read back would differ from the one built.
TEST(JsonIo, FactoryLayersRoundTrip) {
    const Canvas c = defaultCanvas();
    // The picture and video arguments are id, name, width and height; the video's length is left
    // at its default here. A new layer factory is covered only once it has an entry in this list.
    const Layer layers[] = {createRectLayer(c),
                            createEllipseLayer(c),
                            createPolygonLayer(c),
                            createStarLayer(c),
                            createPathLayer(c, {"s", "S", "M0 0Z"}),
                            createLineLayer(c, "arrow"),
                            createIconLayer(c, "Star"),
                            createImageLayer(c, {"i", "I", 10, 20}),
                            createVideoLayer(c, {"v", "V", 10, 20}),
                            createTextLayer(c)};
    for (const Layer& l : layers) {
        LayerPtr back = layerFromJson(toJson(l));
        // Compares the records, not their JSON, so a field lost in writing is noticed even though
        // it leaves no trace in the text. The type name tells which entry failed, as the loop goes
        // on after a mismatch.
        EXPECT_EQ(*back, l) << layerTypeName(l.type);
    }
}

// ---------------------------------------------------------------- every field of every record kind

namespace {

// One object of every record kind, each with every key its kind knows, in
// the order the writer puts them.
const char* const everyFieldProject = R"({
  "version": 3, "id": "p", "name": "All", "canvas": {"width": 1080, "height": 1350, "presetId": "portrait"},
  "fps": 30,
  "frames": [{
    "id": "f1", "name": "One", "durationMs": 4000,
    "background": {"type": "video", "assetId": "v1", "fit": "contain",
                   "crop": {"x": 0.1, "y": 0.2, "width": 0.5, "height": 0.6}, "trimStartMs": 100,
                   "trimEndMs": 900, "volume": 0.5, "muted": true, "loop": true,
                   "adjustments": {"brightness": 10, "contrast": -5, "saturation": 3, "blur": 2}},
    "layers": [
      {"id": "r", "type": "rect", "name": "R", "visible": false, "locked": true, "x": 1, "y": 2, "width": 3,
       "height": 4, "rotation": 5, "scale": 2, "opacity": 0.5, "flipX": true, "flipY": false,
       "pivot": {"x": 0, "y": 1},
       "motionPath": {"points": [{"x": 0, "y": 0, "inX": 1, "inY": 2, "outX": 3, "outY": 4},
                                 {"x": 9, "y": 9, "inX": 0, "inY": 0, "outX": 0, "outY": 0}], "autoOrient": true},
       "blur": 3, "backdropBlur": 8, "glassTint": {"color": "#ff0000", "amount": 0.3}, "blendMode": "screen",
       "repeater": {"mode": "radial", "count": 5, "columns": 2, "rows": 2, "gapX": 1, "gapY": 2, "radius": 50,
                    "rotateCopies": true, "rotationStep": 10, "scaleStep": 0.9, "opacityStep": 0.8,
                    "staggerMs": 40, "staggerFrom": "center"},
       "animations": [
         {"id": "a1", "property": "opacity", "from": {"kind": "absolute", "value": 0}, "to": {"kind": "current"},
          "startMs": 0, "durationMs": 500, "easing": {"type": "preset", "name": "linear"},
          "repeat": {"count": 3, "yoyo": true},
          "options": {"wiggle": {"target": "x", "speed": 2}, "direction": "left", "mask": "rest",
                      "format": {"decimals": 1}},
          "textSplit": {"by": "word", "staggerMs": 60, "order": "random", "mask": true,
                        "cursor": {"style": "block", "blink": false}},
          "presetGroupId": "g1", "presetId": "fade",
          "presetSettings": {"intensity": 0.5, "direction": "up", "distance": 40, "mask": false, "by": "char",
                             "staggerMs": 30, "order": "center", "cursor": {"style": "bar", "blink": true}}},
         {"id": "a2", "property": "x", "from": {"kind": "offset", "value": -20}, "to": {"kind": "base"},
          "startMs": 100, "durationMs": 300,
          "easing": {"type": "spring", "bounce": 0.2, "advanced": {"damping": 0.4, "stiffness": 30}}},
         {"id": "a3", "property": "y", "from": {"kind": "base"}, "to": {"kind": "base"}, "startMs": 0,
          "durationMs": 100, "easing": {"type": "cubic-bezier", "points": [0.1, 0.2, 0.3, 0.4]}}],
       "fill": {"type": "image", "assetId": "i1", "fit": "cover",
                "crop": {"x": 0, "y": 0, "width": 1, "height": 1},
                "adjustments": {"brightness": 0, "contrast": 0, "saturation": 0, "blur": 1}},
       "stroke": {"enabled": true, "color": "#000000", "width": 2},
       "shadow": {"enabled": true, "color": "#00000040", "blur": 4, "offsetX": 1, "offsetY": 2},
       "extraFills": [{"type": "solid", "color": "#123456"},
                      {"type": "linear-gradient", "angle": 90, "stops": [{"color": "#000000", "offset": 0}]},
                      {"type": "radial-gradient", "center": {"x": 0.2, "y": 0.8}, "radius": 0.7,
                       "stops": [{"color": "#ffffff", "offset": 1}]}],
       "extraStrokes": [{"enabled": true, "color": "#ff0000", "width": 3}],
       "extraShadows": [{"enabled": true, "color": "#00ff0080", "blur": 6, "offsetX": 2, "offsetY": 3}],
       "cornerRadius": 6, "corners": [1, 2, 3, 4]},
      {"id": "e", "type": "ellipse", "name": "E", "visible": true, "locked": false, "x": 0, "y": 0, "width": 9,
       "height": 9, "rotation": 0, "scale": 1, "opacity": 1, "animations": [],
       "fill": {"type": "video", "assetId": "v1", "fit": "cover", "trimStartMs": 0, "trimEndMs": 900,
                "volume": 1, "muted": false, "loop": false},
       "stroke": {"enabled": false, "color": "#1c1917", "width": 4},
       "shadow": {"enabled": false, "color": "#00000040", "blur": 24, "offsetX": 0, "offsetY": 12}},
      {"id": "t", "type": "text", "name": "T", "visible": true, "locked": false, "x": 0, "y": 0, "width": 9,
       "height": 9, "rotation": 0, "scale": 1, "opacity": 1, "animations": [],
       "fill": {"type": "solid", "color": "#1c1917"}, "stroke": {"enabled": false, "color": "#1c1917", "width": 4},
       "shadow": {"enabled": false, "color": "#00000040", "blur": 24, "offsetX": 0, "offsetY": 12},
       "text": "Hi there", "font": {"family": "Inter", "weight": 700, "size": 40, "lineHeight": 1.2,
                                    "letterSpacing": 1, "italic": true},
       "align": "right", "autoWidth": false,
       "marks": [{"from": 0, "to": 2, "style": {"family": "Lora", "weight": 400, "italic": false, "size": 20,
                                                  "underline": true, "color": "#ff0000"}}]},
      {"id": "pg", "type": "polygon", "name": "P", "visible": true, "locked": false, "x": 0, "y": 0, "width": 9,
       "height": 9, "rotation": 0, "scale": 1, "opacity": 1, "animations": [],
       "fill": {"type": "solid", "color": "#84cc16"}, "stroke": {"enabled": false, "color": "#1c1917", "width": 4},
       "shadow": {"enabled": false, "color": "#00000040", "blur": 24, "offsetX": 0, "offsetY": 12}, "sides": 5},
      {"id": "s", "type": "star", "name": "S", "visible": true, "locked": false, "x": 0, "y": 0, "width": 9,
       "height": 9, "rotation": 0, "scale": 1, "opacity": 1, "animations": [],
       "fill": {"type": "solid", "color": "#facc15"}, "stroke": {"enabled": false, "color": "#1c1917", "width": 4},
       "shadow": {"enabled": false, "color": "#00000040", "blur": 24, "offsetX": 0, "offsetY": 12},
       "points": 7, "innerRatio": 0.3},
      {"id": "pa", "type": "path", "name": "Pa", "visible": true, "locked": false, "x": 0, "y": 0, "width": 9,
       "height": 9, "rotation": 0, "scale": 1, "opacity": 1, "animations": [],
       "fill": {"type": "solid", "color": "#84cc16"}, "stroke": {"enabled": false, "color": "#1c1917", "width": 4},
       "shadow": {"enabled": false, "color": "#00000040", "blur": 24, "offsetX": 0, "offsetY": 12},
       "shapeId": "pen", "path": "M0 0L100 100Z"},
      {"id": "li", "type": "line", "name": "L", "visible": true, "locked": false, "x": 0, "y": 0, "width": 9,
       "height": 9, "rotation": 0, "scale": 1, "opacity": 1, "animations": [],
       "fill": {"type": "solid", "color": "#84cc16"}, "stroke": {"enabled": true, "color": "#1c1917", "width": 12},
       "shadow": {"enabled": false, "color": "#00000040", "blur": 24, "offsetX": 0, "offsetY": 12},
       "startHead": "circle", "endHead": "triangle", "dashed": true},
      {"id": "ic", "type": "icon", "name": "I", "visible": true, "locked": false, "x": 0, "y": 0, "width": 9,
       "height": 9, "rotation": 0, "scale": 1, "opacity": 1, "animations": [],
       "fill": {"type": "solid", "color": "#1c1917"}, "stroke": {"enabled": false, "color": "#1c1917", "width": 4},
       "shadow": {"enabled": false, "color": "#00000040", "blur": 24, "offsetX": 0, "offsetY": 12},
       "iconName": "Star", "iconStrokeWidth": 1.5, "iconStyle": "fill"},
      {"id": "im", "type": "image", "name": "Im", "visible": true, "locked": false, "x": 0, "y": 0, "width": 9,
       "height": 9, "rotation": 0, "scale": 1, "opacity": 1, "animations": [],
       "fill": {"type": "solid", "color": "#84cc16"}, "stroke": {"enabled": false, "color": "#1c1917", "width": 4},
       "shadow": {"enabled": false, "color": "#00000040", "blur": 24, "offsetX": 0, "offsetY": 12},
       "assetId": "i1", "fit": "contain", "cornerRadius": 2, "corners": [0, 1, 0, 1],
       "crop": {"x": 0.5, "y": 0, "width": 0.5, "height": 1}, "placeholder": true,
       "adjustments": {"brightness": 1, "contrast": 2, "saturation": 3, "blur": 4}},
      {"id": "vi", "type": "video", "name": "V", "visible": true, "locked": false, "x": 0, "y": 0, "width": 9,
       "height": 9, "rotation": 0, "scale": 1, "opacity": 1, "animations": [],
       "fill": {"type": "solid", "color": "#84cc16"}, "stroke": {"enabled": false, "color": "#1c1917", "width": 4},
       "shadow": {"enabled": false, "color": "#00000040", "blur": 24, "offsetX": 0, "offsetY": 12},
       "assetId": "v1", "fit": "cover", "cornerRadius": 0, "corners": [4, 4, 4, 4],
       "crop": {"x": 0, "y": 0, "width": 1, "height": 1},
       "adjustments": {"brightness": 0, "contrast": 0, "saturation": 0, "blur": 0},
       "trimStartMs": 50, "trimEndMs": 900, "loop": true, "volume": 0.3, "muted": true},
      {"id": "g", "type": "group", "name": "G", "visible": true, "locked": false, "x": 0, "y": 0, "width": 9,
       "height": 9, "rotation": 0, "scale": 1, "opacity": 1, "animations": [],
       "fill": {"type": "solid", "color": "#84cc16"}, "stroke": {"enabled": false, "color": "#1c1917", "width": 4},
       "shadow": {"enabled": false, "color": "#00000040", "blur": 24, "offsetX": 0, "offsetY": 12},
       "children": [], "collapsed": true, "mask": {"invert": false},
       "component": {"id": "c1", "main": true,
                     "overrides": {"t": {"text": "Hey", "assetId": "i2", "color": "#00ff00"}}}}
    ],
    "transitionOut": {"type": "wipe", "durationMs": 400, "direction": "up", "color": "#000000",
                      "easing": {"type": "preset", "name": "cubic-in-out"}},
    "camera": {"preset": "pan-left", "strength": 0.3, "startMs": 10, "durationMs": 2000,
               "easing": {"type": "preset", "name": "linear"}}
  }, {
    "id": "f2", "name": "Two", "durationMs": 1000,
    "background": {"type": "radial-gradient", "center": {"x": 0.5, "y": 0.5}, "radius": 0.6,
                   "stops": [{"color": "#000000", "offset": 0}, {"color": "#ffffff", "offset": 1}]},
    "layers": [], "transitionOut": {"type": "none"}
  }],
  "audioClips": [{"id": "ac", "assetId": "s1", "name": "Song", "lane": 2, "startMs": 10, "trimStartMs": 20,
                  "durationMs": 3000, "volume": 0.7, "fadeInMs": 100, "fadeOutMs": 200, "muted": true,
                  "beats": [0, 500, 1000], "bpm": 120}],
  "components": [{"id": "c1", "name": "Card"}]
})";

// Where a record kept keys in `extra`, by place.
struct ExtraFinder {
    // Holds one line for each leftover, made of the place and the kept keys. It stays empty as
    // long as no record visited here had to fall back on extra.
    std::vector<std::string> found;
    // An empty extra is skipped, so callers can pass along whatever record they reach without
    // testing it first.
    void at(const std::string& place, const Json& extra) {
        if (!extra.empty()) found.push_back(place + ": " + jsonText(extra));
    }
    // Serves frame backgrounds, main fills and extra fills alike. Stops are reported without an
    // index, so two stops of one gradient with leftovers give two lines for the same place. Crop
    // and adjustments are optional and must be tested before they are dereferenced.
    void fill(const std::string& place, const Fill& f) {
        at(place, f.extra);
        for (const auto& s : f.stops) at(place + ".stop", s.extra);
        if (f.crop) at(place + ".crop", f.crop->extra);
        if (f.adjustments) at(place + ".adjustments", f.adjustments->extra);
    }
    // Bounce, points, name and advanced are all keys of the easing object itself, so one look at
    // its extra serves preset, spring and cubic-bezier easings.
    void easing(const std::string& place, const Easing& e) { at(place, e.extra); }
    // The place starts with the layer's own id, not with a path through its parents, so a layer
    // inside a group is reported by id alone. One Layer struct serves all types, so text, media
    // and group members are looked at whatever the type is. A record kind that gains an extra
    // object needs a line in this walk, or its leftovers go unseen.
    void layer(const Layer& l) {
        const std::string place = l.id.toStdString();
        at(place, l.extra);
        fill(place + ".fill", l.fill);
        at(place + ".stroke", l.stroke.extra);
        at(place + ".shadow", l.shadow.extra);
        if (l.motionPath) at(place + ".motionPath", l.motionPath->extra);
        if (l.glassTint) at(place + ".glassTint", l.glassTint->extra);
        if (l.repeater) at(place + ".repeater", l.repeater->extra);
        // An absent list becomes an empty one, so the loop needs no test of its own. value_or
        // returns a copy here, and the range-for keeps that copy alive until the loop ends.
        for (const auto& f : l.extraFills.value_or(std::vector<Fill>{})) fill(place + ".extraFill", f);
        for (const auto& s : l.extraStrokes.value_or(std::vector<Stroke>{})) at(place + ".extraStroke", s.extra);
        for (const auto& s : l.extraShadows.value_or(std::vector<Shadow>{})) at(place + ".extraShadow", s.extra);
        // The font is a plain member, not an optional one, so it can be read for shapes as well as
        // for texts.
        at(place + ".font", l.font.extra);
        for (const auto& m : l.marks.value_or(std::vector<TextMark>{})) {
            // A mark has two levels that can hold leftovers: the range belongs to the mark, the
            // look of the text to its style.
            at(place + ".mark", m.extra);
            at(place + ".mark.style", m.style.extra);
        }
        if (l.crop) at(place + ".crop", l.crop->extra);
        if (l.adjustments) at(place + ".adjustments", l.adjustments->extra);
        if (l.component) at(place + ".component", l.component->extra);
        for (const auto& b : l.animations) {
            // Joins the layer id and the animation id, which gives places such as r.a2.easing.
            const std::string bp = place + "." + b.id.toStdString();
            at(bp, b.extra);
            easing(bp + ".easing", b.easing);
            if (b.options) at(bp + ".options", b.options->extra);
            if (b.textSplit) at(bp + ".textSplit", b.textSplit->extra);
            if (b.presetSettings) at(bp + ".presetSettings", b.presetSettings->extra);
        }
        // Descends into groups; the recursion ends at a layer without children, which includes the
        // empty group g in the large sample.
        for (const auto& c : l.children) layer(*c);
    }
    // Goes from the project through its frames to their layers, then takes the audio clips and
    // component entries, which hang on the project itself. The places serve only as labels for the
    // failure message.
    void project(const Project& p) {
        at("project", p.extra);
        at("canvas", p.canvas.extra);
        for (const auto& f : p.frames) {
            const std::string place = f->id.toStdString();
            at(place, f->extra);
            fill(place + ".background", f->background);
            at(place + ".transitionOut", f->transitionOut.extra);
            // A transition may have no easing, as in frame f2, where it consists of the type none
            // alone. The easing of a camera is a plain member, so it needs no test once the camera
            // is known to exist.
            if (f->transitionOut.easing) easing(place + ".transitionOut.easing", *f->transitionOut.easing);
            if (f->camera) {
                at(place + ".camera", f->camera->extra);
                easing(place + ".camera.easing", f->camera->easing);
            }
            for (const auto& l : f->layers) layer(*l);
        }
        for (const auto& c : p.audioClips) at("audioClip", c.extra);
        for (const auto& c : p.components.value_or(std::vector<ComponentEntry>{})) at("component", c.extra);
    }
};

}  // namespace

// The two checks catch different mistakes. A key misspelled in the reader would end up in extra
// and could still be written back correctly, so the walk has to find it. A field that is read but
// forgotten by the writer leaves extra empty and shows up only in the comparison of the texts.
TEST(JsonIo, EveryRecordKindReadsEveryFieldAsTyped) {
    const Json source = parseJson(everyFieldProject);
    const ProjectPtr p = projectFromJson(source);
    ExtraFinder finder;
    finder.project(*p);
    // The streamed message is evaluated only when the expectation fails, so the lambda does no
    // work in a passing run. It puts each place on a line of its own.
    EXPECT_TRUE(finder.found.empty()) << [&] {
        std::string all;
        for (const auto& f : finder.found) all += f + "\n";
        return all;
    }();
    // Comparing texts also holds the writer to the key order and number form of the sample, and
    // the indent lets a mismatch be found by line.
    EXPECT_EQ(jsonText(toJson(*p), 2), jsonText(source, 2));
}

// Each case clears one field in a typed record and writes the result. The writer must take an
// empty optional as final and not fall back on a value remembered from reading.
TEST(JsonIo, ARemovedOptionalFieldStaysRemoved) {
    struct Case {
        const char* layerId;  // nullptr: the first frame
        // The last step is the key that must be gone; the steps before it lead to the object that
        // held it. A step into an array is an index written as text, so animations, 1, easing,
        // advanced leads to the spring of animation a2.
        std::vector<std::string> key;  // inside the layer (or frame)
        // A case sets either this function or the one for the frame. The other is an empty
        // std::function, which tests false and is skipped in the loop.
        std::function<void(Layer&)> layer;
        std::function<void(Frame&)> frame;
    };
    // The ids name top-level layers of the first frame. A field listed here has to be present in
    // the sample, as clearing an absent one would show nothing; the last case is different and
    // builds its starting point itself.
    const Case cases[] = {
        {"r", {"flipX"}, [](Layer& l) { l.flipX.reset(); }, {}},
        {"r", {"pivot"}, [](Layer& l) { l.pivot.reset(); }, {}},
        {"r", {"motionPath"}, [](Layer& l) { l.motionPath.reset(); }, {}},
        {"r", {"blur"}, [](Layer& l) { l.blur.reset(); }, {}},
        {"r", {"backdropBlur"}, [](Layer& l) { l.backdropBlur.reset(); }, {}},
        {"r", {"glassTint"}, [](Layer& l) { l.glassTint.reset(); }, {}},
        {"r", {"blendMode"}, [](Layer& l) { l.blendMode.reset(); }, {}},
        {"r", {"repeater"}, [](Layer& l) { l.repeater.reset(); }, {}},
        {"r", {"extraFills"}, [](Layer& l) { l.extraFills.reset(); }, {}},
        {"r", {"extraStrokes"}, [](Layer& l) { l.extraStrokes.reset(); }, {}},
        {"r", {"extraShadows"}, [](Layer& l) { l.extraShadows.reset(); }, {}},
        {"r", {"corners"}, [](Layer& l) { l.corners.reset(); }, {}},
        {"r", {"fill", "crop"}, [](Layer& l) { l.fill.crop.reset(); }, {}},
        {"r", {"animations", "0", "repeat"}, [](Layer& l) { l.animations[0].repeat.reset(); }, {}},
        {"r", {"animations", "0", "presetSettings"}, [](Layer& l) { l.animations[0].presetSettings.reset(); }, {}},
        {"r", {"animations", "1", "easing", "advanced"}, [](Layer& l) { l.animations[1].easing.advanced.reset(); },
         {}},
        {"e", {"fill", "trimEndMs"}, [](Layer& l) { l.fill.trimEndMs.reset(); }, {}},
        {"t", {"marks"}, [](Layer& l) { l.marks.reset(); }, {}},
        {"li", {"dashed"}, [](Layer& l) { l.dashed.reset(); }, {}},
        {"ic", {"iconStyle"}, [](Layer& l) { l.iconStyle.reset(); }, {}},
        {"im", {"placeholder"}, [](Layer& l) { l.placeholder.reset(); }, {}},
        {"im", {"crop"}, [](Layer& l) { l.crop.reset(); }, {}},
        {"vi", {"trimEndMs"}, [](Layer& l) { l.trimEndMs.reset(); }, {}},
        {"vi", {"loop"}, [](Layer& l) { l.loop.reset(); }, {}},
        {"g", {"mask"}, [](Layer& l) { l.mask.reset(); }, {}},
        {"g", {"component", "overrides"}, [](Layer& l) { l.component->overrides.reset(); }, {}},
        {nullptr, {"camera"}, {}, [](Frame& f) { f.camera.reset(); }},
        {nullptr, {"background", "trimEndMs"}, {}, [](Frame& f) { f.background.trimEndMs.reset(); }},
        {nullptr, {"transitionOut", "easing"}, {}, [](Frame& f) { f.transitionOut.easing.reset(); }},
        // A picture fill that carried a trim end of its own becomes a video
        // fill without one: the stale value must not come back.
        {"im", {"fill", "trimEndMs"},
         [](Layer& l) {
             // The sample gives this layer a solid fill, so it has to be turned into a picture
             // fill before the change of type can be played through.
             l.fill.type = FillType::Image;
             l.fill.assetId = "i1";
             // For a picture fill the trim end is kept as a leftover key beside an unrelated one,
             // and extra is what the writer normally puts back out.
             l.fill.extra = Json{{"trimEndMs", 900}, {"note", "kept"}};
             l.fill.type = FillType::Video;
             // The type is Video by now, for which the trim end is a typed field. The empty field
             // and the 900 in extra disagree, and the field has to win.
             l.fill.trimEndMs.reset();
         },
         {}},
    };
    const ProjectPtr read = projectFromJson(parseJson(everyFieldProject));
    for (const Case& c : cases) {
        // Each case works on its own copy of the project, so replacing a frame in it leaves the
        // frame list of the shared one as it was read and no case sees the edits of another.
        Project p = *read;
        p.frames[0] = update(p.frames[0], [&](Frame& f) {
            if (c.frame) c.frame(f);
            // The layer list is replaced by the one that updateLayerById returns, in the same way
            // as the frame is replaced by the result of update.
            if (c.layer) f.layers = updateLayerById(f.layers, c.layerId, c.layer);
        });
        // Writing the first frame is enough, because the cases change nothing outside it.
        Json j = toJson(*p.frames[0]);
        if (c.layerId) {
            // The match is collected in a separate value, because the loop runs over an array
            // inside j, and assigning to j there would destroy the array being walked.
            Json found;
            for (const Json& l : j["layers"])
                if (l["id"] == c.layerId) found = l;
            j = found;
        }
        // Stops one step early, so that j ends as the object that would hold the last key. For
        // fill, crop the loop runs once and j becomes the fill. Writing the bound as i + 1 avoids
        // subtracting from an unsigned size.
        for (size_t i = 0; i + 1 < c.key.size(); ++i)
            j = j.is_array() ? j[std::stoul(c.key[i])] : j[c.key[i]];
        // The message names the layer and key and prints the object reached, since a failure
        // inside this loop would otherwise not tell which case it was.
        EXPECT_FALSE(j.contains(c.key.back())) << (c.layerId ? c.layerId : "frame") << " " << c.key.back() << "\n"
                                               << jsonText(j);
    }
}

// An absent key and a key holding the default value mean the same for display but must be written
// differently. The test goes through both, starting with a text that has neither align nor
// autoWidth.
TEST(JsonIo, TextWithoutAlignmentOrWidthModeKeepsItsMeaning) {
    const Json source = parseJson(R"({"id": "t", "type": "text", "name": "T", "visible": true, "locked": false,
      "x": 0, "y": 0, "width": 120, "height": 40, "rotation": 0, "scale": 1, "opacity": 1, "animations": [],
      "fill": {"type": "solid", "color": "#1c1917"}, "stroke": {"enabled": false, "color": "#1c1917", "width": 4},
      "shadow": {"enabled": false, "color": "#00000040", "blur": 24, "offsetX": 0, "offsetY": 12},
      "text": "A line long enough to wrap twice at least",
      "font": {"family": "Inter", "weight": 400, "size": 20, "lineHeight": 1.2, "letterSpacing": 0,
               "italic": false}})");
    const LayerPtr layer = layerFromJson(source);
    EXPECT_FALSE(layer->autoWidth);
    EXPECT_EQ(layer->align, "left");
    // Checks the effect as well as the flag. The text has 41 characters at size 20 and the box is
    // 120 wide, which would leave under 3 units for each character on a single line.
    EXPECT_GT(layoutText(*layer)->lines.size(), 1u) << "a text without a width mode wraps at its box";
    // Reading filled in left and a fixed width, yet neither may appear in the output, or opening
    // and saving a document would change it.
    EXPECT_EQ(toJson(*layer), source) << jsonText(toJson(*layer));

    // Values that mean something else than the missing keys are written.
    Layer changed = *layer;
    changed.autoWidth = true;
    changed.align = "center";
    // Once a value differs from the meaning of the missing key, leaving it out would lose the
    // edit, so both keys have to appear now.
    const Json written = toJson(changed);
    EXPECT_EQ(written["align"], "center");
    EXPECT_EQ(written["autoWidth"], true);
    // Back to what the missing keys meant: left out again.
    changed.autoWidth = false;
    changed.align = "left";
    // The layer still counts as one that was read without these keys, even after a detour through
    // other values, so the output equals the source again.
    EXPECT_EQ(toJson(changed), source);

    // A text that names them keeps them, also when they equal the meaning of a missing key.
    Json named = source;
    // These are the same values that the absent keys stood for, so the layer looks no different
    // from the first one; only the presence of the keys in the source sets them apart.
    named["align"] = "left";
    named["autoWidth"] = false;
    // Dropping keys merely because they equal the default would fail here, while writing them
    // regardless would fail the comparisons above. The writer therefore needs to know whether the
    // source had them.
    EXPECT_EQ(toJson(*layerFromJson(named)), named);
}
