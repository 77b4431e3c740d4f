/*
 * Checks the caption engine without a window, following a subtitle file through its stages. Text
 * is split into timed cues and cleaned, cues are cut into pieces per frame, and pieces become
 * wrapped text layers in a "Captions" group on each frame they reach. Many tests are tables of
 * input and expected output, with a trace or message that names the failing row. applyCaptions()
 * takes a project and returns the resulting one with its counts, while importCaptions() works on a
 * ProjectStore and leaves at most one undo step.
 */
#include "media/captions.h"

#include "document/factories.h"
#include "document/history.h"

#include <gtest/gtest.h>

using namespace tovasco;
using engine::CaptionCue;
using engine::CaptionOptions;
using engine::parseCaptions;

namespace {

std::string s(const QString& q) { return q.toStdString(); }

// A project of frames with these lengths; `transitionMs` > 0 joins them with fades.
model::ProjectPtr projectOf(std::vector<double> lengths, double transitionMs = 0, double width = 1080,
                            double height = 1920) {
    return model::createProject([&](model::Project& p) {
        p.canvas.width = width;
        p.canvas.height = height;
        // Cleared first, so that the project holds exactly the frames asked for and its length is
        // the one the tests calculate with.
        p.frames.clear();
        for (double length : lengths)
            p.frames.push_back(model::createFrame([&](model::Frame& f) {
                f.durationMs = length;
                // Each frame gets the fade, the last one included. Neighbours overlap by its
                // length: with {2000, 2000} and 500, the second frame starts at 1500 and the
                // project ends at 3500 instead of 4000.
                if (transitionMs > 0) {
                    f.transitionOut.type = "fade";
                    f.transitionOut.durationMs = transitionMs;
                }
            }));
    });
}

// Cue i ends where cue i + 1 starts. With 620 cues of 10 ms the last one ends at 6200, well inside
// the 60000 ms project they are used with.
std::vector<CaptionCue> manyCues(int count, double stepMs = 10) {
    std::vector<CaptionCue> cues;
    for (int i = 0; i < count; ++i) cues.push_back({i * stepMs, i * stepMs + stepMs, QString("Line %1").arg(i)});
    return cues;
}

// Counts groups at the top of the layer list and does not look into their children. The condition
// gives a bool, which adds 0 or 1.
int captionsGroups(const model::Frame& frame) {
    int n = 0;
    for (const auto& l : frame.layers) n += l->isGroup() && l->name == "Captions";
    return n;
}

}  // namespace

// ---------------------------------------------------------------- reading

TEST(CaptionTimes, PartsAndInvalidFields) {
    // Empty hours mean that the time was written without them. An empty ms means that the fields
    // are refused.
    struct Case {
        std::optional<QString> hours;
        QString minutes, seconds, fraction;
        std::optional<double> ms;
    };
    // The fraction holds decimals of a second, so "5" is 500 ms and "05" is 50 ms. The row with
    // one hour adds up as 3600000 + 120000 + 3000 + 400 = 3723400. Minutes stop at 59 even when no
    // hours are given, and a fourth fraction digit is refused and not cut off.
    const Case cases[] = {
        {std::nullopt, "00", "01", "5", 1500},  // fraction padded on the right
        {std::nullopt, "00", "02", "25", 2250},
        {std::nullopt, "00", "02", "05", 2050},
        {std::nullopt, "0", "2", "005", 2005},
        {QString("1"), "02", "03", "4", 3723400},
        {QString("100"), "00", "00", "000", 360000000},  // hours have no upper bound
        {std::nullopt, "00", "61", "000", std::nullopt},
        {std::nullopt, "60", "00", "000", std::nullopt},
        {std::nullopt, "59", "59", "999", 3599999},
        {std::nullopt, "00", "0x", "000", std::nullopt},
        {std::nullopt, "00", "01", "1234", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(s(c.hours.value_or("-") + " " + c.minutes + ":" + c.seconds + "," + c.fraction));
        EXPECT_EQ(engine::captionTimeMs(c.hours, c.minutes, c.seconds, c.fraction), c.ms);
    }
}

TEST(ParseCaptions, TimingLines) {
    struct Case {
        const char* timing;
        double start, end;  // -1: the block is unreadable
    };
    // Comma and dot both work as the decimal sign. Settings after the end time are let through,
    // but words before the start time are not, though spaces there are.
    const Case cases[] = {
        {"00:01,5 --> 00:02,25", 1500, 2250},
        {"1:02:03.4 --> 1:02:04.000 align:start", 3723400, 3724000},
        {"00:00:01.000-->00:00:02.000", 1000, 2000},  // no spaces needed
        {"   00:01.000 \t-->  00:02.500", 1000, 2500},
        {"00:00:01,000 --> 00:00:02,000 position:10%,line-left", 1000, 2000},
        {"00:61,000 --> 00:62,000", -1, -1},
        {"00:01,000 --> 00:61,000", -1, -1},
        {"00:02,000 --> 00:02,000", -1, -1},  // the end must come after the start
        {"00:03,000 --> 00:02,000", -1, -1},
        {"00:01 --> 00:02", -1, -1},  // a fraction is needed
        {"cue 00:01,000 --> 00:02,000", -1, -1},
        {"00:01,000 -> 00:02,000 -->", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timing);
        // The timing sits under a number and above some text, so the block is complete and a
        // refusal can only come from the timing itself.
        const auto r = parseCaptions(QString("1\n%1\nHello\n").arg(c.timing));
        if (c.start < 0) {
            EXPECT_TRUE(r.cues.empty());
            EXPECT_EQ(r.skipped, 1);
        } else {
            ASSERT_EQ(r.cues.size(), 1u);
            EXPECT_EQ(r.skipped, 0);
            EXPECT_EQ(r.cues[0], (CaptionCue{c.start, c.end, "Hello"}));
        }
    }
}

TEST(ParseCaptions, BlocksFormatsAndLineEndings) {
    struct Case {
        const char* name;
        QString text;
        QString format;
        std::vector<CaptionCue> cues;
        int skipped;
    };
    const QString bom = QString(QChar(0xFEFF));
    // The format comes from the text alone: a WEBVTT header gives vtt, and the rows without one,
    // the empty text included, give srt. It also decides how a block counts, since NOTE is passed
    // over in vtt but unreadable in srt. A timing is accepted on the first or second line of a
    // block, and extra blank lines do not count as blocks.
    const Case cases[] = {
        {"srt with numbers", "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n", "srt",
         {{1000, 2000, "One"}, {3000, 4000, "Two"}}, 0},
        {"vtt without identifiers",
         "WEBVTT\n\n00:01.000 --> 00:02.000\nOne\n\n00:03.000 --> 00:04.000\nTwo\nlines", "vtt",
         {{1000, 2000, "One"}, {3000, 4000, "Two\nlines"}}, 0},
        {"vtt header, notes, styles and regions skipped silently",
         "  WEBVTT - title\nKind: captions\n\nNOTE a comment\nover lines\n\nSTYLE\n::cue { color: red }\n\n"
         "REGION\nid:fred\n\nNOTE\n\n00:01.000 --> 00:02.000\nOne",
         "vtt", {{1000, 2000, "One"}}, 0},
        {"a word that only begins like NOTE is unreadable", "WEBVTT\n\nNOTES and more\n\n00:01.000 --> 00:02.000\nOne",
         "vtt", {{1000, 2000, "One"}}, 1},
        {"NOTE in an srt file is unreadable", "NOTE hi\n\n1\n00:00:01,000 --> 00:00:02,000\nOne", "srt",
         {{1000, 2000, "One"}}, 1},
        {"byte-order mark and CR LF", bom + "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\nmore\r\n\r\n", "srt",
         {{1000, 2000, "One\nmore"}}, 0},
        {"lone CR", "1\r00:00:01,000 --> 00:00:02,000\rOne\r\r2\r00:00:03,000 --> 00:00:04,000\rTwo", "srt",
         {{1000, 2000, "One"}, {3000, 4000, "Two"}}, 0},
        {"timing on the third line is unreadable",
         "1\nid\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo", "srt",
         {{3000, 4000, "Two"}}, 1},
        {"no timing at all", "just some words\n\n\n\n1\n00:00:03,000 --> 00:00:04,000\nTwo", "srt",
         {{3000, 4000, "Two"}}, 1},
        {"blank lines of spaces and tabs separate blocks",
         "1\n00:00:01,000 --> 00:00:02,000\nOne\n \t\n2\n00:00:03,000 --> 00:00:04,000\nTwo", "srt",
         {{1000, 2000, "One"}, {3000, 4000, "Two"}}, 0},
        {"a cue without text is unreadable", "1\n00:00:01,000 --> 00:00:02,000\n<i></i>\n\n", "srt", {}, 1},
        {"sorted by start, then end",
         "00:00:05,000 --> 00:00:06,000\nC\n\n00:00:01,000 --> 00:00:03,000\nB\n\n00:00:01,000 --> 00:00:02,000\nA",
         "srt", {{1000, 2000, "A"}, {1000, 3000, "B"}, {5000, 6000, "C"}}, 0},
        {"empty file", "", "srt", {}, 0},
        {"only blank lines", "\n\n \n\t\n", "srt", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = parseCaptions(c.text);
        EXPECT_EQ(r.format, c.format);
        EXPECT_EQ(r.cues, c.cues);
        EXPECT_EQ(r.skipped, c.skipped);
    }
}

TEST(CleanCaptionText, TagsOverridesEntitiesAndSpaces) {
    // Braces go only when a backslash follows the opening one, and a < stays when no > closes it.
    // Runs of spaces shrink to one, lines are trimmed and empty lines dropped. If nothing is left,
    // as with tags around a line break, parseCaptions() counts the cue as unreadable.
    const std::pair<QString, QString> cases[] = {
        {"<i>Hello</i> &amp; {\\an8}bye", "Hello & bye"},
        {"<c.yellow>Hi</c>  there\n\n  second   line ", "Hi there\nsecond line"},
        {"&lt;b&gt; stays text", "<b> stays text"},  // entities come back after the tags are gone
        {"a&nbsp;b", "a b"},
        {"&amp;lt;", "<"},  // replaced in order: &amp; first, then &lt;
        {"{not an override} kept", "{not an override} kept"},
        {"{\\pos(10,20)}{\\i1}Styled", "Styled"},
        {"1 < 2 but no close", "1 < 2 but no close"},
        {"<b>\n</b>", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(s(engine::cleanCaptionText(in)), s(out)) << s(in);
}

// ---------------------------------------------------------------- wrapping

TEST(WrapCaptionText, WordsFillLinesUpToTheLimit) {
    struct Case {
        QString text;
        double max;
        QString wrapped;
    };
    // A line may be exactly as long as the limit: "the lazy dog" has 12 characters and stays whole
    // at 12. At 32 the first line has 30, and " the" would make it 34. A word over the limit gets
    // its own line and is not split, like the 21 letters of "incomprehensibilities".
    const Case cases[] = {
        {"the quick brown fox jumps over the lazy dog", 12, "the quick\nbrown fox\njumps over\nthe lazy dog"},
        {"the quick brown fox jumps over the lazy dog", 32, "the quick brown fox jumps over\nthe lazy dog"},
        {"a bb ccc", 3, "a bb ccc"},  // never narrower than 8
        {"abc defgh", 7.5, "abc\ndefgh"},  // 7.5 rounds to 8: "abc defgh" is 9
        {"tiny incomprehensibilities here", 12, "tiny\nincomprehensibilities\nhere"},
        {"first line is long enough\nsecond", 12, "first line\nis long\nenough\nsecond"},
        {"", 32, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(s(engine::wrapCaptionText(c.text, c.max)), s(c.wrapped)) << s(c.text);
}

// ---------------------------------------------------------------- placing

TEST(PlaceCaptions, PiecesPerFrameWithAndWithoutATransition) {
    using P = engine::CaptionPlacement;
    const CaptionCue cue{1500, 3500, "Hi"};
    const auto plain = engine::placeCaptions(*projectOf({2000, 2000}), {cue});
    // A placement holds the frame's index, the cue, and the start and end measured from the start
    // of that frame. The cue crosses 2000, so the first frame shows it from 1500 to its own end
    // and the second from 0 to 3500 - 2000 = 1500.
    EXPECT_EQ(plain.placements, (std::vector<P>{{0, cue, 1500, 2000}, {1, cue, 0, 1500}}));
    EXPECT_EQ(plain.outside, 0);

    // The second frame starts 500 ms early under the fade; its own time begins after it.
    const auto faded = engine::placeCaptions(*projectOf({2000, 2000}, 500), {cue});
    // With the second frame starting at 1500, the cue's end is 3500 - 1500 = 2000 there. The piece
    // starts at 500 and not at 0, because the first frame still shows the caption during the fade
    // and it would otherwise appear twice.
    EXPECT_EQ(faded.placements, (std::vector<P>{{0, cue, 1500, 2000}, {1, cue, 500, 2000}}));

    // Project of 4000 ms: a cue from 4000 on is outside; one ending in the
    // last millisecond's fraction gives no piece shorter than 1 ms.
    const CaptionCue late{4000, 5000, "Late"};
    const CaptionCue sliver{1999.5, 2000, "Sliver"};
    const CaptionCue rounded{100.4, 2100.6, "Rounded"};
    const auto r = engine::placeCaptions(*projectOf({2000, 2000}), {sliver, rounded, late});
    // Only late is counted. sliver starts before the end of the project, so it is not outside,
    // although it leaves no piece.
    EXPECT_EQ(r.outside, 1);
    // sliver rounds to 2000 and 2000, which is empty. For rounded, 100.4 becomes 100, and 2100.6 -
    // 2000 = 100.6 becomes 101 in the second frame.
    EXPECT_EQ(r.placements, (std::vector<P>{{0, rounded, 100, 2000}, {1, rounded, 0, 101}}));
}

// ---------------------------------------------------------------- layers

TEST(CaptionLayers, SizeRules) {
    struct Case {
        double width, height;
        double size, stroke, padX, padY, radius, margin;
    };
    // The first and third rows swap width and height and keep the size 49, so the size follows the
    // shorter side. The margin goes from 154 to 86, so it follows the height. The small and the
    // narrow canvas both stop at a size of 18. Rows with the same size share stroke, padding and
    // radius.
    const Case cases[] = {
        {1080, 1920, 49, 7, 29, 17, 20, 154},
        {300, 300, 18, 3, 11, 6, 7, 24},
        {1920, 1080, 49, 7, 29, 17, 20, 86},
        {16, 4096, 18, 3, 11, 6, 7, 328},
    };
    // The piece fills the frame of 1000 ms whose length is passed to the builder below.
    const engine::CaptionPlacement piece{0, {0, 1000, "Hello there"}, 0, 1000};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const model::Canvas canvas{c.width, c.height, std::nullopt, model::Json::object()};
        EXPECT_EQ(engine::captionFontSize(canvas), c.size);

        const model::Layer outline = engine::buildCaptionLayer(canvas, piece, {"outline", "top", 32, true}, 1000, 1);
        EXPECT_EQ(outline.type, model::LayerType::Text);
        EXPECT_EQ(outline.font.size, c.size);
        EXPECT_EQ(outline.font.weight, 800);
        EXPECT_EQ(outline.font.family, "Inter");
        EXPECT_EQ(outline.font.lineHeight, 1.2);
        EXPECT_TRUE(outline.stroke.enabled);
        EXPECT_EQ(outline.stroke.width, c.stroke);
        EXPECT_EQ(outline.stroke.color, "#000000");
        EXPECT_EQ(outline.fill.color, "#ffffff");
        EXPECT_EQ(outline.y, c.margin);
        // floor(v + 0.5) rounds halves up to a whole pixel. std::round would differ for negative
        // halves, which a layer wider than its canvas can give.
        EXPECT_EQ(outline.x, std::floor((c.width - outline.width) / 2 + 0.5));

        const model::Layer bar = engine::buildCaptionLayer(canvas, piece, {"bar", "bottom", 32, true}, 1000, 1);
        ASSERT_TRUE(bar.isGroup());
        ASSERT_EQ(bar.children.size(), 2u);
        // The rectangle comes first and the text second; the checks below read them by this order.
        const model::Layer& rect = *bar.children[0];
        const model::Layer& text = *bar.children[1];
        EXPECT_EQ(rect.name, "Caption bar");
        EXPECT_EQ(text.name, "Caption text");
        EXPECT_EQ(text.font.weight, 600);
        EXPECT_FALSE(text.stroke.enabled);
        EXPECT_EQ(text.stroke.width, 0);
        EXPECT_FALSE(text.shadow.enabled);
        EXPECT_EQ(rect.fill.color, "#000000b3");
        EXPECT_EQ(rect.cornerRadius, c.radius);
        EXPECT_EQ(rect.x, 0);
        EXPECT_EQ(rect.y, 0);
        // The bar is sized from the text, with the padding on both sides: in the first row it is 2
        // * 29 = 58 wider than the text.
        EXPECT_EQ(rect.width, text.width + 2 * c.padX);
        EXPECT_EQ(rect.height, text.height + 2 * c.padY);
        EXPECT_EQ(text.x, c.padX);
        EXPECT_EQ(text.y, c.padY);
        EXPECT_EQ(bar.width, rect.width);
        // The margin is measured from the bar's lower edge, padding included, and not from the
        // text inside it.
        EXPECT_EQ(bar.y, c.height - c.margin - bar.height);

        const model::Layer middle = engine::buildCaptionLayer(canvas, piece, {"highlight", "middle", 32, true}, 1000, 1);
        EXPECT_EQ(middle.fill.color, "#fde047");
        EXPECT_EQ(middle.y, std::floor((c.height - middle.height) / 2 + 0.5));
    }
}

TEST(CaptionLayers, NamesWrappingAndVisibilityBlocks) {
    const model::Canvas canvas{1080, 1920, std::nullopt, model::Json::object()};
    const QString longText = "This caption is much longer than\ntwenty-eight characters";
    const engine::CaptionPlacement middle{1, {0, 5000, longText}, 500, 1500};
    // The last two arguments are the length of the frame and the caption's number. In a frame of
    // 2000 ms, a piece from 500 to 1500 leaves time before and after it, so it needs one block to
    // show it and one to hide it.
    const model::Layer layer = engine::buildCaptionLayer(canvas, middle, {"outline", "bottom", 12, true}, 2000, 7);
    // The name takes the first 28 characters of the unwrapped text. The 28th is the space after
    // "longer", which is why a space stands before the dots. The layer's own text is wrapped at
    // 12, which "This caption" and "twenty-eight" fill exactly.
    EXPECT_EQ(s(layer.name), s("Caption 7: This caption is much longer …"));
    EXPECT_EQ(s(layer.text), "This caption\nis much\nlonger than\ntwenty-eight\ncharacters");
    ASSERT_EQ(layer.animations.size(), 2u);
    const auto& show = layer.animations[0];
    const auto& hide = layer.animations[1];
    EXPECT_EQ(show.property, "hideShow");
    EXPECT_EQ(show.startMs, 500);
    // No duration makes this a switch at 500 ms and not a fade.
    EXPECT_EQ(show.durationMs, 0);
    EXPECT_EQ(show.easing.name, "linear");
    EXPECT_EQ(show.from, model::AnimationValue::absolute(false));
    EXPECT_EQ(show.to, model::AnimationValue::absolute(true));
    EXPECT_EQ(hide.startMs, 1500);
    EXPECT_EQ(hide.from, model::AnimationValue::absolute(true));
    EXPECT_EQ(hide.to, model::AnimationValue::absolute(false));
    EXPECT_NE(show.id, hide.id);

    // Ending with its frame: shown only.
    const engine::CaptionPlacement toEnd{0, {0, 5000, "Short"}, 1500, 2000};
    const model::Layer last = engine::buildCaptionLayer(canvas, toEnd, {}, 2000, 1);
    EXPECT_EQ(s(last.name), "Caption 1: Short");
    // The piece's end and the frame's length are both 2000, so no time is left in which to hide
    // it.
    ASSERT_EQ(last.animations.size(), 1u);
    EXPECT_EQ(last.animations[0].startMs, 1500);
}

// ---------------------------------------------------------------- import

TEST(ImportCaptions, OneGroupPerFrameNumberedInPlacementOrder) {
    const auto project = projectOf({2000, 2000});
    // The cue listed last is the earliest in time. Numbers follow the list cue by cue, and within
    // a cue frame by frame, so "First" gets 4 although it starts at 100. Three cues give four
    // pieces because "Across" lies on both frames.
    const std::vector<CaptionCue> cues{{1500, 3500, "Across"}, {3600, 3900, "Second frame"}, {100, 900, "First"}};
    const auto change = engine::applyCaptions(project, cues, {});
    EXPECT_EQ(change.result.placed, 4);
    EXPECT_EQ(change.result.frames, 2);
    ASSERT_EQ(change.project->frames[0]->layers.size(), 1u);
    const auto& group0 = *change.project->frames[0]->layers.back();
    const auto& group1 = *change.project->frames[1]->layers.back();
    EXPECT_EQ(group0.name, "Captions");
    ASSERT_EQ(group0.children.size(), 2u);
    ASSERT_EQ(group1.children.size(), 2u);
    EXPECT_EQ(s(group0.children[0]->name), "Caption 1: Across");
    EXPECT_EQ(s(group1.children[0]->name), "Caption 2: Across");
    EXPECT_EQ(s(group1.children[1]->name), "Caption 3: Second frame");
    EXPECT_EQ(s(group0.children[1]->name), "Caption 4: First");
}

TEST(ImportCaptions, ReplacingKeepsOneGroupPerFrameAndNotReplacingAddsUp) {
    auto project = projectOf({2000, 2000});
    const std::vector<CaptionCue> cues{{0, 4000, "Everywhere"}};
    // Each round starts from the project the last one returned, so the second finds an earlier
    // group to replace.
    for (int i = 0; i < 2; ++i) project = engine::applyCaptions(project, cues, {"bar", "bottom", 32, true}).project;
    for (const auto& f : project->frames) EXPECT_EQ(captionsGroups(*f), 1);
    project = engine::applyCaptions(project, cues, {"bar", "bottom", 32, false}).project;
    for (const auto& f : project->frames) EXPECT_EQ(captionsGroups(*f), 2);

    // A replacing import that reaches only the first frame clears the second's.
    project = engine::applyCaptions(project, {{0, 500, "Only first"}}, {"bar", "bottom", 32, true}).project;
    EXPECT_EQ(captionsGroups(*project->frames[0]), 1);
    // Both frames held two groups before this import. Its cue ends at 500 and never reaches the
    // second frame, yet that frame is cleared too: replacing covers the whole project and not just
    // the frames that get new captions.
    EXPECT_EQ(captionsGroups(*project->frames[1]), 0);
}

TEST(ImportCaptions, NothingInsideTheProjectKeepsEarlierCaptions) {
    const auto first = engine::applyCaptions(projectOf({2000}), {{0, 1000, "Kept"}}, {}).project;
    // The project ends at 2000, and a cue that starts exactly there is already outside.
    const auto change = engine::applyCaptions(first, {{2000, 3000, "Too late"}, {2500, 2600, "Also"}}, {});
    // An equal copy would not do: getting the same project back is how a caller can tell that
    // nothing changed.
    EXPECT_EQ(change.project, first) << "the very same document";
    EXPECT_EQ(change.result.placed, 0);
    EXPECT_EQ(change.result.frames, 0);
    EXPECT_EQ(change.result.outside, 2);
}

TEST(ImportCaptions, OnlyTheFirstFiveHundredCues) {
    const auto change = engine::applyCaptions(projectOf({60000}), manyCues(620), {});
    EXPECT_EQ(change.result.truncated, 120);
    // The first 500 cues end by 5000 ms in a single frame of 60000, so none is cut in two or late
    // and the pieces equal the cues kept.
    EXPECT_EQ(change.result.placed, 500);
    EXPECT_EQ(change.project->frames[0]->layers.back()->children.size(), 500u);
    // Exactly 500 cues is not yet over the limit.
    EXPECT_EQ(engine::applyCaptions(projectOf({60000}), manyCues(500), {}).result.truncated, 0);
}

TEST(ImportCaptions, IsOneUndoStep) {
    model::ProjectStore store(projectOf({2000, 2000}));
    const auto before = store.project();
    const auto result = engine::importCaptions(store, {{0, 3000, "One"}, {3000, 3500, "Two"}});
    // The first cue crosses the boundary at 2000 and gives two pieces; the second adds one.
    EXPECT_EQ(result.placed, 3);
    EXPECT_NE(store.project(), before);
    ASSERT_TRUE(store.canUndo());
    store.undo();
    EXPECT_EQ(store.project(), before);
    // One undo() empties the history, so the three pieces went in as a single step and not one per
    // caption or frame.
    EXPECT_FALSE(store.canUndo());

    // Nothing placed: no step at all.
    engine::importCaptions(store, {{9000, 9500, "Late"}});
    EXPECT_EQ(store.project(), before);
    // The history was empty before this import, so even a step that stored an unchanged project
    // would show here.
    EXPECT_FALSE(store.canUndo());
}
