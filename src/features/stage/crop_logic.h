#pragma once
// Crop arithmetic for image and video layers: a crop is x, y, width and
// height as fractions (0..1) of the source picture. No widget code.

#include "document/records.h"

#include <QSizeF>
#include <QString>

namespace tovasco::ui {

// The smallest crop on each axis, as a fraction of the picture.
inline constexpr double kMinCropSize = 0.04;

// Width and height kept between `minimum` and 1, then the corner moved so
// the crop stays inside the picture.
model::CropRect clampCrop(const model::CropRect& crop, double minimum = kMinCropSize);
// The crop moved by (dx, dy), kept inside the picture.
model::CropRect moveCrop(const model::CropRect& crop, double dx, double dy);
// The lower-right corner moved by (dw, dh); the upper-left corner stays.
model::CropRect resizeCropFromBottomRight(const model::CropRect& crop, double dw, double dh);
// The upper-left corner moved by (dx, dy); the lower-right corner stays, and
// the corner stops where the crop reaches its smallest size rather than
// moving past the fixed corner.
model::CropRect resizeCropFromTopLeft(const model::CropRect& crop, double dx, double dy,
                                      double minimum = kMinCropSize);

// True for the crop that shows the whole picture.
bool isWholePicture(const model::CropRect& crop);

// The size of the crop preview in a workspace: as wide as fits (at most
// 760 px, 48 px less than the workspace, and as wide as 150 px less than
// its height allows at the picture's aspect), never narrower than 180 px.
QSizeF cropPreviewSize(double sourceWidth, double sourceHeight, double workspaceWidth, double workspaceHeight);

// "80 percent wide by 45 percent high".
QString cropAreaText(const model::CropRect& crop);

}  // namespace tovasco::ui
