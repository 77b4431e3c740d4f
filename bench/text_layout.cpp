// Layout time of rich text (50 marks) and plain wrapped text with the
// HarfBuzz measurer, at several lengths; layout should grow linearly.
#include "document/text_layout.h"
#include "text/font_engine.h"

#include <benchmark/benchmark.h>

using namespace tovasco;

namespace {

QString sampleText(int length) {
    static const QString words[] = {"motion", "design", "title", "frame", "caption", "Brand", "2026", "animated",
                                    "words", "layout"};
    QString text;
    int n = 0;
    // Every seventeenth word is followed by a line break instead of a space, so longer texts also
    // have more paragraphs.
    while (text.size() < length) {
        text += words[n % 10];
        text += (n % 17 == 16) ? QStringLiteral("\n") : QStringLiteral(" ");
        ++n;
    }
    // The last word or separator may overshoot, so the text is cut to exactly the requested
    // length, possibly in mid-word.
    return text.left(length);
}

model::TextBlock sampleBlock(int length, bool rich) {
    model::TextBlock block;
    block.text = sampleText(length);
    block.font.size = 36;
    block.width = 900;
    block.autoWidth = false;
    block.align = "left";
    if (rich) {
        std::vector<model::TextMark> marks;
        // The number of marks stays at 50 while their length grows with the text, and each covers
        // the first half of its step. At 500 characters the step is 10 and mark 3 styles positions
        // 30 up to 35. Below 100 characters the marks would be empty.
        const int step = length / 50;
        for (int i = 0; i < 50; ++i) {
            model::TextMark m;
            m.from = i * step;
            m.to = i * step + step / 2;
            if (i % 3 == 0) m.style.weight = 700;
            if (i % 3 == 1) m.style.italic = true;
            if (i % 3 == 2) m.style.size = 48;
            marks.push_back(m);
        }
        block.marks = marks;
    }
    return block;
}

void layout(benchmark::State& state, bool rich) {
    engine::installTextMeasurer();
    engine::loadFont("Inter");
    const model::TextBlock block = sampleBlock(static_cast<int>(state.range(0)), rich);
    for (auto _ : state) {
        // Clearing the cache in every iteration forces a real layout. Otherwise all but the first
        // would measure a lookup.
        model::clearTextLayoutCache();
        benchmark::DoNotOptimize(model::layoutText(block));
    }
    // Gives Complexity() the text length to fit the times against.
    state.SetComplexityN(state.range(0));
}

void BM_RichTextLayout(benchmark::State& state) { layout(state, true); }
void BM_PlainTextLayout(benchmark::State& state) { layout(state, false); }

void BM_CachedLayout(benchmark::State& state) {
    engine::installTextMeasurer();
    const model::TextBlock block = sampleBlock(2000, true);
    // This first call fills the cache before timing starts; the loop then repeats the same block
    // without clearing it.
    model::layoutText(block);
    for (auto _ : state) benchmark::DoNotOptimize(model::layoutText(block));
}

}  // namespace

// The lengths double from one to the next, so under linear growth the times should roughly double
// too.
BENCHMARK(BM_RichTextLayout)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PlainTextLayout)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_CachedLayout)->Unit(benchmark::kMicrosecond);
