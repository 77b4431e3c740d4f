#include "render/decorations.h"

#include "base/numbers.h"
#include "render/colors.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace tovasco::engine {

using model::FillType;

bool LayerExtras::hasSomethingToDraw() const {
    if (!fills.empty()) return true;
    if (std::any_of(shadows.begin(), shadows.end(), [](const auto& s) { return s.enabled; })) return true;
    return std::any_of(strokes.begin(), strokes.end(), [](const auto& s) { return s.enabled && s.width > 0; });
}

std::optional<LayerExtras> layerExtras(const model::Layer& layer) {
    using model::LayerType;
    switch (layer.type) {
    case LayerType::Rect:
    case LayerType::Ellipse:
    case LayerType::Polygon:
    case LayerType::Star:
    case LayerType::Path:
        break;
    default:
        return std::nullopt;
    }
    LayerExtras extras;
    if (layer.extraFills) {
        for (const auto& f : *layer.extraFills)
            if (f.type == FillType::Solid || f.isGradient()) extras.fills.push_back(f);
    }
    if (layer.extraStrokes) extras.strokes = *layer.extraStrokes;
    if (layer.extraShadows) extras.shadows = *layer.extraShadows;
    if (extras.fills.empty() && extras.strokes.empty() && extras.shadows.empty()) return std::nullopt;
    return extras;
}

QPainterPath roundedRectPath(const QRectF& r, const std::array<double, 4>& radii) {
    const double limit = std::max(0.0, std::min(r.width() / 2, r.height() / 2));
    double c[4];
    for (int i = 0; i < 4; ++i) c[i] = base::clampNumber(radii[static_cast<size_t>(i)], 0, limit);
    QPainterPath path;
    if (c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 0) {
        path.addRect(r);
        return path;
    }
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    path.moveTo(x + c[0], y);
    path.lineTo(x + w - c[1], y);
    if (c[1] > 0) path.arcTo(QRectF(x + w - 2 * c[1], y, 2 * c[1], 2 * c[1]), 90, -90);
    path.lineTo(x + w, y + h - c[2]);
    if (c[2] > 0) path.arcTo(QRectF(x + w - 2 * c[2], y + h - 2 * c[2], 2 * c[2], 2 * c[2]), 0, -90);
    path.lineTo(x + c[3], y + h);
    if (c[3] > 0) path.arcTo(QRectF(x, y + h - 2 * c[3], 2 * c[3], 2 * c[3]), 270, -90);
    path.lineTo(x, y + c[0]);
    if (c[0] > 0) path.arcTo(QRectF(x, y, 2 * c[0], 2 * c[0]), 180, -90);
    path.closeSubpath();
    return path;
}

QRectF ClipShape::bounds() const {
    switch (kind) {
    case Kind::Rect:
    case Kind::Path:
        return QRectF(0, 0, width, height);
    case Kind::Ellipse:
        return QRectF(-radiusX, -radiusY, 2 * radiusX, 2 * radiusY);
    case Kind::Polygon: {
        if (points.size() < 2) return {};
        double x0 = points[0], x1 = points[0], y0 = points[1], y1 = points[1];
        for (size_t i = 0; i + 1 < points.size(); i += 2) {
            x0 = std::min(x0, points[i]);
            x1 = std::max(x1, points[i]);
            y0 = std::min(y0, points[i + 1]);
            y1 = std::max(y1, points[i + 1]);
        }
        return QRectF(QPointF(x0, y0), QPointF(x1, y1));
    }
    }
    return {};
}

QPainterPath ClipShape::path() const {
    QPainterPath p;
    switch (kind) {
    case Kind::Rect:
        return roundedRectPath(QRectF(0, 0, width, height), radii);
    case Kind::Ellipse:
        p.addEllipse(QPointF(0, 0), radiusX, radiusY);
        return p;
    case Kind::Polygon:
        for (size_t i = 0; i + 1 < points.size(); i += 2) {
            if (i == 0) p.moveTo(points[0], points[1]);
            else p.lineTo(points[i], points[i + 1]);
        }
        p.closeSubpath();
        return p;
    case Kind::Path:
        return data;
    }
    return p;
}

bool needsDecorations(const Decorations& d) {
    if (!d.clip) return false;
    return d.backdropBlur > 0 || (d.extras && d.extras->hasSomethingToDraw()) || d.imageFilter.has_value();
}

double currentTransformScale(const QPainter& painter) {
    const QTransform m = painter.deviceTransform();
    const double det = std::fabs(m.m11() * m.m22() - m.m12() * m.m21());
    const double s = std::sqrt(det);
    return s > 0 && std::isfinite(s) ? s : 1;
}

namespace {

QImage* targetImage(QPainter& painter) {
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    return static_cast<QImage*>(device);
}

QRect deviceRect(QPainter& painter) {
    QPaintDevice* d = painter.device();
    if (!d) return {};
    const double dpr = d->devicePixelRatioF();
    return QRect(0, 0, static_cast<int>(std::ceil(d->width() * dpr)), static_cast<int>(std::ceil(d->height() * dpr)));
}

// Makes the painter draw in device pixels until restored.
void useDeviceCoordinates(QPainter& painter) {
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    painter.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
}

QRect grownDeviceBox(const QRectF& box, double margin, const QRect& device) {
    const int left = static_cast<int>(std::floor(box.left() - margin));
    const int top = static_cast<int>(std::floor(box.top() - margin));
    const int right = static_cast<int>(std::ceil(box.right() + margin));
    const int bottom = static_cast<int>(std::ceil(box.bottom() + margin));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(device);
}

QPen stagePen(const QColor& color, double width, double scale, double canvasPixelRatio) {
    QPen pen(color);
    pen.setWidthF(width / (scale / std::max(1e-6, canvasPixelRatio)));
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

}  // namespace

void drawFrostedGlass(QPainter& painter, const ClipShape& clip, double radius,
                      const std::optional<model::GlassTint>& tint) {
    if (!(radius > 0)) return;
    QImage* target = targetImage(painter);
    if (!target) return;
    const double R = radius * currentTransformScale(painter);
    if (!(R > 0) || !std::isfinite(R)) return;
    const QRectF deviceBox = painter.deviceTransform().mapRect(clip.bounds());
    const QRect region = grownDeviceBox(deviceBox, std::ceil(2 * R), deviceRect(painter));
    if (region.isEmpty()) return;

    const QImage copy = target->copy(region);
    const double k = std::min(8.0, std::max(1.0, R / 6));
    const int sw = std::max(1, static_cast<int>(base::roundHalfUp(region.width() / k)));
    const int sh = std::max(1, static_cast<int>(base::roundHalfUp(region.height() / k)));
    QImage small = copy.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    gaussianBlur(small, R / k);

    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setClipPath(clip.path(), Qt::IntersectClip);
    useDeviceCoordinates(painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(region), small);
    if (tint && tint->amount > 0) {
        painter.setOpacity(painter.opacity() * std::min(1.0, tint->amount));
        painter.fillRect(region, colorFromText(tint->color));
    }
    painter.restore();
}

void drawPathShadow(QPainter& painter, const QPainterPath& path, const QColor& color, double blur, double offsetX,
                    double offsetY) {
    if (color.alpha() == 0 || path.isEmpty()) return;
    const double sigma = std::max(0.0, blur) / 2;
    const QPainterPath devicePath = painter.deviceTransform().map(path);
    const QRect device = deviceRect(painter);
    // Only the part that lands on the device after the offset matters.
    const QRect landing = device.translated(-static_cast<int>(std::floor(offsetX)), -static_cast<int>(std::floor(offsetY)))
                              .adjusted(-1, -1, 1, 1);
    const QRect box = grownDeviceBox(devicePath.boundingRect(), std::ceil(3 * sigma) + 1, landing);
    if (box.isEmpty()) return;
    QImage mask(box.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing, true);
        m.translate(-box.x(), -box.y());
        m.fillPath(devicePath, color);
    }
    gaussianBlur(mask, sigma);
    painter.save();
    useDeviceCoordinates(painter);
    painter.drawImage(QPointF(box.x() + offsetX, box.y() + offsetY), mask);
    painter.restore();
}

void drawFiltered(QPainter& painter, const QRectF& deviceBounds, const CanvasFilter& filter,
                  const std::function<void(QPainter&)>& draw) {
    if (filter.isIdentity()) {
        draw(painter);
        return;
    }
    const QRect box = grownDeviceBox(deviceBounds, std::ceil(3 * std::max(0.0, filter.blur)), deviceRect(painter));
    if (box.isEmpty()) return;
    QImage layer(box.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter l(&layer);
        l.setRenderHints(painter.renderHints());
        l.setTransform(painter.deviceTransform() * QTransform::fromTranslate(-box.x(), -box.y()));
        draw(l);
    }
    applyColorFilter(layer, filter);
    gaussianBlur(layer, filter.blur);
    painter.save();
    useDeviceCoordinates(painter);
    painter.drawImage(box.topLeft(), layer);
    painter.restore();
}

void drawDecorated(QPainter& painter, const Decorations& d, const DecoratedShape& shape) {
    if (d.clip && d.backdropBlur > 0) drawFrostedGlass(painter, *d.clip, d.backdropBlur, d.glassTint);
    if (shape.dashed || !d.clip || !d.extras || !d.extras->hasSomethingToDraw()) {
        if (shape.draw) shape.draw(painter, true);
        return;
    }
    const double s = currentTransformScale(painter);
    const QPainterPath path = d.clip->path();
    for (const auto& shadow : d.extras->shadows) {
        if (!shadow.enabled) continue;
        drawPathShadow(painter, path, colorFromText(shadow.color), std::max(0.0, shadow.blur) * s, shadow.offsetX * s,
                       shadow.offsetY * s);
    }
    if (shape.draw) shape.draw(painter, false);
    painter.save();
    for (const auto& fill : d.extras->fills) {
        if (fill.type != FillType::Solid && !fill.isGradient()) continue;
        const FillAttrs attrs = fillAttrs(fill, d.box);
        painter.fillPath(path, attrs.brush());
    }
    painter.setBrush(Qt::NoBrush);
    for (const auto& stroke : d.extras->strokes) {
        if (!stroke.enabled || !(stroke.width > 0)) continue;
        painter.strokePath(path, stagePen(colorFromText(stroke.color), stroke.width, s, shape.canvasPixelRatio));
    }
    if (shape.stroke.enabled)
        painter.strokePath(path, stagePen(shape.stroke.qcolor, shape.stroke.width, s, shape.canvasPixelRatio));
    painter.restore();
}

}  // namespace tovasco::engine
