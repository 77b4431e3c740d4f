/*
 * Checks how text is divided into characters, words or lines and how split animation blocks run on
 * those units one after another. A layer is built and fitted, layoutText places its text, and
 * evaluateTextUnits turns the layer's split blocks, that layout and a time into one state per unit
 * of the finest split in use. The typewriter cursor is worked out from those states. Expected
 * numbers rest on 10 px characters and 12 px lines, which the fixture and textLayer set up.
 */
#include "animation/text_split.h"

#include <gtest/gtest.h>

#include "support/animation_blocks.h"

#include <set>

using namespace tovasco::model;

namespace {

// Without a text engine every character is 10 px wide.
class TextSplitTest : public ::testing::Test {
protected:
    // The measurer is installed globally, so it is cleared before each test; one left over from
    // elsewhere would change every width expected here.
    void SetUp() override { installTextMeasurer(nullptr); }
};

// Unit i starts at startMs plus its rank times staggerMs, and durationMs is the time of one unit,
// not of the whole block.
AnimationBlock splitBlock(const char* id, const char* property, AnimationValue from, AnimationValue to,
                          double startMs, double durationMs, const char* by, double staggerMs,
                          const char* order = "forward") {
    AnimationBlock b = tovasco::test_support::animationBlock(id, property, std::move(from), std::move(to), startMs,
                                                              durationMs);
    TextSplit split;
    split.by = by;
    split.staggerMs = staggerMs;
    split.order = order;
    b.textSplit = split;
    return b;
}

Layer textLayer(const QString& text, std::vector<AnimationBlock> blocks = {}) {
    Layer l;
    l.id = "text";
    l.type = LayerType::Text;
    l.text = text;
    l.font.size = 10;
    l.font.lineHeight = 1.2;
    l.align = "left";
    l.autoWidth = true;
    l.animations = std::move(blocks);
    // Runs last because the box is fitted to the text, font and alignment set above. Size 10 times
    // line height 1.2 gives the 12 px rows used in the tests.
    fitTextBox(l);
    return l;
}

TEST_F(TextSplitTest, UnitsByCharWordAndLine) {
    const Layer hello = textLayer("Hello world");
    // The space is not a unit: the text has 11 characters but 10 units.
    EXPECT_EQ(splitUnitCount(hello, "char"), 10);
    EXPECT_EQ(splitUnitCount(hello, "word"), 2);
    EXPECT_EQ(splitUnitCount(hello, "line"), 1);

    const Layer lines = textLayer("one\n  \ntwo three\nfour");
    const auto units = textSplitUnits(*layoutText(lines), "line");
    ASSERT_EQ(units.size(), 3u);  // the blank line is no unit
    EXPECT_EQ(units[1].text, "two three");
    // The index counts into the full text, line breaks included: "one" and its break take 0 to 3,
    // the two spaces and their break 4 to 6. The blank line is skipped as a unit but keeps its
    // height, so y is 2 * 12 = 24.
    EXPECT_EQ(units[1].index, 7);
    EXPECT_EQ(units[1].length, 9);
    EXPECT_DOUBLE_EQ(units[1].y, 24);
    ASSERT_EQ(units[1].runs.size(), 1u);
    EXPECT_DOUBLE_EQ(units[1].runs[0].width, 90);

    const auto words = textSplitUnits(*layoutText(lines), "word");
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[2].text, "three");
    // x is measured from the start of the line: "two " is four characters, so 40.
    EXPECT_DOUBLE_EQ(words[2].x, 40);
    // Empty text still counts as one unit.
    EXPECT_EQ(splitUnitCount(textLayer(""), "char"), 1);
}

TEST_F(TextSplitTest, RanksForEachOrder) {
    EXPECT_EQ(staggerRanks(5, "forward", "b"), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(staggerRanks(5, "reverse", "b"), (std::vector<int>{4, 3, 2, 1, 0}));
    // Ranks grow with the distance from the middle. An even count has two middle units, which both
    // get rank 0 and start together.
    EXPECT_EQ(staggerRanks(5, "center", "b"), (std::vector<int>{2, 1, 0, 1, 2}));
    EXPECT_EQ(staggerRanks(4, "center", "b"), (std::vector<int>{1, 0, 0, 1}));
    EXPECT_TRUE(staggerRanks(4, "sideways", "b").empty());

    // The block id seeds the shuffle, so a block keeps its order each time it is evaluated while
    // another block gets a different one.
    const auto random = staggerRanks(12, "random", "block-1");
    EXPECT_EQ(random, staggerRanks(12, "random", "block-1"));
    EXPECT_NE(random, staggerRanks(12, "random", "block-2"));
    // Twelve distinct ranks with 11 as the highest mean that no unit shares a start and no step is
    // left empty.
    EXPECT_EQ(std::set<int>(random.begin(), random.end()).size(), 12u);
    EXPECT_EQ(*std::max_element(random.begin(), random.end()), 11);

    SeededRandom a("seed");
    SeededRandom b("seed");
    for (int i = 0; i < 5; ++i) {
        const double v = a.next();
        EXPECT_EQ(v, b.next());
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 1);
    }
}

TEST_F(TextSplitTest, LinesStartAStaggerApartInTheirOrder) {
    for (const char* order : {"forward", "reverse"}) {
        SCOPED_TRACE(order);
        const AnimationBlock fade = splitBlock("fade", "opacity", AnimationValue::absolute(0), AnimationValue::base(),
                                               100, 200, "line", 180, order);
        const Layer layer = textLayer("one\n\ntwo\nthree", {fade});
        const auto layout = layoutText(layer);
        // 360 ms after the start: with forward order the third line just starts.
        const auto states = evaluateTextUnits(layer, *layout, 100 + 360);
        ASSERT_TRUE(states);
        ASSERT_EQ(states->size(), 3u);
        // Wrapped in QString to compare the text; comparing the two char pointers would not.
        if (QString(order) == "forward") {
            EXPECT_DOUBLE_EQ((*states)[0].opacity, 1);
            // Forward starts are 100, 280 and 460 ms. At 460 the second line is 180 ms into its
            // 200, so its opacity is 0.9.
            EXPECT_DOUBLE_EQ((*states)[1].opacity, 0.9);
            EXPECT_DOUBLE_EQ((*states)[2].opacity, 0);
        } else {
            EXPECT_DOUBLE_EQ((*states)[2].opacity, 1);
            EXPECT_DOUBLE_EQ((*states)[0].opacity, 0);
        }
        // Both orders end at 660 ms, because the highest rank is 2 either way.
        EXPECT_DOUBLE_EQ(blockEndWithStaggerMs(fade, layer), 100 + 200 + 2 * 180);
    }
}

TEST_F(TextSplitTest, WordAndCharBlocksCombineOnCharacters) {
    const AnimationBlock byWord = splitBlock("w", "position", AnimationValue::offset(Json::array({0, 100})),
                                             AnimationValue::base(), 0, 100, "word", 1000);
    const AnimationBlock byChar = splitBlock("c", "rotation", AnimationValue::offset(90), AnimationValue::base(), 0,
                                             100, "char", 10);
    const Layer layer = textLayer("ab cd", {byWord, byChar});
    const auto states = evaluateTextUnits(layer, *layoutText(layer), 1000);
    ASSERT_TRUE(states);
    // The char split is the finer one, so there is a state for each of the four characters, and
    // the word block's value is copied to every character of its word.
    ASSERT_EQ(states->size(), 4u);
    // Second word starts at 1000 ms, so its characters sit 100 px lower; the
    // first word is done. Char rotations are long done for every character.
    EXPECT_DOUBLE_EQ((*states)[0].dy, 0);
    EXPECT_DOUBLE_EQ((*states)[2].dy, 100);
    EXPECT_DOUBLE_EQ((*states)[3].dy, 100);
    const auto early = evaluateTextUnits(layer, *layoutText(layer), 15);
    // Characters start 10 ms apart. At 15 ms the first has 85% of its 90 degrees left and the
    // second 95%; the third starts at 20 ms and holds its full starting value until then.
    EXPECT_DOUBLE_EQ((*early)[0].rotation, 90 * 0.85);
    EXPECT_DOUBLE_EQ((*early)[1].rotation, 90 * 0.95);
    EXPECT_DOUBLE_EQ((*early)[2].rotation, 90);
}

TEST_F(TextSplitTest, MaskedLinesClipTheirCharactersAndOtherPropertiesDoNothing) {
    AnimationBlock slide = splitBlock("s", "position", AnimationValue::offset(Json::array({0, 40})),
                                      AnimationValue::base(), 0, 500, "line", 100);
    slide.textSplit->mask = true;
    const AnimationBlock fade = splitBlock("f", "opacity", AnimationValue::absolute(0), AnimationValue::base(), 0,
                                           100, "char", 10);
    const Layer layer = textLayer("abc\nde", {slide, fade});
    const auto states = evaluateTextUnits(layer, *layoutText(layer), 50);
    ASSERT_TRUE(states);
    ASSERT_EQ(states->size(), 5u);
    // The clip is the box of the whole line, not of the character, and it stays in place while the
    // line slides. State 4 is the "e" of the second line, so its clip starts at y 12 and is two
    // characters wide.
    EXPECT_EQ((*states)[1].clip, (UnitClip{0, 0, 30, 12}));
    EXPECT_EQ((*states)[4].clip, (UnitClip{0, 12, 20, 12}));

    const AnimationBlock spacing = splitBlock("l", "letterSpacing", AnimationValue::absolute(20),
                                              AnimationValue::base(), 0, 100, "char", 10);
    // letterSpacing cannot be split, so a layer with no other split block gives no states at all.
    EXPECT_FALSE(evaluateTextUnits(textLayer("abc", {spacing}), *layoutText(textLayer("abc")), 50));
}

TEST_F(TextSplitTest, TypewriterCursorBlinksOutsideTheTypingWindow) {
    AnimationBlock type = splitBlock("t", "opacity", AnimationValue::absolute(0), AnimationValue::base(), 2000, 40,
                                     "char", 60);
    type.textSplit->cursor = TypingCursor{"bar", true};
    const Layer layer = textLayer("abcd", {type});
    const auto layout = layoutText(layer);
    // Dereferences the states directly, which holds only because this layer has a splittable
    // block.
    auto cursorAt = [&](double t) {
        return typewriterCursor(layer, *evaluateTextUnits(layer, *layout, t), t, layout->lineHeight);
    };
    // Before typing: blinking at the first character's left edge.
    ASSERT_TRUE(cursorAt(100));
    EXPECT_DOUBLE_EQ(cursorAt(100)->x, 0);
    // Shown at 100 ms, hidden at 600 and shown again at 1100, as in a cycle of one second that is
    // on for its first half.
    EXPECT_FALSE(cursorAt(600));
    EXPECT_TRUE(cursorAt(1100));
    // While typing it follows the last typed character and always shows.
    const double end = 2000 + 40 + 3 * 60;
    ASSERT_TRUE(cursorAt(2000 + 60 + 30));  // two characters typed (the second half-way)
    EXPECT_DOUBLE_EQ(cursorAt(2000 + 60 + 30)->x, 20);
    EXPECT_EQ(cursorAt(2100)->style, "bar");
    EXPECT_DOUBLE_EQ(cursorAt(2100)->height, 12);
    // After the window the phase counts from its end.
    EXPECT_TRUE(cursorAt(end + 100));
    EXPECT_DOUBLE_EQ(cursorAt(end + 100)->x, 40);
    EXPECT_FALSE(cursorAt(end + 600));
    EXPECT_DOUBLE_EQ(blockEndWithStaggerMs(type, layer), end);
    // No cursor without a cursor setting.
    type.textSplit->cursor.reset();
    // The layer holds its own copy of the block, so it is rebuilt after the change. The earlier
    // layout still fits because the text is the same.
    const Layer plain = textLayer("abcd", {type});
    EXPECT_FALSE(typewriterCursor(plain, *evaluateTextUnits(plain, *layout, 100), 100, 12));
}

TEST_F(TextSplitTest, StaggeredEndOfACharBlock) {
    const AnimationBlock block = splitBlock("c", "opacity", AnimationValue::absolute(0), AnimationValue::base(), 500,
                                            40, "char", 60);
    const Layer layer = textLayer("abcdefghij", {block});
    // Ten characters have nine gaps: 500 + 40 + 540 = 1080.
    EXPECT_DOUBLE_EQ(blockEndWithStaggerMs(block, layer), 500 + 40 + 9 * 60);
    AnimationBlock plain = block;
    plain.textSplit.reset();
    // Without a split the stagger drops out, leaving start plus duration.
    EXPECT_DOUBLE_EQ(blockEndWithStaggerMs(plain, layer), 540);
    EXPECT_EQ(finestSplit(layer), QString("char"));
    EXPECT_FALSE(finestSplit(textLayer("x")));
}

}  // namespace
