#pragma once
// The bars of a sound's waveform, in device pixels: pure arithmetic so the
// timeline's clips and the media panel draw the same picture.

#include <QRectF>
#include <QSize>
#include <vector>

namespace tovasco::ui {

struct WaveformGeometry {
    QSize canvas;       // the box's size × the device pixel ratio, rounded
    int barWidth = 0;   // device pixels
    int step = 0;       // from one bar's left edge to the next
    std::vector<QRectF> bars;  // in device pixels, left to right
};

// The bars for `peaks` (0..1 each) between the fractions `from` and `to` of
// the sound, in a box of `boxWidth` × `boxHeight` logical pixels drawn at
// `devicePixelRatio`. Nothing is drawn when the canvas has no area.
WaveformGeometry waveformBars(const std::vector<float>& peaks, double from, double to, double boxWidth,
                              double boxHeight, double devicePixelRatio);

}  // namespace tovasco::ui
