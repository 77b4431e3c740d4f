/*
 * Carries a project to another canvas size by building a new project and leaving the old one as it
 * was. resizedProject clamps the size, then either shifts the top-level layers by half the
 * difference or sends each frame through relayoutLayers, which places the layers and scales their
 * lengths by one factor. refreshLayerMetrics has to follow the relayout, because text and lines
 * are refitted from the scaled values. resizeCanvas runs it all inside a single store apply.
 */
#include "document/canvas_resize.h"

#include "base/numbers.h"
#include "document/edit.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/text_layout.h"

#include <algorithm>

namespace tovasco::model {

using base::clampNumber;
using base::roundHalfUp;

// Rounds first, then clamps: 10.5 becomes 11 and then 16, and 5000 becomes 4096.
double clampCanvasSide(double value) { return clampNumber(roundHalfUp(value), 16, 4096); }

namespace {

// Text sizes stay within the limits that every edit applies.
constexpr double kMinFontSize = 4;
constexpr double kMaxFontSize = 800;

void scaleNumber(Json& v, double f) {
    if (v.is_number()) v = v.get<double>() * f;
}

void scaleField(Json& record, const char* key, double f) {
    if (record.is_object() && record.contains(key)) scaleNumber(record[key], f);
}

// Scales an animated value in place if its property is a length. A property that matches no branch
// keeps its value, and so do kinds other than Absolute and Offset.
void scaleValue(AnimationValue& value, const QString& property, double f, bool wigglePosition) {
    if (value.kind != ValueKind::Absolute && value.kind != ValueKind::Offset) return;
    Json& v = value.value;
    if (property == QLatin1String("position") || property == QLatin1String("resize")) {
        if (v.is_array()) {
            for (auto& item : v) scaleNumber(item, f);
        } else if (property == QLatin1String("position")) {
            // A lone number is scaled for position only; a resize value that is not an array stays
            // as it is.
            scaleNumber(v, f);
        }
    } else if (property == QLatin1String("blur") || property == QLatin1String("cornerRadius") ||
               property == QLatin1String("pixelate")) {
        scaleNumber(v, f);
    } else if (property == QLatin1String("glass")) {
        scaleField(v, "blur", f);
    } else if (property == QLatin1String("stroke")) {
        scaleField(v, "width", f);
    } else if (property == QLatin1String("shadow")) {
        scaleField(v, "blur", f);
        scaleField(v, "offsetX", f);
        scaleField(v, "offsetY", f);
    } else if (property == QLatin1String("wiggle") && wigglePosition && value.kind == ValueKind::Absolute) {
        // A wiggle amount is a length only if the wiggle moves the position. The block's options
        // tell that, not the value, so the caller passes it in.
        scaleNumber(v, f);
    }
}

void scaleRepeater(Layer& l, double f) {
    if (!l.repeater) return;
    l.repeater->gapX *= f;
    l.repeater->gapY *= f;
    l.repeater->radius *= f;
}

void scaleMotionPath(Layer& l, double f) {
    if (!l.motionPath) return;
    // The point and both handles take the same factor, so the curve keeps its shape.
    for (PathPoint& p : l.motionPath->points) {
        p.x *= f;
        p.y *= f;
        p.inX *= f;
        p.inY *= f;
        p.outX *= f;
        p.outY *= f;
    }
}

}  // namespace

void scaleAnimationBlocks(std::vector<AnimationBlock>& blocks, double f) {
    for (AnimationBlock& b : blocks) {
        const bool wigglePosition = b.options && b.options->wiggle && b.options->wiggle->target == QLatin1String("position");
        scaleValue(b.from, b.property, f, wigglePosition);
        scaleValue(b.to, b.property, f, wigglePosition);
    }
}

// Leaves x, y, width and height alone: relayoutLayers has already set them, and scaling them here
// would apply f twice.
void scaleLayerProperties(Layer& l, double f) {
    scaleRepeater(l, f);
    if (l.blur) *l.blur *= f;
    if (l.backdropBlur) *l.backdropBlur *= f;
    if (l.extraStrokes)
        for (Stroke& s : *l.extraStrokes) s.width *= f;
    if (l.extraShadows)
        for (Shadow& s : *l.extraShadows) {
            s.blur *= f;
            s.offsetX *= f;
            s.offsetY *= f;
        }
    l.stroke.width *= f;
    l.shadow.blur *= f;
    l.shadow.offsetX *= f;
    l.shadow.offsetY *= f;
    scaleMotionPath(l, f);
    switch (l.type) {
        case LayerType::Rect:
        case LayerType::Image:
        case LayerType::Video:
            l.cornerRadius *= f;
            if (l.corners)
                for (double& c : *l.corners) c *= f;
            break;
        case LayerType::Icon: l.iconStrokeWidth *= f; break;
        case LayerType::Text:
            // The clamp can break the proportion to the box: size 10 at f 0.25 would be 2.5 and
            // becomes 4.
            l.font.size = clampNumber(l.font.size * f, kMinFontSize, kMaxFontSize);
            l.font.letterSpacing *= f;
            if (l.marks)
                for (TextMark& m : *l.marks)
                    if (m.style.size) m.style.size = clampNumber(*m.style.size * f, kMinFontSize, kMaxFontSize);
            break;
        default: break;
    }
    scaleAnimationBlocks(l.animations, f);
}

LayerList relayoutLayers(const LayerList& layers, const Canvas& oldCanvas, const Canvas& newCanvas,
                         const QString& mode) {
    // The tighter side sets the factor, so the scaled old canvas fits inside the new one: 1000 x
    // 1000 to 2000 x 500 gives min(2, 0.5) = 0.5. Both old sides must be non-zero.
    const double f = std::min(newCanvas.width / oldCanvas.width, newCanvas.height / oldCanvas.height);
    const bool smart = mode == QLatin1String("smart");
    // 2% of the shorter side, up to 24: a side of 500 gives 10, and from 1200 on it is 24.
    const double margin = std::min(24.0, 0.02 * std::min(newCanvas.width, newCanvas.height));
    LayerList out;
    for (const LayerPtr& src : layers) {
        Layer l = *src;
        // Has to cover 95% of the old canvas on both axes. Smart mode stretches such a layer over
        // the whole new canvas instead of scaling it by f.
        const bool full = l.width >= fullCoverage * oldCanvas.width && l.height >= fullCoverage * oldCanvas.height;
        // Maps one axis: start p and size s on the old side N become a start and a size on the new
        // side M.
        auto place = [&](double p, double s, double N, double M) -> std::pair<double, double> {
            // Centres the scaled design on the new side. With N 1000, M 2000 and f 0.5, p 100 and
            // s 200 have their middle at 200, which goes to 100 + 750 = 850; the layer starts at
            // 800 with size 100.
            if (!smart) return {(p + s / 2) * f + (M - N * f) / 2 - s * f / 2, s * f};
            if (full) return {0, M};
            const double g1 = p, g2 = N - p - s;
            // The start edge is tested first, so a layer close to both edges stays at the left or
            // top. The zone is 15% of the old side, 150 of 1000, and the gap is scaled too.
            if (g1 <= anchorZone * N) return {g1 * f, s * f};
            if (g2 <= anchorZone * N) return {M - g2 * f - s * f, s * f};
            // Away from both edges the middle keeps its share of the side: 400 of 1000 goes to 800
            // of 2000.
            return {(p + s / 2) / N * M - s * f / 2, s * f};
        };
        const auto [px, sx] = place(l.x, l.width, oldCanvas.width, newCanvas.width);
        const auto [py, sy] = place(l.y, l.height, oldCanvas.height, newCanvas.height);
        if (l.isGroup()) {
            // A group takes the factor in its scale, while its box and children keep their
            // numbers. It is placed by its middle: px 800 and sx 100 with a width of 200 give x
            // 750.
            l.scale *= f;
            l.x = px + sx / 2 - l.width / 2;
            l.y = py + sy / 2 - l.height / 2;
            scaleRepeater(l, f);
            scaleAnimationBlocks(l.animations, f);
            scaleMotionPath(l, f);
        } else {
            l.x = px;
            l.width = sx;
            l.y = py;
            l.height = sy;
            scaleLayerProperties(l, f);
        }
        if (smart && !full) {
            const Rect b = transformedBounds(l);
            // Returns the shift that brings the bounds within the margins. With side 1000 and
            // margin 20, start 950 and size 100 give 980 - 1050 = -70.
            auto keepInside = [&](double start, double size, double side) {
                if (size <= side - 2 * margin) {
                    if (start < margin) return margin - start;
                    if (start + size > side - margin) return side - margin - (start + size);
                    return 0.0;
                }
                // Too long for both margins, so it is lined up with the first one and runs over at
                // the right or bottom.
                return margin - start;
            };
            l.x += keepInside(b.x, b.width, newCanvas.width);
            l.y += keepInside(b.y, b.height, newCanvas.height);
        }
        out.push_back(std::make_shared<const Layer>(std::move(l)));
    }
    return out;
}

void refreshLayerMetrics(LayerList& layers) {
    for (LayerPtr& l : layers)
        l = update(l, [](Layer& x) {
            if (x.type == LayerType::Text) fitTextBox(x, x.width);
            else if (x.type == LayerType::Line) normalizeLayer(x);
            if (x.isGroup()) refreshLayerMetrics(x.children);
        });
}

ProjectPtr resizedProject(const ProjectPtr& project, const CanvasSize& size, const QString& mode) {
    const double w = clampCanvasSide(size.width), h = clampCanvasSide(size.height);
    const Canvas old = project->canvas;
    if (w == old.width && h == old.height) {
        // The preset can differ at equal sides, and then only its id is written. Otherwise the
        // same pointer goes back, which tells resizeCanvas that nothing changed.
        if (size.presetId == old.presetId) return project;
        return update(project, [&](Project& p) { p.canvas.presetId = size.presetId; });
    }
    return update(project, [&](Project& p) {
        p.canvas.width = w;
        p.canvas.height = h;
        p.canvas.presetId = size.presetId;
        for (FramePtr& frame : p.frames) {
            frame = update(frame, [&](Frame& f) {
                if (mode == QLatin1String("keep")) {
                    // Half the difference on each side keeps the design centred: from 1000 to 1400
                    // wide, layers move by 200.
                    const double dx = (w - old.width) / 2, dy = (h - old.height) / 2;
                    for (LayerPtr& l : f.layers)
                        l = update(l, [&](Layer& x) {
                            if (x.type == LayerType::Text) {
                                // The middle is taken before the fit, so the text stays centred
                                // there whatever size the box gets.
                                const double cx = x.x + x.width / 2 + dx, cy = x.y + x.height / 2 + dy;
                                fitTextBox(x, x.width);
                                x.x = cx - x.width / 2;
                                x.y = cy - x.height / 2;
                            } else {
                                x.x += dx;
                                x.y += dy;
                                if (x.type == LayerType::Line) normalizeLayer(x);
                            }
                        });
                } else {
                    // Reads the new sides from p.canvas, which must therefore be set before this
                    // loop.
                    f.layers = relayoutLayers(f.layers, old, p.canvas, mode);
                    refreshLayerMetrics(f.layers);
                }
            });
        }
    });
}

void resizeCanvas(ProjectStore& store, const CanvasSize& size, const QString& mode) {
    store.apply([&](Project& p) {
        ProjectPtr current = std::make_shared<const Project>(p);
        ProjectPtr next = resizedProject(current, size, mode);
        if (next != current) p = *next;
    });
}

}  // namespace tovasco::model
