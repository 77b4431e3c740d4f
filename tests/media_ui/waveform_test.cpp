#include "features/timeline/waveform.h"
#include "features/timeline/waveform_bars.h"

#include <QImage>
#include <QPalette>
#include <gtest/gtest.h>

using namespace tovasco::ui;

namespace {

// Runs of columns holding any opaque pixel: (left, width) each.
std::vector<std::pair<int, int>> columnRuns(const QImage& image) {
    std::vector<std::pair<int, int>> runs;
    int start = -1;
    for (int x = 0; x <= image.width(); ++x) {
        bool filled = false;
        for (int y = 0; x < image.width() && y < image.height() && !filled; ++y) filled = qAlpha(image.pixel(x, y)) > 0;
        if (filled && start < 0) start = x;
        if (!filled && start >= 0) {
            runs.emplace_back(start, x - start);
            start = -1;
        }
    }
    return runs;
}

}  // namespace

TEST(WaveformBars, BarWidthStepAndCountFollowThePixelRatio) {
    struct Case {
        double width, ratio;
        int canvasWidth, barWidth, step, bars;
    };
    const Case cases[] = {
        {100, 2, 200, 4, 6, 33},   // floor(200 / 6)
        {100, 1, 100, 2, 3, 33},
        {100, 1.5, 150, 3, 5, 30},  // round(3) + round(1.5) = 3 + 2
        {100, 3, 300, 6, 9, 33},
        {2, 1, 2, 2, 3, 1},         // always at least one bar
        {0.3, 1, 0, 2, 3, 0},       // rounds to nothing: no bars
        {100, 0.4, 40, 1, 2, 20},   // bars and gaps never thinner than a pixel
    };
    const std::vector<float> peaks(2000, 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " px at " << c.ratio);
        const WaveformGeometry g = waveformBars(peaks, 0, 1, c.width, 20, c.ratio);
        EXPECT_EQ(g.canvas.width(), c.canvasWidth);
        EXPECT_EQ(g.barWidth, c.barWidth);
        EXPECT_EQ(g.step, c.step);
        ASSERT_EQ(static_cast<int>(g.bars.size()), c.bars);
        for (size_t t = 0; t < g.bars.size(); ++t) {
            EXPECT_EQ(g.bars[t].x(), static_cast<double>(t) * c.step);
            EXPECT_EQ(g.bars[t].width(), c.barWidth);
        }
    }
}

TEST(WaveformBars, NothingAtZeroHeight) {
    EXPECT_TRUE(waveformBars({1, 1}, 0, 1, 100, 0, 2).bars.empty());
}

TEST(WaveformBars, EachBarTakesTheLoudestPeakOfItsSlice) {
    // 12 peaks over 4 bars (width 12 at ratio 1: step 3): three peaks per bar.
    const std::vector<float> peaks{0.1f, 0.9f, 0.2f, 0.3f, 0.3f, 0.3f, 0, 0, 0, 1, 0.5f, 0.25f};
    const WaveformGeometry g = waveformBars(peaks, 0, 1, 12, 10, 1);
    ASSERT_EQ(g.bars.size(), 4u);
    const double heights[] = {9, 3, 1 /* silent: at least one device pixel */, 10};
    for (size_t t = 0; t < 4; ++t) {
        EXPECT_NEAR(g.bars[t].height(), heights[t], 1e-4) << t;
        EXPECT_NEAR(g.bars[t].center().y(), 5, 1e-4) << "centred vertically, bar " << t;
    }
}

TEST(WaveformBars, ARangeShowsOnlyItsPartOfTheSound) {
    // Peaks rise with their index; the second half over 2 bars reads peaks 5-6
    // and 7-9, so the bars take 0.6 and 0.9.
    std::vector<float> peaks;
    for (int i = 0; i < 10; ++i) peaks.push_back(static_cast<float>(i) / 10);
    const WaveformGeometry half = waveformBars(peaks, 0.5, 1, 6, 10, 1);
    ASSERT_EQ(half.bars.size(), 2u);
    EXPECT_NEAR(half.bars[0].height(), 6, 1e-4);
    EXPECT_NEAR(half.bars[1].height(), 9, 1e-4);
    // More bars than peaks: each bar still reads one peak, never past the end.
    const WaveformGeometry tiny = waveformBars({0.2f, 0.8f}, 0.5, 1, 30, 10, 1);
    ASSERT_EQ(tiny.bars.size(), 10u);
    for (const QRectF& bar : tiny.bars) EXPECT_NEAR(bar.height(), 8, 1e-4);
    // A sound without peaks draws flat bars of one device pixel.
    const WaveformGeometry silent = waveformBars({}, 0, 1, 30, 10, 2);
    ASSERT_FALSE(silent.bars.empty());
    for (const QRectF& bar : silent.bars) EXPECT_DOUBLE_EQ(bar.height(), 2);
}

TEST(Waveform, DrawsThirtyThreeBarsOfFourDevicePixelsAtRatioTwo) {
    Waveform wave;
    wave.resize(100, 20);
    wave.setPeaks(std::vector<float>(2000, 1.0f));
    const QImage image = wave.renderImage(2);
    ASSERT_EQ(image.size(), QSize(200, 40));
    EXPECT_DOUBLE_EQ(image.devicePixelRatio(), 2);
    const auto runs = columnRuns(image);
    ASSERT_EQ(runs.size(), 33u);
    for (size_t t = 0; t < runs.size(); ++t) {
        EXPECT_EQ(runs[t].first, static_cast<int>(t) * 6);
        EXPECT_EQ(runs[t].second, 4);
    }
    // Drawn on a widget at ratio 2 the same way as painting a grab.
    QImage painted(200, 40, QImage::Format_ARGB32_Premultiplied);
    painted.setDevicePixelRatio(2);
    painted.fill(Qt::transparent);
    wave.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(columnRuns(painted).size(), 33u);
}

TEST(Waveform, UsesTheTextColourAndFadesWhenMuted) {
    Waveform wave;
    wave.resize(30, 10);
    QPalette palette = wave.palette();
    palette.setColor(wave.foregroundRole(), QColor("#336699"));
    wave.setPalette(palette);
    wave.setPeaks({1.0f});
    const QColor loud = QColor::fromRgba(wave.renderImage(1).pixel(0, 5));
    EXPECT_EQ(loud.name(), "#336699");
    EXPECT_EQ(loud.alpha(), 255);
    wave.setMuted(true);
    const QColor quiet = QColor::fromRgba(wave.renderImage(1).pixel(0, 5));
    EXPECT_NEAR(quiet.alphaF(), 0.35, 0.01);
    wave.resize(0, 10);
    EXPECT_TRUE(wave.renderImage(2).isNull());
}
