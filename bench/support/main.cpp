// The one main() of every benchmark program: a Qt application without a
// display (text, pictures and drawing need one), quiet media decoding.
// Interface benchmarks get a widget application with the interface fonts.
#ifdef TOVASCO_BENCH_WIDGETS
#include "host/interface_fonts.h"

#include <QApplication>
#else
#include <QGuiApplication>
#endif
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef TOVASCO_BENCH_WIDGETS
    QApplication app(argc, argv);
    tovasco::host::registerInterfaceFonts();
#else
    QGuiApplication app(argc, argv);
#endif
    av_log_set_level(AV_LOG_ERROR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
