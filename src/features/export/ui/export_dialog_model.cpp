/*
 * Derives what the export dialog shows and permits from three plain inputs: the chosen settings,
 * the probe answers and the facts about the open project. Each function computes its result afresh
 * from its arguments, and the one shared piece of state is the constant format table. Most
 * decisions start with exportKindOf, which sorts a format string into a kind. Decisions that need
 * a video codec go through videoAnswerValid, so a probe answer made for another size or rate
 * counts as no answer. The size and estimate helpers feed both the permission checks and the
 * notes, which keeps the button and its explanation in step.
 */
#include "features/export/ui/export_dialog_model.h"

#include "animation/timeline.h"
#include "base/numbers.h"
#include "document/canvas_resize.h"
#include "document/factories.h"
#include "features/export/gif_encoder.h"
#include "files/file_platform.h"
#include "media/media_files.h"

#include <algorithm>
#include <cmath>

namespace tovasco::ui {

using engine::ExportSize;

const std::vector<ExportFormatInfo>& exportFormats() {
    // Built on the first call and kept for the whole run, so references and pointers into the
    // table stay valid.
    static const std::vector<ExportFormatInfo> formats{
        {"mp4", "MP4", "Best for Instagram, TikTok, YouTube and X"},
        {"webm", "WebM", "Smaller files for the web"},
        {"sequence", "PNG sequence", "Numbered frames in a ZIP for any editor"},
        {"gif", "GIF", "Plays anywhere, even in chats and emails. No sound, 256 colors."},
        {"png", "PNG", "Still image · transparent background available"},
        {"jpg", "JPG", "Still image · quality 92%"},
        {"lottie", "Lottie", "Animation data for websites and apps (JSON). Some effects don't carry over."},
    };
    return formats;
}

// The match is exact and case-sensitive: "mp4" is found, "MP4" gives nullptr. The pointer refers
// to an entry of the static table, so the caller must not delete it.
const ExportFormatInfo* findExportFormat(const QString& value) {
    for (const ExportFormatInfo& f : exportFormats())
        if (f.value == value) return &f;
    return nullptr;
}

ExportKind exportKindOf(const QString& format) {
    if (format == "gif") return ExportKind::Gif;
    if (format == "png" || format == "jpg") return ExportKind::Still;
    if (format == "sequence") return ExportKind::Sequence;
    if (format == "lottie") return ExportKind::Lottie;
    // Everything not matched above ends up here, which covers "mp4" and "webm" but also an unknown
    // string. A new format that isn't a video needs its own branch before this line.
    return ExportKind::Video;
}

// The container is not part of the key, because one answer holds both the MP4 and the WebM codec.
// Switching between the two keeps an answer valid, while a new scale that changes the size, or a
// new rate, makes it stale.
QString videoProbeKey(ExportSize size, int fps) {
    return QStringLiteral("%1x%2@%3").arg(size.width).arg(size.height).arg(fps);
}

ExportFacts exportFactsOf(const model::Project& project, bool hasSound, bool canUseWorkers) {
    ExportFacts f;
    f.canvas = project.canvas;
    f.durationMs = model::projectDurationMs(project);
    // A project without frames still reports 1.
    f.projectFrames = std::max(1, static_cast<int>(project.frames.size()));
    // The two sound facts can differ: a timeline clip may be inaudible, and a video's own sound
    // can be audible in a project with no audio clips. The caller works out hasSound beforehand,
    // as projectHasSound does.
    f.hasAudioClips = !project.audioClips.empty();
    f.hasSound = hasSound;
    f.canUseWorkers = canUseWorkers;
    return f;
}

// ---------------------------------------------------------------- derived values

ExportSize videoSizeOf(const ExportSettings& s, const model::Canvas& canvas) {
    return engine::videoExportSize(canvas, s.videoScale);
}

ExportSize shownExportSize(const ExportSettings& s, const model::Canvas& canvas) {
    switch (exportKindOf(s.format)) {
        case ExportKind::Gif: return engine::gifExportSize(canvas, s.gifEdge);
        case ExportKind::Still: return engine::stillExportSize(canvas, s.stillScale);
        // Sequence and Lottie land here with Video, so they show the size given by videoScale.
        default: return videoSizeOf(s, canvas);
    }
}

int exportFramesOf(const ExportSettings& s, double durationMs) {
    // A GIF's length is clamped before the frames are counted, so the number covers only the part
    // that gets exported. The other kinds count the full length at s.fps.
    if (exportKindOf(s.format) == ExportKind::Gif)
        return engine::exportFrameCount(engine::clampGifDurationMs(durationMs), s.gifFps);
    return engine::exportFrameCount(durationMs, s.fps);
}

namespace {

// Any format other than "webm" reads the MP4 entry, so callers should pass a video format. The
// result refers into support, which has to outlive it.
const std::optional<QString>& entryFor(const engine::CodecSupport& support, const QString& format) {
    return format == "webm" ? support.webm : support.mp4;
}

// An answer counts only while its key equals the key of the current settings. After a probe for
// 1080x1920@30, a change to 60 fps asks for 1080x1920@60, and the old answer is ignored until a
// new one arrives.
bool videoAnswerValid(const ExportSettings& s, const ProbeState& p, const model::Canvas& canvas) {
    return p.video && p.videoKey == videoProbeKey(videoSizeOf(s, canvas), s.fps);
}

QString plural(int n, const QString& one, const QString& many) {
    // Only exactly 1 takes the singular, so zero reads as "0 sizes".
    return QString::number(n) + u' ' + (n == 1 ? one : many);
}

}  // namespace

// True as soon as a matching answer is there, even if that answer holds no codec at all. Use
// currentVideoCodec to learn whether encoding is possible.
bool videoProbeDone(const ExportSettings& s, const ProbeState& p, const model::Canvas& canvas) {
    return videoAnswerValid(s, p, canvas);
}

// An empty result has two meanings: no matching answer yet, or an answer without a codec for this
// container. videoProbeDone tells them apart.
std::optional<QString> currentVideoCodec(const ExportSettings& s, const ProbeState& p, const model::Canvas& canvas) {
    if (!videoAnswerValid(s, p, canvas)) return std::nullopt;
    return entryFor(*p.video, s.format);
}

std::optional<QString> exportAudioCodec(const ExportSettings& s, const ProbeState& p, const ExportFacts& f) {
    // The audio answer carries no key, so a change of size or rate doesn't invalidate it.
    if (!f.hasSound || !p.audio) return std::nullopt;
    return entryFor(*p.audio, s.format);
}

bool canExportOne(const ExportSettings& s, const ProbeState& p, const ExportFacts& f) {
    switch (exportKindOf(s.format)) {
        case ExportKind::Gif: return f.canUseWorkers;
        case ExportKind::Video: return currentVideoCodec(s, p, f.canvas).has_value();
        // Stills, sequences and Lottie depend on neither a codec probe nor workers.
        default: return true;
    }
}

bool severalSizesOn(const ExportSettings& s) {
    const ExportKind k = exportKindOf(s.format);
    // Versions win when both boxes are ticked, so this and versionsOn can't both be true. The
    // stored flags stay as they are for Sequence and Lottie and are merely ignored, so they take
    // effect again when the user returns to another format.
    return s.severalSizes && !s.versions && k != ExportKind::Sequence && k != ExportKind::Lottie;
}

bool versionsOn(const ExportSettings& s) {
    const ExportKind k = exportKindOf(s.format);
    return s.versions && k != ExportKind::Sequence && k != ExportKind::Lottie;
}

std::vector<engine::BatchSize> tickedSizes(const ExportSettings& s, const model::Canvas& canvas) {
    std::vector<engine::BatchSize> out;
    // Settings remember what was unticked, so a size key they have never seen counts as ticked.
    // The order of batchSizes is kept.
    for (const engine::BatchSize& size : engine::batchSizes(canvas))
        if (!s.untickedSizes.count(size.key)) out.push_back(size);
    return out;
}

double batchEstimate(const ExportSettings& s, const ExportFacts& f) {
    engine::BatchEstimateOptions o;
    o.format = s.format;
    o.durationMs = f.durationMs;
    o.projectFrames = f.projectFrames;
    o.allFrames = s.allFrames;
    // Only one scale is passed on, so it has to match the kind. A GIF is sized by gifEdge, which
    // travels separately.
    o.scale = exportKindOf(s.format) == ExportKind::Still ? s.stillScale : s.videoScale;
    o.gifFps = s.gifFps;
    o.gifEdge = s.gifEdge;
    return engine::estimateBatchBytes(tickedSizes(s, f.canvas), o);
}

bool exportAllowed(const ExportSettings& s, const ProbeState& p, const ExportFacts& f, int versionRows) {
    // The checks follow the same precedence as the run itself: versions, then several sizes, then
    // a single file. Versions need at least one row besides the ability to export one file.
    if (versionsOn(s)) return versionRows >= 1 && canExportOne(s, p, f);
    if (severalSizesOn(s)) {
        const std::vector<engine::BatchSize> sizes = tickedSizes(s, f.canvas);
        if (sizes.empty()) return false;
        bool kindCan = false;
        switch (exportKindOf(s.format)) {
            case ExportKind::Gif: kindCan = f.canUseWorkers; break;
            case ExportKind::Still: kindCan = true; break;
            case ExportKind::Video:
                // Either container's codec is enough at this point. The run asks the probes again
                // for the size of each copy, since this answer covers only the canvas's own size.
                kindCan = videoAnswerValid(s, p, f.canvas) && (p.video->mp4 || p.video->webm);
                break;
            default: kindCan = false;
        }
        // dialogNotes calls the guard with the same estimate and count, so a refusal here comes
        // with the matching error note.
        return kindCan && engine::batchGuard(batchEstimate(s, f), static_cast<int>(sizes.size())).allowed;
    }
    return canExportOne(s, p, f);
}

bool formatDisabled(const QString& format, const ProbeState& p, const ExportSettings& s, const ExportFacts& f) {
    const ExportKind k = exportKindOf(format);
    if (k == ExportKind::Gif) return !f.canUseWorkers;
    if (k != ExportKind::Video) return false;
    // Before a matching answer arrives the video formats stay selectable. The answer is checked
    // against the current settings but read for the format being listed, which works because the
    // key leaves out the container.
    if (!videoAnswerValid(s, p, f.canvas)) return false;
    return !entryFor(*p.video, format).has_value();
}

QString formatAfterVideoProbe(const ExportSettings& s, const ProbeState& p, const model::Canvas& canvas) {
    if (exportKindOf(s.format) != ExportKind::Video || !videoAnswerValid(s, p, canvas)) return s.format;
    // The move goes one way, to WebM. If neither container has a codec, or WebM is chosen and has
    // none, the format stays as it is and dialogNotes or the button state reports the problem.
    if (!entryFor(*p.video, s.format) && p.video->webm) return QStringLiteral("webm");
    return s.format;
}

// ---------------------------------------------------------------- texts

QString sizeText(ExportSize size) {
    return QStringLiteral("%1 × %2 px").arg(size.width).arg(size.height);
}

QString dialogDescription(int projectFrames, double durationMs) {
    const QString frames = projectFrames == 1 ? QStringLiteral("1 frame") : QString::number(projectFrames) + " frames";
    return frames + " · " + engine::formatSecondsShort(durationMs);
}

QString scaleLabel(double scale) { return base::formatNumberQ(scale) + "×"; }

QString gifRateLine(const ExportSettings& s, const ExportFacts& f) {
    // Relies on GIF being the chosen format: only then does exportFramesOf use gifFps and the
    // clamped length.
    const int frames = exportFramesOf(s, f.durationMs);
    const ExportSize size = engine::gifExportSize(f.canvas, s.gifEdge);
    return QString::number(frames) + " frames · about " +
           engine::formatExportSize(engine::gifBytesEstimate(size, frames));
}

QString frameRateLine(const ExportSettings& s, const ExportFacts& f) {
    // Counts at s.fps over the whole length, without the GIF limit.
    const int frames = engine::exportFrameCount(f.durationMs, s.fps);
    return QString::number(frames) +
           (exportKindOf(s.format) == ExportKind::Sequence ? " PNG frames" : " video frames");
}

QString sequenceSizeLine(const ExportSettings& s, const ExportFacts& f) {
    const int frames = engine::exportFrameCount(f.durationMs, s.fps);
    const ExportSize size = videoSizeOf(s, f.canvas);
    // The cast comes first so that the whole product is computed in double. For 600 frames of 1080
    // by 1920 it reaches 2,488,320,000, which would overflow a 32-bit int.
    const double bytes = static_cast<double>(frames) * size.width * size.height * 2;
    return "Estimated uncompressed size: " + engine::formatExportSize(bytes) + ". PNG compression varies.";
}

std::optional<QString> sequenceLargeLine(const ExportSettings& s, const ExportFacts& f) {
    const int frames = engine::exportFrameCount(f.durationMs, s.fps);
    // 600 frames still give no warning; 601 is the first count that does.
    if (frames <= 600) return std::nullopt;
    return "Large export: " + QString::number(frames) + " frames may take a while and use substantial memory.";
}

std::optional<QString> transparentWebmLine(const ProbeState& p) {
    // The optional has three states: unset while the probe is running, false when encoding isn't
    // possible, and true, which needs no line. The first test asks whether there is an answer, the
    // second reads it.
    if (!p.transparentWebm) return QStringLiteral("Checking transparent WebM support…");
    if (!*p.transparentWebm)
        return QStringLiteral("Your computer cannot encode transparent WebM at these settings. Use PNG sequence instead.");
    return std::nullopt;
}

std::vector<DialogNote> dialogNotes(const ExportSettings& s, const ProbeState& p, const ExportFacts& f,
                                    const ExportStatus& status) {
    using Tone = DialogNote::Tone;
    std::vector<DialogNote> notes;
    const ExportKind kind = exportKindOf(s.format);
    // Taken from the engine's limit, so the text follows when that constant changes.
    const QString limit = QString::number(static_cast<int>(engine::maxGifDurationMs / 1000));
    if (kind == ExportKind::Gif && f.durationMs > engine::maxGifDurationMs)
        notes.push_back({Tone::Info, "GIFs are limited to " + limit + " seconds, so only the first " + limit +
                                         " seconds will export. Use MP4 for the full video."});
    if (kind == ExportKind::Gif)
        notes.push_back({Tone::Info, "GIF can show only 256 colors per frame, so gradients and photos may look "
                                     "grainy. MP4 keeps every color."});
    // While the probe is pending this is false, and neither codec note below appears.
    const bool probed = videoAnswerValid(s, p, f.canvas);
    if (kind == ExportKind::Video && probed && !p.video->mp4 && !p.video->webm) {
        notes.push_back({Tone::Error, QStringLiteral("This computer can't create videos with the built-in video engine") +
                                          (f.canUseWorkers ? ", or export a GIF instead" : "") + "."});
    } else if (kind == ExportKind::Video && probed && !p.video->mp4 && s.format != "mp4") {
        // The note says WebM is selected, so it waits until the format has actually left "mp4", as
        // it does through formatAfterVideoProbe.
        notes.push_back({Tone::Info, "MP4 isn't available on this computer, so WebM is selected."});
    }
    if (kind == ExportKind::Gif && f.hasAudioClips)
        notes.push_back({Tone::Info, "GIFs have no sound, so the audio on your timeline isn't included. Export MP4 "
                                     "to keep it."});
    // With sound present but the audio answer still missing, neither branch adds a note, so
    // nothing is promised too early.
    if (kind == ExportKind::Video && f.hasSound) {
        if (exportAudioCodec(s, p, f))
            notes.push_back({Tone::Info, "Your sound is included in this video."});
        else if (p.audio)
            notes.push_back({Tone::Info, "This computer can't encode sound for " + s.format.toUpper() +
                                             ", so the video will be silent."});
    }
    if (severalSizesOn(s)) {
        const int items = static_cast<int>(tickedSizes(s, f.canvas).size());
        const engine::BatchGuard guard = engine::batchGuard(batchEstimate(s, f), items);
        // The guard's text is shown in both cases; only the tone changes when the batch is
        // refused.
        notes.push_back({guard.allowed ? Tone::Info : Tone::Error, guard.text});
    }
    if (status.kind == ExportStatus::Kind::Error) notes.push_back({Tone::Error, status.message});
    return notes;
}

QString exportButtonLabel(const ExportSettings& s, const ExportStatus& status, const model::Canvas& canvas,
                          int versionRows) {
    // A running export hides every other label. After that the order is versions, several sizes,
    // single file, as in exportAllowed.
    if (status.kind == ExportStatus::Kind::Exporting) return QStringLiteral("Exporting…");
    const QString format = s.format.toUpper();
    if (versionsOn(s)) return "Export " + plural(versionRows, "version", "versions") + " as " + format;
    if (severalSizesOn(s))
        return "Export " + plural(static_cast<int>(tickedSizes(s, canvas).size()), "size", "sizes") + " as " + format;
    // Handled apart because toUpper would turn the name into "LOTTIE".
    if (exportKindOf(s.format) == ExportKind::Lottie) return QStringLiteral("Export Lottie");
    return "Export " + format;
}

bool exportButtonBusy(const ExportSettings& s, const ProbeState& p, const ExportStatus& status,
                      const model::Canvas& canvas) {
    if (status.kind == ExportStatus::Kind::Exporting) return true;
    // A video also counts as busy while its probe has no matching answer, so changing the scale or
    // rate can briefly make the button busy again.
    return exportKindOf(s.format) == ExportKind::Video && !videoAnswerValid(s, p, canvas);
}

QString progressLine(const ExportStatus& status, bool gif) {
    // In a batch, status.done and status.total are thousandths of items, so the frame numbers come
    // from the batch part instead. Its index starts at 0: index 2 of 5 reads "Size 3 of 5".
    if (status.batch) {
        const ExportBatchStatus& b = *status.batch;
        return b.noun + u' ' + QString::number(b.index + 1) + " of " + QString::number(b.count) + " (" + b.label +
               ") · " + (gif ? "encoding" : "rendering") + " frame " + QString::number(b.frame) + " of " +
               QString::number(b.frames) + "…";
    }
    return QString(gif ? "Encoding" : "Rendering") + " frame " + QString::number(status.done) + " of " +
           QString::number(status.total) + "…";
}

int batchDone(int index, int itemDone, int itemTotal) {
    // Item 1 with 45 of 90 frames done gives 1000 + 500 = 1500. The cast to double keeps the
    // fraction from being cut to 0, and the max avoids dividing by zero when an item has no total
    // yet.
    return index * 1000 + static_cast<int>(base::roundHalfUp(double(itemDone) / std::max(1, itemTotal) * 1000));
}

QString lottieLevelLabel(const QString& level) {
    if (level == "exact") return QStringLiteral("Kept");
    if (level == "approximated") return QStringLiteral("Changed");
    // Any level other than the two above reads as left out.
    return QStringLiteral("Left out");
}

QString lottieLayersText(const std::vector<QString>& layers) {
    QStringList first;
    // Names at most four layers and counts the rest: six layers give four names "and 2 more",
    // while exactly four get no suffix.
    for (size_t i = 0; i < layers.size() && i < 4; ++i) first.push_back(layers[i]);
    QString text = first.join(", ");
    if (layers.size() > 4) text += " and " + QString::number(layers.size() - 4) + " more";
    return text;
}

QString successToastTitle(ExportKind kind) {
    switch (kind) {
        case ExportKind::Still: return QStringLiteral("Your image is ready");
        case ExportKind::Lottie: return QStringLiteral("Your Lottie animation is ready");
        case ExportKind::Sequence: return QStringLiteral("Your PNG sequence is ready");
        case ExportKind::Gif: return QStringLiteral("Your GIF is ready");
        // Video leaves the switch for the return below. Without a default case, compilers that
        // check enum switches can point out a kind added later.
        case ExportKind::Video: break;
    }
    return QStringLiteral("Your video is ready");
}

QString fileToastDescription(const QString& fileName, qint64 bytes) {
    return fileName + " · " + engine::formatExportSize(static_cast<double>(bytes));
}

QString sizesToastTitle(int count) {
    return QString::number(count) + (count == 1 ? " size is ready" : " sizes are ready");
}

QString versionsToastTitle(int count) {
    return QString::number(count) + (count == 1 ? " version is ready" : " versions are ready");
}

std::optional<QString> skippedDescription(const std::vector<engine::SkippedExport>& skipped) {
    // No text at all when nothing was skipped, so the caller can leave the line out.
    if (skipped.empty()) return std::nullopt;
    QStringList parts;
    for (const engine::SkippedExport& item : skipped) parts.push_back(item.label + " (" + item.reason + ")");
    return "Skipped: " + parts.join(' ');
}

QString failureSentence(std::exception_ptr failure) {
    return engine::errorDescription(failure).value_or(kExportFailedText);
}

// ---------------------------------------------------------------- resize a copy

engine::BatchSize copySize(const CopySizeChoice& c) {
    engine::BatchSize size;
    // "custom" is never looked up as a preset. An id that findCanvasPreset doesn't know takes the
    // custom branch as well, so the result always has a size and a label.
    if (const model::CanvasPreset* preset = c.choice == kCustomCopySize ? nullptr : model::findCanvasPreset(c.choice)) {
        size.width = preset->width;
        size.height = preset->height;
        size.presetId = preset->id;
        size.label = preset->label;
    } else {
        // Clamped while still a double, so the conversion to int sees only a side within the
        // canvas limits.
        size.width = static_cast<int>(model::clampCanvasSide(c.customWidth));
        size.height = static_cast<int>(model::clampCanvasSide(c.customHeight));
        size.label = QStringLiteral("Custom");
    }
    // Built from the final sides, after the preset lookup or the clamping, so the key always
    // agrees with the size beside it.
    size.key = QStringLiteral("%1x%2").arg(size.width).arg(size.height);
    return size;
}

QString copySizeLabel(const CopySizeChoice& c) {
    const engine::BatchSize size = copySize(c);
    return size.label + " · " + QStringLiteral("%1 × %2").arg(size.width).arg(size.height);
}

QString copySummary(const model::Canvas& canvas, const engine::BatchSize& size) {
    // The two-argument arg fills %1 and %2 together, and the next two calls take %3 and %4. A
    // square canvas copied to a story reads "1080 × 1080 → 1080 × 1920".
    return QStringLiteral("%1 × %2 → %3 × %4")
        .arg(base::formatNumberQ(canvas.width), base::formatNumberQ(canvas.height))
        .arg(size.width)
        .arg(size.height);
}

}  // namespace tovasco::ui
