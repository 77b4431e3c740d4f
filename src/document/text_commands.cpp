/*
 * Applies font changes and the results of on-canvas editing to text layers, using the document
 * store for content and the UI store for the selection and the edited id. One process-wide font
 * loader sits behind a mutex, and setTextFont() calls it before it writes the font. An edit runs
 * from startTextEditing() to either commitTextEdit() or cancelTextEdit().
 */
#include "document/text_commands.h"

#include "document/history.h"
#include "document/layer_tree.h"
#include "document/ui_state.h"

#include <algorithm>
#include <mutex>

namespace tovasco::model {

namespace {

std::mutex& loaderMutex() {
    static std::mutex m;
    return m;
}

FontLoader& loaderSlot() {
    static FontLoader loader;
    return loader;
}

void endEditingOf(EditorUiStore& ui, const QString& layerId) {
    const auto& editing = ui.state().editingTextId;
    // A late call for a layer that is no longer the edited one leaves the current edit alone.
    if (editing && *editing == layerId) ui.setEditingTextId(std::nullopt);
}

}  // namespace

void setFontLoader(FontLoader loader) {
    std::lock_guard lock(loaderMutex());
    loaderSlot() = std::move(loader);
}

void setTextFont(ProjectStore& store, const EditorUiStore& ui, const std::vector<QString>& layerIds,
                 const TextFontPatch& patch) {
    LayerPtr first;
    for (const QString& id : layerIds) {
        LayerPtr layer = findActiveLayer(store, ui, id);
        if (layer && layer->type == LayerType::Text) {
            first = layer;
            break;
        }
    }
    if (!first) return;
    FontLoader loader;
    {
        std::lock_guard lock(loaderMutex());
        loader = loaderSlot();
    }
    // Called on a copy with the mutex released, so a slow loader does not hold up setFontLoader()
    // and may even call it. It runs before the update so that the layers switch to a font already
    // loaded.
    if (loader) loader(patchedFont(first->font, patch));
    updateLayers(store, ui, layerIds, [&](Layer& layer) {
        if (layer.type == LayerType::Text) layer.font = patchedFont(layer.font, patch);
    });
}

void startTextEditing(const ProjectStore& store, EditorUiStore& ui, const QString& layerId) {
    LayerPtr layer = findActiveLayer(store, ui, layerId);
    if (!layer || layer->type != LayerType::Text || !layer->visible || layer->locked) return;
    selectLayers(ui, {layerId});
    ui.setEditingTextId(layerId);
}

void commitTextEdit(ProjectStore& store, EditorUiStore& ui, const QString& layerId, const QString& text,
                    const std::optional<std::vector<TextMark>>& marks) {
    // Comes first so that editing also ends when the layer is gone or nothing has changed.
    endEditingOf(ui, layerId);
    LayerPtr layer = findActiveLayer(store, ui, layerId);
    if (!layer || layer->type != LayerType::Text) return;
    const TextEditOutcome outcome = textEditOutcome(*layer, text, marks);
    switch (outcome.kind) {
        case TextEditOutcome::Kind::Unchanged: return;
        case TextEditOutcome::Kind::Remove:
            updateActiveFrame(store, ui, [&](Frame& frame) { frame.layers = removeLayers(frame.layers, {layerId}); });
            clearSelection(ui);
            return;
        case TextEditOutcome::Kind::Update:
            updateLayers(store, ui, {layerId}, [&](Layer& l) {
                l.text = outcome.text;
                l.marks = outcome.marks;
            });
            return;
    }
}

void cancelTextEdit(EditorUiStore& ui, const QString& layerId) { endEditingOf(ui, layerId); }

}  // namespace tovasco::model
