/*
 * Picks an outline icon and a colour for an animatable property and draws them in a small
 * fixed-size widget. Both lookups go by the property's id, and the widget does them once, as it is
 * made.
 */
#include "features/animation/property_icon.h"

#include "animation/properties.h"
#include "features/properties/right_panel_icons.h"

#include <QHash>
#include <QPainter>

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
    // Ids missing from the table get the same Sparkles icon as dissolve, so the name alone does
    // not tell an unknown property from that one.
    return names.value(propertyId, QStringLiteral("Sparkles"));
}

QIcon propertyIcon(const QString& propertyId) {
    const model::AnimatableProperty* p = model::findAnimatableProperty(propertyId);
    // An id outside the registry passes an invalid QColor, which leaves the choice of colour to
    // outlineIcon.
    return outlineIcon(propertyIconName(propertyId), p ? QColor(p->color) : QColor());
}

PropertyIcon::PropertyIcon(const QString& propertyId, int side, QWidget* parent)
    : QWidget(parent), property_(propertyId), side_(side), icon_(propertyIcon(propertyId)) {
    setFixedSize(side, side);
    // Mouse events go to the parent, so the icon does not swallow clicks meant for whatever holds
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PropertyIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    icon_.paint(&p, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

}  // namespace tovasco::ui::animation
