/*
 * Turns layer and project records into the values and texts that inspector fields show, and turns
 * typed or chosen values back into record data. Only setIconStyle and setMaskFeather write to the
 * layer they are given; the rest return a result. The icon texts all rest on one filled-or-outline
 * test, and reading and writing a mask's feather both go to the group's last child.
 */
#include "features/properties/kind_logic.h"

#include "base/numbers.h"
#include "render/icon_sets.h"
#include "render/repeater.h"

#include <cmath>

namespace tovasco::ui::properties {

using model::Layer;
using model::LayerType;

double innerSizePercent(double innerRatio) { return base::roundHalfUp(innerRatio * 100); }

// NaN and infinity become 45 and so give 0.45. Finite input is clamped but not rounded: 3 gives
// 0.1, 62.5 gives 0.625 and 99 gives 0.95.
double innerRatioFromPercent(double percent) {
    const double p = std::isfinite(percent) ? base::clampNumber(percent, 10, 95) : 45;
    return p / 100;
}

const std::vector<LineHeadChoice>& lineHeadChoices() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const std::vector<LineHeadChoice> choices = {
        {"none", "None"}, {"triangle", "Arrow"}, {"open", "Open arrow"}, {"circle", "Dot"}};
    return choices;
}

// A missing style counts as outline, and so does a stored style other than "fill".
bool isFilledIcon(const Layer& icon) { return icon.iconStyle && *icon.iconStyle == u"fill"; }

QString iconInfoLine(const Layer& icon) {
    return engine::iconDisplayName(icon.iconName) + QStringLiteral(" · ") +
           (isFilledIcon(icon) ? QStringLiteral("Filled") : QStringLiteral("Outline"));
}

QString iconStyleSwitchLabel(const Layer& icon) {
    return isFilledIcon(icon) ? QStringLiteral("Use outline") : QStringLiteral("Use filled");
}

QString otherIconStyle(const Layer& icon) {
    return isFilledIcon(icon) ? QStringLiteral("outline") : QStringLiteral("fill");
}

IconStyleMissing iconStyleMissingToast(const QString& iconName, const QString& targetStyle) {
    // Here "fill" becomes the word "filled"; any other target reads as "outline".
    const QString style = targetStyle == u"fill" ? QStringLiteral("filled") : QStringLiteral("outline");
    return {QStringLiteral("There's no ") + style + ' ' + engine::iconDisplayName(iconName).toLower() +
                QStringLiteral(" icon."),
            QStringLiteral("Use Replace to pick a similar one.")};
}

void setIconStyle(Layer& icon, const QString& style) {
    // Outline is stored as no style at all, which isFilledIcon reads back as not filled.
    if (style == u"fill") icon.iconStyle = QStringLiteral("fill");
    else icon.iconStyle.reset();
}

QString assetSizeLine(const QString& name, double width, double height) {
    return name + QStringLiteral(" · ") + base::formatNumberQ(width) + QStringLiteral(" × ") +
           base::formatNumberQ(height);
}

QString deletedImageWarning() { return QStringLiteral("This image was deleted. Replace it to show a picture again."); }
QString deletedVideoWarning() { return QStringLiteral("This video was deleted. Replace it to show a picture again."); }

QString groupChildrenText(size_t count) {
    const QString n = count == 1 ? QStringLiteral("1 layer") : QString::number(count) + QStringLiteral(" layers");
    return n + QStringLiteral(" inside. Double-click the group on the canvas to edit them.");
}

// The last child is the topmost one. The pointer shares that child with the group, so change a
// copy, as setMaskFeather does.
model::LayerPtr maskShape(const Layer& group) { return group.children.empty() ? nullptr : group.children.back(); }

double maskFeather(const Layer& group) {
    const model::LayerPtr shape = maskShape(group);
    return shape ? shape->blur.value_or(0) : 0;
}

void setMaskFeather(Layer& group, double feather) {
    if (group.children.empty()) return;
    // Changes a copy and puts it in the old child's place, so whoever still holds the old pointer
    // keeps seeing the old blur.
    auto shape = std::make_shared<Layer>(*group.children.back());
    shape->blur = feather;
    group.children.back() = std::move(shape);
}

QString repeatLayoutValue(const Layer& layer) {
    if (!layer.repeater) return QStringLiteral("off");
    const QString& m = layer.repeater->mode;
    if (m == u"linear" || m == u"radial") return m;
    // A stored mode other than "linear" or "radial" shows as grid, so the toggle has a matching
    // item for it.
    return QStringLiteral("grid");
}

std::optional<model::Repeater> repeaterForLayout(const Layer& layer, const QString& layout) {
    // "off", an empty string and unknown names all end here; assigning the result to the layer
    // removes its repeater.
    if (layout != u"grid" && layout != u"linear" && layout != u"radial") return std::nullopt;
    if (layer.repeater) {
        // Only the mode changes in the copy, so a grid of 4 columns switched to linear and back
        // still has 4 columns.
        model::Repeater r = *layer.repeater;
        r.mode = layout;
        return r;
    }
    return engine::defaultRepeater(layer, layout);
}

QString repeatNote(const model::Repeater& repeater) {
    return QString::number(engine::repeaterCopyCount(repeater)) +
           QStringLiteral(" copies, the original included. Copies play the layer's animations, each one later by "
                          "the stagger.");
}

QString componentName(const model::Project& project, const Layer& group) {
    // Falls through to the group's own name when it has no link, the project has no component
    // list, or no entry has the id.
    if (group.component && project.components)
        for (const model::ComponentEntry& e : *project.components)
            if (e.id == group.component->id) return e.name;
    return group.name;
}

QString mainComponentLine(const QString& name, size_t instances) {
    return QStringLiteral("Main of “") + name + QStringLiteral("” · ") + QString::number(instances) +
           (instances == 1 ? QStringLiteral(" instance") : QStringLiteral(" instances"));
}

QString instanceLine(const QString& name) { return QStringLiteral("Instance of “") + name + QStringLiteral("”"); }

namespace {

// Appends in list order, with a group's children standing where the group was. The order of the
// tests matters: a text layer with an image fill is offered as text, not as a picture. Fills that
// are neither image nor solid are left out.
void collectOverridable(const model::LayerList& layers, std::vector<OverridableChild>& out) {
    for (const model::LayerPtr& l : layers) {
        if (l->isGroup()) {
            collectOverridable(l->children, out);
            continue;
        }
        OverridableChild c;
        c.baseId = l->id;
        c.name = l->name;
        if (l->type == LayerType::Text) {
            c.kind = OverrideKind::Text;
            c.mainText = l->text;
        } else if (l->type == LayerType::Image) {
            c.kind = OverrideKind::Picture;
            c.mainAssetId = l->assetId;
        } else if (l->fill.type == model::FillType::Image) {
            c.kind = OverrideKind::Picture;
            c.mainAssetId = l->fill.assetId;
        } else if (l->fill.type == model::FillType::Solid) {
            c.kind = OverrideKind::Color;
            c.mainColor = l->fill.color;
        } else {
            continue;
        }
        out.push_back(std::move(c));
    }
}

}  // namespace

std::vector<OverridableChild> overridableChildren(const model::LayerList& mainChildren) {
    std::vector<OverridableChild> out;
    collectOverridable(mainChildren, out);
    return out;
}

// Returns a copy of the first entry with this id, so the result stays usable after the instance
// changes.
std::optional<model::ComponentOverride> instanceOverride(const Layer& instance, const QString& baseId) {
    if (!instance.component || !instance.component->overrides) return std::nullopt;
    for (const auto& [id, o] : *instance.component->overrides)
        if (id == baseId) return o;
    return std::nullopt;
}

}  // namespace tovasco::ui::properties
