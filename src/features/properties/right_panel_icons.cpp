/*
 * Provides icons that are drawn afresh at each paint instead of being stored as pixmaps.
 * outlineIcon wraps an engine holding just a name and an optional colour; on painting, it settles
 * the colour, fetches an image at the needed pixel size and draws it. If there is no image yet, it
 * asks once for a repaint of all widgets when the icon sets have loaded.
 */
#include "features/properties/right_panel_icons.h"

#include "render/icon_sets.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tovasco::ui {

namespace {

// Repaints every widget once the outline set has loaded (icons painted before
// that were left blank).
void repaintWhenLoaded() {
    // Many icons can fail to paint before loading ends; the flag makes sure a single callback
    // serves them all.
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::onIconSetsLoaded([] {
        for (QWidget* widget : QApplication::allWidgets()) widget->update();
    });
}

class OutlineIconEngine final : public QIconEngine {
public:
    OutlineIconEngine(QString name, std::optional<QColor> color) : name_(std::move(name)), color_(std::move(color)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QColor color = colorFor(mode);
        const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // The image is fetched in device pixels to stay sharp on scaled screens: a 16 by 16 rect
        // at a ratio of 1.5 gives 24. At least 1 is asked for, even for an empty rect.
        const int pixels = std::max(1, int(std::ceil(std::max(rect.width(), rect.height()) * ratio)));
        // The colour goes in as red, green and blue only; its alpha plays no part.
        const QImage image = engine::iconImageAtSize(name_, color.name(QColor::HexRgb), 2, "outline", pixels);
        if (image.isNull()) {
            repaintWhenLoaded();
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Fades only icons with a colour of their own, since the others already get the palette's
        // disabled colour.
        if (color_ && mode == QIcon::Disabled) painter->setOpacity(painter->opacity() * 0.5);
        painter->drawImage(QRectF(rect), image);
        painter->restore();
    }

    // Starts from a transparent pixmap, so an icon that can't be drawn yet comes out empty rather
    // than with random pixels.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // QIcon clones its engine when a shared copy is modified, and the copy needs the same name and
    // colour.
    QIconEngine* clone() const override { return new OutlineIconEngine(name_, color_); }
    QString key() const override { return QStringLiteral("tovasco-outline"); }
    QString iconName() override { return name_; }

private:
    // Asked for at paint time, so the palette's colours follow the theme.
    QColor colorFor(QIcon::Mode mode) const {
        const QPalette palette = QApplication::palette();
        if (color_) return color_->isValid() ? *color_ : palette.color(QPalette::WindowText);
        return mode == QIcon::Disabled ? palette.color(QPalette::Disabled, QPalette::WindowText)
                                       : palette.color(QPalette::Active, QPalette::WindowText);
    }

    QString name_;
    // Set for an icon in a colour of its own (faded when disabled).
    std::optional<QColor> color_;
};

}  // namespace

QIcon outlineIcon(const QString& name) { return QIcon(new OutlineIconEngine(name, std::nullopt)); }

QIcon outlineIcon(const QString& name, const QColor& color) { return QIcon(new OutlineIconEngine(name, color)); }

}  // namespace tovasco::ui
