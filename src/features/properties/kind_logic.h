#pragma once
// The rules of the per-kind sections of the layer inspector, without
// widgets: the numbers their fields show and write, their texts, the
// repeat layouts and what a component instance can override.

#include "document/records.h"

#include <QString>
#include <optional>
#include <vector>

namespace tovasco::ui::properties {

// ---- star
// The "Inner size" field shows the ratio in percent; typed values are held
// to 10..95 %.
double innerSizePercent(double innerRatio);
double innerRatioFromPercent(double percent);

// ---- line
struct LineHeadChoice {
    const char* value;
    const char* label;
};
// "None", "Arrow", "Open arrow", "Dot".
const std::vector<LineHeadChoice>& lineHeadChoices();

// ---- icon
bool isFilledIcon(const model::Layer& icon);
// "Arrow up right · Outline"
QString iconInfoLine(const model::Layer& icon);
// "Use filled" on outline icons, "Use outline" on filled ones.
QString iconStyleSwitchLabel(const model::Layer& icon);
// The style the switch goes to: "fill" or "outline".
QString otherIconStyle(const model::Layer& icon);
// The information toast when the other set has no such icon.
struct IconStyleMissing {
    QString title;
    QString description;
};
IconStyleMissing iconStyleMissingToast(const QString& iconName, const QString& targetStyle);
// Sets the icon's style: "fill" stores it, anything else removes it.
void setIconStyle(model::Layer& icon, const QString& style);

// ---- pictures
// "name · 1200 × 800"
QString assetSizeLine(const QString& name, double width, double height);
QString deletedImageWarning();
QString deletedVideoWarning();

// ---- group
// "1 layer inside. …" or "N layers inside. …"
QString groupChildrenText(size_t count);
// The group's topmost child, the shape of a mask group (null without children).
model::LayerPtr maskShape(const model::Layer& group);
// The feather of a mask group: its topmost child's blur.
double maskFeather(const model::Layer& group);
// Sets the topmost child's blur (nothing without children).
void setMaskFeather(model::Layer& group, double feather);

// ---- repeat
// The toggle's value for the layer: "off", "grid", "linear" or "radial".
QString repeatLayoutValue(const model::Layer& layer);
// The repeater after choosing a layout: "off" removes it; a layout keeps the
// other settings of an existing repeater, else starts from the default one.
std::optional<model::Repeater> repeaterForLayout(const model::Layer& layer, const QString& layout);
// "12 copies, the original included. …"
QString repeatNote(const model::Repeater& repeater);

// ---- components
// The name in the component list, else the group's own.
QString componentName(const model::Project& project, const model::Layer& group);
// "Main of “Card” · 2 instances"
QString mainComponentLine(const QString& name, size_t instances);
// "Instance of “Card”"
QString instanceLine(const QString& name);

enum class OverrideKind { Text, Picture, Color };
struct OverridableChild {
    QString baseId;  // the main child's id
    QString name;
    OverrideKind kind = OverrideKind::Text;
    QString mainText;     // text
    QString mainAssetId;  // picture
    QString mainColor;    // colour
};
// The main's children that an instance can change, depth first: texts,
// pictures (image layers and image fills) and other non-group layers with a
// solid fill. Groups are never offered themselves; their children are.
std::vector<OverridableChild> overridableChildren(const model::LayerList& mainChildren);
// The instance's override of a main child, if any.
std::optional<model::ComponentOverride> instanceOverride(const model::Layer& instance, const QString& baseId);

}  // namespace tovasco::ui::properties
