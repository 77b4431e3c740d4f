// Feeds arbitrary bytes, read as UTF-8 text as a chosen subtitle file is, to
// the captions reader, then wraps and places what it read on a two-frame
// design: any text gives sorted cues with real times and clean text, never
// a crash.
#include "document/factories.h"
#include "fuzz_support.h"
#include "media/captions.h"

#include <cstdint>
#include <cstdlib>

using namespace tovasco::engine;
using namespace tovasco::model;

namespace {

ProjectPtr design() {
    static const ProjectPtr project = createProject([](Project& p) {
        p.canvas.width = 1080;
        p.canvas.height = 1920;
        p.frames = {createFrame([](Frame& f) {
                        f.durationMs = 4000;
                        f.transitionOut.type = "fade";
                        f.transitionOut.durationMs = 500;
                    }),
                    createFrame([](Frame& f) { f.durationMs = 3000; })};
    });
    return project;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const CaptionParseResult read = parseCaptions(text);
    if (read.format != "vtt" && read.format != "srt") std::abort();
    if (read.skipped < 0) std::abort();
    for (size_t i = 0; i < read.cues.size(); ++i) {
        const CaptionCue& cue = read.cues[i];
        if (!(cue.endMs > cue.startMs) || cue.startMs < 0 || cue.text.isEmpty()) std::abort();
        for (const QString& line : cue.text.split('\n'))
            if (line.isEmpty() || line != line.simplified()) std::abort();  // lines are cleaned and never empty
        if (i > 0 && (read.cues[i - 1].startMs > cue.startMs ||
                      (read.cues[i - 1].startMs == cue.startMs && read.cues[i - 1].endMs > cue.endMs)))
            std::abort();
        if (wrapCaptionText(cue.text, 32).remove('\n').remove(' ') != QString(cue.text).remove('\n').remove(' '))
            std::abort();  // wrapping only moves line breaks
    }
    // A few cues are placed: enough to reach the layers' building.
    std::vector<CaptionCue> some(read.cues.begin(), read.cues.begin() + static_cast<long>(std::min<size_t>(read.cues.size(), 8)));
    const ProjectPtr project = design();
    const CaptionChange change = applyCaptions(project, some, {});
    // Every cue that starts inside the design gives at least one piece.
    if (change.result.outside > static_cast<int>(some.size()) || change.result.frames > 2) std::abort();
    if (!change.project || change.project->frames.size() != project->frames.size()) std::abort();
    return 0;
}
