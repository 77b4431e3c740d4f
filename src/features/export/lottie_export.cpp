/*
 * Turns a project into a Lottie animation plus a report of what plays exactly, is approximated or
 * is dropped. buildLottie takes the project's frames span by span: it renders the frame's node
 * tree at each output frame, follows each node as a track, and TrackWriter turns a track's samples
 * into Lottie properties, which lottieProperty and lottieHoldProperty shrink to a static value or
 * keyframes. Layers are gathered back to front and reversed on output, because Lottie lists the
 * topmost first. One report collector is filled twice, by a survey of the document and then by
 * what the sampled nodes show, and merges repeats.
 */
#include "features/export/lottie_export.h"

#include "animation/timeline.h"
#include "base/numbers.h"
#include "document/colors.h"
#include "document/json_io.h"
#include "document/path_geometry.h"
#include "document/text_layout.h"
#include "render/decorations.h"
#include "render/fills.h"
#include "render/icon_sets.h"
#include "render/prepare_render.h"
#include "render/scene.h"
#include "render/video_frames.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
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

// The first string is the key passed to LottieReportCollector::note, which ignores a key it can't
// find here, so renaming one in only one place silently drops it from the report. The second must
// be a word levelRank knows, or it sorts along with "exact".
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

// Sort key for the report, so that losses come first. An unknown level ranks with "exact".
int levelRank(const QString& level) {
    if (level == u"dropped") return 0;
    if (level == u"approximated") return 1;
    return 2;
}

// Three decimals for the numbers written out. lottieProperty also compares values after this
// rounding, so a wobble below the third decimal adds no keyframes.
double r3(double v) { return base::roundTo(v, 3); }

// Looks only at which properties have a block, not at whether the block changes the value, so a
// block that holds still counts as well.
bool animates(const Layer& layer, std::initializer_list<const char16_t*> properties) {
    for (const auto& block : layer.animations)
        for (const char16_t* p : properties)
            if (block.property == QStringView(p)) return true;
    return false;
}

// Without a list of corners the layer has one radius, so nothing differs. With one, {8, 8, 8, 8}
// gives false and {8, 8, 0, 8} gives true.
bool cornersDiffer(const Layer& layer) {
    if (!layer.corners) return false;
    const auto& c = *layer.corners;
    return !(c[0] == c[1] && c[1] == c[2] && c[2] == c[3]);
}

// Works from the stored document, without rendering. A hidden layer returns before its children
// are visited, so a hidden group keeps its whole subtree out of the survey.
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
    // A block counts when its own mask option is "rest" or when its text split is masked; a
    // missing option counts as unmasked. One such block is enough to name the layer.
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

    // The first match wins, and video is tested ahead of the type: a rectangle with a video fill
    // is noted as "video" and skips the shape checks below, including those for corners and stroke
    // scale.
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

// Every layer of a frame's tree by id, children of groups included.
using LayerIndex = std::map<QString, const Layer*>;

// Keeps plain pointers into the frame, so the frame's layers must outlive the index. With
// duplicate ids emplace keeps the layer met first, and a group comes before its own children.
void indexLayers(const model::LayerList& layers, LayerIndex& out) {
    for (const LayerPtr& layer : layers) {
        if (!layer) continue;
        out.emplace(layer->id, layer.get());
        indexLayers(layer->children, out);
    }
}

// A node stands for the layer whose id is the part of its own id before "#".
const Layer* layerOfNode(const LayerIndex& index, const QString& nodeId) {
    // "title#3" is looked up as "title", and an id without "#" is looked up whole. Null means no
    // layer matches; buildLottie then leaves out a text node, which needs the layer's font.
    const auto hash = nodeId.indexOf(u'#');
    auto it = index.find(hash < 0 ? nodeId : nodeId.left(hash));
    return it == index.end() ? nullptr : it->second;
}

// One node of the render tree followed through a frame. Copies of a repeated
// group hold children with the same ids, so a track is known by its node id
// under the keys of its enclosing groups.
struct Track {
    QString key;
    const Layer* layer = nullptr;  // the layer the node stands for, if any
    QString name;
    QString parentKey;  // empty at the top level
    // One slot per output frame of the span, empty where the node was not in the tree.
    // sampleFrameTracks fills the empty slots before returning, and TrackWriter relies on that.
    std::vector<std::optional<RenderNode>> samples;
    // Runs parallel to samples: the product of the enclosing groups' opacities at that frame,
    // without the node's own.
    std::vector<double> outerOpacity;
};

// Regroups trees sampled over time into one track per node. Call walk once for each frame index j
// below length, then take once, which moves the tracks out. Tracks stand in the order their nodes
// were first met, parents ahead of children; a node that first appears in a later frame goes to
// the end.
class TrackSampler {
public:
    TrackSampler(const LayerIndex& layers, size_t length) : layers_(layers), length_(length) {}

    void walk(std::vector<RenderNode>& nodes, const QString& parentKey, double outer, size_t j) {
        for (RenderNode& node : nodes) {
            // The control character U+001F joins the ids of the enclosing groups to the node's
            // own, so child "a" under copies "g#1" and "g#2" gets two separate tracks.
            const QString key = parentKey.isEmpty() ? node.id : parentKey + QChar(0x1f) + node.id;
            auto it = byKey_.find(key);
            if (it == byKey_.end()) {
                Track t;
                t.key = key;
                t.layer = layerOfNode(layers_, node.id);
                t.name = t.layer && !t.layer->name.isEmpty() ? t.layer->name : node.id;
                t.parentKey = parentKey;
                t.samples.resize(length_);
                t.outerOpacity.assign(length_, 1.0);
                tracks_.push_back(std::move(t));
                // The map stores a position and not a pointer, because tracks_ may reallocate
                // whenever a new track is added.
                it = byKey_.emplace(key, tracks_.size() - 1).first;
            }
            const size_t at = it->second;
            // Children are taken out before the node is stored, so a sample doesn't carry its
            // subtree. Kind and opacity are read first as well, since the node is moved from
            // below.
            std::vector<RenderNode> children = std::move(node.children);
            node.children.clear();
            const bool group = node.kind == RenderKind::Group;
            const double opacity = node.opacity;
            tracks_[at].samples[j] = std::move(node);
            tracks_[at].outerOpacity[j] = outer;
            // Opacity multiplies on the way down: a group at 0.5 inside one at 0.8 gives its
            // children an outer opacity of 0.4.
            if (group) walk(children, key, outer * opacity, j);
        }
    }

    std::vector<Track> take() { return std::move(tracks_); }

private:
    const LayerIndex& layers_;
    size_t length_;
    std::vector<Track> tracks_;
    std::map<QString, size_t> byKey_;
};

// Renders the frame once for each of length output frames, starting at frame number in, and
// returns complete tracks. The signal is checked before each render, so a cancelled export throws
// ExportCancelledError within about one render.
std::vector<Track> sampleFrameTracks(const model::FrameSpan& span, int in, int length, int fps,
                                     const RenderOptions& base, const LayerIndex& layers,
                                     const ExportSignal* signal) {
    const size_t n = static_cast<size_t>(std::max(0, length));
    TrackSampler sampler(layers, n);
    RenderOptions options = base;
    for (size_t j = 0; j < n; ++j) {
        if (signal && signal->aborted()) throw ExportCancelledError();
        // Converts an output frame number to time inside this frame: at 30 fps with in = 30 and
        // startMs = 900, j = 0 gives 1000 - 900 = 100 ms. The clamp keeps a number that was
        // rounded past either end on the first or last moment.
        double t = (in + static_cast<double>(j)) / static_cast<double>(fps) * 1000.0 - span.startMs;
        options.timeMs = std::clamp(t, 0.0, std::max(0.0, span.frame->durationMs));
        std::vector<RenderNode> nodes = renderNodesForFrame(*span.frame, options);
        sampler.walk(nodes, QString(), 1.0, j);
    }
    std::vector<Track> tracks = sampler.take();
    // Gaps take the previous sample; leading gaps the first present one.
    for (Track& track : tracks) {
        // If a node is present only at 2 and 4 of six frames, then 0 and 1 take sample 2, 3 takes
        // sample 2, and 5 takes sample 4. The outer opacity is copied along, so the two lists keep
        // describing the same moment.
        size_t firstPresent = 0;
        while (firstPresent < n && !track.samples[firstPresent]) ++firstPresent;
        if (firstPresent == n) continue;
        for (size_t j = 0; j < firstPresent; ++j) {
            track.samples[j] = track.samples[firstPresent];
            track.outerOpacity[j] = track.outerOpacity[firstPresent];
        }
        for (size_t j = firstPresent + 1; j < n; ++j)
            if (!track.samples[j]) {
                track.samples[j] = track.samples[j - 1];
                track.outerOpacity[j] = track.outerOpacity[j - 1];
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

// The alpha is left out and the fourth number is fixed at 1. Callers write the alpha from
// colorAlpha into the item's opacity instead, where Lottie expects it.
Json colorArray(const QString& text) {
    const model::Rgba c = model::parseColor(text);
    return Json::array({r3(c.r / 255.0), r3(c.g / 255.0), r3(c.b / 255.0), 1});
}

// The unrounded counterpart of colorArray, for values that pass through lottieProperty, which does
// the rounding.
std::vector<double> colorValues(const QString& text) {
    const model::Rgba c = model::parseColor(text);
    return {c.r / 255.0, c.g / 255.0, c.b / 255.0, 1};
}

double colorAlpha(const QString& text) { return model::parseColor(text).a; }

// Lottie marks a value as not animated with "a" set to 0 and puts the value itself in "k".
Json staticValue(Json k) { return Json{{"a", 0}, {"k", std::move(k)}}; }

// An identity transform to close a shape group. Scale and opacity are percentages in Lottie, hence
// 100 and not 1. Placement is left to the layer's own transform.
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

// The stroke a node draws: lines always draw theirs; other shapes only an
// enabled one (width 0 otherwise).
struct StrokeSample {
    QString color;
    double width = 0;
};

// A line without a colour becomes black and is at least 0.5 wide, even when its stroke isn't
// enabled. For other kinds a disabled stroke or a negative width gives 0, which shapeItems uses to
// hide the stroke on that frame.
StrokeSample strokeOf(const RenderNode& n) {
    if (n.kind == RenderKind::Line)
        return {n.stroke.color.isEmpty() ? QStringLiteral("#000000") : n.stroke.color, std::max(0.5, n.stroke.width)};
    return {n.stroke.color, n.stroke.enabled ? std::max(0.0, n.stroke.width) : 0.0};
}

// The fill's fade while an outline draws on: nothing until 70 %, full at 100 %.
double fadeOf(const RenderNode& n) {
    // At drawOn 85 the fade is (85 - 70) / 30 = 0.5. The 70 must match the one in shapeItems,
    // where the trimmed outline is complete at that point.
    if (n.drawOn >= 100) return 1;
    return std::clamp((n.drawOn - 70) / 30, 0.0, 1.0);
}

bool isGradient(const RenderFill& fill) {
    const auto* f = std::get_if<model::Fill>(&fill);
    return f && f->isGradient();
}

// A fill variant that holds something other than a model::Fill counts as a picture too.
bool isPicture(const RenderFill& fill) {
    const auto* f = std::get_if<model::Fill>(&fill);
    return !f || f->isMedia();
}

// Returns a colour for fills that aren't solid as well, through fillBaseColor, so mainFill can
// animate a colour even if a later sample changes its kind of fill.
QString solidColorOf(const RenderFill& fill) {
    const auto* f = std::get_if<model::Fill>(&fill);
    if (f && f->type == model::FillType::Solid) return f->color;
    return fillBaseColor(fill);
}

// Vertices and handles go into three parallel arrays of equal length, as Lottie requires. The
// handles are written as stored; Lottie reads them relative to their vertex.
Json pathJson(const model::PathContour& contour) {
    Json v = Json::array(), in = Json::array(), out = Json::array();
    for (const auto& p : contour.points) {
        v.push_back(Json::array({r3(p.x), r3(p.y)}));
        in.push_back(Json::array({r3(p.inX), r3(p.inY)}));
        out.push_back(Json::array({r3(p.outX), r3(p.outY)}));
    }
    return Json{{"c", contour.closed}, {"v", v}, {"i", in}, {"o", out}};
}

// Reads the list as x, y pairs and closes the outline. An odd number at the end is ignored: {0, 0,
// 10, 0, 10} gives two points.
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

// A gradient at one frame: its end points in the shape's own box, as the
// renderer places them, and its stops sorted by offset.
struct GradientSample {
    bool radial = false;
    size_t stopCount = 0;
    std::vector<double> start, end, stops;
};

GradientSample gradientOf(const model::Fill& fill, double width, double height) {
    GradientSample g;
    // The box starts at 0, 0 because shape items are drawn in the layer's own space, where
    // outlineItems puts the top left corner there too.
    const FillAttrs attrs = fillAttrs(fill, QRectF(0, 0, width, height));
    g.radial = attrs.kind == FillAttrs::Kind::RadialGradient;
    g.start = {attrs.start.x(), attrs.start.y()};
    // Lottie takes a radial gradient's radius as the distance from start to end, so the end is
    // placed endRadius to the right of the centre.
    if (g.radial) g.end = {attrs.start.x() + attrs.endRadius, attrs.start.y()};
    else g.end = {attrs.end.x(), attrs.end.y()};
    auto stops = fill.stops;
    // Sorts a copy. The stable sort keeps two stops at the same offset in their order, which
    // preserves a hard edge between their colours.
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    g.stopCount = stops.size();
    for (const auto& s : stops) {
        const auto c = model::parseColor(s.color);
        g.stops.insert(g.stops.end(), {s.offset, c.r / 255.0, c.g / 255.0, c.b / 255.0});
    }
    // Lottie wants the colours of all stops first, four numbers each, and then the opacities, two
    // numbers each. Two stops make 8 + 4 = 12 numbers. The count passed with them must be the
    // number of stops, as it tells a player where the opacities begin.
    for (const auto& s : stops) g.stops.insert(g.stops.end(), {s.offset, model::parseColor(s.color).a});
    return g;
}

// Samples whose stop count differs from the first one's take its values.
Json gradientItem(const std::vector<GradientSample>& samples, int first, const char* name, Json opacity) {
    const GradientSample& head = samples.front();
    std::vector<std::vector<double>> starts, ends, stops;
    for (const auto& g : samples) {
        // A change between linear and radial falls back to the first sample as well. Players
        // interpolate the stop list number by number, so its length has to stay the same across
        // keyframes. The samples must not be empty.
        const GradientSample& s = g.stopCount == head.stopCount && g.radial == head.radial ? g : head;
        starts.push_back(s.start);
        ends.push_back(s.end);
        stops.push_back(s.stops);
    }
    return Json{{"ty", "gf"},
                {"t", head.radial ? 2 : 1},
                {"o", std::move(opacity)},
                {"s", lottieProperty(starts, first, false)},
                {"e", lottieProperty(ends, first, false)},
                {"g", Json{{"p", head.stopCount}, {"k", lottieProperty(stops, first, false)}}},
                {"r", 1},
                {"nm", name}};
}

// Colour and alpha are written apart: an alpha of 0.5 becomes an opacity of 50.
Json solidFill(const QString& color, const char* name) {
    return Json{{"ty", "fl"},
                {"c", staticValue(colorArray(color))},
                {"o", staticValue(r3(colorAlpha(color) * 100))},
                {"r", 1},
                {"nm", name}};
}

bool cornersDiffer(const std::array<double, 4>& c) { return !(c[0] == c[1] && c[1] == c[2] && c[2] == c[3]); }

// Writes the Lottie properties of one track. It needs at least one sample and no empty slots,
// since samples are dereferenced without a check; buildLottie tests the first one before using it.
// The first sample decides the kind of outline and main fill, while later samples supply only
// values. The track and report are held by reference and must outlive the writer.
class TrackWriter {
public:
    TrackWriter(const Track& track, int in, LottieReportCollector& report) : track_(track), in_(in), report_(report) {}

    template <typename F>
    Json prop(F value, bool scalar = false) const {
        // Calls value(node, j) for each sample and lets lottieProperty decide between a static
        // value and keyframes. j is passed on for callers that also need per-frame data kept
        // outside the node, such as the outer opacity.
        std::vector<std::vector<double>> values;
        values.reserve(track_.samples.size());
        for (size_t j = 0; j < track_.samples.size(); ++j) values.push_back(value(*track_.samples[j], j));
        return lottieProperty(values, in_, scalar);
    }

    // `raster`: the size of the picture an image layer shows; its pixels are
    // stretched back over the node's box.
    Json transform(std::optional<QSize> raster = std::nullopt) {
        // The survey only notes skew animations; this also catches a skew that shows up in the
        // rendered nodes.
        for (const auto& s : track_.samples)
            if (s->skewX != 0 || s->skewY != 0) {
                report_.note("skew", track_.name);
                break;
            }
        Json ks = Json::object();
        // The anchor is in the units of the layer's content. A pivot of 0.5 on a box 3000 wide is
        // 1500 for a shape, but 1024 for a picture rasterised 2048 wide.
        ks["a"] = prop([raster](const RenderNode& n, size_t) {
            if (raster) return std::vector<double>{n.pivotX * raster->width(), n.pivotY * raster->height(), 0};
            return std::vector<double>{n.pivotX * n.width, n.pivotY * n.height, 0};
        });
        // The pivot stays where the layer's own box puts it; a size animation
        // grows the box around it (only the anchor follows the drawn box).
        ks["p"] = prop([](const RenderNode& n, size_t) { return std::vector<double>{n.centerX, n.centerY, 0}; });
        ks["s"] = prop([raster](const RenderNode& n, size_t) {
            const bool group = n.kind == RenderKind::Group;
            // Groups keep their flips apart from the stretch.
            double sx = n.scale * n.scaleX * (group && n.flipX ? -1 : 1);
            double sy = n.scale * n.scaleY * (group && n.flipY ? -1 : 1);
            if (raster) {
                // Undoes the size cap of the picture: a node 3000 wide with a raster of 2048 gets
                // a factor of 1.465, so 146.5 % at scale 1. The raster is fixed while n.width is
                // read per sample, so a size animation stretches the picture.
                sx *= n.width / raster->width();
                sy *= n.height / raster->height();
            }
            return std::vector<double>{sx * 100, sy * 100, 100};
        });
        ks["r"] = prop([](const RenderNode& n, size_t) { return std::vector<double>{n.rotation}; }, true);
        ks["o"] = prop(
            [this](const RenderNode& n, size_t j) {
                // A group becomes a layer without content, and Lottie parenting passes on
                // position, scale and rotation but not opacity. The group's opacity therefore
                // reaches its children through outerOpacity: a child at 0.5 in a group at 0.8 is
                // written as 40.
                if (n.kind == RenderKind::Group) return std::vector<double>{0};
                return std::vector<double>{n.opacity * track_.outerOpacity[j] * 100};
            },
            true);
        return ks;
    }

    Json boxSize() const {
        return prop([](const RenderNode& n, size_t) { return std::vector<double>{n.width, n.height}; });
    }
    // Lottie places rectangles and ellipses by their centre. The box starts at 0, 0, so the centre
    // is half the size and has to be animated along with it.
    Json boxCentre() const {
        return prop([](const RenderNode& n, size_t) { return std::vector<double>{n.width / 2, n.height / 2}; });
    }

    // Adds the geometry only, in the layer's own space with the box's top left corner at 0, 0. The
    // paint items that shapeItems adds afterwards apply to it. A kind not listed adds nothing.
    void outlineItems(Json& items) {
        const RenderNode& first = *track_.samples.front();
        switch (first.kind) {
        case RenderKind::Rect: {
            for (const auto& s : track_.samples)
                if (cornersDiffer(s->cornerRadius)) {
                    report_.note("cornerList", track_.name);
                    break;
                }
            Json radius = prop(
                [](const RenderNode& n, size_t) {
                    // The largest corner stands for all four and is limited to half the shorter
                    // side: a corner of 30 on a 100 x 40 box becomes 20.
                    const double r = *std::max_element(n.cornerRadius.begin(), n.cornerRadius.end());
                    const double half = std::max(0.0, std::min(n.width, n.height) / 2);
                    return std::vector<double>{std::clamp(r, 0.0, half)};
                },
                true);
            items.push_back(Json{
                {"ty", "rc"}, {"d", 1}, {"s", boxSize()}, {"p", boxCentre()}, {"r", radius}, {"nm", "Rectangle"}});
            break;
        }
        case RenderKind::Ellipse:
            items.push_back(Json{{"ty", "el"}, {"d", 1}, {"s", boxSize()}, {"p", boxCentre()}, {"nm", "Ellipse"}});
            break;
        case RenderKind::Polygon: {
            std::vector<Json> outlines;
            // Outlines are held frame by frame and not interpolated, so the number of points may
            // change from one sample to the next.
            for (const auto& s : track_.samples) outlines.push_back(pathJson(pointsContour(s->points)));
            items.push_back(Json{{"ty", "sh"}, {"ks", lottieHoldProperty(outlines, in_)}, {"nm", "Outline"}});
            break;
        }
        case RenderKind::Path: {
            std::vector<std::vector<model::PathContour>> perSample;
            size_t most = 0;
            bool morphing = false;
            for (const auto& s : track_.samples) {
                if (s->morphing) morphing = true;
                // The data runs 0..100 across the drawn box.
                std::vector<model::PathContour> contours;
                // Path data that can't be read gives no contours for that sample, which is written
                // below as an empty outline, so one bad path doesn't stop the export.
                try {
                    contours = model::pathDataToContours(s->path, model::Rect{0, 0, s->width, s->height});
                } catch (const std::exception&) {
                    contours.clear();
                }
                most = std::max(most, contours.size());
                perSample.push_back(std::move(contours));
            }
            if (morphing) report_.note("morph", track_.name);
            // One path item is needed per contour, up to the largest count in the samples. If the
            // samples have 1, 2 and 2 contours, two items are written, and the second repeats the
            // first contour in sample 0. A sample without contours gets an empty path in each
            // item.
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
        case RenderKind::Line: {
            for (const auto& s : track_.samples)
                if (s->startHead != u"none" || s->endHead != u"none") {
                    report_.note("lineHeads", track_.name);
                    break;
                }
            std::vector<Json> outlines;
            for (const auto& s : track_.samples) {
                model::PathContour c;
                // A line runs across the full width of its box at half height; its direction comes
                // from the layer's rotation in transform.
                c.points = {model::pathPoint(0, s->height / 2), model::pathPoint(s->width, s->height / 2)};
                outlines.push_back(pathJson(c));
            }
            items.push_back(Json{{"ty", "sh"}, {"ks", lottieHoldProperty(outlines, in_)}, {"nm", "Line"}});
            break;
        }
        default:
            break;
        }
    }

    // The order of items matters in Lottie: a trim affects the outlines listed before it, and
    // paint listed earlier lies above paint listed later. The result from top to bottom is main
    // stroke, extra strokes, extra fills, main fill, with the group's transform last.
    Json shapeItems() {
        const RenderNode& first = *track_.samples.front();
        const bool isLine = first.kind == RenderKind::Line;
        report_.note("shapes", track_.name);
        for (const auto& s : track_.samples)
            if (s->blur > 0 || s->backdropBlur > 0 || s->shadow.enabled) {
                report_.note("effects", track_.name);
                break;
            }
        Json items = Json::array();
        outlineItems(items);

        bool drawOn = false;
        for (const auto& s : track_.samples)
            if (s->drawOn < 100) drawOn = true;
        if (drawOn) {
            report_.note("drawOn", track_.name);
            // The outline completes over the first 70 % of the draw on, leaving the rest for
            // fadeOf: drawOn 35 trims at 50 %, and 70 or more shows the full outline.
            Json end = prop(
                [](const RenderNode& n, size_t) { return std::vector<double>{std::min(100.0, n.drawOn / 70 * 100)}; },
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
        // One sample with a visible stroke is enough to write a stroke item for the whole track,
        // because Lottie can't add or remove items over time. The sign of scaleX and scaleY is
        // ignored, as a flip doesn't change a stroke's thickness.
        for (const auto& s : track_.samples) {
            if (s->stroke.enabled && s->stroke.width > 0) stroked = true;
            if (s->scale != 1 || std::abs(s->scaleX) != 1 || std::abs(s->scaleY) != 1) scaled = true;
        }
        if (stroked) {
            if (scaled) report_.note("strokeScale", track_.name);
            Json color = prop([](const RenderNode& n, size_t) { return colorValues(strokeOf(n).color); });
            Json opacity = prop(
                [isLine](const RenderNode& n, size_t) {
                    const auto v = strokeOf(n);
                    // Hides the stroke on frames where it is off or has no width. Lines are
                    // exempt, since strokeOf gives them at least 0.5.
                    if (v.width <= 0 && !isLine) return std::vector<double>{0};
                    return std::vector<double>{colorAlpha(v.color) * 100};
                },
                true);
            Json width = prop([](const RenderNode& n, size_t) { return std::vector<double>{strokeOf(n).width}; }, true);
            items.push_back(Json{{"ty", "st"},
                                 {"c", color},
                                 {"o", opacity},
                                 {"w", width},
                                 {"lc", 2},
                                 {"lj", 2},
                                 {"ml", 4},
                                 {"nm", "Stroke"}});
        }

        // Extra strokes and fills are taken from the first sample and written as static values, so
        // changes to them within the span are not followed.
        if (first.extras) {
            for (const auto& st : first.extras->strokes) {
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
            const auto& fills = first.extras->fills;
            // Walked backwards so that the last extra fill in the list ends up on top, since
            // earlier Lottie items cover later ones.
            for (auto it = fills.rbegin(); it != fills.rend(); ++it) {
                if (it->isGradient())
                    items.push_back(gradientItem({gradientOf(*it, first.width, first.height)}, in_, "Extra fill",
                                                 staticValue(100)));
                else if (it->isMedia()) {
                    report_.note("pictureFills", track_.name);
                    items.push_back(greyFill("Extra fill"));
                } else
                    items.push_back(solidFill(it->color, "Extra fill"));
            }
        }

        // A line has no area to fill. The transform must come after the items it applies to, at
        // the end of the group.
        if (!isLine) items.push_back(mainFill());
        items.push_back(neutralTransform());
        return items;
    }

    // The fill of the first sample's kind, per frame.
    Json mainFill() {
        const RenderNode& first = *track_.samples.front();
        if (isGradient(first.fill)) {
            std::vector<GradientSample> samples;
            for (const auto& s : track_.samples) {
                const auto* f = std::get_if<model::Fill>(&s->fill);
                // A sample that is no longer a gradient uses the first sample's gradient, fitted
                // to its own box. std::get can't throw here because isGradient(first.fill) has
                // already found a model::Fill.
                samples.push_back(f && f->isGradient() ? gradientOf(*f, s->width, s->height)
                                                       : gradientOf(std::get<model::Fill>(first.fill), s->width,
                                                                    s->height));
            }
            Json opacity =
                prop([](const RenderNode& n, size_t) { return std::vector<double>{100 * fadeOf(n)}; }, true);
            return gradientItem(samples, in_, "Gradient fill", std::move(opacity));
        }
        if (isPicture(first.fill)) {
            report_.note("pictureFills", track_.name);
            return greyFill("Fill");
        }
        Json color = prop([](const RenderNode& n, size_t) { return colorValues(solidColorOf(n.fill)); });
        Json opacity = prop(
            [](const RenderNode& n, size_t) {
                // Alpha and draw-on fade multiply: an alpha of 0.8 at drawOn 85 gives 0.8 x 0.5 x
                // 100 = 40.
                return std::vector<double>{colorAlpha(solidColorOf(n.fill)) * fadeOf(n) * 100};
            },
            true);
        return Json{{"ty", "fl"}, {"c", color}, {"o", opacity}, {"r", 1}, {"nm", "Fill"}};
    }

private:
    const Track& track_;
    int in_;
    LottieReportCollector& report_;
};

// Reduces the weight to two steps, with 600 and above as bold: 500 italic gives "Italic" and 700
// italic gives "Bold Italic".
QString fontStyleName(const model::FontSpec& font) {
    const bool bold = font.weight >= 600;
    if (font.italic) return bold ? QStringLiteral("Bold Italic") : QStringLiteral("Italic");
    return bold ? QStringLiteral("Bold") : QStringLiteral("Regular");
}

// One list serves all spans of an export. The set of names lets each font enter the list once, at
// its first use.
struct FontList {
    Json list = Json::array();
    std::set<QString> names;
};

// The text document of one frame: the node's laid-out lines in the layer's
// font (animated weights are left out).
Json textDocument(const RenderNode& n, const Layer& layer, FontList& fonts) {
    const model::FontSpec& font = layer.font;
    const QString style = fontStyleName(font);
    // Spaces are removed, so "Open Sans" in bold italic becomes "OpenSans-BoldItalic". The text
    // document refers to the font entry by this exact string, so both must be built from the same
    // value.
    const QString fontName = QString(font.family).remove(' ') + "-" + QString(style).remove(' ');
    if (fonts.names.insert(fontName).second)
        fonts.list.push_back(Json{{"fName", fontName.toStdString()},
                                  {"fFamily", font.family.toStdString()},
                                  {"fStyle", style.toStdString()},
                                  {"fWeight", base::formatNumber(font.weight)},
                                  {"ascent", 75}});
    QStringList lines;
    double lineHeight = font.size * font.lineHeight;
    // Uses the lines as they were wrapped here, so a player starts from the same breaks. Without a
    // layout the stored text is split only at its own line breaks, and the line height comes from
    // the font.
    if (n.layout) {
        for (const auto& line : n.layout->lines) lines << line.text;
        if (n.layout->lineHeight > 0) lineHeight = n.layout->lineHeight;
    } else {
        lines = layer.text.split('\n');
    }
    int justify = 0;
    if (layer.align == u"center") justify = 2;
    else if (layer.align == u"right") justify = 1;
    // A text document takes a single plain colour, so text with a gradient or picture fill is
    // written in black.
    const auto* fill = std::get_if<model::Fill>(&n.fill);
    const QString color =
        fill && fill->type == model::FillType::Solid ? fill->color : QStringLiteral("#000000");
    const double size = font.size;
    // Lottie separates lines with "\r" and measures tracking in thousandths of the font size: a
    // spacing of 2 at size 40 gives 50. The maximum with 1 avoids dividing by a zero size. The
    // text box gets some slack, 200 wide becoming 214, so that slightly wider glyphs in a player
    // are less likely to wrap again.
    return Json{{"s", r3(size)},
                {"f", fontName.toStdString()},
                {"t", lines.join('\r').toStdString()},
                {"j", justify},
                {"tr", base::roundHalfUp(n.letterSpacing / std::max(1.0, size) * 1000)},
                {"lh", r3(lineHeight)},
                {"ls", 0},
                {"fc", colorArray(color)},
                {"sz", Json::array({r3(n.width * 1.05 + 4), r3(std::max(n.height, lineHeight) * 1.2)})},
                {"ps", Json::array({0, 0})}};
}

// ------------------------------------------------------------------ pictures

int rasterSide(double size) {
    // Written as a negated test so that NaN is caught along with zero and negative sizes. The
    // result lies between 1 and 2048: 0.2 gives 1 and 5000 gives 2048.
    if (!(size > 0)) return 1;
    return std::max(1, static_cast<int>(base::roundHalfUp(std::min(2048.0, size))));
}

// Returns an empty array if the PNG can't be written, and buildLottie then leaves the layer out.
QByteArray pngDataUrl(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return {};
    return QByteArrayLiteral("data:image/png;base64,") + bytes.toBase64();
}


// A rectangle the size of the canvas, shown for the frames in up to in + length. The caller passes
// only solid and gradient backgrounds, so whatever isn't a gradient is written from its plain
// colour.
Json backgroundLayer(const model::Frame& frame, const model::Canvas& canvas, int ind, int in, int length) {
    const model::Fill& bg = frame.background;
    Json items = Json::array();
    items.push_back(Json{{"ty", "rc"},
                         {"d", 1},
                         {"s", staticValue(numbers({canvas.width, canvas.height}))},
                         {"p", staticValue(numbers({canvas.width / 2, canvas.height / 2}))},
                         {"r", staticValue(0)},
                         {"nm", "Rectangle"}});
    items.push_back(bg.isGradient() ? gradientItem({gradientOf(bg, canvas.width, canvas.height)}, in,
                                                   "Gradient fill", staticValue(100))
                                    : solidFill(bg.color, "Fill"));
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

// Draws a picture or icon node into a bitmap for embedding. No value means there is nothing to
// show, and buildLottie leaves the layer out. Rotation, scale and opacity are not drawn in,
// because transform writes them on the layer.
std::optional<QImage> rasterizeForLottie(const RenderNode& node, const model::Layer* layer) {
    if (node.kind != RenderKind::Image && node.kind != RenderKind::Icon) return std::nullopt;
    // Video layers are left out; a picture or icon still loading gives nothing.
    if (layer && layer->type == LayerType::Video) return std::nullopt;
    if (node.image.isNull()) return std::nullopt;
    if (node.kind == RenderKind::Image && (node.imageWidth <= 0 || node.imageHeight <= 0)) return std::nullopt;

    // Each side is capped on its own, so a 4000 x 1000 box gets a 2048 x 1000 canvas. The painter
    // then scales by 0.512 across and 1 down, and transform stretches the picture back.
    QImage canvas(rasterSide(node.width), rasterSide(node.height), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return std::nullopt;
    canvas.fill(Qt::transparent);
    // A box without area gives a transparent picture of at least one pixel per side. Returning
    // here also avoids the divisions by width and height below.
    if (!(node.width > 0) || !(node.height > 0)) return canvas;
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Laid out in the design's box, then fitted to the capped canvas.
    p.scale(canvas.width() / node.width, canvas.height() / node.height);
    const QRectF box(0, 0, node.width, node.height);
    if (node.kind == RenderKind::Icon) {
        // The icon drawn afresh at the canvas size, so large icons stay sharp.
        const QImage sharp = iconImageAtSize(node.iconName, node.color, node.iconStrokeWidth, node.iconStyle,
                                             std::max(canvas.width(), canvas.height()));
        p.drawImage(box, sharp.isNull() ? node.image : sharp);
        p.end();
        return canvas;
    }
    // Animated adjustments are left out: the picture keeps its stored ones.
    QImage picture = node.image;
    if (node.liveAdjustments && layer) picture = adjustedImage(picture, layer->adjustments);
    // The clip is set ahead of the picture's own offset and scale, so the rounded corners are
    // measured in the node's box.
    p.setClipPath(roundedRectPath(box, node.cornerRadius));
    // The correction below makes up for a reduced bitmap: if the picture is 4000 wide but its
    // bitmap 1000, a placement scale of 0.25 becomes 0.25 x 4 = 1 per bitmap pixel.
    const auto placed = imagePatternPlacement(node.imageWidth, node.imageHeight, node.fit, node.crop, node.width,
                                              node.height);
    // The placement counts picture pixels; the bitmap may be smaller.
    const double s = placed.scale * (node.imageWidth / std::max(1, picture.width()));
    p.translate(placed.offsetX, placed.offsetY);
    p.scale(s, s);
    p.drawImage(QPointF(0, 0), picture);
    p.end();
    return canvas;
}

const std::vector<LottieFeature>& lottieFeatures() { return kFeatures; }

const LottieFeature* lottieFeature(const QString& key) {
    for (const auto& f : kFeatures)
        if (key == QLatin1String(f.key)) return &f;
    return nullptr;
}

// Keeps one item per feature and lists each layer name once, so the survey and the export can note
// the same thing again without effect. Without a name the feature is recorded with no layers
// added.
void LottieReportCollector::note(const QString& feature, const std::optional<QString>& name) {
    const LottieFeature* f = lottieFeature(feature);
    if (!f) return;
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& i) { return i.feature == feature; });
    if (it == items_.end()) {
        items_.push_back(LottieReportItem{feature, QString::fromLatin1(f->level), QString::fromUtf8(f->detail), {}});
        // The iterator is taken anew, because push_back may have moved the items.
        it = items_.end() - 1;
    }
    if (name && std::find(it->layers.begin(), it->layers.end(), *name) == it->layers.end()) it->layers.push_back(*name);
}

// Sorts a copy, dropped features first. Within a level the items keep the order in which they were
// first noted.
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
        // The last frame has no next frame to pass into, so a transition set on it is not
        // reported.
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

// Lottie numbers its blend modes, and the position in this list plus one is that number:
// "multiply" is 1 and "screen" is 2. The order must not change, and the loop's limit must match
// the list's length. "normal" and unknown names give 0, Lottie's normal mode.
int lottieBlendMode(const QString& mode) {
    static const char* const names[] = {"multiply",   "screen",     "overlay",    "darken",     "lighten",
                                        "color-dodge", "color-burn", "hard-light", "soft-light", "difference",
                                        "exclusion",  "hue",        "saturation", "color",      "luminosity"};
    for (int i = 0; i < 15; ++i)
        if (mode == QLatin1String(names[i])) return i + 1;
    return 0;
}

// Takes one value per output frame and returns a Lottie property whose keyframes start at frame
// number first. Values are rounded before they are compared. scalar only matters for a static
// result, which is then a bare number; keyframes hold arrays in either case.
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
        // Leaves out the inside of a flat run but keeps both its ends, as players interpolate
        // between keys. With 0, 0, 0, 5, 5 from frame 30, keys are written at 30, 32, 33 and 34;
        // without the one at 32 the value would start drifting from frame 30.
        if (j > 0 && j + 1 < n && r[j] == r[j - 1] && r[j] == r[j + 1]) continue;
        // The last keyframe leads nowhere, so it has no easing handles: players
        // such as rlottie otherwise drop the whole property after the first frame.
        if (j + 1 == n) {
            keys.push_back(Json{{"t", first + static_cast<int>(j)}, {"s", numbers(r[j])}});
            continue;
        }
        // Handles at 0, 0 going out and 1, 1 coming in make the step to the next key linear, so
        // easing already sampled into the values isn't applied twice.
        keys.push_back(Json{{"t", first + static_cast<int>(j)},
                            {"s", numbers(r[j])},
                            {"i", Json{{"x", Json::array({1})}, {"y", Json::array({1})}}},
                            {"o", Json{{"x", Json::array({0})}, {"y", Json::array({0})}}}});
    }
    return Json{{"a", 1}, {"k", keys}};
}

// For values that must jump and not blend, such as outlines. "h" set to 1 holds a value until the
// next key, so a key is needed only where the value changes: A, A, B from frame 30 gives keys at
// 30 and 32. Lottie expects the shape inside a keyframe to be wrapped in an array.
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
    // Icons are embedded only once their set is at hand.
    prepareProjectForRender(project);
    LottieReportCollector report;
    surveyLottieFeatures(project, report);
    // A rate of zero or less falls back to 30.
    const int f = options.fps > 0 ? options.fps : 30;
    const double fps = f;
    // The total length in output frames, at least one: 2500 ms at 30 fps gives 75.
    const int op = std::max(1, static_cast<int>(base::roundHalfUp(model::projectDurationMs(project) / 1000 * fps)));

    // The export draws no live video: an empty cache of its own.
    VideoFrameCache noVideoFrames;
    RenderOptions renderOptions;
    renderOptions.resolveImage = options.resolveImage;
    // Only a pointer is handed over, so the cache has to outlive the sampling in the loop below.
    renderOptions.videoFrames = &noVideoFrames;

    Json layers = Json::array();
    Json assets = Json::array();
    FontList fonts;
    int ind = 1;
    const auto spans = model::frameSpans(project);
    for (size_t k = 0; k < spans.size(); ++k) {
        const auto& span = spans[k];
        // The cut lies halfway through the incoming transition: a span starting at 2000 ms with
        // inMs 500 begins at 2250 ms, which at 30 fps is 67.5 and rounds to frame 68. The end is
        // found the same way, except that the last span runs to op, so rounding can't leave a gap
        // there.
        const int in = static_cast<int>(base::roundHalfUp((span.startMs + span.inMs / 2) / 1000 * fps));
        const int out = k + 1 == spans.size()
                            ? op
                            : static_cast<int>(base::roundHalfUp((span.endMs - span.outMs / 2) / 1000 * fps));
        // A span shorter than one output frame still gets one, so its tracks have a first sample
        // to work from.
        const int p = std::max(1, out - in);
        LayerIndex layerIndex;
        indexLayers(span.frame->layers, layerIndex);
        const auto tracks = sampleFrameTracks(span, in, p, f, renderOptions, layerIndex, options.signal);

        std::map<QString, int> indexOf;
        // All numbers are given out before a layer is written, so a child can name its parent. ind
        // runs on through the spans and stays unique in the composition; a track that is skipped
        // below just leaves its number unused.
        for (const auto& t : tracks) indexOf[t.key] = ind++;
        std::vector<Json> spanLayers;
        for (const auto& track : tracks) {
            if (options.signal && options.signal->aborted()) throw ExportCancelledError();
            if (track.samples.empty() || !track.samples.front()) continue;
            const RenderNode& first = *track.samples.front();
            const Layer* record = track.layer;
            TrackWriter w(track, in, report);
            Json layer{{"ddd", 0}, {"ind", indexOf[track.key]}};
            std::optional<QSize> raster;
            Json content;
            if (first.kind == RenderKind::Group) {
                // A group becomes a null layer, which draws nothing and only carries a transform
                // for the layers that name it as parent.
                layer["ty"] = 3;
                if (first.mask) report.note("masks", track.name);
            } else if (first.kind == RenderKind::Text) {
                if (!record || record->type != LayerType::Text) continue;
                report.note("text", track.name);
                layer["ty"] = 5;
                Json keys = Json::array();
                Json last;
                for (size_t j = 0; j < track.samples.size(); ++j) {
                    Json doc = textDocument(*track.samples[j], *record, fonts);
                    // Players show a text document until the next keyframe, so a new one is
                    // written only when it differs from the previous frame's.
                    if (j == 0 || doc != last) keys.push_back(Json{{"t", in + static_cast<int>(j)}, {"s", doc}});
                    last = std::move(doc);
                }
                content = Json{{"d", Json{{"k", keys}}},
                               {"p", Json::object()},
                               {"m", Json{{"g", 1}, {"a", staticValue(Json::array({0, 0}))}}},
                               {"a", Json::array()}};
            } else if (first.kind == RenderKind::Image || first.kind == RenderKind::Icon) {
                // The picture is taken from the first sample and used for the whole span; only its
                // transform and opacity are animated.
                const auto image = rasterizeForLottie(first, record);
                if (!image) continue;
                const QByteArray url = pngDataUrl(*image);
                if (url.isEmpty()) continue;
                // Taken from the list's size before the asset is added, so the ids are unique
                // across all spans.
                const std::string id = "image_" + std::to_string(assets.size());
                assets.push_back(Json{{"id", id},
                                      {"w", image->width()},
                                      {"h", image->height()},
                                      {"u", ""},
                                      {"p", url.toStdString()},
                                      {"e", 1}});
                report.note("images", track.name);
                // transform needs this size to place the anchor in picture pixels and to stretch
                // the picture back over the node's box.
                raster = image->size();
                layer["ty"] = 2;
                layer["refId"] = id;
            } else {
                layer["ty"] = 4;
                content = Json::array({Json{{"ty", "gr"}, {"it", w.shapeItems()}, {"nm", track.name.toStdString()}}});
            }
            layer["nm"] = track.name.toStdString();
            layer["sr"] = 1;
            layer["ks"] = w.transform(raster);
            layer["ao"] = 0;
            // Pictures refer to their asset and groups have no content, so only text and shape
            // layers carry any.
            if (first.kind == RenderKind::Text) layer["t"] = std::move(content);
            else if (layer["ty"] == 4) layer["shapes"] = std::move(content);
            layer["ip"] = in;
            layer["op"] = in + p;
            layer["st"] = 0;
            // The blend mode is fixed for the span by its first sample.
            layer["bm"] = lottieBlendMode(first.composite);
            if (!track.parentKey.isEmpty()) {
                auto it = indexOf.find(track.parentKey);
                if (it != indexOf.end()) layer["parent"] = it->second;
            }
            spanLayers.push_back(std::move(layer));
        }
        const int backgroundInd = ind++;
        // Tracks come back to front while Lottie draws its first layer on top, so the order is
        // reversed. The background is added after them and so lies beneath its span's layers.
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
                            {"assets", assets},
                            {"fonts", Json{{"list", fonts.list}}},
                            {"layers", layers},
                            {"markers", Json::array()}};
    result.report = report.list();
    return result;
}

}  // namespace tovasco::engine
