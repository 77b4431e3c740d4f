#pragma once
// The menus of a right click: on a layer (on the canvas or a layers row)
// and on the empty canvas. The items are plain values, read afresh from the
// stores; the menu re-reads them while it is open, whenever the selection,
// the document or a clipboard changes.

#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace tovasco::ui {

class ContextMenuContent;
class Editor;

struct ContextMenuItem {
    QString label;          // empty for a separator
    QString shortcut;       // the key text shown at the right
    bool enabled = true;
    bool destructive = false;
    std::function<void()> run;

    bool isSeparator() const { return label.isEmpty(); }
};

// The items for the present selection.
std::vector<ContextMenuItem> layerContextMenuItems(Editor& editor);
// "Paste" and "Select all".
std::vector<ContextMenuItem> canvasContextMenuItems(Editor& editor);

// A context menu showing `items()` now and again whenever they may have
// changed while it is open; deletes itself once closed.
ContextMenuContent* makeContextMenu(Editor& editor, std::function<std::vector<ContextMenuItem>()> items,
                                    QWidget* parent);

// A right click on a layer: selects it alone unless it is selected already,
// then opens the layer menu at the global point. Returns the menu.
ContextMenuContent* openLayerContextMenu(Editor& editor, const QString& layerId, const QPoint& globalPoint,
                                         QWidget* parent);
// A right click on the canvas where no layer is.
ContextMenuContent* openCanvasContextMenu(Editor& editor, const QPoint& globalPoint, QWidget* parent);

}  // namespace tovasco::ui
