/*
 * Builds complete export files in memory: an animated GIF, one or more stills, or a zipped PNG
 * sequence. Each exporter runs the project's preparation, makes one renderer for the output size,
 * then prepares, draws and reads the canvas frame by frame, because the next drawing overwrites
 * it. The GIF path posts raw pixels to an encoder task and follows its replies through variables
 * guarded by a mutex; the other two encode each frame before drawing the next. Cancellation and
 * failures leave as exceptions, so no partial file is returned.
 */
#include "features/export/export_images.h"

#include "animation/timeline.h"
#include "features/export/export_names.h"
#include "features/export/gif_encoder.h"
#include "files/zip_writer.h"
#include "render/prepare_render.h"

#include <QSet>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>

namespace tovasco::engine {

namespace {

// A null signal means the export can't be cancelled.
void checkCancelled(const ExportSignal* signal) {
    if (signal && signal->aborted()) throw ExportCancelledError();
}

// A missing factory and a null renderer both become a user-facing error, so callers can use the
// result unchecked.
std::unique_ptr<ExportRenderer> makeRenderer(const ExportRendererFactory& factory, ExportSize size) {
    if (!factory) throw ExportError("Something went wrong while exporting.");
    auto r = factory(size);
    if (!r) throw ExportError("Something went wrong while exporting.");
    return r;
}

// RGBA bytes (not premultiplied) of an opaque canvas.
std::vector<std::uint8_t> rgbaOf(const QImage& canvas) {
    // The byte order of ARGB32 depends on the platform; RGBA8888 fixes it as red, green, blue,
    // alpha.
    const QImage rgba = canvas.convertToFormat(QImage::Format_RGBA8888);
    std::vector<std::uint8_t> out(static_cast<size_t>(rgba.width()) * rgba.height() * 4);
    // Copied row by row, because QImage has its own row stride while the output is packed at four
    // bytes per pixel.
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(out.data() + static_cast<size_t>(y) * rgba.width() * 4, rgba.constScanLine(y),
                    static_cast<size_t>(rgba.width()) * 4);
    return out;
}

}  // namespace

FileExport exportGif(const GifExportOptions& o) {
    if (o.prepareProject) o.prepareProject();
    else prepareProjectForRender(*o.project);
    checkCancelled(o.signal);
    const ExportSize size = gifExportSize(o.project->canvas, o.edge);
    const std::vector<int> delays = gifFrameDelays(model::projectDurationMs(*o.project), o.fps);
    // The delay list also sets the number of frames, one delay for each.
    const int N = static_cast<int>(delays.size());
    auto renderer = makeRenderer(o.makeRenderer, size);

    // The encoder's callback writes to these locals, so they are declared before the task and
    // outlive it when the function is left, also by an exception.
    std::mutex m;
    std::condition_variable wake;
    int encoded = 0;
    std::optional<QString> failure;
    std::optional<QByteArray> done;
    GifEncoderTask task([&](GifReply reply) {
        std::lock_guard lock(m);
        switch (reply.type) {
            // Indexes start at 0, so a reply for index 4 means five frames are encoded.
            case GifReply::Type::Encoded: encoded = reply.index + 1; break;
            case GifReply::Type::Done: done = std::move(reply.bytes); break;
            case GifReply::Type::Error:
                failure = reply.message.isEmpty() ? QString("The GIF encoder stopped unexpectedly.") : reply.message;
                break;
        }
        wake.notify_all();
    });
    // Waits with a short period so that an abort of the signal is noticed.
    auto waitFor = [&](const std::function<bool()>& ready) {
        std::unique_lock lock(m);
        // A failure or an abort also ends the wait; otherwise an encoder that stopped replying
        // would keep this loop running forever.
        while (!ready() && !failure && !(o.signal && o.signal->aborted()))
            wake.wait_for(lock, std::chrono::milliseconds(50));
        // Checked before the failure, so an aborted export ends as cancelled even if the encoder
        // reported an error too.
        if (o.signal && o.signal->aborted()) throw ExportCancelledError();
        if (failure) throw ExportError(failure->toStdString());
    };

    GifRequest start;
    start.width = size.width;
    start.height = size.height;
    start.loop = o.loop;
    task.post(std::move(start));
    for (int t = 0; t < N; ++t) {
        // Bounds the raw frames waiting in memory: with t at 10 and 7 encoded, 3 are in flight.
        // One 720×720 frame alone takes 2,073,600 bytes.
        waitFor([&] { return t - encoded < gifFramesInFlight; });
        const double ms = exportFrameTimeMs(t, o.fps);
        renderer->prepare(ms);
        // Preparing may bring in video frames, so an abort during it is noticed before drawing
        // starts.
        checkCancelled(o.signal);
        renderer->renderAt(ms, {false});
        GifRequest frame;
        frame.type = GifRequest::Type::Frame;
        frame.index = t;
        frame.rgba = rgbaOf(renderer->canvas());
        frame.delayMs = delays[size_t(t)];
        task.post(std::move(frame));
        {
            std::lock_guard lock(m);
            // Reports encoded frames, not drawn ones, and nothing until the first is through. The
            // lock is held during the callback, so encoder replies wait until it returns.
            if (o.onProgress && encoded > 0) o.onProgress(encoded, N);
        }
    }
    GifRequest finish;
    finish.type = GifRequest::Type::Finish;
    task.post(std::move(finish));
    waitFor([&] { return done.has_value(); });
    if (o.onProgress) o.onProgress(N, N);
    return FileExport{*done, "image/gif", exportFileName(o.project->name, "gif"), N};
}

FileExport exportImages(const ImageExportOptions& o) {
    std::vector<int> frames;
    if (o.allFrames)
        for (int i = 0; i < static_cast<int>(o.project->frames.size()); ++i) frames.push_back(i);
    else if (o.frameIndex >= 0 && o.frameIndex < static_cast<int>(o.project->frames.size()))
        frames.push_back(o.frameIndex);
    // An out-of-range frameIndex ends here too, before any fonts or icons are loaded.
    if (frames.empty()) throw ExportError("There are no frames to export.");
    if (o.prepareProject) o.prepareProject();
    else prepareProjectForRender(*o.project);
    auto renderer = makeRenderer(o.makeRenderer, stillExportSize(o.project->canvas, o.scale));
    // Any format other than "jpg" is written as PNG.
    const bool png = o.format != QLatin1String("jpg");
    const QString ext = png ? "png" : "jpg";
    const QString type = png ? "image/png" : "image/jpeg";

    struct Still {
        QString name;
        QByteArray bytes;
    };
    std::vector<Still> stills;
    QSet<QString> used;
    for (size_t r = 0; r < frames.size(); ++r) {
        checkCancelled(o.signal);
        const int i = frames[r];
        // A design-only still is drawn at the frame's time 0, whatever the playhead says.
        const double time = o.designOnly ? 0 : model::frameLocalTimeMs(*o.project, i, o.playheadMs);
        renderer->prepareFrame(i, time);
        // JPG has no alpha channel, so transparency is dropped for it and the white underlay is
        // drawn.
        renderer->renderFrame(i, time, {o.designOnly, png && o.transparent});
        // Two cut names can be equal for a long project name: entries stay unique.
        const QString name = uniqueEntryName(frameStillFileName(o.project->name, i + 1, ext), used);
        stills.push_back({name, renderer->toBlob(ext, 0.92)});
        if (o.onProgress) o.onProgress(static_cast<int>(r) + 1, static_cast<int>(frames.size()));
    }
    // A single still is returned as a plain image, not a ZIP, also when all frames of a one-frame
    // project were asked for.
    if (stills.size() == 1) return FileExport{stills[0].bytes, type, stills[0].name, 1};
    ZipWriter zip;
    // Moves the image bytes out of the stills; they must not be read after this loop.
    for (Still& s : stills) zip.add(s.name, std::move(s.bytes), ZipWriter::Compression::Deflate);
    return FileExport{zip.finish(), "application/zip", framesArchiveFileName(o.project->name),
                      static_cast<int>(frames.size())};
}

FileExport exportPngSequence(const SequenceExportOptions& o) {
    const int N = exportFrameCount(model::projectDurationMs(*o.project), o.fps);
    if (o.prepareProject) o.prepareProject();
    else prepareProjectForRender(*o.project);
    checkCancelled(o.signal);
    // Uses the video size rule, so the pictures have even sides and the same edge limit as a video
    // export.
    auto renderer = makeRenderer(o.makeRenderer, videoExportSize(o.project->canvas, o.scale));
    const QString archive = framesArchiveFileName(o.project->name);
    ZipWriter zip;
    for (int e = 0; e < N; ++e) {
        checkCancelled(o.signal);
        const double time = exportFrameTimeMs(e, o.fps);
        renderer->prepare(time);
        renderer->renderAt(time, {o.transparent});
        // PNG data is already compressed, so it is stored as it is; deflating it again would cost
        // time for little gain.
        zip.add(sequenceEntryName(archive, e + 1), renderer->toBlob("png"), ZipWriter::Compression::Store);
        if (o.onProgress) o.onProgress(e + 1, N);
    }
    return FileExport{zip.finish(), "application/zip", archive, N};
}

}  // namespace tovasco::engine
