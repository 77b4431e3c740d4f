// Feeds arbitrary bytes to the project reader: it must refuse them with a
// sentence or read them, never crash, hang or exhaust memory.
#include "files/project_archive.h"
#include "fuzz_support.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tovasco::engine;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    AssetStore store;
    ReadOptions options;
    options.store = &store;
    try {
        readProjectArchive(bytes, options);
    } catch (const ProjectFileError&) {
    }
    return 0;
}
