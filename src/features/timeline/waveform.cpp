#include "features/timeline/waveform.h"

#include "features/timeline/waveform_bars.h"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

namespace tovasco::ui {

namespace {

QImage barsImage(const std::vector<float>& peaks, double from, double to, QSizeF box, double ratio, QColor colour,
                 bool muted) {
    const WaveformGeometry g = waveformBars(peaks, from, to, box.width(), box.height(), ratio);
    if (g.canvas.isEmpty()) return {};
    QImage image(g.canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (muted) colour.setAlphaF(colour.alphaF() * 0.35f);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (const QRectF& bar : g.bars) p.drawRect(bar);
    p.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

}  // namespace

void drawWaveform(QPainter& painter, const QRectF& box, const std::vector<float>& peaks, double from, double to,
                  QColor colour, bool muted) {
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage image = barsImage(peaks, from, to, box.size(), ratio, colour, muted);
    if (!image.isNull()) painter.drawImage(box.topLeft(), image);
}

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
    return barsImage(peaks_, from_, to_, size(), devicePixelRatio, palette().color(foregroundRole()), muted_);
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
