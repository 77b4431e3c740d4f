/*
 * Draws a project or a single frame onto one reused canvas and encodes that canvas as PNG or JPG.
 * Both render methods go through paint, which clears, scales and clips before it calls the
 * subclass's drawing method. The canvas holds just the latest drawing, so toBlob has to follow the
 * render it is meant to save.
 */
#include "features/export/export_renderer.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>

namespace tovasco::engine {

ExportRenderer::ExportRenderer(const model::Canvas& canvas, ExportSize size)
    : design_(canvas), size_(size), canvas_(size.width, size.height, QImage::Format_ARGB32_Premultiplied) {
    // QImage reports a failed allocation as a null image instead of throwing.
    if (canvas_.isNull()) throw ExportError("There isn't enough memory to export at this size.");
}

ExportRenderer::~ExportRenderer() = default;

void ExportRenderer::prepare(double) {}
void ExportRenderer::prepareFrame(int, double) {}

void ExportRenderer::paint(bool transparent, const std::function<void(QPainter&)>& draw) {
    // Without this, the previous frame would show through transparent areas.
    canvas_.fill(Qt::transparent);
    // The painter ends when this function returns, so the canvas can then be read or encoded.
    QPainter painter(&canvas_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A design side of zero or less falls back to a scale of 1, which avoids dividing by zero.
    const double sx = design_.width > 0 ? size_.width / design_.width : 1;
    const double sy = design_.height > 0 ? size_.height / design_.height : 1;
    painter.scale(sx, sy);
    const QRectF artboard(0, 0, design_.width, design_.height);
    painter.setClipRect(artboard);
    if (!transparent) painter.fillRect(artboard, Qt::white);
    draw(painter);
}

void ExportRenderer::renderAt(double projectMs, RenderAtOptions options) {
    paint(options.transparent, [&](QPainter& p) { drawProject(p, projectMs, options.transparent); });
}

void ExportRenderer::renderFrame(int frameIndex, double localMs, RenderFrameOptions options) {
    paint(options.transparent,
          [&](QPainter& p) { drawFrame(p, frameIndex, localMs, options.designOnly, options.transparent); });
}

QByteArray ExportRenderer::toBlob(const QString& type, double quality) const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool jpeg = type == "jpg" || type == "jpeg" || type == "image/jpeg";
    QImageWriter writer(&buffer, jpeg ? "jpg" : "png");
    // Adding 0.5 rounds to the nearest step, so 0.92 gives 92 even if the product falls slightly
    // short. PNG ignores the quality argument here.
    if (jpeg) writer.setQuality(std::clamp(int(quality * 100 + 0.5), 0, 100));
    const QImage& image = canvas_;
    if (!writer.write(image) || bytes.isEmpty()) throw ExportError("This image couldn't be encoded.");
    return bytes;
}

}  // namespace tovasco::engine
