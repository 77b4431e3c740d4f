#pragma once
// Subtitle files (SRT and WebVTT) as timed captions: reading and cleaning the
// cues, wrapping their lines, cutting them at frame boundaries, the caption
// layers, and the import into the project as one undo step.

#include "document/history.h"
#include "document/records.h"

#include <QString>
#include <optional>
#include <vector>

namespace tovasco::engine {

inline constexpr qint64 maxCaptionFileBytes = 5242880;  // 5 MB
inline constexpr int maxCaptionCues = 500;
inline constexpr double shortestCaptionPieceMs = 1;
inline constexpr int minCaptionCharsPerLine = 12;
inline constexpr int maxCaptionCharsPerLine = 60;

struct CaptionCue {
    double startMs = 0;
    double endMs = 0;
    QString text;  // cleaned lines joined with line feeds
    bool operator==(const CaptionCue&) const = default;
};

struct CaptionParseResult {
    std::vector<CaptionCue> cues;  // by start, then end
    int skipped = 0;               // blocks that could not be read
    QString format;                // "vtt" or "srt"
};

struct CaptionOptions {
    QString style = "bar";        // "bar", "outline" or "highlight"
    QString position = "bottom";  // "bottom", "middle" or "top"
    int maxCharsPerLine = 32;     // 12..60
    bool replaceExisting = true;
};

struct CaptionPlacement {
    int frameIndex = 0;
    CaptionCue cue;
    double startMs = 0;  // frame-local, rounded
    double endMs = 0;
    bool operator==(const CaptionPlacement&) const = default;
};

struct CaptionPlacements {
    std::vector<CaptionPlacement> placements;  // cue order, then frame order
    int outside = 0;                           // cues starting at or after the project's end
};

struct CaptionImportResult {
    int placed = 0;     // pieces placed
    int frames = 0;     // frames that got a group
    int outside = 0;    // cues starting at or after the project's end
    int truncated = 0;  // cues beyond the first 500
};

// The time of a cue's timing in ms, from the digits of its parts (hours may be
// absent; the fraction has 1 to 3 digits, padded on the right); nothing when
// minutes or seconds are above 59 or a part is not digits.
std::optional<double> captionTimeMs(const std::optional<QString>& hours, const QString& minutes,
                                    const QString& seconds, const QString& fraction);
// Tags, override blocks and the common entities removed; white space collapsed
// per line; empty lines dropped.
QString cleanCaptionText(const QString& text);
// Reads SRT or WebVTT text; unreadable blocks are counted, never fatal.
CaptionParseResult parseCaptions(const QString& text);

// Each line wrapped on its own at spaces to lines of at most max(8, maxChars)
// characters; a longer word stands alone.
QString wrapCaptionText(const QString& text, double maxChars);

// The pieces of each cue inside each frame's own time (after the incoming
// transition), at least 1 ms long.
CaptionPlacements placeCaptions(const model::Project& project, const std::vector<CaptionCue>& cues);

// max(18, round(0.045 × the canvas's smaller side)).
double captionFontSize(const model::Canvas& canvas);

// The caption layer of one piece: the text layer "Caption text", or for the
// bar style a group of a dark bar and the text; named after its number (from
// 1 over the import) and its text; shown at the piece's start and hidden at
// its end when that comes before the frame's end.
model::Layer buildCaptionLayer(const model::Canvas& canvas, const CaptionPlacement& placement,
                               const CaptionOptions& options, double frameDurationMs, int number);

struct CaptionChange {
    model::ProjectPtr project;  // the same pointer when nothing changes
    CaptionImportResult result;
};
// The project with the captions of the first 500 cues, one group "Captions"
// on top of every frame that got pieces; with `replaceExisting` the top-level
// groups named "Captions" of an earlier import are removed first. When no
// piece lands inside the project nothing changes, earlier captions included.
CaptionChange applyCaptions(const model::ProjectPtr& project, const std::vector<CaptionCue>& cues,
                            const CaptionOptions& options);

// Loads the caption fonts, then applies the captions to the store's project
// as one undo step (none when nothing was placed).
CaptionImportResult importCaptions(model::ProjectStore& store, const std::vector<CaptionCue>& cues,
                                   const CaptionOptions& options = {});

}  // namespace tovasco::engine
