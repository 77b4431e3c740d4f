#pragma once
// What the transition panel, the transition summary and the thumbnails show,
// without any widget: the current values of a frame's outgoing transition,
// the summary line, the overlap note, the types of the grid, the direction
// names, the toast after applying to all frames and the thumbnails' progress.

#include "document/records.h"
#include "document/transition_types.h"

#include <QString>
#include <optional>
#include <vector>

namespace tovasco::ui {

inline constexpr double kDefaultTransitionDurationMs = 500;
inline constexpr double kThumbnailWidth = 160;
inline constexpr double kThumbnailHeight = 100;
inline constexpr double kThumbnailTransitionMs = 900;
inline constexpr double kThumbnailLoopMs = 1300;
inline const char* const kThumbnailFromColor = "#38bdf8";
inline const char* const kThumbnailToColor = "#fb7185";

// The values the panel edits, with their fallbacks filled in.
struct TransitionValues {
    QString type;
    QString direction;
    QString color;
    double durationMs = kDefaultTransitionDurationMs;
    bool operator==(const TransitionValues&) const = default;
};
TransitionValues transitionValues(const model::FrameTransition& transition);

inline const char* const kLastFrameTransitionText =
    "This is the last frame, so there's nothing to transition into. Add a frame after it to use a transition.";

// The summary line of a frame's outgoing transition: its label, then " · "
// and the length ("0.5s") unless it is "none".
QString transitionSummaryLine(const model::FrameTransition& transition);
// The note under the duration when the frames leave less room than chosen.
std::optional<QString> transitionOverlapNote(const model::Project& project, int frameIndex);

// The featured types in catalogue order, then, when `more` is open, the others.
std::vector<model::TransitionTypeInfo> transitionGridTypes(bool more);
bool transitionMoreStartsOpen(const QString& type);

// "Toward the left", "Upward", ...
QString transitionDirectionName(const QString& direction);
QString transitionDirectionIconName(const QString& direction);
QString transitionTypeIconName(const QString& type);

bool showsApplyToAllFrames(const model::Project& project);
// How many frames' outgoing transitions differ between two versions of a project.
int changedTransitions(const model::Project& before, const model::Project& after);
QString appliedToAllToast(int changed);

// The thumbnails' progress: at rest, and while hovered `elapsedMs` after the hover began.
double thumbnailRestingProgress(const QString& type);
double thumbnailHoverProgress(double elapsedMs);
int thumbnailPixelScale(double devicePixelRatio);

}  // namespace tovasco::ui
