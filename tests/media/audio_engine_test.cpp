#include "media/audio_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace tovasco::engine;

namespace {

// A buffer whose left sample i is i / 1000 and right sample is 1.
AudioBufferPtr ramp(size_t frames) {
    auto b = std::make_shared<AudioBuffer>();
    b->samples.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        b->samples[i * 2] = static_cast<float>(i) / 1000.0f;
        b->samples[i * 2 + 1] = 1.0f;
    }
    return b;
}

std::vector<float> renderFrames(AudioEngine& e, size_t frames) {
    std::vector<float> out(frames * 2);
    e.render(out.data(), frames);
    return out;
}

}  // namespace

TEST(AudioEngine, SourcesStartAtTheirTimeAndOffset) {
    AudioEngine e(makeManualBackend());
    e.resume();
    // Starts 10 frames in, 100 frames into the buffer, for 5 frames.
    e.play(ramp(1000), 10.0 / audioSampleRate, 100.0 / audioSampleRate, 5.0 / audioSampleRate);
    auto out = renderFrames(e, 20);
    EXPECT_EQ(out[9 * 2], 0.0f);
    EXPECT_FLOAT_EQ(out[10 * 2], 0.1f);
    EXPECT_FLOAT_EQ(out[14 * 2], 0.104f);
    EXPECT_EQ(out[15 * 2], 0.0f);
    EXPECT_EQ(e.activeSources(), 0u);  // finished sources are dropped
    EXPECT_DOUBLE_EQ(e.currentTime(), 20.0 / audioSampleRate);
}

TEST(AudioEngine, GainRampsAndClamping) {
    AudioEngine e(makeManualBackend());
    e.resume();
    const double frame = 1.0 / audioSampleRate;
    e.play(ramp(100), 0, 0, 100 * frame, {{0, 0}, {10 * frame, 1}});
    e.play(ramp(100), 0, 0, 100 * frame, {{0, 1}});  // two sources: the right channel sums to 2
    auto out = renderFrames(e, 20);
    EXPECT_FLOAT_EQ(out[5 * 2 + 1], 1.0f);                 // 0.5 + 1, clamped at 1
    EXPECT_FLOAT_EQ(out[0 * 2 + 1], 1.0f);
    EXPECT_FLOAT_EQ(out[15 * 2], 0.015f * 2);              // after the ramp both at full gain
    e.stopAll();
    EXPECT_EQ(e.activeSources(), 0u);
}

TEST(AudioEngine, WithoutADeviceTheClockStillRuns) {
    AudioEngine e;  // offscreen test machines have no audio output
    e.resume();
    EXPECT_EQ(e.state(), AudioEngine::State::Running);
    if (e.soundAvailable()) GTEST_SKIP() << "this machine has an audio device";
    QElapsedTimer t;
    t.start();
    while (e.currentTime() < 0.05 && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(e.currentTime(), 0.05);
    e.suspend();
    EXPECT_EQ(e.state(), AudioEngine::State::Suspended);
    e.close();
    EXPECT_EQ(e.state(), AudioEngine::State::Closed);
}
