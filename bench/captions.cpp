// Time to read a subtitle file at the 5 MB limit, and to turn the 500 cues an
// import keeps into caption layers on a two-minute design of four frames.

#include "document/factories.h"
#include "media/captions.h"

#include <benchmark/benchmark.h>

using namespace tovasco;

namespace {

// Generates numbered subtitle cues with markup, an entity and a position tag until the requested
// length is reached. One benchmark times parsing such a text; the other parses a shorter one
// beforehand and times only placing its cues on a project.
QString srtText(qint64 bytes) {
    QString text;
    int i = 0;
    while (text.size() < bytes) {
        const int ms = i * 1500;
        auto t = [](int v) {
            // Zero-padded fields, so 3661500 ms becomes 01:01:01,500.
            return QString("%1:%2:%3,%4")
                .arg(v / 3600000, 2, 10, QChar('0'))
                .arg(v / 60000 % 60, 2, 10, QChar('0'))
                .arg(v / 1000 % 60, 2, 10, QChar('0'))
                .arg(v % 1000, 3, 10, QChar('0'));
        };
        // The number fills both %1 marks. The start was computed before ++i, so cue 1 begins at 0
        // and ends at 1400 ms, 100 ms before cue 2.
        text += QString("%1\n%2 --> %3\n<i>Line %1</i> of the talk &amp; a second\nline with {\\an8}more words\n\n")
                    .arg(++i)
                    .arg(t(ms))
                    .arg(t(ms + 1400));
    }
    // The cut can fall inside the last cue.
    return text.left(static_cast<qsizetype>(bytes));
}

void BM_ParseFiveMegabyteSubtitles(benchmark::State& state) {
    const QString text = srtText(engine::maxCaptionFileBytes);
    for (auto _ : state) benchmark::DoNotOptimize(engine::parseCaptions(text));
}
BENCHMARK(BM_ParseFiveMegabyteSubtitles)->Unit(benchmark::kMillisecond);

void BM_ApplyFiveHundredCues(benchmark::State& state) {
    // At roughly 105 characters a cue, this text holds about 1900, well above 500.
    const auto cues = engine::parseCaptions(srtText(200000)).cues;
    const auto project = model::createProject([](model::Project& p) {
        p.canvas.width = 1080;
        p.canvas.height = 1920;
        p.frames.clear();
        for (int i = 0; i < 4; ++i) p.frames.push_back(model::createFrame([](model::Frame& f) { f.durationMs = 30000; }));
    });
    for (auto _ : state) benchmark::DoNotOptimize(engine::applyCaptions(project, cues, {}));
}
BENCHMARK(BM_ApplyFiveHundredCues)->Unit(benchmark::kMillisecond);

}  // namespace
