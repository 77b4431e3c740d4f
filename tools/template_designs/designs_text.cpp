// Text designs: a quote card and the Quiet Words family, where the words
// themselves carry the motion.

#include "design_kit.h"

namespace tovasco::designs {

using model::Canvas;
using model::Easing;

namespace {

// A still card: no layer gets a preset, so nothing here animates. The rule and the author line are
// placed from the measured bottom of the quote, so they move down with it when the wording wraps
// to more lines.
Design quoteCard() {
    const Canvas c = canvasOf(1080, 1080);
    const QString ink = QStringLiteral("#1f3b2d"), paper = QStringLiteral("#e9efe6");
    std::vector<Layer> l;
    // Colour strings carry alpha last: the outline below is the ink #1f3b2d followed by 33, about
    // 20 percent opaque. QColor's own eight-digit form puts alpha first, so the two notations
    // can't be mixed.
    l.push_back(rect(c, QStringLiteral("Frame"), 60, 60, 960, 960, solid(QStringLiteral("#00000000")), 0));
    // Edits the stored layer in place through back(), so it has to run before the next push_back
    // makes another layer the last one.
    outline(l.back(), QStringLiteral("#1f3b2d33"), 2);
    l.push_back(icon(c, QStringLiteral("Quotes"), 180, 230, 150, QStringLiteral("#7fa88a"), true));
    TextLook serif = wrapped(look(QStringLiteral("Instrument Serif"), 400, 96, ink, QStringLiteral("left"), 1.08), 820);
    // Kept as a local because bottom(quote) is read twice below. Wrapping at 820 from x 130 ends
    // at 950, the same x that the right-aligned handle is given.
    Layer quote = text(c, QStringLiteral("Quote"), QStringLiteral("Simplicity is the ultimate sophistication."), serif, 130, 340);
    l.push_back(quote);
    l.push_back(line(c, QStringLiteral("Rule"), 134, bottom(quote) + 70, 90, 4, QStringLiteral("#7fa88a")));
    l.push_back(text(c, QStringLiteral("Author"), QStringLiteral("LEONARDO DA VINCI"),
                     look(QStringLiteral("Inter"), 700, 30, ink, QStringLiteral("left"), 1.2, 6), 130, bottom(quote) + 110));
    // Sits at a fixed y of 940 and does not follow the quote, so a much longer quote brings the
    // author line down towards it.
    l.push_back(text(c, QStringLiteral("Handle"), QStringLiteral("@dailyquiet"),
                     look(QStringLiteral("Inter"), 500, 28, QStringLiteral("#1f3b2d99"), QStringLiteral("right")), 950, 940));
    return design(QStringLiteral("quote-card"), QStringLiteral("Quote card"), c,
                  {frame(QStringLiteral("Quote"), 3000, solid(paper), std::move(l))});
}

// ---------------------------------------------------------------- Quiet Words

Design wordFadeQuote() {
    const Canvas c = canvasOf(1080, 1350);
    const QString ink = QStringLiteral("#3b2f2a"), clay = QStringLiteral("#c0765a");
    std::vector<Layer> l;
    Layer sunLayer = ellipse(c, QStringLiteral("Sun"), 860, 230, 260, 260, solid(QStringLiteral("#ecc9b0")));
    // Two presets share this layer, the fade at 0 and the breathing at 500. Presets go on before
    // push_back, which stores a copy; one added to the local afterwards would not reach the
    // design.
    preset(sunLayer, QStringLiteral("fade-in"), 0);
    preset(sunLayer, QStringLiteral("breathe"), 500);
    l.push_back(sunLayer);
    Layer kicker = text(c, QStringLiteral("Kicker"), QStringLiteral("MONDAY NOTE"),
                        look(QStringLiteral("Inter"), 700, 28, clay, QStringLiteral("left"), 1.2, 6), 110, 300);
    preset(kicker, QStringLiteral("fade-in"), 0);
    l.push_back(kicker);
    Layer quote = text(c, QStringLiteral("Quote"),
                       QStringLiteral("Slow down. The best ideas arrive when you leave room for them."),
                       wrapped(look(QStringLiteral("Lora"), 500, 84, ink, QStringLiteral("left"), 1.2), 860), 106, 380);
    preset(quote, QStringLiteral("word-fade"), 300);
    // The exit time repeats the 5000 given to frame() at the end, as do those of the rule and the
    // author. Nothing links the numbers, so a new frame length means changing them all.
    presetOut(quote, QStringLiteral("fade-out"), 5000);
    l.push_back(quote);
    // Starts at 2000, well after the words begin at 300, and the author follows at 2200, so the
    // entrances run in reading order.
    Layer rule = line(c, QStringLiteral("Rule"), 110, bottom(quote) + 80, 100, 3, clay);
    preset(rule, QStringLiteral("wipe-in"), 2000);
    presetOut(rule, QStringLiteral("fade-out"), 5000);
    l.push_back(rule);
    Layer author = text(c, QStringLiteral("Author"), QStringLiteral("Notes from the studio"),
                        look(QStringLiteral("Lora"), 400, 38, QStringLiteral("#7a6a60"), QStringLiteral("left"), 1.2), 110,
                        bottom(quote) + 120);
    // Set on the finished layer, since look() is given no italic argument here. It must come
    // before push_back copies the layer.
    author.font.italic = true;
    preset(author, QStringLiteral("fade-in"), 2200);
    presetOut(author, QStringLiteral("fade-out"), 5000);
    l.push_back(author);
    return design(QStringLiteral("word-fade-quote"), QStringLiteral("Word by word quote"), c,
                  {frame(QStringLiteral("Quote"), 5000, solid(QStringLiteral("#f6efe6")), std::move(l))}, 3400);
}

Design typewriterCaption() {
    const Canvas c = canvasOf(1080, 1920);
    const QString paper = QStringLiteral("#f4f4f5"), amber = QStringLiteral("#fbbf24");
    std::vector<Layer> l;
    // Spans x 80 to 1000 and y 520 to 1420, and goes in first so that the dots, label and caption
    // lie on top of it. Its height is fixed and does not grow with the caption.
    Layer card = rect(c, QStringLiteral("Card"), 80, 520, 920, 900, solid(QStringLiteral("#27272a")), 44);
    outline(card, QStringLiteral("#3f3f46"), 2);
    preset(card, QStringLiteral("fade-in"), 0);
    l.push_back(card);
    for (int i = 0; i < 3; ++i) {
        // Centres fall at x 150, 194 and 238; with a diameter of 22 that leaves gaps of 22. The
        // colour is picked at run time, so it goes through fromLatin1, because QStringLiteral
        // accepts only a literal.
        Layer dot = ellipse(c, QStringLiteral("Window dot"), 150 + i * 44, 590, 22, 22,
                            solid(QString::fromLatin1(i == 0 ? "#f87171" : i == 1 ? "#fbbf24" : "#4ade80")));
        preset(dot, QStringLiteral("fade-in"), 0);
        l.push_back(dot);
    }
    Layer tag = text(c, QStringLiteral("Label"), QStringLiteral("// today's caption"),
                     look(QStringLiteral("JetBrains Mono"), 500, 38, amber, QStringLiteral("left"), 1.2), 150, 660);
    preset(tag, QStringLiteral("fade-in"), 0);
    l.push_back(tag);
    Layer caption = text(c, QStringLiteral("Caption"),
                         QStringLiteral("POV: you finally cleaned your desk and now you can't find anything."),
                         wrapped(look(QStringLiteral("JetBrains Mono"), 700, 84, paper, QStringLiteral("left"), 1.3), 790), 150,
                         740);
    preset(caption, QStringLiteral("type-cursor"), 400);
    l.push_back(caption);
    // Follows the caption, but the card does not. At 84 x 1.3, about 109 per line, five lines from
    // y 740 put the bar's lower edge near 1356; a sixth would push it past the card's end at 1420.
    Layer bar = rect(c, QStringLiteral("Underline"), 150, bottom(caption) + 60, 160, 10, solid(amber), 5);
    // The bar and handle wait until 4300 and the heart until 4400, so they come after the typing
    // that starts at 400. These times are set by hand and do not adapt to a longer caption.
    preset(bar, QStringLiteral("wipe-in"), 4300);
    l.push_back(bar);
    Layer handle = text(c, QStringLiteral("Handle"), QStringLiteral("@desk.diaries"),
                        look(QStringLiteral("JetBrains Mono"), 500, 36, QStringLiteral("#a1a1aa"), QStringLiteral("left")), 110, 1560);
    preset(handle, QStringLiteral("fade-in"), 4300);
    l.push_back(handle);
    Layer heart = icon(c, QStringLiteral("Heart"), 950, 1580, 60, QStringLiteral("#f87171"), true);
    preset(heart, QStringLiteral("pop-in"), 4400);
    l.push_back(heart);
    return design(QStringLiteral("typewriter-caption"), QStringLiteral("Typewriter caption"), c,
                  {frame(QStringLiteral("Caption"), 5000, solid(QStringLiteral("#18181b")), std::move(l))}, 4990);
}

Design letterRiseHeadline() {
    const Canvas c = canvasOf(1920, 1080);
    const QString ink = QStringLiteral("#0c0a09"), coral = QStringLiteral("#f43f5e");
    std::vector<Layer> l;
    // Partly off the canvas on purpose of its numbers: centred at 1720, 120 and 560 wide, it
    // reaches x 2000 and y -160. The soft circle likewise overhangs the left and bottom edges.
    Layer warm = ellipse(c, QStringLiteral("Warm circle"), 1720, 120, 560, 560, solid(QStringLiteral("#ffe4e6")));
    preset(warm, QStringLiteral("scale-in"), 0);
    l.push_back(warm);
    Layer soft = ellipse(c, QStringLiteral("Soft circle"), 170, 980, 420, 420, solid(QStringLiteral("#fef3c7")));
    preset(soft, QStringLiteral("scale-in"), 150);
    l.push_back(soft);
    Layer kicker = text(c, QStringLiteral("Kicker"), QStringLiteral("CHAPTER ONE"),
                        look(QStringLiteral("Inter"), 700, 34, coral, QStringLiteral("center"), 1.2, 10), 960, 300);
    preset(kicker, QStringLiteral("fade-in"), 0);
    presetOut(kicker, QStringLiteral("fade-out"), 4000);
    l.push_back(kicker);
    Layer head = text(c, QStringLiteral("Headline"), QStringLiteral("Make it unforgettable"),
                      look(QStringLiteral("Playfair Display"), 800, 168, ink, QStringLiteral("center"), 1.1), 960, 390);
    preset(head, QStringLiteral("letter-rise"), 200);
    presetOut(head, QStringLiteral("fade-out"), 4000);
    l.push_back(head);
    // A line is placed by its left end while the centred headline is placed by its middle, hence
    // 960 - 300 for a width of 600: it runs from 660 to 1260.
    Layer under = line(c, QStringLiteral("Underline"), 960 - 300, bottom(head) + 30, 600, 10, coral);
    preset(under, QStringLiteral("wipe-in"), 1300);
    presetOut(under, QStringLiteral("fade-out"), 4000);
    l.push_back(under);
    // No alignment is passed, yet x is the canvas middle, 960, so this line relies on look()
    // centring by default.
    Layer sub = text(c, QStringLiteral("Subline"), QStringLiteral("Stories worth telling, told beautifully."),
                     look(QStringLiteral("Inter"), 400, 44, QStringLiteral("#57534e")), 960, bottom(head) + 100);
    preset(sub, QStringLiteral("fade-up-words"), 1600);
    presetOut(sub, QStringLiteral("fade-out"), 4000);
    l.push_back(sub);
    return design(QStringLiteral("letter-rise-headline"), QStringLiteral("Letter rise headline"), c,
                  {frame(QStringLiteral("Headline"), 4000, solid(QStringLiteral("#fafaf9")), std::move(l))}, 2800);
}

}  // namespace

// The builders above are local to this file, so a new one reaches callers only by being listed
// here. Each call builds the designs afresh.
DesignList textDesigns() { return {quoteCard(), wordFadeQuote(), typewriterCaption(), letterRiseHeadline()}; }

}  // namespace tovasco::designs
