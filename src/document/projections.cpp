/*
 * Turns parts of the stores into subscriptions by handing base::watch a getter, the caller's slot
 * and the signals after which the part may have changed. The getters hold the stores by reference,
 * so these must outlive the returned connection.
 */
#include "document/projections.h"

#include "document/layer_tree.h"

namespace tovasco::model {

base::Connection watchActiveFrame(ProjectStore& store, EditorUiStore& ui, std::function<void(const FramePtr&)> slot) {
    return base::watch<FramePtr>([&store, &ui] { return getActiveFrame(store, ui); }, std::move(slot), store.changed,
                                 ui.changed);
}

base::Connection watchSelection(EditorUiStore& ui, std::function<void(const std::vector<QString>&)> slot) {
    return base::watch<std::vector<QString>>([&ui] { return ui.state().selectedLayerIds; }, std::move(slot),
                                             ui.changed);
}

base::Connection watchLayer(ProjectStore& store, EditorUiStore& ui, QString layerId,
                            std::function<void(const LayerPtr&)> slot) {
    // The id is moved into the getter, which keeps its own copy and looks the layer up anew
    // whenever it runs.
    return base::watch<LayerPtr>([&store, &ui, id = std::move(layerId)] { return findActiveLayer(store, ui, id); },
                                 std::move(slot), store.changed, ui.changed);
}

base::Connection watchViewport(EditorUiStore& ui, std::function<void(const Viewport&)> slot) {
    return base::watch<Viewport>([&ui] { return ui.state().viewport; }, std::move(slot), ui.changed);
}

}  // namespace tovasco::model
