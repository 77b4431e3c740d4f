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
#include <map>
#include <exception>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <time.h>

namespace tovasco::engine {

namespace {

// CPU seconds of a clock: the whole process's, or one thread's.
double cpuSeconds(clockid_t clock) {
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0) return 0;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}
double processCpuSeconds() { return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

int machineCores() { return std::max(1, QThread::idealThreadCount()); }

// Frames are handed out in order: each drawing thread takes the next frame
// not yet taken, so every thread draws its frames in time order (its video
// cursors only step forward), and the encoder takes them back in order. At
// most `framesAheadPerThread` frames per active thread are drawn ahead of the
// encoder, so memory stays bounded; the frames are pooled and reused.
//
// How many threads draw follows what the export spends: the encoder thread
// compares the CPU time the drawing threads take per frame with what the
// rest of the process (the encoder and its own threads) takes, and lets as
// many threads draw as give drawing its share of the cores. The threads run
// on Qt's global pool: the raster engine splits large fills into jobs for
// that pool unless it already runs on one of its threads, so there each
// fill stays on the thread that draws the frame. The pool is grown by the
// number of drawing threads for the export's length, so the threads it had
// stay free for everyone else.
class DrawingPipeline {
public:
    DrawingPipeline(const VideoExportOptions& options, ExportSize size, int frames, int maxThreads, int threads)
        : options_(options), size_(size), frames_(frames), lanes_(maxThreads), active_(threads) {
        QThreadPool* pool = QThreadPool::globalInstance();
        pool->setMaxThreadCount(pool->maxThreadCount() + lanes_);
        running_ = lanes_;
        for (int w = 0; w < lanes_; ++w) {
            pool->start([this, w] {
                run(w);
                std::lock_guard lock(mutex_);
                if (--running_ == 0) finished_.notify_all();
            });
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
        QThreadPool* pool = QThreadPool::globalInstance();
        pool->setMaxThreadCount(std::max(1, pool->maxThreadCount() - lanes_));
        for (auto& [i, f] : ready_) av_frame_free(&f);
        for (AVFrame* f : free_) av_frame_free(&f);
    }

    // The converted frame `index` (frames are taken in order); waits for
    // it. Give it back with recycle(). Returns null when the signal was
    // aborted meanwhile.
    AVFrame* take(int index) {
        std::unique_lock lock(mutex_);
        std::optional<std::chrono::steady_clock::time_point> since;
        for (;;) {
            auto it = ready_.find(index);
            if (it != ready_.end()) {
                AVFrame* frame = it->second;
                ready_.erase(it);
                if (since) waited_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - *since).count();
                return frame;
            }
            if (error_) std::rethrow_exception(error_);
            if (options_.signal && options_.signal->aborted()) return nullptr;
            if (!since) since = std::chrono::steady_clock::now();
            readyCv_.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

    void recycle(AVFrame* frame) {
        {
            std::lock_guard lock(mutex_);
            free_.push_back(frame);
            taken_ += 1;
        }
        space_.notify_all();
    }

    // CPU seconds the drawing threads have spent so far, and the seconds
    // the encoder spent waiting for frames.
    double drawingCpuSeconds() {
        std::lock_guard lock(mutex_);
        double sum = 0;
        for (clockid_t c : clocks_) sum += cpuSeconds(c);
        return sum;
    }
    double encoderWaitSeconds() {
        std::lock_guard lock(mutex_);
        return waited_;
    }
    int activeThreads() {
        std::lock_guard lock(mutex_);
        return active_;
    }
    // The most drawing threads the export may use (lanes_ never changes).
    int lanes() const { return lanes_; }
    void setActiveThreads(int n) {
        {
            std::lock_guard lock(mutex_);
            active_ = std::clamp(n, 1, lanes_);
        }
        space_.notify_all();
    }

private:
    bool mayTake(int w) const {
        return w < active_ && next_ < frames_ && next_ - taken_ < framesAheadPerThread * active_;
    }

    void run(int w) {
        clockid_t clock;
        if (pthread_getcpuclockid(pthread_self(), &clock) == 0) {
            std::lock_guard lock(mutex_);
            clocks_.push_back(clock);
        }
        try {
            std::unique_ptr<ExportRenderer> renderer;
            std::unique_ptr<FrameConverter> converter;
            for (;;) {
                int i = 0;
                AVFrame* frame = nullptr;
                {
                    std::unique_lock lock(mutex_);
                    space_.wait(lock, [&] { return stopping_ || error_ || next_ >= frames_ || mayTake(w); });
                    if (stopping_ || error_ || next_ >= frames_) return;
                    i = next_++;
                    if (!free_.empty()) {
                        frame = free_.back();
                        free_.pop_back();
                    }
                }
                if (options_.signal && options_.signal->aborted()) return;
                if (!renderer) {
                    // Made on first use: threads that never draw cost nothing.
                    renderer = options_.makeRenderer(size_);
                    if (!renderer) throw ExportError("The export couldn't draw its frames.");
                    converter = std::make_unique<FrameConverter>(size_.width, size_.height, options_.transparent);
                }
                if (!frame) frame = converter->allocateFrame();
                try {
                    const double t = exportFrameTimeMs(i, options_.fps);
                    renderer->prepare(t);
                    renderer->renderAt(t, {options_.transparent});
                    converter->convert(renderer->canvas(), frame);
                } catch (...) {
                    av_frame_free(&frame);
                    throw;
                }
                {
                    std::lock_guard lock(mutex_);
                    ready_.emplace(i, frame);
                }
                readyCv_.notify_all();
            }
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                if (!error_) error_ = std::current_exception();
            }
            readyCv_.notify_all();
            space_.notify_all();
        }
    }

    const VideoExportOptions& options_;
    ExportSize size_;
    int frames_;
    int lanes_;
    int active_;
    std::mutex mutex_;
    std::condition_variable readyCv_;
    std::condition_variable space_;
    std::condition_variable finished_;
    std::map<int, AVFrame*> ready_;
    std::vector<AVFrame*> free_;
    std::exception_ptr error_;
    int next_ = 0;   // the next frame to draw
    int taken_ = 0;  // the frame the encoder takes (or took) last
    std::vector<clockid_t> clocks_;  // of the drawing threads
    double waited_ = 0;               // by the encoder, for frames
    int running_ = 0;
    bool stopping_ = false;
};

// Re-weighs the drawing threads from what the export spent since the last
// look: every `balanceEvery` frames, once the first frames are through.
// Drawing gets its share of the cores by CPU time; when the encoder still
// had to wait for frames, one thread more than the share.
class ThreadBalancer {
public:
    explicit ThreadBalancer(DrawingPipeline& pipeline) : pipeline_(pipeline) {}

    void frameEncoded(int done) {
        if (done < warmUpFrames || (done - warmUpFrames) % balanceEvery != 0) return;
        const double process = processCpuSeconds();
        const double drawing = pipeline_.drawingCpuSeconds();
        const double waited = pipeline_.encoderWaitSeconds();
        const auto now = std::chrono::steady_clock::now();
        if (started_) {
            const int frames = done - lastDone_;
            const double draw = (drawing - lastDrawing_) / frames;
            const double rest = std::max(0.0, (process - lastProcess_) - (drawing - lastDrawing_)) / frames;
            const double wall = std::chrono::duration<double>(now - lastTime_).count();
            int n = balancedDrawingThreads(draw, rest, machineCores(), pipeline_.lanes());
            const int active = pipeline_.activeThreads();
            if (wall > 0 && (waited - lastWaited_) / wall > 0.1) n = std::max(n, active + 1);
            pipeline_.setActiveThreads(n);
        }
        started_ = true;
        lastProcess_ = process;
        lastDrawing_ = drawing;
        lastWaited_ = waited;
        lastTime_ = now;
        lastDone_ = done;
    }

    static constexpr int warmUpFrames = 6;
    static constexpr int balanceEvery = 12;

private:
    DrawingPipeline& pipeline_;
    bool started_ = false;
    double lastProcess_ = 0, lastDrawing_ = 0, lastWaited_ = 0;
    std::chrono::steady_clock::time_point lastTime_;
    int lastDone_ = 0;
};

}  // namespace

int balancedDrawingThreads(double drawCpuPerFrame, double encodeCpuPerFrame, int cores, int maxThreads) {
    maxThreads = std::max(1, maxThreads);
    if (!(drawCpuPerFrame > 0)) return 1;
    if (!(encodeCpuPerFrame > 0)) return maxThreads;
    const double share = drawCpuPerFrame / (drawCpuPerFrame + encodeCpuPerFrame);
    return std::clamp(static_cast<int>(std::ceil(share * std::max(1, cores) - 1e-9)), 1, maxThreads);
}

namespace {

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
        // A given thread count is kept; otherwise it starts at a third of
        // the cores and follows what drawing and encoding spend.
        const bool fixed = options.drawingThreads > 0;
        const int maxThreads = std::clamp(fixed ? options.drawingThreads : machineCores() - 1, 1, std::min(frames, 16));
        const int threads = fixed ? maxThreads : std::clamp(machineCores() / 3, 1, maxThreads);
        {
            DrawingPipeline pipeline(drawOptions, size, frames, maxThreads, threads);
            ThreadBalancer balancer(pipeline);
            for (int i = 0; i < frames; ++i) {
                if (aborted(options)) throw ExportCancelledError();
                AVFrame* frame = pipeline.take(i);
                if (!frame) throw ExportCancelledError();
                try {
                    output.addVideoFrame(frame, i);
                } catch (...) {
                    pipeline.recycle(frame);
                    throw;
                }
                pipeline.recycle(frame);
                if (!fixed) balancer.frameEncoded(i + 1);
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
