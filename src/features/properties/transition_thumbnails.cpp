/*
 * Draws transition thumbnails by running the renderer's own transition code on two lettered
 * pictures. drawTransitionThumbnail builds a temporary transition, asks for the placements at the
 * given progress and paints the "A" and "B" pictures into a new image. Those pictures come from
 * one cache for the whole process, which a mutex guards and which drops no entry. Sizes are worked
 * out in logical thumbnail units and multiplied by the pixel scale only for the image itself.
 */
#include "features/properties/transition_thumbnails.h"

#include "features/properties/transition_picker_model.h"
#include "render/transitions.h"
#include "shell/primitives/theme.h"

#include <QFont>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <map>
#include <tuple>

namespace tovasco::ui {

namespace {

// The mutex must be held for every access to the map. The key is letter, colour text and pixel
// scale, so two spellings of one colour make two entries.
struct PictureCache {
    QMutex mutex;
    std::map<std::tuple<char16_t, QString, int>, QImage> pictures;
};

// A local static is built on the first call, and the language makes that first call thread-safe.
PictureCache& pictureCache() {
    static PictureCache cache;
    return cache;
}

// At scale 2 the picture is 320 × 200 pixels with a letter 80 pixels high. The shade over the flat
// colour runs corner to corner, from white at alpha 140 to black at alpha 115.
QImage makePicture(QChar letter, const QString& color, int scale) {
    const int w = int(kThumbnailWidth) * scale;
    const int h = int(kThumbnailHeight) * scale;
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(color));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient shade(0, 0, w, h);
    shade.setColorAt(0, QColor(255, 255, 255, int(0.55 * 255 + 0.5)));
    shade.setColorAt(1, QColor(0, 0, 0, int(0.45 * 255 + 0.5)));
    p.fillRect(image.rect(), shade);
    QFont font;
    const QStringList families = interfaceFontFamilies();
    if (!families.isEmpty()) font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Bold);
    font.setPixelSize(std::max(1, int(h * 0.4)));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, QString(letter));
    return image;
}

}  // namespace

// The lock is held while a missing picture is drawn, so two callers asking for the same key can't
// draw it twice. The returned QImage shares its pixels with the cache entry until someone writes
// to it, and the write then makes a copy.
QImage transitionThumbnailPicture(QChar letter, const QString& color, int pixelScale) {
    PictureCache& cache = pictureCache();
    const QMutexLocker lock(&cache.mutex);
    const auto key = std::make_tuple(letter.unicode(), color, pixelScale);
    auto it = cache.pictures.find(key);
    if (it == cache.pictures.end()) it = cache.pictures.emplace(key, makePicture(letter, color, pixelScale)).first;
    return it->second;
}

int transitionThumbnailPictureCount() {
    PictureCache& cache = pictureCache();
    const QMutexLocker lock(&cache.mutex);
    return int(cache.pictures.size());
}

TransitionThumbnailFrame drawTransitionThumbnail(const QString& type, const QString& direction, const QString& color,
                                                 double progress, int pixelScale, engine::ScratchCanvasPool& pool) {
    model::FrameTransition transition;
    transition.type = type;
    if (auto normal = model::normalizeTransitionDirection(type, direction)) transition.direction = *normal;
    transition.color = color;
    transition.durationMs = kThumbnailTransitionMs;
    // Hover progress has already been through the cubic-in-out curve in thumbnailHoverProgress, so
    // a linear easing keeps it from being bent a second time.
    transition.easing = model::Easing::preset(QStringLiteral("linear"));
    const engine::CanvasSize canvas{kThumbnailWidth, kThumbnailHeight};
    const engine::TransitionPlacements placements = engine::transitionPlacements(transition, progress, canvas);

    TransitionThumbnailFrame frame;
    // The backdrop colour goes back to the caller beside the image.
    frame.backdrop = placements.backdrop;
    frame.image = QImage(int(kThumbnailWidth) * pixelScale, int(kThumbnailHeight) * pixelScale,
                         QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, so it is cleared before anything is painted.
    frame.image.fill(Qt::transparent);
    QPainter painter(&frame.image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on the painter works in 160 × 100 units, the same as the canvas given to the
    // placements; at scale 2 one unit covers two pixels.
    painter.scale(pixelScale, pixelScale);
    engine::drawTransitionPicture(painter, transitionThumbnailPicture(u'A', kThumbnailFromColor, pixelScale),
                                  transitionThumbnailPicture(u'B', kThumbnailToColor, pixelScale), placements, canvas,
                                  &pool);
    return frame;
}

}  // namespace tovasco::ui
