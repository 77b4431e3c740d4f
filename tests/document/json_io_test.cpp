#include "document/factories.h"
#include "document/json_io.h"

#include <gtest/gtest.h>

using namespace tovasco::model;

TEST(JsonText, UsesProgramNumberText) {
    Json j{{"a", 100.0}, {"b", 0.1}, {"c", Json::array({1.5e-7, -0.0})}, {"d", "q\"\n"}, {"e", Json::object()}};
    EXPECT_EQ(jsonText(j), R"({"a":100,"b":0.1,"c":[1.5e-7,0],"d":"q\"\n","e":{}})");
    EXPECT_EQ(jsonText(Json{{"a", Json::array({1})}}, 2), "{\n  \"a\": [\n    1\n  ]\n}");
}

TEST(JsonIo, RoundTripKeepsEveryFieldAndUnknownKeysInOrder) {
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
    ASSERT_EQ(p->frames.size(), 1u);
    const Layer& text = *p->frames[0]->layers[0];
    EXPECT_EQ(text.extra.size(), 2u);
    EXPECT_EQ(text.extra.begin().key(), "futureKey");
    EXPECT_TRUE(text.animations[0].repeat->forever);
    EXPECT_EQ(text.animations[0].easing.type, Easing::Type::Spring);
    EXPECT_EQ(p->frames[0]->layers[1]->children[0]->corners->at(3), 4);

    const Json again = toJson(*p);
    EXPECT_EQ(again, source) << jsonText(again, 2);
    EXPECT_EQ(toJson(*projectFromJson(again)), again);
}

TEST(JsonIo, FactoryLayersRoundTrip) {
    const Canvas c = defaultCanvas();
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
        EXPECT_EQ(*back, l) << layerTypeName(l.type);
    }
}
