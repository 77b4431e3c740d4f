#pragma once
// The one audio engine of the editor: decoded sounds (48 kHz stereo float)
// scheduled at times of the engine's own clock, each with an offset, a length
// and a gain envelope of linear ramps, mixed on the audio thread and played
// through the system's audio output. Without an audio device the engine runs
// against a silent clock at real speed, reports that sound is unavailable,
// and everything else behaves the same.

#include "base/signal.h"

#include <QElapsedTimer>
#include <QObject>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class QTimer;

namespace tovasco::engine {

inline constexpr int audioSampleRate = 48000;
inline constexpr int audioChannels = 2;

// Interleaved stereo float samples at 48 kHz.
struct AudioBuffer {
    std::vector<float> samples;
    size_t frames() const { return samples.size() / audioChannels; }
    double durationSeconds() const { return static_cast<double>(frames()) / audioSampleRate; }
};
using AudioBufferPtr = std::shared_ptr<const AudioBuffer>;

// A gain breakpoint on the engine's clock; gains are linear between points,
// the first value before the first point and the last after the last.
struct GainPoint {
    double timeSeconds = 0;
    double gain = 1;
};

class AudioEngine;

// Where mixed sound goes. The engine asks its backend to start pulling; the
// backend calls AudioEngine::render from its thread.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual bool start(AudioEngine& engine) = 0;  // false: no device
    virtual void stop() = 0;
    virtual bool isSilent() const = 0;
};

// Pulls at real speed into nowhere: the clock runs, nothing is heard.
std::unique_ptr<AudioBackend> makeSilentBackend();
// The system's default output through QAudioSink, or nothing without a device.
std::unique_ptr<AudioBackend> makeSystemBackend();
// Renders only when the owner calls AudioEngine::render (tests, offline mixing).
std::unique_ptr<AudioBackend> makeManualBackend();

class AudioEngine {
public:
    enum class State { Suspended, Running, Closed };
    using SourceId = std::uint64_t;

    // Without a backend: the system output, falling back to the silent clock.
    explicit AudioEngine(std::unique_ptr<AudioBackend> backend = nullptr);
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Seconds of sound consumed since the engine started running.
    double currentTime() const;
    State state() const { return state_.load(); }
    bool soundAvailable() const { return soundAvailable_; }
    void resume();
    void suspend();
    void close();

    // Plays `duration` seconds of the buffer from `offset` seconds into it,
    // starting at engine time `when`.
    SourceId play(AudioBufferPtr buffer, double when, double offset, double duration,
                  std::vector<GainPoint> envelope = {});
    void stop(SourceId id);
    void stopAll();
    size_t activeSources() const;

    struct SourceInfo {
        SourceId id;
        double startSeconds;
        double offsetSeconds;
        double durationSeconds;
    };
    // The scheduled sources, for inspection.
    std::vector<SourceInfo> sources() const;

    // Mixes the next `frames` stereo frames into `out` (interleaved) and
    // advances the clock. Called by the backend; also usable directly with
    // the manual backend.
    void render(float* out, size_t frames);

    base::Signal<State> stateChanged;

private:
    struct Source {
        SourceId id;
        AudioBufferPtr buffer;
        std::int64_t startFrame;   // engine frame of the first sample
        std::int64_t offsetFrame;  // first frame inside the buffer
        std::int64_t length;       // frames to play
        std::vector<GainPoint> envelope;
    };
    static double gainAt(const std::vector<GainPoint>& env, double seconds);

    std::unique_ptr<AudioBackend> backend_;
    bool soundAvailable_ = false;
    std::atomic<State> state_{State::Suspended};
    std::atomic<std::int64_t> framesRendered_{0};
    mutable std::mutex mutex_;
    std::vector<Source> sources_;
    SourceId nextId_ = 0;
};

}  // namespace tovasco::engine
