#include "features/library/library_insert.h"

#include "animation/preset_commands.h"
#include "document/layer_tree.h"
#include "features/library/library_items.h"

namespace tovasco::ui {

namespace {

// Ends the transaction however the insertion leaves, so what was added is
// one step even when applying the preset fails.
// A transaction already open (a gesture's) is left to its owner.
struct TransactionCloser {
    model::ProjectStore& store;
    bool owns = !store.inTransaction();
    TransactionCloser(model::ProjectStore& s) : store(s), owns(!s.inTransaction()) {
        if (owns) store.beginTransaction();
    }
    ~TransactionCloser() {
        if (owns) store.endTransaction();
    }
};

}  // namespace

model::LayerPtr insertLibraryItem(model::ProjectStore& store, model::EditorUiStore& ui, const QString& id,
                                  std::optional<model::Point> point, double timeMs) {
    const std::optional<LibraryItem> item = resolveLibraryItem(id);
    if (!item || !store.project()) return nullptr;
    model::Layer layer = item->build(store.project()->canvas);
    layer.name = item->label;
    if (point) {
        layer.x = point->x - layer.width / 2;
        layer.y = point->y - layer.height / 2;
    }
    TransactionCloser closer(store);
    model::LayerPtr added = model::addLayer(store, ui, std::move(layer));
    if (!added) return nullptr;
    if (item->presetId) {
        model::applyPreset(store, ui, added->id, *item->presetId, timeMs);
        if (model::LayerPtr animated = model::findActiveLayer(store, ui, added->id)) return animated;
    }
    return added;
}

}  // namespace tovasco::ui
