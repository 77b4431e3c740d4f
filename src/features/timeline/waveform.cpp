/*
 * Draws a sound's peaks by turning them into bars with waveformBars() and filling those bars in an
 * image, which paintEvent() then copies to the widget. The setters store the new state and ask for
 * a repaint; no image is cached, so each paint builds it again from the current peaks, range, size
 * and palette.
 */
#include "features/timeline/waveform.h"

#include "features/timeline/waveform_bars.h"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

namespace tovasco::ui {

Waveform::Waveform(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Waveform::setPeaks(std::vector<float> peaks) {
    peaks_ = std::move(peaks);
    update();
}

void Waveform::setRange(double from, double to) {
    if (from == from_ && to == to_) return;
    from_ = from;
    to_ = to;
    update();
}

void Waveform::setMuted(bool muted) {
    if (muted == muted_) return;
    muted_ = muted;
    update();
}

QImage Waveform::renderImage(double devicePixelRatio) const {
    const WaveformGeometry g = waveformBars(peaks_, from_, to_, width(), height(), devicePixelRatio);
    if (g.canvas.isEmpty()) return {};
    QImage image(g.canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QColor colour = palette().color(foregroundRole());
    if (muted_) colour.setAlphaF(colour.alphaF() * 0.35f);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (const QRectF& bar : g.bars) p.drawRect(bar);
    p.end();
    // Set after drawing because the bars are already in device pixels; a ratio set earlier would
    // make the painter scale them again.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

void Waveform::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QImage image = renderImage(p.device()->devicePixelRatioF());
    if (!image.isNull()) p.drawImage(QPointF(0, 0), image);
}

void Waveform::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) update();
    QWidget::changeEvent(event);
}

}  // namespace tovasco::ui
