/*
 * Turns frame, project and canvas records into the sizes, cache keys and texts that the frames
 * strip and the frame navigator show. The functions keep no state and touch no widgets, so they
 * can be called in any order. Indexes come in counted from 0 and are shown counted from 1.
 */
#include "features/timeline/frames_strip_logic.h"

#include "animation/timeline.h"
#include "base/numbers.h"
#include "document/transition_types.h"
#include "features/timeline/timeline_logic.h"
#include "media/media_files.h"

#include <algorithm>
#include <cmath>

namespace tovasco::ui {

// The height follows the canvas's proportions: 1920 × 1080 at width 288 gives 1080 × 288 / 1920 =
// 162. A width of zero or less counts as 1 to avoid dividing by zero, and a very flat canvas still
// gets a height of 1.
QSize thumbnailSize(const model::Canvas& canvas, int width) {
    const double w = canvas.width > 0 ? canvas.width : 1;
    return {width, std::max(1, int(base::roundHalfUp(canvas.height * width / w)))};
}

// A change in one of the inputs changes the key. The order of the asset ids counts too, so the
// same ids in another order make a different key.
QString thumbnailKey(const ThumbnailInputs& inputs) {
    return QStringList{base::formatNumberQ(inputs.canvasWidth), base::formatNumberQ(inputs.canvasHeight),
                       inputs.imageAssetIds.join(","), inputs.videoAssetIds.join(","),
                       QString::number(inputs.fontsVersion), QString::number(inputs.iconSetsLoaded)}
        .join("|");
}

QString framesHeaderCount(int count) {
    return count == 1 ? QStringLiteral("1 frame") : QString::number(count) + " frames";
}

QString framesHeaderTotal(const model::Project& project) {
    return framesHeaderCount(int(project.frames.size())) + " · " +
           engine::formatSecondsShort(model::projectDurationMs(project)) + " total";
}

QString frameCardName(const model::Frame& frame) { return frame.name + ", " + secondsText(frame.durationMs, 1); }
QString frameNameTitle(const model::Frame& frame) { return frame.name + " (double-click to rename)"; }
QString frameMenuName(const model::Frame& frame) { return frame.name + " options"; }

// The label also explains why the last remaining frame can't be deleted.
QString deleteFrameLabel(int frameCount) {
    return frameCount <= 1 ? QStringLiteral("Delete (needs another frame)") : QStringLiteral("Delete");
}

// With frames Intro and Outro and no transition this reads "Add transition between Intro and
// Outro".
QString transitionButtonName(const model::Frame& frame, const model::Frame& next) {
    const QString between = frame.name + " and " + next.name;
    if (frame.transitionOut.type == "none") return "Add transition between " + between;
    return model::transitionLabel(frame.transitionOut.type) + " transition between " + between;
}

QString transitionButtonTitle(const model::Frame& frame) {
    if (frame.transitionOut.type == "none") return QStringLiteral("Add a transition");
    return model::transitionLabel(frame.transitionOut.type);
}

QString navigatorPickerText(int index, int count) {
    return "Frame " + QString::number(index + 1) + " of " + QString::number(count);
}

QString navigatorPickerName(const model::Frame& frame, int index, int count) {
    return frame.name + ", frame " + QString::number(index + 1) + " of " + QString::number(count);
}

QString navigatorEntryName(const model::Frame& frame) { return "Go to " + frame.name; }
QString navigatorEntryText(const model::Frame& frame, int index) {
    return QString::number(index + 1) + ". " + frame.name;
}

// Dividing by 3.0 keeps the fraction for rounding up: 4 frames need 2 rows, 168 px; 10 would need
// 4 but stop at 3, 252 px. Zero or a negative count gives 0.
int navigatorGridHeight(int count) {
    return std::min(3, int(std::ceil(std::max(0, count) / 3.0))) * navigatorRowHeight;
}

}  // namespace tovasco::ui
