/*
 * Turns a layer list into plain row values and derives from single layers the texts, badges and
 * icon names shown for them. layerRowViews comes first: it flattens the tree and marks the
 * selected rows. layerRowIds and anyRowSelected then read that result instead of the tree, so a
 * layer without a row counts for neither. No state is kept between calls, so the rows must be
 * built again after the layers or the selection change.
 */
#include "features/properties/layers_panel_model.h"

#include "document/layer_tree.h"
#include "features/properties/right_panel_icons.h"
#include "render/repeater.h"

#include <algorithm>
#include <cmath>

namespace tovasco::ui {

std::vector<LayerRowView> layerRowViews(const model::LayerList& layers, const std::vector<QString>& selectedIds) {
    std::vector<LayerRowView> rows;
    for (const model::OutlineRow& row : model::layerOutlineRows(layers)) {
        // An id in selectedIds that has no row is ignored, and a repeated id changes nothing.
        const bool selected = std::find(selectedIds.begin(), selectedIds.end(), row.layer->id) != selectedIds.end();
        rows.push_back({row.layer, row.depth, row.parentId, selected});
    }
    return rows;
}

std::vector<QString> layerRowIds(const std::vector<LayerRowView>& rows) {
    std::vector<QString> ids;
    ids.reserve(rows.size());
    // Keeps the order of the rows, which range selection relies on. The layer pointer is read
    // unchecked, so a default-constructed LayerRowView must not be in the list.
    for (const LayerRowView& row : rows) ids.push_back(row.layer->id);
    return ids;
}

bool anyRowSelected(const std::vector<LayerRowView>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const LayerRowView& row) { return row.selected; });
}

// Negative depths count as 0, so depths -1 and 0 both give 4, while depth 2 gives 4 + 2 * 16 = 36.
int layerRowIndent(int depth) { return kLayerRowIndentBase + std::max(0, depth) * kLayerRowIndentStep; }

// A layer whose collapsed value was never set counts as expanded.
bool isLayerGroupExpanded(const model::Layer& layer) { return !layer.collapsed.value_or(false); }

QString layerRowAccessibleName(const model::Layer& layer) {
    QString name = layer.name;
    if (!layer.visible) name += QStringLiteral(", hidden");
    if (layer.locked) name += QStringLiteral(", locked");
    return name;
}

QString layerExpandButtonName(const model::Layer& layer) {
    return (isLayerGroupExpanded(layer) ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) + layer.name;
}

QString layerLockButtonName(const model::Layer& layer) {
    return (layer.locked ? QStringLiteral("Unlock ") : QStringLiteral("Lock ")) + layer.name;
}

QString layerLockButtonTooltip(const model::Layer& layer) {
    return layer.locked ? QStringLiteral("Unlock") : QStringLiteral("Lock");
}

QString layerVisibilityButtonName(const model::Layer& layer) {
    return (layer.visible ? QStringLiteral("Hide ") : QStringLiteral("Show ")) + layer.name;
}

QString layerVisibilityButtonTooltip(const model::Layer& layer) {
    return layer.visible ? QStringLiteral("Hide") : QStringLiteral("Show");
}

std::vector<LayerBadge> layerBadges(const model::Layer& layer) {
    std::vector<LayerBadge> badges;
    if (layer.repeater) {
        const QString count = QString::number(engine::repeaterCopyCount(*layer.repeater));
        badges.push_back({QStringLiteral("×") + count, QStringLiteral("Repeated ×") + count});
    }
    // Both conditions are needed: component data on a layer that is not a group gives no badge.
    if (model::isGroup(layer) && layer.component) {
        if (layer.component->main)
            badges.push_back({QStringLiteral("Main"), QStringLiteral("Main component: edits change every instance")});
        else
            badges.push_back({QStringLiteral("Instance"), QStringLiteral("Component instance")});
    }
    return badges;
}

bool isLayerDragStart(QPoint pressed, QPoint now) {
    const double dx = now.x() - pressed.x();
    const double dy = now.y() - pressed.y();
    // Straight-line distance with the limit included: a move of (3, 2) is about 3.6 px and stays a
    // click, (4, 0) is exactly 4 px and starts a drag.
    return std::hypot(dx, dy) >= kLayerDragDistancePx;
}

QString layerTypeIconName(model::LayerType type) {
    using model::LayerType;
    switch (type) {
    case LayerType::Rect: return QStringLiteral("Square");
    case LayerType::Ellipse: return QStringLiteral("Circle");
    case LayerType::Text: return QStringLiteral("Type");
    case LayerType::Polygon: return QStringLiteral("Hexagon");
    case LayerType::Star: return QStringLiteral("Star");
    case LayerType::Path: return QStringLiteral("PenTool");
    case LayerType::Line: return QStringLiteral("Slash");
    case LayerType::Icon: return QStringLiteral("Smile");
    case LayerType::Image: return QStringLiteral("Image");
    case LayerType::Video: return QStringLiteral("Film");
    case LayerType::Group: return QStringLiteral("Folder");
    }
    // Reached only by a value outside the cases above. The switch has no default label, so
    // compilers that check enum switches can report a newly added kind.
    return QStringLiteral("Square");
}

QIcon layerTypeIcon(model::LayerType type) { return outlineIcon(layerTypeIconName(type)); }

}  // namespace tovasco::ui
