// Time to find the beats of a three-minute song (44.1 kHz stereo, mixed to
// mono at 22050 Hz before the analysis).

#include "media/beats.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

using namespace tovasco::engine;

namespace {

// Synthesizes two identical channels with a 440 Hz tone, a 10 ms pulse every half second (120
// beats per minute) and faint noise. This happens once before timing; the loop then times the mono
// mix and the analysis together.
std::vector<std::vector<float>> song(double seconds, double rate) {
    std::vector<std::vector<float>> ch(2, std::vector<float>(static_cast<size_t>(seconds * rate)));
    std::uint32_t s = 7;
    for (size_t i = 0; i < ch[0].size(); ++i) {
        // Unsigned overflow wraps, so the fixed seed repeats the same noise. The upper 24 bits,
        // scaled below, give about ±0.025.
        s = s * 1664525u + 1013904223u;
        const double t = i / rate;
        const double beat = std::fmod(t, 0.5) < 0.01 ? 0.8 : 0.0;
        const float v = static_cast<float>(0.2 * std::sin(t * 440 * 6.283) + beat + ((s >> 8) / 16777216.0 - 0.5) * 0.05);
        ch[0][i] = v;
        ch[1][i] = v;
    }
    return ch;
}

void BM_AnalyzeThreeMinuteSong(benchmark::State& state) {
    const auto channels = song(180, 44100);
    for (auto _ : state) {
        MonoSound mono = mixToMono(channels, 44100);
        benchmark::DoNotOptimize(analyzeBeats(mono.samples, mono.sampleRate));
    }
}
BENCHMARK(BM_AnalyzeThreeMinuteSong)->Unit(benchmark::kMillisecond);

}  // namespace
