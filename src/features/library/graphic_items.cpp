// The graphic catalogues: basic shapes, path shapes, lines, hand-drawn
// decorations and stickers, each with the build of its layer.

#include "base/numbers.h"
#include "document/arrange.h"
#include "document/factories.h"
#include "document/text_layout.h"
#include "features/library/library_items.h"
#include "features/library/shape_paths.h"
#include "text/font_engine.h"

#include <algorithm>
#include <cmath>

namespace tovasco::ui {

using base::roundHalfUp;
using model::Canvas;
using model::Fill;
using model::Layer;
using model::LayerPtr;

namespace {

const QString kDark = QStringLiteral("#18181b");
const QString kLight = QStringLiteral("#ffffff");
// Used as the fill of stroke-only art, so that open curves do not show a filled area.
const QString kTransparent = QStringLiteral("#00000000");

// Sets the kind alone; the caller adds the fields that this kind needs, such as sides or a path.
LibraryPreview previewOf(const QString& kind) {
    LibraryPreview p;
    p.kind = kind;
    return p;
}

// ---------------------------------------------------------------- basic shapes

struct BasicShape {
    // Becomes part of the item id after the "shape." prefix, so it must differ from the ids that
    // pathShapeItems() uses under the same prefix.
    const char* id;
    const char* label;
    QStringList keywords;
    model::LayerType type;
    // Corner radius, read for rectangles only.
    double corner = 0;
    int count = 0;  // polygon sides or star points
    // Read for stars only. The polygon and ellipse rows leave it at its default.
    double innerRatio = 0.45;
};

// The factories supply position, size and colours from the canvas; this adds the row's own
// geometry and name. Any type not listed in the switch is built as a star, so a new kind of shape
// needs its own case here.
Layer buildBasic(const BasicShape& s, const Canvas& canvas) {
    Layer l;
    switch (s.type) {
    case model::LayerType::Rect:
        l = model::createRectLayer(canvas);
        l.cornerRadius = s.corner;
        break;
    case model::LayerType::Ellipse: l = model::createEllipseLayer(canvas); break;
    case model::LayerType::Polygon:
        l = model::createPolygonLayer(canvas);
        l.sides = s.count;
        break;
    default:
        l = model::createStarLayer(canvas);
        l.points = s.count;
        l.innerRatio = s.innerRatio;
        break;
    }
    // Set after the switch, because each case replaces the whole layer and would discard an
    // earlier name.
    l.name = QString::fromUtf8(s.label);
    return l;
}

}  // namespace

// Turns each table row into a library item with a preview and a build function. The layer itself
// is made later, when build is called with a real canvas.
std::vector<LibraryItem> basicShapeItems() {
    using T = model::LayerType;
    // Values after the type fill corner, count and innerRatio in that order. A polygon therefore
    // needs a 0 for the corner before its number of sides: the hexagon is 0, 6.
    static const std::vector<BasicShape> shapes = {
        {"square", "Square", {"rectangle", "box"}, T::Rect},
        {"rounded-square", "Rounded square", {"rectangle", "round", "box"}, T::Rect, 40},
        {"circle", "Circle", {"ellipse", "round"}, T::Ellipse},
        {"triangle", "Triangle", {"polygon"}, T::Polygon, 0, 3},
        {"diamond", "Diamond", {"polygon", "rhombus"}, T::Polygon, 0, 4},
        {"pentagon", "Pentagon", {"polygon"}, T::Polygon, 0, 5},
        {"hexagon", "Hexagon", {"polygon"}, T::Polygon, 0, 6},
        {"octagon", "Octagon", {"polygon"}, T::Polygon, 0, 8},
        {"star", "Star", {"five point", "star", "spark"}, T::Star, 0, 5, 0.45},
        {"star-4", "4-point star", {"star", "sparkle", "spark"}, T::Star, 0, 4, 0.25},
        {"burst", "Burst", {"star", "sun", "sunburst", "explosion"}, T::Star, 0, 12, 0.58},
    };
    std::vector<LibraryItem> items;
    for (const BasicShape& s : shapes) {
        LibraryItem item;
        item.id = QStringLiteral("shape.") + QString::fromUtf8(s.id);
        item.label = QString::fromUtf8(s.label);
        item.keywords = s.keywords;
        item.section = QStringLiteral("shapes");
        item.group = QStringLiteral("Basic");
        // The build function owns this copy of the row, so it does not depend on the loop variable
        // when it is called later.
        const BasicShape shape = s;
        item.build = [shape](const Canvas& canvas) { return buildBasic(shape, canvas); };
        LibraryPreview p;
        // Mirrors the switch in buildBasic(), with a star as the fallback in both. Change them
        // together, or the preview will show another shape than the one inserted.
        switch (s.type) {
        case T::Rect: p = previewOf(QStringLiteral("rect")); break;
        case T::Ellipse: p = previewOf(QStringLiteral("ellipse")); break;
        case T::Polygon:
            p = previewOf(QStringLiteral("polygon"));
            p.sides = s.count;
            break;
        default:
            p = previewOf(QStringLiteral("star"));
            p.points = s.count;
            p.innerRatio = s.innerRatio;
            break;
        }
        item.preview = p;
        items.push_back(std::move(item));
    }
    return items;
}

// Same steps as basicShapeItems(), but the rows come from libraryShapes() and each one brings its
// own group and path.
std::vector<LibraryItem> pathShapeItems() {
    std::vector<LibraryItem> items;
    for (const LibraryShape& s : libraryShapes()) {
        LibraryItem item;
        item.id = QStringLiteral("shape.") + s.id;
        item.label = s.label;
        item.keywords = s.keywords;
        item.section = QStringLiteral("shapes");
        item.group = s.group;
        // The layer definition carries the bare shape id, while the library item adds the "shape."
        // prefix. The build function keeps its own copy of the definition.
        const model::ShapeDef def{s.id, s.label, s.path};
        item.build = [def](const Canvas& canvas) { return model::createPathLayer(canvas, def); };
        LibraryPreview p = previewOf(QStringLiteral("path"));
        p.path = s.path;
        item.preview = p;
        items.push_back(std::move(item));
    }
    return items;
}

// ---------------------------------------------------------------- lines

std::vector<LibraryItem> lineItems() {
    struct LineDef {
        const char* id;
        const char* label;
        QStringList keywords;
        // Head names go unchanged to the layer, the box height calculation and the preview. The
        // rows use "none", "triangle" and "open".
        const char* start;
        const char* end;
        bool dashed;
    };
    static const std::vector<LineDef> lines = {
        {"line", "Line", {"straight", "stroke"}, "none", "none", false},
        {"dashed", "Dashed line", {"dash", "dotted", "stroke"}, "none", "none", true},
        {"arrow", "Arrow", {"right", "direction"}, "none", "triangle", false},
        {"double-arrow", "Double arrow", {"two headed", "direction"}, "triangle", "triangle", false},
        {"open-arrow", "Open arrow", {"line", "right", "chevron"}, "none", "open", false},
        {"dot-line", "Dot line", {"dotted", "dots", "line"}, "none", "none", true},
    };
    std::vector<LibraryItem> items;
    for (const LineDef& d : lines) {
        LibraryItem item;
        item.id = QStringLiteral("line.") + QString::fromUtf8(d.id);
        item.label = QString::fromUtf8(d.label);
        item.keywords = d.keywords;
        item.section = QStringLiteral("lines");
        // Converted once here and copied into the build function, so the layer and the preview get
        // the same values.
        const QString label = item.label, start = QString::fromUtf8(d.start), end = QString::fromUtf8(d.end);
        const bool dashed = d.dashed;
        item.build = [label, start, end, dashed](const Canvas& canvas) {
            Layer l = model::createLineLayer(canvas, QStringLiteral("line"));
            l.name = label;
            l.startHead = start;
            l.endHead = end;
            l.dashed = dashed;
            // Heads need a taller box; keep it centred.
            l.height = model::lineBoxHeight(l.stroke.width, start, end);
            // Must follow the new height, since the factory's y was computed for the factory's own
            // height. On a canvas 1080 high, a box of 40 goes to y 520. The x position and the
            // width stay as the factory set them.
            l.y = roundHalfUp((canvas.height - l.height) / 2);
            return l;
        };
        LibraryPreview p = previewOf(QStringLiteral("line"));
        p.startHead = start;
        p.endHead = end;
        p.dashed = dashed;
        item.preview = p;
        items.push_back(std::move(item));
    }
    return items;
}

// ---------------------------------------------------------------- decorations

const QStringList& decorationGroupOrder() {
    // The names must match the group column of the table in decorationItems() exactly, as groups
    // are identified by their text.
    static const QStringList order{"Underlines", "Accents", "Arrows", "Doodles"};
    return order;
}

// Makes each decoration a path layer drawn by its stroke alone. Size, position and stroke width
// are worked out when build is called, from the canvas given then.
std::vector<LibraryItem> decorationItems() {
    struct DecorDef {
        const char* id;
        const char* label;
        const char* group;
        QStringList keywords;
        // Height divided by width: 0.22 is a flat underline, 2.5 a tall brace.
        double aspect;
        // Coordinates stay within 0 to 100 in both directions, even for flat decorations. The
        // proportions come from aspect, not from the path.
        const char* path;
    };
    static const std::vector<DecorDef> decor = {
        {"swoosh", "Swoosh underline", "Underlines", {"underline", "swash", "brush"}, 0.22,
         "M4 80 C30 20 70 10 96 40"},
        {"double-underline", "Double underline", "Underlines", {"underline", "emphasis", "two"}, 0.25,
         "M4 30 C35 10 65 10 96 25 M10 85 C38 65 62 65 90 80"},
        {"squiggle", "Squiggle", "Underlines", {"wave", "wiggle", "underline"}, 0.3,
         "M4 50 C15 5 25 5 35 50 C45 95 55 95 65 50 C75 5 85 5 96 50"},
        {"zigzag", "Zigzag", "Underlines", {"zig zag", "underline", "jagged"}, 0.25,
         "M4 90 L19 10 L34 90 L49 10 L64 90 L79 10 L96 90"},
        {"wavy-line", "Wavy line", "Underlines", {"wave", "water", "divider"}, 0.2,
         "M4 50 Q14 10 24 50 Q34 90 44 50 Q54 10 64 50 Q74 90 84 50 Q90 26 96 40"},
        {"loop-underline", "Loop underline", "Underlines", {"underline", "loop", "swirl"}, 0.35,
         "M4 60 C30 60 40 20 54 30 C68 40 50 70 44 54 C38 36 70 50 96 50"},
        {"circled", "Circle highlight", "Accents", {"circle", "highlight", "emphasis", "ring"}, 0.6,
         "M14 55 C10 20 80 6 92 40 C100 70 40 98 14 76 C4 66 12 40 40 22"},
        {"sparkle-lines", "Sparkle", "Accents", {"sparkle", "twinkle", "shine", "star"}, 1,
         "M50 4 L50 36 M50 64 L50 96 M4 50 L36 50 M64 50 L96 50"},
        {"shine", "Shine", "Accents", {"sun", "rays", "burst", "light"}, 1,
         "M50 4 L50 24 M50 76 L50 96 M4 50 L24 50 M76 50 L96 50 M17 17 L31 31 M69 69 L83 83 M83 17 L69 31 "
         "M31 69 L17 83"},
        {"emphasis-marks", "Emphasis marks", "Accents", {"surprise", "pop", "lines", "accent"}, 0.6,
         "M18 20 L34 70 M50 4 L50 62 M82 20 L66 70"},
        {"speed-lines", "Speed lines", "Accents", {"motion", "fast", "lines", "whoosh"}, 0.45,
         "M4 14 L70 14 M20 50 L96 50 M4 86 L60 86"},
        {"divider", "Diamond divider", "Accents", {"divider", "separator", "line", "ornament"}, 0.15,
         "M4 50 L38 50 M62 50 L96 50 M50 30 L60 50 L50 70 L40 50 Z"},
        {"corners", "Corner marks", "Accents", {"frame", "focus", "corners", "viewfinder"}, 0.75,
         "M4 30 L4 4 L30 4 M70 4 L96 4 L96 30 M96 70 L96 96 L70 96 M30 96 L4 96 L4 70"},
        {"curved-arrow", "Curved arrow", "Arrows", {"arrow", "hand drawn", "point", "curve"}, 0.7,
         "M6 92 C24 22 56 10 88 22 M70 6 L90 22 L74 42"},
        {"loop-arrow", "Loop arrow", "Arrows", {"arrow", "loop", "hand drawn", "swirl"}, 0.6,
         "M4 80 C26 80 36 20 52 34 C66 46 48 70 42 52 C36 32 66 22 92 28 M80 14 L94 28 L82 42"},
        {"straight-arrow", "Sketch arrow", "Arrows", {"arrow", "hand drawn", "right"}, 0.35,
         "M4 52 C30 48 60 50 92 50 M72 14 L94 50 L72 86"},
        {"scribble", "Scribble", "Doodles", {"scribble", "messy", "hand drawn"}, 0.45,
         "M6 70 C20 10 26 96 40 40 C50 6 56 94 70 36 C78 14 86 70 96 46"},
        {"brace", "Curly brace", "Doodles", {"bracket", "brace", "group"}, 2.5,
         "M70 4 C40 4 50 46 30 50 C50 54 40 96 70 96"},
        {"check", "Check mark", "Doodles", {"check", "tick", "done", "yes"}, 0.8, "M6 52 L36 90 L94 8"},
        {"cross-out", "Cross out", "Doodles", {"x", "no", "wrong", "cross"}, 1, "M8 8 L92 92 M92 8 L8 92"},
        {"heart-doodle", "Heart doodle", "Doodles", {"heart", "love", "hand drawn"}, 0.9,
         "M50 94 C20 72 4 50 10 26 C16 6 42 6 50 30 C58 6 84 6 90 26 C96 50 80 72 54 92"},
        {"star-doodle", "Star doodle", "Doodles", {"star", "hand drawn", "favorite"}, 0.95,
         "M50 4 L61 36 L96 37 L68 58 L78 94 L50 72 L22 94 L32 58 L4 37 L39 36 L50 4"},
        {"spiral", "Spiral", "Doodles", {"spiral", "swirl", "hypnotic"}, 1,
         "M52 50 C58 44 64 52 60 58 C54 66 40 62 42 50 C44 36 62 34 70 46 C80 62 62 80 44 76 C22 70 18 42 32 28 "
         "C46 14 76 16 90 36"},
    };
    std::vector<LibraryItem> items;
    for (const DecorDef& d : decor) {
        LibraryItem item;
        const QString id = QString::fromUtf8(d.id);
        item.id = QStringLiteral("decor.") + id;
        item.label = QString::fromUtf8(d.label);
        item.keywords = d.keywords;
        // Search words shared by all decorations, added to the row's own so that the table need
        // not repeat them.
        item.keywords << QStringLiteral("decoration") << QStringLiteral("doodle");
        item.section = QStringLiteral("decor");
        item.group = QString::fromUtf8(d.group);
        const QString label = item.label, path = QString::fromUtf8(d.path);
        const double aspect = d.aspect;
        item.build = [id, label, path, aspect](const Canvas& canvas) {
            const double m = std::min(canvas.width, canvas.height);
            // The longer side gets about 45 percent of the canvas's shorter side. On 1920 x 1080
            // the swoosh (0.22) is 486 wide and 107 high; the brace (2.5) is narrowed to 194 so
            // that its height comes to 485 instead of running far beyond that.
            const double w = aspect > 1 ? roundHalfUp(m * 0.45 / aspect) : roundHalfUp(m * 0.45);
            // The minimum of 8 keeps very flat decorations from collapsing on a small canvas. At
            // an aspect of 0.15 it takes effect once the width is below about 54.
            const double h = std::max(8.0, roundHalfUp(w * aspect));
            Layer l = model::createPathLayer(canvas, model::ShapeDef{QStringLiteral("decor.") + id, label, path});
            l.name = label;
            // The factory placed the layer for its own size, so the position is worked out again
            // from w and h. In the 1920 x 1080 example the swoosh lands at x 717, y 487.
            l.x = roundHalfUp((canvas.width - w) / 2);
            l.y = roundHalfUp((canvas.height - h) / 2);
            l.width = w;
            l.height = h;
            // The paths are pen strokes, many of them open. A visible fill would close each curve
            // with a straight edge and colour the inside.
            l.fill = Fill::solid(kTransparent);
            // Stroke width follows the canvas at 1.2 percent of its shorter side, 13 for 1080, and
            // never drops below 4.
            l.stroke = model::Stroke{true, kDark, std::max(4.0, roundHalfUp(m * 0.012)), model::Json::object()};
            l.shadow = model::Shadow{false, kTransparent, 0, 0, 0, model::Json::object()};
            return l;
        };
        LibraryPreview p = previewOf(QStringLiteral("path"));
        p.path = path;
        p.stroke = true;
        // The preview needs the aspect separately, because the path's 0 to 100 coordinates do not
        // reveal it.
        p.pathAspect = aspect;
        item.preview = p;
        items.push_back(std::move(item));
    }
    return items;
}

// ---------------------------------------------------------------- stickers

namespace {

struct Box {
    // Left, top, width and height on the sticker grid, not in canvas units.
    double x, y, w, h;
};

// One part of a sticker on its 400 x 400 grid.
struct StickerPart {
    // One struct serves every kind, and buildPart() reads just the fields that belong to the kind.
    // Prefer the helper functions below, which take exactly those fields as arguments.
    enum Kind { Rect, Ellipse, Star, Path, Line, Icon, Text } kind = Rect;
    QString color;
    Box box{0, 0, 0, 0};
    double stroke = 0;  // dark outline width on the grid; 0: none
    double radius = 0;  // rect
    int points = 5;     // star
    double innerRatio = 0.45;
    QString name;       // path: shape id; icon: icon name
    QString path;       // line
    double weight = 0;  // line width, icon stroke width, text weight
    QString text;
    QString family;
    double size = 0;
    // Centre of a text part on the grid. Text has no box of its own here, because its size is
    // known only after the font has been measured.
    double cx = 0, cy = 0;
    // Letter spacing in grid units, scaled with the text.
    double spacing = 0;
    // Left empty, text gets a line height of 1.05.
    std::optional<double> lineHeight;
};

// Sets what the kinds share. The helpers below call it and then add their own fields, so a field
// they do not mention keeps the default from StickerPart.
StickerPart part(StickerPart::Kind kind, QString color, Box b = {0, 0, 0, 0}, double stroke = 0) {
    StickerPart p;
    p.kind = kind;
    p.color = std::move(color);
    p.box = b;
    p.stroke = stroke;
    return p;
}

// The radius is in grid units, like the box. The LIVE pill has height 140 and radius 70, which
// makes its ends fully round.
StickerPart rectPart(QString color, Box b, double radius, double stroke = 0) {
    StickerPart p = part(StickerPart::Rect, std::move(color), b, stroke);
    p.radius = radius;
    return p;
}
StickerPart ellipsePart(QString color, Box b, double stroke = 0) {
    return part(StickerPart::Ellipse, std::move(color), b, stroke);
}
// Takes no outline width, so sticker stars are drawn without one.
StickerPart starPart(QString color, Box b, int points, double ratio) {
    StickerPart p = part(StickerPart::Star, std::move(color), b);
    p.points = points;
    p.innerRatio = ratio;
    return p;
}
// The shape is an id that buildPart() looks up with libraryShapePath(), so it must be one the
// shape library knows.
StickerPart shapePart(QString shape, QString color, Box b, double stroke = 0) {
    StickerPart p = part(StickerPart::Path, std::move(color), b, stroke);
    p.name = std::move(shape);
    return p;
}
// The colour ends up on the stroke and the fill stays transparent. The path uses coordinates from
// 0 to 100, and the box places it on the grid.
StickerPart linePart(QString color, double width, QString path, Box b) {
    StickerPart p = part(StickerPart::Line, std::move(color), b);
    p.weight = width;
    p.path = std::move(path);
    return p;
}
// The weight is the icon's stroke width, which buildPart() passes on without scaling.
StickerPart iconPart(QString icon, QString color, double weight, Box b) {
    StickerPart p = part(StickerPart::Icon, std::move(color), b);
    p.name = std::move(icon);
    p.weight = weight;
    return p;
}
// Position is given by the centre, so the text can change without new coordinates. Size and
// spacing are grid units; a line break in the text starts a new line.
StickerPart textPart(QString text, QString family, double weight, double size, QString color, double cx, double cy,
                     double spacing = 0, std::optional<double> lineHeight = std::nullopt) {
    StickerPart p = part(StickerPart::Text, std::move(color));
    p.text = std::move(text);
    p.family = std::move(family);
    p.weight = weight;
    p.size = size;
    p.cx = cx;
    p.cy = cy;
    p.spacing = spacing;
    p.lineHeight = lineHeight;
    return p;
}

struct StickerDef {
    const char* id;
    const char* label;
    QStringList keywords;
    // Listed from background to foreground; buildSticker() keeps this order in the group.
    std::vector<StickerPart> parts;
};

const std::vector<StickerDef>& stickerDefs() {
    // Built once, on the first call, and never changed afterwards. stickerItems() keeps pointers
    // to its elements, so the vector must stay static and must not grow later.
    static const std::vector<StickerDef> defs = [] {
        const QString yellow = "#facc15", red = "#ef4444";
        std::vector<StickerDef> d;
        d.push_back({"wow", "WOW bubble", {"wow", "comic", "speech", "shout", "pop"},
                     {shapePart("shout-bubble", yellow, {10, 10, 380, 380}, 8),
                      textPart("WOW!", "Bungee", 400, 70, kDark, 207, 177)}});
        d.push_back({"new-burst", "NEW burst", {"new", "badge", "starburst", "launch"},
                     {starPart(red, {0, 0, 400, 400}, 16, 0.8),
                      textPart("NEW", "Archivo Black", 400, 116, kLight, 200, 200)}});
        // A box less than 400 high is centred by hand: 90 above, 220 of shape and 90 below fill
        // the grid.
        d.push_back({"price-tag", "Price tag", {"price", "tag", "sale", "shop", "deal"},
                     {shapePart("price-tag", "#f97316", {0, 90, 400, 220}),
                      textPart("$9.99", "Anton", 400, 86, kLight, 252, 200)}});
        d.push_back({"sale-ribbon", "SALE ribbon", {"sale", "ribbon", "banner", "discount"},
                     {shapePart("flag-ribbon", "#dc2626", {0, 110, 400, 180}),
                      textPart("SALE", "Bungee", 400, 86, kLight, 176, 200)}});
        d.push_back({"heart-badge", "Heart badge", {"heart", "love", "like", "favorite"},
                     {ellipsePart("#ec4899", {0, 0, 400, 400}), shapePart("heart", kLight, {95, 100, 210, 210})}});
        d.push_back({"live", "LIVE pill", {"live", "stream", "broadcast", "on air"},
                     {rectPart(red, {0, 130, 400, 140}, 70), ellipsePart(kLight, {50, 178, 44, 44}),
                      textPart("LIVE", "Inter", 800, 84, kLight, 232, 200, 4)}});
        d.push_back({"thumbs-up", "Thumbs up", {"like", "approve", "good", "yes"},
                     {ellipsePart("#2563eb", {0, 0, 400, 400}), iconPart("ThumbsUp", kLight, 2.25, {90, 86, 220, 220})}});
        // The eyes mirror each other around the middle of the grid: the left one spans 122 to 166,
        // the right one 234 to 278. The mouth spans 100 to 300, so all three must move together.
        d.push_back({"smiley", "Smiley", {"smile", "happy", "face", "emoji"},
                     {ellipsePart(yellow, {8, 8, 384, 384}, 8), ellipsePart(kDark, {122, 118, 44, 70}),
                      ellipsePart(kDark, {234, 118, 44, 70}),
                      linePart(kDark, 22, "M6 10 C30 100 70 100 94 10", {100, 230, 200, 80})}});
        d.push_back({"swipe-up", "Swipe up", {"swipe", "story", "link", "up", "more"},
                     {rectPart(kLight, {0, 140, 400, 120}, 60, 6), iconPart("ChevronsUp", kDark, 2.5, {26, 160, 80, 80}),
                      textPart("SWIPE UP", "Inter", 800, 50, kDark, 236, 200, 2)}});
        {
            std::vector<StickerPart> parts{rectPart(kDark, {0, 145, 400, 110}, 55)};
            // Stars 60 wide at steps of 70 run from 30 to 370, which leaves 30 free at each end of
            // the bar. From y 170 to 230 they are also centred in the bar, which spans 145 to 255.
            for (double x : {30, 100, 170, 240, 310}) parts.push_back(starPart(yellow, {x, 170, 60, 60}, 5, 0.45));
            d.push_back({"five-stars", "Five stars", {"rating", "review", "stars", "5 stars"}, parts});
        }
        d.push_back({"hot", "Hot", {"hot", "fire", "trending", "flame"},
                     {ellipsePart("#f97316", {0, 0, 400, 400}), iconPart("Flame", kLight, 2.25, {100, 76, 200, 200}),
                      textPart("HOT", "Archivo Black", 400, 64, kLight, 200, 310)}});
        // The two-line text sets its own line height of 1.0 to sit a little tighter than the
        // default 1.05.
        d.push_back({"limited", "Limited edition", {"limited", "edition", "exclusive", "seal", "badge"},
                     {shapePart("seal", "#1e3a8a", {0, 0, 400, 400}),
                      textPart("LIMITED\nEDITION", "Oswald", 700, 64, kLight, 200, 200, 3, 1.0)}});
        d.push_back({"sparkles", "Sparkles", {"sparkle", "shine", "magic", "stars", "new"},
                     {starPart(yellow, {30, 110, 230, 260}, 4, 0.25), starPart(yellow, {250, 30, 120, 140}, 4, 0.25),
                      starPart(yellow, {280, 250, 80, 92}, 4, 0.25)}});
        d.push_back({"done", "Done check", {"check", "done", "complete", "yes", "success"},
                     {ellipsePart("#16a34a", {0, 0, 400, 400}), iconPart("Check", kLight, 3, {80, 80, 240, 240})}});
        d.push_back({"click-here", "Click here", {"click", "arrow", "button", "here", "cta"},
                     {shapePart("block-arrow-right", "#8b5cf6", {0, 90, 400, 220}),
                      textPart("CLICK", "Inter", 800, 64, kLight, 168, 200, 2)}});
        d.push_back({"omg", "OMG bubble", {"omg", "wow", "think", "bubble", "comic"},
                     {shapePart("thought-bubble", "#f472b6", {0, 0, 400, 400}),
                      textPart("OMG", "Bungee", 400, 96, kLight, 205, 190)}});
        return d;
    }();
    return defs;
}

// Scales an outline from the grid to the canvas. With k at 1.08 a width of 8 becomes 9; the
// minimum of 1 keeps a requested outline visible on a small canvas. A width of 0 gives a disabled
// stroke instead of a thin one.
model::Stroke partStroke(double stroke, double k) {
    if (stroke > 0) return model::Stroke{true, kDark, std::max(1.0, roundHalfUp(stroke * k)), model::Json::object()};
    return model::Stroke{false, kDark, 0, model::Json::object()};
}

// Makes the canvas layer for one part. A grid coordinate v becomes ox + v * k across and oy + v *
// k down, while sizes are multiplied by k alone. The switch picks the factory and the kind's own
// fields; the code after it places and colours everything except text.
Layer buildPart(const StickerPart& part, const Canvas& canvas, double k, double ox, double oy) {
    Layer l;
    switch (part.kind) {
    case StickerPart::Rect:
        l = model::createRectLayer(canvas);
        l.name = QStringLiteral("Shape");
        // A radius is a length on the grid, so it scales with the box. Otherwise rounded ends
        // would turn square or bulge as the canvas size changes.
        l.cornerRadius = part.radius * k;
        break;
    case StickerPart::Ellipse:
        l = model::createEllipseLayer(canvas);
        l.name = QStringLiteral("Circle");
        break;
    case StickerPart::Star:
        l = model::createStarLayer(canvas);
        l.name = QStringLiteral("Star");
        l.points = part.points;
        l.innerRatio = part.innerRatio;
        break;
    case StickerPart::Path:
        l = model::createPathLayer(canvas, model::ShapeDef{part.name, QStringLiteral("Shape"),
                                                           libraryShapePath(part.name)});
        l.name = QStringLiteral("Shape");
        break;
    case StickerPart::Line:
        l = model::createPathLayer(canvas, model::ShapeDef{QStringLiteral("sticker-line"), QStringLiteral("Line"),
                                                           part.path});
        l.name = QStringLiteral("Line");
        break;
    case StickerPart::Icon:
        l = model::createIconLayer(canvas, part.name);
        l.name = QStringLiteral("Icon");
        // Passed on as given, not multiplied by k as other widths are. Zero or less falls back to
        // 2.
        l.iconStrokeWidth = part.weight > 0 ? part.weight : 2;
        break;
    case StickerPart::Text: {
        // The heading preset is just a starting point: font, alignment, fill, stroke and shadow
        // are all overridden so that the sticker looks as its table says.
        l = model::createTextLayer(canvas, model::TextPreset::Heading);
        l.name = QStringLiteral("Text");
        l.text = part.text;
        l.font.family = part.family;
        l.font.weight = part.weight;
        l.font.size = part.size * k;
        l.font.lineHeight = part.lineHeight.value_or(1.05);
        l.font.letterSpacing = part.spacing * k;
        l.font.italic = false;
        l.align = QStringLiteral("center");
        l.autoWidth = true;
        l.fill = Fill::solid(part.color);
        l.stroke.enabled = false;
        l.shadow.enabled = false;
        // Measures the text, so it must come after the text and every font setting, and before the
        // position, which needs the resulting width and height.
        model::fitTextBox(l);
        // Puts the middle of the fitted box on the part's centre point. The early return is needed
        // because the code below would overwrite this with the part's empty box.
        l.x = roundHalfUp(ox + part.cx * k - l.width / 2);
        l.y = roundHalfUp(oy + part.cy * k - l.height / 2);
        return l;
    }
    }
    // Each value is rounded separately. On 1920 x 1080, with ox 744 and k 1.08, the WOW bubble's
    // left edge of 10 becomes 755 and its width of 380 becomes 410.
    l.x = roundHalfUp(ox + part.box.x * k);
    l.y = roundHalfUp(oy + part.box.y * k);
    l.width = roundHalfUp(part.box.w * k);
    l.height = roundHalfUp(part.box.h * k);
    // Switches off whatever shadow the factory gave, so the parts of a sticker do not cast shadows
    // on one another.
    l.shadow.enabled = false;
    // A line part has its colour on the stroke and nothing inside. The smiley's mouth, 22 wide on
    // the grid, becomes 24 at k 1.08; without the transparent fill it would be a solid shape.
    if (part.kind == StickerPart::Line) {
        l.fill = Fill::solid(kTransparent);
        l.stroke = model::Stroke{true, part.color, std::max(1.0, roundHalfUp(part.weight * k)), model::Json::object()};
    } else {
        l.fill = Fill::solid(part.color);
        l.stroke = partStroke(part.stroke, k);
    }
    return l;
}

Layer buildSticker(const StickerDef& def, const Canvas& canvas) {
    // Asks for the fonts before any part is built, because buildPart() measures text and the
    // result depends on the font in use.
    for (const StickerPart& part : def.parts)
        if (part.kind == StickerPart::Text) engine::loadFont(part.family);
    // The 400-unit grid is made to cover 40 percent of the canvas's shorter side. For 1920 x 1080
    // that gives k = 1.08 and a square of 432.
    const double k = std::min(canvas.width, canvas.height) * 0.4 / 400;
    // Top left corner of the centred square: 744 and 324 in the same example.
    const double ox = (canvas.width - 400 * k) / 2;
    const double oy = (canvas.height - 400 * k) / 2;
    // The parts become separate layers, joined in one group that carries the sticker's label as
    // its name.
    model::LayerList parts;
    for (const StickerPart& part : def.parts)
        parts.push_back(std::make_shared<const Layer>(buildPart(part, canvas, k, ox, oy)));
    return model::makeGroupLayer(parts, QString::fromUtf8(def.label));
}

}  // namespace

std::vector<LibraryItem> stickerItems() {
    std::vector<LibraryItem> items;
    for (const StickerDef& def : stickerDefs()) {
        LibraryItem item;
        item.id = QStringLiteral("sticker.") + QString::fromUtf8(def.id);
        item.label = QString::fromUtf8(def.label);
        item.keywords = def.keywords;
        item.keywords << QStringLiteral("sticker");
        item.section = QStringLiteral("stickers");
        // Points into the static table instead of copying the definition with all its parts. This
        // is valid because stickerDefs() returns the same unchanging vector for the whole run.
        const StickerDef* d = &def;
        item.build = [d](const Canvas& canvas) { return buildSticker(*d, canvas); };
        // Stickers combine several layers, so the preview does not describe a single shape as the
        // other catalogues do; it just sets the kind and a square aspect.
        LibraryPreview p = previewOf(QStringLiteral("image"));
        p.aspect = QStringLiteral("square");
        item.preview = p;
        items.push_back(std::move(item));
    }
    return items;
}

const QStringList& shapeGroupOrder() {
    // "Basic" is the group that basicShapeItems() assigns; path shapes take their group from
    // libraryShapes(). The names here must be spelled the same as there.
    static const QStringList order{"Basic",   "Geometric", "Symbols",         "Frames",
                                   "Callouts", "Arrows",   "Badges & stamps", "Organic"};
    return order;
}

}  // namespace tovasco::ui
