// Split text animations and the typing cursor, from the render list to the
// picture: letters appear one after another, the cursor follows the last
// shown letter, masked units stay in their boxes.
#include "document/edit.h"
#include "document/factories.h"
#include "render/compositor.h"
#include "text/font_engine.h"

#include <gtest/gtest.h>

#include "support/animation_blocks.h"

using namespace tovasco::engine;
namespace m = tovasco::model;

namespace {

constexpr int kW = 400, kH = 120;

m::AnimationBlock splitBlock(const char* property, m::AnimationValue from, m::AnimationValue to,
                             std::optional<m::TypingCursor> cursor = std::nullopt, bool mask = false) {
    m::AnimationBlock b =
        tovasco::test_support::animationBlock(QString("split-") + property, property, std::move(from), std::move(to), 0, 1);
    m::TextSplit split;
    split.by = "char";
    split.staggerMs = 100;
    split.cursor = cursor;
    if (mask) split.mask = true;
    b.textSplit = split;
    return b;
}

m::ProjectPtr textProject(std::vector<m::AnimationBlock> blocks) {
    return m::createProject([&](m::Project& p) {
        p.canvas.width = kW;
        p.canvas.height = kH;
        p.frames = {m::createFrame([&](m::Frame& f) {
            f.durationMs = 2000;
            f.background = m::Fill::solid("#ffffff");
            m::Layer t = m::createTextLayer(p.canvas);
            t.id = "t";
            t.text = "HHHHHH";
            t.font.family = "Inter";
            t.font.size = 60;
            t.font.weight = 700;
            t.align = "left";
            t.autoWidth = true;
            t.x = 20;
            t.y = 20;
            t.fill = m::Fill::solid("#000000");
            t.animations = std::move(blocks);
            m::fitTextBox(t);
            f.layers = {m::freeze(std::move(t))};
        })};
    });
}

QImage render(const m::Project& p, double ms, RenderOptions o = {}) {
    ProjectCompositor c;
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    renderProjectImage(c, p, ms, image, o);
    return image;
}

// Dark pixels in the columns [x0, x1).
int inkIn(const QImage& img, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width(), x1); ++x)
            if (qGray(img.pixel(x, y)) < 100) ++n;
    return n;
}

class TextUnits : public ::testing::Test {
protected:
    void SetUp() override {
        installTextMeasurer();
        if (!loadFont("Inter")) GTEST_SKIP() << "the built-in fonts are not available";
    }
};

}  // namespace

TEST_F(TextUnits, LettersAppearOneAfterAnother) {
    const auto p = textProject({splitBlock("opacity", m::AnimationValue::absolute(0), m::AnimationValue::base())});
    const m::Layer& t = *p->frames[0]->layers[0];
    const int mid = static_cast<int>(t.x + t.width / 2);
    const int right = static_cast<int>(t.x + t.width);

    // At 250 ms the first three of six letters show.
    const QImage early = render(*p, 250);
    EXPECT_GT(inkIn(early, 0, mid - 4), 200);
    EXPECT_EQ(inkIn(early, mid + 4, kW), 0);
    const QImage done = render(*p, 1000);
    EXPECT_GT(inkIn(done, mid + 4, right), 200);

    // The render list carries the units; design-only drawing has none.
    RenderOptions o;
    o.timeMs = 250;
    const auto nodes = renderNodesForFrame(*p->frames[0], o);
    ASSERT_TRUE(nodes.at(0).units);
    EXPECT_EQ(nodes[0].units->size(), 6u);
    EXPECT_EQ((*nodes[0].units)[2].opacity, 1);
    EXPECT_EQ((*nodes[0].units)[3].opacity, 0);
    o.designOnly = true;
    EXPECT_FALSE(renderNodesForFrame(*p->frames[0], o).at(0).units);
}

TEST_F(TextUnits, TheCursorFollowsTheLastShownLetter) {
    const auto p = textProject({splitBlock("opacity", m::AnimationValue::absolute(0), m::AnimationValue::base(),
                                           m::TypingCursor{"block", false})});
    RenderOptions o;
    o.timeMs = 250;
    const auto nodes = renderNodesForFrame(*p->frames[0], o);
    ASSERT_TRUE(nodes.at(0).cursor);
    const auto& units = *nodes[0].units;
    EXPECT_DOUBLE_EQ(nodes[0].cursor->x, units[2].x + units[2].width);
    EXPECT_EQ(nodes[0].cursor->style, "block");

    // The block cursor inks the place of the fourth letter at 250 ms.
    const m::Layer& t = *p->frames[0]->layers[0];
    const int cursorX = static_cast<int>(t.x + units[3].x + 0.04 * 60 + 2);
    const QImage img = render(*p, 250);
    EXPECT_GT(inkIn(img, cursorX, cursorX + 20), 200);
    // Without the cursor that place is blank.
    const auto plain = textProject({splitBlock("opacity", m::AnimationValue::absolute(0), m::AnimationValue::base())});
    EXPECT_EQ(inkIn(render(*plain, 250), cursorX, cursorX + 20), 0);
}

TEST_F(TextUnits, MaskedUnitsStayInTheirBoxes) {
    // Each letter rises from 30 px below its place: unmasked it shows below
    // the text while it moves; masked, nothing of it leaves its own box.
    auto rise = [](bool mask) {
        return textProject({splitBlock("position", m::AnimationValue::offset(m::Json::array({0, 30})),
                                       m::AnimationValue::base(), std::nullopt, mask)});
    };
    const auto p = rise(false);
    const m::Layer& t = *p->frames[0]->layers[0];
    const int bottom = static_cast<int>(t.y + t.height + 0.03 * t.height) + 1;
    auto inkBelow = [&](const QImage& img) {
        int n = 0;
        for (int y = bottom; y < kH; ++y)
            for (int x = 0; x < kW; ++x) n += qGray(img.pixel(x, y)) < 100;
        return n;
    };
    // At 250 ms the last three letters are still 30 px down.
    EXPECT_GT(inkBelow(render(*p, 250)), 100);
    const QImage masked = render(*rise(true), 250);
    EXPECT_EQ(inkBelow(masked), 0);
    EXPECT_GT(inkIn(masked, 0, kW), 300);  // what is inside the boxes still shows
}

TEST_F(TextUnits, LinesSplitForAnAnimationKeepTheLayersFont) {
    // Once the lines have arrived, the picture is the still text's.
    m::AnimationBlock lines = splitBlock("opacity", m::AnimationValue::absolute(0), m::AnimationValue::base());
    lines.textSplit->by = "line";
    const QImage still = render(*textProject({}), 1500);
    const QImage split = render(*textProject({lines}), 1500);
    const int ink = inkIn(still, 0, kW);
    ASSERT_GT(ink, 1000);
    EXPECT_NEAR(inkIn(split, 0, kW), ink, ink * 0.02);
}
