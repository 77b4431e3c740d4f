/*
 * Divides the chosen span of peaks among the bars that fit the canvas and sizes each bar by the
 * highest peak in its share, centred vertically.
 */
#include "features/timeline/waveform_bars.h"

#include "base/numbers.h"

#include <algorithm>
#include <cmath>

namespace tovasco::ui {

WaveformGeometry waveformBars(const std::vector<float>& peaks, double from, double to, double boxWidth,
                              double boxHeight, double devicePixelRatio) {
    WaveformGeometry g;
    const double d = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const int width = std::max(0, static_cast<int>(base::roundHalfUp(boxWidth * d)));
    const int height = std::max(0, static_cast<int>(base::roundHalfUp(boxHeight * d)));
    g.canvas = QSize(width, height);
    g.barWidth = std::max(1, static_cast<int>(base::roundHalfUp(2 * d)));
    // At ratio 2 a bar is 4 pixels wide and the step is 6; the lower limits keep at least one
    // pixel each for bar and gap at small ratios.
    g.step = g.barWidth + std::max(1, static_cast<int>(base::roundHalfUp(d)));
    if (width <= 0 || height <= 0) return g;

    const int n = std::max(1, width / g.step);
    const auto count = static_cast<long long>(peaks.size());
    const double first = from * static_cast<double>(count);
    const double covered = std::max(1.0, (to - from) * static_cast<double>(count));
    g.bars.reserve(static_cast<size_t>(n));
    for (int t = 0; t < n; ++t) {
        const auto start = static_cast<long long>(std::floor(first + static_cast<double>(t) / n * covered));
        // With 10 peaks over 33 bars, bar 0 would run from 0 to floor(0.3) = 0; start + 1 makes it
        // read one peak, which neighbouring bars then repeat.
        const auto end = std::max(start + 1, static_cast<long long>(std::floor(first + static_cast<double>(t + 1) / n * covered)));
        float peak = 0;
        for (long long i = std::max(0LL, start); i < std::min(end, count); ++i) peak = std::max(peak, peaks[static_cast<size_t>(i)]);
        // Silence, or an empty peak list, still draws a line one logical pixel high.
        const double barHeight = std::max(d, static_cast<double>(peak) * height);
        g.bars.emplace_back(t * g.step, (height - barHeight) / 2, g.barWidth, barHeight);
    }
    return g;
}

}  // namespace tovasco::ui
