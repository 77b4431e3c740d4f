#pragma once
// One run of the Export dialog away from the window: the project and a copy
// of the imported media it draws, routed to the exporter of the chosen
// format, for one file, several sizes or one version per spreadsheet row.
// No widget code: the dialog starts it on a worker thread and shows what it
// reports.

#include "features/export/batch_export.h"
#include "features/export/export_video.h"
#include "features/export/ui/export_dialog_model.h"
#include "features/export/versions_source.h"
#include "media/asset_store.h"
#include "render/render_list.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tovasco::ui {

// The media an export draws and plays, read once on the window's thread;
// the pictures are shared, not copied, and only read from then on.
struct ExportMedia {
    std::map<QString, engine::ImageAssetView> images;
    std::map<QString, engine::VideoAssetView> videos;
    std::map<QString, engine::AudioBufferPtr> sounds;  // audio assets and videos' sound
    std::map<QString, QByteArray> videoFiles;          // the videos' bytes, for their frames
};
std::shared_ptr<const ExportMedia> exportMediaOf(const engine::AssetStore& store);
engine::RenderOptions exportRenderOptions(const std::shared_ptr<const ExportMedia>& media);
// Whether the timeline's sound is audible within the length.
bool projectHasSound(const model::Project& project, const ExportMedia& media);

// The codec probes; the engine's unless replaced (tests do).
struct ExportProbes {
    std::function<engine::CodecSupport(engine::ExportSize, int)> video = engine::probeVideoCodecs;
    std::function<bool(engine::ExportSize, int)> transparentWebm = engine::probeTransparentWebm;
    std::function<engine::CodecSupport()> audio = engine::probeAudioCodecs;
};

struct ExportRequest {
    ExportSettings settings;
    model::ProjectPtr project;
    std::shared_ptr<const ExportMedia> media;
    std::optional<QString> codec;       // video: the probed codec of the current size
    std::optional<QString> audioCodec;  // video with sound
    bool transparentWebm = false;       // WebM with the option on and the probe saying yes
    int frameIndex = 0;                 // stills: the active frame
    double playheadMs = 0;              // stills "At playhead": project time
    std::optional<engine::VersionsSource> versions;
    ExportProbes probes;
    // Drawing threads of a video export; 0 lets the export choose.
    int drawingThreads = 0;
};

struct ExportOutcome {
    enum class Mode { One, Sizes, Versions };
    Mode mode = Mode::One;
    ExportKind kind = ExportKind::Video;
    QByteArray bytes;
    QString fileName;
    int count = 1;  // sizes or versions in the ZIP
    std::vector<engine::SkippedExport> skipped;
};

// The name of the first version a spreadsheet gives (empty without rows),
// shown in the progress line before its export reports.
QString firstVersionLabel(const engine::VersionsSource& source, const QString& projectName);

// Runs the export on the calling thread; `progress` gets the status after
// each step. Throws ExportCancelledError when `signal` is aborted, and the
// exporters' errors on failure.
ExportOutcome runExport(const ExportRequest& request, const engine::ExportSignal& signal,
                        const std::function<void(const ExportStatus&)>& progress);

}  // namespace tovasco::ui
