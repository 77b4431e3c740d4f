#pragma once
// The frames strip's and frame navigator's rules without widgets: thumbnail
// sizes and cache keys, and the texts of cards, buttons and the picker.

#include "document/records.h"

#include <QSize>
#include <QString>
#include <QStringList>

namespace tovasco::ui {

inline constexpr int thumbnailWidth = 288;
inline constexpr int frameCardWidth = 96;
inline constexpr int frameCardPreviewHeight = 56;
inline constexpr int navigatorRowHeight = 84;
inline constexpr int navigatorPopoverWidth = 320;
inline constexpr int thumbnailDelayMs = 300;
inline constexpr double reorderThresholdPx = 4;

QSize thumbnailSize(const model::Canvas& canvas, int width = thumbnailWidth);

// What a thumbnail depends on besides its frame record.
struct ThumbnailInputs {
    double canvasWidth = 0;
    double canvasHeight = 0;
    QStringList imageAssetIds;
    QStringList videoAssetIds;
    int fontsVersion = 0;
    int iconSetsLoaded = 0;
};
QString thumbnailKey(const ThumbnailInputs& inputs);

QString framesHeaderCount(int count);
QString framesHeaderTotal(const model::Project& project);
QString frameCardName(const model::Frame& frame);
QString frameNameTitle(const model::Frame& frame);
QString frameMenuName(const model::Frame& frame);
QString deleteFrameLabel(int frameCount);
QString transitionButtonName(const model::Frame& frame, const model::Frame& next);
QString transitionButtonTitle(const model::Frame& frame);
QString navigatorPickerText(int index, int count);
QString navigatorPickerName(const model::Frame& frame, int index, int count);
QString navigatorEntryName(const model::Frame& frame);
QString navigatorEntryText(const model::Frame& frame, int index);
// Height the picker's grid scrolls within: min(3, ceil(count ÷ 3)) rows of 84 px.
int navigatorGridHeight(int count);

}  // namespace tovasco::ui
