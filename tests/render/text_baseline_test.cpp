// Where text lands vertically: the line's middle is the middle of the em box
// (the 2D canvas's "middle" baseline), so the baseline lies
// size × (ascent − descent) / (2 (ascent + descent)) below it: 0.30 em for
// Inter. Measured on the ink of a capital "I" (a bar from the baseline to the
// cap height) drawn by every text path.

#include "render/scene.h"
#include "render/text_draw.h"

#include "document/text_layout.h"
#include "support/render_failures.h"
#include "text/font_engine.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

using namespace tovasco::engine;
namespace m = tovasco::model;

namespace {

using tovasco::test_support::saveRenderFailure;

constexpr double kLineY = 20;

struct Ink {
    bool found = false;
    double top = 0;     // px, with the partly covered rows counted by coverage
    double bottom = 0;
    double left = 0;
};

// The vertical extent of the ink in the column through the middle of the bar.
Ink inkOf(const QImage& image) {
    Ink ink;
    int minX = image.width(), maxX = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    if (maxX < 0) return ink;
    const int column = (minX + maxX) / 2;
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(column, y).alpha() > 0) {
            if (first < 0) first = y;
            last = y;
        }
    ink.found = true;
    ink.top = first + 1 - image.pixelColor(column, first).alphaF();
    ink.bottom = last + image.pixelColor(column, last).alphaF();
    ink.left = minX;
    return ink;
}

QImage draw(const RenderNode& node, int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawTextNode(p, node, 1);
    p.end();
    return image;
}

RenderNode textNode(double size, std::shared_ptr<m::TextLayout> layout) {
    RenderNode n;
    n.id = "t";
    n.kind = RenderKind::Text;
    n.font = m::cssFont("Inter", 400, size, false);
    n.fill = m::Fill::solid("#000000");
    n.width = 4 * size;
    n.height = kLineY + 2 * size;
    n.layout = std::move(layout);
    return n;
}

// One line "I" at (10, kLineY), line height 1.2 em.
std::shared_ptr<m::TextLayout> oneLine(double size) {
    auto layout = std::make_shared<m::TextLayout>();
    layout->lineHeight = 1.2 * size;
    m::TextLine line;
    line.text = "I";
    line.x = 10;
    line.y = kLineY;
    m::TextChar c;
    c.ch = "I";
    c.x = 10;
    c.width = 0.3 * size;
    line.chars = {c};
    layout->lines = {line};
    layout->width = 4 * size;
    layout->height = layout->lineHeight;
    return layout;
}

class TextBaseline : public ::testing::Test {
protected:
    void SetUp() override {
        installTextMeasurer();
        if (!loadFont("Inter")) GTEST_SKIP() << "the built-in fonts are missing";
    }
};

}  // namespace

TEST_F(TextBaseline, InterSitsThirtyHundredthsOfAnEmBelowTheMiddle) {
    // Inter: ascent and descent together make more than an em; scaled to one
    // em, the baseline lies 0.30 em below the middle (the raw ones: 0.363).
    const FontMetrics metrics = fontMetrics({"Inter", 400, 100, false});
    const double emBelow = (metrics.ascent - metrics.descent) / 2 / (metrics.ascent + metrics.descent);
    EXPECT_NEAR(emBelow, 0.30, 0.002);

    // Plain, rich, tabular and split text, at 24 and 96 px; the line's top is
    // at 20, its height 1.2 em, so the baseline is at 20 + 0.6 em + 0.3 em.
    enum class Path { Plain, Rich, Tabular, Units };
    struct Case {
        const char* name;
        Path path;
        double size;
        double baseline;
    } cases[] = {
        {"plain-24", Path::Plain, 24, 41.6},    {"plain-96", Path::Plain, 96, 106.4},
        {"rich-24", Path::Rich, 24, 41.6},      {"rich-96", Path::Rich, 96, 106.4},
        {"tabular-96", Path::Tabular, 96, 106.4}, {"units-24", Path::Units, 24, 41.6},
        {"units-96", Path::Units, 96, 106.4},
    };
    for (const auto& c : cases) {
        auto layout = oneLine(c.size);
        RenderNode node = textNode(c.size, layout);
        if (c.path == Path::Rich) {
            m::ResolvedMarkStyle style;
            style.family = "Inter";
            style.size = c.size;
            style.color = "#000000";
            layout->lines[0].chars[0].style = style;
            layout->lines[0].chars[0].y = kLineY;
        } else if (c.path == Path::Tabular) {
            layout->tabular = true;
        } else if (c.path == Path::Units) {
            m::TextUnitState unit;
            unit.text = "I";
            unit.x = 10;
            unit.y = kLineY;
            unit.width = 0.3 * c.size;
            node.units = std::vector<RenderTextUnit>{unit};
        }
        const QImage image = draw(node, int(node.width), int(node.height));
        const Ink ink = inkOf(image);
        ASSERT_TRUE(ink.found) << c.name;
        const double baseline = c.baseline;
        // The bar stands on the baseline.
        EXPECT_NEAR(ink.bottom, baseline, 0.3)
            << c.name << ": the ink ends at " << ink.bottom << ", the baseline is at " << baseline << "; image saved to "
            << saveRenderFailure(image, QString("baseline-") + c.name).toStdString();
        // Its top is the cap height above it.
        const QRectF capital = textPath({"Inter", 400, c.size, false}, "I").boundingRect();
        EXPECT_NEAR(ink.top, baseline + capital.top(), 0.3) << c.name;
    }
}
