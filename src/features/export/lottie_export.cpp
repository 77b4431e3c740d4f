#include "features/export/lottie_export.h"

#include "animation/evaluate.h"
#include "animation/timeline.h"
#include "base/numbers.h"
#include "document/colors.h"
#include "document/json_io.h"
#include "document/path_geometry.h"
#include "document/text_layout.h"
#include "render/fills.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace tovasco::engine {

using model::Json;
using model::Layer;
using model::LayerPtr;
using model::LayerType;

namespace {

const std::vector<LottieFeature> kFeatures = {
    {"shapes", "exact", "Rectangles, ellipses, polygons, stars, paths and lines, with solid and gradient fills and strokes."},
    {"animation", "exact", "Every animation, spring and motion path is sampled frame by frame."},
    {"blend", "exact", "Blend modes map to Lottie's own."},
    {"images", "exact", "Pictures and icons are embedded as images at their size in the design."},
    {"text", "approximated",
     "Text plays with the fonts installed where it's shown, so wrapping can differ. Split-text animations play on the whole text."},
    {"lineHeads", "approximated", "Arrow heads on lines are left off."},
    {"cornerList", "approximated", "Different corner radii become one radius (the largest)."},
    {"strokeScale", "approximated", "Strokes grow with their layer's scale in Lottie, where they keep their width here."},
    {"drawOn", "approximated", "Draw on becomes a trim of the outline, and the fill fades in after it."},
    {"morph", "approximated", "Morphs are stored as one outline per frame."},
    {"transitions", "approximated", "Transitions between frames become cuts halfway through."},
    {"groupOpacity", "approximated",
     "A group's opacity is applied to each layer in it, so overlaps inside the group look different."},
    {"video", "dropped", "Video layers, video fills and video backgrounds are left out."},
    {"audio", "dropped", "Lottie has no sound."},
    {"effects", "dropped", "Shadows, layer blur and background blur are left out."},
    {"masks", "dropped", "Masked groups show all their layers, unmasked."},
    {"skew", "dropped", "Skew is left out."},
    {"camera", "dropped", "Camera moves are left out."},
    {"pictureFills", "dropped", "Shapes filled with a picture are filled grey instead."},
    {"cursor", "dropped", "Typing cursors are left out."},
    {"pixelEffects", "dropped", "Pixelate, Dissolve, Luma reveal, Glitch and Barrel are left out."},
    {"scramble", "dropped", "Decoding text is left out; the text shows as written."},
    {"maskedMotion", "approximated",
     "Masked slides and zooms play without the mask, so the layer shows outside its box while it moves."},
    {"glass", "dropped", "Glass animations are left out."},
    {"fontWeight", "dropped", "Font weight animations are left out; the text keeps its weight."},
    {"wiggle", "exact", "Wiggles are kept, sampled frame by frame (split by letter, they shake the whole text)."},
    {"imageAdjustments", "dropped",
     "Animated image adjustments are left out; pictures keep their design adjustments."},
};

int levelRank(const QString& level) {
    if (level == u"dropped") return 0;
    if (level == u"approximated") return 1;
    return 2;
}

double r3(double v) { return base::roundTo(v, 3); }

bool animates(const Layer& layer, std::initializer_list<const char16_t*> properties) {
    for (const auto& block : layer.animations)
        for (const char16_t* p : properties)
            if (block.property == QStringView(p)) return true;
    return false;
}

bool hasAnimatedAdjustments(const Layer& layer) {
    return animates(layer, {u"brightness", u"contrast", u"saturation", u"imageBlur"});
}

bool cornersDiffer(const Layer& layer) {
    if (!layer.corners) return false;
    const auto& c = *layer.corners;
    return !(c[0] == c[1] && c[1] == c[2] && c[2] == c[3]);
}

void surveyLayer(const Layer& layer, LottieReportCollector& out) {
    if (!layer.visible) return;
    const QString& name = layer.name;
    if (!layer.animations.empty()) out.note("animation", name);
    if (layer.blendMode && *layer.blendMode != u"normal") out.note("blend", name);
    const bool extraShadows = layer.extraShadows && !layer.extraShadows->empty();
    if ((layer.blur && *layer.blur > 0) || (layer.backdropBlur && *layer.backdropBlur > 0) || layer.shadow.enabled ||
        extraShadows)
        out.note("effects", name);
    if (animates(layer, {u"skew"})) out.note("skew", name);
    if (animates(layer, {u"drawOn"})) out.note("drawOn", name);
    if (animates(layer, {u"morph"})) out.note("morph", name);
    for (const auto& block : layer.animations) {
        const bool maskRest = block.options && block.options->mask && *block.options->mask == u"rest";
        const bool maskSplit = block.textSplit && block.textSplit->mask.value_or(false);
        if (maskRest || maskSplit) {
            out.note("maskedMotion", name);
            break;
        }
    }
    if (animates(layer, {u"pixelate", u"dissolve", u"lumaReveal", u"glitch", u"barrel"})) out.note("pixelEffects", name);
    if (animates(layer, {u"scramble"})) out.note("scramble", name);
    if (layer.type == LayerType::Text) {
        for (const auto& block : layer.animations)
            if (block.textSplit && block.textSplit->cursor) {
                out.note("cursor", name);
                break;
            }
    }
    if (animates(layer, {u"glass"})) out.note("glass", name);
    if (animates(layer, {u"fontWeight"})) out.note("fontWeight", name);
    if (animates(layer, {u"wiggle"})) out.note("wiggle", name);
    if (hasAnimatedAdjustments(layer)) out.note("imageAdjustments", name);

    if (layer.type == LayerType::Video || layer.fill.type == model::FillType::Video) {
        out.note("video", name);
    } else if (layer.type == LayerType::Text) {
        out.note("text", name);
    } else if (layer.type == LayerType::Image || layer.type == LayerType::Icon) {
        out.note("images", name);
    } else if (layer.isGroup()) {
        if (layer.mask) out.note("masks", name);
        if (layer.opacity < 1 || animates(layer, {u"opacity"})) out.note("groupOpacity", name);
    } else {
        out.note("shapes", name);
        if (layer.fill.type == model::FillType::Image) out.note("pictureFills", name);
        if (layer.type == LayerType::Line && (layer.startHead != u"none" || layer.endHead != u"none"))
            out.note("lineHeads", name);
        if (layer.type == LayerType::Rect && cornersDiffer(layer)) out.note("cornerList", name);
        if (layer.stroke.enabled && (layer.scale != 1 || animates(layer, {u"scale"}))) out.note("strokeScale", name);
    }
    for (const auto& child : layer.children) surveyLayer(*child, out);
}

// ------------------------------------------------------------------ sampling

struct Sample {
    LayerPtr layer;
    model::AnimatedLayerState state;
};

struct Track {
    QString id;
    QString name;
    QString parentId;
    std::vector<std::optional<Sample>> samples;
    std::vector<double> outerOpacity;
};

void walk(const model::LayerList& layers, const QString& parentId, double outer, int j, double timeMs,
          std::vector<Track>& tracks, std::map<QString, size_t>& byId, int length) {
    for (const LayerPtr& layer : layers) {
        if (!layer->visible) continue;
        model::AnimatedLayerState state = model::evaluateLayer(*layer, timeMs);
        if (state.visible && !*state.visible) continue;
        auto it = byId.find(layer->id);
        if (it == byId.end()) {
            Track t;
            t.id = layer->id;
            t.name = layer->name.isEmpty() ? layer->id : layer->name;
            t.parentId = parentId;
            t.samples.resize(static_cast<size_t>(length));
            t.outerOpacity.assign(static_cast<size_t>(length), 1.0);
            tracks.push_back(std::move(t));
            it = byId.emplace(layer->id, tracks.size() - 1).first;
        }
        Track& track = tracks[it->second];
        track.samples[static_cast<size_t>(j)] = Sample{layer, state};
        track.outerOpacity[static_cast<size_t>(j)] = outer;
        if (layer->isGroup())
            walk(layer->children, layer->id, outer * state.opacity, j, timeMs, tracks, byId, length);
    }
}

std::vector<Track> sampleFrameTracks(const model::FrameSpan& span, int in, int length, int fps) {
    std::vector<Track> tracks;
    std::map<QString, size_t> byId;
    for (int j = 0; j < length; ++j) {
        double t = (in + j) / static_cast<double>(fps) * 1000.0 - span.startMs;
        t = std::clamp(t, 0.0, std::max(0.0, span.frame->durationMs));
        walk(span.frame->layers, QString(), 1.0, j, t, tracks, byId, length);
    }
    for (Track& track : tracks) {
        std::optional<Sample> prev;
        double prevOuter = 1;
        for (size_t j = 0; j < track.samples.size(); ++j)
            if (track.samples[j]) {
                prev = track.samples[j];
                prevOuter = track.outerOpacity[j];
                break;
            }
        for (size_t j = 0; j < track.samples.size(); ++j) {
            if (track.samples[j]) {
                prev = track.samples[j];
                prevOuter = track.outerOpacity[j];
            } else {
                track.samples[j] = prev;
                track.outerOpacity[j] = prevOuter;
            }
        }
    }
    return tracks;
}

// ------------------------------------------------------------------ values

Json numbers(const std::vector<double>& v) {
    Json a = Json::array();
    for (double x : v) a.push_back(r3(x));
    return a;
}

std::vector<double> rounded(const std::vector<double>& v) {
    std::vector<double> out;
    out.reserve(v.size());
    for (double x : v) out.push_back(r3(x));
    return out;
}

Json colorArray(const QString& text) {
    const model::Rgba c = model::parseColor(text);
    return Json::array({r3(c.r / 255.0), r3(c.g / 255.0), r3(c.b / 255.0), 1});
}

std::vector<double> colorValues(const QString& text) {
    const model::Rgba c = model::parseColor(text);
    return {c.r / 255.0, c.g / 255.0, c.b / 255.0, 1};
}

double colorAlpha(const QString& text) { return model::parseColor(text).a; }

Json staticValue(Json k) { return Json{{"a", 0}, {"k", std::move(k)}}; }

Json neutralTransform() {
    return Json{{"ty", "tr"},
                {"p", staticValue(Json::array({0, 0}))},
                {"a", staticValue(Json::array({0, 0}))},
                {"s", staticValue(Json::array({100, 100}))},
                {"r", staticValue(0)},
                {"o", staticValue(100)},
                {"sk", staticValue(0)},
                {"sa", staticValue(0)},
                {"nm", "Transform"}};
}

struct Geometry {
    double width = 1;
    double height = 1;
};

Geometry geometryOf(const Sample& s) {
    if (s.state.size) return {(*s.state.size)[0], (*s.state.size)[1]};
    return {s.layer->width, s.layer->height};
}

model::StrokeValue strokeOf(const Sample& s) {
    if (s.state.stroke) return *s.state.stroke;
    model::StrokeValue v;
    v.color = s.layer->stroke.color;
    v.width = s.layer->stroke.enabled ? s.layer->stroke.width : 0;
    return v;
}

QString fillColorOf(const Sample& s) { return s.state.fill ? *s.state.fill : s.layer->fill.color; }

double drawOnOf(const Sample& s) { return s.state.drawOn.value_or(100); }

// The fill's fade while an outline draws on: nothing until 70 %, full at 100 %.
double fadeOf(const Sample& s) {
    const double d = drawOnOf(s);
    if (d >= 100) return 1;
    return std::clamp((d - 70) / 30, 0.0, 1.0);
}

Json pathJson(const model::PathContour& contour) {
    Json v = Json::array(), in = Json::array(), out = Json::array();
    for (const auto& p : contour.points) {
        v.push_back(Json::array({r3(p.x), r3(p.y)}));
        in.push_back(Json::array({r3(p.inX), r3(p.inY)}));
        out.push_back(Json::array({r3(p.outX), r3(p.outY)}));
    }
    return Json{{"c", contour.closed}, {"v", v}, {"i", in}, {"o", out}};
}

model::PathContour pointsContour(const std::vector<double>& flat) {
    model::PathContour c;
    c.closed = true;
    for (size_t i = 0; i + 1 < flat.size(); i += 2) c.points.push_back(model::pathPoint(flat[i], flat[i + 1]));
    return c;
}

Json greyFill(const char* name) {
    return Json{{"ty", "fl"},
                {"c", staticValue(Json::array({0.84, 0.83, 0.82, 1}))},
                {"o", staticValue(100)},
                {"r", 1},
                {"nm", name}};
}

Json gradientFill(const model::Fill& fill, Geometry g, const char* name, Json opacity) {
    auto stops = fill.stops;
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    Json k = Json::array();
    for (const auto& s : stops) {
        const auto c = model::parseColor(s.color);
        k.push_back(r3(s.offset));
        k.push_back(r3(c.r / 255.0));
        k.push_back(r3(c.g / 255.0));
        k.push_back(r3(c.b / 255.0));
    }
    for (const auto& s : stops) {
        k.push_back(r3(s.offset));
        k.push_back(r3(model::parseColor(s.color).a));
    }
    std::vector<double> start, end;
    const bool radial = fill.type == model::FillType::RadialGradient;
    if (radial) {
        const double cx = fill.center.x * g.width, cy = fill.center.y * g.height;
        const double radius = fill.radius * std::max(g.width, g.height);
        start = {cx, cy};
        end = {cx + radius, cy};
    } else {
        // The same line the compositor paints: 0 runs left to right, 90 top to bottom.
        const auto [from, to] = linearGradientPoints(fill.angle, QRectF(0, 0, g.width, g.height));
        start = {from.x(), from.y()};
        end = {to.x(), to.y()};
    }
    return Json{{"ty", "gf"},
                {"t", radial ? 2 : 1},
                {"o", std::move(opacity)},
                {"s", staticValue(numbers(start))},
                {"e", staticValue(numbers(end))},
                {"g", Json{{"p", stops.size()}, {"k", staticValue(k)}}},
                {"r", 1},
                {"nm", name}};
}

Json solidFill(const QString& color, const char* name) {
    return Json{{"ty", "fl"},
                {"c", staticValue(colorArray(color))},
                {"o", staticValue(r3(colorAlpha(color) * 100))},
                {"r", 1},
                {"nm", name}};
}

class TrackWriter {
public:
    TrackWriter(const Track& track, int in, LottieReportCollector& report) : track_(track), in_(in), report_(report) {}

    template <typename F>
    Json prop(F value, bool scalar = false) const {
        std::vector<std::vector<double>> values;
        values.reserve(track_.samples.size());
        for (size_t j = 0; j < track_.samples.size(); ++j) values.push_back(value(*track_.samples[j], j));
        return lottieProperty(values, in_, scalar);
    }

    Json transform() {
        for (const auto& s : track_.samples)
            if (s->state.skew && ((*s->state.skew)[0] != 0 || (*s->state.skew)[1] != 0)) {
                report_.note("skew", track_.name);
                break;
            }
        Json ks = Json::object();
        ks["a"] = prop([](const Sample& s, size_t) {
            const auto g = geometryOf(s);
            const auto pv = s.layer->pivotOrCenter();
            return std::vector<double>{pv.x * g.width, pv.y * g.height, 0};
        });
        ks["p"] = prop([](const Sample& s, size_t) {
            const auto g = geometryOf(s);
            const auto pv = s.layer->pivotOrCenter();
            return std::vector<double>{s.state.x + pv.x * g.width, s.state.y + pv.y * g.height, 0};
        });
        ks["s"] = prop([](const Sample& s, size_t) {
            const double sx = s.state.stretch ? (*s.state.stretch)[0] : 1;
            const double sy = s.state.stretch ? (*s.state.stretch)[1] : 1;
            const double fx = s.layer->flippedX() ? -1 : 1;
            const double fy = s.layer->flippedY() ? -1 : 1;
            return std::vector<double>{s.state.scale * sx * fx * 100, s.state.scale * sy * fy * 100, 100};
        });
        ks["r"] = prop([](const Sample& s, size_t) { return std::vector<double>{s.state.rotation}; }, true);
        ks["o"] = prop(
            [this](const Sample& s, size_t j) {
                if (s.layer->isGroup()) return std::vector<double>{0};
                return std::vector<double>{s.state.opacity * track_.outerOpacity[j] * 100};
            },
            true);
        return ks;
    }

    Json boxSize() const {
        return prop([](const Sample& s, size_t) {
            const auto g = geometryOf(s);
            return std::vector<double>{g.width, g.height};
        });
    }
    Json boxCentre() const {
        return prop([](const Sample& s, size_t) {
            const auto g = geometryOf(s);
            return std::vector<double>{g.width / 2, g.height / 2};
        });
    }

    void outlineItems(Json& items) {
        const Layer& layer = *track_.samples.front()->layer;
        switch (layer.type) {
        case LayerType::Rect: {
            if (cornersDiffer(layer)) report_.note("cornerList", track_.name);
            Json radius = prop(
                [](const Sample& s, size_t) {
                    const auto g = geometryOf(s);
                    double r = s.state.cornerRadius.value_or(s.layer->cornerRadius);
                    if (s.layer->corners) r = *std::max_element(s.layer->corners->begin(), s.layer->corners->end());
                    const double half = std::max(0.0, std::min(g.width, g.height) / 2);
                    return std::vector<double>{std::clamp(r, 0.0, half)};
                },
                true);
            items.push_back(Json{
                {"ty", "rc"}, {"d", 1}, {"s", boxSize()}, {"p", boxCentre()}, {"r", radius}, {"nm", "Rectangle"}});
            break;
        }
        case LayerType::Ellipse:
            items.push_back(Json{{"ty", "el"}, {"d", 1}, {"s", boxSize()}, {"p", boxCentre()}, {"nm", "Ellipse"}});
            break;
        case LayerType::Polygon:
        case LayerType::Star: {
            std::vector<Json> outlines;
            for (const auto& s : track_.samples) {
                const auto g = geometryOf(*s);
                const bool star = s->layer->type == LayerType::Star;
                const double count = s->state.count.value_or(star ? s->layer->points : s->layer->sides);
                const auto flat = star ? model::starPoints(count, s->layer->innerRatio, g.width, g.height)
                                       : model::polygonPoints(count, g.width, g.height);
                outlines.push_back(pathJson(pointsContour(flat)));
            }
            items.push_back(Json{{"ty", "sh"}, {"ks", lottieHoldProperty(outlines, in_)}, {"nm", "Outline"}});
            break;
        }
        case LayerType::Path: {
            std::vector<std::vector<model::PathContour>> perSample;
            size_t most = 0;
            for (const auto& s : track_.samples) {
                const auto g = geometryOf(*s);
                if (s->state.morph && s->state.morph->morphing) report_.note("morph", track_.name);
                const QString data = s->state.morph ? s->state.morph->path : s->layer->path;
                std::vector<model::PathContour> contours;
                try {
                    contours = model::pathDataToContours(data, model::Rect{0, 0, g.width, g.height});
                } catch (const std::exception&) {
                    contours.clear();
                }
                most = std::max(most, contours.size());
                perSample.push_back(std::move(contours));
            }
            for (size_t n = 0; n < most; ++n) {
                std::vector<Json> outlines;
                for (const auto& contours : perSample)
                    outlines.push_back(contours.empty() ? pathJson(model::PathContour{})
                                                        : pathJson(n < contours.size() ? contours[n] : contours.front()));
                items.push_back(Json{{"ty", "sh"},
                                     {"ks", lottieHoldProperty(outlines, in_)},
                                     {"nm", "Outline " + std::to_string(n + 1)}});
            }
            break;
        }
        case LayerType::Line: {
            if (layer.startHead != u"none" || layer.endHead != u"none") report_.note("lineHeads", track_.name);
            std::vector<Json> outlines;
            for (const auto& s : track_.samples) {
                const auto g = geometryOf(*s);
                model::PathContour c;
                c.points = {model::pathPoint(0, g.height / 2), model::pathPoint(g.width, g.height / 2)};
                outlines.push_back(pathJson(c));
            }
            items.push_back(Json{{"ty", "sh"}, {"ks", lottieHoldProperty(outlines, in_)}, {"nm", "Line"}});
            break;
        }
        default:
            break;
        }
    }

    Json shapeItems() {
        const Sample& first = *track_.samples.front();
        const Layer& layer = *first.layer;
        const bool isLine = layer.type == LayerType::Line;
        report_.note("shapes", track_.name);
        for (const auto& s : track_.samples)
            if ((s->layer->blur && *s->layer->blur > 0) || (s->layer->backdropBlur && *s->layer->backdropBlur > 0) ||
                s->layer->shadow.enabled || (s->state.blur && *s->state.blur > 0) ||
                (s->state.shadow && s->state.shadow->blur > 0)) {
                report_.note("effects", track_.name);
                break;
            }
        Json items = Json::array();
        outlineItems(items);

        bool drawOn = false;
        for (const auto& s : track_.samples)
            if (drawOnOf(*s) < 100) drawOn = true;
        if (drawOn) {
            report_.note("drawOn", track_.name);
            Json end = prop(
                [](const Sample& s, size_t) { return std::vector<double>{std::min(100.0, drawOnOf(s) / 70 * 100)}; },
                true);
            items.push_back(Json{{"ty", "tm"},
                                 {"s", staticValue(0)},
                                 {"e", end},
                                 {"o", staticValue(0)},
                                 {"m", 1},
                                 {"nm", "Draw on"}});
        }

        bool stroked = isLine;
        bool scaled = false;
        for (const auto& s : track_.samples) {
            if (strokeOf(*s).width > 0) stroked = true;
            const bool stretched = s->state.stretch && ((*s->state.stretch)[0] != 1 || (*s->state.stretch)[1] != 1);
            if (s->state.scale != 1 || stretched) scaled = true;
        }
        if (stroked) {
            if (scaled) report_.note("strokeScale", track_.name);
            Json color = prop([](const Sample& s, size_t) { return colorValues(strokeOf(s).color); });
            Json opacity = prop(
                [isLine](const Sample& s, size_t) {
                    const auto v = strokeOf(s);
                    if (v.width <= 0 && !isLine) return std::vector<double>{0};
                    return std::vector<double>{colorAlpha(v.color) * 100};
                },
                true);
            Json width = prop([](const Sample& s, size_t) { return std::vector<double>{strokeOf(s).width}; }, true);
            items.push_back(Json{{"ty", "st"},
                                 {"c", color},
                                 {"o", opacity},
                                 {"w", width},
                                 {"lc", 2},
                                 {"lj", 2},
                                 {"ml", 4},
                                 {"nm", "Stroke"}});
        }

        if (layer.extraStrokes)
            for (const auto& st : *layer.extraStrokes) {
                if (!st.enabled || st.width <= 0) continue;
                items.push_back(Json{{"ty", "st"},
                                     {"c", staticValue(colorArray(st.color))},
                                     {"o", staticValue(r3(colorAlpha(st.color) * 100))},
                                     {"w", staticValue(r3(st.width))},
                                     {"lc", 2},
                                     {"lj", 2},
                                     {"ml", 4},
                                     {"nm", "Extra stroke"}});
            }
        if (layer.extraFills)
            for (auto it = layer.extraFills->rbegin(); it != layer.extraFills->rend(); ++it) {
                if (it->isGradient())
                    items.push_back(gradientFill(*it, geometryOf(first), "Extra fill", staticValue(100)));
                else if (it->isMedia()) {
                    report_.note("pictureFills", track_.name);
                    items.push_back(greyFill("Extra fill"));
                } else
                    items.push_back(solidFill(it->color, "Extra fill"));
            }

        if (!isLine) {
            if (layer.fill.isGradient()) {
                Json opacity = prop([](const Sample& s, size_t) { return std::vector<double>{100 * fadeOf(s)}; }, true);
                items.push_back(gradientFill(layer.fill, geometryOf(first), "Gradient fill", opacity));
            } else if (layer.fill.isMedia()) {
                report_.note("pictureFills", track_.name);
                items.push_back(greyFill("Fill"));
            } else {
                Json color = prop([](const Sample& s, size_t) { return colorValues(fillColorOf(s)); });
                Json opacity = prop(
                    [](const Sample& s, size_t) {
                        return std::vector<double>{colorAlpha(fillColorOf(s)) * fadeOf(s) * 100};
                    },
                    true);
                items.push_back(Json{{"ty", "fl"}, {"c", color}, {"o", opacity}, {"r", 1}, {"nm", "Fill"}});
            }
        }
        items.push_back(neutralTransform());
        return items;
    }

private:
    const Track& track_;
    int in_;
    LottieReportCollector& report_;
};

QString fontStyleName(const model::FontSpec& font) {
    const bool bold = font.weight >= 600;
    if (font.italic) return bold ? QStringLiteral("Bold Italic") : QStringLiteral("Italic");
    return bold ? QStringLiteral("Bold") : QStringLiteral("Regular");
}

struct FontList {
    Json list = Json::array();
    std::set<QString> names;
};

Json textDocument(const Sample& s, FontList& fonts) {
    const Layer& layer = *s.layer;
    Layer shown = layer;
    if (s.state.text) shown.text = *s.state.text;
    if (s.state.letterSpacing) shown.font.letterSpacing = *s.state.letterSpacing;
    if (s.state.lineHeight) shown.font.lineHeight = *s.state.lineHeight;
    if (s.state.size) {
        shown.width = (*s.state.size)[0];
        shown.height = (*s.state.size)[1];
    }
    const QString style = fontStyleName(shown.font);
    const QString fontName = QString(shown.font.family).remove(' ') + "-" + QString(style).remove(' ');
    if (fonts.names.insert(fontName).second)
        fonts.list.push_back(Json{{"fName", fontName.toStdString()},
                                  {"fFamily", shown.font.family.toStdString()},
                                  {"fStyle", style.toStdString()},
                                  {"fWeight", base::formatNumber(shown.font.weight)},
                                  {"ascent", 75}});
    QStringList lines;
    double lineHeight = shown.font.size * shown.font.lineHeight;
    if (auto layout = model::layoutText(shown)) {
        for (const auto& line : layout->lines) lines << line.text;
        if (layout->lineHeight > 0) lineHeight = layout->lineHeight;
    } else {
        lines = shown.text.split('\n');
    }
    int justify = 0;
    if (shown.align == u"center") justify = 2;
    else if (shown.align == u"right") justify = 1;
    const QString color = s.state.fill ? *s.state.fill
                                       : (layer.fill.type == model::FillType::Solid ? layer.fill.color
                                                                                    : QStringLiteral("#000000"));
    const double size = shown.font.size;
    return Json{{"s", r3(size)},
                {"f", fontName.toStdString()},
                {"t", lines.join('\r').toStdString()},
                {"j", justify},
                {"tr", base::roundHalfUp(shown.font.letterSpacing / std::max(1.0, size) * 1000)},
                {"lh", r3(lineHeight)},
                {"ls", 0},
                {"fc", colorArray(color)},
                {"sz", Json::array({r3(shown.width * 1.05 + 4), r3(std::max(shown.height, lineHeight) * 1.2)})},
                {"ps", Json::array({0, 0})}};
}

Json backgroundLayer(const model::Frame& frame, const model::Canvas& canvas, int ind, int in, int length) {
    const model::Fill& bg = frame.background;
    const Geometry g{canvas.width, canvas.height};
    Json items = Json::array();
    items.push_back(Json{{"ty", "rc"},
                         {"d", 1},
                         {"s", staticValue(numbers({canvas.width, canvas.height}))},
                         {"p", staticValue(numbers({canvas.width / 2, canvas.height / 2}))},
                         {"r", staticValue(0)},
                         {"nm", "Rectangle"}});
    items.push_back(bg.isGradient() ? gradientFill(bg, g, "Gradient fill", staticValue(100)) : solidFill(bg.color, "Fill"));
    items.push_back(neutralTransform());
    const Json ks{{"a", staticValue(Json::array({0, 0, 0}))},
                  {"p", staticValue(Json::array({0, 0, 0}))},
                  {"s", staticValue(Json::array({100, 100, 100}))},
                  {"r", staticValue(0)},
                  {"o", staticValue(100)}};
    return Json{{"ddd", 0},
                {"ind", ind},
                {"ty", 4},
                {"nm", (frame.name + " background").toStdString()},
                {"sr", 1},
                {"ks", ks},
                {"ao", 0},
                {"shapes", Json::array({Json{{"ty", "gr"}, {"it", items}, {"nm", "Background"}}})},
                {"ip", in},
                {"op", in + length},
                {"st", 0},
                {"bm", 0}};
}

}  // namespace

const std::vector<LottieFeature>& lottieFeatures() { return kFeatures; }

const LottieFeature* lottieFeature(const QString& key) {
    for (const auto& f : kFeatures)
        if (key == QLatin1String(f.key)) return &f;
    return nullptr;
}

void LottieReportCollector::note(const QString& feature, const std::optional<QString>& name) {
    const LottieFeature* f = lottieFeature(feature);
    if (!f) return;
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& i) { return i.feature == feature; });
    if (it == items_.end()) {
        items_.push_back(LottieReportItem{feature, QString::fromLatin1(f->level), QString::fromUtf8(f->detail), {}});
        it = items_.end() - 1;
    }
    if (name && std::find(it->layers.begin(), it->layers.end(), *name) == it->layers.end()) it->layers.push_back(*name);
}

std::vector<LottieReportItem> LottieReportCollector::list() const {
    auto out = items_;
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return levelRank(a.level) < levelRank(b.level); });
    return out;
}

void surveyLottieFeatures(const model::Project& project, LottieReportCollector& out) {
    if (!project.audioClips.empty()) out.note("audio");
    const int n = static_cast<int>(project.frames.size());
    for (int i = 0; i < n; ++i) {
        const model::Frame& frame = *project.frames[static_cast<size_t>(i)];
        if (frame.background.type == model::FillType::Video) out.note("video", frame.name + " background");
        if (frame.camera && !frame.camera->preset.isEmpty() && frame.camera->preset != u"none")
            out.note("camera", frame.name);
        if (i < n - 1 && frame.transitionOut.type != u"none") out.note("transitions", frame.name);
    }
    for (const auto& frame : project.frames)
        for (const auto& layer : frame->layers) surveyLayer(*layer, out);
}

std::vector<LottieReportItem> lottieCompatibilityReport(const model::Project& project) {
    LottieReportCollector c;
    surveyLottieFeatures(project, c);
    return c.list();
}

int lottieBlendMode(const QString& mode) {
    static const char* const names[] = {"multiply",   "screen",     "overlay",    "darken",     "lighten",
                                        "color-dodge", "color-burn", "hard-light", "soft-light", "difference",
                                        "exclusion",  "hue",        "saturation", "color",      "luminosity"};
    for (int i = 0; i < 15; ++i)
        if (mode == QLatin1String(names[i])) return i + 1;
    return 0;
}

Json lottieProperty(const std::vector<std::vector<double>>& values, int first, bool scalar) {
    if (values.empty()) return staticValue(scalar ? Json(0) : Json::array());
    std::vector<std::vector<double>> r;
    r.reserve(values.size());
    for (const auto& v : values) r.push_back(rounded(v));
    const bool allEqual = std::all_of(r.begin(), r.end(), [&](const auto& v) { return v == r.front(); });
    if (allEqual) return staticValue(scalar && r.front().size() == 1 ? Json(r.front()[0]) : numbers(r.front()));
    Json keys = Json::array();
    const size_t n = r.size();
    for (size_t j = 0; j < n; ++j) {
        if (j > 0 && j + 1 < n && r[j] == r[j - 1] && r[j] == r[j + 1]) continue;
        // The last keyframe leads nowhere, so it has no easing handles: players
        // such as rlottie otherwise drop the whole property after the first frame.
        if (j + 1 == n) {
            keys.push_back(Json{{"t", first + static_cast<int>(j)}, {"s", numbers(r[j])}});
            continue;
        }
        keys.push_back(Json{{"t", first + static_cast<int>(j)},
                            {"s", numbers(r[j])},
                            {"i", Json{{"x", Json::array({1})}, {"y", Json::array({1})}}},
                            {"o", Json{{"x", Json::array({0})}, {"y", Json::array({0})}}}});
    }
    return Json{{"a", 1}, {"k", keys}};
}

Json lottieHoldProperty(const std::vector<Json>& values, int first) {
    if (values.empty()) return staticValue(Json::object());
    const bool allEqual = std::all_of(values.begin(), values.end(), [&](const Json& v) { return v == values.front(); });
    if (allEqual) return staticValue(values.front());
    Json keys = Json::array();
    for (size_t j = 0; j < values.size(); ++j) {
        if (j > 0 && values[j] == values[j - 1]) continue;
        keys.push_back(Json{{"t", first + static_cast<int>(j)}, {"s", Json::array({values[j]})}, {"h", 1}});
    }
    return Json{{"a", 1}, {"k", keys}};
}

LottieExport buildLottie(const model::Project& project, LottieOptions options) {
    LottieReportCollector report;
    surveyLottieFeatures(project, report);
    const int f = options.fps > 0 ? options.fps : 30;
    const double fps = f;
    const int op = std::max(1, static_cast<int>(base::roundHalfUp(model::projectDurationMs(project) / 1000 * fps)));

    Json layers = Json::array();
    FontList fonts;
    int ind = 1;
    const auto spans = model::frameSpans(project);
    for (size_t k = 0; k < spans.size(); ++k) {
        const auto& span = spans[k];
        const int in = static_cast<int>(base::roundHalfUp((span.startMs + span.inMs / 2) / 1000 * fps));
        const int out = k + 1 == spans.size()
                            ? op
                            : static_cast<int>(base::roundHalfUp((span.endMs - span.outMs / 2) / 1000 * fps));
        const int p = std::max(1, out - in);
        const auto tracks = sampleFrameTracks(span, in, p, f);

        std::map<QString, int> indexOf;
        for (const auto& t : tracks) indexOf[t.id] = ind++;
        std::vector<Json> spanLayers;
        for (const auto& track : tracks) {
            if (track.samples.empty() || !track.samples.front()) continue;
            const Sample& first = *track.samples.front();
            const LayerType type = first.layer->type;
            // Pictures, icons and video are not rasterised by this writer: no layer.
            if (type == LayerType::Image || type == LayerType::Icon || type == LayerType::Video) continue;
            TrackWriter w(track, in, report);
            Json layer{{"ddd", 0}, {"ind", indexOf[track.id]}};
            if (type == LayerType::Group) {
                layer["ty"] = 3;
                if (first.layer->mask) report.note("masks", track.name);
            } else if (type == LayerType::Text) {
                report.note("text", track.name);
                layer["ty"] = 5;
            } else {
                layer["ty"] = 4;
            }
            layer["nm"] = track.name.toStdString();
            layer["sr"] = 1;
            layer["ks"] = w.transform();
            layer["ao"] = 0;
            if (type == LayerType::Text) {
                Json keys = Json::array();
                Json last;
                for (size_t j = 0; j < track.samples.size(); ++j) {
                    Json doc = textDocument(*track.samples[j], fonts);
                    if (j == 0 || doc != last) keys.push_back(Json{{"t", in + static_cast<int>(j)}, {"s", doc}});
                    last = std::move(doc);
                }
                layer["t"] = Json{{"d", Json{{"k", keys}}},
                                  {"p", Json::object()},
                                  {"m", Json{{"g", 1}, {"a", staticValue(Json::array({0, 0}))}}},
                                  {"a", Json::array()}};
            } else if (type != LayerType::Group) {
                layer["shapes"] =
                    Json::array({Json{{"ty", "gr"}, {"it", w.shapeItems()}, {"nm", track.name.toStdString()}}});
            }
            layer["ip"] = in;
            layer["op"] = in + p;
            layer["st"] = 0;
            layer["bm"] = lottieBlendMode(first.layer->blendMode.value_or(QString()));
            if (!track.parentId.isEmpty()) {
                auto it = indexOf.find(track.parentId);
                if (it != indexOf.end()) layer["parent"] = it->second;
            }
            spanLayers.push_back(std::move(layer));
        }
        const int backgroundInd = ind++;
        for (auto it = spanLayers.rbegin(); it != spanLayers.rend(); ++it) layers.push_back(std::move(*it));
        const model::Fill& bg = span.frame->background;
        if (bg.type == model::FillType::Solid || bg.isGradient())
            layers.push_back(backgroundLayer(*span.frame, project.canvas, backgroundInd, in, p));
        else if (bg.type == model::FillType::Image)
            report.note("pictureFills", span.frame->name + " background");
    }

    LottieExport result;
    result.animation = Json{{"v", "5.7.0"},
                            {"fr", f},
                            {"ip", 0},
                            {"op", op},
                            // Lottie players read the composition size as whole pixels.
                            {"w", static_cast<int>(base::roundHalfUp(project.canvas.width))},
                            {"h", static_cast<int>(base::roundHalfUp(project.canvas.height))},
                            {"nm", project.name.toStdString()},
                            {"ddd", 0},
                            {"assets", Json::array()},
                            {"fonts", Json{{"list", fonts.list}}},
                            {"layers", layers},
                            {"markers", Json::array()}};
    result.report = report.list();
    return result;
}

}  // namespace tovasco::engine
