#include "features/properties/right_panel_icons.h"

#include "render/icon_sets.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tovasco::ui {

namespace {

// Repaints every widget once the outline set has loaded (icons painted before
// that were left blank).
void repaintWhenLoaded() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::onIconSetsLoaded([] {
        for (QWidget* widget : QApplication::allWidgets()) widget->update();
    });
}

class OutlineIconEngine final : public QIconEngine {
public:
    explicit OutlineIconEngine(QString name) : name_(std::move(name)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QPalette palette = QApplication::palette();
        const QColor color = mode == QIcon::Disabled ? palette.color(QPalette::Disabled, QPalette::WindowText)
                                                     : palette.color(QPalette::Active, QPalette::WindowText);
        const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int pixels = std::max(1, int(std::ceil(std::max(rect.width(), rect.height()) * ratio)));
        const QImage image = engine::iconImageAtSize(name_, color.name(QColor::HexRgb), 2, "outline", pixels);
        if (image.isNull()) {
            repaintWhenLoaded();
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(QRectF(rect), image);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new OutlineIconEngine(name_); }
    QString key() const override { return QStringLiteral("tovasco-outline"); }
    QString iconName() override { return name_; }

private:
    QString name_;
};

}  // namespace

QIcon outlineIcon(const QString& name) { return QIcon(new OutlineIconEngine(name)); }

}  // namespace tovasco::ui
