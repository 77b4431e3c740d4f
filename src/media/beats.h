#pragma once
// Beat and tempo detection of a sound: onsets from energy flux, tempo by
// autocorrelation with a preference for 120 BPM, beats tracked along the
// sound at that period and snapped to nearby onsets.

#include "document/history.h"
#include "document/records.h"
#include "media/audio_engine.h"

#include <QFuture>
#include <optional>
#include <vector>

namespace tovasco::engine {

inline constexpr int beatWindowSize = 1024;
inline constexpr int beatHopSize = 512;
inline constexpr double minTempoBpm = 60;
inline constexpr double maxTempoBpm = 180;
// What a clip keeps: the project file holds at most this many beats per clip.
inline constexpr std::size_t maxClipBeats = 20000;

struct BeatAnalysis {
    std::vector<double> beats;  // whole ms from the start of the sound, ascending, distinct
    std::optional<double> bpm;  // one decimal; nothing when no clear beat was found
    bool operator==(const BeatAnalysis&) const = default;
};

struct MonoSound {
    std::vector<float> samples;
    double sampleRate = 0;
};

// Mixes channels to mono, halving the rate above 32000 Hz.
MonoSound mixToMono(const std::vector<std::vector<float>>& channels, double sampleRate);

BeatAnalysis analyzeBeats(const std::vector<float>& samples, double sampleRate);

// Runs the analysis on a worker thread, on a copy of the samples.
QFuture<BeatAnalysis> detectBeats(std::vector<float> samples, double sampleRate);

// The analysis of a decoded sound, cached for the life of the sound.
BeatAnalysis beatsForBuffer(const AudioBufferPtr& sound);

// Stores an analysis on a clip in one undoable change (at most the first
// `maxClipBeats` beats, and the tempo only when it is above 0 and below 1000,
// as a project file keeps them); false when the clip is gone.
bool storeClipBeats(model::ProjectStore& store, const QString& clipId, const BeatAnalysis& analysis);
// Removes a clip's beats and tempo in one undoable change.
void clearClipBeats(model::ProjectStore& store, const QString& clipId);
// Analyses the sound of a clip in the background and stores the result in
// `store` on the calling thread's event loop; `done` gets nothing when the
// clip or its sound is gone (also when the clip was deleted during the
// analysis). `owner` (the window the store belongs to) bounds the analysis:
// once it is destroyed, neither the store nor `done` is reached.
void analyzeClipBeats(model::ProjectStore& store, QObject* owner, const QString& clipId,
                      const std::function<AudioBufferPtr(const QString& assetId)>& getSource,
                      std::function<void(std::optional<BeatAnalysis>)> done);

// The project times of a clip's beats inside its used part.
std::vector<double> clipBeatTimes(const model::AudioClip& clip);
// The beat times of every clip that is not muted, sorted.
std::vector<double> projectBeatTimes(const std::vector<model::AudioClip>& clips);

}  // namespace tovasco::engine
