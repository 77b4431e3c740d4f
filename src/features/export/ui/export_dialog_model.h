#pragma once
// What the Export and "Resize a copy" dialogs show and allow, without
// widgets: the formats, the dialog's settings with their defaults, the probe
// results tied to the settings they were made for, and every derived text
// (sizes, frame counts, notes, button labels, progress lines, toasts).

#include "document/records.h"
#include "features/export/batch_export.h"
#include "features/export/batch_merge.h"
#include "features/export/export_engine.h"
#include "features/export/lottie_export.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <set>
#include <vector>

namespace tovasco::ui {

struct ExportFormatInfo {
    QString value;
    QString label;
    QString hint;
};
// The seven formats, in the order the Format select lists them.
const std::vector<ExportFormatInfo>& exportFormats();
const ExportFormatInfo* findExportFormat(const QString& value);

enum class ExportKind { Video, Sequence, Gif, Still, Lottie };
ExportKind exportKindOf(const QString& format);

inline const std::vector<double> videoScaleChoices{0.5, 1, 2};
inline const std::vector<int> videoFpsChoices{24, 30, 60};
inline const std::vector<int> gifFpsChoices{10, 15, 20};
inline const std::vector<int> gifEdgeChoices{480, 720, 1080};
inline const std::vector<double> stillScaleChoices{1, 2};

// The dialog's choices; they live while the editor runs.
struct ExportSettings {
    QString format = "mp4";
    double videoScale = 1;
    int fps = 30;  // video, sequence and Lottie
    int gifFps = 15;
    int gifEdge = 720;
    bool gifLoop = true;
    double stillScale = 1;
    bool allFrames = false;
    bool designMoment = true;
    bool transparentPng = false;
    bool transparentWebm = false;
    bool transparentSequence = true;
    bool severalSizes = false;
    bool versions = false;
    std::set<QString> untickedSizes;  // size keys
};

// The probes' answers. The video answers belong to the size and rate they
// were asked for; the audio answer is asked once per opening.
struct ProbeState {
    std::optional<engine::CodecSupport> video;
    QString videoKey;
    std::optional<bool> transparentWebm;
    std::optional<engine::CodecSupport> audio;
};

// "1080x1920@30": what a video probe answer is valid for.
QString videoProbeKey(engine::ExportSize size, int fps);

// What the dialog knows of the open project and the machine.
struct ExportFacts {
    model::Canvas canvas;
    double durationMs = 0;
    int projectFrames = 1;
    bool hasAudioClips = false;
    bool hasSound = false;  // audible sound within the length
    bool canUseWorkers = true;
};
ExportFacts exportFactsOf(const model::Project& project, bool hasSound, bool canUseWorkers = true);

// The status of the dialog's export.
struct ExportBatchStatus {
    QString noun = "Size";
    int index = 0;
    int count = 1;
    QString label;
    int frame = 0;
    int frames = 1;
};
struct ExportStatus {
    enum class Kind { Idle, Exporting, Error };
    Kind kind = Kind::Idle;
    int done = 0;
    int total = 1;
    std::optional<ExportBatchStatus> batch;
    QString message;  // error
};

// ---- Derived values.

engine::ExportSize shownExportSize(const ExportSettings& s, const model::Canvas& canvas);
engine::ExportSize videoSizeOf(const ExportSettings& s, const model::Canvas& canvas);
int exportFramesOf(const ExportSettings& s, double durationMs);
// The probe's codec for the chosen container, while it matches the settings.
std::optional<QString> currentVideoCodec(const ExportSettings& s, const ProbeState& p, const model::Canvas& canvas);
bool videoProbeDone(const ExportSettings& s, const ProbeState& p, const model::Canvas& canvas);
// The sound codec a video export uses: none without sound.
std::optional<QString> exportAudioCodec(const ExportSettings& s, const ProbeState& p, const ExportFacts& f);
bool canExportOne(const ExportSettings& s, const ProbeState& p, const ExportFacts& f);
bool severalSizesOn(const ExportSettings& s);
bool versionsOn(const ExportSettings& s);
// The sizes of a several-sizes export that are ticked.
std::vector<engine::BatchSize> tickedSizes(const ExportSettings& s, const model::Canvas& canvas);
double batchEstimate(const ExportSettings& s, const ExportFacts& f);
// `versionRows`: the rows a loaded spreadsheet gives (0 without one).
bool exportAllowed(const ExportSettings& s, const ProbeState& p, const ExportFacts& f, int versionRows);
// A format the Format select shows disabled.
bool formatDisabled(const QString& format, const ProbeState& p, const ExportSettings& s, const ExportFacts& f);
// After a video probe: a video format without a codec moves to WebM when
// WebM has one.
QString formatAfterVideoProbe(const ExportSettings& s, const ProbeState& p, const model::Canvas& canvas);

// ---- Texts.

QString sizeText(engine::ExportSize size);  // "1080 × 1920 px"
QString dialogDescription(int projectFrames, double durationMs);
QString scaleLabel(double scale);  // "0.5×"
QString gifRateLine(const ExportSettings& s, const ExportFacts& f);
QString frameRateLine(const ExportSettings& s, const ExportFacts& f);
QString sequenceSizeLine(const ExportSettings& s, const ExportFacts& f);
std::optional<QString> sequenceLargeLine(const ExportSettings& s, const ExportFacts& f);
// The transparent-WebM line under its checkbox; none when it is available.
std::optional<QString> transparentWebmLine(const ProbeState& p);

struct DialogNote {
    enum class Tone { Info, Error };
    Tone tone = Tone::Info;
    QString text;
};
std::vector<DialogNote> dialogNotes(const ExportSettings& s, const ProbeState& p, const ExportFacts& f,
                                    const ExportStatus& status);

QString exportButtonLabel(const ExportSettings& s, const ExportStatus& status, const model::Canvas& canvas,
                          int versionRows);
bool exportButtonBusy(const ExportSettings& s, const ProbeState& p, const ExportStatus& status,
                      const model::Canvas& canvas);
QString progressLine(const ExportStatus& status, bool gif);

// The batch's overall progress: each item counts 1000.
int batchDone(int index, int itemDone, int itemTotal);

// Lottie report lines.
QString lottieLevelLabel(const QString& level);
QString lottieLayersText(const std::vector<QString>& layers);

// Toasts.
QString successToastTitle(ExportKind kind);
QString fileToastDescription(const QString& fileName, qint64 bytes);
QString sizesToastTitle(int count);
QString versionsToastTitle(int count);
std::optional<QString> skippedDescription(const std::vector<engine::SkippedExport>& skipped);

// The sentence for a failure: its message (a plain-text failure as it is),
// else the generic one.
QString failureSentence(std::exception_ptr failure);
inline const QString kExportFailedText = QStringLiteral("Something went wrong while exporting.");

// ---- Resize a copy.

inline const QString kCustomCopySize = QStringLiteral("custom");
struct CopySizeChoice {
    QString choice = "story";  // a preset id or "custom"
    double customWidth = 1080;
    double customHeight = 1920;
};
engine::BatchSize copySize(const CopySizeChoice& c);
QString copySizeLabel(const CopySizeChoice& c);
QString copySummary(const model::Canvas& canvas, const engine::BatchSize& size);

}  // namespace tovasco::ui
