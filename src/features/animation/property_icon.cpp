#include "features/animation/property_icon.h"

#include "animation/properties.h"
#include "render/icon_sets.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace tovasco::ui::animation {

QString propertyIconName(const QString& propertyId) {
    static const QHash<QString, QString> names{
        {"position", "Move"},        {"scale", "Scaling"},          {"rotation", "RotateCw"},
        {"opacity", "Eye"},          {"fill", "Palette"},           {"cornerRadius", "SquareRoundCorner"},
        {"followPath", "Route"},     {"stretch", "MoveHorizontal"}, {"skew", "Italic"},
        {"resize", "Maximize2"},     {"shadow", "SunDim"},          {"stroke", "PenLine"},
        {"gradient", "Blend"},       {"count", "Hash"},             {"hideShow", "EyeOff"},
        {"text", "Type"},            {"letterSpacing", "Space"},    {"brightness", "Sun"},
        {"contrast", "Contrast"},    {"saturation", "Droplet"},     {"imageBlur", "Aperture"},
        {"pixelate", "Grid3x3"},     {"dissolve", "Sparkles"},      {"lumaReveal", "SunMoon"},
        {"glitch", "Zap"},           {"barrel", "CircleDot"},       {"scramble", "Binary"},
        {"wiggle", "Activity"},      {"fontWeight", "Bold"},        {"lineHeight", "ArrowUpDown"},
        {"blur", "Droplets"},        {"drawOn", "PenTool"},         {"reveal", "PanelLeftOpen"},
        {"glass", "GlassWater"},     {"morph", "Shapes"},
    };
    return names.value(propertyId, QStringLiteral("Sparkles"));
}

namespace {

class PropertyIconEngine final : public QIconEngine {
public:
    explicit PropertyIconEngine(QString property) : property_(std::move(property)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const model::AnimatableProperty* p = model::findAnimatableProperty(property_);
        const QColor color = p ? QColor(p->color) : QApplication::palette().color(QPalette::WindowText);
        const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int pixels = std::max(1, int(std::ceil(std::max(rect.width(), rect.height()) * ratio)));
        const QImage image = engine::iconImageAtSize(propertyIconName(property_), color.name(QColor::HexRgb), 2,
                                                     QStringLiteral("outline"), pixels);
        if (image.isNull()) {
            // The icon set is still loading: paint again once it is in.
            static bool waiting = false;
            if (!waiting) {
                waiting = true;
                engine::onIconSetsLoaded([] {
                    waiting = false;
                    for (QWidget* widget : QApplication::allWidgets()) widget->update();
                });
            }
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        if (mode == QIcon::Disabled) painter->setOpacity(painter->opacity() * 0.5);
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

    QIconEngine* clone() const override { return new PropertyIconEngine(property_); }
    QString key() const override { return QStringLiteral("tovasco-property"); }
    QString iconName() override { return propertyIconName(property_); }

private:
    QString property_;
};

}  // namespace

QIcon propertyIcon(const QString& propertyId) { return QIcon(new PropertyIconEngine(propertyId)); }

PropertyIcon::PropertyIcon(const QString& propertyId, int side, QWidget* parent)
    : QWidget(parent), property_(propertyId), side_(side), icon_(propertyIcon(propertyId)) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PropertyIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    icon_.paint(&p, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

}  // namespace tovasco::ui::animation
