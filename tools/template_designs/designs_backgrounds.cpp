// Backgrounds: seamless loops of soft shapes and moving gradients. Every
// motion runs a whole number of times over the frame, so the last moment
// meets the first.

#include "design_kit.h"

namespace tovasco::designs {

using model::Canvas;
using model::Easing;

namespace {

// Sine in-out slows down at both ends, so a motion that runs out and back turns round without a
// jerk.
Easing smooth() { return Easing::preset(QStringLiteral("sine-in-out")); }

// A back-and-forth drift by (dx, dy) that takes `halfMs` each way.
void drift(Layer& layer, double dx, double dy, double halfMs, double startMs = 0) {
    // The motion starts from wherever the layer was placed, so a layer must have its final
    // position first. One round trip takes 2 * halfMs, and that must divide the frame length: 1500
    // gives 3000 ms, which fits a 6000 ms frame twice.
    loop(block(layer, QStringLiteral("position"), base(), offset(xy(dx, dy)), startMs, halfMs, smooth()));
}

Design floatingShapes() {
    const Canvas c = canvasOf(1080, 1080);
    std::vector<Layer> l;
    struct Piece {
        const char* kind;
        double cx, cy, side;
        const char* color;
        double dx, dy, halfMs, turn;
    };
    // Each halfMs here is 1000, 1500 or 3000, which makes three, two or one round trips in the
    // 6000 ms frame. A value such as 2000 would leave the shape mid-way when the loop restarts.
    const Piece pieces[] = {
        {"circle", 220, 240, 260, "#fda4af", 30, 50, 1500, 0},     {"star", 800, 210, 220, "#fcd34d", -20, 40, 3000, 0},
        {"pill", 560, 560, 300, "#93c5fd", 40, -30, 1500, 20},    {"ring", 860, 780, 240, "#a7f3d0", -40, -30, 3000, 0},
        {"polygon", 240, 820, 230, "#c4b5fd", 35, -45, 1500, 0},  {"circle", 900, 470, 110, "#fdba74", -30, 40, 1000, 0},
        {"star", 420, 130, 110, "#f9a8d4", 30, 30, 1000, 0},      {"circle", 560, 960, 90, "#fde68a", 25, -35, 1500, 0},
    };
    for (const Piece& p : pieces) {
        const QString kind = QString::fromLatin1(p.kind);
        const QString color = QString::fromLatin1(p.color);
        Layer layer;
        // Circles, stars and polygons are placed by their centre, but rect() and shape() take a
        // top-left corner, hence the subtractions. The pill is 0.4 of its side high with a radius
        // of half that: side 300 at centre 560, 560 becomes a 300 by 120 box at 410, 500 with
        // radius 60. An unknown kind ends up as a ring.
        if (kind == QLatin1String("circle")) layer = ellipse(c, QStringLiteral("Circle"), p.cx, p.cy, p.side, p.side, solid(color));
        else if (kind == QLatin1String("star")) layer = star(c, QStringLiteral("Star"), p.cx, p.cy, p.side, 5, 0.5, solid(color));
        else if (kind == QLatin1String("polygon")) layer = polygon(c, QStringLiteral("Triangle"), p.cx, p.cy, p.side, 3, solid(color));
        else if (kind == QLatin1String("pill"))
            layer = rect(c, QStringLiteral("Pill"), p.cx - p.side / 2, p.cy - p.side / 5, p.side, p.side * 0.4, solid(color),
                         p.side * 0.2);
        else layer = shape(c, QStringLiteral("ring"), p.cx - p.side / 2, p.cy - p.side / 2, p.side, p.side, solid(color));
        layer.rotation = p.turn;
        drift(layer, p.dx, p.dy, p.halfMs);
        // These turn one way without coming back, so they must end on a pose that looks like the
        // start. A five-pointed star repeats every 360 / 5 = 72 degrees and a triangle every 120.
        // The turn lasts the whole 6000 ms, and a different number of points needs a different
        // angle.
        if (kind == QLatin1String("star") || kind == QLatin1String("polygon"))
            loop(block(layer, QStringLiteral("rotation"), base(), offset(kind == QLatin1String("star") ? 72 : 120), 0, 6000,
                       Easing::preset(QStringLiteral("linear"))),
                 false);
        else if (kind == QLatin1String("pill"))
            loop(block(layer, QStringLiteral("rotation"), base(), offset(-12), 0, 1500, smooth()));
        else loop(block(layer, QStringLiteral("scale"), base(), offset(1.08), 0, p.halfMs, smooth()));
        // The vector stores its own copy, so rotation and motion blocks have to be set on the
        // local layer before this.
        l.push_back(layer);
    }
    return design(QStringLiteral("floating-shapes"), QStringLiteral("Floating shapes"), c,
                  {frame(QStringLiteral("Shapes"), 6000, solid(QStringLiteral("#fff7f0")), std::move(l))}, 0);
}

// Builds the value a gradient animation moves towards, as flat keys: n, angle, then c0, o0, c1, o1
// and so on. Stops are spread evenly, so three colours land at 0, 0.5 and 1. A single colour gets
// offset 0, which avoids dividing by zero, and an empty list gives n = 0 with no stops.
Json gradientValue(double angle, const std::vector<QString>& colors) {
    Json g{{"n", int(colors.size())}, {"angle", angle}};
    for (std::size_t k = 0; k < colors.size(); ++k) {
        g["c" + std::to_string(k)] = colors[k].toStdString();
        g["o" + std::to_string(k)] = colors.size() > 1 ? double(k) / double(colors.size() - 1) : 0.0;
    }
    return g;
}

Design gradientSunset() {
    const Canvas c = canvasOf(1080, 1080);
    std::vector<Layer> l;
    Layer sky = rect(c, QStringLiteral("Sky"), 0, 0, 1080, 1080,
                     linear(180, {{QStringLiteral("#ff9a8b"), 0}, {QStringLiteral("#ff6a88"), 0.5}, {QStringLiteral("#7b2ff7"), 1}}));
    // The target has three colours, so its even offsets of 0, 0.5 and 1 match the sky's own stops;
    // only the colours and the angle, 180 to 200, change. Out and back takes 8000 ms, the whole
    // frame.
    loop(block(sky, QStringLiteral("gradient"), base(),
               absolute(gradientValue(200, {QStringLiteral("#ffc371"), QStringLiteral("#ff5f6d"), QStringLiteral("#5b21b6")})), 0,
               4000, smooth()));
    l.push_back(sky);
    Layer sunLayer = ellipse(c, QStringLiteral("Sun"), 540, 640, 380, 380,
                             linear(180, {{QStringLiteral("#fff3c4"), 0}, {QStringLiteral("#ffb45e"), 1}}));
    shadow(sunLayer, QStringLiteral("#ffd27acc"), 90, 0);
    drift(sunLayer, 0, -60, 4000);
    l.push_back(sunLayer);
    Layer glowA = ellipse(c, QStringLiteral("Warm glow"), 200, 260, 640, 640, solid(QStringLiteral("#ffd6a5")));
    glowA.blur = 80;
    glowA.opacity = 0.55;
    drift(glowA, 120, 60, 4000);
    l.push_back(glowA);
    Layer glowB = ellipse(c, QStringLiteral("Violet glow"), 880, 900, 700, 700, solid(QStringLiteral("#c084fc")));
    glowB.blur = 90;
    glowB.opacity = 0.5;
    drift(glowB, -140, -40, 2000);
    l.push_back(glowB);
    // Bands of the sea in front of the sun's lower half.
    for (int i = 0; i < 4; ++i) {
        // Bands start every 90 but get 6 thinner each time, so the gaps grow: 760 to 850, 850 to
        // 934, 940 to 1018, then 1030 to 1102, which runs past the canvas edge at 1080. The first
        // band hides the sun's bottom edge, which moves between 830 and 770.
        Layer band = rect(c, QStringLiteral("Sea band"), 0, 760 + i * 90, 1080, 90 - i * 6,
                          solid(QString::fromLatin1(i % 2 ? "#5b21b6cc" : "#7c3aedb3")));
        loop(block(band, QStringLiteral("position"), base(), offset(xy(0, i % 2 ? -8 : 8)), 0, 2000, smooth()));
        l.push_back(band);
    }
    return design(QStringLiteral("gradient-sunset"), QStringLiteral("Sunset gradient loop"), c,
                  {frame(QStringLiteral("Sunset"), 8000, solid(QStringLiteral("#ff6a88")), std::move(l))}, 0);
}

Design gradientAurora() {
    const Canvas c = canvasOf(1080, 1920);
    std::vector<Layer> l;
    struct Veil {
        double cx, cy, w, h;
        const char* color;
        double dx, dy, halfMs, turn;
    };
    const Veil veils[] = {{300, 520, 900, 520, "#22d3ee", 160, 80, 3000, -20}, {780, 900, 900, 600, "#34d399", -180, -60, 1500, 25},
                          {420, 1300, 1000, 560, "#818cf8", 140, -100, 3000, -10}, {820, 1640, 760, 520, "#2dd4bf", -120, 60, 1500, 15}};
    for (const Veil& v : veils) {
        Layer veil = ellipse(c, QStringLiteral("Aurora veil"), v.cx, v.cy, v.w, v.h, solid(QString::fromLatin1(v.color)));
        veil.blur = 110;
        veil.opacity = 0.7;
        veil.rotation = v.turn;
        // Screen blending only lightens, so veils brighten where they cross and never darken the
        // night sky behind them.
        veil.blendMode = QStringLiteral("screen");
        drift(veil, v.dx, v.dy, v.halfMs);
        loop(block(veil, QStringLiteral("rotation"), base(), offset(10), 0, v.halfMs, smooth()));
        l.push_back(veil);
    }
    for (int i = 0; i < 7; ++i) {
        // The remainders scatter the stars the same way on each run, with x from 140 to 959 and y
        // from 180 to 1739. Star 4, for example, lands at 688, 1232.
        const double x = 140 + (i * 137) % 820, y = 180 + (i * 263) % 1560;
        Layer s = star(c, QStringLiteral("Star"), x, y, i % 3 == 0 ? 26 : 16, 4, 0.3, solid(QStringLiteral("#e0f2fe")));
        // Twinkles that all start with the loop, half of them fading the other way.
        loop(block(s, QStringLiteral("opacity"), absolute(i % 2 ? 1 : 0.25), absolute(i % 2 ? 0.25 : 1), 0, 1500, smooth()));
        l.push_back(s);
    }
    return design(QStringLiteral("gradient-aurora"), QStringLiteral("Aurora gradient loop"), c,
                  {frame(QStringLiteral("Aurora"), 6000, linear(180, {{QStringLiteral("#020617"), 0}, {QStringLiteral("#0f172a"), 0.6}, {QStringLiteral("#1e1b4b"), 1}}),
                         std::move(l))},
                  0);
}

}  // namespace

// The builders are local to this file, so a new background is reachable only once it is listed
// here.
DesignList backgroundDesigns() { return {floatingShapes(), gradientSunset(), gradientAurora()}; }

}  // namespace tovasco::designs
