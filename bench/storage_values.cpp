// Writing and reading large values (recovery copies, stored videos) in the
// key-value store: time, and how much memory beyond the value itself the
// store needs at its peak (counter "extra_MiB"; the goal is to stay far below
// one extra copy of the value).

#include "files/storage.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <string>

using tovasco::engine::KeyvalStore;

namespace {

// Peak resident memory since the last reset, in KiB (Linux).
long peakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}
long currentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

QByteArray value(qsizetype mib) {
    QByteArray bytes(mib * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); i += 4096) bytes[i] = char(i >> 12);
    return bytes;
}

void BM_SetLargeValue(benchmark::State& state) {
    QTemporaryDir dir;
    KeyvalStore store(dir.path() + "/keyval-store.sqlite");
    const QByteArray bytes = value(state.range(0));
    double extra = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = currentKiB();
        store.set("tovasco-motion:video:bench", bytes);
        extra = std::max(extra, double(peakKiB() - before) / 1024.0);
    }
    state.counters["extra_MiB"] = extra;
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_GetLargeValue(benchmark::State& state) {
    QTemporaryDir dir;
    KeyvalStore store(dir.path() + "/keyval-store.sqlite");
    store.set("tovasco-motion:video:bench", value(state.range(0)));
    double extra = 0;
    for (auto _ : state) {
        resetPeak();
        const long before = currentKiB();
        const auto read = store.get("tovasco-motion:video:bench");
        benchmark::DoNotOptimize(read->constData());
        extra = std::max(extra, double(peakKiB() - before) / 1024.0 - double(read->size()) / (1024.0 * 1024.0));
    }
    state.counters["extra_MiB"] = extra;
    state.SetBytesProcessed(state.iterations() * state.range(0) * 1024 * 1024);
}

}  // namespace

BENCHMARK(BM_SetLargeValue)->Arg(16)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GetLargeValue)->Arg(16)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);
