// Feeds arbitrary bytes to the spreadsheet reader of a versions export, then
// maps, names and merges the rows it read into a design with text and picture
// slots: any sheet is refused with a sentence or read, never a crash.
#include "document/factories.h"
#include "features/export/versions_source.h"
#include "fuzz_support.h"

#include <cstdint>
#include <cstdlib>

using namespace tovasco::engine;
using namespace tovasco::model;

namespace {

ProjectPtr design() {
    static const ProjectPtr project = createProject([](Project& p) {
        p.name = "Promo";
        p.frames = {createFrame([&](Frame& f) {
            Layer title = createTextLayer(p.canvas);
            title.name = "{{title}}";
            Layer body = createTextLayer(p.canvas);
            body.text = "Only {{price}} until {{date}}";
            Layer photo = createImageLayer(p.canvas, {"design-photo", "photo", 100, 100});
            photo.name = "{{photo}}";
            f.layers = {std::make_shared<const Layer>(title), std::make_shared<const Layer>(body),
                        std::make_shared<const Layer>(photo)};
        })};
    });
    return project;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const ProjectPtr project = design();
    const MergePictures pictures{{"a.png", "asset-a"}, {"photo.jpg", "asset-b"}};
    const SpreadsheetLoad load = loadSpreadsheet(bytes, "sheet.csv", *project, pictures);
    if (!load.source) {
        if (load.error.isEmpty()) std::abort();  // a refusal always says why
        return 0;
    }
    const VersionsSource& source = *load.source;
    const int rows = usedVersionRows(source);
    if (rows < 1 || rows > 100) std::abort();
    (void)spreadsheetSummary(source);
    (void)spreadsheetRowLimitNote(source);
    (void)missingPicturesNote(project, source);
    // A few rows are merged: enough to reach every cell's use.
    for (int r = 0; r < std::min(rows, 3); ++r) {
        const auto& row = source.table.rows[static_cast<size_t>(r)];
        (void)versionName(project->name, row, r, source.mapping.nameColumn);
        const MergedVersion merged = applyMergeRow(project, source.mapping, row, r, source.images);
        if (!merged.project || merged.project->frames.size() != project->frames.size()) std::abort();
    }
    return 0;
}
