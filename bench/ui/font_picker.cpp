// How the font picker keeps up with a few hundred families: opening its
// popover lists every family but builds only the rows near the visible part
// (target: 16 ms or less, one frame), a typed search rebuilds the list, and
// scrolling builds the rows that come into view.
//
// The 300 imported families are names only: their rows are written in the
// interface font, as for a family whose face isn't loaded.

#include "support/one_per_run.h"
#include "document/font_catalogue.h"
#include "features/properties/font_picker.h"
#include "shell/editor.h"
#include "shell/primitives/popover.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tovasco;
using ui::properties::FontPicker;

namespace {

constexpr int kImportedFamilies = 300;

struct Bench {
    QTemporaryDir home;
    std::unique_ptr<ui::Editor> editor;
    std::unique_ptr<QWidget> window;
    FontPicker* picker = nullptr;

    Bench() {
        std::vector<model::FontFamilyInfo> imported;
        for (int i = 0; i < kImportedFamilies; ++i) {
            model::FontFamilyInfo f;
            f.family = QStringLiteral("Imported Family %1").arg(i, 3, 10, QChar('0'));
            f.cssFamily = f.family;
            f.category = QStringLiteral("uploaded");
            f.weights = {400, 700};
            f.uploaded = true;
            imported.push_back(std::move(f));
        }
        model::setImportedFontFamilies(std::move(imported));
        ui::EditorOptions options;
        options.services.dataFolder = home.path();
        options.autosave = false;
        editor = std::make_unique<ui::Editor>(std::move(options));
        window = std::make_unique<QWidget>();
        window->resize(1200, 900);
        ui::properties::FontPickerDeps deps{&editor->assets(), &editor->toasts(), &editor->context().brandKit()};
        picker = new FontPicker(deps, window.get());
        picker->setGeometry(860, 40, 300, 32);
        picker->setFamily("Inter");
        window->show();
        settle();
    }
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

Bench& bench() { return bench_support::onePerRun<Bench>(); }

void BM_OpenPickerWithManyFamilies(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        b.picker->popover()->open();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        b.picker->content()->grab();
        state.PauseTiming();
        b.picker->popover()->close();
        Bench::settle();
        state.ResumeTiming();
    }
    state.counters["families"] = static_cast<double>(model::fontFamilies().size());
}
BENCHMARK(BM_OpenPickerWithManyFamilies)->Unit(benchmark::kMillisecond);

void BM_TypedSearchRebuildsTheList(benchmark::State& state) {
    Bench& b = bench();
    b.picker->popover()->open();
    Bench::settle();
    const QString searches[] = {"i", "im", "imp", "family 1", ""};
    size_t n = 0;
    for (auto _ : state) {
        b.picker->searchBox()->setText(searches[n++ % 5]);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        b.picker->content()->grab();
        state.PauseTiming();
        Bench::settle();
        state.ResumeTiming();
    }
    b.picker->popover()->close();
    Bench::settle();
}
BENCHMARK(BM_TypedSearchRebuildsTheList)->Unit(benchmark::kMillisecond);

void BM_ScrollingBuildsTheRowsInView(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        b.picker->popover()->open();
        Bench::settle();
        QScrollBar* bar = b.picker->list()->verticalScrollBar();
        state.ResumeTiming();
        // One page at a time to the end, drawing each.
        for (int at = 0; at <= bar->maximum(); at += 288) {
            bar->setValue(at);
            b.picker->list()->viewport()->grab();
        }
        state.PauseTiming();
        b.picker->popover()->close();
        Bench::settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScrollingBuildsTheRowsInView)->Unit(benchmark::kMillisecond);

}  // namespace
