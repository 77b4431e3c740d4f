// The one main() of every benchmark program: a Qt application without a
// display (text, pictures and drawing need one), quiet media decoding.
#include <QGuiApplication>
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    av_log_set_level(AV_LOG_ERROR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
