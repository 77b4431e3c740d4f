// Opening and saving a project of 30 frames with 20 MB of pictures and 80 MB
// of video: times, and the peak memory each step adds (reported as counters;
// the goal is a peak within twice the archive's size). Opening is measured
// from the file, streamed as the reader needs it, side by side with reading
// the whole file into memory first and with bytes already in memory; saving
// into a file side by side with saving into memory.

#include "document/factories.h"
#include "document/json_io.h"
#include "files/project_archive.h"
#include "files/project_json.h"
#include "media/media_import.h"
#include "tests/media/media_fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <benchmark/benchmark.h>
#include <fstream>
#include <random>
#include <string>

using namespace tovasco::engine;

namespace {

// Peak resident memory since the last reset, in bytes (Linux).
long long peakRss() {
    // The kernel writes this line as "VmHWM:   51200 kB". substr(6) drops the label, stoll skips
    // the blanks and stops before the unit, so 51200 becomes 52428800 bytes.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    // Without such a line, as on a system that has no /proc, the result is 0 instead of an error.
    return 0;
}
// The memory resident now, not the highest since the reset. The benchmarks read it just before a
// step and subtract it from peakRss() afterwards, which leaves what the step added.
long long currentRss() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
    return 0;
}
// Writing 5 sets VmHWM back to the present resident size. Without it the peak from building the
// fixture, or from an earlier benchmark, would hide that of the measured step. The temporary
// stream is flushed and closed at the end of the statement, so the reset has happened when the
// function returns.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Random pixels keep PNG compression from shrinking the picture: 1450 × 1150 pixels with three
// random bytes each stay near 5 MB. The seed makes the same picture on every run.
QByteArray noisePng(int w, int h, unsigned seed) {
    QImage image(w, h, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        // Each 32-bit pixel gets three random colour bytes. The OR sets the top byte, which
        // Format_RGB32 expects to be 0xff.
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) line[x] = rng() | 0xff000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 0 asks Qt for the strongest compression, which gains next to nothing on noise.
    image.save(&buffer, "PNG", 0);
    return bytes;
}

// The input the benchmarks share: the filled asset store, the project as JSON, and the same
// archive both as bytes and as a file on disk. The constructor goes in that order because each
// step needs the one before. It throws on failure, so no benchmark measures a partly built
// project.
struct Fixture {
    AssetStore store;
    Json project;
    QByteArray archive;
    qint64 imageBytes = 0;
    qint64 videoBytes = 0;

    Fixture() {
        std::vector<MediaFile> files;
        for (unsigned i = 0; i < 4; ++i) {
            QByteArray png = noisePng(1450, 1150, i + 1);  // about 5 MB each
            imageBytes += png.size();
            files.push_back({"photo" + QString::number(i) + ".png", "image/png", png, {}});
        }
        fixtures::VideoRecipe recipe;
        recipe.width = 320;
        recipe.height = 240;
        recipe.frames = 60;
        // 80 << 20 is 83886080, that is 80 MiB. The size actually reached is read back into
        // videoBytes for the counters.
        QByteArray video = fixtures::padMp4(fixtures::makeVideo(recipe), 80 << 20);
        videoBytes = video.size();
        files.push_back({"clip.mp4", "video/mp4", video, {}});
        const auto result = importFiles(files, store);
        if (!result.errors.isEmpty()) throw std::runtime_error(result.errors.join("; ").toStdString());

        auto base = tovasco::model::createProject();
        project = projectToFileJson(*base);
        // The first frame of a new project serves as a template. It is copied out before
        // project["frames"] is replaced by an empty array below.
        Json frame = project["frames"][0];
        Json layer = Json::parse(R"({"id":"l","type":"image","name":"Photo","visible":true,"locked":false,
            "x":0,"y":0,"width":500,"height":400,"rotation":0,"scale":1,"opacity":1,"animations":[],
            "fill":{"type":"solid","color":"#000000"},"stroke":{"enabled":false,"color":"#000000","width":1},
            "shadow":{"enabled":false,"color":"#00000040","blur":1,"offsetX":0,"offsetY":0},"fit":"cover"})");
        project["frames"] = Json::array();
        // 30 frames of 4 layers give 120 image layers with ids of their own, such as "layer3-2",
        // but they share just four pictures. The picture data in the store therefore doesn't grow
        // with the number of frames.
        for (int f = 0; f < 30; ++f) {
            Json fr = frame;
            fr["id"] = "frame" + std::to_string(f);
            fr["layers"] = Json::array();
            for (int l = 0; l < 4; ++l) {
                Json ly = layer;
                ly["id"] = "layer" + std::to_string(f) + "-" + std::to_string(l);
                // Indexes 0 to 3 count on the store listing the four photos first, in the order
                // they were imported, with the clip after them. No layer refers to the clip.
                ly["assetId"] = store.assets()[static_cast<size_t>(l)]->id.toStdString();
                fr["layers"].push_back(ly);
            }
            project["frames"].push_back(fr);
        }
        archive = writeProjectArchiveJson(project, {}, store);
        path = dir.filePath("bench.tovmo");
        // A failed open or a short write throws. The file is closed when the constructor ends,
        // before a benchmark can open it by path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size())
            throw std::runtime_error("can't write the archive");
    }

    // Although declared last, the folder exists before the constructor's body runs, so the body
    // can build path from it. Its destructor deletes the folder with the archives in it.
    QTemporaryDir dir;
    QString path;
};

// Built on the first call and kept until the program exits. The benchmarks call it ahead of their
// loops, so building it is not part of the measured time.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_SaveProject(benchmark::State& state) {
    Fixture& f = fixture();
    long long peak = 0;
    qint64 size = 0;
    for (auto _ : state) {
        // The baseline is taken before the step allocates anything, and the peak is read while the
        // result is still alive, so the finished archive counts too. With 300 MiB before and a
        // peak of 450 MiB, the step added 150 MiB. The largest of the iterations is kept.
        const long long before = currentRss();
        resetPeak();
        QByteArray bytes = writeProjectArchiveJson(f.project, {}, f.store);
        peak = std::max(peak, peakRss() - before);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["archive_MB"] = double(size) / (1 << 20);
    state.counters["peak_added_MB"] = double(peak) / (1 << 20);
    // A ratio of 1.5 for a 100 MiB archive means 150 MiB added at the peak. The size is set inside
    // the loop, so at least one iteration must have run.
    state.counters["peak_per_archive"] = double(peak) / double(size);
}

enum class OpenFrom { Memory, WholeFile, File };

void openProject(benchmark::State& state, OpenFrom from) {
    Fixture& f = fixture();
    long long peak = 0;
    for (auto _ : state) {
        // A new store for each iteration keeps assets loaded by one from serving the next. It
        // lives to the end of the iteration, so the assets it holds count towards the peak.
        AssetStore target;
        ReadOptions options;
        options.store = &target;
        options.replaceStore = true;
        const long long before = currentRss();
        resetPeak();
        tovasco::model::ProjectPtr project;
        if (from == OpenFrom::Memory) {
            project = readProjectArchive(f.archive, options);
        } else if (from == OpenFrom::WholeFile) {
            // The bytes are read after the baseline, so here the file's contents count as added
            // memory. They are freed at the end of this branch, but the high-water mark still
            // includes them when it is read below.
            QFile file(f.path);
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll();
            project = readProjectArchive(bytes, options);
        } else {
            project = readProjectArchiveFile(f.path, options);
        }
        peak = std::max(peak, peakRss() - before);
        benchmark::DoNotOptimize(project.get());
    }
    state.counters["archive_MB"] = double(f.archive.size()) / (1 << 20);
    state.counters["images_MB"] = double(f.imageBytes) / (1 << 20);
    state.counters["video_MB"] = double(f.videoBytes) / (1 << 20);
    state.counters["peak_added_MB"] = double(peak) / (1 << 20);
    state.counters["peak_per_archive"] = double(peak) / double(f.archive.size());
}

// The archive already in memory (not counted).
void BM_OpenProject(benchmark::State& state) { openProject(state, OpenFrom::Memory); }
// The file read whole, then the archive read from memory.
void BM_OpenProjectReadingWholeFile(benchmark::State& state) { openProject(state, OpenFrom::WholeFile); }
// The archive read from the file as needed.
void BM_OpenProjectFile(benchmark::State& state) { openProject(state, OpenFrom::File); }

void BM_SaveProjectFile(benchmark::State& state) {
    Fixture& f = fixture();
    // Validation and conversion happen once, outside the measured loop. This save starts from the
    // typed project, whereas BM_SaveProject hands over JSON.
    const auto project = projectFromFileJson(validateProjectJson(f.project));
    // A name different from the fixture's own archive, so the opening benchmarks keep their input
    // whichever order they run in.
    const QString path = f.dir.filePath("saved.tovmo");
    long long peak = 0;
    for (auto _ : state) {
        const long long before = currentRss();
        resetPeak();
        writeProjectArchiveFile(path, *project, {}, f.store);
        peak = std::max(peak, peakRss() - before);
    }
    const double size = double(QFile(path).size());
    state.counters["archive_MB"] = size / (1 << 20);
    state.counters["peak_added_MB"] = double(peak) / (1 << 20);
    state.counters["peak_per_archive"] = double(peak) / size;
}

}  // namespace

// The count is fixed at three because each pass handles about 100 MB. The library would otherwise
// choose the number of iterations itself.
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveProjectFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenProjectReadingWholeFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenProjectFile)->Unit(benchmark::kMillisecond)->Iterations(3);
