/*
 * Feeds made-up click tracks with known click times to the beat analysis and checks tempo, beat
 * positions and the handling of input that has no beats. Later tests follow a result onto a clip
 * in the project store, including its undo steps and the limits on what a clip holds. That path
 * runs in the background and reports through a callback, so those tests pump the event loop until
 * it has arrived. Some delete the clip or destroy the store while the work is pending.
 */
#include "media/beats.h"

#include "support/engine_stores.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace tovasco::engine;

namespace {

// A click track over quiet noise: 5 ms bursts every 60/bpm seconds.
std::vector<float> clickTrack(double bpm, double rate, double seconds, double firstClickMs,
                              std::vector<double>* clicksMs = nullptr) {
    // The noise comes from a fixed seed and wrapping unsigned arithmetic, so each run gets the
    // same samples. It stays within ±0.001, far below the clicks at up to 0.8.
    std::vector<float> x(static_cast<size_t>(rate * seconds));
    std::uint32_t state = 12345;
    for (float& v : x) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>((state >> 8) / 16777216.0 - 0.5) * 0.002f;
    }
    const double period = 60000.0 / bpm;
    for (double t = firstClickMs; t < seconds * 1000; t += period) {
        if (clicksMs) clicksMs->push_back(t);
        // The sample index is rounded down, while clicksMs keeps the exact time. The loop's second
        // condition cuts off a burst that would run past the end of the track.
        const size_t start = static_cast<size_t>(t / 1000 * rate);
        for (size_t i = 0; i < static_cast<size_t>(0.005 * rate) && start + i < x.size(); ++i)
            x[start + i] += static_cast<float>(0.8 * std::sin(i * 0.3));
    }
    return x;
}

}  // namespace

class Beats : public tovasco::testing::EngineStoresTest {};

TEST_F(Beats, MonoMixHalvesHighRates) {
    // Both channels are averaged and neighbouring samples joined in pairs: (1, 1) gives 1, (0, 0)
    // gives 0, and the fifth sample has no partner and is dropped. A rate of 32000 is left as it
    // is.
    MonoSound m = mixToMono({{1, 1, 0, 0, 1}, {1, 1, 0, 0, 1}}, 44100);
    EXPECT_EQ(m.sampleRate, 22050);
    EXPECT_EQ(m.samples, (std::vector<float>{1, 0}));
    EXPECT_EQ(mixToMono({{0.5f, 1}}, 32000).sampleRate, 32000);
}

TEST_F(Beats, ClickTracksGiveTheirTempo) {
    for (double bpm : {120.0, 90.0, 150.0}) {
        std::vector<double> clicks;
        auto track = clickTrack(bpm, 44100, 12, 250, &clicks);
        MonoSound mono = mixToMono({track}, 44100);
        BeatAnalysis a = analyzeBeats(mono.samples, mono.sampleRate);
        ASSERT_TRUE(a.bpm) << bpm;
        EXPECT_NEAR(*a.bpm, bpm, 0.05) << bpm;
        ASSERT_GE(a.beats.size(), 10u) << bpm;
        // Each beat found must lie close to some click, but a click may go without a beat. The
        // shortest list, at 90 bpm, has 18 clicks, so the minimum of 10 leaves room for missed
        // ones at the edges.
        for (double beat : a.beats) {
            double nearest = 1e9;
            for (double c : clicks) nearest = std::min(nearest, std::fabs(c - beat));
            EXPECT_LE(nearest, 23.5) << bpm << " beat at " << beat;
        }
    }
}

TEST_F(Beats, AClickAtTheVeryStartIsNoBeat) {
    // The first window has no flux, so the opening click gives no beat; the
    // ones after it are found every 500 ms.
    std::vector<double> clicks;
    const auto track = clickTrack(120, 22050, 8, 0, &clicks);
    const BeatAnalysis a = analyzeBeats(track, 22050);
    ASSERT_TRUE(a.bpm);
    EXPECT_NEAR(*a.bpm, 120.0, 0.05);
    ASSERT_FALSE(a.beats.empty());
    // Rules out a beat for the click at 0 ms; the next line ties the first beat to the second
    // click.
    EXPECT_GT(a.beats.front(), 400);
    EXPECT_NEAR(a.beats.front(), 500, 23.5);
}

TEST_F(Beats, SilenceAndShortSoundsHaveNoBeats) {
    EXPECT_EQ(analyzeBeats(std::vector<float>(22050 * 5, 0.0f), 22050), BeatAnalysis{});
    auto shortSound = clickTrack(120, 22050, 1, 10);
    // Cut to 4607 samples, about 209 ms, the sound still holds its click at 10 ms but is too short
    // to analyse. The last case has enough samples but a rate of 0, which must also give the empty
    // result.
    shortSound.resize(4607);
    EXPECT_EQ(analyzeBeats(shortSound, 22050), BeatAnalysis{});
    EXPECT_EQ(analyzeBeats({}, 22050), BeatAnalysis{});
    EXPECT_EQ(analyzeBeats(std::vector<float>(10000, 0.1f), 0), BeatAnalysis{});
}

TEST_F(Beats, AlwaysEndsAtOddRates) {
    // At a very low rate every window is long: the smallest lag is one window,
    // where an unbounded refinement or a snap back could stall the tracking.
    for (double rate : {600.0, 1000.0, 2000.0, 8000.0}) {
        // Ten minutes of single-sample spikes at two clashing intervals; where they meet, every
        // 7700 samples, the second loop overwrites the first. No tempo is expected: the test asks
        // that the analysis returns and that its beats strictly increase.
        std::vector<float> x(static_cast<size_t>(rate * 600));
        for (size_t i = 0; i < x.size(); i += 700) x[i] = 1.0f;
        for (size_t i = 0; i < x.size(); i += 1100) x[i] = -0.7f;
        BeatAnalysis a = analyzeBeats(x, rate);
        for (size_t i = 1; i < a.beats.size(); ++i) EXPECT_GT(a.beats[i], a.beats[i - 1]);
    }
}

TEST_F(Beats, BeatsOnTheTimeline) {
    tovasco::model::AudioClip clip;
    clip.startMs = 1000;
    clip.trimStartMs = 2000;
    clip.durationMs = 3000;
    clip.beats = std::vector<double>{1500, 2000, 2500, 4999, 5000};
    // The clip plays file times from 2000 up to but not including 5000, so 1500 and 5000 drop out.
    // The others move by startMs - trimStartMs = -1000: 4999 becomes 3999.
    EXPECT_EQ(clipBeatTimes(clip), (std::vector<double>{1000, 1500, 3999}));
    tovasco::model::AudioClip other = clip;
    other.startMs = 0;
    other.trimStartMs = 0;
    other.beats = std::vector<double>{1200};
    tovasco::model::AudioClip muted = other;
    muted.muted = true;
    // The beats of several clips come back as one ascending list: 1200 from the second clip sorts
    // between two beats of the first.
    EXPECT_EQ(projectBeatTimes({clip, other, muted}), (std::vector<double>{1000, 1200, 1500, 3999}));
}

TEST_F(Beats, RunsInTheBackground) {
    auto track = clickTrack(120, 22050, 6, 250);
    auto future = detectBeats(track, 22050);
    // Blocks on the future itself, so no event loop is needed here, unlike in the tests that wait
    // for a callback.
    future.waitForFinished();
    EXPECT_EQ(future.result(), analyzeBeats(track, 22050));
}

#include "document/factories.h"
#include "document/history.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>

namespace {

// Writes the same sample to left and right, so averaging the channels gives the mono track back.
AudioBufferPtr clickSound() {
    auto mono = clickTrack(120, audioSampleRate, 6, 250);
    auto b = std::make_shared<AudioBuffer>();
    b->samples.resize(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) b->samples[i * 2] = b->samples[i * 2 + 1] = mono[i];
    return b;
}

// The store starts with an empty undo history after reset(), which is why the tests can count
// history().past from zero.
void openWithClip(tovasco::model::ProjectStore& store) {
    store.reset(tovasco::model::createProject([](tovasco::model::Project& p) {
        tovasco::model::AudioClip c;
        c.id = "clip";
        c.assetId = "song";
        c.durationMs = 6000;
        p.audioClips = {c};
    }));
}

// Keeps processing events because the completion callback is delivered on this thread. Gives up
// after 30 seconds; the last check of pred decides the result, so a timeout shows up as false.
template <typename Pred>
bool waitUntil(Pred pred) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return pred();
}

}  // namespace

TEST_F(Beats, AnalysisIsStoredOnTheClipInOneStep) {
    QObject owner;
    openWithClip(store);
    AudioBufferPtr sound = clickSound();
    EXPECT_EQ(beatsForBuffer(sound), beatsForBuffer(sound));  // the second comes from the cache
    bool finished = false;
    std::optional<BeatAnalysis> result;
    // The callbacks capture locals by reference, so the test has to wait for finished before it
    // may return.
    analyzeClipBeats(
        store, &owner, "clip", [&](const QString& id) { return id == "song" ? sound : nullptr; },
        [&](std::optional<BeatAnalysis> r) {
            result = r;
            finished = true;
        });
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    ASSERT_TRUE(result);
    const auto& clip = store.project()->audioClips[0];
    ASSERT_TRUE(clip.beats);
    EXPECT_EQ(*clip.beats, result->beats);
    EXPECT_EQ(clip.bpm, result->bpm);
    // Beats and bpm arrive together as one undo step, and clearing them adds a second.
    EXPECT_EQ(store.history().past.size(), 1u);
    clearClipBeats(store, "clip");
    EXPECT_FALSE(store.project()->audioClips[0].beats);
    EXPECT_EQ(store.history().past.size(), 2u);
}

TEST_F(Beats, AClipKeepsWhatAProjectFileCanHold) {
    // A two-hour sound at the fastest tracked tempo gives more beats than a
    // clip may hold; more would make the project drop them all on opening.
    openWithClip(store);
    BeatAnalysis many;
    // 300 ms apart is 200 bpm, and 25000 of them span 7500 s, a little over two hours. The surplus
    // is cut from the end: the last beat kept is number maxClipBeats - 1, counted from 0.
    for (int i = 0; i < 25000; ++i) many.beats.push_back(300.0 * i);
    many.bpm = 200.0;
    ASSERT_TRUE(storeClipBeats(store, "clip", many));
    const auto& clip = store.project()->audioClips[0];
    ASSERT_TRUE(clip.beats);
    ASSERT_EQ(clip.beats->size(), maxClipBeats);
    EXPECT_EQ(clip.beats->back(), 300.0 * (maxClipBeats - 1));
    EXPECT_EQ(clip.bpm, 200.0);

    struct Case {
        std::optional<double> bpm;
        std::optional<double> kept;
    };
    // A tempo outside the accepted range is dropped by itself while the beats stay: 999.9 is kept,
    // 1000 and 0 are not.
    for (const Case& c : {Case{120.0, 120.0}, Case{999.9, 999.9}, Case{1000.0, std::nullopt}, Case{0.0, std::nullopt},
                          Case{std::nullopt, std::nullopt}}) {
        ASSERT_TRUE(storeClipBeats(store, "clip", BeatAnalysis{{500, 1000}, c.bpm}));
        EXPECT_EQ(store.project()->audioClips[0].bpm, c.kept) << c.bpm.value_or(-1);
        EXPECT_EQ(store.project()->audioClips[0].beats, (std::vector<double>{500, 1000}));
    }
}

TEST_F(Beats, ADeletedClipStoresNothing) {
    QObject owner;
    openWithClip(store);
    AudioBufferPtr sound = clickSound();
    bool finished = false;
    // Starts out filled, so that finding it empty later proves the callback delivered nullopt.
    std::optional<BeatAnalysis> result{BeatAnalysis{}};
    analyzeClipBeats(
        store, &owner, "clip", [&](const QString&) { return sound; },
        [&](std::optional<BeatAnalysis> r) {
            result = r;
            finished = true;
        });
    // Runs before any events are processed, so the result meets a project without the clip. This
    // deletion is the single undo step counted below.
    store.apply([](tovasco::model::Project& p) { p.audioClips.clear(); });  // deleted meanwhile
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(result);
    EXPECT_EQ(store.history().past.size(), 1u);

    bool noSound = false;
    analyzeClipBeats(
        store, &owner, "missing", [&](const QString&) { return sound; },
        [&](std::optional<BeatAnalysis> r) { noSound = !r; });
    // Checked without waiting: for an unknown clip the callback runs before analyzeClipBeats()
    // returns.
    EXPECT_TRUE(noSound);
}

TEST_F(Beats, AnAnalysisOutlivedByItsWindowReachesNothing) {
    // A window of its own, closed while its analysis still runs.
    auto window = std::make_unique<QObject>();
    auto windowStore = std::make_unique<tovasco::model::ProjectStore>();
    openWithClip(*windowStore);
    AudioBufferPtr sound = clickSound();
    bool called = false;
    analyzeClipBeats(
        *windowStore, window.get(), "clip", [&](const QString&) { return sound; },
        [&](std::optional<BeatAnalysis>) { called = true; });
    // The owner goes first and the store right after it, both without waiting for the analysis.
    window.reset();
    windowStore.reset();
    // The background work finishes; nothing may reach the destroyed store.
    QThreadPool::globalInstance()->waitForDone();
    // Delivers whatever the finished work has queued for this thread; the second round catches
    // events posted during the first.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}
