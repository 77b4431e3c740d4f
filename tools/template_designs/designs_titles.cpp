// Video titles: logo reveals, outros, kinetic titles, lower thirds and
// studio openers.

#include "design_kit.h"

namespace tovasco::designs {

using model::Canvas;
using model::Easing;

namespace {

// Fully transparent fill for shapes that show just their outline, or that take up room in a group
// without being seen.
const QString kClear = QStringLiteral("#00000000");

// Builds a move that starts at 0 with a fixed sine-in-out easing. The duration is taken as given
// and not checked against the frame, so callers pass the same number to both: 5000 with a 5000
// frame, 3500 with a 3500 one.
model::CameraMove camera(const QString& presetName, double strength, double durationMs) {
    model::CameraMove move;
    move.preset = presetName;
    move.strength = strength;
    move.startMs = 0;
    move.durationMs = durationMs;
    move.easing = Easing::preset(QStringLiteral("sine-in-out"));
    return move;
}

// ---------------------------------------------------------------- stills

Design logoReveal() {
    const Canvas c = canvasOf(1080, 1080);
    const QString gold = QStringLiteral("#f5c66b"), paper = QStringLiteral("#f7f3ea");
    std::vector<Layer> l;
    // Both gradient stops use the same gold and differ just in alpha, 2e to 00, so the glow thins
    // out without shifting towards another colour. The radius of 0.5 makes it run out at the
    // circle's edge.
    l.push_back(ellipse(c, QStringLiteral("Glow"), 540, 430, 900, 900,
                        radial(0.5, 0.5, 0.5, {{QStringLiteral("#f5c66b2e"), 0}, {QStringLiteral("#f5c66b00"), 1}})));
    Layer mark = polygon(c, QStringLiteral("Mark"), 540, 420, 300, 6,
                         linear(135, {{QStringLiteral("#ffe3a3"), 0}, {QStringLiteral("#d99a2b"), 1}}));
    // A hexagon looks the same after every 60 degrees, so a turn of 30 is the one that swaps its
    // corners and flat sides at the top.
    mark.rotation = 30;
    l.push_back(mark);
    l.push_back(icon(c, QStringLiteral("Sun"), 540, 420, 150, QStringLiteral("#1b1a17"), false, 2.2));
    // The x of 554 is the canvas middle, 540, plus 14, half of the letter spacing of 28. Spacing
    // after the last letter widens the text on the right, and the shift brings the visible letters
    // back to the centre.
    l.push_back(text(c, QStringLiteral("Wordmark"), QStringLiteral("LUMEN"),
                     look(QStringLiteral("Montserrat"), 700, 110, paper, QStringLiteral("center"), 1.0, 28), 554, 640));
    // Built before the two rules because they read its measured box, though it joins the list
    // after them. Its x is 540 plus 3, half of the spacing of 6, as with the wordmark.
    Layer tag = text(c, QStringLiteral("Tagline"), QStringLiteral("LIGHT FOR EVERY IDEA"),
                     look(QStringLiteral("Montserrat"), 500, 26, gold, QStringLiteral("center"), 1.2, 6), 543, 800);
    // Here tag.x is the left edge of the measured text, not the centre of 543 passed in. Starting
    // 130 before it with a length of 100 leaves a gap of 30, which the right rule mirrors, so a
    // new tagline keeps both gaps.
    l.push_back(line(c, QStringLiteral("Rule left"), tag.x - 130, tag.y + tag.height / 2, 100, 2, gold));
    l.push_back(line(c, QStringLiteral("Rule right"), tag.x + tag.width + 30, tag.y + tag.height / 2, 100, 2, gold));
    l.push_back(tag);
    return design(QStringLiteral("logo-reveal"), QStringLiteral("Logo reveal"), c,
                  {frame(QStringLiteral("Logo"), 3000, solid(QStringLiteral("#1b1a17")), std::move(l))});
}

Design thankYou() {
    const Canvas c = canvasOf(1920, 1080);
    const QString ink = QStringLiteral("#f8fafc"), red = QStringLiteral("#ef4444");
    std::vector<Layer> l;
    l.push_back(text(c, QStringLiteral("Kicker"), QStringLiteral("SEE YOU NEXT FRIDAY"),
                     look(QStringLiteral("Outfit"), 700, 34, QStringLiteral("#94a3b8"), QStringLiteral("left"), 1.2, 8), 150, 170));
    // The line break is written into the string, so no wrap width is needed. The subline hangs
    // from bottom(head), while the button below stays at y 760 whatever the headline's height.
    Layer head = text(c, QStringLiteral("Headline"), QStringLiteral("Thanks for\nwatching!"),
                      look(QStringLiteral("Outfit"), 800, 150, ink, QStringLiteral("left"), 1.0), 144, 230);
    l.push_back(head);
    l.push_back(text(c, QStringLiteral("Subline"), QStringLiteral("New design tutorials every week."),
                     look(QStringLiteral("Outfit"), 400, 44, QStringLiteral("#cbd5e1"), QStringLiteral("left")), 150, bottom(head) + 40));
    // The radius of 55 is half the height of 110, which rounds the ends into a full pill. The
    // button's middle is 760 + 55 = 815, the y given to the bell icon.
    l.push_back(rect(c, QStringLiteral("Subscribe"), 150, 760, 420, 110, solid(red), 55));
    l.push_back(icon(c, QStringLiteral("Bell"), 220, 815, 46, QStringLiteral("#ffffff"), false, 2.5));
    l.push_back(text(c, QStringLiteral("Subscribe label"), QStringLiteral("Subscribe"),
                     look(QStringLiteral("Outfit"), 700, 44, QStringLiteral("#ffffff"), QStringLiteral("left")), 262, 787));
    // What differs between the two video cards. Positions inside a card are written relative to y,
    // so moving a card means changing that one number. The strings are plain char pointers,
    // converted to QString in the loop.
    struct Card {
        double y;
        const char* title;
        const char* length;
        const char* from;
        const char* to;
    };
    // Cards are 340 high, so they cover 170 to 510 and 570 to 910 with 60 between them. A third at
    // the same step would start at 970 and run past the canvas bottom at 1080.
    const Card cards[] = {{170, "Colour basics in 8 minutes", "8:12", "#6366f1", "#ec4899"},
                          {570, "Type pairing, made simple", "11:40", "#14b8a6", "#3b82f6"}};
    for (const Card& card : cards) {
        Layer box = rect(c, QStringLiteral("Up next"), 1080, card.y, 690, 340,
                         linear(135, {{QString::fromLatin1(card.from), 0}, {QString::fromLatin1(card.to), 1}}), 28);
        shadow(box, QStringLiteral("#00000066"), 50, 20);
        l.push_back(box);
        // The card spans x 1080 to 1770, so 1425 is its middle. The play icon on top is centred 5
        // further right.
        l.push_back(ellipse(c, QStringLiteral("Play disc"), 1425, card.y + 140, 120, 120, solid(QStringLiteral("#ffffff33"))));
        l.push_back(icon(c, QStringLiteral("Play"), 1430, card.y + 140, 56, QStringLiteral("#ffffff"), true));
        // Titles are decoded as UTF-8, so they may hold characters beyond ASCII; the lengths and
        // colours are plain ASCII and go through fromLatin1. The title starts 40 inside the card's
        // left edge, and the length ends 40 inside the right one, at 1730.
        l.push_back(text(c, QStringLiteral("Video title"), QString::fromUtf8(card.title),
                         look(QStringLiteral("Outfit"), 600, 36, QStringLiteral("#ffffff"), QStringLiteral("left")), 1120, card.y + 262));
        l.push_back(text(c, QStringLiteral("Video length"), QString::fromLatin1(card.length),
                         look(QStringLiteral("Outfit"), 600, 28, QStringLiteral("#ffffffcc"), QStringLiteral("right")), 1730, card.y + 30));
    }
    return design(QStringLiteral("thank-you"), QStringLiteral("Thank-you outro"), c,
                  {frame(QStringLiteral("Outro"), 3000, linear(135, {{QStringLiteral("#0f172a"), 0}, {QStringLiteral("#1e293b"), 1}}),
                         std::move(l))});
}

// ---------------------------------------------------------------- Kinetic Type

Design snappyTextStretch() {
    const Canvas c = canvasOf(1080, 1080);
    const QString ink = QStringLiteral("#111111"), yellow = QStringLiteral("#ffe14d");
    std::vector<Layer> l;
    // The ink band is what makes the subtitle readable, since both the subtitle and the page are
    // yellow. It therefore wipes in at 0, ahead of the subtitle at 600, and goes into the list
    // first so that it lies behind.
    Layer band = rect(c, QStringLiteral("Band"), 0, 700, 1080, 150, solid(ink));
    preset(band, QStringLiteral("wipe-in"), 0);
    l.push_back(band);
    Layer title = text(c, QStringLiteral("Title"), QStringLiteral("SNAP\nBACK"),
                       look(QStringLiteral("Anton"), 400, 270, ink, QStringLiteral("center"), 0.95), 540, 130);
    // Three effects in sequence on one layer: the letters arrive from 150, the whole title
    // squashes at 1500, and the exit is tied to 3500, the frame's length. The entrance needs to be
    // over before the second squash starts.
    preset(title, QStringLiteral("letter-squash"), 150);
    preset(title, QStringLiteral("squash"), 1500);
    presetOut(title, QStringLiteral("pop-out"), 3500);
    l.push_back(title);
    Layer sub = text(c, QStringLiteral("Subtitle"), QStringLiteral("EPISODE 04 · THE COMEBACK"),
                     look(QStringLiteral("Inter"), 800, 40, yellow, QStringLiteral("center"), 1.2, 6), 540, 752);
    preset(sub, QStringLiteral("track-in"), 600);
    // Set 100 earlier than the other exits, so the subtitle goes just ahead of the title, spark
    // and dot.
    presetOut(sub, QStringLiteral("fade-out"), 3400);
    l.push_back(sub);
    Layer spark = star(c, QStringLiteral("Spark"), 880, 150, 130, 4, 0.22, solid(ink));
    preset(spark, QStringLiteral("pop-in"), 900);
    // The loop is started 400 after the pop-in, so the spark appears before it begins to turn. The
    // dot below follows the same pattern, with its bounce 700 after its entrance.
    preset(spark, QStringLiteral("spin-loop"), 1300);
    presetOut(spark, QStringLiteral("pop-out"), 3500);
    l.push_back(spark);
    Layer dot = ellipse(c, QStringLiteral("Dot"), 190, 960, 70, 70, solid(ink));
    preset(dot, QStringLiteral("pop-in"), 1000);
    preset(dot, QStringLiteral("bounce"), 1700);
    presetOut(dot, QStringLiteral("pop-out"), 3500);
    l.push_back(dot);
    return design(QStringLiteral("snappy-text-stretch"), QStringLiteral("Snappy text stretch"), c,
                  {frame(QStringLiteral("Title"), 3500, solid(yellow), std::move(l))}, 2300);
}

Design blurryTextSpin() {
    const Canvas c = canvasOf(1080, 1080);
    const QString white = QStringLiteral("#ffffff");
    std::vector<Layer> l;
    Layer halo = ellipse(c, QStringLiteral("Halo"), 540, 520, 760, 760,
                         radial(0.5, 0.5, 0.5, {{QStringLiteral("#f0abfc66"), 0}, {QStringLiteral("#f0abfc00"), 1}}));
    preset(halo, QStringLiteral("breathe"), 0);
    l.push_back(halo);
    Layer title = text(c, QStringLiteral("Title"), QStringLiteral("DREAM\nLOUDER"),
                       look(QStringLiteral("Syne"), 800, 128, white, QStringLiteral("center"), 0.95), 540, 360);
    // The entrance is built from four blocks on separate properties, all from 0, so they play
    // together. The title starts 200 degrees off its own angle, at scale 0.4, blurred and
    // invisible. Ending on base() returns it to the layer's own values, so those can be edited
    // without touching the blocks.
    block(title, QStringLiteral("rotation"), offset(-200), base(), 0, 1100, Easing::preset(QStringLiteral("expo-out")));
    block(title, QStringLiteral("scale"), absolute(0.4), base(), 0, 1100, Easing::preset(QStringLiteral("expo-out")));
    block(title, QStringLiteral("blur"), absolute(40), absolute(0), 0, 900, Easing::preset(QStringLiteral("cubic-out")));
    // Given 300 against the 1100 of the spin, so the title is already opaque while it is still
    // turning and blurred; a longer fade would hide much of the motion.
    block(title, QStringLiteral("opacity"), absolute(0), base(), 0, 300, Easing::preset(QStringLiteral("sine-out")));
    presetOut(title, QStringLiteral("blur-out"), 3500);
    l.push_back(title);
    Layer sub = text(c, QStringLiteral("Subtitle"), QStringLiteral("A short film by Ana Ribeiro"),
                     look(QStringLiteral("Inter"), 500, 40, QStringLiteral("#f5d0fe")), 540, 720);
    preset(sub, QStringLiteral("focus-in"), 900);
    presetOut(sub, QStringLiteral("blur-out"), 3400);
    l.push_back(sub);
    for (int i = 0; i < 3; ++i) {
        // The nested choices place the sparkles at 200,240, then 880,300, then 820,880, with the
        // middle one 90 wide and the others 60. A fourth pass would land on the third position
        // again.
        Layer s = star(c, QStringLiteral("Sparkle %1").arg(i + 1), i == 0 ? 200 : i == 1 ? 880 : 820, i == 0 ? 240 : i == 1 ? 300 : 880,
                       i == 1 ? 90 : 60, 4, 0.22, solid(QStringLiteral("#fdf4ff")));
        // Entrances step by 150, at 700, 850 and 1000. Breathing uses the same step from 1500, so
        // it begins 800 after the entrance for all three.
        preset(s, QStringLiteral("spin-in"), 700 + i * 150);
        preset(s, QStringLiteral("breathe"), 1500 + i * 150);
        presetOut(s, QStringLiteral("fade-out"), 3500);
        l.push_back(s);
    }
    return design(QStringLiteral("blurry-text-spin"), QStringLiteral("Blurry text spin"), c,
                  {frame(QStringLiteral("Title"), 3500, linear(160, {{QStringLiteral("#4c1d95"), 0}, {QStringLiteral("#1e1b4b"), 1}}),
                         std::move(l))},
                  2200);
}

Design lowerThird() {
    const Canvas c = canvasOf(1920, 1080);
    const QString white = QStringLiteral("#ffffff"), accent = QStringLiteral("#22c55e");
    std::vector<Layer> l;
    // A soft studio backdrop stands in for the footage the title goes over.
    l.push_back(ellipse(c, QStringLiteral("Backdrop light"), 1400, 380, 1400, 1100,
                        radial(0.5, 0.5, 0.5, {{QStringLiteral("#64748b66"), 0}, {QStringLiteral("#64748b00"), 1}})));
    // Out-of-focus lights of the room behind the speaker.
    const struct {
        double cx, cy, side;
        const char* color;
    } lights[] = {{1500, 260, 220, "#fbbf2455"}, {1690, 520, 160, "#f472b644"}, {1260, 470, 120, "#60a5fa44"},
                  {1800, 220, 90, "#fde68a66"}};
    // The struct has no name, so auto is needed to refer to an element. The table order is the
    // order in which the lights are added, all behind the name plate.
    for (const auto& light : lights) {
        Layer bokeh = ellipse(c, QStringLiteral("Light"), light.cx, light.cy, light.side, light.side,
                              solid(QString::fromLatin1(light.color)));
        // Softens the edge of an otherwise flat disc. It has to be set before push_back, which
        // stores a copy.
        bokeh.blur = 12;
        l.push_back(bokeh);
    }
    // The title's parts enter from the bar outwards: bar at 0, plate at 200, name at 450, role
    // plate at 650, role text at 900. They leave roughly in reverse, from 4700 to 5000, so that
    // text is gone before the plate it stands on.
    Layer plate = rect(c, QStringLiteral("Name plate"), 150, 700, 900, 160, solid(QStringLiteral("#0b1220e6")), 6);
    preset(plate, QStringLiteral("wipe-in"), 200);
    presetOut(plate, QStringLiteral("wipe-out"), 4900);
    l.push_back(plate);
    // The height of 246 is the name plate's 160 plus the role plate's 86, so the bar runs beside
    // both, from y 700 to 946. Changing either plate's height means changing this sum too.
    Layer bar = rect(c, QStringLiteral("Accent bar"), 150, 700, 16, 246, solid(accent));
    preset(bar, QStringLiteral("mask-reveal-in"), 0, settingsWithDirection(QStringLiteral("down")));
    presetOut(bar, QStringLiteral("fade-out"), 5000);
    l.push_back(bar);
    Layer name = text(c, QStringLiteral("Name"), QStringLiteral("Daniela Ortiz"),
                      look(QStringLiteral("Inter"), 700, 88, white, QStringLiteral("left"), 1.1), 210, 726);
    preset(name, QStringLiteral("mask-slide-in"), 450);
    presetOut(name, QStringLiteral("fade-out"), 4800);
    l.push_back(name);
    // Fitted against its neighbours: x 166 is the bar's 150 plus its width of 16, and y 860 is
    // where the name plate ends, 700 + 160.
    Layer role = rect(c, QStringLiteral("Role plate"), 166, 860, 700, 86, solid(accent));
    preset(role, QStringLiteral("wipe-in"), 650);
    presetOut(role, QStringLiteral("wipe-out"), 4800);
    l.push_back(role);
    // Uses the same x of 210 as the name, so the two lines of text share a left edge.
    Layer roleText = text(c, QStringLiteral("Role"), QStringLiteral("FOUNDER & CEO, VERDE LABS"),
                          look(QStringLiteral("Inter"), 700, 36, QStringLiteral("#052e16"), QStringLiteral("left"), 1.2, 4), 210, 882);
    preset(roleText, QStringLiteral("fade-in"), 900);
    presetOut(roleText, QStringLiteral("fade-out"), 4700);
    l.push_back(roleText);
    // Placed by its centre, so it covers x 1710 to 1770. The show name is right-aligned to 1700,
    // which leaves 10 between them however long the name is.
    Layer mic = icon(c, QStringLiteral("Mic"), 1740, 130, 60, QStringLiteral("#ffffffb3"), false, 2);
    preset(mic, QStringLiteral("fade-in"), 300);
    presetOut(mic, QStringLiteral("fade-out"), 5000);
    l.push_back(mic);
    Layer show = text(c, QStringLiteral("Show"), QStringLiteral("THE BUILD PODCAST"),
                      look(QStringLiteral("Inter"), 700, 26, QStringLiteral("#ffffffb3"), QStringLiteral("right"), 1.2, 5), 1700, 116);
    preset(show, QStringLiteral("fade-in"), 300);
    presetOut(show, QStringLiteral("fade-out"), 5000);
    l.push_back(show);
    return design(QStringLiteral("lower-third"), QStringLiteral("Lower third"), c,
                  {frame(QStringLiteral("Lower third"), 5000,
                         linear(120, {{QStringLiteral("#1f2937"), 0}, {QStringLiteral("#111827"), 1}}), std::move(l))},
                  2500);
}

Design logoPop() {
    const Canvas c = canvasOf(1080, 1080);
    const QString ink = QStringLiteral("#0f172a"), orange = QStringLiteral("#ff6b35");
    std::vector<Layer> l;
    Layer disc = ellipse(c, QStringLiteral("Disc"), 540, 430, 360, 360, solid(orange));
    preset(disc, QStringLiteral("pop-in"), 0);
    // Waits until 1400, after the pop-in at 0 and after the lightning's wiggle at 1200, so the two
    // accents follow one another.
    preset(disc, QStringLiteral("pulse"), 1400);
    presetOut(disc, QStringLiteral("pop-out"), 3000);
    l.push_back(disc);
    // Shares the disc's centre and is 470 wide against 360, so the ring stands 55 outside it. The
    // clear fill matters because the ring is added after the disc and would otherwise cover it.
    Layer ringLayer = ellipse(c, QStringLiteral("Ring"), 540, 430, 470, 470, solid(kClear));
    outline(ringLayer, orange, 6);
    preset(ringLayer, QStringLiteral("scale-in"), 200);
    presetOut(ringLayer, QStringLiteral("fade-out"), 2900);
    l.push_back(ringLayer);
    Layer bolt = icon(c, QStringLiteral("Lightning"), 540, 430, 200, QStringLiteral("#ffffff"), true);
    preset(bolt, QStringLiteral("pop-in"), 250);
    preset(bolt, QStringLiteral("wiggle"), 1200);
    presetOut(bolt, QStringLiteral("pop-out"), 3000);
    l.push_back(bolt);
    // The negative letter spacing of -2 pulls the letters of the wordmark together.
    Layer word = text(c, QStringLiteral("Wordmark"), QStringLiteral("boltworks"),
                      look(QStringLiteral("Rubik"), 800, 120, ink, QStringLiteral("center"), 1.0, -2), 540, 700);
    preset(word, QStringLiteral("letter-pop"), 500);
    // The ring, wordmark and tagline exit on 2900, and the disc and lightning on 3000, which
    // leaves the mark itself as the last thing on screen.
    presetOut(word, QStringLiteral("fade-out"), 2900);
    l.push_back(word);
    Layer tag = text(c, QStringLiteral("Tagline"), QStringLiteral("Power tools for small teams"),
                     look(QStringLiteral("Rubik"), 500, 36, QStringLiteral("#475569")), 540, 860);
    preset(tag, QStringLiteral("fade-in"), 1100);
    presetOut(tag, QStringLiteral("fade-out"), 2900);
    l.push_back(tag);
    return design(QStringLiteral("logo-pop"), QStringLiteral("Logo pop"), c,
                  {frame(QStringLiteral("Logo"), 3000, solid(QStringLiteral("#fff7ed")), std::move(l))}, 2000);
}

// ---------------------------------------------------------------- Studio

Design productPushIn() {
    const Canvas c = canvasOf(1920, 1080);
    const QString ink = QStringLiteral("#f8fafc"), teal = QStringLiteral("#2dd4bf");
    std::vector<Layer> l;
    l.push_back(ellipse(c, QStringLiteral("Spotlight"), 1330, 540, 1100, 1100,
                        radial(0.5, 0.5, 0.5, {{QStringLiteral("#2dd4bf40"), 0}, {QStringLiteral("#2dd4bf00"), 1}})));
    // Gets no float preset, unlike the watch above it, so the shadow stays on the ground while the
    // watch moves. Both are centred on x 1330.
    Layer floor = ellipse(c, QStringLiteral("Floor shadow"), 1330, 890, 560, 70, solid(QStringLiteral("#00000080")));
    floor.blur = 20;
    l.push_back(floor);
    Layer watch = rect(c, QStringLiteral("Watch body"), 1150, 300, 360, 440,
                       linear(160, {{QStringLiteral("#334155"), 0}, {QStringLiteral("#0f172a"), 1}}), 90);
    outline(watch, QStringLiteral("#94a3b8"), 6);
    shadow(watch, QStringLiteral("#000000aa"), 60, 30);
    // The watch is four separate layers, not a group. Body, face, pulse icon and reading all get
    // the same float at 600 and so move as one; a different start on one of them would make it
    // slide against the rest.
    preset(watch, QStringLiteral("float"), 600);
    l.push_back(watch);
    // Inset by 40 on all four sides of the body: 1190 to 1470 inside 1150 to 1510, and 340 to 700
    // inside 300 to 740.
    Layer face = rect(c, QStringLiteral("Watch face"), 1190, 340, 280, 360, solid(QStringLiteral("#020617")), 60);
    preset(face, QStringLiteral("float"), 600);
    l.push_back(face);
    Layer pulse = icon(c, QStringLiteral("HeartPulse"), 1330, 470, 140, teal, false, 2.2);
    preset(pulse, QStringLiteral("float"), 600);
    // Runs on top of the float, so the icon beats while still moving with the watch.
    preset(pulse, QStringLiteral("heartbeat"), 1500);
    l.push_back(pulse);
    Layer bpm = text(c, QStringLiteral("Reading"), QStringLiteral("128 bpm"),
                     look(QStringLiteral("Space Grotesk"), 700, 44, ink), 1330, 580);
    preset(bpm, QStringLiteral("float"), 600);
    l.push_back(bpm);
    Layer kicker = text(c, QStringLiteral("Kicker"), QStringLiteral("NEW · PULSE WATCH 2"),
                        look(QStringLiteral("Space Grotesk"), 700, 32, teal, QStringLiteral("left"), 1.2, 6), 200, 300);
    preset(kicker, QStringLiteral("fade-in"), 200);
    l.push_back(kicker);
    Layer head = text(c, QStringLiteral("Headline"), QStringLiteral("Your new\ntraining partner"),
                      look(QStringLiteral("Space Grotesk"), 700, 104, ink, QStringLiteral("left"), 1.02), 196, 360);
    preset(head, QStringLiteral("blur-slide-in"), 400);
    l.push_back(head);
    // The copy forms a chain: this line hangs from the headline and the price hangs from this
    // line. A taller headline therefore shifts both, and the three must be built in this order.
    Layer sub = text(c, QStringLiteral("Subline"), QStringLiteral("Heart rate, sleep and GPS in a 38 g body."),
                     look(QStringLiteral("Inter"), 400, 38, QStringLiteral("#94a3b8"), QStringLiteral("left")), 200, bottom(head) + 36);
    preset(sub, QStringLiteral("fade-in"), 900);
    l.push_back(sub);
    Layer price = text(c, QStringLiteral("Price"), QStringLiteral("$249"),
                       look(QStringLiteral("Space Grotesk"), 700, 64, ink, QStringLiteral("left")), 200, bottom(sub) + 60);
    preset(price, QStringLiteral("pop-in"), 1300);
    l.push_back(price);
    // The camera move gets the frame's full 5000, so the push continues after the last entrance at
    // 1300 and the picture does not come to rest early.
    return design(QStringLiteral("product-push-in"), QStringLiteral("Product push-in"), c,
                  {frame(QStringLiteral("Product"), 5000, solid(QStringLiteral("#020617")), std::move(l),
                         camera(QStringLiteral("push-in"), 0.08, 5000))},
                  1900);
}

Design doubleExposure() {
    const Canvas c = canvasOf(1080, 1350);
    const QString paper = QStringLiteral("#fdf6ec");
    std::vector<Layer> l;
    Layer sky = ellipse(c, QStringLiteral("Sun"), 540, 520, 720, 720,
                        linear(180, {{QStringLiteral("#fb923c"), 0}, {QStringLiteral("#db2777"), 1}}));
    preset(sky, QStringLiteral("breathe"), 0);
    l.push_back(sky);
    Layer ridge = shape(c, QStringLiteral("arch"), 140, 560, 800, 620,
                        linear(180, {{QStringLiteral("#0ea5e9"), 0}, {QStringLiteral("#1e3a8a"), 1}}));
    // Multiply darkens by what lies beneath, so this layer depends on the sun being added first.
    // The two overlap from y 560 to 880; below that the arch is multiplied with the nearly black
    // page and turns very dark.
    ridge.blendMode = QStringLiteral("multiply");
    // Starts 60 below its place and rises to it. Ending on base() means the x and y passed to
    // shape() remain the resting position.
    block(ridge, QStringLiteral("position"), offset(xy(0, 60)), base(), 0, 2000, Easing::preset(QStringLiteral("cubic-out")));
    l.push_back(ridge);
    Layer leaf = shape(c, QStringLiteral("leaf"), 560, 260, 380, 380, solid(QStringLiteral("#34d399")));
    // Screen is the opposite of multiply and can only lighten, so the leaf and the moon stay
    // visible over the dark page as well as over the sun.
    leaf.blendMode = QStringLiteral("screen");
    leaf.rotation = 20;
    preset(leaf, QStringLiteral("sway"), 0);
    l.push_back(leaf);
    Layer drift = ellipse(c, QStringLiteral("Moon"), 300, 330, 260, 260, solid(QStringLiteral("#a78bfa")));
    drift.blendMode = QStringLiteral("screen");
    block(drift, QStringLiteral("position"), offset(xy(-40, 30)), base(), 0, 2500, Easing::preset(QStringLiteral("sine-in-out")));
    l.push_back(drift);
    Layer title = text(c, QStringLiteral("Title"), QStringLiteral("INTO\nTHE WILD"),
                       look(QStringLiteral("Bebas Neue"), 400, 200, paper, QStringLiteral("center"), 0.9, 6), 540, 790);
    // Overlay keeps dark backgrounds dark: a paper channel of 253 over a page channel of 28 gives
    // 2 x 28 x 253 / 255, about 56. This copy alone would be hard to read there, which is why a
    // second one follows.
    title.blendMode = QStringLiteral("overlay");
    preset(title, QStringLiteral("luma-reveal-in"), 400);
    l.push_back(title);
    // Repeats the title's text, look and position exactly, in normal blending. Any change to one
    // copy has to be made in the other, or the words show double.
    Layer titleSolid = text(c, QStringLiteral("Title light"), QStringLiteral("INTO\nTHE WILD"),
                            look(QStringLiteral("Bebas Neue"), 400, 200, paper, QStringLiteral("center"), 0.9, 6), 540, 790);
    // Leaves 15 percent of the blended copy showing through. This copy enters at 900, after the
    // reveal at 400, so the textured title is seen first and then firms up.
    titleSolid.opacity = 0.85;
    preset(titleSolid, QStringLiteral("fade-in"), 900);
    l.push_back(titleSolid);
    Layer credit = text(c, QStringLiteral("Credit"), QStringLiteral("A FILM BY NOOR HADDAD · 2027"),
                        look(QStringLiteral("Inter"), 600, 26, QStringLiteral("#fde7cf"), QStringLiteral("center"), 1.2, 6), 540, 1215);
    preset(credit, QStringLiteral("fade-in"), 1500);
    l.push_back(credit);
    return design(QStringLiteral("double-exposure"), QStringLiteral("Double exposure"), c,
                  {frame(QStringLiteral("Title"), 5000, linear(180, {{QStringLiteral("#1c1917"), 0}, {QStringLiteral("#292524"), 1}}),
                         std::move(l), camera(QStringLiteral("zoom-in"), 0.06, 5000))},
                  3000);
}

Design brandIntro() {
    const Canvas c = canvasOf(1080, 1080);
    const QString ink = QStringLiteral("#111827"), blue = QStringLiteral("#2563eb");
    std::vector<Layer> l;
    // A clear fill with an outline of 14 gives a ring; the planet added next has the same centre
    // and half the ring's width.
    Layer orbit = ellipse(c, QStringLiteral("Orbit"), 540, 420, 340, 340, solid(kClear));
    outline(orbit, blue, 14);
    preset(orbit, QStringLiteral("scale-in"), 0);
    presetOut(orbit, QStringLiteral("fade-out"), 3500);
    l.push_back(orbit);
    Layer planet = ellipse(c, QStringLiteral("Planet"), 540, 420, 170, 170, linear(135, {{QStringLiteral("#60a5fa"), 0}, {blue, 1}}));
    preset(planet, QStringLiteral("pop-in"), 250);
    presetOut(planet, QStringLiteral("fade-out"), 3500);
    l.push_back(planet);
    // The moon circles the planet: it sits at the edge of a group as wide as
    // the orbit, and the group turns.
    Layer track = ellipse(c, QStringLiteral("Orbit path"), 540, 420, 400, 400, solid(kClear));
    // The x of 740 is the centre 540 plus half of the 400 wide track, so the moon's middle lies on
    // the track's edge.
    Layer moon = ellipse(c, QStringLiteral("Moon"), 740, 420, 50, 50, solid(QStringLiteral("#f59e0b")));
    preset(moon, QStringLiteral("pop-in"), 500);
    // The moon's pop-in has to be set before it is handed over here. The moon scales on its own
    // while the turn belongs to the group, so the two motions do not interfere.
    Layer moonOrbit = group(QStringLiteral("Moon orbit"), {track, moon});
    // A turn of exactly 360 from the group's own angle ends where it began, so the moon comes to
    // rest at its starting place on the right.
    block(moonOrbit, QStringLiteral("rotation"), base(), offset(360), 600, 2400, Easing::preset(QStringLiteral("cubic-in-out")));
    presetOut(moonOrbit, QStringLiteral("fade-out"), 3500);
    l.push_back(moonOrbit);
    Layer word = text(c, QStringLiteral("Wordmark"), QStringLiteral("Orbit Studio"),
                      look(QStringLiteral("Manrope"), 800, 100, ink, QStringLiteral("center"), 1.0, -1), 540, 660);
    // Both entrances start at 700 and act together, so the letters draw into place while the word
    // fades in.
    preset(word, QStringLiteral("track-in"), 700);
    preset(word, QStringLiteral("fade-in"), 700);
    presetOut(word, QStringLiteral("fade-out"), 3500);
    l.push_back(word);
    // Placed by its left end: 440 plus half of 200 is 540, the canvas middle.
    Layer rule = line(c, QStringLiteral("Rule"), 440, 810, 200, 4, blue);
    preset(rule, QStringLiteral("wipe-in"), 1100);
    presetOut(rule, QStringLiteral("fade-out"), 3500);
    l.push_back(rule);
    Layer tag = text(c, QStringLiteral("Tagline"), QStringLiteral("Brands that move"),
                     look(QStringLiteral("Manrope"), 500, 38, QStringLiteral("#4b5563")), 540, 850);
    preset(tag, QStringLiteral("fade-up-words"), 1300);
    presetOut(tag, QStringLiteral("fade-out"), 3500);
    l.push_back(tag);
    return design(QStringLiteral("brand-intro"), QStringLiteral("Brand intro"), c,
                  {frame(QStringLiteral("Intro"), 3500, solid(QStringLiteral("#f8fafc")), std::move(l),
                         camera(QStringLiteral("zoom-out"), 0.1, 3500))},
                  2500);
}

}  // namespace

// The one way into this file's builders, which are otherwise local to it. A new design has to be
// added to this list, whose order is the order callers receive.
DesignList titleDesigns() {
    return {logoReveal(), thankYou(),       snappyTextStretch(), blurryTextSpin(), lowerThird(),
            logoPop(),    productPushIn(),  doubleExposure(),    brandIntro()};
}

}  // namespace tovasco::designs
