/*
 * Turns layers at one point in time into the tree of nodes to draw. The walk skips hidden layers
 * and sends the others to visitLayer, directly or once for each repeater copy that fits. There the
 * animations are evaluated, geometry and style are written into a node, and a group walks its
 * children in the same way. One Budget is passed by reference through the whole walk, limiting the
 * nodes made and counting those left out. Pictures come through the options, from stored assets or
 * from video frames looked up by key.
 */
#include "render/render_list.h"

#include "animation/evaluate.h"
#include "animation/fill_color.h"
#include "animation/interpolation.h"
#include "base/numbers.h"
#include "document/colors.h"
#include "document/frame_commands.h"
#include "document/path_geometry.h"
#include "render/icon_sets.h"
#include "render/repeater.h"
#include "render/text_node.h"

#include <algorithm>
#include <cmath>

namespace tovasco::engine {

using model::AnimatedLayerState;
using model::Fill;
using model::FillType;
using model::Layer;
using model::LayerPtr;
using model::LayerType;

const char* renderKindName(RenderKind kind) {
    switch (kind) {
    case RenderKind::Group: return "group";
    case RenderKind::Rect: return "rect";
    case RenderKind::Ellipse: return "ellipse";
    case RenderKind::Text: return "text";
    case RenderKind::Polygon: return "polygon";
    case RenderKind::Path: return "path";
    case RenderKind::Line: return "line";
    case RenderKind::Icon: return "icon";
    case RenderKind::Image: return "image";
    }
    // Reached only for a value outside the enum.
    return "rect";
}

QString blendComposite(const std::optional<QString>& mode) {
    // Only a missing, empty or "normal" mode is translated; other names pass through unchanged.
    if (!mode || mode->isEmpty() || *mode == u"normal") return QStringLiteral("source-over");
    return *mode;
}

// Picks a replacement of the same class, so capitals stay capitals and digits stay digits. The
// fraction r selects the position: 0.5 among ten digits gives index 5, and 1.0 would give 10 but
// is held at 9.
QChar scrambleGlyph(QChar c, double r) {
    static const QString upper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    static const QString lower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    static const QString digits = QStringLiteral("0123456789");
    static const QString symbols = QStringLiteral("#%&*+=?@$<>/\\[]{}");
    const char16_t u = c.unicode();
    const QString* set = &symbols;
    // Spaces are kept, so the word breaks of a scrambled text stay in place.
    if (c.isSpace()) return c;
    // Letters outside A to Z and a to z, such as é, take a capital; anything else that is not a
    // digit takes a symbol.
    if (u >= 'A' && u <= 'Z') set = &upper;
    else if (u >= 'a' && u <= 'z') set = &lower;
    else if (u >= '0' && u <= '9') set = &digits;
    else if (c.isLetter()) set = &upper;
    const auto n = set->size();
    const auto i = std::min<qsizetype>(n - 1, static_cast<qsizetype>(std::floor(r * static_cast<double>(n))));
    // The lower bound covers a negative r.
    return set->at(std::max<qsizetype>(0, i));
}

namespace {

// Nodes one layer makes, nested repeaters and groups included (saturating).
long long nodeEstimate(const Layer& layer, int depth = 0) {
    // Applied after each addition and each product, so nested repeaters cannot multiply the count
    // without limit. A group of three plain children repeated four times counts (1 + 3) * 4 = 16.
    constexpr long long cap = 1'000'000'000LL;
    long long own = 1;
    // Groups nested 64 levels deep or more count as a single node, which bounds the recursion.
    if (layer.isGroup() && depth < 64) {
        for (const auto& child : layer.children) {
            if (!child) continue;
            own = std::min(cap, own + nodeEstimate(*child, depth + 1));
        }
    }
    const long long copies = layer.repeater ? repeaterCopyCount(*layer.repeater) : 1;
    return std::min(cap, own * copies);
}

// Shared by the whole walk: remaining falls with each node made, and stats collects what was drawn
// and what was left out.
struct Budget {
    int remaining = defaultRenderNodeBudget;
    RenderListStats stats;
};


void visitLayers(const model::LayerList& layers, const RenderOptions& options, bool locked, Budget& budget,
                 std::vector<RenderNode>& out);

// An animated radius replaces all four corners, even individually set ones. Otherwise set corners
// win over the single radius, and layer types without corners get zeros.
std::array<double, 4> cornersOf(const Layer& layer, const AnimatedLayerState& state) {
    if (state.cornerRadius) {
        const double r = *state.cornerRadius;
        return {r, r, r, r};
    }
    if (layer.type == LayerType::Rect || layer.type == LayerType::Image || layer.type == LayerType::Video) {
        if (layer.corners) return *layer.corners;
        const double r = layer.cornerRadius;
        return {r, r, r, r};
    }
    return {0, 0, 0, 0};
}

QString shadowColorWithOpacity(const QString& color, double opacity) {
    model::Rgba c = model::parseColor(color);
    // Scales the colour's own alpha instead of replacing it: alpha 0.5 with opacity 0.5 gives
    // 0.25.
    c.a *= base::clampNumber(opacity, 0, 1);
    return model::formatHex(c);
}

// The first reveal block decides, even when it names no direction; later blocks are not asked, and
// the caller then falls back to "left".
std::optional<QString> revealDirectionOf(const Layer& layer) {
    for (const auto& block : layer.animations) {
        if (block.property != u"reveal") continue;
        if (block.options && block.options->direction) return *block.options->direction;
        return std::nullopt;
    }
    return std::nullopt;
}

QImage posterOrFrame(const QImage& poster, const std::optional<model::ImageAdjustments>& adjustments) {
    return adjustedImage(poster, adjustments);
}

void buildImage(RenderNode& node, const Layer& layer, const AnimatedLayerState& state, const RenderOptions& options,
                const QString& keyId) {
    node.kind = RenderKind::Image;
    node.fit = layer.fit;
    node.crop = layer.crop;
    const bool animated = hasAnimatedAdjustments(layer);
    std::optional<model::ImageAdjustments> live;
    if (animated) {
        // Starts from the stored adjustments, so a value without an animated one at this time
        // keeps its stored setting.
        model::ImageAdjustments a = layer.adjustments.value_or(neutralAdjustments());
        if (state.brightness) a.brightness = *state.brightness;
        if (state.contrast) a.contrast = *state.contrast;
        if (state.saturation) a.saturation = *state.saturation;
        if (state.imageBlur) a.blur = *state.imageBlur;
        live = a;
    }
    // With canvas filters (always here) animated values are applied while
    // drawing; stored ones are baked into the picture.
    auto bake = [&](const QImage& raw) { return animated ? raw : adjustedImage(raw, layer.adjustments); };
    bool hasPicture = false;
    if (layer.type == LayerType::Image) {
        if (auto asset = options.assets().findImage(layer.assetId)) {
            node.image = bake(asset->image);
            node.imageWidth = asset->width;
            node.imageHeight = asset->height;
            // An asset may be found while its picture is empty; that counts as having no picture.
            hasPicture = !node.image.isNull();
        }
    } else {
        QImage frame;
        // Design-only drawing never asks for a playing frame and goes on to the poster.
        if (!options.designOnly) frame = options.frames().get(layerVideoKey(keyId));
        if (!frame.isNull()) {
            node.image = frame;  // presented with the stored adjustments already baked in
            node.imageWidth = frame.width();
            node.imageHeight = frame.height();
            hasPicture = true;
        } else if (auto video = options.assets().findVideo(layer.assetId); video && !video->poster.isNull()) {
            node.image = bake(video->poster);
            node.imageWidth = node.image.width();
            node.imageHeight = node.image.height();
            hasPicture = true;
        }
    }
    // Also clears a size taken from an asset whose picture turned out empty, so size and picture
    // agree.
    if (!hasPicture) {
        node.image = QImage();
        node.imageWidth = 0;
        node.imageHeight = 0;
    }
    if (animated && hasPicture) node.liveAdjustments = live;
}

// One layer (no repeater) into a node, or nothing when it is not drawn.
void visitLayer(const Layer& layer, const RenderOptions& options, bool locked, Budget& budget,
                std::vector<RenderNode>& out, const QString& keyId) {
    AnimatedLayerState state;
    // Evaluating a copy without animations gives the layer as designed. The copy is made only when
    // there are animations to remove.
    if (options.designOnly && !layer.animations.empty()) {
        Layer still = layer;
        still.animations.clear();
        state = model::evaluateLayer(still, options.timeMs);
    } else {
        state = model::evaluateLayer(layer, options.timeMs);
    }
    // Animated visibility wins over the layer's own. Leaving before the budget check means that an
    // invisible layer costs nothing.
    if (!state.visible.value_or(layer.visible)) return;
    if (budget.remaining <= 0) {
        // The children are not visited either, so the estimate for the whole subtree is added, not
        // just one.
        budget.stats.leftOut += static_cast<int>(std::min<long long>(nodeEstimate(layer), 1'000'000'000LL));
        return;
    }
    // Charged before the children are visited, so a group uses its own unit first and they share
    // what remains.
    --budget.remaining;
    ++budget.stats.nodes;

    RenderNode node;
    node.id = layer.id;
    const model::Point pivot = layer.pivotOrCenter();
    node.pivotX = pivot.x;
    node.pivotY = pivot.y;
    node.restX = layer.x;
    node.restY = layer.y;
    node.motionPath = layer.motionPath;
    // The pivot is a fraction of the size: x 100, width 200 and pivot 0.5 give 200. This is the
    // pivot's position, which is the middle only for a pivot of 0.5.
    node.centerX = state.x + pivot.x * layer.width;
    node.centerY = state.y + pivot.y * layer.height;
    node.width = layer.width;
    node.height = layer.height;
    node.rotation = state.rotation;
    node.scale = state.scale;
    const model::Vec2 stretch = state.stretch.value_or(model::Vec2{1, 1});
    node.scaleX = stretch[0];
    node.scaleY = stretch[1];
    if (state.skew) {
        // Skew grows with the tangent of the angle, which runs to infinity towards 90 degrees; the
        // limit of 60 keeps shapes finite.
        node.skewX = base::clampNumber((*state.skew)[0], -60, 60);
        node.skewY = base::clampNumber((*state.skew)[1], -60, 60);
    }
    node.opacity = state.opacity;
    node.blur = state.blur.value_or(layer.blur.value_or(0));
    node.drawOn = state.drawOn.value_or(100);
    node.reveal = state.reveal;
    node.revealDirection = revealDirectionOf(layer).value_or(QStringLiteral("left"));
    if (!options.designOnly && model::isRestMasked(layer, options.timeMs))
        node.restMask = RestMask{layer.x - state.x, layer.y - state.y, layer.rotation, layer.scale};
    PixelEffects fx;
    fx.pixelate = state.pixelate.value_or(0);
    fx.dissolve = state.dissolve.value_or(0);
    fx.luma = state.lumaReveal.value_or(100);
    fx.glitch = state.glitch.value_or(0);
    fx.barrel = state.barrel.value_or(0);
    // Repeater copies have ids of their own, so each gets a different seed, while one layer keeps
    // its seed from frame to frame.
    fx.seed = layer.id;
    fx.timeMs = options.timeMs;
    if (hasPixelEffects(fx)) node.effects = fx;
    node.composite = blendComposite(layer.blendMode);

    // A group leaves here, so the fill, stroke, shadow and size steps below concern other layers
    // only. Its flips stay separate flags, where other layers negate their scale.
    if (layer.isGroup()) {
        node.kind = RenderKind::Group;
        node.flipX = layer.flippedX();
        node.flipY = layer.flippedY();
        node.locked = layer.locked || locked;
        node.mask = layer.mask;
        // Passing node.locked makes a lock reach every layer below the group.
        visitLayers(layer.children, options, node.locked, budget, node.children);
        out.push_back(std::move(node));
        return;
    }

    if (layer.flippedX()) node.scaleX = -node.scaleX;
    if (layer.flippedY()) node.scaleY = -node.scaleY;
    node.locked = layer.locked || locked;

    // Fill.
    if (state.gradient) {
        // An animated gradient wins over an animated colour, and both win over the stored fill.
        node.fill = model::fillFromGradientValue(*state.gradient, layer.fill);
    } else if (state.fill) {
        node.fill = Fill::solid(*state.fill);
    } else if (layer.fill.type == FillType::Video && !model::acceptsVideoFill(layer)) {
        node.fill = Fill::solid(missingMediaColor);
    } else {
        node.fill = resolveMediaFill(layer.fill, fillVideoKey(keyId), options);
    }

    // Stroke and shadow.
    node.stroke = layer.stroke;
    // A line takes an animated fill as its stroke colour. An animated stroke colour is applied
    // afterwards and wins.
    if (layer.type == LayerType::Line && state.fill) node.stroke.color = *state.fill;
    if (state.stroke) {
        // An animated stroke decides by its width alone whether it is drawn, even if the layer's
        // stroke is switched off. An empty colour keeps the one set so far.
        node.stroke.enabled = state.stroke->width > 0;
        if (!state.stroke->color.isEmpty()) node.stroke.color = state.stroke->color;
        node.stroke.width = std::max(0.0, state.stroke->width);
    }
    node.shadow = layer.shadow;
    if (state.shadow) {
        node.shadow.enabled = state.shadow->opacity > 0;
        // The opacity is folded into the colour's alpha.
        node.shadow.color = shadowColorWithOpacity(state.shadow->color, state.shadow->opacity);
        node.shadow.blur = std::max(0.0, state.shadow->blur);
        node.shadow.offsetX = state.shadow->offsetX;
        node.shadow.offsetY = state.shadow->offsetY;
    }
    node.cornerRadius = cornersOf(layer, state);

    // Text is left out here; buildTextNode receives the same state.
    if (state.size && layer.type != LayerType::Text) {
        double w = std::max(0.0, (*state.size)[0]);
        double h = std::max(0.0, (*state.size)[1]);
        // Icons stay square on the larger side: 40 by 60 becomes 60 by 60.
        if (layer.type == LayerType::Icon) w = h = std::max(w, h);
        node.width = w;
        // A line takes only the animated width and keeps its layer height.
        if (layer.type != LayerType::Line) node.height = h;
    }
    // An animated glass value replaces the stored blur and tint together.
    node.backdropBlur = std::max(0.0, state.glass ? state.glass->blur : layer.backdropBlur.value_or(0));
    if (state.glass) node.glassTint = model::GlassTint{state.glass->tint, state.glass->tintAmount, {}};
    else node.glassTint = layer.glassTint;
    node.extras = layerExtras(layer);

    switch (layer.type) {
    case LayerType::Rect:
        node.kind = RenderKind::Rect;
        break;
    case LayerType::Ellipse:
        node.kind = RenderKind::Ellipse;
        break;
    case LayerType::Polygon:
        node.kind = RenderKind::Polygon;
        node.points = model::polygonPoints(layer.sides, layer.width, layer.height);
        break;
    case LayerType::Star:
        // A star needs no kind of its own, since it is a polygon with its own set of points.
        node.kind = RenderKind::Polygon;
        node.points = model::starPoints(layer.points, layer.innerRatio, layer.width, layer.height);
        break;
    case LayerType::Path:
        node.kind = RenderKind::Path;
        node.path = layer.path;
        if (state.morph) {
            node.path = state.morph->path;
            node.morphing = model::isMorphPath(state.morph->path);
        }
        break;
    case LayerType::Line:
        node.kind = RenderKind::Line;
        node.startHead = layer.startHead;
        node.endHead = layer.endHead;
        node.dashed = layer.dashed.value_or(false);
        break;
    case LayerType::Image:
    case LayerType::Video:
        buildImage(node, layer, state, options, keyId);
        break;
    case LayerType::Icon:
        node.kind = RenderKind::Icon;
        node.iconName = layer.iconName;
        // Taken from the node's fill, not the layer's, so the icon follows an animated colour; the
        // fill must be settled before this switch.
        node.color = fillBaseColor(node.fill);
        node.iconStrokeWidth = layer.iconStrokeWidth;
        node.iconStyle = layer.iconStyle.value_or(QStringLiteral("outline"));
        // Null while the icon's set loads (the load starts here; the listeners
        // of onIconSetsLoaded are told when it is done).
        node.image = iconImage(node.iconName, node.color, node.iconStrokeWidth, node.iconStyle);
        break;
    case LayerType::Text:
        node.kind = RenderKind::Text;
        buildTextNode(node, layer, state, options);
        break;
    // Groups have already returned above; the case only completes the switch.
    case LayerType::Group:
        break;
    }
    out.push_back(std::move(node));
}

void visitWithRepeater(const LayerPtr& ptr, const RenderOptions& options, bool locked, Budget& budget,
                       std::vector<RenderNode>& out) {
    const Layer& layer = *ptr;
    const auto copies = repeaterCopies(layer, *layer.repeater);
    Layer plain = layer;
    // Without this the estimate below would count the copies again instead of the cost of one.
    plain.repeater.reset();
    // Keep as many copies as the budget allows, the layer itself first.
    const long long perCopy = std::max<long long>(1, nodeEstimate(plain));
    // With 10 nodes remaining and 4 per copy, 2 of 5 copies fit and 3 * 4 = 12 nodes count as left
    // out. With 3 remaining none fits whole, but the lower bound of 1 still draws the layer itself
    // as far as the budget goes.
    const long long fit = std::max<long long>(0, budget.remaining) / perCopy;
    const size_t kept = static_cast<size_t>(std::clamp<long long>(fit, budget.remaining > 0 ? 1 : 0,
                                                                   static_cast<long long>(copies.size())));
    if (kept < copies.size())
        budget.stats.leftOut += static_cast<int>(std::min<long long>(
            static_cast<long long>(copies.size() - kept) * perCopy, 1'000'000'000LL));
    // Runs from the last kept copy down to index 0, so the layer itself ends up after its copies
    // in the output.
    for (size_t i = kept; i-- > 0;) {
        const RepeaterCopy& c = copies[i];
        Layer copy = plain;
        // A layer "a" yields "a#1", "a#2" and so on, while index 0 keeps the plain id. Copies with
        // a suffix are also passed on as locked.
        if (c.index > 0) copy.id = layer.id + "#" + QString::number(c.index);
        copy.x = layer.x + c.dx;
        copy.y = layer.y + c.dy;
        copy.rotation = layer.rotation + c.rotation;
        // Scale and opacity multiply while position and rotation add, so a copy at 0.5 of a layer
        // with opacity 0.8 gets 0.4.
        copy.scale = layer.scale * c.scale;
        copy.opacity = layer.opacity * c.opacity;
        RenderOptions shifted = options;
        // A delayed copy is evaluated earlier in its animation: at 1000 ms with a delay of 200 it
        // shows the state at 800. Children of a repeated group get the same shifted time.
        shifted.timeMs = options.timeMs - c.delayMs;
        // Copies show the source layer's playing video.
        visitLayer(copy, shifted, c.index > 0 ? true : locked, budget, out, layer.id);
    }
}

void visitLayers(const model::LayerList& layers, const RenderOptions& options, bool locked, Budget& budget,
                 std::vector<RenderNode>& out) {
    for (const LayerPtr& ptr : layers) {
        if (!ptr) continue;
        // Checked before the repeater, so hiding a layer hides all its copies too.
        if (options.hiddenIds.contains(ptr->id)) continue;
        if (ptr->repeater) {
            visitWithRepeater(ptr, options, locked, budget, out);
            continue;
        }
        visitLayer(*ptr, options, locked, budget, out, ptr->id);
    }
}

}  // namespace

std::vector<RenderNode> renderNodesForLayers(const model::LayerList& layers, const RenderOptions& options, bool locked,
                                             RenderListStats* stats) {
    Budget budget;
    // A negative budget acts as 0: nothing is drawn, and visible layers are counted as left out.
    budget.remaining = std::max(0, options.nodeBudget);
    std::vector<RenderNode> out;
    out.reserve(layers.size());
    visitLayers(layers, options, locked, budget, out);
    if (stats) *stats = budget.stats;
    return out;
}

std::vector<RenderNode> renderNodesForFrame(const model::Frame& frame, const RenderOptions& options,
                                            RenderListStats* stats) {
    return renderNodesForLayers(frame.layers, options, false, stats);
}

// Tries the playing frame, then the poster, and returns the fill unchanged when neither gives a
// picture. Fills of other types pass straight through, which resolveMediaFill relies on.
RenderFill resolveVideoFill(const Fill& fill, const QString& useKey, const RenderOptions& options) {
    if (fill.type != FillType::Video) return fill;
    const auto video = options.assets().findVideo(fill.assetId);
    if (!video) return fill;
    PictureFill picture;
    picture.fit = fill.fit;
    picture.crop = fill.crop;
    if (!options.designOnly) picture.image = options.frames().get(useKey);
    // The fill's adjustments are applied here to the poster only; a playing frame is used as
    // delivered.
    if (picture.image.isNull()) picture.image = posterOrFrame(video->poster, fill.adjustments);
    if (picture.image.isNull()) return fill;
    // Measured from the picture chosen, since a frame and a poster can differ in size.
    picture.width = picture.image.width();
    picture.height = picture.image.height();
    return picture;
}

RenderFill resolveMediaFill(const Fill& fill, const QString& useKey, const RenderOptions& options) {
    if (fill.type != FillType::Image) return resolveVideoFill(fill, useKey, options);
    const auto asset = options.assets().findImage(fill.assetId);
    // An unknown asset or an empty picture leaves the fill as it is, still of the image type, for
    // the drawing code to handle.
    if (!asset || asset->image.isNull()) return fill;
    PictureFill picture;
    picture.image = adjustedImage(asset->image, fill.adjustments);
    picture.width = asset->width;
    picture.height = asset->height;
    picture.fit = fill.fit;
    picture.crop = fill.crop;
    return picture;
}

RenderFill resolveFrameBackground(const model::Frame& frame, const RenderOptions& options) {
    // Keyed by the frame's id, so a video background is looked up separately from the fills of
    // layers.
    return resolveMediaFill(frame.background, backgroundVideoKey(frame.id), options);
}

}  // namespace tovasco::engine
