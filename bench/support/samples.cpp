/*
 * Builds the sample projects from code alone, with no files or random numbers, so every run draws
 * and exports the same content. The chosen sample becomes a number that decides the layer count,
 * the blur and glass effects, the repeater and the transition. Small helpers make single layers
 * from an index and freeze them, and a lambda gathers them into two frames. Both frames hold the
 * same layers with the same ids, so only the frame id and the transition can differ.
 */
#include "support/samples.h"

#include "document/edit.h"
#include "document/factories.h"

namespace tovasco::bench {

namespace m = tovasco::model;

namespace {

m::Fill gradient() {
    m::Fill f;
    f.type = m::FillType::LinearGradient;
    f.angle = 135;
    f.stops = {m::GradientStop{"#0ea5e9", 0}, m::GradientStop{"#a855f7", 1}};
    return f;
}

// Everything about a shape follows from its index: odd ones are ellipses, every third has the
// gradient, every fourth a stroke.
m::LayerPtr shape(const m::Canvas& c, int i, bool shadow, double blur, bool glass) {
    m::Layer l = i % 2 ? m::createEllipseLayer(c) : m::createRectLayer(c);
    l.id = QString("layer-%1").arg(i);
    // The remainders scatter the shapes yet keep them on the canvas: x is at most 859, which with
    // the width of 220 ends at 1079 of 1080. Index 10 lands at x 230, y 210.
    l.x = 60 + (i * 97) % 800;
    l.y = 80 + (i * 173) % 1600;
    l.width = 220;
    l.height = 160;
    l.fill = i % 3 ? m::Fill::solid("#f97316") : gradient();
    l.stroke.enabled = i % 4 == 0;
    l.shadow.enabled = shadow;
    if (blur > 0) l.blur = blur;
    if (glass) l.backdropBlur = 20;
    return m::freeze(std::move(l));
}

m::LayerPtr text(const m::Canvas& c, int i, const char* words) {
    m::Layer l = m::createTextLayer(c);
    l.id = QString("text-%1").arg(i);
    l.text = words;
    l.y = 300 + i * 400;
    return m::freeze(std::move(l));
}

}  // namespace

m::ProjectPtr sampleProject(Sample sample) {
    const int kind = int(sample);
    return m::createProject([&](m::Project& p) {
        p.canvas.width = 1080;
        p.canvas.height = 1920;
        // Copied after the size is set, because the layer factories take the canvas as input.
        const m::Canvas c = p.canvas;
        auto frame = [&](const char* id, int count, bool transition) {
            return m::createFrame([&](m::Frame& f) {
                f.id = id;
                f.durationMs = 3000;
                f.background = gradient();
                if (kind == 0) {
                    f.layers = {text(c, 0, "Summer sale"), text(c, 1, "Up to 50% off")};
                } else {
                    for (int i = 0; i < count; ++i)
                        f.layers.push_back(shape(c, i, true, kind == 2 && i % 5 == 0 ? 12 : 0, kind == 2 && i % 7 == 0));
                    f.layers.push_back(text(c, 0, "Weekly digest"));
                    if (kind == 2) {
                        // Frozen layers can't be changed, so the shape is copied, edited and
                        // frozen again. Index 99 gives an ellipse with the gradient and no stroke.
                        m::Layer rep = *shape(c, 99, false, 0, false);
                        rep.id = "repeater";
                        rep.repeater = m::Repeater{};
                        rep.repeater->count = 9;
                        f.layers.push_back(m::freeze(std::move(rep)));
                    }
                }
                if (transition) {
                    f.transitionOut.type = "slide";
                    f.transitionOut.durationMs = 600;
                }
            });
        };
        const int count = kind == 0 ? 0 : kind == 1 ? 14 : 38;
        p.frames = {frame("a", count, kind == 1), frame("b", count, false)};
    });
}

}  // namespace tovasco::bench
