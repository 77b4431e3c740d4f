/*
 * Turns right clicks into menus whose entries stay in step with the editor while the menu is open.
 * Two builders read the selection, the project and the clipboards and return plain items, each
 * with its enabled state and its action. makeContextMenu turns such a list into menu actions and
 * calls the builder again on each change signal it listens to. The open functions settle the
 * selection where needed, pick the builder and pop the menu up. The builders' actions hold a plain
 * Editor pointer, so they rely on makeContextMenu to drop queued runs once the editor is gone.
 */
#include "shell/context_menus.h"

#include "document/arrange.h"
#include "document/clipboard.h"
#include "document/components.h"
#include "document/layer_tree.h"
#include "document/path_geometry.h"
#include "shell/editor.h"
#include "shell/primitives/menu.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace tovasco::ui {

namespace {

// The key text is derived from the command registered under the id, so the menus hold no key names
// of their own. The id must match the one in the command registry.
QString keyOf(Editor& editor, const char* commandId) {
    return commandShortcutLabel(editor.commands().getCommand(QString::fromLatin1(commandId)), editor.isDesktop());
}

// The label must not be empty, since an empty one marks a separator. Entries without a key pass an
// empty shortcut.
ContextMenuItem item(const QString& label, const QString& shortcut, bool enabled, std::function<void()> run,
                     bool destructive = false) {
    return ContextMenuItem{label, shortcut, enabled, destructive, std::move(run)};
}

// A default item has an empty label, which is what isSeparator() tests. Its `run` is empty too and
// must not be called.
ContextMenuItem separator() { return {}; }

// Decides which layer types are offered "Convert to path". A type left out here gets no such
// entry.
bool isShapeForPath(model::LayerType type) {
    using T = model::LayerType;
    return type == T::Rect || type == T::Ellipse || type == T::Polygon || type == T::Star;
}

}  // namespace

// Enabled states come from the selection as it is now. Actions that work on the whole selection
// capture just the editor and so act on what is selected when they run, while those aimed at one
// layer or component carry its id by value.
std::vector<ContextMenuItem> layerContextMenuItems(Editor& editor) {
    Editor* e = &editor;
    model::ProjectStore& store = editor.project();
    model::EditorUiStore& ui = editor.ui();
    const std::vector<model::LayerPtr> selected = model::getSelectedLayers(store, ui);
    const bool any = !selected.empty();
    // Null for an empty selection as well as for two or more layers, so the single-layer entries
    // below test it before reading from it.
    const model::LayerPtr only = selected.size() == 1 ? selected.front() : nullptr;
    model::LayerPtr firstGroup, firstMasked;
    // The two may be different layers: with an unmasked group A before a masked group B, "Ungroup"
    // is enabled by A and "Release mask" aims at B. A layer that isn't a group counts for neither.
    for (const model::LayerPtr& layer : selected) {
        if (!layer->isGroup()) continue;
        if (!firstGroup) firstGroup = layer;
        if (!firstMasked && layer->mask) firstMasked = layer;
    }

    std::vector<ContextMenuItem> items;
    items.push_back(item("Duplicate", keyOf(editor, "duplicate"), any, [e] { model::duplicateSelection(e->project(), e->ui()); }));
    items.push_back(item("Copy", keyOf(editor, "copy"), any, [e] { model::copySelection(e->project(), e->ui()); }));
    // Pasting needs only a filled clipboard, so this stays enabled with nothing selected.
    items.push_back(item("Paste", keyOf(editor, "paste"), model::hasClipboard(),
                         [e] { model::pasteClipboard(e->project(), e->ui()); }));
    items.push_back(item("Copy style", keyOf(editor, "copy-style"), any, [e] { model::copyStyle(e->project(), e->ui()); }));
    items.push_back(item("Paste style", keyOf(editor, "paste-style"), any && model::hasCopiedStyle(),
                         [e] { model::pasteStyle(e->project(), e->ui()); }));
    // `any` is tested first because front() on an empty vector is undefined. Only the first
    // selected layer decides whether there are animations to copy.
    items.push_back(item("Copy animations", keyOf(editor, "copy-animations"), any && !selected.front()->animations.empty(),
                         [e] { model::copyAnimations(e->project(), e->ui(), e->context().notices()); }));
    items.push_back(item("Paste animations", keyOf(editor, "paste-animations"),
                         any && model::animationClipboardStore().clip().has_value(),
                         [e] { model::pasteAnimations(e->project(), e->ui(), e->context().notices()); }));
    items.push_back(separator());
    items.push_back(item("Bring forward", keyOf(editor, "bring-forward"), any,
                         [e] { model::arrangeSelectedLayers(e->project(), e->ui(), QStringLiteral("forward")); }));
    items.push_back(item("Send backward", keyOf(editor, "send-backward"), any,
                         [e] { model::arrangeSelectedLayers(e->project(), e->ui(), QStringLiteral("backward")); }));
    items.push_back(item("Flip horizontal", keyOf(editor, "flip-horizontal"), any,
                         [e] { model::flipSelection(e->project(), e->ui(), QStringLiteral("horizontal")); }));
    items.push_back(item("Flip vertical", keyOf(editor, "flip-vertical"), any,
                         [e] { model::flipSelection(e->project(), e->ui(), QStringLiteral("vertical")); }));
    items.push_back(separator());
    items.push_back(item("Group", keyOf(editor, "group"), any, [e] { model::groupSelectedLayers(e->project(), e->ui()); }));
    items.push_back(item("Ungroup", keyOf(editor, "ungroup"), firstGroup != nullptr,
                         [e] { model::ungroupSelection(e->project(), e->ui(), e->context().ungroupPrompt()); }));
    items.push_back(item("Use as mask", {}, selected.size() >= 2, [e] { model::maskSelectedLayers(e->project(), e->ui()); }));
    // The id is copied out so that the action needs no layer pointer. Without a masked group the
    // entry is disabled.
    const QString maskedId = firstMasked ? firstMasked->id : QString();
    items.push_back(item("Release mask", {}, firstMasked != nullptr,
                         [e, maskedId] { model::releaseMask(e->project(), e->ui(), maskedId); }));
    items.push_back(separator());
    // One of three sets is shown: for a single instance, for a single main component, or "Create
    // component" for the rest. Two selected instances land in the last, since `only` is null then.
    if (only && model::isComponentInstance(*only)) {
        const QString componentId = only->component->id;
        const QString groupId = only->id;
        items.push_back(item("Edit main component", {}, true,
                             [e, componentId] { model::goToMainComponent(e->project(), e->ui(), componentId); }));
        items.push_back(item("Detach instance", {}, true,
                             [e, groupId] { model::detachInstance(e->project(), e->ui(), groupId); }));
    } else if (only && only->isGroup() && only->component && only->component->main) {
        const QString componentId = only->component->id;
        items.push_back(item("Add instance", {}, true,
                             [e, componentId] { model::addComponentInstance(e->project(), e->ui(), componentId); }));
    } else {
        items.push_back(item("Create component", {}, any, [e] { model::createComponent(e->project(), e->ui()); }));
    }
    if (only && only->type == model::LayerType::Path) {
        const QString id = only->id;
        items.push_back(separator());
        items.push_back(item("Edit points", {}, model::canEditPathPoints(store, ui, id),
                             [e, id] { e->ui().setEditingPathId(id); }));
    } else if (only && isShapeForPath(only->type)) {
        const QString id = only->id;
        items.push_back(separator());
        // The layer is looked up by the same id after the conversion, and point editing starts
        // only if the conversion succeeded and the path can be edited.
        items.push_back(item("Convert to path", {}, !only->locked, [e, id] {
            if (model::convertToPath(e->project(), e->ui(), id) && model::canEditPathPoints(e->project(), e->ui(), id))
                e->ui().setEditingPathId(id);
        }));
    }
    items.push_back(separator());
    items.push_back(item("Delete", keyOf(editor, "delete"), any, [e] { model::deleteSelection(e->project(), e->ui()); },
                         true));
    return items;
}

// Nothing here depends on the selection, and "Select all" is enabled even when there are no
// layers.
std::vector<ContextMenuItem> canvasContextMenuItems(Editor& editor) {
    Editor* e = &editor;
    return {item("Paste", keyOf(editor, "paste"), model::hasClipboard(), [e] { model::pasteClipboard(e->project(), e->ui()); }),
            item("Select all", keyOf(editor, "select-all"), true, [e] { model::selectAllLayers(e->project(), e->ui()); })};
}

// The returned pointer is not an owning one and is valid only until the menu closes. `items` is
// called once before this returns and again on later changes, so it should be cheap and free of
// side effects.
ContextMenuContent* makeContextMenu(Editor& editor, std::function<std::vector<ContextMenuItem>()> items,
                                    QWidget* parent) {
    auto* menu = new ContextMenuContent(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Becomes null when the editor is destroyed, so a late refill stops before `items` reads the
    // editor.
    QPointer<QObject> guard(&editor);
    auto fill = [menu, items, guard] {
        if (!guard) return;
        menu->clear();
        for (const ContextMenuItem& entry : items()) {
            if (entry.isSeparator()) {
                // No separator first, last or twice in a row.
                if (!menu->actions().isEmpty() && !menu->actions().last()->isSeparator()) menu->addMenuSeparator();
                continue;
            }
            QAction* action = menu->addItem(entry.label, entry.shortcut,
                                            entry.destructive ? MenuItemVariant::Destructive : MenuItemVariant::Default);
            action->setEnabled(entry.enabled);
            // Runs once the menu has closed, outside the menu's own event handling.
            QObject::connect(action, &QAction::triggered, guard.data(), [guard, run = entry.run] {
                // `run` is copied because the action may be gone by then: a change to the document
                // refills the menu, and clear() deletes its actions. With the editor as context
                // object, the queued call is dropped if the editor is destroyed first.
                QTimer::singleShot(0, guard.data(), [run] { run(); });
            });
        }
        // A separator is added before it is known whether an entry follows, so one left at the end
        // is taken off here.
        while (!menu->actions().isEmpty() && menu->actions().last()->isSeparator())
            menu->removeAction(menu->actions().last());
        // The first fill happens before the menu is shown. A refill of an open menu can change the
        // number of entries, so the window has to be fitted again.
        if (menu->isVisible()) menu->adjustSize();
    };
    fill();
    // While open, the items follow the selection, the document and the clipboards.
    auto connections = std::make_shared<std::vector<base::Connection>>();
    connections->push_back(editor.ui().changed.connect([fill](const model::EditorUiState&) { fill(); }));
    connections->push_back(editor.project().changed.connect([fill](const model::ProjectPtr&) { fill(); }));
    connections->push_back(model::animationClipboardStore().changed.connect(fill));
    connections->push_back(model::layersCopied().connect([fill](const model::LayerList&) { fill(); }));
    // After the function returns, this handler holds the only reference to the connections.
    // Clearing them keeps later signals from reaching `fill`, which uses a raw menu pointer.
    QObject::connect(menu, &QObject::destroyed, [connections] { connections->clear(); });
    return menu;
}

ContextMenuContent* openLayerContextMenu(Editor& editor, const QString& layerId, const QPoint& globalPoint,
                                         QWidget* parent) {
    const auto& selected = editor.ui().state().selectedLayerIds;
    // With A and B selected, a right click on B keeps both, while one on C selects C alone. This
    // must come before makeContextMenu, whose first fill reads the selection.
    if (std::find(selected.begin(), selected.end(), layerId) == selected.end()) model::selectLayers(editor.ui(), {layerId});
    ContextMenuContent* menu = makeContextMenu(editor, [&editor] { return layerContextMenuItems(editor); }, parent);
    menu->popup(contextMenuPosition(globalPoint));
    return menu;
}

// Leaves the selection as it is; only the layer menu changes it.
ContextMenuContent* openCanvasContextMenu(Editor& editor, const QPoint& globalPoint, QWidget* parent) {
    ContextMenuContent* menu = makeContextMenu(editor, [&editor] { return canvasContextMenuItems(editor); }, parent);
    menu->popup(contextMenuPosition(globalPoint));
    return menu;
}

}  // namespace tovasco::ui
