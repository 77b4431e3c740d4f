/*
 * Works out crops as fractions of the source picture, and the size of their preview. Moves and
 * resizes change a copy and pass it through clampCrop, so their results share one set of limits.
 * The input is not altered and no state is kept between calls.
 */
#include "features/stage/crop_logic.h"

#include "base/numbers.h"

#include <algorithm>
#include <cmath>

namespace tovasco::ui {

model::CropRect clampCrop(const model::CropRect& crop, double minimum) {
    model::CropRect c = crop;
    c.width = std::max(minimum, std::min(1.0, crop.width));
    c.height = std::max(minimum, std::min(1.0, crop.height));
    // The position comes after the size because its upper limit is 1 minus the final width: a
    // width of 0.4 with x at 0.9 gives x = 0.6.
    c.x = std::max(0.0, std::min(1.0 - c.width, crop.x));
    c.y = std::max(0.0, std::min(1.0 - c.height, crop.y));
    return c;
}

model::CropRect moveCrop(const model::CropRect& crop, double dx, double dy) {
    model::CropRect c = crop;
    c.x += dx;
    c.y += dy;
    return clampCrop(c);
}

model::CropRect resizeCropFromBottomRight(const model::CropRect& crop, double dw, double dh) {
    model::CropRect c = crop;
    c.width += dw;
    c.height += dh;
    return clampCrop(c);
}

model::CropRect resizeCropFromTopLeft(const model::CropRect& crop, double dx, double dy, double minimum) {
    const double right = crop.x + crop.width;
    const double bottom = crop.y + crop.height;
    model::CropRect c = crop;
    // x stops at right - minimum: with x 0.2, width 0.5 and dx 0.9 it ends at 0.66, leaving the
    // smallest width of 0.04.
    c.x = std::max(0.0, std::min(right - minimum, crop.x + dx));
    c.y = std::max(0.0, std::min(bottom - minimum, crop.y + dy));
    c.width = right - c.x;
    c.height = bottom - c.y;
    return clampCrop(c, minimum);
}

bool isWholePicture(const model::CropRect& crop) {
    return crop.x == 0 && crop.y == 0 && crop.width == 1 && crop.height == 1;
}

QSizeF cropPreviewSize(double sourceWidth, double sourceHeight, double workspaceWidth, double workspaceHeight) {
    double a = sourceWidth / sourceHeight;
    // A zero height gives infinity or NaN, so a square aspect stands in.
    if (!std::isfinite(a) || !(a > 0)) a = 1;
    const double w = std::max(180.0, std::min({760.0, workspaceWidth - 48, (workspaceHeight - 150) * a}));
    return {w, w / a};
}

QString cropAreaText(const model::CropRect& crop) {
    const auto percent = [](double v) { return base::formatNumberQ(base::roundHalfUp(v * 100)); };
    return percent(crop.width) + " percent wide by " + percent(crop.height) + " percent high";
}

}  // namespace tovasco::ui
