// Feeds arbitrary text to the project document reader as "project.json":
// parsing, the file rules, migration and the records. A document that passes
// must be saved and read again: what was saved must pass the same rules and
// give the same document again.
#include "files/project_json.h"
#include "files/project_schema.h"
#include "fuzz_support.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tovasco::engine;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Json parsed;
    try {
        parsed = parseProjectJsonText(text);
    } catch (const std::exception&) {
        return 0;  // not JSON, or nested too deeply: refused as damaged
    }
    Json migrated;
    try {
        migrated = validateProjectJson(parsed);
    } catch (const ProjectFileError&) {
        return 0;
    }
    // From here on the document was accepted: nothing may fail.
    const tovasco::model::ProjectPtr project = projectFromFileJson(migrated);
    const QByteArray saved = dumpProjectJson(projectToFileJson(*project));
    Json again;
    try {
        again = validateProjectJson(parseProjectJsonText(saved));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "a saved document no longer reads: %s\n%s\n", e.what(), saved.constData());
        std::abort();
    }
    // Reading what was saved changes nothing more.
    const QByteArray savedAgain = dumpProjectJson(projectToFileJson(*projectFromFileJson(again)));
    if (savedAgain != saved) {
        std::fprintf(stderr, "saving twice differs:\n%s\n%s\n", saved.constData(), savedAgain.constData());
        std::abort();
    }
    return 0;
}
