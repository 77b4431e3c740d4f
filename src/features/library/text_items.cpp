// The text catalogues: the plain text boxes, the text styles by mood, the font
// pairings and the animated texts, each with the build of its layers.

#include "base/numbers.h"
#include "document/arrange.h"
#include "document/factories.h"
#include "document/text_layout.h"
#include "features/library/library_items.h"
#include "text/font_engine.h"

#include <algorithm>

namespace tovasco::ui {

using base::roundHalfUp;
using model::Canvas;
using model::Fill;
using model::Layer;

namespace {

// Text colour when a style or pairing row sets none. The tables also use it for strokes, hard
// shadows and plates, so a change here shows in many items.
const QString kDark = QStringLiteral("#18181b");

// A two-colour gradient with its stops at the ends, 0 and 1. All other fields keep the defaults of
// Fill.
Fill gradient(double angle, const QString& from, const QString& to) {
    Fill f;
    f.type = model::FillType::LinearGradient;
    f.angle = angle;
    model::GradientStop a, b;
    a.color = from;
    a.offset = 0;
    b.color = to;
    b.offset = 1;
    f.stops = {a, b};
    return f;
}

// A width at the nominal text size; layoutPairing multiplies it by its scale, buildTextStyle uses
// it as it is.
struct StrokeLook {
    QString color;
    double width;
};
// Holds one of two kinds of shadow. With glow set, only blur counts and the offsets are ignored;
// without it, the offsets count and blur is taken as 0.
struct ShadowLook {
    QString color;
    bool glow = false;
    double blur = 0;  // glow
    double dx = 0, dy = 0;  // hard shadow
};
// A coloured rectangle behind a text. The padding is added on both sides, so the plate is wider
// than its text by twice padX.
struct PlateLook {
    QString color;
    double radius;
    double padX;
    double padY;
};

ShadowLook hard(QString color, double dx, double dy) { return {std::move(color), false, 0, dx, dy}; }
ShadowLook glow(QString color, double blur) { return {std::move(color), true, blur, 0, 0}; }

// ---------------------------------------------------------------- text styles

struct TextStyleDef {
    QString id;  // without "text."
    QString label;
    // Becomes the item's group as it stands and, in lower case, one more keyword. The same
    // spellings are listed in textStyleMoods, so change both together.
    QString mood;
    QStringList keywords;
    QString family;
    double weight;
    double size;
    QString text;
    bool italic = false;
    // An empty optional means the default that buildTextStyle picks: spacing 0, line height 1.12,
    // a kDark fill, and no stroke, shadow or plate.
    std::optional<double> spacing;
    std::optional<double> lineHeight;
    std::optional<Fill> fill;
    std::optional<StrokeLook> stroke;
    std::optional<ShadowLook> shadow;
    std::optional<PlateLook> plate;
    // Only for the preview; the built layer does not carry it.
    std::optional<QString> previewBg;
};

// Builders that keep the table below readable.
struct S {
    TextStyleDef d;
    S(QString id, QString label, QString mood, QStringList keywords, QString family, double weight, double size,
      QString text) {
        d.id = std::move(id);
        d.label = std::move(label);
        d.mood = std::move(mood);
        d.keywords = std::move(keywords);
        d.family = std::move(family);
        d.weight = weight;
        d.size = size;
        d.text = std::move(text);
    }
    // Each setter assigns and then returns the same object through the comma operator. In the
    // table that object is a temporary, which lives until the end of the push_back statement, long
    // enough for push_back to copy it.
    S& italic() { return d.italic = true, *this; }
    S& spacing(double v) { return d.spacing = v, *this; }
    S& lineHeight(double v) { return d.lineHeight = v, *this; }
    // A plain colour string becomes a solid fill; the overload below takes a ready Fill such as a
    // gradient. Both set the same field, so the last call wins.
    S& fill(const QString& c) { return d.fill = Fill::solid(c), *this; }
    S& fill(Fill f) { return d.fill = std::move(f), *this; }
    S& stroke(const QString& c, double w) { return d.stroke = StrokeLook{c, w}, *this; }
    // A style holds one shadow, so it can have a glow or a hard shadow but not both.
    S& shadow(ShadowLook s) { return d.shadow = std::move(s), *this; }
    S& plate(const QString& c, double r, double px, double py) { return d.plate = PlateLook{c, r, px, py}, *this; }
    S& on(const QString& c) { return d.previewBg = c, *this; }
};

// The table is built on the first call and stays unchanged afterwards. textStyleItems keeps
// pointers to its entries inside the build functions, so entries must not move or go away while
// items exist.
const std::vector<TextStyleDef>& textStyleDefs() {
    static const std::vector<TextStyleDef> defs = [] {
        const QString bold = "Bold display", editorial = "Editorial", retro = "Retro", tech = "Tech",
                      playful = "Playful", minimal = "Minimal";
        // Push order is the order of the items. Each row gives id, label, mood, keywords, family,
        // weight, size and sample text, then its optional looks.
        std::vector<S> s;
        s.push_back(S("bold-title", "Bold title", bold, {"headline", "display"}, "Bebas Neue", 400, 112, "MAKE IT MOVE"));
        s.push_back(S("elegant-serif", "Elegant serif", editorial, {"editorial", "classic"}, "Playfair Display", 600, 76,
                      "A beautiful day").italic());
        s.push_back(S("outlined", "Outlined", bold, {"stroke", "hollow"}, "Poppins", 800, 88, "OUTLINE")
                        .fill("#ffffff").stroke(kDark, 8));
        s.push_back(S("shadow-pop", "Shadow pop", playful, {"bold", "shadow"}, "Manrope", 800, 84, "POP!")
                        .shadow(hard(kDark, 8, 8)));
        s.push_back(S("gradient-headline", "Gradient headline", bold, {"color", "gradient"}, "Space Grotesk", 700, 82,
                      "COLOR STORY").fill(gradient(0, "#ec4899", "#8b5cf6")));
        s.push_back(S("neon", "Neon", retro, {"glow", "bright", "night"}, "Poppins", 700, 88, "NIGHT LIGHTS")
                        .fill("#67e8f9").shadow(glow("#a855f7f2", 30)).on("#0f172a"));
        s.push_back(S("quote", "Quote", editorial, {"quotation", "editorial"}, "DM Serif Display", 400, 72,
                      QString::fromUtf8("\u201cMake room\nfor wonder.\u201d")).italic());
        s.push_back(S("spaced-caps", "Spaced caps", minimal, {"uppercase", "letter spacing"}, "Raleway", 700, 44,
                      "SLOW LIVING").spacing(8));
        s.push_back(S("pill-label", "Pill label", playful, {"tag", "badge", "label"}, "Poppins", 800, 34, "JUST DROPPED")
                        .fill("#ffffff").plate(kDark, 48, 32, 16));
        s.push_back(S("caption-bar", "Caption bar", minimal, {"subtitle", "label", "caption"}, "Inter", 600, 30,
                      "A LITTLE MOMENT").fill("#ffffff").plate("#facc15", 12, 24, 20));
        s.push_back(S("impact-block", "Impact block", bold, {"condensed", "news", "headline"}, "Anton", 400, 124,
                      "BREAKING").spacing(1));
        s.push_back(S("heavy-yellow", "Heavy yellow", bold, {"black", "loud", "sale"}, "Archivo Black", 400, 92,
                      "BIG NEWS").fill("#facc15").stroke(kDark, 6));
        // The \n splits the text into two lines, and 0.95 in place of the default 1.12 draws them
        // closer together.
        s.push_back(S("tall-stack", "Tall stack", bold, {"condensed", "stacked", "lines"}, "Oswald", 700, 108,
                      "GO\nFURTHER").lineHeight(0.95));
        s.push_back(S("wide-launch", "Wide launch", bold, {"wide", "extended", "launch"}, "Unbounded", 800, 76,
                      "LAUNCH DAY"));
        s.push_back(S("future-forms", "Future forms", bold, {"modern", "art", "display"}, "Syne", 800, 92,
                      "Future\nForms").spacing(-2).lineHeight(0.95));
        s.push_back(S("comic-boom", "Comic boom", bold, {"comic", "cartoon", "loud"}, "Bungee", 400, 88, "BOOM!")
                        .fill("#f97316").stroke(kDark, 6).shadow(hard(kDark, 6, 6)));
        s.push_back(S("soft-italic", "Soft italic", editorial, {"serif", "italic", "magazine"}, "Fraunces", 500, 86,
                      "The good life").italic());
        s.push_back(S("quiet-luxury", "Quiet luxury", editorial, {"serif", "elegant", "fashion"}, "Instrument Serif",
                      400, 104, "Quiet luxury"));
        s.push_back(S("chapter-one", "Chapter one", editorial, {"book", "classic", "serif"}, "EB Garamond", 500, 78,
                      "Chapter One"));
        s.push_back(S("romance", "Romance", editorial, {"wedding", "light", "serif", "italic"}, "Cormorant Garamond",
                      400, 96, "Romance").italic());
        s.push_back(S("cover-story", "Cover story", editorial, {"magazine", "fashion", "display"}, "Abril Fatface", 400,
                      96, "Cover Story"));
        s.push_back(S("established", "Established", editorial, {"since", "caps", "serif", "brand"}, "Lora", 600, 40,
                      "EST. 2026").spacing(10));
        s.push_back(S("groovy", "Groovy", retro, {"70s", "seventies", "gradient"}, "Righteous", 400, 96, "GROOVY")
                        .fill(gradient(90, "#f97316", "#db2777")));
        s.push_back(S("sunset-script", "Sunset script", retro, {"script", "summer", "beach"}, "Pacifico", 400, 84,
                      "Sunset Vibes").fill("#f97316").shadow(hard("#7c2d12", 5, 5)));
        s.push_back(S("retro-3d", "Retro 3D", retro, {"80s", "shadow", "pop"}, "Archivo Black", 400, 92, "RETRO")
                        .fill("#fde047").stroke(kDark, 4).shadow(hard("#db2777", 8, 8)));
        s.push_back(S("arcade", "Arcade", retro, {"game", "pixel", "8-bit", "80s"}, "Bungee", 400, 76, "PLAYER 1")
                        .fill("#22d3ee").shadow(hard("#ec4899", 5, 5)).on("#0f172a"));
        s.push_back(S("open-late", "Open late", retro, {"diner", "script", "sign"}, "Dancing Script", 700, 96,
                      "Open late").fill("#ef4444").shadow(glow("#f87171", 18)).on("#1c1917"));
        s.push_back(S("vintage-tag", "Vintage tag", retro, {"badge", "label", "since"}, "Oswald", 600, 36, "SINCE 1987")
                        .spacing(6).fill("#fef3c7").plate("#78350f", 6, 28, 14));
        s.push_back(S("terminal", "Terminal", tech, {"code", "mono", "hacker"}, "JetBrains Mono", 700, 64,
                      "> hello_world").fill("#4ade80").on("#0b1120"));
        s.push_back(S("version-label", "Version label", tech, {"mono", "release", "update"}, "Space Mono", 700, 46,
                      "V2.0 RELEASE").spacing(4));
        s.push_back(S("ship-it", "Ship it", tech, {"startup", "tight", "grotesk"}, "Space Grotesk", 700, 100, "Ship it.")
                        .spacing(-4));
        s.push_back(S("ai-gradient", "AI gradient", tech, {"ai", "futuristic", "gradient"}, "Unbounded", 700, 74,
                      "AI POWERED").fill(gradient(0, "#22d3ee", "#8b5cf6")));
        s.push_back(S("glitch", "Glitch", tech, {"error", "digital", "cyber"}, "Rubik", 900, 92, "GLITCH")
                        .fill("#ffffff").shadow(hard("#06b6d4", -6, 0)).on("#18181b"));
        s.push_back(S("code-chip", "Code chip", tech, {"code", "command", "install"}, "JetBrains Mono", 500, 40,
                      "npm i motion").fill("#e2e8f0").plate("#1e293b", 14, 28, 16));
        s.push_back(S("marker-note", "Marker note", playful, {"handwritten", "note", "marker"}, "Permanent Marker", 400,
                      80, "Don't forget!").fill("#2563eb"));
        s.push_back(S("thank-you-note", "Thank-you note", playful, {"handwritten", "thanks", "script"}, "Caveat", 700,
                      104, QString::fromUtf8("thank you \u2661")));
        s.push_back(S("bubbly", "Bubbly", playful, {"round", "cute", "fun"}, "Nunito", 900, 104, "Yay!")
                        .fill("#ec4899").shadow(hard("#fbcfe8", 0, 8)));
        s.push_back(S("candy", "Candy", playful, {"sweet", "gradient", "fun"}, "Rubik", 800, 96, "SWEET")
                        .fill(gradient(0, "#f472b6", "#facc15")));
        s.push_back(S("highlighter", "Highlighter", playful, {"highlight", "marker", "note"}, "Inter", 700, 52,
                      "highlight this").plate("#fde047", 4, 14, 4));
        s.push_back(S("hot-deal", "Hot deal", playful, {"sale", "tag", "label", "pill"}, "Outfit", 800, 40, "HOT DEAL")
                        .spacing(2).fill("#ffffff").plate("#ef4444", 48, 30, 14));
        s.push_back(S("less-is-more", "Less is more", minimal, {"thin", "light", "clean"}, "Inter", 200, 88,
                      "less is more"));
        s.push_back(S("airy-caps", "Airy caps", minimal, {"spaced", "light", "uppercase"}, "Montserrat", 300, 40,
                      "MINIMAL").spacing(16));
        s.push_back(S("small-label", "Small label", minimal, {"eyebrow", "overline", "caps"}, "DM Sans", 600, 28,
                      "NEW COLLECTION").spacing(6).fill("#71717a"));
        s.push_back(S("simple-clean", "Simple & clean", minimal, {"sans", "clean", "modern"}, "Work Sans", 500, 72,
                      "Simple & clean").spacing(-1));
        // The fill has zero alpha, so only the stroke of 2 draws the letters.
        s.push_back(S("hairline", "Hairline", minimal, {"outline", "stroke", "thin"}, "Outfit", 300, 104, "Outline")
                        .fill("#00000000").stroke(kDark, 2));
        std::vector<TextStyleDef> out;
        // Unwraps the builders: only the finished definitions are kept and the S objects end with
        // this function.
        for (S& x : s) out.push_back(std::move(x.d));
        return out;
    }();
    return defs;
}

// Call it after width and height are final, since it works from the current size. A layer larger
// than the canvas gets a negative position and sticks out equally on opposite sides.
void centreOn(Layer& l, const Canvas& canvas) {
    l.x = roundHalfUp((canvas.width - l.width) / 2);
    l.y = roundHalfUp((canvas.height - l.height) / 2);
}

// Common base of every plate, pill and bar here. Stroke and shadow are switched off explicitly, so
// nothing from createRectLayer's defaults shows. Size and position are left to the caller, which
// must set both.
Layer plainRect(const Canvas& canvas, const QString& name, const QString& color, double radius) {
    Layer r = model::createRectLayer(canvas);
    r.name = name;
    r.fill = Fill::solid(color);
    r.cornerRadius = radius;
    r.stroke.enabled = false;
    r.shadow.enabled = false;
    return r;
}

Layer buildTextStyle(const TextStyleDef& d, const Canvas& canvas) {
    // The font is loaded first because everything after it depends on the text's measured size:
    // fitTextBox sets the box, the box sets the centring and, with a plate, the plate's size.
    engine::loadFont(d.family);
    // The Heading preset is only a starting point; text, font, fill, stroke and shadow are all
    // replaced below. Other fields, such as the alignment, stay as the preset has them.
    Layer t = model::createTextLayer(canvas, model::TextPreset::Heading);
    t.name = d.label;
    t.text = d.text;
    t.font.family = d.family;
    t.font.weight = d.weight;
    t.font.size = d.size;
    t.font.lineHeight = d.lineHeight.value_or(1.12);
    t.font.letterSpacing = d.spacing.value_or(0);
    t.font.italic = d.italic;
    t.fill = d.fill.value_or(Fill::solid(kDark));
    // Assigned even for a style without a stroke, which overwrites whatever the preset has. It is
    // disabled but still carries a colour and a width.
    t.stroke = model::Stroke{false, kDark, 4, model::Json::object()};
    if (d.stroke) t.stroke = model::Stroke{true, d.stroke->color, d.stroke->width, model::Json::object()};
    t.shadow = model::Shadow{false, "#00000040", 24, 0, 12, model::Json::object()};
    if (d.shadow) {
        // The values after the colour are blur, x and y. A glow has blur and no offset: neon gives
        // 30, 0, 0. A hard shadow has offset and no blur: shadow-pop gives 0, 8, 8.
        if (d.shadow->glow) t.shadow = model::Shadow{true, d.shadow->color, d.shadow->blur, 0, 0, model::Json::object()};
        else t.shadow = model::Shadow{true, d.shadow->color, 0, d.shadow->dx, d.shadow->dy, model::Json::object()};
    }
    // Must come after the last change to text or font, otherwise the box would keep a size
    // measured from older values.
    model::fitTextBox(t);
    centreOn(t, canvas);
    // From here on the result is a group, not a text layer; callers get either kind as a Layer.
    if (!d.plate) return t;
    Layer r = plainRect(canvas, d.label + QStringLiteral(" background"), d.plate->color, d.plate->radius);
    // Padding counts twice, once for each side. With the caption bar's 24 and 20, a text box of
    // 300 by 34 gets a plate of 348 by 74.
    r.width = t.width + 2 * d.plate->padX;
    r.height = t.height + 2 * d.plate->padY;
    // Both layers are centred on the canvas, so the plate surrounds the text evenly without
    // reading its position.
    centreOn(r, canvas);
    // The plate comes before the text in the list, the same order layoutPairing uses for its
    // backgrounds.
    return model::makeGroupLayer({std::make_shared<const Layer>(r), std::make_shared<const Layer>(t)}, d.label);
}

// ---------------------------------------------------------------- pairings

struct PillLook {
    QString color;
    // Radius and padding are meant for scale 1; layoutPairing multiplies them by s.
    double radius;
    double padX;
    double padY;
};

struct PairingRow {
    QString text;
    QString family;
    double weight;
    double size;
    bool italic = false;
    // Used only when fill is empty; with neither set the row is kDark.
    std::optional<QString> color;
    std::optional<Fill> fill;
    std::optional<StrokeLook> stroke;
    double spacing = 0;
    // Empty means 1.1 here, slightly tighter than the 1.12 of the text styles.
    std::optional<double> lineHeight;
    // Space above this row; ignored on the first one. A negative value pulls the row up towards
    // the one before, as -12 does in hello-friend.
    double gap = 0;
    std::optional<PillLook> pill;
};

// Chained builder for one row, working like S: what is not called keeps the default of PairingRow.
struct R {
    PairingRow r;
    R(QString text, QString family, double weight, double size) {
        r.text = std::move(text);
        r.family = std::move(family);
        r.weight = weight;
        r.size = size;
    }
    R& italic() { return r.italic = true, *this; }
    R& color(const QString& c) { return r.color = c, *this; }
    R& fill(Fill f) { return r.fill = std::move(f), *this; }
    R& stroke(const QString& c, double w) { return r.stroke = StrokeLook{c, w}, *this; }
    R& spacing(double v) { return r.spacing = v, *this; }
    R& lineHeight(double v) { return r.lineHeight = v, *this; }
    R& gap(double v) { return r.gap = v, *this; }
    R& pill(const QString& c, double radius, double px, double py) { return r.pill = PillLook{c, radius, px, py}, *this; }
};

struct PairingDef {
    QString id;  // without "text.pairing."
    QString label;
    QStringList keywords;
    // Goes to the text layers as it stands. For placing the rows only "center" is treated
    // specially; any other text puts them at the left edge.
    QString align;
    std::vector<PairingRow> rows;
    std::optional<PlateLook> plate;  // padX is the padding; padY unused
    std::optional<QString> accent;
    // Affects only the aspect of the preview, not the layout.
    bool square = false;
    std::optional<QString> previewBg;
};

// Covers the fields that every pairing has. Plate, accent, square and preview background are left
// unset, so pairings that need them are completed in a named variable before they are pushed.
PairingDef pairing(QString id, QString label, QStringList keywords, QString align, std::vector<R> rows) {
    PairingDef d;
    d.id = std::move(id);
    d.label = std::move(label);
    d.keywords = std::move(keywords);
    d.align = std::move(align);
    for (R& r : rows) d.rows.push_back(std::move(r.r));
    return d;
}

// Same lifetime rule as textStyleDefs: pairingItems keeps pointers to these entries.
const std::vector<PairingDef>& pairingDefs() {
    static const std::vector<PairingDef> defs = [] {
        const QString grey = "#52525b", light = "#a1a1aa", left = "left", center = "center";
        std::vector<PairingDef> d;
        d.push_back(pairing("headline-subhead", "Headline & subhead", {"headline", "subhead", "title"}, left,
                            {R("Big announcement", "Inter", 800, 84).spacing(-2),
                             R("Coming this spring", "Inter", 400, 40).color(grey).gap(12)}));
        d.push_back(pairing("journal", "Journal", {"journal", "serif", "editorial"}, center,
                            {R("Slow mornings", "Fraunces", 500, 84).italic(),
                             R("A WEEKEND JOURNAL", "DM Sans", 600, 24).spacing(6).color("#71717a").gap(14)}));
        {
            PairingDef p = pairing("price-tag", "Price tag", {"price", "sale", "offer"}, center,
                                   {R("NOW ONLY", "Space Grotesk", 600, 26).spacing(6).color("#ef4444"),
                                    R("$29", "Anton", 400, 170).gap(4), R("was $49", "Inter", 500, 30).color(light).gap(4)});
            p.square = true;
            d.push_back(p);
        }
        d.push_back(pairing("quote-author", "Quote & author", {"quote", "author", "testimonial"}, left,
                            {R(QString::fromUtf8("\u201cMake something\npeople remember.\u201d"), "Instrument Serif", 400,
                               76).lineHeight(1.05),
                             R(QString::fromUtf8("\u2014 Mara Lindqvist"), "Inter", 500, 28).color(grey).gap(20)}));
        d.push_back(pairing("big-stat", "Big stat", {"stat", "number", "percent"}, center,
                            {R("98%", "Unbounded", 800, 150).fill(gradient(0, "#22d3ee", "#8b5cf6")),
                             R("of customers recommend us", "Inter", 500, 30).color(grey).gap(6)}));
        d.push_back(pairing("sale", "Sale", {"sale", "discount", "offer"}, center,
                            {R("SALE", "Bungee", 400, 128).color("#ef4444"),
                             R("UP TO 50% OFF", "Poppins", 800, 30).color("#ffffff").spacing(2).gap(16)
                                 .pill(kDark, 40, 28, 12)}));
        {
            PairingDef p = pairing("event-date", "Event date", {"event", "date", "calendar"}, center,
                                   {R("SAT", "Oswald", 600, 34).spacing(6).color("#ef4444"), R("24", "Anton", 400, 150),
                                    R(QString::fromUtf8("JUNE \u00b7 7 PM"), "Inter", 600, 28).spacing(3).color(grey)});
            p.plate = PlateLook{"#f4f4f5", 28, 40, 40};
            p.square = true;
            p.previewBg = "#ffffff";
            d.push_back(p);
        }
        {
            PairingDef p = pairing("lower-third", "Lower third", {"lower third", "name", "title", "video"}, left,
                                   {R("Alex Morgan", "Inter", 700, 52).color("#ffffff"),
                                    R(QString::fromUtf8("Creative Director \u00b7 Studio North"), "Inter", 400, 28)
                                        .color(light).gap(6)});
            p.plate = PlateLook{kDark, 16, 32, 32};
            p.accent = "#a3e635";
            p.previewBg = "#e4e4e7";
            d.push_back(p);
        }
        // The second word is an outline only, and its gap of -8 moves it up into the line box of
        // the first.
        d.push_back(pairing("coming-soon", "Coming soon", {"coming soon", "launch", "teaser"}, center,
                            {R("COMING", "Archivo Black", 400, 96),
                             R("SOON", "Archivo Black", 400, 140).fill(Fill::solid("#00000000")).stroke(kDark, 3).gap(-8)}));
        d.push_back(pairing("numbered-step", "Numbered step", {"step", "number", "list"}, left,
                            {R("01", "Space Mono", 700, 96).color("#84cc16"), R("Choose your plan", "Inter", 700, 52).gap(4),
                             R("Switch plans any time.", "Inter", 400, 28).color(grey).gap(8)}));
        d.push_back(pairing("hello-friend", "Hello friend", {"hello", "greeting", "script"}, center,
                            {R("hello", "Caveat", 700, 140).color("#f97316"),
                             R("FRIEND", "Montserrat", 800, 44).spacing(14).gap(-12)}));
        d.push_back(pairing("product-launch", "Product launch", {"product", "launch", "new"}, left,
                            {R("NEW", "Inter", 700, 22).color("#ffffff").spacing(3).pill("#8b5cf6", 20, 16, 8),
                             R("Meet Nova 2", "Space Grotesk", 700, 88).spacing(-3).gap(14),
                             R("Faster. Smarter. Yours.", "JetBrains Mono", 400, 28).color(grey).gap(8)}));
        // Runs after all pairings are in, so each one gets these two shared keywords.
        for (PairingDef& p : d) p.keywords << QStringLiteral("pairing") << QStringLiteral("combination");
        return d;
    }();
    return defs;
}

// Layers placed relative to a top-left corner of (0, 0), with the total size. buildPairing moves
// them onto the canvas.
struct PairingLayout {
    model::LayerList layers;
    double width = 0;
    double height = 0;
};

// Places all rows for one scale. Font size, spacing, stroke, gaps and padding are multiplied by s,
// while the line height stays as it is because it is a ratio. Running it again with another s
// gives the same design in another size; the fonts must already be loaded.
PairingLayout layoutPairing(const PairingDef& d, const Canvas& canvas, double s) {
    struct Row {
        std::optional<Layer> pill;
        Layer text;
        // Outer size of the row: the pill's when there is one, otherwise the text box's.
        double width, height;
    };
    std::vector<Row> rows;
    for (size_t i = 0; i < d.rows.size(); ++i) {
        const PairingRow& wanted = d.rows[i];
        // The third row has i = 2 and is named "Text 3".
        const QString name = i == 0   ? QStringLiteral("Headline")
                             : i == 1 ? QStringLiteral("Subhead")
                                      : QStringLiteral("Text %1").arg(i + 1);
        Layer t = model::createTextLayer(canvas, model::TextPreset::Heading);
        t.name = name;
        t.text = wanted.text;
        t.font.family = wanted.family;
        t.font.weight = wanted.weight;
        t.font.size = wanted.size * s;
        t.font.lineHeight = wanted.lineHeight.value_or(1.1);
        t.font.letterSpacing = wanted.spacing * s;
        t.font.italic = wanted.italic;
        // A full fill beats a plain colour, and a plain colour beats kDark.
        t.fill = wanted.fill.value_or(Fill::solid(wanted.color.value_or(kDark)));
        t.stroke = wanted.stroke ? model::Stroke{true, wanted.stroke->color, wanted.stroke->width * s, model::Json::object()}
                               : model::Stroke{false, kDark, 4, model::Json::object()};
        t.shadow.enabled = false;
        t.align = d.align;
        t.autoWidth = true;
        // All fields that affect the size must be set by now, because the row copies the measured
        // box next.
        model::fitTextBox(t);
        Row row{std::nullopt, t, t.width, t.height};
        if (wanted.pill) {
            Layer r = plainRect(canvas, name + QStringLiteral(" background"), wanted.pill->color, wanted.pill->radius * s);
            r.width = t.width + 2 * wanted.pill->padX * s;
            r.height = t.height + 2 * wanted.pill->padY * s;
            row.pill = r;
            row.width = r.width;
            row.height = r.height;
        }
        rows.push_back(std::move(row));
    }
    const double p = d.plate ? d.plate->padX * s : 0;
    const double a = d.accent ? 10 * s : 0;
    // Rows start after the padding, the bar and a gap of 20. The lower third at scale 1 has 32 +
    // 10 + 20 = 62.
    const double left = p + (d.accent ? a + 20 * s : 0);
    double w = 0;
    for (const Row& r : rows) w = std::max(w, r.width);
    double y = p;
    model::LayerList rowLayers;
    for (size_t i = 0; i < rows.size(); ++i) {
        Row& r = rows[i];
        if (i > 0) y += d.rows[i].gap * s;
        // Centring is within the widest row: with w 400, a row of 300 starts 50 further right.
        const double x = left + (d.align == QLatin1String("center") ? (w - r.width) / 2 : 0);
        if (r.pill) {
            r.pill->x = x;
            r.pill->y = y;
            r.text.x = x + d.rows[i].pill->padX * s;
            r.text.y = y + d.rows[i].pill->padY * s;
            rowLayers.push_back(std::make_shared<const Layer>(*r.pill));
        } else {
            r.text.x = x;
            r.text.y = y;
        }
        rowLayers.push_back(std::make_shared<const Layer>(r.text));
        y += r.height;
    }
    PairingLayout out;
    // On the right only the padding is added. The lower third with a widest row of 700 comes to 62
    // + 700 + 32 = 794.
    out.width = left + w + p;
    // y already holds the top padding and all rows and gaps, so only the bottom padding is
    // missing.
    out.height = y + p;
    if (d.plate) {
        Layer bg = plainRect(canvas, QStringLiteral("Background"), d.plate->color, d.plate->radius * s);
        bg.x = 0;
        bg.y = 0;
        bg.width = out.width;
        bg.height = out.height;
        out.layers.push_back(std::make_shared<const Layer>(bg));
    }
    if (d.accent) {
        // The radius is half the bar's width, which rounds its ends fully.
        Layer bar = plainRect(canvas, QStringLiteral("Accent"), *d.accent, a / 2);
        bar.x = p;
        bar.y = p;
        bar.width = a;
        bar.height = out.height - 2 * p;
        out.layers.push_back(std::make_shared<const Layer>(bar));
    }
    // The rows come last, after the background and the bar, which is why they were collected
    // separately.
    out.layers.insert(out.layers.end(), rowLayers.begin(), rowLayers.end());
    return out;
}

// Lays the pairing out at full size and, if that does not fit, once more at a smaller scale. The
// result is centred and grouped.
Layer buildPairing(const PairingDef& d, const Canvas& canvas) {
    for (const PairingRow& r : d.rows) engine::loadFont(r.family);
    PairingLayout layout = layoutPairing(d, canvas, 1);
    // At most 86% of the canvas in each direction, and never enlarged. On a 1080 by 1080 canvas a
    // layout of 1200 by 400 gives 928.8 / 1200 = 0.774 across and 2.322 down, so s is 0.774.
    const double s = std::min({1.0, 0.86 * canvas.width / layout.width, 0.86 * canvas.height / layout.height});
    // Laid out afresh rather than by shrinking the finished boxes, so that each text is measured
    // at its real size. The new width may differ slightly from s times the old one, which is why
    // the offsets below read the new layout.
    if (s < 1) layout = layoutPairing(d, canvas, s);
    const double dx = roundHalfUp((canvas.width - layout.width) / 2);
    const double dy = roundHalfUp((canvas.height - layout.height) / 2);
    model::LayerList placed;
    for (const model::LayerPtr& l : layout.layers) {
        // The layers are shared and const, so each is copied, moved and wrapped again.
        Layer c = *l;
        c.x = roundHalfUp(c.x + dx);
        c.y = roundHalfUp(c.y + dy);
        placed.push_back(std::make_shared<const Layer>(std::move(c)));
    }
    return model::makeGroupLayer(placed, d.label);
}

// ---------------------------------------------------------------- animated texts

Layer buildAnimatedText(const QString& label, const QString& text, const Canvas& canvas) {
    // Gives a plain, still text layer; the movement is named only by presetId in
    // animatedTextItems. Font loading, fitting and centring follow the same order as in
    // buildTextStyle.
    engine::loadFont(QStringLiteral("Inter"));
    Layer t = model::createTextLayer(canvas, model::TextPreset::Heading);
    t.name = label;
    // An empty text keeps the one createTextLayer has put in.
    if (!text.isEmpty()) t.text = text;
    t.font.family = QStringLiteral("Inter");
    t.font.weight = 800;
    t.font.size = 96;
    t.font.lineHeight = 1.1;
    t.font.letterSpacing = -1;
    t.font.italic = false;
    model::fitTextBox(t);
    centreOn(t, canvas);
    return t;
}

}  // namespace

// The order is fixed here, not derived from the style table, where Playful comes up before Retro.
// A new mood has to be added in both places.
const QStringList& textStyleMoods() {
    static const QStringList moods{"Bold display", "Editorial", "Retro", "Tech", "Playful", "Minimal"};
    return moods;
}

std::vector<LibraryItem> defaultTextItems() {
    struct Def {
        const char* key;
        const char* label;
        QStringList keywords;
        model::TextPreset preset;
        double weight;
    };
    static const std::vector<Def> defs = {
        {"heading", "Heading", {"title"}, model::TextPreset::Heading, 800},
        {"subheading", "Subheading", {"subtitle"}, model::TextPreset::Subheading, 600},
        {"body", "Body", {"paragraph", "text box"}, model::TextPreset::Body, 400},
    };
    std::vector<LibraryItem> items;
    for (const Def& d : defs) {
        LibraryItem item;
        item.id = QStringLiteral("text.default.") + QString::fromUtf8(d.key);
        item.label = QString::fromUtf8(d.label);
        item.keywords = d.keywords;
        item.section = QStringLiteral("text-default");
        // The build function is stored and may run long after this loop, so it captures copies;
        // item itself is moved away below.
        const model::TextPreset preset = d.preset;
        const QString label = item.label;
        item.build = [preset, label](const Canvas& canvas) {
            // No fitting or centring here: apart from the name, the layer stays as the factory
            // made it.
            engine::loadFont(QStringLiteral("Inter"));
            Layer l = model::createTextLayer(canvas, preset);
            l.name = label;
            return l;
        };
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<LibraryItem> textStyleItems() {
    std::vector<LibraryItem> items;
    for (const TextStyleDef& d : textStyleDefs()) {
        LibraryItem item;
        item.id = QStringLiteral("text.") + d.id;
        item.label = d.label;
        item.keywords = d.keywords;
        item.keywords << d.mood.toLower();
        item.section = QStringLiteral("text-style");
        item.group = d.mood;
        // Points at the entry in the static table, which outlives this loop. The loop must go by
        // reference for this; a pointer to a loop copy would dangle.
        const TextStyleDef* def = &d;
        // Each call builds a new layer for the canvas it is given; nothing is built while the
        // catalogue is put together.
        item.build = [def](const Canvas& canvas) { return buildTextStyle(*def, canvas); };
        LibraryPreview p;
        p.kind = QStringLiteral("image");
        p.aspect = QStringLiteral("wide");
        p.background = d.previewBg;
        item.preview = p;
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<LibraryItem> pairingItems() {
    std::vector<LibraryItem> items;
    for (const PairingDef& d : pairingDefs()) {
        LibraryItem item;
        item.id = QStringLiteral("text.pairing.") + d.id;
        item.label = d.label;
        item.keywords = d.keywords;
        item.section = QStringLiteral("text-pairing");
        // Same arrangement as in textStyleItems: a pointer into the static table.
        const PairingDef* def = &d;
        item.build = [def](const Canvas& canvas) { return buildPairing(*def, canvas); };
        LibraryPreview p;
        p.kind = QStringLiteral("image");
        p.aspect = d.square ? QStringLiteral("square") : QStringLiteral("wide");
        p.background = d.previewBg;
        item.preview = p;
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<LibraryItem> animatedTextItems() {
    struct Def {
        const char* id;
        const char* label;
        QStringList keywords;
        const char* text;
    };
    static const std::vector<Def> defs = {
        {"typewriter", "Typewriter", {"typing", "text"}, ""},
        {"letter-rise", "Letter rise", {"letters", "text", "rise"}, ""},
        {"word-fade", "Word fade", {"words", "fade", "text"}, ""},
        {"line-slide", "Line slide", {"lines", "slide", "text"}, ""},
        {"letter-pop", "Letter pop", {"letters", "pop", "text"}, ""},
        {"count-up", "Count up", {"counter", "number", "stats"}, "1,000"},
    };
    std::vector<LibraryItem> items;
    for (const Def& d : defs) {
        LibraryItem item;
        item.id = QStringLiteral("text.animated.") + QString::fromUtf8(d.id);
        item.label = QString::fromUtf8(d.label);
        item.keywords = d.keywords;
        item.section = QStringLiteral("text-animated");
        // The table's id serves twice: with the prefix as the item's id and bare as the preset's,
        // so "count-up" is also "text.animated.count-up".
        item.presetId = QString::fromUtf8(d.id);
        const QString label = item.label, text = QString::fromUtf8(d.text);
        item.build = [label, text](const Canvas& canvas) { return buildAnimatedText(label, text, canvas); };
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace tovasco::ui
