#pragma once
// What the layers panel shows of the active frame's layer tree, without any
// widget: the rows with their names, badges and indents, the names of the
// row buttons, the display order used by range selection, and when a
// pointer movement becomes a drag.

#include "document/records.h"

#include <QIcon>
#include <QPoint>
#include <QString>
#include <optional>
#include <vector>

namespace tovasco::ui {

inline constexpr int kLayerRowIndentBase = 4;
inline constexpr int kLayerRowIndentStep = 16;
// A pointer that moved less than this is a click, not a drag.
inline constexpr double kLayerDragDistancePx = 4;
inline constexpr int kLayerNameMaxLength = 80;

struct LayerBadge {
    QString text;
    QString title;
    bool operator==(const LayerBadge&) const = default;
};

struct LayerRowView {
    model::LayerPtr layer;
    int depth = 0;
    std::optional<QString> parentId;
    bool selected = false;
};

// One row per layer, top layer first, children of collapsed groups left out.
std::vector<LayerRowView> layerRowViews(const model::LayerList& layers, const std::vector<QString>& selectedIds);
std::vector<QString> layerRowIds(const std::vector<LayerRowView>& rows);
// The front/back buttons need a selected layer among the shown rows.
bool anyRowSelected(const std::vector<LayerRowView>& rows);

int layerRowIndent(int depth);
bool isLayerGroupExpanded(const model::Layer& layer);
// The row's main element: the name, then ", hidden" and ", locked".
QString layerRowAccessibleName(const model::Layer& layer);
QString layerExpandButtonName(const model::Layer& layer);
QString layerLockButtonName(const model::Layer& layer);
QString layerLockButtonTooltip(const model::Layer& layer);
QString layerVisibilityButtonName(const model::Layer& layer);
QString layerVisibilityButtonTooltip(const model::Layer& layer);
// The repeater's copy count ("×12"), then "Main" or "Instance" for groups
// linked to a component.
std::vector<LayerBadge> layerBadges(const model::Layer& layer);

bool isLayerDragStart(QPoint pressed, QPoint now);

// The icon of a layer kind.
QString layerTypeIconName(model::LayerType type);
QIcon layerTypeIcon(model::LayerType type);

}  // namespace tovasco::ui
