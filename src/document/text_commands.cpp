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

void endEditingOf(const QString& layerId) {
    const auto& editing = editorUiStore().state().editingTextId;
    if (editing && *editing == layerId) editorUiStore().setEditingTextId(std::nullopt);
}

}  // namespace

void setFontLoader(FontLoader loader) {
    std::lock_guard lock(loaderMutex());
    loaderSlot() = std::move(loader);
}

void setTextFont(const std::vector<QString>& layerIds, const TextFontPatch& patch) {
    LayerPtr first;
    for (const QString& id : layerIds) {
        LayerPtr layer = findActiveLayer(id);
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
    if (loader) loader(patchedFont(first->font, patch));
    updateLayers(layerIds, [&](Layer& layer) {
        if (layer.type == LayerType::Text) layer.font = patchedFont(layer.font, patch);
    });
}

void startTextEditing(const QString& layerId) {
    LayerPtr layer = findActiveLayer(layerId);
    if (!layer || layer->type != LayerType::Text || !layer->visible || layer->locked) return;
    selectLayers({layerId});
    editorUiStore().setEditingTextId(layerId);
}

void commitTextEdit(const QString& layerId, const QString& text, const std::optional<std::vector<TextMark>>& marks) {
    endEditingOf(layerId);
    LayerPtr layer = findActiveLayer(layerId);
    if (!layer || layer->type != LayerType::Text) return;
    const TextEditOutcome outcome = textEditOutcome(*layer, text, marks);
    switch (outcome.kind) {
        case TextEditOutcome::Kind::Unchanged: return;
        case TextEditOutcome::Kind::Remove:
            updateActiveFrame([&](Frame& frame) { frame.layers = removeLayers(frame.layers, {layerId}); });
            clearSelection();
            return;
        case TextEditOutcome::Kind::Update:
            updateLayers({layerId}, [&](Layer& l) {
                l.text = outcome.text;
                l.marks = outcome.marks;
            });
            return;
    }
}

void cancelTextEdit(const QString& layerId) { endEditingOf(layerId); }

}  // namespace tovasco::model
