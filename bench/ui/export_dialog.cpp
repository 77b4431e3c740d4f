// Responsiveness of the editor window while the Export dialog exports: a
// 10 s 1080×1920 design (the typical sample, its two frames stretched) goes
// to MP4 through the dialog into an export folder, while a 1 ms timer on the
// window's thread records the longest gap between its ticks.
//
// Counters: longest_stall_ms (the longest time the event loop did not get
// to the timer, from the click on Export to the toast; target: at most 50),
// export_s (from the click to the toast) and frames.

#include "animation/timeline.h"
#include "document/history.h"
#include "features/export/ui/export_dialog.h"
#include "files/file_platform.h"
#include "files/preferences.h"
#include "host/host.h"
#include "shell/editor.h"
#include "shell/editor_window.h"
#include "support/samples.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

using namespace tovasco;

namespace {

// Answers every file question as if the user had cancelled and reveals nothing, so the run never
// waits for a person or opens a file manager.
class NoDialogs final : public engine::ShellDialogs {
public:
    std::optional<QString> openFile(const Filter&) override { return std::nullopt; }
    std::optional<QString> saveFile(const QString&, const std::optional<Filter>&) override { return std::nullopt; }
    std::optional<QString> openFolder() override { return std::nullopt; }
    void revealInFolder(const QString&) override {}
};

model::ProjectPtr tenSecondDesign() {
    model::Project p = *bench::sampleProject(bench::Sample::Typical);
    p.name = "Responsiveness";
    const double before = model::projectDurationMs(p);
    // Only the frames are stretched; the transition keeps its 600 ms. If that overlap shortens the
    // project, two frames of 3000 ms last 5400, the factor is about 1.852 and the stretched
    // project lasts 10511 ms. The correction below then takes 511 ms off the last frame.
    const double stretch = 10000 / before;
    for (model::FramePtr& frame : p.frames) {
        // Frames are shared and constant, so each is copied, changed and put back as a new object.
        model::Frame f = *frame;
        f.durationMs *= stretch;
        frame = std::make_shared<const model::Frame>(std::move(f));
    }
    // Whatever the transition overlap leaves, the last frame makes up.
    const double off = 10000 - model::projectDurationMs(p);
    model::Frame last = *p.frames.back();
    last.durationMs += off;
    p.frames.back() = std::make_shared<const model::Frame>(std::move(last));
    return std::make_shared<const model::Project>(std::move(p));
}

void BM_ExportDialogResponsiveness(benchmark::State& state) {
    QTemporaryDir home;
    QTemporaryDir out;
    engine::HostFileCalls calls;
    // Writes the export for real and turns a failed result into a FileError, so a failure can't
    // pass for a returned path.
    calls.writeExport = [](const QString& folder, const QString& name, const QByteArray& bytes) -> QString {
        auto r = host::writeExportNow(engine::makeWriteExportRequest(folder, name, bytes));
        if (!r) throw engine::FileError(r.error());
        return r.value();
    };
    // Set before the editor starts, so the editor and its dialog find this platform in place.
    engine::setFilePlatform(std::make_shared<engine::DesktopFilePlatform>(std::make_shared<NoDialogs>(), calls));

    ui::EditorOptions options;
    // A temporary data folder keeps the run away from the user's own settings, and with autosave
    // off no recovery writes mix with the export.
    options.services.dataFolder = home.path();
    options.autosave = false;
    auto owner = std::make_unique<QObject>();
    auto window = std::make_unique<QWidget>();
    window->resize(1600, 1000);
    ui::Editor* editor = ui::startEditorWindow(std::move(options), window.get(), owner.get());
    window->show();
    editor->project().reset(tenSecondDesign());
    editor->preferences().update({{"exportFolder", out.path().toStdString()}});
    auto* dialog = window->findChild<ui::ExportDialog*>();
    if (!dialog) {
        state.SkipWithError("no export dialog");
        return;
    }

    double longest = 0, seconds = 0;
    int frames = 0;
    for (auto _ : state) {
        QEventLoop wait;
        int answers = 0;
        // The export starts only after two probed signals, which keeps that wait out of the
        // timing. Connecting before the command runs means that an answer arriving during the
        // command is counted as well.
        auto probed = QObject::connect(dialog, &ui::ExportDialog::probed, &wait, [&] {
            if (++answers >= 2) wait.quit();
        });
        editor->commands().runCommand("export");
        wait.exec();
        // The same event loop waits for the export below, so a late probed signal must no longer
        // be able to end it.
        QObject::disconnect(probed);

        QElapsedTimer clock;
        qint64 last = 0;
        double stall = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, &wait, [&] {
            const qint64 now = clock.nsecsElapsed();
            // Ticks at 4, 5 and 37 ms give gaps of 4, 1 and 32, so the stall is 32 ms. As last
            // begins at 0, time blocked inside startExport() falls into the first gap.
            stall = std::max(stall, (now - last) / 1e6);
            last = now;
        });
        bool ended = false;
        auto done = QObject::connect(dialog, &ui::ExportDialog::exportEnded, &wait, [&] {
            ended = true;
            wait.quit();
        });
        clock.start();
        tick.start();
        dialog->startExport();
        frames = dialog->status().total;
        // The export may end inside startExport(). A quit() before exec() has no effect, so
        // waiting then would never return; the flag prevents that.
        if (!ended) wait.exec();
        seconds = clock.nsecsElapsed() / 1e9;
        tick.stop();
        QObject::disconnect(done);
        longest = std::max(longest, stall);
        // With UseManualTime this value is the reported time, so probing, the toast check and
        // clearing the folder are left out.
        state.SetIterationTime(seconds);
        // The newest toast must be the success message, or the run is marked as an error instead
        // of reporting the time of a failed export.
        if (editor->toasts().toasts().empty() || editor->toasts().toasts().back().title != "Your video is ready")
            state.SkipWithError("the export did not finish with its toast");
        for (const QString& f : QDir(out.path()).entryList(QDir::Files)) QFile::remove(out.filePath(f));
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["export_s"] = seconds;
    state.counters["frames"] = frames;
    // The window goes first, then the object that owns the editor's parts, and the file platform
    // last, so it outlives both.
    window.reset();
    owner.reset();
    engine::setFilePlatform(nullptr);
}

}  // namespace

BENCHMARK(BM_ExportDialogResponsiveness)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
