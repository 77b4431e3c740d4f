// Social media designs: posts, stories and carousels, still and animated.

#include "design_kit.h"

#include "document/records.h"

namespace tovasco::designs {

using model::Canvas;
using model::Easing;

namespace {

// ---------------------------------------------------------------- still posts

Layer ring(const Canvas& c) {
    // The fill has zero alpha, so only the outline shows. The circle shares its centre with the
    // sun in socialIntro() and is 80 wider, which leaves a 40 pixel gap between the sun's edge and
    // the line.
    Layer r = ellipse(c, QStringLiteral("Outline circle"), 900, 170, 640, 640, solid(QStringLiteral("#00000000")));
    outline(r, QStringLiteral("#1f2a24"), 3);
    return r;
}


Design socialIntro() {
    const Canvas c = canvasOf(1080, 1080);
    const QString ink = QStringLiteral("#1f2a24");
    std::vector<Layer> l;
    l.push_back(ellipse(c, QStringLiteral("Sun"), 900, 170, 560, 560, solid(QStringLiteral("#e07a5f"))));
    l.push_back(ellipse(c, QStringLiteral("Leaf blob"), 40, 1090, 300, 300, solid(QStringLiteral("#81b29a"))));
    l.push_back(ring(c));
    // pill() yields several layers rather than one. They are added in the order given, because
    // later layers are drawn over earlier ones.
    for (Layer& p : pill(c, QStringLiteral("Tag"), QStringLiteral("NEW SEASON"),
                         look(QStringLiteral("Inter"), 700, 26, QStringLiteral("#f4efe6"), QStringLiteral("center"), 1.2, 3),
                         206, 120, 28, 14, solid(ink)))
        l.push_back(p);
    Layer head = text(c, QStringLiteral("Headline"), QStringLiteral("Say hello\nto our\nnew look"),
                      look(QStringLiteral("Fraunces"), 800, 132, ink, QStringLiteral("left"), 1.0, -2), 96, 300);
    l.push_back(head);
    // The subline hangs from the measured bottom of the headline, so a longer headline pushes it
    // down. The rule at 900 and the handle below it are fixed and do not move along.
    Layer sub = text(c, QStringLiteral("Subline"), QStringLiteral("Fresh ideas and studio stories,\nevery single week."),
                     look(QStringLiteral("Inter"), 400, 40, QStringLiteral("#3d4a43"), QStringLiteral("left"), 1.35),
                     96, bottom(head) + 48);
    l.push_back(sub);
    l.push_back(line(c, QStringLiteral("Rule"), 96, 900, 888, 3, ink));
    l.push_back(text(c, QStringLiteral("Handle"), QStringLiteral("@northwind.studio"),
                     look(QStringLiteral("Inter"), 600, 32, ink, QStringLiteral("left")), 96, 936));
    l.push_back(icon(c, QStringLiteral("ArrowUpRight"), 960, 957, 56, ink, false, 2.5));
    return design(QStringLiteral("social-intro"), QStringLiteral("Social post intro"), c,
                  {frame(QStringLiteral("Intro"), 3000, solid(QStringLiteral("#f4efe6")), std::move(l))});
}

Design storyPromo() {
    const Canvas c = canvasOf(1080, 1920);
    std::vector<Layer> l;
    // The outer stop is the same yellow with zero alpha, so the glow thins out to nothing before
    // the ellipse's edge and no rim shows.
    l.push_back(ellipse(c, QStringLiteral("Glow"), 540, 820, 1300, 1300,
                        radial(0.5, 0.5, 0.5, {{QStringLiteral("#ffd166"), 0}, {QStringLiteral("#ffd16600"), 1}})));
    l.push_back(star(c, QStringLiteral("Spark large"), 870, 380, 120, 4, 0.25, solid(QStringLiteral("#fff3d6"))));
    l.push_back(star(c, QStringLiteral("Spark small"), 190, 1180, 70, 4, 0.25, solid(QStringLiteral("#fff3d6"))));
    l.push_back(text(c, QStringLiteral("Kicker"), QStringLiteral("THIS WEEKEND ONLY"),
                     look(QStringLiteral("Inter"), 700, 36, QStringLiteral("#fff3d6"), QStringLiteral("center"), 1.2, 6), 540, 300));
    Layer head = text(c, QStringLiteral("Headline"), QStringLiteral("SUMMER\nDROP"),
                      look(QStringLiteral("Anton"), 400, 300, QStringLiteral("#ffffff"), QStringLiteral("center"), 0.95), 540, 420);
    shadow(head, QStringLiteral("#b8321c55"), 0, 14);
    l.push_back(head);
    // The offer follows the headline's height, while the details at 1300 and the button at 1530
    // stay put. A taller headline therefore eats into the space between the offer and the details.
    for (Layer& p : pill(c, QStringLiteral("Offer"), QStringLiteral("Up to 40% off everything"),
                         look(QStringLiteral("Poppins"), 600, 46, QStringLiteral("#e4572e")), 540, bottom(head) + 60, 48, 22,
                         solid(QStringLiteral("#ffffff"))))
        l.push_back(p);
    l.push_back(text(c, QStringLiteral("Details"), QStringLiteral("Swimwear, sandals and sunglasses.\nFree shipping over $50."),
                     look(QStringLiteral("Poppins"), 400, 38, QStringLiteral("#fff3d6"), QStringLiteral("center"), 1.45), 540, 1300));
    // The button spans 290 to 790, centred on 540, and a radius of half its height makes the ends
    // fully round.
    Layer button = rect(c, QStringLiteral("Button"), 290, 1530, 500, 120, solid(QStringLiteral("#1d1a2f")), 60);
    l.push_back(button);
    // The label is centred on 510 instead of the button's 540, which leaves room for the arrow at
    // 676. Label and arrow read as one group, so a longer label means moving both.
    l.push_back(text(c, QStringLiteral("Button label"), QStringLiteral("Shop now"),
                     look(QStringLiteral("Poppins"), 600, 44, QStringLiteral("#ffffff")), 510, 1560));
    // An icon is placed by its centre: 1590 is the button's top, 1530, plus half its height of
    // 120.
    l.push_back(icon(c, QStringLiteral("ArrowRight"), 676, 1590, 48, QStringLiteral("#ffffff"), false, 2.5));
    return design(QStringLiteral("story-promo"), QStringLiteral("Story promo"), c,
                  {frame(QStringLiteral("Promo"), 3000,
                         linear(160, {{QStringLiteral("#ff8a5b"), 0}, {QStringLiteral("#e4572e"), 0.55}, {QStringLiteral("#c2255c"), 1}}),
                         std::move(l))});
}

Design eventAnnouncement() {
    const Canvas c = canvasOf(1080, 1350);
    const QString gold = QStringLiteral("#fca311"), paper = QStringLiteral("#f5f1e8");
    std::vector<Layer> l;
    l.push_back(rect(c, QStringLiteral("Gold bar"), 90, 90, 14, 300, solid(gold)));
    l.push_back(text(c, QStringLiteral("Kicker"), QStringLiteral("YOU'RE INVITED"),
                     look(QStringLiteral("Inter"), 700, 30, gold, QStringLiteral("left"), 1.2, 6), 140, 96));
    Layer head = text(c, QStringLiteral("Headline"), QStringLiteral("The Future\nof Design\nTalks"),
                      look(QStringLiteral("Playfair Display"), 800, 124, paper, QStringLiteral("left"), 1.02), 136, 150);
    l.push_back(head);
    // The divider and the three rows are all measured from here. The divider sits 40 above, which
    // leaves 50 between it and the headline.
    const double rowY = bottom(head) + 90;
    l.push_back(line(c, QStringLiteral("Divider"), 90, rowY - 40, 900, 2, QStringLiteral("#ffffff33")));
    // The first item is an icon name in plain ASCII, also used to name the text layer. The labels
    // are QStringLiterals because they contain a middle dot, which fromLatin1() would garble when
    // given UTF-8 bytes.
    const std::pair<const char*, QString> rows[] = {
        {"Calendar", QStringLiteral("Thursday, 14 October · 7 PM")},
        {"MapPin", QStringLiteral("The Glasshouse, Lisbon")},
        {"Ticket", QStringLiteral("Free entry · RSVP at the link in bio")}};
    double y = rowY;
    for (const auto& [iconName, label] : rows) {
        // Text is placed by its top and icons by their centre, so the extra 26 brings the icon
        // level with the middle of the 40 pixel line of text.
        l.push_back(icon(c, QString::fromLatin1(iconName), 122, y + 26, 52, gold, false, 2));
        l.push_back(text(c, QString::fromLatin1(iconName) + QStringLiteral(" detail"), label,
                         look(QStringLiteral("Inter"), 500, 40, paper, QStringLiteral("left")), 180, y));
        y += 92;
    }
    // With a radius of 210 around 930, 1230 the orbit reaches 1140 and 1440, so the canvas crops
    // it at the right and the bottom. The spark shares this centre and must move with it.
    l.push_back(ellipse(c, QStringLiteral("Orbit"), 930, 1230, 420, 420, solid(QStringLiteral("#fca31122"))));
    l.push_back(star(c, QStringLiteral("Spark"), 930, 1230, 120, 4, 0.3, solid(gold)));
    l.push_back(text(c, QStringLiteral("Host"), QStringLiteral("Hosted by Studio Meridian"),
                     look(QStringLiteral("Inter"), 400, 30, QStringLiteral("#ffffffaa"), QStringLiteral("left")), 90, 1220));
    return design(QStringLiteral("event-announcement"), QStringLiteral("Event announcement"), c,
                  {frame(QStringLiteral("Event"), 3000, linear(180, {{QStringLiteral("#14213d"), 0}, {QStringLiteral("#0b1426"), 1}}),
                         std::move(l))});
}

Design productLaunch() {
    const Canvas c = canvasOf(1080, 1080);
    const QString ink = QStringLiteral("#0f172a"), blue = QStringLiteral("#3b82f6");
    std::vector<Layer> l;
    // Spotlight, halo and headphones share the centre 760, 560. The halo is drawn over the
    // spotlight, but at about 10% alpha it mostly shows as a 70 pixel rim, half the difference
    // between 760 and 620.
    l.push_back(ellipse(c, QStringLiteral("Spotlight"), 760, 560, 620, 620,
                        linear(135, {{QStringLiteral("#93c5fd"), 0}, {QStringLiteral("#3b82f6"), 1}})));
    l.push_back(ellipse(c, QStringLiteral("Halo"), 760, 560, 760, 760, solid(QStringLiteral("#3b82f61a"))));
    l.push_back(icon(c, QStringLiteral("Headphones"), 760, 560, 330, QStringLiteral("#ffffff"), false, 1.6));
    l.push_back(text(c, QStringLiteral("Kicker"), QStringLiteral("INTRODUCING"),
                     look(QStringLiteral("Space Grotesk"), 700, 30, blue, QStringLiteral("left"), 1.2, 6), 96, 120));
    Layer head = text(c, QStringLiteral("Product name"), QStringLiteral("Aero\nOne"),
                      look(QStringLiteral("Space Grotesk"), 700, 150, ink, QStringLiteral("left"), 0.95, -3), 92, 170);
    l.push_back(head);
    l.push_back(text(c, QStringLiteral("Subline"), QStringLiteral("Wireless sound.\n40-hour battery.\nZero fuss."),
                     look(QStringLiteral("Inter"), 400, 38, QStringLiteral("#475569"), QStringLiteral("left"), 1.4), 96,
                     bottom(head) + 40));
    for (Layer& p : pill(c, QStringLiteral("Badge"), QStringLiteral("Available now"),
                         look(QStringLiteral("Inter"), 600, 32, QStringLiteral("#ffffff")), 250, 910, 40, 18, solid(ink)))
        l.push_back(p);
    // Right-aligned text takes x as its right edge, so the price ends at 984. That leaves a margin
    // of 96, the same as the kicker has on the left, however long the price gets.
    l.push_back(text(c, QStringLiteral("Price"), QStringLiteral("$199"),
                     look(QStringLiteral("Space Grotesk"), 700, 56, ink, QStringLiteral("right")), 984, 912));
    return design(QStringLiteral("product-launch"), QStringLiteral("Product launch"), c,
                  {frame(QStringLiteral("Launch"), 3000, solid(QStringLiteral("#eef2f7")), std::move(l))});
}

Design saleCountdown() {
    const Canvas c = canvasOf(1080, 1920);
    const QString lime = QStringLiteral("#c6ff3d"), white = QStringLiteral("#ffffff");
    std::vector<Layer> l;
    l.push_back(ellipse(c, QStringLiteral("Glow"), 540, 980, 1200, 1200,
                        radial(0.5, 0.5, 0.5, {{QStringLiteral("#c6ff3d33"), 0}, {QStringLiteral("#c6ff3d00"), 1}})));
    l.push_back(icon(c, QStringLiteral("Zap"), 540, 330, 120, lime, false, 2.5));
    l.push_back(text(c, QStringLiteral("Headline"), QStringLiteral("FLASH SALE"),
                     look(QStringLiteral("Bebas Neue"), 400, 200, white, QStringLiteral("center"), 1.0, 4), 540, 420));
    // Both the "ENDS IN" label and the row of boxes are placed from this layer's measured bottom,
    // at 60 and 140 below it.
    Layer off = text(c, QStringLiteral("Discount"), QStringLiteral("50% OFF"),
                     look(QStringLiteral("Bebas Neue"), 400, 290, lime, QStringLiteral("center"), 1.0), 540, 620);
    l.push_back(off);
    l.push_back(text(c, QStringLiteral("Ends label"), QStringLiteral("ENDS IN"),
                     look(QStringLiteral("Inter"), 700, 34, QStringLiteral("#ffffffaa"), QStringLiteral("center"), 1.2, 8), 540,
                     bottom(off) + 60));
    // These are fixed texts, not a running clock. The two arrays are read with the same index, so
    // they need the same length and order.
    const QString values[] = {QStringLiteral("02"), QStringLiteral("14"), QStringLiteral("36")};
    const QString units[] = {QStringLiteral("HOURS"), QStringLiteral("MINUTES"), QStringLiteral("SECONDS")};
    const double boxY = bottom(off) + 140;
    for (int i = 0; i < 3; ++i) {
        // The centres come out at 250, 540 and 830. With boxes 240 wide the gaps are 50, and the
        // row runs from 130 to 950, centred on the 1080 canvas. A fourth box would need a new
        // start and step.
        const double cx = 250 + i * 290;
        l.push_back(rect(c, units[i] + QStringLiteral(" box"), cx - 120, boxY, 240, 260, solid(QStringLiteral("#1c1c24")), 28));
        l.push_back(text(c, units[i], values[i], look(QStringLiteral("Space Grotesk"), 700, 120, white), cx, boxY + 40));
        l.push_back(text(c, units[i] + QStringLiteral(" unit"), units[i],
                         look(QStringLiteral("Inter"), 600, 24, QStringLiteral("#ffffff88"), QStringLiteral("center"), 1.2, 4), cx,
                         boxY + 196));
    }
    for (Layer& p : pill(c, QStringLiteral("Code"), QStringLiteral("Use code FLASH50"),
                         look(QStringLiteral("Inter"), 700, 42, QStringLiteral("#0b0b0f")), 540, 1560, 56, 26, solid(lime)))
        l.push_back(p);
    return design(QStringLiteral("sale-countdown"), QStringLiteral("Sale countdown"), c,
                  {frame(QStringLiteral("Countdown"), 3000, solid(QStringLiteral("#0b0b0f")), std::move(l))});
}

Design tipCarousel() {
    const Canvas c = canvasOf(1080, 1350);
    const QString ink = QStringLiteral("#1e293b"), accent = QStringLiteral("#6366f1");
    struct Tip {
        const char* number;
        const char* iconName;
        QString title;
        QString body;
        const char* paper;
    };
    // The number, icon name and paper colour are ASCII and go through fromLatin1() later. The loop
    // count of 3, the page dots and the i < 2 tests below are written out by hand, so another tip
    // means changing each of them.
    const Tip tips[] = {
        {"01", "Clock", QStringLiteral("Keep one wake-up time"),
         QStringLiteral("Getting up at the same hour, weekends included, sets your body clock faster than any app."),
         "#eef0ff"},
        {"02", "MoonStar", QStringLiteral("Dim the screens early"),
         QStringLiteral("An hour before bed, swap the phone for a book. Bright light tells your brain it's still day."),
         "#fdf0e6"},
        {"03", "Coffee", QStringLiteral("Last coffee by noon"),
         QStringLiteral("Caffeine stays in your system for hours. Switch to herbal tea after lunch."), "#e8f6ef"},
    };
    std::vector<model::FramePtr> frames;
    for (int i = 0; i < 3; ++i) {
        const Tip& t = tips[i];
        // The list is declared inside the loop because std::move(l) gives its contents away when
        // the frame is built. Each tip starts with an empty one.
        std::vector<Layer> l;
        l.push_back(ellipse(c, QStringLiteral("Corner circle"), 1000, 120, 420, 420, solid(QStringLiteral("#6366f11f"))));
        l.push_back(text(c, QStringLiteral("Series"), QStringLiteral("BETTER SLEEP · 3 SMALL HABITS"),
                         look(QStringLiteral("Inter"), 700, 28, accent, QStringLiteral("left"), 1.2, 4), 90, 96));
        l.push_back(text(c, QStringLiteral("Number"), QString::fromLatin1(t.number),
                         look(QStringLiteral("DM Serif Display"), 400, 300, accent, QStringLiteral("left"), 1.0), 80, 170));
        l.push_back(icon(c, QString::fromLatin1(t.iconName), 880, 330, 150, ink, false, 1.8));
        // The title wraps at 880 and may take more than one line, so the explanation is placed
        // from its measured bottom instead of a fixed y.
        Layer title = text(c, QStringLiteral("Tip"), t.title,
                           wrapped(look(QStringLiteral("DM Serif Display"), 400, 100, ink, QStringLiteral("left"), 1.05), 880), 90,
                           560);
        l.push_back(title);
        l.push_back(text(c, QStringLiteral("Explanation"), t.body,
                         wrapped(look(QStringLiteral("Inter"), 400, 40, QStringLiteral("#475569"), QStringLiteral("left"), 1.45), 860),
                         90, bottom(title) + 44));
        // Draws the page marker. The dots start every 56 pixels, and the current one is stretched
        // from 16 to 40. On the second tip that gives x 90 at 16 wide, 146 at 40 wide and 202 at
        // 16 wide. Even the stretched dot leaves 16 before the next.
        for (int d = 0; d < 3; ++d)
            l.push_back(rect(c, QStringLiteral("Page %1").arg(d + 1), 90 + d * 56, 1220, d == i ? 40 : 16, 16,
                             solid(d == i ? accent : QStringLiteral("#cbd5e1")), 8));
        // The last tip has nothing to swipe to, so its hint and its icon both switch to saving the
        // post.
        const QString hint = i < 2 ? QStringLiteral("Swipe for the next tip") : QStringLiteral("Save this for tonight");
        l.push_back(text(c, QStringLiteral("Hint"), hint, look(QStringLiteral("Inter"), 600, 30, ink, QStringLiteral("right")), 930,
                         1208));
        l.push_back(icon(c, QString::fromLatin1(i < 2 ? "ArrowRight" : "Bookmark"), 968, 1228, 40, ink, false, 2.5));
        // Stays empty for the last tip, as no frame follows it. The first two push left, in the
        // direction of a swipe to the next page.
        std::optional<model::FrameTransition> out;
        if (i < 2) {
            model::FrameTransition tr;
            tr.type = QStringLiteral("push");
            tr.durationMs = 300;
            tr.direction = QStringLiteral("left");
            out = tr;
        }
        // The first two frames last 3300, which is the 3000 of the last one plus the 300 of the
        // push. Change the transition's length and this number together.
        frames.push_back(frame(QStringLiteral("Tip %1").arg(i + 1), i < 2 ? 3300 : 3000, solid(QString::fromLatin1(t.paper)),
                               std::move(l), std::nullopt, out));
    }
    return design(QStringLiteral("tip-carousel"), QStringLiteral("Tip carousel"), c, std::move(frames));
}

Design testimonial() {
    const Canvas c = canvasOf(1080, 1080);
    const QString ink = QStringLiteral("#1f1b2e");
    std::vector<Layer> l;
    l.push_back(ellipse(c, QStringLiteral("Blob"), 930, 140, 520, 520, solid(QStringLiteral("#c4b5fd"))));
    l.push_back(ellipse(c, QStringLiteral("Blob small"), 110, 980, 300, 300, solid(QStringLiteral("#fbcfe8"))));
    Layer card = rect(c, QStringLiteral("Card"), 110, 170, 860, 740, solid(QStringLiteral("#ffffff")), 40);
    shadow(card, QStringLiteral("#3b2a6b2e"), 60, 24);
    l.push_back(card);
    // The star centres run from 210 to 458 in steps of 62, so stars of 52 sit 10 apart. The first
    // one's left edge is at 184, close to the quote's left edge at 180.
    for (int i = 0; i < 5; ++i)
        l.push_back(star(c, QStringLiteral("Star %1").arg(i + 1), 210 + i * 62, 270, 52, 5, 0.45, solid(QStringLiteral("#f59e0b"))));
    // The quote starts at 180 and wraps at 720, ending at 900 at the latest. That leaves 70 on
    // either side within the card, which spans 110 to 970.
    Layer quote = text(c, QStringLiteral("Quote"),
                       QStringLiteral("“The easiest way we've ever made launch videos. Our team ships twice as fast.”"),
                       wrapped(look(QStringLiteral("DM Serif Display"), 400, 62, ink, QStringLiteral("left"), 1.2), 720), 180,
                       340);
    l.push_back(quote);
    // The avatar, initials, name and role are placed from this one value, so they move as a block
    // under the quote. The card ends at a fixed 910, and the avatar reaches py + 90, so a longer
    // quote also needs a taller card.
    const double py = bottom(quote) + 70;
    l.push_back(ellipse(c, QStringLiteral("Avatar"), 225, py + 45, 90, 90,
                        linear(135, {{QStringLiteral("#a78bfa"), 0}, {QStringLiteral("#7c3aed"), 1}})));
    l.push_back(text(c, QStringLiteral("Initials"), QStringLiteral("MC"),
                     look(QStringLiteral("Inter"), 700, 32, QStringLiteral("#ffffff")), 225, py + 26));
    l.push_back(text(c, QStringLiteral("Name"), QStringLiteral("Maya Chen"),
                     look(QStringLiteral("Inter"), 700, 36, ink, QStringLiteral("left")), 294, py + 6));
    l.push_back(text(c, QStringLiteral("Role"), QStringLiteral("Head of Marketing, Brightloop"),
                     look(QStringLiteral("Inter"), 400, 28, QStringLiteral("#6b6580"), QStringLiteral("left")), 294, py + 52));
    return design(QStringLiteral("testimonial"), QStringLiteral("Testimonial"), c,
                  {frame(QStringLiteral("Testimonial"), 3000, solid(QStringLiteral("#ede9fe")), std::move(l))});
}

// ---------------------------------------------------------------- Bold Stack

// Bold Stack: chunky colour slabs stacked behind heavy type, each sliding in
// from its own side.
const QString kStackInk = QStringLiteral("#111111");
// Like the rest of this palette, this is a QString at namespace scope, set up during static
// initialisation. Do not call socialDesigns() from another file's static initialiser, since the
// order between files is not defined and the colours might not exist yet.
const QString kStackYellow = QStringLiteral("#ffd23f");
const QString kStackPink = QStringLiteral("#ff4f79");
const QString kStackBlue = QStringLiteral("#3a86ff");
const QString kStackCream = QStringLiteral("#fff8ec");

// A slab with a label on it, sliding in from `from` at `startMs`.
std::vector<Layer> slab(const Canvas& c, const QString& label, const TextLook& t, double x, double y, double padX,
                        double padY, const QString& color, const QString& from, double startMs, double rotation = 0) {
    // The words come first because the slab takes its size from their measured width and height.
    // Pass a left-aligned look: with centred text x would be the middle of the words, and they
    // would stick out of the slab. The label is also the layer's name.
    Layer words = text(c, label, label, t, x + padX, y + padY);
    Layer back = rect(c, label + QStringLiteral(" slab"), x, y, words.width + 2 * padX, words.height + 2 * padY,
                      solid(color), 6);
    // The padding is the same on opposite sides, so words and slab share a centre. Giving both the
    // same angle keeps the text parallel to the edges of the slab.
    back.rotation = rotation;
    words.rotation = rotation;
    // The slab leads and the words follow 120 ms later. The slab designs often space their slabs
    // by about the same amount: in stackPromo() they start at 200, 320 and 440, so one slab's
    // words start together with the next slab.
    preset(back, QStringLiteral("slide-in"), startMs, settingsWithDirection(from));
    preset(words, QStringLiteral("mask-slide-in"), startMs + 120);
    // The slab comes first, so the words are drawn on top of it.
    return {back, words};
}

Design stackTestimonial() {
    const Canvas c = canvasOf(1080, 1080);
    std::vector<Layer> l;
    // The local name hides the kit's block() function for the rest of this builder. That works
    // because motion is added here through preset(), presetOut() and slab() only.
    Layer block = rect(c, QStringLiteral("Back slab"), 620, 0, 460, 1080, solid(kStackYellow));
    preset(block, QStringLiteral("slide-in"), 0, settingsWithDirection(QStringLiteral("left")));
    l.push_back(block);
    const TextLook big = look(QStringLiteral("Archivo Black"), 400, 76, kStackCream, QStringLiteral("left"), 1.05);
    append(l, slab(c, QStringLiteral("REAL"), big, 96, 120, 30, 14, kStackInk, QStringLiteral("right"), 200));
    append(l, slab(c, QStringLiteral("TALK"), look(QStringLiteral("Archivo Black"), 400, 76, kStackInk, QStringLiteral("left"), 1.05),
                   96, 250, 30, 14, kStackPink, QStringLiteral("right"), 320));
    Layer quote = text(c, QStringLiteral("Quote"),
                       QStringLiteral("“We swapped three tools for one. Our posts finally look like us.”"),
                       wrapped(look(QStringLiteral("Inter"), 800, 58, kStackInk, QStringLiteral("left"), 1.18), 820), 96, 430);
    preset(quote, QStringLiteral("fade-up-words"), 650);
    l.push_back(quote);
    const double sy = bottom(quote) + 60;
    // The stars pop in one after another, from 1500 to 1820 ms, and pulse in the same order from
    // 2600 to 2920. The 80 ms step appears in both lines, so the wave keeps its pace.
    for (int i = 0; i < 5; ++i) {
        Layer s = star(c, QStringLiteral("Star %1").arg(i + 1), 126 + i * 64, sy + 26, 54, 5, 0.45, solid(kStackPink));
        preset(s, QStringLiteral("pop-in"), 1500 + i * 80);
        preset(s, QStringLiteral("pulse"), 2600 + i * 80);
        l.push_back(s);
    }
    Layer name = text(c, QStringLiteral("Name"), QStringLiteral("Jordan Lee · Owner, Fern & Fig Café"),
                      look(QStringLiteral("Inter"), 600, 32, kStackInk, QStringLiteral("left")), 96, sy + 90);
    preset(name, QStringLiteral("fade-in"), 1800);
    l.push_back(name);
    Layer badge = icon(c, QStringLiteral("Quotes"), 900, 880, 150, kStackInk, true);
    preset(badge, QStringLiteral("spin-in"), 900);
    l.push_back(badge);
    // Adds the exit to every layer at once, so it has to stand after the last push_back and before
    // the list is moved into the frame. A layer added below it would have no fade-out. The time
    // given, 4500, is also the frame's length, and the two belong together.
    for (Layer& layer : l) presetOut(layer, QStringLiteral("fade-out"), 4500);
    return design(QStringLiteral("stack-testimonial"), QStringLiteral("Testimonial card"), c,
                  {frame(QStringLiteral("Testimonial"), 4500, solid(kStackCream), std::move(l))}, 3000);
}

Design stackLivestream() {
    const Canvas c = canvasOf(1080, 1920);
    std::vector<Layer> l;
    // The band starts 80 left of the canvas and ends 80 right of it. Tilted by 6 degrees its short
    // ends lean by about 16 pixels each way, so they stay out of sight.
    Layer band = rect(c, QStringLiteral("Band"), -80, 1180, 1240, 300, solid(kStackBlue));
    band.rotation = -6;
    preset(band, QStringLiteral("slide-in"), 0, settingsWithDirection(QStringLiteral("left")));
    l.push_back(band);
    Layer dot = ellipse(c, QStringLiteral("Live dot"), 150, 340, 56, 56, solid(kStackPink));
    // The presets on one layer are spread out in time: the entrance first, then the heartbeats at
    // 900 and 2100 ms.
    preset(dot, QStringLiteral("pop-in"), 0);
    preset(dot, QStringLiteral("heartbeat"), 900);
    preset(dot, QStringLiteral("heartbeat"), 2100);
    l.push_back(dot);
    Layer on = text(c, QStringLiteral("On air"), QStringLiteral("ON AIR"),
                    look(QStringLiteral("Inter"), 800, 40, kStackCream, QStringLiteral("left"), 1.2, 6), 200, 316);
    preset(on, QStringLiteral("fade-in"), 200);
    l.push_back(on);
    const TextLook huge = look(QStringLiteral("Archivo Black"), 400, 190, kStackInk, QStringLiteral("left"), 1.0);
    append(l, slab(c, QStringLiteral("WE'RE"), huge, 96, 460, 36, 10, kStackYellow, QStringLiteral("right"), 250));
    append(l, slab(c, QStringLiteral("LIVE"), huge, 96, 700, 36, 10, kStackPink, QStringLiteral("right"), 380));
    Layer what = text(c, QStringLiteral("Show"), QStringLiteral("Ask us anything:\nbehind the new collection"),
                      look(QStringLiteral("Inter"), 700, 56, kStackCream, QStringLiteral("left"), 1.2), 96, 990);
    preset(what, QStringLiteral("fade-up-words"), 800);
    l.push_back(what);
    Layer when = text(c, QStringLiteral("When"), QStringLiteral("TONIGHT · 8 PM"),
                      look(QStringLiteral("Archivo Black"), 400, 92, kStackCream, QStringLiteral("center"), 1.0), 540, 1278);
    // The same tilt as the band behind it. If one angle changes, the text no longer runs along the
    // band.
    when.rotation = -6;
    preset(when, QStringLiteral("pop-in"), 1200);
    l.push_back(when);
    Layer tap = text(c, QStringLiteral("Call to action"), QStringLiteral("Tap the bell so you don't miss it"),
                     look(QStringLiteral("Inter"), 600, 40, kStackCream, QStringLiteral("left")), 190, 1560);
    preset(tap, QStringLiteral("fade-in"), 1500);
    l.push_back(tap);
    // The bell enters together with the line of text beside it, at 1500 ms, and wiggles at 2200,
    // once both have started to show.
    Layer bell = icon(c, QStringLiteral("BellRing"), 126, 1584, 64, kStackYellow, false, 2.5);
    preset(bell, QStringLiteral("pop-in"), 1500);
    preset(bell, QStringLiteral("wiggle"), 2200);
    l.push_back(bell);
    return design(QStringLiteral("stack-livestream"), QStringLiteral("Going live"), c,
                  {frame(QStringLiteral("Live"), 4000, solid(kStackInk), std::move(l))}, 3000);
}

Design stackSale() {
    const Canvas c = canvasOf(1080, 1920);
    std::vector<Layer> l;
    const TextLook huge = look(QStringLiteral("Archivo Black"), 400, 210, kStackInk, QStringLiteral("left"), 1.0);
    // The two slabs lean opposite ways, -3 and 2 degrees, and come from opposite sides, with the
    // second starting 150 ms after the first. They have fixed positions, so a larger type size
    // needs a new y for the lower one.
    append(l, slab(c, QStringLiteral("FLASH"), huge, 80, 300, 40, 10, kStackYellow, QStringLiteral("right"), 0, -3));
    append(l, slab(c, QStringLiteral("SALE"), look(QStringLiteral("Archivo Black"), 400, 210, kStackCream, QStringLiteral("left"), 1.0),
                   200, 560, 40, 10, kStackInk, QStringLiteral("left"), 150, 2));
    Layer percent = text(c, QStringLiteral("Discount"), QStringLiteral("-60%"),
                         look(QStringLiteral("Archivo Black"), 400, 330, kStackPink, QStringLiteral("center"), 1.0), 540, 860);
    outline(percent, kStackInk, 10);
    preset(percent, QStringLiteral("zoom-in"), 500);
    preset(percent, QStringLiteral("pulse"), 1700);
    preset(percent, QStringLiteral("pulse"), 2400);
    l.push_back(percent);
    Layer when = text(c, QStringLiteral("Timing"), QStringLiteral("48 hours only. Everything must go."),
                      look(QStringLiteral("Inter"), 700, 46, kStackInk), 540, 1300);
    preset(when, QStringLiteral("fade-up-words"), 900);
    l.push_back(when);
    // Button and label are separate layers that have to look like one. Both get slide-in at 1200
    // with the direction "up" and bounce at 2600; a change to one set of times or settings must be
    // made to the other too.
    Layer button = rect(c, QStringLiteral("Button"), 240, 1480, 600, 140, solid(kStackInk), 70);
    preset(button, QStringLiteral("slide-in"), 1200, settingsWithDirection(QStringLiteral("up")));
    preset(button, QStringLiteral("bounce"), 2600);
    l.push_back(button);
    Layer label = text(c, QStringLiteral("Button label"), QStringLiteral("SHOP THE SALE"),
                       look(QStringLiteral("Archivo Black"), 400, 48, kStackYellow, QStringLiteral("center"), 1.2, 2), 540, 1519);
    preset(label, QStringLiteral("slide-in"), 1200, settingsWithDirection(QStringLiteral("up")));
    preset(label, QStringLiteral("bounce"), 2600);
    l.push_back(label);
    Layer burst = star(c, QStringLiteral("Burst"), 900, 250, 220, 12, 0.62, solid(kStackBlue));
    // The entrance at 700 comes before the endless spin at 1600, so the two do not begin together.
    preset(burst, QStringLiteral("spin-in"), 700);
    preset(burst, QStringLiteral("spin-loop"), 1600);
    l.push_back(burst);
    // The label is a layer of its own and so stays upright while the burst turns. Two lines of 36
    // at line height 1.0 are 72 high, which puts their middle at 214 + 36 = 250, the centre of the
    // burst.
    Layer tag = text(c, QStringLiteral("Burst label"), QStringLiteral("NEW\nDEALS"),
                     look(QStringLiteral("Archivo Black"), 400, 36, kStackCream, QStringLiteral("center"), 1.0), 900, 214);
    preset(tag, QStringLiteral("pop-in"), 900);
    l.push_back(tag);
    return design(QStringLiteral("stack-sale"), QStringLiteral("Flash sale"), c,
                  {frame(QStringLiteral("Sale"), 4000, solid(kStackCream), std::move(l))}, 3000);
}

Design stackPromo() {
    const Canvas c = canvasOf(1920, 1080);
    std::vector<Layer> l;
    // The panel covers x 1100 to 1920, so its middle is 1510. The disc and the product icon use
    // that centre with y 540, half the canvas height, and have to move along with the panel.
    Layer panel = rect(c, QStringLiteral("Panel"), 1100, 0, 820, 1080, solid(kStackBlue));
    preset(panel, QStringLiteral("slide-in"), 0, settingsWithDirection(QStringLiteral("left")));
    l.push_back(panel);
    Layer disc = ellipse(c, QStringLiteral("Disc"), 1510, 540, 620, 620, solid(kStackYellow));
    preset(disc, QStringLiteral("scale-in"), 300);
    l.push_back(disc);
    Layer product = icon(c, QStringLiteral("Footprints"), 1510, 540, 340, kStackInk, false, 1.8);
    preset(product, QStringLiteral("pop-in"), 600);
    preset(product, QStringLiteral("float"), 1400);
    l.push_back(product);
    // Shared by the two lines of the product name so that they match. The "NEW" slab above has a
    // look of its own at half the size.
    const TextLook heavy = look(QStringLiteral("Archivo Black"), 400, 120, kStackCream, QStringLiteral("left"), 1.0);
    append(l, slab(c, QStringLiteral("NEW"), look(QStringLiteral("Archivo Black"), 400, 60, kStackInk, QStringLiteral("left"), 1.0), 140,
                   170, 26, 10, kStackPink, QStringLiteral("right"), 200));
    append(l, slab(c, QStringLiteral("TRAIL"), heavy, 140, 290, 30, 8, kStackInk, QStringLiteral("right"), 320));
    append(l, slab(c, QStringLiteral("RUNNER X"), heavy, 140, 450, 30, 8, kStackInk, QStringLiteral("right"), 440));
    Layer sub = text(c, QStringLiteral("Subline"), QStringLiteral("Lighter. Faster. Made for mountains."),
                     look(QStringLiteral("Inter"), 700, 52, kStackInk, QStringLiteral("left")), 140, 660);
    preset(sub, QStringLiteral("fade-up-words"), 900);
    l.push_back(sub);
    Layer price = text(c, QStringLiteral("Price"), QStringLiteral("From $129 · Free returns"),
                       look(QStringLiteral("Inter"), 500, 40, QStringLiteral("#3a3a3a"), QStringLiteral("left")), 140, 760);
    preset(price, QStringLiteral("fade-in"), 1300);
    l.push_back(price);
    // The variable cannot simply be called star: the name would hide the kit's star() in its own
    // initialiser.
    Layer star1 = star(c, QStringLiteral("Spark"), 1800, 160, 110, 4, 0.25, solid(kStackCream));
    preset(star1, QStringLiteral("spin-in"), 900);
    preset(star1, QStringLiteral("breathe"), 1700);
    l.push_back(star1);
    return design(QStringLiteral("stack-promo"), QStringLiteral("Product promo"), c,
                  {frame(QStringLiteral("Promo"), 4500, solid(kStackCream), std::move(l))}, 3000);
}

// ---------------------------------------------------------------- Pulse

Design countdown() {
    const Canvas c = canvasOf(1080, 1080);
    const QString violet = QStringLiteral("#8b5cf6"), white = QStringLiteral("#ffffff");
    std::vector<Layer> l;
    // Three rings around one centre, 520, 690 and 860 wide. The inner one has the full colour and
    // a line of 8; the others have lines of 4 and an alpha added to the hex colour, 66 for about
    // 40% and 33 for about 20%.
    for (int i = 0; i < 3; ++i) {
        const double side = 520 + i * 170;
        Layer r = ellipse(c, QStringLiteral("Ring %1").arg(i + 1), 540, 520, side, side, solid(QStringLiteral("#00000000")));
        outline(r, i == 0 ? violet : QStringLiteral("#8b5cf6%1").arg(i == 1 ? QStringLiteral("66") : QStringLiteral("33")), i == 0 ? 8 : 4);
        // The block is created with start 0 and then adjusted through the returned reference,
        // which must be a reference and not a copy for that to work. The rings start at 0, 120 and
        // 240 ms, so the beat travels outwards. The repeat is set directly here instead of through
        // loop().
        auto& b = block(r, QStringLiteral("scale"), base(), offset(1.06), 0, 500, Easing::preset(QStringLiteral("sine-in-out")));
        b.startMs = i * 120;
        b.repeat = model::AnimationRepeat{6, false, true};
        l.push_back(r);
    }
    Layer label = text(c, QStringLiteral("Label"), QStringLiteral("LAUNCHING IN"),
                       look(QStringLiteral("Inter"), 700, 34, QStringLiteral("#c4b5fd"), QStringLiteral("center"), 1.2, 8), 540, 130);
    preset(label, QStringLiteral("fade-in"), 0);
    l.push_back(label);
    Layer number = text(c, QStringLiteral("Counter"), QStringLiteral("5"),
                        look(QStringLiteral("Space Grotesk"), 700, 300, white, QStringLiteral("center"), 1.0), 540, 360);
    // The box was measured around a single "5". A fixed width of 400 starting at 340 keeps the
    // centre on 540, and with autoWidth off the box does not follow the text as the number
    // changes.
    number.width = 400;
    number.x = 340;
    number.autoWidth = false;
    // Linear easing makes the number fall at an even pace: 5 units over 5000 ms is one per second.
    // It starts at 300 and reaches 0 at 5300, which leaves 700 ms of the 6000 ms frame to rest on
    // the final value.
    auto& count = block(number, QStringLiteral("count"), absolute(5), absolute(0), 300, 5000, Easing::preset(QStringLiteral("linear")));
    model::AnimationOptions format;
    format.format = Json{{"separator", ","}};
    count.options = format;
    preset(number, QStringLiteral("pop-in"), 0);
    l.push_back(number);
    Layer seconds = text(c, QStringLiteral("Unit"), QStringLiteral("seconds"),
                         look(QStringLiteral("Inter"), 500, 36, QStringLiteral("#a1a1aa")), 540, 690);
    preset(seconds, QStringLiteral("fade-in"), 300);
    l.push_back(seconds);
    Layer live = text(c, QStringLiteral("Tagline"), QStringLiteral("The new app drops at midnight"),
                      look(QStringLiteral("Inter"), 600, 40, white), 540, 920);
    preset(live, QStringLiteral("fade-up-words"), 500);
    l.push_back(live);
    return design(QStringLiteral("countdown"), QStringLiteral("Countdown"), c,
                  {frame(QStringLiteral("Countdown"), 6000,
                         radial(0.5, 0.48, 0.75, {{QStringLiteral("#2e1065"), 0}, {QStringLiteral("#09090b"), 1}}), std::move(l))},
                  1500);
}

Design ripple() {
    const Canvas c = canvasOf(1080, 1080);
    const QString coral = QStringLiteral("#ff5a5f"), white = QStringLiteral("#ffffff");
    std::vector<Layer> l;
    // Each ring starts 500 ms after the one before and runs for 2000 ms, so once the fourth has
    // started they stay a quarter of a cycle apart. Another number of rings needs a step of 2000
    // divided by that number to keep the ripples even.
    for (int i = 0; i < 4; ++i) {
        Layer r = ellipse(c, QStringLiteral("Ripple %1").arg(i + 1), 540, 470, 300, 300, solid(QStringLiteral("#00000000")));
        outline(r, coral, 6);
        // Every ring starts at the size and place of the core, which is drawn over it, and grows
        // from 300 to 960 wide, so it seems to come out of the core.
        auto& grow = block(r, QStringLiteral("scale"), absolute(1), absolute(3.2), i * 500, 2000,
                           Easing::preset(QStringLiteral("sine-out")));
        loop(grow, false);
        // The fade has the same start and length as the growth, so a ring is fully transparent
        // when it reaches 3.2. Both loops restart from the beginning instead of running back, and
        // the jump to the small size goes unseen. Keep the two times equal.
        auto& fade = block(r, QStringLiteral("opacity"), absolute(0.9), absolute(0), i * 500, 2000,
                           Easing::preset(QStringLiteral("linear")));
        loop(fade, false);
        l.push_back(r);
    }
    // Added after the ripples so that it covers them where they begin.
    Layer core = ellipse(c, QStringLiteral("Core"), 540, 470, 300, 300,
                         linear(135, {{QStringLiteral("#ff8a80"), 0}, {coral, 1}}));
    // No offset, just blur, so the shadow works as an even glow around the core.
    shadow(core, QStringLiteral("#ff5a5f66"), 60, 0);
    preset(core, QStringLiteral("pop-in"), 0);
    preset(core, QStringLiteral("breathe"), 600);
    l.push_back(core);
    Layer mic = icon(c, QStringLiteral("Radio"), 540, 470, 140, white, false, 2);
    preset(mic, QStringLiteral("pop-in"), 150);
    l.push_back(mic);
    Layer live = text(c, QStringLiteral("Headline"), QStringLiteral("LIVE NOW"),
                      look(QStringLiteral("Unbounded"), 800, 96, white, QStringLiteral("center"), 1.0, 4), 540, 780);
    preset(live, QStringLiteral("letter-rise"), 400);
    l.push_back(live);
    Layer sub = text(c, QStringLiteral("Subline"), QStringLiteral("Join the studio session on our channel"),
                     look(QStringLiteral("Inter"), 500, 36, QStringLiteral("#fecaca")), 540, 920);
    preset(sub, QStringLiteral("fade-in"), 900);
    l.push_back(sub);
    return design(QStringLiteral("ripple"), QStringLiteral("Ripple"), c,
                  {frame(QStringLiteral("Ripple"), 4000,
                         radial(0.5, 0.44, 0.8, {{QStringLiteral("#3b0d12"), 0}, {QStringLiteral("#12060a"), 1}}), std::move(l))},
                  1700);
}

Design glassCard() {
    const Canvas c = canvasOf(1080, 1350);
    const QString white = QStringLiteral("#ffffff");
    std::vector<Layer> l;
    struct Blob {
        double cx, cy, side;
        const char* color;
        const char* motion;
    };
    // The last item is a preset name passed straight on to preset(), so it has to match one the
    // kit knows. The blobs are what the glass card blurs, which is why they have strong colours
    // and lie partly behind it.
    const Blob blobs[] = {{260, 300, 560, "#f472b6", "float"}, {860, 520, 620, "#60a5fa", "breathe"},
                          {330, 1060, 600, "#34d399", "float"}, {880, 1180, 380, "#fbbf24", "breathe"}};
    for (const Blob& b : blobs) {
        Layer e = ellipse(c, QStringLiteral("Blob"), b.cx, b.cy, b.side, b.side, solid(QString::fromLatin1(b.color)));
        preset(e, QString::fromLatin1(b.motion), 0);
        l.push_back(e);
    }
    // Must come after the blobs, because the backdrop blur works on what lies behind the card. The
    // fill is white at about 15% alpha; a solid fill would hide the blurred colours altogether.
    Layer card = rect(c, QStringLiteral("Glass card"), 110, 250, 860, 850, solid(QStringLiteral("#ffffff26")), 48);
    card.backdropBlur = 40;
    card.glassTint = model::GlassTint{white, 0.12, Json::object()};
    outline(card, QStringLiteral("#ffffff66"), 2);
    shadow(card, QStringLiteral("#1e1b4b33"), 60, 30);
    preset(card, QStringLiteral("blur-scale-in"), 0);
    l.push_back(card);
    Layer kicker = text(c, QStringLiteral("Kicker"), QStringLiteral("FOCUS TIPS"),
                        look(QStringLiteral("Manrope"), 800, 30, white, QStringLiteral("left"), 1.2, 6), 190, 330);
    preset(kicker, QStringLiteral("fade-in"), 400);
    l.push_back(kicker);
    Layer head = text(c, QStringLiteral("Headline"), QStringLiteral("Do deep work\nbefore lunch"),
                      look(QStringLiteral("Manrope"), 800, 84, white, QStringLiteral("left"), 1.08), 186, 390);
    preset(head, QStringLiteral("fade-up-words"), 500);
    l.push_back(head);
    const QString tips[] = {QStringLiteral("Block the first 90 minutes"), QStringLiteral("Phone in another room"),
                            QStringLiteral("One tab, one task")};
    // The checklist starts below the measured headline and moves down 96 a row, so its last row
    // begins at bottom(head) + 262. The card ends at 250 + 850 = 1100, and a longer headline or a
    // fourth tip has to stay above that.
    double y = bottom(head) + 70;
    for (int i = 0; i < 3; ++i) {
        // Each check pops in 50 ms before its tip slides in: 1200 and 1250 for the first row, then
        // 200 ms later for each next row. The 26 brings the icon, placed by its centre, level with
        // the text.
        Layer check = icon(c, QStringLiteral("CircleCheck"), 218, y + 26, 56, white, false, 2);
        preset(check, QStringLiteral("pop-in"), 1200 + i * 200);
        l.push_back(check);
        Layer tip = text(c, QStringLiteral("Tip %1").arg(i + 1), tips[i], look(QStringLiteral("Manrope"), 600, 42, white, QStringLiteral("left")),
                         272, y);
        preset(tip, QStringLiteral("slide-in"), 1250 + i * 200, settingsWithDirection(QStringLiteral("right")));
        l.push_back(tip);
        y += 96;
    }
    // Lies below the card, which ends at 1100, and so is set against the background itself.
    Layer handle = text(c, QStringLiteral("Handle"), QStringLiteral("@calmcraft"),
                        look(QStringLiteral("Manrope"), 700, 32, QStringLiteral("#ffffffcc")), 540, 1170);
    preset(handle, QStringLiteral("fade-in"), 2000);
    l.push_back(handle);
    return design(QStringLiteral("glass-card"), QStringLiteral("Glass card"), c,
                  {frame(QStringLiteral("Glass"), 4500, linear(150, {{QStringLiteral("#6d28d9"), 0}, {QStringLiteral("#1e3a8a"), 1}}),
                         std::move(l))},
                  2800);
}

}  // namespace

// Each call builds the designs afresh, from left to right as listed. The builders are in an
// unnamed namespace, so a new design is reachable from outside only through an entry here.
DesignList socialDesigns() {
    return {socialIntro(),  storyPromo(),       eventAnnouncement(), productLaunch(), saleCountdown(),
            tipCarousel(),  testimonial(),      stackTestimonial(),  stackLivestream(), stackSale(),
            stackPromo(),   countdown(),        ripple(),            glassCard()};
}

}  // namespace tovasco::designs
