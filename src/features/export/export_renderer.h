#pragma once
// The off-screen drawing of a project at the output size, used by every
// exporter. A renderer owns one canvas (a premultiplied ARGB32 image of
// exactly the output size) that it reuses for every frame; subclasses draw
// the project through the compositor. Renderers are not shared between
// threads: a parallel export makes one per drawing thread.

#include "document/records.h"
#include "features/export/export_engine.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>

namespace tovasco::engine {

struct RenderAtOptions {
    bool transparent = false;
};

struct RenderFrameOptions {
    bool designOnly = false;
    bool transparent = false;
};

class ExportRenderer {
public:
    ExportRenderer(const model::Canvas& canvas, ExportSize size);
    virtual ~ExportRenderer();
    ExportRenderer(const ExportRenderer&) = delete;
    ExportRenderer& operator=(const ExportRenderer&) = delete;

    const QImage& canvas() const { return canvas_; }
    ExportSize size() const { return size_; }

    // Brings the video frames shown at that time into the renderer's frame
    // cache (its export frame source). Nothing by default.
    virtual void prepare(double projectMs);
    virtual void prepareFrame(int frameIndex, double localMs);

    // Draws the project at a project time: over a white underlay unless
    // transparent.
    void renderAt(double projectMs, RenderAtOptions options = {});
    // Draws one frame alone at a time local to it.
    void renderFrame(int frameIndex, double localMs, RenderFrameOptions options = {});
    // Encodes the canvas ("png" or "jpg"; quality 0..1). Throws ExportError
    // "This image couldn't be encoded." when the image writer refuses.
    QByteArray toBlob(const QString& type, double quality = 0.92) const;

protected:
    // The painter is scaled from design units to the output and clipped to
    // the canvas rectangle.
    virtual void drawProject(QPainter& painter, double projectMs, bool transparent) = 0;
    virtual void drawFrame(QPainter& painter, int frameIndex, double localMs, bool designOnly, bool transparent) = 0;

private:
    void paint(bool transparent, const std::function<void(QPainter&)>& draw);

    model::Canvas design_;
    ExportSize size_;
    QImage canvas_;
};

// Makes the renderer of one drawing thread for the output size; called on
// that thread.
using ExportRendererFactory = std::function<std::unique_ptr<ExportRenderer>(ExportSize size)>;

}  // namespace tovasco::engine
