/*
 * Estimates the tempo and beat times of decoded sound and stores them on audio clips.
 * analyzeClipBeats() runs beatsForBuffer() on a worker thread, which mixes the sound to mono,
 * analyses it and caches the result per buffer; the result then returns to the owner's thread and
 * is written to the project. Stored beats count from the start of the sound, and clipBeatTimes()
 * moves them to project time. The cache is shared between threads and used only under its mutex.
 */
#include "media/beats.h"

#include "base/numbers.h"

#include "document/audio_clips.h"
#include "document/history.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrent>
#include <map>
#include <mutex>
#include <algorithm>
#include <cmath>

namespace tovasco::engine {

using base::roundHalfUp;

// Averages all channels and, above 32000 Hz, each pair of neighbouring samples too: 48 kHz stereo
// becomes 24 kHz with a divisor of 4. The first channel sets the length, and an odd last sample is
// dropped.
MonoSound mixToMono(const std::vector<std::vector<float>>& channels, double sampleRate) {
    MonoSound out;
    if (channels.empty()) return out;
    const int r = sampleRate > 32000 ? 2 : 1;
    const size_t n = channels[0].size() / static_cast<size_t>(r);
    out.samples.resize(n);
    const double divisor = static_cast<double>(channels.size()) * r;
    for (size_t t = 0; t < n; ++t) {
        double sum = 0;
        for (const auto& ch : channels)
            for (int i = 0; i < r; ++i) {
                const size_t at = t * static_cast<size_t>(r) + static_cast<size_t>(i);
                // A shorter channel counts as silence past its end, while the divisor stays the
                // same.
                if (at < ch.size()) sum += ch[at];
            }
        out.samples[t] = static_cast<float>(sum / divisor);
    }
    out.sampleRate = sampleRate / r;
    return out;
}

// Works in steps: energy per window, onset strength, the best repeat distance, its phase, then
// tracking beat by beat. Sound that is too short or has no clear onsets gives an empty result.
BeatAnalysis analyzeBeats(const std::vector<float>& x, double rate) {
    const BeatAnalysis none;
    constexpr int W = beatWindowSize, H = beatHopSize;
    // The size check also keeps the unsigned subtraction below from wrapping.
    if (rate <= 0 || x.size() < static_cast<size_t>(W)) return none;
    const int N = static_cast<int>((x.size() - W) / H) + 1;
    if (N < 8) return none;
    // Milliseconds from one window to the next; it converts between tempo and distances in
    // windows.
    const double h = static_cast<double>(H) / rate * 1000.0;

    std::vector<double> E(static_cast<size_t>(N));
    for (int k = 0; k < N; ++k) {
        double sum = 0;
        for (int i = 0; i < W; ++i) {
            const double v = x[static_cast<size_t>(k) * H + static_cast<size_t>(i)];
            sum += v * v;
        }
        E[size_t(k)] = sum / W;
    }
    // Onset strength is the rise of the log energy, so quiet and loud passages count alike: from
    // 0.01 to 0.04 gives 1.39, as does 0.0001 to 0.0004. Falls count as 0, and the small constant
    // keeps the logarithm finite in silence.
    std::vector<double> F(static_cast<size_t>(N), 0.0);
    for (int k = 1; k < N; ++k)
        F[size_t(k)] = std::max(0.0, std::log(1e-10 + E[size_t(k)]) - std::log(1e-10 + E[size_t(k) - 1]));

    const int m = std::max(1, static_cast<int>(roundHalfUp(500.0 / h)));
    std::vector<double> O(static_cast<size_t>(N));
    double running = 0, P = 0;
    for (int k = 0; k < N; ++k) {
        running += F[size_t(k)];
        if (k >= m) running -= F[size_t(k - m)];
        // The mean covers the last m windows, or just those seen so far near the start.
        // Subtracting it leaves only onsets that stand out from their surroundings.
        const int count = std::min(k + 1, m);
        O[size_t(k)] = std::max(0.0, F[size_t(k)] - running / count);
        P = std::max(P, O[size_t(k)]);
    }
    // P is the strongest onset and later the scale for snapping; silence or a steady tone ends
    // here.
    if (P < 0.001) return none;

    auto at = [&](const std::vector<double>& v, long i) { return i < 0 || i >= N ? 0.0 : v[size_t(i)]; };
    // Smoothing lets onsets that are a window or two apart still match. The unsmoothed O is kept
    // for placing the beats exactly.
    std::vector<double> S(static_cast<size_t>(N));
    for (long k = 0; k < N; ++k)
        S[size_t(k)] = (at(O, k - 2) + 4 * at(O, k - 1) + 6 * O[size_t(k)] + 4 * at(O, k + 1) + at(O, k + 2)) / 16;

    // The fastest tempo gives the shortest lag. With 10 ms between windows, 120 bpm would be a lag
    // of 50.
    const int lo = std::max(1, static_cast<int>(std::floor(60000.0 / maxTempoBpm / h)));
    const int hi = std::min(N - 1, static_cast<int>(std::ceil(60000.0 / minTempoBpm / h)));
    if (hi <= lo) return none;
    // One lag more on each side is computed because the refinement below reads both neighbours of
    // the best lag.
    std::vector<double> A(static_cast<size_t>(hi + 2), 0.0);
    for (int L = lo - 1; L <= hi + 1; ++L) {
        if (L < 0 || L >= N) continue;
        double sum = 0;
        for (int j = 0; j + L < N; ++j) sum += S[size_t(j)] * S[size_t(j + L)];
        // Dividing by the number of products keeps long lags, which overlap less, comparable with
        // short ones.
        A[size_t(L)] = sum / (N - L);
    }
    const double c = 500.0 / h;
    int best = lo;
    double bestScore = -1;
    for (int L = lo; L <= hi; ++L) {
        // Favours lags near 500 ms, since a rhythm also repeats at double its period. A lag twice
        // or half as long keeps about 71% of its score.
        const double z = std::log2(L / c) / 1.2;
        const double score = A[size_t(L)] * std::exp(-0.5 * z * z);
        if (score > bestScore) {
            bestScore = score;
            best = L;
        }
    }
    if (bestScore <= 0) return none;

    // Parabolic refinement, kept within one lag of the best one (and at least
    // one window) so that tracking always moves forward.
    const double a = A[size_t(best - 1)], b = A[size_t(best + 1)], q = a - 2 * A[size_t(best)] + b;
    // With 6 and 8 beside a peak of 10 the period moves by +0.17 window. The peak was chosen by
    // weighted score, so the plain values need not bend downwards here; then the whole lag is
    // used.
    double T = q < 0 ? best + 0.5 * (a - b) / q : best;
    T = std::clamp(T, std::max(1.0, best - 1.0), best + 1.0);

    int phase = 0;
    double phaseSum = -1;
    for (int phi = 0; phi < static_cast<int>(std::ceil(T)); ++phi) {
        double sum = 0;
        // Each position is rounded from the fractional period, so errors do not add up. Rounding
        // may reach N, where at() gives 0.
        for (int i = 0; phi + i * T < N; ++i) sum += at(S, static_cast<long>(roundHalfUp(phi + i * T)));
        if (sum > phaseSum) {
            phaseSum = sum;
            phase = phi;
        }
    }

    const int R = std::max(1, static_cast<int>(roundHalfUp(0.15 * T)));
    // Looks for the strongest onset within 15% of a beat around k; on a tie k itself wins. Without
    // an onset above a tenth of P there is no result, and the caller keeps the predicted place.
    auto snap = [&](int k) -> std::optional<int> {
        int bestK = k;
        double bestO = at(O, k);
        for (int j = std::max(0, k - R); j <= std::min(N - 1, k + R); ++j) {
            if (j == k) continue;
            if (O[size_t(j)] > bestO) {
                bestO = O[size_t(j)];
                bestK = j;
            }
        }
        if (bestO > 0.1 * P) return bestK;
        return std::nullopt;
    };

    std::vector<std::pair<double, double>> pairs;
    std::vector<double> beatWindows;
    double p = snap(phase).value_or(phase);
    while (p < N) {
        const int k = static_cast<int>(roundHalfUp(p));
        auto s = snap(k);
        double beat = s ? *s : k;
        // A beat never lands on or before the previous one.
        if (!beatWindows.empty() && beat <= beatWindows.back()) {
            beat = k;
            s.reset();
        }
        // Only beats with a real onset enter the fit, but their index counts the predicted ones
        // too, so gaps keep their true width.
        if (s) pairs.emplace_back(static_cast<double>(beatWindows.size()), beat);
        beatWindows.push_back(beat);
        // Predicting from the snapped beat follows a drifting tempo; through quiet parts the plain
        // period carries on.
        p = beat + T;
    }

    double Tfit = T;
    // The slope of a least-squares line gives windows per beat and evens out the whole-window
    // positions: beats 0, 1, 2 and 4 at windows 10, 60, 110 and 210 give 50.
    if (pairs.size() >= 4) {
        double mi = 0, mb = 0;
        for (auto& [i, bw] : pairs) {
            mi += i;
            mb += bw;
        }
        mi /= pairs.size();
        mb /= pairs.size();
        double num = 0, den = 0;
        for (auto& [i, bw] : pairs) {
            num += (i - mi) * (bw - mb);
            den += (i - mi) * (i - mi);
        }
        if (den > 0) Tfit = num / den;
    }

    BeatAnalysis out;
    for (double bw : beatWindows) {
        const double ms = roundHalfUp(bw * h + 768.0 / rate * 1000.0);
        if (out.beats.empty() || out.beats.back() != ms) out.beats.push_back(ms);
    }
    // Rounds to a tenth: a beat of 500.5 ms gives 1199 tenths, or 119.9 bpm.
    out.bpm = roundHalfUp(600000.0 / (Tfit * h)) / 10.0;
    return out;
}

QFuture<BeatAnalysis> detectBeats(std::vector<float> samples, double sampleRate) {
    return QtConcurrent::run([samples = std::move(samples), sampleRate] { return analyzeBeats(samples, sampleRate); });
}

namespace {

struct CacheEntry {
    // Weak, so that the cache does not keep sounds in memory.
    std::weak_ptr<const AudioBuffer> sound;
    BeatAnalysis analysis;
};

std::mutex& cacheMutex() {
    static std::mutex m;
    return m;
}

std::map<const AudioBuffer*, CacheEntry>& cache() {
    static std::map<const AudioBuffer*, CacheEntry> c;
    return c;
}

MonoSound monoOf(const AudioBuffer& sound) {
    std::vector<std::vector<float>> channels(audioChannels, std::vector<float>(sound.frames()));
    for (size_t i = 0; i < sound.frames(); ++i)
        for (int c = 0; c < audioChannels; ++c) channels[size_t(c)][i] = sound.samples[i * audioChannels + size_t(c)];
    return mixToMono(channels, audioSampleRate);
}

}  // namespace

BeatAnalysis beatsForBuffer(const AudioBufferPtr& sound) {
    if (!sound) return {};
    {
        std::lock_guard lock(cacheMutex());
        auto it = cache().find(sound.get());
        // A new buffer may get the address of a freed one, so the entry counts only if it still
        // refers to this very sound.
        if (it != cache().end() && it->second.sound.lock() == sound) return it->second.analysis;
    }
    // The analysis runs without the lock, so other sounds are not held up. Two threads may analyse
    // the same buffer; the later one just overwrites the entry.
    const MonoSound mono = monoOf(*sound);
    BeatAnalysis analysis = analyzeBeats(mono.samples, mono.sampleRate);
    std::lock_guard lock(cacheMutex());
    std::erase_if(cache(), [](const auto& e) { return e.second.sound.expired(); });
    cache()[sound.get()] = CacheEntry{sound, analysis};
    return analysis;
}

// Returns false when the clip no longer exists, as it may have been deleted while the analysis
// ran.
bool storeClipBeats(model::ProjectStore& store, const QString& clipId, const BeatAnalysis& analysis) {
    if (!model::audioClipById(*store.project(), clipId)) return false;
    store.apply([&](model::Project& p) {
        const model::ProjectPtr current = std::make_shared<const model::Project>(p);
        p = *model::editAudioClip(current, clipId, [&](model::AudioClip& c) {
            // More would be dropped whole when the project is opened again.
            const std::size_t kept = std::min(analysis.beats.size(), maxClipBeats);
            c.beats = std::vector<double>(analysis.beats.begin(), analysis.beats.begin() + static_cast<long>(kept));
            // A tempo that is not between 0 and 1000, both exclusive, is stored as none; the beats
            // are kept.
            c.bpm = analysis.bpm && *analysis.bpm > 0 && *analysis.bpm < 1000 ? analysis.bpm : std::nullopt;
        });
    });
    return true;
}

void clearClipBeats(model::ProjectStore& store, const QString& clipId) {
    const model::AudioClip* clip = model::audioClipById(*store.project(), clipId);
    // With nothing to clear, the store is not touched.
    if (!clip || (!clip->beats && !clip->bpm)) return;
    store.apply([&](model::Project& p) {
        const model::ProjectPtr current = std::make_shared<const model::Project>(p);
        p = *model::editAudioClip(current, clipId, [](model::AudioClip& c) {
            c.beats.reset();
            c.bpm.reset();
        });
    });
}

// `done` is called at once with nothing when there is no sound, otherwise later on the owner's
// thread. The store is held by reference and must outlive `owner`.
void analyzeClipBeats(model::ProjectStore& store, QObject* owner, const QString& clipId,
                      const std::function<AudioBufferPtr(const QString& assetId)>& getSource,
                      std::function<void(std::optional<BeatAnalysis>)> done) {
    const model::AudioClip* clip = model::audioClipById(*store.project(), clipId);
    AudioBufferPtr sound = clip && getSource ? getSource(clip->assetId) : nullptr;
    if (!sound) {
        done(std::nullopt);
        return;
    }
    // The captured pointer keeps the sound alive even if its asset is removed meanwhile.
    auto future = QtConcurrent::run([sound] { return beatsForBuffer(sound); });
    // Owned by `owner`: once it is gone, so is the watcher, and nothing
    // reaches the store.
    auto* watcher = new QFutureWatcher<BeatAnalysis>(owner);
    QObject::connect(watcher, &QFutureWatcher<BeatAnalysis>::finished, watcher, [&store, watcher, clipId, done] {
        const BeatAnalysis analysis = watcher->result();
        watcher->deleteLater();
        if (storeClipBeats(store, clipId, analysis)) done(analysis);
        else done(std::nullopt);
    });
    // Set after connecting, so that a quick finish is not missed.
    watcher->setFuture(future);
}

std::vector<double> clipBeatTimes(const model::AudioClip& clip) {
    std::vector<double> out;
    if (!clip.beats) return out;
    // A clip at 10000 ms, trimmed by 2000 and 4000 long, puts beat 2500 at 10500; a beat at 6000
    // falls just outside.
    for (double t : *clip.beats)
        if (clip.trimStartMs <= t && t < clip.trimStartMs + clip.durationMs)
            out.push_back(clip.startMs + t - clip.trimStartMs);
    return out;
}

std::vector<double> projectBeatTimes(const std::vector<model::AudioClip>& clips) {
    std::vector<double> out;
    for (const auto& c : clips) {
        if (c.muted) continue;
        auto t = clipBeatTimes(c);
        out.insert(out.end(), t.begin(), t.end());
    }
    // Clips may overlap or come in any order, so the joined list is sorted. Equal times from
    // different clips all stay.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace tovasco::engine
