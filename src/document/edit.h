#pragma once
// Path copying: every change makes new records only along the path to what it
// changes. A change that alters nothing gives back the very same pointer.

#include "document/records.h"

#include <functional>
#include <memory>
#include <utility>

namespace tovasco::model {

// Runs `fn` on a copy of *ptr; returns ptr itself when the copy still equals
// it, else a new shared record.
template <typename T, typename Fn>
std::shared_ptr<const T> update(const std::shared_ptr<const T>& ptr, Fn&& fn) {
    T copy = *ptr;
    fn(copy);
    if (copy == *ptr) return ptr;
    return std::make_shared<const T>(std::move(copy));
}

template <typename T>
std::shared_ptr<const T> freeze(T value) {
    return std::make_shared<const T>(std::move(value));
}

using LayerRecipe = std::function<void(Layer&)>;
using FrameRecipe = std::function<void(Frame&)>;

// Runs the recipe on every layer at any depth for which `match` is true (a
// group's recipe runs before its children are visited). Unchanged lists and
// layers keep their pointers.
LayerList mapLayers(const LayerList& layers, const std::function<bool(const Layer&)>& match,
                    const LayerRecipe& recipe);

// Runs the recipe on the layer with that id, at any depth (the first match).
LayerList updateLayerById(const LayerList& layers, const QString& id, const LayerRecipe& recipe);

// Runs the recipe on the frame with that id; returns false when there is none.
bool updateFrameById(Project& project, const QString& frameId, const FrameRecipe& recipe);

}  // namespace tovasco::model
