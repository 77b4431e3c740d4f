// How long the inspector takes to follow the selection: selecting another
// layer builds a fresh layer inspector (target: 30 ms or less), and a typed
// edit refreshes the fields of the one on show.

#include "support/one_per_run.h"
#include "document/factories.h"
#include "document/layer_tree.h"
#include "features/properties/properties_panel.h"
#include "features/properties/layer_properties.h"
#include "shell/editor.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <benchmark/benchmark.h>

using namespace tovasco;

namespace {

// Members are destroyed in reverse order: the window goes first and takes the inspector with it as
// its Qt child, then the editor the inspector refers to, then the temporary folder the editor was
// given. Keep this order when adding fields.
struct Bench {
    QTemporaryDir home;
    std::unique_ptr<ui::Editor> editor;
    std::unique_ptr<QWidget> window;
    ui::properties::Inspector* inspector = nullptr;
    QString rect, text, image;

    Bench() {
        ui::EditorOptions options;
        options.services.dataFolder = home.path();
        options.autosave = false;
        editor = std::make_unique<ui::Editor>(std::move(options));
        window = std::make_unique<QWidget>();
        window->resize(320, 1000);
        inspector = new ui::properties::Inspector(*editor, window.get());
        inspector->resize(320, 1000);
        window->show();
        auto& store = editor->project();
        auto& ui = editor->ui();
        const auto canvas = store.project()->canvas;
        // This rectangle carries an extra fill, a shadow, a stroke and an animation block, which
        // the text and image layers below don't get here. Only the ids are kept, because selection
        // goes by id.
        rect = model::addLayer(store, ui, model::createRectLayer(canvas, [](model::Layer& l) {
                   l.extraFills = std::vector<model::Fill>{model::Fill::solid("#ff000055")};
                   l.shadow.enabled = true;
                   l.stroke.enabled = true;
                   l.animations.push_back(model::AnimationBlock{});
                   l.animations.back().id = "b1";
                   l.animations.back().property = "position";
                   l.animations.back().durationMs = 1000;
               }))->id;
        text = model::addLayer(store, ui, model::createTextLayer(canvas))->id;
        image = model::addLayer(store, ui, model::createImageLayer(canvas, {"img", "Photo", 400, 300}))->id;
        settle();
    }
    // Deferred deletions are sent by name because processEvents alone does not run them outside an
    // event loop, so replaced widgets would pile up from one iteration to the next.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

Bench& bench() { return bench_support::onePerRun<Bench>(); }

// Select, build, lay out: what happens between a click and the next paint.
void selectAndBuild(Bench& b, const QString& id) {
    model::selectLayers(b.editor->ui(), {id});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Grabbing forces the paint at once, without waiting for the window system. With no layer
    // inspector on show, nothing is painted.
    if (auto* shown = b.inspector->layerInspector()) shown->grab(QRect(0, 0, 320, 600));
}

void BM_SelectLayerBuildsItsInspector(benchmark::State& state) {
    Bench& b = bench();
    const QString ids[] = {b.rect, b.text, b.image};
    size_t i = 0;
    for (auto _ : state) {
        // The index runs 0, 1, 2, 0, so consecutive iterations pick rectangle, text, image,
        // rectangle and the selection changes each time.
        selectAndBuild(b, ids[i++ % 3]);
        state.PauseTiming();
        Bench::settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SelectLayerBuildsItsInspector)->Unit(benchmark::kMillisecond);

void BM_SelectRectWithExtraFillsAndShadow(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        // The same layer is selected in each iteration, so the selection is emptied first, off the
        // clock, to make selecting it a change again.
        model::clearSelection(b.editor->ui());
        Bench::settle();
        state.ResumeTiming();
        selectAndBuild(b, b.rect);
    }
}
BENCHMARK(BM_SelectRectWithExtraFillsAndShadow)->Unit(benchmark::kMillisecond);

void BM_TypedEditRefreshesTheFields(benchmark::State& state) {
    Bench& b = bench();
    selectAndBuild(b, b.rect);
    // Settling before the search removes fields still waiting for deletion, so x can't point to
    // one of them.
    Bench::settle();
    QLineEdit* x = nullptr;
    for (auto* e : b.inspector->findChildren<QLineEdit*>())
        if (e->accessibleName() == "Position X") x = e;
    if (!x) {
        state.SkipWithError("no Position X field");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        x->setFocus();
        // Values run from 100 to 149 and start over, so two edits in a row never type the same
        // number.
        x->setText(QString::number(100 + (n++ % 50)));
        // Setting text from code does not count as finishing an edit; the Return key makes the
        // line edit emit editingFinished.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(x, &enter);
        // Pending layout is timed, but unlike selectAndBuild no grab follows, so this loop asks
        // for no paint.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}
BENCHMARK(BM_TypedEditRefreshesTheFields)->Unit(benchmark::kMillisecond);

}  // namespace
