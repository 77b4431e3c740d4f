#pragma once
// MP4 and WebM export: draws every frame of the project on drawing threads
// (several at once, handed to the encoder in order), converts each to the
// encoder's pixel format on the thread that drew it, and encodes them with
// the mixed sound into a file in memory.

#include "document/audio_clips.h"
#include "document/records.h"
#include "features/export/export_engine.h"
#include "features/export/export_renderer.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace tovasco::engine {

struct VideoExportOptions {
    model::ProjectPtr project;
    // The length to export; the project's length on its time line (frames
    // end to end, transitions overlapping) when not given.
    std::optional<double> durationMs;
    // The project's sound view: its clips plus the sound of its video layers.
    std::vector<model::AudioClip> sound;
    AudioSourceLookup getSource;
    QString format = "mp4";             // "mp4" or "webm"
    QString codec = "avc";              // from probeVideoCodecs
    std::optional<QString> audioCodec;  // none: a silent video
    double scale = 1;                   // 0.5, 1 or 2
    int fps = 30;                       // 24, 30 or 60
    bool transparent = false;           // webm only
    ExportRendererFactory makeRenderer;
    // Loads every font and icon the project draws; runs before any frame
    // (prepareProjectForRender when not given).
    std::function<void()> prepareProject;
    const ExportSignal* signal = nullptr;
    // Called on the exporting thread after each frame was encoded.
    std::function<void(int done, int total)> onProgress;
    // Drawing threads; 0 lets the export size them from what drawing and
    // encoding spend.
    int drawingThreads = 0;
};

struct ExportBlob {
    QByteArray data;
    QString type;
};

// Runs the whole export on the calling thread (which encodes) and its
// drawing threads. Throws ExportCancelledError when the signal is aborted,
// ExportError or EncodeError on failure.
ExportBlob exportVideo(const VideoExportOptions& options);

// How many frames may be drawn ahead per drawing thread.
inline constexpr int framesAheadPerThread = 2;

// How many drawing threads keep pace with the encoder when drawing a frame
// takes `drawCpuPerFrame` CPU seconds and encoding it (with the encoder's own
// threads) `encodeCpuPerFrame`: drawing's share of the work, in cores,
// rounded up; between 1 and `maxThreads`.
int balancedDrawingThreads(double drawCpuPerFrame, double encodeCpuPerFrame, int cores, int maxThreads);

}  // namespace tovasco::engine
