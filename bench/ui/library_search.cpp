// How the library keeps up with what a person does in the Elements tab: the
// outline icon set loaded the first time it is needed, a search over the
// set (stopping at its limit, or scanning the whole set when nothing
// matches), a typed search rebuilding the tab's results (target: 16 ms or
// less, one frame), and an icon picture asked for again from its cache.

#include "support/one_per_run.h"
#include "document/ui_state.h"
#include "features/library/library_panels.h"
#include "render/icon_sets.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace tovasco;

namespace {

struct Bench {
    model::EditorUiStore ui;
    std::unique_ptr<ui::ElementsPanel> panel;

    Bench() {
        engine::loadOutlineIcons().waitForFinished();
        ui::LibraryPanelHooks hooks;
        hooks.ui = &ui;
        hooks.insert = [](const QString&) {};
        panel = std::make_unique<ui::ElementsPanel>(hooks);
        panel->resize(272, 900);
        panel->show();
        settle();
    }
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

Bench& bench() { return bench_support::onePerRun<Bench>(); }

void BM_LoadOutlineIconSet(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        engine::resetIconSetsForTests();
        state.ResumeTiming();
        const engine::OutlineIconSetPtr set = engine::loadOutlineIcons().result();
        benchmark::DoNotOptimize(set);
        state.counters["icons"] = set ? static_cast<double>(set->names.size()) : 0;
    }
    engine::loadOutlineIcons().waitForFinished();
}
BENCHMARK(BM_LoadOutlineIconSet)->Unit(benchmark::kMillisecond);

void BM_SearchOutlineIcons(benchmark::State& state, const char* query, int limit) {
    const engine::OutlineIconSetPtr set = engine::loadOutlineIcons().result();
    QStringList found;
    for (auto _ : state) {
        found = engine::searchOutlineIcons(*set, QString::fromUtf8(query), limit);
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found.size());
}
BENCHMARK_CAPTURE(BM_SearchOutlineIcons, arrow_elements, "arrow", 120)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchOutlineIcons, a_browser, "a", 240)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchOutlineIcons, no_match, "zzzz", 240)->Unit(benchmark::kMicrosecond);

// One keystroke's work: the results of the new search built and drawn.
void BM_ElementsSearchKeystroke(benchmark::State& state, const char* query) {
    Bench& b = bench();
    for (auto _ : state) {
        b.panel->setSearchText(QString::fromUtf8(query));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        b.panel->grab();
        state.PauseTiming();
        b.panel->setSearchText(QString());
        Bench::settle();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_ElementsSearchKeystroke, arrow, "arrow")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ElementsSearchKeystroke, star, "star")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ElementsSearchKeystroke, no_match, "zzzz")->Unit(benchmark::kMillisecond);

void BM_CachedIconPicture(benchmark::State& state) {
    engine::loadOutlineIcons().waitForFinished();
    QImage first = engine::iconImage(QStringLiteral("Heart"), QStringLiteral("#18181b"), 2, QStringLiteral("outline"));
    const int cached = engine::iconPictureCacheSize();
    for (auto _ : state) {
        QImage again = engine::iconImage(QStringLiteral("Heart"), QStringLiteral("#18181b"), 2, QStringLiteral("outline"));
        benchmark::DoNotOptimize(again);
    }
    // The same name, colour and width never make a second picture.
    state.counters["new pictures"] = static_cast<double>(engine::iconPictureCacheSize() - cached);
}
BENCHMARK(BM_CachedIconPicture)->Unit(benchmark::kMicrosecond);

}  // namespace
