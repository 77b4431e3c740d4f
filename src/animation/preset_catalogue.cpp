// Every preset of the catalogue, in display order.

#include "animation/preset_catalogue.h"

#include "base/numbers.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tovasco::model {

namespace {

using Blocks = std::vector<PresetBlock>;

// Shorthands that keep the preset tables below to one line per block. The function named base does
// not hide the namespace used in r3, because lookup of a name in front of :: ignores functions.
AnimationValue base() { return AnimationValue::base(); }
AnimationValue cur() { return AnimationValue::current(); }
// Unqualified abs in this namespace picks this builder, not the C library function, so abs(-100)
// further down means the fixed value -100 and not 100.
AnimationValue abs(Json value) { return AnimationValue::absolute(std::move(value)); }
AnimationValue off(Json value) { return AnimationValue::offset(std::move(value)); }
// Two-component values (position, stretch, skew) travel as a JSON array [x, y]. A positive y lies
// lower on the canvas: letter-drop starts from a negative y, the fade-up presets from a positive
// one.
Json xy(double x, double y) { return Json::array({x, y}); }

// A block template written the way the catalogue reads.
struct B {
    PresetBlock block;

    // offsetMs counts from the start of the preset, so a follow-up block repeats the end of the
    // one before: color-wave runs 0 to 250 ms, then has a second block with offset 250. Split,
    // repeat and options stay at their defaults until a chained call sets them.
    B(const char* property, AnimationValue from, AnimationValue to, double offsetMs, double durationMs,
      const char* easing) {
        block.property = QString::fromLatin1(property);
        block.from = std::move(from);
        block.to = std::move(to);
        block.offsetMs = offsetMs;
        block.durationMs = durationMs;
        block.easing = QString::fromLatin1(easing);
    }
    // Replaces the whole textSplit, including a cursor set earlier. Blocks that should move
    // together on a letter, word or line need the same unit, stagger and order, otherwise a
    // letter's fade and its movement drift apart.
    B& split(const char* by, double staggerMs, const char* order = "forward") {
        TextSplit split;
        split.by = QString::fromLatin1(by);
        split.staggerMs = staggerMs;
        split.order = QString::fromLatin1(order);
        block.textSplit = split;
        return *this;
    }
    // Writes into the textSplit made by split(), so split() has to come earlier in the same chain.
    B& cursor(const char* style, bool blink) {
        block.textSplit->cursor = TypingCursor{QString::fromLatin1(style), blink};
        return *this;
    }
    // The count reads as the total number of passes. With yoyo each second pass runs backwards, so
    // an odd count ends on the `to` value and an even count ends back on `from`; presets below
    // choose their counts by this.
    B& repeat(double count, bool yoyo) {
        block.repeat = AnimationRepeat{count, false, yoyo};
        return *this;
    }
    // Shares block.repeat with repeat(), so the later of the two calls wins. The count of 1 is
    // just a filler next to the true flag.
    B& forever(bool yoyo) {
        block.repeat = AnimationRepeat{1, true, yoyo};
        return *this;
    }
    // Creates the options on first use and returns the same object afterwards, which lets
    // direction, wiggle and format be chained without one erasing another.
    AnimationOptions& options() {
        if (!block.options) block.options = AnimationOptions{};
        return *block.options;
    }
    B& direction(const QString& direction) {
        options().direction = direction;
        return *this;
    }
    // Names the property that is shaken and the speed; the amplitude is not here but in the
    // block's from and to values, so abs(18) to abs(0) is a shake that dies out.
    B& wiggle(const char* target, double speed) {
        options().wiggle = WiggleOptions{QString::fromLatin1(target), speed};
        return *this;
    }
    B& format(Json format) {
        options().format = std::move(format);
        return *this;
    }
    // Lets a finished chain stand directly in a Blocks list. It copies the block, so nothing
    // refers to the temporary builder once the list exists.
    operator PresetBlock() const { return block; }
};

// Ends on base() instead of a fixed 1, so the preset carries no opacity of its own for the final
// state.
PresetBlock fadeIn(double durationMs) { return B("opacity", abs(0), base(), 0, durationMs, "sine-out"); }
PresetBlock fadeOut(double durationMs) { return B("opacity", base(), abs(0), 0, durationMs, "sine-in"); }

// Strength factor of the intensity setting.
double kOf(const PresetSettings& settings) { return std::max(0.0, settings.intensity.value_or(100)) / 100; }
// Keeps computed strengths short in the stored blocks: 1 - 0.4 * 0.333 is 0.8668 and becomes
// 0.867.
double r3(double value) { return base::roundTo(value, 3); }
// The fallback applies only when no direction is set. A set value passes through as it is, without
// a check against the directions the preset offers.
QString dirOf(const PresetSettings& settings, const char* fallback) {
    return settings.direction.value_or(QString::fromLatin1(fallback));
}
// The travel of presets with a distance setting.
double travel(const PresetSettings& settings, const PresetSizing& sizing) {
    // The fallback of 30 equals what defaultDistance gives without a layer, so a settings object
    // lacking a distance acts like the non-text default.
    return sizing.rel(settings.distance.value_or(30));
}
// Accepts a null layer and treats it as non-text; materialize depends on that, since it asks for
// defaults without a layer. A text layer gets 100, everything else 30.
double defaultDistance(const Layer* layer) { return layer && layer->type == LayerType::Text ? 100 : 30; }

// Presets with a build function leave the blocks empty here; tag fills them later through
// materialize. The label is read as UTF-8, the id as Latin-1, so ids have to stay plain.
AnimationPreset preset(const char* id, const char* label, Blocks blocks = {}) {
    AnimationPreset p;
    p.id = QString::fromLatin1(id);
    p.label = QString::fromUtf8(label);
    p.blocks = std::move(blocks);
    return p;
}

std::vector<QString> names(std::initializer_list<const char*> list) {
    std::vector<QString> out;
    for (const char* item : list) out.push_back(QString::fromLatin1(item));
    return out;
}

// Sets the group ahead of tag, which then leaves it alone. The preset is taken by value: callers
// that pass a named preset keep their own copy intact and can still borrow its defaults or build
// afterwards.
AnimationPreset group(AnimationPreset p, const char* id) {
    p.group = QString::fromLatin1(id);
    return p;
}

// For presets without a build function, where the stagger stands both here and in the block's
// split(). The two numbers must be changed together, as with 50 and 50 in appear.
PresetSettings charSplitDefaults(double staggerMs) {
    PresetSettings s;
    s.by = QStringLiteral("char");
    s.staggerMs = staggerMs;
    s.order = QStringLiteral("forward");
    return s;
}

// The blocks a preset with a build carries for its default settings and no layer.
void materialize(AnimationPreset& p) {
    // Without a build function the hand-written blocks are the final ones and must not be
    // overwritten.
    if (!p.build) return;
    // Defaults functions are called with null here, so none of them may use the layer without a
    // check.
    const PresetSettings settings = p.defaults ? p.defaults(nullptr) : PresetSettings{};
    // The same settings go into the sizing and into the build. For slide-in that means direction
    // up, distance 30 and mask off, giving blocks that can be shown before a layer is chosen.
    p.blocks = p.build(settings, presetSizing(nullptr, settings));
}

// Category, group and text-only flag of one step of the catalogue.
void tag(std::vector<AnimationPreset>& list, const char* category, const char* defaultGroup, bool textOnly) {
    // Can run twice over the same preset without changing the result: the category is written
    // again with the same value, a group already set is kept, and the blocks are rebuilt from the
    // same defaults. The hand-made exits rely on this, as they are tagged alone and then again
    // with their list.
    for (AnimationPreset& p : list) {
        p.category = QString::fromLatin1(category);
        if (p.group.isEmpty()) p.group = QString::fromLatin1(defaultGroup);
        // Only ever switches the flag on. The emphasis list is tagged with false, and its kinetic
        // entries keep the flag they set themselves.
        if (textOnly) p.textOnly = true;
        materialize(p);
    }
}

void sortByGroup(std::vector<AnimationPreset>& list) {
    const std::vector<QString>& order = presetGroupOrder();
    // A group missing from the order list ranks one past the end, so its presets land after all
    // known groups.
    auto rank = [&](const AnimationPreset& p) {
        return std::find(order.begin(), order.end(), p.group) - order.begin();
    };
    // The sort has to be stable, because within a group the display order is simply the order in
    // which the presets were added.
    std::stable_sort(list.begin(), list.end(),
                     [&](const AnimationPreset& a, const AnimationPreset& b) { return rank(a) < rank(b); });
}

// Returns a reference into the given list, valid only while that list lives and does not grow. The
// exit builders push into a separate list, so their references hold.
const AnimationPreset& byId(const std::vector<AnimationPreset>& list, const char* id) {
    for (const AnimationPreset& p : list)
        if (p.id == QLatin1String(id)) return p;
    // An unknown id is a mistake in the tables, not a runtime condition. Stopping here makes a
    // renamed entrance show up on the first catalogue build rather than as a missing exit.
    qFatal("preset catalogue: no entry %s", id);
    std::abort();
}

// The source is a by-value parameter: a const list is copied and remains usable by its owner,
// while a temporary is moved in.
void append(std::vector<AnimationPreset>& to, std::vector<AnimationPreset> from) {
    for (AnimationPreset& p : from) to.push_back(std::move(p));
}

// Used by the hidden one-direction presets to point at the general preset: slide-in-left becomes
// slide-in with direction left. Only the direction is set; other settings stay absent.
PresetAlias aliasWithDirection(const char* id, const QString& direction) {
    PresetAlias alias;
    alias.id = QString::fromLatin1(id);
    alias.settings.direction = direction;
    return alias;
}

// Parallel arrays: index i of the ids belongs to index i of the labels, and the loops below run to
// 4, so any change has to touch both arrays and the loops.
const char* const kSides[] = {"up", "down", "left", "right"};
const char* const kSideLabels[] = {"Slide up", "Slide down", "Slide left", "Slide right"};
// Same four sides in another order, left first, matching wipeSides in otherInPresets. The order
// decides how the wipes follow each other in the list.
const char* const kWipeSides[] = {"left", "right", "up", "down"};
const char* const kWipeLabels[] = {"Wipe left", "Wipe right", "Wipe up", "Wipe down"};

// ---------------------------------------------------------------- text

std::vector<AnimationPreset> textInPresets() {
    std::vector<AnimationPreset> list;

    // With a duration of 1 ms a letter switches on rather than fading. The rhythm comes from the
    // stagger alone: the fifth letter starts after 4 * 50 = 200 ms.
    AnimationPreset appear = preset("appear", "Appear", {B("opacity", abs(0), base(), 0, 1, "linear").split("char", 50)});
    appear.defaults = [](const Layer*) { return charSplitDefaults(50); };
    list.push_back(appear);

    // The 40 ms fade is shorter than the 60 ms stagger, so one character is fully visible before
    // the next begins.
    list.push_back(preset("typewriter", "Typewriter",
                          {B("opacity", abs(0), base(), 0, 40, "linear").split("char", 60)}));
    // The fade (300 ms) finishes before the rise (500 ms), so the overshoot of back-out is seen at
    // full opacity.
    list.push_back(preset("letter-rise", "Letter rise",
                          {B("position", off(xy(0, 40)), base(), 0, 500, "back-out").split("char", 35),
                           B("opacity", abs(0), base(), 0, 300, "sine-out").split("char", 35)}));
    list.push_back(preset("word-fade", "Word fade",
                          {B("opacity", abs(0), base(), 0, 500, "sine-out").split("word", 120),
                           B("position", off(xy(0, 20)), base(), 0, 500, "cubic-out").split("word", 120)}));
    list.push_back(preset("line-slide", "Line slide",
                          {B("position", off(xy(-120, 0)), base(), 0, 600, "cubic-out").split("line", 180),
                           B("opacity", abs(0), base(), 0, 400, "sine-out").split("line", 180)}));
    list.push_back(preset("letter-pop", "Letter pop",
                          {B("scale", abs(0), base(), 0, 400, "back-out").split("char", 45),
                           B("opacity", abs(0), base(), 0, 150, "linear").split("char", 45)}));
    // No split here: letter spacing belongs to the whole run of text, so the block animates the
    // layer as one piece.
    list.push_back(preset("track-in", "Track in", {B("letterSpacing", abs(14), base(), 0, 700, "cubic-out")}));
    // Ends on the fixed pair (1, 1), the undistorted shape, instead of base(). It starts wide and
    // low, 1.35 by 0.65.
    list.push_back(preset("letter-squash", "Letter squash",
                          {B("stretch", abs(xy(1.35, 0.65)), abs(xy(1, 1)), 0, 450, "back-out").split("char", 36)}));

    // Scramble counts down from 100 to 0, so the text ends readable; decode-out runs the other
    // way.
    AnimationPreset decode = preset("decode", "Decode",
                                    {B("scramble", abs(100), abs(0), 0, 400, "linear").split("char", 45)});
    decode.defaults = [](const Layer*) { return charSplitDefaults(45); };
    decode.keywords = names({"scramble", "hacker", "matrix", "random"});
    list.push_back(decode);

    // Has to come after the last push_back, since it works on the entries already in the list.
    // textOutPresets then derives from tagged presets.
    tag(list, "in", "text", true);
    return list;
}

std::vector<AnimationPreset> textOutPresets(const std::vector<AnimationPreset>& textIn) {
    std::vector<AnimationPreset> list;
    // Every text entrance gets an exit in the same order, so a new entry in textInPresets produces
    // its counterpart without a change here, as long as the naming rules below suit its id and
    // label.
    for (const AnimationPreset& in : textIn) {
        OutPresetNaming naming;
        if (in.id == QLatin1String("appear")) {
            naming.id = QStringLiteral("disappear");
            naming.label = QStringLiteral("Disappear");
        } else {
            // Letter-rise gives letter-rise-out. Track-in is the one id here that already ends in
            // -in, and without the special case it would become track-in-out.
            naming.id = in.id == QLatin1String("track-in") ? QStringLiteral("track-out") : in.id + QStringLiteral("-out");
            QString label = in.label;
            // The leading space matters: "Track in" loses three characters and becomes "Track
            // out", while a word that merely ends in those letters is left whole.
            if (label.endsWith(QLatin1String(" in"))) label.chop(3);
            naming.label = label + QStringLiteral(" out");
        }
        // Reverse order makes the exit remove the last character first, like deleting text.
        if (in.id == QLatin1String("typewriter")) naming.order = QStringLiteral("reverse");
        list.push_back(deriveOutPreset(in, naming));
    }

    // Runs in two steps per character: scramble from 0 to 300 ms, then a quick fade from 300 to
    // 400 ms. Both blocks share the 45 ms stagger, so a character disappears right after it is
    // fully scrambled.
    AnimationPreset decodeOut = preset("decode-out", "Decode out",
                                       {B("scramble", abs(0), abs(100), 0, 300, "linear").split("char", 45),
                                        B("opacity", base(), abs(0), 300, 100, "linear").split("char", 45)});
    decodeOut.defaults = [](const Layer*) { return charSplitDefaults(45); };
    decodeOut.keywords = names({"scramble", "hacker", "matrix", "random"});
    std::vector<AnimationPreset> handMade{decodeOut};
    tag(handMade, "out", "text", true);
    // Overwrites the derived entry in place, which keeps its position behind the other exits. The
    // match depends on the id rule above turning decode into decode-out; if that rule changes, the
    // derived version stays.
    for (AnimationPreset& p : list)
        if (p.id == QLatin1String("decode-out")) p = handMade.front();

    tag(list, "out", "text", true);
    return list;
}

// ---------------------------------------------------------------- kinetic text

std::vector<AnimationPreset> kineticInPresets() {
    std::vector<AnimationPreset> list;

    // The split comes first in the chain because cursor() writes into it. Characters appear in 1
    // ms steps, 60 ms apart, so the caret has something to follow.
    AnimationPreset typeCursor = preset(
        "type-cursor", "Type with cursor",
        {B("opacity", abs(0), base(), 0, 1, "linear").split("char", 60).cursor("bar", true)});
    typeCursor.keywords = names({"typewriter", "typing", "caret"});
    list.push_back(typeCursor);

    AnimationPreset raining = preset("raining-in", "Raining in");
    raining.keywords = names({"rain", "fall", "drop", "random"});
    // The distance depends on the sizing, so the blocks are built on request. Both blocks name the
    // random order; leaving it out on one would let letters fade in at another time than they
    // fall.
    raining.build = [](const PresetSettings&, const PresetSizing& z) -> Blocks {
        return {B("position", off(xy(0, -z.rel(120))), base(), 0, 700, "bounce-out").split("char", 40, "random"),
                B("opacity", abs(0), base(), 0, 150, "linear").split("char", 40, "random")};
    };
    list.push_back(raining);

    // Builds the character and word variants from one recipe, so they differ only in split unit
    // and stagger.
    auto fadeUp = [](const char* id, const char* label, const char* by, double staggerMs) {
        AnimationPreset p = preset(id, label);
        p.keywords = names({"fade", "rise", "up"});
        // Captures the unit as a bare pointer, and the build function outlives this call. The
        // callers therefore have to pass string literals, which last for the whole program.
        p.build = [by, staggerMs](const PresetSettings&, const PresetSizing& z) -> Blocks {
            return {B("position", off(xy(0, z.rel(50))), base(), 0, 500, "cubic-out").split(by, staggerMs),
                    B("opacity", abs(0), base(), 0, 400, "sine-out").split(by, staggerMs)};
        };
        return p;
    };
    list.push_back(fadeUp("fade-up-chars", "Fade up characters", "char", 30));
    list.push_back(fadeUp("fade-up-words", "Fade up words", "word", 100));

    AnimationPreset drop = preset("letter-drop", "Letter drop");
    drop.keywords = names({"fall", "bounce"});
    drop.build = [](const PresetSettings&, const PresetSizing& z) -> Blocks {
        return {B("position", off(xy(0, -z.rel(80))), base(), 0, 700, "bounce-out").split("char", 50),
                B("opacity", abs(0), base(), 0, 150, "linear").split("char", 50)};
    };
    list.push_back(drop);

    // The height starts at 0.05 rather than 0, so the letter opens from a thin line; the short
    // opacity block hides that line at the very start.
    AnimationPreset flip = preset("letter-flip", "Letter flip",
                                  {B("stretch", abs(xy(1, 0.05)), abs(xy(1, 1)), 0, 500, "back-out").split("char", 40),
                                   B("opacity", abs(0), base(), 0, 150, "linear").split("char", 40)});
    flip.keywords = names({"flip", "turn", "3d"});
    list.push_back(flip);

    // The fade is over after 400 ms, halfway through the weight change, so the thickening stays
    // visible in its second half.
    AnimationPreset weight = preset("weight-in", "Weight in",
                                    {B("fontWeight", abs(100), base(), 0, 800, "cubic-out"), fadeIn(400)});
    weight.keywords = names({"variable", "bold", "thin", "font weight"});
    list.push_back(weight);

    tag(list, "in", "kinetic", true);
    return list;
}

std::vector<AnimationPreset> kineticOutPresets(const std::vector<AnimationPreset>& kineticIn) {
    std::vector<AnimationPreset> list;
    // The naming fields are filled by position, so a field added in the middle of that struct
    // would shift them. The fourth one is the split order; reverse makes the cursor erase from the
    // end.
    list.push_back(deriveOutPreset(byId(kineticIn, "type-cursor"),
                                   {QStringLiteral("erase-cursor"), QStringLiteral("Erase with cursor"), std::nullopt,
                                    QStringLiteral("reverse"), std::nullopt, false}));
    // The order slot is left empty, so no order is requested that differs from the entrance.
    list.push_back(deriveOutPreset(byId(kineticIn, "raining-in"),
                                   {QStringLiteral("raining-out"), QStringLiteral("Raining out"), std::nullopt,
                                    std::nullopt, std::nullopt, false}));

    AnimationPreset evaporate = preset("evaporate", "Evaporate");
    evaporate.keywords = names({"smoke", "vanish", "blur"});
    // Position and opacity start from the current value, so the letters leave from wherever they
    // are at that point, while the blur starts from a fixed 0. All three last 600 ms and share a
    // split, so a letter rises, blurs and fades as one.
    evaporate.build = [](const PresetSettings&, const PresetSizing& z) -> Blocks {
        return {B("blur", abs(0), abs(12), 0, 600, "cubic-in").split("char", 35),
                B("position", cur(), off(xy(0, -z.rel(60))), 0, 600, "cubic-in").split("char", 35),
                B("opacity", cur(), abs(0), 0, 600, "sine-in").split("char", 35)};
    };
    list.push_back(evaporate);

    tag(list, "out", "kinetic", true);
    return list;
}

// ---------------------------------------------------------------- other entrances

std::vector<AnimationPreset> otherInPresets() {
    std::vector<AnimationPreset> list;
    // These two lists feed the direction choices of the presets below. They repeat kSides and
    // kWipeSides, so a change of order belongs in both places.
    const auto sides = names({"up", "down", "left", "right"});
    const auto wipeSides = names({"left", "right", "up", "down"});

    // fade
    AnimationPreset fade = preset("fade-in", "Fade", {B("opacity", abs(0), base(), 0, 500, "sine-out")});
    fade.textBy = QStringLiteral("line");
    list.push_back(group(fade, "fade"));

    // Fixed variants, hidden and aliased to slide-in with their side. They keep their own distance
    // of 160 instead of the 30 or 100 that slide-in defaults to.
    for (int i = 0; i < 4; ++i) {
        const QString side = QString::fromLatin1(kSides[i]);
        // The byte array behind constData() lives until the end of this statement, which is enough
        // because preset() copies the text into a QString.
        AnimationPreset slide = preset(QStringLiteral("slide-in-%1").arg(side).toLatin1().constData(), kSideLabels[i],
                                       {B("position", off(directionVector(side, 160)), base(), 0, 600, "cubic-out"),
                                        fadeIn(400)});
        slide.hidden = true;
        slide.alias = aliasWithDirection("slide-in", side);
        list.push_back(group(slide, "fade"));
    }

    AnimationPreset slide = preset("slide-in", "Slide");
    slide.textBy = QStringLiteral("line");
    slide.settings = names({"direction", "distance", "mask"});
    slide.directions = sides;
    // The one default here that looks at the layer is the distance: 100 for text, 30 for other
    // layers or none.
    slide.defaults = [](const Layer* layer) {
        PresetSettings s;
        s.direction = QStringLiteral("up");
        s.distance = defaultDistance(layer);
        s.mask = false;
        return s;
    };
    // Reads nothing but its two arguments, so the same function serves any layer and any settings
    // later on. Of the settings it uses direction and distance directly; mask does not appear in
    // the blocks.
    slide.build = [](const PresetSettings& s, const PresetSizing& z) -> Blocks {
        return {B("position", off(directionVector(dirOf(s, "up"), travel(s, z))), base(), 0, 600, "cubic-out"),
                fadeIn(400)};
    };
    list.push_back(group(slide, "fade"));

    // scale
    auto intensityDefaults = [](bool withMask) {
        // Two steps: the outer call picks whether the preset offers a mask, the returned function
        // is what the preset stores. It captures the flag by value because the outer call is long
        // over when the defaults are asked for. Presets without a mask setting leave that field
        // absent instead of false.
        return [withMask](const Layer*) {
            PresetSettings s;
            s.intensity = 100;
            if (withMask) s.mask = false;
            return s;
        };
    };

    AnimationPreset grow = preset("scale-in", "Grow");
    grow.textBy = QStringLiteral("line");
    grow.settings = names({"intensity", "mask"});
    grow.defaults = intensityDefaults(true);
    // A scale offset acts as a factor, with 1 as the neutral value: intensity 100 starts at 0.6,
    // intensity 50 at 0.8, and intensity 0 at 1, which leaves just the fade.
    grow.build = [](const PresetSettings& s, const PresetSizing&) -> Blocks {
        return {B("scale", off(r3(1 - 0.4 * kOf(s))), base(), 0, 600, "expo-out"), fadeIn(400)};
    };
    list.push_back(group(grow, "scale"));

    AnimationPreset shrink = preset("shrink-in", "Shrink");
    shrink.textBy = QStringLiteral("line");
    shrink.settings = names({"intensity", "mask"});
    shrink.defaults = intensityDefaults(true);
    // The mirror of grow: starts larger and settles. Intensity 100 gives 1.6, intensity 50 gives
    // 1.3.
    shrink.build = [](const PresetSettings& s, const PresetSizing&) -> Blocks {
        return {B("scale", off(r3(1 + 0.6 * kOf(s))), base(), 0, 600, "expo-out"), fadeIn(400)};
    };
    list.push_back(group(shrink, "scale"));

    AnimationPreset spin = preset("spin-in", "Spin");
    spin.textBy = QStringLiteral("line");
    spin.settings = names({"intensity"});
    spin.defaults = intensityDefaults(false);
    // Intensity governs the turn only, one full turn at 100 and half a turn at 50. The scale start
    // of 0.6 is fixed, so intensity 0 still grows the layer.
    spin.build = [](const PresetSettings& s, const PresetSizing&) -> Blocks {
        return {B("rotation", off(r3(-360 * kOf(s))), base(), 0, 800, "cubic-out"),
                B("scale", off(0.6), base(), 0, 800, "cubic-out"), B("opacity", abs(0), base(), 0, 300, "linear")};
    };
    list.push_back(group(spin, "scale"));

    AnimationPreset twist = preset("twist-in", "Twist");
    twist.textBy = QStringLiteral("line");
    twist.settings = names({"intensity"});
    twist.defaults = intensityDefaults(false);
    twist.build = [](const PresetSettings& s, const PresetSizing&) -> Blocks {
        const double k = kOf(s);
        // The floor of 0.02 keeps the width from reaching zero or turning negative, which would
        // mirror the layer. Intensity 100 gives 0.1; intensity 200 would give -0.8 and is held at
        // 0.02.
        return {B("stretch", abs(xy(r3(std::max(0.02, 1 - 0.9 * k)), 1)), abs(xy(1, 1)), 0, 700, "back-out"),
                B("rotation", off(r3(-30 * k)), base(), 0, 700, "cubic-out"),
                B("opacity", abs(0), base(), 0, 300, "linear")};
    };
    list.push_back(group(twist, "scale"));

    AnimationPreset moveScale = preset("move-scale-in", "Move and Scale");
    moveScale.textBy = QStringLiteral("line");
    moveScale.settings = names({"direction", "distance", "intensity", "mask"});
    moveScale.directions = sides;
    moveScale.defaults = [](const Layer* layer) {
        PresetSettings s;
        s.direction = QStringLiteral("up");
        s.distance = defaultDistance(layer);
        s.intensity = 100;
        s.mask = false;
        return s;
    };
    // Movement and scale share duration and easing, so they read as one motion. At intensity 100
    // the layer starts at half its size.
    moveScale.build = [](const PresetSettings& s, const PresetSizing& z) -> Blocks {
        return {B("position", off(directionVector(dirOf(s, "up"), travel(s, z))), base(), 0, 700, "expo-out"),
                B("scale", off(r3(1 - 0.5 * kOf(s))), base(), 0, 700, "expo-out"), fadeIn(400)};
    };
    list.push_back(group(moveScale, "scale"));

    // mask
    AnimationPreset maskReveal = preset("mask-reveal-in", "Mask Reveal");
    maskReveal.settings = names({"direction"});
    maskReveal.directions = wipeSides;
    maskReveal.defaults = [](const Layer*) {
        PresetSettings s;
        s.direction = QStringLiteral("left");
        return s;
    };
    // Reveal and fade both last 650 ms. The direction goes into the options of the reveal block,
    // not into a position, so the layer itself stays in place.
    maskReveal.build = [](const PresetSettings& s, const PresetSizing&) -> Blocks {
        return {B("reveal", abs(0), abs(100), 0, 650, "cubic-out").direction(dirOf(s, "left")), fadeIn(650)};
    };
    list.push_back(group(maskReveal, "mask"));

    // Uses the value "middle", which is not one of the four sides, and for that reason offers no
    // direction setting.
    list.push_back(group(preset("mask-center-in", "Mask Center",
                                {B("reveal", abs(0), abs(100), 0, 650, "cubic-out").direction("middle"), fadeIn(650)}),
                         "mask"));

    AnimationPreset maskResize = preset("mask-resize-in", "Mask Resize");
    maskResize.settings = names({"intensity"});
    maskResize.defaults = intensityDefaults(false);
    // The reveal ends at 700 ms while the scale runs on to 900, so the layer still settles after
    // it is fully open. Intensity 100 starts at 1.25.
    maskResize.build = [](const PresetSettings& s, const PresetSizing&) -> Blocks {
        return {B("reveal", abs(0), abs(100), 0, 700, "expo-out").direction("center"),
                B("scale", off(r3(1 + 0.25 * kOf(s))), base(), 0, 900, "expo-out"),
                B("opacity", abs(0), base(), 0, 300, "linear")};
    };
    list.push_back(group(maskResize, "mask"));

    AnimationPreset maskSlide = preset("mask-slide-in", "Mask & Slide");
    maskSlide.masked = true;
    maskSlide.textBy = QStringLiteral("line");
    maskSlide.settings = names({"direction"});
    maskSlide.directions = sides;
    maskSlide.defaults = [](const Layer*) {
        PresetSettings s;
        s.direction = QStringLiteral("up");
        return s;
    };
    // There is no opacity block, so hiding the layer at the start rests on the masked flag and on
    // the travel that z.clear returns for this direction.
    maskSlide.build = [](const PresetSettings& s, const PresetSizing& z) -> Blocks {
        const QString dir = dirOf(s, "up");
        return {B("position", off(directionVector(dir, z.clear(dir))), base(), 0, 650, "expo-out")};
    };
    list.push_back(group(maskSlide, "mask"));

    AnimationPreset maskShrink = preset("mask-shrink-in", "Mask Shrink");
    maskShrink.masked = true;
    maskShrink.textBy = QStringLiteral("line");
    maskShrink.settings = names({"intensity"});
    maskShrink.defaults = intensityDefaults(false);
    maskShrink.build = [](const PresetSettings& s, const PresetSizing&) -> Blocks {
        return {B("scale", off(r3(1 + 0.5 * kOf(s))), base(), 0, 900, "expo-out"),
                B("opacity", abs(0), base(), 0, 250, "linear")};
    };
    list.push_back(group(maskShrink, "mask"));

    // Calls mask-reveal-in's build right away with one fixed side, so the hidden wipes get the
    // same blocks as the general preset. They have no build of their own, and materialize
    // therefore leaves those blocks as they are.
    for (int i = 0; i < 4; ++i) {
        const QString side = QString::fromLatin1(kWipeSides[i]);
        PresetSettings settings;
        settings.direction = side;
        AnimationPreset wipe = preset(QStringLiteral("wipe-in-%1").arg(side).toLatin1().constData(), kWipeLabels[i],
                                      maskReveal.build(settings, presetSizing(nullptr, settings)));
        wipe.hidden = true;
        wipe.alias = aliasWithDirection("mask-reveal-in", side);
        list.push_back(group(wipe, "mask"));
    }

    // blur
    AnimationPreset blurSlide = preset("blur-slide-in", "Blur and Slide");
    blurSlide.textBy = QStringLiteral("line");
    blurSlide.settings = names({"direction", "distance", "intensity", "mask"});
    blurSlide.directions = sides;
    // Shares the defaults of move-scale-in, since it offers the same four settings. This works
    // because group() received a copy and moveScale is still complete.
    blurSlide.defaults = moveScale.defaults;
    // Blur scales with intensity, 16 at 100 and 8 at 50, and always ends at 0. The fade takes 450
    // of the 650 ms, so the last of the sharpening happens at full opacity.
    blurSlide.build = [](const PresetSettings& s, const PresetSizing& z) -> Blocks {
        return {B("blur", abs(r3(16 * kOf(s))), abs(0), 0, 650, "cubic-out"),
                B("position", off(directionVector(dirOf(s, "up"), travel(s, z))), base(), 0, 650, "cubic-out"),
                fadeIn(450)};
    };
    list.push_back(group(blurSlide, "blur"));

    AnimationPreset blurScale = preset("blur-scale-in", "Blur and Scale");
    blurScale.textBy = QStringLiteral("line");
    blurScale.settings = names({"intensity"});
    blurScale.defaults = intensityDefaults(false);
    // Starts at 0.7 of the size for intensity 100 and at 1 for intensity 0, where the blur is 0 as
    // well and just the fade is left.
    blurScale.build = [](const PresetSettings& s, const PresetSizing&) -> Blocks {
        return {B("blur", abs(r3(16 * kOf(s))), abs(0), 0, 700, "cubic-out"),
                B("scale", off(r3(1 - 0.3 * kOf(s))), base(), 0, 700, "expo-out"), fadeIn(450)};
    };
    list.push_back(group(blurScale, "blur"));

    // The id says focus, the label says Blur. Its counterpart blur-out is written by hand further
    // down and uses the same strength of 18.
    AnimationPreset focus = preset("focus-in", "Blur");
    focus.textBy = QStringLiteral("line");
    focus.settings = names({"intensity"});
    focus.defaults = intensityDefaults(false);
    focus.build = [](const PresetSettings& s, const PresetSizing&) -> Blocks {
        return {B("blur", abs(r3(18 * kOf(s))), abs(0), 0, 650, "cubic-out"), fadeIn(450)};
    };
    list.push_back(group(focus, "blur"));

    // motion
    list.push_back(group(preset("pop-in", "Pop",
                                {B("scale", abs(0), base(), 0, 500, "back-out"),
                                 B("opacity", abs(0), base(), 0, 200, "linear")}),
                         "motion"));
    // Rotation and scale are fixed offsets: half a turn back and 0.4 of the size, both relative to
    // the layer's own values.
    list.push_back(group(preset("rotate-in", "Twirl",
                                {B("rotation", off(-180), base(), 0, 700, "back-out"),
                                 B("scale", off(0.4), base(), 0, 700, "cubic-out"),
                                 B("opacity", abs(0), base(), 0, 300, "linear")}),
                         "motion"));
    list.push_back(group(preset("drop-in", "Drop",
                                {B("position", off(xy(0, -260)), base(), 0, 800, "bounce-out"),
                                 B("opacity", abs(0), base(), 0, 200, "linear")}),
                         "motion"));
    // The shadow runs from base() to a fixed value, so this entrance ends with the shadow given
    // here, not with the layer's own. Position and opacity do return to base().
    list.push_back(group(
        preset("lift-in", "Lift",
               {B("shadow", base(),
                  abs(Json{{"color", "#000000"}, {"blur", 24}, {"offsetX", 0}, {"offsetY", 12}, {"opacity", 0.45}}), 0,
                  650, "cubic-out"),
                B("position", off(xy(0, 18)), base(), 0, 650, "cubic-out"), fadeIn(650)}),
        "motion"));

    AnimationPreset slam = preset("slam-in", "Slam");
    slam.keywords = names({"impact", "hit", "punch", "shake"});
    // Two phases: the layer shrinks from 2.2 times its size until 300 ms, then the wiggle starts
    // at exactly that moment and dies out by 750 ms. The amplitude is at least 2, so the impact
    // stays noticeable when the sizing yields very little.
    slam.build = [](const PresetSettings&, const PresetSizing& z) -> Blocks {
        return {B("scale", off(2.2), base(), 0, 300, "cubic-in"), B("opacity", abs(0), base(), 0, 150, "linear"),
                B("wiggle", abs(std::max(2.0, z.rel(8))), abs(0), 300, 450, "sine-out").wiggle("position", 16)};
    };
    list.push_back(group(slam, "motion"));

    AnimationPreset swing = preset("swing-in", "Swing",
                                   {B("rotation", off(-70), base(), 0, 900, "elastic-out"),
                                    B("opacity", abs(0), base(), 0, 200, "linear")});
    swing.keywords = names({"pendulum", "hinge", "elastic"});
    list.push_back(group(swing, "motion"));

    // Starts at a width of 0.02, nearly edge-on, and avoids a width of exactly zero.
    AnimationPreset flip = preset("flip-in", "Flip",
                                  {B("stretch", abs(xy(0.02, 1)), abs(xy(1, 1)), 0, 600, "back-out"),
                                   B("opacity", abs(0), base(), 0, 200, "linear")});
    flip.keywords = names({"card", "turn", "3d"});
    list.push_back(group(flip, "motion"));

    AnimationPreset zoom = preset("zoom-in", "Zoom",
                                  {B("scale", off(3), base(), 0, 600, "expo-out"),
                                   B("blur", abs(16), abs(0), 0, 600, "cubic-out"),
                                   B("opacity", abs(0), base(), 0, 300, "sine-out")});
    zoom.keywords = names({"camera", "punch", "fast"});
    list.push_back(group(zoom, "motion"));

    // effects
    list.push_back(group(preset("draw-on", "Draw", {B("drawOn", abs(0), abs(100), 0, 800, "cubic-out"), fadeIn(800)}),
                         "effects"));

    // Dissolve counts the part that is gone, so an entrance goes from 100 down to 0. Reveal and
    // drawOn count the other way.
    AnimationPreset dissolve = preset("dissolve-in", "Dissolve", {B("dissolve", abs(100), abs(0), 0, 800, "sine-out")});
    dissolve.keywords = names({"noise", "grain", "particles"});
    list.push_back(group(dissolve, "effects"));

    AnimationPreset wipe = preset("wipe-in", "Wipe");
    wipe.keywords = names({"soft", "reveal"});
    wipe.settings = names({"direction"});
    wipe.directions = wipeSides;
    wipe.defaults = maskReveal.defaults;
    // Same reveal as the mask presets but with a blur of 10 that clears over the same 700 ms, and
    // with no opacity block.
    wipe.build = [](const PresetSettings& s, const PresetSizing&) -> Blocks {
        return {B("reveal", abs(0), abs(100), 0, 700, "cubic-in-out").direction(dirOf(s, "left")),
                B("blur", abs(10), abs(0), 0, 700, "cubic-out")};
    };
    list.push_back(group(wipe, "effects"));

    AnimationPreset pixel = preset("pixel-in", "Pixel");
    pixel.keywords = names({"pixelate", "mosaic", "8-bit"});
    pixel.settings = names({"intensity"});
    pixel.defaults = intensityDefaults(false);
    // Strength 48 at intensity 100 and 24 at 50, always falling to 0 so the picture ends
    // unaltered.
    pixel.build = [](const PresetSettings& s, const PresetSizing&) -> Blocks {
        return {B("pixelate", abs(r3(48 * kOf(s))), abs(0), 0, 700, "cubic-out"),
                B("opacity", abs(0), base(), 0, 200, "linear")};
    };
    list.push_back(group(pixel, "effects"));

    AnimationPreset pixelWipe = preset("pixel-wipe-in", "Pixel Wipe");
    pixelWipe.keywords = names({"pixelate", "mosaic", "reveal"});
    pixelWipe.settings = names({"direction", "intensity"});
    pixelWipe.directions = wipeSides;
    pixelWipe.defaults = [](const Layer*) {
        PresetSettings s;
        s.direction = QStringLiteral("left");
        s.intensity = 100;
        return s;
    };
    // The pixelation runs 200 ms longer than the reveal, so the whole layer is uncovered while it
    // is still coarse and sharpens afterwards.
    pixelWipe.build = [](const PresetSettings& s, const PresetSizing&) -> Blocks {
        return {B("reveal", abs(0), abs(100), 0, 700, "cubic-out").direction(dirOf(s, "left")),
                B("pixelate", abs(r3(32 * kOf(s))), abs(0), 0, 900, "cubic-out")};
    };
    list.push_back(group(pixelWipe, "effects"));

    AnimationPreset luma = preset("luma-reveal-in", "Luma Reveal",
                                  {B("lumaReveal", abs(0), abs(100), 0, 900, "sine-in-out")});
    luma.keywords = names({"brightness", "light", "photo"});
    list.push_back(group(luma, "effects"));

    // The odd count matters: with yoyo the fifth pass runs forward again and ends on base(). An
    // even count would finish at opacity 0. The whole effect takes 5 * 70 = 350 ms.
    AnimationPreset blink = preset("blink-in", "Blink", {B("opacity", abs(0), base(), 0, 70, "linear").repeat(5, true)});
    blink.keywords = names({"flicker", "flash", "strobe"});
    list.push_back(group(blink, "effects"));

    AnimationPreset glitch = preset("glitch-in", "Glitch");
    glitch.keywords = names({"digital", "rgb", "distort", "error"});
    glitch.settings = names({"intensity"});
    glitch.defaults = intensityDefaults(false);
    // Capped at 100: intensity 150 would give 150 and is cut back, so settings above 100 change
    // nothing here.
    glitch.build = [](const PresetSettings& s, const PresetSizing&) -> Blocks {
        return {B("glitch", abs(std::min(100.0, r3(100 * kOf(s)))), abs(0), 0, 600, "cubic-out"),
                B("opacity", abs(0), base(), 0, 120, "linear")};
    };
    list.push_back(group(glitch, "effects"));

    AnimationPreset barrel = preset("barrel-in", "Barrel");
    barrel.keywords = names({"bulge", "lens", "distort", "fisheye"});
    barrel.settings = names({"intensity"});
    barrel.defaults = intensityDefaults(false);
    // Intensity 100 gives 80, and the cap of 100 is reached at intensity 125.
    barrel.build = [](const PresetSettings& s, const PresetSizing&) -> Blocks {
        return {B("barrel", abs(std::min(100.0, r3(80 * kOf(s)))), abs(0), 0, 700, "expo-out"),
                B("opacity", abs(0), base(), 0, 300, "linear")};
    };
    list.push_back(group(barrel, "effects"));

    AnimationPreset filmRoll = preset("film-roll-in", "Film Roll");
    filmRoll.masked = true;
    filmRoll.keywords = names({"film", "roll", "fast", "motion blur"});
    filmRoll.settings = names({"direction"});
    filmRoll.directions = sides;
    filmRoll.defaults = maskSlide.defaults;
    // Travels twice the distance of mask-slide-in in less time, 500 instead of 650 ms, and the
    // blur of 20 covers the fast part of it.
    filmRoll.build = [](const PresetSettings& s, const PresetSizing& z) -> Blocks {
        const QString dir = dirOf(s, "up");
        return {B("position", off(directionVector(dir, 2 * z.clear(dir))), base(), 0, 500, "expo-out"),
                B("blur", abs(20), abs(0), 0, 450, "cubic-out")};
    };
    list.push_back(group(filmRoll, "effects"));

    // glass & color
    AnimationPreset frost = preset(
        "frost-in", "Frost",
        {B("glass", abs(Json{{"blur", 0}, {"tint", "#ffffff"}, {"tintAmount", 0}}),
           abs(Json{{"blur", 24}, {"tint", "#ffffff"}, {"tintAmount", 0.15}}), 0, 800, "cubic-out")});
    frost.keywords = names({"glass", "frosted", "backdrop", "blur"});
    list.push_back(group(frost, "glass"));

    // Starts fully desaturated at -100 and ends on base(), so a layer with its own saturation
    // setting keeps it.
    AnimationPreset color = preset("color-in", "Color", {B("saturation", abs(-100), base(), 0, 1000, "sine-in-out")});
    color.keywords = names({"saturation", "black and white", "grayscale", "photo", "colour"});
    list.push_back(group(color, "glass"));

    AnimationPreset dark = preset("dark-in", "From dark", {B("brightness", abs(-100), base(), 0, 800, "sine-out")});
    dark.fullLabel = QStringLiteral("From dark");
    dark.keywords = names({"brightness", "black", "photo"});
    list.push_back(group(dark, "glass"));

    // Before the sort, because sorting reads the group. The default group is not needed here,
    // since every entry has been given one.
    tag(list, "in", "fade", false);
    sortByGroup(list);
    return list;
}

// ---------------------------------------------------------------- other exits

std::vector<AnimationPreset> otherOutPresets(const std::vector<AnimationPreset>& otherIn) {
    std::vector<AnimationPreset> list;
    // An exit takes over the label of its entrance unless another one is passed. It reads from
    // otherIn and pushes to a different list, so the reference from byId stays valid.
    auto derive = [&](const char* from, const char* id, std::optional<const char*> label = std::nullopt,
                      std::optional<const char*> fullLabel = std::nullopt) {
        const AnimationPreset& in = byId(otherIn, from);
        OutPresetNaming naming;
        naming.id = QString::fromLatin1(id);
        naming.label = label ? QString::fromUtf8(*label) : in.label;
        if (fullLabel) naming.fullLabel = QString::fromUtf8(*fullLabel);
        list.push_back(deriveOutPreset(in, naming));
    };
    // Wraps the single preset in a list because tag works on lists. Tagging also fills the blocks
    // when the preset has a build function, as blur-out does.
    auto addHandMade = [&](AnimationPreset p, const char* groupId) {
        std::vector<AnimationPreset> one{group(std::move(p), groupId)};
        tag(one, "out", "fade", false);
        list.push_back(std::move(one.front()));
    };

    derive("fade-in", "fade-out");
    // Calls deriveOutPreset directly because the short form above has no place for the hidden flag
    // and the alias.
    for (int i = 0; i < 4; ++i) {
        const QString side = QString::fromLatin1(kSides[i]);
        const AnimationPreset& in = byId(otherIn, QStringLiteral("slide-in-%1").arg(side).toLatin1().constData());
        OutPresetNaming naming;
        naming.id = QStringLiteral("slide-out-%1").arg(side);
        naming.label = in.label;
        naming.hidden = true;
        naming.alias = aliasWithDirection("slide-out", side);
        list.push_back(deriveOutPreset(in, naming));
    }
    derive("slide-in", "slide-out");
    // Labels swap on the way out: reversed, Grow makes the layer smaller and is called Shrink, and
    // the next line does the opposite. The id grow-out therefore belongs to shrink-in.
    derive("scale-in", "scale-out", "Shrink");
    derive("shrink-in", "grow-out", "Grow");
    derive("spin-in", "spin-out");
    derive("twist-in", "twist-out");
    derive("move-scale-in", "move-scale-out");
    derive("mask-reveal-in", "mask-reveal-out");
    derive("mask-center-in", "mask-center-out");
    derive("mask-resize-in", "mask-resize-out");
    derive("mask-slide-in", "mask-slide-out");
    derive("mask-shrink-in", "mask-shrink-out");
    for (int i = 0; i < 4; ++i) {
        const QString side = QString::fromLatin1(kWipeSides[i]);
        // Written out instead of derived: reveal falls from 100 to 0 with an accelerating curve,
        // and the fade takes the same 650 ms. The direction is the fixed side, so no build
        // function is needed.
        AnimationPreset wipe = preset(QStringLiteral("wipe-out-%1").arg(side).toLatin1().constData(), kWipeLabels[i],
                                      {B("reveal", abs(100), abs(0), 0, 650, "cubic-in").direction(side), fadeOut(650)});
        wipe.hidden = true;
        wipe.alias = aliasWithDirection("mask-reveal-out", side);
        addHandMade(std::move(wipe), "mask");
    }
    derive("blur-slide-in", "blur-slide-out");
    derive("blur-scale-in", "blur-scale-out");

    AnimationPreset blurOut = preset("blur-out", "Blur");
    blurOut.textBy = QStringLiteral("line");
    blurOut.settings = names({"intensity"});
    blurOut.defaults = [](const Layer*) {
        PresetSettings s;
        s.intensity = 100;
        return s;
    };
    // The reverse of focus-in, but the opacity starts from the current value, whereas fadeOut
    // would start from base().
    blurOut.build = [](const PresetSettings& s, const PresetSizing&) -> Blocks {
        return {B("blur", abs(0), abs(r3(18 * kOf(s))), 0, 600, "cubic-in"),
                B("opacity", cur(), abs(0), 0, 600, "sine-in")};
    };
    addHandMade(std::move(blurOut), "blur");

    derive("pop-in", "pop-out");
    derive("rotate-in", "rotate-out");
    derive("drop-in", "drop-out");

    // First a short swell to 1.12 until 150 ms, then on to 2.2 until 450 ms. The second scale
    // block starts from the current value, so it continues at 1.12 without a jump. The fade begins
    // at 250 ms and ends together with the scale.
    AnimationPreset slamOut = preset("slam-out", "Slam",
                                     {B("scale", cur(), off(1.12), 0, 150, "cubic-out"),
                                      B("scale", cur(), off(2.2), 150, 300, "expo-in"),
                                      B("opacity", cur(), abs(0), 250, 200, "linear")});
    slamOut.keywords = names({"impact", "hit", "punch"});
    addHandMade(std::move(slamOut), "motion");

    derive("swing-in", "swing-out");
    derive("flip-in", "flip-out");
    derive("zoom-in", "zoom-out");
    derive("dissolve-in", "dissolve-out");
    derive("wipe-in", "wipe-out");
    derive("pixel-in", "pixel-out");
    derive("pixel-wipe-in", "pixel-wipe-out");
    derive("luma-reveal-in", "luma-reveal-out");
    derive("blink-in", "blink-out");
    derive("glitch-in", "glitch-out");
    derive("barrel-in", "barrel-out");
    derive("film-roll-in", "film-roll-out");
    // The counterpart of draw-on, written by hand under its own id: drawOn runs back from 100 to 0
    // while the layer fades.
    addHandMade(preset("undraw", "Undraw", {B("drawOn", abs(100), abs(0), 0, 800, "cubic-in"), fadeOut(800)}),
                "effects");
    derive("frost-in", "frost-out");
    // Passes both labels, because the entrance's label Color would say the wrong thing about an
    // exit that removes the colour.
    derive("color-in", "color-out", "Black and white", "To black and white");
    derive("dark-in", "dark-out", "To dark", "To dark");

    tag(list, "out", "fade", false);
    sortByGroup(list);
    return list;
}

// ---------------------------------------------------------------- emphasis

std::vector<AnimationPreset> emphasisPresets() {
    std::vector<AnimationPreset> list;
    // Sets the text-only flag itself, since the final tag call covers text and non-text presets
    // together and passes false.
    auto kinetic = [&](AnimationPreset p, std::initializer_list<const char*> keywords) {
        p.keywords = names(keywords);
        p.textOnly = true;
        list.push_back(group(p, "kinetic"));
    };
    // Replaces the keywords of the preset, so an empty list means none at all.
    auto add = [&](AnimationPreset p, const char* groupId, std::initializer_list<const char*> keywords) {
        p.keywords = names(keywords);
        list.push_back(group(p, groupId));
    };

    AnimationPreset wave = preset("wave", "Wave");
    // The second block starts at 250 ms, when the first ends, and has the same split. Letter n
    // thus rises from 50n to 50n + 250 ms and is back at 50n + 500, which makes the crest run
    // through the text.
    wave.build = [](const PresetSettings&, const PresetSizing& z) -> Blocks {
        return {B("position", cur(), off(xy(0, -z.rel(25))), 0, 250, "sine-out").split("char", 50),
                B("position", cur(), base(), 250, 250, "sine-in-out").split("char", 50)};
    };
    kinetic(wave, {"ripple", "letters"});

    AnimationPreset jump = preset("letter-jump", "Letter jump");
    // A quick hop of 200 ms, then a longer landing of 450 ms that ends on base() with a bounce.
    jump.build = [](const PresetSettings&, const PresetSizing& z) -> Blocks {
        return {B("position", cur(), off(xy(0, -z.rel(40))), 0, 200, "cubic-out").split("char", 40),
                B("position", cur(), base(), 200, 450, "bounce-out").split("char", 40)};
    };
    kinetic(jump, {"hop", "bounce"});

    kinetic(preset("color-wave", "Color wave",
                   {B("fill", cur(), abs("#f43f5e"), 0, 250, "sine-in-out").split("char", 40),
                    B("fill", cur(), base(), 250, 250, "sine-in-out").split("char", 40)}),
            {"highlight", "fill", "colour"});

    AnimationPreset tremble = preset("tremble", "Tremble");
    // The expo-in curve keeps the amplitude nearly unchanged for most of the time and drops it at
    // the end. The amplitude never goes below 1, so small layers still tremble.
    tremble.build = [](const PresetSettings&, const PresetSizing& z) -> Blocks {
        return {B("wiggle", abs(std::max(1.0, z.rel(6))), abs(0), 0, 1200, "expo-in")
                    .wiggle("position", 14)
                    .split("char", 10)};
    };
    kinetic(tremble, {"shake", "jitter", "nervous", "wiggle"});

    kinetic(preset("wiggly", "Wiggly characters",
                   {B("wiggle", abs(14), abs(0), 0, 1500, "expo-in").wiggle("rotation", 4).split("char", 20)}),
            {"wiggle", "rotate", "playful"});
    // Up to weight 900 and back to base() without a split, so the whole text changes weight at
    // once.
    kinetic(preset("bold-pulse", "Bold pulse",
                   {B("fontWeight", cur(), abs(900), 0, 300, "sine-in-out"),
                    B("fontWeight", cur(), base(), 300, 300, "sine-in-out")}),
            {"variable", "weight", "bold"});

    add(preset("pulse", "Pulse",
               {B("scale", cur(), off(1.12), 0, 250, "sine-in-out"), B("scale", cur(), base(), 250, 250, "sine-in-out")}),
        "emphasis", {});
    add(preset("shake", "Shake", {B("wiggle", abs(18), abs(0), 0, 400, "linear").wiggle("position", 12)}), "emphasis",
        {"wiggle", "vibrate", "jitter"});
    add(preset("wiggle", "Wobble", {B("wiggle", abs(10), abs(0), 0, 500, "linear").wiggle("rotation", 8)}), "emphasis",
        {"wiggle", "rock", "tilt"});
    add(preset("bounce", "Bounce",
               {B("position", cur(), off(xy(0, -60)), 0, 250, "cubic-out"),
                B("position", cur(), base(), 250, 450, "bounce-out")}),
        "emphasis", {});
    // A full turn of 360 ends on the same picture it started from, so no second block is needed to
    // return.
    add(preset("spin", "Spin", {B("rotation", cur(), off(360), 0, 800, "cubic-in-out")}), "emphasis", {});
    // The second block picks up from the current stretch and springs back to (1, 1); both use
    // fixed values since that pair is the undistorted shape.
    add(preset("squash", "Squash",
               {B("stretch", abs(xy(1, 1)), abs(xy(1.3, 0.7)), 0, 220, "sine-out"),
                B("stretch", cur(), abs(xy(1, 1)), 220, 300, "back-out")}),
        "emphasis", {});
    // Loops without end and is therefore filed under loops, although it stands between emphasis
    // entries here.
    add(preset("jelly", "Jelly",
               {B("stretch", abs(xy(1, 1)), abs(xy(1.16, 0.86)), 0, 260, "sine-in-out").forever(true)}),
        "loops", {});
    // Two passes with yoyo: over to 12 and back to 0, so the layer ends upright.
    add(preset("lean", "Lean", {B("skew", abs(xy(0, 0)), abs(xy(12, 0)), 0, 300, "sine-in-out").repeat(2, true)}),
        "emphasis", {});
    // Six passes of 320 ms make 1920 ms. The even count brings the shadow back to base() at the
    // end.
    add(preset("glow-pulse", "Glow pulse",
               {B("shadow", base(),
                  abs(Json{{"color", "#8b5cf6"}, {"blur", 24}, {"offsetX", 0}, {"offsetY", 0}, {"opacity", 0.85}}), 0,
                  320, "sine-in-out")
                    .repeat(6, true)}),
        "emphasis", {});
    // Four passes are two beats, 880 ms in total, and end at the starting size.
    add(preset("heartbeat", "Heartbeat", {B("scale", cur(), off(1.12), 0, 220, "sine-in-out").repeat(4, true)}),
        "emphasis", {});

    AnimationPreset floatPreset = preset("float", "Float");
    // Swings between base() and a small lift; yoyo brings it back on each second pass, so the
    // endless loop has no jump.
    floatPreset.build = [](const PresetSettings&, const PresetSizing& z) -> Blocks {
        return {B("position", base(), off(xy(0, -z.rel(8))), 0, 1600, "sine-in-out").forever(true)};
    };
    add(floatPreset, "loops", {"hover", "drift", "idle"});
    add(preset("breathe", "Breathe", {B("scale", base(), off(1.06), 0, 1400, "sine-in-out").forever(true)}), "loops",
        {"pulse", "scale", "idle"});
    add(preset("sway", "Sway", {B("rotation", base(), off(6), 0, 1400, "sine-in-out").forever(true)}), "loops",
        {"rock", "rotate", "idle"});

    AnimationPreset bob = preset("bob", "Bob");
    bob.build = [](const PresetSettings&, const PresetSizing& z) -> Blocks {
        return {B("position", base(), off(xy(0, -z.rel(12))), 0, 450, "cubic-out").forever(true)};
    };
    add(bob, "loops", {"bounce", "hop"});
    // Repeats without yoyo: 360 degrees looks the same as the start, so the restart is not
    // visible, while yoyo would turn the layer back again.
    add(preset("spin-loop", "Spin loop", {B("rotation", base(), off(360), 0, 3000, "linear").forever(false)}), "loops",
        {"rotate", "spinner", "loading"});
    add(preset("glow-loop", "Glow loop",
               {B("shadow", base(),
                  abs(Json{{"color", "#8b5cf6"}, {"blur", 28}, {"offsetX", 0}, {"offsetY", 0}, {"opacity", 0.9}}), 0,
                  1000, "sine-in-out")
                    .forever(true)}),
        "loops", {"shadow", "neon", "pulse"});

    AnimationPreset buzz = preset("buzz", "Buzz");
    // From and to are the same amplitude, so the shaking never dies down; an amplitude falling to
    // 0 would give a visible restart every second. At least 1 keeps it noticeable on small layers.
    buzz.build = [](const PresetSettings&, const PresetSizing& z) -> Blocks {
        const double amplitude = std::max(1.0, z.rel(3));
        return {B("wiggle", abs(amplitude), abs(amplitude), 0, 1000, "linear").wiggle("position", 18).forever(false)};
    };
    add(buzz, "loops", {"vibrate", "phone", "wiggle", "shake"});

    // Passing false leaves the kinetic entries text-only. This list is not sorted by group, so the
    // presets stay in the order in which they were added.
    tag(list, "emphasis", "emphasis", false);
    return list;
}

// Counts up to base() or down from it, so the target number comes from the layer. Both share the
// same format option, with a comma as separator.
std::vector<AnimationPreset> countPresets() {
    const Json format{{"separator", ","}};
    AnimationPreset up = preset("count-up", "Count up", {B("count", abs(0), base(), 0, 1500, "cubic-out").format(format)});
    up.keywords = names({"number", "counter"});
    AnimationPreset down =
        preset("count-down", "Count down", {B("count", base(), abs(0), 0, 1500, "cubic-in").format(format)});
    down.keywords = names({"number", "counter"});
    // Two separate lists because tag gives one category to a whole list, and here one preset is an
    // entrance and the other an exit.
    std::vector<AnimationPreset> ups{up};
    std::vector<AnimationPreset> downs{down};
    tag(ups, "in", "text", true);
    tag(downs, "out", "text", true);
    append(ups, std::move(downs));
    return ups;
}

}  // namespace

// Builds everything anew on each call and returns it by value. The order of the append calls is
// the display order: text, kinetic text, other presets, emphasis, counters, with entrances ahead
// of their exits.
std::vector<AnimationPreset> buildPresetCatalogue() {
    std::vector<AnimationPreset> catalogue;
    // The three entrance lists are kept in named variables because the exits are derived from them
    // afterwards. Appending copies them, so they are still complete when the exit functions look
    // up their entries.
    const std::vector<AnimationPreset> textIn = textInPresets();
    const std::vector<AnimationPreset> kineticIn = kineticInPresets();
    const std::vector<AnimationPreset> otherIn = otherInPresets();
    append(catalogue, textIn);
    append(catalogue, textOutPresets(textIn));
    append(catalogue, kineticIn);
    append(catalogue, kineticOutPresets(kineticIn));
    append(catalogue, otherIn);
    append(catalogue, otherOutPresets(otherIn));
    append(catalogue, emphasisPresets());
    append(catalogue, countPresets());
    return catalogue;
}

}  // namespace tovasco::model
