/*
 * Builds the sentences shown while captions are imported: the summary of a parsed file, the notes
 * on late or surplus cues, the button label and the closing toast. The functions keep no state and
 * work only from the parse result, the import result or the plain numbers passed in. The cue limit
 * is read from engine::maxCaptionCues in each place, so the note, the button and the toast agree
 * on it.
 */
#include "features/timeline/captions_texts.h"

#include "media/media_files.h"

#include <QStringList>
#include <algorithm>

namespace tovasco::ui {

namespace {

// The word strings carry their own leading space. Only 1 takes the singular, so 0 gives "0
// captions".
QString counted(int n, const QString& one, const QString& many) { return QString::number(n) + (n == 1 ? one : many); }

}  // namespace

QString captionFileSummary(const engine::CaptionParseResult& read) {
    double latest = 0;
    // Takes the largest end time rather than the last cue's, so the cues need not be in order.
    // Without cues it stays 0.
    for (const engine::CaptionCue& cue : read.cues) latest = std::max(latest, cue.endMs);
    const int count = static_cast<int>(read.cues.size());
    QString text = counted(count, QStringLiteral(" caption"), QStringLiteral(" captions")) + QStringLiteral(" · up to ") +
                   engine::formatSecondsShort(latest);
    if (read.skipped > 0) text += QStringLiteral(" · ") + QString::number(read.skipped) + QStringLiteral(" unreadable");
    return text;
}

QString captionsLateNote(int late, double projectMs) {
    return QString::number(late) + QStringLiteral(" ") +
           (late == 1 ? QStringLiteral("caption starts") : QStringLiteral("captions start")) +
           QStringLiteral(" after the video ends (") + engine::formatSecondsShort(projectMs) +
           QStringLiteral(") and won't be added.");
}

QString captionsLimitNote() {
    return QStringLiteral("Only the first ") + QString::number(engine::maxCaptionCues) +
           QStringLiteral(" captions will be added.");
}

QString addCaptionsButtonText(std::optional<int> cueCount, bool adding) {
    if (adding) return QStringLiteral("Adding…");
    if (!cueCount) return QStringLiteral("Add captions");
    // Promises no more than the limit: with a limit of 500, a file of 620 cues reads "Add 500
    // captions".
    const int n = std::min(*cueCount, engine::maxCaptionCues);
    return QStringLiteral("Add ") + counted(n, QStringLiteral(" caption"), QStringLiteral(" captions"));
}

CaptionsToast captionsImportToast(const engine::CaptionImportResult& result) {
    if (result.placed == 0)
        return {true, QStringLiteral("No captions were added"),
                QStringLiteral("Every caption starts after the end of the video. Make the frames longer first.")};
    CaptionsToast toast;
    toast.title = QStringLiteral("Added ") +
                  counted(result.placed, QStringLiteral(" caption"), QStringLiteral(" captions"));
    QStringList skipped;
    if (result.outside > 0) skipped << QString::number(result.outside) + QStringLiteral(" started after the video ends");
    if (result.truncated > 0)
        skipped << QString::number(result.truncated) + QStringLiteral(" were over the ") +
                       QString::number(engine::maxCaptionCues) + QStringLiteral(" limit");
    // The toast names either what was skipped or where the captions went, not both; the frame
    // count appears only when nothing was left out.
    if (!skipped.isEmpty())
        toast.description = QStringLiteral("Skipped: ") + skipped.join(QStringLiteral(", ")) + QStringLiteral(".");
    else
        toast.description = QStringLiteral("In a \"Captions\" group on ") +
                            counted(result.frames, QStringLiteral(" frame"), QStringLiteral(" frames")) +
                            QStringLiteral(".");
    return toast;
}

}  // namespace tovasco::ui
