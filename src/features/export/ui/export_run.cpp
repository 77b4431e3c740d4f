/*
 * Carries out an export once the dialog has settled its choices. exportMediaOf first gathers the
 * store's pictures, sounds and video files into one bundle that the render and sound callbacks
 * look up by id. runExport then picks one of three routes, a single file, several sizes or
 * spreadsheet versions, and all three end in exportOneFile, which fills the options of the
 * exporter for the chosen kind. Progress flows back through callbacks as ExportStatus values, and
 * the cancel signal is handed down to the exporters. Cancellation and failures leave as
 * exceptions, since nothing here catches them.
 */
#include "features/export/ui/export_run.h"

#include "animation/timeline.h"
#include "document/audio_clips.h"
#include "features/export/export_images.h"
#include "features/export/export_names.h"
#include "features/export/export_video_frames.h"
#include "features/export/lottie_export.h"
#include "media/project_media.h"
#include "render/compositor.h"

#include <mutex>

namespace tovasco::ui {

using namespace engine;

// Audio assets and the sound of videos share the sounds map, each under its asset's id. Entries
// without a decoded buffer are left out, so a missing id means there is nothing to hear.
std::shared_ptr<const ExportMedia> exportMediaOf(const AssetStore& store) {
    auto media = std::make_shared<ExportMedia>();
    for (const ImageAssetPtr& a : store.assets())
        media->images[a->id] = ImageAssetView{a->image, double(a->width), double(a->height)};
    for (const VideoAssetPtr& v : store.videoAssets()) {
        media->videos[v->id] = VideoAssetView{v->id, v->poster, double(v->width), double(v->height), v->durationMs};
        if (v->audio) media->sounds[v->id] = v->audio;
        // The encoded file is kept next to the poster: the poster serves resolveVideo, while the
        // bytes go to the renderer factory in exportOneFile.
        media->videoFiles[v->id] = v->bytes;
    }
    for (const AudioAssetPtr& a : store.audioAssets())
        if (a->buffer) media->sounds[a->id] = a->buffer;
    return media;
}

RenderOptions exportRenderOptions(const std::shared_ptr<const ExportMedia>& media) {
    RenderOptions options;
    // Without media the resolvers stay unset.
    if (!media) return options;
    // Each resolver captures the shared pointer by value, so the media lives as long as any copy
    // of the options does.
    options.resolveImage = [media](const QString& id) -> std::optional<ImageAssetView> {
        const auto it = media->images.find(id);
        if (it == media->images.end()) return std::nullopt;
        return it->second;
    };
    options.resolveVideo = [media](const QString& id) -> std::optional<VideoAssetView> {
        const auto it = media->videos.find(id);
        if (it == media->videos.end()) return std::nullopt;
        return it->second;
    };
    return options;
}

namespace {

// The sound of the timeline as the mix-down reads it: each decoded buffer
// split into its two channels the first time it is asked for.
class SoundSources {
public:
    // Takes shared ownership of the media, which may be null; get then finds nothing.
    explicit SoundSources(std::shared_ptr<const ExportMedia> media) : media_(std::move(media)) {}
    const AudioSourceBuffer* get(const QString& id) {
        // Held for the whole lookup and split, so two threads asking for the same id can't both
        // insert it. The second one waits and gets the finished buffer.
        std::lock_guard lock(mutex_);
        if (const auto done = split_.find(id); done != split_.end()) return &done->second;
        if (!media_) return nullptr;
        const auto it = media_->sounds.find(id);
        // A missing or empty sound is not remembered, so it is looked up again on the next call.
        if (it == media_->sounds.end() || !it->second || it->second->frames() == 0) return nullptr;
        const AudioBuffer& buffer = *it->second;
        // The caller receives a pointer into this map. std::map doesn't move its entries when
        // others are added and nothing is erased here, so the pointer stays valid as long as this
        // object lives.
        AudioSourceBuffer& out = split_[id];
        // The rate is set and not read from the buffer, so the decoded sound has to be at
        // audioSampleRate already.
        out.sampleRate = audioSampleRate;
        out.channels.assign(2, std::vector<float>(buffer.frames()));
        for (size_t i = 0; i < buffer.frames(); ++i) {
            // Samples are interleaved, left then right: frame 3 reads samples 6 and 7. Every
            // buffer must therefore hold two channels.
            out.channels[0][i] = buffer.samples[i * 2];
            out.channels[1][i] = buffer.samples[i * 2 + 1];
        }
        return &out;
    }

private:
    std::shared_ptr<const ExportMedia> media_;
    std::mutex mutex_;
    std::map<QString, AudioSourceBuffer> split_;
};

// The timeline's clips followed by those of the videos' sound.
std::vector<model::AudioClip> soundView(const model::Project& project, const ExportMedia* pictures) {
    // Without media the videos' sound can't be found, so only the timeline's own clips remain.
    if (!pictures) return project.audioClips;
    const ExportMedia& media = *pictures;
    AssetResolver videos;
    // This callback and the one below hold media by reference, so they must not be kept beyond
    // this call.
    videos.video = [&media](const QString& id) -> std::optional<VideoAssetView> {
        const auto it = media.videos.find(id);
        if (it == media.videos.end()) return std::nullopt;
        return it->second;
    };
    std::vector<model::AudioClip> clips = project.audioClips;
    const auto video = videoSoundClipsOf(project, videos, [&media](const QString& id) {
        const auto it = media.sounds.find(id);
        // Tells which videos have decoded sound; the others contribute no clip.
        return it != media.sounds.end() && it->second != nullptr;
    });
    clips.insert(clips.end(), video.begin(), video.end());
    return clips;
}

}  // namespace

// Tests the same combined list of clips that exportOneFile later mixes, so a project whose only
// sound comes from a video counts too.
bool projectHasSound(const model::Project& project, const ExportMedia& media) {
    // Only whether a source exists matters here; nothing is split.
    static const AudioSourceBuffer present{audioSampleRate, {std::vector<float>(1, 0.0f)}};
    const AudioSourceLookup lookup = [&media](const QString& id) -> const AudioSourceBuffer* {
        const auto it = media.sounds.find(id);
        // One static buffer stands for every source that has frames. It has to be static because
        // the lookup returns its address.
        return it != media.sounds.end() && it->second && it->second->frames() > 0 ? &present : nullptr;
    };
    return hasAudibleSound(soundView(project, &media), model::projectDurationMs(project), lookup);
}

namespace {

// Exports one project in the chosen format, as one file.
FileExport exportOneFile(const ExportRequest& r, const model::ProjectPtr& project, const ExportSignal* signal,
                         const std::function<void(int, int)>& onProgress, const std::optional<QString>& codec,
                         bool transparentWebm) {
    const ExportSettings& s = r.settings;
    const RenderOptions render = exportRenderOptions(r.media);
    const std::shared_ptr<const ExportMedia> media = r.media;
    // The callback gives the renderers a video's encoded bytes by id, or an empty array for an
    // unknown one. It holds its own reference to the media, so the factory doesn't depend on the
    // request staying alive for it.
    const ExportRendererFactory makeRenderer =
        exportRendererFactory(project, render, [media](const QString& id) -> QByteArray {
            if (!media) return {};
            const auto it = media->videoFiles.find(id);
            return it == media->videoFiles.end() ? QByteArray() : it->second;
        });
    switch (exportKindOf(s.format)) {
        case ExportKind::Still: {
            ImageExportOptions o;
            o.project = project;
            o.format = s.format;
            o.scale = s.stillScale;
            // Keeps the index on an existing frame: with 5 frames, index 7 becomes 4. The inner
            // max matters for a project without frames, where the upper bound would be -1 and
            // std::clamp requires it not to be below the lower one.
            o.frameIndex = std::clamp(r.frameIndex, 0, std::max(0, int(project->frames.size()) - 1));
            o.allFrames = s.allFrames;
            o.designOnly = s.designMoment;
            o.playheadMs = r.playheadMs;
            // JPEG has no alpha channel, so the setting is passed on for PNG alone.
            o.transparent = s.format == "png" && s.transparentPng;
            o.onProgress = onProgress;
            o.signal = signal;
            o.makeRenderer = makeRenderer;
            if (signal && signal->aborted()) throw ExportCancelledError();
            return exportImages(o);
        }
        case ExportKind::Lottie: {
            // Building the animation is a single step for the progress display, going from 0 of 1
            // to 1 of 1.
            if (onProgress) onProgress(0, 1);
            if (signal && signal->aborted()) throw ExportCancelledError();
            LottieOptions o;
            o.fps = s.fps;
            o.resolveImage = render.resolveImage;
            o.signal = signal;
            const LottieExport lottie = buildLottie(*project, o);
            // Checked again after the build, so a cancel that came in meanwhile throws and no file
            // is returned.
            if (signal && signal->aborted()) throw ExportCancelledError();
            if (onProgress) onProgress(1, 1);
            FileExport out;
            out.data = QByteArray::fromStdString(lottie.animation.dump());
            out.type = QStringLiteral("application/json");
            out.fileName = exportFileName(project->name, QStringLiteral("json"));
            return out;
        }
        case ExportKind::Sequence: {
            SequenceExportOptions o;
            o.project = project;
            o.fps = s.fps;
            // A sequence shares scale and rate with video but has its own transparency setting.
            o.scale = s.videoScale;
            o.transparent = s.transparentSequence;
            o.signal = signal;
            o.onProgress = onProgress;
            o.makeRenderer = makeRenderer;
            return exportPngSequence(o);
        }
        case ExportKind::Gif: {
            GifExportOptions o;
            o.project = project;
            // A GIF has its own rate and is sized by its edge, so the video scale and rate play no
            // part.
            o.fps = s.gifFps;
            o.edge = s.gifEdge;
            o.loop = s.gifLoop;
            o.signal = signal;
            o.onProgress = onProgress;
            o.makeRenderer = makeRenderer;
            return exportGif(o);
        }
        // Video continues below the switch; every other case has returned by then.
        case ExportKind::Video: break;
    }
    // Stops before any sound is split or any frame drawn when no codec was handed in. The other
    // kinds never read codec, so their callers may pass an empty one.
    if (!codec) throw ExportError((s.format.toUpper() + " can't be encoded here.").toStdString());
    auto sounds = std::make_shared<SoundSources>(r.media);
    VideoExportOptions o;
    o.project = project;
    o.sound = soundView(*project, r.media.get());
    // The lambda shares ownership of the split sounds, so the pointers that get returns stay valid
    // as long as the options hold it.
    o.getSource = [sounds](const QString& id) { return sounds->get(id); };
    o.format = s.format;
    o.codec = *codec;
    o.audioCodec = r.audioCodec;
    o.scale = s.videoScale;
    o.fps = s.fps;
    // Transparency needs both the WebM container and the caller's consent; for MP4 the flag is
    // ignored.
    o.transparent = s.format == "webm" && transparentWebm;
    o.makeRenderer = makeRenderer;
    o.signal = signal;
    o.onProgress = onProgress;
    o.drawingThreads = r.drawingThreads;
    const ExportBlob blob = exportVideo(o);
    FileExport out;
    out.data = blob.data;
    out.type = blob.type;
    out.fileName = exportFileName(project->name, s.format);
    return out;
}

}  // namespace

QString firstVersionLabel(const VersionsSource& source, const QString& projectName) {
    // Both tests are needed: the row count comes from usedVersionRows, while front on an empty
    // table would be undefined. The result is then an empty label.
    if (usedVersionRows(source) < 1 || source.table.rows.empty()) return {};
    return versionName(projectName, source.table.rows.front(), 0, source.mapping.nameColumn);
}

// Blocks until the export is finished. The callbacks refer to r, signal and progress directly, so
// all three must stay alive until it returns.
ExportOutcome runExport(const ExportRequest& r, const ExportSignal& signal,
                        const std::function<void(const ExportStatus&)>& progress) {
    const ExportSettings& s = r.settings;
    const ExportKind kind = exportKindOf(s.format);
    const bool video = kind == ExportKind::Video;
    const auto report = [&progress](const ExportStatus& status) {
        // An empty progress function is allowed; the updates are then dropped.
        if (progress) progress(status);
    };
    ExportOutcome outcome;
    outcome.kind = kind;

    if (!severalSizesOn(s) && !versionsOn(s)) {
        ExportStatus status;
        status.kind = ExportStatus::Kind::Exporting;
        status.total = exportFramesOf(s, model::projectDurationMs(*r.project));
        // Sent before any work, so the dialog can show a total at once. The exporter's own numbers
        // replace it with the first callback.
        report(status);
        const FileExport file = exportOneFile(
            r, r.project, &signal,
            [&](int done, int total) {
                status.done = done;
                status.total = total;
                report(status);
            },
            r.codec, r.transparentWebm);
        // A single file sets only its bytes and name; mode, count and skipped keep their defaults.
        outcome.bytes = file.data;
        outcome.fileName = file.fileName;
        return outcome;
    }

    // Exactly one of the two batch routes is on by now, because severalSizesOn is false whenever
    // versions is set. A false value here therefore means versions.
    const bool sizes = severalSizesOn(s);
    const QString noun = sizes ? QStringLiteral("Size") : QStringLiteral("Version");
    const auto onBatch = [&](const BatchProgress& p) {
        ExportStatus status;
        status.kind = ExportStatus::Kind::Exporting;
        // Matches the scale of batchDone, 1000 for each item, so three sizes give a total of 3000
        // however many frames each one has. The real frame numbers travel in the batch part.
        status.total = 1000 * std::max(1, p.sizeCount);
        status.done = batchDone(p.sizeIndex, p.done, p.total);
        status.batch = ExportBatchStatus{noun, p.sizeIndex, p.sizeCount, p.label, p.done, p.total};
        report(status);
    };

    BatchResult result;
    if (sizes) {
        const std::vector<BatchSize> ticked = tickedSizes(s, r.project->canvas);
        // Announces the first item before the batch starts, with frame 0 of 1 until real counts
        // arrive. The max keeps the total above zero even when nothing is ticked.
        ExportStatus first;
        first.kind = ExportStatus::Kind::Exporting;
        first.total = 1000 * std::max<int>(1, int(ticked.size()));
        first.batch = ExportBatchStatus{noun, 0, int(ticked.size()), ticked.empty() ? QString() : ticked.front().label, 0, 1};
        report(first);
        AllSizesOptions o;
        o.project = r.project;
        o.sizes = ticked;
        o.signal = &signal;
        o.onProgress = onBatch;
        o.exportOne = [&r, video](const model::ProjectPtr& copy, const ExportSignal* inner,
                                  const std::function<void(int, int)>& onProgress) {
            std::optional<QString> codec;
            bool transparent = false;
            if (video) {
                // Each copy has its own canvas, so the codec is asked for at that copy's size; the
                // request's codec is not used on this route.
                const ExportSize size = videoExportSize(copy->canvas, r.settings.videoScale);
                const CodecSupport support = r.probes.video(size, r.settings.fps);
                codec = r.settings.format == "webm" ? support.webm : support.mp4;
                const QString wh = QString::number(size.width) + " × " + QString::number(size.height);
                if (!codec)
                    throw SizeNotSupportedError((r.settings.format.toUpper() + " can't be encoded at " + wh + " here.").toStdString());
                // Transparent WebM has a probe of its own, since a size with a WebM codec may
                // still be unable to carry transparency. A refusal throws instead of silently
                // exporting an opaque video.
                if (r.settings.format == "webm" && r.settings.transparentWebm) {
                    if (!r.probes.transparentWebm(size, r.settings.fps))
                        throw SizeNotSupportedError(("Transparent WebM isn't available at " + wh + ".").toStdString());
                    transparent = true;
                }
            }
            // For the other kinds codec is still empty here, which is fine because exportOneFile
            // reads it only for video.
            return exportOneFile(r, copy, inner, onProgress, codec, transparent);
        };
        result = exportAllSizes(o);
        outcome.mode = ExportOutcome::Mode::Sizes;
    } else {
        // A request without a spreadsheet gets an empty source instead of failing at this line.
        const VersionsSource source = r.versions.value_or(VersionsSource{});
        const int rows = usedVersionRows(source);
        ExportStatus first;
        first.kind = ExportStatus::Kind::Exporting;
        first.total = 1000 * std::max(1, rows);
        first.batch = ExportBatchStatus{noun, 0, rows, firstVersionLabel(source, r.project->name), 0, 1};
        report(first);
        VersionsOptions o;
        o.project = r.project;
        o.rows = source.table.rows;
        o.mapping = source.mapping;
        o.images = source.images;
        o.signal = &signal;
        o.onProgress = onBatch;
        o.exportOne = [&r](const model::ProjectPtr& version, const ExportSignal* inner,
                           const std::function<void(int, int)>& onProgress) {
            // No probing on this route: every version uses the codec and the transparency answer
            // that came with the request.
            return exportOneFile(r, version, inner, onProgress, r.codec, r.transparentWebm);
        };
        result = exportVersions(o);
        outcome.mode = ExportOutcome::Mode::Versions;
    }
    outcome.bytes = result.data;
    outcome.fileName = result.fileName;
    // Counts what was really exported, which can be fewer than the sizes ticked or the rows
    // loaded. The skipped items are passed on with their reasons, ready for skippedDescription.
    outcome.count = static_cast<int>(result.exported.size());
    outcome.skipped = result.skipped;
    return outcome;
}

}  // namespace tovasco::ui
