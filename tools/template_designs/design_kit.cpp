/*
 * Builds designs as plain model records, and stops with an exception when a font family, shape or
 * preset is unknown. The layer helpers return values already placed on the canvas; styling and
 * animation then change such a layer in place, so they come before frame() or group() takes it
 * over as a shared const record. design() copies the finished frames into a project and gives them
 * new ids, and allDesigns() joins the four sets into one list.
 */
#include "design_kit.h"

#include "animation/preset_instantiate.h"
#include "animation/presets.h"
#include "animation/timeline.h"
#include "base/numbers.h"
#include "document/factories.h"
#include "document/layer_tree.h"
#include "document/text_layout.h"
#include "features/library/shape_paths.h"
#include "text/font_engine.h"

#include <QHash>
#include <algorithm>
#include <stdexcept>

namespace tovasco::designs {

using model::Canvas;
using model::Fill;

namespace {

[[noreturn]] void fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

std::vector<model::GradientStop> stopsOf(const std::vector<std::pair<QString, double>>& stops) {
    std::vector<model::GradientStop> out;
    for (const auto& [color, at] : stops) {
        model::GradientStop s;
        s.color = color;
        s.offset = at;
        out.push_back(s);
    }
    return out;
}

void place(Layer& l, double x, double y, double w, double h) {
    l.x = x;
    l.y = y;
    l.width = w;
    l.height = h;
}

// Turns off whatever stroke and shadow the factory set. The shape helpers call it while building,
// so shadow() and outline() have to be applied to the layer they return.
void plain(Layer& l) {
    l.stroke.enabled = false;
    l.shadow.enabled = false;
}

}  // namespace

Fill solid(const QString& color) { return Fill::solid(color); }

Fill linear(double angle, const std::vector<std::pair<QString, double>>& stops) {
    Fill f;
    f.type = model::FillType::LinearGradient;
    f.angle = angle;
    f.stops = stopsOf(stops);
    return f;
}

Fill radial(double cx, double cy, double radius, const std::vector<std::pair<QString, double>>& stops) {
    Fill f;
    f.type = model::FillType::RadialGradient;
    f.center = {cx, cy};
    f.radius = radius;
    f.stops = stopsOf(stops);
    return f;
}

Layer text(const Canvas& canvas, const QString& name, const QString& content, const TextLook& look, double x,
           double y) {
    if (!model::isBuiltInFontFamily(look.family)) fail(QStringLiteral("not a shipped family: ") + look.family);
    // The font has to be loaded before fitTextBox measures the text below, because the box size
    // depends on it.
    engine::loadFont(look.family);
    Layer l = model::createTextLayer(canvas, model::TextPreset::Body, [&](Layer& t) {
        t.name = name;
        t.text = content;
        t.font.family = look.family;
        t.font.weight = model::nearestFontWeight(look.family, look.weight);
        t.font.size = look.size;
        t.font.lineHeight = look.lineHeight;
        t.font.letterSpacing = look.letterSpacing;
        t.font.italic = look.italic;
        t.fill = Fill::solid(look.color);
        t.align = look.align;
        t.autoWidth = !look.wrap.has_value();
        if (look.wrap) t.width = *look.wrap;
    });
    model::fitTextBox(l, l.width);
    // Placing comes after fitting, since the centre and right anchors need the final width. With x
    // at 540 and a box 300 wide, left gives 540, right 240 and centre 390; any other align value
    // counts as centre.
    if (look.align == QLatin1String("left")) l.x = x;
    else if (look.align == QLatin1String("right")) l.x = x - l.width;
    else l.x = x - l.width / 2;
    l.y = y;
    l.x = tovasco::base::roundToHundredths(l.x);
    l.width = tovasco::base::roundToHundredths(l.width);
    l.height = tovasco::base::roundToHundredths(l.height);
    return l;
}

TextLook look(const QString& family, double weight, double size, const QString& color,
              const QString& align, double lineHeight, double spacing) {
    TextLook t;
    t.family = family;
    t.weight = weight;
    t.size = size;
    t.color = color;
    t.align = align;
    t.lineHeight = lineHeight;
    t.letterSpacing = spacing;
    return t;
}

// Works on its own copy, so one look can serve both wrapped and unwrapped texts.
TextLook wrapped(TextLook t, double width) {
    t.wrap = width;
    return t;
}

double bottom(const Layer& l) { return l.y + l.height; }

// The label comes first because its measured box sizes the pill. With cx 540, y 100, padding 30
// and 12 and a label of 200 by 40, the label's top is 112 and the pill is 260 by 64 at x 410, with
// a radius of 32, half its height. The look must be centre-aligned, or the label won't sit in the
// middle.
std::vector<Layer> pill(const Canvas& c, const QString& name, const QString& label, const TextLook& t, double cx,
                        double y, double padX, double padY, const model::Fill& fill) {
    Layer text_ = text(c, name + QStringLiteral(" label"), label, t, cx, y + padY);
    Layer back = rect(c, name, cx - text_.width / 2 - padX, y, text_.width + 2 * padX, text_.height + 2 * padY, fill,
                      (text_.height + 2 * padY) / 2);
    return {back, text_};
}

void append(std::vector<Layer>& to, std::vector<Layer> more) {
    for (Layer& l : more) to.push_back(std::move(l));
}


Layer rect(const Canvas& canvas, const QString& name, double x, double y, double w, double h, const Fill& fill,
           double radius) {
    Layer l = model::createRectLayer(canvas);
    plain(l);
    l.name = name;
    place(l, x, y, w, h);
    l.fill = fill;
    l.cornerRadius = radius;
    return l;
}

Layer ellipse(const Canvas& canvas, const QString& name, double cx, double cy, double w, double h, const Fill& fill) {
    Layer l = model::createEllipseLayer(canvas);
    plain(l);
    l.name = name;
    place(l, cx - w / 2, cy - h / 2, w, h);
    l.fill = fill;
    return l;
}

Layer star(const Canvas& canvas, const QString& name, double cx, double cy, double side, double points,
           double innerRatio, const Fill& fill) {
    Layer l = model::createStarLayer(canvas);
    plain(l);
    l.name = name;
    place(l, cx - side / 2, cy - side / 2, side, side);
    l.points = points;
    l.innerRatio = innerRatio;
    l.fill = fill;
    return l;
}

Layer polygon(const Canvas& canvas, const QString& name, double cx, double cy, double side, double sides,
              const Fill& fill) {
    Layer l = model::createPolygonLayer(canvas);
    plain(l);
    l.name = name;
    place(l, cx - side / 2, cy - side / 2, side, side);
    l.sides = sides;
    l.fill = fill;
    return l;
}

Layer line(const Canvas& canvas, const QString& name, double x, double y, double length, double width,
           const QString& color) {
    Layer l = model::createLineLayer(canvas);
    l.name = name;
    l.stroke = model::Stroke{true, color, width, Json::object()};
    // The box height comes from the stroke width and the line's heads, and y is its middle: a
    // height of 12 at y 100 puts the top at 94.
    const double h = model::lineBoxHeight(width, l.startHead, l.endHead);
    place(l, x, y - h / 2, length, h);
    return l;
}

Layer icon(const Canvas& canvas, const QString& iconName, double cx, double cy, double side, const QString& color,
           bool filled, double strokeWidth) {
    Layer l = model::createIconLayer(canvas, iconName);
    plain(l);
    place(l, cx - side / 2, cy - side / 2, side, side);
    // The colour goes into the fill for outline icons too, and the line width has its own field,
    // so the stroke that plain() turned off stays off.
    l.fill = Fill::solid(color);
    l.iconStrokeWidth = strokeWidth;
    if (filled) l.iconStyle = QStringLiteral("fill");
    return l;
}

Layer shape(const Canvas& canvas, const QString& shapeId, double x, double y, double w, double h, const Fill& fill) {
    const ui::LibraryShape* s = ui::findLibraryShape(shapeId);
    if (!s) fail(QStringLiteral("no shape ") + shapeId);
    Layer l = model::createPathLayer(canvas, model::ShapeDef{s->id, s->label, s->path});
    plain(l);
    place(l, x, y, w, h);
    l.fill = fill;
    return l;
}

Layer group(const QString& name, std::vector<Layer> children) {
    Layer g;
    g.type = model::LayerType::Group;
    g.name = name;
    g.fill = Fill::solid(QStringLiteral("#00000000"));
    // Starts from extremes that the first child replaces, so the list must hold at least one. Only
    // the layers' plain boxes count, not their strokes, shadows or rotation.
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (const Layer& c : children) {
        x0 = std::min(x0, c.x);
        y0 = std::min(y0, c.y);
        x1 = std::max(x1, c.x + c.width);
        y1 = std::max(y1, c.y + c.height);
    }
    // Children are placed from the group's top-left corner.
    for (Layer& c : children) {
        // Children at (100, 200) sized 50 by 50 and at (180, 220) sized 40 by 60 give a group at
        // (100, 200) of 120 by 80, with the second child at (80, 20) inside it. The corner is
        // known only after the loop above, so the two loops can't be joined.
        c.x -= x0;
        c.y -= y0;
        g.children.push_back(std::make_shared<const Layer>(std::move(c)));
    }
    place(g, x0, y0, x1 - x0, y1 - y0);
    return g;
}

void shadow(Layer& layer, const QString& color, double blur, double offsetY) {
    layer.shadow = model::Shadow{true, color, blur, 0, offsetY, Json::object()};
}

void outline(Layer& layer, const QString& color, double width) {
    layer.stroke = model::Stroke{true, color, width, Json::object()};
}

void preset(Layer& layer, const QString& presetId, double startMs, const std::optional<model::PresetSettings>& settings) {
    const model::AnimationPreset* p = model::findPreset(presetId);
    if (!p) fail(QStringLiteral("no preset ") + presetId);
    if (!model::presetAppliesTo(*p, layer)) fail(QStringLiteral("preset %1 doesn't fit %2").arg(presetId, layer.name));
    model::PresetInstanceOptions options;
    options.layer = &layer;
    options.settings = settings;
    // Texts that would move line by line move as one piece: the designs'
    // texts are short, and a whole block reads calmer.
    if (layer.type == model::LayerType::Text) {
        // The caller's settings are laid over the preset's defaults to learn how the text would be
        // split, as a split by line may come from either. Only that case is changed; otherwise the
        // settings go on as passed.
        model::PresetSettings chosen = model::overlaySettings(model::defaultPresetSettings(*p, &layer),
                                                              settings.value_or(model::PresetSettings{}));
        if (chosen.by == QStringLiteral("line")) {
            chosen.by = QStringLiteral("whole");
            options.settings = chosen;
        }
    }
    for (model::AnimationBlock& b : model::instantiatePreset(*p, startMs, options)) layer.animations.push_back(b);
}

// Instantiates the preset once at 0 just to find how long it lasts, then has preset() add the real
// blocks at endMs minus that span. An exit longer than endMs starts at 0 and so ends later than
// asked.
void presetOut(Layer& layer, const QString& presetId, double endMs,
               const std::optional<model::PresetSettings>& settings) {
    const model::AnimationPreset* p = model::findPreset(presetId);
    if (!p) fail(QStringLiteral("no preset ") + presetId);
    // Measured on the blocks this layer gets: a split adds its stagger.
    model::PresetInstanceOptions options;
    options.layer = &layer;
    options.settings = settings;
    double span = 0;
    for (const model::AnimationBlock& b : model::instantiatePreset(*p, 0, options)) {
        double end = b.startMs + b.durationMs;
        if (b.textSplit) {
            const auto layout = model::layoutText(layer);
            // Units are the pieces that start one after another: characters without spaces, unless
            // the split is by word or line. "Sale now" has 7 characters or 2 words.
            double units = 0;
            for (QChar c : layer.text)
                if (!c.isSpace()) ++units;
            if (b.textSplit->by == QLatin1String("word")) units = layer.text.split(u' ', Qt::SkipEmptyParts).size();
            if (b.textSplit->by == QLatin1String("line")) units = double(layout->lines.size());
            // The first piece doesn't wait, so n pieces add n - 1 delays: a 400 ms block starting
            // at 0 over 7 characters with a 30 ms stagger ends at 580, and with endMs 3000 it
            // would start at 2420 before snapping. The max keeps an empty text from giving a
            // negative delay.
            end += std::max(0.0, units - 1) * b.textSplit->staggerMs;
        }
        span = std::max(span, end);
    }
    preset(layer, presetId, model::snapTimeMs(std::max(0.0, endMs - span)), settings);
}

model::AnimationValue base() { return model::AnimationValue::base(); }
model::AnimationValue current() { return model::AnimationValue::current(); }
model::AnimationValue absolute(Json value) { return model::AnimationValue::absolute(std::move(value)); }
model::AnimationValue offset(Json value) { return model::AnimationValue::offset(std::move(value)); }
Json xy(double x, double y) { return Json::array({x, y}); }

// The returned reference points into the layer's vector, so it must be used, for instance by
// loop(), before another block or preset is added: growing the vector can move the blocks.
model::AnimationBlock& block(Layer& layer, const QString& property, model::AnimationValue from,
                             model::AnimationValue to, double startMs, double durationMs, const model::Easing& easing) {
    model::AnimationBlock b;
    b.id = model::createId();
    b.property = property;
    b.from = std::move(from);
    b.to = std::move(to);
    b.startMs = startMs;
    b.durationMs = durationMs;
    b.easing = easing;
    layer.animations.push_back(std::move(b));
    return layer.animations.back();
}

void loop(model::AnimationBlock& block, bool yoyo) { block.repeat = model::AnimationRepeat{1, true, yoyo}; }

model::PresetSettings settingsWithDirection(const QString& direction) {
    model::PresetSettings s;
    s.direction = direction;
    return s;
}

model::FramePtr frame(const QString& name, double durationMs, const Fill& background, std::vector<Layer> layers,
                      const std::optional<model::CameraMove>& camera,
                      const std::optional<model::FrameTransition>& transitionOut) {
    model::Frame f = model::createFrameRecord();
    f.name = name;
    f.durationMs = durationMs;
    f.background = background;
    for (Layer& l : layers) f.layers.push_back(std::make_shared<const Layer>(std::move(l)));
    f.camera = camera;
    if (transitionOut) f.transitionOut = *transitionOut;
    return std::make_shared<const model::Frame>(std::move(f));
}

Canvas canvasOf(double width, double height) {
    Canvas c;
    c.width = width;
    c.height = height;
    c.presetId.reset();
    return c;
}

namespace {

// Ids made from the template's id and a running number per kind; preset
// groups keep their blocks together under one new id.
struct StableIds {
    QString prefix;
    int layers = 0;
    int blocks = 0;
    QHash<QString, QString> groups;

    // A layer takes its number before its children, and the tree is walked depth first: for the
    // prefix "sale", a group with two plain children gives sale-layer-1, sale-layer-2 and
    // sale-layer-3. The input is const and shared, so a copy is renumbered.
    model::LayerPtr layer(const model::LayerPtr& in) {
        Layer l = *in;
        l.id = QStringLiteral("%1-layer-%2").arg(prefix).arg(++layers);
        for (model::AnimationBlock& b : l.animations) {
            b.id = QStringLiteral("%1-block-%2").arg(prefix).arg(++blocks);
            // Blocks that shared a group id must share the new one as well, or the group would
            // fall apart. The first block of a group adds the entry and later ones find it.
            if (b.presetGroupId) {
                auto it = groups.find(*b.presetGroupId);
                if (it == groups.end())
                    it = groups.insert(*b.presetGroupId, QStringLiteral("%1-preset-%2").arg(prefix).arg(groups.size() + 1));
                b.presetGroupId = *it;
            }
        }
        for (model::LayerPtr& c : l.children) c = layer(c);
        return std::make_shared<const Layer>(std::move(l));
    }
};

}  // namespace

Design design(const QString& id, const QString& name, const Canvas& canvas, std::vector<model::FramePtr> frames,
              double thumbnailMs) {
    Design d;
    d.id = id;
    d.thumbnailMs = thumbnailMs;
    model::Project& p = d.project;
    p = model::createProjectRecord();
    p.id = QStringLiteral("template-") + id;
    p.name = name;
    p.canvas = canvas;
    // One set of counters serves the whole design, so numbers run on from frame to frame. They
    // depend on order alone: adding a layer early in a design shifts the ids of those after it.
    StableIds ids;
    ids.prefix = id;
    p.frames.clear();
    int n = 0;
    for (const model::FramePtr& f : frames) {
        model::Frame copy = *f;
        copy.id = QStringLiteral("%1-frame-%2").arg(id).arg(++n);
        for (model::LayerPtr& l : copy.layers) l = ids.layer(l);
        p.frames.push_back(std::make_shared<const model::Frame>(std::move(copy)));
    }
    return d;
}

DesignList allDesigns() {
    DesignList all;
    // Each part is taken by value because the elements of a braced list are const; its designs can
    // then be moved out of the copy. The order of the four calls sets the order of the result.
    for (DesignList part : {socialDesigns(), titleDesigns(), textDesigns(), backgroundDesigns()})
        for (Design& d : part) all.push_back(std::move(d));
    return all;
}

}  // namespace tovasco::designs
