#pragma once
// Animated GIF, PNG or JPG stills of one frame or of every frame, and PNG
// sequences: built on the export renderer like the video export.

#include "document/records.h"
#include "features/export/export_engine.h"
#include "features/export/export_renderer.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace tovasco::engine {

struct FileExport {
    QByteArray data;
    QString type;
    QString fileName;
    int total = 1;  // frames in a sequence
};

struct GifExportOptions {
    model::ProjectPtr project;
    int fps = 15;     // 10, 15 or 20
    int edge = 720;   // 480, 720 or 1080
    bool loop = true;
    const ExportSignal* signal = nullptr;
    std::function<void(int done, int total)> onProgress;
    ExportRendererFactory makeRenderer;
    // Loads every font and icon the project draws; runs before any frame
    // (prepareProjectForRender when not given).
    std::function<void()> prepareProject;
};
FileExport exportGif(const GifExportOptions& options);

struct ImageExportOptions {
    model::ProjectPtr project;
    QString format = "png";  // "png" or "jpg"
    double scale = 1;        // 1 or 2
    int frameIndex = 0;
    bool allFrames = false;
    bool designOnly = false;
    double playheadMs = 0;
    bool transparent = false;  // png only
    std::function<void(int done, int total)> onProgress;
    // Aborting it stops the export between frames (ExportCancelledError).
    const ExportSignal* signal = nullptr;
    ExportRendererFactory makeRenderer;
    // Loads every font and icon the project draws; runs before any frame
    // (prepareProjectForRender when not given).
    std::function<void()> prepareProject;
};
FileExport exportImages(const ImageExportOptions& options);

struct SequenceExportOptions {
    model::ProjectPtr project;
    int fps = 30;      // 24, 30 or 60
    double scale = 1;  // 0.5, 1 or 2
    bool transparent = false;
    const ExportSignal* signal = nullptr;
    std::function<void(int done, int total)> onProgress;
    ExportRendererFactory makeRenderer;
    // Loads every font and icon the project draws; runs before any frame
    // (prepareProjectForRender when not given).
    std::function<void()> prepareProject;
};
FileExport exportPngSequence(const SequenceExportOptions& options);

}  // namespace tovasco::engine
