// Mixing cost of the audio engine per second of sound: three clips and one
// video soundtrack playing at once, each with a fade envelope.

#include "media/audio_engine.h"

#include <benchmark/benchmark.h>

using namespace tovasco::engine;

namespace {

void BM_MixOneSecondOfFourSources(benchmark::State& state) {
    auto buffer = std::make_shared<AudioBuffer>();
    buffer->samples.assign(static_cast<size_t>(audioSampleRate) * 2 * 600, 0.25f);
    std::vector<float> out(1024 * 2);
    for (auto _ : state) {
        state.PauseTiming();
        AudioEngine engine(makeManualBackend());
        engine.resume();
        for (int i = 0; i < 4; ++i) engine.play(buffer, 0, i * 3.0, 2.0, {{0, 0}, {0.5, 1}, {1.5, 1}, {2, 0}});
        state.ResumeTiming();
        for (int done = 0; done < audioSampleRate; done += 1024) engine.render(out.data(), 1024);
    }
    state.SetLabel("per second of sound");
}
BENCHMARK(BM_MixOneSecondOfFourSources)->Unit(benchmark::kMicrosecond);

}  // namespace
