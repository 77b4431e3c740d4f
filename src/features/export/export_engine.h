#pragma once
// The export engine shared by every exporter: frame counts and times, the
// output size of video, the mix-down of the timeline's sound, the codec
// probes and the errors every exporter raises.

#include "document/audio_clips.h"
#include "document/records.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tovasco::engine {

inline constexpr int exportSampleRate = 48000;
inline constexpr int maxVideoExportEdge = 3840;
inline constexpr int exportVideoFrameMaxEdge = 3840;
inline constexpr double decoderRestartBackSec = 0.0005;
inline constexpr double decoderRestartAheadSec = 2;
inline constexpr int keyFrameIntervalSec = 2;

// An error whose message is one user-facing sentence.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    virtual const char* name() const { return "Error"; }
};

// Raised by every exporter when its signal is aborted; callers return to the
// idle state quietly.
class ExportCancelledError : public ExportError {
public:
    ExportCancelledError() : ExportError("Export cancelled") {}
    const char* name() const override { return "ExportCancelledError"; }
};

// The encoder can't produce one item's size; batch exports skip that item.
class SizeNotSupportedError : public ExportError {
public:
    using ExportError::ExportError;
    const char* name() const override { return "SizeNotSupportedError"; }
};

// The abort signal of one export; may be set from any thread.
class ExportSignal {
public:
    void abort() { aborted_.store(true); }
    bool aborted() const { return aborted_.load(); }

private:
    std::atomic<bool> aborted_{false};
};

struct ExportSize {
    int width = 0;
    int height = 0;
    bool operator==(const ExportSize&) const = default;
};

int exportFrameCount(double durationMs, double fps);
double exportFrameTimeMs(int index, double fps);
ExportSize videoExportSize(const model::Canvas& canvas, double scale);

// ---------------------------------------------------------------- sound

// A decoded sound: one or two channels of float samples at its own rate.
struct AudioSourceBuffer {
    int sampleRate = exportSampleRate;
    std::vector<std::vector<float>> channels;
    size_t length() const { return channels.empty() ? 0 : channels[0].size(); }
};

// The decoded sound of an asset (an audio asset, or a video's sound), or null.
using AudioSourceLookup = std::function<const AudioSourceBuffer*(const QString& assetId)>;

struct MixedAudio {
    int sampleRate = exportSampleRate;
    std::vector<float> left;
    std::vector<float> right;
};

// `clips` is the project's sound view: its clips plus those of its video
// sound (withVideoSound).
bool hasAudibleSound(const std::vector<model::AudioClip>& clips, double durationMs, const AudioSourceLookup& getSource);
std::optional<MixedAudio> mixDownAudio(const std::vector<model::AudioClip>& clips, double durationMs,
                                       int sampleRate, const AudioSourceLookup& getSource);

// ---------------------------------------------------------------- codec probes

// A codec id per container, or none.
struct CodecSupport {
    std::optional<QString> mp4;
    std::optional<QString> webm;
};

CodecSupport probeVideoCodecs(ExportSize size, int fps);
bool probeTransparentWebm(ExportSize size, int fps);
CodecSupport probeAudioCodecs();

QString videoMimeByFormat(const QString& format);

}  // namespace tovasco::engine
