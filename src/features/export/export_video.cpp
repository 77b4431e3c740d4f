#include "features/export/export_video.h"

#include "animation/timeline.h"
#include "media/encode_video.h"
#include "render/prepare_render.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <QThread>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace tovasco::engine {

namespace {

int defaultDrawingThreads() {
    // Leave room for the encoder's own threads.
    const int cores = std::max(1, QThread::idealThreadCount());
    return std::clamp(cores / 2, 1, 8);
}

// Frame i is drawn by thread i mod n, so each thread draws its frames in
// time order (its video cursors only step forward) and the encoder takes
// them back in order. Each thread keeps at most `framesAheadPerThread`
// finished frames waiting, so memory stays bounded; the frames are pooled
// and reused.
class DrawingPipeline {
public:
    DrawingPipeline(const VideoExportOptions& options, ExportSize size, int frames, int threads)
        : options_(options), size_(size), frames_(frames), lanes_(size_t(threads)) {
        // The raster paint engine splits large fills into jobs for Qt's
        // global thread pool unless it already runs on one of that pool's
        // threads; several drawing threads outside it would spend their time
        // waiting on each other's jobs. So the lanes run on that pool, with
        // plain threads only when it has no thread to spare.
        QThreadPool* pool = QThreadPool::globalInstance();
        running_ = threads;
        for (int w = 0; w < threads; ++w) {
            auto task = [this, w] {
                run(w);
                std::lock_guard lock(mutex_);
                if (--running_ == 0) finished_.notify_all();
            };
            if (!pool->tryStart(task)) fallback_.emplace_back(task);
        }
    }

    ~DrawingPipeline() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        space_.notify_all();
        {
            std::unique_lock lock(mutex_);
            finished_.wait(lock, [&] { return running_ == 0; });
        }
        for (std::thread& t : fallback_) t.join();
        for (Lane& lane : lanes_) {
            for (AVFrame* f : lane.ready) av_frame_free(&f);
            for (AVFrame* f : lane.free) av_frame_free(&f);
        }
    }

    // The converted frame `index`; waits for it. Give it back with recycle().
    // Returns null when the signal was aborted meanwhile.
    AVFrame* take(int index) {
        Lane& lane = lanes_[size_t(index) % lanes_.size()];
        std::unique_lock lock(mutex_);
        while (lane.ready.empty() && !lane.error) {
            if (options_.signal && options_.signal->aborted()) return nullptr;
            ready_.wait_for(lock, std::chrono::milliseconds(20));
        }
        if (lane.ready.empty() && lane.error) std::rethrow_exception(lane.error);
        AVFrame* frame = lane.ready.front();
        lane.ready.pop_front();
        lock.unlock();
        space_.notify_all();
        return frame;
    }

    void recycle(int index, AVFrame* frame) {
        std::lock_guard lock(mutex_);
        lanes_[size_t(index) % lanes_.size()].free.push_back(frame);
    }

private:
    struct Lane {
        std::deque<AVFrame*> ready;
        std::vector<AVFrame*> free;
        std::exception_ptr error;
    };

    void run(int w) {
        Lane& lane = lanes_[size_t(w)];
        try {
            std::unique_ptr<ExportRenderer> renderer = options_.makeRenderer(size_);
            if (!renderer) throw ExportError("The export couldn't draw its frames.");
            FrameConverter converter(size_.width, size_.height, options_.transparent);
            const int step = int(lanes_.size());
            for (int i = w; i < frames_; i += step) {
                AVFrame* frame = nullptr;
                {
                    std::unique_lock lock(mutex_);
                    space_.wait(lock, [&] { return stopping_ || int(lane.ready.size()) < framesAheadPerThread; });
                    if (stopping_) return;
                    if (!lane.free.empty()) {
                        frame = lane.free.back();
                        lane.free.pop_back();
                    }
                }
                if (options_.signal && options_.signal->aborted()) return;
                if (!frame) frame = converter.allocateFrame();
                try {
                    const double t = exportFrameTimeMs(i, options_.fps);
                    renderer->prepare(t);
                    renderer->renderAt(t, {options_.transparent});
                    converter.convert(renderer->canvas(), frame);
                } catch (...) {
                    av_frame_free(&frame);
                    throw;
                }
                {
                    std::lock_guard lock(mutex_);
                    lane.ready.push_back(frame);
                }
                ready_.notify_all();
            }
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                lane.error = std::current_exception();
            }
            ready_.notify_all();
        }
    }

    const VideoExportOptions& options_;
    ExportSize size_;
    int frames_;
    std::vector<Lane> lanes_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable space_;
    std::condition_variable finished_;
    std::vector<std::thread> fallback_;
    int running_ = 0;
    bool stopping_ = false;
};

bool aborted(const VideoExportOptions& options) { return options.signal && options.signal->aborted(); }

}  // namespace

ExportBlob exportVideo(const VideoExportOptions& options) {
    if (!options.project) throw ExportError("There is no project to export.");
    if (!options.makeRenderer) throw ExportError("The export couldn't draw its frames.");
    if (options.format != "mp4" && options.format != "webm") throw ExportError("This video format isn't supported.");
    if (options.fps <= 0) throw ExportError("This frame rate isn't supported.");

    // 1. Fonts and icons first.
    if (options.prepareProject) options.prepareProject();
    else prepareProjectForRender(*options.project);
    if (aborted(options)) throw ExportCancelledError();

    // 2. Size, length, frames and the sound.
    const ExportSize size = videoExportSize(options.project->canvas, options.scale);
    const double duration = options.durationMs ? *options.durationMs : model::projectDurationMs(*options.project);
    const int frames = exportFrameCount(duration, options.fps);
    std::optional<MixedAudio> mix;
    if (options.audioCodec)
        mix = mixDownAudio(options.sound, duration, exportSampleRate, options.getSource);

    // 4.-6. The output with its tracks.
    VideoEncodeSettings settings;
    settings.container = options.format;
    settings.videoCodec = options.codec;
    settings.width = size.width;
    settings.height = size.height;
    settings.fps = options.fps;
    settings.alpha = options.format == "webm" && options.transparent;
    settings.keyFrameIntervalSec = keyFrameIntervalSec;
    if (mix && options.audioCodec) settings.audioCodec = *options.audioCodec;
    settings.audioSampleRate = exportSampleRate;
    VideoExportOptions drawOptions = options;
    drawOptions.transparent = settings.alpha;

    VideoFileEncoder output(settings);
    try {
        // 7. The whole sound goes in before the first video frame.
        output.start();
        if (output.hasAudio()) output.addAudio(mix->left, mix->right);

        // 3. and 8. Drawing threads draw ahead while the encoder runs here.
        const int threads =
            std::clamp(options.drawingThreads > 0 ? options.drawingThreads : defaultDrawingThreads(), 1, frames);
        {
            DrawingPipeline pipeline(drawOptions, size, frames, threads);
            for (int i = 0; i < frames; ++i) {
                if (aborted(options)) throw ExportCancelledError();
                AVFrame* frame = pipeline.take(i);
                if (!frame) throw ExportCancelledError();
                try {
                    output.addVideoFrame(frame, i);
                } catch (...) {
                    pipeline.recycle(i, frame);
                    throw;
                }
                pipeline.recycle(i, frame);
                if (options.onProgress) options.onProgress(i + 1, frames);
            }
        }
        if (aborted(options)) throw ExportCancelledError();

        // 9. Finish.
        QByteArray bytes = output.finish();
        if (bytes.isEmpty()) throw ExportError("The encoder produced no data.");
        return {bytes, videoMimeByFormat(options.format)};
    } catch (...) {
        if (output.state() == VideoFileEncoder::State::Started) {
            try {
                output.cancel();
            } catch (...) {
            }
        }
        throw;
    }
}

}  // namespace tovasco::engine
