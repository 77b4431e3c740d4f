/*
 * Mixes scheduled sounds into stereo blocks and keeps time by counting the frames it has produced.
 * resume() starts a backend, which pulls blocks through render(); each block adds up the
 * overlapping sources, is clamped, and then moves framesRendered_ on. That counter is the clock
 * behind currentTime(), and the start times and envelopes given to play() refer to it. The list of
 * sources is shared between the calling thread and the rendering one, so each access holds mutex_.
 */
#include "media/audio_engine.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace tovasco::engine {

namespace {

// Starting succeeds without pulling anything, so the clock stands still until the owner calls
// render() itself.
class ManualBackend final : public AudioBackend {
public:
    bool start(AudioEngine&) override { return true; }
    void stop() override {}
    bool isSilent() const override { return true; }
};

// Renders at wall-clock speed on a timer so that the clock and the sources'
// ends behave as if sound were playing.
class SilentBackend final : public AudioBackend {
public:
    // The timer is made once and reused after a suspend. It fires through the event loop of the
    // thread that made it.
    bool start(AudioEngine& engine) override {
        engine_ = &engine;
        if (!timer_) {
            timer_ = std::make_unique<QTimer>();
            timer_->setTimerType(Qt::PreciseTimer);
            timer_->setInterval(10);
            QObject::connect(timer_.get(), &QTimer::timeout, [this] { pump(); });
        }
        // Elapsed time and done_ restart together; otherwise the first tick after a suspend would
        // render the whole pause at once.
        clock_.start();
        done_ = 0;
        timer_->start();
        return true;
    }
    void stop() override {
        if (timer_) timer_->stop();
    }
    bool isSilent() const override { return true; }

private:
    void pump() {
        // The frames due come from the total elapsed time, not from the number of ticks, so late
        // ticks add no drift: 10 ms gives 480 frames, and a tick at 25 ms brings the total to
        // 1200.
        const std::int64_t due = clock_.nsecsElapsed() * audioSampleRate / 1000000000LL;
        std::int64_t todo = due - done_;
        while (todo > 0) {
            // Blocks of at most 4096 frames bound the scratch buffer. A stall of 200 ms is caught
            // up as 4096, 4096 and 1408 frames.
            const size_t n = static_cast<size_t>(std::min<std::int64_t>(todo, 4096));
            scratch_.resize(n * audioChannels);
            engine_->render(scratch_.data(), n);
            done_ += static_cast<std::int64_t>(n);
            todo -= static_cast<std::int64_t>(n);
        }
    }
    AudioEngine* engine_ = nullptr;
    std::unique_ptr<QTimer> timer_;
    QElapsedTimer clock_;
    std::int64_t done_ = 0;
    std::vector<float> scratch_;
};

class MixDevice final : public QIODevice {
public:
    // The sink reads from an open device, so the device opens itself before it is handed over.
    explicit MixDevice(AudioEngine& engine) : engine_(engine) { open(QIODevice::ReadOnly); }
    qint64 readData(char* data, qint64 maxlen) override {
        // Only whole frames of 8 bytes are delivered: a request for 1001 bytes yields 125 frames,
        // or 1000 bytes.
        const size_t frames = static_cast<size_t>(maxlen) / (sizeof(float) * audioChannels);
        if (frames == 0) return 0;
        engine_.render(reinterpret_cast<float*>(data), frames);
        return static_cast<qint64>(frames * sizeof(float) * audioChannels);
    }
    qint64 writeData(const char*, qint64) override { return -1; }
    bool isSequential() const override { return true; }
    // Sound is mixed on demand and gaps come out as silence, so there is always something to read
    // and a constant is enough.
    qint64 bytesAvailable() const override { return 1 << 16; }

private:
    AudioEngine& engine_;
};

class SystemBackend final : public AudioBackend {
public:
    // False sends resume() to the silent backend. Nothing here converts samples, so a device that
    // does not take 48 kHz stereo float is refused as well.
    bool start(AudioEngine& engine) override {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return false;
        QAudioFormat format;
        format.setSampleRate(audioSampleRate);
        format.setChannelCount(audioChannels);
        format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format)) return false;
        // On a restart this destroys the old sink while the device it reads from still exists; the
        // device is replaced afterwards.
        sink_ = std::make_unique<QAudioSink>(device, format);
        device_ = std::make_unique<MixDevice>(engine);
        sink_->start(device_.get());
        if (sink_->error() != QAudio::NoError) {
            sink_.reset();
            device_.reset();
            return false;
        }
        return true;
    }
    void stop() override {
        if (sink_) sink_->stop();
    }
    bool isSilent() const override { return false; }

private:
    std::unique_ptr<QAudioSink> sink_;
    std::unique_ptr<MixDevice> device_;
};

}  // namespace

std::unique_ptr<AudioBackend> makeSilentBackend() { return std::make_unique<SilentBackend>(); }
std::unique_ptr<AudioBackend> makeSystemBackend() { return std::make_unique<SystemBackend>(); }
std::unique_ptr<AudioBackend> makeManualBackend() { return std::make_unique<ManualBackend>(); }

AudioEngine::AudioEngine(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
    if (!backend_) backend_ = makeSystemBackend();
}

// Members are destroyed in reverse order, so sources_ and mutex_ go before backend_. The backend
// has to stop pulling first.
AudioEngine::~AudioEngine() {
    if (backend_) backend_->stop();
}

// Counts frames handed to the backend, not frames heard: 24000 frames are 0.5 s. The value holds
// still while suspended.
double AudioEngine::currentTime() const {
    return static_cast<double>(framesRendered_.load()) / audioSampleRate;
}

// Does nothing when already running, and a closed engine cannot be resumed.
void AudioEngine::resume() {
    if (state_ == State::Running || state_ == State::Closed) return;
    bool started = backend_->start(*this);
    if (!started) {
        // No usable device: keep going on a silent clock.
        backend_ = makeSilentBackend();
        // The silent backend stays in place, so later resumes do not try the system output again.
        started = backend_->start(*this);
    }
    soundAvailable_ = started && !backend_->isSilent();
    state_ = State::Running;
    stateChanged.emit(State::Running);
}

// Sources and the frame count are kept, so a later resume() continues where the sound left off.
void AudioEngine::suspend() {
    if (state_ != State::Running) return;
    backend_->stop();
    state_ = State::Suspended;
    stateChanged.emit(State::Suspended);
}

void AudioEngine::close() {
    if (state_ == State::Closed) return;
    backend_->stop();
    stopAll();
    state_ = State::Closed;
    stateChanged.emit(State::Closed);
}

// Returns 0 when nothing was scheduled; real ids start at 1. A start time already past is allowed:
// render() skips the frames that were missed and the end stays where it was.
AudioEngine::SourceId AudioEngine::play(AudioBufferPtr buffer, double when, double offset, double duration,
                                        std::vector<GainPoint> envelope) {
    if (!buffer || duration <= 0) return 0;
    std::lock_guard lock(mutex_);
    const SourceId id = ++nextId_;
    // Times become whole frames: a start of 0.5 s, an offset of 1 s and a duration of 0.25 s give
    // 24000, 48000 and 12000.
    const auto startFrame = static_cast<std::int64_t>(std::llround(when * audioSampleRate));
    const auto offsetFrame = static_cast<std::int64_t>(std::llround(std::max(0.0, offset) * audioSampleRate));
    const auto length = static_cast<std::int64_t>(std::llround(duration * audioSampleRate));
    // gainAt() searches by halving and relies on this order.
    std::sort(envelope.begin(), envelope.end(),
              [](const GainPoint& a, const GainPoint& b) { return a.timeSeconds < b.timeSeconds; });
    sources_.push_back(Source{id, std::move(buffer), startFrame, offsetFrame, length, std::move(envelope)});
    return id;
}

// An id that is unknown, finished or 0 matches nothing and is ignored.
void AudioEngine::stop(SourceId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(sources_, [id](const Source& s) { return s.id == id; });
}

void AudioEngine::stopAll() {
    std::lock_guard lock(mutex_);
    sources_.clear();
}

// Counts waiting sources as well as sounding ones; a source leaves when it is stopped or when
// render() passes its end.
size_t AudioEngine::activeSources() const {
    std::lock_guard lock(mutex_);
    return sources_.size();
}

std::vector<AudioEngine::SourceInfo> AudioEngine::sources() const {
    std::lock_guard lock(mutex_);
    std::vector<SourceInfo> out;
    for (const Source& s : sources_)
        out.push_back({s.id, static_cast<double>(s.startFrame) / audioSampleRate,
                       static_cast<double>(s.offsetFrame) / audioSampleRate, static_cast<double>(s.length) / audioSampleRate});
    return out;
}

double AudioEngine::gainAt(const std::vector<GainPoint>& env, double t) {
    if (env.empty()) return 1;
    if (t <= env.front().timeSeconds) return env.front().gain;
    if (t >= env.back().timeSeconds) return env.back().gain;
    // The two checks above leave t strictly inside the envelope, so hi is neither the first point
    // nor the end, and lo is valid. With gain 0 at 1 s and gain 1 at 3 s, t = 1.5 gives 0.25.
    auto hi = std::upper_bound(env.begin(), env.end(), t,
                               [](double v, const GainPoint& p) { return v < p.timeSeconds; });
    auto lo = hi - 1;
    const double span = hi->timeSeconds - lo->timeSeconds;
    if (span <= 0) return hi->gain;
    return lo->gain + (hi->gain - lo->gain) * (t - lo->timeSeconds) / span;
}

// `out` must hold two floats per frame. It is cleared first because the sources are added onto it.
void AudioEngine::render(float* out, size_t frames) {
    std::memset(out, 0, frames * audioChannels * sizeof(float));
    const std::int64_t begin = framesRendered_.load();
    const std::int64_t end = begin + static_cast<std::int64_t>(frames);
    {
        std::lock_guard lock(mutex_);
        for (const Source& s : sources_) {
            // Only the overlap of block and source is mixed: a block of frames 1000 to 1512 and a
            // source of 200 frames from 1200 give 1200 to 1400.
            const std::int64_t from = std::max(begin, s.startFrame);
            const std::int64_t to = std::min(end, s.startFrame + s.length);
            const auto bufferFrames = static_cast<std::int64_t>(s.buffer->frames());
            for (std::int64_t f = from; f < to; ++f) {
                const std::int64_t at = s.offsetFrame + (f - s.startFrame);
                // Frames beyond the buffer stay silent, yet the source remains active until its
                // scheduled length is over.
                if (at < 0 || at >= bufferFrames) continue;
                const float g = static_cast<float>(gainAt(s.envelope, static_cast<double>(f) / audioSampleRate));
                const size_t o = static_cast<size_t>(f - begin) * audioChannels;
                out[o] += s.buffer->samples[size_t(at) * audioChannels] * g;
                out[o + 1] += s.buffer->samples[size_t(at) * audioChannels + 1] * g;
            }
        }
        // `end` is exclusive, so a source that ends exactly there has been mixed completely and
        // can go.
        std::erase_if(sources_, [end](const Source& s) { return s.startFrame + s.length <= end; });
    }
    // Clamping waits until all sources are summed, so loud parts may still cancel each other out.
    for (size_t i = 0; i < frames * audioChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    framesRendered_ += static_cast<std::int64_t>(frames);
}

}  // namespace tovasco::engine
