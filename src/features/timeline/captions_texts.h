#pragma once
// The texts of the "Import captions" dialog and its toasts, from what was
// read and what the import did.

#include "media/captions.h"

#include <QString>
#include <optional>

namespace tovasco::ui {

// "12 captions · up to 8.5s", with " · 2 unreadable" when blocks were skipped.
QString captionFileSummary(const engine::CaptionParseResult& read);
// The note on cues that start at or after the end of a project `projectMs` long.
QString captionsLateNote(int late, double projectMs);
// "Only the first 500 captions will be added."
QString captionsLimitNote();
// "Add captions" without a file, "Add 1 caption", "Add 32 captions" (at most
// 500), "Adding…" while adding.
QString addCaptionsButtonText(std::optional<int> cueCount, bool adding);

struct CaptionsToast {
    bool error = false;
    QString title;
    QString description;
};
// What a finished import tells the person.
CaptionsToast captionsImportToast(const engine::CaptionImportResult& result);

}  // namespace tovasco::ui
