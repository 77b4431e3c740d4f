/*
 * Checks what the right panel shows for a frame's transition: the values filled in for a stored
 * one, its summary and notes, the picker's grid, names and icons, the small preview pictures, and
 * which view the panel opens. The model checks feed plain data to free functions and compare the
 * results, so they open no window. The thumbnail checks go further and read pixels back from the
 * drawn images. The outline icon set and the cache of letter pictures are shared by the whole
 * process, so a test loads or measures them itself instead of relying on the order in which tests
 * run.
 */
#include "features/properties/right_panel_model.h"
#include "features/properties/transition_picker_model.h"
#include "features/properties/transition_thumbnails.h"
#include "features/properties/layers_panel_model.h"
#include "render/icon_sets.h"
#include "right_panel_support.h"

#include <QSet>
#include <cmath>

namespace tovasco::test {
namespace {

// Arguments left out stay empty optionals, which is how a project stores "not chosen". The cases
// below need that difference between an empty value and one that equals the default.
model::FrameTransition transition(QString type, std::optional<double> ms = {}, std::optional<QString> direction = {},
                                  std::optional<QString> color = {}) {
    model::FrameTransition t;
    t.type = std::move(type);
    t.durationMs = ms;
    t.direction = std::move(direction);
    t.color = std::move(color);
    return t;
}

// Each empty field is filled on its own: a bare "slide" gets left, #0f172a and 500, while the
// fully specified slide passes through untouched. A type the model doesn't know is replaced by
// "none" and doesn't reach the panel under its stored name.
TEST(TransitionValues, FallBackToLeftDarkBlueAndHalfASecond) {
    struct Case {
        model::FrameTransition stored;
        ui::TransitionValues values;
    } cases[] = {
        {transition("none"), {"none", "left", "#0f172a", 500}},
        {transition("fade"), {"fade", "left", "#0f172a", 500}},
        {transition("slide"), {"slide", "left", "#0f172a", 500}},
        {transition("slide", 1200, "up", "#ff0000"), {"slide", "up", "#ff0000", 1200}},
        // A direction the type doesn't offer becomes the type's first one.
        {transition("blinds", {}, "left"), {"blinds", "horizontal", "#0f172a", 500}},
        {transition("diagonal"), {"diagonal", "down-right", "#0f172a", 500}},
        // Types without directions keep what is stored.
        {transition("fade", {}, "up"), {"fade", "up", "#0f172a", 500}},
        {transition("no-such-type"), {"none", "left", "#0f172a", 500}},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::transitionValues(c.stored), c.values) << c.stored.type.toStdString();
}

// "none" shows no length even when 900 ms is stored with it. 1250 ms is 1.25 s, exactly halfway
// between two decimals, and has to round up to 1.3; a formatter that rounds halves to even would
// print 1.2. Whole seconds keep their decimal, as in 5.0s.
TEST(TransitionSummary, LabelAndLengthWithOneDecimal) {
    EXPECT_EQ(ui::transitionSummaryLine(transition("none")), "None");
    EXPECT_EQ(ui::transitionSummaryLine(transition("none", 900)), "None");
    EXPECT_EQ(ui::transitionSummaryLine(transition("fade")), "Dissolve · 0.5s");
    EXPECT_EQ(ui::transitionSummaryLine(transition("dip", 1250)), "Dip to color · 1.3s");
    EXPECT_EQ(ui::transitionSummaryLine(transition("whip", 5000)), "Whip pan · 5.0s");
    EXPECT_EQ(QString(ui::kLastFrameTransitionText),
              "This is the last frame, so there's nothing to transition into. Add a frame after it to use a "
              "transition.");
}

// The playable length is the smallest of the two frame lengths and the stored length, and the note
// appears when that is below the stored one. For 3000, 1500 and 2000 ms the smallest is 1500,
// giving "1.50s". With 3000 three times nothing is cut, so there is no note: an exact fit isn't an
// overlap.
TEST(TransitionOverlapNote, ShownWhenTheFramesLeaveLessRoom) {
    struct Case {
        double first, second, transitionMs;
        std::optional<QString> note;
    } cases[] = {
        {1000, 1000, 2000, "Plays for 1.00s so it fits inside both frames."},
        {3000, 1500, 2000, "Plays for 1.50s so it fits inside both frames."},
        {3000, 3000, 2000, std::nullopt},
        {3000, 3000, 3000, std::nullopt},
        {1234, 3000, 2000, "Plays for 1.23s so it fits inside both frames."},
    };
    for (const Case& c : cases) {
        // The transition is stored on the frame it leaves, so index 0 asks about the change from
        // "a" to "b", and "b" needs no transition of its own.
        const auto project = projectOf({{"a", "A", c.first, {}, transition("fade", c.transitionMs)},
                                        {"b", "B", c.second, {}, {}}});
        EXPECT_EQ(ui::transitionOverlapNote(*project, 0), c.note) << c.first << " " << c.second;
    }
    // The last frame has nothing to overlap; an index out of range has no note.
    const auto project = projectOf({{"a", "A", 1000, {}, transition("fade", 2000)}});
    // A missing next frame counts as zero length, so the stored 2000 ms shrinks to 0.00s and a
    // note is still given. Index 3 in a project of one frame has to give an empty result instead
    // of reading past the end.
    EXPECT_EQ(ui::transitionOverlapNote(*project, 0), "Plays for 0.00s so it fits inside both frames.");
    EXPECT_EQ(ui::transitionOverlapNote(*project, 3), std::nullopt);
}

// The flag chooses between the featured types alone and the full list. The full list has to begin
// with the featured ones in the same order, so opening the rest doesn't move the tiles already on
// show.
TEST(TransitionGrid, FeaturedFirstThenTheRest) {
    QStringList featured, all;
    for (const auto& t : ui::transitionGridTypes(false)) featured << t.value;
    for (const auto& t : ui::transitionGridTypes(true)) all << t.value;
    EXPECT_EQ(featured, QStringList({"none", "fade", "slide", "push", "dip", "zoom"}));
    // Fatal on purpose: back() further down must not run on an empty list.
    ASSERT_EQ(all.size(), 26);
    EXPECT_EQ(all.mid(0, 6), featured);
    EXPECT_EQ(all.mid(6, 3), QStringList({"wipe", "circle", "box"}));
    EXPECT_EQ(all.back(), "light-reveal");
    // The extra part starts open when the current type isn't a featured one, as otherwise the
    // selected tile would be hidden. "zoom" is featured, "glitch" is not.
    EXPECT_FALSE(ui::transitionMoreStartsOpen("zoom"));
    EXPECT_TRUE(ui::transitionMoreStartsOpen("glitch"));
}

TEST(TransitionDirections, NamedForPeople) {
    const std::pair<const char*, const char*> names[] = {
        {"left", "Toward the left"},          {"right", "Toward the right"},
        {"up", "Upward"},                     {"down", "Downward"},
        {"horizontal", "Horizontal"},         {"vertical", "Vertical"},
        {"up-left", "Toward the upper left"}, {"up-right", "Toward the upper right"},
        {"down-left", "Toward the lower left"}, {"down-right", "Toward the lower right"},
    };
    // A set drops duplicates, so ten directions giving ten entries proves that no two share an
    // icon. The types are checked in the same way.
    QSet<QString> icons;
    for (const auto& [direction, name] : names) {
        EXPECT_EQ(ui::transitionDirectionName(direction), name);
        icons.insert(ui::transitionDirectionIconName(direction));
    }
    EXPECT_EQ(icons.size(), 10) << "each direction has its own icon";
    QSet<QString> typeIcons;
    for (const auto& t : model::transitionTypes()) typeIcons.insert(ui::transitionTypeIconName(t.value));
    EXPECT_EQ(typeIcons.size(), 26) << "each type has its own icon";
}

// An icon name the outline set doesn't hold paints nothing: every type,
// direction and layer kind must name one it has.
TEST(TransitionDirections, EveryIconIsInTheOutlineSet) {
    // The icons load in the background. Without this wait the lookups could run before the set is
    // there and fail by chance.
    engine::loadOutlineIcons().waitForFinished();
    ASSERT_NE(engine::getOutlineIcons(), nullptr);
    auto drawable = [](const QString& name) {
        return engine::iconSvgMarkup(name, QStringLiteral("#000000"), 2).has_value();
    };
    // A made-up name has to be refused first; if the helper accepted anything, the checks after it
    // would prove nothing.
    EXPECT_FALSE(drawable(QStringLiteral("NoSuchIconAnywhere")));
    for (const auto& t : model::transitionTypes())
        EXPECT_TRUE(drawable(ui::transitionTypeIconName(t.value))) << t.value.toStdString();
    for (const char* d : {"left", "right", "up", "down", "horizontal", "vertical", "up-left", "up-right", "down-left",
                          "down-right"})
        EXPECT_TRUE(drawable(ui::transitionDirectionIconName(d))) << d;
    using model::LayerType;
    // This list is written out by hand, so a new layer kind is covered only once it is added here.
    for (LayerType kind : {LayerType::Rect, LayerType::Ellipse, LayerType::Text, LayerType::Polygon, LayerType::Star,
                           LayerType::Path, LayerType::Line, LayerType::Icon, LayerType::Image, LayerType::Video,
                           LayerType::Group})
        EXPECT_TRUE(drawable(ui::layerTypeIconName(kind))) << ui::layerTypeIconName(kind).toStdString();
}

// Two frames have a single transition between them, so there is no other one to apply it to; three
// frames have two. The singular wording is for exactly 1, and 0 takes the plural.
TEST(TransitionApplyToAll, ButtonFromThreeFramesAndToastWording) {
    EXPECT_FALSE(ui::showsApplyToAllFrames(*projectOfFrames({"a", "b"})));
    EXPECT_TRUE(ui::showsApplyToAllFrames(*projectOfFrames({"a", "b", "c"})));
    EXPECT_EQ(ui::appliedToAllToast(1), "Applied to 1 more transition");
    EXPECT_EQ(ui::appliedToAllToast(2), "Applied to 2 more transitions");
    EXPECT_EQ(ui::appliedToAllToast(0), "Applied to 0 more transitions");
}

// Progress runs from 0 to 1 in the first 900 ms, holds at 1 until 1300 ms, then starts again. The
// run is eased: 300 ms is a third of the way, and 4 × (1/3)³ gives 0.148, well below a linear
// 0.333. 1750 ms is 450 ms into the second round, hence 0.5 again.
TEST(TransitionThumbnailProgress, LoopsOverThirteenHundredMilliseconds) {
    struct Case {
        double ms, progress;
    } cases[] = {{0, 0}, {300, 0.148}, {450, 0.5}, {900, 1}, {1000, 1}, {1299, 1}, {1300, 0}, {1750, 0.5}, {2600, 0}};
    for (const Case& c : cases) EXPECT_NEAR(ui::thumbnailHoverProgress(c.ms), c.progress, 0.0005) << c.ms;
    // Halfway through, a dip is just its plain colour, as the drawing test below shows, so its
    // still picture is taken earlier, at 0.3.
    EXPECT_EQ(ui::thumbnailRestingProgress("dip"), 0.3);
    EXPECT_EQ(ui::thumbnailRestingProgress("color-wipe"), 0.3);
    EXPECT_EQ(ui::thumbnailRestingProgress("flip"), 0.3);
    EXPECT_EQ(ui::thumbnailRestingProgress("slide"), 0.5);
    EXPECT_EQ(ui::thumbnailRestingProgress("fade"), 0.5);
    // The scale is rounded up to a whole number and never falls below 2: 1 gives 2, and 2.25 gives
    // 3.
    EXPECT_EQ(ui::thumbnailPixelScale(1), 2);
    EXPECT_EQ(ui::thumbnailPixelScale(2), 2);
    EXPECT_EQ(ui::thumbnailPixelScale(2.25), 3);
}

// Takes positions as fractions from 0 to 1. Multiplying by the size minus one keeps 1.0 on the
// last pixel instead of one past it; 0.02 across 320 pixels lands on column 6.
QColor pixel(const QImage& image, double fx, double fy) {
    return image.pixelColor(int(fx * (image.width() - 1)), int(fy * (image.height() - 1)));
}

TEST(TransitionThumbnailPictures, LettersOnTheirColoursCachedOnce) {
    const QImage a = ui::transitionThumbnailPicture(u'A', ui::kThumbnailFromColor, 2);
    ASSERT_EQ(a.size(), QSize(320, 200));
    // Counted after the first request, because earlier tests may already have filled the cache.
    // Only the differences from here on mean anything.
    const int count = ui::transitionThumbnailPictureCount();
    const QImage again = ui::transitionThumbnailPicture(u'A', ui::kThumbnailFromColor, 2);
    // Copies of a QImage share their pixels until one is written to, so equal addresses prove that
    // nothing was drawn again. constBits() matters here: bits() would detach the copy and change
    // the address.
    EXPECT_EQ(again.constBits(), a.constBits()) << "the same picture is handed out";
    EXPECT_EQ(ui::transitionThumbnailPictureCount(), count);
    // The scale is part of what identifies a picture, so the same letter and colour at 3 adds an
    // entry.
    ui::transitionThumbnailPicture(u'A', ui::kThumbnailFromColor, 3);
    EXPECT_EQ(ui::transitionThumbnailPictureCount(), count + 1);
    // The middle of an edge shows the colour under the shading; the top left is lighter than the bottom right.
    const QColor edge = pixel(a, 0.02, 0.5);
    EXPECT_GT(edge.blue(), edge.red());
    EXPECT_GT(pixel(a, 0.01, 0.01).lightness(), pixel(a, 0.99, 0.99).lightness());
    // The white letter sits in the middle.
    bool white = false;
    // Searches a block around the centre (160, 100) because the strokes of an "A" may miss any one
    // pixel. One bright pixel is enough and ends both loops.
    for (int x = 140; x < 180 && !white; ++x)
        for (int y = 60; y < 140 && !white; ++y) white = a.pixelColor(x, y).lightness() > 240;
    EXPECT_TRUE(white);
}

TEST(TransitionThumbnailPictures, DrawnThroughTheTransitionAtItsProgress) {
    engine::ScratchCanvasPool pool;
    // Tells the two pictures apart by colour: "A" has more blue than red. The samples are taken
    // near the sides, away from the white letter, which would spoil the comparison.
    auto isFrom = [](QColor c) { return c.blue() > c.red(); };
    // A dissolve: all "A" at the start, all "B" at the end.
    const auto start = ui::drawTransitionThumbnail("fade", "left", "#0f172a", 0, 2, pool);
    const auto end = ui::drawTransitionThumbnail("fade", "left", "#0f172a", 1, 2, pool);
    ASSERT_EQ(start.image.size(), QSize(320, 200));
    EXPECT_TRUE(isFrom(pixel(start.image, 0.05, 0.5)));
    EXPECT_FALSE(isFrom(pixel(end.image, 0.05, 0.5)));
    // A slide to the left halfway: "B" came in from the right side.
    const auto half = ui::drawTransitionThumbnail("slide", "left", "#0f172a", 0.5, 2, pool);
    EXPECT_FALSE(isFrom(pixel(half.image, 0.95, 0.5)));
    // A dip to a colour passes through that colour in the middle.
    const auto dip = ui::drawTransitionThumbnail("dip", "left", "#00ff00", 0.5, 2, pool);
    const QColor middle = pixel(dip.image, 0.05, 0.5);
    EXPECT_GT(middle.green(), 200);
    EXPECT_LT(middle.red(), 60);
    // The colour behind the pictures comes with the frame, for the box's background.
    EXPECT_EQ(ui::drawTransitionThumbnail("stack", "left", "#0f172a", 0.5, 2, pool).backdrop,
              std::optional<QString>("#000000"));
    // The backdrop is optional. The slide drawn above has none, while "stack" reports black
    // although #0f172a was passed as its colour.
    EXPECT_EQ(half.backdrop, std::nullopt);
}

// A selected clip wins over an open transition, but only if the project still holds it. The id
// "gone" matches no clip, so the panel falls through to the transition, or to the tabs with an
// empty id when no frame is set either.
TEST(RightPanelPrecedence, ClipThenTransitionThenTabs) {
    auto project = model::createProject([](model::Project& p) {
        model::AudioClip clip;
        clip.id = "clip";
        clip.durationMs = 1000;
        p.audioClips.push_back(clip);
    });
    using Kind = ui::RightPanelView::Kind;
    struct Case {
        std::optional<QString> clip, frame;
        ui::RightPanelView view;
    } cases[] = {
        {"clip", "f1", {Kind::AudioClip, "clip"}},
        {"clip", std::nullopt, {Kind::AudioClip, "clip"}},
        {"gone", "f1", {Kind::Transition, "f1"}},
        {std::nullopt, "f1", {Kind::Transition, "f1"}},
        {"gone", std::nullopt, {Kind::Tabs, ""}},
        {std::nullopt, std::nullopt, {Kind::Tabs, ""}},
    };
    // A fresh state for each case keeps one selection from leaking into the next.
    for (const Case& c : cases) {
        model::EditorUiState state;
        state.selectedAudioClipId = c.clip;
        state.transitionFrameId = c.frame;
        EXPECT_EQ(ui::rightPanelView(*project, state), c.view);
    }
}

}  // namespace
}  // namespace tovasco::test
