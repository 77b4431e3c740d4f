#pragma once
// Our own picture filter engine: the web's brightness(), contrast(),
// saturate() and blur() filter functions on QImage (ARGB32 premultiplied).
// Colour steps work on straight colour, each result clamped to 0..1, in the
// order brightness, contrast, saturate; the blur is a Gaussian of the given
// standard deviation approximated by three box passes, with transparent
// black outside the picture, run at reduced resolution for large radii.
// Every function is reentrant: pictures drawn on worker threads are fine.

#include "document/records.h"

#include <QImage>

namespace tovasco::engine {

struct CanvasFilter {
    double brightness = 1;  // amounts: 1 = unchanged
    double contrast = 1;
    double saturate = 1;
    double blur = 0;  // standard deviation in px
    bool hasColor() const { return brightness != 1 || contrast != 1 || saturate != 1; }
    bool isIdentity() const { return !hasColor() && !(blur > 0); }
    bool operator==(const CanvasFilter&) const = default;
};

// The filter of image adjustments: brightness(100 + b %), contrast(100 + c %),
// saturate(100 + s %), blur(blur × blurScale px).
CanvasFilter canvasFilterFor(const model::ImageAdjustments& adjustments, double blurScale = 1);

// Canvas filters are always available here: this engine draws them.
bool supportsCanvasFilter();

// Applies the colour steps in place.
void applyColorFilter(QImage& image, const CanvasFilter& filter);

// Gaussian blur of standard deviation `sigma` px in place (nothing for
// sigma <= 0 or a non-finite sigma).
void gaussianBlur(QImage& image, double sigma);

// How many times smaller than the picture a blur of that deviation is
// computed (1 to 8): the small copy keeps at least about 2.5 px of deviation.
int blurReduction(double sigma);
// The deviation the small copy is blurred by, in its own pixels, for a blur
// of `sigma` computed `factor` times smaller (the reduction and the smooth
// enlargement spread a little themselves).
double reducedBlurSigma(double sigma, int factor);

// A blur left at the reduced resolution it was computed at: `image` drawn
// `factor` times larger with smooth filtering, from the source's top-left
// corner, is the blurred source (it may reach up to factor − 1 px beyond the
// source's right and bottom edges, where it is next to transparent).
struct ReducedBlur {
    QImage image;
    int factor = 1;
};
ReducedBlur gaussianBlurReduced(QImage source, double sigma);

// Gaussian blur in place at the picture's own resolution (no reduced copy):
// for pictures already drawn small.
void gaussianBlurAtSize(QImage& image, double sigma);

// Gaussian blur of an alpha mask (converted to Format_Alpha8) in place, at
// the mask's own resolution.
void gaussianBlurAlpha(QImage& mask, double sigma);

// A copy of the picture with the filter applied (colour, then blur), same
// size; the picture itself when the filter changes nothing.
QImage filteredImage(const QImage& source, const CanvasFilter& filter);

}  // namespace tovasco::engine
